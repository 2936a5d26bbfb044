// The algebraic rewrites of the arithmetic operators and the assignment
// builder, one table per rule group, through the tree printer.
#include "treetext.h"
#include "unitfixture.h"
#include "unitrun.h"
#include "parserun.h"

using treetext::tree;

namespace {

// Fixture for the rewrite tables: a row passes when the tree parsed from its source prints exactly
// as its expected text. A rule that must not fire is tested in the same way, with the unchanged
// expression as the expected tree.
class Rewrites : public UnitTest {
 protected:
  void SetUp() override {
    UnitTest::SetUp();
    // The bit-fields f1 and f8 share the unit after the 4-byte m, so both print as "s+4" in the
    // trees. T differs from S only to give the struct assignment a mismatched type, and k exists
    // to be refused as a target.
    declare("int a, b, c, x, y, *p, *q, arr[10], f(void); unsigned u, w; char ch; unsigned char uc; "
            "double dd; const int k = 0; struct S { int m; unsigned f1 : 1; unsigned f8 : 8; } s, t; "
            "struct T { int n; } r; float fl;\n");
    // Drops whatever the declarations reported, so that the first comparison in a test sees just
    // its own messages.
    said();
  }
  struct Row {
    const char *src, *tree;
  };
  // Messages are compared once, after the last row, so a stray diagnostic fails the table without
  // naming the row that caused it.
  void check(const Row *rows, size_t n, int unused = 0) {
    for (size_t i = 0; i < n; i++) EXPECT_EQ(tree(parse(rows[i].src, unused)), rows[i].tree) << rows[i].src;
    EXPECT_EQ(said(), "");
  }
};

// The row count comes from sizeof, so the argument must be a true array; a pointer would give a
// wrong count. The ## drops the comma when no further argument is given.
#define CHECK(rows, ...) check(rows, sizeof rows / sizeof *rows, ##__VA_ARGS__)

// A shared operand is factored out whichever side it stands on, but shifts merge only with the
// same direction and count, so the last row stays as written. For a one-bit field 1 - f equals f ^
// 1: 0 gives 1 and 1 gives 0.
TEST_F(Rewrites, PairsFactorsAndShifts) {
  const Row rows[] = {
      {"~a & ~b", "~(a | b)"},
      {"~a | ~b", "~(a & b)"},
      {"-a + -b", "-(a + b)"},
      {"-a - -b", "(b - a)"},
      {"-a * -b", "(a * b)"},
      {"-a / -b", "(a / b)"},
      {"1 - s.f1", "(s+4 ^ 1)"},
      {"x * a + x * b", "((a + b) * x)"},
      {"a * x - x * b", "((a - b) * x)"},
      {"(a & x) | (b & x)", "((a | b) & x)"},
      {"(a | x) & (x | b)", "((a & b) | x)"},
      {"x * a + x * a", "((x * a) << 1)"},   // the same tree twice is step 9's
      {"(a << 2) & (b << 2)", "((a & b) << 2)"},
      {"(a >> b) ^ (c >> b)", "((a ^ c) >> b)"},
      {"(a << 1) & (b >> 1)", "((a << 1) & (b >> 1))"},
  };
  CHECK(rows);
}

// Signedness decides many rows. x / 8 must stay a division, since -1 / 8 is 0 while an arithmetic
// shift gives -1; u / 8 can become a shift. For unsigned u, -1 is 4294967295, so u / -1 is no
// negation. Equal operands cancel only without side effects: f() - f() keeps both calls.
TEST_F(Rewrites, OperandOrderAndConstantRightOperands) {
  const Row rows[] = {
      // Step 6: constants and leaves go right.
      {"3 + x", "(x + 3)"},
      {"x + a * b", "((a * b) + x)"},
      {"2 - x", "(2 - x)"},
      // Step 8, in the rule order.
      {"(x ? 2 : 3) * 4", "((x != 0) ? 8 : 12)"},
      {"(x ? 2 : 3) / 0", "(((x != 0) ? 2 : 3) / 0)"},
      {"(5 - x) + 2", "(7 - x)"},
      {"(5 - x) - 5", "-x"},
      {"x / 1", "x"},
      {"x * 1", "x"},
      {"x % 1", "0"},
      {"x / -1", "-x"},
      {"u / -1", "(u / -1)"},
      {"x * -1", "-x"},
      {"x ^ -1", "~x"},
      {"x | -1", "-1"},
      {"x & -1", "x"},
      {"x * 8", "(x << 3)"},
      {"x / 8", "(x / 8)"},
      {"u / 8", "(u >> 3)"},
      {"x % 8", "(x % 8)"},
      {"u % 8", "(u & 7)"},
      {"u >> 32", "0"},
      {"uc & 255", "(int)uc"},
      {"uc & 0x1FF", "(int)uc"},
      {"s.f8 & 15", "s+4"},
      {"x << 32", "0"},
      {"uc | 255", "255"},
      {"x << 0", "x"},
      {"x + 0", "x"},
      {"x - 0", "x"},
      {"x * 0", "0"},
      {"x & 0", "0"},
      // Step 9.
      {"0 / x", "0"},
      {"0 % x", "0"},
      {"0 - x", "-x"},
      {"x / x", "1"},
      {"x | x", "x"},
      {"x & x", "x"},
      {"x + x", "(x << 1)"},
      {"x - x", "0"},
      {"x % x", "0"},
      {"x ^ x", "0"},
      {"dd - dd", "0"},
      {"f() - f()", "(f() - f())"},
  };
  CHECK(rows);
  ExprNode *n = parse("x / 0");
  EXPECT_TRUE(n->right->kind & LK_ZDIV);
  // The printed tree shows only the place "s+4", so the narrowing is checked on the type: masking
  // the 8-bit field with 15 leaves a 4-bit field at the same place.
  EXPECT_EQ(treetext::type(parse("s.f8 & 15")->type), "bitfield");
  EXPECT_EQ(parse("s.f8 & 15")->type->bitwidth, 4);
}

// Constants combine only where the result is exact: 6 / 3 gives x * 2, but 6 / 4 leaves both
// operations. A mask after a signed shift can make the sign copies irrelevant: x >> 28 leaves four
// original bits, just what 15 keeps, so an unsigned shift replaces both steps. uc >> 4 is at most
// 15, so masking it with 0x30 gives 0.
TEST_F(Rewrites, ReassociationAndOutwardConstants) {
  const Row rows[] = {
      {"(x * 6) / 3", "(x * 2)"},
      {"(x * 6) / 6", "x"},
      {"(x * 6) / 4", "((x * 6) / 4)"},
      {"(x * 3) * 5", "(x * 15)"},
      {"(x / 3) / 5", "(x / 15)"},
      {"(x + 1) * 4", "((x * 4) + 4)"},
      {"(x - 1) * 4", "((x * 4) - 4)"},
      {"(x << 2) << 3", "(x << 5)"},
      {"(x + 1) << 2", "((x << 2) + 4)"},
      {"(x + 3) - 5", "(x - 2)"},
      {"(x + 3) + 5", "(x + 8)"},
      {"(x - 3) + 5", "(x + 2)"},
      {"(x - 3) + 3", "x"},
      {"7 - (x + 2)", "(5 - x)"},
      {"7 - (x + 7)", "-x"},
      {"7 - (2 - x)", "(x + 5)"},
      {"7 - (7 - x)", "x"},
      {"7 - (x - 2)", "(9 - x)"},
      {"(a + 3) + b", "((a + b) + 3)"},
      {"(uc >> 4) & 15", "(uc >> 4)"},
      {"(u >> 28) & 0xF", "(u >> 28)"},
      {"(x >> 28) & 15", "((uint)x >> 28)"},
      {"(uc >> 4) & 0x30", "0"},
      {"(x >> 4) & 0x30", "(((uint)x >> 4) & 48)"},
  };
  CHECK(rows);
}

// Dividing the smallest int by -1 overflows and on x86 hosts raises an exception, so the folding
// must not do it as a plain signed division. Expected values wrap: 2147483647 * 2 becomes -2, and
// 0x40000000 << 2 becomes 0, whose addition stays in the tree.
TEST_F(Rewrites, FoldingNeverTraps) {
  // The arms of ?:, the divisibility test and the distribution wrap in 32 bits.
  const Row rows[] = {
      {"(x ? -2147483647 - 1 : 4) / -1", "((x != 0) ? -2147483648 : -4)"},
      {"(x ? -2147483647 - 1 : 4) % -1", "((x != 0) ? 0 : 0)"},
      {"(x * (-2147483647 - 1)) / -1", "-(x << 31)"},
      {"(x + 2147483647) * 2", "((x * 2) + -2)"},
      {"(x + 0x40000000) << 2", "((x << 2) + 0)"},
  };
  CHECK(rows);
}

// x = y * x may turn into x *= y because the operands commute; x = 1 - x and x = y / x may not.
// Pointer steps are scaled by the 4-byte int, so 2 becomes 8. Storing into f8 keeps just eight
// bits, which makes the mask 0xFF redundant, while 0x7F also clears bit 7 and must stay.
TEST_F(Rewrites, Assignments) {
  const Row rows[] = {
      {"x = x + 1", "(x += 1)"},
      {"x = 1 + x", "(x += 1)"},
      {"x = 1 - x", "(x = (1 - x))"},
      {"x = x - 1", "(x -= 1)"},
      {"x = x * y", "(x *= y)"},
      {"x = y * x", "(x *= y)"},
      {"x = y / x", "(x = (y / x))"},
      {"x *= 8", "(x <<= 3)"},
      {"x /= 8", "(x /= 8)"},
      {"u /= 8", "(u >>= 3)"},
      {"x %= 8", "(x %= 8)"},
      {"u %= 8", "(u &= 7)"},
      {"x += 0", "x"},
      {"x -= 0", "x"},
      {"x |= 0", "x"},
      {"x *= 0", "(x = 0)"},
      {"x &= 0", "(x = 0)"},
      {"x *= 1", "x"},
      {"x %= 1", "(x = 0)"},
      {"x *= -1", "(x = -x)"},
      {"x /= -1", "(x = -x)"},
      {"u /= -1", "(u /= -1)"},
      {"x &= -1", "x"},
      {"x |= -1", "(x = -1)"},
      {"x -= x", "(x = 0)"},
      {"x /= x", "(x = 1)"},
      {"x += x", "(x <<= 1)"},
      {"x ^= x", "(x = 0)"},
      {"x &= x", "x"},
      {"x = x", "x"},
      {"p += 2", "(p += 8)"},
      {"p = p + 2", "(p += 8)"},
      {"p -= a", "(p -= (a << 2))"},
      {"p += 0", "p"},
      {"x = 2.5", "(x = 2)"},
      {"dd = 2", "(dd = 2)"},
      {"a = b = 0", "((b = 0) , (a = 0))"},
      {"a = b = 1", "(a = (b = 1))"},
      {"s.f8 = (unsigned char)(y & 0xFF)", "(s+4 = y)"},
      {"s.f8 = y & 0x7F", "(s+4 = (y & 127))"},
      {"x <<= (long)a", "(x <<= (int)(long)a)"},
  };
  CHECK(rows);
  EXPECT_EQ(tree(parse("x /= 0")), "(x /= 0)");
  EXPECT_TRUE(parse("x /= 0")->right->kind & LK_ZDIV);
  // x++ keeps its own code; a bit-field's takes the unsigned type of its unit.
  EXPECT_EQ(tree(parse("x++")), "(x++)");
  EXPECT_EQ(treetext::type(parse("s.f8++")->type), "uint");
  // Read from the symbol rather than from a tree, after the assignments and x++ above have been
  // parsed.
  EXPECT_EQ(sym("x")->flags & 0x4000, 0x4000u);
}

// Columns count from 0 and point at the last token read, with "+n" giving its length when it is
// longer than one character: in "p += dd" the operand starts at column 5 and is 2 long. Rows with
// an empty message are valid assignments that must stay silent.
TEST_F(Rewrites, AssignmentMessages) {
  struct Case {
    const char *src, *err;
  } cases[] = {
      {"k = 1", "#error tpppc u.c:1(4) const assignment\n"},
      {"5 = x", "#error tpppc u.c:1(4) invalid lvalue\n"},
      {"(char)x = 1", "#error tpppc u.c:1(10) invalid lvalue\n"},
      {"(a, b) = 1", "#error tpppc u.c:1(9) invalid lvalue\n"},
      {"a + b = 1", "#error tpppc u.c:1(8) invalid lvalue\n"},
      {"s = r", "#error tpppc u.c:1(4) incompatible types in struct/union assignment\n"},
      {"s += t", "#error tpppc u.c:1(5) invalid struct/union operation\n"},
      {"s = t", ""},
      {"x = p", "#error tpppc u.c:1(4) incompatible pointer assignment\n"},
      {"x = s", "#error tpppc u.c:1(4) incompatible struct/union assignment\n"},
      {"x = f()", ""},
      {"p = &dd", "#error tpppc u.c:1(5+2) incompatible pointer types\n"},
      {"p = 0", ""},
      {"p *= 2", "#error tpppc u.c:1(5) incompatible pointer operation\n"},
      {"p += dd", "#error tpppc u.c:1(5+2) incompatible pointer operand\n"},
      {"x <<= 1.5", "#error tpppc u.c:1(6+3) invalid shift count type\n"},
      {"dd %= 2", "#error tpppc u.c:1(6) invalid floating point operation\n"},
      {"arr = p", "#error tpppc u.c:1(6) invalid assignment type\n"},
  };
  // said() also empties the collected messages, so each row is compared with its own output alone.
  for (const Case &c : cases) {
    parse(c.src);
    EXPECT_EQ(said(), c.err) << c.src;
  }
  // Five of these eight assignments warn. 128 exceeds the 127 of a signed char while -128 just
  // fits; -1 is reported for uc but not for u; 256 exceeds the 255 of f8. Narrowing x to ch and dd
  // to fl warns, widening fl to dd does not.
  parserun().opts.warnlevel = 1;
  parse("ch = 128");
  parse("ch = -128");
  parse("uc = -1");
  parse("u = -1");
  parse("s.f8 = 256");
  parse("ch = x");
  parse("fl = dd");
  parse("dd = fl");
  EXPECT_EQ(said(), "#warning tpppc u.c:1(5+3) value out of range\n"
                    "#warning tpppc u.c:1(6) value out of range\n"
                    "#warning tpppc u.c:1(7+3) value out of range\n"
                    "#warning tpppc u.c:1(5) truncating assignment\n"
                    "#warning tpppc u.c:1(5+2) truncating assignment\n");
}

// Constant expressions of whole units go through the same rewrites.
TEST(RewrittenUnits, Sizes) {
  // x is no constant, yet both sizes are: x % 1 folds to 0, giving 0 + 3 = 3, and x | -1 folds to
  // -1, giving -1 + 2 = 1. Losing either rewrite would leave a variable in an array size.
  UnitRun u = compileunit("int x;\nchar a[(x % 1) + 3];\nchar b[(x | -1) + 2];\n");
  EXPECT_EQ(u.status, 0) << u.err;
  EXPECT_EQ(publicof(u.records, "a"), "IR_PUBLIC name=#0:81\"a\" space=0x0000 size=3");
  EXPECT_EQ(publicof(u.records, "b"), "IR_PUBLIC name=#0:81\"b\" space=0x0000 size=1");
}

}  // namespace
