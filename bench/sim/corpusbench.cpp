// corpusbench [-k DIR] [-n SEEDS]: the simulator's host code against its
// threaded code alone, over a corpus of programs laid out as users lay them
// out. The corpus:
//   csmith programs (tests/csmith.sh -g, seeds 1 to SEEDS, 30 unless told,
//   those whose reference run under qemu-ppc ends within a second), each
//   built by the cross gcc at -O0, -O1, -O2 and -Os (-static -nostdlib, the
//   generated programs' run-time file tests/csmith/output.c, as S-records)
//   and by tqppc linked with no data section placed (-booke -b .sconst=0x100
//   -b .text=0x1000: the data right after the code);
//   the compiled C kernels of simbench (simprogs.h) built by the cross gcc at
//   the same four levels;
//   the C programs of tests/pipeline built by tqppc and linked as the
//   pipeline links them (-booke -b .text=0x1000 -b .sconst=0).
// Each runs under the simulator's two ways, host code and threaded code
// alone (TQ_SIMWAY=host and threaded, as "isaprobe run -w" chooses them),
// in pairs of processes, each way first in every other pair, five pairs,
// every process on the processor the bench starts on, timed as the child's
// CPU time, user and system. A process is "isaprobe batch" making the same
// run from a fresh load as many times as takes 50 million instructions (at
// most 200 times), so that a short program's time is not lost in the noise
// of a process's start. Every run of both ways must print what one run
// threaded printed first: the same registers, cycles, count and memory;
// a csmith program's printed text and result must also be its reference's
// (qemu-ppc's run of gcc -O0's build). A difference is a wrong result and
// fails the bench.
// A run's time is its process's time less the start of a process (the
// median CPU time of a threaded "isaprobe batch" with one run of a program
// that stops at once), over the runs in it. One row a program: the
// instructions of a run, the runs in a process, a run's time with host code
// and threaded (the medians), their ratio, and the median of the pairs'
// differences of process time. A program is slower with host code when its
// ratio is above 1.05 and its host process takes at least 5 ms more CPU
// time (the median of the pairs' differences): below that the difference
// is the noise of a shared machine. A program that looks slower is timed
// again in ten fresh pairs and judged on those alone. The summary: each
// group's median ratio, the median ratio of all, the worst among the
// programs whose run takes at least 1 ms threaded, and "ok", or "TOO
// SLOW" (exit code 1) when a program is slower; a wrong result also ends in
// exit code 1; then the programs of the corpus that did not build (a csmith
// program whose data overruns the code's place under the layout, say), each
// with the last line its build said. The load average comes first and last.
// -k DIR keeps the corpus in DIR and builds only what is not there yet, so
// a rerun starts timing at once; without it the corpus is made in a new
// folder under /tmp and removed at the end.
// A benchmark, not a test: ctest does not run it.
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "../benchkit.h"
#include "simprogs.h"

using benchkit::median;
using benchkit::readfile;
using benchkit::writetext;

