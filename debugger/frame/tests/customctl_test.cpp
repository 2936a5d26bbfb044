// The custom controls through the layer's harness: registration and its
// failures, the input filters of the edits, the disabled list box, and the
// pictures of GROUP3D, TEXT3D and GAUGE.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "frame/customctl.h"
#include "frame/frame.h"
#include "frame/gui.h"
#include "api/contract/tevapi.h"
#include "harness.h"

namespace {

// Drives the custom control classes through the harness: a test registers the class tables,
// creates controls under a parent window, sends them typed or clicked input, and reads back their
// text, beeps, text runs or pixels. The Controls fixture resets the harness around each test and
// removes the classes afterwards, so every test has to register what it uses. Registration
// failures arrive through takeerror and gather in errors, where tests compare them.
std::vector<std::string> errors;
int takeerror(const char *text) {
  errors.push_back(text);
  return 1;
}

// This is -1 as an unsigned number, the value MessageBeep takes for the simple beep. It tells the
// filters' beep from the other sounds.
const UINT ERRORBEEP = 0xFFFFFFFFu;

class Controls : public ::testing::Test {
 protected:
  void SetUp() override {
    harness::Reset();
    errors.clear();
    SetErrorCapture(takeerror);
  }
  void TearDown() override {
    // The windows go first, because a class cannot be unregistered while a window of it still
    // exists. The error capture stays until both classes of unregistering are done, so that their
    // complaints would land in errors too.
    for (HWND h : harness::FindWindows()) DestroyWindow(h);
    UnregisterCustomControls();
    UnregisterGaugeClass();
    SetErrorCapture(nullptr);
    harness::Reset();
  }
  // A failed ASSERT leaves only this helper; the calling test carries on after it.
  void registerall() {
    ASSERT_TRUE(RegisterClassTable(customctlregs, NCUSTOMCTLS));
    ASSERT_TRUE(RegisterClassTable(&gaugereg, 1));
  }
  // The window is a popup without a caption or border, so its client area starts at its corner.
  // The white background is what the pixel tests expect to see beside a control.
  HWND parent(WNDPROC proc = DefWindowProc) {
    WNDCLASS wc{};
    wc.lpfnWndProc = proc;
    wc.hbrBackground = (HBRUSH)GetStockObject(WHITE_BRUSH);
    wc.lpszClassName = "CTLPARENT";
    RegisterClass(&wc);
    return CreateWindowEx(0, "CTLPARENT", "parent", WS_POPUP | WS_VISIBLE, 0, 0, 400, 300, nullptr, nullptr,
                          nullptr, nullptr);
  }
  HWND child(HWND p, const char *cls, const char *text, DWORD style, int x, int y, int w, int h, int id = 100) {
    // For a child window the menu argument carries the control's id. The instance must be the one
    // the classes were registered under, or the class name is not found.
    return CreateWindowEx(0, cls, text, WS_CHILD | WS_VISIBLE | style, x, y, w, h, p, (HMENU)(INT_PTR)id,
                          FrameInstance(), nullptr);
  }
};

TEST_F(Controls, RegisterFromTheStandardClasses) {
  registerall();
  WNDCLASS base{}, wc{};
  ASSERT_TRUE(GetClassInfo(nullptr, "EDIT", &base));
  ASSERT_TRUE(GetClassInfo(FrameInstance(), "HEXEDIT", &wc));
  // HEXEDIT keeps the style and the extra bytes of the system's EDIT class and replaces only the
  // procedure, which relies on that layout when it passes messages on.
  EXPECT_EQ(wc.style, base.style);
  EXPECT_EQ(wc.cbWndExtra, base.cbWndExtra);
  EXPECT_EQ(wc.hInstance, FrameInstance());
  EXPECT_EQ(wc.lpszMenuName, nullptr);
  EXPECT_NE(wc.lpfnWndProc, base.lpfnWndProc);
  ASSERT_TRUE(GetClassInfo(nullptr, "BUTTON", &base));
  ASSERT_TRUE(GetClassInfo(FrameInstance(), "GROUP3D", &wc));
  // The control's own words come on top of the button's extra bytes, so the button's data keeps
  // its room.
  EXPECT_EQ(wc.cbWndExtra, base.cbWndExtra + WW_G3D_WORDS);
  ASSERT_TRUE(GetClassInfo(FrameInstance(), "GAUGE", &wc));
  EXPECT_EQ(wc.style, (UINT)CS_DBLCLKS);
  EXPECT_EQ(wc.hIcon, nullptr);
  EXPECT_EQ(wc.hCursor, nullptr);

  UnregisterCustomControls();
  UnregisterGaugeClass();
  for (const char *name : {"DISABLEDBOX", "GROUP3D", "GENEDIT", "HEXEDIT", "READEDIT", "MASKEDIT", "NUMEDIT",
                           "TEXT3D", "GAUGE"})
    EXPECT_FALSE(GetClassInfo(FrameInstance(), name, &wc)) << name;
  EXPECT_TRUE(errors.empty());
}

TEST_F(Controls, FailedRegistrationStopsWithItsText) {
  harness::FailRegisterClass("HEXEDIT");
  EXPECT_FALSE(RegisterClassTable(customctlregs, NCUSTOMCTLS));
  EXPECT_EQ(errors, std::vector<std::string>{"Can't Register HEXEDIT Class "});
  WNDCLASS wc{};
  // The table is worked through in order: GENEDIT comes before HEXEDIT and stays registered,
  // READEDIT comes after it and is never reached.
  EXPECT_TRUE(GetClassInfo(FrameInstance(), "GENEDIT", &wc));
  EXPECT_FALSE(GetClassInfo(FrameInstance(), "READEDIT", &wc));
  // Unregistering skips what never was registered.
  UnregisterCustomControls();
  EXPECT_FALSE(GetClassInfo(FrameInstance(), "GENEDIT", &wc));
  harness::FailRegisterClass("GAUGE");
  EXPECT_FALSE(RegisterClassTable(&gaugereg, 1));
  EXPECT_EQ(errors.back(), "Can't Register GAUGE Class ");
}

std::string text(HWND h) { return harness::Text(h); }

TEST_F(Controls, EditsFilterTypedCharacters) {
  registerall();
  HWND p = parent();
  struct Case {
    const char *cls, *typed, *text;
    size_t beeps;
  } cases[] = {
      {"HEXEDIT", "0x1Fg", "0x1F", 1},
      {"HEXEDIT", "?X$", "X", 2},
      {"MASKEDIT", "?x1Z?", "?x1?", 1},
      {"GENEDIT", "$%0xAg?", "$%0xA", 2},
      {"NUMEDIT", "12a3x", "123", 2},
      {"READEDIT", "abc", "", 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.cls);
    HWND e = child(p, c.cls, "", ES_AUTOHSCROLL, 10, 10, 150, 20);
    SetFocus(e);
    // The records are cleared once the focus has moved, so only the typing is counted.
    harness::ClearRecords();
    harness::Type(c.typed);
    harness::Pump();
    EXPECT_EQ(text(e), c.text);
    // Compares number and kind together: c.beeps copies of the one expected value.
    EXPECT_EQ(harness::Beeps(), std::vector<UINT>(c.beeps, ERRORBEEP));
    DestroyWindow(e);
  }
  // Control characters pass: Backspace edits.
  HWND hex = child(p, "HEXEDIT", "", ES_AUTOHSCROLL, 10, 10, 150, 20);
  SetFocus(hex);
  harness::Type("0x1F\b");
  harness::Pump();
  EXPECT_EQ(text(hex), "0x1");
  // A swallowed character answers 1.
  EXPECT_EQ(SendMessage(hex, WM_CHAR, 'g', 0), 1);
}

TEST_F(Controls, ReadEditKeepsItsTextSelectable) {
  registerall();
  HWND p = parent();
  HWND e = child(p, "READEDIT", "hello", ES_AUTOHSCROLL, 10, 10, 150, 20);
  SetFocus(e);
  harness::ClearRecords();
  // The caret starts at the end, position 5. Two presses of Shift+Left take it to 3, which leaves
  // "lo" selected.
  SendMessage(e, EM_SETSEL, 5, 5);
  harness::SetKeyState(VK_SHIFT, true);
  harness::Key(VK_LEFT);
  harness::Key(VK_LEFT);
  harness::Pump();
  harness::SetKeyState(VK_SHIFT, false);
  DWORD from = 0, to = 0;
  SendMessage(e, EM_GETSEL, (WPARAM)&from, (LPARAM)&to);
  EXPECT_EQ(from, 3u);
  EXPECT_EQ(to, 5u);
  // Neither characters nor the keys and commands that change text reach it.
  harness::Type("x\b");
  harness::Key(VK_DELETE);
  harness::Pump();
  // "lo" is still selected, so an ordinary edit would shrink to "hel" at either of these messages.
  SendMessage(e, WM_CUT, 0, 0);
  SendMessage(e, WM_CLEAR, 0, 0);
  EXPECT_EQ(text(e), "hello");
  EXPECT_TRUE(harness::Beeps().empty());
  // Its program still sets the text.
  SetWindowText(e, "other");
  EXPECT_EQ(text(e), "other");
}

// What reaches a window: its own procedure is put beneath this recorder.
WNDPROC recorded;
std::vector<UINT> seen;
// Notes only the scroll code, then hands every message to the procedure it replaced, so the box
// behaves as before.
LRESULT CALLBACK recorder(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
  if (msg == WM_VSCROLL) seen.push_back(LOWORD(wp));
  return CallWindowProc(recorded, h, msg, wp, lp);
}

TEST_F(Controls, DisabledBoxBeepsAtClicksButScrolls) {
  registerall();
  HWND p = parent();
  HWND box = child(p, "DISABLEDBOX", "", WS_VSCROLL | LBS_NOTIFY, 10, 10, 150, 80);
  for (int i = 0; i < 20; i++) SendMessage(box, LB_ADDSTRING, 0, (LPARAM)("item " + std::to_string(i)).c_str());
  // Item 2 serves as a marker: an ordinary list box would move the selection to the item under
  // each click.
  SendMessage(box, LB_SETCURSEL, 2, 0);
  harness::ClearRecords();
  harness::Click(box, 20, 5);
  harness::Click(box, 20, 30, 1);
  harness::Click(box, 20, 5, 0, true);
  harness::Pump();
  EXPECT_EQ(SendMessage(box, LB_GETCURSEL, 0, 0), 2);
  // Each button press beeps once; releases and double clicks are only swallowed.
  EXPECT_EQ(harness::Beeps(), std::vector<UINT>(3, ERRORBEEP));
  EXPECT_EQ(SendMessage(box, WM_MBUTTONDOWN, 0, 0), 1);
  EXPECT_EQ(SendMessage(box, WM_LBUTTONDBLCLK, 0, 0), 1);

  // The scroll bar is the list box's: a click on its down arrow scrolls.
  SetScrollRange(box, SB_VERT, 0, 15, TRUE);
  // The recorder goes on top of the control's own procedure, so what it sees is what the scroll
  // bar sends to the box.
  recorded = (WNDPROC)SetWindowLongPtr(box, GWLP_WNDPROC, (LONG_PTR)recorder);
  seen.clear();
  harness::ClearRecords();
  SCROLLBARINFO sbi{};
  sbi.cbSize = sizeof sbi;
  ASSERT_TRUE(GetScrollBarInfo(box, OBJID_VSCROLL, &sbi));
  // The scroll bar's rectangle is in screen coordinates, hence ClickAt and not Click. Three pixels
  // above its bottom lies within the down arrow.
  harness::ClickAt((sbi.rcScrollBar.left + sbi.rcScrollBar.right) / 2, sbi.rcScrollBar.bottom - 3);
  harness::Pump();
  ASSERT_FALSE(seen.empty());
  EXPECT_EQ(seen.front(), (UINT)SB_LINEDOWN);
  EXPECT_TRUE(harness::Beeps().empty());
  EXPECT_EQ(SendMessage(box, LB_GETCURSEL, 0, 0), 2);
  SetWindowLongPtr(box, GWLP_WNDPROC, (LONG_PTR)recorded);
}

// The parent colours the title as a dialog would.
LRESULT CALLBACK colouringparent(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
  if (msg == WM_CTLCOLORSTATIC) {
    // A colour unlike the default text colour, so finding it in the drawn title proves that the
    // control asked its parent. The returned brush matches the background colour set here.
    SetTextColor((HDC)wp, 0x800000);
    SetBkColor((HDC)wp, 0xc0c0c0);
    return (LRESULT)GetStockObject(LTGRAY_BRUSH);
  }
  return DefWindowProc(h, msg, wp, lp);
}

const COLORREF GREY = 0x606060, WHITE = 0xffffff;

TEST_F(Controls, Group3DDrawsItsTitleAndFrames) {
  registerall();
  HWND p = parent(colouringparent);
  HWND g = child(p, "GROUP3D", "&Format", 0, 20, 20, 200, 90);
  HFONT font = CreateFont(-13, 0, 0, 0, FW_NORMAL, 0, 0, 0, ANSI_CHARSET, 0, 0, 0, 0, "MS Sans Serif");
  SendMessage(g, WM_SETFONT, (WPARAM)font, FALSE);
  EXPECT_EQ((HFONT)SendMessage(g, WM_GETFONT, 0, 0), font);   // passed on to the button
  InvalidateRect(g, nullptr, TRUE);
  harness::Pump();

  // The expected positions are measured with the font the control was given, so they do not depend
  // on fixed glyph sizes.
  HDC dc = GetDC(g);
  SelectObject(dc, font);
  TEXTMETRIC tm;
  GetTextMetrics(dc, &tm);
  SIZE f{}, all{};
  GetTextExtentPoint32(dc, "F", 1, &f);
  GetTextExtentPoint32(dc, "Format", 6, &all);
  ReleaseDC(g, dc);
  int th = tm.tmHeight;

  std::vector<harness::Row> rows = harness::Rows(g);
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0].y, 3);
  std::vector<harness::Run> runs = harness::Runs(g);
  // The title may be drawn in several pieces around its underlined letter, so the runs are joined
  // before comparing.
  std::string drawn;
  for (const harness::Run &r : runs) drawn += r.text;
  EXPECT_EQ(drawn, "Format");
  ASSERT_FALSE(runs.empty());
  EXPECT_EQ(runs[0].fg, 0x800000u);
  // Centred on what is drawn, the '&' taking no room.
  int left = runs[0].x;
  // The width is that of "Format" without the ampersand; counting it would shift the title to the
  // left.
  EXPECT_EQ(left, (200 - all.cx) / 2);

  // The F is underlined: one row below the baseline runs the F's width in
  // the text colour; under the 'o' no such row.
  auto lined = [&](int x0, int x1) {
    for (int y = 3 + tm.tmAscent; y < 3 + th; y++) {
      bool full = true;
      for (int x = x0; x < x1 && full; x++) full = harness::Pixel(g, x, y) == 0x800000u;
      if (full) return true;
    }
    return false;
  };
  EXPECT_TRUE(lined(left, left + f.cx));
  // Starts one pixel past the F, so the end of its underline cannot be taken for one under the
  // 'o'.
  EXPECT_FALSE(lined(left + f.cx + 1, left + f.cx + 4));

  // The control is 200 by 90, so its outer edges lie at 199 and 89. Grey on the left and top with
  // white opposite looks sunken; the inner box has the colours the other way round and looks
  // raised, with its far edges at 196 and 86. Heights that depend on the font are given from th.
  struct Point {
    int x, y;
    COLORREF c;
  } points[] = {
      {0, 50, GREY},       {100, 0, GREY},        {199, 50, WHITE},       {100, 89, WHITE},        // sunken, on the edge
      {3, th + 30, WHITE}, {100, th + 9, WHITE},  {196, th + 30, GREY},   {100, 86, GREY},         // the inner box
      {100, 2, WHITE},     {196, 4, GREY},        {100, th + 5, GREY},                              // the title band
  };
  for (const Point &pt : points) EXPECT_EQ(harness::Pixel(g, pt.x, pt.y), pt.c) << pt.x << "," << pt.y;
  // The control still holds the font handle, so the window goes before the font is deleted.
  DestroyWindow(g);
  DeleteObject(font);
}

