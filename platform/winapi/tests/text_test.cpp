// Fonts, text output and the text layer that records what text calls drew.
#include "harness.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace {

// Draws text through a window's device context and checks it three ways: font metrics and extents,
// pixels, and the record of text that the window keeps. The fixture gives each test a white 300 by
// 100 window and a DC with a font of 8 by 15 cells, so expected positions follow by arithmetic
// from those cells. Tests draw with GDI calls, then read the record back through rows(), runs() or
// harness::Runs. Font objects made along the way are selected out of the DC before they are
// deleted.
const COLORREF white = RGB(255, 255, 255), black = 0;

class Text : public ::testing::Test {
 protected:
  HWND wnd = nullptr;
  HDC dc = nullptr;
  void SetUp() override {
    harness::Reset();
    WNDCLASS wc{};
    wc.lpfnWndProc = DefWindowProc;
    wc.hbrBackground = (HBRUSH)GetStockObject(WHITE_BRUSH);
    wc.lpszClassName = "Page";
    ASSERT_TRUE(RegisterClass(&wc));
    wnd = CreateWindow("Page", "p", WS_POPUP | WS_VISIBLE, 0, 0, 300, 100, nullptr, nullptr, nullptr, nullptr);
    // Serves the first paint now, so that the background erase cannot come after a test's text.
    harness::Pump();
    dc = GetDC(wnd);
    SelectObject(dc, GetStockObject(ANSI_FIXED_FONT));   // Courier -13: 8 x 15
  }
  void TearDown() override { ReleaseDC(wnd, dc); }
  // The length comes from strlen, so the string must hold no zero byte; "\x80\xE9" counts as two
  // characters.
  void out(int x, int y, const char *s) { TextOut(dc, x, y, s, (int)strlen(s)); }
  // Gives "y:text" for each row, with blanks for empty cells: text at x 160 has 160 / 8 = 20
  // blanks before it.
  std::vector<std::string> rows() {
    std::vector<std::string> v;
    for (const harness::Row &r : harness::Rows(wnd)) v.push_back(std::to_string(r.y) + ":" + r.text);
    return v;
  }
  // Gives "x,y:text" for each run. Unlike rows(), it keeps neighbouring pieces apart: "ab" and
  // "cd" side by side are two runs but one row.
  std::vector<std::string> runs() {
    std::vector<std::string> v;
    for (const harness::Run &r : harness::Runs(wnd)) v.push_back(std::to_string(r.x) + "," + std::to_string(r.y) + ":" + r.text);
    return v;
  }
};

// The caller owns the font and deletes it. A negative height asks for a character height, a
// positive one for a cell height, so Courier at -13 and at 15 both give 15-pixel cells.
HFONT font(const char *face, int height, int weight = FW_NORMAL, bool italic = false, BYTE pitch = 0) {
  return CreateFont(height, 0, 0, 0, weight, italic, 0, 0, ANSI_CHARSET, 0, 0, 0, pitch, face);
}

