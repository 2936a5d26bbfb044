/* A global or static loop index that addresses step in place of holds its
   value where the loop is left early and where a called function reads it. */
int g, seen[4];
int a[5][3] = { { 1, 2, 3 }, { 4, 5, 6 }, { 7, 8, 9 }, { 10, 11, 12 }, { 13, 14, 15 } };

int first(void) {
  for (g = 0; g <= 2; g += 1) return a[g + 1][g];
  return 99;
}

int until(int n) {
  static int k;
  for (k = 0; k < n; k++)
    if (a[k][1] > 7) return k;
  return -1;
}

void look(int v) { seen[g] = v + g; }

int calls(void) {
  for (g = 0; g < 4; g++) look(a[g][2]);
  return g;
}

int main(void) {
  int r;
  g = 7;
  r = first();
  if (r != 4 || g != 0) return 1;
  if (until(5) != 2) return 2;
  g = -1;
  if (calls() != 4) return 3;
  if (seen[0] != 3 || seen[1] != 7 || seen[3] != 15) return 4;
  return 0;
}
