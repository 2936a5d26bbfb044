/* An unsigned bit field narrower than int promotes to int: its values all
   fit one. A 32-bit unsigned field stays unsigned. */
struct B {
  unsigned u : 7;
  unsigned w : 32;
  unsigned int h : 31;
} b;

int main(void) {
  int got[8], want[8], i;
  b.u = 2, b.w = 1, b.h = 2;
  got[0] = b.u - 5 < 0, want[0] = 1;
  got[1] = b.w - 5 < 0, want[1] = 0;
  got[2] = b.h - 5 < 0, want[2] = 1;
  b.u = 61;
  got[3] = -13 % b.u, want[3] = -13;
  got[4] = -13 / b.u, want[4] = 0;
  got[5] = (b.u - 62) >> 1, want[5] = -1;
  got[6] = b.u * -1 < 0, want[6] = 1;
  got[7] = -1 < b.u, want[7] = 1;
  for (i = 0; i < 8; i++)
    if (got[i] != want[i]) return i + 1;
  return 0;
}
