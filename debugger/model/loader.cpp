// The program loader: raw images, S-records, Intel hex and linked object
// files with their sections, symbols, module table and debug records, as
// the program model. The records themselves are read by progfile.cpp.
//
// Malformed input never ends the debugger: every structural fault reports its
// message through puterr and the load fails with an empty model.
#include "model/loader.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>
#include <algorithm>

#include "model/blocks.h"
#include "model/lookup.h"
#include "model/sink.h"
#include "model/debuginfo.h"
#include "model/program.h"
#include "model/target.h"
#include "model/util.h"
#include "formats/objfmt.h"
#include "support.h"

LoadState loadstate = {0, nullptr, -1, 0, 0, 0, nullptr, nullptr, nullptr, 0, 0};
LoadSeam loadseam;

void loadopen(const char *title, uint32_t total) {
  if (loadseam.open) loadseam.open(title, total);
}
void loadstep(uint32_t n) {
  if (loadseam.step) loadseam.step(n);
}
void loadfield(int which, const char *text) {
  if (loadseam.field) loadseam.field(which, text);
}

static uint32_t be32(const uint8_t *p) { return dt_getword(p); }

// ---------------------------------------------------------------------------
// Freeing.

// Never destroyed: the exit handlers may still read the records.
static RecordBlocks &lineblocks = *new RecordBlocks;

LineRecord *newlinerecord(size_t textlen) {
  return (LineRecord *)lineblocks.alloc(offsetof(LineRecord, text) + textlen + 1);
}

void droplines(void) {
  dbgmodel.linelist = dbgmodel.optlist = dbgmodel.strlist = nullptr;
  lineblocks.release();
  dbgmodel.lineepoch++;
}

void freeprog(void) {
  modellookup.modelfreed();
  while (SectionRecord *s = dbgmodel.sectionlist) dbgmodel.sectionlist = (SectionRecord *)FreeNode(s, s->next);
  droplines();
  while (LocalSym *l = loadstate.localsyms) loadstate.localsyms = (LocalSym *)FreeNode(l, l->next);
  if (loadstate.secnames)
    for (int i = 0; i < loadstate.nsections; i++) free(loadstate.secnames[i]);
  free(loadstate.secnames);
  free(loadstate.secdelta);
  loadstate.secnames = nullptr;
  loadstate.secdelta = nullptr;
  loadstate.nsections = 0;
  free(dbgmodel.modules.records);
  dbgmodel.modules = {0, nullptr};
  dbgmodel.nfiles = dbgmodel.nstarts = 0;
  dbgmodel.nstmts = 0;
  dbgmodel.hasdebug = dbgmodel.hasxref = 0;
  if (loadstate.fd >= 0) close(loadstate.fd);
  loadstate.fd = -1;
  loadstate.debugbase = loadstate.debugsize = 0;
  dropdbgimage();
  objread(-1, nullptr, 0);
}

// A failed load leaves nothing of the file behind.
static int loadfailed(void) {
  freeprog();
  freedebug(1);
  return 0;
}

// ---------------------------------------------------------------------------
// Raw images and the text formats.

static void textentry(uint32_t addr, int first) {
  modellookup.defsym(".text", addr);
  putfmt(1, "T: 0x%hl\n", addr);
  loadstate.fileformat = (uint8_t)first;
}

static int textload(const char *name) {
  FILE *f = openregular(name, "r", LLONG_MAX);
  if (!f) {
    puterr("Can't Open: ", name, nullptr);
    return loadfailed();
  }
  std::string line;
  uint32_t lines = 0;
  while (!loadstate.cancel && readtextline(f, line)) lines++;
  loadopen("Memory Records", lines);
  rewind(f);
  TextRecords rd = {0, false};
  while (readtextline(f, line)) {
    if (loadstate.cancel) {
      fclose(f);
      return 0;
    }
    loadstep(1);
    int r = textline(line, &rd, textentry);
    if (r < 0) {
      fclose(f);
      puterr(GetErrorText(MSG_READ_ERROR), "S-record/Hex", nullptr);
      return loadfailed();
    }
    if (r == 0) break;
  }
  fclose(f);
  return 1;
}

