// Floating-point digits and the formatter with the debugger's format dialect.
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "model/util.h"

// 10^1, 10^2, 10^4 ... 10^256: bit i of an exponent selects entry i.
static const double pow10tab[9] = {1e1, 1e2, 1e4, 1e8, 1e16, 1e32, 1e64, 1e128, 1e256};

// Applies one table factor for each set bit of the exponent: 5 is binary 101, so the value meets
// 1e1 and 1e4. A negative exponent divides by the same factors, because 0.1 and its like have no
// exact double.
double scale10(double value, int exponent) {
  bool down = exponent < 0;
  // Negating as unsigned gives INT_MIN a magnitude too.
  unsigned e = down ? 0u - (unsigned)exponent : (unsigned)exponent;
  // The table covers bits 0 to 8. Taking off 256 at a time leaves e at most 511, so i stays below
  // 9.
  for (; e >= 512; e -= 256) value = down ? value / 1e256 : value * 1e256;
  for (int i = 0; e; i++, e >>= 1)
    if (e & 1) value = down ? value / pow10tab[i] : value * pow10tab[i];
  return value;
}

int binexp(double *value) {
  double v = *value;
  if (v == 0 || !std::isfinite(v)) return 0;
  int e;
  *value = std::frexp(v, &e);
  return e;
}

double scalebin(double value, int exponent) { return std::ldexp(value, exponent); }

enum { NDIGITS = 18, USEDDIGITS = 17 };

// The significant digits of the magnitude (at most 17), with the decimal
// exponent that puts them in [0.1, 1) (0.5 -> 0, 3.1 -> 1). The digits are the
// shortest that read back as the same value, so a value prints as it was
// written; normalising by repeated division through the power table rounds
// on the way and misprints plain values (123456789 as 123456788.9).
static int fdigits(double x, unsigned char *dig) {
  memset(dig, 0, NDIGITS);
  if (x == 0) return 0;
  char text[40];
  // to_chars writes no terminator, and atoi below needs one.
  char *end = std::to_chars(text, text + sizeof text, x, std::chars_format::scientific).ptr;
  *end = 0;
  const char *p = text;
  for (int k = 0; *p != 'e'; p++)
    if (*p != '.' && k < USEDDIGITS) dig[k++] = (unsigned char)(*p - '0');
  // Scientific text has one digit before the point, the [0.1, 1) form none, hence the added 1:
  // 123.45 reads "1.2345e+02" and answers 3.
  return atoi(p + 1) + 1;
}

// Positions past the kept digits read as '0', so callers may ask for any number of places.
static char digitat(const unsigned char *dig, int k) { return (char)('0' + (k >= 0 && k < USEDDIGITS ? dig[k] : 0)); }

// Infinities and NaNs have no digits to normalise; they print as words.
static int nonfinite(char *buf, double x) {
  const char *w = std::isnan(x) ? "nan" : x < 0 ? "-inf" : "inf";
  size_t n = strlen(w);
  memcpy(buf, w, n);
  return (int)n;
}

// Writes no NUL and answers the length. Surplus digits are cut, not rounded: 0.19 with one
// fraction digit gives "0.1".
int dtofixed(char *buf, double x, int intdigits, int fracdigits) {
  if (!std::isfinite(x)) return nonfinite(buf, x);
  int n = 0;
  if (x < 0) {
    buf[n++] = '-';
    x = -x;
  }
  unsigned char dig[NDIGITS];
  int e = fdigits(x, dig);
  int next = 0;
  if (e <= 0) {
    buf[n++] = '0';
  } else {
    // At most intdigits digits are written, the lowest ones, which bounds the output: 12345 with
    // intdigits 3 gives "345".
    for (int k = e > intdigits ? e - intdigits : 0; k < e; k++) buf[n++] = digitat(dig, k);
    next = e;
  }
  if (fracdigits > 0) {
    buf[n++] = '.';
    // A negative e counts the zeros between the point and the first digit: 0.0012 has e = -2 and
    // prints "0.0012" with four fraction digits.
    int zeros = e < 0 ? (-e < fracdigits ? -e : fracdigits) : 0;
    for (int k = 0; k < zeros; k++) buf[n++] = '0';
    for (int k = zeros; k < fracdigits; k++) buf[n++] = digitat(dig, next++);
  }
  return n;
}

