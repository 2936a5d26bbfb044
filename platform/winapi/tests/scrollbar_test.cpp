// Scroll bars: a window's own bars and SCROLLBAR controls, drawn and driven
// by the mouse and the keys; and the caret.
#include "gdi.h"
#include "harness.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace {

struct Scroll {
  UINT msg;
  int code, pos, trackpos;
  HWND from;
};
std::vector<Scroll> got;
bool follow = false;        // the program sets the position from each message
HWND destroyon = nullptr;   // destroyed at its first SB_THUMBTRACK

LRESULT CALLBACK ScrollProc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
  if (msg == WM_VSCROLL || msg == WM_HSCROLL) {
    HWND bar = lp ? (HWND)lp : h;
    int which = lp ? SB_CTL : msg == WM_VSCROLL ? SB_VERT : SB_HORZ;
    SCROLLINFO si{};
    si.cbSize = sizeof si;
    si.fMask = SIF_ALL;
    GetScrollInfo(bar, which, &si);
    got.push_back({msg, LOWORD(wp), (short)HIWORD(wp), si.nTrackPos, (HWND)lp});
    if (follow) {
      int pos = si.nPos;
      switch (LOWORD(wp)) {
      case SB_LINEDOWN: pos++; break;
      case SB_LINEUP: pos--; break;
      case SB_PAGEDOWN: pos += 10; break;
      case SB_PAGEUP: pos -= 10; break;
      case SB_THUMBTRACK: pos = (short)HIWORD(wp); break;
      }
      SetScrollPos(bar, which, pos, TRUE);
    }
    if (destroyon && LOWORD(wp) == SB_THUMBTRACK) DestroyWindow(destroyon);
    return 0;
  }
  return DefWindowProc(h, msg, wp, lp);
}

std::vector<int> codes() {
  std::vector<int> c;
  for (auto &s : got) c.push_back(s.code);
  return c;
}

// A pixel of a window's own picture (non-client parts included), window coordinates.
COLORREF windowpixel(HWND h, int x, int y) {
  std::lock_guard<wa::LayerMutex> g(wa::mx);
  wa::Surface *s = wa::windowsurface(h);
  if (!s || x < 0 || y < 0 || x >= s->w || y >= s->h) return CLR_INVALID;
  return wa::tocolorref(s->px[(size_t)y * s->w + x]);
}

class Bars : public ::testing::Test {
 protected:
  HWND top = nullptr;
  void SetUp() override {
    harness::Reset();
    got.clear();
    follow = false;
    destroyon = nullptr;
    WNDCLASS wc{};
    wc.lpfnWndProc = ScrollProc;
    wc.lpszClassName = "Scrolled";
    ASSERT_TRUE(RegisterClass(&wc));
    // At (100,100), 200x200, no border: the vertical bar covers screen
    // x 284..299; its arrows y 100..115 and 284..299, the track between.
    top = CreateWindow("Scrolled", "top", WS_POPUP | WS_VISIBLE | WS_VSCROLL, 100, 100, 200, 200, nullptr, nullptr,
                       nullptr, nullptr);
    SetScrollRange(top, SB_VERT, 0, 100, FALSE);
    harness::Pump();
  }
  void press(int x, int y) {
    wa::nctrackscrollbar(top, SB_VERT, POINT{x, y});
  }
};

TEST_F(Bars, AnArrowLinesAtOnceAndEveryPressEndsTheScroll) {
  harness::ButtonAt(292, 290, 0, false);
  press(292, 290);
  EXPECT_EQ(codes(), (std::vector<int>{SB_LINEDOWN, SB_ENDSCROLL}));
  EXPECT_EQ(got[0].msg, (UINT)WM_VSCROLL);
  EXPECT_EQ(got[0].from, nullptr);
  EXPECT_EQ(GetCapture(), nullptr);
  // The bar reports; the position is the program's to set.
  EXPECT_EQ(GetScrollPos(top, SB_VERT), 0);
}

