// The program loader: raw images, S-records, Intel hex and linked object
// files with their sections, symbols, module table and debug records.
//
// Malformed input never ends the debugger: every structural fault reports its
// message through puterr and the load fails with an empty model.
#include "model/loader.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>
#include <algorithm>

#include "command/engine.h"
#include "command/messages.h"
#include "frame/frame.h"
#include "model/debuginfo.h"
#include "model/memfast.h"
#include "model/program.h"
#include "model/target.h"
#include "model/util.h"
#include "toolchain/assembler/objfmt.h"
#include "views/viewsvc.h"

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
// Reading the object file: a 512-byte read buffer in front of the handle.

static struct {
  uint8_t buf[512];
  int pos, len;
} rdbuf;

int objread(int fd, void *buf, int n) {
  if (fd < 0) {
    rdbuf.pos = rdbuf.len = 0;
    return 0;
  }
  uint8_t *out = (uint8_t *)buf;
  int done = 0;
  while (done < n) {
    if (rdbuf.pos == rdbuf.len && n - done >= (int)sizeof rdbuf.buf) {
      // Section data: straight into the caller's buffer, no copy.
      ssize_t got = read(fd, out + done, (size_t)(n - done));
      if (got <= 0) break;
      done += (int)got;
      continue;
    }
    if (rdbuf.pos == rdbuf.len) {
      ssize_t got = read(fd, rdbuf.buf, sizeof rdbuf.buf);
      if (got <= 0) break;
      rdbuf.pos = 0;
      rdbuf.len = (int)got;
    }
    int k = rdbuf.len - rdbuf.pos;
    if (k > n - done) k = n - done;
    memcpy(out + done, rdbuf.buf + rdbuf.pos, (size_t)k);
    rdbuf.pos += k;
    done += k;
  }
  return done;
}

static int objseek(int fd, uint32_t offset) {
  objread(-1, nullptr, 0);
  return lseek(fd, (off_t)offset, SEEK_SET) == (off_t)offset;
}

// Stores section data a memory block at a time, the cache's stamps ending
// as byte stores would leave them; with data breakpoints armed every byte
// goes through putbytes, which checks them.
static void storebytes(uint32_t addr, const uint8_t *p, uint32_t n) {
  while (n) {
    if (memchecked()) {
      putbytes(addr, p, n);
      return;
    }
    uint32_t off = addr & (MEMBLOCKSIZE - 1);
    uint32_t k = std::min<uint32_t>(n, MEMBLOCKSIZE - off);
    // k lookups of the block, as k stores of a byte each would make.
    MemBlock *b = memlasthit(addr, (int)k);
    if (!b) {
      b = memblock(addr);
      if (!b) return;   // the image is full: reported once
      if (k > 1) memlasthit(addr, (int)k - 1);
    }
    memcpy(b->data + off, p, k);
    b->state = 3;
    addr += k;
    p += k;
    n -= k;
  }
}

int loadbytes(int fd, uint32_t addr, uint32_t n) {
  static std::vector<uint8_t> buf(1u << 16);
  while (n) {
    int k = n < buf.size() ? (int)n : (int)buf.size();
    if (objread(fd, buf.data(), k) != k) return 0;
    // In pieces of 512 from the section's start: a full image is reported
    // once for each piece, as it always was.
    for (int at = 0; at < k; at += 512)
      storebytes(addr + (uint32_t)at, buf.data() + at, (uint32_t)std::min(512, k - at));
    addr += (uint32_t)k;
    n -= (uint32_t)k;
  }
  return 1;
}

// ---------------------------------------------------------------------------
// Freeing.

static void freelinelist(LineRecord *r) {
  while (r) r = (LineRecord *)FreeNode(r, r->next);
}

