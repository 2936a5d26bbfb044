// The drawing part of the platform layer, beside each other: a line of text,
// a full fill, a full copy, a scroll by one line and the repaint of a text
// view of 120 x 50 cells.
#include "harness.h"

#include <benchmark/benchmark.h>

#include <string>

namespace {

// Every benchmark here makes its window through this function, and registered lives across the
// calls: the class "Bench" is registered on the first call only, since a second registration under
// the same name would fail.
HWND window(int cx, int cy) {
  static bool registered;
  if (!registered) {
    WNDCLASS wc{};
    wc.lpfnWndProc = DefWindowProc;
    wc.hbrBackground = (HBRUSH)GetStockObject(WHITE_BRUSH);
    wc.lpszClassName = "Bench";
    RegisterClass(&wc);
    registered = true;
  }
  HWND h = CreateWindow("Bench", "b", WS_POPUP | WS_VISIBLE, 0, 0, cx, cy, nullptr, nullptr, nullptr, nullptr);
  harness::Pump();
  return h;
}

const std::string line80 = "00002000  7C0802A6 mflr    r0          ; entry of the function, saved to r0 ....";

void TextOut80(benchmark::State &st) {
  HWND h = window(1024, 768);
  HDC dc = GetDC(h);
  SelectObject(dc, GetStockObject(ANSI_FIXED_FONT));
  int y = 0;
  for (auto _ : st) {
    TextOut(dc, 0, y, line80.data(), (int)line80.size());
    // The output row steps through 0, 15, ... 735 and then wraps, as (735 + 15) % 750 is 0, so the
    // 50 rows stay inside the 768 pixel high window however many passes run.
    y = (y + 15) % 750;
  }
  ReleaseDC(h, dc);
  DestroyWindow(h);
}
BENCHMARK(TextOut80)->Unit(benchmark::kMicrosecond);

void FillRect1024x768(benchmark::State &st) {
  HWND h = window(1024, 768);
  HDC dc = GetDC(h);
  RECT r{0, 0, 1024, 768};
  HBRUSH b = CreateSolidBrush(RGB(10, 20, 30));
  for (auto _ : st) FillRect(dc, &r, b);
  ReleaseDC(h, dc);
  // The brush was passed to FillRect and never selected into the DC, so it can be deleted without
  // selecting another one first.
  DeleteObject(b);
  DestroyWindow(h);
}
BENCHMARK(FillRect1024x768)->Unit(benchmark::kMicrosecond);

void BitBlt1024x768(benchmark::State &st) {
  HWND h = window(1024, 768);
  HDC dc = GetDC(h);
  HDC mem = CreateCompatibleDC(dc);
  HBITMAP bmp = CreateCompatibleBitmap(dc, 1024, 768);
  SelectObject(mem, bmp);
  // Fills the new bitmap before the timing starts, so that the copies have a defined source.
  PatBlt(mem, 0, 0, 1024, 768, BLACKNESS);
  for (auto _ : st) BitBlt(dc, 0, 0, 1024, 768, mem, 0, 0, SRCCOPY);
  // The memory DC goes before the bitmap: a bitmap cannot be deleted while it is selected into a
  // DC.
  DeleteDC(mem);
  DeleteObject(bmp);
  ReleaseDC(h, dc);
  DestroyWindow(h);
}
BENCHMARK(BitBlt1024x768)->Unit(benchmark::kMicrosecond);

void ScrollWindow1000x700(benchmark::State &st) {
  HWND h = window(1000, 700);
  // Null rectangles mean the whole client area. The negative dy moves the contents up 15 pixels,
  // the line height used in the text benchmarks above and below.
  for (auto _ : st) ScrollWindow(h, 0, -15, nullptr, nullptr);
  DestroyWindow(h);
}
BENCHMARK(ScrollWindow1000x700)->Unit(benchmark::kMicrosecond);

// What a text view's WM_PAINT does: erase, then one TextOut per line.
void RepaintTextView120x50(benchmark::State &st) {
  HWND h = window(960, 750);
  HDC dc = GetDC(h);
  SelectObject(dc, GetStockObject(ANSI_FIXED_FONT));
  std::string lines[50];
  for (int i = 0; i < 50; i++) {
    lines[i] = std::to_string(0x2000 + i * 4) + " ";
    while (lines[i].size() < 120) lines[i] += (char)('a' + (lines[i].size() + i) % 26);
  }
  RECT all{0, 0, 960, 750};
  for (auto _ : st) {
    FillRect(dc, &all, (HBRUSH)GetStockObject(WHITE_BRUSH));
    // The fixed length of 120 relies on the filling loop above. Fifty rows of 15 pixels cover
    // exactly the 750 pixels just erased.
    for (int i = 0; i < 50; i++) TextOut(dc, 0, i * 15, lines[i].data(), 120);
  }
  ReleaseDC(h, dc);
  DestroyWindow(h);
}
BENCHMARK(RepaintTextView120x50)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
