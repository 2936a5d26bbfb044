// Help in a headless tev: F1 and the Help menu open the help window at the
// contents of their file, a click on a C keyword in the source opens its
// popup, and Goto Web Site runs the desktop's opener or shows the address.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "testkit.h"
#include "tevrun.h"

using namespace testkit;
using namespace tevrun;

namespace {

// The snapshot's text rows without the margin's blanks, empty ones left out.
std::vector<std::string> shown(const std::string &snap) {
  std::vector<std::string> out;
  for (std::string r : rows(snap, true)) {
    r.erase(0, std::min(r.find_first_not_of(' '), r.size()));
    if (!r.empty()) out.push_back(r);
  }
  return out;
}

// F1 opens the usage help at the topic of the view it was pressed in; the
// Help menu opens each file at its contents.
TEST(TevHelp, F1AndTheHelpMenuOpenTheirFiles) {
  Debugger d;
  d.cprogram(kCallProgram);
  const struct {
    std::string action, title, topic;
  } cases[] = {
      {"click TEVWIN 100 20\nkey 112", "Tev Help", "The source windows"},
      {"menu 310\nkey 112", "Tev Help", "The other windows"},
      {"menu 310\nmenu 13001", "Tev Help", "Contents"},
      {"menu 13002", "C Language Help", "Contents"},
      {"menu 13003", "C Library Help", "Contents"},
  };
  for (auto &c : cases) {
    RunResult r = d.tev("", "prog.out", c.action + "\nsnap snap\nquit\n");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err.find("Help:"), std::string::npos) << r.err;
    std::string w = d.snap("TQHelp-1.txt");
    EXPECT_EQ(title(w), c.title) << c.action << "\n" << r.err;
    std::string text = d.snap("TQHelpText-1.txt");
    ASSERT_FALSE(shown(text).empty()) << c.action;
    EXPECT_EQ(shown(text)[0], c.topic) << c.action;
    // The topic list at the left names the file's topics.
    EXPECT_NE(d.snap("LISTBOX-1.txt").find(c.topic), std::string::npos) << c.action;
  }
  // The library help lists the functions in its contents.
  EXPECT_NE(d.snap("TQHelpText-1.txt").find("void abort(void)"), std::string::npos);
}

TEST(TevHelp, AKeywordInTheSourceOpensItsPopup) {
  Debugger d;
  d.cprogram(kCallProgram);
  // "return" on line 7, after the line number and the tab.
  RunResult r = d.tev("b main.c:6\ngo\n", "prog.out", "click TEVWIN 68 97 right\nsnap snap\nquit\n");
  EXPECT_EQ(r.status, 0) << r.err;
  std::string p = d.snap("TQHelpPopup-1.txt");
  EXPECT_EQ(title(p), "return") << r.err;
  EXPECT_EQ(shown(p), (std::vector<std::string>{"return", "C Statement", "Leave the function, with a value"}));
}

TEST(TevHelp, WebSiteRunsTheOpenerOrShowsTheAddress) {
  Debugger d;
  d.in("mkdir bin");
  writefile(d.dir.file("bin/xdg-open"), "#!/bin/sh\necho \"$@\" > opened.txt\n");
  d.in("chmod +x bin/xdg-open");
  writefile(d.dir.file("c.in"), "");
  writefile(d.dir.file("script"), "menu 14000\nwait 300\nquit\n");
  // timeout is found before PATH changes; tev then looks for the opener.
  std::string tev = "TQ_DISPLAY=none TQ_SETTINGS_DIR=settings TQ_SCRIPT=script \"$T\" 60 " + d.bin("tev") + " -b -v";
  RunResult r = d.in("T=$(command -v timeout); PATH=\"$PWD/bin:$PATH\" " + tev);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(readfile(d.dir.file("opened.txt")), "https://tqsuite.example/\n") << r.err;
  r = d.in("T=$(command -v timeout); PATH=/nothing " + tev);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.err.find("Web Site: No web browser was found. The web site is at\nhttps://tqsuite.example/"),
            std::string::npos)
      << r.err;
}

}  // namespace