// Cuts like dtofixed: 1234.5 with one integer and two fraction digits has e = 4, so the exponent
// is 3 and the text "1.23e+03".
int dtoexp(char *buf, double x, int intdigits, int fracdigits) {
  if (!std::isfinite(x)) return nonfinite(buf, x);
  int n = 0;
  if (x < 0) {
    buf[n++] = '-';
    x = -x;
  }
  unsigned char dig[NDIGITS];
  int e = fdigits(x, dig);
  int k = 0;
  for (int i = 0; i < intdigits; i++) buf[n++] = digitat(dig, k++);
  if (fracdigits > 0) {
    buf[n++] = '.';
    for (int i = 0; i < fracdigits; i++) buf[n++] = digitat(dig, k++);
  }
  // The exponent makes the printed digits read as the value.
  int ex = x == 0 ? 0 : e - intdigits;
  buf[n++] = 'e';
  buf[n++] = ex < 0 ? '-' : '+';
  if (ex < 0) ex = -ex;
  if (ex > 99) buf[n++] = (char)('0' + ex / 100);
  buf[n++] = (char)('0' + ex / 10 % 10);
  buf[n++] = (char)('0' + ex % 10);
  return n;
}

namespace {

// Where the formatter takes its arguments: a va_list, or a prepared array.
struct ArgSource {
  // Null selects the array. It is a pointer so that each argument taken here also moves the list
  // on for the next call.
  va_list *ap;
  const FmtArg *arr;
  int count;
  int pos;

