// monbench [COUNT]: what adding COUNT monitors (10,000 unless told
// otherwise) costs the windowed tev, headless, with the monitor window open:
// a command file of one "monit" line each, run in turns with the same file
// adding none, five times; the median of the differences is the cost of
// the monitors alone, without the start-up and the quit. Half as many are
// timed the same way to see how the cost grows. The figures judged are CPU
// times, which the other work of a shared machine inflates least; every
// run stays on one processor. "ok" when COUNT monitors cost at most 0.5 s
// per 10,000 and twice the monitors at most 2.5 times as much (linear, with
// room for noise), else "TOO SLOW" and exit code 1. tev -c runs the same
// files beside it: adding a monitor prints that monitor's line alone, so
// COUNT monitors print COUNT lines (checked: another count is a failure),
// and it is judged by the same growth. With valgrind installed, the host
// instructions of both counts are counted in each mode too (exact whatever
// the load). A benchmark, not a test: ctest does not run it.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "../benchkit.h"

namespace {

const int kRuns = 5;   // the start-up varies more than the monitors cost on a loaded machine
const double kSecondsPer10000 = 0.5;
const double kMostGrowth = 2.5;

// The window's files open the monitor window first with a bare "monit"; tev
// -c has no window, and refuses a "monit" without an expression.
bool writecmds(const std::string &path, long count, bool window) {
  std::string text = window ? "monit\n" : "";   // the window open, with no monitor
  // Each a different expression: the same text would only change a format.
  for (long i = 0; i < count; i++) text += "monit 1+" + std::to_string(i) + "\n";
  text += "quit\n";
  return benchkit::writetext(path, text);
}

}  // namespace

int main(int argc, char **argv) {
  long count = argc > 1 ? strtol(argv[1], nullptr, 10) : 10000;
  if (count < 2 || count > 1000000) {
    fprintf(stderr, "usage: monbench [COUNT] (2 to 1000000)\n");
    return 1;
  }
  int cpu = benchkit::staysonecpu();
  std::string d = benchkit::tempdir("monbench");
  if (d.empty()) return 1;
  bool written = true;
  for (bool window : {true, false}) {
    std::string b = window ? "/" : "/b";
    written = written && writecmds(d + b + "none.in", 0, window) && writecmds(d + b + "half.in", count / 2, window) &&
              writecmds(d + b + "all.in", count, window);
  }
  if (!written) {
    printf("monbench: cannot write the command files in %s\n", d.c_str());
    system(("rm -rf " + d).c_str());
    return 1;
  }
  std::string setup = "cd " + d + " && TQ_DISPLAY=none TEMP=. TQ_SETTINGS_DIR=" + d + " ";
  std::string gui = setup + TEV " -b -v -i ", batch = setup + TEV " -c -v -i ";
  benchkit::Paired all{}, half{}, ball{}, bhalf{};
  bool ok = benchkit::paired(gui + "none.in", gui + "all.in", kRuns, all) &&
            benchkit::paired(gui + "none.in", gui + "half.in", kRuns, half) &&
            benchkit::paired(batch + "bnone.in >/dev/null", batch + "ball.in >/dev/null", kRuns, ball) &&
            benchkit::paired(batch + "bnone.in >/dev/null", batch + "bhalf.in >/dev/null", kRuns, bhalf);
  // The lines tev -c printed for COUNT monitors.
  long printed = -1;
  if (FILE *p = popen((batch + "ball.in | wc -l").c_str(), "r")) {
    if (fscanf(p, "%ld", &printed) != 1) printed = -1;
    pclose(p);
  }
  // Host instructions of each count, in each mode.
  uint64_t counts[2][3] = {};
  const char *files[3] = {"none.in", "half.in", "all.in"};
  for (int mode = 0; mode < 2; mode++)
    for (int k = 0; k < 3; k++)
      counts[mode][k] =
          benchkit::hostinstructions(setup, std::string(mode ? TEV " -c -v -i b" : TEV " -b -v -i ") + files[k]);
  system(("rm -rf " + d).c_str());
  if (!ok) {
    printf("monbench: a run failed\n");
    return 1;
  }
  double most = kSecondsPer10000 * (double)count / 10000;
  double growth = all.differencecpu / (half.differencecpu > 0 ? half.differencecpu : 1e-9);
  printf("medians of %d runs on processor %d, start-up subtracted (a run adding none), load %.2f\n", kRuns, cpu,
         benchkit::loadavg());
  printf("%ld monitors in the window: %.3f s with start-up, %.3f s for the monitors (CPU %.3f s, at most %.3f)\n",
         count, all.second, all.difference, all.differencecpu, most);
  printf("%ld monitors: CPU %.3f s; twice as many cost %.2f times as much (at most %.1f)\n", count / 2,
         half.differencecpu, growth, kMostGrowth);
  double bgrowth = ball.differencecpu / (bhalf.differencecpu > 0 ? bhalf.differencecpu : 1e-9);
  printf("%ld monitors in tev -c: %.3f s with start-up, %.3f s for the monitors (CPU %.3f s), %ld lines printed\n",
         count, ball.second, ball.difference, ball.differencecpu, printed);
  printf("%ld monitors in tev -c: CPU %.3f s; twice as many cost %.2f times as much (at most %.1f)\n", count / 2,
         bhalf.differencecpu, bgrowth, kMostGrowth);
  for (int mode = 0; mode < 2; mode++) {
    const uint64_t *c = counts[mode];
    if (!c[0] || c[1] <= c[0] || c[2] <= c[0]) {
      printf("%s: host instructions not counted (valgrind missing or a run failed)\n", mode ? "tev -c" : "window");
      continue;
    }
    double h = (double)(c[1] - c[0]), a = (double)(c[2] - c[0]);
    printf("%s, host instructions (callgrind): %ld monitors %.1f million, %ld monitors %.1f million: %.2f times\n",
           mode ? "tev -c" : "window", count / 2, h / 1e6, count, a / 1e6, a / h);
  }
  bool fast = all.differencecpu <= most && growth <= kMostGrowth;
  bool batchok = printed == count && bgrowth <= kMostGrowth;
  printf("adding monitors in the window: %s\n", fast ? "ok" : "TOO SLOW");
  printf("adding monitors in tev -c: %s\n", batchok ? "ok" : printed != count ? "WRONG LINE COUNT" : "TOO SLOW");
  return fast && batchok ? 0 : 1;
}
