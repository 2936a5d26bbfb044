/* Comparisons with constants follow the usual arithmetic conversions. */
int eq_m1(unsigned u) { return u == -1; }
/* The int operand turns unsigned: -1 becomes 4294967295 and fails the test, while 5 passes, as
   every non-negative int does. */
int lt_big(int a) { return a < 0x80000000u; }
int ge_max(int b) { return b >= 4294967295u; }
int lt_not0(unsigned i) { return i < ~0; }
int le_m1(unsigned u) { return u <= -1; }
int gt_m1(unsigned u) { return u > -1; }
int main(void) { return !(eq_m1(0xFFFFFFFFu) == 1 && lt_big(-1) == 0 && lt_big(5) == 1 && ge_max(-1) == 1 &&
                 ge_max(5) == 0 && lt_not0(5) == 1 && le_m1(7) == 1 && gt_m1(7) == 0); }
