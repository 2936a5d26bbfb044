// Settings (INI) files: reading keys and sections, and writing one back.
#include <string>

#include "fuzzkit.h"
#include "winapi.h"

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv) {
  fuzzkit::start(argc, argv);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  std::string path = fuzzkit::put("t.ini", data, size);
  char buf[512];
  GetPrivateProfileSectionNames(buf, sizeof buf, path.c_str());
  // The names arrive as one zero-separated list, so this copy stops after the first section's
  // name.
  std::string first(buf);
  GetPrivateProfileSection(first.c_str(), buf, sizeof buf, path.c_str());
  GetPrivateProfileString(first.c_str(), "key", "none", buf, sizeof buf, path.c_str());
  // A null key asks for the section's key names instead of a value.
  GetPrivateProfileString(first.c_str(), nullptr, "", buf, sizeof buf, path.c_str());
  // Writing comes last, so the reads above see the input unaltered.
  WritePrivateProfileString(first.c_str(), "key", "value", path.c_str());
  WritePrivateProfileString("new", "k", "v", path.c_str());
  return 0;
}
