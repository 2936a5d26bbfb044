/* An and in place on a narrow signed type keeps the value in the type:
   the bits the constant keeps include the sign bit, so the result is
   negative. */
signed char sc(signed char c, int k) { c &= 254; return k ? c : 0; }
char pc(char c) { c &= 0xF0; return c; }
short sh(short s) { s &= 0x8000; return s; }
short sh2(short s) { s &= 0xFF00; return s; }
int neg(signed char c) { return (c &= 0xF0) < 0; }
int negs(short s) { return (s &= 0x8000) < 0; }
int wide(signed char c) { int r; r = (c &= 0xF0); return r + c; }
unsigned char uc(signed char c) { unsigned char u = 0xFF; u &= c; return u; }
int main(void) {
  signed char m = -64;
  return (sc(m, 1) != -64) | (pc(-1) != -16) << 1 | (sh(-1) != -32768) << 2 | (sh2(-300) != -512) << 3 |
         (neg(-1) != 1) << 4 | (negs(-2) != 1) << 5 | (uc(-2) != 254) << 6 |
         (wide(-1) != -32) << 7;
}
