/* A structure assignment whose target is an element at a variable index,
   used as the value of another assignment: the index register belongs to
   the inner assignment's result and is freed with it. */
union U { int f0; unsigned f2; };
struct S { int a, b, c; };
struct L { int v[5]; };
union U gu[8];
struct S gs[4];
struct L gl[3];
int gi[6];
int add(int a, int b) { return a + b; }
int same(int a) { return a; }
int unions(int k)
{
  union U l[8], x;
  x.f0 = 40 + k;
  gu[1] = (l[k + 1] = x);
  return gu[1].f0 + l[k + 1].f0;
}
int inargument(int k)
{
  union U l[8], x;
  x.f0 = 7;
  return add(k, (gu[2] = (l[k + 1] = x), same(k))) + gu[2].f0 + l[k + 1].f0;
}
int threes(int k, int m)
{
  struct S l[4], x;
  x.a = 1; x.b = 2; x.c = k;
  gs[m] = (l[k] = (gs[k + 1] = x));
  return gs[m].c + l[k].b + gs[k + 1].a;
}
int words(int k, int m)
{
  struct L l[3], x;
  int i;
  for (i = 0; i < 5; i++) x.v[i] = i * k;
  gl[m] = (l[k] = x);
  for (i = 0; i < 3; i++) {
    gl[i] = (l[k - i + 1] = x);
    x.v[4] += 1;
  }
  return gl[m].v[4] + l[k].v[3] + gl[2].v[4];
}
int scalars(int k)
{
  int l[6];
  gi[k - 1] = (l[k] = k * 3);
  return gi[k - 1] + l[k];
}
int main(void)
{
  return unions(2) != 84 || inargument(3) != 3 + 3 + 14 || threes(2, 3) != 2 + 2 + 1 ||
         words(1, 0) != 4 + 3 + 6 || scalars(4) != 24;
}
