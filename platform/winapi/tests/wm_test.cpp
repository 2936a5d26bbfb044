// The window manager: frames drawn on the composed screen, what points on
// them hit, and the mouse moving and sizing windows through them.
#include "harness.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

// Feeds mouse and keyboard input at screen coordinates and reads back what a user would see:
// window rectangles, hit-test codes, cursors, pixels and text runs of the composed screen. Input
// is queued and takes effect in a pump or inside the modal loop that a call enters, so tests queue
// a whole gesture first and use an idle callback to act in mid-loop. One fixture logs window
// messages here, the other logs menu messages to a list of its own, and both reset the harness
// before and after each test. Expected positions build on a 4-pixel frame and a 19-pixel caption.
std::vector<std::string> log;

// The word doubles as a filter: a message not named here gives an empty string, and Proc leaves it
// out of the log.
std::string name(UINT msg) {
  switch (msg) {
  case WM_ENTERSIZEMOVE: return "entersizemove";
  case WM_EXITSIZEMOVE: return "exitsizemove";
  case WM_MOVING: return "moving";
  case WM_SIZING: return "sizing";
  case WM_MOVE: return "move";
  case WM_SIZE: return "size";
  case WM_SYSCOMMAND: return "syscommand";
  case WM_NCPAINT: return "ncpaint";
  case WM_ERASEBKGND: return "erasebkgnd";
  case WM_PAINT: return "paint";
  case WM_MOUSEACTIVATE: return "mouseactivate";
  case WM_CAPTURECHANGED: return "capturechanged";
  }
  return "";
}

LRESULT CALLBACK Proc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
  std::string n = name(msg);
  if (!n.empty()) {
    // The system uses the low four bits of a WM_SYSCOMMAND code itself. A caption drag can arrive
    // as 0xF012, which masks to 0xF010, the value of SC_MOVE.
    if (msg == WM_SYSCOMMAND) n += " " + std::to_string(wp & 0xFFF0);
    log.push_back(n);
  }
  if (msg == WM_GETMINMAXINFO) {
    MINMAXINFO *mi = (MINMAXINFO *)lp;
    // Windows of this class stay between 150 by 100 and 500 by 400 when sized or created.
    // Returning here keeps the default handler from seeing the record. The sizing test depends on
    // these numbers.
    mi->ptMaxTrackSize = POINT{500, 400};
    mi->ptMinTrackSize = POINT{150, 100};
    return 0;
  }
  return DefWindowProc(h, msg, wp, lp);
}

class Wm : public ::testing::Test {
 protected:
  void SetUp() override {
    harness::Reset();
    log.clear();
    WNDCLASS wc{};
    wc.lpfnWndProc = Proc;
    wc.lpszClassName = "WmTest";
    wc.hbrBackground = (HBRUSH)(COLOR_WINDOW + 1);
    wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
    ASSERT_TRUE(RegisterClass(&wc));
  }
  // Destroys what the test left and restores the harness, so a failed test doesn't hand its
  // windows on to the next.
  void TearDown() override { harness::Reset(); }
  HWND Frame(int x, int y, int cx, int cy, HMENU bar = nullptr, DWORD style = WS_OVERLAPPEDWINDOW) {
    HWND h = CreateWindow("WmTest", "Frame", style | WS_VISIBLE, x, y, cx, cy, nullptr, bar, nullptr, nullptr);
    // Pumped before returning, so the frame is painted and its pixels and text can be read at
    // once.
    harness::Pump();
    return h;
  }
  static RECT Rect(HWND h) {
    RECT r;
    GetWindowRect(h, &r);
    return r;
  }
};

// Colours expected on the screen: the two caption states, and teal where the desktop shows
// through.
const COLORREF activecap = RGB(0, 0, 128), inactivecap = RGB(128, 128, 128), teal = RGB(0, 128, 128);

TEST_F(Wm, CaptionAndMenuBarAreOnTheScreen) {
  HMENU bar = CreateMenu(), file = CreatePopupMenu();
  AppendMenu(file, MF_STRING, 101, "&Open");
  AppendMenu(bar, MF_POPUP, (UINT_PTR)file, "&File");
  AppendMenu(bar, MF_STRING | MF_GRAYED, 102, "&Greyed");
  HWND h = Frame(100, 50, 300, 200, bar);
  // The top edge at 50, plus the 4-pixel frame, plus 5, lands inside the caption, and x 250 lies
  // clear of the title and the boxes.
  EXPECT_EQ(harness::ScreenPixel(250, 50 + 4 + 5), activecap);
  EXPECT_EQ(harness::ScreenPixel(50, 700), teal);
  EXPECT_EQ(harness::ScreenPixel(-1, 0), CLR_INVALID);
  // The caption's title, then the bar's items inside its band (19 pixels under the caption).
  int bartop = 50 + 4 + 19, barbottom = bartop + 19;
  const harness::Run *title = nullptr, *fileitem = nullptr, *grey = nullptr;
  // The three pointers point into this vector, so it has to be a named local that outlives them
  // and not a temporary in the loop.
  std::vector<harness::Run> runs = harness::ScreenRuns();
  for (const auto &r : runs) {
    if (r.text == "Frame") title = &r;
    // The ampersand marks the access key and isn't drawn, so the run reads "File" where the menu
    // item says "&File".
    if (r.text == "File") fileitem = &r;
    if (r.text == "Greyed") grey = &r;
  }
  ASSERT_TRUE(title && fileitem && grey);
  EXPECT_EQ(title->fg, RGB(255, 255, 255));
  EXPECT_LT(title->y, bartop);
  EXPECT_GE(fileitem->y, bartop);
  EXPECT_LT(fileitem->y, barbottom);
  EXPECT_EQ(fileitem->fg, RGB(0, 0, 0));
  EXPECT_EQ(grey->fg, RGB(128, 128, 128));
  EXPECT_LT(fileitem->x, grey->x);
  // The 'F' is underlined: a row of text colour under the glyph, and none under "ile".
  int ul = 0;
  // The scan starts 8 rows below the top of the text, beneath the horizontal strokes of the F. A
  // row counts as the underline when at least 5 of its 6 pixels have the text colour.
  for (int y = fileitem->y + 8; y < barbottom; y++) {
    int n = 0;
    for (int x = fileitem->x; x < fileitem->x + 6; x++) n += harness::ScreenPixel(x, y) == RGB(0, 0, 0);
    if (n >= 5) ul = y;
  }
  EXPECT_GT(ul, 0);
  if (ul) {
    // Twelve pixels to the right is under "ile", where the underline must have ended.
    EXPECT_NE(harness::ScreenPixel(fileitem->x + 12, ul), RGB(0, 0, 0));
  }
  // The client area's own runs leave the frame out.
  EXPECT_TRUE(harness::Runs(h).empty());
  // A window above hides the runs under it.
  Frame(90, 40, 400, 300);
  for (const auto &r : harness::ScreenRuns()) EXPECT_NE(r.text, "File");
  // Now the covering window's caption, which takes up rows 44 to 62. The next check reads its left
  // border, 2 pixels in.
  EXPECT_EQ(harness::ScreenPixel(250, 50 + 4 + 5), activecap);
  EXPECT_EQ(harness::ScreenPixel(92, 200), RGB(192, 192, 192));
}

