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
  std::string err;     // the error output, less the note of the missing object writer
};

inline std::string tappc() { return testkit::bindir() + "/tappc"; }

// The object writer is built separately; until then a clean assembly ends
// with one note about it, which these tests set aside.
inline std::string without_writer_note(const std::string &err) {
  std::istringstream in(err);
  std::string line, out;
  while (std::getline(in, line))
    if (line.find("object file writer not implemented") == std::string::npos) out += line + "\n";
  return out;
}

// Runs "tappc args" in dir.
inline Result run_in(const testkit::TempDir &dir, const std::string &args, const std::string &env = "") {
  testkit::RunResult r = testkit::run("cd " + testkit::quote(dir.path()) + " && " + env + " " + tappc() + " " + args);
  return {r.status, r.out, without_writer_note(r.err)};
}

// Assembles one source named t.s.
inline Result assemble(const std::string &source, const std::string &opts = "") {
  testkit::TempDir dir;
  testkit::writefile(dir.file("t.s"), source);
  return run_in(dir, opts + " t.s");
}

}  // namespace asmtest
