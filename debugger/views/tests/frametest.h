// Helpers of the views' tests that start a whole debugger in-process over
// the layer's harness: a program of C files made by the tool chain, and the
// settings and window state every such test starts and ends with.
#pragma once
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "command/runstate.h"
#include "frame/config.h"
#include "frame/gui.h"
#include "harness.h"
#include "testkit.h"

// prog.out in dir from the C files (name, text) and a start-up file that
// calls main.
inline void buildcprogram(testkit::TempDir &dir, const std::vector<std::pair<std::string, std::string>> &files) {
  using namespace testkit;
  std::string names, objects;
  for (auto &f : files) {
    writefile(dir.file(f.first), f.second);
    names += " " + f.first;
    objects += " " + f.first.substr(0, f.first.rfind('.')) + ".o";
  }
  writefile(dir.file("start.s"), " xref _main\n xdef _start\n_start: lis r1,2\n bl _main\n dc.l 0\n");
  RunResult r = run("cd " + quote(dir.path()) + " && " + quote(bindir() + "/tqppc") + " +debug -p-xx -p-ns -p-sr" +
                    names + " >/dev/null && " + quote(bindir() + "/tappc") + " start.s && " +
                    quote(bindir() + "/tlppc") +
                    " -o prog.out -booke -e _start -b .text=0x1000 -b .sconst=0x7000 -b .bss=0x10000 start.o" +
                    objects);
  ASSERT_EQ(r.status, 0) << r.out << r.err;
}

// The debugger's settings in dir, printed documents there too (not in the
// test's working folder), no display, no windows left from before.
inline void framesetup(const std::string &settings) {
  harness::Reset();
  setenv("TQ_SETTINGS_DIR", settings.c_str(), 1);
  setenv("TQ_PRINT_DIR", settings.c_str(), 1);
  setenv("TQ_DISPLAY", "none", 1);
  guiwnds = GuiWindows{};
  lookcfg.mainrect = RECT{};
}

inline void frameteardown() {
  runstate.running = 0;
  cmdstate.quitting = 0;
  guiwnds = GuiWindows{};
  harness::Reset();
  unsetenv("TQ_SETTINGS_DIR");
  unsetenv("TQ_PRINT_DIR");
}
