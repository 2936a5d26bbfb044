// monbench [COUNT]: times the windowed tev, headless, running a command file
// that adds COUNT monitors (10,000 unless told otherwise), one "monit" line
// each, with the monitor window open, then quits; the same file through
// tev -c is timed beside it. Run it with two counts to see how the time
// grows. A benchmark, not a test: ctest does not run it.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "../benchkit.h"

int main(int argc, char **argv) {
  long count = argc > 1 ? strtol(argv[1], nullptr, 10) : 10000;
  if (count <= 0 || count > 1000000) {
    fprintf(stderr, "usage: monbench [COUNT] (1 to 1000000)\n");
    return 1;
  }
  std::string d = benchkit::tempdir("monbench");
  if (d.empty()) return 1;
  std::string cmds = d + "/monitors.in";
  FILE *f = fopen(cmds.c_str(), "w");
  if (!f) return 1;
  // Each a different expression: the same text would only change a format.
  for (long i = 0; i < count; i++) fprintf(f, "monit 1+%ld\n", i);
  fprintf(f, "quit\n");
  fclose(f);
  std::string env = "cd " + d + " && TQ_DISPLAY=none TEMP=. TQ_SETTINGS_DIR=" + d + " ";
  double gui = benchkit::timed(env + TEV " -b -v -i monitors.in");
  double batch = benchkit::timed(env + TEV " -c -v -i monitors.in >/dev/null");
  system(("rm -rf " + d).c_str());
  if (gui < 0 || batch < 0) {
    printf("monbench: a run failed\n");
    return 1;
  }
  printf("%ld monitors added in the windowed tev: %.3f s (tev -c: %.3f s)\n", count, gui, batch);
  return 0;
}