TEST_F(Text, FacesMapToTheirFilesAndMetricsComeFromTheTables) {
  struct Case {
    const char *face;
    int height, weight;
    bool italic;
    BYTE pitch;
    LONG tmHeight, tmAve, tmWeight;
  };
  const Case cases[] = {
      {"Courier", -13, 400, false, FIXED_PITCH | FF_MODERN, 15, 8, 400},
      {"Arial", -11, 400, false, 0, 13, 6, 400},   // the dialog base units
      {"Courier", 15, 400, false, 0, 15, 8, 400},  // a positive height is the cell's
      {"Fixedsys", -13, 400, false, FIXED_PITCH, 15, 8, 400},
      {"Times New Roman", -24, 700, true, 0, 28, 13, 700},
      {"System", -13, 700, false, 0, 15, 8, 700},
  };
  for (const Case &c : cases) {
    HFONT f = font(c.face, c.height, c.weight, c.italic, c.pitch);
    // The old font is kept so that f can be selected out before DeleteObject. It also puts the
    // 8-pixel font back for the extent checks after the loop, where three characters make 24.
    HGDIOBJ old = SelectObject(dc, f);
    TEXTMETRIC tm;
    ASSERT_TRUE(GetTextMetrics(dc, &tm));
    EXPECT_EQ(tm.tmHeight, c.tmHeight) << c.face << c.height;
    EXPECT_EQ(tm.tmAveCharWidth, c.tmAve) << c.face << c.height;
    EXPECT_EQ(tm.tmWeight, c.tmWeight) << c.face;
    EXPECT_EQ(tm.tmItalic, (BYTE)c.italic) << c.face;
    EXPECT_EQ(tm.tmAscent + tm.tmDescent, tm.tmHeight);
    SelectObject(dc, old);
    DeleteObject(f);
  }
  SIZE sz;
  ASSERT_TRUE(GetTextExtentPoint32(dc, "abc", 3, &sz));
  EXPECT_EQ(sz.cx, 24);
  EXPECT_EQ(sz.cy, 15);
  INT widths[3];
  // Both ends of the range count, so three widths are written and the last is that of 'c'.
  GetCharWidth32(dc, 'a', 'c', widths);
  EXPECT_EQ(widths[2], 8);
  // The face as created, cut at the caller's size.
  char face[5];
  // Five bytes hold four characters and the terminator; the result counts only the four.
  EXPECT_EQ(GetTextFace(dc, sizeof face, face), 4);
  EXPECT_STREQ(face, "Cour");
  LOGFONT lf;
  GetObject(GetStockObject(SYSTEM_FONT), sizeof lf, &lf);
  EXPECT_STREQ(lf.lfFaceName, "System");
  EXPECT_EQ(lf.lfWeight, 700);
  // A width given scales the horizontal values.
  HFONT wide = CreateFont(-13, 16, 0, 0, 400, 0, 0, 0, 0, 0, 0, 0, 0, "Courier");
  SelectObject(dc, wide);
  GetTextExtentPoint32(dc, "ab", 2, &sz);
  EXPECT_EQ(sz.cx, 32);
  SelectObject(dc, GetStockObject(ANSI_FIXED_FONT));
  DeleteObject(wide);
}

TEST_F(Text, TextIsDrawnAndRecordedWithItsColours) {
  SetTextColor(dc, RGB(0, 0, 255));
  out(0, 0, "00002000 11");
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, RGB(255, 0, 0));
  out(8 * 20, 15, "\x80\xE9");
  std::vector<harness::Run> r = harness::Runs(wnd);
  ASSERT_EQ(r.size(), 2u);
  EXPECT_EQ(r[0].fg, RGB(0, 0, 255));
  EXPECT_EQ(r[0].bg, white);
  EXPECT_FALSE(r[0].transparent);
  EXPECT_TRUE(r[1].transparent);
  EXPECT_EQ(r[1].text, "\x80\xE9");
  // The second piece starts at x 160, hence the twenty blanks.
  EXPECT_EQ(rows(), (std::vector<std::string>{"0:00002000 11", "15:                    \x80\xE9"}));
  // Glyph pixels are there: the first cell holds blue ink.
  bool inked = false;
  for (int y = 0; y < 15; y++)
    for (int x = 0; x < 8; x++) {
      COLORREF c = harness::Pixel(wnd, x, y);
      // White paper has full blue as well, so low red is what tells ink from background.
      inked |= GetBValue(c) == 255 && GetRValue(c) < 128;
    }
  EXPECT_TRUE(inked);
}

TEST_F(Text, AlignmentAndTheCurrentPositionPlaceText) {
  // With TA_UPDATECP the coordinates passed to TextOut are ignored: text starts at the current
  // position and moves it on by its width. "ab" moves it from 0 to 16, where "cd" begins.
  SetTextAlign(dc, TA_UPDATECP);
  MoveToEx(dc, 0, 0, nullptr);
  out(0, 0, "ab");
  out(0, 0, "cd");
  EXPECT_EQ(runs(), (std::vector<std::string>{"0,0:ab", "16,0:cd"}));
  EXPECT_EQ(rows(), (std::vector<std::string>{"0:abcd"}));
  SetTextAlign(dc, TA_RIGHT | TA_BASELINE);
  out(100, 40, "xy");   // ascent 11: the cell's top is 29
  SetTextAlign(dc, TA_CENTER | TA_BOTTOM);
  out(200, 80, "mid");
  // Right-aligned "xy" starts at 100 - 16 = 84. Centred "mid" starts at 200 - 24 / 2 = 188, and
  // its bottom at 80 puts its top at 65.
  EXPECT_EQ(runs(), (std::vector<std::string>{"0,0:ab", "16,0:cd", "84,29:xy", "188,65:mid"}));
}

