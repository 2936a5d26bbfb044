/* A structure result stored where the function reads an object that
   overlaps the target, through a pointer and by name. */
struct s { unsigned char a[16]; };
union u { struct { struct s b; int c; } d; struct { int c; struct s b; } e; } v;
struct s *p = &v.d.b, *q = &v.e.b;
struct s rp(void) { return *p; }
struct s pass(void) { return rp(); }
int check(void) {
  int i;
  for (i = 0; i < 16; i++) if (q->a[i] != i) return 1;
  for (i = 0; i < 16; i++) p->a[i] = (unsigned char)i;
  return 0;
}
int main(void) {
  int i;
  struct s local;
  for (i = 0; i < 16; i++) p->a[i] = (unsigned char)i;
  *q = rp();
  if (check()) return 1;
  v.e.b = rp();
  if (check()) return 2;
  *q = pass();
  if (check()) return 3;
  local = pass();
  for (i = 0; i < 16; i++) if (local.a[i] != i) return 4;
  return 0;
}
