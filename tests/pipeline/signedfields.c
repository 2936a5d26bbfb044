/* Bit fields declared signed keep their sign: stores keep the bits, loads
   spread the top one, in initialisers, constants, compound assignments
   and comparisons alike. */
struct S {
  /* A signed field of one bit holds only 0 and -1. */
  signed int a : 1;
  signed int b : 3;
  signed int c : 5;
  signed int d : 31;
  unsigned int u : 3;
  signed int e : 32;
};

/* The lowest int is written as a subtraction because 2147483648 does not fit in an int. */
struct S gs = {-1, -4, 15, -1073741824, 7, -2147483647 - 1};
const struct S ks = {-1, -2, -3, -4, 5, -5};
int check[40];
int n;

void is(int got, int want) { check[n++] = got == want; }

int value(struct S *p) { return p->b * 10 + p->c; }

int main(void) {
  struct S x;
  struct S l = {0, 3, -16, 1073741823, 1, 2147483647};
  struct S *p = &x;
  int i, v;
  is(gs.a, -1), is(gs.b, -4), is(gs.c, 15), is(gs.d, -1073741824), is(gs.u, 7);
  is(gs.e < 0, 1), is(gs.e / 2, -1073741824);
  is(ks.a, -1), is(ks.b, -2), is(ks.c + 0, -3), is(ks.d, -4), is(ks.e, -5);
  is(l.a, 0), is(l.b, 3), is(l.c, -16), is(l.d, 1073741823), is(l.e, 2147483647);
  x.a = 1, is(x.a, -1);
  /* 4 is binary 100; its top bit is the field's sign, so it reads back as -4. */
  x.b = 4, is(x.b, -4);
  x.b = -3, is(x.b, -3);
  x.c = 16, is(x.c, -16);
  x.d = -1, is(x.d, -1);
  x.b = -3, x.b += 1, is(x.b, -2);
  x.b -= 2, is(x.b, -4);
  /* Division truncates towards zero: -15 / 2 is -7, where a bare arithmetic shift would give -8. */
  x.c = -15, x.c /= 2, is(x.c, -7);
  x.c %= 4, is(x.c, -3);
  x.c = -16, x.c >>= 2, is(x.c, -4);
  x.d = -5, x.d /= 2, is(x.d, -2);
  x.e = -5, x.e /= 2, is(x.e, -2), is(x.e >> 1, -1), is(x.e < 1, 1);
  x.b = 3, v = x.b++, is(v, 3), is(x.b, -4);
  /* An assignment yields the field's value after the store: 5 is binary 101, so v gets -3. */
  v = (x.b = 5), is(v, -3);
  /* x.c still holds -4 from the shift; the sum 16 wraps to -16. */
  v = (x.c += 20), is(v, -16);
  x.b = -1, is(x.b < 0, 1), is(x.b == 7, 0), is(x.a == 1, 0);
  p->c = -7, is(p->c, -7), is(value(p), -1 * 10 - 7);
  x.b = -2, is(x.b * 10, -20), is(x.b / 2, -1), is(x.b >> 1, -1);
  for (i = 0; i < n; i++)
    if (!check[i]) return i + 1;
  return 0;
}
