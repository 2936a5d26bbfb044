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
