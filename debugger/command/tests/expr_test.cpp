// The evaluator's entry points, and its integer arithmetic against the
// host's 32-bit signed arithmetic on generated expressions.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>

#include "command/expr.h"
#include "enginetest.h"

namespace {

using Expr = EngineTest;

// The first argument of Expression says whether to fetch. It returns an error number, 0 for
// success, and hands the value back through the three pointers.
TEST_F(Expr, ExpressionNeedsTheWholeText) {
  int isdouble = -1;
  int32_t v = 0;
  double d = 0;
  EXPECT_EQ(Expression(1, "1 2", &isdouble, &v, &d), XE_EXTRA);
  // Blanks after the expression are not extra text, while the 2 in the call above is.
  EXPECT_EQ(Expression(1, "6 * 7  ", &isdouble, &v, &d), 0);
  EXPECT_EQ(v, 42);
  EXPECT_EQ(isdouble, 0);
  EXPECT_EQ(Expression(1, "1.5 * 2", &isdouble, &v, &d), 0);
  EXPECT_EQ(isdouble, 1);
  EXPECT_EQ(d, 3.0);
  // An error wins over the rest of the text; without fetching nothing is stored.
  EXPECT_EQ(Expression(1, "1 + ) 2", &isdouble, &v, &d), XE_SYNTAX);
  // The 5 is a marker: if parsing without fetching stored its result, v would be 9 below.
  v = 5;
  EXPECT_EQ(Expression(0, "9", &isdouble, &v, &d), 0);
  EXPECT_EQ(v, 5);
}

// xexpr moves the caller's pointer past what it took, blanks included, and leaves the rest to the
// caller: "x y" gives the node x and leaves "y". Expression is stricter and answers XE_EXTRA for
// such a remainder.
TEST_F(Expr, XexprStopsAtATokenThatCannotContinue) {
  defsym("x", 3);
  defsym("y", 4);
  struct {
    const char *text;
    int error;
    // Compared only when error is 0 or XE_NOTUPDATABLE; nodetext is compared only when error is 0.
    const char *rest;
    const char *nodetext;
  } cases[] = {
      {"x y", 0, "y", "x"},
      {"x + 1 ; r", 0, "; r", "x + 1"},
      {"(x) ) z", 0, ") z", "(x)"},
      {"1 + ", XE_SYNTAX, "", "1 +"},
      {"2, 3", 0, ", 3", "2"},
      {"x}", 0, "}", "x"},
      {"a = b = c", XE_NOACCESS, "= b = c", "a"},
      {"x = y = 1", XE_NOTUPDATABLE, "", "x = y = 1"},
  };
  for (auto &c : cases) {
    const char *p = c.text;
    int error = -1;
    ValueNode *n = xexpr(&p, &error, 1);
    // A node comes back even when error is set, so each row, failed or not, has to pass its node
    // to xfree.
    ASSERT_NE(n, nullptr);
    EXPECT_EQ(error, c.error) << c.text;
    if (!c.error || c.error == XE_NOTUPDATABLE) {
      EXPECT_STREQ(p, c.rest) << c.text;
    }
    if (!c.error) {
      EXPECT_STREQ(n->text, c.nodetext) << c.text;
    }
    xfree(n);
  }
  EXPECT_EQ(xfree(nullptr), 0);
  // '=' ends the expression while noassign is set.
  noassign = 1;
  const char *p = "x = 4";
  int error;
  xfree(xexpr(&p, &error, 1));
  noassign = 0;
  EXPECT_EQ(error, 0);
  // Stopping at '=' is no error here: x alone is the expression, and the caller finds the
  // assignment sign still in the text.
  EXPECT_STREQ(p, "= 4");
}

TEST_F(Expr, EngineSymbolsAndUserVariables) {
  defsym("lim", 10);
  // Entered with a leading underscore, the symbol is found below as buf and read through its
  // address. lim has no underscore and stands for its value, so lim * 2 is 20.
  defsym("_buf", 0x40);
  int isdouble;
  int32_t v;
  double d;
  EXPECT_EQ(Expression(1, "lim * 2", &isdouble, &v, &d), 0);
  EXPECT_EQ(v, 20);
  // A linker symbol has no type: it is the byte at its address, the high
  // byte of the big-endian word there, and writing it changes that byte alone.
  putlong(0x40, 0x81020304);
  const char *p = "buf";
  int error;
  ValueNode *n = xexpr(&p, &error, 1);
  EXPECT_EQ(error, 0);
  EXPECT_EQ(n->storage, VS_LINKSYM);
  EXPECT_EQ(n->address, 0x40u);
  EXPECT_EQ(n->value.u, 0x81u);
  EXPECT_EQ(n->size, 1u);
  xfree(n);
  // Only the low 8 bits of 0x1ff fit the byte, so the expression's value is 0xff, not 0x1ff, and
  // the word 0x81020304 becomes 0xff020304.
  EXPECT_EQ(Expression(1, "buf = 0x1ff", &isdouble, &v, &d), 0);
  EXPECT_EQ(v, 0xff);
  EXPECT_EQ(getlong(0x40), 0xff020304u);
  // User variables live as engine symbols "..name".
  EXPECT_EQ(Expression(1, ".u = 7", &isdouble, &v, &d), 0);
  ASSERT_NE(rensym("..u"), nullptr);
  EXPECT_EQ(rensym("..u")->value, 7u);
  // .w was never assigned: reading it gives 0, so 7 * 0 is 0, and the reading alone creates the
  // symbol "..w".
  EXPECT_EQ(Expression(1, ".u * .w", &isdouble, &v, &d), 0);
  EXPECT_EQ(v, 0);
  EXPECT_NE(rensym("..w"), nullptr);
  // Registers and the cycle counter are assignable.
  EXPECT_EQ(Expression(1, "$r3 = 0x55", &isdouble, &v, &d), 0);
  // The engine's register numbers are one above the name's here: $r3 is getreg(4).
  EXPECT_EQ(getreg(4), 0x55u);
  // The counter holds whole cycles, so 1.9 is cut to 1, not rounded to 2.
  EXPECT_EQ(Expression(1, "$time = 1.9", &isdouble, &v, &d), 0);
  EXPECT_EQ(*tgtstate.time, 1u);
  EXPECT_EQ(Expression(1, "$time + 1", &isdouble, &v, &d), 0);
  EXPECT_EQ(v, 2);
}

// ---- the differential test

// A generated expression: a literal, or an operator with one or two operands.
struct Gen {
  // The seed is fixed so that a failing expression comes up again on the next run. An added or
  // removed pick changes all the expressions after it.
  std::mt19937 rng{12345};
  // Answers 0 to n - 1; n must be above 0.
  int pick(int n) { return (int)(rng() % (unsigned)n); }

