// The debug-information reader: files, functions with their description
// texts, variables in the order the debugger shows them, shared type
// descriptors, cross references and defines.
#include "model/debuginfo.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unordered_map>
#include <vector>

#include "model/blocks.h"
#include "model/sink.h"
#include "model/hooks.h"
#include "model/loader.h"
#include "model/target.h"
#include "model/valfmt.h"
#include "winapi.h"
#include "formats/objfmt.h"
#include "model/lookup.h"

DebugReader dbgread;

// Deeper nesting of type descriptors than this is a cycle in malformed tables.
enum { MAXTYPEDEPTH = 64, MAXNAME = 512 };

// ---------------------------------------------------------------------------
// Faults.

static std::string hex(uint32_t v) {
  char b[16];
  snprintf(b, sizeof b, "0x%x", v);
  return b;
}

// Marks the tables malformed; the first fault is the one reported, with the
// record that was being read.
static void fault(const std::string &what) {
  if (!dbgread.bad) {
    dbgread.fault = dbgread.record ? std::string(dbgread.record) + " at " + hex(dbgread.recordat) + ": " : "";
    dbgread.fault += what;
  }
  dbgread.bad = 1;
}

// The record being read while it lives; the enclosing one again after it.
struct Reading {
  const char *record;
  uint32_t at;
  Reading(const char *what, uint32_t addr) : record(dbgread.record), at(dbgread.recordat) {
    dbgread.record = what;
    dbgread.recordat = addr;
  }
  ~Reading() {
    dbgread.record = record;
    dbgread.recordat = at;
  }
};

// ---------------------------------------------------------------------------
// Image access.

// The section is read whole at its first access after a load: the reader
// touches every table, and one read instead of one per word keeps a large
// program's load in proportion to its size. What the file could not deliver
// stays out of reach, as a short read of the file would have.
static struct {
  BulkVector<uint8_t> bytes;
  uint32_t have;           // bytes of the section the file delivered
  int fd;
  uint32_t base, size;
  bool valid;
} dbgimage;

void dropdbgimage(void) {
  dbgimage.valid = false;
  decltype(dbgimage.bytes)().swap(dbgimage.bytes);
}

static void fillimage(void) {
  if (dbgimage.valid && dbgimage.fd == loadstate.fd && dbgimage.base == loadstate.debugbase &&
      dbgimage.size == loadstate.debugsize)
    return;
  dbgimage.fd = loadstate.fd;
  dbgimage.base = loadstate.debugbase;
  dbgimage.size = loadstate.debugsize;
  // The size comes from the file: only what the file holds is reserved (a
  // size of 4 GB in a small file must not take 4 GB of memory).
  struct stat st;
  uint32_t want = loadstate.debugsize;
  if (fstat(loadstate.fd, &st) == 0 && S_ISREG(st.st_mode)) {
    uint64_t filesize = st.st_size > 0 ? (uint64_t)st.st_size : 0;
    uint64_t room = filesize > loadstate.debugbase ? filesize - loadstate.debugbase : 0;
    want = (uint32_t)std::min<uint64_t>(want, room);
  }
  dbgimage.bytes.assign(want, 0);
  uint32_t have = 0;
  while (have < want) {
    ssize_t got = pread(loadstate.fd, dbgimage.bytes.data() + have, want - have, (off_t)loadstate.debugbase + have);
    if (got <= 0) break;
    have += (uint32_t)got;
  }
  dbgimage.have = have;
  dbgimage.valid = true;
}

// The n bytes of the section at addr in the image, or null (and the tables
// marked malformed) when they lie outside what the file delivered.
static const uint8_t *dbgatslow(uint32_t addr, uint32_t n) {
  if (loadstate.fd < 0 || addr > loadstate.debugsize || n > loadstate.debugsize - addr) {
    fault("address " + hex(addr) + " lies outside the .debug section (" + hex(loadstate.debugsize) + " bytes)");
    return nullptr;
  }
  fillimage();
  if (addr > dbgimage.have || n > dbgimage.have - addr) {
    fault("address " + hex(addr) + " lies beyond the end of the file");
    return nullptr;
  }
  return dbgimage.bytes.data() + addr;
}

// The image of the open file answers the reader's many small reads at once;
// whatever it does not hold is checked and reported by the slow way.
static inline const uint8_t *dbgat(uint32_t addr, uint32_t n) {
  if (dbgimage.valid && dbgimage.fd == loadstate.fd && dbgimage.base == loadstate.debugbase &&
      dbgimage.size == loadstate.debugsize && addr <= dbgimage.have && n <= dbgimage.have - addr)
    return dbgimage.bytes.data() + addr;
  return dbgatslow(addr, n);
}

