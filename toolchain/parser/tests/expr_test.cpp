// Expressions: trees as the parser builds them, the tree helpers, casts
// and folding; and constant expressions of whole units through tpppc.
#include "treetext.h"
#include "unitfixture.h"
#include "unitrun.h"
#include "parserun.h"

using testkit::quote;
using testkit::run;
using treetext::tree;

namespace {

// Checks how the parser turns expressions into trees, folds constants, assigns types and reports
// errors. The first half parses single expressions against the names declared in SetUp and
// compares their printed trees, node types and flags, or calls tree helpers such as sametree and
// fitconst directly. said() hands back the messages since its last call, so a check covers what
// was parsed after the previous one. The second half compiles whole units through compile() and
// reads array sizes from the public records, which shows the value each constant expression got.
class Expressions : public UnitTest {
 protected:
  void SetUp() override {
    UnitTest::SetUp();
    // One line, so that the expressions parsed after it are on line 1.
    declare("int a, b, c, d, e, x, y, z, *p, *q, arr[10], f(int), g(); "
            "unsigned u; char ch; unsigned char uc; short sh; long l; double dd; float ff; "
            "volatile int v; struct S { int m; char n; } s, t, *ps, ms(void); union U { int i; char k; } un; "
            "char * @far fp; char * np; enum E { E1 = 3, E2 } en; int h(short);\n");
    EXPECT_EQ(said(), "");
  }
  // With unused set to 1 the expression is parsed as one whose value nobody takes, which lets the
  // parser choose simpler forms such as x += 1 for x++.
  std::string text(const std::string &src, int unused = 0) { return tree(parse(src, unused)); }
};

// The trees are already simplified, so they show more than grouping. Indexes are scaled by the
// 4-byte int: arr[3] becomes the fixed offset arr+12, while arr[a] needs a shift by 2. A product
// moves to the left of a sum, a comma operand without effect disappears, and !(x < y) turns into
// the opposite comparison.
TEST_F(Expressions, GroupingAndPrecedence) {
  struct Case {
    const char *src, *tree;
  } cases[] = {
      {"a = b = c", "(a = (b = c))"},
      {"a - b - c", "((a - b) - c)"},
      {"a && b && c", "((a != 0) && ((b != 0) && (c != 0)))"},
      {"a || b && c", "((a != 0) || ((b != 0) && (c != 0)))"},
      {"a ? b : c ? d : e", "((a != 0) ? b : ((c != 0) ? d : e))"},
      {"x < y == z", "((x < y) == z)"},
      {"x + y * z", "((y * z) + x)"},
      {"x * y + z", "((x * y) + z)"},
      {"x << y + z", "(x << (y + z))"},
      {"x & y | z ^ a", "((x & y) | (z ^ a))"},
      {"a += b -= c", "(a += (b -= c))"},
      {"(a, b) + c", "(b + c)"},
      {"f(a), g()", "(f(a) , g())"},
      {"f(a + 1)", "f((a + 1))"},
      {"arr[a]", "*(&arr + (a << 2))"},
      {"arr[3]", "arr+12"},
      {"*(p + 2)", "*(p + 8)"},
      {"p[a]", "*(p + (a << 2))"},
      {"s.n", "s+4"},
      {"ps->n", "*(ps + 4)"},
      {"ps->m", "*ps"},
      {"&s", "&s"},
      {"&*p", "p"},
      {"-(-x)", "x"},
      {"-(a - b)", "(b - a)"},
      {"~~x", "x"},
      {"!x", "(x == 0)"},
      {"!(x < y)", "(x >= y)"},
      {"E2", "4"},
      {"sizeof(arr)", "40"},
      {"sizeof arr[0]", "4"},
      {"sizeof @ ch", "4"},
      {"sizeof(struct S)", "8"},
      {"+ch", "(int)ch"},
  };
  for (const Case &c : cases) EXPECT_EQ(text(c.src), c.tree) << c.src;
  EXPECT_EQ(said(), "");
}

TEST_F(Expressions, ConstantsAndTheirTypes) {
  // Values print as signed 32-bit numbers whatever their type, so 2147483648 of type ulong reads
  // -2147483648. Integer folding wraps at 32 bits, and shift counts are taken modulo 32: 1 << 33
  // is 1 << 1, or 2. A cast cuts first and then extends by the sign of its type: (char)0x1FF keeps
  // 0xFF, which is -1, so adding 2 gives 1. Float values beyond int have fixed results too, -1 for
  // 1e300 and the smallest int for -1e300.
  struct Case {
    const char *src, *tree, *type;
  } cases[] = {
      {"-2147483648", "-2147483648", "long"},
      {"2147483648", "-2147483648", "ulong"},
      {"32768", "32768", "long"},
      {"-32768", "-32768", "int"},
      {"10u", "10", "uint"},
      {"'a'", "97", "int"},
      {"1.5 * 2", "3", "double"},
      {"1.5f + 1", "2.5", "float"},
      {"(unsigned char)200 + (unsigned char)100", "300", "int"},
      {"0x7FFFFFFF + 1", "-2147483648", "int"},
      {"7 / 2", "3", "int"},
      {"-7 / 2", "-3", "int"},
      {"-7 % 2", "-1", "int"},
      {"0xFFFFFFF9u / 2", "2147483644", "uint"},
      {"(-2147483647 - 1) / -1", "-2147483648", "int"},
      {"(-2147483647 - 1) % -1", "0", "int"},
      {"-(-2147483647 - 1)", "-2147483648", "int"},
      {"1 << 33", "2", "int"},
      {"-8 >> 1", "-4", "int"},
      {"0xFFFFFFF0u >> 4", "268435455", "uint"},
      {"(char)0x1FF", "-1", "char"},
      {"(unsigned char)-1", "255", "uchar"},
      {"(char)0x1FF + 2", "1", "int"},
      {"(int)3.9", "3", "int"},
      {"(int)-3.9", "-3", "int"},
      {"(unsigned)3e9", "-1294967296", "uint"},
      {"(int)1e300", "-1", "int"},
      {"(int)-1e300", "-2147483648", "int"},
      {"(double)0xFFFFFFFFu", "4.29497e+09", "double"},
      {"(double)-1", "-1", "double"},
      {"(float)1.1", "1.1", "float"},
      {"~0", "-1", "int"},
      {"~(unsigned char)0", "-1", "uchar"},
      {"!5", "0", "int"},
      {"sizeof(char[10])", "10", "uint"},
      {"sizeof(char *)", "2", "uint"},
      {"sizeof(char * @far)", "4", "uint"},
      {"E1 + 0", "3", "int"},
  };
  for (const Case &c : cases) {
    ExprNode *n = parse(c.src);
    EXPECT_EQ(tree(n), c.tree) << c.src;
    // The type is compared apart from the value because equal digits can hide a different type:
    // 32768 is a long here, but -32768 is an int.
    EXPECT_EQ(treetext::type(n->type), c.type) << c.src;
  }
  EXPECT_EQ(said(), "");
}

TEST_F(Expressions, ZeroDivisorsAreMarkedNotFolded) {
  ExprNode *n = parse("3.0 / 0");
  EXPECT_EQ(tree(n), "(3 / 0)");
  // The mark sits on the divisor, not on the division node, and the division stays in the tree
  // even when both operands are constants.
  EXPECT_TRUE(n->right->kind & LK_ZDIV);
  n = parse("x % 0");
  EXPECT_EQ(tree(n), "(x % 0)");
  EXPECT_TRUE(n->right->kind & LK_ZMOD);
  n = parse("1 % 0");
  EXPECT_TRUE(n->right->kind & LK_ZMOD);
  // Parsing the zero divisors above said nothing; the message comes from checkzero, which finds
  // the mark and reports at the operator, column 2.
  checkzero(n);
  EXPECT_EQ(said(), "#error tpppc u.c:1(2) zero modulus\n");
  n = parse("dd / 0.0");
  EXPECT_TRUE(n->right->kind & LK_ZDIV);
}

TEST_F(Expressions, StatementsAndFlags) {
  // An unused x++ becomes x += 1; under a conversion to void too.
  EXPECT_EQ(text("x++", 1), "(x += 1)");
  EXPECT_EQ(text("x++", 0), "(x++)");
  EXPECT_EQ(text("(void)x++", 1), "(void)(x += 1)");
  EXPECT_EQ(text("a++, b--", 1), "((a += 1) , (b -= 1))");
  ExprNode *n = parse("-(-x)");
  // The tree is a bare x, just like that of a variable that can be assigned, so this flag alone
  // records that the source was not an lvalue.
  EXPECT_TRUE(n->flags & NF_NOTLV);
  n = parse("(a, b)");
  EXPECT_TRUE(n->flags & NF_NOTLV);
  // Casts narrow operators in place, but not loads, right shifts or divisions.
  EXPECT_EQ(text("(char)(a + b)"), "(a + b)");
  EXPECT_EQ(treetext::type(parse("(char)(a + b)")->type), "char");
  EXPECT_EQ(text("(char)(a >> 2)"), "(char)(a >> 2)");
  EXPECT_EQ(text("(char)*p"), "(char)*p");
  // The mask is cut to the 8 bits that survive the cast: 0x100 leaves 0, which makes the whole
  // expression 0, and 0x1FF leaves 255.
  EXPECT_EQ(text("(unsigned char)(x & 0x100)"), "0");
  EXPECT_EQ(text("(unsigned char)(x & 0x1FF)"), "(uchar)(x & 255)");
  EXPECT_EQ(text("(char * @far)np"), "(ptr(char))np");
  EXPECT_EQ(said(), "");
}

TEST_F(Expressions, Helpers) {
  struct Same {
    const char *a, *b;
    // With strict set, a volatile operand makes two trees differ, since two reads may give
    // different values. Calls and assignments do not match even when written alike, while a + b
    // matches b + a.
    int strict, same;
  } same[] = {
      {"a + b", "b + a", 1, 1}, {"a - b", "b - a", 1, 0}, {"f(1)", "f(1)", 1, 0},
      {"v", "v", 1, 0}, {"v", "v", 0, 1}, {"*p", "*p", 1, 1}, {"a = b", "a = b", 0, 0},
  };
  for (const Same &c : same) {
    ExprNode *x = parse(c.a), *y = parse(c.b);
    EXPECT_EQ(sametree(x, y, c.strict), c.same) << c.a << " / " << c.b;
  }
  // Negation goes inward: each comparison is reversed and && becomes ||, so no extra test against
  // zero is needed. A nonzero constant becomes 0.
  EXPECT_EQ(tree(negcond(parse("a < b && c == d"))), "((a >= b) || (c != d))");
  EXPECT_EQ(tree(negcond(parse("5"))), "0");

  struct Fit {
    TypeRec *type;
    int32_t value;
  } fits[] = {{ty_char(), -1}, {ty_uchar(), 255}, {ty_int(), 0x1FF}, {ty_short(), 0x1FF}};
  // 0x1FF is 511. Cut to 8 bits it is 0xFF, read as -1 for char and 255 for unsigned char, while
  // int and short hold it unchanged.
  for (const Fit &c : fits) {
    ExprNode *k = mkconst(nullptr, 0x1FF);
    fitconst(k, c.type);
    EXPECT_EQ(k->value, c.value) << treetext::type(c.type);
  }
  // With this option set the constant keeps its full value even for char. It is cleared again so
  // that the checks below run with the usual setting.
  parserun().opts.cc = 1;
  ExprNode *k = mkconst(nullptr, 0x1FF);
  fitconst(k, ty_char());
  EXPECT_EQ(k->value, 0x1FF);
  parserun().opts.cc = 0;

  // A field promotes to int unless it is an unsigned field of 32 bits.
  TypeRec bf16{}, bf32{}, bf31{}, sbf32{};
  bf16.code = TY_BF16;
  bf32.code = bf31.code = sbf32.code = TY_BF32;
  bf32.bitwidth = sbf32.bitwidth = 32;
  bf31.bitwidth = 31;
  sbf32.bitsigned = 1;
  EXPECT_EQ(promote(&bf16, 0), ty_int());
  EXPECT_EQ(promote(&bf32, 0), ty_uint());
  EXPECT_EQ(promote(&bf31, 0), ty_int());
  EXPECT_EQ(promote(&sbf32, 0), ty_int());
  // The second argument asks for the wider promotion: with 1 a float becomes double and a narrow
  // pointer an unsigned int, while a far pointer keeps its type.
  EXPECT_EQ(promote(ty_float(), 1), ty_double());
  EXPECT_EQ(promote(ty_float(), 0), ty_float());
  EXPECT_EQ(promote(type("en"), 0), ty_int());
  EXPECT_EQ(promote(type("np"), 1), ty_uint());
  EXPECT_EQ(promote(type("fp"), 1), type("fp"));

  // A string's address points to const data unless -sa; &*p is p.
  ExprNode *str = parse("\"hi\"");
  EXPECT_EQ(decay(str)->ptrmods & M_CONST, M_CONST);
  EXPECT_EQ(str->kind & LK_MEM, 0);
  ExprNode *d = parse("*p");
  // Taken before the call, because decay rewrites d in place into the node of p, after which
  // d->left can no longer be relied on to lead there.
  ExprNode *pp = d->left;
  decay(d);
  EXPECT_EQ(d->op, pp->op);
  EXPECT_EQ(d->sym, sym("p"));
}

TEST_F(Expressions, Messages) {
  // Columns count from 0, and a length is added only for tokens longer than one character. The
  // position is often that of the last token read rather than the operator: s + 1 is reported at
  // column 4, the 1. One mistake gives one message, so f(1, 2, 3) complains at the first extra
  // argument and not again.
  struct Case {
    const char *src, *err;
  } cases[] = {
      {"(struct S)x", "#error tpppc u.c:1(10) invalid cast type\n"},
      {"(int)s", "#error tpppc u.c:1(5) invalid cast operand\n"},
      {"(char *)fp", "#error tpppc u.c:1(8+2) invalid narrow pointer cast\n"},
      {"s + 1", "#error tpppc u.c:1(4) incompatible struct/union operation\n"},
      {"1 + s", "#error tpppc u.c:1(4) incompatible struct/union operation\n"},
      {"x.y", "#error tpppc u.c:1(2) bad struct/union operand\n"},
      {"s.y", "#error tpppc u.c:1(2) y not a member\n"},
      {"f(1, 2)", "#error tpppc u.c:1(5) too many arguments\n"},
      {"f(1, 2, 3)", "#error tpppc u.c:1(5) too many arguments\n"},
      {"f()", "#error tpppc u.c:1(2) missing argument\n"},
      {"f(p)", "#error tpppc u.c:1(2) incompatible argument type\n"},
      {"x(1)", "#error tpppc u.c:1(1) invalid function type\n"},
      {"*x", "#error tpppc u.c:1(1) invalid indirection operand\n"},
      {"&1", "#error tpppc u.c:1(1) invalid address operand\n"},
      {"&(a + b)", "#error tpppc u.c:1(7) invalid address expression\n"},
      // A structure value's member is a value: no place to assign or point to.
      {"&ms()", "#error tpppc u.c:1(4) invalid address expression\n"},
      {"&(s = t)", "#error tpppc u.c:1(7) invalid address expression\n"},
      {"(s = t).n = 1", "#error tpppc u.c:1(12) invalid lvalue\n"},
      {"ms().m++", "#error tpppc u.c:1(6+2) invalid lvalue\n"},
      {"(a, s).m = 1", "#error tpppc u.c:1(11) invalid lvalue\n"},
      {"&(a ? s : t).n", "#error tpppc u.c:1(13) invalid lvalue\n"},
      {"&(s = t).m", "#error tpppc u.c:1(9) invalid lvalue\n"},
      {"-s", "#error tpppc u.c:1(1) invalid operand type\n"},
      {"~dd", "#error tpppc u.c:1(1+2) invalid operand type\n"},
      {"+p", "#error tpppc u.c:1(1) invalid arithmetic operand\n"},
      {"dd % 2", "#error tpppc u.c:1(5) invalid floating point operation\n"},
      {"p * 2", "#error tpppc u.c:1(4) invalid pointer operation\n"},
      {"p - fp", "#error tpppc u.c:1(4+2) invalid pointer types\n"},
      {"x << dd", "#error tpppc u.c:1(5+2) invalid shift count type\n"},
      {"(a + )", "#error tpppc u.c:1(3) missing expression\n"},
      {"()", "#error tpppc u.c:1(0) invalid expression\n"},
      {"arr[]", "#error tpppc u.c:1(3) missing array subscript\n"},
      {"sizeof(int x)", "#error tpppc u.c:1(11) name unexpected in abstract type\n"},
  };
  for (const Case &c : cases) {
    parse(c.src);
    EXPECT_EQ(said(), c.err) << c.src;
  }
  parserun().opts.warnlevel = 2;
  parse("g(1)");
  parse("1 << 40");
  EXPECT_EQ(said(), "#warning tpppc u.c:1(1) missing prototype\n#warning tpppc u.c:1(5+2) shift count out of range\n");
  parserun().opts.warnlevel = 1;
  parse("f(dd)");
  parse("(int)5e9");
  parse("h((long)70000)");
  // Four calls give three messages: -32768 is the lowest value a short holds, so this one is
  // silent, while 70000 above is out of range.
  parse("h((long)-32768)");
  EXPECT_EQ(said(), "#warning tpppc u.c:1(2+2) truncating assignment\n"
                    "#warning tpppc u.c:1(5+3) float value too large for integer cast\n"
                    "#warning tpppc u.c:1(8+5) value out of range\n");
  // This option turns the missing prototype from a warning into an error.
  parserun().opts.p = 1;
  parse("g(1)");
  EXPECT_EQ(said(), "#error tpppc u.c:1(1) missing prototype\n");
}

// ---------------------------------------------------------------- whole units

// The IR_PUBLIC lines of a unit, without their record names.
struct Unit {
  // 0 when the unit compiled, even with warnings, and 1 when an error was reported.
  int status;
  std::string err, publics;
};

Unit compile(const std::string &text, const std::string &args = "") {
  UnitRun r = compileunit(text, args);
  Unit u{r.status, r.err, ""};
  // The step of 10 skips the tag and its blank, and the rest of the line is kept. at++ moves past
  // the match just handled, or find would return it forever.
  for (size_t at = 0; (at = r.records.find("IR_PUBLIC ", at)) != std::string::npos; at++)
    u.publics += r.records.substr(at + 10, r.records.find('\n', at) - at - 10) + "\n";
  return u;
}

TEST(ConstantExpressions, SizesOfWholeUnits) {
  Unit u = compile("char a[sizeof(char *)];\nchar b[sizeof(char[10])];\nchar c[(unsigned char)-1];\n"
                   "char d[(int)3.9];\nchar e[7/2];\nchar f[1 << 33];\nchar g[(char)0x1FF + 2];\n",
                   "-w 2");
  EXPECT_EQ(u.status, 0);
  EXPECT_EQ(u.err, "#warning tpppc a.c:6(12+2) shift count out of range\n");
  // The records come in reverse order of declaration, so g is first. The sizes repeat the folding
  // rules: f has 1 << 33 = 2 elements, g has -1 + 2 = 1, and c has 255.
  EXPECT_EQ(u.publics,
            "name=#0:81\"g\" space=0x0000 size=1\nname=#0:81\"f\" space=0x0000 size=2\n"
            "name=#0:81\"e\" space=0x0000 size=3\nname=#0:81\"d\" space=0x0000 size=3\n"
            "name=#0:81\"c\" space=0x0000 size=255\nname=#0:81\"b\" space=0x0000 size=10\n"
            "name=#0:81\"a\" space=0x0000 size=2\n");
  // The memory option also changes the size of a plain pointer, from 2 bytes to 4.
  u = compile("char a[sizeof(char *)];\n", "-m 0x3000");
  EXPECT_EQ(u.publics, "name=#0:89\"a\" space=0x3000 size=4\n");
  // Enumerators and bit-field widths take expressions too.
  u = compile("enum { A = 2 * 3 + 1, B } e; struct { int f : A - 4; } s; char t[B];\n");
  EXPECT_EQ(u.status, 0) << u.err;
  EXPECT_NE(u.publics.find("\"t\" space=0x0000 size=8"), std::string::npos) << u.publics;
}

TEST(ConstantExpressions, Messages) {
  // A failing constant expression is reported at its last token, after any message about its
  // parts: 1 / 0 gives zero divide at the operator, then the second error at the 0. The call g(1)
  // appears with three settings to show that the prototype message depends on them, while the
  // constant error does not. A rejected array size brings a further message without a column.
  struct Case {
    const char *text, *args, *err;
  } cases[] = {
      {"enum { A = 1 / 0 };", "", "#error tpppc a.c:1(13) zero divide\n#error tpppc a.c:1(15) invalid constant expression\n"},
      {"int x; enum { A = x };", "", "#error tpppc a.c:1(18) invalid constant expression\n"},
      {"enum { A = (1, 2) };", "", "#error tpppc a.c:1(16) invalid constant expression\n"},
      {"enum { A = };", "", "#error tpppc a.c:1(9) missing expression\n"},
      {"int f(int); char a[f(1, 2)];", "",
       "#error tpppc a.c:1(24) too many arguments\n#error tpppc a.c:1(25) invalid constant expression\n"},
      {"int g(); char a[g(1)];", "-w 1",
       "#warning tpppc a.c:1(17) missing prototype\n#error tpppc a.c:1(19) invalid constant expression\n"},
      {"int g(); char a[g(1)];", "-p",
       "#error tpppc a.c:1(17) missing prototype\n#error tpppc a.c:1(19) invalid constant expression\n"},
      {"int g(); char a[g(1)];", "", "#error tpppc a.c:1(19) invalid constant expression\n"},
      {"struct { int b:3; } v; char a[sizeof(v.b)];", "",
       "#error tpppc a.c:1(40) invalid sizeof(type)\n#error tpppc a.c:1 array size unknown a\n"},
      {"char a[-1];", "", "#error tpppc a.c:1(8) invalid array dimension\n#error tpppc a.c:1 array size unknown a\n"},
  };
  for (const Case &c : cases) {
    Unit u = compile(std::string(c.text) + "\n", c.args);
    EXPECT_EQ(u.err, c.err) << c.text;
    EXPECT_EQ(u.status, 1) << c.text;
  }
}

}  // namespace
