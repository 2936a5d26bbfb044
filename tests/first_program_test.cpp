// A first program from C to a debug session, the way the README tells it:
// the examples folder built with make from a clean copy and debugged with
// tev, and the call stack of a C program whose parameters move between
// registers and save slots while it is stepped.
#include <gtest/gtest.h>

#include "testkit.h"

using testkit::quote;
using testkit::RunResult;
using testkit::TempDir;

namespace {

RunResult in(const TempDir &d, const std::string &cmd) { return testkit::run("cd " + quote(d.path()) + " && " + cmd); }

TEST(FirstProgram, ExamplesBuildAndDebugAsTheReadmeSays) {
  if (!testkit::havetool("make")) GTEST_SKIP() << "make is not installed";
  TempDir d;
  RunResult r = in(d, "cp -R " + quote(testkit::srcdir() + "/examples") + " ex");
  ASSERT_EQ(r.status, 0) << r.err;
  std::string make = "cd ex && make BIN=" + quote(testkit::bindir());
  r = in(d, make);
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_EQ(r.err, "");   // no warning on the way
  r = in(d, make + " -s debug");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, testkit::readfile(d.file("ex/debug.expected")));
  EXPECT_EQ(r.err, "");
}

// send's parameters come in r3 to r5; the prologue stores them in their
// save slots and moves m to a register of its own. At the breakpoint, and
// after each step, every frame's line stays whole and shows what the
// parameters hold.
TEST(FirstProgram, StackLinesStayWholeWhileParametersMove) {
  TempDir d;
  testkit::writefile(d.file("start.s"), " xref _main\n xdef _start\n_start: lis r1,2\n bl _main\n dc.l 0\n");
  testkit::writefile(d.file("msg.c"),
                     "struct msg { int id; char data[8]; };\n"
                     "struct msg out;\n"
                     "int log[4];\n"
                     "int checksum(char *buf, int len)\n"
                     "{\n"
                     "    int i, c = 0;\n"
                     "    for (i = 0; i < len; i++)\n"
                     "        c += buf[i];\n"
                     "    return c;\n"
                     "}\n"
                     "int send(struct msg *m, int len, int corrupt)\n"
                     "{\n"
                     "    int c = checksum(m->data, len);\n"
                     "    if (corrupt)\n"
                     "        c = c ^ 1;\n"
                     "    log[m->id & 3] = c;\n"
                     "    return c;\n"
                     "}\n"
                     "int main(void)\n"
                     "{\n"
                     "    out.id = 1;\n"
                     "    out.data[0] = 5;\n"
                     "    return send(&out, 4, 1);\n"
                     "}\n");
  std::string bin = testkit::bindir() + "/";
  RunResult r = in(d, bin + "tqppc +debug msg.c && " + bin + "tappc start.s && " + bin +
                          "tlppc -o m.out -booke -e _start -b .text=0x1000 -b .sconst=0x3000 -b .bss=0x10000 "
                          "start.o msg.o");
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  testkit::writefile(d.file("m.cmd"), "b send\ngo\nstack\nstep\nx corrupt\nstack\nstep\nstack\nquit\n");
  r = in(d, bin + "tev -c -v -i m.cmd m.out");
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_EQ(r.out.find("#error"), std::string::npos) << r.out;
  std::string atentry = "send(m=0x10010,len=4,corrupt=1)\nmain()\n";
  EXPECT_NE(r.out.find(atentry), std::string::npos) << r.out;
  // After the prologue: m in its own register, corrupt in its save slot.
  size_t later = r.out.find("send(m=0x10010,len=", r.out.find(atentry) + atentry.size());
  ASSERT_NE(later, std::string::npos) << r.out;
  size_t end = r.out.find('\n', later);
  std::string line = r.out.substr(later, end - later);
  EXPECT_EQ(line.substr(line.size() - 11), ",corrupt=1)") << r.out;
  EXPECT_NE(r.out.find("    corrupt = 1\n"), std::string::npos) << r.out;
}

// An optimised leaf function that reaches a global through the literal
// pool: the prologue points r2 at the pool before the parameters are copied
// into the registers the debug tables name, and the copies stay, so the
// debugger shows what the parameters hold, with and without the options
// that keep each variable in a place of its own.
TEST(FirstProgram, OptimizedLeafParametersShowTheirValues) {
  TempDir d;
  testkit::writefile(d.file("start.s"), " xref _main\n xdef _start\n_start: lis r1,2\n bl _main\n dc.l 0\n");
  testkit::writefile(d.file("emit.c"),
                     "int sent;\n"
                     "void emit(int c, int k)\n"
                     "{\n"
                     "    sent += c * k;\n"
                     "}\n"
                     "int main(void)\n"
                     "{\n"
                     "    emit(5, 3);\n"
                     "    return sent;\n"
                     "}\n");
  testkit::writefile(d.file("e.cmd"), "b emit\ngo\nstack\nx c\nx k\nstep\nx c\nquit\n");
  std::string bin = testkit::bindir() + "/";
  for (const char *opts : {"", "-p-ns -p-sr "}) {
    RunResult r = in(d, bin + "tqppc +debug " + opts + "emit.c && " + bin + "tappc start.s && " + bin +
                            "tlppc -o e.out -booke -e _start -b .text=0x1000 -b .sconst=0x3000 -b .bss=0x10000 "
                            "start.o emit.o");
    ASSERT_EQ(r.status, 0) << opts << r.out << r.err;
    r = in(d, bin + "tev -c -i e.cmd e.out");
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_NE(r.out.find("stack\nemit(c=5,k=3)\nmain()\nx c\n    c = 5\nx k\n    k = 3\nstep\n"), std::string::npos)
        << opts << r.out;
    EXPECT_NE(r.out.rfind("x c\n    c = 5\nquit"), std::string::npos) << opts << r.out;
  }
}

}  // namespace
