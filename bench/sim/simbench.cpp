// simbench [MILLIONS]: times isaprobe run on a loop of add, xor, addi and bdnz
// (200 million instructions unless told otherwise), checks the cycle count,
// and times the same loop as a static program under qemu-ppc -cpu e500v2 when
// powerpc-linux-gnu-gcc and qemu-ppc are there. Prints both times (the best of
// five runs each) and the instructions per second. A benchmark, not a test: ctest does not run it.
#include <cstdio>
#include <string>

#include "../benchkit.h"

using benchkit::timed;

namespace {

bool have(const char *tool) { return system((std::string("command -v ") + tool + " >/dev/null 2>&1").c_str()) == 0; }

}  // namespace

int main(int argc, char **argv) {
  uint64_t millions = benchkit::millions(argc, argv, "simbench");
  if (!millions) return 1;
  uint32_t iters = (uint32_t)(millions * 1000000 / 4);
  // Three instructions set CTR, four per turn of the loop.
  uint64_t instrs = 3 + 4ull * iters;
  std::string d = benchkit::tempdir("simbench");
  if (d.empty()) return 1;

  // lis r5,hi; ori r5,r5,lo; mtctr r5; loop: add r3,r3,r4; xor r4,r4,r3;
  // addi r6,r6,1; bdnz loop; then a word the tables do not know.
  uint32_t words[] = {0x3ca00000 | iters >> 16, 0x60a50000 | (iters & 0xFFFF), 0x7ca903a6, 0x7c632214,
                      0x7c841a78, 0x38c60001, 0x4200fff4, 0};
  benchkit::writewords(d + "/loop.bin", words, sizeof words / sizeof *words);
  std::string out = d + "/isaprobe.out";
  double sim = benchkit::best(std::string(ISAPROBE) + " run -v 0xffffffff -n " + std::to_string(instrs + 1) + " " +
                                 d + "/loop.bin >" + out + " 2>/dev/null",
                             5);
  benchkit::report("isaprobe run", 13, sim, instrs);
  // Every instruction counts one cycle, every taken branch one more.
  uint64_t cycles = instrs + iters - 1;
  char line[64];
  std::string want = "time=" + std::to_string(cycles) + "\n", got;
  if (FILE *o = fopen(out.c_str(), "r")) {
    while (fgets(line, sizeof line, o)) got = line;
    fclose(o);
  }
  printf("%-13s %s", "cycle count", got == want ? "exact\n" : ("WRONG: " + got + " expected " + want).c_str());

  if (have("powerpc-linux-gnu-gcc") && have("qemu-ppc")) {
    FILE *s = fopen((d + "/loop.S").c_str(), "w");
    fprintf(s,
            " .globl _start\n_start:\n lis 5,%u\n ori 5,5,%u\n mtctr 5\n1: add 3,3,4\n xor 4,4,3\n addi 6,6,1\n"
            " bdnz 1b\n li 3,0\n li 0,1\n sc\n",
            iters >> 16, iters & 0xFFFF);
    fclose(s);
    if (timed("powerpc-linux-gnu-gcc -static -nostdlib -o " + d + "/loop " + d + "/loop.S") < 0) {
      printf("%-13s could not be built\n", "qemu-ppc");
    } else {
      benchkit::report("qemu-ppc", 13, benchkit::best("qemu-ppc -cpu e500v2 " + d + "/loop", 5), instrs + 3);
    }
  } else {
    printf("%-13s skipped: powerpc-linux-gnu-gcc or qemu-ppc is not installed\n", "qemu-ppc");
  }
  system(("rm -rf " + d).c_str());
  return 0;
}
