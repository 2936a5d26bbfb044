// Times the extension bench's step command: MILLIONS million steps (1
// unless told) with one empty per-step callback, less the same run without
// the steps (start-up, loading and closing).
#include "benchkit.h"

int main(int argc, char **argv) {
  uint64_t m = argc > 1 ? strtoull(argv[1], nullptr, 10) : 1;
  if (m == 0 || m > 1000) {
    fprintf(stderr, "usage: extbench_steps [MILLIONS] (1 to 1000)\n");
    return 2;
  }
  std::string dir = benchkit::tempdir("extbench_steps");
  if (dir.empty()) return 1;
  std::string head = std::string("load ") + PROBE + "\ninit\ncall probe empty\n";
  if (!benchkit::writetext(dir + "/none", head) ||
      !benchkit::writetext(dir + "/steps", head + "step " + std::to_string(m * 1000000) + "\ncycles\n"))
    return 1;
  auto cmd = [&](const char *file) {
    return std::string("TQ_DISPLAY=none ") + EXTBENCH + " " + dir + "/" + file + " >/dev/null";
  };
  benchkit::Paired p;
  bool ok = benchkit::paired(cmd("none"), cmd("steps"), 5, p);
  system(("rm -rf " + dir).c_str());
  if (!ok) {
    printf("extbench failed\n");
    return 1;
  }
  printf("%llu million steps with one empty per-step callback: %.3f s (%.1f ns a step; the run without steps %.3f s)\n",
         (unsigned long long)m, p.difference, p.difference / (m * 1e6) * 1e9, p.first);
  return 0;
}
