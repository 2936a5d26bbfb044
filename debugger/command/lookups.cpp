// Line and address lookups, the line of a source file, quoted target strings
// and the source line text of the trace and of extensions.
#include "command/lookups.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "command/messages.h"
#include "command/notify.h"
#include "model/blocks.h"
#include "model/hooks.h"
#include "model/program.h"
#include "model/scopes.h"
#include "model/target.h"
#include "model/valfmt.h"
#include "formats/objfmt.h"
#include "sim/decode.h"

namespace {

bool islinekind(uint8_t k) { return k == DK_LINE || k == DK_START; }
bool isstmtkind(uint8_t k) { return k == DK_ENTRY || k == DK_QUIT || k == DK_LINE || k == DK_START; }
// Line, function end or function start: the records a source line can have.
bool issrckind(uint8_t k) { return k == DK_LINE || k == DK_ENDFN || k == DK_START; }

// The statement that starts at a group of records at one address: the first
// record that is not a locals table, function end or file record (after a
// function end, the next function's start). With onlyfuncs, records without
// a function are passed over.
LineRecord *groupstmt(LineRecord *r, uint32_t addr, bool onlyfuncs) {
  for (; r && r->addr == addr; r = r->next)
    if (isstmtkind(r->kind) && (!onlyfuncs || r->func)) return r;
  return nullptr;
}

bool statskipped(uint8_t k) { return k == DK_ENTRY || k == DK_TABLE || k == DK_FILE; }

struct Index {
  bool built = false;
  uint32_t epoch = 0;
  LineRecord *head = nullptr;
  std::vector<LineGroup, BulkAllocator<LineGroup>> groups;
  // Locals tables by function name, in list order.
  std::unordered_map<std::string_view, std::vector<LineRecord *>> tables;
  // Line, end and start records by file text, each file's in ascending line
  // and, for one line, in list order.
  std::unordered_map<std::string_view, std::vector<LineRecord *>> byfile;
};
Index ix;

// Orders a file's records by first line, those of one line in list order:
// a counting sort, line numbers being small.
void bylines(std::vector<LineRecord *> &recs) {
  uint32_t top = 0;
  bool sorted = true;
  for (size_t i = 0; i < recs.size(); i++) {
    top = std::max<uint32_t>(top, recs[i]->line1);
    if (i && recs[i]->line1 < recs[i - 1]->line1) sorted = false;
  }
  if (sorted) return;
  std::vector<uint32_t> at(top + 2, 0);
  for (const LineRecord *r : recs) at[r->line1 + 1u]++;
  for (uint32_t l = 0; l <= top; l++) at[l + 1] += at[l];
  std::vector<LineRecord *> out(recs.size());
  for (LineRecord *r : recs) out[at[r->line1]++] = r;
  recs.swap(out);
}

void build(void) {
  ix.tables.clear();
  ix.byfile.clear();
  LineRecord *lastline = nullptr, *laststmt = nullptr, *holder = nullptr;
  const char *filetext = nullptr;
  std::vector<LineRecord *> *filerecs = nullptr;
  // Sized once: growing a vector of a large program's groups step by step
  // costs more in copies and fresh pages than the walk that counts them.
  size_t ngroups = 0;
  for (LineRecord *r = dbgmodel.linelist; r; r = r->next)
    if (!r->next || r->next->addr != r->addr) ngroups++;
  decltype(ix.groups)().swap(ix.groups);
  ix.groups.reserve(ngroups);
  for (LineRecord *r = dbgmodel.linelist; r;) {
    LineGroup g = {};
    g.addr = r->addr;
    g.first = r;
    g.stmt = groupstmt(r, g.addr, false);
    bool counts = false;
    for (; r && r->addr == g.addr; r = r->next) {
      if (islinekind(r->kind)) lastline = r;
      if (isstmtkind(r->kind) && r->kind != DK_QUIT) laststmt = r;
      if (r->kind == DK_TABLE) ix.tables[r->fname ? r->fname : ""].push_back(r);
      if (issrckind(r->kind)) {
        // Runs of records of one file are the rule: no hash for those.
        if (!filetext || strcmp(filetext, r->text) != 0) {
          filetext = r->text;
          filerecs = &ix.byfile[r->text];
        }
        filerecs->push_back(r);
      }
      if (statskipped(r->kind)) continue;
      counts = true;
      if (!g.counted && islinekind(r->kind)) {
        // A start followed (past entry and table records) by another record
        // here gives that record the count and cycles, and itself the count.
        LineRecord *n = r->next;
        while (n && n->addr == g.addr && statskipped(n->kind)) n = n->next;
        if (r->kind == DK_START && n && n->addr == g.addr) {
          g.counted = n;
          g.startonly = r;
        } else {
          g.counted = r;
        }
      }
      // Locals tables and files lie in the .debug section: one whose address
      // falls among the code's does not end the line before it.
      LineRecord *n = r->next;
      while (n && (n->kind == DK_TABLE || n->kind == DK_FILE)) n = n->next;
      g.holder = !n || n->kind == DK_QUIT || n->kind == DK_LINE || n->kind == DK_ENDFN ? r : nullptr;
    }
    // An address of entry and table records alone books nothing of its own:
    // the cycles beyond it go where those beyond the address before it go.
    if (counts)
      holder = g.holder;
    else
      g.holder = holder;
    g.lastline = lastline;
    g.laststmt = laststmt;
    ix.groups.push_back(g);
  }
  LineRecord *next[2] = {nullptr, nullptr}, *exit = nullptr;
  for (size_t i = ix.groups.size(); i-- > 0;) {
    LineGroup &g = ix.groups[i];
    LineRecord *first[2] = {nullptr, nullptr}, *firstexit = nullptr;
    for (LineRecord *r = g.first; r && r->addr == g.addr; r = r->next) {
      if (!first[0] && issrckind(r->kind)) first[0] = r;
      if (!first[1] && islinekind(r->kind)) first[1] = r;
      if (!firstexit && r->kind == DK_QUIT) firstexit = r;
    }
    for (int f = 0; f < 2; f++)
      if (first[f]) next[f] = first[f];
    if (firstexit) exit = firstexit;
    g.nextfrom[0] = next[0];
    g.nextfrom[1] = next[1];
    g.exitfrom = exit;
  }
  for (auto &file : ix.byfile) bylines(file.second);
  ix.built = true;
  ix.epoch = dbgmodel.lineepoch;
  ix.head = dbgmodel.linelist;
}

inline void ready(void) {
  if (!ix.built || ix.epoch != dbgmodel.lineepoch || ix.head != dbgmodel.linelist) build();
}

// The index entry of addr's group, or null when no record lies at addr.
const LineGroup *groupof(uint32_t addr) {
  const LineGroup *g = lookupat(addr);
  return g && g->addr == addr ? g : nullptr;
}

}  // namespace

