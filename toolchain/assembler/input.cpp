// Source input: the stack of files (and, later, expansions), line counters,
// the include search, make dependencies, `.sfile` and the C source lines
// that `.source` shows in the listing.
#include <cerrno>
#include <sys/mman.h>
#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <vector>

#include "asm.h"

namespace {

// A line's memo holds at most MEMO_MAX_CHARS; a longer one, up to
// LINE_MAX_CHARS, is read whole without a memo; a line longer still is
// refused at its own line.
enum { MEMO_MAX_CHARS = 511, LINE_MAX_CHARS = 8192, PATH_MAX_CHARS = 510, CLINE_MAX_CHARS = 501, MAX_NESTING = 200 };

// A file is read once per source file assembled (mapped where it can be:
// fresh pages are much of a large file's cost) and split into its lines;
// every pass takes its lines from there.
struct FileRec {
  char *name;            // as opened, after the directory search
  long line;             // lines read from it in this pass
  bool loaded;           // its text and lines are there
  const char *map;       // the mapped file, or null
  size_t mapsize;
  std::vector<char> owned;         // the file read, when it could not be mapped
  LineMemo *lines;       // nlines records, one a line
  size_t nlines;
  size_t linesbytes;     // mapped for lines
  const char *text() const { return map ? map : owned.data(); }
  size_t size() const { return map ? mapsize : owned.size(); }
};

struct Input {
  bool file;             // false for an expansion
  int rec;               // its file record
  bool ended;            // `end` was seen
  size_t next;           // the file's next line to read
  size_t offset;         // where it begins
  void *expansion;       // the expansion record of a macro or repeat
};

// `.source`
struct CSource {
  FILE *fp;
  std::string name, failed;
  long line;             // lines read from it
  long first, left;      // next line to show and how many remain
  std::string lastname;
  long lastfirst = -1, lastlast = -1;
  char buf[CLINE_MAX_CHARS + 16];
  std::string out;
};

}  // namespace

// This module's part of the run's state.
struct InputState {
  std::vector<FileRec> files;
  std::vector<Input> stack;
  int curfile = -1;        // record of the innermost file input
  char linebuf[LINE_MAX_CHARS + 1];
  bool fromfile;           // the last line came from a file with its memo (not an expansion)
  int fromrec;             // and this one
  size_t fromline;         // at this index of its lines
  uint64_t fromoffset;     // which begins here in the file
  // `.sfile`
  bool sfileon;
  char *sfilename;
  long sfilebase, sfilegline;
  std::vector<char *> names;   // texts that symbols point to, kept for the file
  // make dependencies
  std::string deps;
  size_t depscol;
  bool depsfailed;
  // `.source`
  CSource csrc;
  // Set when the last open_source found only something that is no regular
  // file (a FIFO, a device), which is never read: it could block or never end.
  int refusal;           // why a name was refused (errno; not a missing file), or 0
};
InputState *make_part(InputState *) { return new InputState(); }
void drop_part(InputState *s) { delete s; }

namespace {

inline InputState &my() { return *asmrun().input; }

char *keep_name(const char *text, size_t len) {
  char *s = (char *)malloc(len + 1);
  if (!s) {
    errout("no memory\n");
    exit(1);
  }
  memcpy(s, text, len);
  s[len] = 0;
  my().names.push_back(s);
  return s;
}

// With nothing left open the source's record stays current, so that the
// end-of-pass messages name its last line.
void refresh_curfile() {
  for (size_t i = my().stack.size(); i-- > 0;)
    if (my().stack[i].file) {
      my().curfile = my().stack[i].rec;
      return;
    }
}

void add_dependency(const char *name) {
  std::string word = name;
  if (strchr(name, ' ')) word = "\"" + word + "\"";
  if (my().depscol + word.size() + 1 > 78) {
    my().deps += " \\\n";
    my().depscol = 0;
  }
  my().deps += ' ';
  my().deps += word;
  my().depscol += word.size() + 1;
}

size_t linelength(const LineMemo &l) { return l.flags & LM_LONG ? l.word : l.linelen; }

void load_file(FILE *fp, FileRec &f) {
  struct stat st;
  int fd = fileno(fp);
  f.map = nullptr;
  if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0) {
    void *m = mmap(nullptr, (size_t)st.st_size, PROT_READ, MAP_PRIVATE | MAP_POPULATE, fd, 0);
    if (m != MAP_FAILED) {
      f.map = (const char *)m;
      f.mapsize = (size_t)st.st_size;
    }
  }
  if (!f.map) {
    size_t have = 0, got;
    f.owned.resize(1 << 16);
    while ((got = fread(f.owned.data() + have, 1, f.owned.size() - have, fp)) > 0) {
      have += got;
      if (have == f.owned.size()) f.owned.resize(have * 2);
    }
    f.owned.resize(have);
  }
}

