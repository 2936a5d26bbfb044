/* Two locals whose uses never meet in the order the source writes them may
   still meet in one expression: the generator may take the right operand
   first, so a local read on the left of "!=" or "+" and one set on the
   right must not share a place. */
unsigned char g8[5] = {1, 2, 3, 4, 5};
int id(int x) { return x; }
int compare(int k) {
  unsigned char *p = &g8[3];
  int n;
  if (((*p)++ && (*p = 7)) != (n = id(k) != 3)) return n + 10;
  return n;
}
int condleft(int k) {
  unsigned char *p = &g8[2];
  int n;
  int r = ((*p)++ ? *p : 9) + (n = id(k) * 3);
  return r * 100 + n;
}
int main(void) {
  return compare(3) != 10 || g8[3] != 7 || condleft(4) != 1612 || g8[2] != 4;
}
