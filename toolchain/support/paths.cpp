// Path separators, wildcard operands and absolute names.
#include "support.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <string>
#include <unistd.h>
#include <vector>

// Splits, expands and completes file names, taking both slash and backslash as separators.
// expandwild cuts an operand at lastdirsep, filters the folder's entries with wildmatch and
// replaces the operand by the sorted matches. fullpath puts the working directory in front of a
// relative name. Both keep results in static storage that a later call frees or overwrites.
int isdirsep(int c) { return c == '\\' || c == '/'; }

const char *lastdirsep(const char *path) {
  const char *last = nullptr;
  for (const char *p = path; *p; p++)
    if (isdirsep((unsigned char)*p)) last = p;
  return last;
}

char *lastdirsep(char *path) { return const_cast<char *>(lastdirsep((const char *)path)); }

void toomanyfiles(void) {
  std::string s = progname;
  s += ": too many expanded filenames\n";
  errout(s.c_str(), s.size());
  toolexit(1);
}

// "*" and "?" as the file search matches them: case-insensitive, a "*" spans
// any run of characters.
static bool wildmatch(const char *pat, const char *name) {
  // star is the pattern just after the latest "*", and back is where the name resumes. On a
  // mismatch the "*" swallows one more character: "*ab" against "aab" fails at the second "a",
  // restarts there and matches.
  const char *star = nullptr, *back = nullptr;
  while (*name) {
    if (*pat == '*') {
      star = ++pat;
      back = name;
    } else if (*pat == '?' || tolower((unsigned char)*pat) == tolower((unsigned char)*name)) {
      pat++;
      name++;
    } else if (star) {
      pat = star;
      name = ++back;
    } else {
      return false;
    }
  }
  while (*pat == '*') pat++;
  return *pat == 0;
}

void expandwild(int *argcp, char ***argvp) {
  // Keeps its grown size between calls; the extra element allocated below is for the closing null.
  static size_t slots = 256;
  int argc = *argcp;
  char **argv = *argvp;
  char **vec = (char **)malloc(sizeof(char *) * (slots + 1));
  if (!vec) toomanyfiles();
  size_t used = 0;
  bool wild = false;
  auto append = [&](char *entry) {
    if (used == slots) {
      char **bigger = (char **)realloc(vec, sizeof(char *) * (slots * 2 + 1));
      if (!bigger) toomanyfiles();
      vec = bigger;
      slots *= 2;
    }
    vec[used++] = entry;
  };
  for (int i = 0; i < argc; i++) {
    char *op = argv[i];
    if (!strpbrk(op, "*?")) {
      append(op);
      continue;
    }
    // Set even if nothing matches, so that the shortened vector still replaces the caller's.
    wild = true;
    const char *sep = lastdirsep(op);
    std::string dirpart = sep ? std::string(op, (size_t)(sep - op) + 1) : std::string();
    // Wildcards count only in the last component; those in the folder part reach opendir
    // literally.
    const char *pattern = sep ? sep + 1 : op;
    std::replace(dirpart.begin(), dirpart.end(), '\\', '/');
    DIR *d = opendir(dirpart.empty() ? "." : dirpart.c_str());
    if (!d) continue;   // nothing matches: the operand is dropped
    std::vector<std::string> names;
    while (struct dirent *e = readdir(d))
      if (wildmatch(pattern, e->d_name)) names.push_back(e->d_name);
    closedir(d);
    // readdir promises no order, so sorting makes the operand order repeatable.
    std::sort(names.begin(), names.end());
    for (const std::string &n : names) {
      char *b = (char *)newblock(dirpart.size() + n.size() + 1, nullptr);
      memcpy(b, dirpart.data(), dirpart.size());
      memcpy(b + dirpart.size(), n.c_str(), n.size() + 1);
      append(b);
    }
  }
  if (!wild) {
    free(vec);
    return;
  }
  vec[used] = nullptr;
  // The operands live as long as the tool: keep them reachable.
  static char **expanded;
  // Freed only after the loop, because argv may itself be the vector of the previous call. The
  // name blocks are left alone.
  free(expanded);
  expanded = vec;
  *argcp = (int)used;
  *argvp = vec;
}

const char *fullpath(const char *name) {
  // Read once, so a later change of working directory is not noticed.
  static std::string cwd;
  static bool cached = false;
  static std::string result;
  if (isdirsep((unsigned char)name[0])) return name;
  if (!cached) {
    std::vector<char> buf(1024);
    while (!getcwd(buf.data(), buf.size())) {
      if (buf.size() >= 1 << 20) return name;
      buf.resize(buf.size() * 2);
    }
    cwd = buf.data();
    cached = true;
  }
  size_t pos = cwd.size();
  const char *rest = name;
  for (;;) {
    // Only leading "./" and "../" steps are resolved; any further inside the name stay as written.
    if (rest[0] == '.' && isdirsep((unsigned char)rest[1])) {
      rest += 2;
    } else if (rest[0] == '.' && rest[1] == '.' && isdirsep((unsigned char)rest[2])) {
      if (pos == 0) return name;
      // Cuts the last component: from "/home/u" the name "../x.c" moves pos from 7 to 5 and gives
      // "/home/x.c".
      size_t s = cwd.rfind('/', pos - 1);
      pos = s == std::string::npos ? 0 : s;
      rest += 3;
    } else {
      break;
    }
  }
  result.assign(cwd, 0, pos);
  result += '/';
  result += rest;
  std::replace(result.begin(), result.end(), '\\', '/');
  return result.c_str();
}

const char *shownsource(const char *input) {
  const char *src = getenv("TQSOURCE");
  if (!src || !*src || !input) return nullptr;
  size_t n = strlen(input);
  // The length test comes first to keep input + n - 4 inside the string.
  if (n < 4 || (strcmp(input + n - 4, ".tq1") != 0 && strcmp(input + n - 4, ".tq2") != 0)) return nullptr;
  return src;
}
