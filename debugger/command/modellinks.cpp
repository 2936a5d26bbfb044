// What the program model asks of the engine above it (model/lookup.h,
// model/sink.h), filled in at start: the engine's line and symbol lookups,
// the quiet mode, the call tracking's frames (step-over counts them, the
// stack window's entries follow them), the model's records going, the error
// and output sinks, and the memory hooks' changes. Also the run's
// bookkeeping that a load clears.
#include "command/engine.h"
#include "command/lookups.h"
#include "command/messages.h"
#include "command/notify.h"
#include "command/output.h"
#include "command/runstate.h"
#include "command/stackentries.h"
#include "model/callbacks.h"
#include "model/callstack.h"
#include "model/lookup.h"
#include "model/target.h"

void clearrun(void) {
  runstate.plan.steprepeat = 0;
  runstate.inrun = 0;
  trackstate.resync = 1;
}

namespace {

int quietmode(void) { return cmdstate.quietmode; }

// Step-over counts the calls entered and left below the stepped line.
void framepushed(int core, int function) {
  if (runstate.plan.stepover && function) runstate.calldepth++;
  PushStackEntry(core);
}

void framepopped(int core, int function) {
  if (runstate.plan.stepover && function && runstate.calldepth > 0) runstate.calldepth--;
  PopStackEntry(core);
}

void modelfreed(void) { uinotify.program(PROGRAM_FREED); }
void treesdestroyed(void) { uinotify.program(PROGRAM_TREESFREED); }

}  // namespace

// Kept in every link of the library by its link options.
extern "C" const int tevmodellinks = [] {
  modelsink.error = puterrtexts;
  modelsink.write = WriteOutput;
  modellookup = {lineat, lookupat, findline, defsym, symbatchbegin, symbatchdef, symbatchend, rensym,
                 quietmode, framepushed, framepopped, modelfreed, treesdestroyed};
  // The memory hooks' registry lies below the engine: it tells of changes
  // through this.
  memhookschanged = watchchanged;
  return 1;
}();
