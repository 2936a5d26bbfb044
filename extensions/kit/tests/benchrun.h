// Runs the extension bench on a text of commands, for the tests of the kit
// and of the extensions that run on it.
#pragma once
#include <string>

#include "testkit.h"

// build/tools/extbench OPTIONS on the commands, with env (assignments) before
// it, from the build folder.
inline testkit::RunResult RunBench(const std::string &options, const std::string &commands,
                                   const std::string &env = "") {
  testkit::TempDir dir;
  testkit::writefile(dir.file("commands"), commands);
  return testkit::run(env + " timeout 60 " + testkit::quote(testkit::tooldir() + "/extbench") + " " + options + " " +
                      testkit::quote(dir.file("commands")));
}

// The lines of out that begin with prefix, in order, each with its '\n'.
inline std::string BenchLines(const std::string &out, const std::string &prefix) {
  std::string got;
  size_t at = 0;
  while (at < out.size()) {
    size_t end = out.find('\n', at);
    if (end == std::string::npos) end = out.size();
    if (out.compare(at, prefix.size(), prefix) == 0) got += out.substr(at, end - at) + "\n";
    at = end + 1;
  }
  return got;
}
