// The interrupt table: the description file's lines, its limit of 128
// entries, the table kept on every failure, and the list the dialog shows.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "frame/gui.h"
#include "app/mainframe.h"
#include "api/contract/tevapi.h"
#include "harness.h"
#include "testkit.h"
#include "views/viewsvc.h"

using namespace testkit;

namespace {

struct Interrupts : ::testing::Test {
  TempDir dir;
  void SetUp() override { harness::Reset(); }
  void TearDown() override { harness::Reset(); }
  InterruptEntry *load(const std::string &text) {
    writefile(dir.file("it.txt"), text);
    return LoadInterrupts(dir.file("it.txt").c_str());
  }
};

std::string entries(InterruptEntry *e) {
  std::string t;
  for (; e && e->description; e = e->link) t += std::to_string(e->vector) + "=" + e->description + "|";
  return e ? t : t + "(no end)";
}

TEST_F(Interrupts, LinesGiveVectorAndDescription) {
  InterruptEntry *e = load("; comment\n\n\r\n0x10\tTimer overflow\r\n020 Octal\n  -3  Two  words \nplain text\n");
  EXPECT_EQ(entries(e), "16=Timer overflow|16=Octal|-3=Two  words |0=plain text|");
  // A line longer than the pieces it is read in continues as a line of its own.
  e = load("1 " + std::string(260, 'x') + "\n");
  EXPECT_EQ(entries(e), "1=" + std::string(252, 'x') + "|0=xxxxxxxx|");
}

TEST_F(Interrupts, FailuresKeepTheTableTheyFound) {
  std::string lines;
  for (int i = 0; i < 128; i++) lines += std::to_string(i) + " v\n";
  InterruptEntry *full = load(lines);
  ASSERT_NE(full, nullptr);
  EXPECT_EQ(load(lines + "; comments do not count\n129 w\n"), nullptr);
  EXPECT_EQ(LoadInterrupts(dir.file("missing").c_str()), nullptr);
  std::vector<harness::Box> boxes = harness::MessageBoxes();
  ASSERT_EQ(boxes.size(), 2u);
  EXPECT_EQ(boxes[0].caption + ": " + boxes[0].text, "Interrupts: Too Many Interrupts (Max 128)");
  EXPECT_EQ(boxes[1].caption + ": " + boxes[1].text, "Can't open INTERRUPT file : " + dir.file("missing"));
  // The table of the last load that succeeded is still whole.
  int n = 0;
  for (InterruptEntry *e = full; e->description; e = e->link) n++;
  EXPECT_EQ(n, 128);
}

// The lines of TEVSHOWIT's list, read when the dialog waits, then Close.
std::vector<std::string> shown() {
  RegisterInterruptDialog(FrameInstance());
  std::vector<std::string> lines;
  harness::OnDialog([&lines](HWND dlg) {
    HWND list = GetDlgItem(dlg, 106);
    for (int i = 0; i < (int)SendMessage(list, LB_GETCOUNT, 0, 0); i++) {
      char text[300] = "";
      SendMessage(list, LB_GETTEXT, i, (LPARAM)text);
      lines.push_back(text);
    }
    harness::Press(dlg, 304);
  });
  ShowInterrupts();
  return lines;
}

// Each test runs in a process of its own: no table was loaded before.
TEST_F(Interrupts, TheDialogListsTheTableAndNothingBeforeALoad) {
  EXPECT_EQ(shown(), std::vector<std::string>{});
  load("0x10 Timer overflow\n255 Reset\n");
  EXPECT_EQ(shown(), (std::vector<std::string>{"0x10 Timer overflow", "0xff Reset"}));
}

}  // namespace
