// modelprobe: looks inside the debugger's engine and program model from the
// command line. isaprobe runs it for these subcommands, named as itself: its
// messages name the program it was started as.
//   modelprobe engine [PROGRAM]
// runs the line-mode engine on the lines of standard input (see engprobe.cpp).
//   modelprobe load FILE
// loads FILE as the debugger does and prints what the loader prints, then
// "section NAME RUN LOAD SIZE" per section and "symbol NAME VALUE" per engine
// symbol (numbers in hexadecimal).
//   modelprobe model FILE
// loads FILE with its debug information and prints the program model:
// "file NAME kind KIND lines FIRST-LAST [duplicate]" per file record, below it
// "  function NAME file FILE lines FIRST-LAST addr START-END" per function
// (the file scope named "(file)"), below that
// "    variable NAME class CLASS scope FUNCTION size BYTES type TYPEWORD".
#include <csignal>
#include <cstdio>
#include <cstring>

#include "command/engine.h"
#include "frame/frame.h"
#include "model/debuginfo.h"
#include "sim/decode.h"
#include "model/loader.h"
#include "model/program.h"
#include "model/target.h"
#include "support.h"
#include "winconsole.h"

static void tostdout(const char *text, int length) { fwrite(text, 1, (size_t)length, stdout); }

static void endprobe(void) {
  freeprog();
  freedebug(1);
  memfileclose();   // the memory image file goes with the probe
  exitengine();
}

static int loadfile(const char *name) {
  initengine();
  SetOutputWindow(tostdout);
  if (!loadprog(name, 0, 0)) {
    endprobe();
    return 0;
  }
  return 1;
}

int cmdload(int argc, char **argv) {
  if (argc != 1) return -1;
  if (!loadfile(argv[0])) return 1;
  for (SectionRecord *s = dbgmodel.sectionlist; s; s = s->next)
    printf("section %s %08x %08x %x\n", s->name, s->runaddr, s->loadaddr, s->size);
  for (EngineSymbol *s = engstate.symlist; s; s = s->next) printf("symbol %s %08x\n", s->name, s->value);
  endprobe();
  return 0;
}

static void printvars(const FunctionRecord *f) {
  if (!f->vars) return;
  const char *scope = f->name[0] ? f->name : "(file)";
  for (const VarRecord *v = f->vars; v->name; v++)
    printf("    variable %s class %u scope %s size %u type %08x\n", v->name, v->cls, scope, v->size, v->type);
}

int cmdmodel(int argc, char **argv) {
  if (argc != 1) return -1;
  if (!loadfile(argv[0])) return 1;
  if (!loaddebuginfo()) {
    endprobe();
    return 1;
  }
  for (FileRecord *f = dbgmodel.filechain; f; f = f->next) {
    printf("file %s kind %02x lines %u-%u%s\n", f->name, f->kind, f->firstline, f->lastline,
           f->flags & FF_DUPLICATE ? " duplicate" : "");
    for (FunctionRecord *fn = f->functions; fn; fn = fn->next) {
      uint32_t lo, hi;
      funclinerange(fn, &lo, &hi);
      printf("  function %s file %s lines %u-%u addr %08x-%08x\n", fn->name[0] ? fn->name : "(file)", f->name,
             fn->firstline, fn->lastline, lo, hi);
      printvars(fn);
    }
  }
  endprobe();
  return 0;
}

int cmdengine(int argc, char **argv);
extern int engineoutputerror;   // the first failed write of the engine's output

static int dispatch(int argc, char **argv, const char *self) {
  if (argc >= 2 && strcmp(argv[1], "engine") == 0) return cmdengine(argc - 2, argv + 2);
  if (argc >= 2 && (strcmp(argv[1], "load") == 0 || strcmp(argv[1], "model") == 0)) {
    int r = (argv[1][0] == 'l' ? cmdload : cmdmodel)(argc - 2, argv + 2);
    if (r < 0) fprintf(stderr, "usage: %s %s FILE\n", self, argv[1]);
    return r < 0 ? 1 : r;
  }
  fprintf(stderr, "usage: %s engine [PROGRAM]\n       %s load FILE\n       %s model FILE\n", self, self, self);
  return 1;
}

// Output that could not be written is a failed run; a file size limit is
// such a failure (EFBIG), not the end of the probe, and the memory image then
// stays in process memory.
int main(int argc, char **argv) {
  OpenStdFiles();
  signal(SIGXFSZ, SIG_IGN);
  const char *self = argc > 0 ? strrchr(argv[0], '/') : nullptr;
  self = self ? self + 1 : argc > 0 ? argv[0] : "modelprobe";
  int r = dispatch(argc, argv, self);
  return stdoutfailed(self, engineoutputerror) ? 1 : r;
}