void lookupsready(void) { ready(); }

const LineGroup *lookupat(uint32_t addr) {
  ready();
  // A run mostly goes straight on: the group of the last answer or the one
  // after it answers without a search.
  static size_t hint;
  size_t n = ix.groups.size();
  if (hint < n && addr >= ix.groups[hint].addr) {
    const LineGroup *g = &ix.groups[hint];
    if (hint + 1 == n || addr < g[1].addr) return g;
    if (hint + 2 == n || addr < g[2].addr) return &ix.groups[++hint];
  }
  auto it = std::upper_bound(ix.groups.begin(), ix.groups.end(), addr,
                             [](uint32_t a, const LineGroup &g) { return a < g.addr; });
  if (it == ix.groups.begin()) return nullptr;
  hint = (size_t)(it - 1 - ix.groups.begin());
  return &*(it - 1);
}

const LineGroup *linegroups(size_t *count) {
  ready();
  *count = ix.groups.size();
  return ix.groups.data();
}

LineRecord *findline(uint32_t addr) {
  const LineGroup *g = lookupat(addr);
  if (!g) return nullptr;
  if (g->addr == addr)
    for (LineRecord *r = g->first; r && r->addr == addr; r = r->next)
      if (islinekind(r->kind)) return r;
  return g->lastline;
}

