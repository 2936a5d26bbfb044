// vindar on the extension bench (the recording, the command, the menu, the
// views and the trace file) and in a headless tev run on a compiled program
// (line symbols, source and mixed forms, the menu ids after the others).
#include <gtest/gtest.h>

#include "benchrun.h"
#include "traceprog.h"

using namespace traceprog;

namespace {

const std::string head = "load " + bindir() + "/ANALYZER/vindar.so\ninit\n";

std::string trimmed(std::string s) {
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

TEST(VindarBench, EntriesAndMenuOfItsOwnOrAfterTheAnalyzer) {
  RunResult r = RunBench("", head + "menubar\nmenuhelp 30000\nmenuhelp 30010\nmenuhelp 30011\n");
  ASSERT_EQ(r.status, 0) << r.err;
  for (const char *line :
       {"description Code TRACE Interface\n", "command ctrace\n", "loadtype 4\n", "version V1.00a (01 AUG 2002)\n",
        "help Code Trace Management for TEV\\r\\n\n", "init 1\n",
        "options /start\\tstart trace\\r\\n/stop\\tstop trace\\r\\n/raw\\tview raw trace\\r\\n/disa\\tview "
        "disassembled trace\\r\\n/source\\tview source trace\\r\\n/mixed\\tview mixed (Source and Disassembly) "
        "trace\\r\\n/reset\\treset trace\n",
        "menu 0 popup enabled &Analyzer\nmenu 1 popup grayed &Sofware Trace\nmenu 2 30000 enabled &Start\n"
        "menu 2 30001 grayed S&top\nmenu 2 separator\nmenu 2 popup grayed &View\nmenu 3 30002 enabled &Raw\n",
        "menu 3 30005 enabled Mixed\nmenu 2 separator\nmenu 2 popup grayed &Save\n",
        "menu 3 30009 enabled &Mixed Trace\nmenu 2 separator\nmenu 2 30010 grayed &Reset\n",
        "LeftStatus Start Recording Code Trace\nLeftStatus Reset Code Trace\n"})
    EXPECT_TRUE(has(r.out, line)) << line << r.out;
  EXPECT_FALSE(has(r.out, "LeftStatus Reset Code Trace\nLeftStatus")) << "an id past the block has no help";

  // After the analyzer's 26 ids, in its popup after a separator, greyed.
  r = RunBench("", "load " + bindir() + "/ANALYZER/analyzer.so\ninit\n" + head + "menubar\n");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(has(r.out, "menu 1 separator\nmenu 1 popup grayed &Software Trace\nmenu 2 30026 enabled &Start\n"))
      << r.out;
  EXPECT_TRUE(has(r.out, "menu 2 30036 grayed &Reset\n")) << r.out;
}

// The options are compared exactly over their own length; refusals change
// nothing.
TEST(VindarBench, CommandOptionsAndRefusals) {
  RunResult r = RunBench("", head +
                                 "call ctrace\ncall ctrace /STOP now\ncall ctrace /stop\ncallbacks\n"
                                 "call ctrace    /startle\ncallbacks\nmenubar\ncall ctrace /raw\ncall ctrace /reset\n"
                                 "step 3\ncall ctrace /stop\ncallbacks\nmenubar\ncall ctrace /mixed\nwindows\n");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(has(r.err, "ctrace: Missing Option\nctrace: Unknown Option: /STOP now\n")) << r.err;
  EXPECT_TRUE(has(r.err, "Software Trace View: Trace NOT Stopped\nTrace Reset: Trace NOT Stopped\n")) << r.err;
  EXPECT_TRUE(has(r.out, "callbacks step 0 event 0 load 1 reset 0 status 1 update 0 session 0 hooks 0\n"
                         "call 1\ncallbacks step 1 ")) << r.out;
  // Recording: Start greyed, Stop enabled, View, Save and Reset greyed;
  // stopped: the other way round.
  size_t rec = r.out.find("menu 2 30000 grayed &Start\nmenu 2 30001 enabled S&top\nmenu 2 separator\n"
                          "menu 2 popup grayed &View\n");
  size_t stopped = r.out.find("menu 2 30000 enabled &Start\nmenu 2 30001 grayed S&top\nmenu 2 separator\n"
                              "menu 2 popup enabled &View\n", rec);
  EXPECT_NE(rec, std::string::npos) << r.out;
  EXPECT_NE(stopped, std::string::npos) << r.out;
  EXPECT_TRUE(has(r.out, "menu 2 30010 enabled &Reset\n")) << r.out;
  EXPECT_TRUE(has(r.out, "call 1\ncallbacks step 0 ")) << r.out;
  EXPECT_TRUE(has(r.out, "window TRACEHOST-1 ")) << r.out;
  EXPECT_TRUE(has(r.out, " Mixed Software Trace (done)\n")) << r.out;

  // Stopped with nothing recorded: the views refuse.
  r = RunBench("", head + "call ctrace /start\ncall ctrace /stop\ncall ctrace /source\nwindows\n");
  EXPECT_TRUE(has(r.err, "Software Trace View: Trace Empty\n")) << r.err;
  EXPECT_FALSE(has(r.out, "TRACEHOST")) << r.out;
}

// 250 steps: three blocks. The raw view numbers them from 1, formats as it
// paints and never says it is done; the bottom request shows the last page.
TEST(VindarBench, RawAndDisassemblyViewsFormatAsTheyPaint) {
  TempDir dir;
  writefile(dir.file("script"), "file " + dir.file("raw.trc") + "\nfile " + dir.file("disa.trc") + "\n");
  RunResult r = RunBench("", head +
                                 "reg pc 0x0ffc\ncall ctrace /start\nstep 250 3\ncall ctrace /stop\ncall ctrace /raw\n"
                                 "show TRACEWIN\nkey TRACEWIN 0x23\nshow TRACEWIN\ncommand TRACEWIN 40002\n"
                                 "call ctrace /disa\nshow TRACEWIN#2\ntext TRACEHOST#2\nkey TRACEWIN#2 0x23\ntext TRACEHOST#2\n"
                                 "command TRACEWIN#2 40002\n",
                         "TQ_SCRIPT=" + quote(dir.file("script")));
  ASSERT_EQ(r.status, 0) << r.err;
  size_t end1 = r.out.find("class TRACEWIN", r.out.find("class TRACEWIN") + 1);
  size_t disa = r.out.find("call 1", end1);
  std::vector<std::string> first = rows(r.out.substr(0, end1)), last = rows(r.out.substr(end1, disa - end1));
  ASSERT_FALSE(first.empty());
  ASSERT_FALSE(last.empty());
  EXPECT_EQ(trimmed(first[0]), "     Entry 00001:     0x1000      Cycles: 3");
  EXPECT_EQ(trimmed(first[1]), "     Entry 00002:     0x1004      Cycles: 6");
  EXPECT_EQ(trimmed(last.back()), "     Entry 00250:     0x13e4      Cycles: 750");
  EXPECT_FALSE(has(r.out, "Raw Software Trace (done)")) << r.out;
  // Colours 1 (black), 2 (red), 3 (blue) and 4 (green) of the debugger's table.
  for (const char *run : {" 000000 ffffff Entry \n", " ff0000 ffffff 00001\n", " 0000ff ffffff 0x1000      \n",
                          " 000000 ffffff Cycles: \n", " 008000 ffffff 3\n"})
    EXPECT_TRUE(has(r.out.substr(0, end1), run)) << run;

  std::vector<std::string> raw = lines(readfile(dir.file("raw.trc")));
  ASSERT_EQ(raw.size(), 250u);
  EXPECT_EQ(raw[0], "     Entry 00001:     0x1000      Cycles: 3");
  EXPECT_EQ(raw[249], "     Entry 00250:     0x13e4      Cycles: 750");

  // The disassembly view is not done until the bottom request paints its end.
  std::string before = r.out.substr(disa);
  EXPECT_TRUE(has(r.out, "text Disassembly Software Trace\ntext Disassembly Software Trace (done)\n")) << r.out;
  std::vector<std::string> d = lines(readfile(dir.file("disa.trc")));
  ASSERT_EQ(d.size(), 250u);
  EXPECT_EQ(d[0], "0x1000    .long 0x00000000");
  std::vector<std::string> drows = rows(before);
  ASSERT_FALSE(drows.empty());
  EXPECT_EQ(trimmed(drows[0]), "0x1000     .long 0x00000000");
}

// Start after stop goes on with the recording; reset frees it and closes the
// views; a trace file that cannot be written says so.
TEST(VindarBench, ContinueResetAndUnwritableFile) {
  TempDir dir;
  std::string bad = dir.file("no/such/x.trc");
  writefile(dir.file("script"), "file " + dir.file("all.trc") + "\nfile " + bad + "\n");
  RunResult r = RunBench("", head +
                                 "call ctrace /start\nstep 2\ncall ctrace /stop\nstep 5\ncall ctrace /start\nstep 1\n"
                                 "call ctrace /stop\ncall ctrace /raw\nmenu 30006\nmenu 30007\ncall ctrace /reset\n"
                                 "windows\ncall ctrace /raw\n",
                         "TQ_SCRIPT=" + quote(dir.file("script")));
  ASSERT_EQ(r.status, 0) << r.err;
  std::vector<std::string> all = lines(readfile(dir.file("all.trc")));
  ASSERT_EQ(all.size(), 3u);
  EXPECT_EQ(all[2], "     Entry 00003:     0x0020      Cycles: 8");
  EXPECT_TRUE(has(r.err, "Can't write TRACE file: " + bad)) << r.err;
  EXPECT_FALSE(exists(bad));
  EXPECT_FALSE(has(r.out, "TRACEHOST")) << r.out;
  EXPECT_TRUE(has(r.err, "Software Trace View: Trace Empty\n")) << r.err;
}

// ---- tev with a compiled program

const char *program =
    "int total;\n"
    "\n"
    "void add(int n)\n"
    "{\n"
    "    total = total + n;\n"
    "}\n"
    "\n"
    "int main(void)\n"
    "{\n"
    "    add(2);\n"
    "    add(3);\n"
    "    return total;\n"
    "}\n";

// The first id of vindar's block: after the analyzer's 26 and the 5 and 4 of
// the extensions that load before it from the same folder.
int vindarbase() {
  int base = 30026;
  if (exists(bindir() + "/ANALYZER/sarnet.so")) base += 5;
  if (exists(bindir() + "/ANALYZER/torvick.so")) base += 4;
  return base;
}

TEST(Vindar, SourceAndMixedFormsOfARecordedRun) {
  Program p(program, true);
  ASSERT_TRUE(p.ok);
  int base = vindarbase();
  auto id = [&](int offset) { return std::to_string(base + offset) + "\n"; };
  RunResult r = p.tev("ctrace /start\ngo\nctrace /stop\nctrace /source\nctrace /mixed\n",
                      "menu " + id(6) + p.save("raw.trc") + "menu " + id(7) + p.save("disa.trc") + "menu " + id(8) +
                          p.save("src.trc") + "menu " + id(9) + p.save("mixed.trc"));
  ASSERT_EQ(r.status, 0) << r.err;
  std::vector<std::string> raw = lines(p.file("raw.trc")), disa = lines(p.file("disa.trc")),
                           src = lines(p.file("src.trc")), mixed = lines(p.file("mixed.trc"));
  ASSERT_GT(raw.size(), 10u);
  ASSERT_EQ(disa.size(), raw.size());
  // A step is recorded after it ran: the pc is the next instruction's. The
  // start-up code has no line symbols: its steps are in every form but the
  // source one.
  EXPECT_EQ(disa[0].substr(0, 10), "0x1004    ") << disa[0];
  EXPECT_TRUE(has(disa[0], "bl")) << disa[0];
  EXPECT_EQ(raw[0].substr(0, 42), "     Entry 00001:     0x1004      Cycles: ") << raw[0];
  ASSERT_FALSE(src.empty());
  EXPECT_LT(src.size(), raw.size());
  EXPECT_TRUE(has(src[0], "    m.c:")) << src[0];
  EXPECT_TRUE(has(p.file("src.trc"), " |     add(2);\n")) << p.file("src.trc");
  // Mixed: each step's disassembly line, then its source line.
  EXPECT_EQ(mixed.size(), raw.size() + src.size());
  size_t firstsrc = 0;
  while (firstsrc < mixed.size() && !has(mixed[firstsrc], " | ")) firstsrc++;
  ASSERT_LT(firstsrc, mixed.size());
  ASSERT_GT(firstsrc, 0u);
  EXPECT_EQ(mixed[firstsrc].substr(0, 6), mixed[firstsrc - 1].substr(0, 6));
  EXPECT_EQ(mixed[firstsrc], src[0]);

  // The views: the source view says it is done once painted to its end; the
  // mixed view puts the source line first.
  std::string sv = p.snap("TRACEWIN-1.txt"), mv = p.snap("TRACEWIN-2.txt");
  EXPECT_EQ(titleof(p.snap("TRACEHOST-1.txt")), "Source Software Trace (done)");
  std::vector<std::string> srows = rows(sv), mrows = rows(mv);
  ASSERT_FALSE(srows.empty());
  EXPECT_EQ(trimmed(srows[0]), src[0].substr(10));
  size_t at = 0;
  while (at < mrows.size() && !has(mrows[at], " | ")) at++;
  ASSERT_LT(at + 1, mrows.size()) << mv;
  EXPECT_EQ(trimmed(mrows[at]), src[0].substr(10));
  EXPECT_EQ(mrows[at + 1].substr(0, 6), mixed[firstsrc - 1].substr(0, 6));
  EXPECT_EQ(mrows[at + 1].substr(6, 5), "     ") << mrows[at + 1];
}

// A load frees the line symbols the recording pointed to: the steps stay,
// without their source lines.
TEST(Vindar, RecordingOutlivesALoadWithoutItsSource) {
  Program p(program);
  ASSERT_TRUE(p.ok);
  int base = vindarbase();
  RunResult r = p.tev("ctrace /start\ngo\nctrace /stop\nctrace /source\nload m.out\nctrace /mixed\n",
                      "menu " + std::to_string(base + 7) + "\n" + p.save("disa.trc") + "menu " +
                          std::to_string(base + 9) + "\n" + p.save("mixed.trc"));
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_GT(lines(p.file("disa.trc")).size(), 10u);
  EXPECT_EQ(p.file("mixed.trc"), p.file("disa.trc"));
  // The source view closed with the load; the mixed view holds the steps.
  EXPECT_TRUE(has(titleof(p.snap("TRACEHOST-1.txt")), "Mixed Software Trace")) << p.snap("TRACEHOST-1.txt");
  EXPECT_FALSE(exists(p.dir.file("snap/TRACEHOST-2.txt")));
}

// The three extensions after the analyzer: ids in load order, the menu items
// appended after separators.
TEST(Vindar, LoadsAtStartAfterTheAnalyzer) {
  Program p(program);
  ASSERT_TRUE(p.ok);
  RunResult r = p.tev("");
  ASSERT_EQ(r.status, 0) << r.err;
  std::string tev = p.snap("TEV-1.txt");
  int base = vindarbase();
  EXPECT_TRUE(has(tev, "popup &Software Trace\n")) << tev;
  EXPECT_TRUE(has(tev, " " + std::to_string(base) + " - &Start\n")) << tev;
  EXPECT_TRUE(has(tev, " " + std::to_string(base + 10) + " grayed &Reset\n")) << tev;
}

}  // namespace
