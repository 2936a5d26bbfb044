// isaprobe: looks inside the debugger's engine from the command line.
//   isaprobe fmt [-n SIZE] FORMAT [ARG...]
// formats the ARGs with the debugger's formatter into a buffer of SIZE bytes
// (default 4096) and prints the result and a line end. An ARG that reads
// whole as a number (automatic base) passes as a 32-bit integer, else one
// that reads whole as a floating-point number as a double, else as a text.
//   isaprobe dis [-v BOUND] ADDR HEX...
// places the instructions (4 hex digits for a halfword, 8 for a word) one
// after another at ADDR and prints each decoded instruction as its address,
// its bytes and its text. BOUND sets the VLE boundary (default 0: all VLE).
//   isaprobe load FILE
// loads FILE as the debugger does and prints what the loader prints, then
// "section NAME RUN LOAD SIZE" per section and "symbol NAME VALUE" per engine
// symbol (numbers in hexadecimal).
//   isaprobe model FILE
// loads FILE with its debug information and prints the program model:
// "file NAME kind KIND lines FIRST-LAST [duplicate]" per file record, below it
// "  function NAME file FILE lines FIRST-LAST addr START-END" per function
// (the file scope named "(file)"), below that
// "    variable NAME class CLASS scope FUNCTION size BYTES type TYPEWORD".
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "command/engine.h"
#include "model/decode.h"
#include "model/target.h"
#include "model/util.h"

// A buffer beyond this is surely a mistyped size, not a format to try.
enum { MAXSIZE = 1 << 24 };

int cmdload(int argc, char **argv);
int cmdmodel(int argc, char **argv);

static int usage(void) {
  fputs("usage: isaprobe fmt [-n SIZE] FORMAT [ARG...]\n"
        "       isaprobe dis [-v BOUND] ADDR HEX...\n",
        stderr);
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

// A whole text in any number form; false when it does not read whole.
static bool number(const char *text, uint32_t *out) {
  int len = (int)strlen(text);
  int32_t v;
  if (len == 0 || parselong(text, len, &v, 1) != len) return false;
  *out = (uint32_t)v;
  return true;
}

static int cmddis(int argc, char **argv) {
  int i = 0;
  uint32_t bound = 0, addr;
  if (i < argc && strcmp(argv[i], "-v") == 0) {
    if (i + 1 >= argc) return usage();
    if (!number(argv[i + 1], &bound)) {
      fprintf(stderr, "isaprobe: bad bound %s\n", argv[i + 1]);
      return 1;
    }
    i += 2;
  }
  if (i + 1 >= argc) return usage();
  if (!number(argv[i], &addr)) {
    fprintf(stderr, "isaprobe: bad address %s\n", argv[i]);
    return 1;
  }
  std::vector<uint8_t> bytes;
  for (i++; i < argc; i++) {
    const char *h = argv[i];
    size_t len = strlen(h);
    if ((len != 4 && len != 8) || strspn(h, "0123456789abcdefABCDEF") != len) {
      fprintf(stderr, "isaprobe: bad instruction %s (4 or 8 hex digits)\n", h);
      return 1;
    }
    uint32_t v = (uint32_t)strtoul(h, nullptr, 16);
    for (size_t k = len / 2; k-- > 0;) bytes.push_back((uint8_t)(v >> (8 * k)));
  }
  initengine();
  putbytes(addr, bytes.data(), (uint32_t)bytes.size());
  tgtstate.vlebound = bound;
  char text[DECTEXTSIZE];
  uint32_t end = addr + (uint32_t)bytes.size();
  for (uint32_t a = addr; a - addr < end - addr;) {
    int n = decode(a, DEC_TEXT, text);
    std::string hex;
    char b[4];
    for (int k = 0; k < n; k++) {
      snprintf(b, sizeof b, "%02x", getbyte(a + (uint32_t)k));
      hex += b;
    }
    printf("%08x %s %s\n", a, hex.c_str(), text);
    a += (uint32_t)n;
  }
  memfileclose();   // the memory image file goes with the probe
  exitengine();
  return 0;
}

int main(int argc, char **argv) {
  if (argc < 2) return usage();
  if (strcmp(argv[1], "fmt") == 0) return cmdfmt(argc - 2, argv + 2);
  if (strcmp(argv[1], "dis") == 0) return cmddis(argc - 2, argv + 2);
  if (strcmp(argv[1], "load") == 0 || strcmp(argv[1], "model") == 0) {
    int r = (argv[1][0] == 'l' ? cmdload : cmdmodel)(argc - 2, argv + 2);
    if (r < 0) fprintf(stderr, "usage: isaprobe %s FILE\n", argv[1]);
    return r < 0 ? 1 : r;
  }
  fprintf(stderr, "isaprobe: unknown command %s\n", argv[1]);
  return usage();
}
