// Loop optimisation seen in the intermediate file: invariant assignments
// moved in front of their loop, a while after its index's assignment made a
// for, the forms of counted loops and what keeps a loop from being one.
// tpppc runs on small units (-a6 -ns -sr), irdump reads them back.
#include <gtest/gtest.h>

#include <cstring>
#include <regex>
#include <string>

#include "unitrun.h"

namespace {

// The records of the unit without IR_LINE and IR_ARG, from the first
// IR_FUNC on, with every label number shown as L.
std::string code(const std::string &records) { return anylabel(functionrecords(records, false)); }

// Whether text holds part, where "@" in part stands for the frame offset
// of any local (the frame's order of locals is not what this is about).
bool has(const std::string &text, const std::string &part) {
  if (part.find('@') == std::string::npos) return text.find(part) != std::string::npos;
  std::string pattern;
  for (char c : part) {
    if (c == '@') pattern += "-[0-9]+";
    else if (std::strchr("\\^$.|?*+()[]{}", c)) pattern += std::string("\\") + c;
    else pattern += c;
  }
  return std::regex_search(text, std::regex(pattern));
}

struct Case {
  const char *text;
  std::string want;     // a run of records the output must hold
  std::string absent;   // one it must not
};

void runcases(const Case *cases, size_t n, const char *options = "-a6 -ns -sr") {
  for (size_t k = 0; k < n; k++) {
    const Case &c = cases[k];
    UnitRun r = compileunit(std::string(c.text) + "\n", options);
    ASSERT_EQ(r.status, 0) << c.text << "\n" << r.err;
    std::string out = code(r.records);
    EXPECT_TRUE(has(out, c.want)) << c.text << "\n" << out;
    if (!c.absent.empty()) {
      EXPECT_FALSE(has(out, c.absent)) << c.text << "\n" << out;
    }
  }
}

// t = x + 1, x being the first argument.
const std::string kTx = "IR_EXPR tree=(assign int (leaf int #0 @ 4 1) (add int (leaf int #0 0 3 1) (leaf int #0 1 0 0)))\n";

TEST(InvariantHoisting, WhatLeavesTheLoop) {
  const Case cases[] = {
      // do: the assignment runs once, before the loop's label.
      {"int f(int x){int s=0, t; do { t = x + 1; s += t; } while (s < 100); return s;}",
       kTx + "IR_LABEL label=L line=1 flag=0\nIR_EXPR tree=(addasg int (leaf int #0 @ 4 1) (leaf int #0 @ 4 1))\n", ""},
      // A chain: u reads t, hoisted just before.
      {"int f(int x){int s=0, u, t; do { t = x + 1; u = t * 2; s += u; } while (s < 100); return s;}",
       "IR_EXPR tree=(assign int (leaf int #0 @ 4 1) (add int (leaf int #0 0 3 1) (leaf int #0 1 0 0)))\n"
       "IR_EXPR tree=(assign int (leaf int #0 @ 4 1) (shl int (leaf int #0 @ 4 1) (leaf int #0 1 0 0)))\n"
       "IR_LABEL label=L line=1 flag=0\n",
       ""},
      // The whole body hoisted: the loop keeps an empty body.
      {"int f(int x){int s=0, t; do t = x + 1; while (s++ < 100); return s + t;}", kTx + "IR_LABEL label=L line=1", ""},
      // for, entered for sure: into the initialisation, after the start.
      {"int a[10]; int f(int x){int i, s=0, t; for (i = 0; i < 10; i++) { t = x + 1; s += t + a[i]; } return s;}",
       "IR_EXPR tree=(comma int (assign int (leaf int #0 @ 4 1) (leaf int #0 0 0 0)) (assign int (leaf int #0 @ 4 1) "
       "(add int (leaf int #0 0 3 1) (leaf int #0 1 0 0))))\nIR_LOOP ",
       ""},
      // A store through a pointer in the loop: a local's value still holds ...
      {"int a[8]; int f(int x){int s=0, t; do { t = x + 1; s += t; a[s & 7] = 0; } while (s < 100); return s;}",
       kTx + "IR_LABEL ", ""},
  };
  runcases(cases, sizeof cases / sizeof *cases);
}

TEST(InvariantHoisting, WhatStays) {
  // The assignment of t stays the first statement after the loop's label.
  const std::string stays = "IR_LABEL label=L line=1 flag=0\nIR_EXPR tree=(assign int (leaf int #0 @ 4 1)";
  const Case cases[] = {
      // ... but a global may change behind a store or a call.
      {"int a[8]; int g; int f(int x){int s=0, t; do { t = g + 1; s += t; a[s & 7] = 0; } while (s < 100); return s;}",
       stays, ""},
      {"int g; void h(void); int f(int x){int s=0, t; do { t = g + 1; s += t; h(); } while (s < 100); return s;}",
       stays, ""},
      // A global assigned in the loop could be changed by the call.
      {"int g; void h(void); int f(int x){int s=0, t; do { g = x; h(); s++; } while (s < 9); return s;}",
       "IR_LABEL label=L line=1 flag=0\nIR_EXPR tree=(assign int (leaf int #0:81\"g\" 0 0 1)", ""},
      // Memory behind a pointer, under a store through one.
      {"int a[8]; int f(int x){int s=0, t; do { t = a[x]; s += t; a[s & 7] = 0; } while (s < 100); return s;}",
       stays, ""},
      // Assigned again in the loop; its value changes in the loop.
      {"int f(int x){int s=0, t; do { t = x; s += t; t = 1; } while (s < 9); return s;}", stays, ""},
      {"int f(int x){int s=0, t; do { t = s + 1; s += t; } while (s < 9); return s;}", stays, ""},
      // A label on it; a test that reads it; a for whose first trip is not sure.
      {"int f(int x){int s=0, t; do { L: t = x; s += t; } while (s < 9); if (s == 10) goto L; return s;}",
       "IR_LABEL label=L line=1 flag=0\nIR_LABEL label=L line=1 flag=0\nIR_EXPR tree=(assign int (leaf int #0 @ 4 1)",
       ""},
      {"int f(int x){int i, s=0, t=0; for (i = 0; i < t + 10; i++) { t = x; s += t; } return s;}",
       "IR_LABEL label=L line=1 flag=0\nIR_EXPR tree=(assign int (leaf int #0 @ 4 1) (leaf int #0 0 3 1))", ""},
      {"int f(int x, int n){int i, s=0, t; for (i = 0; i < n; i++) { t = x * 3; s += t; } return s;}",
       "IR_LOOP label=L mark=1 count=(leaf int #0 4 3 1)\nIR_EXPR tree=(assign int (leaf int #0 @ 4 1)", ""},
      // A volatile value is read on every trip.
      {"volatile int v; int f(void){int s=0, t; do { t = v; s += t; } while (s < 9); return s;}", stays, ""},
  };
  runcases(cases, sizeof cases / sizeof *cases);
}

TEST(WhileToFor, AnAssignmentAndAStepMakeAForLoop) {
  const Case cases[] = {
      // The index read in the body: start and increment stay, ten trips.
      {"int a[10]; int f(void){int s=0, i; i = 0; while (i < 10) { s += a[i]; i++; } return s;}",
       "IR_EXPR tree=(assign int (leaf int #0 @ 4 1) (leaf int #0 0 0 0))\n"
       "IR_LOOP label=L mark=1 count=(leaf int #0 10 0 0)\n"
       "IR_EXPR tree=(addasg int (leaf int #0 @ 4 1) (deref int ",
       ""},
      // An initialised local before it; the body does not read i: the
      // counter alone steps.
      {"int f(void){int s=0; int i = 0; while (i < 10) { s += 2; i++; } return s;}",
       "IR_LOOP label=L mark=1 count=(leaf int #0 10 0 0)\n"
       "IR_EXPR tree=(addasg int (leaf int #0 @ 4 1) (leaf int #0 2 0 0))\nIR_LOOP label=L mark=0\n",
       "(leaf int #0 1 0 0)"},
      // Steps of 2: a for loop, not a counted one; its test comes after the body.
      {"int a[10]; int f(void){int s=0, i; i = 0; while (i < 10) { s += a[i]; i += 2; } return s;}",
       "(addasg int (leaf int #0 @ 4 1) (leaf int #0 2 0 0))\nIR_JUMPIF rel=lt label=L left=(leaf int #0 @ 4 1)",
       "IR_LOOP"},
      // The body assigns i besides its step: stays counted by its test.
      {"int a[10]; int f(void){int s=0, i; i = 0; while (i < 10) { i++; s += a[i]; i++; } return s;}",
       "IR_JUMPIF rel=lt", "IR_LOOP"},
      // A continue would skip the moved step; a label on the while would be
      // reached past the assignment: both stay while loops (test first).
      {"int a[10]; int f(void){int s=0, i; i = 0; while (i < 10) { if (a[i]) { i++; continue; } s++; i++; } return s;}",
       "IR_JUMP label=L\n", "IR_LOOP"},
      {"int f(int c){int s=0, i; i = 0; if (c) goto W; s = 5; W: while (i < 10) { s++; i++; } return s;}",
       "IR_JUMP label=L\n", "IR_LOOP"},
  };
  runcases(cases, sizeof cases / sizeof *cases);
}

TEST(CountedForms, CountDownToZeroAndInvariantLimits) {
  const Case cases[] = {
      // Down to 0 from n: n trips; the index keeps its start and step.
      {"int a[16]; int f(int n){int s=0, i; for (i = n; i != 0; i--) s += a[i]; return s;}",
       "IR_EXPR tree=(assign int (leaf int #0 @ 4 1) (leaf int #0 0 3 1))\n"
       "IR_LOOP label=L mark=1 count=(leaf int #0 0 3 1)\n",
       "IR_JUMPIF"},
      // Without a start, or one of another signedness: the index itself.
      {"int f(int n){int s=0; for (; n != 0; n--) s += 2; return s;}", "IR_LOOP label=L mark=1 count=(leaf int #0 0 3 1)\n",
       "IR_JUMPIF"},
      {"int f(int n){int s=0; unsigned i; for (i = n; i != 0; i--) s += 2; return s;}",
       "IR_LOOP label=L mark=1 count=(leaf uint #0 @ 4 1)\n", "IR_JUMPIF"},
      // An unsigned char wraps at 256 where the counter would not.
      {"int f(int n){int s=0; unsigned char c; for (c = n; c != 0; c--) s += 2; return s;}", "IR_JUMPIF rel=ne",
       "IR_LOOP"},
      // An invariant expression as limit, guarded by its value.
      {"int a[16]; int f(int n){int s=0, i; for (i = 0; i < n - 1; i++) s += a[i]; return s;}",
       "IR_JUMPIF rel=le label=L left=(sub int (leaf int #0 0 3 1) (leaf int #0 1 0 0)) right=(leaf int #0 0 0 0)\n"
       "IR_LOOP label=L mark=1 count=(sub int (leaf int #0 0 3 1) (leaf int #0 1 0 0))\n",
       ""},
      // A signed limit against an unsigned index compares unsigned: -1
      // would be 2^32 - 1 trips, no empty count.
      {"int f(int n){int s=0; unsigned i; for (i = 0; i < n; i++) s += 2; return s;}", "IR_JUMPIF rel=lt", "IR_LOOP"},
      // 0u > -1: no trip at all, the body goes.
      {"int f(void){int s=0, i; for (i = -1; i < 10u; i++) s += 2; return s;}", "", "(leaf int #0 2 0 0)"},
      // An index whose address is taken could be read or changed through it.
      {"int a[8]; int f(void){int s=0, i, *p = &i; for (i = 0; i < 100; i++) s += a[i & 7]; return s + *p;}",
       "IR_JUMPIF rel=lt", "IR_LOOP"},
      // Inline assembly may use the counter itself.
      {"int f(void){int i, s=0; for (i = 0; i < 8; i++) { s += 2;\n#asm\n nop\n#endasm\n } return s;}",
       "IR_JUMPIF rel=lt", "IR_LOOP"},
      // A goto into the body would skip the counter's set-up.
      {"int a[10]; int f(int n){int i, s=0; if (n) goto in; for (i = 0; i < 10; i++) { s += a[i]; in: s++; } return s;}",
       "IR_JUMPIF rel=lt", "IR_LOOP"},
  };
  runcases(cases, sizeof cases / sizeof *cases);
}

TEST(CountedForms, CommaInitialisations) {
  const Case cases[] = {
      // The start is the index's last assignment; k stays in the
      // initialisation and i's start and step go (i is not read).
      {"int f(int x){int s=0, k, i; for (i = 5, k = x, i = 0; i < 100; i++) s += k; return s;}",
       "IR_EXPR tree=(comma int (assign int (leaf int #0 @ 4 1) (leaf int #0 5 0 0)) (assign int (leaf int #0 @ 4 1) "
       "(leaf int #0 0 3 1)))\nIR_LOOP label=L mark=1 count=(leaf int #0 100 0 0)\n"
       "IR_EXPR tree=(addasg int (leaf int #0 @ 4 1) (leaf int #0 @ 4 1))\nIR_LOOP label=L mark=0\n",
       ""},
      // Unrolled: k is set before the copies, which bind i to 0, 1, 2; the
      // final value is known after the loop.
      {"#pragma unroll 64\nint f(int x){int s=0, k, i; for (k = x, i = 0; i < 3; i++) s += k * i; return s + i;}",
       "IR_EXPR tree=(assign int (leaf int #0 @ 4 1) (leaf int #0 0 3 1))\n"
       "IR_EXPR tree=(addasg int (leaf int #0 @ 4 1) (mul int (leaf int #0 @ 4 1) (leaf int #0 0 0 0)))\n",
       "IR_LOOP"},
      {"#pragma unroll 64\nint f(int x){int s=0, k, i; for (k = x, i = 0; i < 3; i++) s += k * i; return s + i;}",
       "(add int (leaf int #0 @ 4 1) (leaf int #0 3 0 0))", ""},
  };
  runcases(cases, sizeof cases / sizeof *cases);
}

// The index's final value follows its loop also where the loop is the body
// of another statement without braces.
TEST(CountedForms, TheFinalValueStaysWithItsLoop) {
  const std::string stored =
      "IR_LOOP label=L mark=0\nIR_EXPR tree=(assign int (leaf int #0 @ 4 1) (leaf int #0 8 0 0))\n";
  const Case cases[] = {
      {"int f(void){int i, j, s=0; for (j = 0; j < 3; j++) for (i = 0; i <= 7; i++) s += 2; return s + i;}", stored,
       ""},
      {"int f(int c){int i=0, s=0; if (c) for (i = 0; i <= 7; i++) s += 2; return s + i;}", stored, ""},
  };
  runcases(cases, sizeof cases / sizeof *cases);
}

// The generator runs one counter: a loop around a counted loop never is one.
TEST(CountedNesting, NoHardwareLoopAroundAnother) {
  const Case cases[] = {
      // The second inner loop assigns its index and stays a for loop; the
      // first is counted, so the outer one must stay a for loop too.
      {"int a[10]; int f(void){int i, j, s=0; for (j = 0; j < 10; j++) { for (i = 0; i < 10; i++) s += a[i];"
       " for (i = 0; i < 10; i++) i += a[i]; } return s;}",
       "IR_LOOP label=L mark=0\nIR_EXPR tree=(assign int (leaf int #0 @ 4 1) (leaf int #0 0 0 0))\n",
       "IR_LOOP label=L mark=0\nIR_LOOP"},
      // ... and the same with a while that became a for of steps by 2.
      {"int a[10]; int f(int n){int i, j, s=0; for (j = 0; j < 10; j++) { for (i = 0; i < 10; i++) s += a[i];"
       " i = 0; while (i < n) { s++; i += 2; } } return s;}",
       "IR_JUMPIF rel=lt label=L left=(leaf int #0 @ 4 1) right=(leaf int #0 10 0 0)\n", ""},
      // An inner loop written out in full leaves the outer one free.
      {"int a[10]; int f(void){int i, j, s=0; for (j = 0; j < 10; j++) for (i = 0; i < 1; i++) s += a[i]; return s;}",
       "IR_LOOP label=L mark=1 count=(leaf int #0 10 0 0)\n", "IR_JUMPIF"},
  };
  runcases(cases, sizeof cases / sizeof *cases);
}

// A floating division may be a routine that takes the counter: its loop,
// and every loop around it, stays a for loop; x /= y counts as well.
TEST(CountedNesting, FloatingDivisionKeepsTheCounterFree) {
  const Case cases[] = {
      {"float fa[100]; void f(float x){int i; for (i = 0; i < 100; i++) fa[i] = fa[i] / x;}", "IR_JUMPIF rel=lt",
       "IR_LOOP"},
      {"float fa[100]; void f(float x){int i; for (i = 0; i < 100; i++) fa[i] /= x;}", "IR_JUMPIF rel=lt", "IR_LOOP"},
      {"float fa[100]; void f(float x){int i; for (i = 0; i < 100; i++) fa[i] = fa[i] * x;}",
       "IR_LOOP label=L mark=1", "IR_JUMPIF"},
      // The division in the outer loop only: the inner loop is counted.
      {"float fa[100]; void f(float x){int i, j; for (j = 0; j < 100; j++) { x = x / 3.0f;"
       " for (i = 0; i < 100; i++) fa[i] += x; }}",
       "IR_LOOP label=L mark=0\nIR_EXPR tree=(addasg int (leaf int #0 @ 4 1) (leaf int #0 1 0 0))\nIR_JUMPIF rel=lt", ""},
  };
  runcases(cases, sizeof cases / sizeof *cases);
}

// Three trips of a few operators are written out in full, unless a copy
// could not behave as one trip: a continue or break would leave every
// copy, labels would repeat, a goto label could be entered from outside,
// and the copies never store an index a pointer may read.
TEST(FullUnrolling, WhatKeepsEveryTripInALoop) {
  const Case cases[] = {
      {"int f(int c){int i, s=0; for (i = 0; i < 3; i++) s += 2; return s;}", "IR_EXPR tree=(addasg int (leaf int #0 @ 4 1) "
       "(leaf int #0 2 0 0))\nIR_EXPR tree=(addasg int (leaf int #0 @ 4 1) (leaf int #0 2 0 0))\n", "IR_LOOP"},
      {"int f(int c){int i, s=0; for (i = 0; i < 3; i++) { if (c) continue; s += 1; } return s;}",
       "IR_LOOP label=L mark=1 count=(leaf int #0 3 0 0)\n", ""},
      {"int f(int c){int i, s=0; for (i = 0; i < 3; i++) switch (c) { case 1: s += 1; break; default: s += 2; } return s;}",
       "IR_LOOP label=L mark=1 count=(leaf int #0 3 0 0)\n", ""},
      {"int f(int c){int i, s=0; for (i = 0; i < 3; i++) { if (c) goto L; s += 1; L: s += 2; } return s;}",
       "IR_JUMPIF rel=lt", "IR_LOOP"},
      {"int f(int c){int i, s=0, *p = &i; for (i = 0; i < 3; i++) s += 2; return s + *p;}", "IR_JUMPIF rel=lt",
       "IR_LOOP"},
  };
  for (const Case &c : cases) {
    std::string text = std::string("#pragma unroll 64\n") + c.text;
    Case withpragma{text.c_str(), c.want, c.absent};
    runcases(&withpragma, 1);
  }
}

// The end label of an inline expansion would repeat in every copy.
TEST(FullUnrolling, NotOverAnInlineExpansion) {
  UnitRun r = compileunit("#pragma unroll 64\n@inline int sq(int x){return x*x;}\n"
                          "int a[8]; int f(void){int i, s=0; for (i = 0; i < 4; i++) s += sq(a[i]); return s;}\n",
                          "-a6 -ns -sr");
  ASSERT_EQ(r.status, 0) << r.err;
  std::string c = code(r.records);
  EXPECT_TRUE(has(c, "IR_LOOP label=L mark=1 count=(leaf int #0 4 0 0)\n")) << c;
  size_t labels = 0;
  for (size_t at = 0; (at = r.records.find("IR_LABEL label=3 ", at)) != std::string::npos; at++) labels++;
  EXPECT_EQ(labels, 1u) << r.records;
}

}  // namespace
