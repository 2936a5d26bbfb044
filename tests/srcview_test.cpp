// The source views of the windowed debugger, run headless: the main source
// window after start-up, loads and stops (its rows, colours at given cells
// and the main title), the assembler program without frames, the columns of
// a pane, the browsers of "&Any Source", and the refresh after a run on the
// worker thread. Cells are 8 pixels wide and 15 high (the default font).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "harness.h"
#include "testkit.h"
#include "tevrun.h"

using namespace testkit;
using namespace tevrun;

namespace {

// Line numbers of main.c matter to the tests: main's statements on 14-18,
// three statements on line 17.
const char kMainC[] =
    "/* sums */\n"                              // 1
    "#define LIMIT 3\n"                         // 2
    "typedef int count_t;\n"                    // 3
    "int total;\n"                              // 4
    "int add(int a, int b)\n"                   // 5
    "{\n"                                       // 6
    "\treturn a + b;   // the sum\n"            // 7
    "}\n"                                       // 8
    "#if 0\n"                                   // 9
    "\tn = strlen(p);\n"                        // 10
    "#endif\n"                                  // 11
    "int main(void)\n"                          // 12
    "{\n"                                       // 13
    "\tcount_t i;\n"                            // 14
    "\tint s = 0;\n"                            // 15
    "\tfor (i = 0; i < LIMIT; i++) s = add(s, i);\n"   // 16
    "\ttotal = s; s++; total = s;\n"            // 17
    "\treturn s;\n"                             // 18
    "}\n";                                      // 19

TEST(SourceViews, MainWindowAfterStartAndLoad) {
  Debugger d;
  d.cprogram(kMainC);
  // No program: after a command the title ends in a blank.
  RunResult r = d.tev("x 1\n", "");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(title(d.snap("TEV-1.txt")), "Tev ");
  std::string host = d.snap("TEVCHOST-1.txt");
  EXPECT_EQ(title(host), "Source");
  EXPECT_FALSE(exists(d.dir.file("snap/TEVWIN-2.txt")));
  // Loaded, the PC in start-up code without line records: a blank pane.
  r = d.tev("");
  EXPECT_EQ(title(d.snap("TEV-1.txt")), "Tev (prog.out)");
  EXPECT_EQ(rowtext(d.snap("TEVWIN-1.txt"), 0), "-");
}

TEST(SourceViews, StopInMainShowsTheFileColouredWithTheStatement) {
  Debugger d;
  d.cprogram(kMainC);
  RunResult r = d.tev("x /q $r1 = 0x80000\nb main.c:15\nbreak /s 1\nb main.c:18\ngo main.c:17\n");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(title(d.snap("TEV-1.txt")), "Tev (prog.out)  main():main.c:17 ");
  std::string p = d.snap("TEVWIN-1.txt");
  // The number right-aligned in two columns, one cell, the text with its
  // tabs at 4.
  EXPECT_EQ(rowtext(p, 6), " 7 " "    return a + b;   // the sum") << p;
  EXPECT_EQ(rowtext(p, 16), "17     total = s; s++; total = s;");
  // The statement at the PC (columns 1-10 of the line, after the tab) white
  // on "Source", the rest in the pane's colours.
  EXPECT_EQ(colours(p, 16, 7), "ffffff/0000ff");
  EXPECT_EQ(cell(p, 16, 7).text, "total = s;");
  EXPECT_EQ(colours(p, 16, 18), "000000/ffffff");
  // Syntax colours: keywords, comments, library calls, preprocessor words,
  // defines of the file, typedefs.
  EXPECT_EQ(colours(p, 6, 7), "0000ff/ffffff");     // return
  EXPECT_EQ(colours(p, 6, 23), "008000/ffffff");    // // the sum
  EXPECT_EQ(colours(p, 9, 12), "ff0000/ffffff");    // strlen(
  EXPECT_EQ(colours(p, 8, 3), "828282/ffffff");     // #if
  EXPECT_EQ(colours(p, 15, 24), "804000/ffffff");   // LIMIT
  EXPECT_EQ(colours(p, 2, 15), "ff8040/ffffff");    // count_t
  // Line numbers: grey without code, white on BkptOn / BkptOff with an
  // enabled / disabled code event, else the pane's colour.
  EXPECT_EQ(colours(p, 0, 0), "808080/ffffff");
  EXPECT_EQ(colours(p, 14, 0), "ffffff/00ff00");
  EXPECT_EQ(colours(p, 17, 0), "ffffff/ff0000");
  EXPECT_EQ(colours(p, 15, 0), "000000/ffffff");
  // The snapshot taken as the main window closes shows the pane on the
  // screen as it was left, not the windows the closing tears down first.
  int left = 0, top = 0;
  ASSERT_EQ(sscanf(p.c_str() + p.find("\nrect ") + 6, "%d %d", &left, &top), 2) << p;
  int w = 0, h = 0;
  std::vector<DWORD> px;
  ASSERT_TRUE(harness::ReadPng(d.dir.file("snap/screen.png"), &w, &h, &px));
  // A corner of the cell, where no glyph reaches.
  auto at = [&](int row, int col) { return px[(size_t)(top + row * 15 + 1) * w + left + col * 8 + 1]; };
  EXPECT_EQ(at(16, 7), 0x0000FFu);   // the statement at the PC
  EXPECT_EQ(at(16, 30), 0xFFFFFFu);
  EXPECT_EQ(at(14, 0), 0x00FF00u);   // the enabled event's line number
}

// Assembler sources have line records but no call frames: the line record
// at or before the PC gives the file and the whole line.
TEST(SourceViews, AssemblerProgramShowsTheLineOfThePc) {
  Debugger d;
  writefile(d.dir.file("a.s"), " xdef _start\n_start:\n li r3,1\n li r4,2\n add r5,r3,r4 ; the sum\n nop\n");
  RunResult r = d.in(d.bin("tappc") + " -x a.s && " + d.bin("tlppc") + " -o a.out -e _start -b .text=0x1000 a.o");
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  r = d.tev("istep 2\n", "a.out");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(title(d.snap("TEV-1.txt")), "Tev (a.out)  _start():a.s:5 ");
  std::string p = d.snap("TEVWIN-1.txt");
  EXPECT_EQ(rowtext(p, 4), "5  add r5,r3,r4 ; the sum");
  // The whole line, comment included, white on "Source".
  EXPECT_EQ(colours(p, 4, 3), "ffffff/0000ff");
  EXPECT_EQ(colours(p, 4, 20), "ffffff/0000ff");
  EXPECT_EQ(colours(p, 0, 3), "0000ff/ffffff");   // xdef: a directive
  EXPECT_EQ(colours(p, 2, 3), "ff0000/ffffff");   // li: a mnemonic, in its colour
  EXPECT_EQ(colours(p, 2, 6), "000000/ffffff");   // its operands
}

// The row of a pane that shows the line with this number.
int rowofline(const std::string &snap, int line) {
  for (int row = 0; row < 100; row++)
    if (rowtext(snap, row).compare(0, std::to_string(line).size() + 1, std::to_string(line) + " ") == 0) return row;
  return -1;
}

// The example program stopped at each part of its for statement: the part
// at the PC is highlighted, whichever it is, and the line keeps its syntax
// colours beside it. Columns: the number, a cell, then the line's text.
TEST(SourceViews, EveryPartOfAForStatementAtThePcIsHighlighted) {
  Debugger d;
  d.cfiles({{"sensor.c", readfile(srcdir() + "/examples/sensor.c")}}, ".data=0x10000");
  // At the test (i < len;), then two steps on at the increment (i++).
  RunResult r = d.tev("b total\ngo\nstep 3\n", "prog.out", "snap snap/test\nmenu 203\nmenu 203\nsnap snap/increment\nquit\n");
  EXPECT_EQ(r.status, 0) << r.err;
  struct Case {
    const char *snap;
    int lit, unlit;   // a cell of the part at the PC, and one of another part
  } cases[] = {{"test", 3 + 16, 3 + 25}, {"increment", 3 + 25, 3 + 16}};
  for (const Case &c : cases) {
    std::string p = d.snap(std::string(c.snap) + "/TEVWIN-1.txt");
    EXPECT_EQ(title(d.snap(std::string(c.snap) + "/TEV-1.txt")), "Tev (prog.out)  total():sensor.c:38 ");
    int row = rowofline(p, 38);
    ASSERT_GE(row, 0) << p;
    EXPECT_EQ(colours(p, row, c.lit), "ffffff/0000ff") << c.snap;
    EXPECT_EQ(colours(p, row, c.unlit), "000000/ffffff") << c.snap;
    EXPECT_EQ(colours(p, row, 3 + 4), "0000ff/ffffff") << c.snap;   // for
  }
}

// At the end of the example program the PC is on the data word after the
// call of main, a line without a record: the title names no line, the
// source shows no highlight, the disassembly window shows the PC, and the
// status bar says why the target stopped until the next command.
TEST(SourceViews, EndOfTheProgramShowsThePcAndWhyItStopped) {
  Debugger d;
  d.cfiles({{"sensor.c", readfile(srcdir() + "/examples/sensor.c")}}, ".data=0x10000", true);
  RunResult r = d.tev("go\n", "prog.out", "snap snap/end\nmenu 300\ntype x 1\nkey RETURN\nsnap snap/next\nquit\n");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(title(d.snap("end/TEV-1.txt")), "Tev (prog.out)");
  std::string asmwin = d.snap("end/ASMWIN-1.txt");
  EXPECT_NE(asmwin.find("00001008"), std::string::npos) << asmwin;
  std::string status = d.snap("end/msctls_statusbar32-1.txt");
  EXPECT_NE(status.find("***** illegal instruction at 0x00001008"), std::string::npos) << status;
  EXPECT_EQ(d.snap("next/msctls_statusbar32-1.txt").find("illegal instruction"), std::string::npos);
  EXPECT_NE(d.snap("next/msctls_statusbar32-1.txt").find(" Command"), std::string::npos);
}

// Stopped in total() of the example, the PC's line (38) stays in view when
// the windows are tiled, cascaded and tiled again around the Source window,
// as it does after a step.
TEST(SourceViews, ThePcLineStaysInViewWhenTheWindowsAreArranged) {
  Debugger d;
  d.cfiles({{"sensor.c", readfile(srcdir() + "/examples/sensor.c")}}, ".data=0x10000", true);
  RunResult r = d.tev("b total\ngo\nstep 2\n", "prog.out",
                      "menu 310\nmenu 330\nmenu 340\nmenu 300\nmenu 191\nsnap snap/h\n"
                      "menu 190\nsnap snap/c\nmenu 192\nsnap snap/v\nquit\n");
  ASSERT_EQ(r.status, 0) << r.err;
  for (const char *arranged : {"h", "c", "v"}) {
    std::string pane = d.snap(std::string(arranged) + "/TEVWIN-1.txt");
    int row = rowofline(pane, 38);
    ASSERT_GE(row, 0) << arranged << "\n" << pane;
    EXPECT_NE(pane.find("ffffff 0000ff for"), std::string::npos) << arranged << "\n" << pane;
  }
}

// The end of a go on the worker thread of "start" is refreshed by the GUI
// thread.
TEST(SourceViews, RunOnTheWorkerThreadRefreshesTheMainPane) {
  Debugger d;
  d.cprogram(kMainC);
  RunResult r = d.tev("x /q $r1 = 0x80000\nb main.c:17\ninternals\nstart\n", "prog.out", "wait 1000\nsnap snap\nquit\n");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(title(d.snap("TEV-1.txt")), "Tev (prog.out)  main():main.c:17 ");
  EXPECT_EQ(colours(d.snap("TEVWIN-1.txt"), 16, 7), "ffffff/0000ff");
}

// Executions, Address and None of the pane's Show menu.
TEST(SourceViews, ColumnsOfThePane) {
  Debugger d;
  d.cprogram(kMainC);
  RunResult r = d.tev("x /q $r1 = 0x80000\ngo main.c:17\n", "prog.out",
                      "menu 10012 TEVWIN\nsnap s1\nmenu 10014 TEVWIN\nsnap s2\nmenu 10013 TEVWIN\nsnap s3\nquit\n");
  EXPECT_EQ(r.status, 0) << r.err;
  std::string execs = readfile(d.dir.file("s1/TEVWIN-1.txt"));
  // Line 15 ran once (green), line 18 not yet (red); a line without code
  // gets blanks.
  EXPECT_EQ(rowtext(execs, 14), "15 00001     int s = 0;") << execs;
  EXPECT_EQ(colours(execs, 14, 4), "008000/ffffff");
  EXPECT_EQ(rowtext(execs, 17), "18 00000     return s;");
  EXPECT_EQ(colours(execs, 17, 4), "ff0000/ffffff");
  // The numbers stand right-aligned in the columns of the last line's.
  EXPECT_EQ(rowtext(execs, 0), " 1       /* sums */");
  std::string addr = readfile(d.dir.file("s2/TEVWIN-1.txt"));
  EXPECT_EQ(rowtext(addr, 16), "17 0000106c     total = s; s++; total = s;") << addr;
  std::string none = readfile(d.dir.file("s3/TEVWIN-1.txt"));
  EXPECT_EQ(rowtext(none, 16), "17     total = s; s++; total = s;");
}

// Show > Source Information of the main menu: the open views show the
// choice at once, a view opened later takes it.
TEST(SourceViews, ColumnsOfTheMainMenu) {
  Debugger d;
  d.cprogram(kMainC);
  std::string file = d.dir.file("main.c");
  RunResult r = d.tev("x /q $r1 = 0x80000\ngo main.c:17\n", "prog.out",
                      "menu 10014\nfile " + file + "\nmenu 625\nsnap s1\nmenu 10013\nsnap s2\nquit\n");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(rowtext(readfile(d.dir.file("s1/TEVWIN-1.txt")), 16), "17 0000106c     total = s; s++; total = s;");
  // The browser of the file opened after takes the column.
  EXPECT_EQ(rowtext(readfile(d.dir.file("s1/TEVWIN-2.txt")), 16), "17 0000106c     total = s; s++; total = s;");
  EXPECT_NE(readfile(d.dir.file("s1/TEV-1.txt")).find("10014 checked &Address"), std::string::npos);
  for (const char *pane : {"s2/TEVWIN-1.txt", "s2/TEVWIN-2.txt"})
    EXPECT_EQ(rowtext(readfile(d.dir.file(pane)), 16), "17     total = s; s++; total = s;") << pane;
}

// "&Any Source": a browser of the chosen file, once.
TEST(SourceViews, AnySourceOpensOneBrowser) {
  Debugger d;
  writefile(d.dir.file("t.c"), "int x;\n\tint y; /* z */\n");
  std::string file = d.dir.file("t.c");
  RunResult r = d.tev("", "", "file " + file + "\nmenu 625\nfile " + file + "\nmenu 625\nsnap snap\nquit\n");
  EXPECT_EQ(r.status, 0) << r.err;
  std::string host = d.snap("TEVHOST-1.txt");
  EXPECT_EQ(title(host), "Browser: " + file);
  EXPECT_FALSE(exists(d.dir.file("snap/TEVHOST-2.txt")));
  std::string p = d.snap("TEVWIN-2.txt");
  EXPECT_EQ(rowtext(p, 1), "2     int y; /* z */");
  EXPECT_EQ(colours(p, 1, 6), "0000ff/ffffff");
  EXPECT_EQ(colours(p, 1, 14), "008000/ffffff");
}

// After a run or step the disassembly window comes to the front only when
// the PC has no line record: not at the load, nor on a C line, but past
// the start-up code's last line at the program's end. The caption's colour
// tells which window lies on top there.
TEST(SourceViews, DisassemblyComesForwardOnlyWhereThePcHasNoLine) {
  Debugger d;
  d.cfiles({{"sensor.c", readfile(srcdir() + "/examples/sensor.c")}}, ".data=0x10000", true);
  struct Case {
    const char *cmds;
    bool front;
  } cases[] = {{"", false}, {"b total\ngo\nstep 6\n", false}, {"go\n", true}, {"b total\ngo\nistep\n", false}};
  for (const Case &c : cases) {
    // Fresh settings: no window layout of the run before.
    d.in("rm -rf settings && mkdir settings");
    RunResult r = d.tev(c.cmds);
    ASSERT_EQ(r.status, 0) << r.err;
    std::string host = d.snap("ASMHOST-1.txt");
    int left = 0, top = 0;
    ASSERT_EQ(sscanf(host.c_str() + host.find("\nrect ") + 6, "%d %d", &left, &top), 2) << c.cmds << host;
    int w = 0, h = 0;
    std::vector<DWORD> px;
    ASSERT_TRUE(harness::ReadPng(d.dir.file("snap/screen.png"), &w, &h, &px));
    DWORD caption = px[(size_t)(top + 10) * w + left + 150] & 0xFFFFFF;
    EXPECT_EQ(caption == 0x808080u || caption == 0x000080u, c.front) << c.cmds << std::hex << caption;
  }
}

}  // namespace
