// Runs of the windowed debugger headless for the view tests: a C program
// built the real way, tev -b -v with a command file, an answer script and
// snapshots, and readers of the snapshot files (rows, runs, colours at a
// cell, the title). Cells are 8 pixels wide and 15 high (the default font).
#pragma once
#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "testkit.h"

namespace tevrun {

using testkit::RunResult;

// A C program for the click tests: f on lines 3-8, called as f(1, 2) from
// main on line 12. In a pane (rows are lines - 1), with the number
// right-aligned in two columns (the number of line 5 at column 1), its cell
// and a TAB of four, the statements start at column 7 ('a' of line 5 at
// column 15, 'x' of line 6 at column 7, 'f' of line 12 at column 11).
inline const char kCallProgram[] =
    "/* sums */\n"              // 1
    "int x;\n"                  // 2
    "int f(int a, int b)\n"     // 3
    "{\n"                       // 4
    "\tint r = a + b;\n"        // 5
    "\tx = r;\n"                // 6
    "\treturn r;\n"             // 7
    "}\n"                       // 8
    "int main(void)\n"          // 9
    "{\n"                       // 10
    "\tint s;\n"                // 11
    "\ts = f(1, 2);\n"          // 12
    "\treturn s;\n"             // 13
    "}\n";                      // 14

struct Run {
  int x, y;
  std::string fg, bg, text;
};

// The runs of a snapshot file.
inline std::vector<Run> runsof(const std::string &snap) {
  std::vector<Run> runs;
  std::istringstream in(snap);
  std::string line;
  while (std::getline(in, line)) {
    if (line.compare(0, 4, "run ")) continue;
    std::istringstream f(line.substr(4));
    Run r;
    f >> r.x >> r.y >> r.fg >> r.bg;
    std::getline(f, r.text);
    if (!r.text.empty() && r.text[0] == ' ') r.text.erase(0, 1);
    runs.push_back(r);
  }
  return runs;
}

// The run that draws the cell at column col of row (from the pane's top).
inline Run cell(const std::string &snap, int row, int col) {
  for (const Run &r : runsof(snap))
    if (r.y == row * 15 && col * 8 >= r.x && col * 8 < r.x + 8 * (int)r.text.size()) return r;
  return Run{-1, -1, "-", "-", ""};
}

// "fg/bg" of a cell.
inline std::string colours(const std::string &snap, int row, int col) {
  Run r = cell(snap, row, col);
  return r.fg + "/" + r.bg;
}

inline std::string rowtext(const std::string &snap, int row) {
  std::string key = "row " + std::to_string(row * 15) + " ";
  size_t p = snap.find("\n" + key);
  if (p == std::string::npos) return "-";
  size_t e = snap.find('\n', p + 1);
  return snap.substr(p + 1 + key.size(), e - p - 1 - key.size());
}

inline std::string title(const std::string &snap) {
  size_t p = snap.find("\ntitle ");
  if (p == std::string::npos) return "-";
  size_t e = snap.find('\n', p + 1);
  return snap.substr(p + 7, e - p - 7);
}

// The rectangle of a snapshot file: left, top, right, bottom; empty when
// it has none.
inline std::vector<int> rectof(const std::string &snap) {
  int l = 0, t = 0, r = 0, b = 0;
  size_t at = snap.find("\nrect ");
  if (at == std::string::npos || sscanf(snap.c_str() + at + 6, "%d %d %d %d", &l, &t, &r, &b) != 4) return {};
  return {l, t, r, b};
}

// The first snapshot file of that class in a folder whose title begins
// with title, or "".
inline std::string snapof(const std::string &dir, const std::string &cls, const std::string &title) {
  for (int n = 1; n <= 200; n++) {
    std::string text = testkit::readfile(dir + "/" + cls + "-" + std::to_string(n) + ".txt");
    if (text.find("\ntitle " + title) != std::string::npos) return text;
  }
  return "";
}

struct Debugger {
  testkit::TempDir dir;
  Debugger() { testkit::run("mkdir -p " + testkit::quote(dir.file("settings"))); }
  std::string bin(const char *tool) { return testkit::quote(testkit::bindir() + "/" + tool); }
  RunResult in(const std::string &cmd) { return testkit::run("cd " + testkit::quote(dir.path()) + " && " + cmd); }
  // The C files (name and text each) with the start-up code, compiled with
  // debug information and linked in their order to prog.out, the data placed
  // by place (a tlppc -b option); with startlines the start-up code has its
  // debug records too (start.s is then the source shown at the entry). The
  // run-time routines of examples/runtime.s follow the C files' code.
  void cfiles(const std::vector<std::pair<std::string, std::string>> &files,
              const std::string &place = ".bss=0x10000", bool startlines = false) {
    std::string sources, objects;
    for (const auto &f : files) {
      testkit::writefile(dir.file(f.first), f.second);
      sources += " " + f.first;
      objects += " " + f.first.substr(0, f.first.size() - 1) + "o";
    }
    testkit::writefile(dir.file("start.s"), " xref _main\n xdef _start\n_start: lis r1,2\n bl _main\n dc.l 0\n");
    testkit::writefile(dir.file("runtime.s"), testkit::readfile(testkit::srcdir() + "/examples/runtime.s"));
    RunResult r = in(bin("tqppc") + " +debug -p-xx -p-ns -p-sr" + sources + " && " + bin("tappc") +
                     (startlines ? " -x" : "") + " start.s && " + bin("tappc") + " runtime.s && " + bin("tlppc") +
                     " -o prog.out -booke -e _start -b .text=0x1000 -b .sconst=0x7000 -b " + place + " start.o" + objects +
                     " runtime.o");
    ASSERT_EQ(r.status, 0) << r.out << r.err;
  }
  // main.c of the given text, as cfiles makes a program.
  void cprogram(const char *mainc, bool startlines = false) { cfiles({{"main.c", mainc}}, ".bss=0x10000", startlines); }
  // tev -b -v with the command file, headless; the script snaps into snap/
  // after the command file and quits.
  RunResult tev(const std::string &commands, const std::string &args = "prog.out", const std::string &script = "") {
    testkit::writefile(dir.file("c.in"), commands);
    testkit::writefile(dir.file("script"), script.empty() ? "snap snap\nquit\n" : script);
    testkit::run("rm -rf " + testkit::quote(dir.file("snap")) + " && mkdir " + testkit::quote(dir.file("snap")));
    return in("TQ_DISPLAY=none TQ_SETTINGS_DIR=settings TQ_SNAPSHOT=snap TQ_SCRIPT=script timeout 60 " + bin("tev") +
              " -b -v -i c.in " + args);
  }
  std::string snap(const std::string &name) { return testkit::readfile(dir.file("snap/" + name)); }
};

}  // namespace tevrun
