// Loops the parser rewrites, compiled through the whole chain, linked after
// a start file and run on the simulator: each must compute what the C
// source says. Skipped while a tool of the chain is not built.
#include <gtest/gtest.h>

#include <string>

#include "linktest.h"
#include "testkit.h"

namespace {

using testkit::run;

// Calls t(10) and stops on the word 0, which is no instruction.
const char *kStart =
    " xref _t\n"
    " li r3,10\n"
    " bl _t\n"
    " dc.l 0\n";

bool chainbuilt() {
  for (const char *t : {"tqppc", "tpppc", "tgppc", "tappc", "tlppc"})
    if (!testkit::exists(testkit::bindir() + "/" + t)) return false;
  return testkit::exists(testkit::tooldir() + "/isaprobe") && testkit::exists(testkit::tooldir() + "/odump");
}

struct Case {
  const char *body;   // statements of t(n); a[k] holds k + 1, p points to g, A is global
  int result;         // s
};

// Every case is a loop the parser changes: counted, guarded, hoisted, made
// a for, or one it must leave alone.
const Case kCases[] = {
    {"for (i = 0; i < n; i++) s += a[i];", 55},                        // n trips, guarded
    {"for (i = 0; i < n - 20; i++) s += 1000;", 0},                    // a negative count: no trip
    {"for (i = n; i != 0; i--) s += a[i];", 65},                       // down to 0
    {"for (i = -1; i < 10u; i++) s += 1;", 0},                         // compared unsigned: no trip
    {"for (u2 = n; u2 != 0; u2--) s++;", 10},
    {"g = 3; for (i = 0; i < g; i++) { *p = 1; s += 7; }", 7},         // the store ends it
    {"i = 0; while (i < 5) { s += a[i]; i++; } s += i;", 20},          // made a counted for
    {"k = 0; do { u = n * 2; s += u; k++; } while (k < 3);", 60},      // u hoisted
    {"k = 0; g = 1; do { u = g; s += u; *p = 5; k++; } while (k < 3);", 11},   // g changes
    // A store through a pointer may reach an array, a global one too.
    {"A[1] = 1; k = 0; q = A; do { u = A[1]; s += u; q[k + 1] = 5; k++; } while (k < 3);", 11},
    {"a[1] = 1; k = 0; q = a; do { u = a[1]; s += u; q[k + 1] = 5; k++; } while (k < 3);", 11},
    {"for (k = 2, i = 0; i < 3; i++) s += k * i; s += i;", 9},         // unrolled
    {"for (j = 0; j < 2; j++) for (i = 0; i <= 7; i++) s += 2; s += i;", 40},   // i = 8 after
    {"for (j = 0; j < 3; j++) { for (i = 0; i < 4; i++) s += a[i]; for (i = 0; i < 4; i++) i += a[i]; }", 30},
};

}  // namespace

TEST(LoopRuns, RewrittenLoopsComputeWhatTheSourceSays) {
  if (!chainbuilt()) GTEST_SKIP() << "the tool chain is not built";
  testkit::TempDir d;
  std::string cd = "cd " + testkit::quote(d.path()) + " && ";
  std::string bin = testkit::bindir() + "/", tools = testkit::tooldir() + "/";
  testkit::writefile(d.file("start.s"), kStart);
  auto r = run(cd + bin + "tqppc start.s");
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  for (const Case &c : kCases) {
    testkit::writefile(d.file("t.c"), std::string("#pragma unroll 64\n"
                                                  "int A[4];\n"
                                                  "int t(int n)\n{\n"
                                                  "  int a[16], g, i, j, k, s = 0, u, *p = &g, *q;\n"
                                                  "  unsigned u2;\n"
                                                  "  for (i = 0; i < 16; i++) a[i] = i + 1;\n  ") +
                                          c.body + "\n  return s;\n}\n");
    for (const char *opts : {"", "-no "}) {   // with and without the optimizer
      r = run(cd + bin + "tqppc " + opts + "t.c");
      ASSERT_EQ(r.status, 0) << opts << c.body << "\n" << r.out << r.err;
      r = run(cd + bin + "tlppc -o t.lnk -b .text=0 -booke start.o t.o");
      ASSERT_EQ(r.status, 0) << c.body << "\n" << r.out << r.err;
      std::string dump = run(cd + tools + "odump -n t.lnk").out;
      size_t at = dump.find("symbol __vle__ value=");
      ASSERT_NE(at, std::string::npos) << dump;
      std::string vle = "0x" + dump.substr(at + 21, 8);
      testkit::writefile(d.file("t.img"), linktest::rawimage(testkit::readfile(d.file("t.lnk"))));
      r = run(cd + tools + "isaprobe run -v " + vle + " t.img r1=0x8000");
      char want[24];
      snprintf(want, sizeof want, "r3=%08x\n", (unsigned)c.result);
      EXPECT_NE(r.out.find(want), std::string::npos) << opts << c.body << "\n" << r.out << r.err;
    }
  }
}
