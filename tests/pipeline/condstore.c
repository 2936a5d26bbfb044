/* A local assigned on the right of && keeps its earlier value when the
   left operand decides alone: the earlier store is still read afterwards
   and may be neither dropped as dead nor share its place with another
   local meanwhile. */
unsigned g;
int sink;

int one(void) { return 1; }

/* The left operand is false on the first call: k keeps 0x1234. */
int kept(void) {
  int k = 0x1234;
  if (g++ && (k = 0)) return -1;
  return k;
}

/* The same inside a value, with a loop index that is dead by then and
   could take over k's register. */
int inside(int n) {
  int a[8];
  int i, k = 77, t;
  for (i = 0; i < 8; i++) a[i] = n + i;
  t = (n > 100) && (k = one() * 5);
  sink = a[3] + t;
  return k;
}

int main(void) {
  int r = 0;
  g = 0;
  if (kept() != 0x1234) r |= 1;
  if (kept() != 0) r |= 2;
  if (inside(3) != 77 || sink != 6) r |= 4;
  if (inside(200) != 5 || sink != 204) r |= 8;
  return r;
}
