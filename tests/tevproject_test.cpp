// The project browser of a headless tev driven by an answer script: the
// panel at start-up and its toggle, the trees after a "load" typed in the
// start-up command file, and a double click and a popup command on items
// found in a first run's snapshot.
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "testkit.h"
#include "tevrun.h"

using namespace testkit;
using namespace tevrun;

namespace {

// a.c (f, main; count, cfg) and b.c (g; total), compiled, assembled, linked.
void twofiles(Debugger &d) {
  d.cfiles({{"a.c", "int count;\nstruct { int x; struct { int count; } inner; } cfg;\nint f(int x)\n{\n\treturn x + count;\n}\n"
                    "int main(void)\n{\n\tcount = f(2);\n\treturn count + cfg.inner.count;\n}\n"},
            {"b.c", "int total;\nint g(int y)\n{\n\treturn y * 2 + total;\n}\n"}});
}

struct Rect {
  int left = -1, top = -1, right = -1, bottom = -1;
};
Rect panelrect(const std::string &snap) {
  Rect r;
  size_t p = snap.find("\nrect ");
  if (p != std::string::npos) std::istringstream(snap.substr(p + 6)) >> r.left >> r.top >> r.right >> r.bottom;
  return r;
}

// The client point in the middle of the run that draws the text, or (-1, -1).
std::pair<int, int> runat(const std::string &snap, const std::string &text) {
  for (const Run &r : runsof(snap))
    if (r.text == text) return {r.x + 4, r.y + 6};
  return {-1, -1};
}

TEST(TevProject, PanelAtStartUpHidesAndComesBack) {
  Debugger d;
  // The snapshot at the end (into snap/) shows the panel again.
  RunResult r = d.tev("", "", "snap shown\nmenu 301\nsnap hidden\nmenu 301\nquit\n");
  EXPECT_EQ(r.status, 0) << r.err;
  auto shown = [&](const char *name) { return readfile(d.dir.file(std::string("shown/") + name)); };
  std::string panel = shown("PHOSTWIN-1.txt");
  EXPECT_EQ(title(panel), "Project");
  Rect p = panelrect(panel), mdi = panelrect(shown("MDICLIENT-1.txt")), tev = panelrect(shown("TEV-1.txt"));
  EXPECT_EQ(mdi.left, p.right);
  EXPECT_EQ(p.bottom, mdi.bottom);
  EXPECT_GT(p.left, tev.left);
  // The tabs lie along the bottom of the tab control.
  std::string tabs = shown("SysTabControl32-1.txt");
  Rect t = panelrect(tabs);
  auto files = runat(tabs, "Files");
  ASSERT_GE(files.second, 0) << tabs;
  EXPECT_GT(files.second, (t.bottom - t.top) / 2);
  // Hidden: no panel in the snapshot, the MDI client from the left edge.
  EXPECT_FALSE(exists(d.dir.file("hidden/PHOSTWIN-1.txt")));
  EXPECT_EQ(panelrect(readfile(d.dir.file("hidden/MDICLIENT-1.txt"))).left, p.left);
  EXPECT_EQ(panelrect(d.snap("MDICLIENT-1.txt")).left, p.right);
}

TEST(TevProject, LoadTypedBuildsTreesThatClicksUse) {
  Debugger d;
  twofiles(d);
  RunResult r = d.tev("load prog.out\n", "");
  EXPECT_EQ(r.status, 0) << r.err;
  std::string files = d.snap("TEVTREE-1.txt");
  auto b = runat(files, "b.c");
  ASSERT_GE(b.first, 0) << files;
  EXPECT_LT(runat(files, "a.c").second, b.second);
  // A double click on b.c browses it.
  std::ostringstream script;
  script << "click TEVTREE#1 " << b.first << " " << b.second << " double\nsnap snap\nquit\n";
  r = d.tev("load prog.out\n", "", script.str());
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_NE(title(d.snap("TEVHOST-1.txt")).find("b.c"), std::string::npos) << d.snap("TEVHOST-1.txt");
}

}  // namespace
