// Macros and repeats: definition, argument escapes, shadowing, repeats,
// early exits and their errors, seen through `fail` messages and objects.
#include <gtest/gtest.h>

#include "asmtest.h"

using asmtest::assemble;
using asmtest::run_in;
using testkit::TempDir;
using testkit::writefile;

namespace {

// The messages of a run without the "#error tappc t.s:N\t" prefixes.
std::string messages(const asmtest::Result &r) {
  std::string out;
  size_t at = 0;
  while (at < r.err.size()) {
    size_t end = r.err.find('\n', at);
    std::string line = r.err.substr(at, end - at);
    size_t tab = line.find('\t');
    out += (tab == std::string::npos ? line : line.substr(tab + 1)) + "\n";
    at = end + 1;
  }
  return out;
}

TEST(Macros, ArgumentEscapes) {
  struct Case {
    const char *body, *call, *want;
  } cases[] = {
      {" fail \\1*10+\\2", " m 3,4", "fail 34\n"},
      {" fail \\#", " m a, b ,c", "fail 3\n"},
      {" fail \\A", " m 1,2,3,4,5,6,7,8,9,77", "fail 77\n"},
      {" dc.\\0 1\n fail *-s", "s: m.w", "fail 2\n"},
      {" fail strlen(\"\\*\")", " m 1 , 22,333", "fail 8\n"},
      {" fail strlen(\"\\1\")+\\#*100", " m \"a,b\"", "fail 103\n"},        // quotes hold commas
      {" fail strlen(\"\\1\\2\")+\\#*100", " m 'a' \"bc\"", "fail 203\n"},  // adjacent quoted arguments
      {" fail \\1+0\\2", " m 5", "bad argument number\n"},
      {" fail 1\n\\@x: fail \\@x-\\@x", " m\n m", "fail 1\nfail 0\nfail 1\nfail 0\n"},
      {" fail 1 ; \\9 in a comment still counts", " m", "bad argument number\n"},
      {" fail \\q+1", " m", "syntax error\n"},   // other escapes stay as written
  };
  for (const Case &c : cases) {
    std::string src = std::string("m macro\n") + c.body + "\n endm\n" + c.call + "\n";
    EXPECT_EQ(messages(assemble(src)), c.want) << c.body;
  }
  // Under -m quotes are ordinary characters: two arguments, quotes kept.
  EXPECT_EQ(messages(assemble("m macro\n fail \\#*10+strlen('\\2')\n endm\n m \"a,b\"\n", "-m")), "fail 22\n");
  std::string many = "m macro\n fail \\#\n endm\n m 0";
  for (int i = 1; i < 63; i++) many += "," + std::to_string(i);
  EXPECT_EQ(messages(assemble(many + "\n")), "too many arguments\n");
}

TEST(Macros, NamedParameters) {
  asmtest::Result r = assemble(
      "add3 macro \\first, \\second,\\x.y\n"
      " fail \\first*100+\\(second)0+\\x.y\n"
      " fail \\nope\n"
      " endm\n"
      " add3 1,2,3\n"
      " add3 4\n"
      "bad macro \\ok,\\\n"
      " endm\n");
  EXPECT_EQ(r.err,
            "#error tappc t.s:5\tfail 123\n"
            "#error tappc t.s:5\tunknown macro argument nope\n"
            "#error tappc t.s:6\tsyntax error\n"
            "#error tappc t.s:6\tunknown macro argument nope\n"
            "#error tappc t.s:7\tmissing argument name\n");
}

TEST(Macros, ShadowingDefinitionErrorsAndFiles) {
  TempDir d;
  // A macro named like a mnemonic or directive replaces it; \\ reaches the original.
  writefile(d.file("a.s"),
            "nop macro\n fail 1\n \\\\nop\n endm\n"
            "even: macro\n fail 2\n endm\n"
            " nop\n even\nx equ 5\n"
            "nop macro\n endm\n"
            " endm\n");
  // Macros of one file are gone in the next one.
  writefile(d.file("b.s"), " nop\n");
  asmtest::Result r = run_in(d, "a.s b.s");
  EXPECT_EQ(r.err,
            "#error tappc a.s:8\tfail 1\n"
            "#error tappc a.s:9\tfail 2\n"
            "#error tappc a.s:11\tsymbol nop multiply defined\n"
            "#error tappc a.s:13\tmisplaced endm directive\n");
  EXPECT_NE(asmtest::odump(d.file("b.o")).find("00000000: 60 00 00 00"), std::string::npos);
}

TEST(Macros, RepeatsAndExits) {
  struct Case {
    const char *src, *want;
  } cases[] = {
      {" repeatl \\r,1,2,3\n fail \\r\n endr\n", "fail 1\nfail 2\nfail 3\n"},
      {" irp 4,5\n fail \\1*10+\\#\n endr\n", "fail 42\nfail 51\n"},
      {" repeat 0\n fail 1\n endr\n repeatl\n fail 2\n endr\n", ""},
      {"n set 0\n repeat 5\nn set n+1\n if n=2\n rexit\n endif\n endr\n fail n\n", "fail 2\n"},
      {"s: repeat 2\n repeat 3\n dc.b 0\n endr\n endr\n fail *-s\n", "fail 6\n"},
      {"m macro\n repeat 3\n if 1\n mexit\n endif\n endr\n fail 9\n endm\n m\n fail 8\n", "fail 8\n"},
      {" repeat x\n endr\nx: nop\n", "bad relocatable expression\n"},
      {" repeat -1\n endr\n repeat 40000\n endr\n", "value too large\nvalue too large\n"},
      // the misplaced definition is not recorded; its endm is, and replays
      {" repeat 2\nm macro\n endm\n endr\n", "misplaced macro directive\nmisplaced endm directive\nmisplaced endm directive\n"},
      {" mexit\n rexit\n endr\n", "no macro in expansion\nno repeat in expansion\nmisplaced endr directive\n"},
      {"m macro\n rexit\n endm\n m\n", "no repeat in expansion\n"},
      {"m macro\n nop\n", "unclosed macro\n"},
      {" repeat 2\n nop\n", "unclosed repeat\n"},
  };
  for (const Case &c : cases) EXPECT_EQ(messages(assemble(c.src)), c.want) << c.src;
}

TEST(Macros, RecursionAndLongLinesAreSafe) {
  // Endless recursion stops with an error instead of exhausting memory.
  asmtest::Result r = assemble("r macro\n r\n endm\n r\n");
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "#error tappc t.s:4\tmacro expansions nested too deeply\n");
  // A macro that calls itself twice doubles the calls at every level: the
  // nest ends at once, with one message, and the lines after it assemble.
  r = assemble("r macro\n r\n r\n endm\n r\n fail 9\n");
  EXPECT_EQ(messages(r), "macro expansions nested too deeply\nfail 9\n");

  // An expanded line far longer than any buffer is kept whole.
  std::string sum = " fail 0";
  for (int i = 0; i < 100; i++) sum += "+\\1";
  EXPECT_EQ(messages(assemble("m macro\n" + sum + "\n endm\n m 1000000\n")), "fail 100000000\n");
}

}  // namespace
