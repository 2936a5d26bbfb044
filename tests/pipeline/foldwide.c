/* Two operations on constants become one only where the one gives what
   the two give for every operand: a product of divisors that fits, shift
   counts whose total stays below 32, never / over * in unsigned. */
int div10e10(int a) { return a / 100000 / 100000; }
/* The divisors multiply to 2147441940, just within int, so one division by that product gives the
   same quotient. */
int divfits(int a) { return a / 46341 / 46340; }
/* The product is 2^32, which wraps to 0 in 32 bits; the quotient is 0 for every int. */
int div2e32(int a) { return a / 65536 / 65536; }
unsigned udiv2e32(unsigned a) { return a / 65536u / 65536u; }
unsigned udivfits(unsigned a) { return a / 65536u / 65535u; }
/* Counts total 32, too many for one shift of a 32-bit int; the two steps leave only the sign, -1
   or 0. */
int sar32(int x) { return x >> 16 >> 16; }
int sar31(int x) { return x >> 16 >> 15; }
unsigned shr32(unsigned x) { return x >> 16 >> 16; }
unsigned shr31(unsigned x) { return x >> 16 >> 15; }
unsigned shl40(unsigned x) { return (x << 20) << 20; }
unsigned shl31(unsigned x) { return (x << 20) << 11; }
/* The product may wrap: 0x40000000 * 6 leaves 0x80000000, and a third of that is 0x2AAAAAAA, where
   y * 2 would give 0x80000000. */
unsigned mdiv(unsigned y) { return (y * 6u) / 3u; }
int smdiv(int y) { return (y * 6) / 3; }

struct Case {
  /* Negative int results convert modulo 2^32 on both sides, so -1 still matches -1. */
  unsigned got, want;
};

int main(void) {
  struct Case cases[20];
  int i, n = 0;
  /* The comma sequences the two stores, so both use the same n before it steps. */
  cases[n].got = div10e10(2000000000), cases[n++].want = 0;
  cases[n].got = div10e10(-2147483647 - 1), cases[n++].want = 0;
  cases[n].got = divfits(2147483647), cases[n++].want = 1;
  cases[n].got = divfits(-2147483647), cases[n++].want = -1;
  cases[n].got = div2e32(2147483647), cases[n++].want = 0;
  cases[n].got = udiv2e32(0xFFFFFFFFu), cases[n++].want = 0;
  cases[n].got = udivfits(0xFFFFFFFFu), cases[n++].want = 1;
  cases[n].got = sar32(-5), cases[n++].want = -1;
  cases[n].got = sar32(0x7FFFFFFF), cases[n++].want = 0;
  cases[n].got = sar31(-5), cases[n++].want = -1;
  cases[n].got = shr32(0xFFFFFFFFu), cases[n++].want = 0;
  cases[n].got = shr31(0xFFFFFFFFu), cases[n++].want = 1;
  cases[n].got = shl40(0xFFFFFFFFu), cases[n++].want = 0;
  cases[n].got = shl31(1), cases[n++].want = 0x80000000u;
  cases[n].got = mdiv(0x40000000u), cases[n++].want = 0x2AAAAAAAu;
  cases[n].got = mdiv(5), cases[n++].want = 10;
  cases[n].got = smdiv(7), cases[n++].want = 14;
  /* The exit status is the failing case's position, counted from 1. */
  for (i = 0; i < n; i++)
    if (cases[i].got != cases[i].want) return i + 1;
  return 0;
}
