// What the benchmark programs share: the MILLIONS argument, a scratch
// folder, timing a shell command, an image of instruction words and the
// report line.
#pragma once
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>
#include <sched.h>
#include <sys/resource.h>
#include <unistd.h>

namespace benchkit {

// The instruction count asked for in millions (200 unless told), or 0 after
// the usage line when it is out of range.
inline uint64_t millions(int argc, char **argv, const char *name) {
  uint64_t m = argc > 1 ? strtoull(argv[1], nullptr, 10) : 200;
  if (m == 0 || m > 4000) {
    fprintf(stderr, "usage: %s [MILLIONS] (1 to 4000)\n", name);
    return 0;
  }
  return m;
}

// A new folder under /tmp named after the benchmark, or "" when none.
inline std::string tempdir(const char *name) {
  std::string templ = std::string("/tmp/") + name + "XXXXXX";
  return mkdtemp(templ.data()) ? templ : "";
}

// CPU seconds (user and system) of the children waited for so far, the
// shell's own children included.
inline double childcpu() {
  struct rusage u;
  if (getrusage(RUSAGE_CHILDREN, &u) != 0) return 0;
  return (double)u.ru_utime.tv_sec + u.ru_utime.tv_usec / 1e6 + (double)u.ru_stime.tv_sec + u.ru_stime.tv_usec / 1e6;
}

// Seconds a shell command took, or -1 when it failed; with cpu, also the CPU
// seconds it used, which the other work of a loaded machine does not inflate
// as much as the wall time.
inline double timed(const std::string &cmd, double *cpu = nullptr) {
  double c0 = childcpu();
  auto t0 = std::chrono::steady_clock::now();
  int rc = system(cmd.c_str());
  auto t1 = std::chrono::steady_clock::now();
  if (cpu) *cpu = childcpu() - c0;
  if (rc != 0) return -1;
  return std::chrono::duration<double>(t1 - t0).count();
}

// The words, most significant byte first, as a raw image.
inline void writewords(const std::string &path, const uint32_t *words, size_t n) {
  FILE *f = fopen(path.c_str(), "wb");
  if (!f) return;
  for (size_t i = 0; i < n; i++) {
    uint32_t w = words[i];
    unsigned char b[4] = {(unsigned char)(w >> 24), (unsigned char)(w >> 16), (unsigned char)(w >> 8), (unsigned char)w};
    fwrite(b, 1, 4, f);
  }
  fclose(f);
}

// One report line with the label in a column of width; answers the rate in
// million instructions per second, 0 when the run failed.
inline double report(const char *who, int width, double secs, uint64_t instrs) {
  if (secs < 0) {
    printf("%-*s failed\n", width, who);
    return 0;
  }
  double rate = instrs / secs / 1e6;
  printf("%-*s %llu instructions in %.3f s: %.1f million instructions per second\n", width, who,
         (unsigned long long)instrs, secs, rate);
  return rate;
}

// Two shell commands timed in turns, runs times each, so that the load of a
// shared machine falls on both alike: the median of each command's times and
// the median of the differences (second less first), in seconds, as wall
// time and as CPU time (user and system); false when a run failed.
struct Paired {
  double first, second, difference;
  double firstcpu, secondcpu, differencecpu;
};
inline bool paired(const std::string &a, const std::string &b, int runs, Paired &out) {
  std::vector<double> ta, tb, td, ca, cb, cd;
  for (int i = 0; i < runs; i++) {
    double cx, cy;
    double x = timed(a, &cx), y = timed(b, &cy);
    if (x < 0 || y < 0) return false;
    ta.push_back(x);
    tb.push_back(y);
    td.push_back(y - x);
    ca.push_back(cx);
    cb.push_back(cy);
    cd.push_back(cy - cx);
  }
  auto median = [](std::vector<double> &v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
  };
  out = {median(ta), median(tb), median(td), median(ca), median(cb), median(cd)};
  return true;
}

// The median of a set of figures (the upper one of an even set), 0 of none.
inline double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0 : v[v.size() / 2];
}

// The median of runs timings of a shell command in seconds, -1 when a run
// failed; with cpu, also the median of its CPU seconds.
inline double median(const std::string &cmd, int runs, double *cpu = nullptr) {
  std::vector<double> t, c;
  for (int i = 0; i < runs; i++) {
    double used;
    t.push_back(timed(cmd, &used));
    c.push_back(used);
    if (t.back() < 0) return -1;
  }
  if (cpu) *cpu = median(c);
  return median(t);
}

