// Source text along the source path: the cached line reader, the listing of
// the current frame's lines, the numbered listing with execution counts and
// machine code, and the commands print and perf that show them.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <unordered_map>
#include <vector>

#include "command/dispatch.h"
#include "command/engine.h"
#include "command/inspect.h"
#include "command/messages.h"
#include "command/script.h"
#include "model/loader.h"
#include "model/scopes.h"
#include "model/valfmt.h"
#include "formats/objfmt.h"
#include "model/util.h"
#include "support.h"

int srctabwidth = 8;

// A source is a regular file: a FIFO or a device named by a session's path
// would block the listing or never end. The first one found that is refused
// ends the search, with errno saying why.
int openpath(const char *name, int binary) {
  (void)binary;   // text and binary reads are the same here; getsrcline drops '\r'
  if (name[0] == '/') return openregularfd(name);
  std::string path = pathcfg.srcpath ? pathcfg.srcpath : "";
  size_t at = 0;
  for (;;) {
    size_t bar = path.find('|', at);
    std::string dir = path.substr(at, bar == std::string::npos ? std::string::npos : bar - at);
    std::string full = dir;
    if (!dir.empty() && dir.back() != '\\' && dir.back() != '/') full += '/';
    full += name;
    int fd = openregularfd(full.c_str());
    if (fd >= 0 || bar == std::string::npos || errno != ENOENT) return fd;
    at = bar + 1;
  }
}

// The reader keeps one file open and reads on from where it stopped, so a
// listing of successive lines reads the file once.
static struct {
  std::string name;
  int fd = -1;
  int next = 1;           // number of the next line to be read
  char buf[128];
  int fill = 0, pos = 0;
  std::string line;       // grows as long as the longest line needs
} reader;

static void closereader(void) {
  if (reader.fd >= 0) close(reader.fd);
  reader.fd = -1;
  reader.name.clear();
  reader.fill = reader.pos = 0;
}

// The next byte of the file, -1 at its end, -2 on a read error.
static int readbyte(void) {
  if (reader.pos == reader.fill) {
    ssize_t n = read(reader.fd, reader.buf, sizeof reader.buf);
    if (n < 0) return -2;
    if (n == 0) return -1;
    reader.fill = (int)n;
    reader.pos = 0;
  }
  return (unsigned char)reader.buf[reader.pos++];
}

// Reads one line into reader.line with tabs expanded: 1, 0 at the end of the
// file, -1 on a read error.
static int readline(bool keep) {
  reader.line.clear();
  int c, got = 0;
  while ((c = readbyte()) >= 0) {
    got = 1;
    if (c == '\n') break;
    if (!keep) continue;
    if (c == '\t') {
      int width = srctabwidth > 0 ? srctabwidth : 8;
      reader.line.append(width - reader.line.size() % width, ' ');
    } else {
      reader.line += (char)c;
    }
  }
  if (c == -2) return -1;
  if (keep && !reader.line.empty() && reader.line.back() == '\r') reader.line.pop_back();
  return got;
}

char *getsrcline(const char *file, int line) {
  if (!file) {
    closereader();
    return nullptr;
  }
  if (reader.fd < 0 || reader.name != file || (line && line < reader.next)) {
    closereader();
    reader.name = file;
    reader.next = 1;
    reader.fd = openpath(file, 0);
    if (reader.fd < 0) {
      reader.name.clear();
      reader.line = errno == ENODEV ? std::string(file) + ": " + inputerror(errno)
                                    : std::string(GetErrorText(MSG_FILE_NOT_FOUND)) + ": " + file;
      return reader.line.data();
    }
  }
  for (;;) {
    bool wanted = !line || reader.next == line;
    int r = readline(wanted);
    if (r <= 0) {
      if (r < 0) puterr(GetErrorText(MSG_READ_ERROR), nullptr);
      closereader();
      return nullptr;
    }
    reader.next++;
    if (wanted) return reader.line.data();
  }
}

void listfuncsrc(void) {
  CallFrame *c = dbgmodel.curframe[0];
  if (!c || !c->func || !c->func->file) return;
  const char *file = c->func->file->name;
  const char *func = c->func->name;
  bool scope = !func[0] || func[0] == '.';
  uint32_t last = c->endline ? c->endline : c->curline;
  char num[16];
  for (uint32_t l = c->curline; l <= last; l++) {
    const char *text = getsrcline(file, (int)l);
    if (!text) break;
    snprintf(num, sizeof num, "%u", l);
    if (scope)
      putmsg("| ", file, ":", num, "|", text, "\n", nullptr);
    else
      putmsg("| ", func, "():", num, "|", text, "\n", nullptr);
  }
}

