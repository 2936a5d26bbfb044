// The values of "#if" and "#elif": integer constant expressions over the
// preprocessing tokens, in the target's arithmetic (int and long of 32
// bits, constants converted by the lexer). The parser's own constant
// expressions take this place once they exist; nothing else depends on how
// it is done here.
#include <cctype>
#include <cstring>
#include <string>

#include "lexer.h"
#include "preproc.h"

namespace {

struct Value {
  uint32_t v;
  bool uns;
};

struct Eval {
  const PpToken *cur;
  bool failed;
  bool negated;   // the operator before a constant is unary minus
};
Eval ev;

Value conditional(bool eval);

bool isop(uint16_t code) { return ev.cur && ev.cur->code == code; }
void advance() { ev.cur = ev.cur->next; }

bool istext(const PpToken *t, const char *s) {
  size_t n = strlen(s);
  return t && t->code == T_IDENT && t->len == n && memcmp(t->text, s, n) == 0;
}

// A number token that the lexer would take as a real constant.
bool isreal(const PpToken *t) {
  if (t->len >= 2 && t->text[0] == '0' && strchr("xXbB", t->text[1])) return false;
  return memchr(t->text, '.', t->len) || memchr(t->text, 'e', t->len) || memchr(t->text, 'E', t->len);
}

// The lexer's conversion: codes 160 to 163 are the integer constants.
bool numbervalue(const PpToken *t, Value &out) {
  if (isreal(t)) return false;
  LexToken k{};
  convertnumber(k, t);
  if (k.code < C_INT || k.code > C_ULONG) return false;
  // 0x80000000 is unsigned unless it is negated.
  out = Value{(uint32_t)k.value, k.code == C_UINT || k.code == C_ULONG || (k.code == C_LONG && !ev.negated)};
  return true;
}

// sizeof with a parenthesised type of the arithmetic kinds, or of an
// expression (every value here is 32 bits). Pointer sizes come from the
// memory spaces of the declarations and are not known here.
Value sizeofoperand() {
  advance();   // sizeof
  advance();   // (
  int chars = 0, shorts = 0, doubles = 0, others = 0, voids = 0, stars = 0;
  const PpToken *t = ev.cur;
  for (; t && t->code != T_RPAREN; t = t->next) {
    if (istext(t, "char")) chars++;
    else if (istext(t, "short")) shorts++;
    else if (istext(t, "double")) doubles++;
    else if (istext(t, "int") || istext(t, "long") || istext(t, "float") || istext(t, "signed") || istext(t, "unsigned")) others++;
    else if (istext(t, "void")) voids++;
    else if (t->code == T_STAR) stars++;
    else break;
  }
  if (t && t->code == T_RPAREN && t != ev.cur) {
    ev.cur = t->next;
    if (stars || voids) {
      ev.failed = true;
      return Value{0, false};
    }
    uint32_t size = chars ? 1 : shorts ? 2 : doubles ? (popt.f ? 4 : 8) : 4;
    return Value{size, true};
  }
  conditional(false);
  if (!isop(T_RPAREN)) {
    ev.failed = true;
    return Value{0, false};
  }
  advance();
  return Value{4, true};
}

Value unary(bool eval);

Value primary(bool eval) {
  const PpToken *t = ev.cur;
  if (ev.failed || !t) {
    ev.failed = true;
    return Value{0, false};
  }
  switch (t->code) {
    case T_NUMBER: {
      Value v;
      if (!numbervalue(t, v)) {
        ev.failed = true;
        return Value{0, false};
      }
      advance();
      return v;
    }
    case T_CHAR: {
      LexToken k{};
      convertchar(k, t);
      advance();
      return Value{(uint32_t)k.value, false};
    }
    case T_LPAREN: {
      advance();
      ev.negated = false;
      Value v = conditional(eval);
      if (!isop(T_RPAREN)) {
        ev.failed = true;
        return Value{0, false};
      }
      advance();
      return v;
    }
    case T_PLUS:
    case T_MINUS:
    case T_COMPL:
    case T_NOT: {
      advance();
      ev.negated = t->code == T_MINUS;
      Value v = unary(eval);
      if (t->code == T_PLUS) return v;
      if (t->code == T_MINUS) return Value{0u - v.v, v.uns};
      if (t->code == T_COMPL) return Value{~v.v, v.uns};
      return Value{v.v == 0, false};
    }
    case T_IDENT:
      if (istext(t, "sizeof") && t->next && t->next->code == T_LPAREN) return sizeofoperand();
      [[fallthrough]];
    default:
      ev.failed = true;
      return Value{0, false};
  }
}

// A value may not be called, indexed or used as a structure.
Value unary(bool eval) {
  Value v = primary(eval);
  ev.negated = false;
  if (ev.cur && !ev.failed) {
    uint16_t c = ev.cur->code;
    if (c == T_LPAREN || c == T_LBRACK || c == T_DOT || c == T_ARROW || c == T_INC || c == T_DEC) ev.failed = true;
  }
  return v;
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
    unsigned n = b.v & 31;
    if (op == T_SHL) return Value{a.v << n, a.uns};
    if (a.uns) return Value{a.v >> n, true};
    return Value{(uint32_t)((int32_t)a.v >> n), false};
  }
  bool uns = a.uns || b.uns;
  int32_t sa = (int32_t)a.v, sb = (int32_t)b.v;
  switch (op) {
    case T_STAR: return Value{a.v * b.v, uns};
    case T_DIV:
    case T_MOD:
      if (b.v == 0) {
        if (eval) ev.failed = true;
        return Value{0, uns};
      }
      if (uns) return Value{op == T_DIV ? a.v / b.v : a.v % b.v, true};
      if (sb == -1) return Value{op == T_DIV ? 0u - a.v : 0u, false};
      return Value{(uint32_t)(op == T_DIV ? sa / sb : sa % sb), false};
    case T_PLUS: return Value{a.v + b.v, uns};
    case T_MINUS: return Value{a.v - b.v, uns};
    case T_LT: return Value{uns ? a.v < b.v : sa < sb, false};
    case T_GT: return Value{uns ? a.v > b.v : sa > sb, false};
    case T_LE: return Value{uns ? a.v <= b.v : sa <= sb, false};
    case T_GE: return Value{uns ? a.v >= b.v : sa >= sb, false};
    case T_EQ: return Value{a.v == b.v, false};
    case T_NE: return Value{a.v != b.v, false};
    case T_AMP: return Value{a.v & b.v, uns};
    case T_XOR: return Value{a.v ^ b.v, uns};
    default: return Value{a.v | b.v, uns};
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
      a = Value{op == T_ANDAND ? left && right : left || right, false};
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
  return Value{yes ? a.v : b.v, a.uns || b.uns};
}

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

int evalcondition(PpToken *tokens, long long *value) {
  ev = Eval{tokens, false, false};
  Value v = conditional(true);
  if (ev.failed) return 0;
  *value = v.uns ? (long long)v.v : (long long)(int32_t)v.v;
  return isop(T_SEMI) ? 1 : 2;
}

bool integerconstant(const PpToken *t, long long *value) {
  Value v;
  ev.negated = false;
  if (t->code != T_NUMBER || !numbervalue(t, v)) return false;
  *value = v.uns ? (long long)v.v : (long long)(int32_t)v.v;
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
