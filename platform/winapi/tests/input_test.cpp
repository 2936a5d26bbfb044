// Mouse input at screen points: the window under the point (or the capture)
// gets the messages when the program takes them from its queue.
#include "harness.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// One entry for each mouse message that MouseProc names, in the order of delivery and from both
// windows. SetUp empties it, and tests empty it again between stages so that each comparison sees
// just its own input.
std::vector<std::string> got;

// Writes a message as window text, name and signed client coordinates, with " L" when the left
// button is held: a press on kid at 5,2 becomes "kid down 5,2 L". Messages without a name here,
// such as the right button's release, leave no entry.
LRESULT CALLBACK MouseProc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
  const char *name = nullptr;
  switch (msg) {
  case WM_MOUSEMOVE: name = "move"; break;
  case WM_LBUTTONDOWN: name = "down"; break;
  case WM_LBUTTONUP: name = "up"; break;
  case WM_LBUTTONDBLCLK: name = "dbl"; break;
  case WM_RBUTTONDOWN: name = "rdown"; break;
  case WM_MOUSELEAVE: name = "leave"; break;
  }
  if (name)
    got.push_back(harness::Text(h) + " " + name + " " + std::to_string(GET_X_LPARAM(lp)) + "," +
                  std::to_string(GET_Y_LPARAM(lp)) + ((wp & MK_LBUTTON) ? " L" : ""));
  return DefWindowProc(h, msg, wp, lp);
}

// The top window is a popup without a border, so its client origin is screen 100,100. The kid
// covers screen 110,110 up to 160,140. Screen point 115,112 is therefore 5,2 in kid, and 180,150
// is 80,50 in top.
class Mouse : public ::testing::Test {
 protected:
  HWND top = nullptr, kid = nullptr;
  void SetUp() override {
    harness::Reset();
    got.clear();
    WNDCLASS wc{};
    wc.lpfnWndProc = MouseProc;
    wc.lpszClassName = "Plain";
    ASSERT_TRUE(RegisterClass(&wc));
    // The second class differs only in asking for double clicks, so the same input can be compared
    // on kid, which gets them, and on top, which does not.
    wc.style = CS_DBLCLKS;
    wc.lpszClassName = "Dbl";
    ASSERT_TRUE(RegisterClass(&wc));
    top = CreateWindow("Plain", "top", WS_POPUP | WS_VISIBLE, 100, 100, 200, 100, nullptr, nullptr, nullptr, nullptr);
    kid = CreateWindow("Dbl", "kid", WS_CHILD | WS_VISIBLE, 10, 10, 50, 30, top, nullptr, nullptr, nullptr);
    harness::Pump();
  }
};

TEST_F(Mouse, TheWindowUnderThePointGetsClientCoordinates) {
  harness::ClickAt(115, 112);
  harness::ClickAt(180, 150, 1);
  harness::Pump();
  EXPECT_EQ(got, (std::vector<std::string>{"kid move 5,2", "kid down 5,2 L", "kid up 5,2", "top move 80,50",
                                           "top rdown 80,50"}));
  POINT p;
  GetCursorPos(&p);
  EXPECT_EQ(p.x, 180);
}

// A tracked window hears once that the pointer left its client area: for a
// child on top of it, another window, or nowhere; at once when the pointer
// is not there; never after a cancel.
TEST_F(Mouse, ATrackedWindowHearsOnceThatThePointerLeft) {
  // A request is spent once the leave message is sent, so this one structure is passed again for
  // each case.
  TRACKMOUSEEVENT t{sizeof t, TME_LEAVE, top, 0};
  struct Case {
    std::vector<POINT> moves;
    bool cancel;
    // In the first row 115,112 lies on kid, which counts as leaving top; 130,150 is below kid and
    // back in top, yet brings no second leave. In the second row both later points lie outside
    // top, so nothing follows the leave.
    std::vector<std::string> want;
  } cases[] = {
      {{{180, 150}, {115, 112}, {130, 150}}, false, {"top move 80,50", "top leave 0,0", "kid move 5,2", "top move 30,50"}},
      {{{180, 150}, {-1, -1}, {20, 20}}, false, {"top move 80,50", "top leave 0,0"}},
      {{{180, 150}, {190, 150}}, true, {"top move 80,50", "top move 90,50"}},
  };
  for (const Case &c : cases) {
    // The pointer must be inside top before tracking is asked for, or the leave would come at
    // once. The move made for this is dropped from the log.
    harness::MouseMoveAt(c.moves[0].x, c.moves[0].y);
    harness::Pump();
    got.clear();
    ASSERT_TRUE(TrackMouseEvent(&t));
    TRACKMOUSEEVENT q{sizeof q, TME_QUERY, nullptr, 0};
    ASSERT_TRUE(TrackMouseEvent(&q));
    EXPECT_EQ(q.hwndTrack, top);
    EXPECT_EQ(q.dwFlags, (DWORD)TME_LEAVE);
    if (c.cancel) {
      TRACKMOUSEEVENT off{sizeof off, TME_LEAVE | TME_CANCEL, top, 0};
      ASSERT_TRUE(TrackMouseEvent(&off));
    }
    // Starts again with the first point, where the pointer already is; that is why each expected
    // list opens with "top move 80,50".
    for (size_t i = 0; i < c.moves.size(); i++) harness::MouseMoveAt(c.moves[i].x, c.moves[i].y);
    harness::Pump();
    EXPECT_EQ(got, c.want);
  }
  // Asked while the pointer is elsewhere: at once.
  harness::MouseMoveAt(20, 20);
  harness::Pump();
  got.clear();
  ASSERT_TRUE(TrackMouseEvent(&t));
  harness::Pump();
  EXPECT_EQ(got, std::vector<std::string>{"top leave 0,0"});
  TRACKMOUSEEVENT bad{sizeof bad, TME_LEAVE, (HWND)(uintptr_t)0x7777, 0};
  EXPECT_FALSE(TrackMouseEvent(&bad));
}