TEST_F(Bars, AHeldArrowRepeatsAfterTheDelayWhileTheMouseStaysOnIt) {
  // Each idle moment of the loop sleeps: 420 ms, then 60 ms twice.
  for (int ms : {420, 60, 60}) harness::WhenIdle([ms] { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); });
  harness::WhenIdle([] { harness::ButtonAt(292, 105, 0, false); });
  press(292, 105);
  std::vector<int> c = codes();
  // At once, after 400 ms, then every 50 ms (a slow machine may add one).
  ASSERT_GE(c.size(), 5u);
  EXPECT_LE(c.size(), 7u);
  for (size_t i = 0; i + 1 < c.size(); i++) EXPECT_EQ(c[i], SB_LINEUP);
  EXPECT_EQ(c.back(), SB_ENDSCROLL);

  // Moved off the arrow, a held press repeats nothing.
  got.clear();
  harness::MouseMoveAt(250, 105);
  harness::WhenIdle([] { std::this_thread::sleep_for(std::chrono::milliseconds(420)); });
  harness::WhenIdle([] { harness::ButtonAt(250, 105, 0, false); });
  press(292, 105);
  EXPECT_EQ(codes(), (std::vector<int>{SB_LINEUP, SB_ENDSCROLL}));
}

TEST_F(Bars, DraggingTheThumbTracksThenSetsThePosition) {
  // The thumb (16 pixels without a page) lies at y 116..131 for position 0.
  // The loop starts from the press and takes the moves and the release.
  harness::DragAt(292, 124, 292, 200);
  wa::nctrackscrollbar(top, SB_VERT, POINT{292, 124});
  ASSERT_GE(got.size(), 4u);
  int last = 0;
  size_t n = got.size();
  for (size_t i = 0; i + 2 < n; i++) {
    EXPECT_EQ(got[i].code, SB_THUMBTRACK);
    EXPECT_GT(got[i].pos, last);
    EXPECT_EQ(got[i].trackpos, got[i].pos);   // SCROLLINFO's nTrackPos agrees
    last = got[i].pos;
  }
  EXPECT_EQ(got[n - 2].code, SB_THUMBPOSITION);
  EXPECT_EQ(got[n - 2].pos, last);
  EXPECT_EQ(got[n - 1].code, SB_ENDSCROLL);
  // 76 pixels down a track of 152 free pixels: half the range.
  EXPECT_EQ(last, 50);
  EXPECT_EQ(GetScrollPos(top, SB_VERT), 0);
}

TEST_F(Bars, TheTrackPagesUntilTheThumbReachesTheMouse) {
  follow = true;
  harness::WhenIdle([] { std::this_thread::sleep_for(std::chrono::milliseconds(420)); });
  for (int i = 0; i < 10; i++) harness::WhenIdle([] { std::this_thread::sleep_for(std::chrono::milliseconds(60)); });
  harness::WhenIdle([] { harness::ButtonAt(292, 200, 0, false); });
  press(292, 200);
  std::vector<int> c = codes();
  ASSERT_FALSE(c.empty());
  EXPECT_EQ(c.back(), SB_ENDSCROLL);
  c.pop_back();
  for (int k : c) EXPECT_EQ(k, SB_PAGEDOWN);
  // y 200 lies 84 pixels into the track: the thumb (16 pixels) covers it
  // from position 45 on, and paging stops there however long the press is held.
  EXPECT_EQ(GetScrollPos(top, SB_VERT), 50);
}

TEST_F(Bars, ADisabledBarOrArrowRefusesThePress) {
  EnableScrollBar(top, SB_VERT, ESB_DISABLE_DOWN);
  harness::ButtonAt(292, 290, 0, false);
  press(292, 290);
  EXPECT_TRUE(got.empty());
  EnableScrollBar(top, SB_VERT, ESB_ENABLE_BOTH);
  SetScrollRange(top, SB_VERT, 0, 0, FALSE);
  harness::ButtonAt(292, 105, 0, false);
  press(292, 105);
  EXPECT_TRUE(got.empty());
}

TEST_F(Bars, AWindowDestroyedWhileTrackingEndsTheLoop) {
  destroyon = top;
  harness::DragAt(292, 124, 292, 200);
  wa::nctrackscrollbar(top, SB_VERT, POINT{292, 124});
  EXPECT_FALSE(IsWindow(top));
  EXPECT_EQ(codes(), (std::vector<int>{SB_THUMBTRACK}));
  EXPECT_EQ(GetCapture(), nullptr);
  harness::Pump();
}

