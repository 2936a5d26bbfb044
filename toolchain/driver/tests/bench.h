// A folder holding a copy of the driver beside stub steps that log their
// arguments, for the driver's tests.
#pragma once
#include <string>
#include <vector>

#include "testkit.h"

// Replaces the stem of each temporary file name by TMP.
std::string untemp(const std::string &text);

struct DriverBench {
  testkit::TempDir dir;
  std::string driver;   // base name of the driver copy

  // Copies the driver in as `name` with the configuration text `tqf`
  // (none when null) and writes stub steps named after it.
  explicit DriverBench(const char *tqf = "# defaults\n-m none:\n", const std::string &name = "tqppc");

  // Runs the driver in the folder with the given argument text.
  testkit::RunResult run(const std::string &args, const std::string &env = "") const;
  // The log of the stubs: one line per step run, its name and then each
  // argument in brackets.
  std::string log() const;
  // Lets step 'p', 'g', 'o' or 'a' run `shell` before exiting with `code`.
  void step(char letter, int code, const std::string &shell = "") const;
  std::string stepname(char letter) const;
  std::vector<std::string> leftovers() const;   // files named *.tq1 or *.tq2 in the folder
};
