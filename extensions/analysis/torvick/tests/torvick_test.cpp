// torvick on the extension bench and in headless tev runs from build/bin on
// a compiled C program: the menus, the xref command, the diagrams through
// their snapshots and pixels, the links, the dialogs and the reports byte for
// byte.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "benchrun.h"
#include "harness.h"
#include "testkit.h"

using namespace testkit;

namespace {

std::string torvick() { return bindir() + "/ANALYZER/torvick.so"; }

bool has(const std::string &text, const std::string &part) { return text.find(part) != std::string::npos; }

// m.c and b.c: add is called by c1 (b.c), c3 and c2 and calls leaf; main
// calls init and loop; useext calls ext, which only start.s defines.
const char *msource =
    "int total;\n"
    "int count;\n"
    "extern void ext(void);\n"
    "\n"
    "void leaf(void)\n"
    "{\n"
    "    count++;\n"
    "}\n"
    "\n"
    "void add(void)\n"
    "{\n"
    "    leaf();\n"
    "}\n"
    "\n"
    "void c3(void)\n"
    "{\n"
    "    add();\n"
    "}\n"
    "\n"
    "void c2(void)\n"
    "{\n"
    "    add();\n"
    "}\n"
    "\n"
    "void useext(void)\n"
    "{\n"
    "    ext();\n"
    "}\n"
    "\n"
    "void loop(void)\n"
    "{\n"
    "    int i;\n"
    "    for (i = 0; i < 10; i++)\n"
    "        total += i;\n"
    "}\n"
    "\n"
    "void init(void)\n"
    "{\n"
    "    total = 0;\n"
    "}\n"
    "\n"
    "int main(void)\n"
    "{\n"
    "    init();\n"
    "    loop();\n"
    "    return total;\n"
    "}\n";
const char *bsource =
    "extern void add(void);\n"
    "extern int total;\n"
    "\n"
    "void c1(void)\n"
    "{\n"
    "    add();\n"
    "    total = 1;\n"
    "}\n";

struct Tev {
  TempDir dir;
  int base;   // the first id of torvick's block: after analyzer's, and sarnet's when it is there
  Tev() {
    for (const char *d : {"settings", "snap"}) run("mkdir -p " + quote(dir.file(d)));
    writefile(dir.file("m.c"), msource);
    writefile(dir.file("b.c"), bsource);
    writefile(dir.file("start.s"), " xref _main\n xdef _start\n xdef _ext\n_start:\n lis r1,2\n bl _main\n dc.l 0\n"
                                   "_ext:\n blr\n");
    std::string b = bindir() + "/";
    RunResult r = run("cd " + quote(dir.path()) + " && " + quote(b + "tqppc") + " +debug m.c b.c && " +
                      quote(b + "tappc") + " -x start.s && " + quote(b + "tlppc") +
                      " -o m.out -booke -e _start -b .text=0x1000 -b .sconst=0x7000 -b .bss=0x10000 start.o m.o b.o");
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    base = 30026 + (exists(bindir() + "/ANALYZER/sarnet.so") ? 5 : 0);
  }
  // tev from build/bin, headless: the command file, then the script.
  RunResult tev(const std::string &commands, const std::string &script) {
    writefile(dir.file("c.in"), commands);
    writefile(dir.file("script"), script + "snap " + dir.file("snap") + "\nquit\n");
    std::string env = "TQ_DISPLAY=none TEMP=. TQ_SETTINGS_DIR=" + quote(dir.file("settings")) + " TQ_SCRIPT=script";
    return run("cd " + quote(dir.path()) + " && " + env + " timeout 60 " + quote(bindir() + "/tev") +
               " -b -v -i c.in m.out");
  }
  std::string id(int offset) { return std::to_string(base + offset); }
  std::string file(const std::string &name) { return readfile(dir.file(name)); }
  std::string snap(const std::string &name) { return readfile(dir.file("snap/" + name)); }
  bool shown(const std::string &name) { return exists(dir.file("snap/" + name)); }
  // Script lines that save the report of the n-th diagram into a file.
  std::string save(int n, const std::string &name) {
    return "menu 40002 XREFWIN#" + std::to_string(n) + "\nfile " + dir.file(name) + "\n";
  }
};

// The snapshot's screen, read at the client pixels of one window (inside
// its 1-pixel border).
struct Screen {
  int w = 0, h = 0, left = 0, top = 0;
  std::vector<DWORD> px;
  bool read(Tev &t, const std::string &window) {
    std::string snap = t.snap(window);
    size_t rect = snap.find("rect ");
    return harness::ReadPng(t.dir.file("snap/screen.png"), &w, &h, &px) && rect != std::string::npos &&
           sscanf(snap.c_str() + rect, "rect %d %d", &left, &top) == 2;
  }
  DWORD at(int x, int y) const { return px[(size_t)(top + 1 + y) * w + left + 1 + x] & 0xffffff; }
};

// ---- the bench: no program

TEST(TorvickBench, EntriesBrowseMenuHelpAndStatus) {
  RunResult r = RunBench("", "load " + torvick() + "\ninit\ninit\nmenubar\nmenuhelp 30000\nmenuhelp 30001\n"
                             "menuhelp 30002\nstatus 1\nmenubar\nstatus 0\nmenubar\ncall xref\ncallbacks\nclose\n"
                             "callbacks\n");
  ASSERT_EQ(r.status, 0) << r.err;
  for (const char *line : {"description Cross References Interface\n", "help Cross References for TEV\\r\\n\n",
                           "loadtype 4\n", "command xref\n", "version V1.00a (01 AUG 2002)\n", "init 1\ninit 1\n",
                           "LeftStatus Function Cross References\nLeftStatus Variable Cross References\nmenu 0",
                           "call 1\ncallbacks step 0 event 0 load 1 reset 0 status 1 ", "close 1\n",
                           "callbacks step 0 event 0 load 0 reset 0 status 0 "})
    EXPECT_TRUE(has(r.out, line)) << line << "\n" << r.out;
  // Browse (position 2) ends with a separator and the popup; a second init
  // added nothing.
  std::string browse = "menu 0 popup enabled &2\nmenu 1 separator\nmenu 1 popup enabled Cross References\n"
                       "menu 2 30000 enabled &Functions\nmenu 2 30001 enabled &Variables\nmenu 0 popup enabled &3\n";
  size_t first = r.out.find(browse);
  EXPECT_NE(first, std::string::npos) << r.out;
  // Greyed while the target runs, enabled again after.
  std::string grey = "menu 0 popup enabled &2\nmenu 1 separator\nmenu 1 popup grayed Cross References\n";
  size_t greyed = r.out.find(grey);
  ASSERT_NE(greyed, std::string::npos) << r.out;
  EXPECT_NE(r.out.find(browse, greyed), std::string::npos) << r.out;
  EXPECT_EQ(BenchLines(r.out, "LeftStatus").size(),
            std::string("LeftStatus Function Cross References\nLeftStatus Variable Cross References\n").size());
}

TEST(TorvickBench, RefusedWithoutItsApi) {
  // The short general group: a debugger without GetTevInstallDir will do;
  // one without a debug-model name will not.
  RunResult r = RunBench("-x GetTevInstallDir", "load " + torvick() + "\ninit\n");
  EXPECT_TRUE(has(r.out, "init 1\n")) << r.out;
  r = RunBench("-x GetTorvickFlag", "load " + torvick() + "\ninit\nmenubar\n");
  EXPECT_TRUE(has(r.out, "init 0\n")) << r.out;
  EXPECT_FALSE(has(r.out, "popup enabled Cross References")) << r.out;
}

// ---- tev with a program

TEST(Torvick, FunctionDiagramLayoutReuseAndRefusals) {
  Tev t;
  RunResult r = t.tev("xref add()\nxref add()\nxref nosuch()\nxref\nxref main()\nxref useext()\n", "");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(has(r.err, "No Cross References for : nosuch\n")) << r.err;
  // One window per diagram: the second xref add() only activated the first.
  EXPECT_TRUE(has(t.snap("XREFHOST-1.txt"), "title Cross Reference for: add()\n"));
  EXPECT_TRUE(has(t.snap("XREFHOST-2.txt"), "title Cross Reference for: main()\n"));
  EXPECT_TRUE(has(t.snap("XREFHOST-3.txt"), "title Cross Reference for: useext()\n"));
  EXPECT_FALSE(t.shown("XREFHOST-4.txt"));
  // 3 callers and 1 callee: callers on rows 0 to 2 in file order, the item
  // and its callee on row 1.
  std::vector<std::string> add = rows(t.snap("XREFWIN-1.txt"), true);
  EXPECT_EQ(add, (std::vector<std::string>{" c1()", " c3()     add()     leaf()", " c2()"}))
      << t.snap("XREFWIN-1.txt");
  EXPECT_EQ(runcolor(t.snap("XREFWIN-1.txt"), "c1"), "008000");
  EXPECT_EQ(runcolor(t.snap("XREFWIN-1.txt"), "leaf"), "008000");
  // No callers, two callees: the callees on rows 0 and 1, the item on row 1.
  EXPECT_EQ(rows(t.snap("XREFWIN-2.txt"), true), (std::vector<std::string>{"                   init()",
                                                                      "        main()     loop()"}));
  // A callee without a function record is a link without colours.
  EXPECT_EQ(rows(t.snap("XREFWIN-3.txt"), true), (std::vector<std::string>{"        useext()     ext()"}));
  EXPECT_NE(runcolor(t.snap("XREFWIN-3.txt"), "ext()"), "008000");
}

TEST(Torvick, ConnectorLines) {
  Tev t;
  RunResult r = t.tev("xref add()\n", "");
  ASSERT_EQ(r.status, 0) << r.err;
  // Characters 8 wide, lines 15 high, so row r's middle is 15 r + 7.
  Screen screen;
  ASSERT_TRUE(screen.read(t, "XREFWIN-1.txt"));
  auto at = [&](int x, int y) { return screen.at(x, y); };
  // Left: the callers' column at 6 columns (left width 4 + 2) from the first
  // caller's row to the last, ticks half a column leftwards, and the item's
  // stub three columns rightwards.
  EXPECT_EQ(at(48, 7), 0u);
  EXPECT_EQ(at(48, 30), 0u);
  EXPECT_EQ(at(48, 37), 0u);
  EXPECT_EQ(at(45, 7), 0u);
  EXPECT_EQ(at(45, 37), 0u);
  EXPECT_EQ(at(70, 22), 0u);
  EXPECT_EQ(at(52, 30), 0xffffffu);
  EXPECT_EQ(at(48, 40), 0xffffffu);
  // Right: at 19 columns (4 + 3 + 12), the stub three columns back to the
  // item, a tick rightwards on the only callee's row.
  EXPECT_EQ(at(152, 22), 0u);
  EXPECT_EQ(at(130, 22), 0u);
  EXPECT_EQ(at(155, 22), 0u);
  EXPECT_EQ(at(152, 30), 0xffffffu);
}

TEST(Torvick, ScrollingMovesTextAndLinesTogether) {
  Tev t;
  // hub is called by f00 to f39: 40 rows, more than the pane shows.
  std::string c = "int n;\nvoid hub(void)\n{\n    n++;\n}\n";
  for (int i = 0; i < 40; i++) {
    char f[64];
    snprintf(f, sizeof f, "void f%02d(void)\n{\n    hub();\n}\n", i);
    c += f;
  }
  writefile(t.dir.file("h.c"), c + "int main(void)\n{\n    return n;\n}\n");
  std::string b = bindir() + "/";
  ASSERT_EQ(run("cd " + quote(t.dir.path()) + " && " + quote(b + "tqppc") + " +debug h.c && " + quote(b + "tlppc") +
                " -o m.out -booke -e _start -b .text=0x1000 -b .sconst=0x7000 -b .bss=0x10000 start.o h.o")
                .status,
            0);
  RunResult r = t.tev("xref hub()\n", "key 0x28\nkey 0x28\n");
  ASSERT_EQ(r.status, 0) << r.err;
  std::vector<std::string> shown = rows(t.snap("XREFWIN-1.txt"), true);
  ASSERT_GE(shown.size(), 19u) << t.snap("XREFWIN-1.txt");
  EXPECT_EQ(shown[0], " f02()");
  EXPECT_EQ(shown[18], " f20()     hub()");
  // The item's stub (left width 5, so from 7 columns on) is on row 20 - 2.
  Screen screen;
  ASSERT_TRUE(screen.read(t, "XREFWIN-1.txt"));
  EXPECT_EQ(screen.at(70, 18 * 15 + 7), 0u);
  EXPECT_EQ(screen.at(70, 20 * 15 + 7), 0xffffffu);
  EXPECT_EQ(screen.at(56, 10 * 15 + 7), 0u);
}

TEST(Torvick, FollowingLinks) {
  Tev t;
  // add's diagram: shift + double click on c1 browses c1; a right click on
  // c3 opens c3's diagram, whose link to add activates the first window.
  RunResult r = t.tev("xref add()\n", "click XREFWIN 12 7 double shift\nclick XREFWIN 12 22 right\n"
                                      "click XREFWIN#2 140 7 double\n");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(has(t.snap("TEVHOST-1.txt"), "title Browser: b.c\n")) << r.err;
  EXPECT_TRUE(has(t.snap("XREFHOST-2.txt"), "title Cross Reference for: c3()\n"));
  EXPECT_FALSE(t.shown("XREFHOST-3.txt"));
  // add's window is on top again: its item stub shows where c3's window
  // would cover it.
  Screen screen;
  ASSERT_TRUE(screen.read(t, "XREFWIN-1.txt"));
  EXPECT_EQ(screen.at(60, 22), 0u);

  // In a variable window a function link browses the function, a file link
  // the file; neither opens a diagram.
  run("rm -f " + quote(t.dir.file("snap")) + "/*");
  r = t.tev("xref total\n", "click XREFWIN 52 7 double\nclick XREFWIN 12 22 double\n");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(rows(t.snap("XREFWIN-1.txt"), true),
            (std::vector<std::string>{" c1():b.c", " loop():m.c", " init():m.c     total", " main():m.c"}));
  EXPECT_TRUE(has(t.snap("TEVHOST-1.txt"), "title Browser: b.c\n"));
  EXPECT_TRUE(has(t.snap("TEVHOST-2.txt"), "title Browser: m.c\n"));
  EXPECT_FALSE(t.shown("XREFHOST-2.txt"));
}

TEST(Torvick, ReportsSavedAndPrinted) {
  Tev t;
  // Printing goes through TEV_TEMP.TEV in the current folder, which tev
  // removes at its end: the print is copied from the command window, opened
  // last so that it lies on top. The copy runs beside tev, so the script
  // waits for it.
  RunResult r = t.tev("xref main()\nxref add()\nxref useext()\nxref ext()\nxref total\ncmdwin /s\n",
                      t.save(1, "main.xrf") + t.save(2, "add.xrf") + t.save(3, "useext.xrf") + t.save(4, "ext.xrf") +
                          t.save(5, "total.xrf") +
                          "menu 65535 XREFWIN#2\nprint ok\nclick WINCMD 10 10\n"
                          "type sys cp TEV_TEMP.TEV p.tmp && mv p.tmp printed\nkey 13\nwaitfor printed\n");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(t.file("main.xrf"),
            "\nmain():\n       References functions:\n            init() in m.c\n            loop() in m.c\n");
  std::string add =
      "\nadd():\n       References functions:\n            leaf() in m.c\n       Is Referenced by functions:\n"
      "            c1() in b.c\n            c3() in m.c\n            c2() in m.c\n";
  EXPECT_EQ(t.file("add.xrf"), add);
  EXPECT_EQ(t.file("useext.xrf"), "\nuseext():\n       References functions:\n            ext() in  ???? \n");
  // ext is no function of the program: its window's report is the whole
  // program's, file by file.
  std::string all = t.file("ext.xrf");
  EXPECT_EQ(all.substr(0, 48), "\n\nFile: b.c\n\nc1():\n       References functions:\n") << all;
  EXPECT_TRUE(has(all, "\n\nFile: m.c\n\nleaf():\n       Is Referenced by functions:\n            add() in m.c\n"))
      << all;
  EXPECT_TRUE(has(all, "\n\nFile: start.s\n")) << all;
  EXPECT_EQ(t.file("total.xrf"),
            "\ntotal\n       Is Referenced in:\n            c1() in b.c\n            loop() in m.c\n"
            "            init() in m.c\n            main() in m.c\n");
  EXPECT_EQ(t.file("printed"), add);
}

TEST(Torvick, ReportFileThatCannotBeWritten) {
  Tev t;
  RunResult r = t.tev("xref main()\nxref total\n", t.save(1, "no/such/f.xrf") + t.save(2, "no/such/v.xrf"));
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(has(r.err, "Can't Write !!: " + t.dir.file("no/such/f.xrf") + "\n")) << r.err;
  EXPECT_TRUE(has(r.err, "Can't write : " + t.dir.file("no/such/v.xrf") + "\n")) << r.err;
  EXPECT_FALSE(exists(t.dir.file("no")));
}

TEST(Torvick, DialogsAndBrowseMenu) {
  Tev t;
  std::string funcs = "menu " + t.id(0) + "\ndialog FUNCXREF\n", vars = "menu " + t.id(1) + "\ndialog VARXREF\n";
  // A function chosen after its file; a file alone (the name is the file's,
  // which nothing calls); a variable; a cancelled choice.
  RunResult r = t.tev("", funcs + "  select 204 m.c\n  select 203 add\n  press 205\n" + funcs +
                              "  select 204 b.c\n  press 205\n" + vars + "  select 203 count\n  press 205\n" + funcs +
                              "  select 203 main\n  press 206\n");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(has(t.snap("XREFHOST-1.txt"), "title Cross Reference for: add()\n"));
  EXPECT_TRUE(has(r.err, "No Cross References for : b.c\n")) << r.err;
  EXPECT_TRUE(has(t.snap("XREFHOST-2.txt"), "title Cross Reference for: count\n"));
  EXPECT_EQ(rows(t.snap("XREFWIN-2.txt"), true), (std::vector<std::string>{" leaf():m.c     count"}));
  EXPECT_FALSE(t.shown("XREFHOST-3.txt"));
  // Browse ends with a separator and "Cross References", whose ids follow
  // analyzer's block (and sarnet's).
  std::string tev = t.snap("TEV-1.txt");
  size_t at = tev.find(" -1 popup Cross References\n");
  ASSERT_NE(at, std::string::npos) << tev;
  EXPECT_TRUE(has(tev.substr(at), " " + t.id(0) + " - &Functions\n")) << tev.substr(at, 200);
  EXPECT_TRUE(has(tev.substr(at), " " + t.id(1) + " - &Variables\n")) << tev.substr(at, 200);
  EXPECT_EQ(tev.substr(0, at).rfind("menu 2."), tev.substr(0, at).rfind("menu "));
}

TEST(Torvick, SourcePopupItems) {
  Tev t;
  // A file link of a variable window opens a browser on m.c; a right click
  // on a function name there, then "Cross Ref...", opens its diagram.
  RunResult r = t.tev("xref total\n", "click XREFWIN 68 22 double\nclick TEVWIN#2 68 142 right\npopup " + t.id(2) + "\n");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(has(t.snap("TEVHOST-1.txt"), "title Browser: m.c\n")) << r.err;
  EXPECT_TRUE(has(t.snap("XREFHOST-2.txt"), "title Cross Reference for: add()\n")) << r.err;
  // The same with a variable.
  run("rm -f " + quote(t.dir.file("snap")) + "/*");
  r = t.tev("xref total\n", "click XREFWIN 68 22 double\nclick TEVWIN#2 60 97 right\npopup " + t.id(3) + "\n");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(has(t.snap("XREFHOST-2.txt"), "title Cross Reference for: count\n")) << r.err;
}

TEST(Torvick, LoadClosesTheWindows) {
  Tev t;
  RunResult r = t.tev("xref add()\nxref total\ncmdwin /s\n", "click WINCMD 10 10\ntype load m.out\nkey 13\n");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(has(t.snap("WINCMD-1.txt"), "load m.out")) << t.snap("WINCMD-1.txt");
  for (const char *w : {"XREFWIN-1.txt", "XREFHOST-1.txt", "XREFHOST-2.txt"}) EXPECT_FALSE(t.shown(w)) << w;
}

}  // namespace
