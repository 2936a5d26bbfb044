// The monitor window of the windowed debugger, run headless: the tree of
// monitors with its expansion copies, the refresh after commands and stops,
// the popup's formats, addresses, updates and deletions, and Save. Items
// are 18 pixels high from y = 1; the snapshot's "node" lines give each
// shown item with its depth.
#include <gtest/gtest.h>

#include <string>

#include "tevrun.h"

using namespace testkit;
using tevrun::Debugger;

namespace {

const char kProgram[] =
    "struct conf { int a; int b; };\n"          // 1
    "struct conf cfg = { 7, 8 };\n"             // 2
    "struct conf list[2] = { { 1, 2 }, { 3, 4 } };\n"   // 3
    "int arr[3];\n"                             // 4
    "struct conf *p = &cfg;\n"                  // 5
    "char name[6] = \"hello\";\n"               // 6
    "int counter;\n"                            // 7
    "int f(int n)\n"                            // 8
    "{\n"                                       // 9
    "\tint r;\n"                                // 10
    "\tr = n * 2;\n"                            // 11
    "\tcounter = r;\n"                          // 12
    "\treturn r;\n"                             // 13
    "}\n"                                       // 14
    "int main(void)\n"                          // 15
    "{\n"                                       // 16
    "\tint s;\n"                                // 17
    "\ts = f(3);\n"                             // 18
    "\tarr[1] = s;\n"                           // 19
    "\treturn s;\n"                             // 20
    "}\n";                                      // 21

// The "node" lines of a snapshot: depth, a blank, the text.
std::string nodes(const std::string &snap) {
  std::string out;
  size_t p = 0;
  while ((p = snap.find("\nnode ", p)) != std::string::npos) {
    size_t e = snap.find('\n', p + 1);
    out += snap.substr(p + 6, e - p - 6) + "\n";
    p = e;
  }
  return out;
}

// A point on the label of the item shown on row n (from 0) at a depth.
std::string at(int row, int depth, const char *how) {
  return "click MONTREE " + std::to_string(depth * 19 + 28) + " " + std::to_string(row * 18 + 10) + " " + how + "\n";
}

struct MonitorRun : Debugger {
  MonitorRun() { cprogram(kProgram); }
  // A window's snapshot file in a folder of snap statements.
  std::string window(const std::string &folder, const char *file) { return readfile(dir.file(folder + "/" + file)); }
  std::string tree(const std::string &folder) { return nodes(window(folder, "MONTREE-1.txt")); }
  RunResult tev(const std::string &commands, const std::string &script = "") {
    return Debugger::tev(commands, "prog.out", script);
  }
};

TEST(MonitorWindow, MonitorsOpenIntoTheirMembersAndElements) {
  MonitorRun d;
  RunResult r = d.tev("monit cfg\nmonit *p\nmonit arr\nmonit list\nmonit /s name\nmonit counter\n");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(tevrun::title(d.window("snap", "MONHOST-1.txt")), "Monitors");
  EXPECT_EQ(d.tree("snap"),
            "0 cfg\n1 cfg.a = 7\n1 cfg.b = 8\n"
            "0 *p\n1 (*p).a = 7\n1 (*p).b = 8\n"
            "0 arr\n1 arr[0] = 0\n1 arr[1] = 0\n1 arr[2] = 0\n"
            "0 list\n1 list[0]\n2 list[0].a = 1\n2 list[0].b = 2\n1 list[1]\n2 list[1].a = 3\n2 list[1].b = 4\n"
            "0 name = \"hello\"\n"
            "0 counter = 0\n");
}

TEST(MonitorWindow, ItemsFollowStopsAndGoOutOfScope) {
  MonitorRun d;
  // Inside f once r is set, then on to the end of the program (Go).
  RunResult r = d.tev("b f\ngo\nstep 2\nmonit r\nmonit arr\n", "snap s1\nmenu 201\nsnap s2\nquit\n");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(d.tree("s1").substr(0, 6), "0 r = ");
  EXPECT_EQ(d.tree("s1").find("not in scope"), std::string::npos);
  EXPECT_EQ(d.tree("s2"), "0 r   <not in scope>\n0 arr\n1 arr[0] = 0\n1 arr[1] = 6\n1 arr[2] = 0\n");
}

// A structure of a function, opened into its members: when the function
// has returned, no member keeps showing the value it had.
TEST(MonitorWindow, MembersOfAStructureGoOutOfScopeWithIt) {
  Debugger d;
  d.cprogram("struct pt { int x; int y; };\n"
             "int g;\n"
             "int f(int n)\n"
             "{\n"
             "\tstruct pt p;\n"
             "\tp.x = n;\n"
             "\tp.y = n + 1;\n"
             "\tg = p.x + p.y;\n"
             "\treturn g;\n"
             "}\n"
             "int main(void)\n"
             "{\n"
             "\treturn f(3);\n"
             "}\n");
  RunResult r = d.tev("b f\ngo\nstep 3\nmonit p\n", "prog.out", "snap s1\nmenu 201\nsnap s2\nquit\n");
  EXPECT_EQ(r.status, 0) << r.err;
  auto tree = [&](const char *folder) { return nodes(readfile(d.dir.file(std::string(folder) + "/MONTREE-1.txt"))); };
  EXPECT_EQ(tree("s1"), "0 p\n1 p.x = 3\n1 p.y = 4\n");
  EXPECT_EQ(tree("s2"), "0 p   <not in scope>\n1 p.x   <not in scope>\n1 p.y   <not in scope>\n");
}

TEST(MonitorWindow, FormatsReachEveryCopyAndCollapsingRebuilds) {
  MonitorRun d;
  // Rows: list 0, list[0] 1, list[0].a 2, ... list[1].b 6, name 7.
  std::string script = at(0, 0, "right") + "popup 348\n" + "snap s1\n" +
                       // Closed and opened again: the copies are made anew, in hexadecimal.
                       at(0, 0, "double") + "snap s2\n" + at(0, 0, "double") + "snap s3\n" +
                       // A char array as a string has no children; decimal opens it again.
                       at(7, 0, "right") + "popup 349\n" + "snap s4\n" + at(7, 0, "right") + "popup 346\n" + "snap s5\n" +
                       "quit\n";
  RunResult r = d.tev("monit list\nmonit name\n", script);
  EXPECT_EQ(r.status, 0) << r.err;
  const std::string hex =
      "0 list\n1 list[0]\n2 list[0].a = 0x00000001\n2 list[0].b = 0x00000002\n"
      "1 list[1]\n2 list[1].a = 0x00000003\n2 list[1].b = 0x00000004\n";
  EXPECT_EQ(d.tree("s1").substr(0, hex.size()), hex);
  EXPECT_EQ(d.tree("s2").substr(0, 22), "0 list\n1 Dummy\n0 name\n");
  EXPECT_EQ(d.tree("s3").substr(0, hex.size()), hex);
  EXPECT_EQ(d.tree("s4"), hex + "0 name = \"hello\"\n");
  EXPECT_EQ(d.tree("s5"), hex + "0 name\n1 Dummy\n");
}

TEST(MonitorWindow, PopupShowsAddressesUpdatesAndDeletes) {
  MonitorRun d;
  // Rows: cfg 0, cfg.a 1, cfg.b 2, counter 3, p 4.
  std::string script = at(3, 0, "right") + "popup 341\n" +   // Address of: a box
                       at(3, 0, "right") + "popup 350\n" + "dialog Update  counter\n  set 704 9\n  press 701\n" +
                       at(4, 0, "right") + "popup 343\n" +   // &p
                       at(4, 0, "right") + "popup 343\n" +   // grey: &p is a value, not an object
                       at(1, 1, "right") + "popup 342\n" +   // Delete is grey for a copy
                       "snap s1\n" +
                       at(1, 1, "right shift") +             // a copy has no number
                       at(0, 0, "right shift") +             // cfg, at once
                       "snap s2\n" + at(0, 0, "right") + "popup 353\n" + "snap s3\nquit\n";
  RunResult r = d.tev("monit cfg\nmonit counter\nmonit p\n", script);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.err.find("Address of"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("&counter = 0x"), std::string::npos) << r.err;
  std::string s1 = d.tree("s1");
  EXPECT_EQ(s1.substr(0, 44), "0 cfg\n1 cfg.a = 7\n1 cfg.b = 8\n0 counter = 9\n") << s1;
  EXPECT_NE(s1.find("0 &p = 0x"), std::string::npos) << s1;
  std::string s2 = d.tree("s2");
  EXPECT_EQ(s2.substr(0, 14), "0 counter = 9\n") << s2;
  EXPECT_NE(r.err.find("monitor not found"), std::string::npos) << r.err;
  EXPECT_EQ(d.tree("s3"), "");
}

TEST(MonitorWindow, SaveWritesTheShownTreeAndReopeningKeepsTheMonitors) {
  MonitorRun d;
  std::string file = d.dir.file("tree.mon");
  // arr closed (row 3), then the window closed and opened from the menu.
  std::string script = at(3, 0, "double") + "menu 118 MONWIN\nfile " + d.dir.file("tree") + "\n" +
                       "menu 340\nmenu 340\nsnap s1\nquit\n";
  RunResult r = d.tev("monit cfg\nmonit arr\nmonit counter\n", script);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(readfile(file), "\n\t\tMonitors\n\ncfg\n\tcfg.a = 7\n\tcfg.b = 8\narr\ncounter = 0\n");
  EXPECT_EQ(d.tree("s1"), "0 cfg\n1 cfg.a = 7\n1 cfg.b = 8\n0 arr\n1 arr[0] = 0\n1 arr[1] = 0\n1 arr[2] = 0\n"
                          "0 counter = 0\n");
}

// A load drops the monitors and their items with them, structures opened
// into copies too; File > Exit then ends cleanly: exit code 0, the settings
// written, no memory image left.
TEST(MonitorWindow, LoadDropsTheMonitorsAndExitEndsClean) {
  for (const char *expr : {"counter", "cfg"}) {
    MonitorRun d;
    RunResult r = d.tev(std::string("monit ") + expr + "\nload prog.out\n", "snap s1\nmenu 117\n");
    EXPECT_EQ(r.status, 0) << expr << r.err;
    EXPECT_EQ(d.tree("s1"), "") << expr;
    EXPECT_NE(readfile(d.dir.file("settings/DUZUZAD.INI")).find("[KeyBindings]"), std::string::npos) << expr;
    EXPECT_EQ(run("ls " + quote(d.dir.path()) + "/*.tev 2>/dev/null").out, "") << expr;
  }
}

// A local of a function that has no active frame has no value: the monitor
// says so (naming its register, for a register variable), x reports the
// error;
// once the function runs, both show a value.
TEST(MonitorWindow, LocalsOfAFunctionWithoutAFrameAreOutOfScope) {
  MonitorRun d;
  RunResult r = d.tev("cmdwin /s\nmonit f():r\nx f():r\n", "snap s1\nmenu 300\nmenu 300\ntype b f\nkey RETURN\n"
                      "type go\nkey RETURN\ntype step 2\nkey RETURN\ntype x f():r\nkey RETURN\nsnap s2\nquit\n");
  EXPECT_EQ(r.status, 0) << r.err;
  std::string t1 = d.tree("s1");
  EXPECT_TRUE(t1.compare(0, 32, "0 f():r   <not in scope> (reg. R") == 0 || t1 == "0 f():r   <not in scope>\n") << t1;
  std::string cmd = d.window("s1", "WINCMD-1.txt");
  EXPECT_NE(cmd.find("not an addressable variable: f():r"), std::string::npos) << cmd;
  EXPECT_EQ(d.tree("s2").substr(0, 10), "0 f():r = ") << d.tree("s2");
  EXPECT_EQ(d.tree("s2").find("reg."), std::string::npos) << d.tree("s2");
  EXPECT_NE(d.window("s2", "WINCMD-1.txt").find("    f():r = "), std::string::npos);
}

}  // namespace

