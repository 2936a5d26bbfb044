// Runs tappc on sources written into a fresh directory.
#pragma once
#include <sstream>
#include <string>
#include <vector>

#include "testkit.h"

namespace asmtest {

struct Result {
  int status;
  std::string out;
  std::string err;     // the error output
};

inline std::string tappc() { return testkit::bindir() + "/tappc"; }

// Runs "tappc args" in dir.
inline Result run_in(const testkit::TempDir &dir, const std::string &args, const std::string &env = "") {
  testkit::RunResult r = testkit::run("cd " + testkit::quote(dir.path()) + " && " + env + " " + tappc() + " " + args);
  return {r.status, r.out, r.err};
}

// Assembles one source named t.s.
inline Result assemble(const std::string &source, const std::string &opts = "") {
  testkit::TempDir dir;
  testkit::writefile(dir.file("t.s"), source);
  return run_in(dir, opts + " t.s");
}

// odump's text of an object file ("" when the dump fails); -n leaves out contents.
inline std::string odump(const std::string &path, bool contents = true) {
  testkit::RunResult r = testkit::run(testkit::tooldir() + "/odump " + (contents ? "" : "-n ") + testkit::quote(path));
  return r.status == 0 ? r.out : "";
}

// Assembles source as t.s with opts in dir; the dump of t.o, or "" with
// the error output in err.
inline std::string assemble_dump(const testkit::TempDir &dir, const std::string &source, const std::string &opts = "-si",
                                 std::string *err = nullptr) {
  testkit::writefile(dir.file("t.s"), source);
  Result r = run_in(dir, opts + " t.s");
  if (err) *err = r.err;
  if (r.status != 0) return "";
  return odump(dir.file("t.o"));
}

}  // namespace asmtest