static bool countedkind(const LineRecord *r) { return r->kind == DK_LINE || r->kind == DK_START; }

static int digits(uint32_t n) {
  int d = 1;
  while (n >= 10) n /= 10, d++;
  return d;
}

// The percentage of n in total with two decimals, rounded to the nearest
// hundredth, the integer part in 3 columns.
static std::string percent(uint32_t n, uint32_t total) {
  uint64_t hundredths = total ? ((uint64_t)n * 10000 + total / 2) / total : 0;
  char text[32];
  snprintf(text, sizeof text, "%3u.%02u%%", (unsigned)(hundredths / 100), (unsigned)(hundredths % 100));
  return text;
}

// What the listing shows of one line besides its text: the execution counts
// of its records and the address ranges of its code.
struct LineFacts {
  uint32_t count = 0;
  std::vector<std::pair<uint32_t, uint32_t>> code;
};

// The lines of a file: its own range, else the span of its functions' lines.
static void filelines(const FileRecord *file, uint32_t *first, uint32_t *last) {
  *first = file->firstline;
  *last = file->lastline;
  for (FunctionRecord *f = file->functions; f; f = f->next) {
    if (f->firstline && (!*first || f->firstline < *first)) *first = f->firstline;
    if (f->lastline > *last) *last = f->lastline;
  }
}

void listsource(int withcode, LocSpec *where, int counts, int reset) {
  const char *file;
  uint32_t first = where->number, second = where->number2 ? where->number2 : where->number;
  FileRecord *fr = where->file ? findfile(where->file) : nullptr;
  if (where->func) {
    FunctionRecord *f = findfunc(where->func, where->file);
    if (!f) {
      puterr(where->func, "(): ", GetErrorText(MSG_FUNCTION_NOT_FOUND), nullptr);
      return;
    }
    fr = f->file;
    if (!first) first = f->firstline, second = f->lastline;
  } else if (where->file) {
    if (!fr) {
      puterr(GetErrorText(MSG_INCORRECT_ARGUMENT), ": ", where->file, nullptr);
      return;
    }
    if (!first) filelines(fr, &first, &second);
  } else if (!first || !dbgmodel.curframe[0] || !dbgmodel.curframe[0]->func) {
    puterr(GetErrorText(MSG_INCORRECT_ARGUMENT), nullptr);
    return;
  } else {
    fr = dbgmodel.curframe[0]->func->file;
  }
  if (!fr) {
    puterr(GetErrorText(MSG_INCORRECT_ARGUMENT), nullptr);
    return;
  }
  file = fr->name;
  if (second < first) second = first;

  // One pass over the records gathers every line's facts; a code range runs
  // to the next record at a higher address.
  std::unordered_map<uint32_t, LineFacts> facts;
  uint32_t total = 0;
  for (LineRecord *r = dbgmodel.linelist; r; r = r->next) {
    if (r->line1 < first || r->line1 > second || strcmp(r->text, file) != 0) continue;
    if (counts && countedkind(r)) {
      if (reset) r->count = 0;
      total += r->count;
      facts[r->line1].count += r->count;
    }
    if (withcode && r->kind == DK_LINE) {
      LineRecord *n = r->next;
      while (n && n->addr <= r->addr) n = n->next;
      if (n) facts[r->line1].code.emplace_back(r->addr, n->addr - 1);
    }
  }
  if (counts && reset) return;
  int width = digits(total);
  char num[64];
  std::string out;
  for (uint32_t l = first; l <= second; l++) {
    auto it = facts.find(l);
    const LineFacts *f = it == facts.end() ? nullptr : &it->second;
    out.clear();
    if (counts) {
      // Lines that never ran are left blank, as lines without code.
      if (f && f->count) {
        out += padnum(f->count, width, " ");
        snprintf(num, sizeof num, " / %u = ", total);
        out += num;
        out += percent(f->count, total);
      } else {
        out.append((size_t)width + (total ? 3 + width + 3 + 7 : 0), ' ');
      }
      out += " | ";
    }
    const char *text = getsrcline(file, (int)l);
    if (!text) break;
    snprintf(num, sizeof num, "%u", l);
    out += num;
    out += "  ";
    out += text;
    out += '\n';
    puttext(out.data(), (int)out.size());
    if (f)
      for (auto &range : f->code) {
        char cmd[64];
        snprintf(cmd, sizeof cmd, "e 0x%x , 0x%x", range.first, range.second);
        int saved = englisting;
        englisting = 1;
        engrun(cmd, 1);
        englisting = saved;
      }
    if (l == 0xffffffffu) break;
  }
}

