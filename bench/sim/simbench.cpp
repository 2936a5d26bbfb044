// simbench [-r OLDISAPROBE] [MILLIONS]: the simulator's speed.
// The integer loop: isaprobe run on a loop of add, xor, addi and bdnz (200
// million instructions unless told otherwise), with its cycle count checked,
// in turns with the same loop as a static program under qemu-ppc -cpu e500v2
// when powerpc-linux-gnu-gcc and qemu-ppc are there. Judged: at least 600
// million instructions per second, and at most 4 times qemu-ppc's time per
// instruction.
// Compiled C: a program of calls, array walks, a sort and a recursion built
// with tqppc, run by isaprobe; with -r, in turns with another isaprobe build
// (the last round's), whose cycle count must be the same. Judged with -r: at
// least 1.5 times the other build's speed.
// Every run on the processor the bench starts on; the medians of five runs
// in turns count, as CPU time (user and system), which the other load of a
// shared machine inflates less than the wall time. Prints the load average
// first; exit code 1 after a figure that is "TOO SLOW" or a wrong count.
// A benchmark, not a test: ctest does not run it.
#include <cstdio>
#include <cstring>
#include <string>

#include "../benchkit.h"

using benchkit::timed;
using benchkit::writetext;

namespace {

const char *const csource =
    "int a[600];\n"
    "int rounds = 40;\n"
    "\n"
    "int fib(int n)\n"
    "{\n"
    "    if (n < 2)\n"
    "        return n;\n"
    "    return fib(n - 1) + fib(n - 2);\n"
    "}\n"
    "\n"
    "int fill(int seed)\n"
    "{\n"
    "    int i;\n"
    "    for (i = 0; i < 600; i++) {\n"
    "        seed = seed * 1103 + 12345;\n"
    "        a[i] = (seed >> 8) & 4095;\n"
    "    }\n"
    "    return seed;\n"
    "}\n"
    "\n"
    "void sort(void)\n"
    "{\n"
    "    int i, j, t;\n"
    "    for (i = 1; i < 600; i++) {\n"
    "        t = a[i];\n"
    "        j = i - 1;\n"
    "        while (j >= 0 && a[j] > t) {\n"
    "            a[j + 1] = a[j];\n"
    "            j = j - 1;\n"
    "        }\n"
    "        a[j + 1] = t;\n"
    "    }\n"
    "}\n"
    "\n"
    "int main()\n"
    "{\n"
    "    int k, i, s, seed;\n"
    "    s = 0;\n"
    "    seed = 7;\n"
    "    for (k = 0; k < rounds; k++) {\n"
    "        seed = fill(seed);\n"
    "        sort();\n"
    "        for (i = 0; i < 600; i += 7)\n"
    "            s = s + a[i];\n"
    "        s = s + fib(16);\n"
    "    }\n"
    "    return s;\n"
    "}\n";

// The last line a command wrote to path ("time=N" for isaprobe run).
std::string lastline(const std::string &path) {
  std::string got;
  char line[128];
  if (FILE *o = fopen(path.c_str(), "r")) {
    while (fgets(line, sizeof line, o)) got = line;
    fclose(o);
  }
  return got;
}

// Two commands in turns, five times each: the medians of their CPU times,
// false when a run failed.
bool turns(const std::string &a, const std::string &b, double &ta, double &tb) {
  benchkit::Paired p;
  if (!benchkit::paired(a, b, 5, p)) return false;
  ta = p.firstcpu, tb = p.secondcpu;
  return true;
}

const char *verdict(bool ok, int &status) {
  if (!ok) status = 1;
  return ok ? "ok" : "TOO SLOW";
}

}  // namespace

