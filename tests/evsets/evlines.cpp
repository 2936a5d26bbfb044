// evlines: the line records of a program as the debugger loads them, for
// the checker of generated event sets (evsets_test.cpp).
//   evlines PROGRAM
// prints one row per record, in the list's order (ascending addresses):
// "ADDR KIND LINE FUNCTION" (hexadecimal address and kind, the record's
// first line, its function's name or "-").
#include <cstdio>

#include "command/engine.h"
#include "frame/frame.h"
#include "model/debuginfo.h"
#include "model/loader.h"
#include "model/program.h"
#include "model/target.h"
#include "support.h"
#include "winconsole.h"

static void tostdout(const char *text, int length) { fwrite(text, 1, (size_t)length, stderr); }

int main(int argc, char **argv) {
  OpenStdFiles();
  if (argc != 2) {
    fputs("usage: evlines PROGRAM\n", stderr);
    return 1;
  }
  initengine();
  SetOutputWindow(tostdout);
  int status = 0;
  if (!loadprog(argv[1], 0, 0) || !loaddebuginfo()) {
    fprintf(stderr, "evlines: %s does not load with its debug information\n", argv[1]);
    status = 1;
  } else {
    for (LineRecord *r = dbgmodel.linelist; r; r = r->next)
      printf("%x %x %u %s\n", r->addr, r->kind, r->line1, r->fname && *r->fname ? r->fname : "-");
  }
  freeprog();
  freedebug(1);
  memfileclose();
  exitengine();
  return status;
}