// ---------------------------------------------------------------------------
// Object files.

// The section delta of a 1-based section number; false when out of range.
static bool secdelta(unsigned section, uint32_t *delta) {
  if (section == 0) {
    *delta = 0;
    return true;
  }
  if ((int)section > loadstate.nsections) return false;
  *delta = loadstate.secdelta[section - 1];
  return true;
}

int readmodules(int fd) { return readmoduletable(fd, &dbgmodel.modules); }

void applymodules(void) {
  for (uint32_t i = 0; i < dbgmodel.modules.count; i++) {
    ModuleRecord *m = &dbgmodel.modules.records[i];
    if (m->section >= loadstate.nsections) continue;   // checked by objload
    for (SectionRecord *s = dbgmodel.sectionlist; s; s = s->next) {
      if (s->num != m->section) continue;
      s->runaddr = m->first;
      s->end = m->first + s->size - 1;
    }
    loadstate.secdelta[m->section] = m->first - m->second;
  }
}

static int readsymtable(int fd, uint32_t bytes) {
  uint32_t used = 0;
  while (used < bytes) {
    if (loadstate.cancel) return 0;
    ObjSymbol s;
    if (!readobjsymbol(fd, loadstate.secdelta, loadstate.nsections, &s)) return 0;
    used += OBJ_SYMBOL_FIXED + s.len;
    loadstep(OBJ_SYMBOL_FIXED + s.len);
    if (s.flags) {
      // Without the engine (no lookups installed) there is no symbol to mark.
      if (EngineSymbol *sym = modellookup.batchdef(s.name, s.placed)) {
        sym->flags = s.flags;
        sym->section = s.section;
        if (s.flags & 1) sym->kind = 5;
      }
    } else if (s.len) {
      LocalSym *l = (LocalSym *)AllocNode(offsetof(LocalSym, name) + s.len + 1u, loadstate.localsyms);
      l->value = s.value;
      l->section = s.section;
      memcpy(l->name, s.name, (size_t)s.len + 1);
      loadstate.localsyms = l;
    }
  }
  return 1;
}

int readsyms(int fd, uint32_t bytes) {
  while (LocalSym *l = loadstate.localsyms) loadstate.localsyms = (LocalSym *)FreeNode(l, l->next);
  loadopen("STANDARD SYMBOLS", bytes);
  // Defined as a batch: one by one, each definition would walk the list
  // by name and by value. The list ends in ascending value with the "."
  // names passed over, which is the order the loader's re-sort would give;
  // what was read before a failure stays defined.
  modellookup.batchbegin();
  int ok = readsymtable(fd, bytes);
  modellookup.batchend();
  return ok;
}

// Up to max decimal digits at *p.
static uint32_t decnum(char **p, int max) {
  uint32_t v = 0;
  for (int i = 0; i < max && **p >= '0' && **p <= '9'; i++, (*p)++) v = v * 10 + (uint32_t)(**p - '0');
  return v;
}

// The numbers after the last ':' of a line, start or option record.
static void parselines(LineRecord *r, char *nums) {
  char *p = nums;
  if (*p == '+') {
    r->lineflags |= LF_PLUS;
    p++;
  }
  r->line1 = (uint16_t)decnum(&p, 7);
  if (*p == '.') {
    p++;
    r->col1 = (uint16_t)decnum(&p, 7);
  }
  r->line2 = r->line1;
  r->col2 = r->col1;
  if (*p == '-') {
    p++;
    r->line2 = (uint16_t)decnum(&p, 7);
  }
  // The last column may follow the first without a last line ("16.2.15").
  if (*p == '.') {
    p++;
    r->col2 = (uint16_t)decnum(&p, 7);
  }
}