// Splits a file into its lines; '\r' before '\n' is dropped. A line longer
// than its memo holds keeps its length in the memo's word (LM_LONG). The records are mapped in one call
// with their pages made at once: page by page, first touches cost more
// than what the records save.
void split_lines(FileRec &f) {
  const char *b = f.text();
  size_t n = f.size();
  auto each = [&](auto &&take) {
    for (size_t i = 0; i < n;) {
      const char *nl = (const char *)memchr(b + i, '\n', n - i);
      size_t j = nl ? (size_t)(nl - b) : n;
      size_t e = nl && j > i && b[j - 1] == '\r' ? j - 1 : j;
      size_t len = e - i, end = nl ? j + 1 - e : 0;
      take(len, end);
      i += len + end;
    }
  };
  // A line ends at each '\n', and the last one also at the end of the text.
  size_t count = n > 0 && b[n - 1] != '\n';
  for (const char *p = b; p < b + n && (p = (const char *)memchr(p, '\n', (size_t)(b + n - p))) != nullptr; p++)
    count++;
  f.nlines = 0;
  f.lines = nullptr;
  if (count) {
    f.linesbytes = count * sizeof(LineMemo);
    void *m = map_table(&f.linesbytes);
    if (!m) {
      errout("no memory\n");
      exit(1);
    }
    f.lines = (LineMemo *)m;
  }
  each([&](size_t len, size_t end) {
    LineMemo &l = f.lines[f.nlines++];
    if (len > MEMO_MAX_CHARS) {
      l.flags = LM_LONG;
      l.word = len > UINT32_MAX ? UINT32_MAX : (uint32_t)len;
    } else {
      l.linelen = len;
    }
    l.lineend = end;
  });
  f.loaded = true;
}

// The next C source line to show, as a comment line; null when none.
const char *next_csource(size_t *len) {
  while (my().csrc.fp && my().csrc.left > 0) {
    if (!fgets(my().csrc.buf, CLINE_MAX_CHARS + 1, my().csrc.fp)) {
      fclose(my().csrc.fp);
      my().csrc.fp = nullptr;
      my().csrc.left = 0;
      my().csrc.name.clear();
      return nullptr;
    }
    size_t n = strlen(my().csrc.buf);
    if (n && my().csrc.buf[n - 1] == '\n') {
      my().csrc.buf[--n] = 0;
    } else {
      int c;   // the rest of a longer line is skipped
      while ((c = getc_unlocked(my().csrc.fp)) != EOF && c != '\n') {}
    }
    if (n && my().csrc.buf[n - 1] == '\r') my().csrc.buf[--n] = 0;
    my().csrc.line++;
    if (my().csrc.line < my().csrc.first) continue;
    my().csrc.first++;
    my().csrc.left--;
    std::string num = std::to_string(my().csrc.line);
    my().csrc.out = ";";
    if (num.size() < 6) my().csrc.out += ' ';
    my().csrc.out += num;
    my().csrc.out += ' ';
    my().csrc.out.append(my().csrc.buf, n);
    *len = my().csrc.out.size();
    return my().csrc.out.c_str();
  }
  return nullptr;
}

}  // namespace

#ifndef MADV_POPULATE_WRITE
#define MADV_POPULATE_WRITE 23
#endif

