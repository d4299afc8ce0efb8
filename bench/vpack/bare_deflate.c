/* The reference for building: deflate each named file whole with zlib at level 9 (its defaults
   otherwise) and write the stream to OUTDIR, nothing else. Run several at once for the parallel
   reference. Usage: bare_deflate OUTDIR FILE... */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <zlib.h>

enum { kPiece = 65536 };

static int deflate_file(const char* source, const char* outdir) {
  static unsigned char in[kPiece], out[kPiece];
  char path[8192];
  size_t n = (size_t)snprintf(path, sizeof path, "%s/", outdir);
  for (const char* c = source; *c && n + 3 < sizeof path; ++c) path[n++] = *c == '/' ? '_' : *c;
  strcpy(path + n, ".z");
  FILE* input = fopen(source, "rb");
  FILE* target = fopen(path, "wb");
  if (!input || !target) return 1;
  z_stream z;
  memset(&z, 0, sizeof z);
  if (deflateInit(&z, 9) != Z_OK) return 1;
  int flush = Z_NO_FLUSH;
  do {
    z.avail_in = (uInt)fread(in, 1, kPiece, input);
    z.next_in = in;
    flush = feof(input) ? Z_FINISH : Z_NO_FLUSH;
    do {
      z.next_out = out;
      z.avail_out = kPiece;
      if (deflate(&z, flush) == Z_STREAM_ERROR) return 1;
      fwrite(out, 1, kPiece - z.avail_out, target);
    } while (z.avail_out == 0);
  } while (flush != Z_FINISH);
  deflateEnd(&z);
  fclose(input);
  return fclose(target) != 0;
}

int main(int argc, char** argv) {
  if (argc < 2) {
    fprintf(stderr, "usage: bare_deflate OUTDIR FILE...\n");
    return 2;
  }
  for (int i = 2; i < argc; ++i)
    if (deflate_file(argv[i], argv[1]) != 0) return 1;
  return 0;
}
