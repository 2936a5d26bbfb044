// A first program from C to a debug session, the way the README tells it:
// the examples folder built with make from a clean copy and debugged with
// tev, and the call stack of a C program whose parameters move between
// registers and save slots while it is stepped. Then the command line as a
// newcomer meets it: usage texts, a tev without a display, a loop that
// fails, error columns and breakpoints on the statements of a switch.
#include <gtest/gtest.h>

#include <chrono>
#include <map>
#include <sstream>

#include "progbuild.h"
#include "testkit.h"

using testkit::quote;
using testkit::RunResult;
using testkit::TempDir;

namespace {

RunResult in(const TempDir &d, const std::string &cmd) { return testkit::run("cd " + quote(d.path()) + " && " + cmd); }

TEST(FirstProgram, ExamplesBuildAndDebugAsTheReadmeSays) {
  if (!testkit::havetool("make")) GTEST_SKIP() << "make is not installed";
  TempDir d;
  RunResult r = in(d, "cp -R " + quote(testkit::srcdir() + "/examples") + " ex");
  ASSERT_EQ(r.status, 0) << r.err;
  std::string make = "cd ex && make BIN=" + quote(testkit::bindir());
  r = in(d, make);
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_EQ(r.err, "");   // no warning on the way
  r = in(d, make + " -s debug");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, testkit::readfile(d.file("ex/debug.expected")));
  EXPECT_EQ(r.err, "");
}

// send's parameters come in r3 to r5; the prologue stores them in their
// save slots and moves m to a register of its own. At the breakpoint, and
// after each step, every frame's line stays whole and shows what the
// parameters hold.
TEST(FirstProgram, StackLinesStayWholeWhileParametersMove) {
  TempDir d;
  testkit::writefile(d.file("start.s"), " xref _main\n xdef _start\n_start: lis r1,2\n bl _main\n dc.l 0\n");
  testkit::writefile(d.file("msg.c"),
                     "struct msg { int id; char data[8]; };\n"
                     "struct msg out;\n"
                     "int log[4];\n"
                     "int checksum(char *buf, int len)\n"
                     "{\n"
                     "    int i, c = 0;\n"
                     "    for (i = 0; i < len; i++)\n"
                     "        c += buf[i];\n"
                     "    return c;\n"
                     "}\n"
                     "int send(struct msg *m, int len, int corrupt)\n"
                     "{\n"
                     "    int c = checksum(m->data, len);\n"
                     "    if (corrupt)\n"
                     "        c = c ^ 1;\n"
                     "    log[m->id & 3] = c;\n"
                     "    return c;\n"
                     "}\n"
                     "int main(void)\n"
                     "{\n"
                     "    out.id = 1;\n"
                     "    out.data[0] = 5;\n"
                     "    return send(&out, 4, 1);\n"
                     "}\n");
  std::string bin = testkit::bindir() + "/";
  RunResult r = testkit::clink(d.path(), "+debug", "msg.c", "", "m.out", "-b .sconst=0x3000 -b .bss=0x10000");
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  testkit::writefile(d.file("m.cmd"), "b send\ngo\nstack\nstep\nx corrupt\nstack\nstep\nstack\nquit\n");
  r = in(d, bin + "tev -c -v -i m.cmd m.out");
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_EQ(r.out.find("#error"), std::string::npos) << r.out;
  std::string atentry = "send(m=0x10010,len=4,corrupt=1)\nmain()\n";
  EXPECT_NE(r.out.find(atentry), std::string::npos) << r.out;
  // After the prologue: m in its own register, corrupt in its save slot.
  size_t later = r.out.find("send(m=0x10010,len=", r.out.find(atentry) + atentry.size());
  ASSERT_NE(later, std::string::npos) << r.out;
  size_t end = r.out.find('\n', later);
  std::string line = r.out.substr(later, end - later);
  EXPECT_EQ(line.substr(line.size() - 11), ",corrupt=1)") << r.out;
  EXPECT_NE(r.out.find("    corrupt = 1\n"), std::string::npos) << r.out;
}

