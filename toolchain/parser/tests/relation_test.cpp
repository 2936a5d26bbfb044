// Tests, comparisons, && and ||, and ?: as the parser builds them; and the
// same rules through whole units and "#if".
#include "treetext.h"
#include "unitfixture.h"
#include "unitrun.h"
#include "parserun.h"

using testkit::quote;
using testkit::run;
using treetext::tree;

namespace {

class Relations : public UnitTest {
 protected:
  void SetUp() override {
    UnitTest::SetUp();
    declare("int a, b, c, d, x, y, *p, arr[4]; char *cp; unsigned u; unsigned char uc; signed char sc; "
            "unsigned char f(void); void vf(void); double dd; volatile int v; long l; "
            "struct S { int m; } s; struct { unsigned b1 : 1; } bf;\n");
    EXPECT_EQ(said(), "");
  }
  std::string text(const std::string &src) { return tree(parse(src)); }
  // The expression used as a test.
  std::string test(const std::string &src) {
    ExprNode *n = parse(src);
    return testexpr(&n) ? tree(n) : "null";
  }
};

struct Case {
  const char *src, *tree;
};

// What the tree tests of the comparisons leave out: side effects kept where
// a value is decided, one-bit fields, the mixed-sign rule at its edges.
TEST_F(Relations, Tests) {
  static const Case cases[] = {
      {"dd", "(dd != 0)"},
      {"(f(), x)", "(f() , (x != 0))"},
      // Arms that are never 0: the comparison with 0 is decided, the test
      // still runs when it has side effects.
      {"c ? 2 : 3", "1"},
      {"f() ? 2 : 3", "((f() != 0) , 1)"},
      {"(x & 8) >> 3", "((x & 8) != 0)"},
      {"((x & 24) >> 3) == 1", "(((x & 24) >> 3) == 1)"},
      {"((x & 12) >> 3) == 0", "(((x & 12) >> 3) == 0)"},
  };
  for (const Case &c : cases) EXPECT_EQ(test(c.src), c.tree) << c.src;
  EXPECT_EQ(said(), "");
  parserun().opts.warnlevel = 4;
  EXPECT_EQ(text("!(x = 5)"), "((x = 5) == 0)");
  EXPECT_EQ(text("!(x = y)"), "((x = y) == 0)");
  EXPECT_EQ(said(), "#warning tpppc u.c:1(7) constant assignment in a test\n");
  parserun().opts.warnlevel = 0;
  EXPECT_EQ(text("!(c ? 1 : 0)"), "(c == 0)");
  EXPECT_EQ(text("!p"), "(p == 0)");
}

TEST_F(Relations, Comparisons) {
  static const Case cases[] = {
      {"-1 > 1u", "0"}, {"-1 == 0xFFFFFFFF", "0"}, {"-1 < -2", "0"}, {"2 >= 2u", "1"},
      {"1 == 1.0", "1"}, {"-1 < 0xFFFFFFFF", "1"}, {"0u <= -3", "0"},
      {"uc <= 255", "1"}, {"uc != -1", "1"}, {"uc == 255", "(uc == 255)"},
      {"sc >= -128", "1"}, {"sc < -128", "0"}, {"sc < 127", "(sc < 127)"},
      // A one-bit field compared with 1 is compared with 0, then its range decides.
      {"bf.b1 == 1", "(bf != 0)"}, {"bf.b1 > 1", "0"}, {"bf.b1 <= 1", "1"}, {"bf.b1 >= 1", "(bf != 0)"},
      // The usual arithmetic conversions first: a negative constant faced with
      // an unsigned operand is large, a signed operand faced with a large
      // unsigned constant compares as unsigned.
      {"u < -5", "(u < -5)"}, {"u != -5", "(u != -5)"}, {"u == -1", "(u == -1)"}, {"u <= -1", "1"},
      {"u > -1", "0"}, {"u < 0", "0"}, {"u >= 0", "1"}, {"u < ~0", "(u < -1)"},
      {"x < 0x80000000u", "(x < -2147483648)"}, {"x >= 4294967295u", "(x >= -1)"}, {"x < 5u", "(x < 5)"},
      {"sc < 5u", "(sc < 5)"}, {"uc < 0x80000000u", "1"}, {"uc == -1", "0"},
      {"(x < y) < 1", "(x >= y)"}, {"dd >= dd", "1"}, {"f() == f()", "(f() == f())"},
      // Both arms equal, or a test with side effects, under a decided value.
      {"(c ? 5 : 5) == 5", "1"}, {"(c ? 5 : 5) != 5", "0"}, {"(f() ? 5 : 7) == 6", "((f() != 0) , 0)"},
      {"(f() ? 5 : 7) == 5", "(f() != 0)"},
  };
  for (const Case &c : cases) {
    ExprNode *n = parse(c.src);
    EXPECT_EQ(tree(n), c.tree) << c.src;
    EXPECT_EQ(treetext::type(n->type), "int") << c.src;
  }
  EXPECT_EQ(said(), "");
  parserun().opts.warnlevel = 2;
  parse("uc < 255");
  EXPECT_EQ(said(), "");
  parserun().opts.warnlevel = 0;
  parserun().opts.sa = 1;
  EXPECT_EQ(text("-1 == 0xFFFFFFFF"), "1");
}

// Every cell of the two merge tables, checked by its meaning: the merged
// relation (or constant) must agree with the pair for every order of x and y.
TEST_F(Relations, MergedPairsKeepTheirMeaning) {
  static const char *const rel[] = {"<", ">=", ">", "<=", "==", "!="};
  auto holds = [](const std::string &r, int x, int y) {
    if (r == "<") return x < y;
    if (r == ">=") return x >= y;
    if (r == ">") return x > y;
    if (r == "<=") return x <= y;
    if (r == "==") return x == y;
    return x != y;
  };
  int cells = 0;
  for (const char *logic : {"&&", "||"}) {
    for (const char *r1 : rel) {
      for (const char *r2 : rel) {
        std::string src = std::string("x ") + r1 + " y " + logic + " x " + r2 + " y";
        std::string got = text(src);
        for (int x = -1; x <= 1; x++) {
          bool want = logic[0] == '&' ? holds(r1, x, 0) && holds(r2, x, 0) : holds(r1, x, 0) || holds(r2, x, 0);
          bool is;
          if (got == "0" || got == "1") {
            is = got == "1";
          } else {
            ASSERT_EQ(got.substr(0, 3), "(x ") << src;
            ASSERT_EQ(got.substr(got.size() - 3), " y)") << src << " gives " << got;
            is = holds(got.substr(3, got.size() - 6), x, 0);
          }
          EXPECT_EQ(is, want) << src << " gives " << got << " at x - y = " << x;
        }
        cells++;
      }
    }
  }
  EXPECT_EQ(cells, 72);
  EXPECT_EQ(said(), "");
}

TEST_F(Relations, LogicalAndConditional) {
  struct TypedCase {
    const char *src, *tree, *type;
  } cases[] = {
      {"0 || x < y", "(x < y)", "int"},
      {"(x < y) || 0", "(x < y)", "int"},
      {"f() || 1", "((f() != 0) || 1)", "int"},
      {"f() && f()", "((f() != 0) && (f() != 0))", "int"},
      {"(1, x) && y", "((x != 0) && (y != 0))", "int"},
      {"1 ? uc : l", "(int)uc", "int"},
      {"0 ? uc : x", "x", "int"},
      {"c ? x : dd", "((c != 0) ? x : dd)", "double"},
      {"c ? arr : p", "((c != 0) ? &arr : p)", "ptr(int)"},
      {"c ? 0 : p", "((c != 0) ? 0 : p)", "ptr(int)"},
  };
  for (const TypedCase &c : cases) {
    ExprNode *n = parse(c.src);
    EXPECT_EQ(tree(n), c.tree) << c.src;
    EXPECT_EQ(treetext::type(n->type), c.type) << c.src;
  }
  // Pointers of other qualifiers join them, whichever arm has them.
  for (const char *src : {"c ? cp : \"ab\"", "c ? \"ab\" : cp"}) {
    ExprNode *n = parse(src);
    EXPECT_EQ(n->type->ptrmods & M_CONST, M_CONST) << src;
  }
  EXPECT_EQ(said(), "");
  static const Case msgs[] = {
      {"p == 1", "#error tpppc u.c:1(5) incompatible compare types\n"},
      {"c ? p : 1", "#error tpppc u.c:1(8) incompatible operand types\n"},
      {"!s", "#error tpppc u.c:1(1) invalid operand type\n"},
  };
  for (const Case &c : msgs) {
    parse(c.src);
    EXPECT_EQ(said(), c.tree) << c.src;
  }
}

// ---------------------------------------------------------------- whole units

struct Unit {
  int status;
  std::string err, publics, text;
};

Unit compile(const std::string &source, const std::string &args = "") {
  testkit::TempDir d;
  testkit::writefile(d.file("a.c"), source);
  auto r = run("cd " + quote(d.path()) + " && unset TQPPC; " + testkit::bindir() + "/tpppc " + args + " -o a.ir a.c");
  Unit u{r.status, r.err, "", ""};
  auto dump = run(testkit::tooldir() + "/irdump " + quote(d.file("a.ir")));
  for (size_t at = 0; (at = dump.out.find("IR_PUBLIC ", at)) != std::string::npos; at++)
    u.publics += dump.out.substr(at + 10, dump.out.find('\n', at) - at - 10) + "\n";
  return u;
}

// Pointers whose pointed-to pointers differ in const or volatile point to
// different types: comparing or assigning them is a diagnostic, as C has it;
// a qualifier on what the first pointer points to is not, also under -sa,
// which refuses only the assignment that drops it.
TEST(RelationUnits, QualifiersBelowTheFirstLevel) {
  struct Case {
    const char *expr, *err, *saerr;
  } cases[] = {
      {"p == q", "incompatible compare types", nullptr},
      {"q != p", "incompatible compare types", nullptr},
      {"p == v", "incompatible compare types", nullptr},
      {"(q = p) != 0", "incompatible pointer types", nullptr},
      {"(p = q) != 0", "incompatible pointer types", nullptr},
      {"p == r", "", nullptr},
      {"(r = p) != 0", "", nullptr},
      {"s == t", "", nullptr},
      {"q == (const int **)p", "", nullptr},
      {"w == p", "", nullptr},
      {"s == u", "", nullptr},
      {"u > s", "", nullptr},
      {"(*t ? s : u) != 0", "", nullptr},
      {"(s = u) != 0", "", "incompatible pointer types"},
  };
  for (const char *args : {"", "-sa"}) {
    for (const Case &c : cases) {
      const char *err = *args && c.saerr ? c.saerr : c.err;
      Unit u = compile(std::string("int **p; const int **q; int *const *r; const int *s; int *t; volatile int **v;\n"
                                   "void *w; volatile int *u;\nint f(void) { return ") + c.expr + "; }\n", args);
      std::string want = *err ? "#error tpppc a.c:3" : "";
      EXPECT_EQ(u.err.substr(0, want.size()), want) << args << " " << c.expr << ": " << u.err;
      EXPECT_NE(u.err.find(err), std::string::npos) << args << " " << c.expr << ": " << u.err;
      EXPECT_EQ(u.status, *err ? 1 : 0) << args << " " << c.expr;
    }
  }
}

TEST(RelationUnits, SizesAndConditions) {
  const char *src =
      "enum { K = 5, M = -3 };\n"
      "char a[(-1 < 1u) + 1];\n"
      "#if K == 5 && M == -3 && M < 0\n"
      "char b[2];\n"
      "#else\n"
      "char b[3];\n"
      "#endif\n";
  Unit u = compile(src);
  EXPECT_EQ(u.status, 0) << u.err;
  EXPECT_EQ(u.publics, "name=#0:81\"b\" space=0x0000 size=2\nname=#0:81\"a\" space=0x0000 size=2\n");
  u = compile(src, "-sa");
  EXPECT_EQ(u.status, 0) << u.err;
  EXPECT_EQ(u.publics, "name=#0:81\"b\" space=0x0000 size=3\nname=#0:81\"a\" space=0x0000 size=1\n");
  // An enumeration constant is known only once declared.
  u = compile("#if K\nchar a[2];\n#endif\nenum { K = 1 };\n");
  EXPECT_EQ(u.publics, "");
  u = compile("unsigned char f(void);\nchar a[f() < 256];\n", "-w 2");
  EXPECT_EQ(u.err, "#warning tpppc a.c:2(13+3) compare out of range\n#error tpppc a.c:2(13+3) invalid constant expression\n");
}

// What the parser writes for comparisons decided only after C's
// conversions, a constant result with a side effect, and a branch that a
// constant test skips but a goto enters: all of it stays in the output,
// with and without -sa.
TEST(RelationUnits, KeptInTheOutput) {
  const char *src =
      "int eq(unsigned u) { return u == -1; }\n"
      "int lt(int a) { return a < 0x80000000u; }\n"
      "int md(int a) { int x = 0 % a++; return a + x; }\n"
      "int gt(int k) { int i = k; goto in; if (0) { in: i = 0; } return i; }\n";
  for (const char *args : {"", "-sa"}) {
    UnitRun u = compileunit(src, args);
    ASSERT_EQ(u.status, 0) << u.err;
    for (const char *kept : {"(eq int (leaf uint #0 0 5 0) (leaf int #0 -1 0 0))",
                             "(lt int (leaf int #0 0 5 0) (leaf uint #0 -2147483648 0 0))",
                             "(comma int (postinc int (leaf int #0 0 5 0) (leaf int #0 1 0 0)) (leaf int #0 0 0 0))",
                             "(assign int (leaf int #0 0 5 0) (leaf int #0 0 0 0))",
                             "(assign int (leaf int #0 0 1 0) (leaf int #0 0 5 0))"})
      EXPECT_NE(u.records.find(kept), std::string::npos) << args << " lacks " << kept << " in\n" << u.records;
  }
}

}  // namespace
