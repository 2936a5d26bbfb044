/* An unsigned char or short divided by a negative signed char constant
   divides by its int value (-7), not by its byte (249). */
unsigned char mod7(unsigned char c) { c %= (signed char)-7; return c; }
unsigned char div7(unsigned char c) { c /= (signed char)-7; return c; }
unsigned char div2(unsigned char c) { c /= (signed char)-2; return c; }
unsigned short smod(unsigned short s) { s %= (signed char)-7; return s; }
unsigned short sdiv(unsigned short s) { s /= (short)-300; return s; }
int main(void) {
  return mod7(57) != 1 || div7(57) != 248 || div2(100) != 206 || smod(1000) != 6 || sdiv(1000) != 65533;
}