  struct Op {
    const char *text;
    // A higher number binds tighter. expr only compares these, and they must stay below its 15 and
    // 16 for prefix forms and primaries.
    int prec;
  };
  static constexpr Op binops[] = {{"*", 14}, {"/", 14}, {"%", 14}, {"+", 13},  {"-", 13}, {"<<", 12},
                                  {">>", 12}, {"<", 11}, {"<=", 11}, {">", 11}, {">=", 11}, {"==", 10},
                                  {"!=", 10}, {"&", 9},  {"^", 8},   {"|", 7},  {"&&", 6}, {"||", 5}};

  // Computes one operator as the evaluator should. Sums, differences, products and left shifts go
  // through uint32_t, where overflow wraps instead of being undefined: 0x7FFFFFFF + 1 gives
  // INT32_MIN. The caller must keep r nonzero for / and %, and within 0 to 31 for shifts.
  static int32_t host(const std::string &op, int32_t l, int32_t r) {
    uint32_t ul = (uint32_t)l, ur = (uint32_t)r;
    if (op == "*") return (int32_t)(ul * ur);
    // INT32_MIN / -1 does not fit 32 bits and can trap on the host, so its quotient and, below,
    // its remainder are given as constants.
    if (op == "/") return l == INT32_MIN && r == -1 ? INT32_MIN : l / r;
    if (op == "%") return l == INT32_MIN && r == -1 ? 0 : l % r;
    if (op == "+") return (int32_t)(ul + ur);
    if (op == "-") return (int32_t)(ul - ur);
    if (op == "<<") return (int32_t)(ul << r);
    if (op == ">>") return l >> r;
    if (op == "<") return l < r;
    if (op == "<=") return l <= r;
    if (op == ">") return l > r;
    if (op == ">=") return l >= r;
    if (op == "==") return l == r;
    if (op == "!=") return l != r;
    if (op == "&") return l & r;
    if (op == "^") return l ^ r;
    if (op == "|") return l | r;
    if (op == "&&") return l && r;
    return l || r;
  }

  // Sets text and returns the same value. Two in three are 0 to 99, the others edge values such as
  // 0x7FFFFFFF that make arithmetic overflow; one in four is written in hexadecimal. None is
  // negative: negative values come from the operators.
  int32_t literal(std::string &text) {
    static const int32_t edges[] = {0, 1, 2, 7, 31, 255, 0x7FFFFFFF, 65536};
    int32_t v = pick(3) ? pick(100) : edges[pick(8)];
    text = pick(4) ? std::to_string(v) : "0x" + [v] {
      char b[16];
      snprintf(b, sizeof b, "%x", (unsigned)v);
      return std::string(b);
    }();
    return v;
  }

