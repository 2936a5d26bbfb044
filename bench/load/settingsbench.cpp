// settingsbench [-r TEV] [SECTIONS [EVENTS]]: times the windowed tev (headless)
// starting and quitting with a settings file of SECTIONS sections (100,000
// unless told) against an empty settings folder, and tev -c reading a session
// file of EVENTS breakpoints (20,000 unless told) against one of 1,000, each
// the median of three runs, in wall and CPU seconds. Every settings key costs
// a lookup, so a lookup that reads the whole file makes the first figure grow
// with the file; a session read key by key grows the same way. With -r a
// second tev (an older build, say) is timed on the same files.
// A benchmark, not a test: ctest does not run it.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "../benchkit.h"

namespace {

struct Figure {
  double wall, cpu;
};

Figure median3(const std::string &cmd) {
  std::vector<Figure> runs;
  for (int i = 0; i < 3; i++) {
    double cpu = 0;
    double wall = benchkit::timed(cmd, &cpu);
    runs.push_back({wall, cpu});
  }
  std::sort(runs.begin(), runs.end(), [](const Figure &a, const Figure &b) { return a.wall < b.wall; });
  return runs[1];
}

void writesettings(const std::string &path, int sections) {
  FILE *f = fopen(path.c_str(), "w");
  if (!f) return;
  for (int i = 0; i < sections; i++) fprintf(f, "[Extension%d]\nKey=%d\n", i, i);
  fclose(f);
}

void writesession(const std::string &path, int events) {
  FILE *f = fopen(path.c_str(), "w");
  if (!f) return;
  fprintf(f, "[Windows]\nTev=NO\n[Events]\n");
  for (int i = 1; i <= events; i++) fprintf(f, "%d=break @0x%x\n", i, 0x10000 + 4 * i);
  fclose(f);
}

void report(const char *what, const std::string &tev, const std::string &d, const std::string &small,
            const std::string &large) {
  Figure a = median3("cd " + d + " && " + small), b = median3("cd " + d + " && " + large);
  if (a.wall < 0 || b.wall < 0) {
    printf("%s with %s: failed\n", what, tev.c_str());
    return;
  }
  printf("%s with %s: %.2f s (%.2f s CPU) against %.2f s (%.2f s CPU)\n", what, tev.c_str(), b.wall, b.cpu, a.wall,
         a.cpu);
}

}  // namespace

int main(int argc, char **argv) {
  std::vector<std::string> tevs = {TEV};
  int i = 1;
  if (i + 1 < argc && !strcmp(argv[i], "-r")) {
    tevs.push_back(argv[i + 1]);
    i += 2;
  }
  int sections = i < argc ? atoi(argv[i++]) : 100000;
  int events = i < argc ? atoi(argv[i++]) : 20000;
  if (sections < 1 || events < 1) {
    fprintf(stderr, "usage: settingsbench [-r TEV] [SECTIONS [EVENTS]]\n");
    return 2;
  }
  std::string d = benchkit::tempdir("settingsbench");
  if (d.empty()) return 1;
  system(("mkdir -p " + d + "/empty " + d + "/full").c_str());
  writesettings(d + "/full/DUZUZAD.INI", sections);
  writesession(d + "/small.ssn", 1000);
  writesession(d + "/large.ssn", events);
  printf("load average %.2f\n", benchkit::loadavg());
  for (const std::string &tev : tevs) {
    // A copy per run: the debugger writes its settings back when it ends.
    auto start = [&](const char *folder) {
      return "cp full/DUZUZAD.INI full.ini && TQ_DISPLAY=none TQ_SETTINGS_DIR=" + std::string(folder) + " " + tev +
             " -v -i quit.cmd > /dev/null 2>&1; cp full.ini full/DUZUZAD.INI";
    };
    system(("echo quit > " + d + "/quit.cmd").c_str());
    std::string label = "start with " + std::to_string(sections) + " sections, none";
    report(label.c_str(), tev, d, start("empty"), start("full"));
    auto session = [&](const char *file) {
      return "echo 'session /l " + std::string(file) + "' > s.cmd && TQ_SETTINGS_DIR=empty " + tev +
             " -c -v -i s.cmd > /dev/null";
    };
    label = "session of " + std::to_string(events) + " events, 1000";
    report(label.c_str(), tev, d, session("small.ssn"), session("large.ssn"));
  }
  system(("rm -rf " + d).c_str());
  return 0;
}
