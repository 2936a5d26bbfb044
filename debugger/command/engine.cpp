// Engine symbols, the counter symbols, engine start-up and the break list.
#include "command/engine.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "command/messages.h"
#include "model/target.h"

EngineState engstate = {nullptr, nullptr, nullptr, 0, 0, 0, 0, simmem.fetchskip, 0, nullptr, nullptr, nullptr, nullptr};

TextLine *newline(TextLine *next, const char *text) {
  size_t len = strlen(text);
  TextLine *l = (TextLine *)AllocNode(offsetof(TextLine, text) + len + 1, next);
  memcpy(l->text, text, len + 1);
  return l;
}

// Lines let go while the interpreter runs a list are kept until no list
// runs: the running cursor may stand on them. A line let go alone keeps its
// link, so a run standing on it goes on with the line that followed.
static int runninglists;
static std::vector<TextLine *> keptlines;

void freelines(TextLine *list) {
  if (!runninglists) {
    while (list) list = (TextLine *)FreeNode(list, list->next);
    return;
  }
  for (; list; list = list->next) keptlines.push_back(list);
}

void freeline(TextLine *line) {
  if (runninglists)
    keptlines.push_back(line);
  else
    FreeNode(line, nullptr);
}

void beginlistrun(void) { runninglists++; }

void endlistrun(void) {
  if (--runninglists) return;
  for (TextLine *l : keptlines) FreeNode(l, nullptr);
  keptlines.clear();
}

// The counter a special name binds, or null for any other name.
static uint32_t **counterslot(const char *name) {
  if (name[0] != '.') return nullptr;
  if (strcmp(name, ".time") == 0) return &tgtstate.time;
  if (strcmp(name, ".xtime") == 0) return &tgtstate.xtime;
  if (strcmp(name, ".nbins") == 0) return &tgtstate.nbins;
  if (strcmp(name, ".btime") == 0) return &tgtstate.btime;
  if (strcmp(name, ".system") == 0) return &tgtstate.system;
  return nullptr;
}

// Links s in after every symbol whose value is not greater and every "."
// symbol met on the way.
static void insertsym(EngineSymbol *s) {
  EngineSymbol **link = &engstate.symlist;
  while (*link && ((*link)->name[0] == '.' || (*link)->value <= s->value)) link = &(*link)->next;
  s->next = *link;
  *link = s;
}

static EngineSymbol **symlink(const char *name) {
  EngineSymbol **link = &engstate.symlist;
  while (*link && strcmp((*link)->name, name) != 0) link = &(*link)->next;
  return link;
}

// A symbol that already exists is updated in place and moved to its new
// place in the value order: extensions and user variables keep pointers to it.
EngineSymbol *defsym(const char *name, uint32_t value) {
  EngineSymbol **link = symlink(name);
  EngineSymbol *s = *link;
  if (s) {
    *link = s->next;
    s->order = nullptr;
    s->section = s->flags = s->kind = 0;
  } else {
    size_t len = strlen(name);
    s = (EngineSymbol *)AllocNode(offsetof(EngineSymbol, name) + len + 1, nullptr);
    memcpy(s->name, name, len + 1);
  }
  s->value = value;
  insertsym(s);
  if (uint32_t **slot = counterslot(name))
    *slot = &s->value;
  else
    setvlebound(name, 1, value);
  return s;
}

// The batch of symbatchdef: symbols of names without a leading "." defined
// while the list held only "." names, in the order of their latest
// definition (a redefined one leaves a null behind), with their places.
static struct {
  bool on;
  std::vector<EngineSymbol *> syms;
  std::unordered_map<std::string_view, size_t> at;
} symbatch;

void symbatchbegin(void) {
  symbatch.on = true;
  for (EngineSymbol *s = engstate.symlist; s && symbatch.on; s = s->next)
    if (s->name[0] != '.') symbatch.on = false;
}