// ---------------------------------------------------------------------------
// print and perf.

// The option letters a listing command takes, and those it was given.
struct ListOptions {
  const char *allowed;
  std::string given;
  bool has(char c) const { return given.find(c) != std::string::npos; }
};

static int takelisting(void *user, char letter, const char **) {
  ListOptions *o = (ListOptions *)user;
  char c = (char)(letter & ~0x20);
  if (!strchr(o->allowed, c)) return 0;
  o->given += c;
  return 1;
}

// A function named by a bare word, or a file named by one: the forms that
// print and perf take besides "file:line" and "func()".
static void bareword(LocSpec *where) {
  if (!where->symbol || where->colon) return;
  if (findfunc(where->symbol, nullptr)) {
    where->func = where->symbol;
    where->symbol = nullptr;
  } else if (findfile(where->symbol)) {
    where->file = where->symbol;
    where->symbol = nullptr;
  }
}

const char *cmd_print(const char *args, int) {
  ListOptions o{"AP", {}};
  const char *p = readoptions(args, takelisting, &o);
  if (!p) return nullstr;
  if (const char *rest = printproc(p)) return rest;
  bool withcode = o.has('A');
  LocSpec where;
  const char *rest = parseloc(p, &where);
  bareword(&where);
  if (where.symbol && !where.colon) {
    puterr(GetErrorText(MSG_UNKNOWN_COMMAND), ": ", where.symbol, nullptr);
    cmdstate.norefresh = 1;
    return nullstr;
  }
  if (!locisline(&where) && !locisnumber(&where)) {
    puterr(GetErrorText(MSG_INCORRECT_ARGUMENT), ": ", p, nullptr);
    cmdstate.norefresh = 1;
    return nullstr;
  }
  listsource(withcode, &where, 0, 0);
  return rest;
}

static void perfsummary(void) {
  uint32_t total = 0;
  for (FileRecord *f = dbgmodel.filechain; f; f = f->next)
    for (FunctionRecord *fn = f->functions; fn && fn->next; fn = fn->next)
      if (fn->start) total += fn->start->count;
  int width = digits(total);
  for (FileRecord *f = dbgmodel.filechain; f; f = f->next) {
    if (f->flags & FF_DUPLICATE) continue;
    putmsg(GetErrorText(MSG_FUNCTIONS_IN_FILE), ": ", f->name, "\n", nullptr);
    for (FunctionRecord *fn = f->functions; fn && fn->next; fn = fn->next) {
      uint32_t calls = fn->start ? fn->start->count : 0;
      std::string line = "    ";
      line += fn->name;
      line += "() ";
      line += padnum(calls, width, " ");
      if (total) {
        line += " / ";
        line += padnum(total, width, " ");
        line += " ";
        line += GetErrorText(MSG_CALLS);
        line += " = ";
        line += percent(calls, total);
        line += "\n";
      } else {
        line += " ";
        line += GetErrorText(MSG_CALLS);
        line += "\n";
      }
      puttext(line.data(), (int)line.size());
    }
  }
}

const char *cmd_perf(const char *args, int) {
  ListOptions o{"Z", {}};
  const char *p = readoptions(args, takelisting, &o);
  if (!p) return nullstr;
  bool zero = o.has('Z');
  LocSpec where;
  parseloc(p, &where);
  bareword(&where);
  if (!where.given) {
    if (zero) {
      for (LineRecord *r = dbgmodel.linelist; r; r = r->next) r->count = 0;
    } else {
      perfsummary();
    }
    return nullstr;
  }
  if (!where.func) {
    puterr(GetErrorText(MSG_INCORRECT_ARGUMENT), ": ", p, nullptr);
    cmdstate.norefresh = 1;
    return nullstr;
  }
  listsource(0, &where, 1, zero);
  return nullstr;
}
