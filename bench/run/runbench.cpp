// runbench [MILLIONS]: times tev -c -v -i go.cmd on a loop of integer
// operations, one load and one store per pass and bdnz (200 million
// instructions unless told otherwise) that ends at an unknown word, once
// assembled without and once with a line record on every instruction. go.cmd
// sets two breakpoints the loop never reaches and a watchpoint on a word it
// never touches. isaprobe run executes the same instructions for comparison.
// Each is run five times and the best run counts.
// A benchmark, not a test: ctest does not run it.
#include <cstdio>
#include <string>

#include "../benchkit.h"

using benchkit::report;
using benchkit::best;
using benchkit::writetext;

int main(int argc, char **argv) {
  uint64_t millions = benchkit::millions(argc, argv, "runbench");
  if (!millions) return 1;
  uint32_t iters = (uint32_t)(millions * 1000000 / 5);
  uint64_t instrs = 4 + 5ull * iters;
  const int runs = 5;
  std::string d = benchkit::tempdir("runbench");
  if (d.empty()) return 1;

  char src[1024];
  snprintf(src, sizeof src,
           " xdef _main\n xdef __vle__\n xdef spare\n_main:\n lis r5,%u\n ori r5,r5,%u\n mtctr r5\n li r7,0x2000\n"
           "loop: add r3,r3,r4\n lwz r8,0(r7)\n stw r3,0(r7)\n addi r6,r6,1\n bdnz loop\n dc.l 0\n__vle__:\n"
           ".dat: section .data\n dc.l 0\nspare: dc.l 0\n",
           iters >> 16, iters & 0xFFFF);
  writetext(d + "/loop.s", src);
  writetext(d + "/go.cmd", "b @0x3000\nb @0x3004\ndw /T:W *(int *)0x2004\ngo\n");
  // The same instructions as an image for isaprobe.
  uint32_t words[] = {0x3ca00000 | iters >> 16, 0x60a50000 | (iters & 0xFFFF), 0x7ca903a6, 0x38e02000, 0x7c632214,
                      0x81070000, 0x90670000, 0x38c60001, 0x4200fff0, 0};
  benchkit::writewords(d + "/loop.bin", words, sizeof words / sizeof *words);

  double probe = report("isaprobe run", 22, best(std::string(ISAPROBE) + " run -v 0xffffffff -n " +
                                              std::to_string(instrs + 1) + " " + d + "/loop.bin >/dev/null 2>&1", runs),
                        instrs);
  const char *modes[][2] = {{"", "go, no line records"}, {"-x", "go, line records"}};
  for (auto &m : modes) {
    std::string build = "cd " + d + " && " + TAPPC + " " + m[0] + " loop.s >/dev/null && " + TLPPC +
                        " -o loop.out -b .text=0x1000 -b .dat=0x2000 loop.o >/dev/null";
    if (system(build.c_str()) != 0) {
      printf("%-22s could not be built\n", m[1]);
      continue;
    }
    double rate = report(m[1], 22, best("cd " + d + " && " + TEV + " -c -v -i go.cmd loop.out >/dev/null 2>&1", runs), instrs);
    if (probe > 0 && rate > 0) printf("%-22s %.2f of isaprobe run\n", "", rate / probe);
  }
  system(("rm -rf " + d).c_str());
  return 0;
}