// defsym would have put each of them after every "." name and after the
// symbols of its value or below defined before it: behind the list, in a
// stable order of values.
void symbatchend(void) {
  if (!symbatch.on) return;
  symbatch.on = false;
  std::vector<EngineSymbol *> order;
  order.reserve(symbatch.syms.size());
  for (EngineSymbol *s : symbatch.syms)
    if (s) order.push_back(s);
  std::stable_sort(order.begin(), order.end(),
                   [](const EngineSymbol *a, const EngineSymbol *b) { return a->value < b->value; });
  EngineSymbol **link = &engstate.symlist;
  while (*link) link = &(*link)->next;
  for (EngineSymbol *s : order) {
    *link = s;
    link = &s->next;
  }
  *link = nullptr;
  symbatch.syms.clear();
  symbatch.at.clear();
}

EngineSymbol *symbatchdef(const char *name, uint32_t value) {
  if (symbatch.on && name[0] == '.') symbatchend();   // its place depends on the others
  if (!symbatch.on) return defsym(name, value);
  EngineSymbol *s;
  auto found = symbatch.at.find(std::string_view(name));
  if (found != symbatch.at.end()) {
    s = symbatch.syms[found->second];
    symbatch.syms[found->second] = nullptr;
    s->order = nullptr;
    s->section = s->flags = s->kind = 0;
    found->second = symbatch.syms.size();
  } else {
    size_t len = strlen(name);
    s = (EngineSymbol *)AllocNode(offsetof(EngineSymbol, name) + len + 1, nullptr);
    memcpy(s->name, name, len + 1);
    symbatch.at.emplace(std::string_view(s->name, len), symbatch.syms.size());
  }
  symbatch.syms.push_back(s);
  s->value = value;
  setvlebound(name, 1, value);
  return s;
}

int remsym(const char *name) {
  EngineSymbol **link = symlink(name);
  EngineSymbol *s = *link;
  if (!s) return 0;
  *link = s->next;
  if (uint32_t **slot = counterslot(name)) {
    if (*slot == &s->value) *slot = nullptr;
  } else {
    setvlebound(name, 0, 0);
  }
  FreeNode(s, nullptr);
  return 1;
}

EngineSymbol *rensym(const char *name) { return name ? *symlink(name) : nullptr; }

EngineSymbol *nearsym(uint32_t addr) {
  EngineSymbol *best = nullptr;
  for (EngineSymbol *s = engstate.symlist; s; s = s->next) {
    if (s->name[0] == '.') continue;
    if (s->value > addr) break;
    if (!best || s->value > best->value) best = s;
  }
  return best;
}

void symreset(void) {
  EngineSymbol **link = &engstate.symlist;
  while (*link) {
    EngineSymbol *s = *link;
    if (s->name[0] == '.') {
      link = &s->next;
    } else {
      *link = s->next;
      FreeNode(s, nullptr);
    }
  }
}

void initengine(void) {
  memcacheinit(MEMCACHEDEFAULT);
  memfileopen();
  if (!engstate.ftimeblock) engstate.ftimeblock = newline(nullptr, "{.ftime}");
  defsym(".time", 0);
  defsym(".xtime", 0);
  defsym(".nbins", 0);
  defsym(".merr", 0);
  engstate.runblock = engrunblock;
}

int engineready(void) { return 1; }

void exitengine(void) {
  memcachefree();
  while (EngineSymbol *s = engstate.symlist) {
    engstate.symlist = s->next;
    FreeNode(s, nullptr);
  }
  tgtstate.time = tgtstate.xtime = tgtstate.nbins = tgtstate.btime = tgtstate.system = nullptr;
  engstate.checking = 0;
  freebreaks();
  freelines(engstate.ftimeblock);
  engstate.ftimeblock = nullptr;
  engstate.hitnum = 0;
}

// Unlinks a break; the run pointer steps back when the number was in the run.
static void unlinkbreak(EngineBreak **link, EngineBreak *prev) {
  EngineBreak *b = *link;
  if (engstate.brkrun && b->number <= engstate.brkrun->number) engstate.brkrun = prev;
  *link = b->next;
  freelines(b->block);
  FreeNode(b, nullptr);
}

static void purgebreaks(void) {
  EngineBreak **link = &engstate.brklist, *prev = nullptr;
  while (*link) {
    if ((*link)->flags & BRK_REMOVED) {
      unlinkbreak(link, prev);
    } else {
      prev = *link;
      link = &prev->next;
    }
  }
  watchchanged();
}

