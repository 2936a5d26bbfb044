// tev's command lines: one input is one line of the command language
// (statements, expressions, events, memory commands), run on a loaded
// program when one is given in TQ_FUZZ_PROGRAM.
#include <cstdlib>
#include <string>

#include "tevfuzz.h"

namespace {

// A program named by TQ_FUZZ_PROGRAM is loaded before every input.
void loadprogram() {
  if (const char *prog = getenv("TQ_FUZZ_PROGRAM")) docmd(("load " + std::string(prog)).c_str(), 1);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv) {
  fuzzkit::startengine(argc, argv);
  fuzzkit::markclean();
  loadprogram();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size > 4096 || !fuzzkit::harmless(data, size)) return 0;
  std::string line((const char *)data, size);
  if (line.find('\0') != std::string::npos) return 0;
  fuzzkit::watchdog(true);
  docmdline(line.c_str(), 1);
  fuzzkit::watchdog(false);
  fuzzkit::freshstate();
  loadprogram();
  return 0;
}