static void parserecord(LineRecord *r) {
  char *text = r->text;
  switch (r->kind) {
    case DK_STRING:
      dbgmodel.hasxref = 1;
      return;
    case DK_LINE:
    case DK_START:
    case DK_OPT: {
      char *rest = text;
      if (r->kind == DK_START) {
        dbgmodel.nstarts++;
        if (char *t = strchr(text, '~')) {
          *t = 0;
          r->fname = rest = t + 1;
        }
      }
      char *colon = strrchr(rest, ':');
      if (!colon) return;
      *colon = 0;
      parselines(r, colon + 1);
      return;
    }
    case DK_FILE:
      dbgmodel.nfiles++;
      return;
    default: {
      char *t = strchr(text, '~');
      if (!t) return;
      *t = 0;
      r->fname = t + 1;
      char *colon = strchr(r->fname, ':');
      if (!colon) return;
      *colon = 0;
      if (r->kind != DK_ENTRY) return;
      char *p = colon + 1;
      if (*p == '-') p++;
      uint32_t first = decnum(&p, 7), second = first, fourth = 0;
      int32_t extra = 0;
      if (*p == '.') {
        p++;
        if (*p == '+') {
          r->entryflags |= EF_INTERRUPT;
          p++;
        }
        second = decnum(&p, 7);
        if (*p == '.') {
          p++;
          extra = (int32_t)decnum(&p, 12);
          if (*p == '.') {
            p++;
            fourth = decnum(&p, 7);
          }
        }
      }
      r->line1 = (uint16_t)first;
      r->col1 = (uint16_t)fourth;
      r->line2 = (uint16_t)second;
      r->col2 = 0;
      r->extra = extra;
    }
  }
}

static bool isstmt(uint8_t kind) { return kind == DK_ENTRY || kind == DK_QUIT || kind == DK_LINE || kind == DK_START; }

// A function end goes before a function start of another text at its address.
static bool endbefore(const LineRecord *r, const LineRecord *n) {
  return r->kind == DK_ENDFN && n->kind == DK_START && n->addr == r->addr && strcmp(n->text, r->text) != 0;
}

// The positions of the records in a stable order by address. A linked
// program's records interleave the code's addresses with those of the debug
// tables (a locals table per function): a byte-wise radix sort takes them
// in four passes at most, without comparisons.
static BulkVector<uint32_t> byaddress(const BulkVector<LineRecord *> &recs) {
  size_t n = recs.size();
  BulkVector<uint32_t> order(n), keys(n), other(n);
  bool sorted = true;
  for (size_t i = 0; i < n; i++) {
    order[i] = (uint32_t)i;
    keys[i] = recs[i]->addr;
    if (i && keys[i] < keys[i - 1]) sorted = false;
  }
  if (sorted) return order;
  for (int shift = 0; shift < 32; shift += 8) {
    size_t at[257] = {};
    for (uint32_t k : keys) at[((k >> shift) & 0xFF) + 1]++;
    // A byte that all the addresses share orders nothing.
    if (std::find(at + 1, at + 257, n) != at + 257) continue;
    for (int b = 0; b < 256; b++) at[b + 1] += at[b];
    for (uint32_t i : order) other[at[(keys[i] >> shift) & 0xFF]++] = i;
    order.swap(other);
  }
  return order;
}

