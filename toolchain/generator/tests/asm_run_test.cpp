// Inline assembler and the fabs builtin run on the simulator: a C program
// is compiled by tpppc and tgppc, assembled, linked after a start-up code
// that calls main, and run by isaprobe. The program checks itself and
// returns 100, or the number of the first check that failed.
#include <gtest/gtest.h>

#include "runprogram.h"
#include "testkit.h"

namespace {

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

TEST(InlineAssemblerRun, ProgramChecksItself) {
  testkit::TempDir d;
  runprog::writeprogram(d, program);
  EXPECT_EQ(runprog::runprogram(d, "-no -nt"), 100);
}

}  // namespace
