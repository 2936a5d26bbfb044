// Inline assembler and the fabs builtin run on the simulator: a C program
// is compiled by tpppc and tgppc, assembled, linked after a start-up code
// that calls main, and run by isaprobe. The program checks itself and
// returns 100, or the number of the first check that failed.
#include <gtest/gtest.h>

#include "testkit.h"

namespace {

using testkit::quote;
using testkit::run;

// The text of keep() overwrites every scratch register but r3: register
// variables must not have been moved into them. par() overwrites the
// registers its parameters came in.
const char program[] = R"(
@builtin float fabs(float);
int add(int a, int b) { return _asm(" add r3,r3,r4\n", a, b); }
int keep(int n) {
  register int k = n + 5, m = n * 3;
  _asm(" li r4,0\n li r5,0\n li r6,0\n li r7,0\n li r8,0\n li r9,0\n li r10,0\n li r11,0\n li r12,0\n");
  return k * 10 + m;
}
int par(int a, int b) {
  _asm(" li r3,0\n li r4,0\n");
  return a * 10 + b;
}
int down(int n) {
  int r;
#asm
 li r5,0
$L: addi r5,r5,2
 subic. r3,r3,1
 bne $L
$N
 mr r3,r5
#endasm
  r = _asm(" mr r3,r3");
  return r;
}
int odd(int x) {
  if (_asm(" andi. r3,r3,1", x)) return 1;
  return 0;
}
unsigned bits(unsigned u) {
  float g = fabs(*(float *)&u);
  return *(unsigned *)&g;
}
int main(void) {
  unsigned sign = 1;
  sign <<= 31;
  if (add(30, 12) != 42) return 1;
  if (keep(2) != 76) return 2;
  if (down(4) != 8) return 3;
  if (odd(7) != 1 || odd(8) != 0) return 4;
  if (bits(sign | 0x40200000) != 0x40200000) return 5;
  if (bits(0x3F800000) != 0x3F800000) return 6;
  if (par(3, 4) != 34) return 7;
  return 100;
}
)";

// A word the simulator does not know stops the run with main's result in r3.
const char startcode[] = "\txref\t_main\n\txdef\t_start\n_start:\n\tbl\t_main\n\tdc.l\t0\n";

std::string bin(const char *tool) { return testkit::bindir() + "/" + tool + " "; }

bool step(const testkit::TempDir &d, const std::string &cmd) {
  testkit::RunResult r = run("cd " + quote(d.path()) + " && " + cmd);
  EXPECT_EQ(r.status, 0) << cmd << "\n" << r.out << r.err;
  return r.status == 0;
}

TEST(InlineAssemblerRun, ProgramChecksItself) {
  testkit::TempDir d;
  testkit::writefile(d.file("p.c"), program);
  testkit::writefile(d.file("start.s"), startcode);
  ASSERT_TRUE(step(d, bin("tpppc") + "-m 0x3030 -o p.ir p.c"));
  ASSERT_TRUE(step(d, bin("tgppc") + "-no -nt -o p.s p.ir"));
  ASSERT_TRUE(step(d, bin("tappc") + "-o p.o p.s"));
  ASSERT_TRUE(step(d, bin("tappc") + "-o start.o start.s"));
  ASSERT_TRUE(step(d, bin("tlppc") + "-o p.out -booke -b .text=0x1000 start.o p.o"));
  testkit::RunResult r =
      run("cd " + quote(d.path()) + " && " + testkit::tooldir() + "/isaprobe run -v 0xffffffff p.out r1=0x80000");
  EXPECT_NE(r.err.find("stopped at 0x00001004"), std::string::npos) << "main did not return\n" << r.err;
  size_t at = r.out.find("\nr3=");
  ASSERT_NE(at, std::string::npos) << r.out;
  EXPECT_EQ(strtoul(r.out.c_str() + at + 4, nullptr, 16), 100u);
}

}  // namespace
