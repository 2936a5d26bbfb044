// Each test, and each input within one, works in a run of the optimizer of
// its own, as the program does.
#pragma once
#include "opt.h"

inline void freshrun() { freshrunof<OptRun, OptRunUse>(); }
