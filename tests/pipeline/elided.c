/* Initialisers whose inner braces are left out. */
struct A { long x; };
struct R { struct A a, b; } r = { 100, 200 };
struct P { int x, y; } ps[2] = { 1, 2, 3, 4 };
/* Without braces, 1, 2 fill p, 'c' fills c and 3, 4 fill both elements of a; the braced list then
   starts qs[1], whose a takes 7, 8. */
struct Q { struct P p; char c; struct A a[2]; } qs[2] = { 1, 2, 'c', 3, 4, { 5, 6, 'd', 7, 8 } };
int m[2][2] = { 1, 2, 3, 4 };
int main(void) {
  struct R lr = { 300, 400 };
  if (r.a.x != 100 || r.b.x != 200 || ps[1].y != 4 || ps[0].x != 1) return 1;
  if (qs[0].p.y != 2 || qs[0].c != 'c' || qs[0].a[1].x != 4 || qs[1].p.x != 5 || qs[1].c != 'd') return 2;
  if (qs[1].a[0].x != 7 || qs[1].a[1].x != 8) return 3;
  if (m[1][0] != 3 || lr.b.x != 400) return 4;
  return 0;
}
