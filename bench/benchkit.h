// What the benchmark programs share: the MILLIONS argument, a scratch
// folder, timing a shell command, an image of instruction words and the
// report line.
#pragma once
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>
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

// Seconds a shell command took, or -1 when it failed.
inline double timed(const std::string &cmd) {
  auto t0 = std::chrono::steady_clock::now();
  int rc = system(cmd.c_str());
  auto t1 = std::chrono::steady_clock::now();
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
// the median of the differences (second less first), in seconds; false when
// a run failed.
struct Paired {
  double first, second, difference;
};
inline bool paired(const std::string &a, const std::string &b, int runs, Paired &out) {
  std::vector<double> ta, tb, td;
  for (int i = 0; i < runs; i++) {
    double x = timed(a), y = timed(b);
    if (x < 0 || y < 0) return false;
    ta.push_back(x);
    tb.push_back(y);
    td.push_back(y - x);
  }
  auto median = [](std::vector<double> &v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
  };
  out = {median(ta), median(tb), median(td)};
  return true;
}

// The median of runs timings of a shell command in seconds, -1 when a run
// failed.
inline double median(const std::string &cmd, int runs) {
  std::vector<double> t;
  for (int i = 0; i < runs; i++) {
    t.push_back(timed(cmd));
    if (t.back() < 0) return -1;
  }
  std::sort(t.begin(), t.end());
  return t[t.size() / 2];
}

// Whether a program is found along PATH.
inline bool have(const char *tool) {
  return system((std::string("command -v ") + tool + " >/dev/null 2>&1").c_str()) == 0;
}

// Writes text to path; false when it could not.
inline bool writetext(const std::string &path, const std::string &text) {
  FILE *f = fopen(path.c_str(), "w");
  if (!f) return false;
  bool ok = fwrite(text.data(), 1, text.size(), f) == text.size();
  return fclose(f) == 0 && ok;
}

}  // namespace benchkit
