// x and the other commands that take expressions, on a program of three
// files built for debugging with the optimizer and without it:
// enumerations of 1 and 2 bytes, signed and unsigned, read, computed and
// written at their own size (checked against the values the program
// computed itself); char and short register variables of outer frames;
// enumeration constants; C's ++, -- and compound assignments refused by
// name; character constants with C's escapes; one message with the whole
// expression from every command; static functions of one name in three
// files; files named by the end of their path or by their absolute path.
#include <gtest/gtest.h>

#include <string>

#include "progbuild.h"
#include "testkit.h"

namespace {

using testkit::quote;
using testkit::RunResult;
using testkit::TempDir;

const char *const kMain = R"(enum color { RED, GREEN, BLUE, BIG = 200 };
enum small { SNEG = -1, SA, SB };
enum wide { W0, W1 = 1000, W2 = 40000 };
enum swide { SW0 = -1000, SW1 = 1000 };
enum color col = BLUE;
unsigned char guard1 = 0xa5;
enum wide wcol = W1;
unsigned char guard2 = 0x5a;
enum swide scol = SW0;
unsigned char guard3 = 0x3c;
enum small se = SB;
enum big { B0, B1 = 100000 } gb = B1;
int res[12];
int nb[2] = { 5, 6 };
int *np = nb;
static int helper(int x) { return x + 1; }
int other(int x);
int third(int x);
int leaf(int k) {
  int a = k * 3;
  int b = a + k;
  return a + b + helper(k) + other(k) + third(k);
}
int mid(char c, short s) {
  int r = leaf(c + s);
  return r + c + s;
}
int main(void) {
  short sh = -1234;
  unsigned char seed = 96;
  char cc = -5;
  col = BIG;
  wcol = W2;
  res[0] = col + 1;
  res[1] = col > se;
  res[2] = wcol + 1;
  res[3] = wcol > se;
  res[4] = scol - 1;
  res[5] = sh;
  res[6] = seed;
  res[7] = cc;
  res[8] = mid(cc, sh) + seed;
  res[9] = sh + seed + cc;
  res[10] = gb > -1;
  res[11] = gb / -2;
  return 0;
}
)";

const char *const kOther = "static int helper(int x) { return x + 2; }\nint other(int x) { return helper(x); }\n";
const char *const kThird = "static int helper(int x) { return x + 3; }\nint third(int x) { return helper(x); }\n";

// Builds the program (src/third.c compiled by that name) with the driver
// options and runs the commands; the output after the first stop (all of
// it with whole, or when nothing stopped). %DIR% in cmds is the program's
// folder.
std::string session(const std::string &cmds, const std::string &driver, bool whole = false) {
  TempDir d;
  testkit::run("mkdir -p " + quote(d.file("src")));
  testkit::writefile(d.file("start.s"), " xref _main\n xdef _start\n_start: lis r1,2\n bl _main\n dc.l 0\n");
  testkit::writefile(d.file("main.c"), kMain);
  testkit::writefile(d.file("other.c"), kOther);
  testkit::writefile(d.file("src/third.c"), kThird);
  std::string text = cmds;
  for (size_t at; (at = text.find("%DIR%")) != std::string::npos;) text.replace(at, 5, d.path());
  testkit::writefile(d.file("c.cmd"), text + "quit\n");
  std::string bin = testkit::bindir();
  RunResult r = testkit::run("cd " + quote(d.path()) + " && " + quote(bin + "/tqppc") + " " + driver +
                             " main.c other.c src/third.c && " + quote(bin + "/tappc") + " -x start.s && " +
                             quote(bin + "/tlppc") +
                             " -o t.out -booke -e _start -b .text=0x1000 -b .sconst=0x7000 -b .data=0x10000 start.o "
                             "main.o other.o src/third.o");
  EXPECT_EQ(r.status, 0) << r.out << r.err;
  r = testkit::run("cd " + quote(d.path()) + " && " + quote(bin + "/tev") + " -c -v -i c.cmd t.out");
  std::string out = r.out + r.err;
  const std::string stop = "***** breakpoint at absolute address: ";
  size_t at = out.find(stop);
  return at == std::string::npos || whole ? out : out.substr(out.find('\n', at) + 1);
}

const char *const kDebug = "+debug -p-ns -p-sr ";

void expectboth(const std::string &cmds, const std::string &want) {
  for (const char *opts : {"", "-no "})
    EXPECT_EQ(session(cmds, kDebug + std::string(opts)), want) << (*opts ? "without the optimizer" : "optimized");
}