TEST_F(Bars, TheBarIsDrawnWithItsThumbSizedByThePage) {
  SCROLLINFO si{sizeof si, SIF_RANGE | SIF_PAGE | SIF_POS, 0, 99, 50, 0, 0};
  SetScrollInfo(top, SB_VERT, &si, TRUE);
  HDC dc = GetWindowDC(top);
  wa::ncdrawscrollbars(top, dc);
  ReleaseDC(top, dc);
  // Track 116..283 (168 pixels); half a page: a thumb of 84 from y 116.
  SCROLLBARINFO sbi{};
  sbi.cbSize = sizeof sbi;
  ASSERT_TRUE(GetScrollBarInfo(top, OBJID_VSCROLL, &sbi));
  EXPECT_EQ(sbi.rcScrollBar.left, 284);
  EXPECT_EQ(sbi.rcScrollBar.top, 100);
  EXPECT_EQ(sbi.rcScrollBar.bottom, 300);
  EXPECT_EQ(sbi.dxyLineButton, 16);
  EXPECT_EQ(sbi.xyThumbTop, 16);
  EXPECT_EQ(sbi.xyThumbBottom, 100);
  EXPECT_EQ(windowpixel(top, 190, 60), GetSysColor(COLOR_3DFACE));      // thumb
  EXPECT_EQ(windowpixel(top, 190, 150), GetSysColor(COLOR_SCROLLBAR));  // track below it
  EXPECT_EQ(windowpixel(top, 192, 8), GetSysColor(COLOR_BTNTEXT));      // the up arrow's glyph
  // Moved to its end: the track shows above the thumb.
  SetScrollPos(top, SB_VERT, 1000, TRUE);
  EXPECT_EQ(GetScrollPos(top, SB_VERT), 50);   // clamped: max - page + 1
  EXPECT_EQ(windowpixel(top, 190, 60), GetSysColor(COLOR_SCROLLBAR));
  EXPECT_EQ(windowpixel(top, 190, 150), GetSysColor(COLOR_3DFACE));

  // An empty range: no thumb, grey arrows, the bar unavailable.
  SetScrollRange(top, SB_VERT, 0, 0, TRUE);
  ShowScrollBar(top, SB_VERT, TRUE);
  harness::Pump();
  EXPECT_EQ(windowpixel(top, 190, 150), GetSysColor(COLOR_SCROLLBAR));
  EXPECT_EQ(windowpixel(top, 192, 8), GetSysColor(COLOR_GRAYTEXT));
  ASSERT_TRUE(GetScrollBarInfo(top, OBJID_VSCROLL, &sbi));
  EXPECT_TRUE(sbi.rgstate[0] & STATE_SYSTEM_UNAVAILABLE);
  EXPECT_EQ(sbi.xyThumbTop, 0);
  EXPECT_FALSE(GetScrollBarInfo(top, 12345, &sbi));
}

// ------------------------------------------------- showing and hiding bars
std::vector<int> sizes;     // the client widths WM_SIZE gave
bool hideinpaint = false;   // the window empties its range while it paints
LRESULT CALLBACK SizedProc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
  if (msg == WM_SIZE) sizes.push_back(LOWORD(lp));
  if (msg == WM_PAINT && hideinpaint) {
    // As a view does that sets its range from what it draws.
    PAINTSTRUCT ps;
    BeginPaint(h, &ps);
    SetScrollRange(h, SB_VERT, 0, 0, FALSE);
    EndPaint(h, &ps);
    return 0;
  }
  return DefWindowProc(h, msg, wp, lp);
}

class Shown : public ::testing::Test {
 protected:
  HWND top = nullptr;
  void SetUp() override {
    harness::Reset();
    sizes.clear();
    hideinpaint = false;
    WNDCLASS wc{};
    wc.lpfnWndProc = SizedProc;
    wc.lpszClassName = "Sized";
    wc.hbrBackground = (HBRUSH)GetStockObject(WHITE_BRUSH);
    ASSERT_TRUE(RegisterClass(&wc));
    // At (100,100), 200x200, no border: the bar, when shown, covers window x 184..199.
    top = CreateWindow("Sized", "top", WS_POPUP | WS_VISIBLE | WS_VSCROLL, 100, 100, 200, 200, nullptr, nullptr,
                       nullptr, nullptr);
    SetScrollRange(top, SB_VERT, 0, 100, TRUE);
    harness::Pump();
    sizes.clear();
  }
  bool hasbar() { return (GetWindowLongPtr(top, GWL_STYLE) & WS_VSCROLL) != 0; }
  int clientwidth() {
    RECT c;
    GetClientRect(top, &c);
    return c.right;
  }
};

