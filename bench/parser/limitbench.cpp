// The parser on hostile expressions: unbracketed chains of 200,000 terms
// and more (past the limit, refused at once) and of 3,800 (at the limit,
// accepted), and a large initialiser, whose memory per element is judged
// too. Each line ends in "ok" or "TOO SLOW"; the exit code is 1 when any
// did. A benchmark, not a test: ctest does not run it.
//   limitbench
#include <cstdio>
#include <malloc.h>
#include <vector>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include "benchkit.h"

namespace {

std::string repeat(const std::string &s, int n) {
  std::string r;
  r.reserve(s.size() * (size_t)n);
  for (int i = 0; i < n; i++) r += s;
  return r;
}

struct Case {
  const char *name;
  std::string text;
  int status;      // the exit code expected
  double bound;    // processor seconds at most
};

// Runs a shell command; its exit code, processor seconds and peak memory
// (bytes), or false when it could not be run. Processor time, as the other
// work of a shared machine inflates the wall time.
bool measured(const std::string &cmd, int &status, double &cpu, double &peak) {
  pid_t pid = fork();
  if (pid < 0) return false;
  if (pid == 0) {
    execl("/bin/sh", "sh", "-c", cmd.c_str(), (char *)nullptr);
    _exit(127);
  }
  int st;
  struct rusage u;
  if (wait4(pid, &st, 0, &u) != pid) return false;
  status = WIFEXITED(st) ? WEXITSTATUS(st) : 128 + WTERMSIG(st);
  cpu = (double)u.ru_utime.tv_sec + u.ru_utime.tv_usec / 1e6 + (double)u.ru_stime.tv_sec + u.ru_stime.tv_usec / 1e6;
  peak = u.ru_maxrss * 1024.0;
  return true;
}

}  // namespace

int main() {
  std::string dir = benchkit::tempdir("limitbench");
  if (dir.empty()) return 1;
  // The inputs go to files first and leave this process's memory: a child
  // starts with the memory of its parent counted in its peak.
  struct Run {
    std::string name, file;
    int status;
    double bound;
    bool init;
  };
  std::vector<Run> runs;
  {
    std::string init = "unsigned char d[] = {\n";
    for (int i = 0; i < 2000000; i++) init += std::to_string(i % 256) + (i % 16 == 15 ? ",\n" : ",");
    init += "};\n";
    const Case cases[] = {
        {"sum of 200,000 compared", "int f(int a) { return a\n" + repeat("+ a\n", 200000) + "== a; }\n", 1, 0.5},
        {"sum of 200,000 tested", "int f(int a) { return a\n" + repeat("+ a\n", 200000) + "? 1 : 2; }\n", 1, 0.5},
        {"200,000 ==", "int f(int a) { return a\n" + repeat("== a\n", 200000) + "; }\n", 1, 0.5},
        {"200,000 <", "int f(int a) { return a\n" + repeat("< a\n", 200000) + "; }\n", 1, 0.5},
        {"200,000 &&", "int f(int a) { return a\n" + repeat("&& a\n", 200000) + "; }\n", 1, 0.5},
        {"200,000 ||", "int f(int a) { return a\n" + repeat("|| a\n", 200000) + "; }\n", 1, 0.5},
        {"3,800 == (at the limit)", "int f(int a) { return a\n" + repeat("== a\n", 3799) + "; }\n", 0, 0.5},
        {"3,800 terms of + and == (at limit)", "int f(int a) { return a\n" + repeat("+ a\n", 3798) + "== a; }\n", 0,
         0.5},
        {"initialiser of 2,000,000 bytes", init, 0, 2.0},
    };
    for (const Case &c : cases) {
      std::string file = dir + "/t" + std::to_string(runs.size()) + ".c";
      if (!benchkit::writetext(file, c.text)) return 1;
      runs.push_back({c.name, file, c.status, c.bound, c.text == init});
    }
  }
  malloc_trim(0);
  printf("load average %.1f\n", benchkit::loadavg());
  bool ok = true;
  double initpeak = 0;
  for (const Run &c : runs) {
    std::string cmd = "exec '" TPPPC "' -o " + dir + "/t.ir " + c.file + " 2>/dev/null";
    // The best of three runs.
    int status = -1;
    double cpu = -1, peak = 0;
    for (int i = 0; i < 3; i++) {
      int s;
      double c1, p1;
      if (!measured(cmd, s, c1, p1)) return 1;
      status = s;
      if (cpu < 0 || c1 < cpu) cpu = c1, peak = p1;
    }
    if (c.init) initpeak = peak;
    bool fast = status == c.status && cpu <= c.bound;
    printf("%-36s exit %d (want %d) %.3f s (at most %.1f): %s\n", c.name.c_str(), status, c.status, cpu, c.bound,
           fast ? "ok" : "TOO SLOW");
    ok = ok && fast;
  }
  // Memory of the initialiser per element: the parser keeps none of them.
  double perelement = initpeak / 2000000;
  bool small = perelement <= 8;
  printf("%-36s %.1f bytes of memory per element (at most 8): %s\n", "initialiser memory", perelement,
         small ? "ok" : "TOO SLOW");
  ok = ok && small;
  system(("rm -rf '" + dir + "'").c_str());
  return ok ? 0 : 1;
}
