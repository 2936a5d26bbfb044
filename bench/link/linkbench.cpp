// linkbench [-r TLPPC] [-k DIR] [LINES...]: builds generated C programs of the
// given sizes (10,000, 40,000 and 160,000 lines unless told; the sources of
// loadbench, files of 10,000 lines) into objects twice: with the driver
// (+debug) for tlppc, and with powerpc-linux-gnu-gcc -g -c for GNU ld
// (powerpc-linux-gnu-ld). Then times the two links of the same program in
// turns (nine of each, A B A B, medians), on the processor the bench starts
// on, and prints both times (wall and CPU: user and system) and their ratio
// by CPU time, with a verdict: "ok" when tlppc takes at most GNU ld's CPU
// time, else "TOO SLOW" and exit code 1. A small program's link is over in a
// few milliseconds, where a process's start weighs: each timed command
// links its program as many times as 160,000 lines is its size, so every
// command links as many lines. The per-line time of the largest program
// against the smallest's shows whether the link is linear. With -r, an
// older tlppc is timed too and its linked file and map compared with the
// new one's byte for byte; -k keeps the programs in DIR. A benchmark, not a
// test: ctest does not run it.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "../benchkit.h"
#include "../cprogram.h"

namespace {

enum { RUNS = 9, MOSTLINES = 160000 };

// The objects of a program of lines lines in dir, for tlppc (.o) and for
// GNU ld (.elf.o, empty when the cross gcc is missing); false when a step
// failed.
bool build(const std::string &dir, int lines, bool gnu, std::string &objs, std::string &elfs) {
  for (int i = 0; i < cprogram::files(lines); i++) {
    std::string name = "p" + std::to_string(i);
    if (!benchkit::writetext(dir + "/" + name + ".c", cprogram::csource(i, cprogram::filelines(lines, i))))
      return false;
    if (system(("cd " + dir + " && " + TQPPC + " +debug " + name + ".c >/dev/null").c_str()) != 0) return false;
    objs += " " + name + ".o";
    if (!gnu) continue;
    if (system(("cd " + dir + " && powerpc-linux-gnu-gcc -g -O0 -c -o " + name + ".elf.o " + name + ".c >/dev/null 2>&1")
                   .c_str()) != 0)
      return false;
    elfs += " " + name + ".elf.o";
  }
  return true;
}

// A command that runs link n times in dir.
std::string repeated(const std::string &dir, const std::string &link, int n) {
  return "cd " + dir + " && for i in $(seq " + std::to_string(n) + "); do " + link + " >/dev/null || exit 1; done";
}

}  // namespace

