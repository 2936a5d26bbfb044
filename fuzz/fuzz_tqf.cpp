// The driver's settings file: its words read as options, the compiler
// macros defined from it and those it selects applied.
#include "driver.h"
#include "fuzzkit.h"

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv) {
  fuzzkit::start(argc, argv);
  setprogname("tqppc");
  toolexithook = fuzzkit::ended;
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  std::string path = fuzzkit::put("t.tqf", data, size);
  init_options();
  driveropts.cfgfile = path.c_str();
  try {
    read_configuration();
    apply_macros();
  } catch (const fuzzkit::Ended &) {
  }
  release_configuration();
  return 0;
}
