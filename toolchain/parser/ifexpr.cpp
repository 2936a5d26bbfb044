// The values of "#if" and "#elif", read by the parser's own constant
// expressions from the line's tokens; and the number and string tokens of
// "#line" and "#pragma unroll".
#include <cctype>
#include <cstring>
#include <string>

#include "expr.h"
#include "lexer.h"
#include "preproc.h"
#include "parserun.h"

namespace {

// One character or escape of a string's text.
uint32_t charvalue(const char *&p, const char *end) {
  if (*p != '\\' || p + 1 >= end) return (unsigned char)*p++;
  p++;
  char c = *p++;
  switch (c) {
    case 'n': return '\n';
    case 't': return '\t';
    case 'v': return '\v';
    case 'b': return '\b';
    case 'r': return '\r';
    case 'f': return '\f';
    case 'a': return '\a';
    case 'x':
    case 'X': {
      uint32_t v = 0;
      for (; p < end && isxdigit((unsigned char)*p); p++) v = v * 16 + (uint32_t)(*p <= '9' ? *p - '0' : (*p | 0x20) - 'a' + 10);
      return v;
    }
    default:
      if (c >= '0' && c <= '7') {
        uint32_t v = (uint32_t)(c - '0');
        for (int i = 0; i < 2 && p < end && *p >= '0' && *p <= '7'; i++) v = v * 8 + (uint32_t)(*p++ - '0');
        return v;
      }
      return (unsigned char)c;
  }
}

}  // namespace

// An expression that reported anything, or none at all, is bad.
int evalcondition(PpToken *tokens, long long *value) {
  long errors = parserun().diag.errors;
  switchinput(tokens);
  long v = 0;
  int got = constexpr_(&v, 2);
  int next = switchinput(nullptr);
  if (!got || parserun().diag.errors != errors) return 0;
  *value = v;
  return next == T_SEMI ? 1 : 2;
}

// A number token as the lexer converts it: codes 160 to 163 are the
// integer constants.
bool integerconstant(const PpToken *t, long long *value) {
  if (t->code != T_NUMBER) return false;
  const char *s = t->text;
  bool prefixed = t->len >= 2 && s[0] == '0' && strchr("xXbB", s[1]);
  if (!prefixed && (memchr(s, '.', t->len) || memchr(s, 'e', t->len) || memchr(s, 'E', t->len))) return false;
  LexToken k{};
  convertnumber(k, t);
  if (k.code < C_INT || k.code > C_ULONG) return false;
  *value = k.code == C_INT ? (long long)(int32_t)(uint32_t)k.value : (long long)(uint32_t)k.value;
  return true;
}

void stringtext(const PpToken *t, std::string &to) {
  to.clear();
  const char *p = t->text, *end = t->text + t->len;
  if (p < end && *p == 'L') p++;
  if (p < end) p++;
  if (end > p && end[-1] == '"') end--;
  while (p < end) to += (char)charvalue(p, end);
}
