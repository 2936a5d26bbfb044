/* Loops whose test is false on entry keep a body that a goto or a case
   enters: leaving the body, by its end, break or continue, leaves the loop,
   and a for loop's test after such a trip is the real one. */
int whilezero(void) { int i = 3, j = 0; goto in; while (0) { in: j = i; i = 0; } return i + j - 3; }
int forzero(void) { int k = 1; goto label; for (;0;) { k = 2; label: return k - 1; } return 9; }
int falsefirst(void) { int i = 0, n = 0; goto in; for (i = 10; i < 3; i++) { in: n++; } return n * 10 + i; }
int casein(int n) { int r = 1; switch (n) { case 0: while (0) case 1: r = 5; } return r; }
int casenested(int n) {
  int r = 1;
  switch (n) {
  case 0:
    do {
      r += 2;
      for (; 0; r++)
      case 1: {
        r += 10;
        if (r > 20) break;
        continue;
      }
    } while (0);
  }
  return r;
}
int main(void) {
  return whilezero() != 0 || forzero() != 0 || falsefirst() != 33 || casein(1) != 5 || casein(0) != 1 ||
         casenested(1) != 12 || casenested(0) != 3;
}
