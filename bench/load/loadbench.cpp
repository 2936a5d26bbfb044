// loadbench [-r TEV] [-k DIR] [LINES...]: builds generated C programs of the given
// sizes (2,000, 10,000, 40,000, 100,000 and 160,000 lines unless told) with debug
// information through the driver (+debug) and tlppc, and times tev -c -v
// loading each and quitting, in turns with tev starting without a program
// (nine of each, medians). Prints per program its debug records, the whole
// run, the load alone (the run less the start) and the load per line, then the per-line load of the largest
// program against the one of 10,000 lines (a linear load keeps that ratio
// near 1). Every figure is given as wall time and as CPU time (user and
// system), after the load average. With -r, a second tev (an older build,
// say) is timed on the same files, and each load is also given as a share of
// that one's; -k keeps the programs in DIR.
// Beside gdb: when powerpc-linux-gnu-gcc and gdb are installed, the same
// sources are built with -g and gdb -nx -batch -readnow reads them; tev's
// whole run (start, load, quit) is timed in turns with gdb's, on the
// processor the bench starts on, and judged by CPU time: at most 0.7 of
// gdb's at every size ("ok", else "TOO SLOW" and exit code 1).
// A program whose code does not fit the debugger's 1 MB of target memory
// (past about 115,000 lines) is refused whole ("memory file overflow"): tev
// then reads it with "load /S", its symbols and debug information alone,
// which is what gdb -readnow reads too; its lines say so.
// A benchmark, not a test: ctest does not run it.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "../benchkit.h"
#include "../cprogram.h"

namespace {

enum { RUNS = 9 };
using cprogram::FILELINES;
using cprogram::csource;

// Whether tev loads the program whole: one that does not fit target memory
// is refused with "memory file overflow".
bool fitsmemory(const std::string &dir, const std::string &prog, const std::string &quit) {
  std::string cmd = "cd " + dir + " && " + TEV + " -c -i " + quit + " " + prog + " </dev/null 2>&1";
  FILE *p = popen(cmd.c_str(), "r");
  if (!p) return false;
  std::string out;
  char buf[4096];
  while (size_t n = fread(buf, 1, sizeof buf, p)) out.append(buf, n);
  pclose(p);
  return out.find("memory file overflow") == std::string::npos;
}

// The debug record count of a linked file's header, 0 when unreadable.
uint32_t debugrecords(const std::string &path) {
  unsigned char h[28];
  FILE *f = fopen(path.c_str(), "rb");
  if (!f) return 0;
  size_t got = fread(h, 1, sizeof h, f);
  fclose(f);
  if (got != sizeof h) return 0;
  return (uint32_t)h[16] << 24 | (uint32_t)h[17] << 16 | (uint32_t)h[18] << 8 | h[19];
}

// Builds a program of about lines lines in dir; the linked file's name in
// dir, or "" when a step failed. (tev's load command would take an absolute
// path's leading "/" for an option: programs are loaded from their folder.)
std::string build(const std::string &dir, int lines) {
  std::string objs;
  int files = (lines + FILELINES - 1) / FILELINES;
  for (int i = 0; i < files; i++) {
    std::string name = "p" + std::to_string(i);
    int n = lines / files + (i < lines % files ? 1 : 0);
    if (!benchkit::writetext(dir + "/" + name + ".c", csource(i, n))) return "";
    if (system(("cd " + dir + " && " + TQPPC + " +debug " + name + ".c >/dev/null").c_str()) != 0) return "";
    objs += " " + name + ".o";
  }
  // The constant pools lie where 16-bit addresses reach them; .bss follows
  // .text.
  std::string link = "cd " + dir + " && " + TLPPC + " -o p.out -b .sconst=0 -b .text=0x10000" + objs +
                     " >/dev/null";
  return system(link.c_str()) == 0 ? "p.out" : "";
}

// The same sources built by the cross gcc with DWARF for gdb: the ELF's
// name in dir, or "" when the build failed.
std::string buildgdb(const std::string &dir, int lines) {
  int files = (lines + FILELINES - 1) / FILELINES;
  std::string srcs;
  for (int i = 0; i < files; i++) srcs += " p" + std::to_string(i) + ".c";
  std::string cmd = "cd " + dir + " && powerpc-linux-gnu-gcc -g -O0 -nostdlib -static -e main -o p.elf" + srcs +
                    " >/dev/null 2>&1";
  return system(cmd.c_str()) == 0 ? "p.elf" : "";
}

}  // namespace

