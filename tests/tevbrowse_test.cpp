// The selection dialogs, the events browser and the event editors of a
// headless tev on a two-file C program (main.c: main and f; util.c: g and
// h), driven by answer scripts. What the dialogs ran is read from the record
// file, the views from the snapshots.
#include <gtest/gtest.h>

#include <dirent.h>

#include <algorithm>
#include <string>
#include <vector>

#include "testkit.h"
#include "tevrun.h"

using namespace testkit;
using namespace tevrun;

namespace {

const char kMainC[] =
    "int total;\n"                 // 1
    "int flag;\n"                  // 2
    "int g(int n);\n"              // 3
    "int f(int a)\n"               // 4
    "{\n"                          // 5
    "\ttotal = total + a;\n"       // 6
    "\treturn total;\n"            // 7
    "}\n"                          // 8
    "int main(void)\n"             // 9
    "{\n"                          // 10
    "\tint i;\n"                   // 11
    "\tfor (i = 0; i < 3; i++)\n"  // 12
    "\t\tf(i);\n"                  // 13
    "\tflag = g(2);\n"             // 14
    "\treturn total;\n"            // 15
    "}\n";                         // 16

const char kUtilC[] =
    "int count;\n"                 // 1
    "int h(int n)\n"               // 2
    "{\n"                          // 3
    "\treturn n * 2;\n"            // 4
    "}\n"                          // 5
    "int g(int n)\n"               // 6
    "{\n"                          // 7
    "\tcount = h(n);\n"            // 8
    "\treturn count;\n"            // 9
    "}\n";                         // 10

struct Browse : ::testing::Test {
  Debugger d;
  void SetUp() override { d.cfiles({{"main.c", kMainC}, {"util.c", kUtilC}}, ".data=0x10000"); }
  // The command file records what runs from then on; printing goes to
  // print/.
  RunResult tev(const std::string &commands, const std::string &script) {
    writefile(d.dir.file("c.in"), "record rec.txt\n" + commands);
    writefile(d.dir.file("script"), script + "snap snap\nquit\n");
    run("rm -rf " + quote(d.dir.file("snap")) + " " + quote(d.dir.file("print")) + " && mkdir " +
        quote(d.dir.file("snap")) + " " + quote(d.dir.file("print")));
    return d.in("TQ_DISPLAY=none TQ_SETTINGS_DIR=settings TQ_SNAPSHOT=snap TQ_PRINT_DIR=print TQ_SCRIPT=script "
                "timeout 60 " + d.bin("tev") + " -b -v -i c.in prog.out");
  }
  std::string recorded(const std::string &commands) {
    std::string rec = readfile(d.dir.file("rec.txt"));
    return rec.compare(0, commands.size(), commands) == 0 ? rec.substr(commands.size()) : rec;
  }
  // A window's file of a snapshot the script took.
  std::string shot(const std::string &name) { return readfile(d.dir.file(name)); }
  // The titles of the last snapshot's windows of a class.
  std::vector<std::string> titles(const std::string &cls) {
    std::vector<std::string> out;
    if (DIR *dir = opendir(d.dir.file("snap").c_str())) {
      while (dirent *e = readdir(dir)) {
        std::string n = e->d_name;
        if (n.compare(0, cls.size() + 1, cls + "-") == 0) out.push_back(title(d.snap(n)));
      }
      closedir(dir);
    }
    std::sort(out.begin(), out.end());
    return out;
  }
};

// x = 8 * column + 4, y = 15 * row + 7: the middle of a cell.
std::string dblclick(const char *cls, int col, int row) {
  return std::string("click ") + cls + " " + std::to_string(col * 8 + 4) + " " + std::to_string(row * 15 + 7) +
         " double\n";
}

TEST_F(Browse, FileAndFunctionBrowsersOpenTheChosenSource) {
  // Stopped in g: Default chooses util.c and g.
  RunResult r = tev("b g\ngo\n",
                    "menu 620\ndialog FILEBROWSER\n  select 610 main.c\n  press 601\n"
                    "menu 622\ndialog FUNCBROWSER\n  press 603\n  press 601\n"
                    "menu 620\ndialog FILEBROWSER\n  press 602\n");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(titles("TEVHOST"), (std::vector<std::string>{"Browser: main.c", "Browser: util.c"})) << r.err;
}

TEST_F(Browse, RegisterDialogTakesSymbolsAndFunctionsFromTheChoosers) {
  // r3 from the function h, r4 from its symbol _h: the same address.
  RunResult r = tev("wregs\n",
                    dblclick("REGWIN", 1, 3) + "dialog WINREGUPDATE\n  press 708\n  press 701\n" +
                        "dialog FUNCSELECT\n  set 611 h\n  press 609\n" + dblclick("REGWIN", 1, 4) +
                        "dialog WINREGUPDATE\n  press 707\n  press 701\n" +
                        "dialog SYMBSELECT\n  select 612 _h\n  press 614\n");
  EXPECT_EQ(r.status, 0) << r.err;
  std::string regs = d.snap("REGWIN-1.txt");
  std::string r3 = rowtext(regs, 3).substr(4, 8), r4 = rowtext(regs, 4).substr(4, 8);
  EXPECT_EQ(r3, r4) << regs;
  EXPECT_NE(r3, "00000000") << regs;
}

TEST_F(Browse, SymbolBrowserRunsItsDialog) {
  RunResult r = tev("", "menu 670\ndialog SYMBBROWSER\n  select 612 _h\n  press 601\n");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err.find("not available yet"), std::string::npos) << r.err;
  EXPECT_EQ(r.err.find("no answer"), std::string::npos) << r.err;
}

