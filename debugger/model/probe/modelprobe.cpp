// isaprobe load and isaprobe model: the loader's and the debug-information
// reader's view of a program file, as text.
#include <cstdio>
#include <cstring>

#include "command/engine.h"
#include "frame/frame.h"
#include "model/debuginfo.h"
#include "sim/decode.h"
#include "model/loader.h"
#include "model/program.h"
#include "model/target.h"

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

// isaprobe run: a program file in a format the loader knows by its first
// byte, with the PC at its ".text" and the VLE bound of its "__vle__", as
// the debugger takes them. False for anything else, which the probe
// runs as a raw image; memory is left empty then.
bool loadformatted(const char *name) {
  FILE *f = fopen(name, "rb");
  int first = f ? getc(f) : EOF;
  if (f) fclose(f);
  if (first != ':' && first != 'S' && first != 0xCC && first != 0xCD) return false;
  if (!loadprog(name, 0, 0)) {
    memreset();
    return false;
  }
  EngineSymbol *text = rensym(".text");
  setpc(text ? text->value : 0);
  vlesetup(1);
  freeprog();
  freedebug(1);
  return true;
}
