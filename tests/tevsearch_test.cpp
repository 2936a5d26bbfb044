// Search and Print of the main source pane in a headless tev driven by
// TQ_SCRIPT: the match on the search colour in the snapshot rows, the
// reports, and the document the layer's printer writes.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "testkit.h"

using namespace testkit;

namespace {

// Line 9 holds the stop; "total" stands on lines 1, 5 and 9 (twice).
const char kMainC[] =
    "int total;\n"                     // 1
    "int add(int a, int b)\n"          // 2
    "{\n"                              // 3
    "\tint r = a + b;\n"               // 4
    "\ttotal = r;\n"                   // 5
    "\treturn r;\n"                    // 6
    "}\n"                              // 7
    "int main(void)\n"                 // 8
    "{\n"                              // 9
    "\ttotal = 1; total = add(2, 3);\n"   // 10
    "\treturn total;\n"                // 11
    "}\n";                             // 12

struct Session {
  TempDir dir;
  Session() {
    writefile(dir.file("main.c"), kMainC);
    writefile(dir.file("start.s"), " xref _main\n xdef _start\n_start: lis r1,2\n bl _main\n dc.l 0\n");
    RunResult r = in(bin("tqppc") + " +debug -p-ns -p-sr main.c && " + bin("tappc") + " start.s && " + bin("tlppc") +
                     " -o prog.out -booke -e _start -b .text=0x1000 -b .sconst=0x7000 -b .bss=0x10000 start.o main.o");
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    run("mkdir -p " + quote(dir.file("settings")) + " " + quote(dir.file("print")));
    writefile(dir.file("c.in"), "x /q $r1 = 0x80000\ngo main.c:10\n");
  }
  std::string bin(const char *tool) { return quote(bindir() + "/" + tool); }
  RunResult in(const std::string &cmd) { return run("cd " + quote(dir.path()) + " && " + cmd); }
  RunResult tev(const std::string &script) {
    writefile(dir.file("script"), script);
    return in("TQ_DISPLAY=none TQ_SETTINGS_DIR=settings TQ_PRINT_DIR=print TQ_SCRIPT=script timeout 60 " +
              bin("tev") + " -b -v -i c.in prog.out");
  }
  std::string snap(const std::string &name) { return readfile(dir.file(name + "/TEVWIN-1.txt")); }
};

// The run drawn at row (from the pane's top) over column col, as
// "fg bg text", or "-".
std::string runat(const std::string &snap, int row, int col) {
  size_t p = 0;
  while ((p = snap.find("\nrun ", p)) != std::string::npos) {
    size_t e = snap.find('\n', p + 1);
    std::string line = snap.substr(p + 5, e - p - 5);
    p = e;
    int x = 0, y = 0;
    char fg[8], bg[8];
    int used = 0;
    if (sscanf(line.c_str(), "%d %d %7s %7s %n", &x, &y, fg, bg, &used) < 4) continue;
    std::string text = line.substr((size_t)used);
    if (y == row * 15 && col * 8 >= x && col * 8 < x + 8 * (int)text.size())
      return std::string(fg) + " " + bg + " " + text;
  }
  return "-";
}

// "total" stands at column 7 of row 0 (line 1: the number in two columns,
// its cell, "int "), of row 4 (line 5, after a TAB to 4) and of row 9
// (line 10).
bool matchat(const std::string &snap, int row, int col) {
  std::string r = runat(snap, row, col);
  return r.size() > 13 && r.compare(r.size() - 13, 13, " 00ff00 total") == 0 && runat(snap, row, col - 1) != r;
}

// The buttons count from the project browser's close button (BUTTON#1):
// the search dialog's Up is BUTTON#3, Down BUTTON#4, Cancel BUTTON#6.
TEST(TevSearch, FindsShowsReportsAndPrints) {
  Session s;
  RunResult r = s.tev("menu 128 TEVWIN\n"       // no search yet: nothing
                      "menu 127 TEVWIN\n"
                      "type total\n"
                      "key 13\n"                // line 1
                      "menu 128 TEVWIN\n"       // line 5
                      "menu 128 TEVWIN\n"       // line 10
                      "snap s1\n"
                      "click BUTTON#3 2 2\n"    // Up
                      "menu 128 TEVWIN\n"       // line 5
                      "snap s2\n"
                      "menu 128 TEVWIN\n"       // line 1
                      "menu 128 TEVWIN\n"       // nothing above: the box
                      "snap s3\n"
                      "click BUTTON#4 2 2\n"    // Down
                      "menu 129 TEVWIN\n"       // from line 1 again
                      "menu 128 TEVWIN\n"
                      "snap s4\n"
                      "click BUTTON#6 2 2\n"    // Cancel closes the dialog
                      "snap s5\n"
                      "menu 121\n"              // Print the active view
                      "print ok\n"
                      "quit\n");
  EXPECT_EQ(r.status, 0) << r.err;
  std::string s1 = s.snap("s1"), s2 = s.snap("s2"), s3 = s.snap("s3"), s4 = s.snap("s4");
  EXPECT_TRUE(matchat(s1, 9, 7)) << s1;
  EXPECT_FALSE(matchat(s1, 0, 7));
  EXPECT_TRUE(matchat(s2, 4, 7)) << s2;
  EXPECT_TRUE(matchat(s3, 0, 7)) << s3;
  EXPECT_TRUE(matchat(s4, 0, 7)) << s4;
  EXPECT_FALSE(matchat(s4, 4, 7));
  // The search said it found nothing once, and only then.
  size_t box = r.err.find("Info:  MATCH NOT FOUND \n");
  ASSERT_NE(box, std::string::npos) << r.err;
  EXPECT_EQ(r.err.find("MATCH NOT FOUND", box + 8), std::string::npos) << r.err;
  EXPECT_TRUE(exists(s.dir.file("s4/#32770-1.txt")));
  EXPECT_FALSE(exists(s.dir.file("s5/#32770-1.txt")));
  // The dialog never covers the line of the match it shows (15 pixels a row
  // from the pane's top).
  auto rect = [&](const std::string &file) {
    std::string text = readfile(s.dir.file(file));
    int l = 0, t = 0, r = 0, b = 0;
    size_t at = text.find("\nrect ");
    if (at != std::string::npos) sscanf(text.c_str() + at + 6, "%d %d %d %d", &l, &t, &r, &b);
    return std::vector<int>{l, t, r, b};
  };
  for (auto [snapdir, row] : {std::pair<const char *, int>{"s1", 9}, {"s2", 4}, {"s3", 0}, {"s4", 0}}) {
    std::vector<int> pane = rect(std::string(snapdir) + "/TEVWIN-1.txt"), dlg = rect(std::string(snapdir) + "/#32770-1.txt");
    int top = pane[1] + row * 15, bottom = top + 15;
    EXPECT_TRUE(dlg[3] <= top || dlg[1] >= bottom) << snapdir << ": dialog " << dlg[1] << ".." << dlg[3] << ", line "
                                                   << top << ".." << bottom;
  }
  // The printed document holds the view's lines without colours or marks.
  std::string pdf = readfile(s.dir.file("print/Printing_Source_File.pdf"));
  EXPECT_NE(pdf.find("(int total;) Tj"), std::string::npos) << r.err;
  EXPECT_NE(pdf.find("(total = r;) Tj"), std::string::npos);
  EXPECT_EQ(pdf.find('\x01'), std::string::npos);
}

// The search dialog is modeless: its keys still move between its controls
// and press its buttons.
TEST(TevSearch, DialogKeysWorkInTheModelessDialog) {
  Session s;
  RunResult r = s.tev("menu 127 TEVWIN\n"
                      "type total\n"
                      "key tab\n"      // away from the text
                      "type zz\n"
                      "snap s1\n"
                      "key escape\n"   // Cancel
                      "snap s2\n"
                      "quit\n");
  EXPECT_EQ(r.status, 0) << r.err;
  std::string edit = readfile(s.dir.file("s1/EDIT-1.txt"));
  EXPECT_NE(edit.find("\ntitle total\n"), std::string::npos) << edit;
  EXPECT_FALSE(exists(s.dir.file("s2/#32770-1.txt")));
}

}  // namespace
