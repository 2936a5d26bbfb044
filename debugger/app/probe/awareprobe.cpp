// awareprobe: the awareness layers' readers from the command line, for tests
// and reviews.
//   awareprobe orti FILE [PROGRAM]   the ORTI reader (ORTI.LOG in the current
//                                    folder) and, with PROGRAM loaded as tev -c
//                                    loads it, the check (ORTICHK.LOG)
//   awareprobe field H L V [X]       the bit-field arithmetic of an IO field
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>

#include "command/dispatch.h"
#include "command/engine.h"
#include "command/runstate.h"
#include "frame/frame.h"
#include "frame/gui.h"
#include "api/contract/tevapi.h"
#include "iod.h"
#include "model/target.h"
#include "orti.h"
#include "winconsole.h"

namespace {

int usage() {
  fputs("usage: awareprobe orti FILE [PROGRAM]\n"
        "       awareprobe field H L V [X]\n",
        stderr);
  return 2;
}

// A whole number in C notation that fits 32 bits.
bool number(const char *s, uint32_t *out) {
  if (!s || !*s || *s == '-') return false;
  char *end;
  errno = 0;
  unsigned long long v = strtoull(s, &end, 0);
  if (*end || errno || v > 0xffffffffull) return false;
  *out = (uint32_t)v;
  return true;
}

int field(int argc, char **argv) {
  uint32_t h, l, v, x = 0;
  if ((argc != 3 && argc != 4) || !number(argv[0], &h) || !number(argv[1], &l) || !number(argv[2], &v) ||
      (argc == 4 && !number(argv[3], &x)))
    return usage();
  IoBitField f{};
  SetFieldBounds(&f, h, l);
  printf("value 0x%x\nmax 0x%x\n", FieldValue(v, &f), FieldMaximum(&f));
  if (argc == 4) {
    InsertFieldValue(x, &f, &v);
    printf("insert 0x%x\n", v);
  }
  return 0;
}

void toerr(const char *text, int length) { fwrite(text, 1, length, stderr); }

void fatal(int code) {
  exitengine();
  memfileclose();
  exit(code ? code : 1);
}

int orti(int argc, char **argv) {
  if (argc != 1 && argc != 2) return usage();
  if (argc == 2) {
    // The program as tev -c loads it; what the load says goes to standard
    // error, so that standard output holds the reader's own echo only.
    setenv("TQ_DISPLAY", "none", 1);
    SetOutputWindow(toerr);
    SetExitHook(fatal);
    SetTextResults(1);
    initengine();
    if (char *cwd = getcwd(nullptr, 0)) {
      pathcfg.srcpath = cwd;
      free(cwd);
    }
    std::string line = std::string("load ") + argv[1];
    docmd(line.c_str(), 1);
  }
  int result = ReadOrtiFile(argv[0]);
  if (!result && argc == 2 && CheckOrtiModel(Expression)) result = -1;
  if (argc == 2) {
    exitengine();
    memfileclose();
  }
  fflush(stdout);
  return result ? 1 : 0;
}

}  // namespace

int main(int argc, char **argv) {
  OpenStdFiles();
  if (argc >= 2 && strcmp(argv[1], "orti") == 0) return orti(argc - 2, argv + 2);
  if (argc >= 2 && strcmp(argv[1], "field") == 0) return field(argc - 2, argv + 2);
  return usage();
}
