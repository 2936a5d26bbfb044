// What the display widgets draw: the bar of klaxo and dialon, the lamp rows
// of glimmet and glimmex.
#include <algorithm>

#include "widget.h"

void PaintBar(HDC dc, int w, int h, unsigned v, HBRUSH brush) {
  int x = (w - 10) * (int)v / 255 + 5;
  RECT rest = {x, 5, w - 5, h - 5}, bar = {5, 5, x, h - 5};
  FillRect(dc, &rest, (HBRUSH)GetStockObject(WHITE_BRUSH));
  FillRect(dc, &bar, brush);
  MoveToEx(dc, 5, 5, nullptr);
  LineTo(dc, w - 5, 5);
  LineTo(dc, w - 5, h - 5);
  LineTo(dc, 5, h - 5);
  LineTo(dc, 5, 5);
}

namespace {
HBRUSH lampon, lampoff;
}  // namespace

void MakeLampBrushes(void) {
  lampon = CreateSolidBrush(0x4040ff);
  lampoff = CreateSolidBrush(0xa0a80);
}

void PaintLeds(HDC dc, int w, int h, int n, int div, uint32_t value) {
  int m = std::min(h / 4, w / div);
  HGDIOBJ old = GetCurrentObject(dc, OBJ_BRUSH);
  for (int i = 0; i < n; i++) {
    SelectObject(dc, (value >> (n - 1 - i) & 1) ? lampon : lampoff);
    Ellipse(dc, m + 3 * m * i, m, m + 3 * m * i + 2 * m, 3 * m);
  }
  SelectObject(dc, old);
}