TEST_F(Wm, InactiveCaptionFollowsActivation) {
  HWND a = Frame(0, 0, 300, 200), b = Frame(400, 0, 300, 200);
  harness::Pump();
  // The window created last took the activation, so the first one shows the inactive colour.
  EXPECT_EQ(harness::ScreenPixel(150, 10), inactivecap);
  EXPECT_EQ(harness::ScreenPixel(550, 10), activecap);
  // A click on the first window's client area activates it.
  harness::ClickAt(150, 100);
  harness::Pump();
  EXPECT_EQ(GetActiveWindow(), a);
  EXPECT_EQ(harness::ScreenPixel(150, 10), activecap);
  EXPECT_EQ(harness::ScreenPixel(550, 10), inactivecap);
  (void)b;
}

TEST_F(Wm, PointsHitThePartsOfTheFrame) {
  HMENU bar = CreateMenu();
  AppendMenu(bar, MF_STRING, 1, "&Item");
  HWND h = Frame(100, 100, 300, 200, bar, WS_OVERLAPPEDWINDOW | WS_VSCROLL | WS_HSCROLL);
  // The window covers 100 to 399 across and 100 to 299 down. (101, 200) is one pixel inside the
  // left edge and sizes, while (99, 200) is one pixel outside and hits nothing. (388, 288), the
  // square between the two scroll bars, answers as the bottom-right sizing corner.
  struct Case {
    int x, y;
    LRESULT hit;
  } cases[] = {
      {200, 200, HTCLIENT},      {250, 110, HTCAPTION},     {107, 110, HTSYSMENU},   {390, 110, HTCLOSE},
      {372, 110, HTMAXBUTTON},   {356, 110, HTMINBUTTON},   {200, 130, HTMENU},      {101, 200, HTLEFT},
      {398, 200, HTRIGHT},       {250, 101, HTTOP},         {250, 298, HTBOTTOM},    {101, 101, HTTOPLEFT},
      {398, 298, HTBOTTOMRIGHT}, {101, 298, HTBOTTOMLEFT},  {398, 101, HTTOPRIGHT},  {388, 200, HTVSCROLL},
      {200, 288, HTHSCROLL},     {388, 288, HTBOTTOMRIGHT}, {99, 200, HTNOWHERE},
  };
  for (const Case &c : cases)
    EXPECT_EQ(SendMessage(h, WM_NCHITTEST, 0, MAKELPARAM(c.x, c.y)), c.hit) << c.x << "," << c.y;
  // A dialog frame has no sizing borders.
  HWND d = Frame(500, 100, 200, 100, nullptr, WS_POPUP | WS_CAPTION | WS_SYSMENU);
  // The style has a caption but no WS_THICKFRAME, so the same one-pixel distance from the edge
  // gives a plain border.
  EXPECT_EQ(SendMessage(d, WM_NCHITTEST, 0, MAKELPARAM(501, 150)), HTBORDER);
}

TEST_F(Wm, DraggingTheCaptionMovesTheWindow) {
  HWND h = Frame(100, 100, 300, 200);
  log.clear();
  // Grabbed in the caption and dragged 10 pixels each way, which takes the corner from (100, 100)
  // to (110, 110).
  harness::DragAt(250, 110, 260, 120);
  harness::Pump();
  RECT r = Rect(h);
  EXPECT_EQ(r.left, 110);
  EXPECT_EQ(r.top, 110);
  ASSERT_FALSE(log.empty());
  // Painting and capture messages may fall anywhere between the others. They are dropped so that
  // the order of the rest can be checked.
  std::vector<std::string> kept;
  for (const auto &l : log)
    if (l != "ncpaint" && l != "erasebkgnd" && l != "paint" && l != "capturechanged") kept.push_back(l);
  ASSERT_GE(kept.size(), 4u);
  // The press asks about activation first, then becomes a system command, and that command's
  // handling runs the move loop.
  EXPECT_EQ(kept[0], "mouseactivate");
  EXPECT_EQ(kept[1], "syscommand " + std::to_string(SC_MOVE));
  EXPECT_EQ(kept[2], "entersizemove");
  EXPECT_EQ(kept.back(), "exitsizemove");
  EXPECT_NE(std::find(kept.begin(), kept.end(), "moving"), kept.end());
  EXPECT_NE(std::find(kept.begin(), kept.end(), "move"), kept.end());
  // The picture follows.
  harness::Pump();
  // With the window at (110, 110) this is row 2 of the top border, while (250, 120) is row 10 and
  // lies in the caption.
  EXPECT_EQ(harness::ScreenPixel(115, 112), RGB(192, 192, 192));
  EXPECT_EQ(harness::ScreenPixel(250, 120), activecap);
}

