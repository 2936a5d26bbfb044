// worksetbench [ROUNDS]: the cost of target memory's block cache on compiled
// C. One C program walks a global array with a stride of 131 words (a new
// 512-byte block at every step), reading and writing each element it meets;
// built with the walk wrapping within 32 KB (64 blocks, all of them in the
// cache) and within 512 KB (1024 blocks, a miss at every step), and once
// with no rounds at all, which times the start of isaprobe and the load of
// the program. Both walks run the same instructions (the mask is a global),
// so the ratio of their times less the start's is the ratio of their times
// per instruction. The three run in turns with isaprobe run, five times each,
// and the medians count, as wall time and as CPU time (user and system), and
// the best runs' CPU times; every run on the processor the bench starts on;
// 1000 rounds of 8,192 steps unless told. The load average comes first.
// A benchmark, not a test: ctest does not run it.
#include <algorithm>
#include <sched.h>
#include <cstdio>
#include <string>
#include <vector>

#include "../benchkit.h"

using benchkit::timed;
using benchkit::writetext;

namespace {

std::string program(unsigned words, unsigned rounds) {
  char src[1024];
  snprintf(src, sizeof src,
           "int data[131072];\n"
           "int mask = %u;\n"
           "int rounds = %u;\n"
           "\n"
           "int main()\n"
           "{\n"
           "    int k, i, n, s;\n"
           "    s = 0;\n"
           "    i = 0;\n"
           "    for (k = 0; k < rounds; k++) {\n"
           "        for (n = 0; n < 8192; n++) {\n"
           "            s = s + data[i];\n"
           "            data[i] = s;\n"
           "            i = (i + 131) & mask;\n"
           "        }\n"
           "    }\n"
           "    return s;\n"
           "}\n",
           words - 1, rounds);
  return src;
}

}  // namespace

int main(int argc, char **argv) {
  unsigned rounds = argc > 1 ? (unsigned)strtoul(argv[1], nullptr, 10) : 1000;
  if (rounds == 0 || rounds > 100000) {
    fprintf(stderr, "usage: worksetbench [ROUNDS] (1 to 100000)\n");
    return 1;
  }
  std::string d = benchkit::tempdir("worksetbench");
  if (d.empty()) return 1;
  printf("load average %.2f\n", benchkit::loadavg());
  // A ratio of two times: both walks run on one processor.
  int at = benchkit::staysonecpu();
  if (at >= 0) printf("every run on processor %d\n", at);
  writetext(d + "/start.s", " xref _main\n xdef _start\n_start:\n lis r1,2\n bl _main\n dc.l 0\n");
  std::string as = std::string(TAPPC) + " start.s >/dev/null";
  if (system(("cd " + d + " && " + as).c_str()) != 0) {
    printf("start-up code could not be assembled\n");
    return 1;
  }
  const struct {
    const char *name;
    unsigned words, rounds;
  } sets[] = {{"start", 8192, 0}, {"32 KB", 8192, rounds}, {"512 KB", 131072, rounds}};
  std::string run[3];
  for (int k = 0; k < 3; k++) {
    std::string ws = "ws" + std::to_string(k);
    writetext(d + "/" + ws + ".c", program(sets[k].words, sets[k].rounds));
    std::string build = "cd " + d + " && " + TQPPC + " " + ws + ".c >/dev/null && " + TLPPC + " -o " + ws +
                        ".out -booke -e _start -b .text=0x1000 -b .sconst=0x7000 -b .data=0x100000 start.o " + ws +
                        ".o >/dev/null";
    if (system(build.c_str()) != 0) {
      printf("%-7s could not be built\n", sets[k].name);
      return 1;
    }
    run[k] = std::string(ISAPROBE) + " run -n 4000000000 " + d + "/" + ws + ".out >/dev/null 2>&1";
  }
  const int runs = 5;
  std::vector<double> wall[3], cpu[3];
  for (int i = 0; i < runs; i++)
    for (int k = 0; k < 3; k++) {
      double c, t = timed(run[k], &c);
      if (t < 0) {
        printf("%-7s failed\n", sets[k].name);
        return 1;
      }
      wall[k].push_back(t);
      cpu[k].push_back(c);
    }
  using benchkit::median;
  double w[3], c[3];
  for (int k = 0; k < 3; k++) {
    w[k] = median(wall[k]);
    c[k] = median(cpu[k]);
    printf("%-7s %u rounds in %.3f s wall, %.3f s CPU\n", sets[k].name, sets[k].rounds, w[k], c[k]);
  }
  if (w[1] > w[0] && c[1] > c[0])
    printf("%-7s %.2f times the time per instruction of 32 KB (wall), %.2f (CPU)\n", "512 KB",
           (w[2] - w[0]) / (w[1] - w[0]), (c[2] - c[0]) / (c[1] - c[0]));
  // Other load only adds time, so the best runs show the cost the cache itself adds.
  double b[3];
  for (int k = 0; k < 3; k++) b[k] = *std::min_element(cpu[k].begin(), cpu[k].end());
  if (b[1] > b[0]) printf("%-7s %.2f times (best runs, CPU)\n", "512 KB", (b[2] - b[0]) / (b[1] - b[0]));
  system(("rm -rf " + d).c_str());
  return 0;
}
