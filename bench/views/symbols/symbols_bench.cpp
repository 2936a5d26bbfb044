// symbols_bench: the symbol list sorted by name. A generated program of
// 20,000 global labels (in shuffled name order, so that the value order is
// not the name order) is assembled, linked and loaded into the windowed
// debugger in-process (headless, over the layer's harness); ListSymbols(672)
// is timed from the command to the painted window, best of three (the
// limit is 0.5 s). With a count argument it runs that many labels instead.
// A benchmark, not a test: ctest does not run it.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "../../benchkit.h"
#include "command/engine.h"
#include "frame/gui.h"
#include "app/mainframe.h"
#include "api/contract/tevapi.h"
#include "harness.h"
#include "views/listwin.h"

int main(int argc, char **argv) {
  int count = argc > 1 ? atoi(argv[1]) : 20000;
  if (count < 1 || count > 1000000) {
    fprintf(stderr, "usage: symbols_bench [LABELS] (1 to 1000000)\n");
    return 1;
  }
  std::string dir = benchkit::tempdir("symbols_bench");
  if (dir.empty()) return 1;
  std::vector<int> order(count);
  for (int i = 0; i < count; i++) order[i] = i;
  std::shuffle(order.begin(), order.end(), std::mt19937(1));
  std::string text = " xdef _start\n";
  for (int i = 0; i < count; i++) text += " xdef s" + std::to_string(order[i]) + "\n";
  text += "_start: nop\n";
  for (int i = 0; i < count; i++) text += "s" + std::to_string(order[i]) + ": nop\n";
  benchkit::writetext(dir + "/p.s", text);
  std::string bin = BINDIR "/";
  if (system(("cd '" + dir + "' && '" + bin + "tappc' p.s && '" + bin + "tlppc' -o p.out -booke -e _start -b .text=0x1000 p.o")
                 .c_str()) != 0)
    return 1;
  setenv("TQ_SETTINGS_DIR", dir.c_str(), 1);
  setenv("TQ_DISPLAY", "none", 1);
  int symbols = 0;
  double best = 1e9;
  harness::WhenIdle([&] {
    for (EngineSymbol *s = engstate.symlist; s; s = s->next) symbols++;
    for (int i = 0; i < 3; i++) {
      auto t0 = std::chrono::steady_clock::now();
      ListSymbols(672);
      harness::Pump();
      best = std::min(best, std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
      CloseListWindows();
    }
    SendMessage(guiwnds.mainwnd, WM_CLOSE, 0, 0);
  });
  std::string cmdline = "-b -v " + dir + "/p.out";
  TevWinMain(cmdline.c_str(), SW_SHOWNORMAL);
  printf("symbol list by name: %d engine symbols listed in %.1f ms (limit 500 ms)\n", symbols, best * 1e3);
  system(("rm -rf '" + dir + "'").c_str());
  return 0;
}
