/* A bit field combined with a constant by | or ^ and used only as a test:
   the combination is evaluated for its condition alone, and must read the
   field as its unit's type, whatever the field's width and unit. */
struct S {
  unsigned a : 3;
  unsigned f : 7;
  unsigned w : 32;
  signed s : 32;
};
struct C { unsigned char b : 3; unsigned short h : 9; };
struct S g = { 1, 5, 7, 9 };
struct C gc = { 6, 300 };

int tests(struct S *p, struct C *c) {
  int n = 0;
  if (p->f ^ 5) n += 1;
  if (p->f ^ 4) n += 2;
  if (p->f | 2) n += 4;
  if (g.w ^ 7) n += 8;
  if (g.w | 0x10) n += 16;
  if (g.s ^ 9) n += 32;
  if (g.s ^ 8) n += 64;
  if (c->b ^ 6) n += 128;
  if (c->h ^ 301) n += 256;
  while (p->a ^ 4) p->a++;
  return n;
}

int main(void) {
  if (tests(&g, &gc) != 2 + 4 + 16 + 64 + 256) return 1;
  if (g.a != 4) return 2;
  g.f = 4;
  gc.h = 301;
  if (tests(&g, &gc) != 1 + 4 + 16 + 64) return 3;
  return 0;
}
