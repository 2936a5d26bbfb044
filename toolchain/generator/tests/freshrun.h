// Each test, and each input within one, works in a run of the generator of
// its own, as the program does.
#pragma once
#include "gen.h"

inline void freshrun() { freshrunof<GenRun, GenRunUse>(); }
