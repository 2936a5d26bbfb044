// Number texts and line concatenation shared by the generator and the optimizer.
#include "textlib.h"

#include <cstdarg>

static char numbuf[40];

static const char *format(uint32_t bits, int base, bool isSigned) {
  if (base == 0) base = 10;
  if (base < 2 || base > 36) base = 10;
  char tmp[40];
  int n = 0;
  bool neg = isSigned && (int32_t)bits < 0;
  uint32_t v = neg ? 0u - bits : bits;
  do {
    unsigned d = v % (unsigned)base;
    tmp[n++] = (char)(d < 10 ? '0' + d : 'a' + d - 10);
    v /= (unsigned)base;
  } while (v);
  int k = 0;
  if (neg) numbuf[k++] = '-';
  while (n) numbuf[k++] = tmp[--n];
  numbuf[k] = 0;
  return numbuf;
}

const char *numtext(int32_t value, int base) {
  return format((uint32_t)value, base < 0 ? -base : base, base < 0);
}

const char *shorttext(int32_t value, int base) {
  uint32_t low = (uint32_t)value & 0xFFFFu;
  if (base < 0 && (low & 0x8000u)) low |= 0xFFFF0000u;
  return format(low, base < 0 ? -base : base, base < 0);
}

size_t catstr(std::string &dst, const char *text, ...) {
  va_list ap;
  va_start(ap, text);
  for (const char *t = text; t; t = va_arg(ap, const char *)) dst += t;
  va_end(ap);
  return dst.size();
}

size_t catshort(std::string &dst, const char *text, int32_t number, const char *tail) {
  return catstr(dst, text, shorttext(number, -10), tail, (const char *)nullptr);
}

size_t catlong(std::string &dst, const char *text, int32_t number, const char *tail) {
  return catstr(dst, text, numtext(number, -10), tail, (const char *)nullptr);
}
