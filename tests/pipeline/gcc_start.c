/* Start-up code for the reference runs of the pipeline programs under
   qemu-ppc, without a C library: main's result goes to standard output as
   four big-endian bytes, and its low byte becomes the exit status. The
   copy and fill routines are there because gcc may call them for a
   structure assignment or initialisation. */
int main(void);

void *memcpy(void *to, const void *from, unsigned long n) {
  char *d = to;
  const char *s = from;
  while (n--) *d++ = *s++;
  return to;
}

void *memset(void *to, int c, unsigned long n) {
  char *d = to;
  while (n--) *d++ = (char)c;
  return to;
}

__asm__(
    "	.globl	_start\n"
    "_start:\n"
    "	bl	main\n"
    "	stwu	3,-16(1)\n"
    "	mr	31,3\n"
    "	li	0,4\n" /* write(1, sp, 4) */
    "	li	3,1\n"
    "	mr	4,1\n"
    "	li	5,4\n"
    "	sc\n"
    "	mr	3,31\n"
    "	li	0,1\n" /* exit(result) */
    "	sc\n");
