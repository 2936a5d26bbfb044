/* Divisions and remainders into an unsigned char or short divide the
   promoted ints: a negative divisor divides signed. */
unsigned char x = 50; short y = -5;
unsigned char div1(unsigned char a, short b) { a /= b; return a; }
int div2(unsigned char a, short b) { return a /= b; }
unsigned short mod1(unsigned short a, signed char b) { a %= b; return a; }
unsigned char neg1(unsigned char a) { a /= -1; return a; }
unsigned char fold(void) { unsigned char a = 50; a /= -5; return a; }
/* Fields narrower than int promote to int; a 32-bit field stays unsigned. */
struct S { unsigned f : 5; unsigned g : 31; unsigned h : 32; } s;
int fields(int d) {
  s.f = 20; s.g = 20; s.h = 20;
  s.f /= d; s.g /= d; s.h /= d;
  if (s.f != 26 || s.g != 0x7FFFFFFA || s.h != 0) return 1;
  s.f = 20; s.g = 20; s.h = 20;
  s.f %= -3; s.g %= d; s.h %= -3;
  return s.f != 2 || s.g != 2 || s.h != 20;
}
int main(void) {
  x = x / y;
  return x != 246 || div1(50, -5) != 246 || div2(50, -5) != 246 || mod1(7, -3) != 1 || neg1(50) != 206 ||
         fold() != 246 || fields(-3);
}