int getdbgbytes(void *buf, uint32_t addr, uint32_t n) {
  const uint8_t *p = dbgat(addr, n);
  if (!p) {
    memset(buf, 0, n);
    return 0;
  }
  memcpy(buf, p, n);
  return 1;
}

// Words are read in place: they are most of the reader's calls.
uint32_t getdbgword(uint32_t addr) {
  const uint8_t *p = dbgat(addr, 4);
  return p ? dt_getword(p) : 0;
}

uint32_t getdbgtype(uint32_t addr) {
  static const uint8_t zero[4] = {0, 0, 0, 0};
  const uint8_t *p = dbgat(addr, 4);
  return dt_gettype(p ? p : zero);
}

uint8_t getdbgbyte(uint32_t addr) {
  const uint8_t *p = dbgat(addr, 1);
  return p ? *p : 0;
}

// The name at addr: up to 512 bytes, cut at the section's end. Read in
// place: names are most of the reads, and a copy of 512 bytes each was
// much of a large program's load.
static const char *namein(uint32_t addr, uint32_t *after, size_t *len) {
  uint32_t n = MAXNAME;
  if (addr < loadstate.debugsize && loadstate.debugsize - addr < n) n = loadstate.debugsize - addr;
  const char *buf = (const char *)dbgat(addr, n);
  *len = 0;
  if (!buf) return nullptr;
  *len = strnlen(buf, n);
  if (*len == n) fault("the name at " + hex(addr) + " has no terminating zero");
  *after = addr + (uint32_t)*len + 1;
  return buf;
}

static std::string readname(uint32_t addr, uint32_t *after) {
  size_t len;
  const char *buf = namein(addr, after, &len);
  return buf ? std::string(buf, len) : std::string();
}

int dbgstrlen(uint32_t addr) {
  uint32_t after;
  return (int)readname(addr, &after).size();
}

const char *getdbgtext(uint32_t addr) {
  static char text[MAXNAME];
  uint32_t after;
  std::string s = readname(addr, &after);
  snprintf(text, sizeof text, "%s", s.c_str());
  return text;
}

// The variables, their names and derivation data and the type descriptors
// of a program: many small records that live as long as the program, freed
// all at once by freedebug.
// Never destroyed: the exit handlers may still read the records.
static RecordBlocks &dbgblocks = *new RecordBlocks;

static char *readstr(uint32_t addr, int withclass, bool inblocks) {
  uint32_t after = addr;
  size_t len = 0;
  const char *name = namein(addr, &after, &len);
  char *p = (char *)(inblocks ? dbgblocks.alloc(len + 8) : calloc(len + 8, 1));
  if (len) memcpy(p, name, len);
  if (withclass) {
    uint8_t cls = getdbgbyte(after);
    p[len + 1] = (char)cls;
    if (dt_hasextra(cls)) {
      uint32_t extra = getdbgword(after + 1);
      memcpy(p + len + 2, &extra, 4);
    }
  }
  return p;
}

char *getdbgstr(uint32_t addr, int withclass) { return readstr(addr, withclass, false); }

static uint8_t nameclass(const char *name) { return (uint8_t)name[strlen(name) + 1]; }
static uint32_t nameextra(const char *name) {
  uint32_t v;
  memcpy(&v, name + strlen(name) + 2, 4);
  return v;
}

// ---------------------------------------------------------------------------
// Attribute maps.

void readattrmap(uint32_t addr) {
  for (int i = 0; i < DT_ATTRMAP_WORDS; i++) dbgread.attrmap[i] = getdbgword(addr + 4u * (uint32_t)i);
}

uint32_t attrtodebugger(uint32_t w) {
  unsigned k = w >> 12 & 3;
  if (k == 2) w &= ~0x2000u;
  if (k == 3) w &= ~0x1000u;
  uint32_t r = 0;
  for (int i = 0; i < DT_ATTRMAP_WORDS; i++)
    if (dbgread.attrmap[i] && (w & dbgread.attrmap[i]) == dbgread.attrmap[i]) r |= 0x8000u >> i;
  return r;
}

uint32_t attrtotarget(uint32_t bits) {
  uint32_t r = 0;
  for (int i = 0; i < DT_ATTRMAP_WORDS; i++)
    if (bits & (0x8000u >> i)) r |= dbgread.attrmap[i];
  return r == 0x2000 ? 0x3000 : r;
}

// ---------------------------------------------------------------------------
// Types and variables.

static void readvar(VarRecord *v, uint32_t addr, uint8_t core);

// Counts the VarEntry-form entries at addr up to the one whose name is 0.
static uint32_t countentries(uint32_t addr) {
  uint32_t n = 0;
  while (!dbgread.bad && getdbgword(addr + DT_VAR_SIZE * n) != 0) n++;
  return n;
}

