// The values of "#if" and "#elif": integer constant expressions over the
// preprocessing tokens, with the types of the target (int and long of 32
// bits, long long of 64). The parser's own constant expressions take this
// place once they exist; nothing else depends on how it is done here.
#include <cctype>
#include <cstring>
#include <string>

#include "preproc.h"

namespace {

// Kinds in the order of the usual arithmetic conversions.
enum Kind { K_INT, K_UINT, K_LLONG, K_ULLONG };

struct Value {
  uint64_t v;
  int kind;
};

Value make(uint64_t v, int kind) {
  if (kind == K_INT) v = (uint64_t)(int64_t)(int32_t)(uint32_t)v;
  else if (kind == K_UINT) v &= 0xFFFFFFFFu;
  return Value{v, kind};
}

bool isunsigned(const Value &a) { return a.kind == K_UINT || a.kind == K_ULLONG; }

struct Eval {
  const PpToken *cur;
  bool failed;
};
Eval ev;

Value conditional(bool eval);

bool isop(uint16_t code) { return ev.cur && ev.cur->code == code; }
void advance() { ev.cur = ev.cur->next; }

bool istext(const PpToken *t, const char *s) {
  size_t n = strlen(s);
  return t && t->code == T_IDENT && t->len == n && memcmp(t->text, s, n) == 0;
}

// The value of one escape or character at p within [p, end); moves p on.
unsigned charvalue(const char *&p, const char *end) {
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
      unsigned v = 0;
      while (p < end && isxdigit((unsigned char)*p)) {
        char d = *p++;
        v = v * 16 + (unsigned)(d <= '9' ? d - '0' : (d | 0x20) - 'a' + 10);
      }
      return v;
    }
    default:
      if (c >= '0' && c <= '7') {
        unsigned v = (unsigned)(c - '0');
        for (int i = 0; i < 2 && p < end && *p >= '0' && *p <= '7'; i++) v = v * 8 + (unsigned)(*p++ - '0');
        return v;
      }
      return (unsigned char)c;
  }
}

bool numbervalue(const PpToken *t, Value &out) {
  const char *p = t->text, *end = t->text + t->len;
  int base = 10;
  if (p[0] == '0' && p + 1 < end && (p[1] == 'x' || p[1] == 'X')) {
    base = 16;
    p += 2;
  } else if (p[0] == '0') {
    base = 8;
  }
  uint64_t v = 0;
  const char *digits = p;
  bool overflow = false;
  for (; p < end; p++) {
    int d;
    char c = *p;
    if (c >= '0' && c <= '9') d = c - '0';
    else if (base == 16 && isxdigit((unsigned char)c)) d = (c | 0x20) - 'a' + 10;
    else break;
    if (d >= base) return false;
    if (v > (UINT64_MAX - (uint64_t)d) / (uint64_t)base) overflow = true;
    v = v * (uint64_t)base + (uint64_t)d;
  }
  if (p == digits || overflow) return false;
  int u = 0, l = 0;
  for (; p < end; p++) {
    if ((*p == 'u' || *p == 'U') && !u) u = 1;
    else if ((*p == 'l' || *p == 'L') && !l) {
      l = 1;
      if (p + 1 < end && p[1] == *p) l = 2, p++;
    } else {
      return false;
    }
  }
  int kind;
  if (l == 2) kind = u || v > INT64_MAX ? K_ULLONG : K_LLONG;
  else if (u) kind = v <= 0xFFFFFFFFu ? K_UINT : K_ULLONG;
  else if (v <= 0x7FFFFFFF) kind = K_INT;
  else if (v <= 0xFFFFFFFFu) kind = K_UINT;
  else kind = v <= INT64_MAX ? K_LLONG : K_ULLONG;
  out = make(v, kind);
  return true;
}

