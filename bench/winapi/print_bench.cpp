// print_bench [LINES [WINDOWS]]: times printing LINES lines (10,000 unless
// told) into a PDF the way the demo prints, one line every tmHeight +
// tmExternalLeading pixels and VERTRES divided by that per page, and a
// snapshot of a screen with WINDOWS windows (50 unless told) that paint
// text and hold list entries. Prints both times and whether each is within
// its budget (1 s and 300 ms). A benchmark, not a test: ctest does not run it.
#include "harness.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>

namespace {

double seconds(std::chrono::steady_clock::time_point t0) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

LRESULT CALLBACK PaintProc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
  if (msg == WM_PAINT) {
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(h, &ps);
    SelectObject(dc, GetStockObject(ANSI_FIXED_FONT));
    for (int i = 0; i < 8; i++) {
      std::string line = "window " + std::to_string((uintptr_t)h % 1000) + " line " + std::to_string(i);
      TextOut(dc, 2, 2 + 15 * i, line.c_str(), (int)line.size());
    }
    EndPaint(h, &ps);
    return 0;
  }
  return DefWindowProc(h, msg, wp, lp);
}

// Prints n lines; answers the seconds it took, -1 on failure.
double printlines(int n, const std::string &dir) {
  auto t0 = std::chrono::steady_clock::now();
  HDC dc = CreateDC(nullptr, "PDF file", nullptr, nullptr);
  TEXTMETRIC tm;
  GetTextMetrics(dc, &tm);
  int step = tm.tmHeight + tm.tmExternalLeading, perpage = GetDeviceCaps(dc, VERTRES) / step;
  std::string out = dir + "/bench.pdf";
  DOCINFO di{sizeof di, " Printing demo", out.c_str(), nullptr, 0};
  if (StartDoc(dc, &di) <= 0) return -1;
  for (int i = 0; i < n; i++) {
    if (i % perpage == 0) StartPage(dc);
    std::string line = "line " + std::to_string(i + 1);
    TextOut(dc, 0, (i % perpage) * step, line.c_str(), (int)line.size());
    if (i % perpage == perpage - 1 || i == n - 1) EndPage(dc);
  }
  int rc = EndDoc(dc);
  DeleteDC(dc);
  return rc > 0 ? seconds(t0) : -1;
}

double snapshot(int windows, const std::string &dir, double *again) {
  WNDCLASS wc{};
  wc.lpfnWndProc = PaintProc;
  wc.lpszClassName = "BENCHVIEW";
  wc.hbrBackground = (HBRUSH)(COLOR_WINDOW + 1);
  RegisterClass(&wc);
  HWND frame = CreateWindow("BENCHVIEW", "bench", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 1000, 700, nullptr, nullptr,
                            nullptr, nullptr);
  for (int i = 1; i < windows; i++) {
    int x = (i % 7) * 140, y = (i / 7) * 90;
    if (i % 2) {
      CreateWindow("BENCHVIEW", "view", WS_CHILD | WS_VISIBLE, x, y, 136, 86, frame, (HMENU)(INT_PTR)i, nullptr,
                   nullptr);
    } else {
      HWND l = CreateWindow("LISTBOX", "", WS_CHILD | WS_VISIBLE | WS_BORDER, x, y, 136, 86, frame,
                            (HMENU)(INT_PTR)i, nullptr, nullptr);
      for (int k = 0; k < 20; k++) SendMessage(l, LB_ADDSTRING, 0, (LPARAM)("entry " + std::to_string(k)).c_str());
    }
  }
  harness::Pump();
  auto t0 = std::chrono::steady_clock::now();
  bool ok = harness::WriteSnapshot(dir + "/snap");
  double t = seconds(t0);
  // A second one, as a script's `snap` actions take them, for comparison.
  auto t1 = std::chrono::steady_clock::now();
  ok = harness::WriteSnapshot(dir + "/snap2") && ok;
  *again = seconds(t1);
  DestroyWindow(frame);
  return ok ? t : -1;
}

}  // namespace

int main(int argc, char **argv) {
  int lines = argc > 1 ? atoi(argv[1]) : 10000, windows = argc > 2 ? atoi(argv[2]) : 50;
  if (lines < 1 || windows < 1) {
    fprintf(stderr, "usage: print_bench [LINES [WINDOWS]]\n");
    return 2;
  }
  char templ[] = "/tmp/print_benchXXXXXX";
  if (!mkdtemp(templ)) return 1;
  std::string dir = templ;
  double again = -1, p = printlines(lines, dir), s = snapshot(windows, dir, &again);
  printf("print %d lines into a PDF: %.3f s (budget 1 s) %s\n", lines, p, p >= 0 && p <= 1.0 ? "ok" : "OVER");
  printf("snapshot of %d windows: %.3f s (budget 0.3 s) %s; another: %.3f s\n", windows, s,
         s >= 0 && s <= 0.3 ? "ok" : "OVER", again);
  std::string rm = "rm -rf " + dir;
  if (system(rm.c_str()) != 0) return 1;
  return p >= 0 && s >= 0 ? 0 : 1;
}