// The tagged TypeDescs by descriptor address; untagged types are read anew
// for every variable and never looked up.
static std::unordered_map<uint32_t, TypeDesc *> taggedtypes;

static TypeDesc *findtypedesc(uint32_t key) {
  auto it = taggedtypes.find(key);
  return it == taggedtypes.end() ? nullptr : it->second;
}

static TypeDesc *readtypedesc(uint32_t p, uint8_t core) {
  uint32_t tagptr = getdbgword(p + DT_TYPE_TAG);
  if (tagptr)
    if (TypeDesc *t = findtypedesc(p)) return t;
  Reading reading("type descriptor", p);
  if (++dbgread.depth > MAXTYPEDEPTH) {
    fault("type descriptors nest deeper than " + std::to_string(MAXTYPEDEPTH) + " levels (a cycle)");
    dbgread.depth--;
    return nullptr;
  }
  uint32_t m = p + DT_TYPE_MEMBERS;
  uint32_t n = countentries(m);
  if (dbgread.bad || n > 0xFFFF) {
    fault("more than 65535 members");
    dbgread.depth--;
    return nullptr;
  }
  TypeDesc *t = (TypeDesc *)dbgblocks.alloc(offsetof(TypeDesc, members) + (n + 1) * sizeof(VarRecord));
  t->next = dbgmodel.typelist;
  // Linked before its members are read: a member that points to its own
  // structure finds it.
  dbgmodel.typelist = t;
  if (tagptr) taggedtypes[p] = t;
  t->key = p;
  t->nmembers = (uint16_t)n;
  t->tag = tagptr ? readstr(tagptr, 0, true) : nullptr;
  for (uint32_t i = 0; i < n && !dbgread.bad; i++) readvar(&t->members[i], m + DT_VAR_SIZE * i, core);
  t->size = getdbgword(m + DT_VAR_SIZE * n + DT_VAR_VALUE);
  dbgread.depth--;
  return t;
}

// The derivation data of an entry of type word type at derivation pointer d;
// the attribute bits go to *attr.
static DerivWord *readderiv(uint32_t d, uint32_t type, uint16_t *attr, uint8_t core) {
  *attr = 0;
  if (d && dbgread.optrec) {
    *attr = (uint16_t)attrtodebugger(getdbgword(d));
    d += 4;
  }
  unsigned code = type & 0xFF;
  int levels = dt_levels(type);
  int pre = dt_isbitfield(code) || code == DT_TC_BOOL ? 1 : 0;
  int n = pre + levels + (dt_hasdesc(code) ? 1 : 0);
  if (n == 0) return nullptr;
  DerivWord *w = (DerivWord *)dbgblocks.alloc((size_t)n * sizeof(DerivWord));
  if (!d) return w;
  int i = 0;
  if (pre) w[i++] = getdbgword(d), d += 4;
  for (int l = 0; l < levels; l++, d += 4) {
    uint32_t word = getdbgword(d);
    if (dt_step(type, l) == DT_DERIV_PTR && dbgread.optrec) word = attrtodebugger(word);
    w[i++] = word;
  }
  if (dt_hasdesc(code)) {
    uint32_t p = getdbgword(d);
    w[i] = p && !dbgread.bad ? (DerivWord)readtypedesc(p, core) : 0;
  }
  return w;
}

// One VarEntry-form entry: name with class, value, type word, derivation.
static void readvar(VarRecord *v, uint32_t addr, uint8_t core) {
  Reading reading("variable entry", addr);
  v->name = readstr(getdbgword(addr + DT_VAR_NAME), 1, true);
  v->cls = nameclass(v->name);
  v->core = core;
  v->value = (int32_t)getdbgword(addr + DT_VAR_VALUE);
  v->type = getdbgtype(addr + DT_VAR_TYPE);
  v->deriv = readderiv(getdbgword(addr + DT_VAR_DERIV), v->type, &v->attr, core);
  v->size = typesize(v);
}

// The name and derivation data stay in the program's blocks.
static void freevar(VarRecord *v) {
  free(v->format);
  v->format = nullptr;
}

static void setvarscope(VarRecord *v, FunctionRecord *f, int depth = 0) {
  v->owner = f;
  if (depth > MAXTYPEDEPTH) return;
  TypeDesc *t = typedescof(v);
  if (!t || !((v->type & 0xFF) == DT_TC_STRUCT || (v->type & 0xFF) == DT_TC_UNION)) return;
  for (int i = 0; i < t->nmembers; i++)
    if (t->members[i].owner != f) setvarscope(&t->members[i], f, depth + 1);
}