TEST_F(Wm, SizingKeepsTheTrackingLimitsAndEscapePutsTheWindowBack) {
  HWND h = Frame(100, 100, 300, 200);
  // The corner travels 302 pixels across and 22 down. The width would be 602 and stops at 500, and
  // the height becomes 222, within its limit.
  harness::DragAt(398, 298, 700, 320);   // the bottom-right corner, far out
  harness::Pump();
  RECT r = Rect(h);
  EXPECT_EQ(r.right - r.left, 500);
  EXPECT_EQ(r.bottom - r.top, 222);
  // The left edge travels 399 pixels to the right, which would leave 101. The width stops at 150,
  // and the right edge must stay at 600 and not be pushed along.
  harness::DragAt(101, 200, 500, 200);   // the left edge, past the smallest width
  harness::Pump();
  r = Rect(h);
  EXPECT_EQ(r.right - r.left, 150);
  EXPECT_EQ(r.right, 600);
  // From the keyboard: SC_MOVE, arrows, then Escape.
  RECT before = Rect(h);
  // The keys go into the queue before the command, because SendMessage doesn't return until the
  // move loop has ended on Escape or Return.
  harness::KeyDown(VK_RIGHT);
  harness::KeyDown(VK_DOWN);
  harness::KeyDown(VK_ESCAPE);
  SendMessage(h, WM_SYSCOMMAND, SC_MOVE, 0);
  r = Rect(h);
  EXPECT_TRUE(EqualRect(&before, &r));
  harness::KeyDown(VK_RIGHT);
  harness::KeyDown(VK_RETURN);
  SendMessage(h, WM_SYSCOMMAND, SC_MOVE, 0);
  // One arrow press moves the window by 8 pixels, and Return keeps the move where Escape undid it.
  EXPECT_EQ(Rect(h).left, before.left + 8);
  // A window created larger than its limit gets the limit.
  HWND big = Frame(0, 0, 900, 700);
  r = Rect(big);
  EXPECT_EQ(r.right - r.left, 500);
  EXPECT_EQ(r.bottom - r.top, 400);
}

// A window that sets only some limits and passes the message on, as the
// platform's own example does: what it set holds, the rest keeps the defaults.
POINT setmin{}, setmax{};
LRESULT CALLBACK LimitsProc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
  if (msg == WM_GETMINMAXINFO) {
    MINMAXINFO *mi = (MINMAXINFO *)lp;
    // The record arrives filled with defaults, and a zero x leaves them alone. The x alone
    // decides, so a pair with a zero x and some other y would be ignored.
    if (setmin.x) mi->ptMinTrackSize = setmin;
    if (setmax.x) mi->ptMaxTrackSize = setmax;
  }
  return DefWindowProc(h, msg, wp, lp);
}

