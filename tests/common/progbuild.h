// Test programs built the real way in the test's folder: an assembler
// source with tappc and tlppc, a C program with tqppc and the start-up code.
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

// In dir: tqppc DRIVEROPTS CFILE, tappc STARTOPTS start.s (the start-up code
// the test put there), then tlppc -o OUT -booke -e _start -b .text=0x1000
// PLACE with start.o, CFILE's object and the objects in extra; the result
// of the three.
inline RunResult clink(const std::string &dir, const std::string &driveropts, const std::string &cfile,
                       const std::string &startopts, const std::string &out, const std::string &place,
                       const std::string &extra = "") {
  std::string object = cfile.substr(0, cfile.rfind('.')) + ".o";
  return run("cd " + quote(dir) + " && " + quote(bindir() + "/tqppc") + " " + driveropts + " " + cfile + " && " +
             quote(bindir() + "/tappc") + (startopts.empty() ? "" : " " + startopts) + " start.s && " +
             quote(bindir() + "/tlppc") + " -o " + out + " -booke -e _start -b .text=0x1000 " + place + " start.o " +
             object + extra);
}

}  // namespace testkit