const char kEvents[] = "b main():12:15\nb h():4\nbreak /s 2\ndbreak /T:W flag\n";
const char kLine1[] = "(1)  B  main.c main():12:15  {} (user) (count = 1, left = 1) (on) ";
const char kLine2[] = "(2)  B  util.c h():4  {} (user) (count = 1, left = 1) (off)";
const char kLine3[] = "(3)  B  flag (write)   {} (user) (count = 1, left = 1) (on) ";

TEST_F(Browse, EventsBrowserListsSavesPrintsAndFollowsChanges) {
  std::string saved = d.dir.file("ev.bkp");
  // Shift and a right click on a row switch its event at once.
  RunResult r = tev(kEvents, "menu 621\nsnap s1\nmenu 118 TEVWIN#2\nfile " + saved +
                                 "\nmenu 121 TEVWIN#2\nprint ok\nclick TEVWIN#2 20 7 right shift\nwait 300\n"
                                 "menu 621\nsnap s2\n");
  EXPECT_EQ(r.status, 0) << r.err;
  std::string s1 = shot("s1/TEVWIN-2.txt");
  EXPECT_EQ(title(shot("s1/TEVHOST-1.txt")), "BREAKPOINTS");
  EXPECT_EQ(rowtext(s1, 0).substr(0, sizeof kLine1 - 1), kLine1) << s1;
  EXPECT_EQ(rowtext(s1, 1).substr(0, sizeof kLine2 - 1), kLine2) << s1;
  EXPECT_EQ(rowtext(s1, 2).substr(0, sizeof kLine3 - 1), kLine3) << s1;
  EXPECT_EQ(rowtext(s1, 3), "-");
  // White on the mark's colour, out to the right edge.
  EXPECT_EQ(colours(s1, 0, 0), "ffffff/ff0000");
  EXPECT_EQ(colours(s1, 1, 0), "ffffff/00ff00");
  EXPECT_EQ(colours(s1, 0, 75), "ffffff/ff0000");
  EXPECT_EQ(readfile(saved), std::string("\n\tEvents\n\n") + kLine1 + "\n" + kLine2 + "\n" + kLine3 + "\n");
  std::string pdf = readfile(d.dir.file("print/Printing_BREAKPOINTS.pdf"));
  EXPECT_NE(pdf.find("util.c h"), std::string::npos);
  // The switch reached the open browser; a second request opens another.
  EXPECT_EQ(recorded(kEvents), "break /s 1\n");
  std::string s2 = shot("s2/TEVWIN-2.txt");
  EXPECT_EQ(colours(s2, 0, 0), "ffffff/00ff00") << s2;
  EXPECT_NE(rowtext(s2, 0).find("(off)"), std::string::npos) << s2;
  EXPECT_EQ(rowtext(shot("s2/TEVWIN-3.txt"), 0), rowtext(s2, 0));
  EXPECT_EQ(titles("TEVHOST"), (std::vector<std::string>{"BREAKPOINTS", "BREAKPOINTS"}));
}

TEST_F(Browse, NoEventsNoBrowser) {
  RunResult r = tev("", "menu 621\n");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.err.find("NO DEFINED EVENTS"), std::string::npos) << r.err;
  EXPECT_TRUE(titles("TEVHOST").empty());
}

