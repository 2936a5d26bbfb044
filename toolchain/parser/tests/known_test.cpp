// Known values and constant replacement: expression statements parsed one
// after another, as a function body would give them, and const objects
// of whole units.
#include "treetext.h"
#include "unitfixture.h"
#include "unitrun.h"
#include "parserun.h"

using treetext::tree;

namespace {

// The declared objects cover the ways a value can be kept or lost: plain ints, a pointer, a
// function, a volatile int, a narrow char and two structs. run feeds its statements to parse one
// at a time and keeps only the last tree, so a number there means the value was still known and a
// name means it was not.
class Known : public UnitTest {
 protected:
  void SetUp() override {
    UnitTest::SetUp();
    declare("int x, y, z, b, *p, f(void); unsigned u; char c; volatile int v; double d; "
            "struct S { int m, n; } s, t; const int k = 3; const char str[] = \"ab\";\n");
    said();
    // Values have to outlast a single parse call here: x = 4 and y = x * 2 are two calls, and the
    // second must still see the 4.
    keepknown = true;
  }
  // Parses statements in order; the tree of the last one.
  std::string run(std::initializer_list<const char *> statements) {
    // A value left by an earlier list would turn an expected name into a number.
    clearknown();
    std::string last;
    for (const char *st : statements) last = tree(parse(st, 1));
    return last;
  }
};

// Folding follows the type: unsigned 0xFFFFFFF0 >> 4 is 268435455, -8 >> 1 is -4, and 300 stored
// in a char leaves 300 - 256 = 44. Division by zero yields 0, and -2147483648 / -1 stays as it is.
// The rows ending in a name show what drops a value: a call, an assignment that may not run, x++,
// a store through a pointer, an address taken, or a copy over the whole struct.
TEST_F(Known, ValuesFollowAssignments) {
  struct Case {
    std::initializer_list<const char *> statements;
    const char *last;
  } cases[] = {
      {{"x = 4", "y = x * 2"}, "(y = 8)"},
      {{"x = 4", "x += 3", "z = x"}, "(z = 7)"},
      {{"x = 4", "x -= 5", "z = x"}, "(z = -1)"},
      {{"x = 4", "x <<= 2", "z = x"}, "(z = 16)"},
      {{"u = 0xFFFFFFF0", "u >>= 4", "z = u"}, "(z = 268435455)"},
      {{"x = -8", "x >>= 1", "z = x"}, "(z = -4)"},
      {{"x = 5", "x /= 0", "z = x"}, "(z = 0)"},
      {{"x = -2147483647 - 1", "x /= -1", "z = x"}, "(z = -2147483648)"},
      {{"x = 4", "f()", "y = x"}, "(y = x)"},
      {{"x = 4", "b && (x = 5)", "y = x"}, "(y = x)"},
      {{"x = 4", "x++", "y = x"}, "(y = x)"},
      {{"x = 4", "y = 9", "z = x + y"}, "(z = 13)"},
      {{"x = y = 5", "z = x"}, "(z = 5)"},
      {{"c = 300", "z = c"}, "(z = 44)"},
      {{"d = 1", "z = d"}, "(z = 1)"},
      {{"v = 4", "z = v"}, "(z = v)"},
      {{"x = 4", "p = &x", "x = 5", "z = x"}, "(z = x)"},
      {{"s.m = 4", "z = s.m"}, "(z = 4)"},
      {{"s.m = 4", "s = t", "z = s.m"}, "(z = s)"},
      {{"x = 4", "*p = 5", "z = x"}, "(z = x)"},
      {{"x = 4", "y = b ? 1 : (x = 2)", "z = x"}, "(z = x)"},
  };
  for (const Case &c : cases) EXPECT_EQ(run(c.statements), c.last) << *c.statements.begin();
  EXPECT_EQ(said(), "");
}

// cp stops known values only, while nc stops const objects as well. The tree (x << 1) is the form
// x * 2 takes when x was not replaced.
TEST_F(Known, OptionsAndErrors) {
  parserun().opts.cp = 1;
  EXPECT_EQ(run({"x = 4", "y = x * 2"}), "(y = (x << 1))");
  EXPECT_EQ(run({"y = k + 1"}), "(y = 4)");   // const objects still replaced
  parserun().opts.cp = 0;
  parserun().opts.nc = 1;
  EXPECT_EQ(run({"x = 4", "y = x * 2"}), "(y = (x << 1))");
  EXPECT_EQ(run({"y = k + 1"}), "(y = (k + 1))");
  parserun().opts.nc = 0;
  // sizeof does not look at known or const values.
  EXPECT_EQ(run({"y = sizeof(k + 0)"}), "(y = 4)");
  // After any error nothing is replaced.
  parse("s + 1");
  said();
  parserun().diag.errors = 1;
  EXPECT_EQ(run({"x = 4", "y = x * 2"}), "(y = (x << 1))");
}

// str holds 'a', 'b' and the closing zero, so str[1] is 98 and str[2] is 0. An index past the end,
// such as str[5], also reads as 0.
TEST_F(Known, ConstObjectsAndStrings) {
  struct Case {
    const char *src, *tree;
  } cases[] = {
      {"k + 1", "4"},
      {"z = str[1]", "(z = 98)"},
      {"z = str[2]", "(z = 0)"},
      {"z = str[5]", "(z = 0)"},
      {"z = \"xyz\"[1]", "(z = 121)"},
      {"z = \"xyz\"[3]", "(z = 0)"},
      {"z = *\"q\"", "(z = 113)"},
  };
  for (const Case &c : cases) EXPECT_EQ(tree(parse(c.src)), c.tree) << c.src;
  EXPECT_EQ(said(), "");
}

// Whole units: initialisers read const objects and their members.
TEST(KnownUnits, ConstReplacement) {
  struct Case {
    const char *text, *args, *needle, *err;
  } cases[] = {
      {"const int k = 3; int m = k + 1;", "", "IR_INT size=4 value=4\n", ""},
      {"const int k = 3; int m = k + 1;", "-nc", "", "#error tpppc a.c:1(29) invalid initializer expression\n"},
      {"const struct { char c; int i; unsigned b:3, d:4; } cs = {1, 2, 3, 5}; int y = cs.d;", "",
       "IR_OBJECT align=2 name=#0:81\"y\"\nIR_INT size=4 value=5\n", ""},
      {"enum { E = 3 }; const int arr[3] = {1, E}; int q = arr[1] + arr[2];", "",
       "IR_OBJECT align=2 name=#0:81\"q\"\nIR_INT size=4 value=3\n", ""},
      {"const int n = 2; char a[n + 1];", "", "\"a\" space=0x0000 size=3", ""},
  };
  for (const Case &c : cases) {
    UnitRun u = compileunit(std::string(c.text) + "\n", c.args);
    EXPECT_EQ(u.err, c.err) << c.text;
    // The -nc row has an empty needle, which find locates in any string, so that row tests only
    // the error text.
    EXPECT_NE(u.records.find(c.needle), std::string::npos) << c.text << "\n" << u.records;
  }
}

}  // namespace