// An optimised leaf function that reaches a global through the literal
// pool: the prologue points r2 at the pool before the parameters are copied
// into the registers the debug tables name, and the copies stay, so the
// debugger shows what the parameters hold, with and without the options
// that keep each variable in a place of its own.
TEST(FirstProgram, OptimizedLeafParametersShowTheirValues) {
  TempDir d;
  testkit::writefile(d.file("start.s"), " xref _main\n xdef _start\n_start: lis r1,2\n bl _main\n dc.l 0\n");
  testkit::writefile(d.file("emit.c"),
                     "int sent;\n"
                     "void emit(int c, int k)\n"
                     "{\n"
                     "    sent += c * k;\n"
                     "}\n"
                     "int main(void)\n"
                     "{\n"
                     "    emit(5, 3);\n"
                     "    return sent;\n"
                     "}\n");
  testkit::writefile(d.file("e.cmd"), "b emit\ngo\nstack\nx c\nx k\nstep\nx c\nquit\n");
  std::string bin = testkit::bindir() + "/";
  for (const char *opts : {"", "-p-ns -p-sr "}) {
    RunResult r = testkit::clink(d.path(), std::string("+debug ") + opts, "emit.c", "", "e.out",
                                 "-b .sconst=0x3000 -b .bss=0x10000");
    ASSERT_EQ(r.status, 0) << opts << r.out << r.err;
    r = in(d, bin + "tev -c -i e.cmd e.out");
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_NE(r.out.find("stack\nemit(c=5,k=3)\nmain()\nx c\n    c = 5\nx k\n    k = 3\nstep\n"), std::string::npos)
        << opts << r.out;
    EXPECT_NE(r.out.rfind("x c\n    c = 5\nquit"), std::string::npos) << opts << r.out;
  }
}

std::string bin(const std::string &tool) { return testkit::bindir() + "/" + tool; }

// Bit fields declared signed show their sign in x, in whole structures, in
// members reached through a pointer and in expressions; an unsigned field
// beside them stays unsigned. The program is the pipeline's, whose values
// the cross gcc confirms.
TEST(FirstProgram, SignedBitFieldsShowTheirSign) {
  TempDir d;
  testkit::writefile(d.file("start.s"), " xref _main\n xdef _start\n_start: lis r1,2\n bl _main\n dc.l 0\n");
  testkit::writefile(d.file("s.c"), testkit::readfile(testkit::srcdir() + "/tests/pipeline/signedfields.c"));
  testkit::writefile(d.file("s.cmd"), "b value\ngo\nx gs\nx ks\nx *p\nx p->c\nx gs.b + 1\nquit\n");
  RunResult r = testkit::clink(d.path(), "+debug", "s.c", "", "s.out", "-b .sconst=0x3000 -b .data=0x8000 -b .bss=0x10000");
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  r = in(d, bin("tev") + " -c -i s.cmd s.out");
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_NE(r.out.find("x gs\n{a=-1, b=-4, c=15, d=-1073741824, u=7, e=-2147483648}\n"
                       "x ks\n{a=-1, b=-2, c=-3, d=-4, u=5, e=-5}\n"
                       "x *p\n{a=-1, b=-1, c=-7, d=-2, u=0, e=-2}\n"
                       "x p->c\n    p->c = -7\n"
                       "x gs.b + 1\n    gs.b + 1 = -3\n"),
            std::string::npos)
      << r.out;
}

