// C source through the preprocessor and the parser, as tpppc reads one file
// and writes its intermediate file. The first byte's low bits pick options
// (debug tables, preprocessing only, strict ANSI, unsigned char), so one
// corpus reaches each mode; the byte stays part of the source.
#include <cstring>
#include <string>
#include <vector>

#include "fuzzkit.h"
#include "parser.h"
#include "support.h"

namespace {

// Devices and the process's own files are no source: reading /dev/zero or
// /dev/stdin would only wait.
bool readable(const uint8_t *data, size_t size) {
  std::string s((const char *)data, size);
  for (const char *w : {"dev/", "proc/", "sys/", "fd/"})
    if (s.find(w) != std::string::npos) return false;
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv) {
  fuzzkit::start(argc, argv);
  unsetenv("TQPPC");
  toolexithook = fuzzkit::ended;
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size > 65536 || !readable(data, size)) return 0;
  fuzzkit::put("t.c", data, size);
  unsigned pick = size ? data[0] : 0;
  std::vector<std::string> words = {"tpppc", "-w1", "-m0x3030", "+e", "/dev/null", "-o", "t.ir"};
  if (pick & 1) words.push_back("-xx");
  if (pick & 2) words.push_back("-e");
  if (pick & 4) words.push_back("-sa");
  if (pick & 8) words.push_back("-u");
  words.push_back("t.c");
  std::vector<char *> argv;
  for (std::string &w : words) argv.push_back(w.data());
  argv.push_back(nullptr);
  // Each input in a run of its own (parsermain makes it), and everything
  // the run made given back at its end, also when the run ends early.
  try {
    parsermain((int)argv.size() - 1, argv.data());
  } catch (const fuzzkit::Ended &) {
  }
  return 0;
}
