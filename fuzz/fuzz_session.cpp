// Session files: a document people pass around. Whatever it holds, reading
// it and running the program it loads makes no file and removes none: the
// commands of its events' blocks stay inside the debugger and the target.
#include <dirent.h>
#include <set>
#include <string>

#include "tevfuzz.h"

namespace {

std::set<std::string> entries() {
  std::set<std::string> names;
  if (DIR *d = opendir(fuzzkit::workdir().c_str())) {
    while (dirent *e = readdir(d)) names.insert(e->d_name);
    closedir(d);
  }
  return names;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv) {
  fuzzkit::startengine(argc, argv);
  fuzzkit::markclean();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size > 8192) return 0;
  fuzzkit::put("t.ssn", data, size);
  std::set<std::string> before = entries();
  fuzzkit::watchdog(true);
  docmd("session /l t.ssn", 0);
  // The program of a [Load] File entry, if any, runs into its events.
  docmd("go", 0);
  fuzzkit::watchdog(false);
  fuzzkit::freshstate();
  // The settings file may be made; nothing else.
  std::set<std::string> after = entries();
  after.erase("DUZUZAD.INI");
  before.erase("DUZUZAD.INI");
  if (after != before) abort();
  return 0;
}