int main(int argc, char **argv) {
  setvbuf(stdout, nullptr, _IOLBF, 0);
  std::string ref, keep;
  std::vector<int> sizes;
  if (!benchkit::sizeargs(argc, argv, "linkbench [-r TLPPC] [-k DIR]", ref, keep, sizes)) return 1;
  if (sizes.empty()) sizes = {10000, 40000, 160000};
  std::string d = keep.empty() ? benchkit::tempdir("linkbench") : keep;
  if (d.empty() || system(("mkdir -p " + d).c_str()) != 0) return 1;
  printf("load average %.2f\n", benchkit::loadavg());
  int cpu = benchkit::staysonecpu();
  if (cpu >= 0) printf("every run on processor %d\n", cpu);
  bool gnu = benchkit::have("powerpc-linux-gnu-gcc") && benchkit::have("powerpc-linux-gnu-ld");
  if (!gnu) printf("beside GNU ld: skipped, powerpc-linux-gnu-gcc or powerpc-linux-gnu-ld is not installed\n");
  int status = 0;
  double firstper = 0, lastper = 0;
  int first = 0, last = 0;
  struct Row {
    int lines;
    double mine, gnu;
  };
  std::vector<Row> rows;
  for (int lines : sizes) {
    std::string dir = d + "/" + std::to_string(lines), objs, elfs;
    system(("rm -rf " + dir + " && mkdir -p " + dir).c_str());
    if (!build(dir, lines, gnu, objs, elfs)) {
      printf("%7d lines: could not be built\n", lines);
      status = 1;
      continue;
    }
    int n = std::max(1, (MOSTLINES + lines / 2) / lines);
    // The constant pools lie where 16-bit addresses reach them; .bss follows
    // .text.
    std::string args = " -b .sconst=0 -b .text=0x10000" + objs;
    std::string mine = repeated(dir, std::string(TLPPC) + " -o p.out -m p.map" + args, n);
    printf("%7d lines, %d objects, each link %d times:\n", lines, cprogram::files(lines), n);
    if (!ref.empty()) {
      std::string older = repeated(dir, ref + " -o ref.out -m ref.map" + args, n);
      benchkit::Paired p;
      if (!benchkit::paired(older, mine, RUNS, p)) {
        printf("  a link failed\n");
        status = 1;
        continue;
      }
      // The maps name their linked files in their first line.
      std::string a = benchkit::readfile(dir + "/p.map"), b = benchkit::readfile(dir + "/ref.map");
      bool same = benchkit::readfile(dir + "/p.out") == benchkit::readfile(dir + "/ref.out") &&
                  a.substr(a.find('\n')) == b.substr(b.find('\n'));
      printf("  tlppc %7.1f ms (%7.1f ms CPU), the older one %7.1f ms (%7.1f ms CPU): %.2f of its CPU time; "
             "linked files and maps: %s\n",
             p.second * 1e3 / n, p.secondcpu * 1e3 / n, p.first * 1e3 / n, p.firstcpu * 1e3 / n,
             p.secondcpu / p.firstcpu, same ? "the same" : "DIFFERENT");
      if (!same) status = 1;
    }
    if (!gnu) {
      double c = 0, secs = benchkit::median(mine, RUNS, &c);
      if (secs < 0) {
        printf("  a link failed\n");
        status = 1;
        continue;
      }
      printf("  tlppc %7.1f ms (%7.1f ms CPU)\n", secs * 1e3 / n, c * 1e3 / n);
      rows.push_back({lines, c / n, 0});
    } else {
      std::string theirs = repeated(dir, "powerpc-linux-gnu-ld -e main -o p.elf" + elfs, n);
      benchkit::Paired p;
      if (!benchkit::paired(mine, theirs, RUNS, p)) {
        printf("  a link failed\n");
        status = 1;
        continue;
      }
      double ratio = p.firstcpu / p.secondcpu;
      bool ok = ratio <= 1.0;
      if (!ok) status = 1;
      printf("  tlppc %7.1f ms (%7.1f ms CPU), GNU ld %7.1f ms (%7.1f ms CPU): %.2f of GNU ld's CPU time (%.2f of "
             "its wall time; at most 1.0): %s\n",
             p.first * 1e3 / n, p.firstcpu * 1e3 / n, p.second * 1e3 / n, p.secondcpu * 1e3 / n, ratio,
             p.first / p.second, ok ? "ok" : "TOO SLOW");
      rows.push_back({lines, p.firstcpu / n, p.secondcpu / n});
    }
    if (!first) {
      first = lines;
      firstper = rows.back().mine / lines;
    }
    last = lines;
    lastper = rows.back().mine / lines;
  }
  if (rows.size() > 1) {
    printf("%9s %14s %14s %8s\n", "lines", "tlppc ms CPU", "GNU ld ms CPU", "ratio");
    for (const Row &r : rows)
      if (r.gnu > 0) printf("%9d %14.2f %14.2f %8.2f\n", r.lines, r.mine * 1e3, r.gnu * 1e3, r.mine / r.gnu);
      else printf("%9d %14.2f %14s %8s\n", r.lines, r.mine * 1e3, "-", "-");
  }
  if (firstper > 0 && last != first)
    printf("link per line, %d lines against %d lines: %.2f by CPU time\n", last, first, lastper / firstper);
  if (keep.empty()) system(("rm -rf " + d).c_str());
  return status;
}
