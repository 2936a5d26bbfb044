// Inline expansion and counted loops in the intermediate file: tpppc run
// on small units (-a6 -ns, -sr where it keeps the trees put), read back
// with irdump.
#include <gtest/gtest.h>

#include <regex>
#include <string>

#include "unitrun.h"

namespace {

// The records of the unit without IR_LINE, from the first IR_FUNC on.
std::string code(const std::string &records) { return functionrecords(records); }

bool has(const std::string &text, const std::string &part) { return text.find(part) != std::string::npos; }


const char *kSquare = "inline int sq(int x){return x*x;}\n";

TEST(InlineExpansion, BodyReplacesTheCallAndSqIsNeverWritten) {
  UnitRun r = compileunit(std::string(kSquare) + "int g(int y){return sq(y);}\n", "-c99 -a6 -ns");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_FALSE(has(r.records, "\"sq\"")) << r.records;
  EXPECT_EQ(code(r.records),
            "IR_FUNC name=#0:84\"g\" space=0x0800 size=0\n"
            "IR_FUNCLINES first=2 last=2\n"
            "IR_ARG type=int offset=0 kind=0\n"
            "IR_ARGAREA size=4\n"
            "IR_FRAME offset=-8\n"
            "IR_REGS int=0x0003ffff float=0x00000000 calls=0\n"
            "IR_EXPR tree=(assign int (leaf int #0 -8 4 1) (leaf int #0 0 3 1))\n"
            "IR_EXPR tree=(assign int (leaf int #0 -4 4 1) (mul int (leaf int #0 -8 4 1) (leaf int #0 -8 4 1)))\n"
            "IR_JUMP label=3\n"
            "IR_LABEL label=3 line=1 flag=0\n"
            "IR_EXPR tree=(assign int (leaf int #0 0 1 0) (leaf int #0 -4 4 1))\n"
            "IR_RETURN\n"
            "IR_ENDFUNC\n"
            "IR_PUBLIC name=#0:84\"g\" space=0x0800 size=0\n");
}

// Where the result goes: straight to an assigned variable, to a temporary
// inside a larger expression, and through an if under &&.
TEST(InlineExpansion, ResultTargets) {
  UnitRun r = compileunit(std::string(kSquare) +
                              "int h(int a){int x; x = sq(a); return x;}\n"
                              "int k(int a, int y){return y + sq(a);}\n"
                              "int m(int a, int c){return c && sq(a);}\n",
                          "-c99 -a6 -ns");
  ASSERT_EQ(r.status, 0) << r.err;
  std::string c = anylabel(code(r.records));
  // h: x (-4) receives x*x of the bound parameter (-8), then is returned.
  EXPECT_TRUE(has(c, "IR_EXPR tree=(assign int (leaf int #0 -4 4 1) (mul int (leaf int #0 -8 4 1) (leaf int #0 -8 4 1)))\n"
                     "IR_JUMP label=L\nIR_LABEL label=L line=1 flag=0\n"
                     "IR_EXPR tree=(assign int (leaf int #0 0 1 0) (leaf int #0 -4 4 1))\n"))
      << c;
  // k: the temporary (-4) is added to y.
  EXPECT_TRUE(has(c, "(assign int (leaf int #0 0 1 0) (add int (leaf int #0 -4 4 1) (leaf int #0 4 3 1)))")) << c;
  // m: if c the int temporary (-8) takes sq(a) != 0, else 0; the value tests it.
  EXPECT_TRUE(has(c, "IR_JUMPIF rel=eq label=L left=(leaf int #0 4 3 1) right=(leaf int #0 0 0 0)\n")) << c;
  EXPECT_TRUE(has(c, "(assign int (leaf int #0 -8 4 1) (ne int (leaf int #0 -4 4 1) (leaf int #0 0 0 0)))")) << c;
  EXPECT_TRUE(has(c, "IR_LABEL label=L line=4 flag=0\nIR_EXPR tree=(assign int (leaf int #0 -8 4 1) (leaf int #0 0 0 0))\n"))
      << c;
  EXPECT_TRUE(has(c, "(assign int (leaf int #0 0 1 0) (ne int (leaf int #0 -8 4 1) (leaf int #0 0 0 0)))")) << c;
}

// @inline without -c99; a constant argument takes its parameter's place;
// two calls in one statement get two end labels; a loop test expands too.
TEST(InlineExpansion, ConstantArgumentsTwoCallsAndLoopTests) {
  UnitRun r = compileunit("void g(int); @inline int f(int a){return a+1;}\n"
                          "void h(void){ g(f(3)); }\n"
                          "int t(int y){ return f(y) + f(y); }\n"
                          "int w(int y){ while (f(y) < 100) y++; return y; }\n",
                          "-a6 -ns");
  ASSERT_EQ(r.status, 0) << r.err;
  std::string c = code(r.records);
  EXPECT_TRUE(has(c, "IR_EXPR tree=(assign int (leaf int #0 -4 4 1) (leaf int #0 4 0 0))\nIR_JUMP label=3\n")) << c;
  EXPECT_TRUE(has(c, "(call uchar (leaf ptr@0800(0800) #0:84\"g\" 0 0 1) (leaf int #0 -4 4 1))")) << c;
  EXPECT_TRUE(has(c, "IR_LABEL label=5 ") && has(c, "IR_LABEL label=7 ")) << c;
  EXPECT_TRUE(has(c, "IR_JUMPIF rel=lt label=")) << c;
  EXPECT_FALSE(has(c, "#0:84\"f\"")) << c;
}

TEST(InlineExpansion, Messages) {
  struct Case {
    const char *text, *options, *message;
  } cases[] = {
      {"inline int f(int x){return f(x-1);} int g(int y){return f(y);}", "-c99", "invalid recursive inline function"},
      {"inline int f(); int f(){return 1;}", "-c99", "missing prototype for inline function f"},
      {"inline int f(int a, ...){return a;}", "-c99", "invalid prototype for inline function f"},
      {"inline int f(int a); int h(void){return f(2);} inline int f(int a){return a;}", "-c99",
       "usage conflict for inline function f"},
      {"inline int f(int a){static int s; return a+s;}", "-c99", "invalid static s in inline function"},
      {"inline int f(int a){return a;} int x = f(2);", "-c99", "invalid inline function usage"},
      {"#pragma unroll x\nint v;", "", "bad #pragma unroll directive"},
  };
  for (const Case &c : cases) {
    UnitRun r = compileunit(std::string(c.text) + "\n", std::string(c.options) + " -a6 -ns");
    EXPECT_NE(r.status, 0) << c.text;
    EXPECT_TRUE(has(r.err, c.message)) << c.text << "\n" << r.err;
  }
}

// A parameter read once may take its argument's place, but not a global's
// that the body changes before that read: the global is copied first. An
// argument of the caller, which the body cannot reach, still stands in.
TEST(InlineExpansion, AGlobalArgumentIsReadBeforeTheBodyRuns) {
  UnitRun r = compileunit("int g; void h(void);\n@inline int f(int n) { h(); return n; }\n"
                          "@inline int e(int n) { g = 5; return n; }\n"
                          "int k(void) { return e(g); }\nint m(int y) { return f(y); }\n",
                          "-a6 -ns");
  ASSERT_EQ(r.status, 0) << r.err;
  std::string c = code(r.records);
  EXPECT_TRUE(has(c, "IR_EXPR tree=(assign int (leaf int #0 -8 4 1) (leaf int #0:81\"g\" 0 0 1))\n"
                     "IR_EXPR tree=(assign int (leaf int #0:81\"g\" 0 0 1) (leaf int #0 5 0 0))\n"
                     "IR_EXPR tree=(assign int (leaf int #0 -4 4 1) (leaf int #0 -8 4 1))\n"))
      << c;
  EXPECT_TRUE(has(c, "IR_EXPR tree=(call0 uchar (leaf ptr@0800(0800) #0:84\"h\" 0 0 1))\n"
                     "IR_EXPR tree=(assign int (leaf int #0 -4 4 1) (leaf int #0 0 3 1))\n"))
      << c;
}

TEST(InlineExpansion, StrlenOfALiteralIsItsLength) {
  UnitRun r = compileunit("@inline unsigned strlen(const char *);\n"
                          "int n = strlen(\"abcd\");\n"
                          "int g(void){return strlen(\"abc\") + strlen(\"a\\0bc\");}\n",
                          "-a6 -ns");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(has(r.records, "IR_INT size=4 value=4\n")) << r.records;
  EXPECT_TRUE(has(r.records, "(add int (leaf uint #0 3 0 0) (leaf uint #0 1 0 0))")) << r.records;
}

// ---------------------------------------------------------------- counted loops

TEST(CountedLoops, ConversionTable) {
  struct Case {
    const char *text;
    std::string want;   // a run of records the output must hold
    std::string absent;
  } cases[] = {
      // Eight trips: a hardware loop around the body and the increment.
      {"int a[8]; int f(void){int i, s=0; for (i = 0; i < 8; i++) s += a[i]; return s;}",
       "IR_LOOP label=L mark=1 count=(leaf int #0 8 0 0)\n"
       "IR_EXPR tree=(addasg int (leaf int #0 -8 4 1) (deref int (add ptr(0000) (leaf ptr(0000) #0:81\"a\" 0 0 0) "
       "(shl int (leaf int #0 -4 4 1) (leaf int #0 2 0 0)))))\n"
       "IR_EXPR tree=(addasg int (leaf int #0 -4 4 1) (leaf int #0 1 0 0))\n"
       "IR_LOOP label=L mark=0\n",
       "IR_JUMPIF"},
      // One trip: the body once with i bound to 0.
      {"int a[8]; int f(void){int i, s=0; for (i = 0; i < 1; i++) s += a[i]; return s;}",
       "(shl int (leaf int #0 0 0 0) (leaf int #0 2 0 0))", "IR_LOOP"},
      // A call, or an assignment of the index, keeps the for loop.
      {"int g(int); int f(void){int i, s=0; for (i = 0; i < 8; i++) s += g(i); return s;}", "IR_JUMPIF rel=lt",
       "IR_LOOP"},
      {"int f(void){int i, s=0; for (i = 0; i < 8; i++) { s += i; i += 0; } return s;}", "IR_JUMPIF rel=lt",
       "IR_LOOP"},
      // The body does not read i: start and increment go, i = 10 after the loop.
      {"int f(void){int i, s=0; for (i = 0; i <= 9; i++) s += 2; return s + i;}",
       "IR_LOOP label=L mark=1 count=(leaf int #0 10 0 0)\n"
       "IR_EXPR tree=(addasg int (leaf int #0 -4 4 1) (leaf int #0 2 0 0))\n"
       "IR_LOOP label=L mark=0\n"
       "IR_EXPR tree=(assign int (leaf int #0 -8 4 1) (leaf int #0 10 0 0))\n",
       "(leaf int #0 1 0 0)"},
      // ... and no store at all when nothing reads i later.
      {"int f(void){int i, s=0; for (i = 0; i <= 9; i++) s += 2; return s;}", "IR_LOOP label=L mark=0\nIR_EXPR tree=(assign int (leaf int #0 0 1 0)",
       "(leaf int #0 10 0 0))"},
      // A test false at entry: no loop, the body goes.
      {"int f(void){int i, s=0; for (i = 10; i < 5; i++) s += 2; return s;}",
       "IR_EXPR tree=(assign int (leaf int #0 -4 4 1) (leaf int #0 10 0 0))\n", "IR_LOOP"},
      // A limit no one changes in the loop: n trips, only when n > 0; i keeps
      // its start and increment.
      {"int a[8]; int f(int n){int i, s=0; for (i = 0; i < n; i++) s += a[i]; return s;}",
       "IR_EXPR tree=(assign int (leaf int #0 -4 4 1) (leaf int #0 0 0 0))\n"
       "IR_JUMPIF rel=le label=L left=(leaf int #0 0 3 1) right=(leaf int #0 0 0 0)\n"
       "IR_LOOP label=L mark=1 count=(leaf int #0 0 3 1)\n",
       "IR_JUMPIF rel=lt"},
      // A global limit counts as well while nothing stores through a
      // pointer in the loop; a[i] = 0 might change n.
      {"int a[8]; int n; int f(void){int i, s=0; for (i = 0; i < n; i++) s += a[i]; return s;}",
       "IR_LOOP label=L mark=1 count=(leaf int #0:81\"n\" 0 0 1)\n", "IR_JUMPIF rel=lt"},
      {"int a[8]; int n; void f(void){int i; for (i = 0; i < n; i++) a[i] = 0;}", "IR_JUMPIF rel=lt", "IR_LOOP"},
      // Counting down.
      {"int a[8]; int f(void){int i, s=0; for (i = 7; i >= 0; i--) s += a[i]; return s;}",
       "IR_LOOP label=L mark=1 count=(leaf int #0 8 0 0)\n", "IR_JUMPIF"},
  };
  for (const Case &c : cases) {
    UnitRun r = compileunit(std::string(c.text) + "\n", "-a6 -ns -sr");
    ASSERT_EQ(r.status, 0) << c.text << "\n" << r.err;
    std::string out = anylabel(code(r.records));
    EXPECT_TRUE(has(out, c.want)) << c.text << "\n" << out;
    EXPECT_FALSE(has(out, c.absent)) << c.text << "\n" << out;
  }
}

// The unroll count bounds trips times operators (s += a[i] counts three);
// the copies bind the index.
TEST(CountedLoops, FullUnrollingFollowsThePragma) {
  auto unit = [](int trips) {
    return "#pragma unroll 64\nint a[32]; int f(void){int i, s=0; for (i = 0; i < " + std::to_string(trips) +
           "; i++) s += a[i]; return s + i;}\n";
  };
  UnitRun r21 = compileunit(unit(21), "-a6 -ns -sr");
  ASSERT_EQ(r21.status, 0) << r21.err;
  std::string c21 = code(r21.records);
  EXPECT_FALSE(has(c21, "IR_LOOP")) << c21;
  EXPECT_TRUE(has(c21, "(shl int (leaf int #0 20 0 0) (leaf int #0 2 0 0))")) << c21;
  EXPECT_TRUE(has(c21, "IR_EXPR tree=(assign int (leaf int #0 -4 4 1) (leaf int #0 21 0 0))\n")) << c21;
  UnitRun r22 = compileunit(unit(22), "-a6 -ns -sr");
  ASSERT_EQ(r22.status, 0) << r22.err;
  EXPECT_TRUE(has(code(r22.records), "IR_LOOP label=3 mark=1 count=(leaf int #0 22 0 0)")) << r22.records;
  // A break would leave every copy: the loop stays a counted loop.
  UnitRun rb = compileunit("#pragma unroll 64\nint f(int c){int i, s=0; for (i = 0; i < 3; i++) { if (c) break; s += 1; } return s;}\n",
                           "-a6 -ns -sr");
  ASSERT_EQ(rb.status, 0) << rb.err;
  EXPECT_TRUE(has(code(rb.records), "IR_LOOP label=3 mark=1 count=(leaf int #0 3 0 0)")) << rb.records;
}

}  // namespace