int main(int argc, char **argv) {
  std::string ref, keep;
  std::vector<int> sizes;
  if (!benchkit::sizeargs(argc, argv, "loadbench [-r TEV] [-k DIR]", ref, keep, sizes)) return 1;
  if (sizes.empty()) sizes = {2000, 10000, 40000, 100000, 160000};
  std::string d = keep.empty() ? benchkit::tempdir("loadbench") : keep;
  if (d.empty() || system(("mkdir -p " + d).c_str()) != 0) return 1;
  benchkit::writetext(d + "/quit.cmd", "quit\n");
  printf("load average %.2f\n", benchkit::loadavg());
  int cpu = benchkit::staysonecpu();
  if (cpu >= 0) printf("every run on processor %d\n", cpu);
  bool gdb = benchkit::have("powerpc-linux-gnu-gcc") && benchkit::have("gdb");
  if (!gdb) printf("beside gdb: skipped, powerpc-linux-gnu-gcc or gdb is not installed\n");
  int status = 0;
  std::vector<std::string> tevs = {TEV};
  if (!ref.empty()) tevs.push_back(ref);
  // Per line at 10,000 lines and at the largest size, by wall and CPU time.
  double per10k[2] = {0, 0}, perlast[2] = {0, 0};
  int last = 0;
  for (int lines : sizes) {
    std::string dir = d + "/" + std::to_string(lines);
    system(("mkdir -p " + dir).c_str());
    std::string prog = build(dir, lines);
    if (prog.empty()) {
      printf("%7d lines: could not be built\n", lines);
      continue;
    }
    // About 8.4 bytes of code a line, linked at 0x10000: a program past
    // about 115,000 lines does not fit the 1 MB of target memory.
    bool whole = fitsmemory(dir, prog, d + "/quit.cmd");
    if (!whole) {
      benchkit::writetext(dir + "/symbols.cmd", "load /S " + prog + "\nquit\n");
      printf("%7d lines: the code does not fit the 1 MB of target memory: read with load /S (symbols and debug "
             "information)\n",
             lines);
    }
    // The command line of a run that loads the program.
    auto loading = [&](const std::string &tev) {
      std::string run = "cd " + dir + " && " + tev + " -c -v -i ";
      return whole ? run + d + "/quit.cmd " + prog : run + dir + "/symbols.cmd";
    };
    double mine[2] = {0, 0};
    for (size_t t = 0; t < tevs.size(); t++) {
      // The load is the run with the program less the run without, timed in turns.
      std::string run = "cd " + dir + " && " + tevs[t] + " -c -v -i " + d + "/quit.cmd";
      benchkit::Paired p;
      if (!benchkit::paired(run + " >/dev/null 2>&1", loading(tevs[t]) + " >/dev/null 2>&1", RUNS, p)) {
        printf("%7d lines: failed: %s\n", lines, loading(tevs[t]).c_str());
        continue;
      }
      double load[2] = {p.difference, p.differencecpu};
      printf("%7d lines, %6u debug records, %s: %7.1f ms run, %7.1f ms load (%6.1f ms CPU), %6.2f us per line "
             "(%5.2f CPU)",
             lines, debugrecords(dir + "/" + prog), t ? "reference" : "tev      ", p.second * 1e3, load[0] * 1e3,
             load[1] * 1e3, load[0] / lines * 1e6, load[1] / lines * 1e6);
      if (t == 0) {
        for (int k = 0; k < 2; k++) {
          mine[k] = load[k];
          if (lines == 10000) per10k[k] = load[k] / lines;
          perlast[k] = load[k] / lines;
        }
        last = lines;
      } else if (load[0] > 0 && load[1] > 0) {
        printf(", tev's load %.2f of it (%.2f by CPU time)", mine[0] / load[0], mine[1] / load[1]);
      }
      printf("\n");
    }
    std::string elf = gdb ? buildgdb(dir, lines) : "";
    if (gdb && elf.empty()) {
      printf("%7d lines: gdb's program could not be built\n", lines);
      status = 1;
    } else if (gdb) {
      std::string tevrun = loading(TEV) + " >/dev/null 2>&1";
      std::string gdbrun = "cd " + dir + " && gdb -nx -batch -readnow " + elf + " >/dev/null 2>&1";
      benchkit::Paired p;
      if (!benchkit::paired(tevrun, gdbrun, RUNS, p)) {
        printf("%7d lines: failed beside gdb\n", lines);
        status = 1;
        continue;
      }
      double share = p.firstcpu / p.secondcpu;
      bool ok = share <= 0.7;
      if (!ok) status = 1;
      printf("%7d lines, beside gdb -readnow: tev %7.1f ms (%7.1f ms CPU), gdb %7.1f ms (%7.1f ms CPU): %.2f of "
             "gdb's CPU time (%.2f of its wall time; at most 0.7): %s\n",
             lines, p.first * 1e3, p.firstcpu * 1e3, p.second * 1e3, p.secondcpu * 1e3, share, p.first / p.second,
             ok ? "ok" : "TOO SLOW");
    }
  }
  if (per10k[0] > 0 && per10k[1] > 0 && last != 10000)
    printf("load per line, %d lines against 10000 lines: %.2f (%.2f by CPU time)\n", last, perlast[0] / per10k[0],
           perlast[1] / per10k[1]);
  if (keep.empty()) system(("rm -rf " + d).c_str());
  return status;
}
