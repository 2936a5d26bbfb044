/* Structure copies between elements of one array, through a parameter or
   local pointer and in a counted loop that removes an element, for
   structures of many sizes; the pointer must keep its value after the
   copy. Each case is checked byte by byte against copies made by hand. */
#define CASE(NAME, ELEM, N)                                                 \
  struct NAME { ELEM c[N]; };                                               \
  static void NAME##fill(struct NAME *a, int k)                             \
  {                                                                         \
    int i, j;                                                               \
    for (i = 0; i < 6; i++)                                                 \
      for (j = 0; j < N; j++) a[i].c[j] = (ELEM)(i * 37 + j * 5 + k);        \
  }                                                                         \
  static int NAME##same(struct NAME *a, struct NAME *b)                     \
  {                                                                         \
    int i, j;                                                               \
    for (i = 0; i < 6; i++)                                                 \
      for (j = 0; j < N; j++)                                               \
        if (a[i].c[j] != b[i].c[j]) return 0;                               \
    return 1;                                                               \
  }                                                                         \
  static void NAME##byhand(struct NAME *a, int to, int from)                \
  {                                                                         \
    int j;                                                                  \
    for (j = 0; j < N; j++) a[to].c[j] = a[from].c[j];                      \
  }                                                                         \
  static int NAME##next(struct NAME *p) { *p = p[1]; return p->c[0]; }      \
  static struct NAME *NAME##index(struct NAME *p) { p[0] = p[1]; return p; } \
  static int NAME##prev(struct NAME *p) { *p = *(p - 1); return p->c[N - 1]; } \
  static void NAME##remove(struct NAME *a, int n)                           \
  {                                                                         \
    int i;                                                                  \
    for (i = 0; i < n; i++) a[i] = a[i + 1];                                \
  }                                                                         \
  static int NAME##test(void)                                               \
  {                                                                         \
    struct NAME a[6], b[6], *p;                                             \
    int bad = 0, i;                                                         \
    NAME##fill(a, 1); NAME##fill(b, 1);                                     \
    bad |= NAME##next(a + 2) != (ELEM)(3 * 37 + 1);                         \
    NAME##byhand(b, 2, 3);                                                  \
    bad |= NAME##index(a + 4) != a + 4;                                     \
    NAME##byhand(b, 4, 5);                                                  \
    bad |= NAME##prev(a + 1) != (ELEM)(0 * 37 + (N - 1) * 5 + 1);           \
    NAME##byhand(b, 1, 0);                                                  \
    bad |= !NAME##same(a, b);                                               \
    NAME##fill(a, 2); NAME##fill(b, 2);                                     \
    NAME##remove(a + 1, 4);                                                 \
    for (i = 1; i < 5; i++) NAME##byhand(b, i, i + 1);                      \
    bad |= !NAME##same(a, b);                                               \
    NAME##fill(a, 3); NAME##fill(b, 3);                                     \
    p = a + 3;                                                              \
    *p = p[1];                                                              \
    p[-1] = *p;                                                             \
    *(p - 2) = *(p - 3);                                                    \
    NAME##byhand(b, 3, 4); NAME##byhand(b, 2, 3); NAME##byhand(b, 1, 0);    \
    bad |= p != a + 3 || !NAME##same(a, b);                                 \
    return bad;                                                             \
  }

/* Neighbouring elements start 37 apart after fill, so a skipped copy shows even when N is 1. The
   expected values are cast to ELEM to be cut just as fill cuts them: in c67, prev returns the last
   member of element 0, 66 * 5 + 1 = 331, which no longer fits a char. remove(a + 1, 4) already
   reads a[5], the last element, so its count cannot grow. Order matters in the third part: a[3]
   takes element 4 first, then a[2] takes that new a[3], so both end with element 4's values and
   the byhand calls must follow the same sequence. */
CASE(c1, char, 1)
CASE(c2, char, 2)
CASE(c3, char, 3)
CASE(c5, char, 5)
CASE(c7, char, 7)
CASE(c8, char, 8)
CASE(c13, char, 13)
CASE(c31, char, 31)
CASE(c33, char, 33)
CASE(c64, char, 64)
CASE(c67, char, 67)
CASE(s3, short, 3)
CASE(s9, short, 9)
CASE(i1, int, 1)
CASE(i2, int, 2)
CASE(i3, int, 3)
CASE(i4, int, 4)
CASE(i5, int, 5)
CASE(i8, int, 8)
CASE(i16, int, 16)
CASE(i17, int, 17)
CASE(i40, int, 40)

int main(void)
{
  /* Every test returns 0 or 1, because bad only gathers results of comparisons and negations, and
     the shift gives it a bit of its own: c1 has bit 0 and i40 bit 21. Zero means that all sizes
     passed; a result of 16512, which is 16384 + 128, names i2 (bit 14) and c31 (bit 7). The
     operator | evaluates both operands, so a failure does not keep the remaining tests from
     running, and their order is free since each works on its own local arrays. A new CASE is run
     only if its test is added here, with an unused shift that fits an int. */
  return c1test() | c2test() << 1 | c3test() << 2 | c5test() << 3 | c7test() << 4 |
         c8test() << 5 | c13test() << 6 | c31test() << 7 | c33test() << 8 | c64test() << 9 |
         c67test() << 10 | s3test() << 11 | s9test() << 12 | i1test() << 13 |
         i2test() << 14 | i3test() << 15 | i4test() << 16 | i5test() << 17 | i8test() << 18 |
         i16test() << 19 | i17test() << 20 | i40test() << 21;
}
