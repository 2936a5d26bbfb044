// analyzer on the extension bench and in a headless tev run from build/bin
// on a compiled C program: the menu, its commands, the reports byte for byte
// and the windows through their snapshots.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "benchrun.h"
#include "harness.h"
#include "testkit.h"

using namespace testkit;

namespace {

std::string analyzer() { return bindir() + "/ANALYZER/analyzer.so"; }

bool has(const std::string &text, const std::string &part) { return text.find(part) != std::string::npos; }

// A report's lines: each ends "\n\r", so every line after the first starts
// with the '\r' of the line before; it is taken off.
std::vector<std::string> reportlines(const std::string &text) {
  std::vector<std::string> out;
  size_t pos = 0;
  while (pos < text.size()) {
    size_t end = text.find('\n', pos);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(pos, end - pos);
    if (!line.empty() && line[0] == '\r') line.erase(0, 1);
    out.push_back(line);
    pos = end + 1;
  }
  return out;
}

// m.c: init, loop and main each called once; line 20 never runs.
const char *program =
    "int total;\n"
    "\n"
    "void init(void)\n"
    "{\n"
    "    total = 0;\n"
    "}\n"
    "\n"
    "void loop(void)\n"
    "{\n"
    "    int i;\n"
    "    for (i = 0; i < 10; i++)\n"
    "        total += i;\n"
    "}\n"
    "\n"
    "int main(void)\n"
    "{\n"
    "    init();\n"
    "    loop();\n"
    "    if (total > 100)\n"
    "        total = 0;\n"
    "    return total;\n"
    "}\n";

struct Tev {
  TempDir dir;
  Tev() {
    for (const char *d : {"settings", "snap"}) run("mkdir -p " + quote(dir.file(d)));
    writefile(dir.file("m.c"), program);
    writefile(dir.file("start.s"), " xref _main\n xdef _start\n_start:\n lis r1,2\n bl _main\n dc.l 0\n");
    std::string b = bindir() + "/";
    RunResult r = run("cd " + quote(dir.path()) + " && " + quote(b + "tqppc") + " +debug m.c && " + quote(b + "tappc") +
                      " -x start.s && " + quote(b + "tlppc") +
                      " -o m.out -booke -e _start -b .text=0x1000 -b .sconst=0x7000 -b .data=0x10000 start.o m.o");
    EXPECT_EQ(r.status, 0) << r.out << r.err;
  }
  // tev from build/bin, headless, the commands first, then the script.
  RunResult tev(const std::string &commands, const std::string &script) {
    writefile(dir.file("c.in"), commands);
    writefile(dir.file("script"), script + "snap " + dir.file("snap") + "\nquit\n");
    std::string env = "TQ_DISPLAY=none TEMP=. TQ_SETTINGS_DIR=" + quote(dir.file("settings")) + " TQ_SCRIPT=script";
    return run("cd " + quote(dir.path()) + " && " + env + " timeout 60 " + quote(bindir() + "/tev") +
               " -b -v -i c.in m.out");
  }
  // The test extension "simple PATH EXPORT" along the extension path.
  void simplecaller() {
    writefile(dir.file("settings/DUZUZAD.INI"), "[Options]\nExtenPath=" + testdir() + "/simplecall\n");
  }
  std::string file(const std::string &name) { return readfile(dir.file(name)); }
  std::string snap(const std::string &name) { return readfile(dir.file("snap/" + name)); }
  // A script line that answers the next save dialog with that file.
  std::string save(const std::string &name) { return "file " + dir.file(name) + "\n"; }
};

// ---- the bench: no program loaded

TEST(AnalyzerBench, EntriesMenuAndChronologySwitch) {
  RunResult r = RunBench("", "load " + analyzer() + "\ninit\nmenubar\nmenuhelp 30001\nmenuhelp 30010\n"
                             "menu 30024\nmenubar\nmenu 30025\nmenubar\ncall Performance now\n");
  ASSERT_EQ(r.status, 0) << r.err;
  for (const char *line : {"description Performance Analysis\n", "command Performance\n",
                           "version V1.00a (01 AUG 2002)\n", "loadtype 4\n", "init 1\n",
                           "menu 0 popup enabled &Analyzer\n", "menu 1 popup grayed &Metrics\n",
                           "menu 4 30003 enabled F&ucntion\n", "menu 4 30023 enabled &Add Source\n",
                           "menu 5 30010 enabled Sort by &Time\n", "LeftStatus Write Full Chronolgy\n",
                           "LeftStatus Write File performance data sorted by Time\n"})
    EXPECT_TRUE(has(r.out, line)) << line << r.out;
  // "&Analyzer" is the 10th item of the bar (position 9).
  EXPECT_TRUE(has(r.out, "menu 0 popup enabled &8\nmenu 0 popup enabled &Analyzer\n")) << r.out;
  // Off at the start; Start greys itself and enables Stop; Stop undoes it.
  size_t init = r.out.find("SetChronology 0\ninit 1"), on = r.out.find("SetChronology 1\n");
  size_t off = r.out.find("SetChronology 0\n", on);
  ASSERT_NE(init, std::string::npos) << r.out;
  ASSERT_NE(on, std::string::npos);
  ASSERT_NE(off, std::string::npos);
  std::string started = r.out.substr(on, off - on), stopped = r.out.substr(off);
  EXPECT_TRUE(has(started, "30024 grayed &Start\nmenu 3 30025 enabled S&top")) << started;
  EXPECT_TRUE(has(stopped, "30024 enabled &Start\nmenu 3 30025 grayed S&top")) << stopped;
}

TEST(AnalyzerBench, EmptyReportsAndCancelledChoices) {
  TempDir dir;
  std::string script = "file " + dir.file("r.prf") + "\nfile " + dir.file("r.cvg") + "\nfile " + dir.file("r.chr") + "\n";
  writefile(dir.file("script"), script);
  // 18, 19, 2, 3, 9: the file or function choice is cancelled (the bench
  // has no program), so they ask for no report file.
  RunResult r = RunBench("", "load " + analyzer() + "\ninit\nmenu 30018\nmenu 30019\nmenu 30002\n"
                             "menu 30003\nmenu 30009\nmenu 30006\nmenu 30017\nmenu 30001\n",
                         "TQ_SCRIPT=" + quote(dir.file("script")));
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(readfile(dir.file("r.prf")),
            "\n\r        Performance for:  WHOLE Application \n\r\n\r          Total Calls:0i          Total "
            "Cycles:0i\n\r");
  EXPECT_TRUE(exists(dir.file("r.cvg")));
  EXPECT_EQ(readfile(dir.file("r.cvg")), "");
  EXPECT_EQ(readfile(dir.file("r.chr")), "\n\r                     Chronology Data \n\r");
}

TEST(AnalyzerBench, CoverageWindowPrintsThroughTheTemporaryFile) {
  TempDir dir;
  // The listing goes to "TEV-TEMP.TEV" in the current folder.
  RunResult r = RunBench("", "load " + analyzer() + "\ninit\nmenu 30011\ncommand COVERWIN 40011\n",
                         "cd " + quote(dir.path()) + " &&");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(has(r.out, "TevPrintFile Code Coverage\n")) << r.out;
  EXPECT_TRUE(exists(dir.file("TEV-TEMP.TEV")));
}

TEST(AnalyzerBench, UnwritableReportFile) {
  TempDir dir;
  std::string path = dir.file("no/such/dir/r.prf");
  writefile(dir.file("script"), "file " + path + "\n");
  RunResult r = RunBench("", "load " + analyzer() + "\ninit\nmenu 30006\n",
                         "TQ_SCRIPT=" + quote(dir.file("script")));
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(has(r.err, "Can't write : " + path)) << r.err;
  EXPECT_FALSE(exists(path));
}

// ---- tev with a program

TEST(Analyzer, PerformanceReportsAndZero) {
  Tev t;
  RunResult r = t.tev("go\n", "menu 30006\n" + t.save("file.prf") + "menu 30007\n" + t.save("calls.prf") +
                                  "menu 30008\n" + t.save("time.prf") + "menu 30005\nmenu 30006\n" +
                                  t.save("zero.prf") + "menu 30017\n" + t.save("zero.cvg"));
  ASSERT_EQ(r.status, 0) << r.err;
  std::vector<std::string> l = reportlines(t.file("file.prf"));
  ASSERT_GE(l.size(), 10u) << t.file("file.prf");
  EXPECT_EQ(l[0], "");
  EXPECT_EQ(l[1], "        Performance for:  WHOLE Application ");
  EXPECT_TRUE(l[3].compare(0, 30, "          Total Calls:3i      ") == 0) << l[3];
  EXPECT_EQ(l[4], "");
  EXPECT_EQ(l[5], "     Source File: m.c");
  EXPECT_EQ(l[6], "                 Calls                 Cycles   ");
  const char *names[] = {"init", "loop", "main"};
  for (int i = 0; i < 3; i++) {
    EXPECT_EQ(l[7 + i].substr(0, 28), "     0000000001(33.33 %)    ") << l[7 + i];
    EXPECT_EQ(l[7 + i].substr(l[7 + i].size() - 8), std::string("    ") + names[i]) << l[7 + i];
  }
  EXPECT_EQ(l.size(), 11u) << t.file("file.prf");   // no "." record, no start.s section
  EXPECT_EQ(l[10], "");
  // Equal calls keep the file order; by time the loop, which ran longest,
  // comes first. Sorted rows name their file.
  std::vector<std::string> c = reportlines(t.file("calls.prf"));
  ASSERT_GE(c.size(), 10u);
  EXPECT_EQ(c[5], "                         Sorted by Calls");
  EXPECT_TRUE(has(c[8], "init (m.c)") && has(c[9], "loop (m.c)") && has(c[10], "main (m.c)")) << t.file("calls.prf");
  std::vector<std::string> y = reportlines(t.file("time.prf"));
  ASSERT_GE(y.size(), 9u);
  EXPECT_EQ(y[5], "                         Sorted by Time");
  EXPECT_TRUE(has(y[8], "loop (m.c)")) << t.file("time.prf");
  // Zero clears the functions' counters, not the lines'.
  std::vector<std::string> z = reportlines(t.file("zero.prf"));
  ASSERT_GE(z.size(), 8u);
  EXPECT_EQ(z[3], "          Total Calls:0i          Total Cycles:0i");
  EXPECT_EQ(z[7], "     0000000000(0.00  %)    0000000000(0.00  %)    init");
  EXPECT_TRUE(has(t.file("zero.cvg"), "  0x00001030     00012  0000000010 ")) << t.file("zero.cvg");
}

TEST(Analyzer, CoverageReports) {
  Tev t;
  RunResult r = t.tev("go\n", "menu 30017\n" + t.save("all.cvg") + "menu 30020\n" + t.save("un.cvg") +
                                  "menu 30023\nmenu 30017\n" + t.save("src.cvg") + "menu 30020\n" +
                                  t.save("unsrc.cvg"));
  ASSERT_EQ(r.status, 0) << r.err;
  std::string all = t.file("all.cvg");
  EXPECT_EQ(all.substr(0, 87),
            "\n\r Source File: m.c\n\r\n\r Address  SRC Line Executions    Timing\n\r\n\r  0x0000100c     0000");
  // The loop's body ran ten times; line 20 never; lines without code are absent.
  EXPECT_TRUE(has(all, "\n\r  0x00001030     00012  0000000010  ")) << all;
  EXPECT_TRUE(has(all, "\n\r  0x00001080     00020     NOT REACHED \n\r")) << all;
  EXPECT_FALSE(has(all, "00014")) << all;
  EXPECT_TRUE(has(all, "\n\r Source File: start.s\n\r")) << all;
  // Uncovered only: exactly the line that never ran, under both files' headers.
  EXPECT_EQ(t.file("un.cvg"),
            "\n\r Source File: m.c\n\r\n\r Address  SRC Line Executions    Timing\n\r\n\r"
            "  0x00001080     00020     NOT REACHED \n\r"
            "\n\r Source File: start.s\n\r\n\r Address  SRC Line Executions    Timing\n\r\n\r");
  // With the source: no "SRC Line" column, the number before the text, and
  // lines without code too.
  std::string src = t.file("src.cvg");
  EXPECT_TRUE(has(src, "\n\r Address    Executions     Timing\n\r\n\r")) << src;
  EXPECT_TRUE(has(src, "  0x00001030     0000000010  0000000040  00012:         total += i; \n\r") ||
              has(src, "     0000000010 ") ) << src;
  EXPECT_TRUE(has(src, "  0x00001080              NOT REACHED    00020:         total = 0; \n\r")) << src;
  EXPECT_TRUE(has(src, "\n\r                                     00014:  \n\r")) << src;
  std::string unsrc = t.file("unsrc.cvg");
  EXPECT_FALSE(has(unsrc, "0000000010")) << unsrc;
  EXPECT_TRUE(has(unsrc, " 00014: ")) << unsrc;
}

TEST(Analyzer, CoverageAndPerformanceWindows) {
  Tev t;
  RunResult r = t.tev("go\n", "menu 30011\nmenu 30014\nmenu 30004\n");
  ASSERT_EQ(r.status, 0) << r.err;
  std::string full = t.snap("COVERWIN-1.txt"), un = t.snap("COVERWIN-2.txt"), perf = t.snap("PERFWIN-1.txt");
  EXPECT_TRUE(has(t.snap("COVERHOST-1.txt"), "title Code Coverage\n"));
  std::vector<std::string> f = rows(full);
  ASSERT_GE(f.size(), 4u) << full;
  EXPECT_EQ(f[0], " Address  SRC Line    Executions        Timing");
  EXPECT_EQ(f[1], " Source File: m.c:");
  EXPECT_TRUE(has(full, "  0x00001030     00012      0000000010     0000000040 ")) << full;
  EXPECT_TRUE(has(full, "  0x00001080     00020     NOT REACHED     0000000000 ")) << full;
  // Counts in colour 3, NOT REACHED in colour 2, file names in colour 4.
  EXPECT_EQ(runcolor(full, "0000000010"), "0000ff");
  EXPECT_EQ(runcolor(full, "NOT REACHED"), "ff0000");
  EXPECT_EQ(runcolor(full, "m.c"), "008000");
  std::vector<std::string> u = rows(un);
  ASSERT_EQ(u.size(), 4u) << un;
  EXPECT_TRUE(has(u[2], "00020     NOT REACHED")) << un;
  EXPECT_EQ(u[3], " Source File: start.s:");
  // The performance window: totals, the file line, one line per function.
  EXPECT_TRUE(has(t.snap("PERFHOST-1.txt"), "title Performance Analysis\n"));
  std::vector<std::string> p = rows(perf);
  ASSERT_EQ(p.size(), 5u) << perf;
  EXPECT_TRUE(has(p[0], "Total Calls: 3")) << p[0];
  EXPECT_TRUE(has(p[0], "Total Cycles: ")) << p[0];
  EXPECT_EQ(p[1], " File: m.c");
  EXPECT_TRUE(has(p[2], "init()") && has(p[3], "loop()") && has(p[4], "main()")) << perf;
}

TEST(Analyzer, PerformanceBarsAndLinks) {
  Tev t;
  // The pane's lines are 15 pixels high and its characters 8 wide: line 6
  // (init, from column 4) at y 75, line 5 (the file, from column 7) at y 60.
  RunResult r = t.tev("go\n", "menu 30004\nclick PERFWIN 40 80 right\nclick PERFWIN 60 65 right\n");
  ASSERT_EQ(r.status, 0) << r.err;
  // The function's link shows its counters in the colour message box.
  EXPECT_TRUE(has(r.err, "init")) << r.err;
  EXPECT_TRUE(has(r.err, "1 Call(s) ")) << r.err;
  // The file's link opens its own view.
  EXPECT_TRUE(has(t.snap("PERFHOST-2.txt"), "title m.c Performance Analysis \n")) << r.err;
  std::vector<std::string> p = rows(t.snap("PERFWIN-2.txt"));
  ASSERT_EQ(p.size(), 4u) << t.snap("PERFWIN-2.txt");
  EXPECT_TRUE(has(p[1], "init()"));
  // The file view, on top: the name column is 4 + 7 characters (88
  // pixels), a bar a quarter of the 1024-pixel screen (256); init's calls
  // bar (line 5, y 60) is a third of it, filled red.
  int w = 0, h = 0;
  std::vector<DWORD> px;
  ASSERT_TRUE(harness::ReadPng(t.dir.file("snap/screen.png"), &w, &h, &px));
  int left = 0, top = 0;
  std::string snap = t.snap("PERFWIN-2.txt");
  ASSERT_EQ(sscanf(snap.substr(snap.find("rect ")).c_str(), "rect %d %d", &left, &top), 2) << snap;
  // Client pixels inside the pane's 1-pixel border.
  auto at = [&](int x, int y) { return px[(size_t)(top + 1 + y) * w + left + 1 + x] & 0xffffff; };
  EXPECT_EQ(at(88 + 40, 60 + 7), 0xff0000u);
  EXPECT_EQ(at(88 + 100, 60 + 7), 0xffffffu);
  // The cycles bar of the loop (y 75), which took most of them, reaches past half.
  int cycles = 88 + 3 * 8 + 256;
  EXPECT_EQ(at(cycles + 140, 75 + 7), 0xff0000u);
  // The grid's left line in black at each bar column, over the bars.
  EXPECT_EQ(at(88, 97), 0x000000u);
  EXPECT_EQ(at(cycles, 97), 0x000000u);
}

TEST(Analyzer, ChronologyReportAndView) {
  Tev t;
  RunResult r = t.tev("b init\n", "menu 30024\nmenu 201\nmenu 30025\nmenu 201\nmenu 30001\n" + t.save("c.chr") +
                                      "menu 30000\n");
  ASSERT_EQ(r.status, 0) << r.err;
  // Recorded from the start to the breakpoint in init: main ran until it
  // called init; the rest of the run was not recorded.
  std::vector<std::string> l = reportlines(t.file("c.chr"));
  ASSERT_GE(l.size(), 12u) << t.file("c.chr");
  EXPECT_EQ(l[1], "                     Chronology Data ");
  EXPECT_EQ(l[3], "     File: m.c");
  EXPECT_EQ(l[5], "           Function: init()");
  EXPECT_EQ(l[6], "          Enter             Exit          Cycles");
  std::string text = t.file("c.chr");
  size_t main = text.find("Function: main()");
  ASSERT_NE(main, std::string::npos) << text;
  std::vector<std::string> m = reportlines(text.substr(main));
  ASSERT_GE(m.size(), 3u);
  EXPECT_EQ(m[2].size(), 48u) << m[2];   // one interval: "     %.10li       %.10li      %.10li"
  EXPECT_EQ(m[3], "");
  EXPECT_TRUE(has(t.snap("PERFHOST-1.txt"), "title Function Chronology\n"));
  std::vector<std::string> v = rows(t.snap("PERFWIN-1.txt"));
  ASSERT_GE(v.size(), 2u) << t.snap("PERFWIN-1.txt");
  EXPECT_EQ(v[0], "    Function Chronology    ");
  EXPECT_TRUE(has(t.snap("PERFWIN-1.txt"), "main()")) << t.snap("PERFWIN-1.txt");
}

TEST(Analyzer, CommandWordDoesNothingAndLoadClosesWindows) {
  Tev t;
  RunResult r = t.tev("cmdwin /s\nPerformance anything\nnosuch y\n", "menu 30011\nmenu 30004\nmenu 30000\n");
  ASSERT_EQ(r.status, 0) << r.err;
  std::string cmd = t.snap("WINCMD-1.txt");
  EXPECT_TRUE(has(cmd, "unknown command: nosuch y")) << cmd;
  EXPECT_FALSE(has(cmd, "unknown command: Performance")) << cmd;
  // From build/bin the analyzer is the first extension with a popup.
  EXPECT_TRUE(has(t.snap("TEV-1.txt"), "\nmenu 9 -1 popup &Analyzer\n")) << t.snap("TEV-1.txt");
  for (const char *w : {"COVERWIN-1.txt", "PERFWIN-1.txt", "PERFWIN-2.txt"})
    EXPECT_TRUE(exists(t.dir.file(std::string("snap/") + w))) << w;
  // The same windows, then a load typed into the command window.
  run("rm -f " + quote(t.dir.file("snap")) + "/*");
  r = t.tev("cmdwin /s\n", "menu 30011\nmenu 30004\nmenu 30000\nclick WINCMD 10 10\ntype load m.out\nkey 13\n");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(has(t.snap("WINCMD-1.txt"), "load m.out")) << t.snap("WINCMD-1.txt");
  for (const char *w : {"COVERWIN-1.txt", "PERFWIN-1.txt", "COVERHOST-1.txt", "PERFHOST-1.txt"})
    EXPECT_FALSE(exists(t.dir.file(std::string("snap/") + w))) << w;
}

// ---- cover and perf

TEST(SimpleWindows, OpenOnTheBenchAndRefuseWithoutTheirApi) {
  RunResult r = RunBench("", "dll " + bindir() + "/cover.so ShowSimpleCoverage\ndll " + bindir() +
                                 "/perf.so ShowSimplePerformance\nwindows\nshow SysHeader32\n");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(has(r.out, "dll 1\ndll 1\n")) << r.out;
  EXPECT_TRUE(has(r.out, "Coverage Information\n")) << r.out;
  EXPECT_TRUE(has(r.out, "Performance Information\n")) << r.out;
  for (const char *w : {"window SCOVERHOST-1 ", "window SCTREE-1 ", "window SCOVERWIN-2 ", "window SCCHILDMENU-1 ",
                        "window STIMEHOST-1 ", "window STTREE-1 ", "window STIMEWIN-2 ", "window STCHILDMENU-1 "})
    EXPECT_TRUE(has(r.out, w)) << w;
  EXPECT_TRUE(has(r.out, "run 6 4 000000 - Object\n")) << r.out;
  EXPECT_TRUE(has(r.out, " - Percent\n") && has(r.out, " - Graphics\n")) << r.out;
  // A name of either group missing: the library refuses its attach.
  for (const char *missing : {"GetFileChain", "MDIUpdate"}) {
    r = RunBench(std::string("-x ") + missing, "dll " + bindir() + "/cover.so ShowSimpleCoverage\nwindows\n");
    EXPECT_TRUE(has(r.out, "dll failed\n")) << missing << r.out;
    EXPECT_FALSE(has(r.out, "SCOVERHOST")) << r.out;
  }
}

TEST(SimpleWindows, CoverageSharesBarsAndReport) {
  Tev t;
  t.simplecaller();
  // The tree has the focus after a click on m.c; '+' expands it.
  RunResult r = t.tev("go\nsimple " + bindir() + "/cover.so ShowSimpleCoverage\n",
                      "click SCTREE 5 5\nkey 0x6b\nmenu 100 SCOVERHOST\n" + t.save("s.cvg"));
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(has(t.snap("SCOVERHOST-1.txt"), "title Coverage Information\n"));
  // Every function but main ran whole; main's line 20 never ran (5 of 6).
  EXPECT_EQ(t.file("s.cvg"),
            "  m.c   093.75%\n     init()   100.00%\n     loop()   100.00%\n     main()   083.33%\n"
            "  start.s   100.00%\n     _start()   100.00%\n");
  std::vector<std::string> p = rows(t.snap("SCOVERWIN-1.txt"));
  ASSERT_EQ(p.size(), 5u) << t.snap("SCOVERWIN-1.txt");
  EXPECT_EQ(p[0], "   093.75%");
  EXPECT_EQ(p[3], "   083.33%");
  // The bars: init's frame filled to its right end, main's not.
  int w = 0, h = 0;
  std::vector<DWORD> px;
  ASSERT_TRUE(harness::ReadPng(t.dir.file("snap/screen.png"), &w, &h, &px));
  std::string snap = t.snap("SCOVERWIN-2.txt");
  int left = 0, top = 0, right = 0;
  ASSERT_EQ(sscanf(snap.substr(snap.find("rect ")).c_str(), "rect %d %d %d", &left, &top, &right), 3) << snap;
  auto at = [&](int x, int y) { return px[(size_t)(top + y) * w + left + x] & 0xffffff; };
  int end = right - left - 4;
  EXPECT_EQ(at(end - 3, 16 + 8), 0xff0000u);   // init
  EXPECT_EQ(at(end - 3, 48 + 8), 0xffffffu);   // main
  EXPECT_EQ(at(10, 48 + 8), 0xff0000u);
}

TEST(SimpleWindows, PerformanceSharesAndTheLoadClosesTheWindow) {
  Tev t;
  t.simplecaller();
  std::string perf = "simple " + bindir() + "/perf.so ShowSimplePerformance\n";
  RunResult r = t.tev("go\ncmdwin /s\n" + perf, "menu 100 STIMEHOST\n" + t.save("p.prf"));
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(has(t.snap("STIMEHOST-1.txt"), "title Performance Information\n"));
  // Shares of all cycles: the file's is the sum of its functions'.
  std::string report = t.file("p.prf");
  std::vector<std::string> l = reportlines(report);
  ASSERT_GE(l.size(), 4u) << report;
  double file = 0, sum = 0, one = 0;
  ASSERT_EQ(sscanf(l[0].c_str(), "  m.c   %lf%%", &file), 1) << report;
  for (int i = 1; i <= 3; i++) {
    char name[16];
    ASSERT_EQ(sscanf(l[i].c_str(), "     %15[a-z]()   %lf%%", name, &one), 2) << l[i];
    sum += one;
  }
  EXPECT_NEAR(file, sum, 0.02);
  EXPECT_GT(file, 90.0);
  EXPECT_TRUE(has(report, "     loop()   0")) << report;
  // Before any run no function has cycles: every share is 0. A load typed
  // into the command window then closes the window.
  run("rm -f " + quote(t.dir.file("snap")) + "/*");
  r = t.tev("cmdwin /s\n" + perf, "menu 100 STIMEHOST\n" + t.save("z.prf") +
                                   "click WINCMD 10 10\ntype load m.out\nkey 13\n");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(t.file("z.prf"), "  m.c   000.00%\n     init()   000.00%\n     loop()   000.00%\n     main()   000.00%\n"
                             "  start.s   000.00%\n     _start()   000.00%\n");
  EXPECT_TRUE(has(t.snap("WINCMD-1.txt"), "load m.out")) << t.snap("WINCMD-1.txt");
  EXPECT_FALSE(exists(t.dir.file("snap/STIMEHOST-1.txt")));
}

}  // namespace
