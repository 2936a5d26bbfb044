/* A program of two files: each keeps a static named count. */
#include "util.h"

static int count;

int main(void) {
  int i, total = 0;
  for (i = 0; i < 4; i++) {
    total += twice(i);
    count++;
  }
  return total + count;
}
