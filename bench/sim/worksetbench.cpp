// worksetbench [ROUNDS]: the cost of target memory's block cache on compiled
// C. One C program walks a global array with a stride of 131 words (a new
// 512-byte block at every step), reading and writing each element it meets;
// built twice, with the walk wrapping within 32 KB (64 blocks, all of them in
// the cache) and within 512 KB (1024 blocks, a miss at every step). Both
// builds run the same instructions (the mask is a global), so the ratio of
// their times is the ratio of their times per instruction. Each is timed
// with isaprobe run (best of three); 200 rounds of 8,192 steps unless told.
// A benchmark, not a test: ctest does not run it.
#include <cstdio>
#include <string>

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
  unsigned rounds = argc > 1 ? (unsigned)strtoul(argv[1], nullptr, 10) : 200;
  if (rounds == 0 || rounds > 100000) {
    fprintf(stderr, "usage: worksetbench [ROUNDS] (1 to 100000)\n");
    return 1;
  }
  std::string d = benchkit::tempdir("worksetbench");
  if (d.empty()) return 1;
  writetext(d + "/start.s", " xref _main\n xdef _start\n_start:\n lis r1,2\n bl _main\n dc.l 0\n");
  std::string as = std::string(TAPPC) + " start.s >/dev/null";
  if (system(("cd " + d + " && " + as).c_str()) != 0) {
    printf("start-up code could not be assembled\n");
    return 1;
  }
  const struct {
    const char *name;
    unsigned words;
  } sets[] = {{"32 KB", 8192}, {"512 KB", 131072}};
  double secs[2] = {0, 0};
  for (int k = 0; k < 2; k++) {
    std::string base = d + "/ws" + std::to_string(k);
    writetext(base + ".c", program(sets[k].words, rounds));
    std::string build = "cd " + d + " && " + TQPPC + " ws" + std::to_string(k) + ".c >/dev/null && " + TLPPC + " -o ws" +
                        std::to_string(k) + ".out -booke -e _start -b .text=0x1000 -b .sconst=0x7000 -b .data=0x100000 start.o ws" +
                        std::to_string(k) + ".o >/dev/null";
    if (system(build.c_str()) != 0) {
      printf("%-7s could not be built\n", sets[k].name);
      return 1;
    }
    double best = -1;
    for (int run = 0; run < 3; run++) {
      double t = timed(std::string(ISAPROBE) + " run -n 4000000000 " + base + ".out >/dev/null 2>&1");
      if (t >= 0 && (best < 0 || t < best)) best = t;
    }
    secs[k] = best;
    printf("%-7s %u rounds in %.3f s\n", sets[k].name, rounds, best);
  }
  if (secs[0] > 0 && secs[1] > 0) printf("%-7s %.2f times the time per instruction of 32 KB\n", "512 KB", secs[1] / secs[0]);
  system(("rm -rf " + d).c_str());
  return 0;
}
