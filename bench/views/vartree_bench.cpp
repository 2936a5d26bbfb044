// vartree_bench: rewriting the values of a globals window after a command or
// a stop. A C file of 1,000 file-scope variables (900 ints and 100
// structures of 10 members) is compiled with debug information and loaded
// into the windowed debugger, run in-process and headless; the globals
// window is opened, the 100 structures expanded, and the value refresh is
// timed (best of 20; the limit is 20 ms a refresh).
// A benchmark, not a test: ctest does not run it.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "../benchkit.h"
#include "frame/gui.h"
#include "app/mainframe.h"
#include "api/contract/tevapi.h"
#include "harness.h"
#include "views/varitems.h"
#include "views/viewsvc.h"

namespace {

std::string source() {
  std::string s = "struct rec { int m0, m1, m2, m3, m4, m5, m6, m7, m8, m9; };\n";
  for (int i = 0; i < 900; i++) s += "int v" + std::to_string(i) + " = " + std::to_string(i) + ";\n";
  for (int i = 0; i < 100; i++) s += "struct rec r" + std::to_string(i) + ";\n";
  s += "int main(void)\n{\n\treturn v1;\n}\n";
  return s;
}

int expandall(HWND tree, HTREEITEM parent) {
  int n = 0;
  for (HTREEITEM c = (HTREEITEM)SendMessage(tree, TVM_GETNEXTITEM, TVGN_CHILD, (LPARAM)parent); c;
       c = (HTREEITEM)SendMessage(tree, TVM_GETNEXTITEM, TVGN_NEXT, (LPARAM)c)) {
    VarItem *it = VariableItemData(tree, c);
    if (!it) continue;
    if ((it->rec->type & 0xFF) == 72) n += SendMessage(tree, TVM_EXPAND, TVE_EXPAND, (LPARAM)c) != 0;
  }
  return n;
}

}  // namespace

int main() {
  std::string dir = benchkit::tempdir("vartree_bench");
  if (dir.empty()) return 1;
  benchkit::writetext(dir + "/big.c", source());
  benchkit::writetext(dir + "/start.s", " xref _main\n xdef _start\n_start: lis r1,2\n bl _main\n dc.l 0\n");
  std::string bin = BINDIR "/";
  if (system(("cd '" + dir + "' && '" + bin + "tqppc' +debug -p-ns -p-sr big.c && '" + bin + "tappc' start.s && '" +
              bin + "tlppc' -o big.out -booke -e _start -b .text=0x1000 -b .sconst=0x7000 -b .data=0x10000 start.o big.o")
                 .c_str()) != 0)
    return 1;
  setenv("TQ_SETTINGS_DIR", dir.c_str(), 1);
  setenv("TQ_DISPLAY", "none", 1);
  double best = 1e9;
  int items = 0, expanded = 0;
  harness::WhenIdle([&] {
    SendMessage(guiwnds.mainwnd, WM_COMMAND, 336, 0);
    VarPaneState *s = VariablePaneOf(guiwnds.globwnd);
    if (s) {
      HTREEITEM header = (HTREEITEM)SendMessage(s->tree, TVM_GETNEXTITEM, TVGN_CHILD, (LPARAM)TVI_ROOT);
      expanded = expandall(s->tree, header);
      items = (int)SendMessage(s->tree, TVM_GETCOUNT, 0, 0);
      harness::Pump();
      for (int i = 0; i < 20; i++) {
        auto t0 = std::chrono::steady_clock::now();
        RefreshGlobalsValues();
        best = std::min(best, std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
      }
    }
    SendMessage(guiwnds.mainwnd, WM_CLOSE, 0, 0);
  });
  std::string cmdline = "-b -v " + dir + "/big.out";
  TevWinMain(cmdline.c_str(), SW_SHOWNORMAL);
  printf("globals refresh: %d items (%d structures expanded): %.2f ms a refresh (limit 20 ms)\n", items, expanded,
         best * 1e3);
  system(("rm -rf '" + dir + "'").c_str());
  return 0;
}