// Every program of the suite answers -help with its usage and -vers with its
// version line on the error output, and ends with 1 without doing anything
// else; tev does so in both modes, without a window or a display.
TEST(FirstProgram, HelpAndVersionOfEveryProgram) {
  struct Case {
    const char *cmd;
    const char *start;   // the error output begins so
    const char *holds;   // and holds this
  } cases[] = {
      {"tqppc -help", "Ferrow Software PPC C Cross Compiler V", "\nusage: tqppc [options] files\n"},
      {"tpppc -help", "Ferrow Software ", "\nusage: tpppc [options] "},
      {"tgppc -help", "Ferrow Software ", "\nusage: tgppc [options] "},
      {"toppc -help", "Ferrow Software ", "\nusage: toppc [options] "},
      {"tappc -help", "Ferrow Software ", "\nusage: tappc [options] "},
      {"tlppc -help", "Ferrow Software PPC Linker V1.0\n", "\nusage: tlppc -o OUTPUT "},
      {"tqppc -vers", "Ferrow Software PPC C Cross Compiler V4.3.4 - ", " - Linux\n"},
      {"tpppc -vers", "Ferrow Software ", " - Linux\n"},
      {"tgppc -vers", "Ferrow Software ", " - Linux\n"},
      {"toppc -vers", "Ferrow Software ", " - Linux\n"},
      {"tappc -vers", "Ferrow Software ", " - Linux\n"},
      {"tlppc -vers", "Ferrow Software PPC Linker V1.0 - Linux\n", ""},
      {"tev -help", "Ferrow Software Tev for PPC SIMULATION\nusage: tev [options] [PROGRAM]", "TQ_DISPLAY=none"},
      {"tev -c -help", "Ferrow Software Tev for PPC SIMULATION\nusage: tev [options] [PROGRAM]", "\n    -c "},
      {"tev -b -help x.out", "Ferrow Software Tev", "\n    -i FILE "},
  };
  for (const Case &c : cases) {
    RunResult r = testkit::run("env -u DISPLAY -u WAYLAND_DISPLAY timeout 20 " + testkit::bindir() + "/" + c.cmd);
    EXPECT_EQ(r.status, 1) << c.cmd;
    EXPECT_EQ(r.out, "") << c.cmd;
    EXPECT_EQ(r.err.rfind(c.start, 0), 0u) << c.cmd << "\n" << r.err;
    EXPECT_NE(r.err.find(c.holds), std::string::npos) << c.cmd << "\n" << r.err;
    if (std::string(c.cmd).find("-vers") != std::string::npos) {
      EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << c.cmd << ": one line";
    }
  }
}

// Without a desktop the window could be seen and answered by nobody: tev
// says so in one line and ends, unless a headless run was asked for.
TEST(FirstProgram, TevWithoutADisplaySaysSoAndEnds) {
  TempDir d;
  std::string clean = "cd " + quote(d.path()) +
                      " && env -u DISPLAY -u WAYLAND_DISPLAY -u TQ_DISPLAY -u TQ_SCRIPT -u TQ_SNAPSHOT "
                      "TQ_SETTINGS_DIR=. timeout 20 " + bin("tev");
  for (const char *args : {"", " -b prog.out"}) {
    RunResult r = testkit::run(clean + args);
    EXPECT_EQ(r.status, 1) << args;
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err,
              "tev: no display found: set DISPLAY to show the window, or run tev -c for batch mode "
              "(TQ_DISPLAY=none runs the window headless)\n");
  }
  // Asked for, the headless window runs its command file and ends.
  testkit::writefile(d.file("q.cmd"), "mess \"ran\\n\"\nquit\n");
  RunResult r = testkit::run("cd " + quote(d.path()) + " && env -u DISPLAY -u WAYLAND_DISPLAY TQ_DISPLAY=none "
                             "TQ_SETTINGS_DIR=. timeout 20 " + bin("tev") + " -b -i q.cmd");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err.find("no display"), std::string::npos) << r.err;
}