// The shortest of runs timings of a shell command in seconds, -1 when a run
// failed: on a shared machine other load only ever adds to a run's time, so
// the best run is the figure that load disturbs least.
inline double best(const std::string &cmd, int runs) {
  double b = -1;
  for (int i = 0; i < runs; i++) {
    double t = timed(cmd);
    if (t < 0) return -1;
    if (b < 0 || t < b) b = t;
  }
  return b;
}

// The load average of the last minute, -1 when unknown: the benchmarks print
// it, as a figure from a shared machine means little without it.
inline double loadavg() {
  double l[1];
  return getloadavg(l, 1) == 1 ? l[0] : -1;
}

// Keeps this process and the children it starts on the processor it runs
// on now, and returns its number (-1 when that failed): a ratio of two
// times means more when both ran on one processor, since on a shared
// machine one processor can be much slower than another for a while.
inline int staysonecpu() {
  int at = sched_getcpu();
  if (at < 0) return -1;
  cpu_set_t one;
  CPU_ZERO(&one);
  CPU_SET(at, &one);
  return sched_setaffinity(0, sizeof one, &one) == 0 ? at : -1;
}

// Whether a program is found along PATH.
inline bool have(const char *tool) {
  return system((std::string("command -v ") + tool + " >/dev/null 2>&1").c_str()) == 0;
}

// The bytes of a file; empty when it cannot be read.
inline std::string readfile(const std::string &path) {
  std::string s;
  FILE *f = fopen(path.c_str(), "rb");
  if (!f) return s;
  char buf[65536];
  size_t got;
  while ((got = fread(buf, 1, sizeof buf, f)) > 0) s.append(buf, got);
  fclose(f);
  return s;
}

// The arguments of a bench over generated programs: -r REF (the tool to
// compare with), -k DIR (keep the programs there) and sizes in lines, each
// 100 to 200,000 (past that the constant pools no longer fit below 0x8000).
// False, with the usage on standard error, for anything else.
inline bool sizeargs(int argc, char **argv, const char *usage, std::string &ref, std::string &keep,
                     std::vector<int> &sizes) {
  for (int i = 1; i < argc; i++) {
    if (!strcmp(argv[i], "-r") && i + 1 < argc) {
      ref = argv[++i];
      continue;
    }
    if (!strcmp(argv[i], "-k") && i + 1 < argc) {
      keep = argv[++i];
      continue;
    }
    int n = atoi(argv[i]);
    if (n < 100 || n > 200000) {
      fprintf(stderr, "usage: %s [LINES...] (100 to 200000 each)\n", usage);
      return false;
    }
    sizes.push_back(n);
  }
  return true;
}

// Writes text to path; false when it could not.
inline bool writetext(const std::string &path, const std::string &text) {
  FILE *f = fopen(path.c_str(), "w");
  if (!f) return false;
  bool ok = fwrite(text.data(), 1, text.size(), f) == text.size();
  return fclose(f) == 0 && ok;
}

// The host instructions of one run as valgrind's callgrind counts them:
// exact whatever the load of the machine, where times are not. setup goes
// before the program (a cd, settings of variables, ending in a blank), run
// is the program with its arguments and redirections. 0 when valgrind is
// missing or the run failed.
inline uint64_t hostinstructions(const std::string &setup, const std::string &run) {
  if (!have("valgrind")) return 0;
  std::string cmd = setup + "valgrind --tool=callgrind --callgrind-out-file=/dev/null " + run + " 2>&1 >/dev/null";
  FILE *p = popen(cmd.c_str(), "r");
  if (!p) return 0;
  char line[512];
  uint64_t n = 0;
  while (fgets(line, sizeof line, p))
    if (const char *c = strstr(line, "Collected : ")) n = strtoull(c + 12, nullptr, 10);
  return pclose(p) == 0 ? n : 0;
}

// The same for one shell command: the program is the word after "&&" of the
// command, past any VAR=value settings; what comes before it is the setup.
inline uint64_t hostinstructions(const std::string &command) {
  size_t at = command.find("&& ");
  at = at == std::string::npos ? 0 : at + 3;
  while (command.compare(at, 1, " ") != 0 && command.find('=', at) < command.find(' ', at))
    at = command.find(' ', at) + 1;
  return hostinstructions(command.substr(0, at), command.substr(at));
}

}  // namespace benchkit
