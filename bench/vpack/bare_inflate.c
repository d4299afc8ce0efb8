/* The serial references: inflate each entry of a one-file package with zlib and write it in 64 KiB
   pieces (for extract), or with OUTDIR "--crc" only take the CRC-32 of the pieces (for verify);
   nothing else. Reads "position<TAB>name" lines (from vpack inspect --json) on standard input.
   Usage: bare_inflate PACKAGE OUTDIR|--crc < list */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <zlib.h>

enum { kPiece = 65536 };

int main(int argc, char** argv) {
  if (argc != 3) {
    fprintf(stderr, "usage: bare_inflate PACKAGE OUTDIR|--crc < list\n");
    return 2;
  }
  const int crc_only = strcmp(argv[2], "--crc") == 0;
  unsigned long crc_of_all = 0;
  FILE* package = fopen(argv[1], "rb");
  if (!package) return 1;
  static unsigned char in[kPiece], out[kPiece];
  char line[4096], path[8192];
  while (fgets(line, sizeof line, stdin)) {
    char* tab = strchr(line, '\t');
    if (!tab) continue;
    *tab = 0;
    long position = atol(line);
    char* name = tab + 1;
    name[strcspn(name, "\r\n")] = 0;
    snprintf(path, sizeof path, "%s/%s", argv[2], name);
    unsigned char length_bytes[4];
    if (fseek(package, position, SEEK_SET) != 0 || fread(length_bytes, 1, 4, package) != 4) return 1;
    long left = (long)(length_bytes[0] | length_bytes[1] << 8 | length_bytes[2] << 16 | (unsigned long)length_bytes[3] << 24);
    FILE* target = crc_only ? NULL : fopen(path, "wb");
    if (!crc_only && !target) return 1;
    uLong crc = crc32(0, Z_NULL, 0);
    z_stream z;
    memset(&z, 0, sizeof z);
    inflateInit(&z);
    int result = Z_OK;
    while (result != Z_STREAM_END) {
      if (z.avail_in == 0) {
        size_t want = left < kPiece ? (size_t)left : kPiece;
        size_t got = want ? fread(in, 1, want, package) : 0;
        if (got == 0) break;
        left -= (long)got;
        z.next_in = in;
        z.avail_in = (uInt)got;
      }
      z.next_out = out;
      z.avail_out = kPiece;
      result = inflate(&z, Z_NO_FLUSH);
      if (result < 0 || result == Z_NEED_DICT) return 1;
      if (crc_only)
        crc = crc32(crc, out, kPiece - z.avail_out);
      else
        fwrite(out, 1, kPiece - z.avail_out, target);
    }
    inflateEnd(&z);
    crc_of_all ^= crc;
    if (target) fclose(target);
  }
  fclose(package);
  if (crc_only) printf("%08lx\n", crc_of_all);
  return 0;
}