static bool isregclass(unsigned c) { return c == 4 || c == 5 || c == 20 || c == 21 || c == 22; }

// The parameter text "a, b, c" and the parameter count, from the entries
// ordered by offset: the tables list a block's names newest first, so their
// own order would show int add(int a, int b) as add(b, a).
static void argtext(FunctionRecord *f, const std::vector<VarRecord> &v) {
  std::string text;
  bool cut = false;
  int count = 0;
  for (const VarRecord &r : v) {
    if (!dt_isparam(r.cls)) continue;
    count++;
    size_t add = strlen(r.name) + (text.empty() ? 0 : 2);
    if (!cut && text.size() + add <= 504) {
      if (!text.empty()) text += ", ";
      text += r.name;
    } else if (!cut) {
      text += "...";
      cut = true;
    }
  }
  f->nparams = (uint8_t)(count > 255 ? 255 : count);
  f->params = text.empty() ? emptytext : strdup(text.c_str());
}

static void readlocals(FunctionRecord *f, uint32_t list, uint32_t n) {
  std::vector<VarRecord> v(n);
  for (uint32_t i = 0; i < n && !dbgread.bad; i++) {
    VarRecord *r = &v[i];
    readvar(r, list + DT_VAR_SIZE * i, f->core);
    unsigned c = r->cls;
    if (isregclass(c)) f->regflag = 1;
    if (dt_hasextra(c)) {
      r->value2 = (uint32_t)r->value;
      r->value = (int32_t)nameextra(r->name);
    }
    if (c == DT_SC_ARG && f->start && (f->start->lineflags & LF_PLUS)) r->value += 1;
    if ((r->type & 0xFF) == DT_TC_BOOL && r->deriv) {
      if (r->deriv[0] == 0) {
        r->deriv[0] = (DerivWord)((uint32_t)r->value & 7) << 8;
        r->value = (int32_t)((uint32_t)r->value >> 3);
      }
    }
  }
  if (dbgread.bad) {   // the load fails: nothing of the list is kept
    for (auto &r : v) freevar(&r);
    return;
  }
  // Parameters first, by frame offset; the others keep their order.
  std::stable_sort(v.begin(), v.end(), [](const VarRecord &a, const VarRecord &b) {
    bool pa = dt_isparam(a.cls), pb = dt_isparam(b.cls);
    if (pa != pb) return pa;
    return pa && a.value < b.value;
  });
  if (f->params) argtext(f, v);   // not for the file scope
  VarRecord *arr = (VarRecord *)dbgblocks.alloc((n + 1) * sizeof(VarRecord));
  uint32_t nstatics = 0;
  for (auto &r : v) nstatics += r.cls == DT_SC_LOCAL;
  uint32_t head = 0, tail = n - nstatics;
  f->firstlocal = nullptr;
  for (auto &r : v) {
    if (r.cls == DT_SC_LOCAL) {
      arr[tail] = r;
      arr[tail++].owner = f;
      continue;
    }
    VarRecord *d = &arr[head++];
    *d = r;
    if (d->cls == DT_SC_ARGREG22) std::swap(*(uint32_t *)&d->value, d->value2);
    setvarscope(d, f);
    if (!f->firstlocal && (d->cls == 3 || d->cls == 4 || d->cls == 16 || d->cls == 1)) f->firstlocal = d;
  }
  f->vars = arr;
  f->varsend = arr + head;
  if (!f->firstlocal) f->firstlocal = f->varsend;
  f->statics = nstatics ? arr + head : nullptr;
  f->nstatics = (uint16_t)nstatics;
  f->nvars = (uint8_t)(n > 255 ? 255 : n);
  regvarfix(f);
}

// ---------------------------------------------------------------------------
// Functions.

// The line records a function entry is matched with, found through an index
// of the list instead of a walk per function: per file and function name the
// first start record, with the first entry and the first end record from it
// on. The index follows the list: rebuilt when the list was read anew.
struct StartInfo {
  LineRecord *start, *entry, *end;
};
static struct {
  std::unordered_map<std::string, StartInfo> starts;
  std::vector<LineRecord *> strings;   // strlist in its (address) order
  uint32_t epoch;
  LineRecord *head, *strhead;
  bool built;
} lineindex;

static std::string startkey(const char *file, const char *name) {
  std::string key = file;
  key += '\0';
  key += name;
  return key;
}

