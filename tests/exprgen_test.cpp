// Generated C expressions printed by x at a stop in tev -c, against the same
// expressions compiled by the cross gcc and run under qemu-ppc: every
// operator of the evaluator, casts, literals with and without suffixes, over
// globals of every integer type (char, short, int and long, signed and
// unsigned, bit fields, enumerations of 1, 2 and 4 bytes, structure members,
// array elements; character constants with C's escapes).
// A model of C's arithmetic in this file leaves out each expression whose
// value C does not define (a division by zero, a signed overflow, a shift
// out of range) and checks itself against the reference. One program and
// one command file hold every expression.
// Assignments with x and u to objects of every kind are read back with the
// bytes of all the globals around them, against the same assignments
// compiled by the cross gcc with the layout made the same as tlppc's.
//
// TQ_EXPRGEN_SEED and TQ_EXPRGEN_COUNT choose other expressions; a failure
// names the seed and the expressions that differ.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <algorithm>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "progbuild.h"
#include "testkit.h"

namespace {

using testkit::quote;
using testkit::RunResult;
using testkit::TempDir;

// C's types after the integer promotions, on a 32-bit target.
enum Type { INT, UINT, LONG, ULONG };

bool isunsigned(Type t) { return t == UINT || t == ULONG; }

Type common(Type a, Type b) {
  if (a == ULONG || b == ULONG) return ULONG;
  if ((a == LONG && b == UINT) || (a == UINT && b == LONG)) return ULONG;
  if (a == LONG || b == LONG) return LONG;
  if (a == UINT || b == UINT) return UINT;
  return INT;
}

// A value of the model: 32 bits read by the type.
struct Val {
  uint32_t bits = 0;
  Type type = INT;
  bool ub = false;   // C leaves it undefined
  int64_t num() const { return isunsigned(type) ? (int64_t)bits : (int64_t)(int32_t)bits; }
};

Val make(int64_t v, Type t) {
  Val r;
  r.bits = (uint32_t)v;
  r.type = t;
  return r;
}

// A global of the program: its C declaration's type and its place.
struct Var {
  const char *name;      // as written in an expression
  int bits;              // width: 8, 16, 32, or a bit field's
  bool issigned;
  Type promoted;
  bool addressable;      // & may take it (no bit field)
  bool sized;            // sizeof gives the same with both compilers
  int64_t value = 0;
};

// The integer types a cast names.
struct Cast {
  const char *text;
  int bits;
  bool issigned;
  Type promoted;
};
const Cast kCasts[] = {
    {"char", 8, true, INT},       {"signed char", 8, true, INT},       {"unsigned char", 8, false, INT},
    {"short", 16, true, INT},     {"unsigned short", 16, false, INT},  {"int", 32, true, INT},
    {"unsigned", 32, false, UINT}, {"unsigned int", 32, false, UINT}, {"long", 32, true, LONG},
    {"unsigned long", 32, false, ULONG},
};

int64_t narrow(int64_t v, int bits, bool issigned) {
  if (bits >= 64) return v;
  uint64_t mask = (1ull << bits) - 1, u = (uint64_t)v & mask;
  if (issigned && (u >> (bits - 1)) & 1) return (int64_t)(u | ~mask);
  return (int64_t)u;
}

// Character constants with C's escapes; a char is signed, so '\xff' and
// '\377' are -1.
const struct {
  const char *text;
  int value;
} kEscapes[] = {{"'\\n'", 10},  {"'\\t'", 9},     {"'\\0'", 0},     {"'\\\\'", 92}, {"'\\''", 39},
                {"'\\\"'", 34}, {"'\\a'", 7},     {"'\\v'", 11},    {"'\\101'", 65}, {"'\\x41'", 65},
                {"'\\xff'", -1}, {"'\\377'", -1}, {"'\\r'", 13},    {"'\\f'", 12},   {"'\\b'", 8},
                // Several characters: their bytes side by side, none of
                // them signed.
                {"'ab'", 0x6162}, {"'A\\377'", 0x41ff}, {"'\\377A'", 0xff41}, {"'\\x41\\n'", 0x410a},
                {"'\\200\\0'", 0x8000}};

struct Gen {
  std::mt19937 rng;
  std::vector<Var> vars;
  explicit Gen(unsigned seed) : rng(seed) {}

  int pick(int n) { return (int)(rng() % (unsigned)n); }
  bool chance(int percent) { return pick(100) < percent; }

  // A value a global of the width starts with: the edges more often.
  int64_t startvalue(int bits, bool issigned) {
    int64_t lo = issigned ? -(1ll << (bits - 1)) : 0, hi = issigned ? (1ll << (bits - 1)) - 1 : (1ll << bits) - 1;
    switch (pick(6)) {
      case 0: return lo;
      case 1: return hi;
      case 2: return std::max(lo, (int64_t)pick(3) - 1);
      default: return lo + (int64_t)(((uint64_t)rng() << 32 | rng()) % (uint64_t)(hi - lo + 1));
    }
  }