TEST_F(Controls, Group3DTitlesOfAnyLength) {
  registerall();
  HWND p = parent();
  // Well past 127 characters, narrow enough to show whole.
  std::string title(200, 'i');
  // A doubled ampersand draws one '&', and a single one only marks the letter after it: the five
  // characters "&&x&y" draw as "&xy".
  title += "&&x&y";
  HWND g = child(p, "GROUP3D", title.c_str(), 0, 0, 0, 2000, 60);
  harness::Pump();
  std::string drawn;
  for (const harness::Run &r : harness::Runs(g)) drawn += r.text;
  EXPECT_EQ(drawn, std::string(200, 'i') + "&xy");
}

TEST_F(Controls, Text3DFramesItsText) {
  registerall();
  HWND p = parent();
  HWND t = child(p, "TEXT3D", "Hello", 0, 30, 30, 120, 40);
  HFONT font = CreateFont(-13, 0, 0, 0, FW_NORMAL, 0, 0, 0, ANSI_CHARSET, 0, 0, 0, 0, "MS Sans Serif");
  SendMessage(t, WM_SETFONT, (WPARAM)font, TRUE);
  harness::Pump();
  HDC dc = GetDC(t);
  SelectObject(dc, font);
  SIZE sz{};
  GetTextExtentPoint32(dc, "Hello", 5, &sz);
  ReleaseDC(t, dc);
  // Raised: the right and bottom edges grey, just outside the text's extent.
  EXPECT_EQ(harness::Pixel(t, sz.cx, sz.cy / 2), GREY);
  EXPECT_EQ(harness::Pixel(t, sz.cx / 2, sz.cy), GREY);
  EXPECT_NE(harness::Pixel(t, sz.cx + 1, sz.cy / 2), GREY);
  EXPECT_NE(harness::Pixel(t, sz.cx / 2, sz.cy + 1), GREY);
  DestroyWindow(t);
  DeleteObject(font);
}

TEST_F(Controls, GaugeIsARedRectangleOfItsSize) {
  registerall();
  HWND p = parent();
  HWND g = child(p, "GAUGE", "", 0, 10, 10, 50, 20);
  harness::Pump();
  const COLORREF RED = 0x0000ff;
  // The pixels are read in the parent's coordinates. A gauge at 10 with width 50 covers columns 10
  // to 59, and column 60 already shows the parent's white.
  EXPECT_EQ(harness::Pixel(p, 10, 10), RED);
  EXPECT_EQ(harness::Pixel(p, 59, 29), RED);
  EXPECT_EQ(harness::Pixel(p, 60, 15), WHITE);
  EXPECT_EQ(harness::Pixel(p, 30, 30), WHITE);
  // Resizing alone must redraw the bar: with width 120 the last red column is 10 + 120 - 1 = 129.
  MoveWindow(g, 10, 10, 120, 20, TRUE);
  harness::Pump();
  EXPECT_EQ(harness::Pixel(p, 129, 15), RED);
  EXPECT_EQ(harness::Pixel(p, 130, 15), WHITE);
}

}  // namespace
