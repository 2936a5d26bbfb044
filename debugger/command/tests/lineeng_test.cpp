// The line-mode engine's interpreter: breaks with blocks, engine functions
// with their arguments, and scripts run through isaprobe engine.
#include <gtest/gtest.h>

#include <string>

#include "enginetest.h"

namespace {

using LineEngine = EngineTest;

// Builds a list in the order of the texts. The link pointer refers to the field that receives the
// next node, first the head and then each node's next, so the first node needs no special case and
// an empty list gives null.
TextLine *lines(std::initializer_list<const char *> texts) {
  TextLine *head = nullptr, **link = &head;
  for (const char *t : texts) {
    *link = newline(nullptr, t);
    link = &(*link)->next;
  }
  return head;
}

TEST_F(LineEngine, BreakBlockRunsOnlyWhileItsConditionHolds) {
  cmdstate.incmdfile = 1;
  // The range takes in both writes below, so only the value read at 0x2000 decides between hit and
  // no hit.
  EngineBreak *b = addbreak(BRK_WRITE, 0x2000, 0x2003, lines({"[0x2000] == 7 { xd .nbrk }"}));
  engstate.checkon = 1;
  putbyte(0x2001, 1);   // the condition is false: no hit
  EXPECT_EQ(engstate.hitnum, 0);
  EXPECT_EQ(out, "");
  putbyte(0x2000, 7);
  EXPECT_EQ(engstate.hitnum, b->number);
  EXPECT_EQ(out, "1\n");
  EXPECT_EQ(rensym(".abrk")->value, 0x2000u);
  EXPECT_EQ(rensym(".nbrk")->value, 1u);
  EXPECT_EQ(rensym(".tbrk")->value, (uint32_t)ACC_WRITE);
  // Cleared by hand, since the number of the earlier hit would otherwise still be there after the
  // read.
  engstate.hitnum = 0;
  getbyte(0x2000);   // reads are not this break's
  EXPECT_EQ(engstate.hitnum, 0);
  EXPECT_EQ(engstate.checkon, 1);   // the block ran with the check off, and it is back on
}

TEST_F(LineEngine, TimeBreakRunsTheFtimeFunction) {
  cmdstate.incmdfile = 1;
  defengfunc(".ftime", lines({"\"time %d\\n\", .time"}));
  defsym(".btime", 100);
  engstate.checkon = 1;
  *tgtstate.time = 99;
  // Both calls pass the same address and access; only the target time moves, from 99 to the 100
  // held in .btime, so the change from 0 to -1 comes from the time alone.
  EXPECT_EQ(brkcheck(0x1000, ACC_EXEC), 0);
  *tgtstate.time = 100;
  EXPECT_EQ(brkcheck(0x1000, ACC_EXEC), -1);
  EXPECT_EQ(out, "time 100\n");
  freeengfuncs();
}

TEST_F(LineEngine, FunctionsSeeTheirArgumentsAndShift) {
  cmdstate.incmdfile = 1;
  // With 10, 20, 30 the count \0 is 3 and the sum 60. The shift drops the 10, which leaves a count
  // of 2 with 20 in front, and return keeps the 99 from being printed.
  defengfunc("three", lines({"xd \\0; xd \\1+\\2+\\3", "shift 1", "xd \\0; xd \\1", "return", "xd 99"}));
  engrun("three 10, 20, 30", 1);
  EXPECT_EQ(out, "3\n60\n2\n20\n");
  out.clear();
  // Ten arguments are refused before the body starts: the error is the whole output, with no count
  // printed.
  engrun("three 1,2,3,4,5,6,7,8,9,10", 1);
  EXPECT_EQ(out, "#error: too many arguments\n");
  out.clear();
  engrun("shift 1", 1);   // no function runs: no argument frame
  EXPECT_EQ(out, "#error: incorrect argument\n");
  freeengfuncs();
}

TEST_F(LineEngine, FunctionsNestUpToTheLimit) {
  cmdstate.incmdfile = 1;
  // Each level passes its argument less one, so "down 5" goes through 4, 3, 2 and 1 to 0, and only
  // the innermost call prints.
  defengfunc("down", lines({"if (\\1 > 0) down \\1 - 1; else xd 0"}));
  engrun("down 5", 1);
  EXPECT_EQ(out, "0\n");
  out.clear();
  // Reaching 0 from 40 would take 41 nested calls. The error appears once and no 0 follows, so the
  // whole chain is given up, not just its deepest call.
  engrun("down 40", 1);
  EXPECT_EQ(out, "#error: stack overflow\n");
  out.clear();
  engrun("xd 5", 1);   // the engine goes on
  EXPECT_EQ(out, "5\n");
  freeengfuncs();
}

TEST(EngineProbe, ScriptsPrintExactly) {
  // Errors are part of the expected text, in sequence with the results: 7/0 gives its message and
  // then still prints 7. In the character cases '\n' + '\t' * 100 is 10 + 900 = 910, and 'ABCDE'
  // keeps its last four bytes.
  struct Case {
    const char *script, *expected;
  } cases[] = {
      {"v1 = 5\nxd v1+1\nxd 2+3*4\nxd 1<2==1\nxd -8>>1\nxd 7/0\nxh 'AB'\n\"v1=%d\\n\", v1\n",
       "6\n14\n1\n-4\n#error: zero divide\n7\n0x4142\nv1=5\n"},
      {"i = 0\nwhile (i < 3) { xd i; i = i + 1 }\nif (0) xd 1; else xd 2\n{if (0) xd 8; else xd 9}\n",
       "0\n1\n2\n2\n9\n"},
      {"mm = 0x1000\nxs mm+4\nxs mm\nxD 10\nx 10\nxo 8\n", "mm+4\nmm\n10\n10\n010\n"},
      {"$r3 = 0x10\n$r3\n$foo\nxd [0x100].q\nxd nosuch\n[0x100]\n",
       "r3 = 0x10\n#error: unknown register\n#error: incorrect size modifier\n0\n#error: symbol not found\n0\n"
       "#error: unknown command\n"},
      {"k = 1\nk k\nxd k\n", "#error: symbol not found\n0\n"},
      // Character constants with C's escapes, each byte unsigned; several
      // characters side by side.
      {"xd '\\n' + '\\t' * 100\nxd '\\''\nxd '\\\\'\nxd '\\\"'\nxd '\\x41' + '\\101'\nxd '\\377'\nxd '\\0'\n"
       "xh '\\a\\b\\f\\v'\nxh 'a\\rb'\nxh 'AB'\nxh 'ABCDE'\n",
       "910\n39\n92\n34\n130\n255\n0\n0x7080c0b\n0x610d62\n0x4142\n0x42434445\n"},
      {"\"%% %c %h %o %q\\n\", 65, 255, 8\n", "% A 0xff 010 %q\n"},
      {"* comment\n! nothing\nj\n", "#error: unknown command\n"},
      // The line editor names a number beyond its field and does nothing.
      {"vf f\ni\nxd 1\nxd 2\n.\n1,777777777777777777777777p\n2147483647+2147483647p\n1+99999999999p\n"
       "n99999999999\n1,2p\nq\n",
       "#error: value too large: 777777777777777777777777\n#error: value too large: 2147483647+2147483647\n"
       "#error: value too large: 1+99999999999\n#error: value too large: 99999999999\n1 \txd 1\n2 \txd 2\n"},
  };
  // A new process runs each script, so symbols such as v1 or k cannot carry over from one case to
  // the next.
  for (const Case &c : cases) {
    testkit::TempDir dir;
    testkit::writefile(dir.file("s.txt"), c.script);
    testkit::RunResult r = testkit::run(testkit::quote(testkit::tooldir() + "/isaprobe") + " engine < " +
                                        testkit::quote(dir.file("s.txt")));
    EXPECT_EQ(r.out, c.expected) << c.script;
  }
}

TEST(EngineProbe, NestingLimitAbandonsTheStatementOnly) {
  std::string script;
  // No newline is added here, so all thirty ifs and the "xd 1" after them form a single statement.
  for (int i = 0; i < 30; i++) script += "if (1) ";
  script += "xd 1\nxd 5\n" + std::string(70, 'a') + " = 1\n";
  testkit::TempDir dir;
  testkit::writefile(dir.file("s.txt"), script);
  testkit::RunResult r =
      testkit::run(testkit::quote(testkit::tooldir() + "/isaprobe") + " engine < " + testkit::quote(dir.file("s.txt")));
  // The 1 is missing because its statement was dropped, while the 5 shows that the next line runs
  // normally.
  EXPECT_EQ(r.out, "#error: stack overflow\n5\n#error: name too long\n");
  // The exit status reports the failure even though a statement succeeded in between.
  EXPECT_EQ(r.status, 1);
}

}  // namespace
