// The tree view with many items: 10,000 siblings inserted sorted in random
// order, an item of 10,000 children expanded and painted, and the walks a
// view makes (next sibling, first child, parent), whose time must not grow
// with the number of items.
#include "harness.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

namespace {

HWND newtree() {
  static HWND holder;
  if (!holder) {
    WNDCLASS wc{};
    wc.lpfnWndProc = DefWindowProc;
    wc.lpszClassName = "TreeBench";
    RegisterClass(&wc);
    holder = CreateWindow("TreeBench", "b", WS_POPUP | WS_VISIBLE, 0, 0, 400, 600, nullptr, nullptr, nullptr, nullptr);
  }
  HWND t = CreateWindow(WC_TREEVIEW, "", WS_CHILD | WS_VISIBLE | TVS_HASLINES | TVS_HASBUTTONS | TVS_LINESATROOT, 0, 0,
                        400, 600, holder, nullptr, nullptr, nullptr);
  harness::Pump();
  return t;
}

HTREEITEM insert(HWND t, HTREEITEM parent, HTREEITEM after, const char *text) {
  TVINSERTSTRUCT is{};
  is.hParent = parent;
  is.hInsertAfter = after;
  is.item.mask = TVIF_TEXT;
  is.item.pszText = (LPSTR)text;
  return (HTREEITEM)SendMessage(t, TVM_INSERTITEM, 0, (LPARAM)&is);
}

// Names as a symbol browser shows them, shuffled.
std::vector<std::string> names(int n) {
  std::vector<std::string> v;
  char buf[32];
  for (int i = 0; i < n; i++) {
    snprintf(buf, sizeof buf, "%s_%05d", i % 3 ? "var" : "Func", i * 7919 % 100000);
    v.push_back(buf);
  }
  std::shuffle(v.begin(), v.end(), std::mt19937(42));
  return v;
}

void SortedInsert10000(benchmark::State &st) {
  std::vector<std::string> v = names(10000);
  for (auto _ : st) {
    st.PauseTiming();
    HWND t = newtree();
    st.ResumeTiming();
    for (const std::string &s : v) insert(t, TVI_ROOT, TVI_SORT, s.c_str());
    st.PauseTiming();
    DestroyWindow(t);
    harness::Pump();
    st.ResumeTiming();
  }
}
BENCHMARK(SortedInsert10000)->Unit(benchmark::kMillisecond);

void ExpandAndPaint10000(benchmark::State &st) {
  HWND t = newtree();
  HTREEITEM p = insert(t, TVI_ROOT, TVI_LAST, "parent");
  for (const std::string &s : names(10000)) insert(t, p, TVI_LAST, s.c_str());
  UpdateWindow(t);
  for (auto _ : st) {
    SendMessage(t, TVM_EXPAND, TVE_EXPAND, (LPARAM)p);
    UpdateWindow(t);
    st.PauseTiming();
    SendMessage(t, TVM_EXPAND, TVE_COLLAPSE, (LPARAM)p);
    UpdateWindow(t);
    // A new font: every text is measured again at the next expand, as the first time.
    SendMessage(t, WM_SETFONT, (WPARAM)GetStockObject(DEFAULT_GUI_FONT), FALSE);
    st.ResumeTiming();
  }
  DestroyWindow(t);
}
BENCHMARK(ExpandAndPaint10000)->Unit(benchmark::kMillisecond);

// Next sibling, first child and parent from the middle of range(0) siblings.
void NextItem(benchmark::State &st) {
  HWND t = newtree();
  HTREEITEM p = insert(t, TVI_ROOT, TVI_LAST, "parent");
  std::vector<HTREEITEM> kids;
  for (const std::string &s : names((int)st.range(0))) kids.push_back(insert(t, p, TVI_SORT, s.c_str()));
  HTREEITEM mid = kids[kids.size() / 2];
  insert(t, mid, TVI_LAST, "grandchild");
  for (auto _ : st) {
    benchmark::DoNotOptimize(SendMessage(t, TVM_GETNEXTITEM, TVGN_NEXT, (LPARAM)mid));
    benchmark::DoNotOptimize(SendMessage(t, TVM_GETNEXTITEM, TVGN_CHILD, (LPARAM)mid));
    benchmark::DoNotOptimize(SendMessage(t, TVM_GETNEXTITEM, TVGN_PARENT, (LPARAM)mid));
  }
  DestroyWindow(t);
}
BENCHMARK(NextItem)->Arg(100)->Arg(10000)->Unit(benchmark::kNanosecond);

}  // namespace

BENCHMARK_MAIN();