// A loop whose body fails ends with the error reported once; the command
// file goes on with its next line.
TEST(FirstProgram, LoopsEndOnAFailingBody) {
  TempDir d;
  struct Case {
    const char *loop;
    const char *error;   // the one error line
  } cases[] = {
      {"while (1) nosuch", "#error: unknown command: nosuch"},
      {"do nosuch while (1);", "#error: unknown command: nosuch while (1);"},
      {"while (1) {x 1; x 1 +}", "#error: syntax error: 1 +"},
      {"while (1) {x nosuchvar}", "#error: variable can't be accessed: nosuchvar"},
      {"x /q .i = 0; while (.i < 5) {x /q .i = .i + 1; while (1) nosuch}", "#error: unknown command: nosuch}"},
  };
  for (const Case &c : cases) {
    const char *loop = c.loop;
    testkit::writefile(d.file("l.cmd"), std::string(loop) + "\nmess \"next %d\\n\", 7\n");
    auto start = std::chrono::steady_clock::now();
    RunResult r = in(d, "timeout 20 " + bin("tev") + " -c -v -i l.cmd");
    double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_EQ(r.status, 1) << loop;
    std::vector<std::string> errors;
    for (const std::string &line : testkit::lines(r.out))
      if (line.rfind("#error", 0) == 0) errors.push_back(line);
    EXPECT_EQ(errors, std::vector<std::string>{c.error}) << loop << "\n" << r.out.substr(0, 400);
    EXPECT_NE(r.out.find("next 7\n"), std::string::npos) << loop;
    EXPECT_LT(seconds, 5) << loop;
  }
}

// Errors in the gnu layout count columns from 1, as editors do: the name in
// column 12 is reported there by the parser and through the driver.
TEST(FirstProgram, GnuLayoutColumnsCountFromOne) {
  TempDir d;
  testkit::writefile(d.file("col.c"), "int f(void)\n{\n    return nosuch;\n}\n");
  for (const char *cmd : {"tpppc -ge -o col.ir col.c", "tqppc -eg -s col.c"}) {
    RunResult r = in(d, bin(cmd));
    EXPECT_EQ(r.status, 1) << cmd;
    EXPECT_NE(r.err.find("col.c:3:12: "), std::string::npos) << cmd << "\n" << r.err;
  }
}

// A gcc user's "-o prog.out" is no optimizer option: the driver says what -o
// is for and who links, before any step runs.
TEST(FirstProgram, DriverExplainsItsDashO) {
  TempDir d;
  testkit::writefile(d.file("a.c"), "int x;\n");
  for (const char *o : {"x.out", "bin/prog"}) {
    RunResult r = in(d, bin("tqppc") + " -o " + o + " a.c");
    EXPECT_EQ(r.status, 1) << o;
    EXPECT_EQ(r.out, "") << o;
    EXPECT_EQ(r.err, std::string("tqppc: -o ") + o +
                         ": -o passes options to the optimizer (-oc, -ov, -ox, -od...); tlppc links objects into a "
                         "program (tlppc -o PROGRAM ... FILE.o)\n");
    EXPECT_FALSE(testkit::exists(d.file("a.o"))) << o;
  }
  RunResult r = in(d, bin("tqppc") + " -ox -o c a.c");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(testkit::exists(d.file("a.o")));
}

