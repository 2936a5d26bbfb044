/* A bit field as a counted loop's bound or start: the counter takes the
   field's value, in a for, a while and a loop counting down to 0, for
   fields of every unit and signedness. Each loop returns its trips. */
struct B { unsigned k : 3; signed j : 4; unsigned short m : 5; unsigned char c : 6; unsigned w : 32; } g;
struct B *p = &g;
int upk(void) { int i, n = 0; for (i = 0; i < g.k; i++) n++; return n; }
int upj(void) { int i, n = 0; for (i = 0; i < g.j; i++) n++; return n; }
int upm(struct B *q) { int i, n = 0; for (i = 0; i < q->m; i++) n++; return n; }
int upc(void) { int i, n = 0; for (i = 0; i < g.c; i++) n += 2; return n; }
int upw(void) { int i, n = 0; for (i = 0; i < g.w; i++) n++; return n; }
int whilek(void) { int i = 0, n = 0; while (i < p->k) { n++; i++; } return n; }
int downk(void) { int i, n = 0; for (i = g.k; i != 0; i--) n++; return n; }
int downw(void) { unsigned u; int n = 0; for (u = g.w; u != 0; u--) n++; return n; }
int main(void) {
  int n = 0;
  g.k = 5; g.j = 6; g.m = 17; g.c = 40; g.w = 3;
  for (n = 0; n < g.k; n++) ;   /* the loop of main itself, its index read after it */
  if (n != 5 || upk() != 5 || upj() != 6 || upm(&g) != 17 || upc() != 80 || upw() != 3 || whilek() != 5 ||
      downk() != 5 || downw() != 3)
    return 1;
  g.j = -2;   /* a negative bound: no trip */
  return upj() != 0;
}