// Places the records read, in reading order, into linelist as inserting
// them one by one would: by address, after equal ones, except that a function
// end goes before a function start of another text at its address, looked
// for from the previously inserted record on when that one lies at the same
// address and does not stop the walk itself. Sorting once and ordering each
// run of equal addresses apart keeps a large file in n log n.
static void placelines(BulkVector<LineRecord *> &recs) {
  if (recs.empty()) return;
  size_t old = 0;
  for (LineRecord *r = dbgmodel.linelist; r; r = r->next) old++;
  BulkVector<LineRecord *> all;
  all.reserve(old + recs.size());
  for (LineRecord *r = dbgmodel.linelist; r; r = r->next) all.push_back(r);
  BulkVector<LineRecord *> prevsame(recs.size() + old, nullptr);   // by position in all
  for (size_t i = 0; i < recs.size(); i++) {
    all.push_back(recs[i]);
    if (i > 0 && recs[i - 1]->addr == recs[i]->addr) prevsame[old + i] = recs[i - 1];
  }
  BulkVector<uint32_t> order = byaddress(all);
  BulkVector<LineRecord *> out;
  std::vector<LineRecord *> run;
  out.reserve(all.size());
  for (size_t i = 0; i < order.size();) {
    size_t j = i;
    bool ends = false, starts = false;
    for (; j < order.size() && all[order[j]]->addr == all[order[i]]->addr; j++) {
      const LineRecord *r = all[order[j]];
      ends |= order[j] >= old && r->kind == DK_ENDFN;
      starts |= r->kind == DK_START;
    }
    if (!ends || !starts) {
      for (size_t k = i; k < j; k++) out.push_back(all[order[k]]);
    } else {
      run.clear();
      for (size_t k = i; k < j; k++) {
        LineRecord *r = all[order[k]];
        if (order[k] < old || r->kind != DK_ENDFN) {
          run.push_back(r);
          continue;
        }
        size_t at = 0;
        if (LineRecord *last = prevsame[order[k]])
          if (!endbefore(r, last)) at = (size_t)(std::find(run.begin(), run.end(), last) - run.begin()) + 1;
        while (at < run.size() && !endbefore(r, run[at])) at++;
        run.insert(run.begin() + (std::ptrdiff_t)at, r);
      }
      out.insert(out.end(), run.begin(), run.end());
    }
    i = j;
  }
  for (size_t i = 0; i + 1 < out.size(); i++) out[i]->next = out[i + 1];
  out.back()->next = nullptr;
  dbgmodel.linelist = out.front();
  recs.clear();
}

// The same for strlist: by address, after equal ones.
static void placestrings(std::vector<LineRecord *> &recs) {
  if (recs.empty()) return;
  std::vector<LineRecord *> all;
  for (LineRecord *r = dbgmodel.strlist; r; r = r->next) all.push_back(r);
  all.insert(all.end(), recs.begin(), recs.end());
  std::stable_sort(all.begin(), all.end(), [](const LineRecord *a, const LineRecord *b) { return a->addr < b->addr; });
  for (size_t i = 0; i + 1 < all.size(); i++) all[i]->next = all[i + 1];
  all.back()->next = nullptr;
  dbgmodel.strlist = all.front();
  recs.clear();
}

// A copy of r with another text; its function name, when it has one, is
// copied behind the text.
static LineRecord *retext(LineRecord *r, const char *text) {
  size_t len = strlen(text), flen = r->fname ? strlen(r->fname) : 0;
  LineRecord *c = newlinerecord(len + flen + 1);
  memcpy((void *)c, r, offsetof(LineRecord, text));
  memcpy(c->text, text, len + 1);
  if (r->fname) {
    c->fname = c->text + len + 1;
    memcpy(c->fname, r->fname, flen + 1);
  }
  return c;
}

void mergestarts(void) {
  for (LineRecord **link = &dbgmodel.linelist; *link; link = &(*link)->next) {
    LineRecord *s = *link;
    if (s->kind != DK_START || !s->fname || s->fname[0]) continue;
    LineRecord *l = s->next;
    if (!l || l->kind != DK_LINE || l->addr != s->addr || strcmp(l->text, s->text) == 0) continue;
    std::string text = l->text;
    LineRecord *c = retext(s, text.c_str());
    *link = c;   // s stays in the blocks until the program goes
    // The end after the run of line records takes the same text.
    LineRecord **e = &c->next;
    while (*e && (*e)->kind == DK_LINE) e = &(*e)->next;
    if (*e && (*e)->kind == DK_ENDFN) {
      LineRecord *old = *e;
      LineRecord *ce = retext(old, text.c_str());
      *e = ce;
    }
  }
}

// The record stays in the blocks until the program goes.
static void unlinkline(LineRecord **link) { *link = (*link)->next; }

