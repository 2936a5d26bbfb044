// Number texts and line concatenation shared by the generator and the optimizer.
#include "textlib.h"

#include <cctype>
#include <cstdarg>
#include <cstddef>
#include <cstring>

// Turns 32-bit values into digit text, appends pieces to strings, and filters assembly text line
// by line. Number texts share the buffer below, so each must be used or copied before the next
// conversion. The filter sorts lines by role and holds back a ".dline" with the codeless lines
// after it until code, a newer ".dline" or a flush decides what is written.
static char numbuf[40];

static const char *format(uint32_t bits, int base, bool isSigned) {
  if (base == 0) base = 10;
  if (base < 2 || base > 36) base = 10;
  char tmp[40];
  int n = 0;
  bool neg = isSigned && (int32_t)bits < 0;
  // Negating as unsigned cannot overflow: 0x80000000 stays 2147483648 and prints as -2147483648.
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
  // In base -10, 0x18000 is cut to 0x8000, extended to 0xFFFF8000 and printed as -32768; base 10
  // gives 32768.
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
  // catstr copies the digits before the shared buffer can change. Neither text nor tail may point
  // into that buffer, because shorttext overwrites it first.
  return catstr(dst, text, shorttext(number, -10), tail, (const char *)nullptr);
}

size_t catlong(std::string &dst, const char *text, int32_t number, const char *tail) {
  return catstr(dst, text, numtext(number, -10), tail, (const char *)nullptr);
}

namespace {

enum LineRole { ROLE_DLINE, ROLE_ENTRY, ROLE_NOCODE, ROLE_OTHER };

bool directive(const char *p, const char *end, const char *word) {
  size_t n = strlen(word);
  // The length test comes first to keep memcmp and p[n] inside the line.
  return (size_t)(end - p) > n && memcmp(p, word, n) == 0 && (p[n] == ' ' || p[n] == '\t');
}

bool spacech(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

LineRole role(const char *text, size_t n) {
  const char *p = text, *end = text + n;
  while (p < end && spacech(*p)) p++;
  if (p == end || *p == ';' || *p == '/') return ROLE_NOCODE;
  if (directive(p, end, ".dline")) return ROLE_DLINE;
  if (directive(p, end, ".dentry")) return ROLE_ENTRY;
  if (directive(p, end, ".source")) return ROLE_NOCODE;
  // A label alone (a comment may follow it); "OFST: set 8" and a label with
  // an instruction are other lines.
  const char *q = p;
  while (q < end && (isalnum((unsigned char)*q) || *q == '_' || *q == '.')) q++;
  if (q == p) return ROLE_OTHER;
  while (q < end && (*q == ' ' || *q == '\t')) q++;
  if (q == end || *q != ':') return ROLE_OTHER;
  for (q++; q < end && spacech(*q); q++) {
  }
  return q == end || *q == ';' || *q == '/' ? ROLE_NOCODE : ROLE_OTHER;
}

}  // namespace

void CodelessLineFilter::line(const char *text, size_t n) {
  LineRole r = role(text, n);
  if (r == ROLE_DLINE && !held_.empty()) {
    // The held record made no code: the new one takes its place, ahead of
    // a function entry record.
    held_.erase(held_.begin() + (std::ptrdiff_t)dline_);
    // With a label and a ".dentry" left in held_, the new record goes in at index 1, between them;
    // without a ".dentry" it goes last.
    dline_ = held_.size();
    for (size_t i = 0; i < held_.size(); i++)
      if (role(held_[i].data(), held_[i].size()) == ROLE_ENTRY) {
        dline_ = i;
        break;
      }
    held_.insert(held_.begin() + (std::ptrdiff_t)dline_, std::string(text, n));
    return;
  }
  if (r == ROLE_DLINE) {
    held_.emplace_back(text, n);
    // held_ was empty until now, so the record is its first line.
    dline_ = 0;
    return;
  }
  if (r != ROLE_OTHER && !held_.empty()) {
    held_.emplace_back(text, n);
    return;
  }
  // Held lines go out first, or this one would overtake them.
  flush();
  sink_(text, n, context_);
}

void CodelessLineFilter::flush() {
  for (const std::string &l : held_) sink_(l.data(), l.size(), context_);
  held_.clear();
}
