// Every runner a go uses, made here and nowhere else: the block runner's
// code (sim/blockrunner.h) with each stop of gostops.h inlined into it.
// runturns.cpp and linesteps.cpp call them through gostops.h's
// declarations. (decoderun's runner is the simulator's own, made in
// sim/blockrun.cpp: the simulator's library does not reach this folder.)
// tests/runners_test.sh fails when another file compiles the runner's code.
#include "command/gostops.h"
#include "sim/blockrunner.h"

// The run loop's stretch up to an event, without and with memory hooks.
template uint32_t runkeptwhile<true, true, EventStop<false>>(uint32_t, EventStop<false>);
template uint32_t runkeptwhile<true, true, EventStop<true>>(uint32_t, EventStop<true>);
// The go over line records: a frame tracked or not (Tracked), each
// function's on flag looked at or all on (Funcs).
template uint32_t runkeptwhile<false, false, LineStop<false, false>>(uint32_t, LineStop<false, false>);
template uint32_t runkeptwhile<false, false, LineStop<false, true>>(uint32_t, LineStop<false, true>);
template uint32_t runkeptwhile<false, false, LineStop<true, false>>(uint32_t, LineStop<true, false>);
template uint32_t runkeptwhile<false, false, LineStop<true, true>>(uint32_t, LineStop<true, true>);
