// simbench [-r OLDISAPROBE] [-i] [MILLIONS]: the simulator's speed beside
// qemu-ppc's, per instruction.
// Every figure "per instruction" is the difference of two run lengths
// divided by the difference of their instruction counts, so that the start
// of each process (qemu-ppc's is most of a short run) cancels; the whole
// process times are printed too, and say so.
// The integer loop: isaprobe run on a loop of add, xor, addi and bdnz (200
// million instructions unless told otherwise, and a quarter of that), with
// its cycle count checked, in turns with the same loop as a static program
// under qemu-ppc -cpu e500v2 when powerpc-linux-gnu-gcc and qemu-ppc are
// there. Judged: at least 600 million instructions per second (whole
// process), and qemu-ppc's time per instruction times at most the row's
// goal (the table kGoals below: each judged row has a goal of its own).
// A loop counted down by a record form (addic. ; bne) beside its compare
// form (addi ; cmpwi ; bne), per lap; code patched every 1,500
// instructions (a store over an instruction of its inner loop), host code
// beside threaded code alone per instruction.
// Compiled C (simprogs.h: a quicksort, an interpreter, a string hash, a
// strided walk): each built by the cross gcc (-O2; run under qemu-ppc, and
// as S-records by isaprobe) and by tqppc, in two lengths. Judged: the
// simulator's time per instruction on gcc's build at most the program's
// goal times qemu-ppc's on the same build; the tqppc build's is printed
// beside it. A short program (shortprogram below) judged by its start.
// With -i, callgrind's count of host instructions per simulated one comes
// beside each time (exact, whatever the load).
// With -r, the tqppc builds also run by another isaprobe build (the last
// round's), whose cycle count must be the same; judged: at least 1.5 times
// the other build's speed on the quicksort.
// Every run on the processor the bench starts on; the medians of five runs
// in turns count, as CPU time (user and system), which the other load of a
// shared machine inflates less than the wall time. Prints the load average
// first, and a table of the rows judged, each beside its goal, last; exit
// code 1 after a figure that is "TOO SLOW" or a wrong result.
// A benchmark, not a test: ctest does not run it.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>
#include <sys/resource.h>

#include "../benchkit.h"
#include "../cprogram.h"
#include "simprogs.h"

using benchkit::timed;
using benchkit::writetext;

namespace {

// The value of "NAME=" in the lines a command wrote to path, or "".
std::string field(const std::string &path, const char *name) {
  char line[128];
  std::string got;
  size_t n = strlen(name);
  if (FILE *o = fopen(path.c_str(), "r")) {
    while (fgets(line, sizeof line, o))
      if (!strncmp(line, name, n) && line[n] == '=') got = std::string(line + n + 1, strcspn(line + n + 1, "\n"));
    fclose(o);
  }
  return got;
}

const char *verdict(bool ok, int &status) {
  if (!ok) status = 1;
  return ok ? "ok" : "TOO SLOW";
}

// Each judged row is held to a goal of its own: one bound for every row let
// a row lose most of its lead and pass (a row at 1 times qemu-ppc's time
// that fell to 2.9 still passed a bound of 3). A row's goal is the most its
// figure may be, in the row's own unit; set a row's goal here.
struct Goal {
  const char *row;
  double most;
};
const Goal kGoals[] = {
    {"integer loop, times qemu-ppc's time per instruction", 0.7},
    {"record-form loop, times its compare form's time a lap", 1.2},
    {"patched code, host code times threaded", 1.0},
    {"quicksort, gcc's build, times qemu-ppc's time per instruction", 1.5},
    {"interpreter, gcc's build, times qemu-ppc's time per instruction", 1.5},
    {"string hash, gcc's build, times qemu-ppc's time per instruction", 1.5},
    {"strided walk, gcc's build, times qemu-ppc's time per instruction", 1.5},
    {"short program, start with host code, ms of CPU", 20.0},
};

double goal(const std::string &row) {
  for (const Goal &g : kGoals)
    if (row == g.row) return g.most;
  fprintf(stderr, "simbench: no goal for the row \"%s\"\n", row.c_str());
  exit(2);
}

// The rows judged, for the table at the end.
struct Judged {
  std::string row;
  double figure, most;
  bool ok;
};
std::vector<Judged> judged;

// Judges a row's figure against its goal: the verdict with the goal.
std::string judge(const std::string &row, double figure, int &status) {
  const double most = goal(row);
  const bool ok = figure <= most;
  judged.push_back({row, figure, most, ok});
  char b[64];
  snprintf(b, sizeof b, "(at most %.2f): %s", most, verdict(ok, status));
  return b;
}

// Commands run in turns, five times each: the medians of their CPU times
// (empty when a run failed).
std::vector<double> inturns(const std::vector<std::string> &cmds) {
  std::vector<std::vector<double>> cpu(cmds.size());
  for (int i = 0; i < 5; i++)
    for (size_t k = 0; k < cmds.size(); k++) {
      double c;
      if (timed(cmds[k], &c) < 0) {
        printf("failed: %s\n", cmds[k].c_str());
        return {};
      }
      cpu[k].push_back(c);
    }
  std::vector<double> med;
  for (auto &v : cpu) med.push_back(benchkit::median(v));
  return med;
}

// One engine's runs of a short and a long build of a program.
struct Pair {
  std::string shortrun, longrun;   // the commands
  double tshort = 0, tlong = 0;    // their CPU times
  uint64_t ishort = 0, ilong = 0;  // their instruction counts
  // Seconds per instruction, start-up cancelled.
  double perinstr() const { return ilong > ishort ? (tlong - tshort) / (double)(ilong - ishort) : 0; }
};

// Host instructions per simulated one by callgrind (the two runs' difference),
// or 0.
double hostper(const Pair &p, const std::string &shortcmd, const std::string &longcmd) {
  uint64_t a = benchkit::hostinstructions(shortcmd), b = benchkit::hostinstructions(longcmd);
  return a && b > a && p.ilong > p.ishort ? (double)(b - a) / (double)(p.ilong - p.ishort) : 0;
}

struct Bench {
  std::string d, old;
  bool qemu = false, callgrind = false;
  int status = 0;

