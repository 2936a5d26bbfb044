/*
 * Doubles a number and adds the calls made so far, so twice(3) as the fourth call gives 10.
 */
#include "util.h"

static int count;

int twice(int x) {
  count++;
  return x * 2 + count;
}
