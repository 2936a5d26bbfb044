// cmdwinbench [LINES]: what a line printed into the open command window of
// the windowed tev (headless) costs beside the same line printed by tev -c
// to standard output. Each mode runs the same command file twice over, once
// printing LINES lines (20,000 unless told otherwise) and once printing none,
// in turns, five times; the median of the differences is the cost of the
// lines alone, without the start-up, the load of the settings and the quit,
// which differ between the modes and are no part of a line's cost. Both
// modes write a printed line whole: tev -c hands it to standard output
// (here /dev/null) in one write, the window appends it to its text. With
// valgrind installed, the host instructions of a line in each mode are
// counted too (the same difference, on a tenth of the lines): exact whatever
// the load, and the work each mode does, where a CPU time also holds the
// system calls. The figure judged is the CPU time per line (the wall time is
// shown beside it): "ok" when a line into the window costs at most 3 times a
// batch line, else "TOO SLOW" and exit code 1. Every run stays on one
// processor. A benchmark, not a test: ctest does not run it.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "../benchkit.h"

namespace {

const int kRuns = 5;
const double kMostTimes = 3;

// The command file: the command window opened, count lines printed.
bool writecmds(const std::string &path, long count) {
  char text[200];
  snprintf(text, sizeof text, "cmdwin /s\nx /q .i = 0; while (.i < %ld) { x .i; x /q .i = .i + 1 }\nquit\n", count);
  return benchkit::writetext(path, text);
}

}  // namespace

int main(int argc, char **argv) {
  long lines = argc > 1 ? strtol(argv[1], nullptr, 10) : 20000;
  if (lines <= 0 || lines > 10000000) {
    fprintf(stderr, "usage: cmdwinbench [LINES] (1 to 10000000)\n");
    return 1;
  }
  int cpu = benchkit::staysonecpu();
  std::string d = benchkit::tempdir("cmdwinbench");
  if (d.empty()) return 1;
  if (!writecmds(d + "/none.in", 0) || !writecmds(d + "/lines.in", lines)) {
    printf("cmdwinbench: cannot write the command files in %s\n", d.c_str());
    return 1;
  }
  std::string env = "cd " + d + " && TQ_DISPLAY=none TEMP=. TQ_SETTINGS_DIR=" + d + " ";
  std::string gui = env + TEV " -b -v -i ";
  std::string batch = env + TEV " -c -v -i ";
  benchkit::Paired g{}, b{};
  bool ok = benchkit::paired(gui + "none.in", gui + "lines.in", kRuns, g) &&
            benchkit::paired(batch + "none.in >/dev/null", batch + "lines.in >/dev/null", kRuns, b);
  // The host instructions of a line in each mode, on a tenth of the lines.
  long counted = lines / 10 > 0 ? lines / 10 : 1;
  double gcount = 0, bcount = 0;
  if (ok && writecmds(d + "/counted.in", counted)) {
    auto perline = [&](const std::string &program) {
      std::string setup = "cd " + d + " && TQ_DISPLAY=none TEMP=. TQ_SETTINGS_DIR=" + d + " ";
      uint64_t none = benchkit::hostinstructions(setup, program + "none.in"),
               some = benchkit::hostinstructions(setup, program + "counted.in");
      return none && some > none ? (double)(some - none) / (double)counted : 0.0;
    };
    gcount = perline(TEV " -b -v -i ");
    bcount = perline(TEV " -c -v -i ");
  }
  system(("rm -rf " + d).c_str());
  if (!ok) {
    printf("cmdwinbench: a run failed\n");
    return 1;
  }
  auto us = [lines](double secs) { return secs / (double)lines * 1e6; };
  printf("%ld lines, medians of %d runs each on processor %d, start-up subtracted (a run printing no line), load %.2f\n",
         lines, kRuns, cpu, benchkit::loadavg());
  printf("  command window: %.3f s with start-up, %.1f us a line (CPU %.1f us)\n", g.second, us(g.difference),
         us(g.differencecpu));
  printf("  tev -c:         %.3f s with start-up, %.1f us a line (CPU %.1f us)\n", b.second, us(b.difference),
         us(b.differencecpu));
  if (gcount > 0 && bcount > 0)
    printf("host instructions a line (callgrind, %ld lines): command window %.0f, tev -c %.0f: %.1f times\n", counted,
           gcount, bcount, gcount / bcount);
  else
    printf("host instructions a line: not counted (valgrind missing or a run failed)\n");
  double batchline = b.differencecpu > 0 ? b.differencecpu : 1e-9;
  double ratio = g.differencecpu / batchline;
  bool fast = ratio <= kMostTimes;
  printf("a line into the command window costs %.1f times a batch line (at most %.0f): %s\n", ratio, kMostTimes,
         fast ? "ok" : "TOO SLOW");
  return fast ? 0 : 1;
}
