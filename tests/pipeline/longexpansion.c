/* Macros that call each other several times expand one statement to a line
   of some 45,000 characters, past the length of a source line; each check
   compares the sign and size of a value with those of the value shifted by
   an operand of another type, which must not change them, and adds up the
   lengths of the stringified operands. */
#define KIND(M) ((M) < 0 || -(M) < 0 ? -1 : 1) * (int) sizeof((M) + 0)
#define SAME(X, T) bad += KIND(X) != KIND((X) << (T) 1), names += sizeof #X
#define BOTH(X, T) SAME(X, T); SAME(X, unsigned T)
#define COUNTS(X) { BOTH((X), char); BOTH((X), short); BOTH((X), int); BOTH((X), long); }
#define VALUES(X, T) { COUNTS((T)(X)); COUNTS((unsigned T)(X)); }
#define ALL(X) { VALUES((X), char); VALUES((X), short); VALUES((X), int); VALUES((X), long); }

int main(void)
{
  int bad = 0;
  unsigned names = 0;
  ALL(1) ALL(-1) ALL(0x7fff)
  return bad ? -bad : (int)names;
}