  void declare() {
    struct Decl {
      const char *name;
      int bits;
      bool issigned;
      Type promoted;
      bool addressable, sized;
    } decls[] = {
        {"gsc", 8, true, INT, true, true},         {"guc", 8, false, INT, true, true},
        {"gch", 8, true, INT, true, true},         {"gss", 16, true, INT, true, true},
        {"gus", 16, false, INT, true, true},       {"gsi", 32, true, INT, true, true},
        {"gui", 32, false, UINT, true, true},      {"gsl", 32, true, LONG, true, true},
        {"gul", 32, false, ULONG, true, true},     {"gbf.sb", 5, true, INT, false, false},
        {"gbf.ub", 7, false, INT, false, false},   {"gbf.wb", 32, false, UINT, false, false},
        {"grec.c", 8, true, INT, true, true},      {"grec.h", 16, false, INT, true, true},
        {"grec.l", 32, true, LONG, true, true},    {"grec.u", 32, false, UINT, true, true},
        {"gia[0]", 32, true, INT, true, true},     {"gia[2]", 32, true, INT, true, true},
        {"gua[1]", 8, false, INT, true, true},     {"gsa[1]", 16, true, INT, true, true},
        {"gcol", 8, true, INT, false, false},   // an enumeration prints by its name
        // Enumerations of every size, as the values their constants span
        // make them (the reference with -fshort-enums): unsigned unless a
        // constant is negative, so one of 4 bytes is an unsigned int; not
        // under *&, whose value x would show by its constant's name.
        {"ge1u", 8, false, INT, false, true},     {"ge2s", 16, true, INT, false, true},
        {"ge2u", 16, false, INT, false, true},    {"ge4u", 32, false, UINT, false, true},
    };
    for (const Decl &d : decls) {
      Var v{d.name, d.bits, d.issigned, d.promoted, d.addressable, d.sized};
      v.value = std::string(d.name) == "gcol" ? pick(8) - 1 : startvalue(d.bits, d.issigned);
      vars.push_back(v);
    }
    // The elements not named above.
    for (const char *name : {"gia[1]", "gua[0]", "gua[2]", "gsa[0]"}) {
      bool ch = name[1] == 'u', sh = name[1] == 's';
      Var v{name, ch ? 8 : sh ? 16 : 32, !ch, INT, true, true};
      v.value = startvalue(v.bits, v.issigned);
      vars.push_back(v);
    }
  }

  const Var &var(const std::string &name) const {
    for (const Var &v : vars)
      if (name == v.name) return v;
    return vars[0];
  }
  std::string init(const std::string &name) const { return std::to_string(var(name).value); }

  // The globals, the same text for both compilers.
  std::string globals() const {
    // gpre and gend bound the globals: the bytes between them are compared
    // whole after each assignment.
    std::string s = "unsigned char gpre = 0xa5;\n";
    s += "signed char gsc = " + init("gsc") + ";\nunsigned char guc = " + init("guc") + ";\nchar gch = " + init("gch") +
         ";\nshort gss = " + init("gss") + ";\nunsigned short gus = " + init("gus") + ";\nint gsi = " + init("gsi") +
         ";\nunsigned int gui = " + init("gui") + "u;\nlong gsl = " + init("gsl") + "L;\nunsigned long gul = " +
         init("gul") + "uL;\n";
    s += "struct bits { signed int sb : 5; unsigned int ub : 7; unsigned int wb : 32; } gbf = { " + init("gbf.sb") + ", " +
         init("gbf.ub") + ", " + init("gbf.wb") + "u };\n";
    s += "enum color { NEG = -1, RED, GREEN = 5, BLUE } gcol = (enum color)" + init("gcol") + ";\n";
    s += "enum e1u { E1A, E1B = 255 } ge1u = (enum e1u)" + init("ge1u") + ";\n";
    s += "enum e2s { E2A = -32768, E2B = 32767 } ge2s = (enum e2s)" + init("ge2s") + ";\n";
    s += "enum e2u { E2C, E2D = 65535 } ge2u = (enum e2u)" + init("ge2u") + ";\n";
    s += "enum e4u { E4A, E4B = 100000 } ge4u = (enum e4u)" + init("ge4u") + "u;\n";
    s += "struct rec { signed char c; unsigned short h; long l; unsigned int u; } grec = { " + init("grec.c") + ", " +
         init("grec.h") + ", " + init("grec.l") + "L, " + init("grec.u") + "u };\n";
    s += "int gia[3] = { " + init("gia[0]") + ", " + init("gia[1]") + ", " + init("gia[2]") + " };\n";
    s += "unsigned char gua[3] = { " + init("gua[0]") + ", " + init("gua[1]") + ", " + init("gua[2]") + " };\n";
    s += "short gsa[2] = { " + init("gsa[0]") + ", " + init("gsa[1]") + " };\n";
    // Objects that assignments write and read back but expressions do not
    // read: wide bit fields, enumerations in an array and in a structure,
    // the bytes of a word.
    s += "struct wide { signed int s24 : 24; unsigned int u20 : 20; signed int s17 : 17; signed int s31 : 31; "
         "unsigned int u9 : 9; } gwf = { -5000000, 1000000, -65536, -1073741824, 300 };\n";
    s += "enum e1u gea[3] = { E1A, E1B, E1A };\n";
    s += "struct mix { unsigned char t; enum e2s e; signed char s; enum e4u f; enum color k; } gmix = "
         "{ 1, E2A, -2, E4B, BLUE };\n";
    s += "union word { unsigned int w; unsigned char b[4]; } gw = { 0x11223344u };\n";
    s += "unsigned char gend = 0x5a;\n";
    // A value the smallest int has no literal for.
    for (const char *part : {"-2147483648L", "-2147483648"}) {
      size_t at;
      while ((at = s.find(part)) != std::string::npos) s.replace(at, strlen(part), "(-2147483647 - 1)");
    }
    return s;
  }

