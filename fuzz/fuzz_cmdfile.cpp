// tev's command files: lines read from a file, with their blocks and loops.
#include <string>

#include "command/dispatch.h"
#include "command/engine.h"
#include "command/messages.h"
#include "command/runstate.h"
#include "frame/frame.h"
#include "fuzzkit.h"

static void discard(const char *, int) {}

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
  fuzzkit::workdir();
  SetOutputWindow(discard);
  initengine();
  cmdstate.quietmode = 1;
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size > 8192 || !fuzzkit::harmless(data, size)) return 0;
  docmdfile(fuzzkit::put("t.cmd", data, size).c_str());
  runstate.stopflag = 0;
  return 0;
}
