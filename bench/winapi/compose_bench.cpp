// compose_bench [ROUNDS]: with 20 overlapped windows on the screen (each a
// text view of 40 lines), times invalidating one 800x15 strip of one view,
// its repaint and the composition of the screen's dirty part, averaged over
// ROUNDS rounds (1,000 unless told); then an edit control holding 100,000
// lines repainting after a typed character. Prints both times and whether
// each is within its budget (1 ms and 5 ms). A benchmark, not a test: ctest
// does not run it.
#include "harness.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

double ms(std::chrono::steady_clock::time_point t0) {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
}

// A text view: paints only the lines its update rectangle touches.
LRESULT CALLBACK ViewProc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
  if (msg == WM_PAINT) {
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(h, &ps);
    SelectObject(dc, GetStockObject(ANSI_FIXED_FONT));
    for (int i = ps.rcPaint.top / 15; i * 15 < ps.rcPaint.bottom && i < 40; i++) {
      std::string line = "0x" + std::to_string(0x1000 + i * 4) + "  lwz r3,8(r1)  ; line " + std::to_string(i) +
                         " of a view that fills its whole width with text";
      TextOut(dc, 0, i * 15, line.c_str(), (int)line.size());
    }
    EndPaint(h, &ps);
    return 0;
  }
  return DefWindowProc(h, msg, wp, lp);
}

}  // namespace

int main(int argc, char **argv) {
  int rounds = argc > 1 ? std::max(1, atoi(argv[1])) : 1000;
  harness::Reset();
  WNDCLASS wc{};
  wc.lpfnWndProc = ViewProc;
  wc.lpszClassName = "BenchView";
  wc.hbrBackground = (HBRUSH)(COLOR_WINDOW + 1);
  RegisterClass(&wc);
  HWND views[20];
  for (int i = 0; i < 20; i++)
    views[i] = CreateWindow("BenchView", "view", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 10 * i, 8 * i, 830, 660, nullptr,
                            nullptr, nullptr, nullptr);
  harness::Pump();
  harness::ScreenChanges();
  HWND top = views[19];
  double total = 0;
  size_t area = 0;
  for (int r = 0; r < rounds; r++) {
    RECT strip{0, 15 * (r % 40), 800, 15 * (r % 40) + 15};
    auto t0 = std::chrono::steady_clock::now();
    InvalidateRect(top, &strip, TRUE);
    UpdateWindow(top);
    for (const RECT &c : harness::ScreenChanges()) area += (size_t)(c.right - c.left) * (c.bottom - c.top);
    total += ms(t0);
  }
  double strip = total / rounds;
  printf("strip repaint and compose: %.3f ms (budget 1 ms: %s), %zu pixels composed a round\n", strip,
         strip <= 1.0 ? "within" : "OVER", area / rounds);

  // An edit control of 100,000 lines, a character typed at its start.
  HWND edit = CreateWindow("EDIT", "", WS_POPUP | WS_VISIBLE | WS_VSCROLL | ES_MULTILINE | ES_AUTOHSCROLL, 0, 0, 800,
                           600, nullptr, nullptr, nullptr, nullptr);
  std::string text;
  for (int i = 0; i < 100000; i++) text += "line " + std::to_string(i) + " of the edit\r\n";
  SetWindowText(edit, text.c_str());
  SetFocus(edit);
  harness::Pump();
  harness::ScreenChanges();
  double typed = 0;
  int chars = 20;
  for (int i = 0; i < chars; i++) {
    auto t0 = std::chrono::steady_clock::now();
    harness::Char('x');
    harness::Pump();
    harness::ScreenChanges();
    typed += ms(t0);
  }
  typed /= chars;
  printf("edit of 100,000 lines, a typed character: %.3f ms (budget 5 ms: %s)\n", typed, typed <= 5.0 ? "within" : "OVER");
  harness::Reset();
  return 0;
}
