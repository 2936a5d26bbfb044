// startbench [RUNS]: what the windowed tev's start costs, headless
// (TQ_DISPLAY=none) with no program: the frame and its views made, the
// settings read, a script that quits as soon as the program waits for
// input. Timed on the default screen of 1024x768 and on one of 4096x4096
// (TQ_SCREEN), RUNS times each (9 unless told) in turns on the processor the
// bench starts on; the medians count, and tev -c's start is shown beside
// them, with the page faults of a start (on a virtual machine each costs
// much: they follow the bytes of new memory a start fills) and its peak of
// resident memory (with huge pages a fault fills 2 MB: the bytes tell more).
// With valgrind installed, the host instructions of one start of each are
// counted too (exact, whatever the load). With Xvfb and xdotool, the time
// until the titled frame is mapped on a display of 1024x768 is shown,
// without the splash (-b) and with it (which waits on purpose for one to two
// seconds, so that only the first figure is the frame's own start). Judged
// by CPU time: "ok" when a start costs at most 0.1 s of CPU on either
// screen, else "TOO SLOW" and exit code 1. A benchmark, not a test: ctest
// does not run it.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "../benchkit.h"

namespace {

const double kMostCpu = 0.1;

struct Start {
  const char *label, *screen;   // screen: null for tev -c
  double wall, cpu;
  uint64_t instructions;
  long faults;
  long peakkb;
};

// Minor page faults of the children waited for so far.
long childfaults() {
  struct rusage u;
  return getrusage(RUSAGE_CHILDREN, &u) == 0 ? u.ru_minflt : 0;
}

// The peak resident memory (KB) of the command's processes, from a process
// of its own: a process's count for its children keeps the largest ever.
long peakkb(const std::string &cmd) {
  int fd[2];
  if (pipe(fd) != 0) return 0;
  pid_t p = fork();
  if (p == 0) {
    close(fd[0]);
    struct rusage u {};
    long kb = system(cmd.c_str()) == 0 && getrusage(RUSAGE_CHILDREN, &u) == 0 ? u.ru_maxrss : 0;
    ssize_t n = write(fd[1], &kb, sizeof kb);
    _exit(n == (ssize_t)sizeof kb ? 0 : 1);
  }
  close(fd[1]);
  long kb = 0;
  if (p < 0 || read(fd[0], &kb, sizeof kb) != (ssize_t)sizeof kb) kb = 0;
  close(fd[0]);
  if (p > 0) waitpid(p, nullptr, 0);
  return kb;
}

// On a display (Xvfb, 1024x768): the median time from tev's start (with
// options) until its titled frame is mapped, as xdotool sees it; -1 when it
// never showed. The server does not reset as xdotool leaves (a reset drops
// tev's connection while it is being set up), and the number an earlier
// server wrote goes before the wait can read it.
double displaystart(const std::string &dir, int runs, const char *options) {
  char script[2048];
  snprintf(script, sizeof script,
           "cd %s && rm -f xfd && (Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp -noreset 3>xfd 2>/dev/null &"
           " echo $! >xpid;"
           " for i in $(seq 500); do [ -s xfd ] && break; sleep 0.01; done;"
           " export DISPLAY=:$(head -1 xfd); unset TQ_DISPLAY TQ_SCRIPT TQ_SNAPSHOT;"
           " for r in $(seq %d); do t0=$(date +%%s.%%N); TEMP=. TQ_SETTINGS_DIR=%s " TEV " %s >/dev/null 2>&1 & p=$!;"
           " n=0; until xdotool search --onlyvisible --name '^Tev' >/dev/null 2>&1; do"
           " n=$((n+1)); [ $n -gt 2000 ] && break; sleep 0.005; done;"
           " t1=$(date +%%s.%%N); [ $n -gt 2000 ] && t1=-1; kill $p; wait $p 2>/dev/null; echo $t0 $t1; done;"
           " kill $(cat xpid))",
           dir.c_str(), runs, dir.c_str(), options);
  FILE *p = popen(script, "r");
  if (!p) return -1;
  std::vector<double> times;
  double t0, t1;
  while (fscanf(p, "%lf %lf", &t0, &t1) == 2) times.push_back(t1 < 0 ? -1 : t1 - t0);
  pclose(p);
  if (times.empty() || std::count(times.begin(), times.end(), -1.0)) return -1;
  return benchkit::median(times);
}

}  // namespace