TEST_F(Wm, TrackingLimitsAreTheWindowsOwnBothWaysAndBindProgramMovesToo) {
  WNDCLASS wc{};
  wc.lpfnWndProc = LimitsProc;
  wc.lpszClassName = "WmLimits";
  wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
  ASSERT_TRUE(RegisterClass(&wc));
  EXPECT_EQ(GetSystemMetrics(SM_CXMINTRACK), 112);
  // With the 19-pixel caption and two 4-pixel borders, 27 is a frame with no client height left.
  EXPECT_EQ(GetSystemMetrics(SM_CYMINTRACK), 27);
  struct Case {
    const char *what;
    POINT min, max;
    // The first three are reached by dragging. With the left edge at 100 and the right edge
    // dropped at pixel 1000, the width is 901, short of the default maximum. The last is what a
    // request for 2000 is cut to, 1032 by default, or 1024 and a border on each side.
    int narrow, low, wide, widest;   // dragged in and out, set by the program
  } cases[] = {
      {"defaults", {}, {}, 112, 27, 901, 1032},
      {"a smaller minimum", {40, 30}, {}, 40, 30, 901, 1032},
      {"a larger minimum and a maximum", {200, 80}, {350, 260}, 200, 80, 350, 350},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    // Set before the window is created, since the limits are already asked for during creation.
    setmin = c.min;
    setmax = c.max;
    HWND h = CreateWindow("WmLimits", "Limits", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 100, 100, 300, 200, nullptr, nullptr,
                          nullptr, nullptr);
    harness::Pump();
    // The right edge dragged far left, then the bottom edge far up.
    harness::DragAt(398, 200, 0, 200);
    harness::Pump();
    RECT r = Rect(h);
    // The middle of the bottom edge keeps the grab away from the corners, which would change the
    // width as well.
    harness::DragAt((r.left + r.right) / 2, r.bottom - 2, (r.left + r.right) / 2, 0);
    harness::Pump();
    r = Rect(h);
    EXPECT_EQ(r.right - r.left, c.narrow);
    EXPECT_EQ(r.bottom - r.top, c.low);
    // The distance is the same for any starting width: from 112 wide the right edge moves from 211
    // to 1000, and 112 + 789 = 901.
    harness::DragAt(r.right - 1, r.bottom - 1, 1000, r.bottom - 1);   // the bottom-right corner
    harness::Pump();
    EXPECT_EQ(Rect(h).right - Rect(h).left, c.wide);
    // The program's own moves keep to the same limits.
    MoveWindow(h, 50, 50, 5, 5, TRUE);
    r = Rect(h);
    EXPECT_EQ(r.right - r.left, c.narrow);
    EXPECT_EQ(r.bottom - r.top, c.low);
    SetWindowPos(h, nullptr, 0, 0, 2000, 100, SWP_NOMOVE | SWP_NOZORDER);
    EXPECT_EQ(Rect(h).right - Rect(h).left, c.widest);
    // Minimised, the window is as small as the minimised state makes it.
    ShowWindow(h, SW_MINIMIZE);
    // In the third case the minimum height is 80 while this comes to 27, so the tracking limits
    // must not hold a minimised window up.
    EXPECT_EQ(Rect(h).bottom - Rect(h).top, GetSystemMetrics(SM_CYCAPTION) + 2 * GetSystemMetrics(SM_CYFRAME));
    DestroyWindow(h);
    HWND small = CreateWindow("WmLimits", "Small", WS_OVERLAPPEDWINDOW, 0, 0, 20, 10, nullptr, nullptr, nullptr, nullptr);
    // Limits bind at creation too, even for a window that isn't shown: 20 by 10 is raised to the
    // minimum.
    EXPECT_EQ(Rect(small).right - Rect(small).left, c.narrow);
    EXPECT_EQ(Rect(small).bottom - Rect(small).top, c.low);
    DestroyWindow(small);
  }
  // A sizing frame without a caption closes in to its borders.
  setmin = setmax = POINT{};
  HWND bare = CreateWindow("WmLimits", "", WS_POPUP | WS_THICKFRAME | WS_VISIBLE, 100, 100, 30, 20, nullptr, nullptr,
                           nullptr, nullptr);
  // Without a caption 30 pixels is wide enough, although the default minimum for a captioned
  // window is 112.
  EXPECT_EQ(Rect(bare).right - Rect(bare).left, 30);
  harness::Pump();
  harness::DragAt(128, 110, 0, 110);
  harness::Pump();
  EXPECT_EQ(Rect(bare).right - Rect(bare).left, 2 * GetSystemMetrics(SM_CXFRAME));
  DestroyWindow(bare);
  // A popup without a sizing frame, and a child, take any size.
  HWND pop = CreateWindow("WmLimits", "", WS_POPUP, 0, 0, 20, 10, nullptr, nullptr, nullptr, nullptr);
  HWND kid = CreateWindow("WmLimits", "", WS_CHILD, 0, 0, 20, 10, pop, nullptr, nullptr, nullptr);
  // Neither is held to the limits, neither when created 20 wide nor when moved down to 5.
  for (HWND w : {pop, kid}) {
    EXPECT_EQ(Rect(w).right - Rect(w).left, 20);
    MoveWindow(w, 0, 0, 5, 4, FALSE);
    EXPECT_EQ(Rect(w).right - Rect(w).left, 5);
  }
  // A caller's own empty record gets the defaults; one it filled stays.
  HWND framed = CreateWindow("WmLimits", "", WS_OVERLAPPEDWINDOW, 0, 0, 300, 200, nullptr, nullptr, nullptr, nullptr);
  MINMAXINFO mi{};
  // Called directly, so LimitsProc has no part in the answer and the fields show what the default
  // handler itself fills in.
  DefWindowProc(framed, WM_GETMINMAXINFO, 0, (LPARAM)&mi);
  EXPECT_EQ(mi.ptMinTrackSize.x, 112);
  EXPECT_EQ(mi.ptMaxTrackSize.x, GetSystemMetrics(SM_CXMAXTRACK));
  mi.ptMinTrackSize = POINT{7, 8};
  DefWindowProc(framed, WM_GETMINMAXINFO, 0, (LPARAM)&mi);
  EXPECT_EQ(mi.ptMinTrackSize.x, 7);
}

TEST_F(Wm, CaptionBoxesActWhenLetGoOnThem) {
  HWND h = Frame(100, 100, 300, 200);
  // Pressed on the close box and let go elsewhere: nothing.
  harness::DragAt(390, 110, 250, 200);
  harness::Pump();
  EXPECT_TRUE(IsWindow(h));
  // The maximise box: the window covers the screen with only its borders outside.
  harness::ClickAt(372, 110);
  harness::Pump();
  EXPECT_TRUE(IsZoomed(h));
  RECT r = Rect(h);
  // The 1024 by 768 screen grown by the 4-pixel border on each side: -4 to 1028 across and -4 to
  // 772 down.
  EXPECT_EQ(r.left, -4);
  EXPECT_EQ(r.top, -4);
  EXPECT_EQ(r.right, 1028);
  EXPECT_EQ(r.bottom, 772);
  EXPECT_EQ(harness::ScreenPixel(500, 5), activecap);
  // A double click on the caption restores it.
  harness::ClickAt(500, 5, 0, true);
  harness::Pump();
  EXPECT_FALSE(IsZoomed(h));
  EXPECT_EQ(Rect(h).left, 100);
  // The minimise box leaves only its caption, at the bottom left of the
  // screen, whose restore box brings it back; so does a double click on
  // that caption.
  for (bool box : {true, false}) {
    harness::ClickAt(356, 110);
    harness::Pump();
    EXPECT_TRUE(IsIconic(h));
    EXPECT_EQ(harness::ScreenPixel(250, 110), teal);
    r = Rect(h);
    EXPECT_EQ(r.left, 0);
    EXPECT_EQ(r.bottom, 768);
    COLORREF caption = harness::ScreenPixel(90, r.top + 10);
    // Whether the minimised window stays active is left open, so either caption colour will do.
    EXPECT_TRUE(caption == activecap || caption == inactivecap) << std::hex << caption;
    // The minimise box at 356 was 44 pixels from the right edge at 400, and the restore box takes
    // the same place on the minimised caption.
    harness::ClickAt(box ? r.right - 44 : 90, r.top + 10, 0, !box);
    harness::Pump();
    EXPECT_FALSE(IsIconic(h)) << box;
    EXPECT_EQ(Rect(h).left, 100);
    EXPECT_EQ(Rect(h).bottom, 300);
    // The rectangle still holds the minimised position, so this looks at the spot the small
    // caption has left.
    EXPECT_EQ(harness::ScreenPixel(90, r.top + 10), teal);
  }
  // The close box closes.
  HWND g = Frame(100, 100, 300, 200);
  harness::ClickAt(390, 110);
  harness::Pump();
  EXPECT_FALSE(IsWindow(g));
}

