// The debug-information reader on linked programs built for debugging: the
// seeds are real programs of the tool chain (fuzz/debugseeds.sh), so the
// mutations land in well-formed tables and their records. What the reader
// accepts is then used as the debugger uses it: every function's
// declaration and every variable's and member's declaration and type.
#include <string>

#include "model/debuginfo.h"
#include "model/loader.h"
#include "model/valfmt.h"
#include "tevfuzz.h"

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv) {
  fuzzkit::startengine(argc, argv);
  SetExitHook(fuzzkit::ended);
  fuzzkit::markclean();
  return 0;
}

static void usevars(const VarRecord *v, const VarRecord *end) {
  for (; v && v->name && (!end || v < end); v++) {
    vardecl(v);
    free(typedecl(v, 0));
  }
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  std::string path = fuzzkit::put("t.out", data, size);
  try {
    docmd(("load " + path).c_str(), 1);
    listfuncs(nullptr, 1);
    for (FileRecord *f = dbgmodel.filechain; f; f = f->next)
      for (FunctionRecord *fn = f->functions; fn; fn = fn->next) {
        usevars(fn->vars, nullptr);
        issimplefunc(fn);
      }
    for (TypeDesc *t = dbgmodel.typelist; t; t = t->next) usevars(t->members, t->members + t->nmembers);
  } catch (const fuzzkit::Ended &) {
  }
  freeprog();
  freedebug(1);
  fuzzkit::freshstate();
  return 0;
}
