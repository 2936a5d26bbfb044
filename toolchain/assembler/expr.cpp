// Expressions: terms, ten levels of two-operand operators by precedence
// climbing, 32-bit two's complement arithmetic that wraps, and the rules
// for values relative to a section or an external symbol.
#include <cstring>

#include "asm.h"

namespace {

// A higher number binds tighter, and 0 marks a token that is no two-operand operator, which is how
// climb knows where an expression ends.
int level(int kind) {
  switch (kind) {
    case '*': case '/': case '%': return 14;
    case '+': case '-': return 13;
    case T_SHL: case T_SHR: return 12;
    case '<': case T_LE: case '>': case T_GE: return 11;
    case T_EQ: case T_NE: return 10;
    case '&': return 9;
    case '^': return 8;
    case '|': return 7;
    case T_ANDAND: return 6;
    case T_OROR: return 5;
  }
  return 0;
}

// Clears the symbol as well as the section, so a caller that wants to keep a symbol beside a plain
// number sets v.sym again afterwards.
void absolute(ExprValue &v, int32_t value) {
  v.value = value;
  v.section = 0;
  v.marker = RM_ABS;
  v.sym = nullptr;
}

void term(AsmRun &run, ExprValue &v);

enum Func { F_NONE, F_LOW, F_HIGH, F_PAGE, F_PHIGH, F_PLOW, F_STRLEN };

// Function names count in all lower or all upper case, directly before "(".
Func function_of(const Token &t) {
  // Looks at the character right behind the token, so "low (x)" with a space is read as an
  // ordinary symbol named low.
  if (t.s[t.len] != '(') return F_NONE;
  static const struct {
    const char *lower, *upper;
    Func f;
  } names[] = {
      {"low", "LOW", F_LOW},       {"high", "HIGH", F_HIGH},    {"page", "PAGE", F_PAGE},
      {"phigh", "PHIGH", F_PHIGH}, {"plow", "PLOW", F_PLOW},    {"strlen", "STRLEN", F_STRLEN},
  };
  for (const auto &n : names)
    if (strlen(n.lower) == t.len && (memcmp(t.s, n.lower, t.len) == 0 || memcmp(t.s, n.upper, t.len) == 0))
      return n.f;
  return F_NONE;
}

// A token other than ")" is put back for the caller to read, and the value found so far stands.
void expect_close(AsmRun &run) {
  Token t;
  if (next_token(run, t) != ')') {
    push_back(run, t);
    report_error("syntax error");
  }
}

// A number keeps its low 8 bits (0x1234 gives 0x34). A relocatable value stays whole and only its
// marker changes; one already reduced to a high or page part is refused and left as it was.
void apply_low(ExprValue &v) {
  if (!isreloc(v)) {
    v.value &= 0xFF;
  } else if (v.marker & (RM_HIGH | RM_PAGE)) {
    report_error("bad relocatable expression");
  } else {
    v.marker = RM_SHORT;
  }
}

void apply_function(AsmRun &run, Func f, ExprValue &v) {
  Token open;
  next_token(run, open);   // the "(" that made it a function
  // The argument of strlen must be taken as a token here, since expression would pack the string
  // into a number.
  if (f == F_STRLEN) {
    Token s;
    if (next_token(run, s) != T_STR) {
      push_back(run, s);
      report_error("missing string");
      absolute(v, 0);
    } else {
      absolute(v, (int32_t)s.len);
    }
    expect_close(run);
    return;
  }
  expression(run, v);
  expect_close(run);
  switch (f) {
    case F_LOW: apply_low(v); return;
    case F_HIGH:
      if (!isreloc(v)) v.value = (v.value >> 8) & 0xFF;
      else if (v.marker & (RM_HIGH | RM_PAGE)) report_error("bad relocatable expression");
      else v.marker |= RM_HIGH;
      return;
    case F_PAGE:
    case F_PHIGH:
    case F_PLOW:
      if (!isreloc(v) || (v.marker & (RM_HIGH | RM_PAGE))) report_error("bad relocatable expression");
      else v.marker |= f == F_PAGE ? RM_PAGE : f == F_PHIGH ? RM_PHIGH : RM_PLOW;
      return;
    default: return;
  }
}

void symbol_term(AsmRun &run, ExprValue &v, Symbol *s) {
  // Every symbol read counts as varying, and also as steady if the symbol is steady and was
  // defined in this pass; the difference is the reads without that assurance.
  run.reads.varying++;
  if ((s->kind & SK_STEADY) && s->defpass == run.pass.pass) run.reads.steady++;
  if (s->kind & SK_TEXT) {
    // Only one term is read after the text is pushed, so an operator that follows it is left to
    // the caller's climb.
    if (push_literal(run, s->text)) term(run, v);
    else absolute(v, 0);
    return;
  }
  reference_symbol(s);
  // For an alias the number comes from the alias itself, but section, marker and symbol come from
  // its target.
  Symbol *base = s;
  if ((s->kind & SK_ALIAS) && s->alias) base = s->alias;
  v.value = s->value;
  v.section = base->section;
  v.sym = base;
  if (base->flags & SYM_ABSOLUTE) v.marker = RM_ABS;
  else if (base->flags & SYM_SHORT) v.marker = RM_SHORT;
  else if (base->flags & SYM_LONG) v.marker = RM_LONG;
  else v.marker = RM_ADDR;
}

void term(AsmRun &run, ExprValue &v) {
  Token t;
  switch (next_token(run, t)) {
    case T_NUM:
      absolute(v, t.val);
      return;
    case T_STR: {
      // After the error the first four characters still give a value. Characters are packed with
      // the first one highest: 'AB' is 0x4142, and an empty string is 0.
      if (t.len > 4) report_error("bad character constant");
      uint32_t packed = 0;
      for (size_t i = 0; i < t.len && i < 4; i++) packed = (packed << 8) | (unsigned char)t.s[i];
      absolute(v, (int32_t)packed);
      return;
    }
    case T_NAME: {
      if (Func f = function_of(t)) {
        apply_function(run, f, v);
        return;
      }
      symbol_term(run, v, t.sym ? t.sym : find_symbol(t.s, t.len));
      return;
    }
    case T_REG:
      absolute(v, t.val);
      // The register's symbol is put back after absolute cleared it; apply carries it through +
      // and -, so r3+1 still names the register.
      v.sym = t.sym;
      return;
    // Where a term is expected, "*" is the current location; climb reads it as multiplication only
    // after a term.
    case '*': {
      run.reads.varying++;
      v.value = here();
      v.sym = nullptr;
      if (run.cursect->attr & SA_ABS) {
        v.marker = RM_ABS;
        v.section = 0;
      } else {
        v.marker = (run.cursect->attr & SA_LONG) ? RM_LONG : RM_ADDR;
        v.section = (uint16_t)run.cursect->number;
      }
      return;
    }
    case '(':
      expression(run, v);
      expect_close(run);
      return;
    case '-': case '~': case '!': case '+': {
      term(run, v);
      // Unary plus returns before the relocation check, so +label is accepted while -label is an
      // error.
      if (t.kind == '+') return;
      if (isreloc(v)) {
        report_error("bad relocatable expression");
        return;
      }
      // Unsigned arithmetic lets the negation of INT32_MIN wrap to itself instead of overflowing.
      uint32_t u = (uint32_t)v.value;
      v.value = t.kind == '-' ? (int32_t)(0u - u) : t.kind == '~' ? (int32_t)~u : (int32_t)(u == 0);
      v.sym = nullptr;
      return;
    }
    // Unlike the unary operators, this prefix takes the whole expression after it: <a+1 is the low
    // part of a+1, while -a+1 negates only a.
    case '<':
      expression(run, v);
      apply_low(v);
      return;
    case '>':
      expression(run, v);
      return;
    case '%':
      lex_binary(run, t);
      absolute(v, t.val);
      return;
    case '$':
    case '@':   // a prefix without its digits
      report_error("bad constant");
      absolute(v, 0);
      return;
    default:
      push_back(run, t);
      report_error("syntax error");
      absolute(v, 0);
      return;
  }
}

// An undefined symbol has no place to compare yet. A null symbol, as "*" gives, counts as defined.
bool sameplace(const ExprValue &l, const ExprValue &r) {
  auto defined = [](const Symbol *s) { return !s || (s->flags & SYM_DEFINED); };
  return l.section == r.section && defined(l.sym) && defined(r.sym);
}

// Leaves the result in l. Each error still leaves a value there, so evaluation goes on.
void apply(int op, ExprValue &l, const ExprValue &r) {
  uint32_t a = (uint32_t)l.value, b = (uint32_t)r.value;
  int32_t sa = l.value, sb = r.value;
  bool lr = isreloc(l), rr = isreloc(r);
  if (op == '+' || op == '-') {
    uint32_t sum = op == '+' ? a + b : a - b;
    if (lr && rr) {
      // The distance between two places in one section is a plain number: 0x120 - 0x100 gives
      // 0x20.
      if (op == '-' && sameplace(l, r)) {
        absolute(l, (int32_t)sum);
      } else {
        report_error("bad relocatable expression");
        l.value = (int32_t)sum;
      }
      return;
    }
    if (lr || rr) {
      if (rr && op == '-') {
        report_error("bad relocatable expression");
        l.value = (int32_t)sum;
        return;
      }
      // With + either side may be the relocatable one; the result takes its section, marker and
      // symbol from that side.
      const ExprValue &rel = lr ? l : r;
      if (rel.marker & (RM_HIGH | RM_PAGE)) report_error("bad relocatable expression");
      ExprValue out = rel;
      out.value = (int32_t)sum;
      l = out;
      return;
    }
    Symbol *from = l.sym ? l.sym : r.sym;
    absolute(l, (int32_t)sum);
    l.sym = from;
    return;
  }
  // No other operator has a relocatable result: after the error the bare values are still combined
  // into a number.
  if (lr || rr) report_error("bad relocatable expression");
  int32_t out = 0;
  switch (op) {
    case '*': out = (int32_t)(a * b); break;
    case '/':
      if (b == 0) {
        report_error("zero divide");
        out = sa;
      } else if (sa == INT32_MIN && sb == -1) {
        out = INT32_MIN;   // wraps like every other operator
      } else {
        out = sa / sb;
      }
      break;
    case '%':
      if (b == 0) {
        report_error("zero divide");
        out = sa;
      } else {
        // Works on the unsigned copies, unlike "/": -7 % 2 is 1.
        out = (int32_t)(a % b);
      }
      break;
    // The count is taken modulo 32, since C++ leaves larger shifts undefined: 1 << 33 gives 2. The
    // right shift fills with zeros, so -1 >> 28 is 15.
    case T_SHL: out = (int32_t)(a << (b & 31)); break;
    case T_SHR: out = (int32_t)(a >> (b & 31)); break;
    case '<': out = sa < sb; break;
    case T_LE: out = sa <= sb; break;
    case '>': out = sa > sb; break;
    case T_GE: out = sa >= sb; break;
    case T_EQ: out = sa == sb; break;
    case T_NE: out = sa != sb; break;
    case '&': out = (int32_t)(a & b); break;
    case '^': out = (int32_t)(a ^ b); break;
    case '|': out = (int32_t)(a | b); break;
    case T_ANDAND: out = sa != 0 && sb != 0; break;
    case T_OROR: out = sa != 0 || sb != 0; break;
  }
  absolute(l, out);
}

int peek_level(AsmRun &run) {
  Token t;
  next_token(run, t);
  push_back(run, t);
  return level(t.kind);
}

// Folds operators of at least minlevel into lhs. A tighter operator after rhs is folded into rhs
// first, so 2+3*4 becomes 2+12. One of equal level waits for the next round of this loop, which
// groups to the left: 10-3-2 is 5.
void climb(AsmRun &run, ExprValue &lhs, int minlevel) {
  for (;;) {
    Token op;
    next_token(run, op);
    int lev = level(op.kind);
    if (lev == 0 || lev < minlevel) {
      push_back(run, op);
      return;
    }
    ExprValue rhs;
    term(run, rhs);
    while (peek_level(run) > lev) climb(run, rhs, lev + 1);
    apply(op.kind, lhs, rhs);
  }
}

}  // namespace

void expression(AsmRun &run, ExprValue &v) {
  term(run, v);
  climb(run, v, 1);
}

void expression(ExprValue &v) { expression(asmrun(), v); }

// The value is stored even when the result is false.
bool abs_expression(int32_t &value) {
  ExprValue v;
  expression(v);
  value = v.value;
  if (isreloc(v)) {
    report_error("relocatable expression not allowed");
    return false;
  }
  return true;
}

// A relocatable value fits if it is a short address or already reduced to a high or page part.
bool fits_byte(const ExprValue &v) {
  if (!isreloc(v)) return v.value >= -256 && v.value <= 255;
  return v.marker == RM_SHORT || (v.marker & (RM_HIGH | RM_PAGE)) != 0;
}
