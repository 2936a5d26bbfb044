// The tests that call the assembler's modules in this process share one
// run, current for the whole test program.
#include <memory>

#include "asm.h"

namespace {
struct TestRun {
  std::unique_ptr<AsmRun> run = std::make_unique<AsmRun>();
  RunUse use{*run};
} testrun;
}  // namespace