  // Writes the expression with only the parentheses that precedence and
  // left association need; answers its value and its precedence (16 for a
  // primary, 15 for a prefix form).
  int32_t expr(int depth, std::string &text, int &prec) {
    // Depth 0 ends the recursion; the one in four chance of ending sooner gives trees of uneven
    // shape.
    if (depth == 0 || pick(4) == 0) {
      prec = 16;
      return literal(text);
    }
    if (pick(6) == 0) {
      static const char *const pre[] = {"-", "~", "!"};
      int k = pick(3);
      std::string inner;
      int ip;
      int32_t v = expr(depth - 1, inner, ip);
      // Another prefix form or a primary can follow directly, as in -~5; a binary operand needs
      // parentheses, as in -(1 + 2).
      if (ip < 15) inner = "(" + inner + ")";
      // "--" is C's decrement, refused: two minus signs take a blank.
      if (k == 0 && inner[0] == '-') inner = " " + inner;
      text = std::string(pre[k]) + inner;
      prec = 15;
      return k == 0 ? (int32_t)(0u - (uint32_t)v) : k == 1 ? ~v : !v;
    }
    const Op &op = binops[pick((int)(sizeof binops / sizeof binops[0]))];
    std::string ltext, rtext;
    int lp, rp;
    int32_t l = expr(depth - 1, ltext, lp), r;
    std::string o = op.text;
    if (o == "<<" || o == ">>") {
      // The count is a plain literal from 0 to 31, since a generated operand could be negative or
      // too large for a host shift.
      r = pick(32);
      rtext = std::to_string(r);
      rp = 16;
    } else {
      r = expr(depth - 1, rtext, rp);
      // Whether the divisor is 0 is known only once it has been generated. Value, text and
      // precedence are then replaced together, so that the text still matches the value.
      if ((o == "/" || o == "%") && r == 0) {
        r = 1 + pick(9);
        rtext = std::to_string(r);
        rp = 16;
      }
    }
    if (lp < op.prec) ltext = "(" + ltext + ")";
    // Equal precedence needs parentheses on the right only: 10 - (3 - 2) is 9, but without them it
    // reads as (10 - 3) - 2, which is 5.
    if (rp <= op.prec) rtext = "(" + rtext + ")";
    text = ltext + " " + o + " " + rtext;
    prec = op.prec;
    return host(o, l, r);
  }
};

TEST_F(Expr, IntegerArithmeticMatchesTheHost) {
  Gen g;
  for (int i = 0; i < 3000; i++) {
    std::string text;
    int prec;
    int32_t expected = g.expr(1 + g.pick(4), text, prec);
    int isdouble;
    int32_t v = 0;
    double d;
    // ASSERT ends the test at the first mismatch and prints the expression that caused it.
    ASSERT_EQ(Expression(1, text.c_str(), &isdouble, &v, &d), 0) << text;
    ASSERT_EQ(v, expected) << text;
  }
}

}  // namespace

// A hand-built model of one C file: struct S {int a; char b;} s at 0x100,
// enum E {red = 1, green = 2} e at 0x108, typedef int myint, struct S *p
// at 0x10c.
struct ModelExpr : EngineTest {
  TypeDesc *sdesc = nullptr, *edesc = nullptr;
  DerivWord sderiv[1], ederiv[1], pderiv[2];
  VarRecord vars[6] = {};
  FunctionRecord scope{};
  FileRecord file{};
  char fname[4] = "m.c";

  // Header and member records share one block, so a single free releases it. calloc leaves the one
  // extra record after the members zero. The tag is kept by pointer, not copied.
  static TypeDesc *desc(const char *tag, uint32_t size, std::initializer_list<VarRecord> members) {
    auto *d = (TypeDesc *)calloc(1, sizeof(TypeDesc) + (members.size() + 1) * sizeof(VarRecord));
    d->tag = (char *)tag;
    d->size = size;
    d->nmembers = (uint16_t)members.size();
    int i = 0;
    for (const VarRecord &m : members) d->members[i++] = m;
    return d;
  }
  // What value means depends on the record: the address of an extern object, the offset of a
  // structure member (b is at 4), or the number of an enumeration member.
  static VarRecord var(const char *name, int cls, uint32_t type, int32_t value, DerivWord *deriv = nullptr) {
    VarRecord v{};
    v.name = (char *)name;
    v.cls = (uint8_t)cls;
    v.type = type;
    v.value = value;
    v.deriv = deriv;
    return v;
  }

