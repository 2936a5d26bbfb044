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
struct CSource {
  FILE *fp;
  std::string name, failed;
  long line;             // lines read from it
  long first, left;      // next line to show and how many remain
  std::string lastname;
  long lastfirst = -1, lastlast = -1;
  char buf[CLINE_MAX_CHARS + 16];
  std::string out;
} csrc;

char *keep_name(const char *text, size_t len) {
  char *s = (char *)malloc(len + 1);
  if (!s) {
    errout("no memory\n");
    exit(1);
  }
  memcpy(s, text, len);
  s[len] = 0;
  names.push_back(s);
  return s;
}

// With nothing left open the source's record stays current, so that the
// end-of-pass messages name its last line.
void refresh_curfile() {
  for (size_t i = stack.size(); i-- > 0;)
    if (stack[i].file) {
      curfile = stack[i].rec;
      return;
    }
}

void add_dependency(const char *name) {
  std::string word = name;
  if (strchr(name, ' ')) word = "\"" + word + "\"";
  if (depscol + word.size() + 1 > 78) {
    deps += " \\\n";
    depscol = 0;
  }
  deps += ' ';
  deps += word;
  depscol += word.size() + 1;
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
  while (csrc.fp && csrc.left > 0) {
    if (!fgets(csrc.buf, CLINE_MAX_CHARS + 1, csrc.fp)) {
      fclose(csrc.fp);
      csrc.fp = nullptr;
      csrc.left = 0;
      csrc.name.clear();
      return nullptr;
    }
    size_t n = strlen(csrc.buf);
    if (n && csrc.buf[n - 1] == '\n') {
      csrc.buf[--n] = 0;
    } else {
      int c;   // the rest of a longer line is skipped
      while ((c = getc_unlocked(csrc.fp)) != EOF && c != '\n') {}
    }
    if (n && csrc.buf[n - 1] == '\r') csrc.buf[--n] = 0;
    csrc.line++;
    if (csrc.line < csrc.first) continue;
    csrc.first++;
    csrc.left--;
    std::string num = std::to_string(csrc.line);
    csrc.out = ";";
    if (num.size() < 6) csrc.out += ' ';
    csrc.out += num;
    csrc.out += ' ';
    csrc.out.append(csrc.buf, n);
    *len = csrc.out.size();
    return csrc.out.c_str();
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
  deps = objname + ":";
  depscol = deps.size();
  depsfailed = false;
}

bool deps_failed() { return depsfailed; }
const std::string &deps_text() { return deps; }

void input_reset_pass() {
  stack.clear();
  curfile = -1;
  sfileon = false;
  if (csrc.fp) fclose(csrc.fp);
  csrc.fp = nullptr;
  csrc.name.clear();
  csrc.failed.clear();
  csrc.left = 0;
  csrc.line = 0;
  csrc.lastname.clear();
  csrc.lastfirst = csrc.lastlast = -1;
}

void input_reset_file() {
  input_reset_pass();
  for (FileRec &f : files) {
    free(f.name);
    if (f.map) munmap((void *)f.map, f.mapsize);
    if (f.lines) munmap(f.lines, f.linesbytes);
  }
  files.clear();
  lex_forget();
  fromfile = false;
  for (char *s : names) free(s);
  names.clear();
}

// A name that does not open as it stands may have been written with '\\'
// between its folders; a file whose name holds a '\\' opens as named.
static void slashes(std::string &path) {
  for (char &c : path)
    if (c == '\\') c = '/';
}

// Set when the last open_source found only something that is no regular
// file (a FIFO, a device), which is never read: it could block or never end.
static bool foundnotregular;

std::string open_failure(const char *name) {
  std::string s = name;
  if (foundnotregular) s += ": not a regular file";
  return s;
}

// Opens a source or include file; a name of no regular file is noted.
static FILE *opensourcefile(const std::string &path) {
  FILE *fp = opensource(path.c_str(), "r");
  if (!fp && errno == ENODEV) foundnotregular = true;
  return fp;
}

bool open_source(const char *name) {
  std::string path = name;
  foundnotregular = false;
  FILE *fp = opensourcefile(path);
  if (!fp && path.find('\\') != std::string::npos) {
    slashes(path);
    fp = opensourcefile(path);
    if (!fp) path = name;
  }
  if (!fp && !isdirsep((unsigned char)name[0]) && asmrun.pass.incdirs) {
    size_t namelen = strlen(name);
    for (int i = 0; i < argcount(asmrun.pass.incdirs, asmrun.pass.inccap) && !fp; i++) {
      const char *dir = argentry(asmrun.pass.incdirs, asmrun.pass.inccap, i);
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
    if (asmrun.opts.md && asmrun.pass.pass == 0) depsfailed = true;
    return false;
  }
  int rec = -1;
  for (size_t i = 0; i < files.size() && rec < 0; i++)
    if (path == files[i].name) rec = (int)i;
  if (rec < 0) {
    if (asmrun.opts.md && asmrun.pass.pass == 0) add_dependency(path.c_str());
    files.push_back({keep_name(path.c_str(), path.size()), 0, false, nullptr, 0, {}, nullptr, 0, 0});
    names.pop_back();   // owned by the record
    rec = (int)files.size() - 1;
  }
  FileRec &f = files[(size_t)rec];
  if (!f.loaded) {
    load_file(fp, f);
    split_lines(f);
  }
  fclose(fp);
  f.line = 0;
  stack.push_back({true, rec, false, 0, 0, nullptr});
  curfile = rec;
  return true;
}

bool open_include(const char *name, size_t len) {
  std::string n(name, len);
  asmrun.pass.localscope++;
  // A file that includes itself would otherwise go on until no file can be
  // opened any more.
  if (stack.size() >= MAX_NESTING) {
    if (asmrun.opts.md) depsfailed = true;
    report_forced("include files nested too deeply: %s", 0, n.c_str());
    return false;
  }
  if (open_source(n.c_str())) return true;
  std::string what = open_failure(n.c_str());
  if (asmrun.opts.md) report_forced("can't open %s", 0, what.c_str());
  else report_error("can't open %s", 0, what.c_str());
  return false;
}

const char *next_line(size_t *len) {
  fromfile = false;
  if (asmrun.pass.listpass && csrc.left > 0)
    if (const char *l = next_csource(len)) return l;
  while (!stack.empty()) {
    Input &in = stack.back();
    if (!in.file) {
      if (const char *l = expand_next_line(in.expansion, len)) {
        asmrun.pass.gline++;
        return l;
      }
    } else if (!in.ended && in.next < files[(size_t)in.rec].nlines) {
      FileRec &f = files[(size_t)in.rec];
      const LineMemo &l = f.lines[in.next++];
      size_t n = linelength(l);
      fromoffset = in.offset;
      in.offset += n + l.lineend;
      f.line++;
      asmrun.pass.gline++;
      if (n > LINE_MAX_CHARS) {
        // Refused whole, as one empty statement at its own line.
        report_forced("line too long");
        n = 0;
      } else {
        fromfile = !(l.flags & LM_LONG);
        fromrec = in.rec;
        fromline = in.next - 1;
      }
      memcpy(linebuf, f.text() + fromoffset, n);
      linebuf[n] = 0;
      *len = n;
      return linebuf;
    }
    stack.pop_back();
    refresh_curfile();
  }
  return nullptr;
}

void input_end_file() {
  for (size_t i = stack.size(); i-- > 0;)
    if (stack[i].file) {
      stack[i].ended = true;
      return;
    }
}

bool input_from_expansion() { return !stack.empty() && !stack.back().file; }

void push_expansion(void *expansion) { stack.push_back({false, -1, false, 0, 0, expansion}); }

LineMemo *line_memo() {
  if (!fromfile) return nullptr;
  return &files[(size_t)fromrec].lines[fromline];
}

bool line_place(int *rec, uint32_t *index, uint64_t *offset) {
  if (!fromfile) return false;
  *rec = fromrec;
  *index = (uint32_t)fromline;
  *offset = fromoffset;
  return true;
}

const char *seek_line(int rec, uint32_t index, uint64_t offset, long gline, size_t *len) {
  FileRec &f = files[(size_t)rec];
  const LineMemo &l = f.lines[index];
  size_t n = std::min(linelength(l), (size_t)LINE_MAX_CHARS);
  memcpy(linebuf, f.text() + offset, n);
  linebuf[n] = 0;
  f.line = (long)index + 1;
  curfile = rec;
  asmrun.pass.gline = gline;
  fromfile = true;
  fromrec = rec;
  fromline = index;
  fromoffset = offset;
  *len = n;
  return linebuf;
}

void set_source_lines(long lines) {
  if (!files.empty()) files[0].line = lines;
}

long current_line() { return curfile < 0 ? 0 : files[(size_t)curfile].line; }
const char *current_file() { return curfile < 0 ? "command_line" : files[(size_t)curfile].name; }

long report_line() { return sfileon ? sfilebase + (asmrun.pass.gline - sfilegline - 1) : current_line(); }
const char *report_file() { return sfileon ? sfilename : current_file(); }

size_t lines_loaded() {
  size_t n = 0;
  for (const FileRec &f : files) n += f.nlines;
  return n;
}

long source_lines() { return files.empty() ? 0 : files[0].line; }

void set_sfile(const char *name, size_t len, long line) {
  if (!name) {
    sfileon = false;
    return;
  }
  sfilename = keep_name(name, len);
  sfilebase = line;
  sfilegline = asmrun.pass.gline;
  sfileon = true;
}

void dir_include(const Keyword *, const char *, size_t) {
  Token t;
  if (next_token(t) != T_STR) report_error("bad file name");
  else open_include(t.s, t.len);
  asmrun.stmt.skiprest = true;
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
  if (!asmrun.pass.listpass) return;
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
  if (file == csrc.lastname && first == csrc.lastfirst && last == csrc.lastlast) return;
  csrc.lastname = file;
  csrc.lastfirst = first;
  csrc.lastlast = last;
  if (file != csrc.name || !csrc.fp) {
    if (csrc.fp) fclose(csrc.fp);
    csrc.fp = opensource(file.c_str(), "r");
    csrc.name = file;
    csrc.line = 0;
    if (!csrc.fp) {
      if (csrc.failed != file) report_error("can't open source %s", 0, file.c_str());
      csrc.failed = file;
      csrc.left = 0;
      return;
    }
  }
  if (csrc.line >= first) {
    rewind(csrc.fp);
    csrc.line = 0;
  }
  csrc.first = first;
  csrc.left = last - first + 1;
}

void dir_source(const Keyword *, const char *, size_t) {
  Token t;
  if (next_token(t) != T_STR) {
    push_back(t);
    if (asmrun.pass.listpass) report_error("bad .source directive");
    asmrun.stmt.skiprest = true;
    return;
  }
  std::string text = escaped_bytes(t.s, t.len);
  source_directive(text.data(), text.size());
}
