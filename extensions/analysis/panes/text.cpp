// Painting a display text: runs of one colour drawn from the top line on,
// clipped to the update rectangle and the first visible column.
#include <algorithm>
#include <string>

#include "panes.h"

// Draws a display text straight from its bytes. PaneDrawText has PaneLineStart find the first line
// the update rectangle touches, then gathers characters into a run and puts the run out when the
// colour changes or the line ends. PaneColor turns the byte after a colour mark into a colour,
// black if the debugger offers no function for it. What the text leaves free to its right and
// below is blanked here as well.
COLORREF PaneColor(int n) { return tev.GetTevColor ? tev.GetTevColor(n) : RGB(0, 0, 0); }

namespace {

const COLORREF paper = RGB(255, 255, 255);

void blank(HDC dc, int left, int top, int right, int bottom) {
  if (left >= right || top >= bottom) return;
  RECT r = {left, top, right, bottom};
  FillRect(dc, &r, (HBRUSH)GetStockObject(WHITE_BRUSH));
}

}  // namespace

void PaneDrawText(HWND, HDC dc, PaneView *v, const RECT &update, int tab, bool links) {
  const DisplayBuffer &b = v->buf;
  if (!b.text) return;
  v->painted = 1;
  HGDIOBJ oldfont = v->font ? SelectObject(dc, v->font) : nullptr;
  SetBkMode(dc, OPAQUE);
  int lh = v->lineh > 0 ? v->lineh : 15, cw = v->charw > 0 ? v->charw : 8;
  int textTop = v->header * lh;
  // With one header row, 16 pixels a line and an update from y = 50, first is 34 / 16 = 2, so
  // drawing starts at y = 48 with line top + 3.
  int first = std::max(0, (int)(update.top - textTop) / lh);
  int y = textTop + first * lh;
  const char *p = PaneLineStart(b, v->top + first + 1);
  const char *end = b.text + b.length;
  std::string run;
  run.reserve(256);
  while (p && p < end && y < update.bottom) {
    COLORREF color = v->color;
    int col = 0, runcol = 0;
    auto flush = [&] {
      if (!run.empty()) {
        SetTextColor(dc, color);
        SetBkColor(dc, paper);
        TextOut(dc, (runcol - v->hoff) * cw, y, run.data(), (int)run.size());
        run.clear();
      }
    };
    for (; p < end && *p != '\n'; p++) {
      unsigned char c = (unsigned char)*p;
      if (c == PB_COLOR) {
        if (p + 1 >= end) break;
        flush();
        color = PaneColor((unsigned char)*++p);
        continue;
      }
      if (c == '\r') continue;
      if (links && c >= 0x13 && c <= 0x1a) {
        if (c == PB_LINK && p + 1 < end) p++;   // the kind letter
        continue;
      }
      int width = 1;
      char shown = (char)c;
      if (links && c == '\t' && tab > 0) {
        width = tab - col % tab;
        shown = ' ';
      }
      for (int i = 0; i < width; i++, col++) {
        // Columns are dropped singly, so a tab that straddles the left edge still shows its
        // remaining blanks.
        if (col < v->hoff) continue;
        if (run.empty()) runcol = col;
        run += shown;
      }
    }
    flush();
    blank(dc, std::max(0, (col - v->hoff) * cw), y, (int)update.right, y + lh);
    if (p < end) p++;
    y += lh;
  }
  blank(dc, (int)update.left, std::max(y, textTop), (int)update.right, (int)update.bottom);
  SetTextColor(dc, v->color);
  if (oldfont) SelectObject(dc, oldfont);
}
