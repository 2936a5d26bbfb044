// The report panes in process, on a host window of their own: the growable
// text, measuring, painting with colour pairs, the scroll-bar layout, the
// view messages and the keys of both pane classes.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "harness.h"
#include "panes.h"

namespace {

COLORREF colour(int n) { return RGB(n, 0, 0); }
int tab4() { return 4; }

struct Panes : ::testing::Test {
  HWND host = nullptr;
  HFONT font = nullptr;
  void SetUp() override {
    harness::Reset();
    tev.GetTevColor = colour;
    tev.GetTevTabWidth = tab4;
    HINSTANCE self = GetModuleHandle(nullptr);
    WNDCLASS wc = {};
    wc.lpfnWndProc = DefWindowProc;
    wc.hInstance = self;
    wc.lpszClassName = "PANEHOST";
    ASSERT_TRUE(RegisterClass(&wc));
    wc.cbWndExtra = WW_EXTPANE_WORDS;
    wc.lpfnWndProc = XrefWndProc;
    wc.lpszClassName = "XREFWIN";
    ASSERT_TRUE(RegisterClass(&wc));
    wc.lpfnWndProc = UsageWndProc;
    wc.lpszClassName = "VUSEWIN";
    ASSERT_TRUE(RegisterClass(&wc));
    host = CreateWindowEx(0, "PANEHOST", "host", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 800, 600, nullptr, nullptr,
                          self, nullptr);
    font = CreateFont(-13, 0, 0, 0, 400, 0, 0, 0, 0, 1, 2, 1, 49, "Courier");
  }
  std::vector<void *> records;   // the panes' records, freed after their windows
  void TearDown() override {
    harness::Reset();
    for (void *r : records) free(r);
    if (font) DeleteObject(font);
    tev = TevFuncTable{};
  }
  // A pane of the class, width x height pixels of client before any bar,
  // holding the text and measured.
  HWND pane(const char *cls, const std::string &text, int width = 400, int height = 375) {
    void *record = calloc(1, strcmp(cls, "XREFWIN") == 0 ? sizeof(XrefPane) : sizeof(UsagePane));
    records.push_back(record);
    HWND p = CreateWindowEx(0, cls, "", WS_CHILD | WS_VISIBLE, 0, 0, width, height, host, nullptr,
                            GetModuleHandle(nullptr), nullptr);
    SetWindowLongPtr(p, WW_EXTPANE_RECORD, (LONG_PTR)record);
    PaneView *v = view(p);
    EXPECT_TRUE(InitDisplayBuffer(&v->buf, 1024));
    AppendBytes(&v->buf, (uint32_t)text.size(), text.data());
    SendMessage(p, VM_SETFONT, (WPARAM)font, 0);
    SendMessage(p, VM_LAYOUT, 0, 0);
    SendMessage(p, VM_UPDATESCROLL, 0, 0);
    return p;
  }
  PaneView *view(HWND p) {
    return ClassName(p) == "XREFWIN" ? &XrefRecord(p)->view : &UsageRecord(p)->view;
  }
  static std::string ClassName(HWND p) { return harness::ClassName(p); }
  static std::string lines(int n, int width = 5) {
    std::string s;
    for (int i = 1; i <= n; i++) s += std::string((size_t)width, 'a' + i % 26) + "\n";
    return s;
  }
};

TEST(DisplayBuffer, GrowsByDoublingAndDropsTheTextWhenMemoryRunsOut) {
  harness::Reset();
  DisplayBuffer b;
  ASSERT_TRUE(InitDisplayBuffer(&b, 1024));
  std::string piece(100, 'x');
  for (int i = 0; i < 30; i++) AppendPieces(&b, piece.c_str(), nullptr);
  EXPECT_EQ(b.length, 3000u);
  EXPECT_EQ(b.capacity, 4096u);
  EXPECT_EQ(b.free, 4096u - 3000u - 1u);
  EXPECT_EQ(b.wpos, b.text + 3000);
  EXPECT_EQ(strlen(b.text), 3000u);
  // One piece longer than twice the capacity still fits in one growth.
  std::string big(9000, 'y');
  ASSERT_TRUE(AppendPieces(&b, "a", big.c_str(), "b", nullptr));
  EXPECT_EQ(b.capacity, 16384u);
  EXPECT_EQ(b.length, 12002u);
  // Bytes go in as they are, NULs included; the text stays terminated.
  ASSERT_TRUE(AppendBytes(&b, 3, std::string("\0z\0", 3).data()));
  EXPECT_EQ(b.length, 12005u);
  EXPECT_EQ(b.text[12003], 'z');
  EXPECT_EQ(b.text[12005], '\0');
  FreeDisplayBuffer(&b);

  PaneRealloc old = SetPaneRealloc([](void *, size_t) -> void * { return nullptr; });
  ASSERT_TRUE(InitDisplayBuffer(&b, 1024) == 0);   // even the first block fails
  SetPaneRealloc(old);
  ASSERT_TRUE(InitDisplayBuffer(&b, 16));
  harness::ClearRecords();
  SetPaneRealloc([](void *, size_t) -> void * { return nullptr; });
  EXPECT_FALSE(AppendPieces(&b, "more than sixteen bytes", nullptr));
  EXPECT_EQ(b.text, nullptr);
  EXPECT_FALSE(AppendPieces(&b, "x", nullptr));
  EXPECT_FALSE(AppendBytes(&b, 1, "x"));
  SetPaneRealloc(old);
  auto boxes = harness::MessageBoxes();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].caption, "Error");
  EXPECT_EQ(boxes[0].text, "Out of memory for Window Display");
}

