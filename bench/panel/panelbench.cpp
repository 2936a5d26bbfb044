// panelbench [MILLIONS]: what a panel's display item on a data byte costs a
// run. The windowed tev, headless (a TQ_SCRIPT drives it), runs a loop of
// MILLIONS million instructions (500 unless told: lwz, addi, stw, bdnz on a
// word of .data) to a breakpoint, once with a panel whose 8-Bit Leds
// Display item shows a byte the loop writes at every lap (the low byte of
// its word, which each lap changes) and once without a panel. Both runs are
// made five times in turns on the processor the bench starts on; the best
// CPU times (user and system) count, each less the same script's run of a
// program that stops at once (the start and the panel's making). Judged:
// the run with the item at most 1.5 times the run without it ("ok" or "TOO
// SLOW", exit code 1). A benchmark, not a test: ctest does not run it.
#include <cstdio>
#include <string>

#include "../benchkit.h"

using benchkit::writetext;

int main(int argc, char **argv) {
  uint64_t millions = argc > 1 ? benchkit::millions(argc, argv, "panelbench") : 500;
  if (!millions) return 1;
  std::string d = benchkit::tempdir("panelbench");
  if (d.empty()) return 1;
  printf("load average %.2f\n", benchkit::loadavg());
  int at = benchkit::staysonecpu();
  if (at >= 0) printf("every run on processor %d\n", at);
  // The windowed tev finds its extensions beside itself.
  const std::string tev = TEV, bin = tev.substr(0, tev.rfind('/'));
  std::string copy = "mkdir -p " + d + "/bin/PANELS/ITEMS " + d + "/settings && cp " + tev + " " + d + "/bin && cp " +
                     bin + "/PANELS/panel.so " + d + "/bin/PANELS && cp " + bin + "/PANELS/ITEMS/ostrel.so " + d +
                     "/bin/PANELS/ITEMS";
  if (system(copy.c_str()) != 0) {
    fprintf(stderr, "panelbench: no panel extension beside %s (build the debugger first)\n", TEV);
    return 1;
  }
  const uint32_t iters = (uint32_t)(millions * 1000000 / 4);
  for (uint32_t n : {iters, 1u}) {
    char src[512];
    snprintf(src, sizeof src,
             " xdef _start,done\n_start: li r4,0x2000\n lis r5,%u\n ori r5,r5,%u\n mtctr r5\n"
             "loop: lwz r3,0x28(r4)\n addi r3,r3,1\n stw r3,0x28(r4)\n bdnz loop\ndone: b done\n"
             " switch .data\n dc.l 0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0\n",
             n >> 16, n & 0xFFFF);
    const std::string name = n == 1 ? "short" : "long";
    writetext(d + "/" + name + ".s", src);
    std::string build = "cd " + d + " && " + TAPPC + " " + name + ".s >/dev/null && " + TLPPC + " -o " + name +
                        ".out -booke -e _start -b .text=0x1000 -b .data=0x2000 " + name + ".o >/dev/null";
    if (system(build.c_str()) != 0) {
      fprintf(stderr, "panelbench: the loop could not be built\n");
      return 1;
    }
  }
  // The item shows 0x202b, the low byte of the loop's word at 0x2028.
  writetext(d + "/in.pnl",
            "P\nSIZE=100,400,120,320\n[8-Bit Leds Display\nSIZE=104,162,140,30\nTYPE=0x1\nBOXSTYLE=0x0\n"
            "STYLE=0x54000000\nEXSTYLE=0x0\nONCOLOR=0x4040ff\nOFFCOLOR=0xa0a80\nADDRESS=0x202b\n]\n");
  writetext(d + "/panel", "menu 1350\ndialog EXTENSIONS\n  select 200 Interactive Panel creation\n  press 101\nfile " + d +
                              "/in.pnl\nmenu 30001\nmenu 1000 PANEL\nmenu 201\nquit\n");
  writetext(d + "/bare", "menu 201\nquit\n");
  writetext(d + "/c.in", "b done\n");
  auto cmd = [&](const char *script, const char *prog) {
    return "cd " + d + " && TQ_DISPLAY=none TQ_SETTINGS_DIR=settings TQ_SCRIPT=" + script +
           " timeout 600 bin/tev -b -v -i c.in " + prog + ".out >/dev/null 2>&1";
  };
  const char *runs[4][2] = {{"panel", "long"}, {"bare", "long"}, {"panel", "short"}, {"bare", "short"}};
  double best[4] = {-1, -1, -1, -1};
  for (int i = 0; i < 5; i++)
    for (int k = 0; k < 4; k++) {
      double cpu = -1;
      if (benchkit::timed(cmd(runs[k][0], runs[k][1]), &cpu) < 0 || cpu < 0) continue;
      if (best[k] < 0 || cpu < best[k]) best[k] = cpu;
    }
  for (int k = 0; k < 4; k++) printf("%-6s %-6s CPU %.3f s\n", runs[k][0], runs[k][1], best[k]);
  const double withitem = best[0] - best[2], without = best[1] - best[3];
  if (best[0] < 0 || best[1] < 0 || best[2] < 0 || best[3] < 0 || without <= 0) {
    printf("8-Bit Leds item on a byte written each lap: no figure (a run failed): TOO SLOW\n");
    return 1;
  }
  const double ratio = withitem / without;
  const bool ok = ratio <= 1.5;
  printf("%u million instructions: %.3f s without a panel, %.3f s with the item\n", (unsigned)millions, without,
         withitem);
  printf("8-Bit Leds item on a byte written each lap %.2f (at most 1.50): %s\n", ratio, ok ? "ok" : "TOO SLOW");
  return ok ? 0 : 1;
}
