// tpppc's speed on C sources laid out as a program of many functions is
// laid out (cprogram.h, 10,000 lines a file): the processor time (user and
// system) to parse FILES such files to intermediate files, median of RUNS
// runs. With OTHER, a second tpppc (an earlier build, say) runs in turns
// with this one, so that the load of a shared machine falls on both alike,
// and the ratio of the medians is printed. A benchmark, not a test: ctest
// does not run it.
//   parsebench [-n RUNS] [-f FILES] [OTHER_TPPPC]
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "benchkit.h"
#include "cprogram.h"

int main(int argc, char **argv) {
  int runs = 11, files = 8;
  const char *other = nullptr;
  for (int i = 1; i < argc; i++) {
    if (!strcmp(argv[i], "-n") && i + 1 < argc) runs = atoi(argv[++i]);
    else if (!strcmp(argv[i], "-f") && i + 1 < argc) files = atoi(argv[++i]);
    else if (argv[i][0] != '-' && !other) other = argv[i];
    else {
      fprintf(stderr, "usage: parsebench [-n RUNS] [-f FILES] [OTHER_TPPPC]\n");
      return 2;
    }
  }
  if (runs < 1 || files < 1) {
    fprintf(stderr, "parsebench: RUNS and FILES must be at least 1\n");
    return 2;
  }
  std::string dir = benchkit::tempdir("parsebench");
  if (dir.empty()) return 1;
  for (int i = 0; i < files; i++)
    if (!benchkit::writetext(dir + "/f" + std::to_string(i) + ".c", cprogram::csource(i, cprogram::FILELINES))) return 1;
  // One command parses every file, with the options the driver gives.
  auto command = [&](const std::string &tpppc) {
    std::string c = "cd " + dir + " && for f in f*.c; do " + tpppc + " -m0x3030 -o \"$f.ir\" \"$f\" || exit 1; done";
    return c;
  };
  long lines = (long)files * cprogram::FILELINES;
  int status = 0;
  if (other) {
    benchkit::Paired p;
    if (!benchkit::paired(command(other), command(TPPPC), runs, p)) {
      printf("a run failed\n");
      status = 1;
    } else {
      printf("%ld lines, %d paired runs, CPU ms (median): other %.1f, this %.1f, this/other %.3f, "
             "median difference %+.1f ms\n",
             lines, runs, p.firstcpu * 1e3, p.secondcpu * 1e3, p.secondcpu / p.firstcpu, p.differencecpu * 1e3);
    }
  } else {
    double cpu;
    if (benchkit::median(command(TPPPC), runs, &cpu) < 0) {
      printf("a run failed\n");
      status = 1;
    } else {
      printf("%ld lines, %d runs, CPU ms (median): %.1f, %.2f us per line\n", lines, runs, cpu * 1e3,
             cpu * 1e6 / (double)lines);
    }
  }
  std::string rm = "rm -rf " + dir;
  if (system(rm.c_str()) != 0) status = 1;
  return status;
}
