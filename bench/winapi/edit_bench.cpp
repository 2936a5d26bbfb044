// An edit control holding 100,000 lines: one typed character and the
// repaint that follows it. Only the visible lines are drawn, so the cost
// does not grow with the text.
#include "harness.h"

#include <benchmark/benchmark.h>

#include <string>

namespace {

HWND bigedit(int lines, DWORD style) {
  std::string text;
  for (int i = 0; i < lines; i++) {
    text += "line " + std::to_string(i) + ": the quick brown fox jumps over the lazy dog";
    if (i + 1 < lines) text += "\r\n";
  }
  HWND h = CreateWindow("EDIT", "", WS_POPUP | WS_VISIBLE | ES_MULTILINE | style, 0, 0, 800, 600, nullptr, nullptr,
                        nullptr, nullptr);
  SetWindowText(h, text.c_str());
  SetFocus(h);
  // The caret in the middle of the text.
  int mid = (int)SendMessage(h, EM_LINEINDEX, lines / 2, 0);
  SendMessage(h, EM_SETSEL, mid, mid);
  harness::Pump();
  return h;
}

void TypeAndRepaint(benchmark::State &st, DWORD style) {
  harness::Reset();
  HWND h = bigedit((int)st.range(0), style);
  int n = 0;
  for (auto _ : st) {
    SendMessage(h, WM_CHAR, (n++ % 2) ? VK_BACK : 'x', 0);
    UpdateWindow(h);
  }
  DestroyWindow(h);
}
void TypeNoWrap(benchmark::State &st) { TypeAndRepaint(st, ES_AUTOHSCROLL | WS_VSCROLL); }
void TypeWrapped(benchmark::State &st) { TypeAndRepaint(st, WS_VSCROLL); }
BENCHMARK(TypeNoWrap)->Arg(1000)->Arg(100000)->Unit(benchmark::kMicrosecond);
BENCHMARK(TypeWrapped)->Arg(1000)->Arg(100000)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