// The caller's char and short register variables, where the callee saved
// their registers: the low bytes of the saved word, in x, the variables
// list, the stack line's parameters and after an assignment. The program
// stored the same values in res[5#3].
TEST(XForms, NarrowRegisterVariablesOfOuterFrames) {
  expectboth("b leaf\ngo\nstep\nstack\nmove /u\nx c, s\nv /v\nmove /u\nx sh, seed, cc, res[5#3]\nv /v\n"
             "x seed = 200\nx seed, cc\nmove /d\nx s = -2\nx s, c\n",
             "leaf(k=-1239)\nmid(c=-5,s=-1234)\nmain()\n    c = -5\n    s = -1234\n    c=-5\n    s=-1234\n    r=96\n"
             "    sh = -1234\n    seed = 96\n    cc = -5\n    res[5#3] = {-1234, 96, -5}\n"
             "    cc=-5\n    seed=96\n    sh=-1234\n    seed = 200 = 200\n    seed = 200\n    cc = -5\n"
             "    s = -2 = -2\n    s = -2\n    c = -5\n");
}

// Enumerations of 1 and 2 bytes, unsigned unless a value is negative, as
// the compiler made them: their values and C's arithmetic on them agree
// with what the program computed (res[0#5]), as does an unsigned one of 4
// bytes (res[10#2]); a write changes their own bytes only; their constants
// are ints of no place.
TEST(XForms, EnumerationsAtTheirOwnSize) {
  expectboth("go\nx col, col + 1, col > se, wcol + 1, wcol > se, scol - 1, res[0#5]\n"
             "x sizeof col, sizeof wcol, sizeof(BIG), col == BIG, BIG + 1, se == SNEG + 2, (enum color)1\n"
             "x gb > -1, gb / -2, res[10#2]\nx col = 3\nu wcol = 65535\nx scol = -2\nx /x guard1, guard2, guard3\nx col, wcol, scol\n"
             "x col = GREEN\nu scol = SW1\nx col, scol\nx /x guard1, guard3\nx BIG = 1\nu BIG = 1\nx &BIG\n",
             "***** illegal instruction at 0x00001008\n"
             "    col = BIG\n    col + 1 = 201\n    col > se = 1\n    wcol + 1 = 40001\n    wcol > se = 1\n"
             "    scol - 1 = -1001\n    res[0#5] = {201, 1, 40001, 1, -1001}\n"
             "    sizeof col = 1\n    sizeof wcol = 2\n    sizeof(BIG) = 4\n    col == BIG = 1\n    BIG + 1 = 201\n"
             "    se == SNEG + 2 = 1\n    (enum color)1 = GREEN\n"
             "    gb > -1 = 0\n    gb / -2 = 0\n    res[10#2] = {0, 0}\n"
             "    col = 3 = 3\n    wcol = W2 => 65535 (unknown enum value)\n"
             "    scol = -2 = -2\n"
             "    guard1 = 0xa5\n    guard2 = 0x5a\n    guard3 = 0x3c\n"
             "    col = 3 (unknown enum value)\n    wcol = 65535 (unknown enum value)\n"
             "    scol = -2 (unknown enum value)\n"
             "    col = GREEN = 1\n    scol = -2 (unknown enum value) => SW1\n    col = GREEN\n    scol = SW1\n"
             "    guard1 = 0xa5\n    guard3 = 0x3c\n"
             "#error: expression not updatable: BIG = 1\n#error: expression not updatable: BIG\n"
             "#error: not an addressable variable: &BIG\n");
}

// C's ++, -- and compound assignments are refused by name with what to
// write, and change nothing; apart ("+ +x", "- -x") they are two unary
// operators. A comma in parentheses says that C's comma operator is not
// evaluated. ! takes pointers; "k/m" divides.
TEST(XForms, OperatorsCDoesNotHaveHereOrOneAnswer) {
  expectboth("go\nx ++nb[0]\nx nb[1]--\nx --*np\nx nb[0] += 2\nx nb[1] <<= 1 + nb[0]\nu nb[0] *= 2\nx (nb[0], nb[1])\n"
             "x nb[#], + +nb[0], - -nb[0]\nx !np, !(int *)0, !nb, !!np\nx nb[1]/nb[0], nb[1]%nb[0]\n",
             "***** illegal instruction at 0x00001008\n"
             "#error: ++ is not an operator here: write nb[0] = nb[0] + 1: ++nb[0]\n"
             "#error: -- is not an operator here: write nb[1] = nb[1] - 1: nb[1]--\n"
             "#error: -- is not an operator here: write *np = *np - 1: --*np\n"
             "#error: += is not an operator here: write nb[0] = nb[0] + 2: nb[0] += 2\n"
             "#error: <<= is not an operator here: write nb[1] = nb[1] << (1 + nb[0]): nb[1] <<= 1 + nb[0]\n"
             "#error: *= is not an operator here: write nb[0] = nb[0] * 2: nb[0] *= 2\n"
             "#error: the comma operator is not evaluated: write each expression on its own: (nb[0], nb[1])\n"
             "    nb[#] = {5, 6}\n    + +nb[0] = 5\n    - -nb[0] = 5\n"
             "    !np = 0\n    !(int *)0 = 1\n    !nb = 0\n    !!np = 1\n"
             "    nb[1]/nb[0] = 1\n    nb[1]%nb[0] = 1\n");
}

