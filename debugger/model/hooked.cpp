// The hooked data access of the simulator: the loads and stores of executed
// instructions reach target memory through these, so that memory hooks and
// data watchpoints see every data access.
#include "model/callbacks.h"
#include "model/target.h"

void (*dataeventmatcher)(uint32_t addr, uint32_t size, int access);

uint32_t CallbackCycles(void) { return tgtstate.time ? *tgtstate.time : 0; }

void MatchDataEvent(uint32_t addr, uint32_t size, int access) {
  if (dataeventmatcher) dataeventmatcher(addr, size, access);
}

// Both steps of an access cost one test each while nothing is registered.
static inline void before(uint32_t addr, int size) {
  if (extstate.memhooks) CallMemHooks(addr, HOOK_READ, size);
  if (dataeventmatcher) dataeventmatcher(addr, (uint32_t)size, HOOK_READ);
}

static inline void after(uint32_t addr, int size) {
  if (extstate.memhooks) CallMemHooks(addr, HOOK_WRITE, size);
  if (dataeventmatcher) dataeventmatcher(addr, (uint32_t)size, HOOK_WRITE);
}

uint8_t HookedReadByte(uint32_t addr) {
  before(addr, 1);
  return getbyte(addr);
}

uint16_t HookedReadWord(uint32_t addr) {
  before(addr, 2);
  return getword(addr);
}

uint32_t HookedReadLong(uint32_t addr) {
  before(addr, 4);
  return getlong(addr);
}

void HookedWriteByte(uint32_t addr, uint8_t value) {
  putbyte(addr, value);
  after(addr, 1);
}

void HookedWriteWord(uint32_t addr, uint16_t value) {
  putword(addr, value);
  after(addr, 2);
}

void HookedWriteLong(uint32_t addr, uint32_t value) {
  putlong(addr, value);
  after(addr, 4);
}
