/*
 * Builds a folder in which the real driver runs shell stubs in place of its tools, so that tests
 * can see which steps ran and with which arguments. The constructor sets up the folder, step
 * prepares a stub before run, and log and leftovers read what run left behind. The log grows over
 * several runs of one bench.
 */
#include "bench.h"

#include <filesystem>
#include <cctype>
#include <sys/stat.h>

namespace fs = std::filesystem;

// A stub step: logs its name and arguments, runs its hook, exits with its code.
static const char *kStub =
    "#!/bin/sh\n"
    "d=$(dirname \"$0\"); n=$(basename \"$0\")\n"
    "{ printf '%s' \"$n\"; for a in \"$@\"; do printf ' [%s]' \"$a\"; done; echo; } >> \"$d/log\"\n"
    "[ -f \"$d/$n.hook\" ] && . \"$d/$n.hook\"\n"
    "rc=0; [ -f \"$d/$n.rc\" ] && rc=$(cat \"$d/$n.rc\")\n"
    "exit $rc\n";

DriverBench::DriverBench(const char *tqf, const std::string &name) : driver(name) {
  // A copy, since a symbolic link would lead the driver, which looks up its own path, back to the
  // build folder.
  fs::copy_file(testkit::bindir() + "/tqppc", dir.file(name));
  if (tqf) testkit::writefile(dir.file(name + ".tqf"), tqf);
  for (char c : std::string("pgoa")) {
    std::string s = dir.file(stepname(c));
    testkit::writefile(s, kStub);
    chmod(s.c_str(), 0755);
  }
}

// Follows the driver's own naming of its steps: tqppc with p gives tpppc.
std::string DriverBench::stepname(char letter) const { return std::string("t") + letter + driver.substr(2); }

testkit::RunResult DriverBench::run(const std::string &args, const std::string &env) const {
  // With these variables unset and no -t, the driver's temporary files land in this folder, where
  // leftovers looks for them.
  return testkit::run("cd " + testkit::quote(dir.path()) + " && env -u TQTEMP -u TMP -u TMPDIR -u TQNOTIFY " + env + " ./" + driver + " " + args);
}

std::string DriverBench::log() const { return testkit::readfile(dir.file("log")); }

void DriverBench::step(char letter, int code, const std::string &shell) const {
  testkit::writefile(dir.file(stepname(letter) + ".rc"), std::to_string(code) + "\n");
  testkit::writefile(dir.file(stepname(letter) + ".hook"), shell + "\n");
}

std::vector<std::string> DriverBench::leftovers() const {
  std::vector<std::string> v;
  for (const auto &e : fs::directory_iterator(dir.path())) {
    std::string x = e.path().extension().string();
    if (x == ".tq1" || x == ".tq2") v.push_back(e.path().filename().string());
  }
  return v;
}

std::string untemp(const std::string &text) {
  // A stem is "tq" and six letters or digits before ".tq1" or ".tq2".
  std::string s = text;
  for (size_t p = 0; (p = s.find(".tq", p)) != std::string::npos; p++) {
    if (p < 8 || p + 3 >= s.size() || (s[p + 3] != '1' && s[p + 3] != '2')) continue;
    size_t st = p - 8;
    bool stem = s.compare(st, 2, "tq") == 0;
    for (size_t i = st + 2; stem && i < p; i++) stem = isalnum((unsigned char)s[i]);
    if (!stem) continue;
    s.replace(st, 8, "TMP");
    // Once tqAb12Cd.tq1 has become TMP.tq1, p must move from 8 to 3, the dot's new place.
    p = st + 3;
  }
  return s;
}
