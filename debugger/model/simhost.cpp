// The simulator's host in the debugger: core 0's registers and the ".time"
// counter of the target state, target memory's cache with its break check,
// the hooked data access of memory hooks and data events, and the engine's
// symbols for the operand texts; and target memory's host: the engine's
// break check and the command language's outputs.
#include "sim/simhost.h"

#include "command/engine.h"
#include "command/messages.h"
#include "frame/callbacks.h"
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
    tgtstate.regs[0], &tgtstate.time, &tgtstate.vlebound, &engstate.hitnum,
    &memimage.fetchlast, &memimage.last, &memimage.usecount, &engstate.fetchskip,
    &engstate.checkon, &engstate.brklist, &extstate.memhooks, &dataeventmatcher,
    memfetchlong, memfetchword,
    HookedReadByte, HookedReadWord, HookedReadLong, HookedWriteByte, HookedWriteWord, HookedWriteLong,
    exactname, sdatabase,
};

TargetHost targethost = {brkcheck, puterr, putmsg};

void vlesetup(int flag) {
  tgtstate.vlebound = 0;
  if (!flag) return;
  if (EngineSymbol *s = rensym("__vle__")) tgtstate.vlebound = s->value;
}