TEST_F(Wm, WindowDestroyedInsideItsMoveLoopEndsTheLoop) {
  HWND h = Frame(100, 100, 300, 200);
  harness::MouseMoveAt(250, 110);
  // The drag is spelled out in separate steps so that the callback destroying the window can be
  // placed between press and release.
  harness::ButtonAt(250, 110, 0, true);
  harness::MouseMoveAt(255, 115);
  harness::WhenIdle([&] { DestroyWindow(h); });
  harness::MouseMoveAt(260, 120);
  harness::ButtonAt(260, 120, 0, false);
  harness::Pump();
  EXPECT_FALSE(IsWindow(h));
  // The move loop holds the capture, and it must not be left with a window that no longer exists.
  EXPECT_EQ(GetCapture(), nullptr);
}

TEST_F(Wm, PaintsComeInThePlatformsOrder) {
  HWND h = Frame(10, 10, 200, 100);
  log.clear();
  // RDW_UPDATENOW does all the work inside the call, so the three messages are there without a
  // pump.
  RedrawWindow(h, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_UPDATENOW);
  EXPECT_EQ(log, (std::vector<std::string>{"ncpaint", "erasebkgnd", "paint"}));
  log.clear();
  // Without RDW_ERASE the background isn't erased. Without RDW_UPDATENOW the work waits for the
  // pump.
  RedrawWindow(h, nullptr, nullptr, RDW_FRAME | RDW_INVALIDATE);
  harness::Pump();
  EXPECT_EQ(log, (std::vector<std::string>{"ncpaint", "paint"}));
}

TEST_F(Wm, OnlyWhatWasDrawnIsComposedAgain) {
  HWND h = Frame(10, 10, 400, 300);
  // Reading the list of changes also empties it, so this call throws away what creating the window
  // caused.
  harness::ScreenChanges();
  // Repainting a strip composes that strip alone.
  RECT strip{0, 20, 100, 35};
  HDC dc = GetDC(h);
  // Black is put down outside any paint so that the later repaint has something to remove. The
  // change it causes is thrown away too.
  FillRect(dc, &strip, (HBRUSH)GetStockObject(BLACK_BRUSH));
  ReleaseDC(h, dc);
  harness::ScreenChanges();
  InvalidateRect(h, &strip, TRUE);
  UpdateWindow(h);
  std::vector<RECT> changed = harness::ScreenChanges();
  ASSERT_EQ(changed.size(), 1u);
  POINT o{0, 0};
  ClientToScreen(h, &o);
  // The strip moved by the client origin. With that origin at (14, 33) the changed area is 14 to
  // 114 across and 53 to 68 down.
  EXPECT_EQ(changed[0].left, o.x);
  EXPECT_EQ(changed[0].top, o.y + 20);
  EXPECT_EQ(changed[0].right, o.x + 100);
  EXPECT_EQ(changed[0].bottom, o.y + 35);
  // White shows that the repaint erased the black with the class's brush.
  EXPECT_EQ(harness::ScreenPixel(o.x + 5, o.y + 25), RGB(255, 255, 255));
  EXPECT_TRUE(harness::ScreenChanges().empty());
}

TEST_F(Wm, ScreenSizeComesFromTqScreen) {
  struct Case {
    const char *value;
    int w, h;
    bool complaint;
  } cases[] = {{"800x600", 800, 600, false}, {"320x240", 320, 240, false}, {"8192x8192", 8192, 8192, false},
               {"319x240", 1024, 768, true}, {"800x", 1024, 768, true},     {"800x600x", 1024, 768, true},
               {"9000x600", 1024, 768, true}};
  // The table brackets what is accepted. 320 by 240 and 8192 by 8192 pass, while a width of 319 or
  // 9000, a missing height or trailing text falls back to 1024 by 768 with a complaint.
  for (const Case &c : cases) {
    setenv("TQ_SCREEN", c.value, 1);
    testing::internal::CaptureStderr();
    // Comes after the variable is set, because the reset makes the screen take its size anew, and
    // inside the capture so that the complaint is caught.
    harness::Reset();
    EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), c.w) << c.value;
    EXPECT_EQ(GetSystemMetrics(SM_CYSCREEN), c.h) << c.value;
    EXPECT_EQ(GetDeviceCaps(GetDC(nullptr), HORZRES), c.w);
    GetSystemMetrics(SM_CXSCREEN);
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(err.find("TQ_SCREEN") != std::string::npos, c.complaint) << c.value << ": " << err;
    // First and last occurrence are the same when the name appears once, and also when it doesn't
    // appear, since both searches then give npos. The repeated query above would show up as a
    // second mention.
    EXPECT_EQ(err.find("TQ_SCREEN"), err.rfind("TQ_SCREEN")) << "reported once";
  }
  unsetenv("TQ_SCREEN");
  // The variable is gone before this reset, so later tests start from the default size again.
  harness::Reset();
  EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), 1024);
}

}  // namespace

// ------------------------------------------------------------- menus
namespace {

std::vector<std::string> mlog;

// Logs and then always passes on, because the default handler is what turns keys and clicks into
// menu loops. Swallowing WM_SYSCOMMAND here would keep the menus from opening.
LRESULT CALLBACK MenuProc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
  switch (msg) {
  case WM_COMMAND: mlog.push_back("command " + std::to_string(LOWORD(wp))); break;
  case WM_SYSCOMMAND: mlog.push_back("syscommand " + std::to_string(wp & 0xFFF0)); break;
  // The low word is the popup's position in the menu above it, so 0 stands for File on this bar.
  case WM_INITMENUPOPUP: mlog.push_back("initmenupopup " + std::to_string(LOWORD(lp))); break;
  case WM_MENUSELECT:
    // Flags of 0xFFFF announce that the menu has closed, and the low word is then no item.
    mlog.push_back(HIWORD(wp) == 0xFFFF ? "menuselect end" : "menuselect " + std::to_string(LOWORD(wp)));
    break;
  // The parameter is 1 for a menu from TrackPopupMenu and 0 for one opened from the bar.
  case WM_ENTERMENULOOP: mlog.push_back("entermenuloop " + std::to_string(wp)); break;
  case WM_EXITMENULOOP: mlog.push_back("exitmenuloop"); break;
  case WM_MENUCHAR: mlog.push_back("menuchar " + std::string(1, (char)LOWORD(wp))); break;
  }
  return DefWindowProc(h, msg, wp, lp);
}

