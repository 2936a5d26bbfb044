/* A structure copy inside a counted loop of a function whose eight
   register parameters leave two scratch registers. */
struct B { int v[5]; };
struct C { char c[7]; };
struct B gb[4];
int f(int a, int b, int c, int d, int e, int g, int h, int k)
{
  struct B x, y;
  int i;
  x.v[0] = h;
  y.v[0] = k;
  for (i = 0; i < 9; i++) {
    y = x;
    x.v[0] += a + b + c + d + e + g;
  }
  return y.v[0];
}
int p(struct B *s, struct C *t, struct C *u, int n, int d, int e, int g, int h)
{
  int i;
  for (i = 0; i < n; i++) {
    gb[i] = *s;
    *t = *u;
    s->v[1] += d + e + g + h;
  }
  return gb[3].v[1] + t->c[6];
}
int main(void) {
  struct B s;
  struct C t, u;
  s.v[1] = 1;
  u.c[6] = 5;
  return f(1, 1, 1, 1, 1, 1, 2, 3) != 2 + 6 * 8 || p(&s, &t, &u, 4, 1, 1, 1, 1) != 13 + 5;
}