// Fresh pages are much of a large file's cost, and on some machines each
// page fault is dear: a table of a megabyte or more goes in huge pages when
// the system gives them, and every table has its pages made in one call.
void *map_table(size_t *bytes) {
  const size_t huge = (size_t)2 << 20;
  if (*bytes < huge / 2) {
    void *m = mmap(nullptr, *bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_POPULATE, -1, 0);
    return m == MAP_FAILED ? nullptr : m;
  }
  size_t want = (*bytes + huge - 1) & ~(huge - 1);
  void *m = mmap(nullptr, want + huge, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (m == MAP_FAILED) return nullptr;
  // Aligned to a huge page, the rest given back.
  uintptr_t base = (uintptr_t)m, at = (base + huge - 1) & ~(uintptr_t)(huge - 1);
  if (at > base) munmap(m, at - base);
  if (base + huge > at) munmap((void *)(at + want), base + huge - at);
  madvise((void *)at, want, MADV_HUGEPAGE);
  madvise((void *)at, want, MADV_POPULATE_WRITE);   // an older system faults them in as used
  *bytes = want;
  return (void *)at;
}

void deps_start(const std::string &objname) {
  my().deps = objname + ":";
  my().depscol = my().deps.size();
  my().depsfailed = false;
}

bool deps_failed() { return my().depsfailed; }
const std::string &deps_text() { return my().deps; }

void input_reset_pass() {
  my().stack.clear();
  my().curfile = -1;
  my().sfileon = false;
  if (my().csrc.fp) fclose(my().csrc.fp);
  my().csrc.fp = nullptr;
  my().csrc.name.clear();
  my().csrc.failed.clear();
  my().csrc.left = 0;
  my().csrc.line = 0;
  my().csrc.lastname.clear();
  my().csrc.lastfirst = my().csrc.lastlast = -1;
}

void input_reset_file() {
  input_reset_pass();
  for (FileRec &f : my().files) {
    free(f.name);
    if (f.map) munmap((void *)f.map, f.mapsize);
    if (f.lines) munmap(f.lines, f.linesbytes);
  }
  my().files.clear();
  lex_forget();
  my().fromfile = false;
  for (char *s : my().names) free(s);
  my().names.clear();
}

// A name that does not open as it stands may have been written with '\\'
// between its folders; a file whose name holds a '\\' opens as named.
static void slashes(std::string &path) {
  for (char &c : path)
    if (c == '\\') c = '/';
}

std::string open_failure(const char *name) {
  std::string s = name;
  s += notregular(my().refusal);
  return s;
}

// Opens a source or include file; a name of no regular file is noted.
static FILE *opensourcefile(const std::string &path) {
  FILE *fp = opensource(path.c_str(), "r");
  if (!fp && errno != ENOENT && errno != ENOTDIR) my().refusal = errno;
  return fp;
}

bool open_source(const char *name) {
  std::string path = name;
  my().refusal = 0;
  FILE *fp = opensourcefile(path);
  if (!fp && path.find('\\') != std::string::npos) {
    slashes(path);
    fp = opensourcefile(path);
    if (!fp) path = name;
  }
  if (!fp && !isdirsep((unsigned char)name[0]) && asmrun().pass.incdirs) {
    size_t namelen = strlen(name);
    for (int i = 0; i < argcount(asmrun().pass.incdirs, asmrun().pass.inccap) && !fp; i++) {
      const char *dir = argentry(asmrun().pass.incdirs, asmrun().pass.inccap, i);
      size_t dirlen = strlen(dir);
      if (dirlen + namelen + 1 > PATH_MAX_CHARS) {
        report_error("path too long: %.*s...", dirlen < 40 ? dirlen : 40, dir);
        continue;
      }
      path = dir;
      if (!path.empty()) path += '/';
      path += name;
      slashes(path);
      fp = opensourcefile(path);
    }
  }
  if (!fp) {
    if (asmrun().opts.md && asmrun().pass.pass == 0) my().depsfailed = true;
    return false;
  }
  int rec = -1;
  for (size_t i = 0; i < my().files.size() && rec < 0; i++)
    if (path == my().files[i].name) rec = (int)i;
  if (rec < 0) {
    if (asmrun().opts.md && asmrun().pass.pass == 0) add_dependency(path.c_str());
    my().files.push_back({keep_name(path.c_str(), path.size()), 0, false, nullptr, 0, {}, nullptr, 0, 0});
    my().names.pop_back();   // owned by the record
    rec = (int)my().files.size() - 1;
  }
  FileRec &f = my().files[(size_t)rec];
  if (!f.loaded) {
    load_file(fp, f);
    split_lines(f);
  }
  fclose(fp);
  f.line = 0;
  my().stack.push_back({true, rec, false, 0, 0, nullptr});
  my().curfile = rec;
  return true;
}

bool open_include(const char *name, size_t len) {
  std::string n(name, len);
  asmrun().pass.localscope++;
  // A file that includes itself would otherwise go on until no file can be
  // opened any more.
  if (my().stack.size() >= MAX_NESTING) {
    if (asmrun().opts.md) my().depsfailed = true;
    report_forced("include files nested too deeply: %s", 0, n.c_str());
    return false;
  }
  if (open_source(n.c_str())) return true;
  std::string what = open_failure(n.c_str());
  if (asmrun().opts.md) report_forced("can't open %s", 0, what.c_str());
  else report_error("can't open %s", 0, what.c_str());
  return false;
}

const char *next_line(size_t *len) {
  AsmRun &run = asmrun();
  auto &st = my();
  st.fromfile = false;
  if (run.pass.listpass && st.csrc.left > 0)
    if (const char *l = next_csource(len)) return l;
  while (!st.stack.empty()) {
    Input &in = st.stack.back();
    if (!in.file) {
      if (const char *l = expand_next_line(in.expansion, len)) {
        run.pass.gline++;
        return l;
      }
    } else if (!in.ended && in.next < st.files[(size_t)in.rec].nlines) {
      FileRec &f = st.files[(size_t)in.rec];
      const LineMemo &l = f.lines[in.next++];
      size_t n = linelength(l);
      st.fromoffset = in.offset;
      in.offset += n + l.lineend;
      f.line++;
      run.pass.gline++;
      if (n > LINE_MAX_CHARS) {
        // Refused whole, as one empty statement at its own line.
        report_forced("line too long");
        n = 0;
      } else {
        st.fromfile = !(l.flags & LM_LONG);
        st.fromrec = in.rec;
        st.fromline = in.next - 1;
      }
      memcpy(st.linebuf, f.text() + st.fromoffset, n);
      st.linebuf[n] = 0;
      *len = n;
      return st.linebuf;
    }
    st.stack.pop_back();
    refresh_curfile();
  }
  return nullptr;
}

void input_end_file() {
  for (size_t i = my().stack.size(); i-- > 0;)
    if (my().stack[i].file) {
      my().stack[i].ended = true;
      return;
    }
}

bool input_from_expansion() { return !my().stack.empty() && !my().stack.back().file; }

void push_expansion(void *expansion) { my().stack.push_back({false, -1, false, 0, 0, expansion}); }

LineMemo *line_memo() {
  if (!my().fromfile) return nullptr;
  return &my().files[(size_t)my().fromrec].lines[my().fromline];
}

bool line_place(int *rec, uint32_t *index, uint64_t *offset) {
  if (!my().fromfile) return false;
  *rec = my().fromrec;
  *index = (uint32_t)my().fromline;
  *offset = my().fromoffset;
  return true;
}

const char *seek_line(int rec, uint32_t index, uint64_t offset, long gline, size_t *len) {
  FileRec &f = my().files[(size_t)rec];
  const LineMemo &l = f.lines[index];
  size_t n = std::min(linelength(l), (size_t)LINE_MAX_CHARS);
  memcpy(my().linebuf, f.text() + offset, n);
  my().linebuf[n] = 0;
  f.line = (long)index + 1;
  my().curfile = rec;
  asmrun().pass.gline = gline;
  my().fromfile = true;
  my().fromrec = rec;
  my().fromline = index;
  my().fromoffset = offset;
  *len = n;
  return my().linebuf;
}

void set_source_lines(long lines) {
  if (!my().files.empty()) my().files[0].line = lines;
}

long current_line() { return my().curfile < 0 ? 0 : my().files[(size_t)my().curfile].line; }
const char *current_file() { return my().curfile < 0 ? "command_line" : my().files[(size_t)my().curfile].name; }

long report_line() { return my().sfileon ? my().sfilebase + (asmrun().pass.gline - my().sfilegline - 1) : current_line(); }
const char *report_file() { return my().sfileon ? my().sfilename : current_file(); }

size_t lines_loaded() {
  size_t n = 0;
  for (const FileRec &f : my().files) n += f.nlines;
  return n;
}

long source_lines() { return my().files.empty() ? 0 : my().files[0].line; }

void set_sfile(const char *name, size_t len, long line) {
  if (!name) {
    my().sfileon = false;
    return;
  }
  my().sfilename = keep_name(name, len);
  my().sfilebase = line;
  my().sfilegline = asmrun().pass.gline;
  my().sfileon = true;
}

void dir_include(const Keyword *, const char *, size_t) {
  Token t;
  if (next_token(t) != T_STR) report_error("bad file name");
  else open_include(t.s, t.len);
  asmrun().stmt.skiprest = true;
}

void dir_end(const Keyword *, const char *, size_t) { input_end_file(); }

void dir_sfile(const Keyword *, const char *, size_t) {
  Token t;
  if (next_token(t) != T_STR) {
    push_back(t);
    set_sfile(nullptr, 0, 0);
    return;
  }
  Token comma;
  if (next_token(comma) != ',') {
    push_back(comma);
    report_error("syntax error");
    return;
  }
  int32_t line;
  if (!abs_expression(line)) return;
  std::string name = escaped_bytes(t.s, t.len);
  set_sfile(name.data(), name.size(), line);
}

// `.source file:first[-last]`: the C lines to show before the next line.
void source_directive(const char *text, size_t len) {
  if (!asmrun().pass.listpass) return;
  std::string s(text, len);
  size_t colon = s.rfind(':');
  auto number = [](const std::string &d, long &out) {
    if (d.empty() || d.size() > 9) return false;
    for (char c : d)
      if (!isdigit((unsigned char)c)) return false;
    out = std::stol(d);
    return true;
  };
  long first = 0, last = 0;
  bool ok = colon != std::string::npos && colon > 0;
  if (ok) {
    std::string range = s.substr(colon + 1);
    size_t dash = range.find('-');
    if (dash == std::string::npos) {
      ok = number(range, first);
      last = first;
    } else {
      ok = number(range.substr(0, dash), first) && number(range.substr(dash + 1), last);
    }
  }
  if (!ok) {
    report_error("bad .source directive");
    return;
  }
  if (last < first) last = first;
  std::string file = s.substr(0, colon);
  if (file == my().csrc.lastname && first == my().csrc.lastfirst && last == my().csrc.lastlast) return;
  my().csrc.lastname = file;
  my().csrc.lastfirst = first;
  my().csrc.lastlast = last;
  if (file != my().csrc.name || !my().csrc.fp) {
    if (my().csrc.fp) fclose(my().csrc.fp);
    my().csrc.fp = opensource(file.c_str(), "r");
    my().csrc.name = file;
    my().csrc.line = 0;
    if (!my().csrc.fp) {
      if (my().csrc.failed != file) report_error("can't open source %s", 0, file.c_str());
      my().csrc.failed = file;
      my().csrc.left = 0;
      return;
    }
  }
  if (my().csrc.line >= first) {
    rewind(my().csrc.fp);
    my().csrc.line = 0;
  }
  my().csrc.first = first;
  my().csrc.left = last - first + 1;
}

void dir_source(const Keyword *, const char *, size_t) {
  Token t;
  if (next_token(t) != T_STR) {
    push_back(t);
    if (asmrun().pass.listpass) report_error("bad .source directive");
    asmrun().stmt.skiprest = true;
    return;
  }
  std::string text = escaped_bytes(t.s, t.len);
  source_directive(text.data(), text.size());
}