  // ---- expressions: a text, its precedence (higher binds tighter) and
  // its value in the model.
  struct Expr {
    std::string text;
    int prec;
    Val val;
    int size = 4;   // sizeof its type; 0 where the compilers differ or C refuses
  };

  static std::string wrap(const Expr &e, bool need) { return need ? "(" + e.text + ")" : e.text; }
  bool paren(const Expr &e, int atleast) { return e.prec < atleast || (e.prec < 16 && chance(15)); }

  static constexpr uint32_t kEdges[7] = {0x7fffffffu, 0x80000000u, 0xffffffffu, 0xffu, 0x8000u, 0xfffffed4u, 0x1234u};

  Expr literal() {
    static const char *const suffixes[] = {"u", "U", "l", "L", "ul", "UL", "lu", "LU", "Ul", "lU"};
    Expr e{"", 16, {}};
    int kind = pick(10);
    uint32_t v;
    if (kind < 5) v = (uint32_t)pick(kind < 3 ? 40 : 2000);
    else if (kind < 8) v = kEdges[pick(7)];
    else v = rng();
    std::string suffix = chance(40) ? suffixes[pick(10)] : "";
    bool u = suffix.find_first_of("uU") != std::string::npos, l = suffix.find_first_of("lL") != std::string::npos;
    int base = v > 0x7fffffffu && !u ? 16 : pick(6) == 0 ? 8 : pick(3) == 0 ? 16 : 10;
    if (kind < 3 && pick(8) == 0) {
      e.text = "'" + std::string(1, (char)('a' + pick(26))) + "'";
      e.val = make(e.text[1], INT);
      return e;
    }
    if (kind < 3 && pick(8) == 0) {
      const auto &x = kEscapes[pick((int)(sizeof kEscapes / sizeof kEscapes[0]))];
      e.text = x.text;
      e.val = make(x.value, INT);
      return e;
    }
    char buf[32];
    snprintf(buf, sizeof buf, base == 16 ? "0x%x" : base == 8 ? "0%o" : "%u", v);
    e.text = buf + suffix;
    if (v == 0 && base == 8) e.text = "0" + suffix;
    bool fits = v <= 0x7fffffffu;
    Type t = u ? (l ? ULONG : UINT) : l ? (fits ? LONG : ULONG) : fits ? INT : base == 10 ? ULONG : UINT;
    e.val = make(v, t);
    return e;
  }

  Expr leaf() {
    if (chance(35)) return literal();
    const Var &v = vars[(size_t)pick((int)vars.size())];
    return Expr{v.name, 16, make(v.value, v.promoted), v.sized ? v.bits / 8 : 0};
  }

  // C's binary operators on the model's values.
  Val binary(const std::string &op, Val l, Val r) {
    Val out;
    out.ub = l.ub || r.ub;
    if (op == "&&" || op == "||") {
      // The evaluator computes both operands: neither may be undefined.
      bool lv = l.bits != 0, rv = r.bits != 0;
      out.bits = op == "&&" ? lv && rv : lv || rv;
      out.type = INT;
      return out;
    }
    if (op == "<<" || op == ">>") {
      out.type = l.type;
      int64_t n = r.num();
      if (n < 0 || n >= 32) {
        out.ub = true;
        return out;
      }
      if (op == ">>") {
        out.bits = isunsigned(l.type) ? l.bits >> n : (uint32_t)((int32_t)l.bits >> n);
      } else {
        if (!isunsigned(l.type) && (l.num() < 0 || (l.num() << n) > INT32_MAX)) out.ub = true;
        out.bits = l.bits << n;
      }
      return out;
    }
    Type t = common(l.type, r.type);
    Val a = make(l.bits, t), b = make(r.bits, t);
    int64_t x = a.num(), y = b.num();
    bool cmp = true;
    int64_t res = 0;
    if (op == "<") res = x < y;
    else if (op == "<=") res = x <= y;
    else if (op == ">") res = x > y;
    else if (op == ">=") res = x >= y;
    else if (op == "==") res = x == y;
    else if (op == "!=") res = x != y;
    else cmp = false;
    if (cmp) return out.bits = (uint32_t)res, out.type = INT, out;
    out.type = t;
    if (op == "/" || op == "%") {
      if (y == 0 || (!isunsigned(t) && x == INT32_MIN && y == -1)) {
        out.ub = true;
        return out;
      }
      res = op == "/" ? x / y : x % y;
    } else if (op == "*") {
      // Two unsigned 32-bit values overflow a 64-bit product: it is taken
      // modulo 2^64, whose low word is C's (signed values fit anyway).
      res = (int64_t)((uint64_t)x * (uint64_t)y);
    } else if (op == "+") {
      res = x + y;
    } else if (op == "-") {
      res = x - y;
    } else if (op == "&") {
      res = x & y;
    } else if (op == "|") {
      res = x | y;
    } else {
      res = x ^ y;
    }
    if (!isunsigned(t) && (res > INT32_MAX || res < INT32_MIN)) out.ub = true;
    out.bits = (uint32_t)res;
    return out;
  }

