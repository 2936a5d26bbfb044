/* Tests of volatile variables, inside a counted loop and alone. */
volatile int c;
volatile unsigned char vb;
int g(void) { int e, f = 0; for (e = 0; e < 6; e++) if (c) f = 1; return f; }
int k(void) { int e, f = 0; for (e = 0; e < 4; e++) if (!vb) f += 2; return f; }
int main(void) {
  if (g() != 0 || k() != 8) return 1;
  c = 1;
  vb = 3;
  if (!c) return 2;
  return g() != 1 || k() != 0;
}
