/* A variable index into structures through a pointer, member at a nonzero
   offset: loads, stores and a member of a member. */
struct S { int w, x; };
struct T { char c; short h; struct S s; };
int f(struct S *t, int i) { return t[i].x; }
void g(struct S *t, int i, int v) { t[i].x = v; }
int h(struct T *t, int i) { return t[i].h + t[i].s.x; }
int main(void) {
  struct S a[3];
  struct T b[2];
  a[1].x = 0;
  if (f(a, 1) != 0) return 1;
  g(a, 2, 7);
  b[1].h = 5;
  b[1].s.x = 6;
  return a[2].x != 7 || h(b, 1) != 11;
}
