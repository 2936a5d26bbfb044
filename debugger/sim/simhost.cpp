// The simulator's host until the program that hosts it installs its own
// (simhost.h): a register bank of its own and no memory, every read 0 and
// every write dropped, no cycle counter, all code Book E, no names. The
// debugger's engine and the probe tools fill in their hosts at start, so
// that the simulator's library needs nothing from the layers above it.
#include "sim/simhost.h"

namespace {

uint32_t bank[2][NREGS];
const uint32_t allbooke = UINT32_MAX;
int32_t hitnum;

uint32_t nolong(uint32_t) { return 0; }
uint16_t noword(uint32_t) { return 0; }
uint8_t nobyte(uint32_t) { return 0; }
void dropbyte(uint32_t, uint8_t) {}
void dropword(uint32_t, uint16_t) {}
void droplong(uint32_t, uint32_t) {}

}  // namespace

SimHost simhost = {
    bank[0], nullptr, &allbooke, &hitnum, nolong, noword,
    nobyte, noword, nolong, dropbyte, dropword, droplong, nullptr, nullptr,
};