// A window's own bar shows while its range leaves something to scroll, by
// whichever call sets the range; the client area and WM_SIZE follow.
TEST_F(Shown, TheRangeShowsAndHidesTheWindowsOwnBar) {
  auto info = [&](UINT mask, int min, int max, UINT page) {
    SCROLLINFO si{sizeof si, mask, min, max, page, 0, 0};
    SetScrollInfo(top, SB_VERT, &si, TRUE);
  };
  struct Step {
    const char *what;
    std::function<void()> act;
    bool shown;
  } steps[] = {
      {"empty range", [&] { SetScrollRange(top, SB_VERT, 5, 5, FALSE); }, false},
      {"a range", [&] { SetScrollRange(top, SB_VERT, 0, 10, FALSE); }, true},
      {"a page over the whole range", [&] { info(SIF_RANGE | SIF_PAGE, 0, 9, 10); }, false},
      {"only a position", [&] { SetScrollPos(top, SB_VERT, 3, TRUE); }, false},
      {"a page that leaves some", [&] { info(SIF_PAGE, 0, 0, 5); }, true},
      {"kept greyed", [&] { info(SIF_RANGE | SIF_PAGE | SIF_DISABLENOSCROLL, 0, 9, 10); }, true},
      {"hidden by hand", [&] { ShowScrollBar(top, SB_VERT, FALSE); }, false},
      {"greyed keeps it hidden", [&] { info(SIF_RANGE | SIF_DISABLENOSCROLL, 0, 0, 0); }, false},
      {"shown by hand", [&] { ShowScrollBar(top, SB_VERT, TRUE); }, true},
      {"both by hand", [&] { ShowScrollBar(top, SB_BOTH, FALSE); }, false},
  };
  bool was = true;
  for (const Step &s : steps) {
    sizes.clear();
    s.act();
    EXPECT_EQ(s.shown, hasbar()) << s.what;
    EXPECT_EQ(s.shown ? 184 : 200, clientwidth()) << s.what;
    // WM_SIZE when the client area changed, and only then.
    EXPECT_EQ(sizes, s.shown == was ? std::vector<int>{} : std::vector<int>{clientwidth()}) << s.what;
    was = s.shown;
  }
  // The other bar follows its own range.
  SetScrollRange(top, SB_HORZ, 0, 3, TRUE);
  EXPECT_TRUE(GetWindowLongPtr(top, GWL_STYLE) & WS_HSCROLL);
  // A disabled bar stays shown and greyed: disabling is not hiding.
  EnableScrollBar(top, SB_HORZ, ESB_DISABLE_BOTH);
  EXPECT_TRUE(GetWindowLongPtr(top, GWL_STYLE) & WS_HSCROLL);
  SCROLLBARINFO sbi{};
  sbi.cbSize = sizeof sbi;
  ASSERT_TRUE(GetScrollBarInfo(top, OBJID_HSCROLL, &sbi));
  EXPECT_TRUE(sbi.rgstate[0] & STATE_SYSTEM_UNAVAILABLE);
  ShowScrollBar(top, SB_HORZ, FALSE);
  ASSERT_TRUE(GetScrollBarInfo(top, OBJID_HSCROLL, &sbi));
  EXPECT_TRUE(sbi.rgstate[0] & STATE_SYSTEM_INVISIBLE);
}