LineRecord *findstmt(uint32_t addr) {
  const LineGroup *g = lookupat(addr);
  return g ? g->laststmt : nullptr;
}

LineRecord *nextline(uint32_t addr, int flag) {
  const LineGroup *g = lookupat(addr);
  size_t i = g ? (size_t)(g - ix.groups.data()) + 1 : 0;
  return i < ix.groups.size() ? ix.groups[i].nextfrom[flag ? 1 : 0] : nullptr;
}

LineRecord *lineat(uint32_t addr) {
  const LineGroup *g = groupof(addr);
  return g ? g->stmt : nullptr;
}

LineRecord *lineatf(uint32_t addr) {
  const LineGroup *g = groupof(addr);
  return g ? groupstmt(g->first, addr, true) : nullptr;
}

LineRecord *findkind(LineRecord *record, int kind) {
  LineRecord *found = nullptr;
  for (LineRecord *r = record; r && r->addr == record->addr; r = r->next) {
    if (r->kind != kind) continue;
    found = r;
    if (kind != DK_LINE) break;
  }
  return found;
}

LineRecord *findexit(LineRecord *record) {
  if (!record) return nullptr;
  int core = coreofaddr(record->addr);
  if (!tgthascore(core)) return nullptr;
  uint32_t pc = corepc(core);
  if (pc < record->addr) return nullptr;
  for (LineRecord *r = record; r && r->addr == record->addr; r = r->next)
    if (r->kind == DK_QUIT) return r;
  // Beyond record's own address: the first exit of the addresses after it.
  const LineGroup *g = groupof(record->addr);
  if (!g || g + 1 == ix.groups.data() + ix.groups.size()) return nullptr;
  LineRecord *r = g[1].exitfrom;
  return r && r->addr <= pc ? r : nullptr;
}

LineRecord *findtable(const char *file, const char *name) {
  ready();
  auto it = ix.tables.find(name ? name : "");
  if (it == ix.tables.end()) return nullptr;
  for (LineRecord *r : it->second)
    if (!file || !strcmp(r->text, file)) return r;
  return nullptr;
}

LineRecord *findsrcline(LineRecord *from, const char *file, int line, int column, int exact) {
  if (!file) return nullptr;
  for (LineRecord *r = from ? from : dbgmodel.linelist; r; r = r->next) {
    if (!issrckind(r->kind) || strcmp(r->text, file) != 0) continue;
    if (exact) {
      if (r->line1 == line && r->col1 == column) return r;
    } else if (r->line1 <= line && (line < r->line2 || (r->line1 == r->line2 && line == r->line1))) {
      return r;
    }
  }
  return nullptr;
}

LineRecord *GetLineMatch(FileRecord *file, int line) {
  if (!file) return nullptr;
  FunctionRecord *first = file->functions;
  if (first && first->name && *first->name) {
    for (FunctionRecord *f = first; f; f = f->next) {
      if (!f->start || (uint32_t)line < f->firstline || (uint32_t)line > f->lastline) continue;
      for (LineRecord *r = f->start; r && r->func == f; r = r->next)
        if (issrckind(r->kind) && r->line1 == line) return r;
    }
    return nullptr;
  }
  // A placeholder file (one nameless function): its records by its name.
  ready();
  auto it = ix.byfile.find(file->name ? file->name : "");
  if (it == ix.byfile.end()) return nullptr;
  auto &recs = it->second;
  auto r = std::lower_bound(recs.begin(), recs.end(), line,
                            [](const LineRecord *a, int l) { return a->line1 < l; });
  return r != recs.end() && (*r)->line1 == line ? *r : nullptr;
}

