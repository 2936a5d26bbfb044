// cmdwinbench [LINES]: times the windowed tev, headless, running a command
// file that opens the command window and prints LINES lines into it (20,000
// unless told otherwise), then quits; the same file through tev -c (output to
// standard output) is timed beside it. A benchmark, not a test: ctest does
// not run it.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "../benchkit.h"

int main(int argc, char **argv) {
  long lines = argc > 1 ? strtol(argv[1], nullptr, 10) : 20000;
  if (lines <= 0 || lines > 10000000) {
    fprintf(stderr, "usage: cmdwinbench [LINES] (1 to 10000000)\n");
    return 1;
  }
  std::string d = benchkit::tempdir("cmdwinbench");
  if (d.empty()) return 1;
  std::string cmds = d + "/lines.in";
  FILE *f = fopen(cmds.c_str(), "w");
  if (!f) return 1;
  fprintf(f, "cmdwin /s\nx /q .i = 0; while (.i < %ld) { x .i; x /q .i = .i + 1 }\nquit\n", lines);
  fclose(f);
  std::string env = "cd " + d + " && TQ_DISPLAY=none TEMP=. TQ_SETTINGS_DIR=" + d + " ";
  double gui = benchkit::timed(env + TEV " -b -v -i lines.in");
  double batch = benchkit::timed(env + TEV " -c -v -i lines.in >/dev/null");
  system(("rm -rf " + d).c_str());
  if (gui < 0 || batch < 0) {
    printf("cmdwinbench: a run failed\n");
    return 1;
  }
  printf("%ld lines into the command window: %.3f s (tev -c to standard output: %.3f s)\n", lines, gui, batch);
  return 0;
}