// Each case draws on a fresh page and reads back its rows.
TEST_F(Text, TheTextLayerKeepsOnlyWhatIsVisible) {
  struct Case {
    const char *name;
    std::function<void(HDC)> draw;
    std::vector<std::string> rows;
  };
  auto text = [](HDC d, int x, int y, const char *s) { TextOut(d, x, y, s, (int)strlen(s)); };
  const Case cases[] = {
      {"a character drawn replaces the one under it", [&](HDC d) { text(d, 0, 0, "hello"); text(d, 0, 0, "HE"); },
       {"0:HEllo"}},
      {"a fill splits a run",
       [&](HDC d) {
         text(d, 0, 0, "abcdef");
         // Covers the cells of c and d exactly; the right edge is exclusive, so e at x 32
         // survives.
         RECT r{16, 0, 32, 15};
         FillRect(d, &r, (HBRUSH)GetStockObject(WHITE_BRUSH));
       },
       {"0:ab  ef"}},
      {"XOR drawing and outlines leave text",
       [&](HDC d) {
         text(d, 0, 0, "keep");
         RECT r{0, 0, 32, 15};
         InvertRect(d, &r);
         DrawFocusRect(d, &r);
         PatBlt(d, 0, 0, 32, 15, PATINVERT);
         // Without a brush Rectangle draws only its outline. With a filling brush it would remove
         // the text, as the next case expects.
         SelectObject(d, GetStockObject(NULL_BRUSH));
         Rectangle(d, 0, 0, 32, 15);
         MoveToEx(d, 0, 7, nullptr);
         LineTo(d, 32, 7);
       },
       {"0:keep"}},
      {"filled shapes and opaque text remove it",
       [&](HDC d) {
         text(d, 0, 0, "gone");
         text(d, 0, 20, "also");
         text(d, 0, 40, "ellipse");
         Rectangle(d, 0, 0, 40, 15);
         PatBlt(d, 0, 20, 40, 15, BLACKNESS);
         // The box is seven cells wide, as is the word. The ellipse misses the corners of the
         // outer cells but covers their centres, and the whole word goes.
         Ellipse(d, 0, 40, 56, 55);
       },
       {}},
      {"only characters whose centre lies in the clip are recorded",
       [&](HDC d) {
         // The character centres lie at 4, 12, 20 and 28. The clip ends before x 20, so c is left
         // out although half its cell is visible.
         IntersectClipRect(d, 0, 0, 20, 100);
         text(d, 0, 0, "abcd");
       },
       {"0:ab"}},
      {"drawing the same text again records it once",
       [&](HDC d) {
         for (int i = 0; i < 500; i++) text(d, 0, 0, "same");
       },
       {"0:same"}},
      {"a same-size copy from a bitmap brings its text",
       [&](HDC d) {
         HDC m = CreateCompatibleDC(d);
         HBITMAP b = CreateCompatibleBitmap(d, 64, 15);
         SelectObject(m, b);
         SelectObject(m, GetStockObject(ANSI_FIXED_FONT));
         TextOut(m, 0, 0, "copied", 6);
         // Column 80 is ten cells in, hence ten blanks before the word in row 30.
         BitBlt(d, 80, 30, 64, 15, m, 0, 0, SRCCOPY);
         // The DC goes first because a bitmap still selected into a DC cannot be deleted.
         DeleteDC(m);
         DeleteObject(b);
       },
       {"30:          copied"}},
  };
  for (const Case &c : cases) {
    RECT all{0, 0, 300, 100};
    // The fill also removes the text the previous case left in the record, so each case starts
    // empty.
    FillRect(dc, &all, (HBRUSH)GetStockObject(WHITE_BRUSH));
    int saved = SaveDC(dc);
    c.draw(dc);
    // Undoes the clip region and brush a case may have set; a clip left behind would limit the
    // next case's fill and text.
    RestoreDC(dc, saved);
    EXPECT_EQ(rows(), c.rows) << c.name;
  }
}

