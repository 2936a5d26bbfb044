// runbench [MILLIONS]: the run loop's speed beside the simulator's on the
// same program file. Two loops end at an unknown word after MILLIONS million
// instructions (1000 unless told: the simulator runs 200 million in a fifth
// of a second, of which the programs' start, longer for tev than for
// isaprobe, would be a large share): the integer loop of simbench (add, xor,
// addi, bdnz) and a load/store loop (add, lwz, stw, addi, bdnz). Each is
// assembled without and with a line record on every instruction and linked;
// isaprobe run executes the linked file, and tev -c -v -i go.cmd runs it
// with go. go.cmd sets two breakpoints the loop never reaches, one of them
// 16 KB from the loop's first instruction (the same address modulo 16 KB).
// The loop's data lies right after its code, in the same 512-byte block,
// as a link that places no data section lays out a small program. The
// load/store loop also runs with a watchpoint on a word it never touches
// beside its data, beside the same go without it, and the same go on the
// loop with its data in the next block (judged: the loop with its data
// beside its code at most 1.2 times as slow). The commands of one comparison
// run in turns, five times each, and the best run of each counts (by wall
// time, the figure judged, and by CPU time beside it); the load average is
// printed first, and every run is made on the processor the bench starts
// on. The judged figures end in "ok" or "TOO SLOW": go's share at least
// 0.5 with line records on both loops, and 0.9 without them on the
// integer loop; the watchpoint costing at most 1.05 times the go without
// it. The
// exit code is 1 after a figure too slow or a loop that could not be built.
// A benchmark, not a test: ctest does not run it.
#include <cstdio>
#include <string>

#include "../benchkit.h"

using benchkit::writetext;

namespace {

struct Timing {
  std::string cmd;
  double best = -1, bestcpu = -1;   // wall and CPU (user and system) seconds
};

// Runs the commands in turns and keeps each one's best wall and CPU time.
void inturns(std::vector<Timing *> all, int runs) {
  for (int i = 0; i < runs; i++)
    for (Timing *t : all) {
      double cpu;
      double s = benchkit::timed(t->cmd, &cpu);
      if (s < 0) continue;
      if (t->best < 0 || s < t->best) t->best = s;
      if (t->bestcpu < 0 || cpu < t->bestcpu) t->bestcpu = cpu;
    }
}

// The wall-time rate (the figure judged); the CPU-time rate beside it, which
// a loaded machine disturbs less.
double rate(const char *who, const Timing &t, uint64_t instrs) {
  double r = benchkit::report(who, 34, t.best, instrs);
  if (t.bestcpu > 0) printf("%-34s CPU %.3f s: %.1f million instructions per second\n", "", t.bestcpu, instrs / t.bestcpu / 1e6);
  return r;
}

double cpurate(const Timing &t, uint64_t instrs) { return t.bestcpu > 0 ? instrs / t.bestcpu / 1e6 : 0; }

void ratio(const char *what, double a, double b) {
  if (a > 0 && b > 0) printf("%-34s %.2f\n", what, a / b);
}

// A judged figure: its verdict beside it; false when it misses its bound.
bool judged(const char *what, double value, double bound, bool atleast) {
  bool ok = value > 0 && (atleast ? value >= bound : value <= bound);
  printf("%-34s %.2f (%s %.2f): %s\n", what, value, atleast ? "at least" : "at most", bound, ok ? "ok" : "TOO SLOW");
  return ok;
}

}  // namespace