  Expr expr(int depth) {
    if (depth == 0) return leaf();
    static const struct {
      const char *op;
      int prec;
    } binops[] = {{"*", 14}, {"/", 14}, {"%", 14}, {"+", 13},  {"-", 13},  {"<<", 12}, {">>", 12},
                  {"<", 11}, {"<=", 11}, {">", 11}, {">=", 11}, {"==", 10}, {"!=", 10}, {"&", 9},
                  {"^", 8},  {"|", 7},  {"&&", 6}, {"||", 5}};
    int kind = pick(100);
    if (kind < 55) {
      const auto &b = binops[pick((int)(sizeof binops / sizeof binops[0]))];
      Expr l = expr(depth - 1), r = expr(chance(70) ? depth - 1 : 0);
      if (std::string(b.op) == "<<" || std::string(b.op) == ">>") r = shiftcount(depth);
      Expr e{wrap(l, paren(l, b.prec)) + " " + b.op + " " + wrap(r, paren(r, b.prec + 1)), b.prec, {}};
      e.val = binary(b.op, l.val, r.val);
      return e;
    }
    if (kind < 72) {
      static const char *const unops[] = {"-", "+", "~", "!"};
      std::string op = unops[pick(4)];
      Expr a = expr(depth - 1);
      std::string inner = wrap(a, paren(a, 15));
      if (inner[0] == '-' || inner[0] == '+') inner = " " + inner;
      Expr e{op + inner, 15, a.val};
      if (op == "-") {
        e.val.bits = 0u - a.val.bits;
        if (!isunsigned(a.val.type) && a.val.bits == 0x80000000u) e.val.ub = true;
      } else if (op == "~") {
        e.val.bits = ~a.val.bits;
      } else if (op == "!") {
        e.val = make(a.val.bits == 0, INT);
        e.val.ub = a.val.ub;
      }
      return e;
    }
    if (kind < 84) {
      const Cast &c = kCasts[pick((int)(sizeof kCasts / sizeof kCasts[0]))];
      Expr a = expr(depth - 1);
      Expr e{"(" + std::string(c.text) + ")" + wrap(a, paren(a, 15)), 15, {}, c.bits / 8};
      e.val = make(narrow(a.val.num(), c.bits, c.issigned), c.promoted);
      e.val.ub = a.val.ub;
      return e;
    }
    if (kind < 93) {
      Expr c = expr(depth - 1), a = expr(depth - 1), b = expr(depth - 1);
      Expr e{wrap(c, paren(c, 4)) + " ? " + wrap(a, chance(15)) + " : " + wrap(b, paren(b, 3)), 3, {}};
      Val chosen = c.val.bits ? a.val : b.val;
      e.val = make(chosen.bits, common(a.val.type, b.val.type));
      // Only the branch taken is evaluated.
      e.val.ub = c.val.ub || chosen.ub;
      return e;
    }
    if (kind < 96) return sizeofexpr(depth);
    // The address of an element, and a dereference.
    if (chance(50)) {
      int i = pick(3), j = pick(3);
      return Expr{"&gia[" + std::to_string(i) + "] - &gia[" + std::to_string(j) + "]", 13, make(i - j, INT)};
    }
    std::vector<const Var *> addr;
    for (const Var &v : vars)
      if (v.addressable) addr.push_back(&v);
    const Var &v = *addr[(size_t)pick((int)addr.size())];
    return Expr{"*&" + std::string(v.name), 15, make(v.value, v.promoted), v.sized ? v.bits / 8 : 0};
  }

  // A shift count: mostly in range, so that few expressions are left out.
  Expr shiftcount(int depth) {
    if (chance(70)) {
      Expr e = literal();
      unsigned n = (unsigned)pick(32);
      e.text = std::to_string(n) + (chance(20) ? "u" : "");
      e.val = make(n, e.text.back() == 'u' ? UINT : INT);
      return e;
    }
    return expr(chance(50) ? 0 : depth - 1);
  }

