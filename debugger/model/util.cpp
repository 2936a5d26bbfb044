// Texts, buffers, number parsing and escapes.
#include "model/util.h"

#include <cstring>

// Copies each text in turn and moves dest along, so the returned pointer is the NUL just written
// and a further call can continue from it. The caller provides room for all texts plus that NUL,
// and ends the list with a null pointer.
char *catstr(char *dest, ...) {
  va_list ap;
  va_start(ap, dest);
  for (const char *s; (s = va_arg(ap, const char *)) != nullptr;)
    while (*s) *dest++ = *s++;
  va_end(ap);
  *dest = 0;
  return dest;
}

std::string jointexts(const char *first, va_list ap) {
  std::string s;
  for (const char *t = first; t; t = va_arg(ap, const char *)) s += t;
  return s;
}

int copybuf(void *dest, const void *src, int count) {
  // memmove lets the two ranges overlap; a zero or negative count copies nothing but is still
  // returned.
  if (count > 0) memmove(dest, src, (size_t)count);
  return count;
}

int bufeq(const void *a, const void *b, int count) {
  // An empty range counts as equal, so neither pointer is read then.
  return count <= 0 || memcmp(a, b, (size_t)count) == 0;
}

int streq(const char *a, const char *b) { return strcmp(a, b) == 0; }

// Without a match the result is the length of the text, not -1, so callers test text[result] for
// NUL.
int indexchr(const char *text, int c) {
  const char *p = text;
  while (*p && *p != (char)c) p++;
  return (int)(p - text);
}

int indexany(const char *text, const char *set) { return (int)strcspn(text, set); }

int fillbytes(void *buf, int count, int value) {
  if (count > 0) memset(buf, value, (size_t)count);
  return count;
}

// Digit value of a character in any base up to 36, or 99 for a non-digit.
static int digitof(unsigned char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'z') return c - 'a' + 10;
  if (c >= 'A' && c <= 'Z') return c - 'A' + 10;
  return 99;
}

// Control characters, NUL among them, count as blanks too, so len alone bounds the skipping.
static bool isblankc(unsigned char c) { return c < '!' || c == 127; }

// The common reader of parseshort and parselong: the value wraps to the
// width of uint32_t; the caller narrows it.
static int parsenum(const char *text, int len, uint32_t *out, int base) {
  const unsigned char *s = (const unsigned char *)text;
  int i = 0;
  while (i < len && isblankc(s[i])) i++;
  bool neg = false;
  if (i < len && (s[i] == '-' || s[i] == '+')) neg = s[i++] == '-';
  if (base == 1) {
    // Automatic base: "0x1F" skips two characters, then gives 1 * 16 + 15 = 31 with 4 characters
    // used. A plain leading 0 is not skipped, so "0" alone still counts as one digit read.
    base = 10;
    if (i < len && s[i] == '0') {
      base = 8;
      if (i + 1 < len) {
        if (s[i + 1] == 'x' || s[i + 1] == 'X') {
          base = 16;
          i += 2;
        } else if (s[i + 1] == 'b' || s[i + 1] == 'B') {
          base = 2;
          i += 2;
        }
      }
    }
  } else if (base == 16 && i + 1 < len && s[i] == '0' && (s[i + 1] == 'x' || s[i + 1] == 'X')) {
    i += 2;
  }
  uint32_t v = 0;
  for (; i < len; i++) {
    int d = digitof(s[i]);
    // The 99 of a non-digit is above every base up to 36, so this one test ends the number on
    // foreign characters as well.
    if (d >= base) break;
    v = v * (uint32_t)base + (uint32_t)d;
  }
  // A long suffix is counted as used but leaves the value alone.
  if (i < len && (s[i] == 'l' || s[i] == 'L')) i++;
  *out = neg ? 0u - v : v;
  return i;
}

int parseshort(const char *text, int len, int16_t *out, int base) {
  uint32_t v;
  int n = parsenum(text, len, &v, base);
  *out = (int16_t)(uint16_t)v;
  return n;
}

int parselong(const char *text, int len, int32_t *out, int base) {
  uint32_t v;
  int n = parsenum(text, len, &v, base);
  *out = (int32_t)v;
  return n;
}