TEST_F(Text, ExtTextOutFillsAndClipsToItsRectangle) {
  SetBkColor(dc, RGB(0, 255, 0));
  RECT r{0, 0, 20, 15};
  ExtTextOut(dc, 0, 0, ETO_OPAQUE | ETO_CLIPPED, &r, "abcdef", 6, nullptr);
  // The rectangle ends at x 20, which is the centre of c, so only two characters are recorded.
  EXPECT_EQ(rows(), (std::vector<std::string>{"0:ab"}));
  EXPECT_EQ(harness::Pixel(wnd, 19, 14), RGB(0, 255, 0));
  // This pixel lies in the cell of d; without the clipping, opaque text would have coloured it
  // green.
  EXPECT_EQ(harness::Pixel(wnd, 30, 14), white);
  const INT dx[3] = {10, 10, 10};
  ExtTextOut(dc, 0, 30, 0, nullptr, "xyz", 3, dx);
  std::vector<harness::Run> runs = harness::Runs(wnd);
  ASSERT_EQ(runs.size(), 2u);
  EXPECT_EQ(runs[1].text, "xyz");
}

TEST_F(Text, TabsStopEveryEightCharactersOrWhereGiven) {
  // The default stop is 8 cells of 8 pixels: the tab goes to 64 and b ends at 72.
  EXPECT_EQ(LOWORD(GetTabbedTextExtent(dc, "a\tb", 3, 0, nullptr)), 64 + 8);
  INT one = 20;
  // A single stop repeats: "abc" ends at 24, past 20, so the tab goes on to 40.
  EXPECT_EQ(LOWORD(GetTabbedTextExtent(dc, "abc\tb", 5, 1, &one)), 40 + 8);
  INT several[2] = {10, 50};
  // Several stops are positions used in turn: a ends at 8 and tabs to 10, b ends at 18 and tabs to
  // 50, c ends at 58.
  EXPECT_EQ(LOWORD(GetTabbedTextExtent(dc, "a\tb\tc", 5, 2, several)), 58);
  EXPECT_EQ(HIWORD(GetTabbedTextExtent(dc, "a", 1, 0, nullptr)), 15);
  TabbedTextOut(dc, 0, 0, "ab\tcd", 5, 0, nullptr, 0);
  EXPECT_EQ(runs(), (std::vector<std::string>{"0,0:ab", "64,0:cd"}));
  EXPECT_EQ(rows(), (std::vector<std::string>{"0:ab      cd"}));
}

