/* A value the parser knows for an unsigned variable was stored from an
   int constant: later folds still treat it as unsigned (shifts in zeros,
   divides unsigned), and a narrow variable's value as its own type. */
unsigned shift(void) { unsigned n = 0; n -= 1; n >>= 4; return n; }
unsigned divneg(void) { unsigned a = 100; a /= -3; return a; }
unsigned wrap(void) { unsigned u = 100; u -= 200; u /= 2; return u; }
unsigned modneg(void) { unsigned u = 7; u %= -2; return u; }
unsigned long lwrap(void) { unsigned long u = 1; u -= 2; u >>= 28; return u; }
int narrow(void) { unsigned short s = 0; s -= 1; s >>= 4; return s; }
int schar(void) { signed char c = 100; c += 100; c /= 3; return c; }
int main(void) {
  return shift() != 0x0FFFFFFFu || divneg() != 0 || wrap() != 2147483598u || modneg() != 7 || lwrap() != 15 ||
         narrow() != 4095 || schar() != -18;
}
