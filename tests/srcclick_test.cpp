// Clicks and popups in the main source window of a headless tev, driven by
// TQ_SCRIPT: the line-number actions and the line popup, word selection
// with its scope prefix and the variable and function popups with their
// commands, and the update dialog. What the clicks ran is read from the
// record file, the boxes from standard error.
#include <gtest/gtest.h>

#include <string>

#include "testkit.h"
#include "tevrun.h"

using namespace testkit;
using namespace tevrun;

namespace {

// The point of a cell (column, row) of the pane.
std::string at(int col, int row) { return std::to_string(col * 8 + 4) + " " + std::to_string(row * 15 + 7); }

struct Clicks : ::testing::Test {
  Debugger d;
  void SetUp() override { d.cprogram(kCallProgram); }
  // Stops in f at line 6 (a = 1, b = 2), then runs the script.
  RunResult tev(const std::string &script) {
    return d.tev("record rec.txt\nb main.c:6\ngo\ndel\n", "prog.out", script + "snap snap\nquit\n");
  }
  // The command lines after the command file's own.
  std::string recorded() {
    std::string rec = readfile(d.dir.file("rec.txt"));
    std::string head = "b main.c:6\ngo\ndel\n";
    return rec.compare(0, head.size(), head) == 0 ? rec.substr(head.size()) : rec;
  }
};

TEST_F(Clicks, LineNumbersSetRunAndSwitchEvents) {
  // A double click sets a breakpoint, with Ctrl runs there; on a line with
  // an event it switches the event; on a line without code nothing. The
  // right button: Ctrl deletes the line's event, the popup sets one, and
  // a greyed item does nothing.
  RunResult r = tev("click TEVWIN " + at(1, 4) + " double\nwait 600\n" +
                    "click TEVWIN " + at(1, 6) + " double ctrl\nwait 600\n" +
                    "click TEVWIN " + at(1, 4) + " double\n" +
                    "snap s1\n" +
                    "click TEVWIN " + at(1, 0) + " double\nwait 600\n" +
                    "click TEVWIN " + at(1, 4) + " right ctrl\nwait 600\n" +
                    "click TEVWIN " + at(1, 6) + " right\npopup 804\nwait 600\n" +
                    "click TEVWIN " + at(1, 2) + " right\npopup 801\nwait 600\n" +
                    "click TEVWIN " + at(1, 6) + " right\npopup 802\n");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(recorded(),
            "break main.c:5\n"
            "go main.c:7\n"
            "break /s 2\n"
            "del /e 2\n"
            "break main.c:7\n"
            "del /e 2\n")
      << r.err;
  // Event 1 was the command file's; the numbers fill the gaps. After the
  // switch the number of line 5 is white on "BkptOff".
  EXPECT_EQ(colours(readfile(d.dir.file("s1/TEVWIN-1.txt")), 4, 1), "ffffff/00ff00");
}

TEST_F(Clicks, LineAddressAndLineCounts) {
  // Shift and a double click on the number: the line's address; with the
  // Executions column a right click on a line's figures: its counts.
  RunResult r = tev("click TEVWIN " + at(1, 4) + " double shift\n" + "menu 10012 TEVWIN\n" +
                    "click TEVWIN " + at(3, 4) + " right\n");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.err.find("Address of: "), std::string::npos) << r.err;
  EXPECT_NE(r.err.find(": main.c:5 1 Execution(s) "), std::string::npos) << r.err;
  EXPECT_EQ(recorded(), "");
}

TEST_F(Clicks, WordsGetTheirScopeAndPopups) {
  // a in f: "f():a"; Evaluate shows the captured eval, Ctrl monitors it;
  // Info on the function f and on the global x (the word alone in the
  // main source pane); a word that names nothing.
  RunResult r = tev("click TEVWIN " + at(15, 4) + " right\npopup 901\nwait 600\n" +
                    "click TEVWIN " + at(15, 4) + " right ctrl\nwait 600\n" +
                    // The monitor window that opened would take the next clicks.
                    "menu 340\n" +
                    "click TEVWIN " + at(11, 11) + " right\npopup 903\nwait 600\n" +
                    "click TEVWIN " + at(7, 5) + " right\npopup 903\nwait 600\n" +
                    "click TEVWIN " + at(6, 0) + " right\n");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(recorded(), "eval f():a\nmonit f():a\n") << r.err;
  EXPECT_NE(r.err.find("Evaluate: f():a:     f():a = "), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("Info: extern int  f(a, b) at 0x"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find(" in (main.c)\n"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("Info: at 0x1"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("extern int x (in main.c)\n"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("Error: Can't access sums\n"), std::string::npos) << r.err;
}

TEST_F(Clicks, UpdateDialogWritesTheVariable) {
  // Update shows the value, OK runs "updat"; Shift evaluates at once;
  // Format shows the value in hexadecimal, which OK then writes.
  RunResult r = tev("click TEVWIN " + at(15, 4) + " right\npopup 906\n" +
                    "dialog WINCVARUPDATE\n  set 704 7\n  press 701\nwait 600\n" +
                    "click TEVWIN " + at(15, 4) + " right shift\nwait 600\n" +
                    "click TEVWIN " + at(15, 4) + " right\npopup 906\npopup 714\n" +
                    "dialog WINCVARUPDATE\n  press 705\n  press 701\n");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(recorded(),
            "eval f():a\nupdat f():a=7\neval f():a\n"
            "eval f():a\neval /x f():a\nupdat f():a= 0x00000007\n")
      << r.err;
  EXPECT_NE(r.err.find("Evaluate: f():a:     f():a = 7\n"), std::string::npos) << r.err;
}

}  // namespace