  Expr sizeofexpr(int depth) {
    static const struct {
      const char *type;
      uint32_t size;
    } types[] = {{"char", 1}, {"unsigned char", 1}, {"short", 2}, {"unsigned short", 2}, {"int", 4},
                 {"unsigned", 4}, {"long", 4}, {"unsigned long", 4}, {"int *", 4}};
    if (chance(40)) {
      const auto &t = types[pick((int)(sizeof types / sizeof types[0]))];
      return Expr{"sizeof(" + std::string(t.type) + ")", 15, make(t.size, UINT)};
    }
    std::vector<const Var *> sized;
    for (const Var &v : vars)
      if (v.sized) sized.push_back(&v);
    if (chance(50)) {
      const Var &v = *sized[(size_t)pick((int)sized.size())];
      return Expr{"sizeof " + std::string(v.name), 15, make(v.bits / 8, UINT)};
    }
    // The operand is not evaluated: whatever it holds, only its type counts.
    Expr a = expr(depth - 1);
    while (!a.size) a = expr(depth - 1);
    return Expr{"sizeof(" + a.text + ")", 15, make((uint32_t)a.size, UINT)};
  }

  // An assignment to a global; the model's global takes the stored value.
  Expr assignment(int depth) {
    static const char *const targets[] = {"gsi", "gui",  "guc",  "gss",  "gbf.ub", "gbf.sb", "grec.h",
                                          "gsl", "gia[1]", "ge1u", "ge2s", "ge2u",   "ge4u"};
    std::string name = targets[pick((int)(sizeof targets / sizeof targets[0]))];
    Var *v = nullptr;
    for (Var &w : vars)
      if (name == w.name) v = &w;
    Expr r = expr(depth);
    Expr e{name + " = " + r.text, 1, {}};
    int64_t stored = narrow((int64_t)r.val.num(), v->bits, v->issigned);
    e.val = make(stored, v->promoted);
    e.val.ub = r.val.ub;
    if (!e.val.ub) v->value = stored;
    return e;
  }
};

// The reference program's start-up code and number printing: no C library,
// so main's text is written by a system call.
const char *const kReference = R"(
static char out[1 << 20];
static int len;
static void put(int c) { if (len < (int)sizeof out) out[len++] = (char)c; }
static void pu(unsigned long v) {
  char t[12];
  int n = 0;
  do t[n++] = (char)('0' + v % 10), v /= 10; while (v);
  while (n) put(t[--n]);
  put('\n');
}
static void pd(long v) {
  if (v < 0) { put('-'); pu(0ul - (unsigned long)v); } else pu((unsigned long)v);
}
#define P(e) _Generic((e), unsigned int: pu, unsigned long: pu, default: pd)(e)
int main(void);
__asm__("	.globl	_start\n_start:\n	bl	main\n	lis	4,out@ha\n	addi	4,4,out@l\n"
        "	lis	5,len@ha\n	lwz	5,len@l(5)\n	li	3,1\n	li	0,4\n	sc\n	li	3,0\n	li	0,1\n	sc\n");
)";

