/* A member of a structure value: of an assignment's result, a conditional's,
   a comma's and a call's. Each is the member of the value, read once. */
struct In { short lo; unsigned char c; };
struct S { int f0; short f1; unsigned b : 5; signed s : 7; struct In in; };

struct S ga, gb = { 7, -3, 21, -40, { -9, 200 } }, gc = { 1, 2, 3, 4, { 5, 6 } };
struct S arr[3];
int calls;

static struct S make(int x) {
  struct S s;
  calls++;
  s.f0 = x;
  s.f1 = (short)(x + 1);
  s.b = (unsigned)x;
  s.s = -x;
  s.in.lo = (short)(x * 2);
  s.in.c = (unsigned char)x;
  return s;
}

static struct S *place(int *n) { ++*n; return &arr[*n]; }

int main(void) {
  struct S la, lb;
  int c = 1, n = 0, sum;
  lb = make(9);
  /* an assignment's value, to a global, a local and through a pointer */
  if ((ga = gb).f0 != 7 || (ga = gb).f1 != -3) return 1;
  if ((ga = gc).b != 3 || (ga = gb).s != -40 || (ga = gb).in.c != 200) return 2;
  if ((la = gb).in.lo != -9 || la.f1 != -3) return 3;
  if ((*place(&n) = lb).f1 != 10 || n != 1 || arr[1].s != -9 || arr[2].f0 != 0) return 4;
  if ((la = make(12)).in.lo != 24 || la.b != 12 || calls != 2) return 5;
  if ((ga = lb = gc).in.c != 6 || lb.f0 != 1) return 6;
  /* a conditional's and a comma's value */
  if ((c ? gb : gc).f1 != -3 || (!c ? gb : gc).in.lo != 5) return 7;
  if ((n++, gb).s != -40 || n != 2 || (c = 0, gc).b != 3 || c != 0) return 8;
  /* a call's value */
  if (make(5).in.lo != 10 || make(3).s != -3 || make(33).b != 1 || calls != 5) return 9;
  sum = (ga = gb).f0 + make(4).f1 + (c ? gb : gc).in.c + (n++, gc).f1;
  if (sum != 7 + 5 + 6 + 2) return 10;
  return 0;
}