// Hidden, the bar leaves no pixels behind: where it lay is client area,
// painted by the window; shown again, the frame is painted with it, on the
// window's picture and on the screen. Also when the window empties its
// range while it paints.
TEST_F(Shown, AHiddenBarLeavesNoPixelsAndAShownOneIsDrawn) {
  const COLORREF white = RGB(255, 255, 255);
  for (bool inpaint : {false, true}) {
    SCOPED_TRACE(inpaint ? "hidden while painting" : "hidden");
    SetScrollRange(top, SB_VERT, 0, 100, TRUE);
    harness::Pump();
    ASSERT_TRUE(hasbar());
    EXPECT_EQ(windowpixel(top, 190, 150), GetSysColor(COLOR_SCROLLBAR));
    EXPECT_EQ(harness::ScreenPixel(290, 250), GetSysColor(COLOR_SCROLLBAR));
    if (inpaint) {
      hideinpaint = true;
      InvalidateRect(top, nullptr, FALSE);
    } else {
      SetScrollRange(top, SB_VERT, 0, 0, TRUE);
    }
    harness::Pump();
    hideinpaint = false;
    EXPECT_FALSE(hasbar());
    EXPECT_EQ(windowpixel(top, 190, 150), white);
    EXPECT_EQ(windowpixel(top, 192, 8), white);   // the arrow's glyph
    EXPECT_EQ(harness::ScreenPixel(290, 250), white);
    EXPECT_EQ(sizes.back(), 200);
  }
  // Shown again, the frame is painted without anyone asking.
  SetScrollRange(top, SB_VERT, 0, 100, FALSE);
  harness::Pump();
  EXPECT_EQ(harness::ScreenPixel(290, 250), GetSysColor(COLOR_SCROLLBAR));
  EXPECT_EQ(harness::ScreenPixel(292, 108), GetSysColor(COLOR_BTNTEXT));
}

// A style changed by hand takes effect with SWP_FRAMECHANGED: the frame is
// painted, the window hears of its new client area, and a frame change that
// leaves the client area as it was sends no WM_SIZE.
TEST_F(Shown, AFrameChangeIsPaintedAndSizesTheClientArea) {
  SetWindowLongPtr(top, GWL_STYLE, GetWindowLongPtr(top, GWL_STYLE) & ~WS_VSCROLL);
  EXPECT_TRUE(sizes.empty());   // nothing yet: the frame is as it was laid out
  const UINT keep = SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE;
  int paints = harness::PaintCount(top);
  SetWindowPos(top, nullptr, 0, 0, 0, 0, keep | SWP_FRAMECHANGED);
  EXPECT_EQ(sizes, std::vector<int>{200});
  RECT upd;
  EXPECT_TRUE(GetUpdateRect(top, &upd, FALSE));
  EXPECT_EQ(upd.left, 184);
  harness::Pump();
  EXPECT_GT(harness::PaintCount(top), paints);
  EXPECT_EQ(harness::ScreenPixel(290, 250), RGB(255, 255, 255));
  sizes.clear();
  SetWindowPos(top, nullptr, 0, 0, 0, 0, keep | SWP_FRAMECHANGED);
  SetWindowPos(top, nullptr, 0, 0, 0, 0, keep);
  EXPECT_TRUE(sizes.empty());
  // Put back, the bar is drawn once the queue is served.
  SetWindowLongPtr(top, GWL_STYLE, GetWindowLongPtr(top, GWL_STYLE) | WS_VSCROLL);
  SetWindowPos(top, nullptr, 0, 0, 0, 0, keep | SWP_FRAMECHANGED);
  EXPECT_EQ(sizes, std::vector<int>{184});
  harness::Pump();
  EXPECT_EQ(harness::ScreenPixel(290, 250), GetSysColor(COLOR_SCROLLBAR));
}

// ------------------------------------------------------ SCROLLBAR controls
HBRUSH green;
LRESULT CALLBACK ParentProc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
  if (msg == WM_CTLCOLORSCROLLBAR) return (LRESULT)green;
  return ScrollProc(h, msg, wp, lp);
}

class Control : public ::testing::Test {
 protected:
  HWND top = nullptr, bar = nullptr;
  void SetUp() override {
    harness::Reset();
    got.clear();
    follow = false;
    destroyon = nullptr;
    green = CreateSolidBrush(RGB(0, 200, 0));
    WNDCLASS wc{};
    wc.lpfnWndProc = ParentProc;
    wc.lpszClassName = "Holder";
    ASSERT_TRUE(RegisterClass(&wc));
    top = CreateWindow("Holder", "top", WS_POPUP | WS_VISIBLE, 0, 0, 200, 200, nullptr, nullptr, nullptr, nullptr);
    bar = CreateWindow("SCROLLBAR", "", WS_CHILD | WS_VISIBLE | WS_TABSTOP | SBS_VERT, 20, 10, 16, 120, top,
                       (HMENU)7, nullptr, nullptr);
    SendMessage(bar, SBM_SETRANGE, 0, 10);
    harness::Pump();
  }
};