static void buildlineindex(void) {
  if (lineindex.built && lineindex.epoch == dbgmodel.lineepoch && lineindex.head == dbgmodel.linelist &&
      lineindex.strhead == dbgmodel.strlist)
    return;
  lineindex.starts.clear();
  lineindex.strings.clear();
  size_t n = 0;
  for (LineRecord *r = dbgmodel.linelist; r; r = r->next) n++;
  BulkVector<LineRecord *> recs(n);
  n = 0;
  for (LineRecord *r = dbgmodel.linelist; r; r = r->next) recs[n++] = r;
  // From the end backwards: the next entry and end record at or after each.
  LineRecord *entry = nullptr, *end = nullptr;
  std::vector<StartInfo> found;
  found.reserve(dbgmodel.nstarts);
  for (size_t i = recs.size(); i-- > 0;) {
    LineRecord *r = recs[i];
    if (r->kind == DK_ENTRY) entry = r;
    if (r->kind == DK_ENDFN) end = r;
    if (r->kind == DK_START) found.push_back({r, entry, end});
  }
  // The first start record of a name wins: enter them in list order.
  lineindex.starts.reserve(found.size());
  for (size_t i = found.size(); i-- > 0;)
    lineindex.starts.emplace(startkey(found[i].start->text, found[i].start->fname ? found[i].start->fname : ""),
                             found[i]);
  for (LineRecord *r = dbgmodel.strlist; r; r = r->next) lineindex.strings.push_back(r);
  lineindex.epoch = dbgmodel.lineepoch;
  lineindex.head = dbgmodel.linelist;
  lineindex.strhead = dbgmodel.strlist;
  lineindex.built = true;
}

static const StartInfo *findstart(const char *file, const char *name) {
  buildlineindex();
  auto it = lineindex.starts.find(startkey(file, name));
  return it == lineindex.starts.end() ? nullptr : &it->second;
}

// The .dstring records at addr, in list order.
static std::pair<LineRecord *const *, LineRecord *const *> stringsat(uint32_t addr) {
  buildlineindex();
  auto lo = std::lower_bound(lineindex.strings.begin(), lineindex.strings.end(), addr,
                             [](const LineRecord *r, uint32_t a) { return r->addr < a; });
  auto hi = lo;
  while (hi != lineindex.strings.end() && (*hi)->addr == addr) ++hi;
  return {lineindex.strings.data() + (lo - lineindex.strings.begin()),
          lineindex.strings.data() + (hi - lineindex.strings.begin())};
}

static int badinfo(void) {
  static const char *const texts[] = {"INCONSISTENT DEBUG INFO\n\n", "PROBABLE TARGET MISMATCH\n", nullptr};
  ErrorBox(texts);
  return 0;
}

// The type word below its top level.
static uint32_t droptop(uint32_t type) { return (type & 0xFFu) | ((type & 0xFFFFFF00u) << 2 & 0xFFFFFF00u); }

static int fndesc(uint32_t e, FunctionRecord *f) {
  uint32_t d = getdbgword(e + DT_FN_DERIV);
  if (getdbgword(e + DT_FN_NEXT) == 0) {   // the file scope
    if (dbgread.optrec && d) f->attr = (uint16_t)attrtodebugger(getdbgword(d));
    return 1;
  }
  // The function's own type word has the function level on top, and its
  // derivation data describes the levels below it, the return type, as a
  // variable's data describes its type. Tables written without the function
  // level hold the return type's word alone; a function never returns a
  // function, so a word whose top level is not one is such a return type.
  uint32_t type = getdbgtype(e + DT_FN_TYPE);
  uint32_t ret = type;
  if (dt_levels(type) && dt_step(type, 0) == DT_DERIV_FUNC)
    ret = droptop(type);
  else if (uint32_t own = dt_derive(type, DT_DERIV_FUNC))
    type = own;
  f->type = type;
  uint32_t np = getdbgword(e + DT_FN_NAME);
  uint8_t cls = np ? getdbgbyte(np + (uint32_t)dbgstrlen(np) + 1) : 0;
  if (!typenameof(ret & 0xFF)) return badinfo();
  // The return type is read as a nameless variable of that type: its
  // structure, union or enumeration is the shared TypeDesc of its tag.
  VarRecord r{};
  r.name = emptytext;
  r.type = ret;
  r.deriv = readderiv(d, ret, &r.attr, f->core);
  f->attr = r.attr;
  std::string text = classwords[cls <= DT_SC_LAST ? cls : 0];
  if (!dbgread.bad) text += vardecl(&r);   // "int ", "struct s *", "struct s *(*)()"
  // The storage size of an enumeration ("(char) enum") is no C.
  size_t sized = text.find(") enum");
  if (sized != std::string::npos && text.rfind('(', sized) != std::string::npos)
    text.erase(text.rfind('(', sized), sized + 2 - text.rfind('(', sized));
  if (text.empty() || (text.back() != ' ' && text.back() != '*')) text += " ";
  f->rettype = strdup(text.c_str());
  f->params = emptytext;   // the parameters come with the variables
  return 1;
}

