// The simulator's host in a program without the debugger's engine (the
// probe tools): nothing watches an access (no break check, memory hooks or
// data events), so every one goes straight to target memory; operand texts
// name no symbols. Target memory's own host keeps its defaults
// (targethost.cpp).
#include "model/memfast.h"
#include "model/target.h"

namespace {

int32_t hitnum;

void writebyte(uint32_t addr, uint8_t value) { putbyte(addr, value); }

// Before every other initializer of the program: what the simulator takes
// from its host at start (its register bank, fastexec.h) must be ours.
[[gnu::constructor(101)]] void install(void) {
  simhost = {
      tgtstate.regs[0], &tgtstate.time, &tgtstate.vlebound, &hitnum, memfetchlong, memfetchword,
      getbyte, getword, getlong, writebyte, putword, putlong, nullptr, nullptr,
  };
}

}  // namespace

// Kept in every link of the library by its link options, and this file with it.
extern "C" const int tevleafsimhost = 1;