TEST_F(Mouse, ThePointIsLookedUpWhenTheProgramTakesTheInput) {
  harness::ClickAt(115, 112);
  // Kid moves away while the click is still queued. Point 115,112 then belongs to top as 15,12; a
  // lookup at the time of the click would have given kid 5,2.
  MoveWindow(kid, 100, 50, 50, 30, FALSE);
  harness::Pump();
  ASSERT_EQ(got.size(), 3u);
  EXPECT_EQ(got[1], "top down 15,12 L");
}

TEST_F(Mouse, DoubleClicksForClassesThatAskAndTheCaptureTakesEverything) {
  harness::ClickAt(115, 112, 0, true);
  harness::ClickAt(250, 150, 0, true);
  harness::Pump();
  EXPECT_EQ(got, (std::vector<std::string>{"kid move 5,2", "kid down 5,2 L", "kid up 5,2", "kid dbl 5,2 L",
                                           "kid up 5,2", "top move 150,50", "top down 150,50 L", "top up 150,50",
                                           "top down 150,50 L", "top up 150,50"}));
  got.clear();
  SetCapture(kid);
  harness::DragAt(120, 120, 140, 130);
  harness::Pump();
  ReleaseCapture();
  // Every move goes to the capture, in steps of at most 8 pixels.
  ASSERT_EQ(got.size(), 6u);
  // The drag covers 20 by 10 pixels, so it takes three steps, the first being 20/3 and 10/3 cut to
  // 6 and 3. The six entries are a move, the press, three moves and the release.
  EXPECT_EQ(got[0], "kid move 10,10");
  EXPECT_EQ(got[2], "kid move 16,13 L");
  EXPECT_EQ(got[4], "kid move 30,20 L");
  EXPECT_EQ(got[5], "kid up 30,20");
}

INT_PTR CALLBACK OkProc(HWND dlg, UINT msg, WPARAM wp, LPARAM) {
  if (msg == WM_COMMAND && (LOWORD(wp) == IDOK || LOWORD(wp) == IDCANCEL)) {
    EndDialog(dlg, LOWORD(wp));
    return TRUE;
  }
  return msg == WM_INITDIALOG;
}

TEST_F(Mouse, IdleFunctionsRunOnePerIdleMomentAndNeverInsideAPeekPump) {
  std::vector<int> ran;
  harness::WhenIdle([&] { ran.push_back(1); });
  harness::WhenIdle([&] { ran.push_back(2); });
  MSG m;
  for (int i = 0; i < 5; i++) PeekMessage(&m, nullptr, 0, 0, PM_REMOVE);
  EXPECT_TRUE(ran.empty());
  harness::Pump();
  EXPECT_EQ(ran, (std::vector<int>{1, 2}));

  // GetMessage finds the queue empty, which is an idle moment. The function it runs posts the quit
  // message that ends this loop.
  harness::WhenIdle([] { PostQuitMessage(7); });
  while (GetMessage(&m, nullptr, 0, 0)) DispatchMessage(&m);
  EXPECT_EQ(m.wParam, 7u);

  // A modal dialog without an answer would be cancelled: an idle function presses OK first.
  static const DLGITEMTEMPLATE items[] = {{"BUTTON", "OK", IDOK, 10, 10, 40, 14, WS_CHILD | WS_VISIBLE | BS_DEFPUSHBUTTON, 0},
                                          {"BUTTON", "Cancel", IDCANCEL, 60, 10, 40, 14, WS_CHILD | WS_VISIBLE, 0}};
  static const DLGTEMPLATE tmpl = {DS_MODALFRAME | WS_POPUP | WS_CAPTION | WS_VISIBLE, 0, 0, 0, 120, 40, "Ask",
                                   nullptr, nullptr, nullptr, 8, 2, items};
  // Queued before the call because DialogBoxIndirectParam does not return until the dialog ends.
  // The second dialog finds no idle function left and is cancelled.
  harness::WhenIdle([] { harness::Press(harness::FindOne(nullptr, "Ask"), IDOK); });
  EXPECT_EQ(DialogBoxIndirectParam(nullptr, &tmpl, top, OkProc, 0), IDOK);
  EXPECT_EQ(DialogBoxIndirectParam(nullptr, &tmpl, top, OkProc, 0), IDCANCEL);

  // A message box waits the same way: the idle functions queued run, in turn, until one answers it.
  ran.clear();
  harness::WhenIdle([&] { ran.push_back(3); });
  // Answering ends the box at once, so the function queued after this one stays queued until the
  // next box waits.
  harness::WhenIdle([&] {
    ran.push_back(4);
    harness::AnswerMessageBox(IDNO);
  });
  harness::WhenIdle([&] { ran.push_back(5); });
  EXPECT_EQ(MessageBox(top, "Save?", "Ask", MB_YESNO), IDNO);
  EXPECT_EQ(ran, (std::vector<int>{3, 4}));
  EXPECT_EQ(MessageBox(top, "Save?", "Ask", MB_YESNO), IDYES);   // 5 runs, then the default answers
  EXPECT_EQ(ran, (std::vector<int>{3, 4, 5}));
}

}  // namespace
