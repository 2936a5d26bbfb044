// Shared by the fuzz targets: each input goes to a file in a private
// folder, for the readers that take a file name.
#pragma once
#include <cctype>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

namespace fuzzkit {

// A private folder made once, the working directory from then on, so that
// whatever a reader writes stays inside it.
inline const std::string &workdir() {
  static std::string dir;
  if (dir.empty()) {
    char tmpl[] = "/tmp/tqfuzz.XXXXXX";
    if (!mkdtemp(tmpl)) abort();
    dir = tmpl;
    if (chdir(dir.c_str()) != 0) abort();
    setenv("TEMP", dir.c_str(), 1);
    setenv("TQ_SETTINGS_DIR", dir.c_str(), 1);
  }
  return dir;
}

inline std::string put(const char *name, const uint8_t *data, size_t size) {
  std::string path = workdir() + "/" + name;
  FILE *f = fopen(path.c_str(), "wb");
  if (!f) abort();
  fwrite(data, 1, size, f);
  fclose(f);
  return path;
}

// The debugger's command language reaches the host: the shell, files by
// name, standard input, the end of the process. Inputs naming any of these
// are not run.
inline bool harmless(const uint8_t *data, size_t size) {
  std::string s((const char *)data, size);
  for (char &c : s) c = (char)tolower((unsigned char)c);
  for (const char *w : {"sys", "pause", "remove", "output", "record", "fopen", "write", "input", "quit", "start",
                        "load", "?", "u ", "exit", "edit", "session", "remote", "dos", "!"})
    if (s.find(w) != std::string::npos) return false;
  return true;
}

}  // namespace fuzzkit
