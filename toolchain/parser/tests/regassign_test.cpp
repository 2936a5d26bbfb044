// Register assignment and flow analysis of locals, seen in the intermediate
// file: tpppc on small units, read back with irdump.
#include <gtest/gtest.h>

#include <string>

#include "unitrun.h"

namespace {

bool has(const std::string &text, const std::string &part) { return text.find(part) != std::string::npos; }

struct Case {
  const char *text, *options;
  const char *present, *absent;   // either may be null
};

TEST(RegisterAssignment, RegistersAndFrame) {
  const Case cases[] = {
      // A local read five times without calls: register 1, memory byte 0.
      {"int f(int a){int x; x = a*3; return x+x+x+x+x;}", "",
       "IR_REGS int=0x0003fff", "-4 4 1"},
      {"double g; double d(void){double y; y = g; return y*y;}", "", "(leaf double #0 0 6 0)", nullptr},
      {"double g; double d(void){double y; y = g; return y*y;}", "-fr", "(leaf double #0 0 23 0)", nullptr},
      // An argument read once in a function without calls is copied at entry.
      {"int g(int a){return a+1;}", "",
       "IR_ARG type=int offset=0 kind=5\nIR_ARGAREA size=4\nIR_REGS int=0x0003fffe float=0x00000000 calls=0\n"
       "IR_LINE line=1\nIR_EXPR tree=(assign int (leaf int #0 0 5 0) (leaf int #0 0 3 1))",
       nullptr},
      // -a2: autos stay in the frame, a declared register local gets one (-ns: x would
      // otherwise take over the place of a, dead once x is set).
      {"int f(int a){int x; x = a*3; return x+x+x+x+x;}", "-a2 -ns", "(leaf int #0 -4 4 1)", "kind=5"},
      {"int f(int a){register int x; x = a*3; return x+x+x+x+x;}", "-a2 -ns", "(leaf int #0 0 5 0)", "4 1)"},
      // A local whose address is taken stays in the frame.
      {"int h(int*); int f(void){int x; x = 1; h(&x); return x+x+x+x+x;}", "", "(leaf int #0 -4 4 1)", nullptr},
  };
  for (const Case &c : cases) {
    UnitRun r = compileunit(std::string(c.text) + "\n", c.options);
    EXPECT_EQ(r.status, 0) << r.err;
    if (c.present) {
      EXPECT_TRUE(has(r.records, c.present)) << c.text << "\n" << r.records;
    }
    if (c.absent) {
      EXPECT_FALSE(has(r.records, c.absent)) << c.text << "\n" << r.records;
    }
  }
}

TEST(RegisterAssignment, SiblingBlocksReuseARegister) {
  UnitRun r = compileunit("int f(int a){ if (a) { int x; x = a*2; return x+x; } else { int y; y = a*5; return y-y*y; } }\n", "-ns");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(has(r.records, "(leaf int #0 0 6 0) (mul")) << r.records;
  EXPECT_FALSE(has(r.records, " 7 0)")) << r.records;
}

TEST(RegisterAssignment, AddressTemporaries) {
  auto unit = [](int reads, bool tail) {
    std::string sum = "arr[1]";
    for (int i = 2; i <= reads; i++) sum += "+arr[" + std::to_string(i) + "]";
    std::string text = "int h(void); static int arr[10]; int k(void){ int s; " +
                       std::string(tail ? "s = " : "h(); s = ") + sum + "; " + (tail ? "return h();" : "return s;") + "}\n";
    return text;
  };
  UnitRun six = compileunit(unit(6, false));
  EXPECT_TRUE(has(six.records, "IR_EXPR tree=(assign ptr(0000) (leaf ptr(0000) #0 0 5 0) (leaf ptr(0000) #"))
      << six.records;
  EXPECT_TRUE(has(six.records, "(deref int (leaf ptr(0000) #0 4 5 0))")) << six.records;
  EXPECT_FALSE(has(compileunit(unit(5, false)).records, "ptr(0000) #0 0 5 0"));
  EXPECT_FALSE(has(compileunit(unit(6, false), "-a4").records, "ptr(0000) #0 0 5 0"));
  EXPECT_FALSE(has(compileunit(unit(6, true)).records, "ptr(0000) #0 0 5 0"));
}

TEST(FlowAnalysis, UsedBeforeSet) {
  UnitRun r = compileunit("int h(void);\nint u(int p){\n int x;\n if (h()) x = p;\n return x;\n}\n"
                          "int v(int p){\n int y;\n if (h()) y = 1; else y = 2;\n return y + p;\n}\n",
                          "-w 7");
  EXPECT_TRUE(has(r.err, "a.c:3(6) x used before set")) << r.err;
  EXPECT_FALSE(has(r.err, " y used")) << r.err;
  EXPECT_FALSE(has(r.err, " p used")) << r.err;
  EXPECT_FALSE(has(compileunit("int h(void);\nint u(int p){\n int x;\n if (h()) x = p;\n return x;\n}\n", "-w 7 -ns").err,
                   "used before set"));
}

TEST(FlowAnalysis, DeadStoresSharingAndTailCalls) {
  const char *text =
      "int h(void);\n"
      "int z(void){ int a; int b; a = h(); h(); b = h(); h(); h(); return b; }\n"
      "int v(void){ int a; int b; a = h(); h(); b = a; h(); return b + 1; }\n"
      "int q(int p){ int a; short s; a = h(); s = a; h(); return s + a; }\n"
      "void t(void){ h(); }\n";
  UnitRun r = compileunit(text, "-a2");
  EXPECT_EQ(r.status, 0) << r.err;
  // The dead store keeps its call.
  EXPECT_TRUE(has(r.records, "(comma int (leaf int #0 -8 4 1) (call0 int")) << r.records;
  // a and b of v share one place; the int and the short of q do not.
  EXPECT_TRUE(has(r.records, "(assign int (leaf int #0 -4 4 1) (leaf int #0 -4 4 1))")) << r.records;
  EXPECT_TRUE(has(r.records, "(leaf short #0 -6 4 1)")) << r.records;
  // A call followed only by the return is a tail call.
  EXPECT_TRUE(has(r.records, "IR_REGS int=0x0003ffff float=0x00000000 calls=0\nIR_LINE line=5\n"
                             "IR_EXPR tree=(call0 int@8000")) << r.records;
  UnitRun ns = compileunit(text, "-a2 -ns");
  EXPECT_FALSE(has(ns.records, "(comma int")) << ns.records;
  EXPECT_FALSE(has(ns.records, "call0 int@8000")) << ns.records;
}

}  // namespace

