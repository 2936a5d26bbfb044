/* An operation cut to a narrower type by a cast keeps its constant: the
   outer operation's constant does not move inside the cast. */
unsigned foo(unsigned a) { return ((unsigned char)(a + 1)) * 4; }
unsigned sh(unsigned a) { return ((unsigned char)(a << 4)) << 4; }
int cl(int a) { return 10 - (unsigned char)(a + 3); }
unsigned dm(unsigned a) { return ((unsigned char)(a * 6)) / 3; }
int main(void) { return foo(255) != 0 || sh(0x1F) != 0xF00 || cl(254) != 9 || dm(50) != 14; }