TEST_F(Text, DrawTextLaysOutLinesInItsRectangle) {
  RECT calc{10, 10, 10, 10};
  // DT_CALCRECT measures without drawing: two lines of 15 give 30, and the longest line of three
  // cells sets the right edge to 10 + 24 = 34.
  EXPECT_EQ(DrawText(dc, "ab\ncde", -1, &calc, DT_CALCRECT), 30);
  EXPECT_EQ(calc.right, 34);
  EXPECT_EQ(calc.bottom, 40);
  EXPECT_TRUE(harness::Runs(wnd).empty());

  RECT r{0, 0, 100, 45};
  DrawText(dc, "mid", 3, &r, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
  RECT right{0, 50, 100, 65};
  DrawText(dc, "&File && more", -1, &right, DT_RIGHT);
  // "mid" is centred at (100 - 24) / 2 = 38 and (45 - 15) / 2 = 15. A single & marks the next
  // character and && stands for one &, which leaves 11 cells, so the line starts at 100 - 88 = 12.
  EXPECT_EQ(runs(), (std::vector<std::string>{"38,15:mid", "12,50:File & more"}));
  // The prefixed character is underlined, below the baseline (ascent 11).
  bool line = false;
  // The cell of F spans x 12 to 19; both ends must be black in the same row, as an underline makes
  // them.
  for (int y = 62; y < 65; y++) line |= harness::Pixel(wnd, 12, y) == black && harness::Pixel(wnd, 19, y) == black;
  EXPECT_TRUE(line);

  RECT all{0, 0, 300, 100};
  FillRect(dc, &all, (HBRUSH)GetStockObject(WHITE_BRUSH));
  RECT narrow{0, 0, 60, 100};
  // Seven cells, 56 pixels, fit into 60, so the line breaks after "two"; the blank at the break is
  // not recorded.
  EXPECT_EQ(DrawText(dc, "one two three", -1, &narrow, DT_WORDBREAK), 30);
  EXPECT_EQ(rows(), (std::vector<std::string>{"0:one two", "15:three"}));
  FillRect(dc, &all, (HBRUSH)GetStockObject(WHITE_BRUSH));
  DrawText(dc, "a\tb", -1, &all, DT_EXPANDTABS | DT_NOPREFIX);
  EXPECT_EQ(runs(), (std::vector<std::string>{"0,0:a", "64,0:b"}));
}

TEST_F(Text, TurnedTextRunsUpwards) {
  // The angles are in tenths of a degree, anticlockwise: 900 turns the text to run straight up
  // from its origin.
  HFONT up = CreateFont(-20, 0, 900, 900, 400, 0, 0, 0, 0, 0, 0, 0, 0, "Arial");
  SelectObject(dc, up);
  SetBkMode(dc, TRANSPARENT);
  out(50, 90, "Upwards");
  // The bounds start inside out, so the first inked pixel sets all four.
  int l = 300, t = 100, r = 0, b = 0;
  for (int y = 0; y < 100; y++)
    for (int x = 0; x < 300; x++)
      if (harness::Pixel(wnd, x, y) != white) {
        l = std::min(l, x);
        r = std::max(r, x);
        t = std::min(t, y);
        b = std::max(b, y);
      }
  EXPECT_GT(b - t, r - l);
  EXPECT_LT(b, 91);
  std::vector<harness::Run> runs = harness::Runs(wnd);
  ASSERT_EQ(runs.size(), 1u);
  EXPECT_EQ(runs[0].x, 50);
  EXPECT_EQ(runs[0].text, "Upwards");
  SelectObject(dc, GetStockObject(SYSTEM_FONT));
  DeleteObject(up);
}

// Adds one entry per family to the vector passed through lp. Returning nonzero keeps the
// enumeration going; zero would end it.
int CALLBACK Collect(const LOGFONT *lf, const TEXTMETRIC *, DWORD type, LPARAM lp) {
  auto *v = (std::vector<std::string> *)lp;
  v->push_back(std::string(lf->lfFaceName) + (type == TRUETYPE_FONTTYPE ? " tt" : " raster"));
  return 1;
}

TEST_F(Text, FontFamiliesAreAFixedListThatTestsMayReplace) {
  std::vector<std::string> got;
  EnumFontFamilies(dc, nullptr, Collect, (LPARAM)&got);
  EXPECT_EQ(got, (std::vector<std::string>{"Arial tt", "Courier raster", "Courier New tt", "MS Sans Serif raster",
                                           "System raster", "Times New Roman tt"}));
  got.clear();
  // The name matches without regard to case, and the family is reported in its listed spelling.
  EnumFontFamilies(dc, "courier new", Collect, (LPARAM)&got);
  EXPECT_EQ(got, (std::vector<std::string>{"Courier New tt"}));
  harness::SetFontFamilies({{"Only", true, FIXED_PITCH | FF_MODERN}});
  got.clear();
  LOGFONT lf{};
  EnumFontFamiliesEx(dc, &lf, Collect, (LPARAM)&got, 0);
  EXPECT_EQ(got, (std::vector<std::string>{"Only tt"}));
  harness::Reset();
  got.clear();
  // Takes a screen DC instead of relying on the fixture's dc after the reset; the six built-in
  // families must be back.
  EnumFontFamilies(GetDC(nullptr), nullptr, Collect, (LPARAM)&got);
  EXPECT_EQ(got.size(), 6u);
}

}  // namespace
