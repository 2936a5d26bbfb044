// The registers and stack windows of the windowed debugger, run headless
// with a command file and an answer script: the register text and its
// change marks, the in-place edits and WINREGUPDATE, saving and printing the
// register text, the stack entries drawn
// bottom-aligned, scrolled, saved and printed, and the frame browser of a
// double click. Cells are 8 pixels wide and 15 high (the default font).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "testkit.h"

using namespace testkit;

namespace {

// f at lines 3-8 called as f(1, 2) and g recursing down to n = 0 at line 13.
const char kMainC[] =
    "/* calls */\n"              // 1
    "int x;\n"                   // 2
    "int f(int a, int b)\n"      // 3
    "{\n"                        // 4
    "\tint s = a + b;\n"         // 5
    "\tx = s;\n"                 // 6
    "\treturn s;\n"              // 7
    "}\n"                        // 8
    "int g(int n)\n"             // 9
    "{\n"                        // 10
    "\tif (n)\n"                 // 11
    "\t\treturn g(n - 1);\n"     // 12
    "\treturn x;\n"              // 13
    "}\n"                        // 14
    "int main(void)\n"           // 15
    "{\n"                        // 16
    "\tint r;\n"                 // 17
    "\tr = f(1, 2);\n"           // 18
    "\tr = g(40);\n"             // 19
    "\treturn r;\n"              // 20
    "}\n";                       // 21

// One window's snapshot file: its title, text rows and runs.
struct Snap {
  struct Run {
    int x, y;
    std::string fg, text;
  };
  std::string title;
  std::vector<std::pair<int, std::string>> rows;   // y, text
  std::vector<Run> runs;
  explicit Snap(const std::string &file) {
    std::istringstream in(file);
    std::string line;
    while (std::getline(in, line)) {
      if (!line.compare(0, 6, "title ")) title = line.substr(6);
      if (!line.compare(0, 4, "row ")) {
        size_t sp = line.find(' ', 4);
        rows.emplace_back(std::stoi(line.substr(4, sp - 4)), sp == std::string::npos ? "" : line.substr(sp + 1));
      }
      if (!line.compare(0, 4, "run ")) {
        std::istringstream f(line.substr(4));
        Run r;
        std::string bg;
        f >> r.x >> r.y >> r.fg >> bg;
        std::getline(f, r.text);
        if (!r.text.empty()) r.text.erase(0, 1);
        runs.push_back(r);
      }
    }
  }
  std::string row(int n) const {
    for (auto &r : rows)
      if (r.first == n * 15) return r.second;
    return "-";
  }
  // The text colour of the cell at column col of row n.
  std::string fg(int n, int col) const {
    for (const Run &r : runs)
      if (r.y == n * 15 && col * 8 >= r.x && col * 8 < r.x + 8 * (int)r.text.size()) return r.fg;
    return "-";
  }
  std::vector<std::string> texts() const {
    std::vector<std::string> t;
    for (auto &r : rows) t.push_back(r.second);
    return t;
  }
};

struct Debugger {
  TempDir dir;
  explicit Debugger(const char *mainc = kMainC) {
    run("mkdir -p " + quote(dir.file("settings")) + " " + quote(dir.file("print")));
    writefile(dir.file("main.c"), mainc);
    writefile(dir.file("start.s"), " xref _main\n xdef _start\n_start: lis r1,2\n bl _main\n dc.l 0\n");
    RunResult r = in(bin("tqppc") + " +debug -p-xx -p-ns -p-sr main.c && " + bin("tappc") + " start.s && " + bin("tlppc") +
                     " -o prog.out -booke -e _start -b .text=0x1000 -b .sconst=0x7000 -b .bss=0x10000 start.o main.o");
    EXPECT_EQ(r.status, 0) << r.out << r.err;
  }
  std::string bin(const char *tool) { return quote(bindir() + "/" + tool); }
  RunResult in(const std::string &cmd) { return run("cd " + quote(dir.path()) + " && " + cmd); }
  // tev -b -v with the command file, headless, driven by the script; fresh
  // settings, so that no window layout of a run before opens a window.
  RunResult tev(const std::string &commands, const std::string &script) {
    run("rm -rf " + quote(dir.file("settings")) + " && mkdir " + quote(dir.file("settings")));
    writefile(dir.file("c.in"), commands);
    writefile(dir.file("script"), script);
    return in("TQ_DISPLAY=none TQ_SETTINGS_DIR=settings TQ_PRINT_DIR=print TQ_SCRIPT=script timeout 60 " + bin("tev") +
              " -b -v -i c.in prog.out");
  }
  Snap snap(const std::string &name) { return Snap(readfile(dir.file(name))); }
};

// x = 8 * column + 4, y = 15 * row + 7: the middle of a cell.
std::string dblclick(const char *cls, int col, int row) {
  return std::string("click ") + cls + " " + std::to_string(col * 8 + 4) + " " + std::to_string(row * 15 + 7) + " double\n";
}

TEST(RegistersWindow, ChangedCharactersAreBlueUntilRefresh) {
  Debugger d;
  RunResult r = d.tev("wregs\nb f\ngo\nx /q $r3 = 0x12\n",
                      "snap s1\nmenu 119 REGWIN\nsnap s2\nquit\n");
  EXPECT_EQ(r.status, 0) << r.err;
  Snap s1 = d.snap("s1/REGWIN-1.txt");
  EXPECT_EQ(d.snap("s1/REGHOST-1.txt").title, "Registers");
  EXPECT_EQ(s1.row(0).substr(0, 4), " r0:");
  EXPECT_EQ(s1.row(0).substr(12, 15), "   r8:00000000 ");
  EXPECT_EQ(s1.row(3).substr(0, 12), " r3:00000012");
  EXPECT_EQ(s1.row(11).substr(0, 11), "   Instr.: ");
  EXPECT_EQ(s1.row(12).substr(0, 11), "   Cycles: ");
  // Only the two digits the assignment changed are marked.
  EXPECT_EQ(s1.fg(3, 10), "0000ff");
  EXPECT_EQ(s1.fg(3, 11), "0000ff");
  EXPECT_EQ(s1.fg(3, 9), "000000");
  EXPECT_EQ(s1.fg(3, 1), "000000");
  EXPECT_EQ(s1.fg(9, 22), "000000");
  // Refresh compares the text with itself.
  Snap s2 = d.snap("s2/REGWIN-1.txt");
  EXPECT_EQ(s2.row(3), s1.row(3));
  EXPECT_EQ(s2.fg(3, 10), "000000");
}

TEST(RegistersWindow, InPlaceEditsWriteEachDigit) {
  Debugger d;
  RunResult r = d.tev("wregs\nx /q .time = 7\n",
                      // r8's third digit, then on past the eighth back to the first.
                      dblclick("REGWIN", 20, 0) + "type f123459\n" +
                      // The cycle counter from column 22, wrapping from 31.
                      dblclick("REGWIN", 22, 12) + "type 12345678904\n" +
                      // Beside the counter on its row, and on no field: nothing.
                      dblclick("REGWIN", 15, 12) + dblclick("REGWIN", 50, 9) + "type 7\n" + "snap s1\nquit\n");
  EXPECT_EQ(r.status, 0) << r.err;
  Snap s = d.snap("s1/REGWIN-1.txt");
  EXPECT_EQ(s.row(0).substr(15, 11), "r8:90f12345") << s.row(0);
  EXPECT_EQ(s.row(12).substr(22, 10), "4234567890") << s.row(12);
}

TEST(RegistersWindow, UpdateDialogTakesNumbersAndSymbols) {
  Debugger d;
  // r3 to r6 by their names: a bad number keeps the dialog open.
  std::string script;
  const char *values[] = {"0x10", "020", "16", "_start"};
  for (int i = 0; i < 4; i++) {
    script += dblclick("REGWIN", 1, 3 + i) + "dialog Update $r" + std::to_string(3 + i) + "\n";
    if (i == 0) script += "  set 704 12ab\n  press 701\n  set 704 zz\n  press 701\n";
    script += std::string("  set 704 ") + values[i] + "\n  press 701\n";
  }
  // Cancel changes nothing.
  script += dblclick("REGWIN", 1, 7) + "dialog WINREGUPDATE\n  set 704 5\n  press 702\n";
  RunResult r = d.tev("wregs\n", script + "snap s1\nquit\n");
  EXPECT_EQ(r.status, 0) << r.err;
  Snap s = d.snap("s1/REGWIN-1.txt");
  EXPECT_EQ(s.row(3).substr(0, 12), " r3:00000010");
  EXPECT_EQ(s.row(4).substr(0, 12), " r4:00000010");
  EXPECT_EQ(s.row(5).substr(0, 12), " r5:00000010");
  EXPECT_EQ(s.row(6).substr(0, 12), " r6:00001000");   // _start
  EXPECT_EQ(s.row(7).substr(0, 12), " r7:00000000");
  EXPECT_EQ(r.err.find("no answer"), std::string::npos) << r.err;
}

TEST(RegistersWindow, SaveWritesTheTextAndALineEnd) {
  Debugger d;
  std::string file = d.dir.file("regs.reg");
  RunResult r = d.tev("wregs\nb f\ngo\n", "menu 118 REGWIN\nfile " + file + "\nsnap s1\n" +
                                              "menu 118 REGWIN\nfile " + d.dir.file("none/x.reg") + "\n" +
                                              "menu 121 REGWIN\nprint ok\nquit\n");
  EXPECT_EQ(r.status, 0) << r.err;
  std::string saved = readfile(file);
  std::vector<std::string> rows = d.snap("s1/REGWIN-1.txt").texts();
  ASSERT_EQ(rows.size(), 12u);   // row 10 is empty
  std::string expected;
  for (size_t i = 0; i < rows.size(); i++) expected += rows[i] + (i == 9 ? "\n\n" : i + 1 < rows.size() ? "\n" : "");
  EXPECT_EQ(saved, expected + "\n");
  EXPECT_NE(r.err.find("Can't write " + d.dir.file("none/x.reg")), std::string::npos) << r.err;
  // Print: the same lines under "Registers".
  std::string pdf = readfile(d.dir.file("print/Printing_Registers.pdf"));
  EXPECT_NE(pdf.find(rows[3]), std::string::npos) << rows[3];
  EXPECT_NE(pdf.find("Cycles:"), std::string::npos);
}

// "Instr.:" counts the instructions the target executed, whatever they
// cost: a loop of 100 turns runs 1 + 3 x 100 = 301 instructions, and its 99
// taken branches cost a cycle more each. A step adds its instructions; zero
// clears the count but not the cycles.
TEST(RegistersWindow, InstructionCounterCountsInstructionsAndZeroClearsIt) {
  Debugger d;
  writefile(d.dir.file("loop.s"), " xdef _start\n_start: li r3,0\nloop: addi r3,r3,1\n cmpwi r3,100\n blt loop\n dc.l 0\n");
  RunResult r = d.in(d.bin("tappc") + " loop.s && " + d.bin("tlppc") + " -o prog.out -booke -e _start -b .text=0x1000 loop.o");
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  r = d.tev("wregs\nistep 4\n", "snap s1\nmenu 300\ntype go\nkey RETURN\nsnap s2\ntype zero\nkey RETURN\nsnap s3\nquit\n");
  EXPECT_EQ(r.status, 0) << r.err;
  // li, addi, cmpwi and the taken blt: 4 instructions, 5 cycles.
  EXPECT_EQ(d.snap("s1/REGWIN-1.txt").row(11), "   Instr.: 0000000004");
  EXPECT_EQ(d.snap("s1/REGWIN-1.txt").row(12), "   Cycles: 0000000005 0000000005 ");
  EXPECT_EQ(d.snap("s2/REGWIN-1.txt").row(11), "   Instr.: 0000000301");
  EXPECT_EQ(d.snap("s2/REGWIN-1.txt").row(12), "   Cycles: 0000000395 0000000400 ");
  EXPECT_EQ(d.snap("s3/REGWIN-1.txt").row(11), "   Instr.: 0000000000");
  EXPECT_EQ(d.snap("s3/REGWIN-1.txt").row(12).substr(22), "0000000400 ");
}

// Tiled, the registers window takes the place the tiling gives it, beside
// the disassembly window rather than over it, and scrolls its text.
TEST(RegistersWindow, TilingGivesItsPlaceAndScrollBars) {
  Debugger d;
  RunResult r = d.tev("wregs\n", "menu 191\nsnap s1\nquit\n");
  EXPECT_EQ(r.status, 0) << r.err;
  auto rect = [&](const char *file) {
    std::string s = readfile(d.dir.file(std::string("s1/") + file));
    struct {
      long left = 0, top = 0, right = 0, bottom = 0;
    } rc;
    size_t p = s.find("\nrect ");
    if (p != std::string::npos) sscanf(s.c_str() + p + 6, "%ld %ld %ld %ld", &rc.left, &rc.top, &rc.right, &rc.bottom);
    return rc;
  };
  auto regs = rect("REGHOST-1.txt"), dis = rect("ASMHOST-1.txt"), mdi = rect("MDICLIENT-1.txt");
  ASSERT_GT(dis.bottom, dis.top);
  ASSERT_GT(regs.bottom, regs.top);
  // No overlap: one lies wholly above the other.
  EXPECT_TRUE(regs.bottom <= dis.top || dis.bottom <= regs.top)
      << regs.top << "-" << regs.bottom << " " << dis.top << "-" << dis.bottom;
  EXPECT_LE(regs.bottom, mdi.bottom);
  // Smaller than its 13 rows: the rows past the bottom are not drawn.
  EXPECT_LT(d.snap("s1/REGWIN-1.txt").texts().size(), 12u);
}

TEST(StackWindow, EntriesSaveAndPrintAndTheFrameBrowser) {
  Debugger d;
  std::string file = d.dir.file("calls.stk");
  RunResult r = d.tev("wstack\nb f\ngo\n", "snap s1\nmenu 118 STACKWIN\nfile " + file + "\nmenu 121 STACKWIN\nprint ok\n" +
                                                "snap s2\nquit\n");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(d.snap("s1/STACKHOST-1.txt").title, "Stack");
  Snap s = d.snap("s1/STACKWIN-1.txt");
  // Newest above the oldest, which lies at the bottom.
  ASSERT_EQ(s.rows.size(), 2u);
  EXPECT_EQ(s.rows[0].second, "f(a=1,b=2)");
  EXPECT_EQ(s.rows[1].second, "main()");
  EXPECT_EQ(s.rows[1].first - s.rows[0].first, 15);
  EXPECT_EQ(readfile(file), "\n\t\tStack Layout\n\n\tf(a=1,b=2)\n\tmain()\n");
  std::string pdf = readfile(d.dir.file("print/Printing_STACK_LAYOUT.pdf"));
  EXPECT_NE(pdf.find("a=1,b=2"), std::string::npos) << r.err;
  EXPECT_NE(pdf.find("main"), std::string::npos);

  // A double click on f's row opens its frame browser at its line.
  int y = s.rows[0].first + 7;
  r = d.tev("wstack\nb f\ngo\nstep\n", "click STACKWIN 20 " + std::to_string(y) + " double\nsnap s3\nquit\n");
  EXPECT_EQ(r.status, 0) << r.err;
  Snap host = d.snap("s3/TEVHOST-1.txt");
  EXPECT_EQ(host.title, "Frame Browser: main.c");
  std::vector<std::string> lines = d.snap("s3/TEVWIN-2.txt").texts();
  // The number right-aligned in the two columns of the file's last line.
  EXPECT_NE(std::find(lines.begin(), lines.end(), " 6     x = s;"), lines.end());
}

TEST(StackWindow, WindowAndStackCommandShowTheValuesAtTheCall) {
  // h changes its parameter before the stop.
  Debugger d("int x;\n"
             "int h(int a)\n"
             "{\n"
             "\ta = a + 10;\n"
             "\tx = a;\n"
             "\treturn a;\n"
             "}\n"
             "int main(void)\n"
             "{\n"
             "\treturn h(2);\n"
             "}\n");
  const char commands[] = "wstack\nb h\ngo\nstep\nstep\nstack\nx a\n";
  RunResult r = d.tev(commands, "snap s1\nquit\n");
  EXPECT_EQ(r.status, 0) << r.err;
  // main's call of h is its last act, a jump: h takes main's place.
  EXPECT_EQ(d.snap("s1/STACKWIN-1.txt").texts(), (std::vector<std::string>{"h(a=2)"}));
  // The batch mode prints the window's lines; the parameter itself has moved on.
  RunResult b = d.in("printf '" + std::string(commands) + "' | " + d.bin("tev") + " -c prog.out");
  EXPECT_NE(b.out.find("stack\nh(a=2)\n"), std::string::npos) << b.out;
  EXPECT_NE(b.out.find("a = 12\n"), std::string::npos) << b.out;
}

TEST(StackWindow, DeepStackIsCutAtTheTopAndScrolls) {
  Debugger d;
  RunResult r = d.tev("wstack\nb main.c:13\ngo\n",
                      "snap s1\nclick STACKWIN 5 5\nkey 36\nsnap s2\nkey 35\nsnap s3\nquit\n");
  EXPECT_EQ(r.status, 0) << r.err;
  std::vector<std::string> bottom = d.snap("s1/STACKWIN-1.txt").texts();
  ASSERT_GT(bottom.size(), 5u);
  ASSERT_LT(bottom.size(), 42u);   // 41 calls of g and main do not fit
  EXPECT_EQ(bottom.back(), "main()");
  EXPECT_EQ(bottom[bottom.size() - 2], "g(n=40)");
  EXPECT_NE(bottom.front(), "g(n=0)");
  // Home shows the newest at the top, End the oldest at the bottom again.
  std::vector<std::string> top = d.snap("s2/STACKWIN-1.txt").texts();
  EXPECT_EQ(top.front(), "g(n=0)");
  EXPECT_NE(top.back(), "main()");
  EXPECT_EQ(d.snap("s3/STACKWIN-1.txt").texts(), bottom);
}

TEST(StackWindow, MoveAndTheWorkerThread) {
  Debugger d;
  // move /u makes main the top of the drawn stack.
  RunResult r = d.tev("wstack\nb f\ngo\nmove /u\n", "snap s1\nquit\n");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(d.snap("s1/STACKWIN-1.txt").texts(), std::vector<std::string>{"main()"});
  // A go on the worker thread: the pane is drawn at the stop.
  r = d.tev("wstack\nb f\ninternals\nstart\n", "wait 1000\nsnap s2\nquit\n");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(d.snap("s2/STACKWIN-1.txt").texts(), (std::vector<std::string>{"f(a=1,b=2)", "main()"}));
}

}  // namespace
