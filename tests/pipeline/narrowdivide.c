/* A signed char or short divided in place: C divides the promoted values,
   unsigned by an unsigned int (-100 is 4294967196 there), signed by a
   narrower unsigned divisor, and the quotient or remainder is cut back to
   the target's type, in a register as in memory. */
short gs;
signed char gc;
int divu(short s) { s /= 3u; return s; }
int modu(short s) { s %= 65536u; return s; }
int cdivu(signed char c) { c = c / 3u; return c; }
int memdivu(short s) { gs = s; gs /= 3u; return gs; }
int divus(short s, unsigned short d) { s /= d; return s; }
int memdivus(short s, unsigned short d) { gs = s; gs /= d; return gs; }
int memmoduc(short s, unsigned char d) { gs = s; gs %= d; return gs; }
int cdivuc(signed char c, unsigned char d) { gc = c; gc /= d; return gc; }
int minus1(short s, short d) { s /= d; return s; }
int main(void) {
  return divu(-100) != 21812 || modu(-3) != -3 || cdivu(-100) != 52 || memdivu(-100) != 21812 ||
         divus(-1000, 7) != -142 || memdivus(-1000, 7) != -142 || memmoduc(-1000, 7) != -6 ||
         cdivuc(-100, 7) != -14 || minus1(-32767 - 1, -1) != -32767 - 1;
}
