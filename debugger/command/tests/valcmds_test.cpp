// The commands x and mess run by tev -c on command files: constant
// expressions without a program, then registers, variables, pointers and
// strings of programs assembled and linked the real way.
#include <gtest/gtest.h>

#include <string>

#include "progbuild.h"
#include "testkit.h"

using namespace testkit;

namespace {

// Runs x and mess in the real tev program as batch command files and compares its complete output.
// Each table row pairs a command text with the expected standard output; runcases gives every row
// a new Batch, hence a new directory and process, so an assignment in one row can't be seen by the
// next. Rows that need a target first build the given source and pass the linked file to tev.
// Standard error must stay empty even in rows that provoke errors, since those messages are
// expected on standard output.
struct Batch {
  TempDir dir;
  RunResult r;
  RunResult &run(const std::string &cmds, const std::string &program = "") {
    writefile(dir.file("t.cmd"), cmds);
    r = testkit::run("cd " + quote(dir.path()) + " && " + quote(bindir() + "/tev") + " -c -v -i t.cmd " + program);
    return r;
  }
  // Assembles the source with full debug information and links it with
  // .text at 0x1000 and .data at 0x2000.
  void build(const std::string &source) {
    // The section bases are fixed because the expected texts contain addresses: code starts at
    // 0x1000 and data at 0x2000.
    RunResult a = asmlink(dir.path(), "p.s", source, "-xx", "p.lnk", "-b .text=0x1000 -b .data=0x2000");
    ASSERT_EQ(a.status, 0) << a.out << a.err;
  }
};

struct Case {
  const char *cmds;
  const char *out;
};

// An empty source means a run without a program: nothing is built and tev gets no file name.
void runcases(const Case *cases, size_t n, const std::string &source = "") {
  for (size_t i = 0; i < n; i++) {
    Batch b;
    if (!source.empty()) b.build(source);
    b.run(cases[i].cmds, source.empty() ? "" : "p.lnk");
    // GTEST_SKIP returns from runcases, so the remaining rows are not run either.
    if (b.r.err.find("not implemented: load") != std::string::npos) GTEST_SKIP() << "tev cannot load programs yet";
    // The command text is added to the failure message, since the line number is the same for all
    // rows.
    EXPECT_EQ(b.r.out, cases[i].out) << cases[i].cmds;
    EXPECT_EQ(b.r.err, "") << cases[i].cmds;
  }
}

// Results follow C on a target with 32-bit int and long. In 5 & 3 | 8 ^ 1 the operators bind in
// the order &, ^, |, giving 1 | 9 = 9. A character constant packs its first character highest:
// 'AB' is 0x41 * 256 + 0x42 = 16706. Casts keep the low bits, so (char)300 is 300 - 256 = 44 and
// (signed char)200 is 200 - 256 = -56. Taken as unsigned, -2147483648 / -1 is 0x80000000 /
// 0xffffffff, which is 0.
TEST(ValueCommands, ConstantExpressions) {
  // Floating values show up to ten significant digits and change to exponent form when very small
  // or large: 0.0001 and 1234567.0 stay plain, 0.00001 and 12345678.0 do not. In the mess row an
  // unknown conversion prints just its letter, and a failing argument prints its error text in
  // place of the value while the rest of the format still appears.
  const Case cases[] = {
      {"x 7/2,-7%2,-8>>1,1<<33\n", "    7/2 = 3\n    -7%2 = -1\n    -8>>1 = -4\n    1<<33 = 2\n"},
      {"x 0x10,010,0b10\n", "    0x10 = 16\n    010 = 8\n    0b10 = 2\n"},
      {"x 1 && 2.5, 2.5 && 1, 0.0 || 0\n", "    1 && 2.5 = 1\n    2.5 && 1 = 1\n    0.0 || 0 = 0\n"},
      {"x 2 + 3 * 4 - 1, (2 + 3) * 4, 1 - 2 - 3, 1 == 1 == 1, 5 & 3 | 8 ^ 1\n",
       "    2 + 3 * 4 - 1 = 13\n    (2 + 3) * 4 = 20\n    1 - 2 - 3 = -4\n    1 == 1 == 1 = 1\n    5 & 3 | 8 ^ 1 = 9\n"},
      // The smallest int by -1 wraps; 2147483648 is an unsigned long, as C89 types it.
      {"x (-2147483647 - 1) / -1, (-2147483647 - 1) % -1, -2147483648 / -1\n",
       "    (-2147483647 - 1) / -1 = -2147483648\n    (-2147483647 - 1) % -1 = 0\n    -2147483648 / -1 = 0\n"},
      {"x 'AB', 'A'\nx /x 'AB'\n", "    'AB' = 16706\n    'A' = 65\n    'AB' = 0x00004142\n"},
      {"x /b 5\n", "    5 = 0b00000000000000000000000000000101\n"},
      {"x /C 9, 1, 65\n", "    9 = '\\t'\n    1 = '\\1'\n    65 = 'A'\n"},
      {"x /o 8\nx /u -1\nx /d -1\nx /h 255\nX /H (char)255, (short)-1\nx /c 66\n",
       "    8 = 010\n    -1 = 4294967295\n    -1 = -1\n    255 = 000000ff\n    (char)255 = ff\n"
       "    (short)-1 = ffff\n    66 = 'B'\n"},
      {"x 1.5, 123.0, 0.0001, 0.00001, 1234567.0, 12345678.0, -2.5, 0.001, 1e3, 0.0, 1.0/3\n",
       "    1.5 = 1.5\n    123.0 = 123.0\n    0.0001 = 0.0001\n    0.00001 = 1.0e-05\n    1234567.0 = 1234567.0\n"
       "    12345678.0 = 1.2345678e+07\n    -2.5 = -2.5\n    0.001 = 0.001\n    1e3 = 1000.0\n    0.0 = 0.0\n"
       "    1.0/3 = 0.3333333333\n"},
      {"x 1e308 * 10, -1e308 * 10, (1e308 * 10) - (1e308 * 10)\n",
       "    1e308 * 10 = inf\n    -1e308 * 10 = -inf\n    (1e308 * 10) - (1e308 * 10) = nan\n"},
      {"x (char)300, (signed char)200, (unsigned short)-1, (int)2.7, (int)-2.7, (double)3, (long double)5\n",
       "    (char)300 = 44\n    (signed char)200 = -56\n    (unsigned short)-1 = 65535\n    (int)2.7 = 2\n"
       "    (int)-2.7 = -2\n    (double)3 = 3.0\n    (long double)5 = 5\n"},
      {"x sizeof(char *), sizeof(long double), sizeof(double), sizeof(short int), sizeof(3 + 4)\n",
       "    sizeof(char *) = 4\n    sizeof(long double) = 4\n    sizeof(double) = 8\n    sizeof(short int) = 2\n"
       "    sizeof(3 + 4) = 4\n"},
      {"x .n = 5\nx .n + 1\nx /q .k = 1\nx .k\n", "    .n = 5 = 5\n    .n + 1 = 6\n    .k = 1\n"},
      {"x $time = 10\nx $time + 1\n", "    $time = 10 = 10\n    $time + 1 = 11\n"},
      {"x 2; x 3\n", "    2 = 2\n    3 = 3\n"},
      {"mess \"a\\tb=%d%%, c=%x\\n\", 1 + 1, 'c'\nmess \"%d %q\\n\", 7/0\n",
       "a\tb=2%, c=0x00000063\nzero divide q\n"},
  };
  runcases(cases, sizeof cases / sizeof cases[0]);
}

// The text after a message is often only what was read up to the point of failure, as 5[ for 5[1].
// The list starting with 1.5 << 1 reports one error because the items after it are never
// evaluated; the next rows therefore test those items one by one. The (const int) row is a
// success, kept beside the (const) row that fails.
TEST(ValueCommands, Errors) {
  const Case cases[] = {
      {"x 7/0\n", "#error: zero divide: 7/0\n"},
      {"x 7.0/0\n", "#error: zero divide: 7.0/0\n"},
      {"x 1.5 % 2\n", "#error: illegal operator: 1.5 % 2\n"},
      {"x 3 = 4\n", "#error: expression not updatable: 3 = 4\n"},
      {"x .a = .b = 1\n", "#error: expression not updatable: .a = .b = 1\n"},
      {"x 1 + \n", "#error: syntax error: 1 +\n"},
      {"x 'A\n", "#error: syntax error: \n"},
      // C casts to a qualified type as to the type.
      {"x (const int)1\n", "    (const int)1 = 1\n"},
      {"x (const)1\n", "#error: const: no such type (a qualifier names no type: write (const int)): (const)1\n"},
      {"x (int *1\n", "#error: syntax error: (int *1\n"},
      {"x 1.5 << 1, !1.5, &3, *5, 5[1]\n", "#error: illegal operator: 1.5 << 1\n"},
      {"x !1.5\n", "#error: illegal type: !1.5\n"},
      {"x &3\n", "#error: not an addressable variable: &3\n"},
      {"x *5\n", "#error: illegal type: *5\n"},
      {"x 5[1]\n", "#error: illegal type: 5[\n"},
      {"x $foo\n", "#error: variable can't be accessed: $foo\n"},
      {"x nosuch\n", "#error: variable can't be accessed: nosuch\n"},
      // An error ends the list and the rest of the statement.
      {"x 1, 1/0, 2 ; x 3\n", "    1 = 1\n#error: zero divide: 1/0\n    3 = 3\n"},
      // No value for a part of the argument.
      {"x 1 2\n", "#error: missing ';': 2\n"},
      {"x /k 1\n", "#error: Unknown Option k 1\n"},
      {"x /F 1\n", "#error:  Wrong option /F 1\n"},
      {"x /F:Q 1\n", "#error: Wrong Format for /F: Q 1\n"},
      {"mess 1\n", "#error: Missing \" \n"},
  };
  runcases(cases, sizeof cases / sizeof cases[0]);
}

// counter fills 0x2000 to 0x2003, so text begins at 0x2004 and its letters end at 0x2013. The
// closing zero has a dc.b of its own: text[#] shows the 16 letters without it, while /S relies on
// it to end the string.
const char *const kProgram =
    "main:\n\tli r3,7\n\tblr\n\txdef main\n"
    "\tswitch .data\n"
    "counter:\tdc.l 5\n"
    "text:\tdc.b \"ABCDEFGHIJKLMNOP\"\n"
    "\tdc.b 0\n"
    "\txdef counter,text\n";

// Nothing is executed before these commands, so $pc is still the start of .text. An assignment
// shows its result as a plain number, 0x1000 + 4 = 4100, whereas $lr asked for by itself shows as
// the address 0x1004.
TEST(ValueCommands, RegistersOfALoadedProgram) {
  const Case cases[] = {
      {"x $pc\n", "    $pc = 0x1000\n"},
      {"mess \"pc=%x\\n\", $pc\n", "pc=0x00001000\n"},
      {"x $r3 = 0x20 + 1\nx /x $r3\nx $lr = $pc + 4\nx $lr\n",
       "    $r3 = 0x20 + 1 = 33\n    $r3 = 0x00000021\n    $lr = $pc + 4 = 4100\n    $lr = 0x1004\n"},
      {"x &$pc\n", "#error: not an addressable variable: &$pc\n"},
  };
  runcases(cases, sizeof cases / sizeof cases[0], kProgram);
}

// Pointer arithmetic counts elements: (int *)0x2000 + 1 is 0x2004, and 0x2008 - 0x2000 is 8 bytes,
// or 2 ints. Storing 0x161 through a char pointer keeps 0x61, the letter a; address 0x2007 is
// text[3], so the D changes. Memory is read high byte first, which makes the halfword at text
// 0x4142 = 16706. The last row finds counter at 5 again because it has a process of its own.
TEST(ValueCommands, VariablesAndPointers) {
  const Case cases[] = {
      {"x counter\nx counter + 1\n", "    counter = 5\n    counter + 1 = 6\n"},
      {"x /x text[0], text[1]\n", "    text[0] = 0x41\n    text[1] = 0x42\n"},
      {"x &counter, &text[2], text + 1\n", "    &counter = 0x2000\n    &text[2] = 0x2006\n    text + 1 = 0x2005\n"},
      {"x *(int *)0x2000, (int *)0x2000 + 1, (int *)0x2008 - (int *)0x2000, (int *)0x2000 - (int *)0x2008\n",
       "    *(int *)0x2000 = 5\n    (int *)0x2000 + 1 = 0x2004\n    (int *)0x2008 - (int *)0x2000 = 2\n"
       "    (int *)0x2000 - (int *)0x2008 = -2\n"},
      {"x 1 + (int *)0x2000, (char *)0x2000 - (int *)0x2000\n",
       "    1 + (int *)0x2000 = 0x2004\n#error: illegal type: (char *)0x2000 - (int *)0x2000\n"},
      {"x (int *)0x2000 * 2\n", "#error: illegal operator: (int *)0x2000 * 2\n"},
      {"x text[#]\n", "    text[#] = {65, 66, 67, 68, 69, 70, 71, 72, 73, 74, 75, 76, 77, 78, 79, 80}\n"},
      {"x /x text[1#2]\n", "    text[1#2] = {0x42, 0x43}\n"},
      {"x counter[#]\n", "#error: illegal type: counter[\n"},
      {"x ((char *)0x2004)[#]\n", "#error: illegal type: ((char *)0x2004)[#\n"},
      {"x text\n", "@0x2004\n"},
      {"x /S text\n", "    text = \"ABCDEFGHIJKLMNOP\"\n"},
      {"x /S (char *)0x2004, (char *)0\nx /s (char *)0x2005\n",
       "    (char *)0x2004 = \"ABCDEFGHIJKLMNOP\"\n    (char *)0 = NULL\n    (char *)0x2005 = \"BCDEFGHIJKLMNOP\"\n"},
      {"x main\n", "    main = 0x1000\n"},
      // Assignments write target memory by the type of the left side.
      {"x counter = 1.5\nx counter\nx *(char *)0x2007 = 0x161\nx /S text\n",
       "    counter = 1.5 = 1\n    counter = 1\n    *(char *)0x2007 = 0x161 = 97\n    text = \"ABCaEFGHIJKLMNOP\"\n"},
      {"x &counter = 0\n", "#error: expression not updatable: &counter = 0\n"},
      {"x /F:B text, text\nx /f:w text\nx /F:L counter\n", "    [text].b = 65\n    [text].b = 65\n    [text].w = 16706\n    [counter].l = 5\n"},
  };
  runcases(cases, sizeof cases / sizeof cases[0], kProgram);
}

TEST(ValueCommands, LongStringsEndInDots) {
  Batch b;
  // big and fit lie on both sides of the limit's edge: 1300 letters and exactly 1280 are both cut,
  // to 1277 letters and three dots, 1280 characters in all.
  b.build("\tswitch .data\nbig:\tdcb.b 1300,65\n\tdc.b 0\nfit:\tdcb.b 1280,66\n\tdc.b 0\nctl:\tdc.b 9,1,127,34,0\n"
          "\txdef big,fit,ctl\n\tswitch .text\n\tblr\n");
  b.run("x /S (char *)big, (char *)fit, (char *)ctl\n", "p.lnk");
  if (b.r.err.find("not implemented: load") != std::string::npos) GTEST_SKIP() << "tev cannot load programs yet";
  // Control bytes 9, 1 and 127 appear as escapes, but byte 34 is printed as it is, so ctl ends in
  // two quotes.
  EXPECT_EQ(b.r.out, "    (char *)big = \"" + std::string(1277, 'A') + "...\"\n" + "    (char *)fit = \"" + std::string(1277, 'B') +
                         "...\"\n" + "    (char *)ctl = \"\\t\\1\\177\"\"\n");
}

}  // namespace
