// Tests, comparisons, && and ||, ?: : trees through the tree printer, the
// two merge tables cell by cell, and whole units.
#include "treetext.h"
#include "unitfixture.h"
#include "unitrun.h"
#include "parserun.h"

using treetext::tree;

namespace {

// Fixture for tests that work on one expression at a time. parse() turns source text into a tree,
// treetext::tree() prints that tree, and said() gives the message text since it was last called,
// so every check of said() covers only the parses after the previous one.
class Compares : public UnitTest {
 protected:
  void SetUp() override {
    UnitTest::SetUp();
    // Each name has a role: u, uc and sc have limited ranges, s.f1 is a single bit, v is volatile
    // so that two reads of it must not be folded, and f() and g() are calls that no simplification
    // may drop.
    declare("int a, b, c, d, x, y, z, *p; unsigned u; unsigned char uc, f(void); signed char sc; "
            "double dd; struct S { unsigned f1 : 1; } s; volatile int v; int g(void);\n");
    // Empties the message text, so that a test's first said() reports only what its own parses
    // printed.
    said();
  }
  // The test that an expression makes.
  std::string test(const char *src) {
    // testexpr() takes the address of the root pointer, and the tree printed is the one it
    // returns, not the one parse() built.
    ExprNode *n = parse(src);
    return tree(testexpr(&n));
  }
};

// The shift rows depend on the mask. In ((x & 8) >> 3) == 1 the only bit kept lands in bit 0, so
// the shift can go. With mask 12, x = 4 gives 0 after the shift although x & 12 is not zero, so
// that tree must stay. A & between two comparisons becomes && only where the right side has no
// call, because && could skip g().
TEST_F(Compares, TestsOfValues) {
  struct Case {
    const char *src, *tree;
  } cases[] = {
      {"x", "(x != 0)"},
      {"p", "(p != 0)"},
      {"x < y", "(x < y)"},
      {"(a < b) & (c < d)", "((a < b) && (c < d))"},
      {"(a < b) | (c < d)", "((a < b) || (c < d))"},
      {"(a < b) & (c < g())", "(((a < b) & (c < g())) != 0)"},
      {"c ? 1 : 0", "(c != 0)"},
      {"c ? 0 : 5", "(c == 0)"},
      {"(a, b)", "(b != 0)"},
      {"((x & 8) >> 3) == 1", "((x & 8) != 0)"},
      {"((x & 8) >> 3) != 1", "((x & 8) == 0)"},
      {"((x & 8) >> 3) == 0", "((x & 8) == 0)"},
      {"((x & 12) >> 3) == 1", "(((x & 12) >> 3) == 1)"},
      {"((x & 24) >> 3) == 0", "((x & 24) == 0)"},
      {"((x & 8) >> -1) == 0", "(((x & 8) >> -1) == 0)"},
      {"!x", "(x == 0)"},
  };
  for (const Case &c : cases) EXPECT_EQ(test(c.src), c.tree) << c.src;
  EXPECT_EQ(said(), "");
  // A structure has no truth value, and testexpr() answers with a null pointer that callers must
  // expect.
  ExprNode *n = parse("s");
  EXPECT_EQ(testexpr(&n), nullptr);
  // Raised only after the table has been checked for silence. An assignment of a constant used as
  // a test is then reported.
  parserun().opts.warnlevel = 4;
  test("x = 1");
  EXPECT_EQ(said(), "#warning tpppc u.c:1(0) constant assignment in a test\n");
}

// Bounds decide many rows. uc holds 0 to 255, so uc < 256 is 1, while uc <= 254 can still fail and
// stays. sc > -129 is 1, but sc > -128 is false for -128 itself. f() < 256 is known too, yet the
// call is kept in front of the 1 by a comma. In (c ? 5 : 7) == 7 only the second arm matches,
// which leaves c == 0.
TEST_F(Compares, Relations) {
  struct Case {
    const char *src, *tree;
  } cases[] = {
      // Constants move right, mirroring the relation.
      {"3 < x", "(x > 3)"},
      {"3 >= x", "(x <= 3)"},
      {"3 == x", "(x == 3)"},
      {"dd == 0.0", "(dd == 0)"},
      {"1.5 < 2", "1"},
      {"2 < 1.5", "0"},
      {"-1 < 1u", "1"},
      {"0xFFFFFFFF > 0", "1"},
      {"-2 < -1", "1"},
      {"5u > 3u", "1"},
      {"s.f1 == 1", "(s != 0)"},
      {"s.f1 < 1", "(s == 0)"},
      {"(x < y) == 0", "(x >= y)"},
      {"(x < y) != 0", "(x < y)"},
      {"(x < y) > 0", "(x < y)"},
      {"(x < y) < 0", "0"},
      {"(x < y) >= 0", "1"},
      {"(x < y) != 1", "(x >= y)"},
      {"(x < y) == 1", "(x < y)"},
      {"(x < y) > 1", "0"},
      {"(x < y) <= 1", "1"},
      {"x >= 1", "(x > 0)"},
      {"u < 1", "(u == 0)"},
      {"x <= -1", "(x < 0)"},
      {"uc < 256", "1"},
      {"uc > 255", "0"},
      {"uc >= 0", "1"},
      {"uc < 0", "0"},
      {"uc <= 254", "(uc <= 254)"},
      {"f() < 256", "(f() , 1)"},
      {"sc > -129", "1"},
      {"sc > -128", "(sc > -128)"},
      {"sc == 200", "0"},
      {"sc != 200", "1"},
      {"u >= 0", "1"},
      {"u < 0", "0"},
      {"x < 0", "(x < 0)"},
      {"x <= x", "1"},
      {"x < x", "0"},
      {"v == v", "(v == v)"},
      {"(c ? 5 : 7) == 7", "(c == 0)"},
      {"(c ? 5 : 7) == 5", "(c != 0)"},
      {"(c ? 5 : 7) != 7", "(c != 0)"},
      {"(c ? 5 : 7) == 6", "0"},
      {"(c ? 5 : 7) != 6", "1"},
      {"uc < sc", "((int)uc < (int)sc)"},
      {"uc < 'a'", "(uc < 97)"},
  };
  for (const Case &c : cases) EXPECT_EQ(tree(parse(c.src)), c.tree) << c.src;
  EXPECT_EQ(said(), "");
  // The same comparison folded silently in the table above; at this level it also warns, at column
  // 5 for the 3 characters of 256.
  parserun().opts.warnlevel = 2;
  parse("uc < 256");
  EXPECT_EQ(said(), "#warning tpppc u.c:1(5+3) compare out of range\n");
  parserun().opts.warnlevel = 0;
  // With sa set, -1 is converted to unsigned and becomes 4294967295, so it is no longer below 1u.
  // Two signed constants compare as before.
  parserun().opts.sa = 1;
  EXPECT_EQ(tree(parse("-1 < 1u")), "0");
  EXPECT_EQ(tree(parse("-2 < -1")), "1");
  parserun().opts.sa = 0;
  parse("p < dd");
  EXPECT_EQ(said(), "#error tpppc u.c:1(4+2) incompatible compare types\n");
  // A literal 0 is accepted against a pointer without a message, unlike the double just above.
  parse("p == 0");
  EXPECT_EQ(said(), "");
}

// Every cell of both tables: (x R1 y) op (x R2 y).
TEST_F(Compares, MergeTables) {
  // This order numbers the rows and columns of both tables: the row is the left relation and the
  // column the right one.
  const char *rel[] = {"<", ">=", ">", "<=", "==", "!="};
  // Row >= and column <= give ==, since only equal values satisfy both. A "0" marks a pair that
  // can never hold together, such as < with >.
  const char *andcells[6][6] = {
      {"<", "0", "0", "<", "0", "<"},      {"0", ">=", ">", "==", "==", ">"},
      {"0", ">", ">", "0", "0", ">"},      {"<", "==", "0", "<=", "==", "<"},
      {"0", "==", "0", "==", "==", "0"},   {"<", ">", ">", "<", "0", "!="},
  };
  // Row < and column > give !=, and < with >= covers every case, so that cell is "1".
  const char *orcells[6][6] = {
      {"<", "1", "!=", "<=", "<=", "!="},  {"1", ">=", ">=", "1", ">=", "1"},
      {"!=", ">=", ">", "1", ">=", "!="},  {"<=", "1", "1", "<=", "<=", "1"},
      {"<=", ">=", ">=", "<=", "==", "1"}, {"!=", "1", "!=", "1", "1", "!="},
  };
  for (int i = 0; i < 6; i++) {
    for (int j = 0; j < 6; j++) {
      // k picks the operator and its table together: 0 for && and 1 for ||.
      for (int k = 0; k < 2; k++) {
        std::string src = std::string("x ") + rel[i] + " y " + (k ? "||" : "&&") + " x " + rel[j] + " y";
        const char *cell = (k ? orcells : andcells)[i][j];
        // A cell that starts with 0 or 1 is the whole expected tree. Any other is a relation to be
        // put between x and y, so "<=" becomes "(x <= y)".
        std::string want = cell[0] == '0' || cell[0] == '1' ? cell : std::string("(x ") + cell + " y)";
        EXPECT_EQ(tree(parse(src.c_str())), want) << src;
      }
    }
  }
  EXPECT_EQ(said(), "");
}

// An operand may vanish only if evaluating it does nothing: x && 0 folds to 0, but g() && 0 keeps
// the call. Merging needs the same operands in the same order, so x < y && y < x stays as two
// tests.
TEST_F(Compares, LogicalAndConditional) {
  struct Case {
    const char *src, *tree, *type;
  } cases[] = {
      {"1 && 0", "0", "int"},
      {"2 || 0", "1", "int"},
      {"0 && x", "0", "int"},
      {"1 && x", "(x != 0)", "int"},
      {"1 || x", "1", "int"},
      {"x && 0", "0", "int"},
      {"g() && 0", "((g() != 0) && 0)", "int"},
      {"x && 1", "(x != 0)", "int"},
      {"x || 0", "(x != 0)", "int"},
      {"x && x", "(x != 0)", "int"},
      {"x < y && x > y", "0", "int"},
      {"x < y || x == y", "(x <= y)", "int"},
      {"x <= y && x >= y", "(x == y)", "int"},
      {"x < y && y < x", "((x < y) && (y < x))", "int"},
      {"1 ? p : 0", "p", "ptr(int)"},
      {"0 ? p : 0", "0", "ptr(int)"},
      {"1 ? uc : dd", "(double)uc", "double"},
      {"c ? a : u", "((c != 0) ? a : u)", "uint"},
      {"c ? uc : sc", "((c != 0) ? uc : sc)", "int"},
  };
  for (const Case &c : cases) {
    ExprNode *n = parse(c.src);
    EXPECT_EQ(tree(n), c.tree) << c.src;
    // The type is checked apart from the tree because folding must keep it: 0 ? p : 0 prints as a
    // plain 0 but is still a pointer to int.
    EXPECT_EQ(treetext::type(n->type), c.type) << c.src;
  }
  EXPECT_EQ(said(), "");
  struct Msg {
    const char *src, *err;
  } msgs[] = {
      // A structure operand is caught by the operand checks of binary first.
      {"s && x", "#error tpppc u.c:1(5) incompatible struct/union operation\n"},
      // A void operand: the test's own message falls on the same token and
      // is not repeated after the first error there.
      {"x && (void)0", "#error tpppc u.c:1(11) illegal void operation\n"},
      {"(void)0 ? 1 : 2", "#error tpppc u.c:1(14) illegal void operation\n"},
      {"c ? p : s", "#error tpppc u.c:1(8) incompatible operand types\n"},
      {"c ? p : dd", "#error tpppc u.c:1(8+2) incompatible operand types\n"},
  };
  for (const Msg &m : msgs) {
    parse(m.src);
    EXPECT_EQ(said(), m.err) << m.src;
  }
}

// The array size carries the result of a constant comparison into the output: true + 1 gives size
// 2, false + 1 gives size 1. In the last two rows "#if" knows K only without -sa; with it K counts
// as 0 and the other branch is compiled.
TEST(ComparedUnits, SizesAndConditions) {
  struct Case {
    const char *text, *args, *needle;
  } cases[] = {
      {"char a[(-1 < 1u) + 1];", "", "\"a\" space=0x0000 size=2"},
      {"char a[(-1 < 1u) + 1];", "-sa", "\"a\" space=0x0000 size=1"},
      // A type that promotes to int compares as int under -sa too.
      {"char a[(-1 < (unsigned short)1) + 1];", "-sa", "\"a\" space=0x0000 size=2"},
      {"char a[(-1 < (unsigned char)1) + 1];", "-sa", "\"a\" space=0x0000 size=2"},
      {"char a[sizeof(int) == 4 ? 3 : 1];", "", "\"a\" space=0x0000 size=3"},
      {"enum { K = 5 };\n#if K == 5\nchar a[2];\n#else\nchar a[1];\n#endif", "", "\"a\" space=0x0000 size=2"},
      {"enum { K = 5 };\n#if K == 5\nchar a[2];\n#else\nchar a[1];\n#endif", "-sa", "\"a\" space=0x0000 size=1"},
  };
  for (const Case &c : cases) {
    UnitRun u = compileunit(std::string(c.text) + "\n", c.args);
    EXPECT_EQ(u.status, 0) << c.text << u.err;
    // Only a part of the record is searched for, so the rest of the output may change without
    // breaking these rows.
    EXPECT_NE(u.records.find(c.needle), std::string::npos) << c.text << " " << c.args << "\n" << u.records;
  }
}

}  // namespace