namespace {

const int kTurns = 5;
// Judged: a ratio above this, and a difference above kMinDifference seconds.
const double kSlowRatio = 1.05, kMinDifference = 0.005;
// A ratio counts toward the worst only from this much threaded time a run
// on: a shorter run is mostly its load, the same both ways but for noise.
const double kMinTimed = 0.001;
// A program runs this many instructions in a process at least, by repeating
// its run up to kMaxRepeats times.
const uint64_t kTarget = 50000000, kMaxRepeats = 200;

// One program of the corpus: how isaprobe runs it, and what it must print.
struct Prog {
  std::string group, name;
  std::vector<std::string> args;   // after "run -w WAY"
  std::string ref;                 // the reference's text and "exit N" line, or ""
  uint64_t count = 0;
  int repeats = 1;                 // runs in one process
  int turns = 0;                   // pairs of processes its figures come from
  double host = 0, threaded = 0;   // a run's seconds, less the start
  double difference = 0;           // the median of the processes' differences
  bool slower = false;
};

double ratio(const Prog &p) { return p.host / std::max(p.threaded, 1e-7); }

bool exists(const std::string &path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0;
}

// A shell command in folder d; its output goes to log (appended).
bool sh(const std::string &d, const std::string &cmd, const std::string &log) {
  return system(("cd " + d + " && (" + cmd + ") >>" + log + " 2>&1").c_str()) == 0;
}

// One "isaprobe batch" process that makes the run of args under way
// repeats times, each from a fresh load; its output (every run's lines and
// "end STATUS") goes to out. The CPU seconds (user and system) of the child,
// or -1 when it could not run or a run failed.
double runbatch(const char *way, const std::vector<std::string> &args, int repeats, std::string &out,
                const std::string &scratch) {
  // The way for the whole process (TQ_SIMWAY): "-w" on each line would
  // have every run after the first drop the code of the run before, which
  // a run of its own never does.
  std::string line = "-n\t4000000000";
  for (const std::string &a : args) line += "\t" + a;
  std::string input;
  for (int i = 0; i < repeats; i++) input += line + "\n";
  if (!writetext(scratch + ".in", input)) return -1;
  pid_t pid = fork();
  if (pid < 0) return -1;
  if (pid == 0) {
    int in = open((scratch + ".in").c_str(), O_RDONLY);
    int fd = open(scratch.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (in < 0 || fd < 0) _exit(127);
    dup2(in, 0);
    dup2(fd, 1);
    dup2(fd, 2);
    close(in);
    close(fd);
    setenv("TQ_SIMWAY", way, 1);
    execl(ISAPROBE, ISAPROBE, "batch", (char *)nullptr);
    _exit(127);
  }
  int status;
  struct rusage ru;
  if (wait4(pid, &status, 0, &ru) != pid) return -1;
  out = readfile(scratch);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return -1;
  return (double)ru.ru_utime.tv_sec + ru.ru_utime.tv_usec / 1e6 + (double)ru.ru_stime.tv_sec +
         ru.ru_stime.tv_usec / 1e6;
}

// The value of the line "NAME=..." of a run's output, or "".
std::string field(const std::string &out, const char *name) {
  std::string key = std::string("\n") + name + "=";
  size_t at = ("\n" + out).find(key);
  if (at == std::string::npos) return "";
  size_t from = at + key.size() - 1, end = out.find('\n', from);
  return out.substr(from, end == std::string::npos ? std::string::npos : end - from);
}

// What a csmith program's run printed (out_len, then out_text, as the
// "mem" lines of -m give them) and its result as the reference writes them.
std::string printed(const std::string &out) {
  std::string hex;
  for (size_t at = 0; (at = out.find("mem ", at)) != std::string::npos; at += 4) {
    size_t from = out.find(' ', at + 4) + 1, end = out.find('\n', from);
    hex += out.substr(from, end - from);
  }
  if (hex.size() < 8) return "";
  size_t len = strtoul(hex.substr(0, 8).c_str(), nullptr, 16);
  std::string text;
  for (size_t i = 0; i < len && 8 + 2 * i + 1 < hex.size(); i++)
    text += (char)strtoul(hex.substr(8 + 2 * i, 2).c_str(), nullptr, 16);
  return text + "exit " + std::to_string(strtoul(field(out, "r3").c_str(), nullptr, 16) & 255) + "\n";
}

// The address of a symbol in a listing of lines with the address first and
// the name among the words after it (nm's or tlppc's map), or "".
std::string symbol(const std::string &listing, const std::string &name) {
  size_t at = 0;
  while (at < listing.size()) {
    size_t end = listing.find('\n', at);
    if (end == std::string::npos) end = listing.size();
    std::vector<std::string> words;
    for (size_t w = at; w < end;) {
      while (w < end && listing[w] == ' ') w++;
      size_t e = w;
      while (e < end && listing[e] != ' ') e++;
      if (e > w) words.push_back(listing.substr(w, e - w));
      w = e;
    }
    at = end + 1;
    if (words.size() > 1 && std::find(words.begin() + 1, words.end(), name) != words.end()) return words[0];
  }
  return "";
}

// The first line where two outputs differ, for the report.
std::string firstdifference(const std::string &a, const std::string &b) {
  size_t i = 0;
  while (i < a.size() && i < b.size() && a[i] == b[i]) i++;
  size_t sa = a.rfind('\n', i ? i - 1 : 0);
  sa = sa == std::string::npos || i == 0 ? 0 : sa + 1;
  auto lineat = [&](const std::string &s) {
    if (sa >= s.size()) return std::string("(nothing)");
    return s.substr(sa, s.find('\n', sa) - sa);
  };
  return lineat(a) + " against " + lineat(b);
}

// The last line a failed step wrote to the log: why it failed.
std::string lastline(const std::string &log) {
  std::string text = readfile(log);
  while (!text.empty() && text.back() == '\n') text.pop_back();
  return text.substr(text.rfind('\n') + 1);
}

struct Bench {
  std::string dir, log, src = SRCDIR;
  bool gcc = false, csmith = false;
  std::vector<Prog> progs;
  // The programs of the corpus that did not build, each with why: said in
  // the summary, also when a rerun over a kept corpus finds them marked.
  std::vector<std::string> leftout;
  int status = 0;

  void makecsmith(int seeds);
  void buildcsmith();
  void buildkernels();
  void buildpipeline();
  bool time(Prog &p, double start);
};

const char *const kLevels[] = {"-O0", "-O1", "-O2", "-Os"};

// The simulator's start of the csmith programs under the cross gcc: a stack,
// main, then a word no table knows. (output.c holds the reference's _start.)
const char *const kSimstart =
    "int main(void);\n"
    "__asm__(\"\t.globl\tsimstart\\nsimstart:\\n\tlis\t1,0x1100\\n\tbl\tmain\\n\t.long\t0\\n\");\n";

// Keeps programs of seeds 1 to seeds in DIR/csmith, generating those of the
// seeds not tried before.
void Bench::makecsmith(int seeds) {
  std::string d = dir + "/csmith";
  mkdir(d.c_str(), 0755);
  int tried = atoi(readfile(d + "/tried").c_str());
  if (tried >= seeds) return;
  printf("generating csmith programs of seeds %d to %d (tests/csmith.sh -g)\n", tried + 1, seeds);
  fflush(stdout);
  // A second of the reference's time at most: the corpus runs ten times a program.
  std::string cmd = "REF_SECONDS=1 " + src + "/tests/csmith.sh -g -j 2 -k " + d + " " + std::to_string(tried + 1) + "-" +
                    std::to_string(seeds);
  if (!sh(d, cmd, log)) {
    printf("tests/csmith.sh failed: see %s\n", log.c_str());
    status = 1;
    return;
  }
  writetext(d + "/tried", std::to_string(seeds) + "\n");
}

// The kept csmith programs, by the cross gcc at each level and by tqppc.
void Bench::buildcsmith() {
  std::string d = dir + "/csmith", inc = src + "/tests/csmith/include";
  std::vector<int> seeds;
  int tried = atoi(readfile(d + "/tried").c_str());
  for (int s = 1; s <= tried; s++)
    if (exists(d + "/" + std::to_string(s) + ".c")) seeds.push_back(s);
  writetext(d + "/simstart.c", kSimstart);
  std::string tq = dir + "/csmith-tq";
  mkdir(tq.c_str(), 0755);
  bool runtime = sh(tq, std::string(TAPPC) + " -o start.o " + src + "/tests/pipeline/start.s && " + TAPPC +
                            " -o jrtab.o " + src + "/tests/pipeline/jrtab.s && " + TAPPC + " -o nofloat.o " + src +
                            "/tests/csmith/nofloat.s && cp " + src + "/tests/csmith/output.c . && " + TQPPC +
                            " output.c",
                    log);
  if (!runtime) printf("the csmith run-time files do not build with tqppc: see %s\n", log.c_str());
  for (int s : seeds) {
    std::string seed = std::to_string(s), ref = readfile(d + "/" + seed + ".ref");
    for (const char *level : kLevels) {
      if (!gcc) break;
      std::string stem = seed + level, elf = stem + ".elf";
      if (!exists(d + "/" + stem + ".srec") && !exists(d + "/" + stem + ".failed")) {
        bool ok = sh(d,
                     "powerpc-linux-gnu-gcc -std=c89 -fsigned-char -nostdinc -isystem " + inc +
                         " -isystem /usr/include/csmith -fno-builtin -w " + level +
                         " -static -nostdlib -ffreestanding -e simstart -o " + elf + " " + seed + ".c " + src +
                         "/tests/csmith/output.c simstart.c -lgcc && powerpc-linux-gnu-nm " + elf + " >" + stem +
                         ".syms && powerpc-linux-gnu-objcopy -O srec " + elf + " " + stem + ".srec",
                     log);
        if (!ok) {
          writetext(d + "/" + stem + ".failed", lastline(log) + "\n");
          printf("csmith %s %s: the cross gcc could not build it (see %s)\n", seed.c_str(), level, log.c_str());
        }
      }
      if (!exists(d + "/" + stem + ".srec")) {
        leftout.push_back("csmith " + seed + " gcc " + level + ": " + lastline(d + "/" + stem + ".failed"));
        continue;
      }
      std::string syms = readfile(d + "/" + stem + ".syms");
      Prog p;
      p.group = std::string("csmith, gcc ") + level;
      p.name = "csmith " + seed + " gcc " + level;
      p.args = {"-v", "0xffffffff", "-m", "0x" + symbol(syms, "out_len") + ",4", "-m",
                "0x" + symbol(syms, "out_text") + ",8192", d + "/" + stem + ".srec"};
      p.ref = ref;
      progs.push_back(p);
    }
    if (!runtime) continue;
    // tqppc's build, as tests/csmith.sh makes it, linked with no data section placed.
    if (!exists(tq + "/" + seed + ".out") && !exists(tq + "/" + seed + ".failed")) {
      bool ok = sh(tq,
                   "cp " + d + "/" + seed + ".c . && " + TQPPC + " -p-rb -i" + inc + " -i/usr/include/csmith " + seed +
                       ".c && " + TLPPC + " -o " + seed + ".out -booke -b .sconst=0x100 -b .text=0x1000 -m " + seed +
                       ".map start.o jrtab.o nofloat.o output.o " + seed + ".o",
                   log);
      if (!ok) {
        writetext(tq + "/" + seed + ".failed", lastline(log) + "\n");
        printf("csmith %s: tqppc or tlppc did not build it (see %s)\n", seed.c_str(), log.c_str());
      }
    }
    if (!exists(tq + "/" + seed + ".out")) {
      leftout.push_back("csmith " + seed + " tqppc: " + lastline(tq + "/" + seed + ".failed"));
      continue;
    }
    std::string map = readfile(tq + "/" + seed + ".map");
    Prog p;
    p.group = "csmith, tqppc";
    p.name = "csmith " + seed + " tqppc";
    p.args = {"-v", "0xffffffff", "-m", "0x" + symbol(map, "_out_len") + ",4", "-m",
              "0x" + symbol(map, "_out_text") + ",8192", tq + "/" + seed + ".out", "r1=0x1000000"};
    p.ref = ref;
    progs.push_back(p);
  }
}

// simbench's compiled C kernels at their short length, by the cross gcc at
// each level.
void Bench::buildkernels() {
  std::string d = dir + "/kernels";
  mkdir(d.c_str(), 0755);
  writetext(d + "/sstart.c", simprogs::simstart);
  int k = 0;
  for (const simprogs::Program &kp : simprogs::programs) {
    std::string name = "k" + std::to_string(k++), source = kp.source;
    source.replace(source.find("ROUNDS"), 6, std::to_string(kp.rounds));
    writetext(d + "/" + name + ".c", source);
    for (const char *level : kLevels) {
      std::string stem = name + level;
      if (!exists(d + "/" + stem + ".srec") &&
          !sh(d,
              std::string("powerpc-linux-gnu-gcc ") + level + " -static -nostdlib -o " + stem + ".elf sstart.c " +
                  name + ".c -lgcc && powerpc-linux-gnu-objcopy -O srec " + stem + ".elf " + stem + ".srec",
              log)) {
        printf("%s %s: the cross gcc could not build it (see %s)\n", kp.name, level, log.c_str());
        status = 1;
        continue;
      }
      Prog p;
      p.group = std::string("kernels, gcc ") + level;
      p.name = std::string(kp.name) + " gcc " + level;
      p.args = {"-v", "0xffffffff", d + "/" + stem + ".srec"};
      progs.push_back(p);
    }
  }
}

// tests/pipeline's C programs by tqppc, linked as the pipeline links them:
// the literal pools at 0, the code from 0x1000, the data right after it.
void Bench::buildpipeline() {
  std::string d = dir + "/pipeline", from = src + "/tests/pipeline";
  mkdir(d.c_str(), 0755);
  if (!sh(d, std::string(TAPPC) + " -o start.o " + from + "/start.s && " + TAPPC + " -o jrtab.o " + from + "/jrtab.s",
          log)) {
    printf("tests/pipeline's start-up code does not assemble: see %s\n", log.c_str());
    status = 1;
    return;
  }
  std::vector<std::string> names;
  std::string list = "ls " + from + "/*.c";
  if (FILE *p = popen(list.c_str(), "r")) {
    char line[4096];
    while (fgets(line, sizeof line, p)) {
      std::string path(line, strcspn(line, "\n"));
      std::string base = path.substr(path.rfind('/') + 1);
      base = base.substr(0, base.size() - 2);
      // The reference's start-up code, no program.
      if (base != "gcc_start") names.push_back(base);
    }
    pclose(p);
  }
  for (const std::string &n : names) {
    if (!exists(d + "/" + n + ".out") &&
        !sh(d,
            "cp " + from + "/" + n + ".c . && " + TQPPC + " " + n + ".c && " + TLPPC + " -o " + n +
                ".out -booke -b .text=0x1000 -b .sconst=0 start.o jrtab.o " + n + ".o",
            log)) {
      printf("tests/pipeline/%s.c: tqppc or tlppc did not build it (see %s)\n", n.c_str(), log.c_str());
      leftout.push_back(n + " tqppc: " + lastline(log));
      status = 1;
      continue;
    }
    Prog p;
    p.group = "pipeline, tqppc";
    p.name = n + " tqppc";
    p.args = {"-v", "0xffffffff", d + "/" + n + ".out", "r1=0x80000"};
    progs.push_back(p);
  }
}

// Times a program in turns under both ways; false after a wrong result.
bool Bench::time(Prog &p, double start) {
  std::string first, out, scratch = dir + "/run.txt";
  // One run threaded first: what every run must print, and how long it is.
  if (runbatch("threaded", p.args, 1, first, scratch) < 0) {
    printf("%-28s FAILED: %s\n", p.name.c_str(), first.substr(0, first.find('\n')).c_str());
    return false;
  }
  if (first.find("unknown instruction 0x00000000") == std::string::npos) {
    printf("%-28s WRONG: did not reach its stop word: %s\n", p.name.c_str(), first.substr(0, first.find('\n')).c_str());
    return false;
  }
  if (!p.ref.empty() && printed(first) != p.ref) {
    printf("%-28s WRONG result against the reference: %s\n", p.name.c_str(),
           firstdifference(printed(first), p.ref).c_str());
    return false;
  }
  p.count = strtoull(field(first, "count").c_str(), nullptr, 10);
  p.repeats = (int)std::clamp<uint64_t>(kTarget / std::max<uint64_t>(p.count, 1), 1, kMaxRepeats);
  std::string want;
  for (int i = 0; i < p.repeats; i++) want += first;
  // The turns take the two ways in turn first, so that what the first of a
  // pair pays more (or less) falls on both alike. A program that looks
  // slower is timed again in twice as many fresh turns and judged on those
  // alone: on a loaded machine a few pairs in a row can lean one way by
  // chance, two sets of pairs apart seldom both.
  for (int turns = kTurns;; turns = 2 * kTurns) {
    std::vector<double> host, threaded, diff;
    for (int t = 0; t < turns; t++) {
      for (int w = 0; w < 2; w++) {
        const char *way = (w ^ (t & 1)) ? "threaded" : "host";
        double cpu = runbatch(way, p.args, p.repeats, out, scratch);
        if (cpu < 0) {
          printf("%-28s FAILED under -w %s: %s\n", p.name.c_str(), way, out.substr(0, out.find('\n')).c_str());
          return false;
        }
        if (out != want) {
          printf("%-28s WRONG: -w %s printed %s\n", p.name.c_str(), way, firstdifference(out, want).c_str());
          return false;
        }
        (*way == 'h' ? host : threaded).push_back(cpu);
      }
      diff.push_back(host.back() - threaded.back());
    }
    p.host = std::max(median(host) - start, 0.0) / p.repeats;
    p.threaded = std::max(median(threaded) - start, 0.0) / p.repeats;
    p.difference = median(diff);
    p.slower = ratio(p) > kSlowRatio && p.difference > kMinDifference;
    p.turns = turns;
    if (!p.slower || turns > kTurns) break;
  }
  printf("%-28s %12llu %4d %9.3f %9.3f %7.3f %+8.1f%s\n", p.name.c_str(), (unsigned long long)p.count, p.repeats,
         p.host * 1e3, p.threaded * 1e3, ratio(p), p.difference * 1e3,
         p.slower ? "  SLOWER" : p.turns > kTurns ? "  (timed again)" : "");
  fflush(stdout);
  return true;
}

}  // namespace

int main(int argc, char **argv) {
  Bench b;
  int seeds = 30;
  std::string keep;
  std::vector<std::string> only;
  for (int i = 1; i < argc; i++) {
    if (!strcmp(argv[i], "-k") && i + 1 < argc)
      keep = argv[++i];
    else if (!strcmp(argv[i], "-o") && i + 1 < argc)
      only.push_back(argv[++i]);
    else if (!strcmp(argv[i], "-n") && i + 1 < argc && atoi(argv[i + 1]) >= 0 && atoi(argv[i + 1]) <= 10000)
      seeds = atoi(argv[++i]);
    else {
      fprintf(stderr, "usage: corpusbench [-k DIR] [-n SEEDS] [-o NAME]...\n"
                      "  -n: 0 to 10000 csmith seeds, 30 unless told; -o: time only the programs whose name holds NAME\n");
      return 1;
    }
  }
  if (keep.empty()) {
    b.dir = benchkit::tempdir("corpusbench");
  } else {
    mkdir(keep.c_str(), 0755);
    char *real = realpath(keep.c_str(), nullptr);
    if (real) b.dir = real;
    free(real);
  }
  if (b.dir.empty()) {
    fprintf(stderr, "corpusbench: cannot make the folder %s\n", keep.empty() ? "under /tmp" : keep.c_str());
    return 1;
  }
  b.log = b.dir + "/build.log";
  printf("load average %.2f\n", benchkit::loadavg());
  b.gcc = benchkit::have("powerpc-linux-gnu-gcc");
  b.csmith = b.gcc && benchkit::have("csmith") && benchkit::have("qemu-ppc");
  if (!b.gcc) printf("the cross gcc's builds skipped: powerpc-linux-gnu-gcc is not installed\n");
  if (!b.csmith) printf("csmith programs skipped: csmith, powerpc-linux-gnu-gcc or qemu-ppc is not installed\n");
  if (b.csmith && seeds > 0) b.makecsmith(seeds);
  if (b.csmith) b.buildcsmith();
  if (b.gcc) b.buildkernels();
  b.buildpipeline();
  if (!only.empty())
    b.progs.erase(std::remove_if(b.progs.begin(), b.progs.end(),
                                 [&](const Prog &p) {
                                   return std::none_of(only.begin(), only.end(), [&](const std::string &o) {
                                     return p.name.find(o) != std::string::npos;
                                   });
                                 }),
                  b.progs.end());
  if (!only.empty())
    b.leftout.erase(std::remove_if(b.leftout.begin(), b.leftout.end(),
                                   [&](const std::string &l) {
                                     return std::none_of(only.begin(), only.end(), [&](const std::string &o) {
                                       return l.substr(0, l.find(':')).find(o) != std::string::npos;
                                     });
                                   }),
                    b.leftout.end());
  if (b.progs.empty()) {
    printf("no program was built\n");
    return 1;
  }
  // Timed from here on, every run on one processor.
  int cpu = benchkit::staysonecpu();
  if (cpu >= 0) printf("every run on processor %d\n", cpu);
  uint32_t stop = 0;
  benchkit::writewords(b.dir + "/stop.bin", &stop, 1);
  std::vector<double> starts[2];
  std::string out;
  for (int t = 0; t < 3 * kTurns; t++)
    for (int w = 0; w < 2; w++) {
      double c = runbatch(w ? "threaded" : "host", {b.dir + "/stop.bin"}, 1, out, b.dir + "/run.txt");
      if (c < 0) {
        printf("isaprobe does not run: %s\n", out.c_str());
        return 1;
      }
      starts[w].push_back(c);
    }
  double start = median(starts[1]);
  printf("a process's start (one run that stops at once): %.1f ms CPU with host code, %.1f ms threaded;"
         " the threaded one is taken off every process\n",
         median(starts[0]) * 1e3, start * 1e3);
  printf("%-28s %12s %4s %9s %9s %7s %8s\n", "program", "instructions", "runs", "host ms", "threaded", "ratio",
         "diff ms");
  std::vector<Prog *> timed;
  int wrong = 0;
  for (Prog &p : b.progs) {
    if (b.time(p, start))
      timed.push_back(&p);
    else
      wrong++;
  }
  printf("load average %.2f\n", benchkit::loadavg());
  if (timed.empty()) {
    printf("no program ran right\n");
    return 1;
  }
  // Each group's median ratio, in the order the groups came.
  std::vector<std::string> groups;
  for (Prog *p : timed)
    if (std::find(groups.begin(), groups.end(), p->group) == groups.end()) groups.push_back(p->group);
  for (const std::string &g : groups) {
    std::vector<double> r;
    for (Prog *p : timed)
      if (p->group == g) r.push_back(ratio(*p));
    printf("%-20s %3zu programs, median ratio %.3f\n", g.c_str(), r.size(), median(r));
  }
  std::vector<double> all;
  const Prog *worst = nullptr;
  int slower = 0, long_ = 0;
  for (Prog *p : timed) {
    all.push_back(ratio(*p));
    slower += p->slower;
    if (p->threaded < kMinTimed) continue;
    long_++;
    if (!worst || ratio(*p) > ratio(*worst)) worst = p;
  }
  printf("%zu programs (%d with runs of at least %.0f ms threaded): median ratio %.3f", timed.size(), long_, kMinTimed * 1e3,
         median(all));
  if (worst) printf(", worst %.3f (%s)", ratio(*worst), worst->name.c_str());
  printf("; %d slower with host code (a ratio above %.2f and %.0f ms more): %s\n", slower, kSlowRatio,
         kMinDifference * 1e3, slower ? "TOO SLOW" : "ok");
  if (wrong) printf("%d programs with a WRONG result or a failed run\n", wrong);
  // The corpus as asked for, less what did not build: not judged, but said.
  if (!b.leftout.empty()) {
    printf("%zu programs left out, not built:\n", b.leftout.size());
    for (const std::string &l : b.leftout) printf("  %s\n", l.c_str());
  }
  if (keep.empty()) system(("rm -rf " + b.dir).c_str());
  return slower || wrong || b.status ? 1 : 0;
}
