// The variable trees of the windowed debugger, run headless: the globals
// and locals windows (opened by the layout of the settings file, so they
// exist before the program is loaded and are filled after the load), their
// items, expanding, the popup's formats and Update, saving, and the
// variables browsers. Tree rows are 16 pixels high, the first at y = 1.
#include <gtest/gtest.h>

#include <string>

#include "tevrun.h"
#include "testkit.h"

using namespace testkit;

namespace {

const char kProgram[] =
    "int g = 5;\n"                        // 1
    "struct { int x; int y; } pt;\n"      // 2
    "char name[8] = \"hello\";\n"         // 3
    "int arr[3] = {7, 8, 9};\n"           // 4
    "int f(int a, int b)\n"               // 5
    "{\n"                                 // 6
    "\tint t[2];\n"                       // 7
    "\tt[0] = a;\n"                       // 8
    "\tt[1] = b;\n"                       // 9
    "\tg = t[0] + t[1];\n"                // 10
    "\treturn g;\n"                       // 11
    "}\n"                                 // 12
    "int main(void)\n"                    // 13
    "{\n"                                 // 14
    "\tpt.x = 1;\n"                       // 15
    "\tpt.y = 2;\n"                       // 16
    "\treturn f(3, 4);\n"                 // 17
    "}\n";                                // 18

struct Vars : tevrun::Debugger {
  Vars() { cfiles({{"main.c", kProgram}}, ".data=0x2000"); }
  // The windows that the layout opens at start.
  void layout(const std::string &keys) { writefile(dir.file("settings/DUZUZAD.INI"), "[LayOut]\n" + keys); }
  RunResult run(const std::string &commands, const std::string &script) {
    return tev(commands, "prog.out", script + "snap snap\nquit\n");
  }
};

// Rows of a tree snapshot: row n at y = 16 n + 1.
std::string treerow(const std::string &snap, int n) {
  std::string key = "\nrow " + std::to_string(16 * n + 1) + " ";
  size_t p = snap.find(key);
  if (p == std::string::npos) return "-";
  size_t e = snap.find('\n', p + 1);
  std::string t = snap.substr(p + key.size(), e - p - key.size());
  return t.substr(t.find_first_not_of(' '));
}

std::string dblclick(int row) { return "click GLOBSTREE 70 " + std::to_string(16 * row + 8) + " double\n"; }
std::string rightclick(const char *tree, int row) {
  return std::string("click ") + tree + " 90 " + std::to_string(16 * row + 8) + " right\n";
}

// The globals rows (file scope records in the order the model holds them):
// 0 main.c, 1 arr, 2 name, 3 pt, 4 g.
TEST(GlobalsWindow, ListsFileScopeVariablesWithValueAndLocation) {
  Vars d;
  d.layout("Globals=YES\nLocals=YES\n");
  RunResult r = d.run("b f\ngo\n", dblclick(3));
  ASSERT_EQ(r.status, 0) << r.err;
  std::string g = d.snap("GLOBSTREE-1.txt");
  EXPECT_EQ(treerow(g, 0), "main.c");
  EXPECT_EQ(treerow(g, 1), "arr     at 0x200c     ");
  EXPECT_EQ(treerow(g, 2), "name     at 0x2004     ");
  EXPECT_EQ(treerow(g, 3), "pt     at 0x2018     ");
  // Members at the structure's address plus their offsets.
  EXPECT_EQ(treerow(g, 4), "x = 1     at 0x2018     ");
  EXPECT_EQ(treerow(g, 5), "y = 2     at 0x201c     ");
  EXPECT_EQ(treerow(g, 6), "g = 5     at 0x2000     ");
  // At the function's entry only the parameters, in their registers.
  std::string l = d.snap("LOCSTREE-1.txt");
  EXPECT_EQ(treerow(l, 0), "f()");
  EXPECT_EQ(treerow(l, 1), "a = 3     at reg. R3 ");
  EXPECT_EQ(treerow(l, 2), "b = 4     at reg. R4 ");
  EXPECT_EQ(treerow(l, 3), "-");
  EXPECT_EQ(tevrun::title(d.snap("TEVGHOST-1.txt")), "Globals");
  EXPECT_EQ(tevrun::title(d.snap("TEVOHOST-1.txt")), "Locals");
}

// v /a names the register of a register variable, where the Locals window
// says "at reg. R3"; a variable of a function without a frame is nowhere.
TEST(VarsCommand, AddressesOfRegisterVariablesAreTheirRegisters) {
  Vars d;
  writefile(d.dir.file("c.in"), "v /a f()\nb f\ngo\nv /a\nstep 3\nv /a /v\n");
  RunResult r = d.in("TQ_SETTINGS_DIR=settings " + d.bin("tev") + " -c -v -i c.in prog.out");
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_EQ(r.out.substr(r.out.find("    "), r.out.find("*****") - r.out.find("    ")),
            "    <not in scope> a=<not in scope>\n    <not in scope> b=<not in scope>\n"
            "    <not in scope> t=<not in scope>\n")
      << r.out;
  // At its first instruction the parameters are in the registers they came
  // in, and the array is at its place in the frame the prologue sets up (as
  // x finds it there too).
  EXPECT_NE(r.out.find("\n    reg. R3 a=3\n    reg. R4 b=4\n    0x1ffe8 t="), std::string::npos)
      << r.out;
  // Inside the function, from the registers its code copied them to.
  size_t at = r.out.rfind("    reg. R");
  ASSERT_NE(at, std::string::npos) << r.out;
  EXPECT_NE(r.out.find(" b=4\n    0x", at), std::string::npos) << r.out;
  EXPECT_EQ(r.out.find("0x1c "), std::string::npos) << r.out;
}

TEST(LocalsWindow, RebuildsWithTheLocalsOnceTheFrameIsSetUp) {
  Vars d;
  d.layout("Locals=YES\n");
  RunResult r = d.run("b f\ngo\nstep\nstep\n", "");
  ASSERT_EQ(r.status, 0) << r.err;
  std::string l = d.snap("LOCSTREE-1.txt");
  EXPECT_EQ(treerow(l, 0), "f()");
  EXPECT_EQ(treerow(l, 3).substr(0, 8), "t     at");
  // No frame: an empty pane.
  r = d.run("", "");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(treerow(d.snap("LOCSTREE-1.txt"), 0), "-");
}

TEST(GlobalsWindow, ArraysExpandIntoElementsAndTakeFormats) {
  Vars d;
  d.layout("Globals=YES\n");
  RunResult r = d.run("go\n",
                      // Expand arr, collapse and expand it again: once, no placeholder.
                      dblclick(1) + dblclick(1) + dblclick(1) +
                      // Hexadecimal on the expanded array reaches every element.
                      "popup 348\n" + rightclick("GLOBSTREE", 1) +
                      // Hexadecimal on g alone.
                      "popup 348\n" + rightclick("GLOBSTREE", 7) +
                      // String on the character array: its text, no elements.
                      "popup 349\n" + rightclick("GLOBSTREE", 5) + "snap snap1\n" +
                      // Decimal on g, then Update g to 0x21 through the dialog.
                      "popup 346\n" + rightclick("GLOBSTREE", 7) + "popup 350\n" + "dialog WINVARUPDATE\n  set 704 0x21\n  press 701\n" +
                      rightclick("GLOBSTREE", 7) +
                      // Update with a text that does not evaluate: the dialog stays.
                      "popup 350\ndialog WINVARUPDATE\n  set 704 nosuchname\n  press 701\n  press 702\n" +
                      rightclick("GLOBSTREE", 7));
  ASSERT_EQ(r.status, 0) << r.err;
  std::string g = readfile(d.dir.file("snap1/GLOBSTREE-1.txt"));
  EXPECT_EQ(treerow(g, 1), "arr     at 0x200c     ");
  EXPECT_EQ(treerow(g, 2), "arr[0] = 0x7     at 0x200c     ");
  EXPECT_EQ(treerow(g, 3), "arr[1] = 0x8     at 0x2010     ");
  EXPECT_EQ(treerow(g, 4), "arr[2] = 0x9     at 0x2014     ");
  EXPECT_EQ(treerow(g, 5), "name = \"hello\"     at 0x2004     ");
  EXPECT_EQ(treerow(g, 6), "pt     at 0x2018     ");
  EXPECT_EQ(treerow(g, 7), "g = 0x7     at 0x2000     ");
  EXPECT_EQ(treerow(g, 8), "-");
  // The text that does not evaluate stored nothing.
  std::string after = d.snap("GLOBSTREE-1.txt");
  EXPECT_EQ(treerow(after, 7), "g = 33     at 0x2000     ");
}

TEST(GlobalsWindow, SaveWritesTheTreeAsShown) {
  Vars d;
  d.layout("Globals=YES\nLocals=YES\n");
  std::string out = d.dir.file("g.var");
  RunResult r = d.run("b f\ngo\n", dblclick(3) + "file " + d.dir.file("g") + "\nmenu 118 TEVGLOBS\nfile " +
                                       d.dir.file("l.var") + "\nmenu 118 TEVLOCS\n");
  ASSERT_EQ(r.status, 0) << r.err;
  // The default extension; a collapsed array has no lines below it.
  EXPECT_EQ(readfile(out),
            "main.c\n"
            "\tarr     at 0x200c     \n"
            "\tname     at 0x2004     \n"
            "\tpt     at 0x2018     \n"
            "\t\tx = 1     at 0x2018     \n"
            "\t\ty = 2     at 0x201c     \n"
            "\tg = 5     at 0x2000     \n");
  EXPECT_EQ(readfile(d.dir.file("l.var")), "f()\n\ta = 3     at reg. R3 \n\tb = 4     at reg. R4 \n");
}

TEST(GlobalsWindow, MenuItemClosesItAndReleasesItsButton) {
  Vars d;
  d.layout("Globals=YES\n");
  RunResult r = d.run("", "menu 336\n");
  ASSERT_EQ(r.status, 0) << r.err;
  std::string frame = d.snap("TEV-1.txt"), bar = d.snap("ToolbarWindow32-1.txt");
  EXPECT_NE(frame.find(" 336 - &Globals"), std::string::npos);
  EXPECT_NE(bar.find("button 22 336 4 2 "), std::string::npos) << bar;
  EXPECT_EQ(d.snap("GLOBSTREE-1.txt"), "");
}

// Values of the other kinds of types, each alone in a program.
TEST(GlobalsWindow, ValueTextsOfEnumerationsFloatsCharsAndPointers) {
  struct Case {
    const char *decl, *text;
  } cases[] = {
      {"enum colour { RED, GREEN } c = GREEN;", "c = GREEN"},
      {"enum colour { RED, GREEN } c = 7;", "c = 7"},
      {"double v = 2.5;", "v = 2.5"},
      {"double v = 0.00125;", "v = 0.00125"},
      {"double v = 1e20;", "v = 1.0e+20"},   // as x prints it
      {"float v = -3.0;", "v = -3.0"},
      {"char v = -3;", "v = -3"},
      {"char *p;", "p =  NULL"},
  };
  for (const Case &c : cases) {
    Vars d;
    writefile(d.dir.file("main.c"), std::string(c.decl) + "\nint main(void)\n{\n\treturn 0;\n}\n");
    RunResult b = d.in(d.bin("tqppc") + " +debug -p-ns -p-sr main.c && " + d.bin("tlppc") +
                       " -o prog.out -booke -e _start -b .text=0x1000 -b .sconst=0x7000 -b .data=0x2000 start.o main.o");
    ASSERT_EQ(b.status, 0) << b.err;
    d.layout("Globals=YES\n");
    RunResult r = d.run("", "");
    ASSERT_EQ(r.status, 0) << r.err;
    std::string row = treerow(d.snap("GLOBSTREE-1.txt"), 1);
    EXPECT_EQ(row.substr(0, row.find("     at")), c.text) << c.decl;
  }
}

// String on a char pointer shows the text it points at; on an int pointer
// the item is grey and choosing it does nothing.
TEST(GlobalsWindow, StringFormatOnPointers) {
  Vars d;
  writefile(d.dir.file("main.c"), "char s[4] = \"abc\";\nchar *p = s;\nint *q = (int *)s;\nint main(void)\n{\n\treturn 0;\n}\n");
  RunResult b = d.in(d.bin("tqppc") + " +debug -p-ns -p-sr main.c && " + d.bin("tlppc") +
                     " -o prog.out -booke -e _start -b .text=0x1000 -b .sconst=0x7000 -b .data=0x2000 start.o main.o");
  ASSERT_EQ(b.status, 0) << b.err;
  d.layout("Globals=YES\n");
  // Rows: 1 q, 2 p, 3 s.
  RunResult r = d.run("", "popup 349\n" + rightclick("GLOBSTREE", 2) + "popup 349\n" + rightclick("GLOBSTREE", 1));
  ASSERT_EQ(r.status, 0) << r.err;
  std::string g = d.snap("GLOBSTREE-1.txt");
  EXPECT_EQ(treerow(g, 1), "q = 0x2000     at 0x2008     ");
  EXPECT_EQ(treerow(g, 2), "p = \"abc\"     at 0x2004     ");
}

TEST(VariablesBrowser, ShowsDeclarationsByTheFormatChoice) {
  Vars d;
  RunResult r = d.run("b f\ngo\n", "menu 635\nmenu 632\nmenu 632\nmenu 633\nmenu 630\n");
  ASSERT_EQ(r.status, 0) << r.err;
  std::string app = d.snap("VARTREE-1.txt");
  EXPECT_EQ(treerow(app, 0), "main.c");
  EXPECT_EQ(treerow(app, 4), "at 0x2000     int g = 5");
  // A second request opened nothing.
  EXPECT_EQ(d.snap("VARTREE-3.txt"), "");
  EXPECT_EQ(tevrun::title(d.snap("TEVVHOST-1.txt")), "Application Variables Browser");
  std::string fn = d.snap("VARTREE-2.txt");
  EXPECT_EQ(treerow(fn, 0), "f()");
  EXPECT_EQ(treerow(fn, 1), "argument int a");
  EXPECT_EQ(tevrun::title(d.snap("TEVVHOST-2.txt")), "Current Function Variables Browser");
}

// A change of target memory or registers from one view shows in every other
// view at once, without another command: g and f's static s lie in data
// memory (0x2000 and 0x2004), s also in the locals, the parameter a in R6;
// all three are monitored. The windows are tiled so that none covers another.
const char kEdited[] =
    "int g = 5;\n"
    "int f(int a)\n"
    "{\n"
    "\tstatic int s = 7;\n"
    "\ts = s + a;\n"
    "\treturn s + g;\n"
    "}\n"
    "int main(void)\n"
    "{\n"
    "\treturn f(3);\n"
    "}\n";

// A data memory window of halfwords at 0x2000: "00002000 0000 0005 0000 0007".
const char kDataWindow[] = "menu 360\ndialog TEVMEM_CONF\n  press 729\n  set 704 0x2000\n  press 701\nmenu 191\n";

bool hasrow(const std::string &snap, const std::string &text) {
  return snap.find(" " + text + "\n") != std::string::npos || snap.find(" " + text + " ") != std::string::npos;
}

TEST(TargetEdits, EveryViewShowsTheChangeAtOnce) {
  struct Case {
    const char *what, *script;
    const char *g, *s, *a, *memory;
  } cases[] = {
      // Digits typed over the second and fourth halfwords.
      {"memory window", "click MEMWIN 114 7 double\ntype 002a\nclick MEMWIN 194 7 double\ntype 0063\n", "42", "99",
       "3", "00002000 0000 002a 0000 0063"},
      // The locals' Update on s.
      {"locals update", "popup 350\ndialog WINVARUPDATE\n  set 704 11\n  press 701\nclick LOCSTREE 90 40 right\n",
       "5", "11", "3", "00002000 0000 0005 0000 000b"},
      // R6's value typed in place in the registers window (row 6, columns 4-11).
      {"register edit", "click REGWIN 34 97 double\ntype 00000009\nkey RETURN\n", "5", "7", "9",
       "00002000 0000 0005 0000 0007"},
  };
  for (const Case &c : cases) {
    Vars d;
    d.cfiles({{"main.c", kEdited}}, ".data=0x2000");
    d.layout("Globals=YES\nLocals=YES\nRegisters=YES\n");
    RunResult r = d.run("b f\ngo\nstep\nmonit g\nmonit s\nmonit a\n", std::string(kDataWindow) + c.script);
    ASSERT_EQ(r.status, 0) << c.what << r.err;
    std::string g = std::string("g = ") + c.g, s = std::string("s = ") + c.s, a = std::string("a = ") + c.a;
    EXPECT_EQ(treerow(d.snap("GLOBSTREE-1.txt"), 1), g + "     at 0x2000     ") << c.what;
    std::string locals = d.snap("LOCSTREE-1.txt");
    EXPECT_EQ(treerow(locals, 1), a + "     at reg. R6 ") << c.what;
    EXPECT_EQ(treerow(locals, 2), s + "     at 0x2004     ") << c.what;
    std::string mon = d.snap("MONTREE-1.txt");
    EXPECT_TRUE(hasrow(mon, g) && hasrow(mon, s) && hasrow(mon, a)) << c.what << "\n" << mon;
    EXPECT_EQ(tevrun::rowtext(d.snap("MEMWIN-1.txt"), 0).substr(0, 28), c.memory) << c.what;
  }
}

}  // namespace
