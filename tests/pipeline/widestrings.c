/* Wide string literals are arrays of the wide character type, 4 bytes an
   element: sizeof, array initialisation and pointers. */
#ifdef __GNUC__
typedef __WCHAR_TYPE__ wchar;
#else
typedef int wchar;
#endif

wchar gw[] = L"ab";
wchar gsized[5] = L"xy";
const wchar *gp = L"hello";
char pad = 1;   /* a byte before the next literal: the ints stay aligned */

int len(const wchar *s) {
  int n = 0;
  while (s[n]) n++;
  return n;
}

int main(void) {
  wchar lw[] = L"\x1234z";
  const wchar *p = L"w" L"ide";
  int got[14], want[14], i;
  got[0] = sizeof(L"ab"), want[0] = 12;
  got[1] = sizeof gw, want[1] = 12;
  got[2] = gw[0] + gw[1] * 1000 + gw[2], want[2] = 97 + 98000;
  got[3] = sizeof gsized, want[3] = 20;
  got[4] = gsized[1] + gsized[2] + gsized[4], want[4] = 'y';
  got[5] = len(gp), want[5] = 5;
  got[6] = gp[4], want[6] = 'o';
  got[7] = lw[0], want[7] = 0x1234;
  got[8] = sizeof lw, want[8] = 12;
  got[9] = len(p), want[9] = 4;
  got[10] = p[3], want[10] = 'e';
  got[11] = L"xyz"[2], want[11] = 'z';
  got[12] = ((unsigned long)gp & 3) + ((unsigned long)p & 3), want[12] = 0;
  got[13] = sizeof(L"a" L"b"), want[13] = 12;
  for (i = 0; i < 14; i++)
    if (got[i] != want[i]) return i + 1;
  return 0;
}
