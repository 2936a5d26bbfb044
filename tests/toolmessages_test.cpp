// What the tools say about bad input, run as a user runs them: the first
// message, the file and line it names, and the exit code; limits on input
// that would otherwise exhaust the stack, the memory or the time.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "testkit.h"

using namespace testkit;

namespace {

std::string bin(const std::string &tool) { return quote(bindir() + "/" + tool); }
std::string tool(const std::string &name) { return quote(tooldir() + "/" + name); }

RunResult in(const TempDir &d, const std::string &cmd) { return run("cd " + quote(d.path()) + " && " + cmd); }

std::string repeat(const std::string &s, int n) {
  std::string r;
  r.reserve(s.size() * n);
  for (int i = 0; i < n; i++) r += s;
  return r;
}

std::string firstline(const std::string &text) { return text.substr(0, text.find('\n')); }

struct Case {
  const char *name;
  std::string file;    // its text, written as the tool's input
  std::string cmd;     // the command line after the program name
  int status;
  std::string first;   // the first line of the standard error
};

// Runs each case of one tool; a case whose first is empty checks only the
// exit code.
void runcases(const char *program, const char *input, const std::vector<Case> &cases) {
  for (const Case &c : cases) {
    TempDir d;
    writefile(d.file(input), c.file);
    RunResult r = in(d, bin(program) + " " + c.cmd);
    EXPECT_EQ(r.status, c.status) << c.name << ": " << r.err.substr(0, 300);
    if (!c.first.empty()) {
      EXPECT_EQ(firstline(r.err), c.first) << c.name;
    }
  }
}

TEST(ToolMessages, Parser) {
  std::vector<Case> cases = {
      // A line over the buffer is one physical line, reported once.
      {"long line", "/*" + repeat("x", 100000) + "*/\nint w = v;\n", "-o t.ir t.c", 1,
       "#error tpppc t.c:1 line too long"},
      // A line of 16384 characters is read; a longer one is an error, and
      // from 20478 on its rest is cut off as well.
      {"line at the limit", "/*" + repeat("x", 16380) + "*/\nint w;\n", "-o t.ir t.c", 0, ""},
      {"line past the limit", "/*" + repeat("x", 16381) + "*/\nint w;\n", "-o t.ir t.c", 1,
       "#error tpppc t.c:1 logical line too long"},
      {"line past the buffer", "/*" + repeat("x", 20473) + "*/\nint w;\n", "-o t.ir t.c", 1,
       "#error tpppc t.c:1 logical line too long"},
      {"line cut", "/*" + repeat("x", 20474) + "*/\nint w;\n", "-o t.ir t.c", 1,
       "#error tpppc t.c:1 line too long"},
      // A flat chain of operators is not nested; only its length is bounded,
      // and a chain past it ends at the operator that goes past, whatever
      // follows.
      {"sum at the limit", "int f(int a) { return a\n" + repeat("+ a\n", 3799) + "; }\n", "-o t.ir t.c", 0, ""},
      {"sum past the limit", "int f(int a) { return a\n" + repeat("+ a\n", 3800) + "; }\n", "-o t.ir t.c", 1,
       "#error tpppc t.c:3801(0) expression too large"},
      {"long sum compared", "int f(int a) { return a\n" + repeat("+ a\n", 200000) + "== a; }\n", "-o t.ir t.c", 1,
       "#error tpppc t.c:3801(0) expression too large"},
      {"long sum tested", "int f(int a) { return a\n" + repeat("+ a\n", 200000) + "? 1 : 2; }\n", "-o t.ir t.c",
       1, "#error tpppc t.c:3801(0) expression too large"},
      {"comparisons at the limit", "int f(int a) { return a\n" + repeat("== a\n", 3799) + "; }\n", "-o t.ir t.c", 0,
       ""},
      {"long comparisons", "int f(int a) { return a\n" + repeat("== a\n", 100000) + "; }\n", "-o t.ir t.c", 1,
       "#error tpppc t.c:3801(0+2) expression too large"},
      {"long relations", "int f(int a) { return a\n" + repeat("< a\n", 200000) + "; }\n", "-o t.ir t.c", 1,
       "#error tpppc t.c:3801(0) expression too large"},
      // && and || group from the right: their chains nest.
      {"ands at the limit", "int f(int a) { return a\n" + repeat("&& a\n", 1999) + "; }\n", "-o t.ir t.c", 0, ""},
      {"ands past the limit", "int f(int a) { return a\n" + repeat("&& a\n", 200000) + "; }\n", "-o t.ir t.c", 1,
       "#error tpppc t.c:2001(0+2) expression nested too deeply"},
      {"ors past the limit", "int f(int a) { return a\n" + repeat("|| a\n", 2000) + "; }\n", "-o t.ir t.c", 1,
       "#error tpppc t.c:2001(0+2) expression nested too deeply"},
      {"declarator at the limit", "int " + repeat("(", 500) + "x" + repeat(")", 500) + ";\n", "-o t.ir t.c", 0, ""},
      {"declarator past the limit", "int " + repeat("(", 501) + "x" + repeat(")", 501) + ";\n", "-o t.ir t.c", 1,
       "#error tpppc t.c:1(504) declarator nested too deeply"},
  };
  runcases("tpppc", "t.c", cases);
  TempDir d;
  // The lines after a long line, also in an included file, keep their numbers.
  writefile(d.file("l.c"), "/*" + repeat("x", 100000) + "*/\nint w = v;\n");
  EXPECT_EQ(in(d, bin("tpppc") + " -o l.ir l.c").err,
            "#error tpppc l.c:1 line too long\n#error tpppc l.c:2(8) invalid initializer expression\n"
            "#error tpppc l.c:2(8) v undefined\n");
  writefile(d.file("inc.h"), "/*" + repeat("x", 50000) + "*/\nint q;\n");
  writefile(d.file("i.c"), "#include \"inc.h\"\nint y = w;\n");
  EXPECT_EQ(firstline(in(d, bin("tpppc") + " -o i.ir i.c").err), "#error tpppc inc.h:1 line too long");
  // Make dependencies name the object as their target.
  writefile(d.file("a.h"), "int y;\n");
  writefile(d.file("a.c"), "#include \"a.h\"\nint x;\n");
  EXPECT_EQ(in(d, bin("tpppc") + " -md a.c").out, "a.o: a.c a.h\n");
  EXPECT_EQ(in(d, bin("tpppc") + " -md -o obj/a.o a.c").out, "obj/a.o: a.c a.h\n");
}

TEST(ToolMessages, Assembler) {
  std::vector<Case> cases = {
      // The first pass finds line 2, the second the others: line 1 is first.
      {"first of three", " li r3,x\n nosuch r1\n li r4,y\n", "t.s", 1, "#error tappc t.s:1\tsymbol x not defined"},
      // An immediate out of range says which range.
      {"immediate", " addi r3,r3,99999\n", "t.s", 1,
       "#error tappc t.s:1\tbad addressing mode: 99999 does not fit a signed 16-bit immediate (-32768..32767)"},
      {"unsigned", " ori r3,r3,-1\n", "t.s", 1,
       "#error tappc t.s:1\tbad addressing mode: -1 does not fit an unsigned 16-bit immediate (0..65535)"},
      {"vle immediate", " vle on\n addi r3,r3,99999\n", "t.s", 1,
       "#error tappc t.s:2\tbad addressing mode: 99999 does not fit a signed 16-bit immediate (-32768..32767)"},
      {"negated", " subi r3,r3,40000\n", "t.s", 1,
       "#error tappc t.s:1\tbad addressing mode: 40000 does not fit a signed 16-bit immediate (-32767..32768)"},
      {"no range", " add r3,r4,5\n", "t.s", 1, "#error tappc t.s:1\tbad addressing mode"},
      // A write error of the dependencies names the tool.
      {"md full", " nop\n", "-md t.s > /dev/full", 1, "tappc: can't write standard output: No space left on device"},
      // Expansions that grow without bound end with a message.
      {"doubling argument", "m macro\n m \\1\\1\n endm\n m x\n", "t.s", 1, "#error tappc t.s:4\texpanded line too long"},
      {"repeat product", " repeat 30000\n repeat 30000\n nop\n endr\n endr\n", "t.s", 1,
       "#error tappc t.s:5\tnested repeat counts too large"},
  };
  runcases("tappc", "t.s", cases);
  TempDir d;
  // Lines are read whole up to the limit, and one past it is one message at
  // its own line: the lines after it keep their numbers.
  writefile(d.file("l.s"), " nop ;" + repeat("c", 600) + "\n dc.b " + repeat("1,", 2000) + "1\n nop ;" +
                               repeat("c", 8186) + "\n nop ;" + repeat("c", 8187) + "\n nosuch\n");
  RunResult lr = in(d, bin("tappc") + " -l l.s");
  EXPECT_EQ(lr.err, "#error tappc l.s:4\tline too long\n#error tappc l.s:5\tunknown instruction nosuch\n");
  EXPECT_EQ(lr.status, 1);
  writefile(d.file("ok.s"), " nop ;" + repeat("c", 8186) + "\n dc.b " + repeat("7,", 3000) + "7\n");
  EXPECT_EQ(in(d, bin("tappc") + " ok.s").status, 0);
  EXPECT_EQ(readfile(d.file("ok.o")).find(std::string(3001, '\7')) != std::string::npos, true);
  // Each of these ends with that one message, whichever pass finds what.
  writefile(d.file("o.s"), " li r3,x\n nosuch r1\n li r4,y\n");
  EXPECT_EQ(in(d, bin("tappc") + " o.s").err,
            "#error tappc o.s:1\tsymbol x not defined\n#error tappc o.s:2\tunknown instruction nosuch\n"
            "#error tappc o.s:3\tsymbol y not defined\n");
  for (const char *f : {"m.s", "r.s"}) {
    writefile(d.file("m.s"), "m macro\n m \\1\\1\n endm\n m x\n");
    writefile(d.file("r.s"), " repeat 30000\n repeat 30000\n nop\n endr\n endr\n");
    RunResult r = in(d, bin("tappc") + " " + f);
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err.substr(0, 300);
  }
}

// Memory that runs out inside the C++ library (a macro body of many lines)
// ends with the tools' own message.
TEST(ToolMessages, MemoryRunningOutSaysSo) {
  TempDir d;
  std::string body;
  for (int i = 0; i < 300000; i++) body += " nop ; a comment that makes the body larger " + std::to_string(i) + "\n";
  writefile(d.file("big.s"), "m macro\n" + body + " endm\n");
  writefile(d.file("small.s"), " nop\n");
  const std::string limit = "ulimit -v 40000; ";
  // A runtime that reserves more than that at start (a sanitizer's) cannot run here.
  if (in(d, limit + bin("tappc") + " small.s").status != 0) GTEST_SKIP() << "tappc needs more than 40 MB to start";
  RunResult r = in(d, limit + bin("tappc") + " big.s");
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "no memory\n");
  EXPECT_FALSE(exists(d.file("big.o")));
}

