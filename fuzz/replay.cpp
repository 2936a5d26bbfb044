// A fuzz target without libFuzzer, for the test suite of any compiler: runs
// every input file given (files, or the files of folders), then inputs
// mutated from them until the time is up or -r runs are done. The runs of
// one seed are always the same sequence, so a cap on their number keeps the
// test alike on fast and slow machines. A crash ends the process, with the
// sanitizers' report in a sanitizer build; the input that ran last is kept in
// the file named by -l, so a failure can be run again.
//   TARGET [-t SECONDS] [-r RUNS] [-s SEED] [-l LASTFILE] [-n MAXLEN] FILE|DIR...
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <random>
#include <string>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size);
extern "C" __attribute__((weak)) int LLVMFuzzerInitialize(int *argc, char ***argv);

namespace {

bool readfile(const std::string &path, std::string &out) {
  FILE *f = fopen(path.c_str(), "rb");
  if (!f) return false;
  char buf[65536];
  size_t n;
  out.clear();
  while ((n = fread(buf, 1, sizeof buf, f)) > 0) out.append(buf, n);
  fclose(f);
  return true;
}

void addinputs(const std::string &path, std::vector<std::string> &inputs, size_t maxlen) {
  struct stat st;
  if (stat(path.c_str(), &st) != 0) return;
  std::string text;
  if (S_ISREG(st.st_mode)) {
    if ((size_t)st.st_size <= maxlen && readfile(path, text)) inputs.push_back(text);
    return;
  }
  if (!S_ISDIR(st.st_mode)) return;
  DIR *d = opendir(path.c_str());
  if (!d) return;
  std::vector<std::string> names;
  while (dirent *e = readdir(d))
    if (e->d_name[0] != '.') names.push_back(e->d_name);
  closedir(d);
  std::sort(names.begin(), names.end());   // the same order every run
  for (const std::string &n : names) {
    std::string p = path + "/" + n;
    if (stat(p.c_str(), &st) == 0 && S_ISREG(st.st_mode) && (size_t)st.st_size <= maxlen && readfile(p, text))
      inputs.push_back(text);
  }
}

// Texts that the readers give meaning to, for insertions.
const char *const tokens[] = {"(",  ")",   "{",       "}",        "[",        "]",     ";",     "\n",  ",",
                              "\"", "'",   "0x",      "#",        "#define ", "if (", "while ", "else", "0",
                              "-1", "***", "@",       "/",        "\\",       ":",     "=",     "%s",  "%d",
                              "%*", "$",   "\xff",    "99999999", "4294967296", ".",   "->",    "<<",  "\r\n"};

std::string mutate(const std::vector<std::string> &inputs, std::mt19937 &rng, size_t maxlen) {
  auto pick = [&](size_t n) { return n ? (size_t)(rng() % n) : 0; };
  std::string s = inputs.empty() ? std::string() : inputs[pick(inputs.size())];
  int steps = 1 + (int)pick(4);
  for (int k = 0; k < steps; k++) {
    size_t at = pick(s.size() + 1);
    switch (pick(7)) {
      case 0:   // change a byte
        if (!s.empty()) s[pick(s.size())] = (char)rng();
        break;
      case 1:   // insert a byte
        s.insert(at, 1, (char)rng());
        break;
      case 2: {   // remove a stretch
        size_t len = pick(16) + 1;
        if (at < s.size()) s.erase(at, len);
        break;
      }
      case 3: {   // repeat a stretch
        size_t len = pick(32) + 1;
        if (at < s.size()) {
          std::string part = s.substr(at, len);
          for (int r = (int)pick(8) + 1; r > 0; r--) s.insert(at, part);
        }
        break;
      }
      case 4:   // insert a token
        s.insert(at, tokens[pick(sizeof tokens / sizeof *tokens)]);
        break;
      case 5:   // a piece of another input
        if (!inputs.empty()) {
          const std::string &o = inputs[pick(inputs.size())];
          size_t from = pick(o.size() + 1);
          s.insert(at, o.substr(from, pick(64) + 1));
        }
        break;
      default: {   // a number rewritten
        size_t d = s.find_first_of("0123456789", at);
        if (d != std::string::npos) s.replace(d, 1, std::to_string((int32_t)rng()));
        break;
      }
    }
  }
  if (s.size() > maxlen) s.resize(maxlen);
  return s;
}

void keep(const char *lastfile, const std::string &input) {
  if (!lastfile) return;
  if (FILE *f = fopen(lastfile, "wb")) {
    fwrite(input.data(), 1, input.size(), f);
    fclose(f);
  }
}

double now() {
  timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return (double)t.tv_sec + t.tv_nsec / 1e9;
}

}  // namespace

int main(int argc, char **argv) {
  setenv("TQ_DISPLAY", "none", 1);   // headless whatever DISPLAY says
  double seconds = 3;
  long maxruns = -1;   // no limit but the time
  unsigned seed = 1;
  size_t maxlen = 16384;
  const char *lastfile = nullptr;
  std::vector<std::string> paths;
  for (int i = 1; i < argc; i++) {
    std::string a = argv[i];
    if ((a == "-t" || a == "-s" || a == "-l" || a == "-n" || a == "-r") && i + 1 < argc) {
      const char *v = argv[++i];
      if (a == "-t") seconds = atof(v);
      else if (a == "-r") maxruns = strtol(v, nullptr, 0);
      else if (a == "-s") seed = (unsigned)strtoul(v, nullptr, 0);
      else if (a == "-n") maxlen = (size_t)strtoul(v, nullptr, 0);
      else lastfile = v;
    } else {
      paths.push_back(a);
    }
  }
  // Absolute before the target changes its working folder.
  std::string last;
  if (lastfile && lastfile[0] != '/') {
    char cwd[4096];
    if (getcwd(cwd, sizeof cwd)) last = std::string(cwd) + "/" + lastfile;
    lastfile = last.c_str();
  }
  std::vector<std::string> inputs;
  for (const std::string &p : paths) addinputs(p, inputs, maxlen);
  if (LLVMFuzzerInitialize) LLVMFuzzerInitialize(&argc, &argv);
  for (const std::string &in : inputs) {
    keep(lastfile, in);
    LLVMFuzzerTestOneInput((const uint8_t *)in.data(), in.size());
  }
  std::mt19937 rng(seed);
  long runs = 0;
  double end = now() + seconds;
  while (now() < end && runs != maxruns) {
    std::string in = mutate(inputs, rng, maxlen);
    keep(lastfile, in);
    LLVMFuzzerTestOneInput((const uint8_t *)in.data(), in.size());
    runs++;
  }
  printf("replay: %zu inputs, %ld mutated runs\n", inputs.size(), runs);
  return 0;
}