  // An exhausted array or a text yields 0. Doubles go through 64 bits and keep the low 32, so
  // 4294967295.0 becomes -1; the range test keeps that conversion defined.
  int32_t num() {
    if (ap) return (int32_t)va_arg(*ap, int);
    if (pos >= count) return 0;
    const FmtArg &a = arr[pos++];
    if (a.kind == FmtArg::INT) return a.i;
    if (a.kind == FmtArg::DBL && std::isfinite(a.d) && std::fabs(a.d) < 4294967296.0)
      return (int32_t)(uint32_t)(int64_t)a.d;
    return 0;
  }
  double dbl() {
    if (ap) return va_arg(*ap, double);
    if (pos >= count) return 0;
    const FmtArg &a = arr[pos++];
    return a.kind == FmtArg::DBL ? a.d : a.kind == FmtArg::INT ? (double)a.i : 0;
  }
  const char *ptr() {
    if (ap) return va_arg(*ap, const char *);
    if (pos >= count) return "";
    const FmtArg &a = arr[pos++];
    return a.kind == FmtArg::TEXT && a.p ? a.p : "";
  }
};

// The test of c comes first because strchr would find the terminating zero as well.
bool isconv(char c) { return c && strchr("lLicspbfdx", c) != nullptr; }

// A width or precision taken from the arguments is kept to a sane size: the
// padding is emitted piece by piece and must end.
enum { MAXWIDTH = 65535 };

// Moves p past what it reads. Digits beyond the limit are still consumed, so they never show up as
// text.
int readwidth(const char *&p, ArgSource &as) {
  int w = 0;
  if (*p == 'n' || *p == 'N') {
    p++;
    w = as.num();
  } else {
    for (; *p >= '0' && *p <= '9'; p++)
      if (w < MAXWIDTH) w = w * 10 + (*p - '0');
  }
  return w < 0 ? 0 : w > MAXWIDTH ? MAXWIDTH : w;
}

void pad(FmtOutput out, void *user, char fill, int count) {
  char run[64];
  memset(run, fill, sizeof run);
  while (count > 0) {
    int k = count < (int)sizeof run ? count : (int)sizeof run;
    out(user, run, k);
    count -= k;
  }
}

// A directive is '%', an optional '-' or '+' with a fill character, width, '.' and precision,
// modifier, conversion. "%+08l" pads on the left with zeros to 8; "%08l" pads with blanks, its 0
// being just a digit of the width.
void formatcore(FmtOutput out, void *user, const char *format, ArgSource &as) {
  const char *p = format;
  char num[160];
  for (;;) {
    const char *q = p;
    while (*q && *q != '%') q++;
    if (q > p) out(user, p, (int)(q - p));
    if (!*q) return;
    p = q + 1;
    if (!*p) return;
    bool left = false;
    char fill = ' ';
    if (*p == '-' || *p == '+') {
      left = *p == '-';
      // Without a fill character, stepping on by two would pass the end of the format.
      if (!p[1]) return;
      fill = p[1];
      p += 2;
    }
    int width = readwidth(p, as);
    int prec = 0;
    if (*p == '.') {
      p++;
      prec = readwidth(p, as);
    }
    int base = -10;
    bool chars = false, mod = true;
    switch (*p) {
    case 'h': base = 16; break;
    case 'o': base = 8; break;
    case 'u': base = 10; break;
    case 'z': base = 2; break;
    case 'a': chars = true; break;
    default: mod = false;
    }
    if (mod) p++;
    char conv;
    if (isconv(*p)) {
      conv = *p++;
    } else if (mod) {
      conv = 'l';   // the character after a lone modifier stays ordinary text
    } else if (!*p) {
      return;
    } else {
      // An unknown letter prints itself through the default case, which is how "%%" gives a
      // percent sign.
      conv = *p++;
    }
    const char *text = num;
    int len = 0;
    switch (conv) {
    case 'l':
    case 'L':   // the long form, as 'l'
    case 'i': {
      int32_t v = as.num();
      if (chars) {
        // The most significant byte comes first: 0x41424344 prints "ABCD".
        for (int k = 0; k < 4; k++) num[k] = (char)((uint32_t)v >> (24 - 8 * k));
        len = 4;
      } else {
        len = ltostr(num, v, base);
      }
      break;
    }
    case 'c': {
      int32_t v = as.num();
      if (chars) {
        num[0] = (char)v;
        len = 1;
      } else if (mod) {
        len = ltostr(num, v & 0xFF, base);
      } else {
        len = stostr(num, (int16_t)v, -10);
      }
      break;
    }
    case 's': {
      int32_t v = as.num();
      if (chars) {
        num[0] = (char)(v >> 8);
        num[1] = (char)v;
        len = 2;
      } else {
        len = stostr(num, (int16_t)v, base);
      }
      break;
    }
    case 'p':
      text = as.ptr();
      if (!text) text = "";
      // With a precision the text needs no NUL within that many bytes; precision 0 counts as none.
      len = prec > 0 ? (int)strnlen(text, (size_t)prec) : (int)strlen(text);
      break;
    case 'b':
      text = as.ptr();
      // The length is a second argument, taken after the pointer.
      len = as.num();
      if (!text || len < 0) len = 0;
      // A text of the argument array ends at its NUL, whatever the length.
      if (!as.ap && len) len = (int)strnlen(text, (size_t)len);
      if (prec > 0 && prec < len) len = prec;
      break;
    case 'f': {
      double d = as.dbl();
      // This cap and the 57 below keep either number within 65 bytes of num.
      if (prec > 62) prec = 62;
      len = dtofixed(num, d, 62 - prec, prec);
      break;
    }
    case 'd': {
      double d = as.dbl();
      if (prec > 57) prec = 57;
      len = dtoexp(num, d, 1, prec);
      break;
    }
    // Takes no argument and prints only the padding: "%10x" gives ten blanks.
    case 'x': break;
    default:
      num[0] = conv;
      len = 1;
    }
    if (!left && width > len) pad(out, user, fill, width - len);
    if (len) out(user, text, len);
    if (left && width > len) pad(out, user, fill, width - len);
  }
}

struct BufSink {
  char *buf;
  int size;
  int n;
};

// Bytes beyond the buffer are dropped and no NUL is added, so n is the count really stored.
void tobuf(void *user, const char *bytes, int count) {
  BufSink *b = (BufSink *)user;
  int room = b->size - b->n;
  if (count > room) count = room;
  if (count > 0) {
    memcpy(b->buf + b->n, bytes, (size_t)count);
    b->n += count;
  }
}

}  // namespace

void vformat(FmtOutput out, void *user, const char *format, va_list args) {
  va_list ap;
  // The copy leaves the caller's list alone and gives a true va_list to point to; where that type
  // is an array, the parameter itself is only a pointer.
  va_copy(ap, args);
  ArgSource as = {&ap, nullptr, 0, 0};
  formatcore(out, user, format, as);
  va_end(ap);
}

int fmtbuf(char *buf, int size, const char *format, ...) {
  BufSink b = {buf, size, 0};
  va_list ap;
  va_start(ap, format);
  vformat(tobuf, &b, format, ap);
  va_end(ap);
  return b.n;
}

void vformatargs(FmtOutput out, void *user, const char *format, const FmtArg *args, int count) {
  ArgSource as = {nullptr, args, count, 0};
  formatcore(out, user, format, as);
}

int fmtbufargs(char *buf, int size, const char *format, const FmtArg *args, int count) {
  BufSink b = {buf, size, 0};
  vformatargs(tobuf, &b, format, args, count);
  return b.n;
}
