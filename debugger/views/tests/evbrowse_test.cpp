// The events browser's lines over hand-made event records: every kind of
// position, the marks, the internal events left out; and the painted line.
#include <algorithm>
#include <cstring>
#include <string>

#include "command/events.h"
#include "frame/config.h"
#include "harness.h"
#include "model/program.h"
#include "views/eventviews.h"
#include "viewtest.h"

namespace {

// The five records are members of the fixture and point into its name arrays, so evstate's list is
// valid only while a test runs. SetUp therefore saves the whole evstate and TearDown puts it back.
struct EventLines : ViewDialogs {
  FileRecord file{};
  FunctionRecord func{};
  EventRecord ev[5]{};
  char filename[8] = "main.c", funcname[8] = "main", symbol[8] = "counter", action[16] = "print i", none[1] = "";
  EventState saved{};
  void SetUp() override {
    ViewDialogs::SetUp();
    saved = evstate;
    file.name = filename;
    func.name = funcname;
    // 3: lines 12-40 of main; 4: any line of main.c, off; 5: a symbol;
    // 6: an absolute watch with a count; 7: internal.
    EventRecord init[5] = {
        {nullptr, 1, 't', 'C', 0, 3, 0, 0, 0, 0, none, 1, &file, &func, 12, 40, nullptr, 0},
        {nullptr, 0, 't', 'C', 0, 4, 0, 1, 1, 0, none, 1, &file, nullptr, 0, 0, nullptr, 0},
        {nullptr, 1, 's', 'C', 0, 5, 0x1234, 1, 1, 0, none, 1, symbol, nullptr, 0, 0, nullptr, 0},
        {nullptr, 1, 'a', 'C', 1, 6, 0x1000, 5, 2, 0, action, 1, nullptr, nullptr, 0, 0, nullptr, 0},
        {nullptr, 1, 'a', 'C', 0, 7, 0x2000, 1, 1, 0, none, 0, nullptr, nullptr, 0, 0, nullptr, 0},
    };
    // The link is set after the copy because copying a whole record overwrites it. Records 3 to 7
    // end up chained in order, and the last one ends the list.
    for (int i = 0; i < 5; i++) {
      ev[i] = init[i];
      ev[i].next = i < 4 ? &ev[i + 1] : nullptr;
    }
    evstate.eventlist = &ev[0];
  }
  void TearDown() override {
    evstate = saved;
    ViewDialogs::TearDown();
  }
};

TEST_F(EventLines, OneLinePerUserEventAfterItsMark) {
  DisplayBuffer b{};
  b.capacity = 16;   // grows as needed
  ASSERT_NE(BuildEventListText(&b), nullptr);
  // The first byte of a line is the mark, 0x0f for an event that is on and 0x0e for one that is
  // off. Event 6 carries 5 and 2, printed as count = 5, left = 2. Event 7 has 0 after its action
  // where the others have 1, and it gets no line.
  EXPECT_EQ(std::string(b.text),
            "\x0f(3)  B  main.c main():12:40  {} (user) (count = 0, left = 0) (on) \n"
            "\x0e(4)  B  main.c:anyline  {} (user) (count = 1, left = 1) (off)\n"
            "\x0f(5)  B at: counter (0x1234)  {} (user) (count = 1, left = 1) (on) \n"
            "\x0f(6)  W at Absolute address: 0x1000      {print i} (user) (count = 5, left = 2) (on) \n");
  FreeDisplayBuffer(&b);
  // Without user events the text is empty, not missing.
  evstate.eventlist = &ev[4];
  // The list now starts at event 7, its last record, so the builder meets no event to print and
  // must still return a text.
  b.capacity = 1024;
  ASSERT_NE(BuildEventListText(&b), nullptr);
  EXPECT_STREQ(b.text, "");
  FreeDisplayBuffer(&b);
}

TEST_F(EventLines, PaintedLineFillsToTheRightEdgeOnTheMarkColour) {
  WNDCLASS wc{};
  wc.lpfnWndProc = DefWindowProc;
  wc.lpszClassName = "EVLINETEST";
  RegisterClass(&wc);
  HWND w = CreateWindow("EVLINETEST", "", WS_POPUP | WS_VISIBLE, 0, 0, 900, 60, nullptr, nullptr, nullptr, nullptr);
  HDC dc = GetDC(w);
  lookcfg.bkptoncolor = RGB(200, 0, 0);
  lookcfg.bkptoffcolor = RGB(0, 0, 200);
  SetBkColor(dc, RGB(1, 2, 3));
  // Event 6 is on and event 4 is off. Drawing them at y 0 and 20 lets the loop below tell their
  // runs apart.
  DrawEventLine(&ev[3], dc, 8, 0, 890);
  DrawEventLine(&ev[1], dc, 8, 20, 890);
  // Read before the DC is released: drawing must leave the caller's background colour as it was.
  COLORREF after = GetBkColor(dc);
  ReleaseDC(w, dc);
  EXPECT_EQ(after, RGB(1, 2, 3));
  std::string row0, row1;
  COLORREF bg0 = 0, bg1 = 0, fg0 = 0;
  int right = 0;
  for (const harness::Run &r : harness::Runs(w)) {
    if (r.y == 0) {
      row0 += r.text, bg0 = r.bg, fg0 = r.fg;
      // Characters are 8 pixels wide, so a run ends at its x plus 8 times its length. The furthest
      // end must reach the 890 passed as the right edge.
      right = std::max(right, r.x + 8 * (int)r.text.size());
    }
    if (r.y == 20) row1 += r.text, bg1 = r.bg;
  }
  // The painted line begins with the number, without the mark byte, and writes "At" where the
  // built text has "at".
  EXPECT_EQ(row0.find("(6)  W At Absolute address: 0x1000      {print i}"), 0u) << row0;
  EXPECT_EQ(row1.find("(4)  B  main.c:anyline"), 0u) << row1;
  EXPECT_EQ(bg0, lookcfg.bkptoncolor);
  EXPECT_EQ(bg1, lookcfg.bkptoffcolor);
  EXPECT_EQ(fg0, RGB(255, 255, 255));
  EXPECT_GE(right, 890);
  DestroyWindow(w);
}

}  // namespace
