// Statement layout, operation lookup, symbol definitions and numeric local
// labels, as tappc reports them.
#include <gtest/gtest.h>

#include "asmtest.h"

using asmtest::assemble;

namespace {

TEST(Statements, LayoutCommentsAndLookup) {
  // The numbers in the trailing comments are the source lines that the messages refer to;
  // inserting a line shifts every expectation after it.
  asmtest::Result r = assemble(
      "x equ 5 ; comment\n"             // 1 a name before equ is its label
      "y equ 5 6\n"                     // 2
      "z: equ 7 // comment\n"           // 3
      "   ; only a comment\n"           // 4
      "\n"                              // 5
      " fail x+z\n"                     // 6
      " addo. r3,r4,r5\n"               // 7 found as add with both suffixes
      " DC.B 1\n"                       // 8 the directive dc.b, any case
      " ds.x 3\n"                       // 9
      " frob\n"                         // 10
      "FL:\n"                           // 11 the generator's marker lines are labels
      " fail FL\n"                      // 12
      " equ 4\n"                        // 13
      "r3: \n"                          // 14
      "12: \n"                          // 15
      " tabs 8,16 anything\n"           // 16
      " fail 1 junk\n"                  // 17
      "set: equ 3\n"                    // 18
      " fail set\n");                   // 19 a directive keeps its operand
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err,
            "#error tappc t.s:2\tbad comment delimiter\n"
            "#error tappc t.s:6\tfail 12\n"
            "#error tappc t.s:9\tunknown instruction ds.x\n"
            "#error tappc t.s:10\tunknown instruction frob\n"
            "#error tappc t.s:12\trelocatable expression not allowed\n"
            "#error tappc t.s:13\tmissing label\n"
            "#error tappc t.s:14\tbad symbol name: r3\n"
            "#error tappc t.s:15\tbad symbol name: 12\n"
            "#error tappc t.s:17\tfail 1\n"
            "#error tappc t.s:19\tfail 3\n");
}

// The same source runs with and without -m, so the two error lists show exactly what the option
// changes.
TEST(Statements, OldSyntaxLabelsInTheFirstColumn) {
  const char *src =
      "start nop\n"
      " start2 nop\n"
      "* a comment line\n"
      "entry: \n"
      "local2\n"
      " ifdef start\n fail 1\n endif\n";
  asmtest::Result m = assemble(src, "-m");
  EXPECT_EQ(m.err,
            "#error tappc t.s:2\tunknown instruction start2\n"
            "#error tappc t.s:7\tfail 1\n");
  asmtest::Result plain = assemble(src);
  EXPECT_EQ(plain.err,
            "#error tappc t.s:1\tunknown instruction start\n"
            "#error tappc t.s:2\tunknown instruction start2\n"
            "#error tappc t.s:3\tbad comment delimiter\n"
            "#error tappc t.s:5\tunknown instruction local2\n");
}

TEST(Statements, DefinitionsAndTheirErrors) {
  // One source holds many independent definitions, so a name reused in a new line could change the
  // result of a later one.
  asmtest::Result r = assemble(
      "a equ 1\n"                 // 1
      "a equ 2\n"                 // 2 multiply defined, first pass only
      "b set 1\n"                 // 3
      "b set b+1\n"               // 4 set symbols may change
      " fail b\n"                 // 5
      "b equ 9\n"                 // 6
      "l:\n"                      // 7
      "c set l\n"                 // 8
      "#define D\n"               // 9
      "#define E 10L\n"           // 10
      "#define F 0x10UL+1\n"      // 11
      " fail D+E+F\n"             // 12
      "g equ 2:3\n"               // 13 bit number
      " fail g\n"                 // 14
      "h equ 2:8\n"               // 15
      "i equ g:1\n"               // 16
      "j equ j\n"                 // 17
      "#define\n"                 // 18
      "l:\n");                    // 19
  EXPECT_EQ(r.err,
            "#error tappc t.s:2\tsymbol a multiply defined\n"
            "#error tappc t.s:5\tfail 2\n"
            "#error tappc t.s:6\tsymbol b multiply defined\n"
            "#error tappc t.s:8\trelocatable expression not allowed\n"
            "#error tappc t.s:12\tfail 28\n"
            "#error tappc t.s:14\tfail 19\n"
            "#error tappc t.s:15\tinvalid bit number\n"
            "#error tappc t.s:16\tinvalid bit definition\n"
            "#error tappc t.s:17\tsymbol j not defined\n"
            "#error tappc t.s:17\trecursive definition of symbol j\n"
            "#error tappc t.s:18\tmissing label\n"
            "#error tappc t.s:19\tsymbol l multiply defined\n");
}