TEST_F(Panes, ColourPairsTakeNoColumnAndColourTheText) {
  for (const char *cls : {"XREFWIN", "VUSEWIN"}) {
    HWND p = pane(cls, "\x01\x04" "abc\x01\x01()\r\nnext\n");
    EXPECT_EQ(SendMessage(p, VM_LINEWIDTH, 1, 0), 9) << cls;
    EXPECT_EQ(SendMessage(p, VM_LINEWIDTH, 2, 0), 4) << cls;
    char line[64] = {};
    EXPECT_EQ(SendMessage(p, VM_GETLINE, 1, (LPARAM)line), 9) << cls;
    EXPECT_EQ(std::string(line, 9), "\x01\x04" "abc\x01\x01()");
    EXPECT_EQ(PaneLineColumns(view(p)->buf, 1, 4, true), 5);
    InvalidateRect(p, nullptr, TRUE);
    harness::Pump();
    auto runs = harness::Runs(p);
    ASSERT_GE(runs.size(), 3u) << cls;
    EXPECT_EQ(runs[0].text, "abc");
    EXPECT_EQ(runs[0].fg, colour(4));
    EXPECT_EQ(runs[0].x, 0);
    EXPECT_EQ(runs[1].text, "()");
    EXPECT_EQ(runs[1].fg, colour(1));
    EXPECT_EQ(runs[1].x, 24);
    // Each line starts again in the pane's own colour.
    EXPECT_EQ(runs[2].text, "next");
    EXPECT_EQ(runs[2].fg, RGB(0, 0, 0));
    DestroyWindow(p);
  }
}

TEST_F(Panes, LinksAndTabsInTheCrossReferencePane) {
  // 0x15, the kind letter and 0x1a take no column; the name is drawn.
  HWND p = pane("XREFWIN", "\x15" "Emain\x1a\tx\n");
  EXPECT_EQ(view(p)->widest, 9);   // "main", the tab to 8, "x"
  InvalidateRect(p, nullptr, TRUE);
  harness::Pump();
  auto rows = harness::Rows(p);
  ASSERT_FALSE(rows.empty());
  EXPECT_EQ(rows[0].text.substr(0, 9), "main    x");
}

TEST_F(Panes, LayoutSetsTheTopLineAndAFittingTextShowsNoBars) {
  HWND p = pane("XREFWIN", lines(40));
  PaneView *v = view(p);
  EXPECT_EQ(v->lines, 40);
  SendMessage(p, VM_LAYOUT, 0, 10);
  EXPECT_EQ(v->top, 7);
  SendMessage(p, VM_LAYOUT, 0, 2);
  EXPECT_EQ(v->top, 0);
  // 25 visible lines: the top line stops where the last page is full.
  SendMessage(p, VM_UPDATESCROLL, 0, 0);
  EXPECT_EQ(v->vislines, 25);
  SendMessage(p, VM_SETTOPLINE, 0, 500);
  EXPECT_EQ(v->top, 15);
  int lo = -1, hi = -1;
  GetScrollRange(p, SB_VERT, &lo, &hi);
  EXPECT_EQ(hi, 15);
  // A text that fits: no bars, back at line 0, column 0.
  HWND q = pane("VUSEWIN", lines(3));
  PaneView *w = view(q);
  w->top = 2;
  w->hoff = 3;
  SendMessage(q, VM_UPDATESCROLL, 0, 0);
  EXPECT_EQ(w->top, 0);
  EXPECT_EQ(w->hoff, 0);
  GetScrollRange(q, SB_VERT, &lo, &hi);
  EXPECT_EQ(hi, 0);
  GetScrollRange(q, SB_HORZ, &lo, &hi);
  EXPECT_EQ(hi, 0);
}

