// isaprobe: looks inside the debugger's engine from the command line.
//   isaprobe fmt [-n SIZE] FORMAT [ARG...]
// formats the ARGs with the debugger's formatter into a buffer of SIZE bytes
// (default 4096) and prints the result and a line end. An ARG that reads
// whole as a number (automatic base) passes as a 32-bit integer, else one
// that reads whole as a floating-point number as a double, else as a text.
#include <cstdio>
#include <cstring>
#include <vector>

#include "model/util.h"

// A buffer beyond this is surely a mistyped size, not a format to try.
enum { MAXSIZE = 1 << 24 };

static int usage(void) {
  fputs("usage: isaprobe fmt [-n SIZE] FORMAT [ARG...]\n", stderr);
  return 1;
}

static FmtArg toarg(const char *text) {
  int len = (int)strlen(text);
  FmtArg a = {FmtArg::TEXT, 0, 0, text};
  int32_t v;
  double d;
  if (len > 0 && parselong(text, len, &v, 1) == len) {
    a.kind = FmtArg::INT;
    a.i = v;
  } else if (len > 0 && parsedouble(text, len, &d) == len) {
    a.kind = FmtArg::DBL;
    a.d = d;
  }
  return a;
}

static int cmdfmt(int argc, char **argv) {
  int i = 0;
  int32_t size = 4096;
  if (i < argc && strcmp(argv[i], "-n") == 0) {
    if (i + 1 >= argc) return usage();
    const char *s = argv[i + 1];
    int len = (int)strlen(s);
    if (len == 0 || parselong(s, len, &size, 1) != len || size < 0 || size > MAXSIZE) {
      fprintf(stderr, "isaprobe: bad size %s\n", s);
      return 1;
    }
    i += 2;
  }
  if (i >= argc) return usage();
  const char *format = argv[i++];
  std::vector<FmtArg> args;
  for (; i < argc; i++) args.push_back(toarg(argv[i]));
  std::vector<char> buf((size_t)size + 1);
  int n = fmtbufargs(buf.data(), size, format, args.data(), (int)args.size());
  fwrite(buf.data(), 1, (size_t)n, stdout);
  putchar('\n');
  return 0;
}

int main(int argc, char **argv) {
  if (argc < 2) return usage();
  if (strcmp(argv[1], "fmt") == 0) return cmdfmt(argc - 2, argv + 2);
  fprintf(stderr, "isaprobe: unknown command %s\n", argv[1]);
  return usage();
}