namespace {

// n int locals v0.. set from the argument and all read at the end.
std::string manylocals(int n, const std::string &first, const std::string &inner) {
  std::string decl, set, sum = "a";
  for (int i = 0; i < n; i++) {
    std::string v = "v" + std::to_string(i);
    decl += " int " + v + ";";
    set += " " + v + " = a + " + std::to_string(i) + ";";
    sum += " + " + v;
  }
  return "int f(int a){" + first + decl + set + inner + " return " + sum + ";}\n";
}

int count(const std::string &text, const std::string &part) {
  int n = 0;
  for (size_t at = 0; (at = text.find(part, at)) != std::string::npos; at += part.size()) n++;
  return n;
}

TEST(RegisterAssignment, InnerBlockReservation) {
  // The argument and 17 locals of the outer block want 18 registers; a more
  // used local of an inner block keeps one back (the lowest: register 2).
  std::string text = "int g;\n" + manylocals(17, "", " { int y; y = a * 7; y = y + y + y + y + y + y + y; g = y; }");
  UnitRun r = compileunit(text);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(has(r.records, "(leaf int #0 0 6 0) (mul")) << r.records;
  EXPECT_EQ(count(r.records, "(leaf int #0 -4 4 1)"), 2) << r.records;   // set and read once
  UnitRun ns = compileunit(text, "-ns");
  EXPECT_TRUE(has(ns.records, "(leaf int #0 -4 4 1) (mul")) << ns.records;
}

TEST(FlowAnalysis, TheThirtyThirdLocal) {
  // u is the 33rd eligible local: tracked (and reported) only when used
  // more often than the least used of the 32 before it.
  // Each v is used twice.
  for (int reads : {2, 3}) {
    std::string use = reads == 2 ? " a = u + u;" : " a = u + u + u;";
    UnitRun r = compileunit(manylocals(32, " int u;", use), "-w 7");
    EXPECT_EQ(has(r.err, "u used before set"), reads == 3) << r.err;
  }
}

}  // namespace
