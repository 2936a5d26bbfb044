/* x /= 4294967295u divides unsigned: 0 for every x but 4294967295, not
   the negation that x /= -1 gives a signed x. */
int i32(int x) { x /= 4294967295u; return x; }
int i16(short x) { x /= 4294967295u; return x; }
int i8(signed char x) { x /= 4294967295u; return x; }
long il(long x) { x /= 4294967295u; return x; }
long iul(long x) { x /= (unsigned long)4294967295u; return x; }
int one(int x) { x /= 4294967295u; return x; }
int neg(int x) { x /= -1; return x; }
/* Likewise an int divided by an unsigned power of two shifts in zeros. */
long half(long x) { x /= (unsigned)2u; return x; }
int quarter(int x) { x = x / 4u; return x; }
unsigned sixteenth(int x) { return x / 16u; }
int main(void) {
  return i32(-1000000) != 0 || i16(-1000) != 0 || i8(-100) != 0 || il(-1000000) != 0 || iul(5) != 0 ||
         one(-1) != 1 || neg(-1000000) != 1000000 || half(-130) != 2147483583 || quarter(-8) != 1073741822 ||
         sixteenth(-16) != 268435455u;
}
