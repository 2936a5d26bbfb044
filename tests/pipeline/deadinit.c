/* A for loop whose first test is known true and whose body always leaves
   at once: the store of the index's first value feeds only that test, and
   dropping it as unread must not let the loop start at a test of the old
   contents of the index's place. */
int g, k;

int one(void) { return 1; }

int leave(int big) {
  int i, j, t = 0;
  for (j = 0; j < 20; j++) t += one() * big;
  g = t;
  for (i = 0; i < 18; ++i) {
    k += one();
    return 40;
  }
  return 1;
}

int main(void) {
  return leave(100) != 40 || k != 1 || g != 2000;
}