// The statement after a case, a default or a label, on a line of its own,
// has that line: a breakpoint there takes, stops there, and tgo lists it.
TEST(FirstProgram, StatementsAfterCaseLabelsHaveTheirOwnLines) {
  TempDir d;
  testkit::writefile(d.file("start.s"), " xref _main\n xdef _start\n_start: lis r1,2\n bl _main\n dc.l 0\n");
  testkit::writefile(d.file("sw.c"),
                     "int hits;\n"               // 1
                     "int classify(int v)\n"     // 2
                     "{\n"                       // 3
                     "    switch (v) {\n"        // 4
                     "    case 1:\n"             // 5
                     "        hits += 1;\n"      // 6
                     "        break;\n"          // 7
                     "    case 2:\n"             // 8
                     "        hits += 2;\n"      // 9
                     "        break;\n"          // 10
                     "    default:\n"            // 11
                     "        hits += 3;\n"      // 12
                     "    }\n"                   // 13
                     "    again:\n"              // 14
                     "    if (hits > 100)\n"     // 15
                     "        goto again;\n"     // 16
                     "    return hits;\n"        // 17
                     "}\n"                       // 18
                     "int main(void)\n"          // 19
                     "{\n"                       // 20
                     "    classify(1);\n"        // 21
                     "    classify(2);\n"        // 22
                     "    classify(5);\n"        // 23
                     "    return 0;\n"           // 24
                     "}\n");
  RunResult r = testkit::clink(d.path(), "+debug", "sw.c", "", "sw.out", "-b .sconst=0x3000 -b .bss=0x10000");
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  testkit::writefile(d.file("b.cmd"), "b sw.c:6\nb sw.c:9\nb sw.c:12\nb sw.c:15\ngo\ngo\ngo\ngo\ngo\ngo\n");
  r = in(d, bin("tev") + " -c -v -i b.cmd sw.out");
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_EQ(r.out.find("#error"), std::string::npos) << r.out;
  std::vector<std::string> stops;
  for (const std::string &line : testkit::lines(r.out))
    if (line.rfind("***** breakpoint", 0) == 0) stops.push_back(line.substr(17));
  EXPECT_EQ(stops, (std::vector<std::string>{"sw.c:6", "sw.c:15", "sw.c:9", "sw.c:15", "sw.c:12", "sw.c:15"}))
      << r.out;
  testkit::writefile(d.file("t.cmd"), "tgo\n");
  r = in(d, bin("tev") + " -c -v -i t.cmd sw.out");
  EXPECT_EQ(r.status, 0) << r.out;
  for (const char *line : {"sw.c:6 |", "sw.c:9 |", "sw.c:12 |", "sw.c:15 |"})
    EXPECT_NE(r.out.find(line), std::string::npos) << line << "\n" << r.out;
  for (const char *line : {"sw.c:5 |", "sw.c:8 |", "sw.c:11 |", "sw.c:14 |"})
    EXPECT_EQ(r.out.find(line), std::string::npos) << line << "\n" << r.out;
}

// A statement without code of its own keeps no line record: the break laid
// out last falls through to the end of the switch, and the optimizer drops
// the dead "v = 0". Before, each shared its address with the next statement:
// tgo listed that break (line 14) after every other break and "v = 0" in
// place of the switch, never the return, and the per-line counts went to
// them in place of the statements that ran.
TEST(FirstProgram, TgoListsOnlyLinesThatRan) {
  TempDir d;
  testkit::writefile(d.file("start.s"), " xref _main\n xdef _start\n_start: lis r1,2\n bl _main\n dc.l 0\n");
  testkit::writefile(d.file("sw.c"),
                     "int r;\n"                  // 1
                     "int pick(int k)\n"         // 2
                     "{\n"                       // 3
                     "    int v = 0;\n"          // 4
                     "    switch (k) {\n"        // 5
                     "    case 0:\n"             // 6
                     "        v = 10;\n"         // 7
                     "        break;\n"          // 8
                     "    case 1:\n"             // 9
                     "        v = 20;\n"         // 10
                     "        break;\n"          // 11
                     "    case 2:\n"             // 12
                     "        v = 30;\n"         // 13
                     "        break;\n"          // 14
                     "    default:\n"            // 15
                     "        v = 40;\n"         // 16
                     "        break;\n"          // 17
                     "    }\n"                   // 18
                     "    return v;\n"           // 19
                     "}\n"                       // 20
                     "int main(void)\n"          // 21
                     "{\n"                       // 22
                     "    r = pick(1);\n"        // 23
                     "    r = r + pick(2);\n"    // 24
                     "    return r;\n"           // 25
                     "}\n");
  testkit::writefile(d.file("t.cmd"), "tgo\nperf pick()\n");
  // The lines from the first one checked on, in the order tgo lists them.
  const struct {
    const char *opts;
    int first;
    std::vector<int> reached;
  } variants[] = {
      {"", 4, {5, 10, 11, 19, 5, 13, 19}},
      // v has a register of its own: v = 0 stays with its line.
      {"-p-ns -p-sr ", 4, {4, 5, 10, 11, 19, 4, 5, 13, 19}},
      {"-no ", 7, {10, 11, 19, 13, 19}},
  };
  for (const auto &v : variants) {
    const char *opts = v.opts;
    SCOPED_TRACE(opts);
    RunResult r = testkit::clink(d.path(), std::string("+debug ") + opts, "sw.c", "", "sw.out",
                                 "-b .sconst=0x3000 -b .bss=0x10000");
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    r = in(d, bin("tev") + " -c -v -i t.cmd sw.out");
    EXPECT_EQ(r.status, 0) << r.out;
    std::vector<int> reached;
    std::map<int, int> counts;   // perf's count of each line that has one
    for (const std::string &line : testkit::lines(r.out)) {
      int n = 0, count = 0;
      if (sscanf(line.c_str(), "    sw.c:%d |", &n) == 1 && n >= v.first && n <= 19) reached.push_back(n);
      size_t bar = line.find("% | ");
      if (bar != std::string::npos && sscanf(line.c_str(), "%d", &count) == 1 &&
          sscanf(line.c_str() + bar + 4, "%d", &n) == 1 && n >= 7 && n <= 19)
        counts[n] = count;
    }
    EXPECT_EQ(reached, v.reached) << r.out;
    EXPECT_EQ(counts, (std::map<int, int>{{10, 1}, {11, 1}, {13, 1}, {19, 2}})) << r.out;
  }
}

