// The call stack of real programs built as docs/toolchain.md says
// (tqppc +debug -p-ns -p-sr), with and without the optimizer: each program
// of tests/callstack runs its command file in tev -c and must print the
// expected text, every value of which the program itself computes. The
// stack window of the windowed debugger, run headless, shows the same.
//   tailcall:  last calls (calls in a debug build, with or without the
//              optimizer), finish, also into the caller's epilogue when the
//              call was its last act (the caller's parameters then read
//              from their slots)
//   recursion: register variables of outer frames, finish mid-line
//   routine:   assembler routines as frames of their own
//   hop:       an assembler routine whose last act jumps into a C function
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "progbuild.h"
#include "tevrun.h"
#include "testkit.h"

namespace {

using testkit::RunResult;

std::string fixture(const std::string &name) { return testkit::srcdir() + "/tests/callstack/" + name; }

// Builds PROGRAM.c (and the assembler files) with start-up code into
// prog.out in the debugger's folder; opts go to the driver.
void build(tevrun::Debugger &d, const std::string &program, const std::string &opts,
           const std::vector<std::string> &asmfiles = {}) {
  std::string objects;
  for (const std::string &f : asmfiles) {
    testkit::writefile(d.dir.file(f), testkit::readfile(fixture(f)));
    objects += " " + f.substr(0, f.size() - 1) + "o";
  }
  testkit::writefile(d.dir.file(program + ".c"), testkit::readfile(fixture(program + ".c")));
  testkit::writefile(d.dir.file("start.s"), testkit::readfile(testkit::srcdir() + "/examples/start.s"));
  for (const std::string &f : asmfiles) {
    RunResult r = d.in(d.bin("tappc") + " -x " + f);
    ASSERT_EQ(r.status, 0) << r.out << r.err;
  }
  RunResult r = testkit::clink(d.dir.path(), "+debug -p-ns -p-sr " + opts, program + ".c", "", "prog.out",
                               "-b .sconst=0x7000 -b .bss=0x10000", objects);
  ASSERT_EQ(r.status, 0) << r.out << r.err;
}

// tev -c -v with the program's command file.
RunResult batch(tevrun::Debugger &d, const std::string &program) {
  testkit::writefile(d.dir.file("c.cmd"), testkit::readfile(fixture(program + ".cmd")));
  return d.in(d.bin("tev") + " -c -v -i c.cmd prog.out");
}

struct Case {
  const char *program;
  const char *opts;       // for the driver
  const char *expected;   // tests/callstack/<expected>.expected
  std::vector<std::string> asmfiles;
};

void PrintTo(const Case &c, std::ostream *os) { *os << c.expected; }

class CallStack : public ::testing::TestWithParam<Case> {};

TEST_P(CallStack, CommandFilePrintsTheProgramsValues) {
  const Case &c = GetParam();
  tevrun::Debugger d;
  build(d, c.program, c.opts, c.asmfiles);
  if (HasFatalFailure()) return;
  RunResult r = batch(d, c.program);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, testkit::readfile(fixture(std::string(c.expected) + ".expected")));
}

INSTANTIATE_TEST_SUITE_P(Programs, CallStack,
                         ::testing::Values(Case{"tailcall", "", "tailcall", {}},
                                           Case{"tailcall", "-no ", "tailcall-no", {}},
                                           Case{"recursion", "", "recursion", {}},
                                           Case{"recursion", "-no ", "recursion-no", {}},
                                           Case{"routine", "", "routine", {"addasm.s"}},
                                           Case{"hop", "", "hop", {"hopasm.s"}},
                                           Case{"hop", "-no ", "hop-no", {"hopasm.s"}}),
                         [](const ::testing::TestParamInfo<Case> &i) {
                           std::string n = i.param.expected;
                           for (char &ch : n)
                             if (ch == '-') ch = '_';
                           return n;
                         });

// The text rows of a window's snapshot, top down.
std::vector<std::string> rows(const std::string &snap) {
  std::vector<std::string> out;
  std::istringstream in(snap);
  std::string line;
  while (std::getline(in, line))
    if (!line.compare(0, 4, "row ")) out.push_back(line.substr(line.find(' ', 4) + 1));
  return out;
}

// The stack window shows each frame's parameters from where the frames
// below saved them, the caller on top after a finish into its epilogue, and
// an assembler routine under its label.
TEST(CallStackWindow, OuterFramesAndRoutines) {
  struct WindowCase {
    const char *program, *opts, *cmds;
    std::vector<std::string> asmfiles, rows;
  } cases[] = {
      {"recursion", "", "b recursion.c:9\ngo\n", {},
       {"fact(n=1)", "fact(n=2)", "fact(n=3)", "fact(n=4)", "fact(n=5)", "main()"}},
      {"recursion", "-no ", "b recursion.c:9\ngo\n", {},
       {"fact(n=1)", "fact(n=2)", "fact(n=3)", "fact(n=4)", "fact(n=5)", "main()"}},
      {"tailcall", "", "b leaf\ngo\nfinish\n", {}, {"mid(a=7)", "main()"}},
      {"tailcall", "-no ", "b leaf\ngo\nfinish\n", {}, {"mid(a=7)", "main()"}},
      {"routine", "", "b _asum\ngo\nstep\n", {"addasm.s"}, {"_asum()", "main()"}},
  };
  for (const WindowCase &c : cases) {
    SCOPED_TRACE(std::string(c.program) + " " + c.opts);
    tevrun::Debugger d;
    build(d, c.program, c.opts, c.asmfiles);
    if (HasFatalFailure()) return;
    RunResult r = d.tev(std::string("wstack\n") + c.cmds);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(rows(d.snap("STACKWIN-1.txt")), c.rows);
  }
}

// A C program names the routine _asum as asum: with no C name asum in the
// program, b asum stops at the routine and x asum shows it as a function.
TEST(CallStack, RoutineByItsCName) {
  tevrun::Debugger d;
  build(d, "routine", "", {"addasm.s"});
  if (HasFatalFailure()) return;
  testkit::writefile(d.dir.file("c.cmd"), "x asum\nx &asum\nb asum\ngo\nframe\nx $r3\n");
  RunResult r = d.in(d.bin("tev") + " -c -v -i c.cmd prog.out");
  EXPECT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_NE(r.out.find("    asum = (_asum)\n    &asum = (_asum)\n"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("| _asum():"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("    $r3 = 0x8\n"), std::string::npos) << r.out;   // k + 1, asum's first operand
}

}  // namespace
