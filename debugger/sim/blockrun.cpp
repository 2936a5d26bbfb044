// The simulator's own runner: decoderun's, which stops only at the count's
// end, an unknown instruction or a look address it does not look at.
#include "sim/blockrunner.h"

namespace {
// Never asked (with Blocks a stop is asked only after a host call).
struct RunOn {
  bool operator()(uint32_t, uint32_t, bool) const { return false; }
};
}  // namespace

template uint32_t runkeptwhile<false, true, RunOn>(uint32_t count, RunOn stop);

uint32_t decoderun(uint32_t count) { return runkeptwhile<false, true>(count, RunOn{}); }
