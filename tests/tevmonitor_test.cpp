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
  RunResult r = d.tev("b f\ngo\nstep 3\nmonit r\nmonit arr\n", "snap s1\nmenu 201\nsnap s2\nquit\n");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(d.tree("s1").substr(0, 6), "0 r = ");
  EXPECT_EQ(d.tree("s1").find("not in scope"), std::string::npos);
  EXPECT_EQ(d.tree("s2"), "0 r   <not in scope>\n0 arr\n1 arr[0] = 0\n1 arr[1] = 6\n1 arr[2] = 0\n");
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

}  // namespace
