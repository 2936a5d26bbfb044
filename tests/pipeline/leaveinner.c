/* A loop over a global index whose body is an inner loop left by break or
   continue: the statement of a break or continue leads back to the loop it
   leaves, and the search for a return in the outer loop must not follow
   it round. The index ends as C has it. */
unsigned a[2][3] = { { 6, 0, 6 }, { 0, 7, 5 } };
int g, h, j, n, m;

void walk(void) {
  for (g = 0; g <= 1; g += 1)
    for (j = 2; j <= 8; j += 1) {
      n++;
      break;
    }
}

void skip(void) {
  for (h = 0; h <= 1; h += 1)
    for (j = 2; j <= 8; j += 1) {
      if (a[h][h + 1]) continue;
      m++;
    }
}

int main(void) {
  walk();
  if (g != 2 || n != 2 || j != 2) return 1;
  skip();
  if (h != 2 || j != 9 || m != 14 - 7) return 2;
  return 0;
}
