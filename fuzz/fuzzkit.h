// Shared by the fuzz targets: each input goes to a file in a private
// folder, for the readers that take a file name.
#pragma once
#include <cctype>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ftw.h>
#include <string>
#include <unistd.h>

#include "reaper.h"

namespace fuzzkit {

// Every target runs headless whatever DISPLAY says: a message box of the
// debugger would wait for a click that never comes.
inline const bool headless = (setenv("TQ_DISPLAY", "none", 1), true);

inline std::string &workpath() {
  static std::string dir;
  return dir;
}

inline int removeentry(const char *path, const struct stat *, int, struct FTW *) { return remove(path); }

inline void removeworkdir() { nftw(workpath().c_str(), removeentry, 16, FTW_DEPTH | FTW_PHYS); }

// A private folder made once, the working directory from then on, so that
// whatever a reader writes stays inside it; removed when the process ends,
// however it ends.
inline const std::string &workdir() {
  std::string &dir = workpath();
  if (dir.empty()) {
    char tmpl[] = "/tmp/tqfuzz.XXXXXX";
    if (!mkdtemp(tmpl)) abort();
    dir = tmpl;
    atexit(removeworkdir);
    reaper::watch(dir);   // also when the run is killed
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

// The tools' readers end a failed run through toolexit; this hook turns that
// back into a return to the harness, which catches Ended.
struct Ended {};
[[noreturn]] inline void ended(int) { throw Ended{}; }

}  // namespace fuzzkit
