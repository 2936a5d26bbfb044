// Strength reduction in loops: tpppc run on small units (-a6 -ns), read
// back with irdump; and programs with reduced loops run through the whole
// chain on the simulator, with and without -sr.
#include <gtest/gtest.h>

#include <regex>
#include <string>

#include "linktest.h"
#include "unitrun.h"

namespace {

// The records of the unit without IR_LINE, from the first IR_FUNC on.
std::string code(const std::string &records) { return functionrecords(records); }

bool has(const std::string &text, const std::string &part) { return text.find(part) != std::string::npos; }


std::string compiled(const std::string &text, const std::string &options = "-a6 -ns") {
  UnitRun r = compileunit(text + "\n", options);
  EXPECT_EQ(r.status, 0) << text << "\n" << r.err;
  return anylabel(code(r.records));
}

// A dereference of a pointer temporary: something was reduced.
bool reduced(const std::string &c) { return std::regex_search(c, std::regex(R"(\(deref [a-z]+ \(leaf ptr\(0000\) #0 -?\d+ \d+ \d\)\))")); }

// An int variable stepped by one: the index is still there.
bool stepped(const std::string &c) {
  return std::regex_search(c, std::regex(R"(\((addasg|subasg) int \(leaf int #0 -?\d+ 4 1\) \(leaf int #0 1 0 0\)\))"));
}

// The acceptance case: a[i] over ints becomes a pointer stepped by 4, and i
// goes; its final value is stored only where it is read later.
TEST(StrengthReduction, IntArrayElementBecomesAPointerSteppedByFour) {
  const std::string loop = "int a[8]; int f(void){int i, s=0; for (i = 0; i < 8; i++) s += a[i]; return s%s;}";
  std::string c = compiled(std::regex_replace(loop, std::regex("%s"), ""));
  EXPECT_TRUE(has(c, "IR_FRAME offset=-8\n")) << c;   // s alone: i has no place
  EXPECT_TRUE(has(c, "IR_EXPR tree=(assign int (leaf int #0 -8 4 1) (leaf int #0 0 0 0))\n"
                     "IR_EXPR tree=(assign ptr(0000) (leaf ptr(0000) #0 -2 4 1) (leaf ptr(0000) #0:81\"a\" 0 0 0))\n"
                     "IR_LOOP label=L mark=1 count=(leaf int #0 8 0 0)\n"
                     "IR_EXPR tree=(addasg int (leaf int #0 -8 4 1) (deref int (leaf ptr(0000) #0 -2 4 1)))\n"
                     "IR_EXPR tree=(addasg ptr(0000) (leaf ptr(0000) #0 -2 4 1) (leaf int #0 4 0 0))\n"
                     "IR_LOOP label=L mark=0\n"
                     "IR_EXPR tree=(assign int (leaf int #0 0 1 0) (leaf int #0 -8 4 1))\n"))
      << c;
  // Read after the loop: i = 8 follows it.
  c = compiled(std::regex_replace(loop, std::regex("%s"), " + i"));
  EXPECT_TRUE(has(c, "IR_LOOP label=L mark=0\nIR_EXPR tree=(assign int (leaf int #0 -12 4 1) (leaf int #0 8 0 0))\n")) << c;
  EXPECT_FALSE(stepped(c)) << c;
  // -sr keeps the index and its scaled address.
  c = compiled(std::regex_replace(loop, std::regex("%s"), ""), "-a6 -ns -sr");
  EXPECT_TRUE(has(c, "(shl int (leaf int #0 -4 4 1) (leaf int #0 2 0 0))")) << c;
  EXPECT_FALSE(reduced(c)) << c;
}

// Whether a plain index is worth a temporary, and whether the index goes,
// is read off the weighted use counts: the same decisions at depth 1 and
// inside another loop at depth 2.
TEST(StrengthReduction, DecisionsAtDepthsOneAndTwo) {
  struct Case {
    const char *before, *body;
    bool reduces, keepsindex;
  } cases[] = {
      {"", "s += c[i];", true, false},                         // one byte read: the index goes
      {"", "s += c[i] + c[i + 1];", true, false},              // two, the second at +1
      {"", "s += c[i] + c[i + 1] + c[i + 2];", true, false},   // three: always worth it
      {"", "s += c[i] + i;", false, true},                     // i read besides: bytes stay indexed
      {"s += i; ", "s += c[i];", false, true},                 // ... also when read before the loop
      {"", "s += a[i];", true, false},                         // a scaled index: always reduced
      {"", "s += a[i] * i;", true, true},                      // ... the index stays for its other read
      {"", "s += a[i + k] + a[i];", true, false},              // an invariant in the index: two temporaries
  };
  for (int depth : {1, 2}) {
    for (const Case &c : cases) {
      std::string loop = std::string(c.before) + "for (i = 0; i < 8; i++) " + c.body;
      // The outer loop steps by 2: it is no counted loop and has no index.
      if (depth == 2) loop = "for (j = 0; j < 9; j += 2) { " + loop + " }";
      std::string out = compiled("int a[12]; char c[12]; int f(int k){int i, j, s = 0; " + loop + " return s;}");
      EXPECT_EQ(reduced(out), c.reduces) << "depth " << depth << ": " << loop << "\n" << out;
      EXPECT_EQ(stepped(out), c.keepsindex) << "depth " << depth << ": " << loop << "\n" << out;
    }
  }
}

// Up to a steady limit n the loop runs only when n > 0: the temporary is
// set inside that test, and a dropped index gets 0 before it and n after
// the loop, each store kept only when i is read later.
TEST(StrengthReduction, LoopUpToASteadyLimit) {
  std::string c = compiled("int a[8]; int f(int n){int i, s=0; for (i = 0; i < n; i++) s += a[i]; return s + i;}");
  EXPECT_TRUE(has(c, "IR_EXPR tree=(assign int (leaf int #0 -12 4 1) (leaf int #0 0 0 0))\n"
                     "IR_JUMPIF rel=le label=L left=(leaf int #0 0 3 1) right=(leaf int #0 0 0 0)\n"
                     "IR_EXPR tree=(assign ptr(0000) (leaf ptr(0000) #0 -2 4 1) (leaf ptr(0000) #0:81\"a\" 0 0 0))\n"
                     "IR_LOOP label=L mark=1 count=(leaf int #0 0 3 1)\n"
                     "IR_EXPR tree=(addasg int (leaf int #0 -8 4 1) (deref int (leaf ptr(0000) #0 -2 4 1)))\n"
                     "IR_EXPR tree=(addasg ptr(0000) (leaf ptr(0000) #0 -2 4 1) (leaf int #0 4 0 0))\n"
                     "IR_LOOP label=L mark=0\n"
                     "IR_EXPR tree=(assign int (leaf int #0 -12 4 1) (leaf int #0 0 3 1))\n"
                     "IR_LABEL label=L line=0\n"))
      << c;
  c = compiled("int a[8]; int f(int n){int i, s=0; for (i = 0; i < n; i++) s += a[i]; return s;}");
  EXPECT_TRUE(has(c, "IR_FRAME offset=-8\n")) << c;
  EXPECT_FALSE(has(c, "(leaf int #0 -12 4 1)")) << c;
}

// The limit n of a loop that became counted is read before it, no longer
// on every trip: its use count drops by 2D and v, read three times at the
// outer level, now ranks before it (locals are placed most used first).
TEST(StrengthReduction, TripCountLimitLosesItsTestReads) {
  std::string c = compiled("int a[8]; int f(int k){int i, n, v, s = 0; n = k; v = k; "
                           "for (i = 0; i < n; i++) s += a[i]; return s + v + v;}",
                           "-a6 -ns -sr");
  EXPECT_TRUE(has(c, "IR_EXPR tree=(assign int (leaf int #0 -16 4 1) (leaf int #0 0 3 1))\n"
                     "IR_EXPR tree=(assign int (leaf int #0 -12 4 1) (leaf int #0 0 3 1))\n"
                     "IR_EXPR tree=(assign int (leaf int #0 -4 4 1) (leaf int #0 0 0 0))\n"
                     "IR_JUMPIF rel=le label=L left=(leaf int #0 -16 4 1) right=(leaf int #0 0 0 0)\n"))
      << c;
}

// Nested loops: the outer index's address steps by a row in the outer loop
// and seeds the inner temporary. With no usable base only the index part is
// reduced, and a test against a constant moves to that temporary.
TEST(StrengthReduction, RowsOfNestedLoopsAndIndexPartsAlone) {
  std::string c = compiled("int m[4][5]; int f(void){int i, j, s = 0; "
                           "for (j = 0; j < 4; j++) for (i = 0; i < 5; i++) s += m[j][i]; return s;}");
  EXPECT_TRUE(has(c, "(assign ptr(0000) (leaf ptr(0000) #0 -4 4 1) (leaf ptr(0000) #0:81\"m\" 0 0 0))")) << c;
  EXPECT_TRUE(has(c, "IR_EXPR tree=(assign ptr(0000) (leaf ptr(0000) #0 -2 4 1) (leaf ptr(0000) #0 -4 4 1))\n"
                     "IR_LOOP label=L mark=1 count=(leaf int #0 5 0 0)\n")) << c;
  EXPECT_TRUE(has(c, "(addasg ptr(0000) (leaf ptr(0000) #0 -4 4 1) (leaf int #0 20 0 0))")) << c;
  EXPECT_TRUE(has(c, "IR_JUMPIF rel=lt label=L left=(leaf int #0 -8 4 1) right=(leaf int #0 4 0 0)")) << c;

  c = compiled("int *g(void); int f(void){int i, s = 0; for (i = 0; i < 8; i++) s += g()[i]; return s;}");
  EXPECT_TRUE(has(c, "IR_EXPR tree=(assign int (leaf int #0 -4 4 1) (leaf int #0 0 0 0))\n"
                     "IR_LABEL label=L line=1 flag=0\n"
                     "IR_EXPR tree=(addasg int (leaf int #0 -8 4 1) (deref int (add ptr(0000) (call0 ptr(0000) "
                     "(leaf ptr@0800(0800) #0:84\"g\" 0 0 1)) (leaf int #0 -4 4 1))))\n"
                     "IR_EXPR tree=(addasg int (leaf int #0 -4 4 1) (leaf int #0 4 0 0))\n"
                     "IR_JUMPIF rel=lt label=L left=(leaf int #0 -4 4 1) right=(leaf int #0 32 0 0)\n"))
      << c;
}

// The test moves to the scaled temporary only where both agree on every
// trip: no wrap of the temporary, the index's signedness, != towards the limit.
TEST(StrengthReduction, TestMovesOnlyWhereTheScaledTemporaryAgrees) {
  struct Case {
    const char *decl, *loop, *test;
  } cases[] = {
      {"int i", "i = -4; i < 8; i++", "rel=lt label=L left=(leaf int #0 -4 4 1) right=(leaf int #0 32 0 0)"},
      {"int i", "i = 3; i <= 9; i++", "rel=le label=L left=(leaf int #0 -4 4 1) right=(leaf int #0 36 0 0)"},
      {"unsigned i", "i = 0; i < 0xFFFFFFFF; i++", "rel=lt label=L left=(leaf uint #0 -8 4 1) right=(leaf uint #0 -1 0 0)"},
      {"int i", "i = 10; i != 8; i++", "rel=ne label=L left=(leaf int #0 -8 4 1) right=(leaf int #0 8 0 0)"},
      {"int i", "i = 0; i < 0x30000000; i++", "rel=lt label=L left=(leaf int #0 -8 4 1) right=(leaf int #0 805306368 0 0)"},
  };
  for (const Case &k : cases) {
    std::string c = compiled(std::string("int *g(void); int f(void){") + k.decl + "; int s = 0; for (" + k.loop +
                             ") s += g()[i]; return s;}");
    EXPECT_TRUE(has(c, std::string("IR_JUMPIF ") + k.test + "\n")) << k.loop << "\n" << c;
  }
}

// Loops the reduction leaves as they are: the output equals the one with -sr.
TEST(StrengthReduction, LoopsLeftAlone) {
  const char *units[] = {
      "int a[8]; int f(void){int i, s=0, *p = &i; for (i = 0; i < 8; i++) s += a[i] + *p; return s;}",
      "int a[8]; int f(void){char i; int s=0; for (i = 0; i < 8; i++) s += a[i]; return s;}",
      "int a[8]; int f(void){int i, s=0; for (i = 0; i < 8; i++) { s += a[i]; i += 0; } return s;}",
      "int a[8]; int f(int c){int i, s=0; if (c) goto in; for (i = 0; i < 8; i++) { in: s += a[i]; } return s;}",
      "#pragma unroll 64\nint a[8]; int f(void){int i, s=0; for (i = 0; i < 8; i++) s += a[i]; return s;}",
      "int a[8]; int f(void){int i, s=0; for (i = 0; i < 8; i++) s += a[2 * i - i]; return s;}",
      // The added part changes in the loop, or may change behind it.
      "int a[8]; int f(int k){int i, s=0; for (i = 0; i < 4; i++) { s += a[i + k]; k = s & 3; } return s;}",
      "int a[8], k; int f(void){int i, s=0; for (i = 0; i < 4; i++) s += a[i + k]; return s;}",
  };
  for (const char *u : units) {
    std::string with = compiled(u), without = compiled(u, "-a6 -ns -sr");
    EXPECT_EQ(with, without) << u;
  }
}

// ---------------------------------------------------------------- on the simulator

const char *kProgram =
    "struct P { int x; short y; char z; };\n"
    "int a[16]; char c[16]; struct P st[6]; int m[4][5];\n"
    "int f(int n) {\n"
    "  int i, j, s = 0, k = 2, *p = a;\n"
    "  for (i = 0; i < 16; i++) a[i] = i * 3 + 1;\n"
    "  for (i = 0; i < 16; i++) c[i] = (char)(i + 5);\n"
    "  for (i = 0; i < 6; i++) { st[i].x = i; st[i].y = (short)(2 * i); st[i].z = (char)(3 * i); }\n"
    "  for (i = 0; i < 8; i++) s += a[i + 1] * a[i] + a[i + k];\n"
    "  for (i = 0; i < 15; i++) s += c[i] + c[i + 1];\n"
    "  for (i = 0; i < 6; i++) s += st[i].y + st[i].z - st[i].x;\n"
    "  for (i = 0; i < 7; i++) s += p[2 * i + 1];\n"
    "  for (i = 15; i >= 0; i--) s += p[i] ^ i;\n"
    "  for (i = 0; i < 8; i++) { if (a[i] > 12) break; s += a[i]; }\n"
    "  s += i;\n"
    "  for (j = 0; j < 4; j++) for (i = 0; i < 5; i++) m[j][i] = i + j * 7;\n"
    "  for (j = 0; j < 4; j++) for (i = 0; i < 5; i++) s += m[j][i] * (j + 1);\n"
    "  s += i * 100 + j;\n"
    "  for (i = 0; i < n; i++) s += c[i] * 2;\n"
    "  s += i;\n"
    "  return s;\n"
    "}\n";

// The address constants of a unit are read relative to their section (the
// generator's la r2,L / lwz rD,L(r2)), which therefore lies at 0: one
// function with constants per linked program.
const char *kSteadyLimit =
    "int a[16];\n"
    "int g(int n) {\n"
    "  int i, j, s = 0;\n"
    "  for (j = 0; j < 16; j++) a[j] = j + 1;\n"
    "  for (i = 0; i < n; i++) s += a[i];\n"
    "  return s * 100 + i;\n"
    "}\n";

// Loops that are the body of another statement: the index's final value
// stays with the inner loop (i = 8 of a dropped index, k = 10 of a counted
// loop that never reads its index).
const char *kNested =
    "int a[16];\n"
    "int h(int n) {\n"
    "  int i, j, k, s = 0, t = 0;\n"
    "  for (j = 0; j < 16; j++) a[j] = j;\n"
    "  for (j = 0; j < n; j += 2) for (i = 0; i < 8; i++) s += a[i];\n"
    "  for (j = 0; j < n; j += 2) for (k = 0; k <= 9; k++) t += 2;\n"
    "  return s * 100 + i * 10 + k + t * 1000;\n"
    "}\n";

// The results as the host computes them.
struct Expect {
  const char *unit, *fn;
  int n;
  uint32_t r3;
};
const Expect kResults[] = {{kProgram, "f", 10, 0x10D3},    {kProgram, "f", 0, 0x100B},   {kProgram, "f", -3, 0x100B},
                           {kSteadyLimit, "g", 10, 0x1586}, {kSteadyLimit, "g", 1, 0x65}, {kSteadyLimit, "g", 0, 0},
                           {kSteadyLimit, "g", -3, 0},      {kNested, "h", 10, 0x1BDAA},  {kNested, "h", 1, 0x596A}};

std::string runto(const testkit::TempDir &d, const std::string &cmd) {
  testkit::RunResult r = testkit::run("cd " + testkit::quote(d.path()) + " && " + cmd);
  EXPECT_EQ(r.status, 0) << cmd << "\n" << r.out << r.err;
  return r.out;
}

TEST(StrengthReduction, ReducedLoopsComputeTheSameOnTheSimulator) {
  testkit::TempDir d;
  std::string bin = testkit::bindir() + "/", tool = testkit::tooldir() + "/";
  for (const char *parser : {"", "-sr"})
    for (const Expect &e : kResults) {
      testkit::writefile(d.file("p.c"), e.unit);
      runto(d, bin + "tpppc " + parser + " -o p.ir p.c");
      std::string records = runto(d, tool + "irdump p.ir");
      EXPECT_EQ(reduced(records), !*parser) << parser;
      runto(d, bin + "tgppc -o p.s p.ir && " + bin + "toppc -o p2.s p.s && " + bin + "tappc -o p.o p2.s");
      testkit::writefile(d.file("start.s"), std::string(" xref _") + e.fn + "\n li r3," + std::to_string(e.n) +
                                                "\n bl _" + e.fn + "\n dc.l 0\n");
      runto(d, bin + "tappc -o start.o start.s");
      runto(d, bin + "tlppc -o p.out -b .sconst=0 -b .text=0x400 -booke start.o p.o");
      std::string dump = runto(d, tool + "odump -n p.out");
      size_t at = dump.find("symbol __vle__ value=");
      ASSERT_NE(at, std::string::npos) << dump;
      testkit::writefile(d.file("p.img"), linktest::rawimage(testkit::readfile(d.file("p.out"))));
      std::string out = runto(d, tool + "isaprobe run -v 0x" + dump.substr(at + 21, 8) + " p.img r1=0x8000 pc=0x400");
      char want[32];
      snprintf(want, sizeof want, "r3=%08x\n", e.r3);
      EXPECT_TRUE(has(out, want)) << e.fn << "(" << e.n << ") " << parser << "\n" << out;
    }
}

}  // namespace
