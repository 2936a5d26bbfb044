// The simulator's host in the debugger: core 0's registers and the ".time"
// counter of the target state, target memory's cache with its break check,
// the hooked data access of memory hooks and data events, and the engine's
// symbols for the operand texts; and target memory's host: the engine's
// break check and the command language's outputs. Here too the engine fills
// in what the program model asks of it (model/lookup.h, model/sink.h).
#include "sim/simhost.h"

#include "command/engine.h"
#include "command/lookups.h"
#include "command/messages.h"
#include "command/notify.h"
#include "command/output.h"
#include "command/runstate.h"
#include "model/callbacks.h"
#include "model/callstack.h"
#include "model/lookup.h"
#include "model/memfast.h"
#include "model/target.h"
#include "model/targethost.h"

namespace {

// The earliest defined engine symbol (not a "." one) with exactly this value.
const char *exactname(uint32_t value) {
  for (EngineSymbol *s = engstate.symlist; s; s = s->next) {
    if (s->name[0] == '.') continue;
    if (s->value == value) return s->name;
    if (s->value > value) break;
  }
  return nullptr;
}

bool sdatabase(uint32_t *value) {
  EngineSymbol *s = rensym("__sdata");
  if (s) *value = s->value;
  return s != nullptr;
}

}  // namespace

SimHost simhost = {
    tgtstate.regs[0], &tgtstate.time, &tgtstate.vlebound, &engstate.hitnum, memfetchlong, memfetchword,
    HookedReadByte, HookedReadWord, HookedReadLong, HookedWriteByte, HookedWriteWord, HookedWriteLong,
    exactname, sdatabase,
};

TargetHost targethost = {&engstate.checkon, &engstate.brklist, brkcheck, puterr, putmsg};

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
  uinotify.callstack(STACK_PUSHED, core);
}

void framepopped(int core, int function) {
  if (runstate.plan.stepover && function && runstate.calldepth > 0) runstate.calldepth--;
  uinotify.callstack(STACK_POPPED, core);
}

void modelfreed(void) { uinotify.program(PROGRAM_FREED); }
void treesdestroyed(void) { uinotify.program(PROGRAM_TREESFREED); }

struct ModelInstall {
  ModelInstall() {
    modelsink.error = puterrtexts;
    modelsink.write = WriteOutput;
    modellookup = {lineat, lookupat, findline, defsym, symbatchbegin, symbatchdef, symbatchend, rensym,
                   quietmode, framepushed, framepopped, modelfreed, treesdestroyed};
    // The memory hooks' registry lies below the engine: it tells of changes
    // through this.
    memhookschanged = watchchanged;
  }
} installmodel;

}  // namespace