int hascode(FileRecord *file, int line) { return GetLineMatch(file, line) ? 1 : 0; }

int GetLineAddress(const char *file, uint32_t line, uint32_t *addr) {
  FileRecord *f = file ? findfile(file) : nullptr;
  if (!f || !addr) return 0;
  if (f->functions && f->functions->name && f->functions->name[0]) {
    for (FunctionRecord *fn = f->functions; fn; fn = fn->next) {
      if (!fn->name || !fn->name[0]) continue;
      for (LineRecord *r = fn->start; r && r->func == fn; r = r->next)
        if ((r->kind & (DK_LINE | DK_ENDFN | DK_START)) && r->line1 == line) {
          *addr = r->addr;
          return 1;
        }
    }
    return 0;
  }
  // A file without named functions: its records by their file name.
  for (LineRecord *r = dbgmodel.linelist; r; r = r->next)
    if (r->line1 == line && strcmp(r->text, f->name) == 0) {
      *addr = r->addr;
      return 1;
    }
  return 0;
}

void showlineaddr(HWND window, int line, FileRecord *file) {
  if (LineRecord *r = GetLineMatch(file, line))
    MessageBox(window, hexstr(r->addr), "Address of", MB_OK | MB_ICONINFORMATION | MB_TASKMODAL);
  else
    puterr(" No code at that location", nullptr);
}

char *tgtstrn(uint32_t addr, int n) {
  enum { MAXSHOWN = 250 };
  std::string s = "\"";
  for (int i = 0; n < 0 || i < n; i++) {
    uint8_t c = getbyte(addr + (uint32_t)i);
    if (!c) break;
    if (i == MAXSHOWN) {
      s += "...";
      break;
    }
    s += (char)c;
  }
  s += '"';
  return strdup(s.c_str());
}

char *tgtstr(uint32_t addr) { return tgtstrn(addr, -1); }

// ---------------------------------------------------------------------------
// Source lines.

namespace {

// The one source file GetSrcLine holds; a file that was not found stays
// held without text, so that it is not searched for again.
struct HeldSource {
  std::string name;
  std::string text;
  bool hastext = false;
  bool any = false;
  std::string result;
};
HeldSource held;

void holdsource(const char *name) {
  held.any = true;
  held.name = name;
  held.text.clear();
  held.hastext = false;
  if (!*name) return;
  // The views' search: the path, then the name; the PATH question outside
  // command files.
  held.hastext = uinotify.sourcetext(name, held.text);
}

}  // namespace

char *GetSrcLine(const char *file, int line, int prefix) {
  if (!file) file = "";
  if (!held.any || held.name != file) holdsource(file);
  std::string &res = held.result;
  res = held.name + ":" + std::to_string(line);
  if (!held.hastext) return res.data();
  // The line's text: after line - 1 line ends, up to the next one.
  const std::string &t = held.text;
  size_t at = 0;
  bool past = line < 1;
  for (int skip = line - 1; !past && skip > 0; skip--) {
    size_t nl = t.find('\n', at);
    if (nl == std::string::npos)
      past = true;
    else
      at = nl + 1;
  }
  if (at >= t.size()) past = true;
  if (prefix)
    res += " | ";
  else if (!past)
    res.clear();
  if (past) return res.data();
  size_t col = 0;
  for (size_t i = at; i < t.size() && t[i] != '\n'; i++) {
    char c = t[i];
    if (c == '\r') continue;
    if (c == '\t') {
      do res += ' ';
      while (++col % 8);
      continue;
    }
    res += c;
    col++;
  }
  return res.data();
}

int disassemblekept(uint32_t addr, char *text) {
  DecodeState kept = decstate;
  int length = decode(addr, DEC_TEXT, text);
  decstate = kept;
  return length;
}