int parseint(const char *text, int len, int32_t *out, int base) { return parselong(text, len, out, base); }

int parsedouble(const char *text, int len, double *out) {
  const unsigned char *s = (const unsigned char *)text;
  int i = 0;
  while (i < len && isblankc(s[i])) i++;
  bool neg = false;
  if (i < len && (s[i] == '-' || s[i] == '+')) neg = s[i++] == '-';
  double v = 0;
  int exp = 0;
  // Fraction digits join the same whole number and lower exp instead: "1.25e2" gives v = 125 and
  // exp = -2, the exponent adds 2, and scale10 gets 125 and 0.
  for (; i < len && s[i] >= '0' && s[i] <= '9'; i++) v = v * 10 + (s[i] - '0');
  if (i < len && s[i] == '.')
    for (i++; i < len && s[i] >= '0' && s[i] <= '9'; i++) {
      v = v * 10 + (s[i] - '0');
      exp--;
    }
  // The exponent letter belongs to the number only when digits follow it.
  if (i < len && (s[i] == 'e' || s[i] == 'E')) {
    int j = i + 1;
    if (j < len && (s[j] == '-' || s[j] == '+')) j++;
    if (j < len && s[j] >= '0' && s[j] <= '9') {
      int16_t e;
      i += 1 + parseshort(text + i + 1, len - i - 1, &e, 10);
      exp += e;
    }
  }
  v = scale10(v, exp);
  *out = neg ? -v : v;
  return i;
}

int unescape(const char **cursor, const char *set) {
  const char *p = *cursor;
  unsigned char c = (unsigned char)p[1];
  // A lone backslash at the end stands for itself, and the cursor stays on it so that the caller
  // does not run past the NUL.
  if (c == 0) return '\\';
  if (c >= '0' && c <= '9') {
    int v = 0;
    int n = 0;
    for (p++; n < 3 && *p >= '0' && *p <= '9'; n++, p++) v = v * 8 + (*p - '0');
    *cursor = p - 1;
    return v;
  }
  *cursor = p + 1;
  switch (c | 0x20) {
  case 'b': return 8;
  case 'f': return 12;
  case 'n': return 10;
  case 'r': return 13;
  case 't': return 9;
  case 'v': return 11;
  }
  if (set) {
    const char *q = strchr(set, c);
    if (q) return -1 - (int)(q - set);
  }
  return c;
}

// Digits of an unsigned value, most significant first.
static int utostr(char *buf, uint32_t v, int base) {
  // Base 2 needs the most room, 32 digits for 32 bits.
  char tmp[32];
  int k = 0;
  // The test comes last so that 0 still yields one digit.
  do {
    unsigned d = v % (unsigned)base;
    tmp[k++] = (char)(d < 10 ? '0' + d : 'a' + d - 10);
    v /= (unsigned)base;
  } while (v);
  for (int i = 0; i < k; i++) buf[i] = tmp[k - 1 - i];
  return k;
}

// A base outside 2..36 would loop or index past the digits: it prints decimal.
static int fixbase(int base, bool *sign) {
  *sign = base <= 0;
  if (base < 0) base = -base;
  if (base < 2 || base > 36) base = 10;
  return base;
}

int ltostr(char *buf, int32_t value, int base) {
  bool sign;
  base = fixbase(base, &sign);
  uint32_t v = (uint32_t)value;
  if (sign && value < 0) {
    *buf = '-';
    // Negating as unsigned also covers the lowest value: -2147483648 becomes 2147483648.
    return 1 + utostr(buf + 1, 0u - v, base);
  }
  return utostr(buf, v, base);
}

// The sign of base, not the routine called, decides how the value reads: -1 prints as 4294967295
// in base 10 and as -1 in base -10.
int ultostr(char *buf, int32_t value, int base) { return ltostr(buf, value, base); }

int stostr(char *buf, int16_t value, int base) {
  bool sign;
  base = fixbase(base, &sign);
  // Going through uint16_t keeps sign bits out of the upper half: -1 in base 16 prints ffff, not
  // ffffffff.
  uint32_t v = (uint16_t)value;
  if (sign && value < 0) {
    *buf = '-';
    return 1 + utostr(buf + 1, (uint32_t)(-(int32_t)value), base);
  }
  return utostr(buf, v, base);
}
