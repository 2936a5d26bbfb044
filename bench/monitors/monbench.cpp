// monbench [COUNT]: what adding COUNT monitors (10,000 unless told
// otherwise) costs the windowed tev, headless, with the monitor window open:
// a command file of one "monit" line each, run in turns with the same file
// adding none, five times; the median of the differences is the cost of
// the monitors alone, without the start-up and the quit. Half as many are
// timed the same way to see how the cost grows. The figures judged are CPU
// times, which the other work of a shared machine inflates least; every
// run stays on one processor. "ok" when COUNT monitors cost at most 0.5 s
// per 10,000 and twice the monitors at most 2.5 times as much (linear, with
// room for noise), else "TOO SLOW" and exit code 1. (tev -c is no peer: it
// prints every monitor after each command, so its time grows with the
// square of their number by design.) A benchmark, not a test: ctest does
// not run it.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "../benchkit.h"

namespace {

const int kRuns = 5;   // the start-up varies more than the monitors cost on a loaded machine
const double kSecondsPer10000 = 0.5;
const double kMostGrowth = 2.5;

bool writecmds(const std::string &path, long count) {
  std::string text = "monit\n";   // the window open, with no monitor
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
  bool written = writecmds(d + "/none.in", 0) && writecmds(d + "/half.in", count / 2) && writecmds(d + "/all.in", count);
  if (!written) {
    printf("monbench: cannot write the command files in %s\n", d.c_str());
    system(("rm -rf " + d).c_str());
    return 1;
  }
  std::string gui = "cd " + d + " && TQ_DISPLAY=none TEMP=. TQ_SETTINGS_DIR=" + d + " " TEV " -b -v -i ";
  benchkit::Paired all{}, half{};
  bool ok = benchkit::paired(gui + "none.in", gui + "all.in", kRuns, all) &&
            benchkit::paired(gui + "none.in", gui + "half.in", kRuns, half);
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
  bool fast = all.differencecpu <= most && growth <= kMostGrowth;
  printf("adding monitors in the window: %s\n", fast ? "ok" : "TOO SLOW");
  return fast ? 0 : 1;
}