// Book E code after VLE code starts on a word: `vle off` pads.
TEST(ToolMessages, BookECodeAfterVleIsWordAligned) {
  TempDir d;
  writefile(d.file("t.s"), " vle on\n se_add r3,r4\n vle off\nL: add r3,r3,r4\n xdef L\n");
  RunResult r = in(d, bin("tappc") + " t.s && " + tool("odump") + " t.o");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("00000000: 04 43 00 00 7C 63 22 14\n"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("symbol L value=00000004"), std::string::npos) << r.out;
}

TEST(ToolMessages, Driver) {
  // The generator's message names the source, not the driver's temporary file.
  TempDir d;
  writefile(d.file("flm.c"), "double f(double a) { return a * 2; }\n");
  RunResult r = in(d, bin("tqppc") + " -p-fr flm.c");
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(firstline(r.err), "#error tgppc flm.c:0\tfloating-point registers not supported: flm.c") << r.err;
  EXPECT_EQ(r.err.find(".tq"), std::string::npos) << r.err;
  // So does the assembler's, about the object it cannot write.
  writefile(d.file("g.c"), "int f(void) { return 1; }\n");
  r = in(d, bin("tqppc") + " -co nodir g.c");
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "#error tappc g.c:0 can't create nodir/g.o: No such file or directory\n");
  // The optimizer's, on a temporary file the driver names (another input
  // keeps its own name).
  const std::string bad = ";\tfile a.c\n;\n;\n\tswitch\t.text\n_g:\nFL:\n\tbne\tL7\n\tblr\nFL:\n\tend\n";
  writefile(d.file("x.tq2"), bad);
  writefile(d.file("x.s"), bad);
  EXPECT_EQ(in(d, "TQSOURCE=a.c " + bin("toppc") + " -o y.tq1 x.tq2").err, "toppc: a.c: bad branch label L7\n");
  EXPECT_EQ(in(d, "TQSOURCE=a.c " + bin("toppc") + " -o y.s x.s").err, "toppc: bad branch label L7\n");
}

