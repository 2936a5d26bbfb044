/* An assignment whose value a cast cut to a narrower type stores the cut
   value; only an operation that keeps the target's width becomes an
   operator assignment. */
int dec(int x) { x = (unsigned char)(x - 1); return x; }
int add(int x) { x = (unsigned char)(x + 300); return x; }
int mul(int x) { x = (short)(x * 3); return x; }
int other(int x) { int y; y = (unsigned char)(x - 1); return y + x; }
int mixed(int i, unsigned u) { i = i / u; return i; }
int keep(int x) { x = (int)(x + 1); return x; }
int main(void) {
  return dec(0) != 255 || add(0) != 44 || mul(20000) != -5536 || other(0) != 255 || mixed(-2, 2) != 0x7FFFFFFF ||
         keep(4) != 5;
}
