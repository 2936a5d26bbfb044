// The list windows of a headless tev driven by an answer script: the file
// and function lists from the Browse menu, a click on an activation switch,
// the symbol list by name, the application map and a saved file list.
#include <gtest/gtest.h>

#include <string>

#include "testkit.h"
#include "tevrun.h"

using namespace testkit;
using namespace tevrun;

namespace {

// main.c (f, main) and util.c (g, h), compiled, assembled and linked.
void twofiles(Debugger &d) {
  d.cfiles({{"main.c", "int total;\nint g(int a);\nint h(int a, int b);\nint f(int x)\n{\n\treturn g(x) + 1;\n}\n"
                       "int main(void)\n{\n\ttotal = f(2);\n\treturn h(total, 3);\n}\n"},
            {"util.c", "int g(int a)\n{\n\treturn a * 2;\n}\nint h(int a, int b)\n{\n\treturn a + b;\n}\n"}});
}

TEST(TevLists, BrowseMenuListsAndTheirClicks) {
  Debugger d;
  twofiles(d);
  // The function list's switch of g lies on row 7, its "on" at column 3.
  RunResult r = d.tev("", "prog.out",
                      "menu 640\nmenu 650\nclick LISTWIN#2 27 112 double\nmenu 672\nmenu 130\n"
                      "menu 118 LISTHOST#1\nfile " + d.dir.file("files.fls") + "\nsnap snap\nquit\n");
  EXPECT_EQ(r.status, 0) << r.err;
  std::string files = d.snap("LISTWIN-1.txt");
  EXPECT_EQ(rowtext(files, 1), "         main.c         ");
  EXPECT_EQ(colours(files, 1, 9), "008000/ffffff");   // ColorTable[4]
  std::string funcs = d.snap("LISTWIN-2.txt");
  EXPECT_EQ(rowtext(funcs, 7), " (off)  extern int g(a) at 0x107c    ");
  EXPECT_EQ(colours(funcs, 7, 3), "00ff00/ffffff");   // ColorTable[13]
  std::string syms = d.snap("LISTWIN-3.txt");
  EXPECT_EQ(title(syms), "Symbols");
  EXPECT_EQ(rowtext(syms, 3), "  0x0000107c  _g in segment .text in: util.c  ");
  std::string map = d.snap("LISTWIN-4.txt");
  EXPECT_EQ(title(map), "Map");
  EXPECT_EQ(rowtext(map, 2), "  .bss             0x00010000  0x00010003 (4 bytes) ");
  EXPECT_EQ(readfile(d.dir.file("files.fls")), "\n\t\tFiles List\n\n\tmain.c\n\tutil.c\n");
}

}  // namespace