TEST(ExpressionGenerator, XAgreesWithTheCrossCompiler) {
  for (const char *tool : {"powerpc-linux-gnu-gcc", "qemu-ppc"})
    if (!testkit::havetool(tool)) GTEST_SKIP() << tool << " is not installed: no reference";
  unsigned seed = getenv("TQ_EXPRGEN_SEED") ? (unsigned)strtoul(getenv("TQ_EXPRGEN_SEED"), nullptr, 0) : 137u;
  int count = getenv("TQ_EXPRGEN_COUNT") ? atoi(getenv("TQ_EXPRGEN_COUNT")) : 2400;
  Gen g(seed);
  g.declare();
  std::string globals = g.globals();
  std::vector<Gen::Expr> exprs;
  int undefined = 0;
  while ((int)exprs.size() < count) {
    // Assignments change the globals for the expressions after them.
    std::vector<Var> before = g.vars;
    Gen::Expr e = g.chance(4) ? g.assignment(1 + g.pick(2)) : g.expr(2 + g.pick(2));
    if (e.val.ub) {
      g.vars = before;
      undefined++;
      continue;
    }
    exprs.push_back(e);
  }
  // Each character constant once, whatever the seed.
  for (const auto &c : kEscapes) exprs.push_back(Gen::Expr{c.text, 16, make(c.value, INT)});

  TempDir d;
  std::string ref = globals + kReference + "int main(void) {\n";
  std::string cmds = "b stop\ngo\n";
  for (const Gen::Expr &e : exprs) {
    ref += "  P(" + e.text + ");\n";
    cmds += "x " + e.text + "\n";
  }
  ref += "  return 0;\n}\n";
  cmds += "quit\n";
  testkit::writefile(d.file("ref.c"), ref);
  testkit::writefile(d.file("c.c"), globals + "void stop(void) {}\nint main(void) { stop(); return 0; }\n");
  testkit::writefile(d.file("c.cmd"), cmds);
  testkit::writefile(d.file("start.s"), " xref _main\n xdef _start\n_start: lis r1,2\n bl _main\n dc.l 0\n");

  RunResult r = testkit::run("cd " + quote(d.path()) +
                             " && powerpc-linux-gnu-gcc -std=gnu11 -O0 -fsigned-char -fshort-enums -w -static -nostdlib "
                             "-ffreestanding -o ref ref.c -lgcc && qemu-ppc ./ref");
  ASSERT_EQ(r.status, 0) << r.err;
  std::vector<std::string> want = testkit::lines(r.out);
  ASSERT_EQ(want.size(), exprs.size()) << "the reference printed " << want.size() << " values";

  r = testkit::clink(d.path(), "+debug -p-ns -p-sr", "c.c", "-x", "c.out", "-b .sconst=0x7000 -b .data=0x10000");
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  r = testkit::run("cd " + quote(d.path()) + " && " + quote(testkit::bindir() + "/tev") + " -c -v -i c.cmd c.out");
  std::vector<std::string> got;
  for (const std::string &line : testkit::lines(r.out + r.err))
    if (line.rfind("    ", 0) == 0 || line.rfind("#error", 0) == 0) got.push_back(line);
  ASSERT_EQ(got.size(), exprs.size()) << r.out << r.err;

  int differ = 0, modelwrong = 0;
  std::string report;
  for (size_t i = 0; i < exprs.size(); i++) {
    const Gen::Expr &e = exprs[i];
    const Val &m = e.val;
    std::string model = isunsigned(m.type) ? std::to_string(m.bits) : std::to_string((int32_t)m.bits);
    // The model's word on the value decides what is left out: it must be right.
    if (model != want[i] && modelwrong++ < 5) report += "model " + model + " for " + e.text + " (gcc " + want[i] + ")\n";
    std::string line = "    " + e.text + " = " + want[i];
    if (got[i] != line && differ++ < 20) report += "x " + e.text + "\n  tev: " + got[i] + "\n  gcc: " + want[i] + "\n";
  }
  EXPECT_EQ(differ, 0) << "seed " << seed << ": " << differ << " of " << exprs.size() << " differ\n" << report;
  EXPECT_EQ(modelwrong, 0) << "seed " << seed << "\n" << report;
  printf("%zu expressions compared (%d with undefined values left out), seed %u\n", exprs.size(), undefined, seed);
}

}  // namespace