  void SetUp() override {
    EngineTest::SetUp();
    sdesc = desc("S", 8, {var("a", 0, DT_TC_INT, 0), var("b", 0, DT_TC_CHAR, 4)});
    edesc = desc("E", 4, {var("red", DT_SC_ENUMMEMBER, DT_TC_INT, 1), var("green", DT_SC_ENUMMEMBER, DT_TC_INT, 2)});
    sderiv[0] = (DerivWord)sdesc;
    ederiv[0] = (DerivWord)edesc;
    pderiv[0] = 0;
    pderiv[1] = (DerivWord)sdesc;
    vars[0] = var("s", DT_SC_EXTERN, DT_TC_STRUCT, 0x100, sderiv);
    vars[1] = var("e", DT_SC_EXTERN, DT_TC_INTENUM, 0x108, ederiv);
    vars[2] = var("myint", DT_SC_TYPEDEF, DT_TC_INT, 0);
    // Unlike s, p has an added bit in its type and two derivation words, a 0 before the descriptor
    // of S.
    vars[3] = var("p", DT_SC_EXTERN, 0x40000000u | DT_TC_STRUCT, 0x10c, pderiv);
    vars[4] = var("S", DT_SC_TYPEDEF, DT_TC_STRUCT, 0, sderiv);
    file.name = fname;
    file.functions = &scope;
    scope.file = &file;
    scope.vars = vars;
    scope.nvars = 5;
    // From here the global model points into this fixture, so TearDown has to unhook it before the
    // descriptors are freed.
    dbgmodel.filechain = &file;
    putlong(0x100, 7);
    putbyte(0x104, 'x');
    putlong(0x108, 2);
    putlong(0x10c, 0x100);
  }
  void TearDown() override {
    dbgmodel.filechain = nullptr;
    free(sdesc);
    free(edesc);
    EngineTest::TearDown();
  }

  // The evaluation display of text, or "error n".
  std::string show(const char *text, int format = 0) {
    // putevaluation's text is collected in out, which must not still hold an earlier display.
    out.clear();
    const char *p = text;
    int error;
    ValueNode *n = xexpr(&p, &error, 1);
    if (!error) putevaluation(n, format);
    xfree(n);
    return error ? "error " + std::to_string(error) : out;
  }
};

TEST_F(ModelExpr, StructuresEnumerationsAndPointers) {
  outstate.textresults = 1;
  struct {
    const char *text;
    const char *shown;
  } cases[] = {
      {"s", "{a=7, b=120}\n"},
      {"(s).a + 1", "    (s).a + 1 = 8\n"},
      {"p->b", "    p->b = 120\n"},
      {"*p", "{a=7, b=120}\n"},
      {"s.a + (*p).b", "    s.a + (*p).b = 127\n"},
      {"&s", "    &s = 0x100\n"},
      {"e", "    e = green\n"},
      {"e + 1", "    e + 1 = 3\n"},
      {"(struct S *)0x100", "    (struct S *)0x100 = 0x100\n"},
      {"((struct S *)0x100)->a", "    ((struct S *)0x100)->a = 7\n"},
      {"sizeof(struct S), sizeof(s), sizeof(myint)", "    sizeof(struct S) = 8\n"},
      {"(myint)2.5", "    (myint)2.5 = 2\n"},
      {"(myint *)4 + 1", "    (myint *)4 + 1 = 0x8\n"},
      {"(struct S)1", "error 104"},
      {"(s).nosuch", "error 56"},
      {"e.x", "error 55"},
      {"(e).x", "error 55"},
      {"s.a.x", "error 55"},
      {"m.c:s.b", "    m.c:s.b = 120\n"},
      {"p[#]", "error 55"},
      {"s = 1", "error 55"},
      {"&s = 0", "error 61"},
  };
  // No row stores anything, so all see the memory SetUp wrote. The sizeof row shows one result
  // because xexpr stops at the comma, and (myint *)4 + 1 is 8 because the pointer steps by the 4
  // bytes of an int.
  for (auto &c : cases) EXPECT_EQ(show(c.text), c.shown) << c.text;
  // An enumeration value without a member, and assignment through a pointer.
  EXPECT_EQ(show("e = 7"), "    e = 7 = 7\n");
  // The 7 stored by the line above is still in memory, and E names only 1 and 2.
  EXPECT_EQ(show("e"), "    e = 7 (unknown enum value)\n");
  EXPECT_EQ(show("p->b = 'y'"), "    p->b = 'y' = 121\n");
  EXPECT_EQ(getbyte(0x104), 'y');
  // This sees the 'y' just stored through p, 0x79; each member is padded to its own size, eight
  // digits for the int and two for the char.
  EXPECT_EQ(show("s", 'x'), "{a=0x00000007, b=0x79}\n");
  outstate.textresults = 0;
}