// Checks the structure of the line list and removes the records that repeat
// an address or a line. False after reporting a fault.
static bool checklines(void) {
  LineRecord *cur = nullptr;
  for (LineRecord **link = &dbgmodel.linelist; *link; link = &(*link)->next) {
    LineRecord *r = *link;
    switch (r->kind) {
      case DK_START:
        cur = r;
        if ((!r->fname || !r->fname[0]) && r->next && r->next->kind == DK_LINE) {
          r->line1 = r->next->line1, r->col1 = r->next->col1;
          r->line2 = r->next->line2, r->col2 = r->next->col2;
        }
        break;
      case DK_ENDFN: {
        if (!cur) {
          char addr[16];
          snprintf(addr, sizeof addr, "%x", r->addr);
          puterr("MISSING START INFO FOR: ", r->text, " at: ", addr, nullptr);
          return false;
        }
        if (cur->fname && cur->fname[0]) {
          LineRecord **m = &cur->next;
          while (*m && *m != r) {
            if ((*m)->addr == r->addr && (*m)->kind != DK_FILE && (*m)->kind != DK_TABLE)
              unlinkline(m);
            else
              m = &(*m)->next;
          }
          if (*m == r) link = m;   // the record before r may have gone
          cur = nullptr;
        }
        break;
      }
      case DK_LINE: {
        if (!cur) {
          char line[16];
          snprintf(line, sizeof line, "%u", r->line1);
          puterr("Missing function for Line: ", r->text, " ", line, nullptr);
          return false;
        }
        bool named = cur->fname && cur->fname[0];
        while (r->next && r->next->kind == DK_LINE &&
               (named ? r->next->addr == r->addr : r->next->line1 == r->line1))
          unlinkline(&r->next);
        r->fname = cur->fname;
        break;
      }
    }
  }
  return true;
}

// The debug records' bytes: the header's byte count of them read in one
// piece, and whatever lies beyond it (a count too small) read on from the
// file after it.
class RecordBytes {
 public:
  RecordBytes(int fd, uint32_t offset, uint64_t bytes) : fd(fd), offset(offset) {
    data.resize((size_t)bytes);
    while (have < data.size()) {
      ssize_t got = pread(fd, data.data() + have, data.size() - have, (off_t)offset + (off_t)have);
      if (got <= 0) break;
      have += (size_t)got;
    }
  }
  // Bytes delivered, fewer than n at the end of the file.
  int read(void *out, int n) {
    int k = (int)std::min<size_t>((size_t)n, have - pos);
    // A header count of no bytes leaves no block to copy from.
    if (k > 0) memcpy(out, data.data() + pos, (size_t)k);
    pos += (size_t)k;
    if (k == n) return n;
    if (!beyond) {
      beyond = true;
      if (!objseek(fd, offset + (uint32_t)pos)) return k;
    }
    int got = objread(fd, (uint8_t *)out + k, n - k);
    return got > 0 ? k + got : k;
  }

 private:
  int fd;
  uint32_t offset;
  BulkVector<uint8_t> data;
  size_t have = 0, pos = 0;
  bool beyond = false;
};

int readdbgrecs(int fd, uint32_t count, uint32_t bytes, uint32_t offset) {
  if (!objseek(fd, offset)) return 0;
  loadopen("DEBUG SYMBOLS", count);
  dbgmodel.hasdebug = 1;
  BulkVector<LineRecord *> lines;
  std::vector<LineRecord *> strings;
  // The count comes from the file: room only for the records it can hold.
  struct stat st;
  uint64_t fit = fstat(fd, &st) == 0 && (uint64_t)st.st_size > offset
                     ? ((uint64_t)st.st_size - offset) / OBJ_DEBUG_FIXED
                     : 0;
  lines.reserve((size_t)std::min<uint64_t>(count, fit));
  // All the records in one block: each takes its fixed part and at most its
  // bytes in the file.
  lineblocks.expect((size_t)(std::min<uint64_t>(bytes, fit * OBJ_DEBUG_FIXED) +
                             std::min<uint64_t>(count, fit) * (offsetof(LineRecord, text) + 1)));
  RecordBytes in(fd, offset, std::min<uint64_t>(bytes, fit * OBJ_DEBUG_FIXED + OBJ_DEBUG_FIXED));
  // What was read stays in the lists whatever ends the reading.
  auto stop = [&](int result) {
    placelines(lines);
    placestrings(strings);
    return result;
  };
  for (uint32_t i = 0; i < count; i++) {
    if (loadstate.cancel) return stop(0);
    uint8_t h[OBJ_DEBUG_FIXED];
    if (in.read(h, sizeof h) != (int)sizeof h) {
      puterr(GetErrorText(MSG_READ_ERROR), " debug symbol", nullptr);
      return stop(0);
    }
    loadstep(1);
    LineRecord *r = newlinerecord(h[6]);
    if (in.read(r->text, h[6]) != h[6]) {
      lineblocks.unalloc(r);
      puterr(GetErrorText(MSG_READ_ERROR), " debug symbol", nullptr);
      return stop(0);
    }
    uint32_t delta;
    if (!secdelta(h[5], &delta)) {
      puterr("Bad section number of debug record: ", r->text, nullptr);
      lineblocks.unalloc(r);
      return stop(0);
    }
    r->addr = be32(h) + delta;
    r->kind = h[4];
    parserecord(r);
    if (isstmt(r->kind)) dbgmodel.nstmts++;
    if (r->kind == DK_OPT) {
      r->next = dbgmodel.optlist;
      dbgmodel.optlist = r;
    } else if (r->kind == DK_STRING) {
      strings.push_back(r);
    } else {
      lines.push_back(r);
    }
  }
  stop(1);
  mergestarts();
  int ok = checklines() ? 1 : 0;
  dbgmodel.lineepoch++;
  return ok;
}