TEST_F(Control, ClicksAndKeysReachTheParentWithTheControl) {
  harness::ClickAt(28, 125);   // the down arrow
  harness::Pump();
  EXPECT_EQ(codes(), (std::vector<int>{SB_LINEDOWN, SB_ENDSCROLL}));
  EXPECT_EQ(got[0].from, bar);
  EXPECT_EQ(GetFocus(), bar);
  got.clear();
  for (int vk : {VK_DOWN, VK_UP, VK_NEXT, VK_PRIOR, VK_HOME, VK_END, VK_LEFT}) harness::Key(vk);
  harness::Pump();
  EXPECT_EQ(codes(), (std::vector<int>{SB_LINEDOWN, SB_ENDSCROLL, SB_LINEUP, SB_ENDSCROLL, SB_PAGEDOWN, SB_ENDSCROLL,
                                       SB_PAGEUP, SB_ENDSCROLL, SB_TOP, SB_ENDSCROLL, SB_BOTTOM, SB_ENDSCROLL}));
  // A disabled control takes no click.
  got.clear();
  EnableWindow(bar, FALSE);
  harness::ClickAt(28, 125);
  harness::Pump();
  EXPECT_TRUE(got.empty());
}

TEST_F(Control, TheParentsBrushFillsTheTrack) {
  SendMessage(bar, SBM_SETPOS, 0, TRUE);
  harness::Pump();
  EXPECT_EQ(harness::Pixel(top, 28, 100), RGB(0, 200, 0));   // track
  EXPECT_EQ(harness::Pixel(top, 25, 35), GetSysColor(COLOR_3DFACE));   // thumb at 26..41
  SendMessage(bar, SBM_SETPOS, 10, TRUE);
  harness::Pump();
  EXPECT_EQ(harness::Pixel(top, 25, 35), RGB(0, 200, 0));
  SCROLLBARINFO sbi{};
  sbi.cbSize = sizeof sbi;
  ASSERT_TRUE(GetScrollBarInfo(bar, OBJID_CLIENT, &sbi));
  EXPECT_EQ(sbi.xyThumbBottom, 120 - 16);
  EXPECT_FALSE(GetScrollBarInfo(top, OBJID_CLIENT, &sbi));
}

// A control is a window: ShowScrollBar shows and hides it, its range never does.
TEST_F(Control, ShowScrollBarShowsTheControlAndItsRangeLeavesItShown) {
  SendMessage(bar, SBM_SETRANGE, 0, 0);
  EXPECT_TRUE(IsWindowVisible(bar));
  ShowScrollBar(bar, SB_CTL, FALSE);
  EXPECT_FALSE(IsWindowVisible(bar));
  ShowScrollBar(bar, SB_CTL, TRUE);
  EXPECT_TRUE(IsWindowVisible(bar));
}

// ------------------------------------------------------------------ caret
TEST(Caret, OnePerThreadCountedShowsAndItsRectangle) {
  harness::Reset();
  HWND a = CreateWindow("STATIC", "", WS_POPUP | WS_VISIBLE, 0, 0, 50, 50, nullptr, nullptr, nullptr, nullptr);
  HWND b = CreateWindow("STATIC", "", WS_POPUP | WS_VISIBLE, 60, 0, 50, 50, nullptr, nullptr, nullptr, nullptr);
  EXPECT_EQ(GetCaretBlinkTime(), 530u);
  HWND owner = nullptr;
  RECT rc{};
  EXPECT_FALSE(wa::caretinfo(&owner, &rc));
  ASSERT_TRUE(CreateCaret(a, nullptr, 0, 15));
  EXPECT_FALSE(wa::caretinfo(&owner, &rc));   // hidden until shown
  SetCaretPos(7, 3);
  EXPECT_TRUE(ShowCaret(a));
  ASSERT_TRUE(wa::caretinfo(&owner, &rc));
  EXPECT_EQ(owner, a);
  EXPECT_EQ(rc.left, 7);
  EXPECT_EQ(rc.right, 8);   // width 0: the border's width
  EXPECT_EQ(rc.bottom, 18);
  EXPECT_FALSE(ShowCaret(b));   // not its caret
  HideCaret(nullptr);
  HideCaret(a);
  ShowCaret(a);
  EXPECT_FALSE(wa::caretinfo(nullptr, nullptr));   // hidden twice, shown once
  ShowCaret(a);
  EXPECT_TRUE(wa::caretinfo(nullptr, nullptr));
  // A new caret replaces the thread's one.
  ASSERT_TRUE(CreateCaret(b, nullptr, 2, 10));
  EXPECT_FALSE(wa::caretinfo(nullptr, nullptr));
  ShowCaret(b);
  POINT p;
  ASSERT_TRUE(GetCaretPos(&p));
  EXPECT_EQ(p.x, 0);
  DestroyWindow(b);   // the caret goes with its window
  EXPECT_FALSE(wa::caretinfo(nullptr, nullptr));
  EXPECT_FALSE(SetCaretPos(1, 1));
  SetCaretBlinkTime(250);
  EXPECT_EQ(GetCaretBlinkTime(), 250u);
  harness::Reset();
  EXPECT_EQ(GetCaretBlinkTime(), 530u);
}