namespace {

const char kAggregates[] =
    "enum color { RED, GREEN = 5 };\n"
    "struct rec { int a; char tag[4]; char *name; enum color c; int v[2]; };\n"
    "char text[4] = \"xyz\";\n"
    "struct rec r1 = { 3, \"ab\", text, GREEN, { 10, 20 } };\n"
    "int arr[3];\n"
    "struct rec *none;\n"
    "int main(void)\n"
    "{\n"
    "\tarr[1] = 6;\n"
    "\treturn 0;\n"
    "}\n";

struct AggregateRun : Debugger {
  AggregateRun() { cprogram(kAggregates); }
  RunResult tev(const std::string &commands, const std::string &script = "") {
    return Debugger::tev(commands, "prog.out", script);
  }
  std::string window(const std::string &folder, const std::string &file) { return readfile(dir.file(folder + "/" + file)); }
  std::string tree(const std::string &folder, int n = 1) {
    return nodes(window(folder, "STRUCTTREE-" + std::to_string(n) + ".txt"));
  }
  bool shown(const std::string &folder, const char *file) { return exists(dir.file(folder + "/" + file)); }
};

// "     at ADDRESS " as the labels begin: hexstr's 10-character field.
std::string at(uint32_t addr) {
  char b[32];
  snprintf(b, sizeof b, "     at 0x%-8x ", addr);
  return b;
}

// A point on an item's label in an aggregate tree (rows 16 pixels high).
std::string on(int n, int row, const char *how) {
  return "click STRUCTTREE#" + std::to_string(n) + " 60 " + std::to_string(row * 16 + 9) + " " + how + "\n";
}

TEST(AggregateWindow, AnEvaluatedStructureOrArrayOpensAWindow) {
  AggregateRun d;
  RunResult r = d.tev("x r1\nx /x r1\nx arr\n");
  EXPECT_EQ(r.status, 0) << r.err;
  std::string title = tevrun::title(d.window("snap", "MONHOST-1.txt"));
  ASSERT_EQ(title.size(), 26u) << title;
  EXPECT_EQ(title.substr(0, 5), "r1  [");
  EXPECT_EQ(title.substr(15), "] (Time: 0)");
  uint32_t base = (uint32_t)std::stoul(title.substr(5, 10), nullptr, 16);
  // Location, declaration, value; structures and arrays closed under their
  // placeholder; the enumerator by its name.
  std::string t1 = d.tree("snap", 1);
  EXPECT_EQ(t1.substr(0, t1.find("*name")), "0 " + at(base) + "struct rec r1\n" + "1 " + at(base) + "int a = 3\n" +
                                                 "1 " + at(base + 4) + "signed char tag[4]\n2 Dummy\n" + "1 " +
                                                 at(base + 8) + "signed char ");
  EXPECT_NE(t1.find("1 " + at(base + 12) + "(char) enum color c = GREEN\n"), std::string::npos) << t1;
  EXPECT_NE(t1.find("1 " + at(base + 16) + "int v[2]\n2 Dummy\n"), std::string::npos) << t1;
  // With /x the members come in hexadecimal; the enumerator keeps its name.
  std::string t2 = d.tree("snap", 2);
  EXPECT_NE(t2.find("int a = 0x3\n"), std::string::npos) << t2;
  EXPECT_NE(t2.find("enum color c = GREEN\n"), std::string::npos) << t2;
  std::string t3 = d.tree("snap", 3);
  std::string arrtitle = tevrun::title(d.window("snap", "MONHOST-3.txt"));
  uint32_t a = (uint32_t)std::stoul(arrtitle.substr(6, 10), nullptr, 16);
  EXPECT_EQ(t3, "0 " + at(a) + "int arr[3]\n1 " + at(a) + "int arr[0] = 0\n1 " + at(a + 4) + "int arr[1] = 0\n1 " +
                    at(a + 8) + "int arr[2] = 0\n");
}

// A structure read through a null pointer has nothing to show: an error in
// the command window, and no window.
TEST(AggregateWindow, AValueAtAddressZeroOpensNone) {
  AggregateRun d;
  RunResult r = d.tev("cmdwin /s\nx *none\nx none[0]\n");
  EXPECT_EQ(r.status, 0) << r.err;
  std::string out = d.window("snap", "WINCMD-1.txt");
  EXPECT_NE(out.find("#error: Object *none has NULL address"), std::string::npos) << out;
  EXPECT_NE(out.find("#error: Object none[0] has NULL address"), std::string::npos) << out;
  EXPECT_FALSE(d.shown("snap", "STRUCTWIN-1.txt"));
}

TEST(AggregateWindow, PopupFormatsStringsAndUpdates) {
  AggregateRun d;
  // Rows: r1 0, a 1, tag 2, name 3, c 4, v 5.
  std::string script = on(1, 2, "right") + "popup 349\n" +   // tag as a string
                       on(1, 1, "right") + "popup 349\n" +   // grey for an int
                       on(1, 3, "right") + "popup 349\n" +   // the string a char pointer points at
                       on(1, 1, "right") + "popup 350\n" + "dialog WINVARUPDATE\n  set 704 42\n  press 701\n" +
                       "snap s1\nquit\n";
  RunResult r = d.tev("x r1\n", script);
  EXPECT_EQ(r.status, 0) << r.err;
  std::string t = d.tree("s1");
  EXPECT_NE(t.find("int a = 42\n"), std::string::npos) << t;
  EXPECT_NE(t.find("signed char tag[4] = \"ab\"\n1"), std::string::npos) << t;   // no children left
  EXPECT_NE(t.find("signed char *name = \"xyz\"\n"), std::string::npos) << t;
}

TEST(AggregateWindow, TheNextInstructionRemovesOrFreezesThem) {
  AggregateRun d;
  // arr in Manual Remove, closed; a run past the store; arr opened again
  // reads the target as it is now. The run stops on a C line: a stop without
  // a line record would bring the disassembly over the windows clicked.
  RunResult r = d.tev("x r1\nx arr\nb main.c:10\n", "menu 148 STRUCTWIN#2\n" + on(2, 0, "double") + "menu 201\nwait 200\n" +
                                           on(1, 0, "double") + "snap s1\nquit\n");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_FALSE(d.shown("s1", "STRUCTTREE-2.txt"));
  EXPECT_NE(d.tree("s1").find("int arr[1] = 6\n"), std::string::npos) << d.tree("s1");
  std::string bar;
  for (int i = 1; i <= 4; i++) bar += d.window("s1", "CHILDMENU-" + std::to_string(i) + ".txt");
  EXPECT_NE(bar.find("Frozen - Manual Remove"), std::string::npos);
  EXPECT_EQ(bar.find("Auto Remove"), std::string::npos);
  // A step removes those in Auto Remove; so does a run on the worker thread,
  // and a load.
  for (const char *cmd : {"istep\n", "internals\nstart\n", "load prog.out\n"}) {
    r = d.tev(std::string("x r1\nx arr\n") + cmd, "wait 300\nsnap s2\nquit\n");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_FALSE(d.shown("s2", "STRUCTWIN-1.txt")) << cmd;
  }
}

}  // namespace