TEST_F(Browse, CodeEditorBuildsCommandsAndRefusesBadSpecifications) {
  // Whole, then On Entry (remembered from the dialog before); the checks in
  // their order ("Missing File/Func Specification" can never come: a Start
  // without function and file meets an earlier check first), each in a box with the dialog kept (unanswered, so that
  // the box shows on standard error); a symbol; a file and its start; a
  // suspended new event.
  RunResult r = tev("",
                    "menu 805\ndialog BKPTEDIT\n  select 611 main\n  check 101 1\n  press 150\n"
                    "menu 805\ndialog BKPTEDIT\n  select 611 f\n  check 102 1\n  press 150\n"
                    "menu 805\ndialog BKPTEDIT\n  press 150\n  set 119 0x1000\n  set 610 main.c\n  press 150\n"
                    "  set 610 \n  set 111 5\n  press 150\n  set 119 \n  set 111 \n  set 610 main.c\n  set 113 7\n"
                    "  press 150\n  set 610 \n  set 113 \n  set 119 12x\n  press 150\n"
                    "  set 119 0x1000\n  set 109 5\n  set 117 print i\n  check 141 1\n  select 115 Suspended\n"
                    "  press 150\n"
                    "menu 805\ndialog BKPTEDIT\n  set 119 _h\n  press 150\n"
                    "menu 805\ndialog BKPTEDIT\n  select 610 util.c\n  set 111 8\n  press 150\n");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(recorded(""),
            "break  main():9:16 {}\n"
            "break  f():4:4 {}\n"
            "watch /C:5 @0x1000 {print i}\n"
            "break /s 3\n"
            "break   _h {}\n"
            "break  util.c:8 {}\n")
      << r.err;
  const char *const order[] = {"Missing Specification", "Illegal Address AND File/Func Specification",
                               "Illegal Address AND Start/End Specification", "Missing START specification",
                               "Incorrect Address Specification"};
  size_t at = 0;
  for (const char *m : order) {
    at = r.err.find(std::string("Error: ") + m, at);
    EXPECT_NE(at, std::string::npos) << m << "\n" << r.err;
  }
}

TEST_F(Browse, EditingFromTheBrowserReplacesOrKeepsTheEvent) {
  // Row 0: an edit replaces the event; row 1: an edit the event commands
  // refuse gives the event back; row 0 again: On/off acts at once, even
  // when the dialog is then cancelled.
  RunResult r = tev("b main():12:15\nb h():4\n",
                    "menu 621\nclick TEVWIN#2 20 7 right\npopup 803\n"
                    "dialog BKPTEDIT\n  set 113 14\n  press 150\n"
                    "click TEVWIN#2 20 22 right\npopup 803\n"
                    "dialog BKPTEDIT\n  set 111 99\n  set 113 \n  press 150\n"
                    "click TEVWIN#2 20 7 right\npopup 803\n"
                    "dialog BKPTEDIT\n  press 801\n  press 151\n"
                    "snap s1\n");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(recorded("b main():12:15\nb h():4\n"),
            "break /C:1 main():12:14 {}\n"
            "break /C:1 h():99 {}\n"
            "break h():4\n")
      << r.err;
  std::string s1 = shot("s1/TEVWIN-2.txt");
  EXPECT_EQ(rowtext(s1, 0).substr(0, 27), "(1)  B  main.c main():12:14") << s1;
  EXPECT_NE(rowtext(s1, 0).find("(off)"), std::string::npos) << s1;
  EXPECT_EQ(rowtext(s1, 1).substr(0, 20), "(2)  B  util.c h():4") << s1;
  EXPECT_EQ(rowtext(s1, 2), "-");
}

TEST_F(Browse, DataEditorBreaksOnTheChosenVariable) {
  RunResult r = tev("",
                    "menu 806\ndialog BKPTDEDIT\n  select 610 main.c\n  select 615 flag\n  press 150\n"
                    "menu 806\ndialog BKPTDEDIT\n  press 150\n  press 151\n"
                    "menu 806\ndialog BKPTDEDIT\n  select 615 count\n  set 109 3\n  check 141 1\n"
                    "  select 115 Suspended\n  press 150\n"
                    "menu 807\ndialog BKPTTEDIT\n  press 150\n");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(recorded(""), "dbreak /T:A  flag {}\ndwatch /T:A /C:3 count {}\ndbreak /s 2\n") << r.err;
}

}  // namespace