// A call's first line shares its address with the function's entry record:
// tgo and tigo list it after the function's start, as they list the
// caller's lines.
TEST(FirstProgram, TgoListsTheFirstLineOfACalledFunction) {
  TempDir d;
  testkit::writefile(d.file("start.s"), " xref _main\n xdef _start\n_start: lis r1,2\n bl _main\n dc.l 0\n");
  testkit::writefile(d.file("leaf.c"),
                     "int r;\n"               // 1
                     "int one(void)\n"        // 2
                     "{\n"                    // 3
                     "    return 1;\n"        // 4
                     "}\n"                    // 5
                     "int main(void)\n"       // 6
                     "{\n"                    // 7
                     "    r = one();\n"       // 8
                     "    r = r + 2;\n"       // 9
                     "    return r;\n"        // 10
                     "}\n");
  RunResult r = testkit::clink(d.path(), "+debug", "leaf.c", "", "leaf.out", "-b .sconst=0x3000 -b .bss=0x10000");
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  for (const char *cmd : {"tgo", "tigo"}) {
    SCOPED_TRACE(cmd);
    testkit::writefile(d.file("t.cmd"), std::string(cmd) + "\n");
    r = in(d, bin("tev") + " -c -v -i t.cmd leaf.out");
    std::vector<int> listed;
    for (const std::string &line : testkit::lines(r.out)) {
      int n = 0;
      if (sscanf(line.c_str(), "    leaf.c:%d |", &n) == 1) listed.push_back(n);
    }
    EXPECT_EQ(listed, (std::vector<int>{6, 8, 2, 4, 9, 10})) << r.out;
  }
}

}  // namespace

namespace {

// The example program built as the README says, in d.
void buildexample(const TempDir &d) {
  RunResult r = in(d, "cp " + quote(testkit::srcdir() + "/examples/sensor.c") + " " +
                          quote(testkit::srcdir() + "/examples/start.s") + " " +
                          quote(testkit::srcdir() + "/examples/runtime.s") + " . && " + bin("tappc") + " runtime.s");
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  r = testkit::clink(d.path(), "+debug -p-ns -p-sr", "sensor.c", "-x", "sensor.out",
                     "-b .sconst=0x7000 -b .data=0x10000", " runtime.o");
  ASSERT_EQ(r.status, 0) << r.out << r.err;
}

}  // namespace

