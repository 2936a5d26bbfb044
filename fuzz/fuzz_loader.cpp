// Program files as tev loads them: linked and object files with their
// debug records and tables, S-records, Intel hex and raw images.
#include <string>

#include "model/debuginfo.h"
#include "model/loader.h"
#include "tevfuzz.h"

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv) {
  fuzzkit::startengine(argc, argv);
  // Debug information that does not hang together ends the debugger, as it
  // should: here that end is a return to the harness.
  SetExitHook(fuzzkit::ended);
  fuzzkit::markclean();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  std::string path = fuzzkit::put("t.out", data, size);
  try {
    docmd(("load " + path).c_str(), 1);
  } catch (const fuzzkit::Ended &) {
  }
  // The next input loads into an empty debugger, not over this program.
  freeprog();
  freedebug(1);
  fuzzkit::freshstate();
  return 0;
}
