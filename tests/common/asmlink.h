// Test programs built the real way from an assembler source: tappc, then
// tlppc, run in the test's folder.
#pragma once
#include <string>

#include "testkit.h"

namespace testkit {

// In dir: tappc ASMOPTS SOURCE, then tlppc -o OUT LINKOPTS with SOURCE's
// object (its name with ".o" for ".s"); the result of the two.
inline RunResult asmlink(const std::string &dir, const std::string &source, const std::string &asmopts,
                         const std::string &out, const std::string &linkopts) {
  std::string object = source.substr(0, source.rfind('.')) + ".o";
  return run("cd " + quote(dir) + " && " + quote(bindir() + "/tappc") + (asmopts.empty() ? "" : " " + asmopts) +
             " " + source + " && " + quote(bindir() + "/tlppc") + " -o " + out + " " + linkopts + " " + object);
}

// The same with the source text written to dir/SOURCE first.
inline RunResult asmlink(const std::string &dir, const std::string &source, const std::string &text,
                         const std::string &asmopts, const std::string &out, const std::string &linkopts) {
  writefile(dir + "/" + source, text);
  return asmlink(dir, source, asmopts, out, linkopts);
}

}  // namespace testkit
