// tev's command files: lines read from a file, with their blocks and loops.
#include <string>

#include "tevfuzz.h"

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
  fuzzkit::startengine();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size > 8192 || !fuzzkit::harmless(data, size)) return 0;
  docmdfile(fuzzkit::put("t.cmd", data, size).c_str());
  runstate.stopflag = 0;
  return 0;
}
