/* Structure copies inside a counted loop of a function whose eight
   register parameters leave two scratch registers, both taken by the
   address of the element copied into. */
struct S { int a[3]; };
struct T { char c[7]; };
struct U { short h[5]; };
struct S tab[8];
struct T bytes[8];
struct U halves[8];
int rotate(int a, int b, int c, int d, int e, int g, int h, int k)
{
  struct S s;
  struct T t;
  struct U u;
  int i;
  for (i = 0; i < 8; i++) {
    s = tab[i];
    tab[(i + 1) & 7] = s;
    t = bytes[i];
    bytes[(i + a) & 7] = t;
    u = halves[(i + b) & 7];
    halves[(i + c + d) & 7] = u;
  }
  return tab[5].a[2] + bytes[3].c[6] * 7 + halves[2].h[4] * 11 + halves[1].h[4] * 13 + e + g + h + k;
}
int main(void) {
  tab[0].a[2] = 100;
  bytes[0].c[6] = 20;
  halves[1].h[4] = 3;
  halves[2].h[4] = 9;
  return rotate(1, 1, 1, 0, 1000, 2000, 3000, 4000);
}
