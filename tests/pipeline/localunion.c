/* A structure result stored into a member of a local union whose address
   the callee reaches: the result is a value first, then copied. */
struct s { unsigned char a[16]; };
union u { struct { struct s b; int c; } d; struct { int c; struct s b; } e; };
struct s *p;
struct s rp(void) { return *p; }
int main(void) {
  union u v;
  struct s plain;
  int i, round;
  for (round = 0; round < 2; round++) {
    for (i = 0; i < 16; i++) v.d.b.a[i] = (unsigned char)i;
    if (round == 0) p = &v.d.b;
    v.e.b = rp();
    for (i = 0; i < 16; i++) if (v.e.b.a[i] != i) return 1 + round;
  }
  for (i = 0; i < 16; i++) v.d.b.a[i] = (unsigned char)i;
  for (i = 0; i < 16; i++) plain.a[i] = (unsigned char)(i + 1);
  plain = rp();
  for (i = 0; i < 16; i++) if (plain.a[i] != i) return 3;
  return 0;
}
