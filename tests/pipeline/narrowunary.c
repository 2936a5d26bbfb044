/* x = (unsigned char)-x and x = (short)~x store the cut value: negation
   or complement in place, which keeps the target's width, would not. */
int g;
static int s;
int param(int x) { x = (unsigned char)-x; return x; }
int paramc(int x) { x = (short)~x; return x; }
int local(int a) { int x = a; x = (unsigned char)-x; return x; }
int memlocal(int a) { int x = a, *p = &x; x = (short)~x; return *p; }
int stat(int a) { s = a; s = (unsigned char)-s; return s; }
int glob(int a) { g = a; g = (short)~g; return g; }
int sneg(int a) { g = a; g = (signed char)-g; return g; }
int keep(int x) { x = -x; return x; }
int keepc(short x) { x = (short)~x; return x; }

int main(void) {
  int got[9], want[9], i;
  got[0] = param(1), want[0] = 255;
  got[1] = paramc(0x12345), want[1] = -9030;
  got[2] = local(1), want[2] = 255;
  got[3] = memlocal(0x12345), want[3] = -9030;
  got[4] = stat(1), want[4] = 255;
  got[5] = glob(0x12345), want[5] = -9030;
  got[6] = sneg(-128), want[6] = -128;
  got[7] = keep(5), want[7] = -5;
  got[8] = keepc(5), want[8] = -6;
  for (i = 0; i < 9; i++)
    if (got[i] != want[i]) return i + 1;
  return 0;
}