namespace {

// A command file that adds more monitors than the page shows and then
// changes what they show: when it ends every row has the new value, in the
// order of the numbers, and the page is still at the top.
TEST(MonitorWindow, ACommandFileOfManyMonitorsEndsWithEveryRowCurrent) {
  MonitorRun d;
  std::string commands, expect;
  for (int i = 0; i < 200; i++) {
    commands += "monit counter+" + std::to_string(i) + "\n";
    expect += "0 counter+" + std::to_string(i) + " = " + std::to_string(1000 + i) + "\n";
  }
  RunResult r = d.tev(commands + "u counter = 1000\n");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(d.tree("snap"), expect);
  // The rows painted: the top of the page, with the new values (the
  // bottom row may be cut off by the edge).
  std::string snap = d.window("snap", "MONTREE-1.txt");
  int shown = 0;
  for (size_t p = 0; (p = snap.find("\nrow ", p)) != std::string::npos; shown++) {
    size_t text = snap.find_first_not_of(' ', snap.find(' ', p + 5)), end = snap.find('\n', p + 1);
    std::string want = "counter+" + std::to_string(shown) + " = " + std::to_string(1000 + shown);
    EXPECT_EQ(want.compare(0, end - text, snap, text, end - text), 0) << snap.substr(p, end - p);
    p = end;
  }
  EXPECT_GE(shown, 10);
}

}  // namespace