TEST_F(Panes, UsageMeasureCountsLineNumbersAndCentres) {
  HWND p = pane("VUSEWIN", lines(120, 30));
  PaneView *v = view(p);
  EXPECT_EQ(v->widest, 30 + 3 + 1);   // line 100's three digits and a blank
  SendMessage(p, VM_CENTERLINE, 0, 60);
  EXPECT_EQ(v->top, 60 - (v->vislines + 1) / 2);
  SendMessage(p, VM_SHOWLINE, 0, 90);
  EXPECT_EQ(v->top, 87);
  SendMessage(p, VM_SHOWLINE, 0, 100);   // inside already
  EXPECT_EQ(v->top, 87);
  SendMessage(p, VM_SHOWLINE, 0, 119);   // the last page stays full
  EXPECT_EQ(v->top, 120 - v->vislines);
  SendMessage(p, VM_SHOWLINE, 0, 2);
  EXPECT_EQ(v->top, 0);
}

TEST_F(Panes, KeysScrollAndStopAtTheEnds) {
  HWND p = pane("XREFWIN", lines(40, 80), 320, 375);
  PaneView *v = view(p);
  ASSERT_EQ(v->widest, 80);
  int lastcol = v->widest - v->viscols, lastline = v->lines - v->vislines;
  ASSERT_GT(lastcol, 0);
  struct Step {
    int vk, top, hoff;
  } steps[] = {
      {VK_DOWN, 1, 0},        {VK_NEXT, 1 + v->vislines > lastline ? lastline : 1 + v->vislines, 0},
      {VK_END, lastline, 0},  {VK_DOWN, lastline, 0},
      {VK_HOME, 0, 0},        {VK_UP, 0, 0},
      {VK_RIGHT, 0, 1},       {VK_LEFT, 0, 0},
      {VK_LEFT, 0, 0},
  };
  for (const Step &s : steps) {
    SendMessage(p, WM_KEYDOWN, s.vk, 0);
    EXPECT_EQ(v->top, s.top) << s.vk;
    EXPECT_EQ(v->hoff, s.hoff) << s.vk;
  }
  // Right on a pane already showing its last columns changes nothing.
  SendMessage(p, WM_HSCROLL, SB_THUMBPOSITION | (lastcol << 16), 0);
  EXPECT_EQ(v->hoff, lastcol);
  SendMessage(p, WM_KEYDOWN, VK_RIGHT, 0);
  EXPECT_EQ(v->hoff, lastcol);
}

TEST_F(Panes, NoRepaintBeforeTheFirstPaint) {
  HWND p = pane("XREFWIN", lines(40));
  harness::Pump();
  // Painted now: a new top line repaints.
  int painted = harness::PaintCount(p);
  SendMessage(p, VM_SETTOPLINE, 0, 5);
  harness::Pump();
  EXPECT_GT(harness::PaintCount(p), painted);
  // A pane that never painted only takes the value.
  HWND q = pane("XREFWIN", lines(40));
  view(q)->painted = 0;
  XrefRecord(q)->flags = 0;
  ValidateRect(q, nullptr);
  SendMessage(q, VM_SETTOPLINE, 0, 5);
  RECT r;
  EXPECT_FALSE(GetUpdateRect(q, &r, FALSE));
  EXPECT_EQ(view(q)->top, 5);
}

TEST_F(Panes, UsagePaneBeepsOnCharactersAndPassedKeys) {
  HWND p = pane("VUSEWIN", lines(3));
  HWND x = pane("XREFWIN", lines(3));
  harness::ClearRecords();
  SendMessage(p, WM_CHAR, 'a', 0);
  SendMessage(p, VM_KEY, VK_F5, 0);
  SendMessage(x, WM_CHAR, 'a', 0);
  SendMessage(x, VM_KEY, VK_F5, 0);
  EXPECT_EQ(harness::Beeps().size(), 2u);
}

TEST_F(Panes, PatchLineOverwritesInPlace) {
  HWND p = pane("XREFWIN", "first\nsecond\n");
  PatchLine patch = {"SEC", 3};
  SendMessage(p, VM_PATCHLINE, 2, (LPARAM)&patch);
  EXPECT_STREQ(view(p)->buf.text, "first\nSECond\n");
  // A patch past the end of the text is cut there.
  PatchLine longer = {"0123456789", 10};
  SendMessage(p, VM_PATCHLINE, 2, (LPARAM)&longer);
  EXPECT_EQ(std::string(view(p)->buf.text, view(p)->buf.length), "first\n0123456");
}

}  // namespace