class WmMenu : public ::testing::Test {
 protected:
  HWND frame = nullptr;
  HMENU bar = nullptr, file = nullptr, edit = nullptr;
  void SetUp() override {
    harness::Reset();
    mlog.clear();
    WNDCLASS wc{};
    wc.lpfnWndProc = MenuProc;
    wc.lpszClassName = "WmMenu";
    wc.hbrBackground = (HBRUSH)(COLOR_WINDOW + 1);
    ASSERT_TRUE(RegisterClass(&wc));
    bar = CreateMenu();
    file = CreatePopupMenu();
    edit = CreatePopupMenu();
    AppendMenu(file, MF_STRING, 101, "&Open");
    AppendMenu(file, MF_STRING | MF_GRAYED, 102, "&Greyed");
    AppendMenu(file, MF_SEPARATOR, 0, nullptr);
    AppendMenu(file, MF_STRING, 109, "E&xit\tAlt+F4");
    AppendMenu(edit, MF_STRING, 201, "&Copy");
    // Shares its access key with Copy on purpose: one test steps between the two by letter.
    AppendMenu(edit, MF_STRING, 202, "&Cut");
    AppendMenu(bar, MF_POPUP, (UINT_PTR)file, "&File");
    AppendMenu(bar, MF_POPUP, (UINT_PTR)edit, "&Edit");
    frame = CreateWindow("WmMenu", "Menus", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 50, 50, 400, 300, nullptr, bar, nullptr,
                         nullptr);
    harness::Pump();
    // Creation messages are dropped, so the log starts with what the test does.
    mlog.clear();
  }
  void TearDown() override { harness::Reset(); }
  bool Has(const std::string &line) { return std::find(mlog.begin(), mlog.end(), line) != mlog.end(); }
  // An absent line gives the size of the log, which is beyond every real position. A check that
  // one line comes before another, present one therefore also proves that the first is there.
  size_t At(const std::string &line) { return std::find(mlog.begin(), mlog.end(), line) - mlog.begin(); }
  static HWND Popup() {
    // "#32768" is the system's window class for popup menus. A hidden window of it counts as no
    // popup.
    HWND p = harness::FindOne("#32768");
    return p && IsWindowVisible(p) ? p : nullptr;
  }
};

TEST_F(WmMenu, AltThenALetterThenReturnChoosesTheItem) {
  bool seen = false;
  RECT place{};
  // Alt on its own moves to the bar, and the letter then opens the item with that access key.
  harness::Key(VK_MENU);
  harness::Key('F');
  // The popup exists just while the loop runs, so its position is taken from inside. Return is
  // queued here too, once the popup has been seen.
  harness::WhenIdle([&] {
    HWND p = Popup();
    seen = p != nullptr;
    if (p) GetWindowRect(p, &place);
    harness::Key(VK_RETURN);
  });
  harness::Pump();
  EXPECT_TRUE(seen);
  ASSERT_TRUE(Has("command 101"));
  EXPECT_LT(At("initmenupopup 0"), At("command 101"));
  EXPECT_LT(At("menuselect 101"), At("command 101"));
  // The loop is over before the command arrives, so a handler may open a window or another menu
  // without being inside the first one.
  EXPECT_LT(At("exitmenuloop"), At("command 101"));
  EXPECT_LT(At("entermenuloop 0"), At("initmenupopup 0"));
  // Below the "File" item of the bar.
  RECT item;
  // The item's rectangle is in screen coordinates, as is the popup's, so the two can be compared
  // directly.
  ASSERT_TRUE(GetMenuItemRect(frame, bar, 0, &item));
  EXPECT_EQ(place.left, item.left);
  EXPECT_EQ(place.top, item.bottom);
  EXPECT_EQ(Popup(), nullptr);
  EXPECT_EQ(GetMenuState(bar, 0, MF_BYPOSITION) & MF_HILITE, 0u);
}

TEST_F(WmMenu, KeysMoveAlongTheBarAndCloseLevelByLevel) {
  // F10, Right, Down: the second popup with its first item; Down moves on.
  harness::Key(VK_F10);
  harness::Key(VK_RIGHT);
  harness::Key(VK_DOWN);
  harness::Key(VK_DOWN);
  harness::Key(VK_RETURN);
  harness::Pump();
  EXPECT_TRUE(Has("command 202"));
  // Escape twice leaves without a choice; a letter that matches nothing asks the owner.
  mlog.clear();
  harness::Key(VK_F10);
  harness::Key(VK_DOWN);
  // The first Escape closes the popup but stays on the bar. Q then matches neither File nor Edit,
  // and the last Escape leaves the bar.
  harness::Key(VK_ESCAPE);
  harness::Key('Q');
  harness::Key(VK_ESCAPE);
  harness::Pump();
  EXPECT_TRUE(Has("menuchar q"));
  EXPECT_TRUE(Has("exitmenuloop"));
  // Tests for "command" at the very start of the line, so a "syscommand" entry doesn't count as a
  // choice.
  for (const auto &l : mlog) EXPECT_NE(l.rfind("command", 0), 0u) << l;
  // Two items share 'c': the letter moves from the first to the next, Return chooses.
  mlog.clear();
  harness::Key(VK_F10);
  // Opens Edit with Copy already selected, so C goes on to Cut.
  harness::Key('E');
  harness::Key('C');
  harness::Key(VK_RETURN);
  harness::Pump();
  EXPECT_TRUE(Has("command 202"));
}