static void fncrossrefs(uint32_t e, FunctionRecord *f) {
  if (!dbgmodel.hasxref || !f->name[0]) return;
  uint32_t block = getdbgword(e + DT_FN_XREF);
  if (!block) return;
  // The block holds the two counts, each word after its list's names: the
  // .dstring records of a list lie at the address of its count.
  const uint32_t offs[2] = {0, 4};
  uint8_t **lists[2] = {&f->xref1, &f->xref2};
  uint32_t *counts[2] = {&f->xrefcount1, &f->xrefcount2};
  for (int k = 0; k < 2; k++) {
    std::string out;
    uint32_t n = 0;
    auto range = stringsat(block + offs[k]);
    for (LineRecord *const *at = range.first; at != range.second; ++at) {
      LineRecord *s = *at;
      size_t len = strlen(s->text);
      if (len < 2 || len > 256) continue;
      // Each entry: the length n, the n characters and a NUL; the longest
      // callee name is the largest n of the callee list.
      out += (char)(len - 1);
      out.append(s->text + 1, len - 1);
      out += '\0';
      if (k == 0 && len - 1 > f->xreflongest) f->xreflongest = (uint32_t)(len - 1);
      n++;
    }
    out += '\0';
    *lists[k] = (uint8_t *)malloc(out.size());
    memcpy(*lists[k], out.data(), out.size());
    *counts[k] = n;
  }
}

static void freefunc(FunctionRecord *f) {
  if (f->vars)   // the array itself is in the program's blocks
    for (VarRecord *v = f->vars; v->name; v++) freevar(v);
  if (f->params != emptytext) free(f->params);
  free(f->rettype);
  free(f->name);
  free(f->xref1);
  free(f->xref2);
  // The records read from the tables lie in the program's blocks; those the
  // load sequence and the call tracking add are heap nodes.
  while (ChronologyBlock *c = f->chrono) {
    f->chrono = c->next;
    if (!dbgblocks.owns(c)) FreeNode(c, nullptr);
  }
  while (f->timing) f->timing = FreeNode(f->timing, *(void **)f->timing);
  if (!dbgblocks.owns(f)) FreeNode(f, nullptr);
}

static void dropfuncs(FunctionRecord *f);

static void freefile(FileRecord *file) {
  while (FunctionRecord *f = file->functions) {
    file->functions = f->next;
    freefunc(f);
  }
  if (file->deftexts)
    for (uint32_t i = 0; i < file->ndefines; i++) free(file->deftexts[i]);
  free(file->deftexts);
  free(file->defrecs);
  free(file->block);
  free(file->name);
  FreeNode(file, nullptr);
}

// Frees a file record that never reached the file chain, with the keys of its
// functions.
static void discardfile(FileRecord *file) {
  for (FunctionRecord *f = file->functions; f; f = f->next) dropfuncs(f);
  freefile(file);
}

static void unlinkfile(FileRecord *file) {
  for (FileRecord **l = &dbgmodel.filechain; *l; l = &(*l)->next)
    if (*l == file) {
      *l = file->next;
      return;
    }
}

static void dropfuncs(FunctionRecord *f) {
  // Forget the keys and nameless links of records about to be freed.
  // One key per record, usually the newest.
  for (FuncKey **k = &dbgmodel.funckeys; *k; k = &(*k)->next)
    if ((*k)->func == f) {
      *k = (*k)->next;   // the key stays in the program's blocks
      break;
    }
  if (f->name && f->name[0]) return;   // only records without a name are on the nameless list
  for (FunctionRecord **n = &dbgmodel.nameless; *n; n = &(*n)->nameless)
    if (*n == f) {
      *n = f->nameless;
      break;
    }
}

static int malformed(const char *name) {
  puterr("Malformed debug information: ", name, nullptr);
  return 0;
}