int objload(int fd, int symbolsonly) {
  ObjHeader h;
  if (!readobjheader(fd, &h)) return 0;
  if (!readmodules(fd)) return 0;
  int n = h.nsections;
  loadstate.nsections = n;
  loadstate.secdelta = (uint32_t *)calloc((size_t)n + 1, sizeof(uint32_t));
  loadstate.secnames = (char **)calloc((size_t)n + 1, sizeof(char *));
  if (!modulesfit(&dbgmodel.modules, n)) return 0;
  uint32_t totals[4] = {0, 0, 0, 0}, firsts[4] = {0, 0, 0, 0};
  bool seen[4] = {false, false, false, false}, unlinked = false;
  static const char *const counted[4] = {".text", ".bsct", ".data", ".bss"};
  static const char *const symbols[4] = {".text", ".zpage", ".data", ".bss"};
  for (int i = 0; i < n; i++) {
    ObjSection sec;
    if (!readobjsection(fd, i, dbgmodel.modules.count == 0, &sec)) return 0;
    const char *name = sec.name;
    int len = sec.len;
    if (sec.relsize && sec.size) unlinked = true;
    uint32_t dataoff = sec.dataoff, size = sec.size, first = sec.first, second = sec.second;
    bool debug = strcmp(name, ".debug") == 0, info = strcmp(name, ".info.") == 0;
    if (!debug && !info && size) {
      SectionRecord *s = (SectionRecord *)AllocNode(sizeof(SectionRecord), nullptr);
      s->attr = sec.attr;
      s->num = (uint8_t)i;
      memcpy(s->name, sec.name, OBJ_SECTNAME_MAX);
      s->name[len] = 0;
      s->runaddr = first;
      s->loadaddr = second;
      s->fileoff = dataoff;
      s->size = size;
      s->end = first + size - 1;
      SectionRecord **link = &dbgmodel.sectionlist;
      while (*link && (*link)->runaddr <= first) link = &(*link)->next;
      s->next = *link;
      *link = s;
    }
    loadstate.secnames[i] = (char *)malloc((size_t)len + 2);
    loadstate.secnames[i][0] = (char)len;
    memcpy(loadstate.secnames[i] + 1, name, (size_t)len + 1);
    for (int k = 0; k < 4; k++) {
      if (strcmp(name, counted[k]) != 0) continue;
      totals[k] += size;
      if (!seen[k]) {
        seen[k] = true;
        firsts[k] = first;
        modellookup.defsym(symbols[k], first);
      }
    }
    loadstate.secdelta[i] = first - second;
    if (dataoff) {
      if (debug) {
        loadstate.debugbase = dataoff;
        loadstate.debugsize = size;
      } else if (!info && size && !symbolsonly) {
        loadfield(LP_SECTION, name);
        if (!loadobjsection(fd, sec)) return 0;
      }
    }
  }
  applymodules();
  // Relocations left: the assembler's output, not the linker's.
  if (unlinked)
    putmsg("warning: ", loadstate.execname, " is an object file that is not linked: its relocations are not applied,",
           " so addresses and references in it may be wrong\n", nullptr);
  modellookup.defsym(".tsize", totals[0]);
  if (seen[2]) modellookup.defsym(".dsize", totals[2]);
  if (seen[3]) modellookup.defsym(".bsize", totals[3]);
  if (!modellookup.quiet()) {
    putfmt(1, "    T: 0x%hl (%l)", firsts[0], totals[0]);
    putfmt(1, "  D: 0x%hl (%l)", firsts[2], totals[2]);
  }
  if (seen[1]) {
    modellookup.defsym(".zsize", totals[1]);
    if (!modellookup.quiet()) putfmt(1, "  Z: 0x%hl (%l)", firsts[1], totals[1]);
  }
  if (!modellookup.quiet()) putmsg("\n", nullptr);
  if (!objseek(fd, h.symoff) || !readsyms(fd, h.symsize)) return 0;
  return readdbgrecs(fd, h.dbgcount, h.dbgsize, h.dbgoff);
}

