/* Run-time support of the generated programs, for the suite's build and
   the reference build alike: printf writes into out_text (out_len bytes),
   which the driver reads after the run, and the copy, fill and compare
   routines that either compiler may call. */
char out_text[8192];
int out_len;

#ifdef __GNUC__
typedef __builtin_va_list va_list;
#define va_start(a, last) __builtin_va_start(a, last)
#define va_arg(a, type) __builtin_va_arg(a, type)
#define va_end(a) __builtin_va_end(a)
#else
/* A call with variable arguments passes all of them on the stack, one word
   each, the format first. */
typedef unsigned long *va_list;
#define va_start(a, last) ((a) = (unsigned long *)&(last) + 1)
#define va_arg(a, type) ((type) * (a)++)
#define va_end(a)
#endif

static void put(int c) {
  if (out_len < (int)sizeof out_text) out_text[out_len++] = (char)c;
}

static void number(unsigned long v, unsigned base, const char *digits) {
  char t[12];
  int n = 0;
  do t[n++] = digits[v % base], v /= base; while (v);
  while (n) put(t[--n]);
}

int printf(const char *format, ...) {
  const char *f = format;
  int start = out_len;
  va_list ap;
  va_start(ap, format);
  for (; *f; f++) {
    unsigned long v;
    const char *s;
    if (*f != '%') {
      put(*f);
      continue;
    }
    if (*++f == 'l') f++;
    if (*f == '%') {
      put('%');
      continue;
    }
    v = va_arg(ap, unsigned long);
    switch (*f) {
      case 'd':
        if ((long)v < 0) put('-'), v = -v;
        number(v, 10, "0123456789");
        break;
      case 'u': number(v, 10, "0123456789"); break;
      case 'x': number(v, 16, "0123456789abcdef"); break;
      case 'X': number(v, 16, "0123456789ABCDEF"); break;
      case 'c': put((int)v); break;
      case 's':
        for (s = (const char *)v; *s; s++) put(*s);
        break;
      default: put('%'), put(*f);
    }
  }
  va_end(ap);
  return out_len - start;
}

void *memcpy(void *to, const void *from, unsigned int n) {
  char *d = to;
  const char *s = from;
  while (n--) *d++ = *s++;
  return to;
}

void *memset(void *to, int c, unsigned int n) {
  char *d = to;
  while (n--) *d++ = (char)c;
  return to;
}

int strcmp(const char *a, const char *b) {
  while (*a && *a == *b) a++, b++;
  return (unsigned char)*a - (unsigned char)*b;
}

#ifdef __GNUC__
/* The reference run under qemu-ppc: main, then out_text to standard output
   and main's result as the exit status. */
int main(void);
__asm__(
    "	.globl	_start\n"
    "_start:\n"
    "	bl	main\n"
    "	mr	31,3\n"
    "	lis	4,out_text@ha\n"
    "	addi	4,4,out_text@l\n"
    "	lis	5,out_len@ha\n"
    "	lwz	5,out_len@l(5)\n"
    "	li	3,1\n"
    "	li	0,4\n" /* write(1, out_text, out_len) */
    "	sc\n"
    "	mr	3,31\n"
    "	li	0,1\n" /* exit(result) */
    "	sc\n");
#endif
