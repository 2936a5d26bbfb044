// The simulator's host in the debugger: core 0's registers and the ".time"
// counter of the target state, target memory's cache with its break check,
// the hooked data access of memory hooks and data events, and the engine's
// symbols for the operand texts.
#include "sim/simhost.h"

#include "command/engine.h"
#include "frame/callbacks.h"
#include "model/memfast.h"
#include "model/target.h"

namespace {

// A fetch that missed the block of the last one keeps the block it went to.
uint32_t fetchlongmiss(uint32_t addr) {
  uint32_t v = getlong(addr);
  fetchfound(addr);
  return v;
}

uint16_t fetchwordmiss(uint32_t addr) {
  uint16_t v = getword(addr);
  fetchfound(addr);
  return v;
}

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
    tgtstate.regs[0], &tgtstate.time, &tgtstate.vlebound, &engstate.hitnum, fetchlongmiss, fetchwordmiss,
    HookedReadByte, HookedReadWord, HookedReadLong, HookedWriteByte, HookedWriteWord, HookedWriteLong,
    exactname, sdatabase,
};

void watchchanged(void) {
  simmem.watch = (uint8_t)((engstate.checkon && engstate.brklist ? SIMWATCH_BREAKS : 0) |
                           (extstate.memhooks || dataeventmatcher ? SIMWATCH_DATA : 0));
}

// The memory hooks' registry lies below the model: it tells of changes
// through this.
static struct WatchInstall {
  WatchInstall() { memhookschanged = watchchanged; }
} installwatch;

void vlesetup(int flag) {
  tgtstate.vlebound = 0;
  if (!flag) return;
  if (EngineSymbol *s = rensym("__vle__")) tgtstate.vlebound = s->value;
}
