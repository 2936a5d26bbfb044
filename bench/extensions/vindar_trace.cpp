// Times the code trace on the extension bench: recording MILLIONS million
// steps (1 unless told), against the same steps unrecorded, and opening the
// raw view of that recording with its first page painted, against the same
// run without the view.
#include "benchkit.h"

int main(int argc, char **argv) {
  uint64_t m = argc > 1 ? strtoull(argv[1], nullptr, 10) : 1;
  if (m == 0 || m > 100) {
    fprintf(stderr, "usage: vindar_trace [MILLIONS] (1 to 100)\n");
    return 2;
  }
  std::string dir = benchkit::tempdir("vindar_trace");
  if (dir.empty()) return 1;
  std::string steps = "step " + std::to_string(m * 1000000) + "\n";
  std::string head = std::string("load ") + VINDAR + "\ninit\n";
  std::string recorded = head + "call ctrace /start\n" + steps + "call ctrace /stop\n";
  if (!benchkit::writetext(dir + "/plain", head + steps) || !benchkit::writetext(dir + "/recorded", recorded) ||
      !benchkit::writetext(dir + "/viewed", recorded + "call ctrace /raw\n"))
    return 1;
  auto cmd = [&](const char *file) {
    return std::string("TQ_DISPLAY=none ") + EXTBENCH + " " + dir + "/" + file + " >/dev/null";
  };
  benchkit::Paired rec, view;
  bool ok = benchkit::paired(cmd("plain"), cmd("recorded"), 5, rec) &&
            benchkit::paired(cmd("recorded"), cmd("viewed"), 5, view);
  system(("rm -rf " + dir).c_str());
  if (!ok) {
    printf("extbench failed\n");
    return 1;
  }
  printf("recording %llu million steps: %.3f s (%.1f ns a step; the steps unrecorded %.3f s)\n",
         (unsigned long long)m, rec.difference, rec.difference / (m * 1e6) * 1e9, rec.first);
  printf("opening the raw view and painting its first page: %.1f ms\n", view.difference * 1e3);
  return 0;
}