void freeprog(void) {
  ProgramModelFreed();
  while (SectionRecord *s = dbgmodel.sectionlist) dbgmodel.sectionlist = (SectionRecord *)FreeNode(s, s->next);
  freelinelist(dbgmodel.linelist);
  freelinelist(dbgmodel.optlist);
  freelinelist(dbgmodel.strlist);
  dbgmodel.linelist = dbgmodel.optlist = dbgmodel.strlist = nullptr;
  dbgmodel.lineepoch++;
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

uint32_t rawload(int fd) {
  uint8_t buf[4096];
  uint32_t addr = 0;
  ssize_t got;
  while ((got = read(fd, buf, sizeof buf)) > 0) {
    putbytes(addr, buf, (uint32_t)got);
    addr += (uint32_t)got;
  }
  return addr;
}

static int hexdigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// n hexadecimal digits at column col; false when the line is short or a
// character is not a digit.
static bool hexat(const std::string &line, size_t col, int n, uint32_t *out) {
  if (col + (size_t)n > line.size()) return false;
  uint32_t v = 0;
  for (int i = 0; i < n; i++) {
    int d = hexdigit(line[col + (size_t)i]);
    if (d < 0) return false;
    v = v << 4 | (uint32_t)d;
  }
  *out = v;
  return true;
}

bool readtextline(FILE *f, std::string &line) {
  line.clear();
  int c;
  while ((c = getc(f)) != EOF && c != '\n') line += (char)c;
  if (c == EOF && line.empty()) return false;
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return true;
}

static void textentry(uint32_t addr, int first) {
  defsym(".text", addr);
  putfmt(1, "T: 0x%hl\n", addr);
  loadstate.fileformat = (uint8_t)first;
}

// One line of S-records or Intel hex: 1 to go on, 0 when the file ends
// here, -1 for a line of no known form.
static int textline(const std::string &line, uint32_t *base, bool *entry) {
  uint32_t count, addr, v;
  if (line.empty() || line[0] == '$') return 1;
  if (line[0] == 'S') {
    if (line.size() < 2 || line[1] < '0' || line[1] > '9') return -1;
    int t = line[1] - '0';
    if (t == 0 || (t >= 4 && t <= 6)) return 1;
    int digits = (t == 3 || t == 7) ? 8 : (t == 2 || t == 8) ? 6 : 4;
    if (!hexat(line, 2, 2, &count) || !hexat(line, 4, digits, &addr)) return -1;
    if (t >= 7) {
      textentry(addr, 'S');
      return 0;
    }
    if (count < (uint32_t)t + 2) return -1;
    count -= (uint32_t)t + 2;
    size_t col = 4 + (size_t)digits;
    for (uint32_t i = 0; i < count; i++, col += 2) {
      if (!hexat(line, col, 2, &v)) return -1;
      putbyte(addr + i, (uint8_t)v);
    }
    return 1;
  }
  if (line[0] != ':') return -1;
  uint32_t type;
  if (!hexat(line, 1, 2, &count) || !hexat(line, 3, 4, &addr) || !hexat(line, 7, 2, &type)) return -1;
  uint32_t data[4] = {0, 0, 0, 0};
  if (type != 0) {
    // The few bytes of the address and start records.
    for (uint32_t i = 0; i < count && i < 4; i++)
      if (!hexat(line, 9 + 2 * i, 2, &data[i])) return -1;
  }
  switch (type) {
    case 0:
      for (uint32_t i = 0; i < count; i++) {
        if (!hexat(line, 9 + 2 * i, 2, &v)) return -1;
        putbyte(*base + addr + i, (uint8_t)v);
      }
      return 1;
    case 1:   // the end; without a start record its address is the entry
      if (!*entry) textentry(addr, ':');
      return 0;
    case 2:
      *base = (data[0] << 8 | data[1]) << 4;
      return 1;
    case 4:
      *base = (data[0] << 8 | data[1]) << 16;
      return 1;
    case 3:
      textentry(((data[0] << 8 | data[1]) << 4) + (data[2] << 8 | data[3]), ':');
      *entry = true;
      return 1;
    case 5:
      textentry(data[0] << 24 | data[1] << 16 | data[2] << 8 | data[3], ':');
      *entry = true;
      return 1;
    default:
      return -1;
  }
}

static int textload(const char *name) {
  FILE *f = fopen(name, "r");
  if (!f) {
    puterr("Can't Open: ", name, nullptr);
    return loadfailed();
  }
  std::string line;
  uint32_t lines = 0;
  while (readtextline(f, line)) lines++;
  loadopen("Memory Records", lines);
  rewind(f);
  uint32_t base = 0;
  bool entry = false;
  while (readtextline(f, line)) {
    if (loadstate.cancel) {
      fclose(f);
      return 0;
    }
    loadstep(1);
    int r = textline(line, &base, &entry);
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

int readmodules(int fd) {
  free(dbgmodel.modules.records);
  dbgmodel.modules = {0, nullptr};
  uint8_t h[OBJ_HEADER_SIZE], s[OBJ_SYMBOL_FIXED];
  if (!objseek(fd, 0) || objread(fd, h, sizeof h) != (int)sizeof h) return 0;
  uint32_t symoff = be32(h + 8), symsize = be32(h + 12);
  int ok = 1;
  if (symsize != 0) {
    if (!objseek(fd, symoff) || objread(fd, s, sizeof s) != (int)sizeof s) {
      puterr(GetErrorText(MSG_READ_ERROR), " .init marker symbol", nullptr);
      ok = 0;
    } else if (s[4] == 0 && s[6] == 0) {
      uint32_t count = s[5], offset = be32(s);
      ModuleRecord *m = (ModuleRecord *)calloc(count ? count : 1, sizeof *m);
      if (!objseek(fd, offset)) ok = 0;
      for (uint32_t i = 0; ok && i < count; i++) {
        uint8_t r[24];
        if (objread(fd, r, sizeof r) != (int)sizeof r) {
          puterr(GetErrorText(MSG_READ_ERROR), " module table", nullptr);
          ok = 0;
          break;
        }
        m[i].section = (uint8_t)(r[0] - 1);
        memcpy(m[i].spare, r + 1, sizeof m[i].spare);
        m[i].first = be32(r + 16);
        m[i].second = be32(r + 20);
      }
      dbgmodel.modules = {count, m};
    }
  }
  objseek(fd, OBJ_HEADER_SIZE);
  return ok;
}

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
    uint8_t s[OBJ_SYMBOL_FIXED];
    char name[256];
    if (objread(fd, s, sizeof s) != (int)sizeof s || objread(fd, name, s[6]) != s[6]) {
      puterr(GetErrorText(MSG_READ_ERROR), "symbole", nullptr);
      return 0;
    }
    name[s[6]] = 0;
    used += OBJ_SYMBOL_FIXED + s[6];
    loadstep(OBJ_SYMBOL_FIXED + s[6]);
    uint32_t value = be32(s), delta;
    uint8_t flags = s[4], section = s[5];
    if (flags) {
      if (!secdelta(section, &delta)) {
        puterr("Bad section number of symbol: ", name, nullptr);
        return 0;
      }
      EngineSymbol *sym = symbatchdef(name, value + delta);
      sym->flags = flags;
      sym->section = section;
      if (flags & 1) sym->kind = 5;
    } else if (s[6]) {
      LocalSym *l = (LocalSym *)AllocNode(offsetof(LocalSym, name) + s[6] + 1u, loadstate.localsyms);
      l->value = value;
      l->section = section;
      memcpy(l->name, name, (size_t)s[6] + 1);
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
  symbatchbegin();
  int ok = readsymtable(fd, bytes);
  symbatchend();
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

// Places the records read, in reading order, into linelist as inserting
// them one by one would: by address, after equal ones, except that a function
// end goes before a function start of another text at its address, looked
// for from the previously inserted record on when that one lies at the same
// address and does not stop the walk itself. Sorting once and ordering each
// run of equal addresses apart keeps a large file in n log n.
static void placelines(std::vector<LineRecord *> &recs) {
  if (recs.empty()) return;
  size_t old = 0;
  for (LineRecord *r = dbgmodel.linelist; r; r = r->next) old++;
  std::vector<LineRecord *> all;
  all.reserve(old + recs.size());
  for (LineRecord *r = dbgmodel.linelist; r; r = r->next) all.push_back(r);
  std::vector<LineRecord *> prevsame(recs.size() + old, nullptr);   // by position in all
  for (size_t i = 0; i < recs.size(); i++) {
    all.push_back(recs[i]);
    if (i > 0 && recs[i - 1]->addr == recs[i]->addr) prevsame[old + i] = recs[i - 1];
  }
  // Address above position: a plain sort of the keys is the stable sort by
  // address, and records that come in address order need none.
  std::vector<uint64_t> order(all.size());
  for (size_t i = 0; i < order.size(); i++) order[i] = (uint64_t)all[i]->addr << 32 | i;
  if (!std::is_sorted(order.begin(), order.end())) std::sort(order.begin(), order.end());
  for (uint64_t &o : order) o &= 0xFFFFFFFFu;
  std::vector<LineRecord *> out, run;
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
  LineRecord *c = (LineRecord *)AllocNode(offsetof(LineRecord, text) + len + flen + 2, r->next);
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
    *link = c;
    FreeNode(s, nullptr);
    // The end after the run of line records takes the same text.
    LineRecord **e = &c->next;
    while (*e && (*e)->kind == DK_LINE) e = &(*e)->next;
    if (*e && (*e)->kind == DK_ENDFN) {
      LineRecord *old = *e;
      LineRecord *ce = retext(old, text.c_str());
      *e = ce;
      FreeNode(old, nullptr);
    }
  }
}

static void unlinkline(LineRecord **link) {
  LineRecord *r = *link;
  *link = r->next;
  FreeNode(r, nullptr);
}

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

int readdbgrecs(int fd, uint32_t count, uint32_t bytes, uint32_t offset) {
  (void)bytes;
  if (!objseek(fd, offset)) return 0;
  loadopen("DEBUG SYMBOLS", count);
  dbgmodel.hasdebug = 1;
  std::vector<LineRecord *> lines, strings;
  // The count comes from the file: room only for the records it can hold.
  struct stat st;
  uint64_t fit = fstat(fd, &st) == 0 && (uint64_t)st.st_size > offset
                     ? ((uint64_t)st.st_size - offset) / OBJ_DEBUG_FIXED
                     : 0;
  lines.reserve((size_t)std::min<uint64_t>(count, fit));
  // What was read stays in the lists whatever ends the reading.
  auto stop = [&](int result) {
    placelines(lines);
    placestrings(strings);
    return result;
  };
  for (uint32_t i = 0; i < count; i++) {
    if (loadstate.cancel) return stop(0);
    uint8_t h[OBJ_DEBUG_FIXED];
    if (objread(fd, h, sizeof h) != (int)sizeof h) {
      puterr(GetErrorText(MSG_READ_ERROR), " debug symbol", nullptr);
      return stop(0);
    }
    loadstep(1);
    LineRecord *r = (LineRecord *)AllocNode(offsetof(LineRecord, text) + h[6] + 1u, nullptr);
    if (objread(fd, r->text, h[6]) != h[6]) {
      FreeNode(r, nullptr);
      puterr(GetErrorText(MSG_READ_ERROR), " debug symbol", nullptr);
      return stop(0);
    }
    uint32_t delta;
    if (!secdelta(h[5], &delta)) {
      puterr("Bad section number of debug record: ", r->text, nullptr);
      FreeNode(r, nullptr);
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
  uint8_t h[OBJ_HEADER_SIZE];
  if (!objseek(fd, 0) || objread(fd, h, sizeof h) != (int)sizeof h) {
    puterr(GetErrorText(MSG_READ_ERROR), " header", nullptr);
    return 0;
  }
  uint32_t symoff = be32(h + 8), symsize = be32(h + 12);
  uint32_t dbgcount = be32(h + 16), dbgoff = be32(h + 20), dbgsize = be32(h + 24);
  if (!readmodules(fd)) return 0;
  int n = h[3];
  loadstate.nsections = n;
  loadstate.secdelta = (uint32_t *)calloc((size_t)n + 1, sizeof(uint32_t));
  loadstate.secnames = (char **)calloc((size_t)n + 1, sizeof(char *));
  for (uint32_t i = 0; i < dbgmodel.modules.count; i++)
    if (dbgmodel.modules.records[i].section >= n) {
      puterr("Bad section number in module table", nullptr);
      return 0;
    }
  uint32_t totals[4] = {0, 0, 0, 0}, firsts[4] = {0, 0, 0, 0};
  bool seen[4] = {false, false, false, false};
  static const char *const counted[4] = {".text", ".bsct", ".data", ".bss"};
  static const char *const symbols[4] = {".text", ".zpage", ".data", ".bss"};
  for (int i = 0; i < n; i++) {
    uint8_t d[OBJ_SECTION_SIZE];
    char name[16] = {0};
    if (!objseek(fd, OBJ_HEADER_SIZE + OBJ_SECTION_SIZE * (uint32_t)i) || objread(fd, d, sizeof d) != (int)sizeof d) {
      putmsg(GetErrorText(MSG_READ_ERROR), "section", "\n", nullptr);
      puterr("Error loading segment: ", "", nullptr);
      return 0;
    }
    int len = d[1] & 0x0F;
    memcpy(name, d + 2, OBJ_SECTNAME_MAX);
    if (len > OBJ_SECTNAME_MAX) {
      puterr("Error loading segment: ", name, nullptr);
      return 0;
    }
    name[len] = 0;
    uint32_t dataoff = be32(d + 16), size = be32(d + 20), first = be32(d + 32), second = be32(d + 36);
    if (dbgmodel.modules.count == 0 && (d[1] & 0x80)) second = first;
    bool debug = strcmp(name, ".debug") == 0, info = strcmp(name, ".info.") == 0;
    if (!debug && !info && size) {
      SectionRecord *s = (SectionRecord *)AllocNode(sizeof(SectionRecord), nullptr);
      s->attr = d[0];
      s->num = (uint8_t)i;
      memcpy(s->name, d + 2, OBJ_SECTNAME_MAX);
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
        defsym(symbols[k], first);
      }
    }
    loadstate.secdelta[i] = first - second;
    if (dataoff) {
      if (debug) {
        loadstate.debugbase = dataoff;
        loadstate.debugsize = size;
      } else if (!info && size && !symbolsonly) {
        loadfield(LP_SECTION, name);
        if (!objseek(fd, dataoff) || !loadbytes(fd, first, size)) {
          putmsg(GetErrorText(MSG_READ_ERROR), "section", "\n", nullptr);
          puterr("Error loading segment: ", name, nullptr);
          return 0;
        }
      }
    }
  }
  applymodules();
  defsym(".tsize", totals[0]);
  if (seen[2]) defsym(".dsize", totals[2]);
  if (seen[3]) defsym(".bsize", totals[3]);
  if (!cmdstate.quietmode) {
    putfmt(1, "    T: 0x%hl (%l)", firsts[0], totals[0]);
    putfmt(1, "  D: 0x%hl (%l)", firsts[2], totals[2]);
  }
  if (seen[1]) {
    defsym(".zsize", totals[1]);
    if (!cmdstate.quietmode) putfmt(1, "  Z: 0x%hl (%l)", firsts[1], totals[1]);
  }
  if (!cmdstate.quietmode) putmsg("\n", nullptr);
  if (!objseek(fd, symoff) || !readsyms(fd, symsize)) return 0;
  return readdbgrecs(fd, dbgcount, dbgsize, dbgoff);
}

int loadprog(const char *name, int raw, int symbolsonly) {
  loadstate.fileformat = FMT_NONE;
  loadstate.cancel = 0;
  freeprog();
  freedebug(1);
  DestroyProjectTrees();
  int fd = open(name, O_RDONLY);
  if (fd < 0) {
    // The load command checks the file first; any other caller gets a failed
    // load rather than the end of the debugger.
    puterr("!PANIC ", GetErrorText(MSG_CANT_OPEN), name, nullptr);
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
  // A notice, not a failure: the image loads at address 0.
  putmsg(GetErrorText(MSG_ABSOLUTE_BANNER), "\n", nullptr);
  lseek(fd, 0, SEEK_SET);
  uint32_t size = rawload(fd);
  putfmt(1, "A: 0x%hl(%l)\n", 0, size);
  defsym(".text", 0);
  defsym(".tsize", size);
  setpc(0);
  close(fd);
  loadstate.fileformat = FMT_RAW;
  return 1;
}
