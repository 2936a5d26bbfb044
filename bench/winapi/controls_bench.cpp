// The common controls under load: a list view filled with 2,000 items
// inserted at the end, its repaint with all of them (only those in view
// draw), and one toolbar button's state change with the repaint it causes.
#include "harness.h"

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

namespace {

HWND holder() {
  static HWND h;
  if (!h) {
    WNDCLASS wc{};
    wc.lpfnWndProc = DefWindowProc;
    wc.lpszClassName = "ControlsBench";
    RegisterClass(&wc);
    h = CreateWindow("ControlsBench", "b", WS_POPUP | WS_VISIBLE, 0, 0, 600, 400, nullptr, nullptr, nullptr, nullptr);
  }
  return h;
}

const std::vector<std::string> &labels() {
  static std::vector<std::string> v;
  if (v.empty())
    for (int i = 0; i < 2000; i++) v.push_back("Extension " + std::to_string(i));
  return v;
}

HWND newlist(DWORD view) {
  HWND lv = CreateWindow(WC_LISTVIEW, "", WS_CHILD | WS_VISIBLE | view | LVS_SHOWSELALWAYS, 0, 0, 600, 400, holder(),
                         nullptr, nullptr, nullptr);
  HIMAGELIST il = ImageList_Create(16, 16, ILC_COLOR32 | ILC_MASK, 1, 12);
  std::vector<DWORD> px(16 * 16, 0x0000FF);
  HBITMAP b = CreateBitmap(16, 16, 1, 32, px.data());
  ImageList_AddMasked(il, b, RGB(255, 0, 255));
  DeleteObject(b);
  SendMessage(lv, LVM_SETIMAGELIST, LVSIL_SMALL, (LPARAM)il);
  SendMessage(lv, LVM_SETIMAGELIST, LVSIL_NORMAL, (LPARAM)il);
  return lv;
}

void fill(HWND lv) {
  LVITEM it{};
  it.mask = LVIF_TEXT | LVIF_IMAGE | LVIF_PARAM;
  for (const std::string &s : labels()) {
    it.iItem = (int)SendMessage(lv, LVM_GETITEMCOUNT, 0, 0);
    it.pszText = (LPSTR)s.c_str();
    it.lParam = it.iItem;
    SendMessage(lv, LVM_INSERTITEM, 0, (LPARAM)&it);
  }
}

// 2,000 items inserted at the end (the limit is 20 ms).
void BM_ListViewFill2000(benchmark::State &st) {
  for (auto _ : st) {
    st.PauseTiming();
    HWND lv = newlist(LVS_ICON);
    harness::Pump();
    st.ResumeTiming();
    fill(lv);
    st.PauseTiming();
    DestroyWindow(lv);
    harness::Pump();
    st.ResumeTiming();
  }
}
BENCHMARK(BM_ListViewFill2000)->Unit(benchmark::kMillisecond);

// A whole repaint of a list of 2,000: only the items in view are drawn.
void BM_ListViewRepaint2000(benchmark::State &st) {
  HWND lv = newlist(LVS_LIST);
  fill(lv);
  harness::Pump();
  for (auto _ : st) {
    InvalidateRect(lv, nullptr, TRUE);
    UpdateWindow(lv);
  }
  st.counters["runs"] = (double)harness::Runs(lv).size();
  DestroyWindow(lv);
}
BENCHMARK(BM_ListViewRepaint2000)->Unit(benchmark::kMicrosecond);

// A bar of 26 entries with the standard pictures, as the main frame has.
HWND newbar() {
  HWND tb = CreateWindow(TOOLBARCLASSNAME, "", WS_CHILD | WS_VISIBLE | TBSTYLE_TOOLTIPS, 0, 0, 0, 0, holder(), nullptr,
                         nullptr, nullptr);
  TBADDBITMAP std{HINST_COMMCTRL, IDB_STD_SMALL_COLOR};
  SendMessage(tb, TB_ADDBITMAP, 15, (LPARAM)&std);
  std::vector<TBBUTTON> bs;
  for (int i = 0; i < 26; i++)
    bs.push_back(TBBUTTON{i % 15, 100 + i, TBSTATE_ENABLED, (BYTE)(i % 3 ? TBSTYLE_BUTTON : TBSTYLE_SEP), {}, 0, 0});
  SendMessage(tb, TB_ADDBUTTONS, bs.size(), (LPARAM)bs.data());
  harness::Pump();
  return tb;
}

// One button's state change and the repaint it causes.
void BM_ToolbarButtonState(benchmark::State &st) {
  HWND tb = newbar();
  bool grey = false;
  for (auto _ : st) {
    grey = !grey;
    SendMessage(tb, TB_SETSTATE, 101, grey ? TBSTATE_INDETERMINATE : TBSTATE_ENABLED);
    UpdateWindow(tb);
  }
  DestroyWindow(tb);
}
BENCHMARK(BM_ToolbarButtonState)->Unit(benchmark::kMicrosecond);

// The same bar repainted whole, to compare with one button.
void BM_ToolbarWholeRepaint(benchmark::State &st) {
  HWND tb = newbar();
  for (auto _ : st) {
    InvalidateRect(tb, nullptr, TRUE);
    UpdateWindow(tb);
  }
  DestroyWindow(tb);
}
BENCHMARK(BM_ToolbarWholeRepaint)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
