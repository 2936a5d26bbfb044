// Each test, and each input within one, works in a run of the optimizer of
// its own, as the program does.
#pragma once
#include <memory>

#include "opt.h"

// Drops the test's run (its instruction list goes back) and makes a new one
// current.
inline void freshrun() {
  static std::unique_ptr<OptRun> run;
  static std::unique_ptr<OptRunUse> use;
  use.reset();
  run.reset();
  run = std::make_unique<OptRun>();
  use = std::make_unique<OptRunUse>(*run);
}