EngineBreak *addbreak(unsigned flags, uint32_t low, uint32_t high, TextLine *block) {
  EngineBreak *after = engstate.brkrun;
  EngineBreak **link = after ? &after->next : &engstate.brklist;
  EngineBreak *b = (EngineBreak *)AllocNode(sizeof(EngineBreak), *link);
  *link = b;
  b->flags = (uint16_t)flags;
  b->number = after ? after->number + 1 : 1;
  b->low = low;
  b->high = high;
  b->block = block;
  engstate.brkrun = b;
  while (b->next && b->next->number == b->number + 1) engstate.brkrun = b = b->next;
  watchchanged();
  return *link;
}

void rembreak(int number) {
  EngineBreak **link = &engstate.brklist, *prev = nullptr;
  while (*link && (*link)->number != number) {
    prev = *link;
    link = &prev->next;
  }
  if (!*link) return;
  if (engstate.checking)
    (*link)->flags |= BRK_REMOVED;
  else
    unlinkbreak(link, prev);
  watchchanged();
}

void freebreaks(void) {
  if (engstate.checking) {
    for (EngineBreak *b = engstate.brklist; b; b = b->next) b->flags |= BRK_REMOVED;
    return;
  }
  while (EngineBreak *b = engstate.brklist) {
    engstate.brklist = b->next;
    freelines(b->block);
    FreeNode(b, nullptr);
  }
  engstate.brkrun = nullptr;
  watchchanged();
}

int brkcheck(uint32_t addr, int kind) {
  if (engstate.hitnum || engstate.checking) return engstate.hitnum;
  bool timeup = tgtstate.btime && tgtstate.time && *tgtstate.time >= *tgtstate.btime;
  if (!timeup && !engstate.brklist) return 0;   // the usual case, before every instruction
  const char *cursor = engstate.cursor;
  TextLine *curline = engstate.curline;
  engstate.checking = 1;
  EngineBreak timebreak = {engstate.brklist, BRK_ANY, -1, 0, 0, engstate.ftime ? engstate.ftimeblock : nullptr};
  EngineBreak *node = timeup ? &timebreak : engstate.brklist;
  EngineBreak *hit = nullptr;
  for (; node; node = node->next) {
    if (!(kind & node->flags) || (node->flags & BRK_REMOVED)) continue;
    if (!(node->flags & BRK_ANY) && (addr < node->low || addr > node->high)) continue;
    defsym(".abrk", addr);
    defsym(".nbrk", (uint32_t)(int32_t)node->number);
    defsym(".tbrk", (uint32_t)(kind & 3));
    if (node->block && engstate.checkon && engstate.runblock) {
      engstate.checkon = 0;
      watchchanged();
      int ran = engstate.runblock(node);
      engstate.checkon = 1;
      watchchanged();
      if (!ran) continue;
    }
    hit = node;
    break;
  }
  engstate.cursor = cursor;
  engstate.curline = curline;
  engstate.checking = 0;
  if (hit) {
    engstate.hitaddr = addr;
    engstate.hitnum = hit->number;
  }
  purgebreaks();
  return engstate.hitnum;
}

int resetopts(const char **cursor) {
  static const char letters[] = "msrbfx";
  const char *p = *cursor;
  int mask = 0;
  for (const char *l; *p && (l = strchr(letters, *p)) != nullptr; p++) mask |= 1 << (l - letters);
  *cursor = p;
  while (*p == ' ' || *p == '\t') p++;
  if (*p && *p != ';' && *p != ',' && *p != '}') {
    engerror(MSG_UNKNOWN_COMMAND);
    return -1;
  }
  return mask ? mask : 31;
}

// The actions that exist so far: memory and its section symbols, symbols,
// registers and breaks.
void engreset(int mask) {
  if (mask & RST_MEM) {
    memreset();
    static const char *const sections[] = {".text", ".tsize", ".data", ".dsize", ".bss", ".bsize"};
    for (const char *name : sections) remsym(name);
  }
  if (mask & RST_SYMS) symreset();
  if (mask & RST_REGS) resetregs();
  if (mask & RST_BRKS) {
    freebreaks();
    remsym(".abrk");
    remsym(".nbrk");
  }
}
