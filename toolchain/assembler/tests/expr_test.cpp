// Expressions as `fail` shows their values: number forms, precedence,
// 32-bit wrap, and the rules for values relative to a section.
#include <gtest/gtest.h>

#include "asmtest.h"

using asmtest::assemble;

namespace {

// Probes the assembler's expression evaluator through its error text, since `fail` prints the
// value it is given. A table of expressions becomes one source, assembled once, and its whole
// error output is compared. Tests that need directives or options of their own assemble their
// source directly.
struct Case {
  const char *expr;
  const char *message;   // what `fail` reports for it
};

// Every case is one `fail` line after the labels l1 and l2 (both in .text).
void check(const std::vector<Case> &cases, const std::string &prelude_opts = "") {
  std::string src = "l1:\nl2:\n";
  std::string want;
  int line = 3;
  for (const Case &c : cases) {
    src += std::string(" fail ") + c.expr + "\n";
    want += "#error tappc t.s:" + std::to_string(line++) + "\t" + c.message + "\n";
  }
  asmtest::Result r = assemble(src, prelude_opts);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, want);
}

// The sum is 16+5+15+31 = 67. A digit outside the radix spoils the constant (19b, 8q), and
// characters pack first one highest: 'AB' is 0x4142.
TEST(Expressions, NumberForms) {
  check({
      {"10h+101b+17q+0x1f", "fail 67"},
      {"10h", "fail 16"}, {"101B", "fail 5"}, {"17q", "fail 15"}, {"0x1F", "fail 31"},
      {"0ffh", "fail 255"}, {"99d", "fail 99"}, {"$ff", "fail 255"}, {"@17", "fail 15"},
      {"%101", "fail 5"}, {"'AB'", "fail 16706"}, {"'A'", "fail 65"},
      {"'ABCDE'", "bad character constant"},
      {"12ab", "bad constant"}, {"19b", "bad constant"}, {"0x", "bad constant"},
      {"$", "bad constant"}, {"% 1", "bad constant"}, {"8q", "bad constant"},
      {"0xffffffff", "fail -1"}, {"4294967296", "fail 0"},
      {"strlen(\"abcd\")", "fail 4"},
      {"\"abc", "bad string constant"},
  });
}

// Shift counts wrap at 32, so 1<<33 is 1<<1, and >> fills with zeros: -8>>1 is 0x7FFFFFFC.
// Division is signed but remainder is unsigned: -7%2 is 0xFFFFFFF9 % 2 = 1. In 1|2^3&4 the steps
// are 3&4 = 0, 2^0 = 2, 1|2 = 3.
TEST(Expressions, OperatorsPrecedenceAndWrap) {
  check({
      {"1+2*3", "fail 7"}, {"(1+2)*3", "fail 9"}, {"10-4-3", "fail 3"}, {"100/10/5", "fail 2"},
      {"1|2^3&4", "fail 3"}, {"2||0&&0", "fail 1"}, {"1<2==1", "fail 1"}, {"1+1<<2", "fail 8"},
      {"1<<33", "fail 2"}, {"-8>>1", "fail 2147483644"}, {"1<<-1", "fail -2147483648"},
      {"-7/2", "fail -3"}, {"-7%2", "fail 1"}, {"7%-1", "fail 7"},
      {"5/0", "zero divide"}, {"5%0", "zero divide"},
      {"-2147483648/-1", "fail -2147483648"}, {"2147483647+1", "fail -2147483648"},
      {"65536*65536", "fail 0"},
      {"-1<1", "fail 1"}, {"-1>=0", "fail 0"}, {"3<=3", "fail 1"}, {"3>4", "fail 0"},
      {"3=3", "fail 1"}, {"3==4", "fail 0"}, {"3!=3", "fail 0"}, {"3<>4", "fail 1"},
      {"~0", "fail -1"}, {"!5", "fail 0"}, {"!0", "fail 1"}, {"-(3)", "fail -3"}, {"+4", "fail 4"},
      {"high(0x1234)", "fail 18"}, {"HIGH(0x1234)", "fail 18"}, {"low(0x1234)", "fail 52"},
      {"<0x1234+1", "fail 53"}, {">5+1", "fail 6"},
      {"(1+2", "syntax error"}, {"1+", "syntax error"}, {"1 2", "fail 1"},
  });
}

// "not allowed" means a valid relocatable value where `fail` needs a number; "bad" means the
// combination itself has no meaning.
TEST(Expressions, RelocatableRules) {
  check({
      {"l2-l1", "fail 0"},
      {"l1+l2", "bad relocatable expression"},
      {"l1", "relocatable expression not allowed"},
      {"l1+4", "relocatable expression not allowed"},
      {"4+l1", "relocatable expression not allowed"},
      {"l1-4", "relocatable expression not allowed"},
      {"4-l1", "bad relocatable expression"},
      {"-l1", "bad relocatable expression"},
      {"l1*2", "bad relocatable expression"},
      {"l1==l2", "bad relocatable expression"},
      {"page(5)", "bad relocatable expression"},
      {"plow(5)", "bad relocatable expression"},
      {"high(page(l1))", "bad relocatable expression"},
      {"low(high(l1))", "bad relocatable expression"},
      {"high(l1)+1", "bad relocatable expression"},
      {"plow(l1)+1", "relocatable expression not allowed"},
      {"*", "relocatable expression not allowed"},
      {"*-l1", "fail 0"},
  });
}

TEST(Expressions, BaseChangesTheDefaultRadixOnly) {
  // A radix suffix wins over the same letter as a hex digit: under base 16, 10b is 2, not 0x10b.
  asmtest::Result r = assemble(" base 16\n fail 10\n fail 10d\n fail 10b\n base 8\n fail 17\n base 3\n base l\nl:\n");
  EXPECT_EQ(r.err,
            "#error tappc t.s:2\tfail 16\n"
            "#error tappc t.s:3\tfail 10\n"
            "#error tappc t.s:4\tfail 2\n"
            "#error tappc t.s:6\tfail 15\n"
            "#error tappc t.s:7\tinvalid base\n"
            "#error tappc t.s:8\trelocatable expression not allowed\n");
}

TEST(Expressions, AbsoluteSectionMakesLocationsAbsolute) {
  // With -a, `*` and `a` are plain numbers from 0, and `fail` adds no bytes, so `*+2` is 2.
  asmtest::Result r = assemble("a:\n fail *+2\n fail a\n", "-a");
  EXPECT_EQ(r.err, "#error tappc t.s:2\tfail 2\n#error tappc t.s:3\tfail 0\n");
}

}  // namespace