// A const table of 40,000 bytes goes to .sconst before the functions' pool
// of addresses, which then lies out of the reach of its 16-bit load
// wherever .sconst starts: the link says what to compile with instead, and
// either way the program runs to its own result (9999 + 'e').
TEST(FirstProgram, ConstTableBeyondThePoolsReachSaysWhatToCompileWith) {
  TempDir d;
  std::string table = "const int table[10000] = {\n";
  for (int i = 0; i < 10000; i++) table += std::to_string(i) + (i % 20 == 19 ? ",\n" : ",");
  testkit::writefile(d.file("big.c"), table + "};\nint g;\nconst char *name = \"hello\";\n"
                                              "int main(void)\n{\n    g = table[9999];\n    return g + name[1];\n}\n");
  testkit::writefile(d.file("start.s"), testkit::readfile(testkit::srcdir() + "/examples/start.s"));
  const std::string place = "-b .sconst=0x100 -b .text=0x10000 -b .data=0x20000";
  RunResult r = testkit::clink(d.path(), "", "big.c", "", "big.out", place);
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("(section .sconst+0x9C40) does not fit the signed 16-bit field of addi (-0x8000..0x7FFF): "
                       "no placement of section .sconst (40014 bytes) brings its offset 0x9C40 below 0x8000: "
                       "compile with tqppc -g-cm2 (const objects go to section .const, which may lie anywhere) or "
                       "tqppc -g-cm4 (each function keeps its pool of addresses in its code)\n"),
            std::string::npos)
      << r.err;
  for (const char *opts : {"-g-cm2", "-g-cm4"}) {
    r = testkit::clink(d.path(), opts, "big.c", "", "big.out", place + " -b .const=0x40000");
    ASSERT_EQ(r.status, 0) << opts << r.out << r.err;
    r = in(d, "printf 'go\\nx $r3\\n' | " + bin("tev") + " -c -v big.out");
    EXPECT_EQ(r.out, "no debug symbol table\n\n***** illegal instruction at 0x00010008\n    $r3 = 0x2774\n") << opts;
  }
}

// What a newcomer types in a first hour gets a message that says what is
// wrong; nothing runs on a refused target.
TEST(FirstProgram, FirstHourMessagesSayWhatIsWrong) {
  TempDir d;
  buildexample(d);
  struct Case {
    const char *cmds, *want;
  } cases[] = {
      {"b totl\n", "#error: no function, line, label or variable named totl\n"},
      {"db total\n", "#error: db and dw take a variable, not a function: total (b stops at a function)\n"},
      {"x last.nosuch\n", "#error: unknown field: last.nosuch\n"},
      {"input nosuch.cmd\n", "#error: can't open command file nosuch.cmd: No such file or directory\n"},
      {"step abc\nx $pc\n",
       "#error: no function, line, label or variable named abc; step takes a count of 1 or more or a place to run "
       "to (FUNCTION, FILE:LINE, FUNCTION():LINE, a label, @ADDRESS)\n    $pc = 0x1000\n"},
      // After a reset the program starts again from its entry point.
      {"b total\ngo\nzero /r\nx $pc\nx $r1\ngo\nx last.id\n",
       "***** breakpoint at absolute address: 0x107c    \n    $pc = 0x1000\n    $r1 = 0x0\n"
       "***** breakpoint at absolute address: 0x107c    \n    last.id = 1\n"},
  };
  for (const Case &c : cases) {
    testkit::writefile(d.file("t.cmd"), c.cmds);
    RunResult r = in(d, bin("tev") + " -c -v -i t.cmd sensor.out");
    EXPECT_EQ(r.out, c.want) << c.cmds;
  }
}