  bool sh(const std::string &cmd) { return system(("cd " + d + " && " + cmd).c_str()) == 0; }
  std::string probe(const std::string &file, const char *tool = ISAPROBE, const char *bound = "") {
    return std::string(tool) + " run " + bound + "-n 4000000000 " + d + "/" + file;
  }
  void integerloop(uint64_t millions);
  void recordloop(uint64_t millions);
  void patchedcode(uint64_t millions);
  std::vector<double> lengths(const std::string &name, const std::vector<uint32_t> (&words)[2],
                              const std::vector<std::string> &ways);
  void shortprogram();
  bool build(const simprogs::Program &p, const std::string &stem, unsigned rounds);
  void program(const simprogs::Program &p, int index);
};

// The integer loop in two lengths, in turns with qemu-ppc's.
void Bench::integerloop(uint64_t millions) {
  uint64_t iters[2] = {millions * 1000000 / 16, millions * 1000000 / 4}, instrs[2];
  std::vector<std::string> cmds;
  for (int k = 0; k < 2; k++) {
    uint32_t n = (uint32_t)iters[k];
    // Three instructions set CTR, four per turn of the loop.
    instrs[k] = 3 + 4 * iters[k];
    // lis r5,hi; ori r5,r5,lo; mtctr r5; loop: add r3,r3,r4; xor r4,r4,r3;
    // addi r6,r6,1; bdnz loop; then a word the tables do not know.
    uint32_t words[] = {0x3ca00000 | n >> 16, 0x60a50000 | (n & 0xFFFF), 0x7ca903a6, 0x7c632214,
                        0x7c841a78, 0x38c60001, 0x4200fff4, 0};
    std::string f = "loop" + std::to_string(k);
    benchkit::writewords(d + "/" + f + ".bin", words, sizeof words / sizeof *words);
    cmds.push_back(std::string(ISAPROBE) + " run -v 0xffffffff -n " + std::to_string(instrs[k] + 1) + " " + d + "/" +
                   f + ".bin >" + d + "/" + f + ".txt 2>/dev/null");
    if (!qemu) continue;
    FILE *s = fopen((d + "/" + f + ".S").c_str(), "w");
    fprintf(s,
            " .globl _start\n_start:\n lis 5,%u\n ori 5,5,%u\n mtctr 5\n1: add 3,3,4\n xor 4,4,3\n addi 6,6,1\n"
            " bdnz 1b\n li 3,0\n li 0,1\n sc\n",
            n >> 16, n & 0xFFFF);
    fclose(s);
    if (!sh("powerpc-linux-gnu-gcc -static -nostdlib -o " + f + " " + f + ".S")) {
      printf("%-13s could not be built\n", "qemu-ppc");
      status = 1;
      return;
    }
    cmds.push_back("qemu-ppc -cpu e500v2 " + d + "/" + f);
  }
  std::vector<double> t = inturns(cmds);
  if (t.empty()) {
    status = 1;
    return;
  }
  int q = qemu ? 1 : 0, step = q + 1;
  double tsim[2] = {t[0], t[step]};
  printf("integer loop\n");
  double rate = instrs[1] / tsim[1] / 1e6;
  printf("  isaprobe run: %llu instructions in %.3f s CPU (whole process): %.0f million a second (at least 600): %s\n",
         (unsigned long long)instrs[1], tsim[1], rate, verdict(rate >= 600, status));
  // Every instruction counts one cycle, every taken branch one more.
  std::string want = std::to_string(instrs[1] + iters[1] - 1), got = field(d + "/loop1.txt", "time");
  printf("  cycle count %s\n", got == want ? "exact" : ("WRONG: " + got + " expected " + want).c_str());
  if (got != want) status = 1;
  double sper = (tsim[1] - tsim[0]) / (double)(instrs[1] - instrs[0]);
  Pair p;
  p.ishort = instrs[0], p.ilong = instrs[1];
  auto counted = [&](int k) {
    return callgrind ? hostper(p, cmds[k].substr(0, cmds[k].find(" >")), cmds[k + step].substr(0, cmds[k + step].find(" >")))
                     : 0;
  };
  const double shost = counted(0);
  printf("  simulator: %.2f ns per instruction (two lengths)", sper * 1e9);
  if (shost > 0) printf("; %.2f host instructions each (callgrind)", shost);
  printf("\n");
  if (!qemu) return;
  double qper = (t[3] - t[1]) / (double)(instrs[1] - instrs[0]);
  const double qhost = counted(1);
  printf("  qemu-ppc:  %.2f ns per instruction (two lengths)", qper * 1e9);
  if (qhost > 0) printf("; %.2f host instructions each (callgrind): the simulator's %.2f times", qhost, shost / qhost);
  printf("; whole process %.3f s CPU\n", t[3]);
  printf("  %.2f times qemu-ppc's time per instruction %s\n", sper / qper,
         judge("integer loop, times qemu-ppc's time per instruction", sper / qper, status).c_str());
  printf("  %.2f times qemu-ppc's whole process time (start-up included, not judged)\n", tsim[1] / t[3]);
}

// A program of words (at 0) in two lengths, each run by isaprobe under
// each of ways ("" for the default) in turns: the CPU times, length by
// length and way by way (empty after a failed run).
std::vector<double> Bench::lengths(const std::string &name, const std::vector<uint32_t> (&words)[2],
                                   const std::vector<std::string> &ways) {
  std::vector<std::string> cmds;
  for (int k = 0; k < 2; k++) {
    const std::string f = d + "/" + name + std::to_string(k) + ".bin";
    benchkit::writewords(f, words[k].data(), words[k].size());
    for (const std::string &w : ways)
      cmds.push_back(std::string(ISAPROBE) + " run -v 0xffffffff " + (w.empty() ? "" : "-w " + w + " ") +
                     "-n 4000000000 " + f + " >/dev/null 2>&1");
  }
  std::vector<double> t = inturns(cmds);
  if (t.empty()) status = 1;
  return t;
}

// A loop counted down by a record form (xor, addi, addic. and bne) beside
// the same loop counted by a compare (addi, cmpwi and bne): the time per
// lap, two lengths' difference, judged at most 1.2 times the compare's.
void Bench::recordloop(uint64_t millions) {
  const uint32_t laps[2] = {(uint32_t)(millions * 1000000 / 20), (uint32_t)(millions * 1000000 / 5)};
  std::vector<uint32_t> rec[2], cmp[2];
  for (int k = 0; k < 2; k++) {
    const uint32_t n = laps[k];
    // lis r5,hi; ori r5,r5,lo; loop: xor r4,r4,r3; addi r3,r3,7; then
    // addic. r5,r5,-1; bne loop, or addi r5,r5,-1; cmpwi r5,0; bne loop.
    rec[k] = {0x3ca00000 | n >> 16, 0x60a50000 | (n & 0xFFFF), 0x7c841a78, 0x38630007, 0x34a5ffff, 0x4082fff4, 0};
    cmp[k] = {0x3ca00000 | n >> 16, 0x60a50000 | (n & 0xFFFF), 0x7c841a78, 0x38630007, 0x38a5ffff, 0x2c050000,
              0x4082fff0, 0};
  }
  const std::vector<double> r = lengths("rec", rec, {""}), c = lengths("cmp", cmp, {""});
  if (r.empty() || c.empty()) return;
  const double rper = (r[1] - r[0]) / (laps[1] - laps[0]), cper = (c[1] - c[0]) / (laps[1] - laps[0]);
  printf("record-form loop (addic. ; bne)\n  %.2f ns a lap, the compare form's (addi ; cmpwi ; bne) %.2f ns:"
         " %.2f times %s\n",
         rper * 1e9, cper * 1e9, rper / cper,
         judge("record-form loop, times its compare form's time a lap", rper / cper, status).c_str());
}

// A program that patches an instruction of its inner loop (300 laps of
// five instructions) before each pass, no system calls: host code beside
// threaded code alone, per instruction, judged at most the threaded time.
void Bench::patchedcode(uint64_t millions) {
  const uint32_t patches[2] = {(uint32_t)(millions * 1000000 / 6000), (uint32_t)(millions * 1000000 / 1500)};
  std::vector<uint32_t> words[2];
  for (int k = 0; k < 2; k++) {
    const uint32_t n = patches[k];
    // lis r5,hi; ori r5,r5,lo; mtctr r5; li r9,patch; lis r10,0x3863;
    // outer: addi r10,r10,1; stw r10,0(r9) (addi r3,r3,pass); li r6,300;
    // inner: xor r4,r4,r3; patch: addi r3,r3,0; addi r7,r7,1;
    // addic. r6,r6,-1; bne inner; bdnz outer
    words[k] = {0x3ca00000 | n >> 16, 0x60a50000 | (n & 0xFFFF), 0x7ca903a6, 0x39200024, 0x3d403863, 0x394a0001,
                0x91490000, 0x38c0012c, 0x7c841a78, 0x38630000, 0x38e70001, 0x34c6ffff, 0x4082fff0, 0x4200ffe0, 0};
  }
  const std::vector<double> t = lengths("patch", words, {"host", "threaded"});
  if (t.empty()) return;
  const double instrs = 1504.0 * (patches[1] - patches[0]);
  const double host = (t[2] - t[0]) / instrs, threaded = (t[3] - t[1]) / instrs;
  printf("code patched every 1,500 instructions\n  host code %.2f ns per instruction, threaded %.2f ns:"
         " %.2f times %s\n",
         host * 1e9, threaded * 1e9, host / threaded,
         judge("patched code, host code times threaded", host / threaded, status).c_str());
}

// A short program as users have them: 200 generated functions (the C of
// the load bench, cprogram.h) each called once by main, some ten thousand
// instructions over 30 KB of code, built by tqppc and linked as a link
// without a data section lays it out. Its run is mostly the start of the
// process and the first run of each block, whose tables a run's first
// blocks must not make dear. Whole processes, each way of the simulator in
// turns: judged, a start with host code (the way a run takes) of at most
// 20 ms of CPU.
void Bench::shortprogram() {
  const int functions = 200;
  std::string src = cprogram::csource(1, 20 * functions + 21) + "int main(void)\n{\n    int s;\n    s = 0;\n";
  for (int f = 0; f < functions; f++) src += "    s += f1_" + std::to_string(f) + "(3, 4, g1);\n";
  src += "    return s;\n}\n";
  writetext(d + "/short.c", src);
  if (!sh(std::string(TQPPC) + " short.c >/dev/null && " + TLPPC +
          " -o short.out -booke -e _start -b .text=0x1000 -b .sconst=0 start.o jrtab.o short.o >/dev/null")) {
    printf("short program could not be built\n");
    status = 1;
    return;
  }
  const char *ways[3] = {"host", "threaded", "single"};
  std::vector<double> cpu[3];
  std::vector<long> faults[3];
  for (int i = 0; i < 5; i++)
    for (int k = 0; k < 3; k++) {
      struct rusage u0, u1;
      getrusage(RUSAGE_CHILDREN, &u0);
      double c;
      std::string out = d + "/short." + ways[k] + ".txt";
      if (timed(std::string(ISAPROBE) + " run -w " + ways[k] + " " + d + "/short.out r1=0x80000 >" + out + " 2>&1", &c) <
          0) {
        printf("short program: failed: isaprobe run -w %s\n", ways[k]);
        status = 1;
        return;
      }
      getrusage(RUSAGE_CHILDREN, &u1);
      cpu[k].push_back(c);
      faults[k].push_back(u1.ru_minflt - u0.ru_minflt);
    }
  std::string count = field(d + "/short.host.txt", "count");
  printf("short program (%d functions called once, %s instructions), whole process\n", functions, count.c_str());
  for (int k = 0; k < 3; k++) {
    std::sort(faults[k].begin(), faults[k].end());
    printf("  %-9s %.1f ms CPU, %ld page faults (medians)\n", ways[k], benchkit::median(cpu[k]) * 1e3,
           faults[k][faults[k].size() / 2]);
  }
  for (int k = 1; k < 3; k++)
    if (field(d + "/short." + std::string(ways[k]) + ".txt", "r3") != field(d + "/short.host.txt", "r3")) {
      printf("  WRONG result: %s way's r3 differs\n", ways[k]);
      status = 1;
    }
  const double host = benchkit::median(cpu[0]) * 1e3;
  printf("  start with host code %.1f ms CPU %s\n", host,
         judge("short program, start with host code, ms of CPU", host, status).c_str());
}

// The short or long builds of p (rounds) by tqppc (STEM.out: linked as a
// link that places no data section lays a program out, its data right
// after its code, which the simulator must run as fast as data elsewhere) and, with
// qemu-ppc, by the cross gcc (STEM.q for qemu-ppc, STEM.srec for isaprobe).
bool Bench::build(const simprogs::Program &p, const std::string &stem, unsigned rounds) {
  std::string src = p.source;
  src.replace(src.find("ROUNDS"), 6, std::to_string(rounds));
  writetext(d + "/" + stem + ".c", src);
  if (!sh(std::string(TQPPC) + " " + stem + ".c >/dev/null && " + TLPPC + " -o " + stem +
          ".out -booke -e _start -b .text=0x1000 -b .sconst=0 start.o jrtab.o " + stem +
          ".o >/dev/null"))
    return false;
  if (!qemu) return true;
  const std::string gcc = "powerpc-linux-gnu-gcc -O2 -static -nostdlib ";
  return sh(gcc + "-c -o " + stem + ".g.o " + stem + ".c") &&
         sh(gcc + "-o " + stem + ".q qstart.c " + stem + ".g.o -lgcc") &&
         sh(gcc + "-o " + stem + ".s sstart.c " + stem + ".g.o -lgcc") &&
         sh("powerpc-linux-gnu-objcopy -O srec " + stem + ".s " + stem + ".srec");
}

// A program in two lengths: tqppc's build and gcc's in the simulator and
// gcc's under qemu-ppc, in turns.
void Bench::program(const simprogs::Program &p, int index) {
  std::string stem[3] = {"p" + std::to_string(index) + "s", "p" + std::to_string(index) + "l",
                         "p" + std::to_string(index) + "m"};
  printf("%s\n", p.name);
  // Timed: one and ten times the rounds; counted by callgrind: one and two.
  if (!build(p, stem[0], p.rounds) || !build(p, stem[1], 10 * p.rounds) ||
      (callgrind && !build(p, stem[2], 2 * p.rounds))) {
    printf("  could not be built\n");
    status = 1;
    return;
  }
  Pair tq, gs, gq;   // tqppc's build simulated, gcc's simulated, gcc's under qemu
  std::vector<std::string> cmds;
  for (int k = 0; k < 2; k++) {
    std::string &a = k ? tq.longrun : tq.shortrun, &b = k ? gs.longrun : gs.shortrun, &c = k ? gq.longrun : gq.shortrun;
    a = probe(stem[k] + ".out");
    cmds.push_back(a + " >" + d + "/" + stem[k] + ".tq.txt 2>/dev/null");
    if (!old.empty()) cmds.push_back(probe(stem[k] + ".out", old.c_str()) + " >" + d + "/" + stem[k] + ".old.txt 2>/dev/null");
    if (!qemu) continue;
    b = probe(stem[k] + ".srec", ISAPROBE, "-v 0xffffffff ");
    cmds.push_back(b + " >" + d + "/" + stem[k] + ".gs.txt 2>/dev/null");
    c = "qemu-ppc " + d + "/" + stem[k] + ".q";
    cmds.push_back(c + " >" + d + "/" + stem[k] + ".gq.txt");
  }
  std::vector<double> t = inturns(cmds);
  if (t.empty()) {
    status = 1;
    return;
  }
  size_t per = t.size() / 2, col = 0;
  auto take = [&](Pair &x, const char *suffix) {
    x.tshort = t[col], x.tlong = t[per + col], col++;
    x.ishort = strtoull(field(d + "/" + stem[0] + suffix, "count").c_str(), nullptr, 10);
    x.ilong = strtoull(field(d + "/" + stem[1] + suffix, "count").c_str(), nullptr, 10);
  };
  take(tq, ".tq.txt");
  std::string result = field(d + "/" + stem[1] + ".tq.txt", "r3");
  // Host instructions per simulated one by callgrind, from the short and
  // the middle build (whose instruction count isaprobe gives; qemu-ppc runs
  // the same code as isaprobe's run of gcc's build): 0 without -i.
  auto hostcount = [&](const std::string &shortcmd, const std::string &midcmd, const std::string &countcmd) {
    if (!callgrind) return 0.0;
    std::string out = d + "/" + stem[2] + ".count.txt";
    if (!sh(countcmd + " >" + out + " 2>/dev/null")) return 0.0;
    Pair x;
    x.ishort = strtoull(field(d + "/" + stem[0] + (countcmd.find(".srec") != std::string::npos ? ".gs.txt" : ".tq.txt"),
                              "count").c_str(), nullptr, 10);
    x.ilong = strtoull(field(out, "count").c_str(), nullptr, 10);
    return hostper(x, shortcmd, midcmd);
  };
  auto line = [&](const char *who, const Pair &x, double qper, double host, double qhost) {
    printf("  %-22s %.2f ns per instruction (two lengths: %llu and %llu instructions, %.3f and %.3f s CPU)", who,
           x.perinstr() * 1e9, (unsigned long long)x.ishort, (unsigned long long)x.ilong, x.tshort, x.tlong);
    if (qper > 0) printf(", %.2f times qemu-ppc's", x.perinstr() / qper);
    if (host > 0) printf("; %.1f host instructions each (callgrind)", host);
    if (host > 0 && qhost > 0) printf(", %.2f times qemu-ppc's", host / qhost);
    printf("\n");
  };
  if (!old.empty()) {
    Pair o;
    o.tshort = t[col], o.tlong = t[per + col], col++;
    std::string mine = field(d + "/" + stem[1] + ".tq.txt", "time"), theirs = field(d + "/" + stem[1] + ".old.txt", "time");
    printf("  the other isaprobe build on tqppc's: %.3f s CPU, this one %.3f s: %.2f times its speed\n", o.tlong, tq.tlong,
           o.tlong / tq.tlong);
    if (mine != theirs) {
      printf("  cycle count WRONG: the other build counted %s, this one %s\n", theirs.c_str(), mine.c_str());
      status = 1;
    }
    if (index == 0) printf("  at least 1.5 times: %s\n", verdict(o.tlong / tq.tlong >= 1.5, status));
  }
  const std::string tqmid = probe(stem[2] + ".out");
  const double tqhost = hostcount(tq.shortrun, tqmid, tqmid);
  if (!qemu) {
    line("tqppc's build:", tq, 0, tqhost, 0);
    return;
  }
  take(gs, ".gs.txt");
  gq.tshort = t[col], gq.tlong = t[per + col];
  gq.ishort = gs.ishort, gq.ilong = gs.ilong;   // the same code: the simulator counted it
  const std::string gsmid = probe(stem[2] + ".srec", ISAPROBE, "-v 0xffffffff ");
  const double gshost = hostcount(gs.shortrun, gsmid, gsmid);
  const double gqhost = hostcount(gq.shortrun, "qemu-ppc " + d + "/" + stem[2] + ".q", gsmid);
  double qper = gq.perinstr();
  line("gcc's build, qemu-ppc:", gq, 0, gqhost, 0);
  line("gcc's build, isaprobe:", gs, qper, gshost, gqhost);
  line("tqppc's build:", tq, qper, tqhost, gqhost);
  // Each run's main answered the same checksum.
  unsigned char b[4] = {0, 0, 0, 0};
  if (FILE *f = fopen((d + "/" + stem[1] + ".gq.txt").c_str(), "rb")) {
    if (fread(b, 1, 4, f) != 4) b[0] = b[1] = b[2] = b[3] = 0;
    fclose(f);
  }
  char q[16];
  snprintf(q, sizeof q, "%02x%02x%02x%02x", b[0], b[1], b[2], b[3]);
  std::string g = field(d + "/" + stem[1] + ".gs.txt", "r3");
  if (g != q || result != q) {
    printf("  WRONG result: qemu-ppc %s, isaprobe on gcc's build %s, on tqppc's %s\n", q, g.c_str(), result.c_str());
    status = 1;
  }
  const double times = qper > 0 ? gs.perinstr() / qper : 1e9;
  printf("  gcc's build per instruction %.2f times qemu-ppc's %s\n", times,
         judge(std::string(p.name) + ", gcc's build, times qemu-ppc's time per instruction", times, status).c_str());
}

}  // namespace