int main(int argc, char **argv) {
  std::string old;
  int a = 1;
  if (a + 1 < argc && !strcmp(argv[a], "-r")) old = argv[a + 1], a += 2;
  uint64_t millions = a < argc ? strtoull(argv[a], nullptr, 10) : 200;
  if (millions == 0 || millions > 4000 || a + 1 < argc) {
    fprintf(stderr, "usage: simbench [-r OLDISAPROBE] [MILLIONS] (1 to 4000)\n");
    return 1;
  }
  std::string d = benchkit::tempdir("simbench");
  if (d.empty()) return 1;
  printf("load average %.2f\n", benchkit::loadavg());
  int cpu = benchkit::staysonecpu();
  if (cpu >= 0) printf("every run on processor %d\n", cpu);
  int status = 0;

  uint32_t iters = (uint32_t)(millions * 1000000 / 4);
  // Three instructions set CTR, four per turn of the loop.
  uint64_t instrs = 3 + 4ull * iters;
  // lis r5,hi; ori r5,r5,lo; mtctr r5; loop: add r3,r3,r4; xor r4,r4,r3;
  // addi r6,r6,1; bdnz loop; then a word the tables do not know.
  uint32_t words[] = {0x3ca00000 | iters >> 16, 0x60a50000 | (iters & 0xFFFF), 0x7ca903a6, 0x7c632214,
                      0x7c841a78, 0x38c60001, 0x4200fff4, 0};
  benchkit::writewords(d + "/loop.bin", words, sizeof words / sizeof *words);
  std::string out = d + "/isaprobe.out";
  std::string sim = std::string(ISAPROBE) + " run -v 0xffffffff -n " + std::to_string(instrs + 1) + " " + d +
                    "/loop.bin >" + out + " 2>/dev/null";
  std::string qemu;
  if (benchkit::have("powerpc-linux-gnu-gcc") && benchkit::have("qemu-ppc")) {
    FILE *s = fopen((d + "/loop.S").c_str(), "w");
    fprintf(s,
            " .globl _start\n_start:\n lis 5,%u\n ori 5,5,%u\n mtctr 5\n1: add 3,3,4\n xor 4,4,3\n addi 6,6,1\n"
            " bdnz 1b\n li 3,0\n li 0,1\n sc\n",
            iters >> 16, iters & 0xFFFF);
    fclose(s);
    if (timed("powerpc-linux-gnu-gcc -static -nostdlib -o " + d + "/loop " + d + "/loop.S") < 0)
      printf("%-13s could not be built\n", "qemu-ppc");
    else
      qemu = "qemu-ppc -cpu e500v2 " + d + "/loop";
  } else {
    printf("%-13s skipped: powerpc-linux-gnu-gcc or qemu-ppc is not installed\n", "qemu-ppc");
  }
  double tsim = -1, tqemu = -1;
  if (qemu.empty() ? benchkit::median(sim, 5, &tsim) < 0 : !turns(sim, qemu, tsim, tqemu)) {
    printf("integer loop failed\n");
    return 1;
  }
  double rate = benchkit::report("isaprobe run", 13, tsim, instrs);
  printf("%-13s at least 600 million instructions per second: %s\n", "", verdict(rate >= 600, status));
  // Every instruction counts one cycle, every taken branch one more.
  std::string want = "time=" + std::to_string(instrs + iters - 1) + "\n", got = lastline(out);
  printf("%-13s %s", "cycle count", got == want ? "exact\n" : ("WRONG: " + got + " expected " + want).c_str());
  if (got != want) status = 1;
  if (tqemu > 0) {
    benchkit::report("qemu-ppc", 13, tqemu, instrs + 3);
    double times = (tsim / instrs) / (tqemu / (instrs + 3));
    printf("%-13s %.2f times qemu-ppc's time per instruction (at most 4): %s\n", "", times,
           verdict(times <= 4, status));
  }

  // Compiled C.
  writetext(d + "/start.s", " xref _main\n xdef _start\n_start:\n lis r1,2\n bl _main\n dc.l 0\n");
  writetext(d + "/prog.c", csource);
  std::string build = "cd " + d + " && " + TAPPC + " start.s >/dev/null && " + TQPPC + " prog.c >/dev/null && " +
                      TLPPC + " -o prog.out -booke -e _start -b .text=0x1000 -b .sconst=0x7000 -b .data=0x10000 start.o prog.o >/dev/null";
  if (system(build.c_str()) != 0) {
    printf("compiled C could not be built\n");
    return 1;
  }
  auto cprog = [&](const std::string &probe, const char *to) {
    return probe + " run -n 4000000000 " + d + "/prog.out >" + d + "/" + to + " 2>/dev/null";
  };
  double tnew = -1, told = -1;
  if (old.empty() ? benchkit::median(cprog(ISAPROBE, "c.out"), 5, &tnew) < 0
                  : !turns(cprog(ISAPROBE, "c.out"), cprog(old, "old.out"), tnew, told)) {
    printf("compiled C failed\n");
    return 1;
  }
  std::string tn = lastline(d + "/c.out"), to = lastline(d + "/old.out");
  if (!tn.empty() && tn.back() == '\n') tn.pop_back();
  if (old.empty()) {
    printf("%-13s %s in %.3f s CPU; -r OLDISAPROBE compares it with another build\n", "compiled C", tn.c_str(),
           tnew);
  } else {
    printf("%-13s %s in %.3f s CPU, the other build in %.3f s: %.2f times its speed (at least 1.5): %s\n",
           "compiled C", tn.c_str(), tnew, told, told / tnew, verdict(told / tnew >= 1.5, status));
    if (to != lastline(d + "/c.out")) {
      printf("%-13s WRONG: the other build counted %s", "cycle count", to.c_str());
      status = 1;
    }
  }
  system(("rm -rf " + d).c_str());
  return status;
}