// Character constants decode C's escapes, in x and in a script's condition;
// one of several characters keeps its value of one byte per character.
TEST(XForms, CharacterConstantsWithEscapes) {
  EXPECT_EQ(session("x '\\n', '\\t', '\\r', '\\0', '\\\\', '\\'', '\\\"', '\\a', '\\b', '\\f', '\\v'\n"
                    "x '\\101', '\\x41', '\\xff', '\\377', 'A', 'AB', 'A\\n', ','\n"
                    "if ('\\n' == 10) x 1; else x 0\nx /q .c = ';'\nif (.c == ';') x 2; else x 0\n",
                    kDebug),
            "    '\\n' = 10\n    '\\t' = 9\n    '\\r' = 13\n    '\\0' = 0\n    '\\\\' = 92\n    '\\'' = 39\n"
            "    '\\\"' = 34\n    '\\a' = 7\n    '\\b' = 8\n    '\\f' = 12\n    '\\v' = 11\n"
            "    '\\101' = 65\n    '\\x41' = 65\n    '\\xff' = -1\n    '\\377' = -1\n    'A' = 65\n"
            "    'AB' = 16706\n    'A\\n' = 16650\n    ',' = 44\n    1 = 1\n    2 = 2\n");
}

// A type the program does not describe gives the same message with the
// whole expression in x, u, monit and b; so do a cast to a name the debug
// information lacks (a typedef without -xx) and sizeof of an array type.
TEST(XForms, OneMessageWithTheWholeExpression) {
  EXPECT_EQ(session("x *(struct nosuch *)np\nu *(struct nosuch *)np = 1\nmonit *(struct nosuch *)np\n"
                    "b *(struct nosuch *)np\nx (u16)70000\nx *(pt_t *)np + 1\nx sizeof(u16)\n"
                    "x sizeof(int[3]), sizeof(char[2][3]), sizeof(short *[4])\nx (int[2])np\n",
                    kDebug),
            "#error: struct nosuch: no such type: *(struct nosuch *)np\n"
            "#error: struct nosuch: no such type: *(struct nosuch *)np = 1\n"
            "#error: struct nosuch: no such type: *(struct nosuch *)np\n"
            "#error: struct nosuch: no such type: *(struct nosuch *)np\n"
            "#error: u16: no such type (a typedef is known in a file compiled with tqppc -p-xx): (u16)70000\n"
            "#error: pt_t: no such type (a typedef is known in a file compiled with tqppc -p-xx): *(pt_t *)np + 1\n"
            "#error: u16: no such type or variable (a typedef is known in a file compiled with tqppc -p-xx): "
            "sizeof(u16)\n"
            "    sizeof(int[3]) = 12\n    sizeof(char[2][3]) = 6\n    sizeof(short *[4]) = 16\n"
            "#error: (int[2]) is an array type: C casts only to a number or a pointer type: (int[2])np\n");
}

// Three static functions named helper: b helper says which it took and how
// to name the others; FILE:helper takes that file's, by the file's name, the
// end of its path or its absolute path, quoted too; the same names serve
// b FILE:LINE, print FILE:FIRST:LAST and FILE:name in x.
TEST(XForms, FunctionsAndFilesByTheirNames) {
  std::string out = session("b helper\nb other.c:helper\nb third.c:helper\nb src/third.c:2\nb %DIR%/src/third.c:1\n"
                            "b \"%DIR%/src/third.c\":2\nprint third.c:1:1\nprint ./src/third.c:2:2\nb nosuch.c:1\n"
                            "if (third.c:helper == %DIR%/src/third.c:helper) x 1; else x 0\n"
                            "if (helper == %DIR%/src/third.c:helper) x 0; else x 2\n"
                            "go\nstack\ngo\nstack\n",
                            kDebug, true);
  EXPECT_NE(out.find("helper: 3 functions have that name; taken the one of main.c (write FILE:helper for the one of "
                     "other.c, src/third.c)\n"),
            std::string::npos)
      << out;
  EXPECT_NE(out.find("\n1  static int helper(int x) { return x + 3; }\n2  int third(int x) { return helper(x); }\n"),
            std::string::npos)
      << out;
  EXPECT_NE(out.find("nosuch.c: file not found\n"), std::string::npos) << out;
  EXPECT_NE(out.find("    1 = 1\n    2 = 2\n"), std::string::npos) << out;
  // The line events on one line are one event: the quoted absolute name
  // finds the one the plain one made.
  EXPECT_NE(out.find(" src/third.c:2  {} (user)"), std::string::npos) << out;
  // main.c's helper is called first, through leaf, then other.c's.
  size_t first = out.find("helper(x=-1239)\nleaf(k=-1239)\nmid(c=-5,s=-1234)\nmain()\n");
  EXPECT_NE(first, std::string::npos) << out;
  EXPECT_NE(out.find("helper(x=-1239)\nother(x=-1239)\nleaf(k=-1239)\n", first), std::string::npos) << out;
}

}  // namespace
