/* Generated programs use no floating point: leave out the overflow checks
   of the generator's float helpers, which need C99 constants. */
#define UNSAFE_FLOAT
