/* The end of a bundle: one Windows program that carries Setup.exe and a package after its own
   image. The launcher finds the trailer at the end of the file, or just before a certificate
   table that a signing tool appended; vpack writes it. Plain C, shared by both.

   File layout:  launcher image | Setup.exe | package | 0-7 zero bytes | trailer [| certificates]

   Trailer fields, little-endian, kBundleTrailerSize bytes:
     0  setup offset     u64  where Setup.exe starts in the file
     8  setup size       u64
    16  package offset   u64  right after Setup.exe
    24  package size     u64
    32  digest           32 bytes: SHA-256 of every byte from the setup offset up to the digest
                         (the payload, the padding and the four fields above)
    64  format           u32  kBundleFormat
    68  trailer size     u32  kBundleTrailerSize
    72  magic            8 bytes, kBundleMagic
   The whole file stays a multiple of 8 bytes long, so that a signer appends its certificate
   table without padding. */
#ifndef VANTRELL_BUNDLE_TRAILER_H_
#define VANTRELL_BUNDLE_TRAILER_H_

#define kBundleTrailerSize 80
#define kBundleDigestAt 32
#define kBundleFormat 1
#define kBundleMagic "VtBundl1"
#define kBundleMagicSize 8
#define kBundleAlignment 8

#endif
