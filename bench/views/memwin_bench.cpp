// memwin_bench: what open memory windows add to stepping. The windowed
// debugger runs in-process (headless, over the layer's harness) on a small
// looping program; "step 1000" is timed with no memory window and with ten
// data windows of 20 lines each, and the difference per step is printed
// (the limit is 2 ms a step).
// A benchmark, not a test: ctest does not run it.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "../benchkit.h"
#include "command/dispatch.h"
#include "frame/gui.h"
#include "app/mainframe.h"
#include "api/contract/tevapi.h"
#include "harness.h"
#include "views/memwin.h"

namespace {

double stepseconds() {
  double best = 1e9;
  for (int i = 0; i < 3; i++) {
    auto t0 = std::chrono::steady_clock::now();
    docmd("step 1000", 0);
    harness::Pump();
    best = std::min(best, std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
  }
  return best;
}

}  // namespace

int main() {
  std::string dir = benchkit::tempdir("memwin_bench");
  if (dir.empty()) return 1;
  benchkit::writetext(dir + "/p.s",
                      " xdef _start\n_start: li r3,0\n li r4,0x2000\nloop: addi r3,r3,1\n stw r3,0(r4)\n"
                      " stw r3,4(r4)\n b loop\n");
  std::string bin = BINDIR "/";
  if (system(("cd '" + dir + "' && '" + bin + "tappc' p.s && '" + bin +
              "tlppc' -o p.out -booke -e _start -b .text=0x1000 p.o")
                 .c_str()) != 0)
    return 1;
  setenv("TQ_SETTINGS_DIR", dir.c_str(), 1);
  setenv("TQ_DISPLAY", "none", 1);
  double without = 0, with = 0;
  harness::WhenIdle([&] {
    without = stepseconds();
    for (int i = 0; i < 10; i++) {
      HWND pane = CreateMemoryWindow(MEMWIN_DATA, 8, 1, 4, MEMFMT_HEX, 0x2000 + 160 * i, "data:bench");
      // 20 lines of 15 pixels.
      RECT c{0, 0, 350, 20 * 15};
      HWND host = GetParent(pane);
      RECT w, cl;
      GetWindowRect(host, &w);
      GetClientRect(pane, &cl);
      SetWindowPos(host, nullptr, 0, 0, w.right - w.left, w.bottom - w.top + c.bottom - cl.bottom,
                   SWP_NOMOVE | SWP_NOZORDER);
    }
    harness::Pump();
    with = stepseconds();
    SendMessage(guiwnds.mainwnd, WM_CLOSE, 0, 0);
  });
  std::string cmdline = "-b -v " + dir + "/p.out";
  TevWinMain(cmdline.c_str(), SW_SHOWNORMAL);
  printf("step 1000: %.1f ms without memory windows, %.1f ms with ten of 20 lines: %.3f ms a step added "
         "(limit 2 ms)\n",
         without * 1e3, with * 1e3, (with - without));
  system(("rm -rf '" + dir + "'").c_str());
  return 0;
}
