// Conditional assembly: the ten conditions, else and endif, nesting and
// the error texts.
#include <gtest/gtest.h>

#include "asmtest.h"

using asmtest::assemble;

namespace {

// Each case opens a block with the directive and reports "fail 1" when it
// is taken and "fail 0" in its else branch.
TEST(Conditionals, EveryCondition) {
  // The field taken is both the expected branch and the number that branch reports, so a wrong
  // choice shows in the text as well as in the line.
  struct Case {
    const char *open;
    int taken;
  } cases[] = {
      {"if 2", 1},          {"if 0", 0},          {"ifne -1", 1},       {"#if 0", 0},
      {"ifeq 0", 1},        {"ifeq 1", 0},        {"iflt -1", 1},       {"iflt 0", 0},
      {"ifle 0", 1},        {"ifle 1", 0},        {"ifgt 1", 1},        {"ifgt 0", 0},
      {"ifge 0", 1},        {"ifge -1", 0},       {"ifc \"ab\",\"ab\"", 1},
      {"ifc \"ab\",\"AB\"", 0},                   {"ifnc \"ab\",\"AB\"", 1},
      {"ifnc 'x','x'", 0},  {"ifdef early", 1},   {"ifdef later", 0},   {"#ifdef nowhere", 0},
      {"ifndef later", 1},  {"#ifndef early", 0}, {"ifdef r3", 1},
  };
  std::string src = "early:\n";
  std::string want;
  int line = 2;
  for (const Case &c : cases) {
    src += std::string(" ") + c.open + "\n fail 1\n else\n fail 0\n endif\n";
    want += "#error tappc t.s:" + std::to_string(c.taken ? line + 1 : line + 3) + "\tfail " +
            std::to_string(c.taken) + "\n";
    line += 5;
  }
  // Defined after the blocks, so "ifdef later" must be false: the conditions see only what
  // precedes them.
  src += "later:\n";
  asmtest::Result r = assemble(src);
  // Compares the whole error output, so "nowhere" must not cause a "not defined" message either.
  EXPECT_EQ(r.err, want);
}

TEST(Conditionals, NestingAndErrors) {
  // The numbers on the right are the source lines named in the expected messages; inserting a line
  // shifts those after it.
  asmtest::Result r = assemble(
      " if 0\n"              // 1
      " if undefined\n"      // 2 not evaluated inside a false block
      " fail 1\n"            // 3
      " else\n"              // 4 stays inactive
      " fail 2\n"            // 5
      " endif\n"             // 6
      " anything at all\n"   // 7 skipped
      " elsec\n"             // 8
      " fail 3\n"            // 9
      " endc\n"              // 10
      " else\n"              // 11
      " endif\n"             // 12
      " if 1\n"              // 13
      " else\n"              // 14
      " else\n"              // 15
      " endif\n"             // 16
      " ifc \"a\"\n"         // 17
      " fail 4\n"            // 18 missing string leaves ifc true
      " endif\n"             // 19
      " ifdef 5\n"           // 20
      " endif\n"             // 21
      "l: if 1\n"            // 22
      " if l\n"              // 23
      " endif\n"             // 24
      " ifeq 1\n");          // 25
  EXPECT_EQ(r.err,
            "#error tappc t.s:9\tfail 3\n"
            "#error tappc t.s:11\tbad else\n"
            "#error tappc t.s:12\tbad endif\n"
            "#error tappc t.s:15\tbad else\n"
            "#error tappc t.s:17\tmissing string\n"
            "#error tappc t.s:18\tfail 4\n"
            "#error tappc t.s:20\tmissing string\n"
            "#error tappc t.s:23\trelocatable expression not allowed\n"
            "#error tappc t.s:25\tunclosed if\n");
}

}  // namespace
