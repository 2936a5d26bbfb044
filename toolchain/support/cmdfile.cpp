// Command files, list files and directory lists.
#include <cerrno>

#include "support.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/stat.h>
#include <vector>

// The longest line of a command file, line end included.
enum { CMDLINE_MAX = 10238 };

namespace {

struct Word {
  size_t start, end;   // the characters of the word, quotes dropped
  char quote;          // the quote that opened it, or 0
  bool closed;         // a quoted word found its closing quote
};

// Splits one line into words: white space separates them, a "#" that begins
// a word ends the line, a word that begins with a quote runs to the same quote.
void splitline(const std::string &line, std::vector<Word> &words) {
  words.clear();
  size_t i = 0, n = line.size();
  for (;;) {
    while (i < n && isspace((unsigned char)line[i])) i++;
    if (i >= n || line[i] == '#') return;
    char c = line[i];
    if (c == '"' || c == '\'') {
      size_t close = line.find(c, i + 1);
      if (close == std::string::npos) {
        words.push_back({i + 1, n, c, false});
        return;
      }
      words.push_back({i + 1, close, c, true});
      i = close + 1;
    } else {
      size_t s = i;
      while (i < n && !isspace((unsigned char)line[i])) i++;
      words.push_back({s, i, 0, true});
    }
  }
}

std::string format(const char *fmt, const char *a, long n = 0, int c = 0) {
  std::string s;
  for (const char *p = fmt; *p; p++) {
    if (*p == '%' && p[1]) {
      p++;
      if (*p == 's') s += a;
      else if (*p == 'd') s += std::to_string(n);
      else if (*p == 'c') s += (char)c;
      else s += *p;
    } else {
      s += *p;
    }
  }
  return s;
}

}  // namespace

const char *readcmdfile(const char *path, int *count, char ***vector) {
  static std::string error;   // the returned text stays valid until the next call
  FILE *f = opensource(path, "r");
  if (!f) {
    error = format("can't open file %s", path) + notregular(errno);
    return error.c_str();
  }
  struct Kept {
    std::string text;
    unsigned line;
  };
  std::vector<Kept> kept;
  std::vector<Word> words;
  std::string line;
  long lineno = 0;
  size_t total = 0;
  int c;
  bool more = true;
  while (more) {
    line.clear();
    bool ended = false;
    while ((c = getc(f)) != EOF) {
      if (c == '\n') {
        ended = true;
        break;
      }
      line += (char)c;
    }
    if (!ended && line.empty()) break;
    more = ended;
    lineno++;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.size() + (ended ? 1 : 0) > CMDLINE_MAX) {
      fclose(f);
      error = format("line %d too long in file %s", path, lineno);
      return error.c_str();
    }
    splitline(line, words);
    if (words.empty()) continue;
    total += words.size();
    kept.push_back({line, (unsigned)lineno});
  }
  fclose(f);
  if (total == 0) {
    error = format("no command found in %s", path);
    return error.c_str();
  }

  char **vec = (char **)newblock(total * sizeof(char *), nullptr);
  size_t k = 0;
  for (const Kept &l : kept) {
    splitline(l.text, words);
    for (size_t w = 0; w < words.size(); w++) {
      const Word &wd = words[w];
      if (!wd.closed) {
        // The words before the quote were cut off in place: only the first one shows.
        std::string shown = w == 0 ? l.text : l.text.substr(0, words[0].end + (words[0].quote ? 1 : 0));
        for (size_t j = 0; j < k; j++) free(vec[j]);
        free(vec);
        error = format("unmatched %c in: %s", shown.c_str(), 0, wd.quote);
        return error.c_str();
      }
      size_t len = wd.end - wd.start;
      char *b = (char *)newblock(len + 3, nullptr);
      memcpy(b, l.text.data() + wd.start, len);
      b[len] = 0;
      b[len + 1] = (char)((l.line >> 8) & 0xFF);
      b[len + 2] = (char)(l.line & 0xFF);
      vec[k++] = b;
    }
  }
  *count = (int)total;
  *vector = vec;
  return nullptr;
}

argword *growlist(argword *list, int *cap) {
  int old = *cap;
  argword *n = (argword *)newblock(sizeof(argword) * (2 * (size_t)old + 1), nullptr);
  memcpy(n + old + 1, list + 1, sizeof(argword) * (size_t)old);
  n[0] = list[0] + old;
  free(list);
  *cap = 2 * old;
  return n;
}

static argword *appendgrow(argword *list, int *cap, const char *entry) {
  if (list[0] == 0) list = growlist(list, cap);
  list[0]--;
  list[list[0] + 1] = (argword)entry;
  return list;
}

argword *addlistfile(argword *list, int *cap, const char *path, NameBlocks &keep) {
  int count = 0;
  char **words = nullptr;
  const char *err = readcmdfile(path, &count, &words);
  if (err) {
    if (err[0] != 'c' && err[0] != 'n') printf("%s\n", err);
    return list;
  }
  for (int i = 0; i < count; i++) {
    keep.blocks.push_back(words[i]);
    list = appendgrow(list, cap, words[i]);
  }
  free(words);
  return list;
}

argword *buildpathlist(argword *list, int *cap, NameBlocks &keep) {
  int oldcap = *cap;
  argword *n = (argword *)newblock(sizeof(argword) * ((size_t)oldcap + 1), nullptr);
  n[0] = oldcap;
  for (int i = oldcap; i > list[0]; i--) {
    char *e = (char *)list[i];
    size_t len = strlen(e);
    if (len > 0 && isdirsep((unsigned char)e[len - 1])) e[len - 1] = 0;
    struct stat st;
    if (stat(e, &st) != 0) continue;
    if (S_ISREG(st.st_mode)) n = addlistfile(n, cap, e, keep);
    else if (S_ISDIR(st.st_mode)) n = appendgrow(n, cap, e);
  }
  return n;
}

void addenvpaths(argword *list, const char *name, NameBlocks &made) {
  const char *v = getenv(name);
  if (!v) return;
  // ";" separates entries as on the tools' home platform; a value without
  // one is taken as the usual ":"-separated list.
  char sep = strchr(v, ';') ? ';' : ':';
  for (;;) {
    const char *e = strchr(v, sep);
    size_t len = e ? (size_t)(e - v) : strlen(v);
    if (list[0] <= 0) {
      errout("too many pathnames\n");
      toolexit(1);
    }
    size_t keep = len;
    if (keep > 0 && isdirsep((unsigned char)v[keep - 1])) keep--;
    char *copy = (char *)newblock(keep + 1, nullptr);
    memcpy(copy, v, keep);
    copy[keep] = 0;
    made.blocks.push_back(copy);
    list[0]--;
    list[list[0] + 1] = (argword)copy;
    if (!e) break;
    v = e + 1;
  }
}