Value charconstant(const PpToken *t) {
  const char *p = t->text, *end = t->text + t->len;
  bool wide = *p == 'L';
  if (wide) p++;
  p++;   // the opening quote
  if (end > p && end[-1] == '\'') end--;
  uint32_t v = 0;
  int n = 0;
  while (p < end) {
    unsigned c = charvalue(p, end);
    v = wide ? c : (v << 8) | (c & 0xFF);
    n++;
  }
  if (!wide && n == 1 && !popt.unsignedchar) v = (uint32_t)(int32_t)(int8_t)(uint8_t)v;
  return make(v, K_INT);
}

// sizeof with a parenthesised type of the basic kinds, or of an expression.
Value sizeofoperand() {
  advance();   // sizeof
  advance();   // (
  int chars = 0, shorts = 0, ints = 0, longs = 0, floats = 0, doubles = 0, signs = 0, stars = 0, voids = 0;
  const PpToken *t = ev.cur;
  for (; t && t->code != T_RPAREN; t = t->next) {
    if (istext(t, "char")) chars++;
    else if (istext(t, "short")) shorts++;
    else if (istext(t, "int")) ints++;
    else if (istext(t, "long")) longs++;
    else if (istext(t, "float")) floats++;
    else if (istext(t, "double")) doubles++;
    else if (istext(t, "signed") || istext(t, "unsigned")) signs++;
    else if (istext(t, "void")) voids++;
    else if (t->code == T_STAR) stars++;
    else break;
  }
  if (t && t->code == T_RPAREN && t != ev.cur) {
    ev.cur = t->next;
    uint64_t size;
    if (stars) size = 4;
    else if (voids) return ev.failed = true, Value{0, K_INT};
    else if (chars) size = 1;
    else if (shorts) size = 2;
    else if (doubles) size = 8;
    else if (floats) size = 4;
    else if (longs >= 2) size = 8;
    else size = 4;
    return make(size, K_UINT);
  }
  // Not a type: the size of the expression's type.
  Value v = conditional(false);
  if (!isop(T_RPAREN)) {
    ev.failed = true;
    return Value{0, K_INT};
  }
  advance();
  return make(v.kind >= K_LLONG ? 8 : 4, K_UINT);
}

Value primary(bool eval);

// A value may not be called, indexed or used as a structure.
Value unary(bool eval) {
  Value v = primary(eval);
  if (ev.cur && !ev.failed) {
    uint16_t c = ev.cur->code;
    if (c == T_LPAREN || c == T_LBRACK || c == T_DOT || c == T_ARROW || c == T_INC || c == T_DEC) ev.failed = true;
  }
  return v;
}

Value primary(bool eval) {
  if (ev.failed || !ev.cur) {
    ev.failed = true;
    return Value{0, K_INT};
  }
  const PpToken *t = ev.cur;
  switch (t->code) {
    case T_NUMBER: {
      Value v;
      if (!numbervalue(t, v)) {
        ev.failed = true;
        return Value{0, K_INT};
      }
      advance();
      return v;
    }
    case T_CHAR:
      advance();
      return charconstant(t);
    case T_LPAREN: {
      advance();
      Value v = conditional(eval);
      if (!isop(T_RPAREN)) {
        ev.failed = true;
        return Value{0, K_INT};
      }
      advance();
      return v;
    }
    case T_PLUS:
    case T_MINUS:
    case T_COMPL:
    case T_NOT: {
      advance();
      Value v = unary(eval);
      int kind = v.kind;
      if (t->code == T_PLUS) return v;
      if (t->code == T_MINUS) return make(0 - v.v, kind);
      if (t->code == T_COMPL) return make(~v.v, kind);
      return make(v.v == 0, K_INT);
    }
    case T_IDENT:
      if (istext(t, "sizeof") && t->next && t->next->code == T_LPAREN) return sizeofoperand();
      [[fallthrough]];
    default:
      ev.failed = true;
      return Value{0, K_INT};
  }
}

int precedence(uint16_t code) {
  switch (code) {
    case T_OROR: return 1;
    case T_ANDAND: return 2;
    case T_OR: return 3;
    case T_XOR: return 4;
    case T_AMP: return 5;
    case T_EQ: case T_NE: return 6;
    case T_LT: case T_GT: case T_LE: case T_GE: return 7;
    case T_SHL: case T_SHR: return 8;
    case T_PLUS: case T_MINUS: return 9;
    case T_STAR: case T_DIV: case T_MOD: return 10;
    default: return 0;
  }
}