// Nesting that the parser recurses on, and types as deep as it, end with a
// message, exit code 1 and no output.
TEST(ToolMessages, ParserNestingLimits) {
  std::string structs;
  for (int i = 0; i < 20000; i++) structs += "struct s" + std::to_string(i) + " {\n";
  structs += "int x;\n" + repeat("} m;\n", 20000) + ";\n";
  std::string chain = "struct s0 { int x; };\n";
  for (int i = 1; i < 2000; i++)
    chain += "struct s" + std::to_string(i) + " { struct s" + std::to_string(i - 1) + " m; };\n";
  struct Nest {
    const char *name;
    std::string text, message;
  } cases[] = {
      {"parenthesised declarator", "int\n" + repeat("(\n", 30000) + "x\n" + repeat(")\n", 30000) + ";\n",
       "declarator nested too deeply"},
      {"structure definitions", structs, "structure nested too deeply"},
      {"array dimensions", "int a" + repeat("[1]\n", 50000) + " = {0};\n", "declarator nested too deeply"},
      {"function pointers", "int " + repeat("(*\n", 10000) + "f" + repeat(")(void)\n", 10000) + ";\n",
       "declarator nested too deeply"},
      {"structure chain", chain, "structure nested too deeply"},
  };
  for (const Nest &c : cases) {
    TempDir d;
    writefile(d.file("t.c"), c.text);
    RunResult r = in(d, "timeout 20 " + bin("tpppc") + " -o t.ir t.c");
    EXPECT_EQ(r.status, 1) << c.name << ": " << r.err.substr(0, 200);
    EXPECT_NE(r.err.find(c.message), std::string::npos) << c.name << ": " << r.err.substr(0, 200);
    EXPECT_FALSE(exists(d.file("t.ir"))) << c.name;
  }
  // Real nesting still goes through.
  TempDir d;
  writefile(d.file("ok.c"), "int " + repeat("(*", 40) + "f" + repeat(")(void)", 40) + ";\nint a" + repeat("[2]", 20) +
                                ";\nstruct a { struct b { struct c { int x; } c; } b; } s;\n");
  EXPECT_EQ(in(d, bin("tpppc") + " -o ok.ir ok.c").status, 0);
}