int main(int argc, char **argv) {
  uint64_t millions = argc > 1 ? benchkit::millions(argc, argv, "runbench") : 1000;
  if (!millions) return 1;
  const int runs = 5;
  std::string d = benchkit::tempdir("runbench");
  if (d.empty()) return 1;
  printf("load average %.2f\n", benchkit::loadavg());
  // The ratios compare runs on one processor.
  int at = benchkit::staysonecpu();
  if (at >= 0) printf("every run on processor %d\n", at);

  struct Loop {
    const char *name;
    const char *body;   // the loop's instructions, the last bdnz
    unsigned length;    // instructions per pass
  } loops[] = {
      {"int", "loop: add r3,r3,r4\n xor r4,r4,r3\n addi r6,r6,1\n bdnz loop\n", 4},
      {"ldst", "loop: add r3,r3,r4\n lwz r8,0(r7)\n stw r3,0(r7)\n addi r6,r6,1\n bdnz loop\n", 5},
  };
  writetext(d + "/go.cmd", "b @0x5010\nb @0x3004\ngo\n");
  bool good = true;
  for (const Loop &l : loops) {
    uint32_t iters = (uint32_t)(millions * 1000000 / l.length);
    uint64_t instrs = 5 + (uint64_t)l.length * iters;
    // The data right after the code, as a link that places no data section
    // lays out a small program: in the loop's 512-byte block of code.
    const uint32_t data = 0x1000 + 4 * (5 + l.length + 1);
    char src[1024];
    snprintf(src, sizeof src,
             " xdef _main\n xdef __vle__\n_main:\n lis r5,%u\n ori r5,r5,%u\n mtctr r5\n lis r7,0\n ori r7,r7,0x%x\n%s"
             " dc.l 0\n__vle__:\n dc.l 0\n dc.l 0\n",
             iters >> 16, iters & 0xFFFF, data, l.body);
    writetext(d + "/" + l.name + ".s", src);
    // The same loop with its data in the next block, away from its code.
    snprintf(src, sizeof src,
             " xdef _main\n xdef __vle__\n_main:\n lis r5,%u\n ori r5,r5,%u\n mtctr r5\n lis r7,0\n ori r7,r7,0x%x\n%s"
             " dc.l 0\n__vle__:\n ds.b %u\n dc.l 0\n dc.l 0\n",
             iters >> 16, iters & 0xFFFF, data + 512, l.body, 512);
    writetext(d + "/" + l.name + "far.s", src);
    // The watched word shares its block with the loop's data and code.
    char watch[128];
    snprintf(watch, sizeof watch, "b @0x5010\nb @0x3004\ndw /T:W *(int *)0x%x\ngo\n", data + 4);
    writetext(d + "/watch.cmd", watch);
    printf("%s loop (%u instructions a pass):\n", l.name, l.length);
    Timing probe[2], go[2], watched[2], far;
    std::vector<Timing *> all;
    bool built[2] = {};
    for (int x = 0; x < 2; x++) {
      std::string base = d + "/" + l.name + (x ? "x" : "");
      std::string build = "cd " + d + " && " + TAPPC + (x ? " -x" : "") + " -o " + base + ".o " + l.name +
                          ".s >/dev/null && " + TLPPC + " -o " + base + ".out -b .text=0x1000 " + base + ".o >/dev/null";
      built[x] = system(build.c_str()) == 0;
      if (!built[x]) continue;
      probe[x].cmd = std::string(ISAPROBE) + " run -n " + std::to_string(instrs + 1) + " " + base + ".out >/dev/null 2>&1";
      go[x].cmd = "cd " + d + " && " + TEV + " -c -v -i go.cmd " + base + ".out >/dev/null 2>&1";
      watched[x].cmd = "cd " + d + " && " + TEV + " -c -v -i watch.cmd " + base + ".out >/dev/null 2>&1";
      all.push_back(&probe[x]);
      all.push_back(&go[x]);
      if (l.length == 5 && x == 0) {
        all.push_back(&watched[x]);
        const std::string fbase = d + "/" + l.name + "far";
        if (system(("cd " + d + " && " + TAPPC + " -o " + fbase + ".o " + l.name + "far.s >/dev/null && " + TLPPC +
                    " -o " + fbase + ".out -b .text=0x1000 " + fbase + ".o >/dev/null")
                       .c_str()) == 0) {
          far.cmd = "cd " + d + " && " + TEV + " -c -v -i go.cmd " + fbase + ".out >/dev/null 2>&1";
          all.push_back(&far);
        }
      }
    }
    inturns(all, runs);
    for (int x = 0; x < 2; x++) {
      const char *kind = x ? "line records" : "no line records";
      if (!built[x]) {
        printf("  %s: could not be built\n", kind);
        good = false;
        continue;
      }
      std::string who = std::string("  isaprobe run, ") + kind;
      double p = rate(who.c_str(), probe[x], instrs);
      who = std::string("  go, ") + kind;
      double g = rate(who.c_str(), go[x], instrs);
      if (l.length == 4 || x)
        good &= judged("  go's share of isaprobe run", p > 0 ? g / p : 0, x ? 0.5 : 0.9, true);
      else
        ratio("  go's share of isaprobe run", g, p);
      ratio("  the same by CPU time", cpurate(go[x], instrs), cpurate(probe[x], instrs));
      if (l.length == 5 && x == 0) {
        double w = rate("  go with a watchpoint", watched[x], instrs);
        // The watchpoint's cost: how much longer go takes with it.
        good &= judged("  watchpoint's cost (time ratio)", w > 0 ? g / w : 0, 1.05, false);
        ratio("  the same by CPU time", cpurate(go[x], instrs), cpurate(watched[x], instrs));
        if (!far.cmd.empty()) {
          // Stores beside the code against the same loop with its data in another block.
          double f = rate("  go, data in another block", far, instrs);
          good &= judged("  data beside code (time ratio)", g > 0 ? f / g : 0, 1.2, false);
          ratio("  the same by CPU time", cpurate(far, instrs), cpurate(go[x], instrs));
        }
      }
    }
  }
  system(("rm -rf " + d).c_str());
  return good ? 0 : 1;
}
