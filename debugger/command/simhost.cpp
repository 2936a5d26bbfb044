// The simulator's host in the debugger: core 0's registers and the ".time"
// counter of the target state, target memory's cache with its break check,
// the hooked data access of memory hooks and data events, and the engine's
// symbols for the operand texts; and target memory's host: the engine's
// break check and the command language's outputs. Both are installed at
// start over the defaults of the layers below (sim/simhost.cpp,
// model/targethost.cpp).
#include "sim/simhost.h"

#include "command/engine.h"
#include "command/lookups.h"
#include "command/messages.h"
#include "model/callbacks.h"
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

// Before every other initializer of the program: what the simulator takes
// from its host at start (its register bank, fastexec.h) must be ours.
[[gnu::constructor(101)]] void install(void) {
  simhost = {
      tgtstate.regs[0], &tgtstate.time, &tgtstate.vlebound, &engstate.hitnum, memfetchlong, memfetchword,
      HookedReadByte, HookedReadWord, HookedReadLong, HookedWriteByte, HookedWriteWord, HookedWriteLong,
      exactname, sdatabase,
  };
  targethost = {&engstate.checkon, &engstate.brklist, brkcheck, puterr, putmsg};
}

}  // namespace

// Kept in every link of the library by its link options, and this file with it.
extern "C" const int tevsimhost = 1;