TEST(ToolMessages, TevBlockNesting) {
  TempDir d;
  writefile(d.file("t.cmd"), repeat("{ ", 201) + "x 1 " + repeat("} ", 201) + "\n" + repeat("{ ", 100) + "x 2 " +
                                 repeat("} ", 100) + "\n");
  RunResult r = in(d, "TEMP=. " + bin("tev") + " -c -v -i t.cmd");
  EXPECT_NE(r.out.find("{}: blocks nested too deeply"), std::string::npos) << r.out.substr(0, 300);
  EXPECT_EQ(r.out.find("syntax error"), std::string::npos) << r.out.substr(0, 300);
}

// An output the user may not write is an error that keeps it; a run stopped
// while the listing is written leaves neither the listing nor the object.
TEST(ToolMessages, OutputsLeftAsTheyShould) {
  TempDir d;
  writefile(d.file("g.s"), " xdef f\nf: blr\n");
  ASSERT_EQ(in(d, bin("tappc") + " g.s").status, 0);
  writefile(d.file("ro.x"), "mine");
  chmod(d.file("ro.x").c_str(), 0444);
  // The superuser may write anything: the link then runs as nobody, who
  // owns the file.
  std::string as;
  if (geteuid() == 0) {
    if (!havetool("setpriv")) GTEST_SKIP() << "running as the superuser without setpriv";
    chmod(d.path().c_str(), 0777);
    if (chown(d.file("ro.x").c_str(), 65534, 65534) != 0) GTEST_SKIP() << "chown not permitted here";
    as = "setpriv --reuid=65534 --regid=65534 --clear-groups ";
  }
  RunResult r = in(d, as + bin("tlppc") + " -b .text=0x1000 -o ro.x g.o");
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "tlppc: can't create ro.x: Permission denied\n");
  EXPECT_EQ(readfile(d.file("ro.x")), "mine");
}

TEST(ToolMessages, InterruptedListingLeavesNoObject) {
  TempDir d;
  // Few listed lines and a long cross reference: the listing blocks in a
  // full pipe after the object file is written.
  std::string text = " nolist\n";
  for (int i = 0; i < 4000; i++) text += "symbol_with_a_long_name_" + std::to_string(i) + " equ " + std::to_string(i) + "\n";
  text += " list\n nop\n";
  writefile(d.file("x.s"), text);
  std::string script = "mkfifo lst && { exec 3<>lst; " + bin("tappc") +
                       " -c +l lst -o x.o x.s & pid=$!; n=0; while [ ! -e x.o ] && [ $n -lt 400 ]; do sleep 0.05;"
                       " n=$((n+1)); done; sleep 0.3; kill -INT $pid; wait $pid; }";
  RunResult r = in(d, script);
  EXPECT_EQ(r.status, 2) << r.err;
  EXPECT_FALSE(exists(d.file("x.o")));
}

}  // namespace
