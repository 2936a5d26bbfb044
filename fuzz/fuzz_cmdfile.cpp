// tev's command files: lines read from a file, with their blocks and loops.
#include <string>

#include "tevfuzz.h"

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv) {
  fuzzkit::startengine(argc, argv);
  fuzzkit::markclean();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size > 8192 || !fuzzkit::harmless(data, size)) return 0;
  std::string path = fuzzkit::put("t.cmd", data, size);
  fuzzkit::watchdog(true);
  docmdfile(path.c_str());
  fuzzkit::watchdog(false);
  fuzzkit::freshstate();
  return 0;
}