TEST(Statements, TextSymbols) {
  // The l1 to l6 chain is built to sit on both sides of the nesting limit: l2 passes through l3,
  // l4, l5 and l6 to reach 7, and l1 adds one more step.
  asmtest::Result r = assemble(
      "two lit \"1+1\"\n"         // 1
      " fail two*3\n"             // 2 substituted as text: 1+1*3
      "l1 lit \"l2\"\n"           // 3
      "l2 lit \"l3\"\n"           // 4
      "l3 lit \"l4\"\n"           // 5
      "l4 lit \"l5\"\n"           // 6
      "l5 lit \"l6\"\n"           // 7
      "l6 lit \"7\"\n"            // 8
      " fail l2\n"                // 9 five texts nested
      " fail l1\n"                // 10 six
      "bad lit 5\n"               // 11
      "two lit \"2\"\n"           // 12
      " fail used\n"              // 13
      "used lit \"1\"\n");        // 14
  EXPECT_EQ(r.err,
            "#error tappc t.s:2\tfail 4\n"
            "#error tappc t.s:9\tfail 7\n"
            "#error tappc t.s:10\ttoo many embedded literals\n"
            "#error tappc t.s:11\tbad literal definition\n"
            "#error tappc t.s:12\tsymbol two multiply defined\n"
            "#error tappc t.s:13\tsymbol used not defined\n"
            "#error tappc t.s:13\trelocatable expression not allowed\n"
            "#error tappc t.s:14\tsymbol used multiply defined\n");
}

TEST(Statements, NumericLocalLabelScopes) {
  // The label 1$ is defined four times, and just one of them may collide. The second follows a:
  // and the fourth follows local, each in a fresh scope; the third follows .5:, which leaves the
  // scope open.
  asmtest::Result r = assemble(
      "1$:\n"          // 1
      "a:\n"           // 2 an ordinary label opens a new scope
      "1$:\n"          // 3
      ".5:\n"          // 4 but not a "." and a digit
      "1$:\n"          // 5
      " local\n"       // 6
      "1$:\n"          // 7
      " fail 1$-a\n"   // 8
      " fail 2$\n");   // 9
  EXPECT_EQ(r.err,
            "#error tappc t.s:5\tsymbol 1$ multiply defined\n"
            "#error tappc t.s:8\tfail 0\n"
            "#error tappc t.s:9\tsymbol 2$ not defined\n"
            "#error tappc t.s:9\trelocatable expression not allowed\n");
}

TEST(Statements, UndefinedSymbolsAtTheEndOfTheFirstPass) {
  // tested appears only in ifdef, which asks whether a symbol exists and must not cause an
  // undefined symbol report.
  const char *src = " fail undef1\n ifdef tested\n endif\n fail undef2+1\n";
  asmtest::Result r = assemble(src);
  // Each undefined operand draws two messages here, since a symbol without a value does not count
  // as a constant for fail.
  EXPECT_EQ(r.err,
            "#error tappc t.s:1\tsymbol undef1 not defined\n"
            "#error tappc t.s:1\trelocatable expression not allowed\n"
            "#error tappc t.s:4\tsymbol undef2 not defined\n"
            "#error tappc t.s:4\trelocatable expression not allowed\n");
  // -u reports them at every use instead.
  asmtest::Result u = assemble(src + std::string(" fail undef1\n"), "-u");
  // The appended fifth line uses undef1 again, so its second report shows that -u does not stop at
  // the first use. The messages about relocatable expressions are gone in this mode.
  EXPECT_EQ(u.err,
            "#error tappc t.s:1\tsymbol undef1 not defined\n"
            "#error tappc t.s:4\tsymbol undef2 not defined\n"
            "#error tappc t.s:5\tsymbol undef1 not defined\n");
}

}  // namespace
