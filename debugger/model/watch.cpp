// What watches target memory's accesses (the simulator's watch flags), and the
// VLE boundary of the loaded program.
#include "model/callbacks.h"
#include "model/lookup.h"
#include "model/memfast.h"
#include "model/target.h"
#include "model/targethost.h"

void watchchanged(void) {
  simmem.watch = (uint8_t)((*targethost.checkon && *targethost.brklist ? SIMWATCH_BREAKS : 0) |
                           (extstate.memhooks || dataeventmatcher ? SIMWATCH_DATA : 0));
}

void vlesetup(int flag) {
  tgtstate.vlebound = 0;
  if (!flag) return;
  if (EngineSymbol *s = modellookup.symbol("__vle__")) tgtstate.vlebound = s->value;
}