int loaddebug(LineRecord *dfile) {
  uint32_t a = dfile->addr;
  dbgread.bad = 0;
  dbgread.depth = 0;
  dbgread.fault.clear();
  dbgread.record = nullptr;
  Reading reading("file table", a);
  if (dbgblocks.empty() && loadstate.fd >= 0) {
    // The variables and types of a program take about four times its
    // tables' bytes: one block for most programs. Pages are taken only as
    // they are written.
    fillimage();
    dbgblocks.expect((size_t)dbgimage.have * 4);
  }
  FileRecord *file = (FileRecord *)AllocNode(sizeof(FileRecord), nullptr);
  file->name = getdbgstr(getdbgword(a + DT_FILE_NAME), 1);
  uint8_t kind = nameclass(file->name);
  if (kind < DT_KIND_ASM || kind > DT_KIND_C1) kind = DT_KIND_C;
  file->kind = kind;
  file->core = (uint8_t)kindcore(kind);
  if (file->core) tgtstate.corefeat = 0xFFFFFFEF;
  if (dbgread.bad) {
    freefile(file);
    return malformed(dbgread.fault.c_str());
  }
  if (FileRecord *old = findfile(file->name)) {
    if (old->flags & FF_PLACEHOLDER) {
      unlinkfile(old);
      for (FunctionRecord *f = old->functions; f; f = f->next) dropfuncs(f);
      freefile(old);
    } else {
      file->flags |= FF_DUPLICATE;
      char opt[15];
      GetPrivateProfileString("Options", "NODUPFILES", "NO", opt, sizeof opt, "DUZUZAD.INI");
      if (opt[0] == 'y' || opt[0] == 'Y') {
        freefile(file);
        loadstep(1);
        return 1;
      }
    }
  }
  file->optrec = dbgread.optrec;
  loadfield(LP_FILE, file->name);
  loadstep(1);
  FunctionRecord *last = nullptr, *tail = nullptr;
  // A chain longer than the section could hold is a loop.
  uint32_t limit = loadstate.debugsize / DT_FN_FIRST + 1;
  for (uint32_t e = getdbgword(a + DT_FILE_FUNCS); e && !dbgread.bad; e = getdbgword(e + DT_FN_NEXT)) {
    if (loadstate.cancel) break;
    Reading entry("function entry", e);
    if (limit-- == 0) {
      fault("the chain of function entries loops");
      break;
    }
    FunctionRecord *f = (FunctionRecord *)dbgblocks.alloc(sizeof(FunctionRecord));
    FuncKey *key = (FuncKey *)dbgblocks.alloc(sizeof(FuncKey));
    key->next = dbgmodel.funckeys;
    key->key = e;
    key->func = f;
    dbgmodel.funckeys = key;
    f->file = file;
    f->core = file->core;
    f->on = 1;
    f->spare4 = 0xFFFFFFFF;
    uint32_t np = getdbgword(e + DT_FN_NAME);
    if (np) {
      f->name = getdbgstr(np, 0);
    } else {
      f->name = strdup("");
      f->nameless = dbgmodel.nameless;
      dbgmodel.nameless = f;
    }
    f->chrono = f->chronocur = (ChronologyBlock *)dbgblocks.alloc(sizeof(ChronologyBlock));
    loadfield(LP_FUNCTION, f->name);
    f->firstline = getdbgword(e + DT_FN_FIRST);
    f->lastline = getdbgword(e + DT_FN_LAST);
    const StartInfo *found = findstart(file->name, f->name);
    f->start = found ? found->start : nullptr;
    if (!fndesc(e, f)) {
      dropfuncs(f);
      freefunc(f);
      discardfile(file);
      return 0;
    }
    last = f;
    if (f->name[0] && !f->start) {
      // A named entry without its start record is left out.
      dropfuncs(f);
      freefunc(f);
      last = nullptr;
      continue;
    }
    if (f->start) {
      loadstep(1);
      if (strcmp(f->name, ".") != 0) f->entry = found->entry;
      f->end = found->end;
    }
    uint32_t vars = getdbgword(e + DT_FN_VARS);
    if (vars) {
      uint32_t n = countentries(vars);
      if (dbgread.bad) {
        dropfuncs(f);
        freefunc(f);
        break;
      }
      if (loadstate.fileformat == '2' || loadstate.fileformat == '3') {
        puterr("V3 Format not SUpported ", nullptr);
      } else if (loadstate.fileformat != FMT_OBJECT) {
        puterr("Unknown format for Locals ", nullptr);
      } else {
        readlocals(f, vars, n);
      }
      if (loadstate.fileformat != FMT_OBJECT) {
        dropfuncs(f);
        freefunc(f);
        discardfile(file);
        return 0;
      }
    }
    fncrossrefs(e, f);
    // By start address, after equal ones; without a start record first.
    // Records without one stay at the head and the rest ascend, so a record
    // not below the last one goes at the end: the usual order of the tables.
    FunctionRecord **link = &file->functions;
    if (f->start && tail && tail->start && tail->start->addr <= f->start->addr)
      link = &tail->next;
    else if (f->start)
      while (*link && (!(*link)->start || (*link)->start->addr <= f->start->addr)) link = &(*link)->next;
    f->next = *link;
    *link = f;
    if (!f->next) tail = f;
    // The file scope must stay last: records are placed by start address,
    // and the file scope's start record comes first in its file. Move it.
  }
  if (dbgread.bad) {
    std::string name = file->name;
    discardfile(file);
    return malformed((name + ": " + dbgread.fault).c_str());
  }
  if (last) {
    file->firstline = last->firstline;
    file->lastline = last->lastline;
    // The file-scope record ends the list whatever its start address.
    FunctionRecord **link = &file->functions;
    while (*link && *link != last) link = &(*link)->next;
    if (*link) {
      *link = last->next;
      FunctionRecord **end = &file->functions;
      while (*end) end = &(*end)->next;
      last->next = nullptr;
      *end = last;
    }
  }
  FileRecord **link = &dbgmodel.filechain;
  while (*link && strcmp((*link)->name, file->name) <= 0) link = &(*link)->next;
  file->next = *link;
  *link = file;
  return 1;
}

