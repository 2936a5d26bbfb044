// Dialogs, buttons and titles of a headless tev that a person reads: where
// the dialogs open, the memory dialog's choices shown whole, the Stop button
// before any run, and a memory window's title after a load.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "harness.h"
#include "testkit.h"
#include "tevrun.h"

using namespace testkit;
using tevrun::rectof;
using tevrun::snapof;

namespace {

TEST(TevDialogs, OpenCentredTextsWholeStopGreyAndMemoryTitles) {
  tevrun::Debugger d;
  d.cprogram(tevrun::kCallProgram);
  d.in("cp prog.out other.out");
  RunResult r = d.tev("", "prog.out",
                      "snap s0\n"
                      "menu 1310\ndialog KEYBIND\n  snap k\n  press 101\n"
                      "menu 1350\ndialog EXTENSIONS\n  snap e\n  press 102\n"
                      "menu 360\ndialog TEVMEM_CONF\n  set 704 x\n  snap m\n  press 701\n"
                      "menu 127 TEVWIN\nsnap f\n"
                      "file other.out\nmenu 101\nsnap l\nquit\n");
  ASSERT_EQ(r.status, 0) << r.err;
  std::vector<int> frame = rectof(d.snap("TEV-1.txt"));
  ASSERT_EQ(4u, frame.size());
  const std::pair<const char *, const char *> dialogs[] = {
      {"k", "Key Bindings"}, {"e", "Extensions"}, {"m", "Dialog"}, {"f", "Search"}};
  for (auto [dir, title] : dialogs) {
    std::vector<int> dlg = rectof(snapof(d.dir.file(dir), "#32770", title));
    ASSERT_EQ(4u, dlg.size()) << title;
    EXPECT_NEAR((frame[0] + frame[2]) / 2, (dlg[0] + dlg[2]) / 2, 1) << title;
    EXPECT_NEAR((frame[1] + frame[3]) / 2, (dlg[1] + dlg[3]) / 2, 1) << title;
  }
  // Code and Data: no pixel of their words in the last column of their
  // buttons, where a cut word would end.
  int w = 0, h = 0;
  std::vector<DWORD> px;
  ASSERT_TRUE(harness::ReadPng(d.dir.file("m/screen.png"), &w, &h, &px));
  for (const char *choice : {"Code", "Data"}) {
    std::vector<int> b = rectof(snapof(d.dir.file("m"), "BUTTON", choice));
    ASSERT_EQ(4u, b.size()) << choice;
    for (int y = b[1]; y < b[3]; y++) EXPECT_NE(0u, px[(size_t)y * w + b[2] - 1] & 0xFFFFFF) << choice << " at " << y;
  }
  // Stop is grey (TBSTATE_INDETERMINATE) until a run goes, Go is enabled.
  std::string bar = readfile(d.dir.file("s0/ToolbarWindow32-1.txt"));
  EXPECT_NE(bar.find(" 1 16 0 Stop Execution\n"), std::string::npos) << bar;
  EXPECT_NE(bar.find(" 201 4 0 Go\n"), std::string::npos) << bar;
  // The memory window titled with a name of the old program says its
  // address once another program is loaded.
  EXPECT_EQ("data:x", tevrun::title(readfile(d.dir.file("f/MEMHOST-1.txt"))));
  EXPECT_EQ("data:0x0", tevrun::title(readfile(d.dir.file("l/MEMHOST-1.txt"))));
}

}  // namespace
