/* An unsigned value against 0 is never below it and always at least it, but
   the operand's calls, stores and volatile reads still happen. */
int calls;
volatile unsigned dev;
unsigned u = 5;
unsigned next(unsigned a) { calls++; return a; }

int main(void) {
  int r = 0;
  if (next(3) < 0U) r |= 1;
  if (!(next(4) >= 0U)) r |= 2;
  r |= (next(5) < 0U) ? 4 : 0;
  if ((u = 9) < 0U || (u++ >= 0U && calls != 3)) r |= 8;
  if (dev < 0U) r |= 16;
  if (u != 10) r |= 32;
  if (u < 0U || !(u >= 0U)) r |= 64;
  return r;
}
