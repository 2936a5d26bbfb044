// The refresh after every command in a whole debugger started in-process:
// a command that changes nothing the source pane draws (a print) repaints
// none of it; one that moves the PC or changes the execution counts
// repaints it.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "command/dispatch.h"
#include "command/messages.h"
#include "frame/gui.h"
#include "app/mainframe.h"
#include "harness.h"
#include "testkit.h"
#include "frametest.h"
#include "views/srcview.h"

using namespace testkit;

namespace {

const char kMain[] =
    "int n;\n"
    "int main(void)\n"
    "{\n"
    "\tn = 1;\n"
    "\tn = 2;\n"
    "\treturn n;\n"
    "}\n";

class Refresh : public ::testing::Test {
 protected:
  TempDir dir;
  void SetUp() override {
    framesetup(dir.path());
    buildcprogram(dir, {{"main.c", kMain}});
  }
  void TearDown() override { frameteardown(); }
  // Starts the debugger on the program after the commands of a command
  // file; body runs once the message loop waits, then the frame closes.
  void start(const std::string &program, const std::string &commands, std::function<void()> body) {
    writefile(dir.file("c.in"), commands);
    std::string cmdline = "-b -v -p " + dir.path() + " -i " + dir.file("c.in") + " " + program;
    harness::WhenIdle([body] {
      body();
      if (guiwnds.mainwnd) SendMessage(guiwnds.mainwnd, WM_CLOSE, 0, 0);
    });
    TevWinMain(cmdline.c_str(), SW_SHOWNORMAL);
  }
};

bool highlighted(HWND pane, int line) {
  for (const harness::Run &r : harness::Runs(pane))
    if (r.y == (line - 1) * 15 && r.bg == RGB(0, 0, 255) && r.fg == RGB(255, 255, 255)) return true;
  return false;
}

TEST_F(Refresh, PrintsLeaveTheSourcePaneAloneAndAStepRepaintsIt) {
  bool ran = false;
  start(dir.file("prog.out"), "b main.c:4\ngo\n", [&] {
    harness::Pump();
    HWND pane = srcviews.mainpane[0];
    ASSERT_TRUE(pane);
    ASSERT_TRUE(highlighted(pane, 4));
    int before = harness::PaintCount(pane);
    for (int i = 0; i < 5; i++) docmd("x 1 + 1", 0);
    harness::Pump();
    EXPECT_EQ(before, harness::PaintCount(pane)) << "a print repainted the source pane";
    docmd("step", 0);
    harness::Pump();
    EXPECT_GT(harness::PaintCount(pane), before);
    EXPECT_TRUE(highlighted(pane, 5));
    EXPECT_FALSE(highlighted(pane, 4));
    // Zeroing the counts changes the coverage marks, not the PC.
    int stepped = harness::PaintCount(pane);
    docmd("zero", 0);
    harness::Pump();
    EXPECT_GT(harness::PaintCount(pane), stepped);
    ran = true;
  });
  EXPECT_TRUE(ran);
}

TEST_F(Refresh, WithoutAProgramTheBlankPaneIsBlankedOnce) {
  bool ran = false;
  start("", "", [&] {
    docmd("x 1", 0);
    harness::Pump();
    HWND pane = srcviews.mainpane[0];
    ASSERT_TRUE(pane);
    int before = harness::PaintCount(pane);
    for (int i = 0; i < 5; i++) docmd("x 1 + 1", 0);
    harness::Pump();
    EXPECT_EQ(before, harness::PaintCount(pane));
    ran = true;
  });
  EXPECT_TRUE(ran);
}

}  // namespace
