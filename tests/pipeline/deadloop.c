/* A counted loop that cannot be reached, whose body holds a loop with its
   test at the bottom: the test's block is kept, and with it the counted
   loop's bdnz, which must still name a label that is there. */
int g, k;
int n[3];

int *headdead(int *p) {
  int a, b;
  for (a = 0; a <= 2; a += 1) {
    return &g;
  }
  if (k) return p;
  for (b = 0; b <= 2; b += 1) {
    while (k < g) k++;
  }
  return p;
}

int afterreturn(void) {
  int b;
  return 7;
  for (b = 0; b < 3; b++) {
    while (k < g) k++;
    n[b] = k;
  }
  return k;
}

int main(void) {
  int b, s = 0;
  for (b = 0; b < 3; b++) {
    while (k < b) k++;
    n[b] = k;
  }
  for (b = 0; b < 3; b++) s += n[b];
  return headdead(0) != &g || afterreturn() != 7 || s != 3;
}