// tev -c without -i runs the commands piped into it; monitors, which have
// no window there, print their lines after each command that ran the
// target or changed them.
TEST(FirstProgram, BatchReadsPipedCommandsAndPrintsMonitors) {
  TempDir d;
  buildexample(d);
  RunResult r = in(d, "printf 'monit last, samples[1]\\nb total\\ngo\\nx /q last.id = 5\\nx len\\nfinish\\n' | " + bin("tev") +
                          " -c -v sensor.out");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out,
            "last = {id=0, value=0, level=0}\n"
            "samples[1] = 0\n"
            "***** breakpoint at absolute address: 0x107c    \n"
            "last = {id=1, value=0, level=0}\n"
            "samples[1] = 4\n"
            "last = {id=5, value=0, level=0}\n"
            "samples[1] = 4\n"
            "    len = 8\n"
            // finish stops where total returns, before main stores its result
            "***** returned to main():50 at 0x00001120\n"
            "last = {id=5, value=0, level=0}\n"
            "samples[1] = 4\n");
}

// tev -c prints a monitor's line when monit adds it (or changes its
// format), and every monitor's line when something they show may have
// changed: N monitors added print N lines, not N(N+1)/2.
TEST(FirstProgram, BatchPrintsEachMonitorAddedOnce) {
  TempDir d;
  buildexample(d);
  std::string cmds, added;
  std::string changed;
  for (int i = 0; i < 300; i++) {
    std::string expr = "samples[0]+" + std::to_string(i);
    cmds += "monit " + expr + "\n";
    added += expr + " = " + std::to_string(i) + "\n";
    changed += expr + " = " + (i == 1 ? "0x00000002" : i == 2 ? "0x00000003" : std::to_string(i + 1)) + "\n";
  }
  // A second monit of the same text, another format: that line alone (of
  // two texts, the one whose format changed); an assignment: every line; a
  // command that changes nothing: none.
  cmds += "monit /x samples[0]+1\nmonit /x samples[0]+1, samples[0]+2\nx /q samples[0] = 1\nx samples[0]\n";
  testkit::writefile(d.file("t.cmd"), cmds);
  RunResult r = in(d, bin("tev") + " -c -v -i t.cmd sensor.out");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, added + "samples[0]+1 = 0x00000001\nsamples[0]+2 = 0x00000002\n" + changed + "    samples[0] = 1\n");
}

// tev -c writes each printed line whole, in one write, however many pieces
// it is made of; a line not yet ended goes out before a command of the
// shell and at the end, so the order holds.
TEST(FirstProgram, BatchWritesWholeLines) {
  if (system("command -v strace >/dev/null 2>&1") != 0) GTEST_SKIP() << "strace is not installed";
  TempDir d;
  buildexample(d);
  testkit::writefile(d.file("t.cmd"), "x samples[1]\nx /x samples[1]\nmess \"part\"\nsys printf ' shell'\nmess \" end\"\n");
  RunResult r = in(d, "strace -o w.txt -e trace=write " + bin("tev") + " -c -v -i t.cmd sensor.out");
  EXPECT_EQ(r.out, "    samples[1] = 0\n    samples[1] = 0x00000000\npart shell end") << r.err;
  std::string writes, line;
  std::istringstream trace(testkit::readfile(d.file("w.txt")));
  while (std::getline(trace, line))
    if (line.rfind("write(1, ", 0) == 0) writes += line.substr(0, line.find(", ", 9)) + ")\n";
  EXPECT_EQ(writes, "write(1, \"    samples[1] = 0\\n\")\nwrite(1, \"    samples[1] = 0x00000000\\n\")\nwrite(1, \"part\")\n"
                    "write(1, \" end\")\n");
}

// A program directly under / is a file, not an option (a test that may
// write there, as root may).
TEST(FirstProgram, LoadTakesAProgramDirectlyUnderTheRoot) {
  TempDir d;
  buildexample(d);
  std::string name = "/tq-load-" + std::to_string(getpid()) + ".out";
  if (in(d, "cp sensor.out " + name).status != 0) GTEST_SKIP() << "/ is not writable here";
  testkit::writefile(d.file("t.cmd"), "load " + name + "\nx $pc\n");
  RunResult r = in(d, bin("tev") + " -c -v -i t.cmd");
  testkit::run("rm -f " + name);
  EXPECT_EQ(r.out, "    $pc = 0x1000\n") << r.err;
  EXPECT_EQ(r.status, 0);
}