namespace {

// An object an assignment writes: its text, its width and signedness, and
// the model's global it is or lies in (offset: the byte it starts at there,
// for a part of a wider global written through a pointer cast).
struct Store {
  std::string text;
  int bits;
  bool issigned;
  std::string var;
  int offset = -1;
};

std::vector<Store> stores(const Gen &g) {
  std::vector<Store> s;
  for (const Var &v : g.vars) s.push_back({v.name, v.bits, v.issigned, v.name});
  const Store extra[] = {
      {"gwf.s24", 24, true, ""},   {"gwf.u20", 20, false, ""},  {"gwf.s17", 17, true, ""},
      {"gwf.s31", 31, true, ""},   {"gwf.u9", 9, false, ""},    {"gea[0]", 8, false, ""},
      {"gea[1]", 8, false, ""},    {"gea[2]", 8, false, ""},    {"gmix.t", 8, false, ""},
      {"gmix.e", 16, true, ""},    {"gmix.s", 8, true, ""},     {"gmix.f", 32, false, ""},
      {"gmix.k", 8, true, ""},     {"gw.w", 32, false, ""},     {"gw.b[0]", 8, false, ""},
      {"gw.b[3]", 8, false, ""},   {"*((unsigned char *)&gw + 1)", 8, false, ""},
      {"*((unsigned short *)&gw.w + 1)", 16, false, ""},
      // A byte or a half of a global the expressions read: the model
      // follows the change.
      {"*((unsigned char *)&gsi + 1)", 8, false, "gsi", 1}, {"*((unsigned char *)&gsi + 3)", 8, false, "gsi", 3},
      {"*((signed char *)&gui + 0)", 8, true, "gui", 0},    {"*((signed char *)&gui + 2)", 8, true, "gui", 2},
      {"*((unsigned short *)&gsl + 1)", 16, false, "gsl", 2}, {"*(short *)&gul", 16, true, "gul", 0},
      {"*((char *)&gss + 1)", 8, true, "gss", 1},           {"*((unsigned char *)&grec.u + 2)", 8, false, "grec.u", 2},
      {"*(unsigned char *)&gia[2]", 8, false, "gia[2]", 0},
  };
  for (const Store &e : extra) s.push_back(e);
  return s;
}

// The model's global after the assignment of the stored value to st.
void follow(Gen &g, const Store &st, int64_t stored) {
  if (st.var.empty()) return;
  Var *v = nullptr;
  for (Var &w : g.vars)
    if (st.var == w.name) v = &w;
  if (st.offset < 0) {
    v->value = stored;
    return;
  }
  int size = v->bits / 8, width = st.bits / 8;
  uint64_t word = (uint64_t)v->value & ((1ull << v->bits) - 1);
  for (int i = 0; i < width; i++) {
    int shift = 8 * (size - 1 - (st.offset + i));
    uint64_t byte = (uint64_t)stored >> (8 * (width - 1 - i)) & 0xFF;
    word = (word & ~(0xFFull << shift)) | byte << shift;
  }
  v->value = narrow((int64_t)word, v->bits, v->issigned);
}

// Every kind of object assigned with x and with u, its value read back and
// every byte between gpre and gend (all the globals, the neighbours of each
// object among them) dumped after each assignment, against the same
// assignments compiled by the cross gcc with the same layout. A write that
// spills into a neighbour, or a value cut or extended wrongly, differs.
TEST(ExpressionGenerator, AssignmentsWriteTheirObjectAlone) {
  for (const char *tool : {"powerpc-linux-gnu-gcc", "qemu-ppc"})
    if (!testkit::havetool(tool)) GTEST_SKIP() << tool << " is not installed: no reference";
  unsigned seed = getenv("TQ_EXPRGEN_SEED") ? (unsigned)strtoul(getenv("TQ_EXPRGEN_SEED"), nullptr, 0) : 211u;
  int count = getenv("TQ_EXPRGEN_COUNT") ? atoi(getenv("TQ_EXPRGEN_COUNT")) / 4 : 600;
  Gen g(seed);
  g.declare();
  std::string globals = g.globals();
  std::vector<Store> targets = stores(g);
  static const struct {
    const char *name;
    int value;
  } enumerators[] = {{"E1A", 0},    {"E1B", 255}, {"E2A", -32768}, {"E2B", 32767}, {"E2D", 65535}, {"E4B", 100000},
                     {"NEG", -1},   {"GREEN", 5}, {"BLUE", 6}};
  struct Assignment {
    std::string target, value;
    bool update;   // u, else x
  };
  std::vector<Assignment> as;
  while ((int)as.size() < count) {
    const Store &st = targets[(size_t)g.pick((int)targets.size())];
    Gen::Expr r;
    if (g.chance(10)) {
      const auto &e = enumerators[g.pick((int)(sizeof enumerators / sizeof enumerators[0]))];
      r = Gen::Expr{e.name, 16, make(e.value, INT)};
    } else {
      r = g.expr(g.pick(3));
    }
    if (r.val.ub) continue;
    follow(g, st, narrow(r.val.num(), st.bits, st.issigned));
    as.push_back({st.text, r.text, g.chance(35)});
  }

  TempDir d;
  std::string ref = globals + kReference +
                    "static void hex(unsigned v) { put(\"0123456789abcdef\"[v >> 4]); put(\"0123456789abcdef\"[v & 15]); }\n"
                    "static void D(void) {\n  unsigned long a;\n"
                    "  for (a = (unsigned long)&gpre; a <= (unsigned long)&gend; a++) {\n"
                    "    if (a != (unsigned long)&gpre) put(' ');\n    hex(*(unsigned char *)a);\n  }\n  put('\\n');\n}\n"
                    "static void F(void) {\n  P(gbf.sb); P(gbf.ub); P(gbf.wb);\n"
                    "  P(gwf.s24); P(gwf.u20); P(gwf.s17); P(gwf.s31); P(gwf.u9);\n}\n"
                    "int main(void) {\n  P((unsigned long)&gend + 1 - (unsigned long)&gpre);\n"
                    "  P((unsigned long)&gbf - (unsigned long)&gpre); P(sizeof gbf);\n"
                    "  P((unsigned long)&gwf - (unsigned long)&gpre); P(sizeof gwf);\n  D();\n";
  for (const Assignment &a : as)
    ref += "  P(" + a.target + " = " + a.value + ");\n  P(+" + a.target + ");\n  D();\n  F();\n";
  ref += "  return 0;\n}\n";
  testkit::writefile(d.file("ref.c"), ref);
  testkit::writefile(d.file("c.c"), globals + "void stop(void) {}\nint main(void) { stop(); return 0; }\n");
  testkit::writefile(d.file("start.s"), " xref _main\n xdef _start\n_start: lis r1,2\n bl _main\n dc.l 0\n");
  // The globals in the order they are declared, small ones too, as tlppc
  // lays them out.
  RunResult r = testkit::run("cd " + quote(d.path()) +
                             " && powerpc-linux-gnu-gcc -std=gnu11 -O0 -fsigned-char -fshort-enums -fno-toplevel-reorder "
                             "-fno-zero-initialized-in-bss -G 0 -fno-common -w -static -nostdlib -ffreestanding -o ref ref.c -lgcc && qemu-ppc ./ref");
  ASSERT_EQ(r.status, 0) << r.err;
  std::vector<std::string> want = testkit::lines(r.out);
  const size_t head = 6, per = 11;
  ASSERT_EQ(want.size(), head + per * as.size()) << "the reference printed " << want.size() << " lines";
  int length = atoi(want[0].c_str());
  // The two compilers give bit fields their bits from opposite ends of the
  // word: those bytes are compared through the fields' values.
  auto mask = [&](std::string &dump) {
    for (int k : {1, 3})
      for (int i = atoi(want[k].c_str()), n = atoi(want[k + 1].c_str()); n-- > 0 && 3 * i + 1 < (int)dump.size(); i++)
        dump.replace((size_t)(3 * i), 2, "..");
  };
  auto fields = [&](size_t at) {
    return "{sb=" + want[at] + ", ub=" + want[at + 1] + ", wb=" + want[at + 2] + "}\n{s24=" + want[at + 3] +
           ", u20=" + want[at + 4] + ", s17=" + want[at + 5] + ", s31=" + want[at + 6] + ", u9=" + want[at + 7] + "}";
  };

  std::string cmds = "b stop\ngo\ndump /B &gpre, " + std::to_string(length) + "\n";
  for (const Assignment &a : as) {
    cmds += (a.update ? "u " : "x ") + a.target + " = " + a.value + "\n";
    cmds += "x +" + a.target + "\ndump /B &gpre, " + std::to_string(length) + "\nx gbf\nx gwf\n";
  }
  cmds += "quit\n";
  testkit::writefile(d.file("c.cmd"), cmds);

  int differ = 0;
  std::string report;
  long bytes = 0;
  for (const char *opts : {"", "-no "}) {
    r = testkit::clink(d.path(), "+debug -p-ns -p-sr " + std::string(opts), "c.c", "-x", "c.out",
                       "-b .sconst=0x7000 -b .data=0x10000");
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    r = testkit::run("cd " + quote(d.path()) + " && " + quote(testkit::bindir() + "/tev") + " -c -v -i c.cmd c.out");
    // The value lines, and the dumps' bytes joined per dump.
    std::vector<std::string> values, dumps;
    bool indump = false;
    for (const std::string &line : testkit::lines(r.out + r.err)) {
      if (line.rfind("    ", 0) == 0 || line.rfind("#error", 0) == 0 || line.rfind("{", 0) == 0) {
        values.push_back(line);
        indump = false;
      } else if (line.size() > 9 && line[8] == ' ' && line.find_first_not_of("0123456789abcdef") == 8) {
        std::string hexes = line.substr(9);
        while (!hexes.empty() && hexes.back() == ' ') hexes.pop_back();
        if (!indump) dumps.emplace_back();
        dumps.back() += (dumps.back().empty() ? "" : " ") + hexes;
        indump = true;
      }
    }
    ASSERT_EQ(values.size(), 4 * as.size()) << r.out << r.err;
    ASSERT_EQ(dumps.size(), as.size() + 1) << r.out << r.err;
    for (std::string &dump : dumps) {
      dump.resize(std::min(dump.size(), (size_t)length * 3 - 1));
      mask(dump);
    }
    std::string first = want[head - 1];
    mask(first);
    ASSERT_EQ(dumps[0], first) << opts << ": the globals differ before any assignment (their layout or values)";
    for (size_t i = 0; i < as.size(); i++) {
      const Assignment &a = as[i];
      size_t at = head + per * i;
      const std::string &assigned = want[at], &read = want[at + 1];
      std::string mem = want[at + 2];
      mask(mem);
      std::string line = values[4 * i], back = values[4 * i + 1], bits = values[4 * i + 2] + "\n" + values[4 * i + 3];
      bool ok = a.update ? line.rfind("    " + a.target + " = ", 0) == 0 && line.find(" => ") != std::string::npos
                         : line == "    " + a.target + " = " + a.value + " = " + assigned;
      ok = ok && back == "    +" + a.target + " = " + read && dumps[i + 1] == mem && bits == fields(at + 3);
      bytes += length;
      if (!ok && differ++ < 12) {
        size_t from = 0;
        while (from < mem.size() && from < dumps[i + 1].size() && mem[from] == dumps[i + 1][from]) from++;
        report += std::string(opts) + (a.update ? "u " : "x ") + a.target + " = " + a.value + "\n  tev: " + line +
                  "\n       " + back + "\n  gcc: " + assigned + ", read back " + read +
                  (bits == fields(at + 3) ? "" : "\n  bit fields: tev " + bits + "\n  gcc " + fields(at + 3)) +
                  (dumps[i + 1] == mem ? "" : "\n  bytes differ from byte " + std::to_string(from / 3) + ": tev " +
                                                  dumps[i + 1].substr(from / 3 * 3, 24) + ", gcc " +
                                                  mem.substr(from / 3 * 3, 24)) +
                  "\n";
      }
    }
  }
  EXPECT_EQ(differ, 0) << "seed " << seed << ": " << differ << " of " << 2 * as.size() << " differ\n" << report;
  printf("%zu assignments (twice: with and without the optimizer), %ld bytes compared, seed %u\n", as.size(), bytes,
         seed);
}

}  // namespace
