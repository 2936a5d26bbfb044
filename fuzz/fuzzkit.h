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
#include <vector>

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

inline bool &started() {
  static bool yes;
  return yes;
}

// A private folder made once, the working directory from then on, so that
// whatever a reader writes stays inside it; removed when the process ends,
// however it ends. Made by start, before the first input.
inline const std::string &workdir() {
  std::string &dir = workpath();
  if (!started()) {
    // libFuzzer reads the corpus folders and writes its findings after the
    // folder changed: the names must be made absolute first (start).
    fputs("fuzzkit: the target's LLVMFuzzerInitialize must call fuzzkit::start\n", stderr);
    abort();
  }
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

// libFuzzer's options that name files or folders (a prefix, a list).
inline bool pathoption(const std::string &name) {
  for (const char *o : {"artifact_prefix", "exact_artifact_path", "dict", "merge_control_file", "features_dir",
                        "seed_inputs", "mutation_graph_file", "data_flow_trace", "stop_file"})
    if (name == o) return true;
  return false;
}

// Rewrites the relative file and folder names among the arguments as
// absolute ones (libFuzzer parses them after LLVMFuzzerInitialize), then
// makes the private folder.
inline void start(int *argc, char ***argv) {
  static std::vector<std::string> words;
  static std::vector<char *> vec;
  char cwd[4096];
  if (argc && argv && *argv && getcwd(cwd, sizeof cwd)) {
    auto absolute = [&](const std::string &p) { return p.empty() || p[0] == '/' ? p : std::string(cwd) + "/" + p; };
    words.assign(*argv, *argv + *argc);
    for (size_t i = 1; i < words.size(); i++) {
      std::string &w = words[i];
      if (w.empty()) continue;
      if (w[0] != '-') {
        w = absolute(w);
        continue;
      }
      size_t eq = w.find('=');
      if (eq == std::string::npos) continue;
      size_t from = w.find_first_not_of('-');
      if (!pathoption(w.substr(from, eq - from))) continue;
      std::string value = w.substr(eq + 1), list;
      if (value.empty() || value[0] == '@') continue;
      // seed_inputs is a comma-separated list; the others hold one name.
      size_t at = 0;
      while (at <= value.size()) {
        size_t comma = w.compare(from, eq - from, "seed_inputs") == 0 ? value.find(',', at) : std::string::npos;
        if (comma == std::string::npos) comma = value.size();
        if (!list.empty() || at > 0) list += ',';
        list += absolute(value.substr(at, comma - at));
        at = comma + 1;
      }
      w = w.substr(0, eq + 1) + list;
    }
    vec.clear();
    for (std::string &w : words) vec.push_back(w.data());
    vec.push_back(nullptr);
    *argv = vec.data();
  }
  started() = true;
  workdir();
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