// ---------------------------------------------------------------------------
// Defines, the whole reading, freeing.

static void attachdefines(const LineRecord *prev, uint32_t upto, bool end) {
  FileRecord *file = findfile(prev->text);
  if (!file) return;
  std::vector<LineRecord *> recs;
  buildlineindex();
  auto from = std::upper_bound(lineindex.strings.begin(), lineindex.strings.end(), prev->addr,
                               [](uint32_t a, const LineRecord *r) { return a < r->addr; });
  for (auto at = from; at != lineindex.strings.end() && (end || (*at)->addr <= upto); ++at)
    if ((*at)->text[0] && (*at)->text[1] == '#') recs.push_back(*at);
  if (recs.empty()) return;
  free(file->defrecs);
  if (file->deftexts)
    for (uint32_t i = 0; i < file->ndefines; i++) free(file->deftexts[i]);
  free(file->deftexts);
  file->ndefines = (uint32_t)recs.size();
  file->defrecs = (LineRecord **)calloc(recs.size(), sizeof(LineRecord *));
  file->deftexts = (char **)calloc(recs.size(), sizeof(char *));
  for (size_t i = 0; i < recs.size(); i++) {
    file->defrecs[i] = recs[i];
    file->deftexts[i] = getdbgstr(recs[i]->addr, 0);
  }
}

void builddefines(void) {
  const LineRecord *prev = nullptr;
  for (LineRecord *r = dbgmodel.linelist; r; r = r->next) {
    if (r->kind != DK_FILE) continue;
    if (prev) attachdefines(prev, r->addr, false);
    prev = r;
  }
  if (prev) attachdefines(prev, 0, true);
}

void showdefines(void) {
  for (FileRecord *f = dbgmodel.filechain; f; f = f->next) {
    if (!f->ndefines) {
      putmsg(" !!NO DEFINES for ", f->name, "\n", nullptr);
      continue;
    }
    putmsg(" DEFINES for ", f->name, "\n", nullptr);
    for (uint32_t i = 0; i < f->ndefines; i++)
      putmsg(" Define Name: ", f->defrecs[i]->text, " is: ", f->deftexts[i], "\n", nullptr);
  }
}

int loaddebuginfo(void) {
  LineRecord *opt = nullptr;
  for (LineRecord *r = dbgmodel.linelist; r; r = r->next) {
    if (r->kind != DK_FILE) continue;
    dbgread.optrec = nullptr;
    for (LineRecord *o = dbgmodel.optlist; o; o = o->next)
      if (strcmp(o->text, r->text) == 0) opt = o, dbgread.optrec = o;
    if (dbgread.optrec) readattrmap(dbgread.optrec->addr);
    int ok = loaddebug(r);
    dbgread.optrec = nullptr;
    if (!ok) {
      freedebug(1);
      return 0;
    }
    if (loadstate.cancel) return 0;
  }
  (void)opt;
  builddefines();
  return 1;
}

void freedebug(int flag) {
  for (int core = 0; core < 2; core++) {
    while (CallFrame *c = dbgmodel.callstack[core]) dbgmodel.callstack[core] = (CallFrame *)FreeNode(c, c->next);
    FreeNode(dbgmodel.lastpopped[core], nullptr);
    dbgmodel.lastpopped[core] = dbgmodel.curframe[core] = nullptr;
  }
  if (!flag) return;
  modellookup.modelfreed();
  while (FileRecord *f = dbgmodel.filechain) {
    dbgmodel.filechain = f->next;
    freefile(f);
  }
  taggedtypes.clear();
  lineindex.starts.clear();
  lineindex.strings.clear();
  lineindex.built = false;
  while (TypeDesc *t = dbgmodel.typelist) {
    dbgmodel.typelist = t->next;
    for (int i = 0; i < t->nmembers; i++) freevar(&t->members[i]);
  }
  dbgmodel.funckeys = nullptr;   // in the program's blocks
  dbgmodel.nameless = nullptr;
  droplines();
  dbgblocks.release();
  free(dbgmodel.srcname);
  dbgmodel.srcname = nullptr;
}