int main(int argc, char **argv) {
  Bench b;
  int a = 1;
  for (; a < argc && argv[a][0] == '-'; a++) {
    if (!strcmp(argv[a], "-r") && a + 1 < argc)
      b.old = argv[++a];
    else if (!strcmp(argv[a], "-i"))
      b.callgrind = true;
    else
      break;
  }
  uint64_t millions = a < argc ? strtoull(argv[a], nullptr, 10) : 200;
  if (millions < 16 || millions > 4000 || a + 1 < argc) {
    fprintf(stderr, "usage: simbench [-r OLDISAPROBE] [-i] [MILLIONS] (16 to 4000)\n");
    return 1;
  }
  b.d = benchkit::tempdir("simbench");
  if (b.d.empty()) return 1;
  printf("load average %.2f\n", benchkit::loadavg());
  int cpu = benchkit::staysonecpu();
  if (cpu >= 0) printf("every run on processor %d\n", cpu);
  b.qemu = benchkit::have("powerpc-linux-gnu-gcc") && benchkit::have("qemu-ppc");
  if (!b.qemu) printf("qemu-ppc skipped: powerpc-linux-gnu-gcc or qemu-ppc is not installed\n");
  if (b.callgrind && !benchkit::have("valgrind")) {
    printf("callgrind skipped: valgrind is not installed\n");
    b.callgrind = false;
  }
  b.integerloop(millions);
  b.recordloop(millions);
  b.patchedcode(millions);
  writetext(b.d + "/start.s", " xref _main\n xdef _start\n_start:\n lis r1,2\n bl _main\n dc.l 0\n");
  // A switch's jump table: its dispatch, as the pipeline's programs have it.
  writetext(b.d + "/jrtab.s", " xdef c_jrtab\nc_jrtab:\n mflr r11\n slwi r3,r3,2\n lwzx r11,r11,r3\n mtlr r11\n blr\n");
  writetext(b.d + "/qstart.c", simprogs::qemustart);
  writetext(b.d + "/sstart.c", simprogs::simstart);
  if (!b.sh(std::string(TAPPC) + " start.s >/dev/null && " + TAPPC + " jrtab.s >/dev/null")) {
    printf("start-up code could not be assembled\n");
    return 1;
  }
  b.shortprogram();
  int i = 0;
  for (const simprogs::Program &p : simprogs::programs) b.program(p, i++);
  system(("rm -rf " + b.d).c_str());
  printf("the rows judged, each against its own goal:\n");
  for (const Judged &j : judged)
    printf("  %-66s %8.2f  at most %6.2f  %s\n", j.row.c_str(), j.figure, j.most, j.ok ? "ok" : "TOO SLOW");
  return b.status;
}