TEST_F(WmMenu, MouseOpensTheBarItemAndChooses) {
  RECT item;
  ASSERT_TRUE(GetMenuItemRect(frame, bar, 0, &item));
  harness::ClickAt((item.left + item.right) / 2, (item.top + item.bottom) / 2);
  // The popup's items start 3 pixels down, 19 each: Open, Greyed.
  int x = item.left + 30, y = item.bottom + 3;
  harness::ClickAt(x, y + 19 + 9);   // greyed: nothing chosen
  harness::Pump();
  EXPECT_FALSE(Has("command 102"));
  EXPECT_EQ(Popup(), nullptr);
  mlog.clear();
  harness::ClickAt((item.left + item.right) / 2, (item.top + item.bottom) / 2);
  harness::ClickAt(x, y + 9);
  harness::Pump();
  EXPECT_TRUE(Has("command 101"));
  // A click outside closes the menu and reaches nothing.
  mlog.clear();
  harness::ClickAt((item.left + item.right) / 2, (item.top + item.bottom) / 2);
  // In the frame's client area and away from the popup.
  harness::ClickAt(300, 250);
  harness::Pump();
  EXPECT_TRUE(Has("exitmenuloop"));
  EXPECT_EQ(Popup(), nullptr);
}

TEST_F(WmMenu, TrackPopupMenuRunsTheSameLoop) {
  RECT place{};
  // Queued beforehand, as TrackPopupMenu runs its own loop and doesn't return until the menu is
  // closed. Two Downs reach the second item.
  harness::Key(VK_DOWN);
  harness::Key(VK_DOWN);
  harness::WhenIdle([&] {
    if (HWND p = Popup()) GetWindowRect(p, &place);
    harness::Key(VK_RETURN);
  });
  testing::internal::CaptureStderr();
  UINT got = TrackPopupMenu(edit, TPM_RETURNCMD, 1000, 100, 0, frame, nullptr);
  testing::internal::GetCapturedStderr();
  EXPECT_EQ(got, 202u);
  EXPECT_EQ(mlog.front(), "entermenuloop 1");
  // Kept on the screen at the right edge.
  EXPECT_EQ(place.right, 1024);
  EXPECT_EQ(place.top, 100);
  harness::Pump();
  // TPM_RETURNCMD hands the id to the caller in place of a message, and the pump shows that none
  // was posted.
  EXPECT_FALSE(Has("command 202"));
  // Without TPM_RETURNCMD the command is posted; dismissed answers 0.
  harness::Key(VK_DOWN);
  harness::Key(VK_RETURN);
  testing::internal::CaptureStderr();
  EXPECT_TRUE(TrackPopupMenu(edit, TPM_RIGHTALIGN, 300, 200, 0, frame, nullptr));
  // No keys are left for this second call, and it still has to come back, with nothing chosen.
  EXPECT_EQ(TrackPopupMenu(edit, 0, 300, 200, 0, frame, nullptr), FALSE);
  testing::internal::GetCapturedStderr();
  harness::Pump();
  EXPECT_TRUE(Has("command 201"));
  // An idle function may answer the open popup, as a user would.
  bool shown = false;
  harness::WhenIdle([&] {
    shown = Popup() != nullptr;
    harness::ChoosePopup(202);
  });
  testing::internal::CaptureStderr();
  EXPECT_EQ(TrackPopupMenu(edit, TPM_RETURNCMD, 300, 200, 0, frame, nullptr), 202);
  testing::internal::GetCapturedStderr();
  EXPECT_TRUE(shown);
  EXPECT_EQ(Popup(), nullptr);
}

TEST_F(WmMenu, OwnerDestroyedInsideItsMenuLoop) {
  harness::Key(VK_MENU);
  harness::Key('F');
  // The popup and the capture belong to a loop whose owner disappears here. The loop has to
  // notice, close the popup and give the capture back.
  harness::WhenIdle([&] { DestroyWindow(frame); });
  harness::Pump();
  EXPECT_FALSE(IsWindow(frame));
  EXPECT_EQ(Popup(), nullptr);
  EXPECT_EQ(GetCapture(), nullptr);
}

TEST_F(Wm, MenuBarWrapsIntoRowsAndRightJustifiedItemsEndAtTheRight) {
  HMENU bar = CreateMenu();
  for (const char *t : {"&File", "&Edit", "&View", "&Search", "&Project", "&Window"})
    AppendMenu(bar, MF_STRING, 100, t);
  AppendMenu(bar, MF_STRING | MF_RIGHTJUSTIFY, 901, "&Help");
  HWND wide = Frame(0, 0, 600, 200, bar);
  RECT c, help;
  GetClientRect(wide, &c);
  // The client height with a single menu row, the base for the comparison after wrapping.
  int oneRow = c.bottom;
  ASSERT_TRUE(GetMenuItemRect(wide, bar, 6, &help));
  RECT w;
  GetWindowRect(wide, &w);
  // The bar ends inside the 4-pixel frame, and a right-justified item reaches exactly that far.
  EXPECT_EQ(help.right, w.right - 4) << "Help ends at the bar's right end";
  RECT view;
  GetMenuItemRect(wide, bar, 2, &view);
  EXPECT_EQ(help.top, view.top);
  EXPECT_GT(help.left, view.right + 100);
  // Too narrow for one row: the bar wraps and the client area shrinks by a
  // menu row for each row added.
  SetWindowPos(wide, nullptr, 0, 0, 200, 200, SWP_NOZORDER | SWP_NOMOVE);
  harness::Pump();
  GetClientRect(wide, &c);
  RECT first, last;
  GetMenuItemRect(wide, bar, 0, &first);
  GetMenuItemRect(wide, bar, 6, &last);
  // Counts rows by the distance between the tops of the first and last items: a Help item one menu
  // height lower gives 1 + 1 = 2.
  int rows = (last.top - first.top) / GetSystemMetrics(SM_CYMENU) + 1;
  EXPECT_GE(rows, 2);
  EXPECT_EQ(c.bottom, oneRow - (rows - 1) * GetSystemMetrics(SM_CYMENU));
  POINT onlast{(last.left + last.right) / 2, (last.top + last.bottom) / 2};
  // Hit testing must follow the wrapped layout too: the middle of Help's new rectangle answers
  // index 6.
  EXPECT_EQ(MenuItemFromPoint(wide, bar, onlast), 6);
  bool seen = false;
  for (const auto &r : harness::ScreenRuns())
    if (r.text == "Help") seen = r.y >= last.top && r.y < last.bottom;
  EXPECT_TRUE(seen) << "Help drawn on the last row";
}