Value apply(uint16_t op, Value a, Value b, bool eval) {
  if (op == T_SHL || op == T_SHR) {
    unsigned n = (unsigned)(b.v & 63);
    if (op == T_SHL) return make(a.v << n, a.kind);
    if (isunsigned(a)) return make(a.v >> n, a.kind);
    return make((uint64_t)((int64_t)a.v >> n), a.kind);
  }
  int kind = a.kind > b.kind ? a.kind : b.kind;
  a = make(a.v, kind);
  b = make(b.v, kind);
  bool uns = isunsigned(a);
  int64_t sa = (int64_t)a.v, sb = (int64_t)b.v;
  switch (op) {
    case T_STAR: return make(a.v * b.v, kind);
    case T_DIV:
    case T_MOD:
      if (b.v == 0) {
        if (eval) ev.failed = true;
        return Value{0, kind};
      }
      if (uns) return make(op == T_DIV ? a.v / b.v : a.v % b.v, kind);
      if (sb == -1) return make(op == T_DIV ? 0 - a.v : 0, kind);
      return make((uint64_t)(op == T_DIV ? sa / sb : sa % sb), kind);
    case T_PLUS: return make(a.v + b.v, kind);
    case T_MINUS: return make(a.v - b.v, kind);
    case T_LT: return make(uns ? a.v < b.v : sa < sb, K_INT);
    case T_GT: return make(uns ? a.v > b.v : sa > sb, K_INT);
    case T_LE: return make(uns ? a.v <= b.v : sa <= sb, K_INT);
    case T_GE: return make(uns ? a.v >= b.v : sa >= sb, K_INT);
    case T_EQ: return make(a.v == b.v, K_INT);
    case T_NE: return make(a.v != b.v, K_INT);
    case T_AMP: return make(a.v & b.v, kind);
    case T_XOR: return make(a.v ^ b.v, kind);
    default: return make(a.v | b.v, kind);
  }
}

Value binary(int minprec, bool eval) {
  Value a = unary(eval);
  for (;;) {
    if (ev.failed || !ev.cur) return a;
    uint16_t op = ev.cur->code;
    int prec = precedence(op);
    if (prec == 0 || prec < minprec) return a;
    advance();
    if (op == T_ANDAND || op == T_OROR) {
      bool left = a.v != 0;
      bool right = binary(prec + 1, eval && (op == T_ANDAND ? left : !left)).v != 0;
      a = make(op == T_ANDAND ? left && right : left || right, K_INT);
      continue;
    }
    Value b = binary(prec + 1, eval);
    a = apply(op, a, b, eval);
  }
}

Value conditional(bool eval) {
  Value c = binary(1, eval);
  if (ev.failed || !isop(T_QUEST)) return c;
  advance();
  bool yes = c.v != 0;
  Value a = conditional(eval && yes);
  if (!isop(T_COLON)) {
    ev.failed = true;
    return c;
  }
  advance();
  Value b = conditional(eval && !yes);
  int kind = a.kind > b.kind ? a.kind : b.kind;
  return make(yes ? a.v : b.v, kind);
}

}  // namespace

int evalcondition(PpToken *tokens, long long *value) {
  ev.cur = tokens;
  ev.failed = false;
  Value v = conditional(true);
  if (ev.failed) return 0;
  *value = (long long)v.v;
  return isop(T_SEMI) ? 1 : 2;
}

bool integerconstant(const PpToken *t, long long *value) {
  Value v;
  if (t->code != T_NUMBER || !numbervalue(t, v)) return false;
  *value = (long long)v.v;
  return true;
}

void decodestring(const PpToken *t, std::string &to) {
  to.clear();
  const char *p = t->text, *end = t->text + t->len;
  if (p < end && *p == 'L') p++;
  if (p < end) p++;
  if (end > p && end[-1] == '"') end--;
  while (p < end) to += (char)charvalue(p, end);
}