// A fresh screen with a window at 100,100 whose caret (2 by 10, not shown
// yet) stands at 10,5; under is the screen's colour there.
HWND caretwindow(COLORREF &under) {
  harness::Reset();
  HWND a = CreateWindow("STATIC", "", WS_POPUP | WS_VISIBLE, 100, 100, 50, 50, nullptr, nullptr, nullptr, nullptr);
  harness::Pump();
  under = harness::ScreenPixel(110, 105);
  EXPECT_TRUE(CreateCaret(a, nullptr, 2, 10));
  SetCaretPos(10, 5);
  return a;
}

// The caret on the composed screen: each change of it is a change of the
// screen, and nothing is composed again while it stays.
TEST(Caret, ItsChangesAreTheScreensChanges) {
  COLORREF under;
  HWND a = caretwindow(under);
  harness::ScreenChanges();
  ShowCaret(a);
  auto covers = [](const std::vector<RECT> &list, int x, int y) {
    for (const RECT &r : list)
      if (x >= r.left && x < r.right && y >= r.top && y < r.bottom) return true;
    return false;
  };
  std::vector<RECT> ch = harness::ScreenChanges();
  EXPECT_TRUE(covers(ch, 110, 105));
  EXPECT_EQ(harness::ScreenPixel(110, 105), under ^ 0xFFFFFF);
  EXPECT_TRUE(harness::ScreenChanges().empty());   // a caret that stays is no change
  SetCaretPos(30, 5);
  ch = harness::ScreenChanges();
  EXPECT_TRUE(covers(ch, 110, 105));   // the old place is put back
  EXPECT_TRUE(covers(ch, 130, 105));
  EXPECT_EQ(harness::ScreenPixel(110, 105), under);
  EXPECT_EQ(harness::ScreenPixel(131, 114), under ^ 0xFFFFFF);
  // Drawing under the caret keeps it inverted over the new picture.
  HDC dc = GetDC(a);
  RECT all{0, 0, 50, 50};
  FillRect(dc, &all, (HBRUSH)GetStockObject(BLACK_BRUSH));
  ReleaseDC(a, dc);
  EXPECT_EQ(harness::ScreenPixel(130, 105), RGB(255, 255, 255));
  EXPECT_EQ(harness::ScreenPixel(129, 105), RGB(0, 0, 0));
  HideCaret(a);
  EXPECT_EQ(harness::ScreenPixel(130, 105), RGB(0, 0, 0));
  ShowCaret(a);
  DestroyCaret();
  EXPECT_EQ(harness::ScreenPixel(130, 105), RGB(0, 0, 0));
  harness::Reset();
}

// A window in front of the caret's covers the caret too; moved away, it
// shows the caret again.
TEST(Caret, AWindowInFrontHidesIt) {
  COLORREF under;
  HWND a = caretwindow(under);
  ShowCaret(a);
  EXPECT_EQ(harness::ScreenPixel(110, 105), under ^ 0xFFFFFF);
  HWND b = CreateWindow("STATIC", "", WS_POPUP | WS_VISIBLE, 105, 100, 50, 50, nullptr, nullptr, nullptr, nullptr);
  SetWindowPos(b, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  harness::Pump();
  EXPECT_EQ(harness::ScreenPixel(110, 105), harness::ScreenPixel(120, 120));
  SetWindowPos(b, nullptr, 200, 100, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  harness::Pump();
  EXPECT_EQ(harness::ScreenPixel(110, 105), under ^ 0xFFFFFF);
  DestroyCaret();
  harness::Reset();
}

}  // namespace