TEST_F(Wm, CursorsFollowWhatThePointerIsOver) {
  HWND h = Frame(100, 100, 300, 200);
  struct {
    int x, y;
    LPCSTR cursor;
  } cases[] = {
      {250, 101, IDC_SIZENS},   {101, 200, IDC_SIZEWE},   {398, 200, IDC_SIZEWE},  {101, 101, IDC_SIZENWSE},
      {398, 298, IDC_SIZENWSE}, {398, 101, IDC_SIZENESW}, {101, 298, IDC_SIZENESW}, {250, 110, IDC_ARROW},
      {250, 200, IDC_ARROW},
  };
  for (const auto &c : cases) {
    // Cleared for each point, so a cursor left from the previous one can't pass for the current
    // one.
    harness::ClearRecords();
    harness::MouseMoveAt(c.x, c.y);
    harness::Pump();
    ASSERT_FALSE(harness::Cursors().empty()) << c.x << "," << c.y;
    EXPECT_EQ(harness::Cursors().back(), LoadCursor(nullptr, c.cursor)) << c.x << "," << c.y;
  }
  // Over a child, the child's class cursor, not its parent's.
  WNDCLASS kc{};
  kc.lpfnWndProc = DefWindowProc;
  kc.lpszClassName = "WmCross";
  kc.hCursor = LoadCursor(nullptr, IDC_CROSS);
  ASSERT_TRUE(RegisterClass(&kc));
  HWND kid = CreateWindow("WmCross", "", WS_CHILD | WS_VISIBLE, 10, 10, 100, 20, h, nullptr, nullptr, nullptr);
  harness::ClearRecords();
  // Frame, caption and 20 more each way is client point (20, 20), inside the child that spans 10
  // to 110 and 10 to 30.
  harness::MouseMoveAt(100 + 4 + 20, 100 + 4 + 19 + 20);
  harness::Pump();
  ASSERT_FALSE(harness::Cursors().empty());
  EXPECT_EQ(harness::Cursors().back(), LoadCursor(nullptr, IDC_CROSS));
  DestroyWindow(kid);
  // A window without a sizing border has none.
  HWND d = Frame(500, 100, 200, 100, nullptr, WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_BORDER);
  harness::ClearRecords();
  // The leftmost pixel column would be a sizing edge on a thick frame. Here it gives the arrow.
  harness::MouseMoveAt(500, 150);
  harness::Pump();
  ASSERT_FALSE(harness::Cursors().empty());
  EXPECT_EQ(harness::Cursors().back(), LoadCursor(nullptr, IDC_ARROW));
  (void)h;
  (void)d;
}

TEST_F(Wm, DisabledWindowsTakeNoMouseAndTheWheelGoesToTheFocus) {
  HWND a = Frame(100, 100, 300, 200), b = Frame(500, 100, 300, 200);
  SetFocus(b);
  EnableWindow(a, FALSE);
  harness::Pump();
  // Cleared after the setup, since activation and disabling cause messages of their own.
  log.clear();
  harness::ClearRecords();
  harness::ClickAt(250, 200);
  harness::Pump();
  EXPECT_EQ(harness::Beeps().size(), 1u) << "a press on a disabled window beeps";
  EXPECT_EQ(log, std::vector<std::string>{}) << "and reaches nothing";
  // The press doesn't activate the disabled window either.
  EXPECT_EQ(GetActiveWindow(), b);
  EnableWindow(a, TRUE);

  // Static because the replacement procedure is a lambda without captures and can't reach a local.
  // It outlives the test body, so it is cleared before use.
  static std::vector<std::pair<HWND, int>> wheels;
  wheels.clear();
  SetWindowLongPtr(b, GWLP_WNDPROC, (LONG_PTR)(WNDPROC)[](HWND h, UINT msg, WPARAM wp, LPARAM lp) -> LRESULT {
    if (msg == WM_MOUSEWHEEL) wheels.push_back({h, (short)HIWORD(wp)});
    return Proc(h, msg, wp, lp);
  });
  // The pointer is over the first window, enabled again by now, so it's the focus and not the
  // disabled state that sends the wheel to the second.
  harness::WheelAt(250, 200, -120);   // over the other window
  harness::Pump();
  EXPECT_EQ(wheels, (std::vector<std::pair<HWND, int>>{{b, -120}}));
}

TEST_F(Wm, AnotherWindowTakingTheCaptureEndsTheMoveLoop) {
  HWND h = Frame(100, 100, 300, 200), other = Frame(500, 100, 100, 100);
  harness::MouseMoveAt(250, 110);
  harness::ButtonAt(250, 110, 0, true);
  harness::MouseMoveAt(260, 120);
  // No release is ever queued. Losing the capture is what has to end the loop, and the move after
  // it must no longer drag the window.
  harness::WhenIdle([&] {
    SetCapture(other);
    harness::MouseMoveAt(300, 160);
  });
  harness::Pump();
  EXPECT_EQ(Rect(h).left, 110) << "moved as far as the mouse went before";
  auto at = std::find(log.begin(), log.end(), "capturechanged");
  ASSERT_NE(at, log.end());
  // The search starts at the capture message, so it proves that the loop ended after the loss and
  // not before.
  EXPECT_NE(std::find(at, log.end(), "exitsizemove"), log.end());
  // The ending loop must not release a capture that now belongs to someone else.
  EXPECT_EQ(GetCapture(), other);
  ReleaseCapture();
}

}  // namespace
