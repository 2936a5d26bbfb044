// sarnet on the extension bench (entries, menu) and in headless tev runs on
// a compiled program: the vartrace command, the recording, the tree
// browser, the usage reports and their files.
#include <gtest/gtest.h>

#include <regex>

#include "benchrun.h"
#include "traceprog.h"

using namespace traceprog;

namespace {

TEST(SarnetBench, EntriesAndMenuAfterTheAnalyzer) {
  RunResult r = RunBench("", "load " + bindir() + "/ANALYZER/analyzer.so\ninit\nload " + bindir() +
                                 "/ANALYZER/sarnet.so\ninit\nmenubar\nmenuhelp 30026\nmenuhelp 30027\n"
                                 "menuhelp 30028\ncall vartrace 12\n");
  ASSERT_EQ(r.status, 0) << r.err;
  for (const char *line : {"description Variable TRACE Interface\n", "command vartrace\n", "loadtype 4\n",
                           "help Variable Trace Management for TEV\\r\\n\n", "version V1.00a (01 AUG 2002)\n",
                           "menu 1 separator\nmenu 1 popup grayed &Variable Trace\nmenu 2 30026 enabled Select "
                           "Variable\nmenu 2 separator\nmenu 2 30027 enabled Browse Variable Trace\n",
                           "LeftStatus Select Variable\nLeftStatus Browse Variable Trace\ncall 1\n"})
    EXPECT_TRUE(has(r.out, line)) << line << r.out;
  EXPECT_TRUE(has(r.err, "Missing argument for Variable Trace: 12\n")) << r.err;
}

// total: written once, read twice; count: written twice, read twice;
// hidden: eleven reads and eleven writes (past a block of 20); unused: never.
const char *program =
    "int total;\n"
    "int count;\n"
    "static int hidden;\n"
    "int unused;\n"
    "\n"
    "int get(void)\n"
    "{\n"
    "    return total;\n"
    "}\n"
    "\n"
    "void bump(void)\n"
    "{\n"
    "    hidden = hidden + 1;\n"
    "}\n"
    "\n"
    "int main(void)\n"
    "{\n"
    "    int i;\n"
    "    total = 5;\n"
    "    count = get();\n"
    "    count = count + get();\n"
    "    for (i = 0; i < 11; i++)\n"
    "        bump();\n"
    "    return count;\n"
    "}\n";

// Script lines: open the tree browser, expand m.c (the first file), and
// right-click its k-th variable (rows of 16 pixels under the file's), with
// x apart from the last click so that two clicks make no double click.
std::string browse() { return "menu 30027\nclick VUSETREE 40 5\nkey 0x6b\n"; }
std::string rightclick(int k, int x = 60) {
  return "click VUSETREE " + std::to_string(x) + " " + std::to_string(22 + 16 * k) + " right\n";
}
std::string nodes(const std::string &snap) {
  std::string out;
  for (const std::string &l : lines(snap))
    if (l.compare(0, 5, "node ") == 0) out += l.substr(5) + "\n";
  return out;
}

// The menu bar of the usage report: the source window's is the first and
// the disassembly window's the second (it opens at the load, the start-up
// code having no call frame).
const std::string reportbar = "CHILDMENU#3";

// An entry line of a report file.
const std::regex entry(" at 0x[0-9a-f]+ ([0-9]+) Cycles  (READ |WRITE)( Line: ([0-9]+) in: (.*))?");

TEST(Sarnet, ReportOfAVariableReadTwiceAndWrittenOnce) {
  Program p(program);
  ASSERT_TRUE(p.ok);
  RunResult r = p.tev("vartrace total\nvartrace  total\ngo\n",
                      browse() + rightclick(0) + "popup 40004\nmenu 40007 " + reportbar + "\n" + p.save("total") +
                          "menu 40008 " + reportbar + "\n");
  ASSERT_EQ(r.status, 0) << r.err;
  std::string text = p.file("total.use");
  std::vector<std::string> l = lines(text);
  ASSERT_EQ(l.size(), 8u) << text;
  EXPECT_EQ(l[0], "");
  EXPECT_EQ(l[1], "");
  EXPECT_EQ(l[2], "        Usage for: total");
  EXPECT_EQ(l[3], "     (READS: 2, WRITES: 1, Total: 3) ");
  EXPECT_EQ(l[4], "");
  std::smatch m[3];
  const char *kinds[3] = {"WRITE", "READ ", "READ "};
  const char *where[3] = {"19", "8", "8"};
  const char *func[3] = {"main():m.c", "get():m.c", "get():m.c"};
  for (int i = 0; i < 3; i++) {
    ASSERT_TRUE(std::regex_match(l[5 + i], m[i], entry)) << l[5 + i];
    EXPECT_EQ(m[i][2].str(), kinds[i]) << l[5 + i];
    EXPECT_EQ(m[i][4].str(), where[i]) << l[5 + i];
    EXPECT_EQ(m[i][5].str(), func[i]) << l[5 + i];
  }
  EXPECT_LT(std::stoul(m[0][1]), std::stoul(m[1][1]));
  EXPECT_LT(std::stoul(m[1][1]), std::stoul(m[2][1]));
  // "&Print" reached the print dialog, left unanswered (tev removes the
  // temporary file it prints from at exit).
  EXPECT_TRUE(has(r.err, "no answer for print dialog")) << r.err;

  // The window: its title, the same lines in colour.
  EXPECT_EQ(titleof(p.snap("VUSEHOST-1.txt")), " Usage for: total");
  std::string win = p.snap("VUSEWIN-1.txt");
  std::vector<std::string> w = rows(win);
  ASSERT_GE(w.size(), 5u) << win;
  EXPECT_EQ(w[0], "        Usage for: total");
  EXPECT_EQ(w[1].substr(0, 40), "       (READS: 2,  WRITES: 1, Total: 3) ");
  EXPECT_TRUE(has(w[2], " Cycles WRITE Line: 19 in: main():m.c")) << w[2];
  // The second trace of the same variable added nothing.
  EXPECT_EQ(nodes(p.snap("VUSETREE-1.txt")), "0 m.c\n1 extern int total\n0 start.s\n");
}

TEST(Sarnet, CommandFormsAndRefusals) {
  Program p(program);
  ASSERT_TRUE(p.ok);
  RunResult r = p.tev("vartrace m.c:count\nvartrace nosuch\nvartrace zz.c:\nvartrace main()\nvartrace m.c\n",
                      browse());
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(has(r.err, "Can't find variable: nosuch\n")) << r.err;
  EXPECT_TRUE(has(r.err, "File Not Part of Application: zz.c\n")) << r.err;
  EXPECT_TRUE(has(r.err, "Illegal argument for Variable Trace: main()\n")) << r.err;
  // Without the colon the file name is no file: a variable is asked for.
  EXPECT_TRUE(has(r.err, "Can't find variable: m")) << r.err;
  EXPECT_EQ(nodes(p.snap("VUSETREE-1.txt")), "0 m.c\n1 extern int count\n0 start.s\n");

  // With the colon alone, every variable of the file, in name order.
  r = p.tev("vartrace m.c:count\nvartrace m.c:\n", browse());
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(nodes(p.snap("VUSETREE-1.txt")),
            "0 m.c\n1 extern int count\n1 static int hidden\n1 extern int total\n1 extern int unused\n0 start.s\n");
}

// The dialog lists the traced variables; "Remove" stops the one chosen.
TEST(Sarnet, DialogRemovesATrace) {
  Program p(program);
  ASSERT_TRUE(p.ok);
  RunResult r = p.tev("vartrace total\nvartrace count\n",
                      "dialog Select Variable\n  select 1000 count\n  press 1002\n  press 1\n"
                      "menu 30026\n" + browse());
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_FALSE(has(r.err, "no answer for dialog \"Select Variable\"")) << r.err;
  EXPECT_EQ(nodes(p.snap("VUSETREE-1.txt")), "0 m.c\n1 extern int total\n0 start.s\n");
}

// A file's report takes the accessed variables when it opens and every
// traced one when it is saved; eleven reads and writes run past a block.
TEST(Sarnet, FileReportAndLongTrace) {
  Program p(program);
  ASSERT_TRUE(p.ok);
  RunResult r = p.tev("vartrace m.c:\ngo\n", "menu 30027\nclick VUSETREE 40 5 right\npopup 40005\n"
                                             "menu 40007 " + reportbar + "\n" + p.save("file.use"));
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(titleof(p.snap("VUSEHOST-1.txt")), "Variable Usage for: m.c");
  std::string win = p.snap("VUSEWIN-1.txt");
  EXPECT_TRUE(has(win, "Usage for: hidden\n")) << win;
  EXPECT_FALSE(has(win, "Usage for: unused")) << win;
  std::string text = p.file("file.use");
  for (const char *head : {"        Usage for: count\n     (READS: 2, WRITES: 2, Total: 4) \n",
                           "        Usage for: hidden\n     (READS: 11, WRITES: 11, Total: 22) \n",
                           "        Usage for: unused\n     (READS: 0, WRITES: 0, Total: 0) \n"})
    EXPECT_TRUE(has(text, head)) << head << text;
  // hidden's 22 entries alternate read and write, in order.
  size_t at = text.find("Usage for: hidden");
  std::vector<std::string> l = lines(text.substr(at, text.find("Usage for: total") - at));
  int n = 0;
  for (const std::string &line : l) {
    std::smatch m;
    if (!std::regex_match(line, m, entry)) continue;
    EXPECT_EQ(m[2].str(), n % 2 ? "WRITE" : "READ ") << line;
    EXPECT_EQ(m[5].str(), "bump():m.c") << line;
    n++;
  }
  EXPECT_EQ(n, 22);
}

// A removed trace: its report keeps the text, and refreshing it or saving it
// says there is nothing; a program load clears every trace and its hook.
TEST(Sarnet, RemovedTraceAndProgramLoad) {
  Program p(program);
  ASSERT_TRUE(p.ok);
  RunResult r = p.tev("vartrace total\ngo\n", browse() + rightclick(0) + "popup 40004\nmenu 30027\n" +
                                                  rightclick(0, 120) + "popup 1002\nmenu 40006 " + reportbar + "\n"
                                                  "menu 40007 " + reportbar + "\n");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(has(r.err, "Variable Trace: No Usage information \nscript: no answer for box \"Variable Trace\"\n"
                         "Variable Trace: No Usage information \n"))
      << r.err;
  EXPECT_EQ(rows(p.snap("VUSEWIN-1.txt")).at(0), "        Usage for: total");
  EXPECT_EQ(nodes(p.snap("VUSETREE-1.txt")), "0 m.c\n0 start.s\n");

  // After a load the old trace and its hook are gone: a new trace of the
  // same variable records each access once.
  r = p.tev("vartrace total\nvartrace count\nload m.out\nvartrace total\ngo\n",
            browse() + rightclick(0) + "popup 40004\nmenu 40007 " + reportbar + "\n" + p.save("again.use"));
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(nodes(p.snap("VUSETREE-1.txt")), "0 m.c\n1 extern int total\n0 start.s\n");
  EXPECT_TRUE(has(p.file("again.use"), "(READS: 2, WRITES: 1, Total: 3)")) << p.file("again.use");
}

}  // namespace