// One descriptor, no stream beside it: a copy would need a second one, which
// at the descriptor limit fails after the file opened.
int openregularfd(const char *path) { return openregularfd(path, LLONG_MAX); }

static int loadfile(const char *name, int raw, int symbolsonly) {
  loadstate.fileformat = FMT_NONE;
  loadstate.cancel = 0;
  freeprog();
  freedebug(1);
  modellookup.treesdestroyed();
  // Only a regular file (a FIFO or a device would block the load or never
  // end).
  int fd = openregularfd(name);
  if (fd < 0) {
    // The load command checks the file first; any other caller gets a failed
    // load rather than the end of the debugger.
    int err = errno;
    puterr("!PANIC ", GetErrorText(MSG_CANT_OPEN), name, ": ", inputerror(err), "\n", nullptr);
    return 0;
  }
  free(loadstate.execname);
  loadstate.execname = strdup(name);
  uint8_t first = 0;
  ssize_t got = raw ? 0 : read(fd, &first, 1);
  if (got == 1) {
    if (first == ':' || first == 'S') {
      loadstate.fileformat = FMT_TEXT;
      close(fd);
      return textload(name);
    }
    if (first == 0x9D || first == 0xC2 || first == 0xC3) {
      close(fd);
      puterr("Unsupported Old V3 format ", nullptr);
      return loadfailed();
    }
    if (first == 0xCC || first == 0xCD) {
      loadstate.fd = fd;
      loadstate.symbolsonly = symbolsonly;
      int ok = objload(fd, symbolsonly);
      loadstate.fileformat = FMT_OBJECT;
      if (!ok) return loadstate.cancel ? 0 : loadfailed();
      return 1;
    }
  }
  // No format found: a C source, a text or random bytes would load as an
  // image and run as code. Only a caller that asks for an image gets one.
  if (!raw) {
    close(fd);
    puterr(name, got == 1 ? ": not a program file" : ": empty file, not a program file",
           " (expected a linked object file, Motorola S-records or Intel hex)\n", nullptr);
    return loadfailed();
  }
  // A notice, not a failure: the image loads at address 0.
  putmsg(GetErrorText(MSG_ABSOLUTE_BANNER), "\n", nullptr);
  lseek(fd, 0, SEEK_SET);
  uint32_t size = rawload(fd);
  putfmt(1, "A: 0x%hl(%l)\n", 0, size);
  modellookup.defsym(".text", 0);
  modellookup.defsym(".tsize", size);
  setpc(0);
  close(fd);
  loadstate.fileformat = FMT_RAW;
  return 1;
}

int loadprog(const char *name, int raw, int symbolsonly) {
  progstopped = [] { return loadstate.cancel != 0; };
  memgatherbegin();
  int ok = loadfile(name, raw, symbolsonly);
  memgatherend();
  return ok;
}