int main(int argc, char **argv) {
  int runs = argc > 1 ? atoi(argv[1]) : 9;
  if (runs < 1 || runs > 1000) {
    fprintf(stderr, "usage: startbench [RUNS] (1 to 1000)\n");
    return 1;
  }
  int cpu = benchkit::staysonecpu();
  std::string d = benchkit::tempdir("startbench");
  if (d.empty()) return 1;
  if (!benchkit::writetext(d + "/quit.txt", "quit\n") || !benchkit::writetext(d + "/none.in", "")) {
    printf("startbench: cannot write the script in %s\n", d.c_str());
    system(("rm -rf " + d).c_str());
    return 1;
  }
  Start starts[] = {
      {"window, 1024x768", "1024x768", 0, 0, 0, 0, 0},
      {"window, 4096x4096", "4096x4096", 0, 0, 0, 0, 0},
      {"tev -c", nullptr, 0, 0, 0, 0, 0},
  };
  std::string setup = "cd " + d + " && TEMP=. TQ_SETTINGS_DIR=" + d + " TQ_DISPLAY=none ";
  auto command = [](const Start &s) {
    return s.screen ? std::string("TQ_SCRIPT=quit.txt TQ_SCREEN=") + s.screen + " " TEV " -b"
                    : std::string(TEV " -c -i none.in");
  };
  std::vector<double> walls[3], cpus[3];
  std::vector<long> faults[3];
  // The shell's own faults, taken off each start's.
  long f0 = childfaults();
  benchkit::timed(setup + "true");
  long shell = childfaults() - f0;
  bool failed = false;
  for (int i = 0; i < runs && !failed; i++)
    for (int k = 0; k < 3 && !failed; k++) {
      double used;
      long before = childfaults();
      double t = benchkit::timed(setup + command(starts[k]) + " >/dev/null 2>&1", &used);
      if (t < 0) failed = true;
      walls[k].push_back(t);
      cpus[k].push_back(used);
      faults[k].push_back(childfaults() - before - shell);
    }
  bool counted = benchkit::have("valgrind");
  for (int k = 0; k < 3 && !failed; k++) {
    using benchkit::median;
    starts[k].wall = median(walls[k]);
    starts[k].cpu = median(cpus[k]);
    std::sort(faults[k].begin(), faults[k].end());
    starts[k].faults = faults[k][faults[k].size() / 2];
    starts[k].peakkb = peakkb(setup + command(starts[k]) + " >/dev/null 2>&1");
    // The variables go before valgrind: they are the program's.
    if (counted) {
      std::string vars = starts[k].screen ? std::string("TQ_SCRIPT=quit.txt TQ_SCREEN=") + starts[k].screen + " " : "";
      std::string run = starts[k].screen ? std::string(TEV " -b") : std::string(TEV " -c -i none.in");
      starts[k].instructions = benchkit::hostinstructions(setup + vars, run);
    }
  }
  bool display = benchkit::have("Xvfb") && benchkit::have("xdotool");
  double shown = display && !failed ? displaystart(d, runs, "-b") : 0;
  double splashed = display && !failed ? displaystart(d, runs, "") : 0;
  system(("rm -rf " + d).c_str());
  if (failed) {
    printf("startbench: a run failed\n");
    return 1;
  }
  printf("medians of %d starts each on processor %d, load %.2f; headless, no program\n", runs, cpu,
         benchkit::loadavg());
  bool fast = true;
  for (const Start &s : starts) {
    printf("  %-18s %.3f s wall, %.3f s CPU, %ld page faults, peak %.1f MB resident", s.label, s.wall, s.cpu,
           s.faults, s.peakkb / 1024.0);
    if (s.instructions) printf(", %.1f million host instructions (callgrind)", s.instructions / 1e6);
    if (s.screen) {
      bool ok = s.cpu <= kMostCpu;
      fast = fast && ok;
      printf(": %s (at most %.1f s CPU)", ok ? "ok" : "TOO SLOW", kMostCpu);
    }
    printf("\n");
  }
  if (!counted) printf("  (valgrind not found: no host instruction counts)\n");
  if (!display) printf("  on a display: not measured (Xvfb or xdotool not found)\n");
  else
    for (auto [label, t] : {std::pair{"no splash (-b)", shown}, std::pair{"with the splash", splashed}}) {
      if (t < 0) printf("  on a display (Xvfb 1024x768), %s: the titled frame never showed\n", label);
      else printf("  on a display (Xvfb 1024x768), %s: the titled frame mapped after %.3f s wall (median)\n", label, t);
    }
  printf("the windowed start: %s\n", fast ? "ok" : "TOO SLOW");
  return fast ? 0 : 1;
}
