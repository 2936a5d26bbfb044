/* Comparisons of variables whose values the parser knows fold as C
   compares the variables: after the usual arithmetic conversions. */
int main(void) {
  int b = -1, k = 1;
  unsigned u = 4294967295u;
  unsigned char c = 200;
  signed char s = -3;
  int r = 0;
  if (!(b >= u)) r |= 1;      /* -1 converts to 4294967295 */
  if (b < u) r |= 2;
  if (!(k - 2 == u)) r |= 4;  /* a value computed from a known one */
  if (!(c > b)) r |= 8;       /* unsigned char promotes to int */
  if (!(s < c)) r |= 16;
  if (u < 0u + k) r |= 32;
  return r;
}
