// textview_bench [LINES]: writes a source-like text of LINES lines (100,000
// unless told; 50 bytes a line, so 5 MB) with TABs and colour pairs, then
// times `tevprobe buffer FILE measure line N` on the line before the last
// (nine runs, the median) and prints it against the 0.2 s it must stay under. The
// figure is the whole run: reading the file, building the buffer, the
// layout that measures it once, then measure and the line lookup.
// A benchmark, not a test: ctest does not run it.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "../benchkit.h"

int main(int argc, char **argv) {
  long n = argc > 1 ? strtol(argv[1], nullptr, 10) : 100000;
  if (n < 1 || n > 10000000) {
    fprintf(stderr, "usage: textview_bench [LINES] (1 to 10,000,000)\n");
    return 2;
  }
  std::string dir = benchkit::tempdir("textview_bench");
  if (dir.empty()) {
    fprintf(stderr, "textview_bench: no scratch folder\n");
    return 1;
  }
  // Each line 49 bytes and its LF: a colour pair, a TAB, text padded with
  // the line number.
  std::string text;
  text.reserve((size_t)n * 50);
  char line[64];
  for (long i = 1; i <= n; i++) {
    snprintf(line, sizeof line, "\x01\x03\tcount = count + table[%8ld] * 3;  /* x */", i);
    text.append(line, 49);
    text += '\n';
  }
  std::string file = dir + "/text";
  if (!benchkit::writetext(file, text)) {
    fprintf(stderr, "textview_bench: cannot write %s\n", file.c_str());
    return 1;
  }
  // The line before the last, as the figure asked for names it (99999).
  long last = n > 1 ? n - 1 : 1;
  std::string probe = std::string("'") + TEVPROBE + "' buffer ";
  std::string small = dir + "/small";
  benchkit::writetext(small, "x\n");
  double secs = benchkit::median(probe + "'" + file + "' measure line " + std::to_string(last) + " >/dev/null", 9);
  double start = benchkit::median(probe + "'" + small + "' measure line 1 >/dev/null", 9);
  remove(file.c_str());
  remove(small.c_str());
  rmdir(dir.c_str());
  if (secs < 0 || start < 0) {
    printf("tevprobe buffer failed\n");
    return 1;
  }
  printf("tevprobe buffer, %ld lines (%.1f MB): measure and line %ld in %.3f s (limit 0.200 s): %s\n", n,
         text.size() / 1e6, last, secs, secs < 0.2 ? "ok" : "TOO SLOW");
  printf("  of which the start of tevprobe (the same on a one-line text): %.3f s\n", start);
  return secs < 0.2 ? 0 : 1;
}
