// Each test, and each input within one, works in a run of the generator of
// its own, as the program does.
#pragma once
#include <memory>

#include "gen.h"

// Drops the test's run (what it made goes back) and makes a new one current.
inline void freshrun() {
  static std::unique_ptr<GenRun> run;
  static std::unique_ptr<GenRunUse> use;
  use.reset();
  run.reset();
  run = std::make_unique<GenRun>();
  use = std::make_unique<GenRunUse>(*run);
}
