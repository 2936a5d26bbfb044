// Helpers of the awareness layers' tests.
#pragma once
#include <string>

#include "testkit.h"

namespace awaretest {

// The lines of out that begin with prefix, in order.
inline std::string lines(const std::string &out, const std::string &prefix) {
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

// k.c in dir compiled with debug information and linked into k.out; the
// result of the commands.
inline testkit::RunResult buildprogram(const testkit::TempDir &dir, const std::string &source) {
  testkit::writefile(dir.file("k.c"), source);
  return testkit::run("cd " + testkit::quote(dir.path()) + " && " + testkit::quote(testkit::bindir() + "/tqppc") +
                      " +debug k.c && " + testkit::quote(testkit::bindir() + "/tlppc") +
                      " -o k.out -b .text=0x1000 -b .data=0x2000 -b .sconst=0x3000 k.o");
}

}  // namespace awaretest
