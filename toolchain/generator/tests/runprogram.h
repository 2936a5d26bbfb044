// A C program run on the simulator: compiled by tpppc and tgppc, assembled,
// linked after a start-up code that calls main, and run by isaprobe.
#pragma once
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "testkit.h"

namespace runprog {

// Start-up code: calls main, then a word the simulator does not know stops
// the run with main's result in r3. The jump table routine serves dense
// switches.
inline const char startcode[] =
    "\txref\t_main\n\txdef\t_start\n_start:\n\tbl\t_main\n\tdc.l\t0\n"
    "\txdef\tc_jrtab\nc_jrtab:\n\tmflr\tr11\n\tslwi\tr3,r3,2\n\tlwzx\tr11,r11,r3\n\tmtlr\tr11\n\tblr\n";

inline std::string bin(const char *tool) { return testkit::bindir() + "/" + tool + " "; }

// Runs a step in d; its messages are failures.
inline bool step(const testkit::TempDir &d, const std::string &cmd) {
  testkit::RunResult r = testkit::run("cd " + testkit::quote(d.path()) + " && " + cmd);
  EXPECT_EQ(r.status, 0) << cmd << "\n" << r.out << r.err;
  return r.status == 0;
}

// Puts the program and the start-up code into d.
inline void writeprogram(const testkit::TempDir &d, const char *source) {
  testkit::writefile(d.file("p.c"), source);
  testkit::writefile(d.file("start.s"), startcode);
}

// Builds p.c in d with the generator's options and runs it: main's result,
// or -1 when a step failed.
inline int runprogram(const testkit::TempDir &d, const char *genopts) {
  if (!step(d, bin("tpppc") + "-m 0x3030 -o p.ir p.c") || !step(d, bin("tgppc") + genopts + " -o p.s p.ir") ||
      !step(d, bin("tappc") + "-o p.o p.s") || !step(d, bin("tappc") + "-o start.o start.s") ||
      !step(d, bin("tlppc") + "-o p.out -booke -b .text=0x1000 start.o p.o"))
    return -1;
  testkit::RunResult r = testkit::run("cd " + testkit::quote(d.path()) + " && " + testkit::tooldir() +
                                      "/isaprobe run -v 0xffffffff p.out r1=0x80000");
  EXPECT_NE(r.err.find("stopped at 0x00001004"), std::string::npos) << "main did not return\n" << r.err;
  size_t at = r.out.find("\nr3=");
  if (at == std::string::npos) return -1;
  return (int)strtoul(r.out.c_str() + at + 4, nullptr, 16);
}

}  // namespace runprog
