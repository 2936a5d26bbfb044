// The event list: numbering, creation, matching, the event check, listing,
// saving and removal.
#include "command/events.h"

#include <algorithm>
#include <cstdlib>
#include <deque>
#include <cstring>
#include <string>
#include <unordered_map>
#include <vector>

#include "command/dispatch.h"
#include "command/engine.h"
#include "command/messages.h"
#include "command/notify.h"
#include "command/runstate.h"
#include "model/callbacks.h"
#include "model/callstack.h"
#include "model/program.h"
#include "model/scopes.h"
#include "model/target.h"
#include "model/valfmt.h"
#include "formats/objfmt.h"

EventState evstate;

// The shared action text of events without one.
static char noaction[] = "";

int GetLastBkptNum(void) { return evstate.lastbkptnum; }

static std::string hex(uint32_t v) {
  char buf[16];
  snprintf(buf, sizeof buf, "0x%x", v);
  return buf;
}

static const char *accessword(int kind) {
  return kind == 'W' ? " (write) " : kind == 'R' ? " (read) " : " (access) ";
}

// The location text of the listing line; the absolute form for 'a' and 's'
// when abs is set (the fired-event message).
static std::string loctext(const EventRecord *ev, bool abs) {
  std::string s;
  if (ev->cls == 'D') return " " + std::string(nodetext((ValueNode *)ev->object)) + accessword(ev->kind);
  switch (ev->kind) {
    case 't': {
      s = " " + std::string(((FileRecord *)ev->object)->name);
      if (ev->func) s += " " + std::string(ev->func->name) + "()";
      if (!ev->first) return s + ":anyline";
      s += ":" + std::to_string(ev->first);
      if (ev->last != ev->first) s += ":" + std::to_string(ev->last);
      return s;
    }
    case 'l':
      return " " + std::string(nodetext((ValueNode *)ev->object)) + " (" + hex(nodeaddr((ValueNode *)ev->object)) + ")";
    case 's':
      if (!abs) return " at: " + std::string((char *)ev->object) + " (" + hex(ev->address) + ")";
      [[fallthrough]];
    case 'a':
      return std::string(" at absolute address: ") + hexstr(ev->address);
    default:
      return std::string(nodetext((ValueNode *)ev->object)) + " ";
  }
}

void putevent(const EventRecord *ev) {
  std::string s = loctext(ev, false);
  s += "  {";
  s += ev->action;
  s += "} ";
  s += ev->user ? "(user)" : "(internal)";
  s += " (count = " + std::to_string(ev->count) + ", left = " + std::to_string(ev->left) + ") ";
  s += ev->enabled ? "(on)\n" : "(off)\n";
  putmsg(s.c_str(), nullptr);
}

// ---------------------------------------------------------------------------
// The list.

// Inserts a zeroed record at the first free number. The search starts after
// the run of numbers without a gap, so that adding many events stays linear.
static EventRecord *newevent(int kind, int count, int user, int watch, int enabled) {
  EventRecord *run = evstate.numbered;
  EventRecord **link = run ? &run->next : &evstate.eventlist;
  int32_t n = run ? run->number + 1 : 1;
  while (*link && (*link)->number == n) {
    link = &(*link)->next;
    n++;
  }
  EventRecord *ev = (EventRecord *)AllocNode(sizeof(EventRecord), *link);
  *link = ev;
  evstate.numbered = ev;
  ev->number = n;
  ev->kind = (uint8_t)kind;
  ev->cls = 'C';
  ev->count = ev->left = count > 0 ? (uint32_t)count : 1;
  ev->user = user ? 1 : 0;
  if (!user) evstate.internals++;
  ev->watch = watch ? 1 : 0;
  ev->enabled = enabled ? 1 : 0;
  ev->action = noaction;
  ev->confined = cmdstate.confined ? 1 : 0;
  evstate.lastbkptnum = n;
  return ev;
}

// The action block at text (blanks skipped): without its braces, or the shared
// empty text for none or "{}".
static char *takeaction(const char **text) {
  const char *p = *text;
  while (*p == ' ' || *p == '\t') p++;
  if (*p != '{') return nullptr;
  char *block = getcmdblock(&p);
  *text = p;
  size_t len = strlen(block);
  if (len >= 2 && block[len - 1] == '}') block[len - 1] = 0;
  memmove(block, block + 1, strlen(block + 1) + 1);
  if (!*block) {
    free(block);
    return noaction;
  }
  return block;
}

static void freeaction(EventRecord *ev) {
  if (ev->action != noaction) free(ev->action);
  ev->action = noaction;
}

static void freeobject(EventRecord *ev) {
  if (ev->cls == 'D' || ev->kind == 'd' || ev->kind == 'l')
    nodefree((ValueNode *)ev->object);
  else if (ev->kind == 's')
    free(ev->object);
  ev->object = nullptr;
  free(ev->copy);
  ev->copy = nullptr;
}

static EventRecord *findnumber(int number) {
  for (EventRecord *ev = evstate.eventlist; ev; ev = ev->next)
    if (ev->number == number) return ev;
  return nullptr;
}

// The absolute and symbol events by location ('a' and the address, 's' and
// the name), so that a new event finds an old one at its place without a walk
// of the list. Each key holds the first such event in the list and how many
// share the key (several only while a reload re-creates events).
struct PlaceEntry {
  EventRecord *first;
  int count;
};
static std::unordered_map<std::string, PlaceEntry> places;

static bool hasplace(const EventRecord *ev) { return ev->cls == 'C' && (ev->kind == 'a' || ev->kind == 's'); }

static std::string placekey(int kind, uint32_t addr, const char *name) {
  if (kind == 's') return std::string("s") + name;
  return std::string("a") + std::string((const char *)&addr, sizeof addr);
}

static std::string placekey(const EventRecord *ev) { return placekey(ev->kind, ev->address, (const char *)ev->object); }

static EventRecord *findplace(int kind, uint32_t addr, const char *name) {
  auto it = places.find(placekey(kind, addr, name));
  return it == places.end() ? nullptr : it->second.first;
}

// Called once the record's location is set; the record is in the list.
static void addplace(EventRecord *ev) {
  PlaceEntry &e = places[placekey(ev)];
  if (!e.count++ || e.first->number > ev->number) e.first = ev;
}

static void dropplace(EventRecord *ev) {
  auto it = places.find(placekey(ev));
  if (it == places.end()) return;
  if (--it->second.count == 0) {
    places.erase(it);
    return;
  }
  if (it->second.first != ev) return;
  // The next one in list order takes its place.
  for (EventRecord *o = ev->next; o; o = o->next)
    if (o->kind == ev->kind && hasplace(o) && placekey(o) == it->first) {
      it->second.first = o;
      return;
    }
}

// The data events hit by the accesses since the last report, the first one
// (evstate.dataevhit) not among them; cleared with it.
static std::vector<EventRecord *> moredatahits;

static void cleardatahits(void) {
  evstate.dataevhit = nullptr;
  moredatahits.clear();
}

static void unlink(EventRecord *ev) {
  EventRecord **link = &evstate.eventlist, *prev = nullptr;
  while (*link != ev) {
    prev = *link;
    link = &prev->next;
  }
  *link = ev->next;
  // The list is sorted by number: a record of the gapless run leaves the run
  // ending at the one before it.
  if (evstate.numbered && ev->number <= evstate.numbered->number) evstate.numbered = prev;
  if (hasplace(ev)) dropplace(ev);
  if (!ev->user) evstate.internals--;
  cleardatahits();
  uinotify.eventchanged(ev);
  freeobject(ev);
  freeaction(ev);
  FreeNode(ev, nullptr);
}

int rmevent(int number, int report) {
  if (number == -1) {
    if (!evstate.eventlist) {
      if (report) puterr(GetErrorText(MSG_NO_BREAKPOINT), "\n", nullptr);
      return 0;
    }
    while (evstate.eventlist) unlink(evstate.eventlist);
    return 1;
  }
  EventRecord *ev = findnumber(number);
  if (!ev) {
    puterr(GetErrorText(MSG_BREAKPOINT_NOT_FOUND), "\n", nullptr);
    return 0;
  }
  unlink(ev);
  return 1;
}

void freeevents(void) {
  while (evstate.eventlist) unlink(evstate.eventlist);
  evstate = EventState{};
  places.clear();
}

void purgeinternal(void) {
  EventRecord **link = &evstate.eventlist;
  bool any = false;
  while (*link && evstate.internals) {
    if ((*link)->user) {
      link = &(*link)->next;
      continue;
    }
    unlink(*link);
    any = true;
  }
  if (any) evstate.changed = 255;
}

int setenable(int letter, int number) {
  int on = letter == 'a';
  bool found = false;
  for (EventRecord *ev = evstate.eventlist; ev; ev = ev->next) {
    if (number == -1 ? !ev->user : ev->number != number) continue;
    found = true;
    ev->enabled = (uint8_t)on;
    uinotify.eventchanged(ev);
  }
  if (!found && number != -1) {
    puterr(GetErrorText(MSG_BREAKPOINT_NOT_FOUND), "\n", nullptr);
    return 0;
  }
  return 1;
}

void listevents(int watch) {
  if (!evstate.eventlist) {
    puterr(GetErrorText(MSG_NO_BREAKPOINT), "\n", nullptr);
    return;
  }
  for (EventRecord *ev = evstate.eventlist; ev; ev = ev->next) {
    if (ev->watch != watch) continue;
    putmsg("(", std::to_string(ev->number).c_str(), ")   ", nullptr);
    putevent(ev);
  }
}

// The location of a saved or kept event: what parseloc reads back. A code
// event for any line ends in ':' when saved and has no line when kept.
std::string eventlocation(const EventRecord *ev, bool saved) {
  if (ev->cls == 'D') return nodetext((ValueNode *)ev->object);
  switch (ev->kind) {
    case 't': {
      std::string s = ev->func ? std::string(ev->func->name) + "()" : std::string(((FileRecord *)ev->object)->name);
      if (!ev->first) return saved ? s + ":" : s;
      s += ":" + std::to_string(ev->first);
      if (ev->last != ev->first) s += ":" + std::to_string(ev->last);
      return s;
    }
    case 'a':
      return "@" + hex(ev->address);
    case 's':
      return (char *)ev->object;
    default:
      return nodetext((ValueNode *)ev->object);
  }
}

// Written so that reading the line back makes the same event: a disabled
// event gets /i and a data event its access kind.
std::string eventcommand(const EventRecord *ev) {
  std::string s = ev->cls == 'D' ? "d" : "";
  s += ev->watch ? "watch " : "break ";
  if (!ev->enabled) s += "/i ";
  if (ev->cls == 'D' && ev->kind != 'A') s += std::string("/T:") + (char)ev->kind + " ";
  if (ev->count > 1) s += "/C:" + std::to_string(ev->count) + " ";
  s += eventlocation(ev, true);
  if (*ev->action) s += std::string(" {") + ev->action + "}";
  return s;
}

void saveevents(FILE *file) {
  for (EventRecord *ev = evstate.eventlist; ev; ev = ev->next) {
    if (!ev->user) continue;
    fputs((eventcommand(ev) + "\n").c_str(), file);
  }
}

// ---------------------------------------------------------------------------
// Creation.

// An existing event of the same kind and location takes the new count and
// action; its flags stay.
static const char *updateevent(EventRecord *ev, const char *text, int count) {
  if (count > 0) ev->count = ev->left = (uint32_t)count;
  if (char *action = takeaction(&text)) {
    freeaction(ev);
    ev->action = action;
    ev->confined = cmdstate.confined ? 1 : 0;
  }
  putevent(ev);
  uinotify.eventchanged(ev);
  evstate.changed = 255;
  return text;
}

// The common end of a new event: its action, the announcement and the marks.
static const char *finishevent(EventRecord *ev, const char *text) {
  if (char *action = takeaction(&text)) ev->action = action;
  // Every change reaches the views: the events browser lists every kind.
  if (evstate.remaking) {
    uinotify.eventchanged(ev);
    return text;
  }
  evstate.changed = 255;
  if (!ev->user) return text;
  if (ev->kind == 'd' || ev->kind == 'l') {
    putevent(ev);
    uinotify.eventchanged(ev);
    return text;
  }
  if (!cmdstate.quietmode) {
    putmsg("(", std::to_string(ev->number).c_str(), ")  ", nullptr);
    putevent(ev);
  }
  uinotify.eventchanged(ev);
  return text;
}

EventRecord *findabsevent(uint32_t addr) { return findplace('a', addr, nullptr); }

EventRecord *findsymevent(const char *name) { return findplace('s', 0, name); }

EventRecord *findvalueevent(const char *text) {
  for (EventRecord *ev = evstate.eventlist; ev; ev = ev->next)
    if (ev->kind == 'd' && !strcmp(nodetext((ValueNode *)ev->object), text)) return ev;
  return nullptr;
}

EventRecord *findlabelevent(uint32_t value) {
  for (EventRecord *ev = evstate.eventlist; ev; ev = ev->next)
    if (ev->kind == 'l' && nodeaddr((ValueNode *)ev->object) == value) return ev;
  return nullptr;
}

const char *setabsevent(const char *text, uint32_t addr, int count, int user, int watch, int enabled) {
  if (EventRecord *ev = evstate.remaking || evstate.runtarget ? nullptr : findabsevent(addr)) return updateevent(ev, text, count);
  EventRecord *ev = newevent('a', count, user, watch, enabled);
  ev->address = addr;
  addplace(ev);
  return finishevent(ev, text);
}

const char *setsymevent(const char *text, const char *name, int count, int user, int watch, int enabled) {
  if (EventRecord *ev = evstate.remaking ? nullptr : findsymevent(name)) return updateevent(ev, text, count);
  EngineSymbol *sym = rensym(name);
  if (!sym && evstate.remaking) return text;
  EventRecord *ev = newevent('s', count, user, watch, enabled);
  ev->address = sym ? sym->value : 0;
  ev->object = strdup(name);
  addplace(ev);
  return finishevent(ev, text);
}

const char *setvalueevent(const char *text, ValueNode *node, int count, int user, int watch, int enabled) {
  if (EventRecord *ev = evstate.remaking ? nullptr : findvalueevent(nodetext(node))) {
    nodefree(node);
    return updateevent(ev, text, count);
  }
  EventRecord *ev = newevent('d', count, user, watch, enabled);
  ev->object = node;
  uint32_t size = nodeseensize(node);
  ev->copy = (uint8_t *)calloc(size ? size : 1, 1);
  nodeseen(node, ev->copy);
  return finishevent(ev, text);
}

const char *setlabelevent(const char *text, ValueNode *node, int count, int user, int watch, int enabled) {
  if (EventRecord *ev = evstate.remaking || evstate.runtarget ? nullptr : findlabelevent(nodeaddr(node))) {
    nodefree(node);
    return updateevent(ev, text, count);
  }
  EventRecord *ev = newevent('l', count, user, watch, enabled);
  ev->object = node;
  return finishevent(ev, text);
}

const char *setdataevent(const char *text, ValueNode *node, int count, int access, int watch, int enabled) {
  EventRecord *ev = newevent(access, count, 1, watch, enabled);
  ev->cls = 'D';
  ev->object = node;
  return finishevent(ev, text);
}

// The code location of a 't' event, validated: file, function, first and
// last line. Reports its errors unless quiet; answers false on failure.
struct CodeLoc {
  FileRecord *file;
  FunctionRecord *func;
  uint32_t first, last;
  bool lastgiven;
};

static bool codeloc(const LocSpec *loc, int wholefunc, int watch, bool quiet, const char *what, CodeLoc *out) {
  *out = {};
  std::string line = std::to_string(loc->number);
  if (loc->file) {
    out->file = findfile(loc->file);
    if (!out->file) {
      evstate.eventerror = 75;
      if (!quiet) puterr(loc->file, ": ", GetErrorText(MSG_FILE_NOT_FOUND), "\n", nullptr);
      return false;
    }
    if (!loc->number) {
      out->first = out->file->firstline;
      out->last = out->file->lastline;
      out->lastgiven = true;
    }
  } else if (loc->func) {
    out->func = findfunc(loc->func, nullptr);
    if (!out->func) {
      evstate.eventerror = 76;
      if (!quiet) puterr(loc->func, "(): ", GetErrorText(MSG_FUNCTION_NOT_FOUND), "\n", nullptr);
      return false;
    }
    if (!loc->number) {
      out->first = out->func->firstline;
      out->last = wholefunc ? out->func->lastline : out->func->firstline;
      out->lastgiven = true;
    }
  }
  if (loc->number) {
    out->first = loc->number;
    out->last = loc->number2 ? loc->number2 : loc->number;
    out->lastgiven = loc->number2 != 0;
    if (out->func && (out->first < out->func->firstline || out->first > out->func->lastline ||
                      out->last < out->func->firstline || out->last > out->func->lastline)) {
      evstate.eventerror = 77;
      uint32_t bad = out->first < out->func->firstline || out->first > out->func->lastline ? out->first : out->last;
      if (!quiet) puterr(loc->func, "():", std::to_string(bad).c_str(), ": ", GetErrorText(MSG_LINE_NOT_FOUND), "\n", nullptr);
      return false;
    }
  }
  if (!out->file) out->file = out->func ? out->func->file : nullptr;
  if (!out->file) {
    CallFrame *f = dbgmodel.curframe[0];
    if (f && f->func) out->file = f->func->file;
  }
  if (!out->file) {
    if (!quiet) puterr("Missing File/function specification for ", what ? what : watch ? "WatchPoint\n" : "Breakpoint\n",
                       nullptr);
    return false;
  }
  FileRecord *file = out->file;
  for (uint32_t l : {out->first, out->last}) {
    if (l && (l < file->firstline || l > file->lastline)) {
      evstate.eventerror = 77;
      if (!quiet) puterr(file->name, ":", std::to_string(l).c_str(), ": ", GetErrorText(MSG_LINE_NOT_FOUND), "\n", nullptr);
      return false;
    }
  }
  return true;
}

// Whether the file has code at the first line, or in (first, last].
static bool hascode(const CodeLoc *c) {
  if (!c->first) return true;
  LineRecord *r = dbgmodel.linelist;
  FunctionRecord *fn = c->file->functions;
  if (fn && fn->start && strcmp(fn->name, ".") != 0) r = fn->start;
  for (; r; r = r->next) {
    if (r->kind != DK_LINE && r->kind != DK_START && r->kind != DK_ENDFN) continue;
    if (strcmp(r->text, c->file->name) != 0) continue;
    if (r->line1 == c->first) return true;
    if (c->lastgiven && r->line1 > c->first && r->line1 <= c->last) return true;
  }
  return false;
}

static EventRecord *findcodeevent(const CodeLoc *c) {
  for (EventRecord *ev = evstate.eventlist; ev; ev = ev->next)
    if (ev->kind == 't' && ev->first == c->first && ev->object == c->file && ev->func == c->func) return ev;
  return nullptr;
}

// Makes the 't' event of a validated location; with quiet set the code check
// fails silently and no existing event is updated (a reload).
static const char *makecodeevent(const char *text, const LocSpec *loc, const CodeLoc &c, int count, int user,
                                 int watch, int enabled, bool quiet) {
  if (!quiet && !evstate.runtarget)
    if (EventRecord *ev = findcodeevent(&c)) return updateevent(ev, text, count);
  if (!hascode(&c)) {
    evstate.eventerror = 85;
    if (!quiet)
      puterr(c.file->name, ":", std::to_string(loc->number ? loc->number : c.first).c_str(), ": ",
             GetErrorText(MSG_NO_CODE_THERE), "\n", nullptr);
    return cmdend(text);
  }
  EventRecord *ev = newevent('t', count, user, watch, enabled);
  ev->first = c.first;
  ev->last = c.last;
  ev->func = c.func;
  ev->object = c.file;
  return finishevent(ev, text);
}

const char *setcodeevent(const char *text, const LocSpec *loc, int count, int user, int watch, int enabled,
                         int wholefunc) {
  evstate.eventerror = 0;
  CodeLoc c;
  bool quiet = evstate.remaking != 0;
  if (!codeloc(loc, wholefunc, watch, quiet, nullptr, &c)) return cmdend(text);
  return makecodeevent(text, loc, c, count, user, watch, enabled, quiet);
}

int delcodeevents(const LocSpec *loc) {
  CodeLoc c;
  evstate.eventerror = 0;
  if (!codeloc(loc, 1, 0, false, "Event \n", &c)) return -1;
  int any = 0;
  for (EventRecord **link = &evstate.eventlist; *link;) {
    EventRecord *ev = *link;
    bool same = ev->kind == 't' && ev->object == c.file && ev->func == c.func;
    if (same && (ev->first == c.first || !loc->number)) {
      unlink(ev);
      any = 1;
    } else {
      link = &ev->next;
    }
  }
  return any;
}

// Removes every event that matches; answers whether there was one.
template <typename F>
static int delwhere(F match) {
  int any = 0;
  for (EventRecord **link = &evstate.eventlist; *link;) {
    if (match(*link)) {
      unlink(*link);
      any = 1;
    } else {
      link = &(*link)->next;
    }
  }
  return any;
}

int delabsevents(uint32_t addr) {
  return delwhere([addr](EventRecord *ev) { return ev->kind == 'a' && ev->address == addr; });
}
int delsymevents(const char *name) {
  return delwhere([name](EventRecord *ev) { return ev->kind == 's' && !strcmp((char *)ev->object, name); });
}
int delvalueevents(const char *text) {
  return delwhere(
      [text](EventRecord *ev) { return ev->kind == 'd' && !strcmp(nodetext((ValueNode *)ev->object), text); });
}
int dellabelevents(uint32_t value) {
  return delwhere(
      [value](EventRecord *ev) { return ev->kind == 'l' && nodeaddr((ValueNode *)ev->object) == value; });
}

// ---------------------------------------------------------------------------
// The event check.

// The program counter of the frame's core: core 1 when the frame is the
// current frame of core 1 and not that of core 0.
static int framecore(const CallFrame *frame) {
  return frame && frame == dbgmodel.curframe[1] && frame != dbgmodel.curframe[0] ? 1 : 0;
}

static bool pcmatches(uint32_t addr, const CallFrame *frame, const LineRecord *line) {
  if (!frame && !line) return addr == corepc(0) || addr == corepc(1);
  return addr == corepc(framecore(frame));
}

// valuesonly: the value events alone (checkvalueevents).
static bool matches(EventRecord *ev, CallFrame *frame, LineRecord *line, bool valuesonly) {
  if (!ev->enabled || ev->cls != 'C' || (valuesonly && ev->kind != 'd')) return false;
  switch (ev->kind) {
    case 'a':
    case 's':
      return pcmatches(ev->address, frame, line);
    case 'l': {
      uint32_t addr = nodeaddr((ValueNode *)ev->object);
      if (!pcmatches(addr, frame, line)) return false;
      // A function start sharing its address with a line: the event waits
      // for the line record.
      if (line && line->kind == DK_START)
        for (LineRecord *r = line->next; r && r->addr == line->addr; r = r->next)
          if (r->kind == DK_LINE) return false;
      return true;
    }
    case 'd': {
      if (!frame) return false;
      ValueNode *node = (ValueNode *)ev->object;
      uint32_t size = nodeseensize(node);
      std::string now(size, '\0');
      nodeseen(node, now.data());
      if (!memcmp(now.data(), ev->copy, size)) return false;
      memcpy(ev->copy, now.data(), size);
      return true;
    }
    case 't': {
      if (!frame || !line) return false;
      uint32_t l = line->kind == DK_ENTRY ? frame->curline : line->line1;
      if (ev->first && (l < ev->first || l > ev->last)) return false;
      if (ev->object && strcmp(((FileRecord *)ev->object)->name, line->text) != 0) return false;
      if (ev->func && ev->func != line->func) return false;
      frame->curline = line->line1;
      frame->curcol = line->col1;
      frame->endline = line->line2;
      frame->endcol = line->col2;
      return true;
    }
  }
  return false;
}

// Runs an event's action block; the dispatcher keeps internal events while
// it runs.
static void runaction(const EventRecord *ev) {
  int savedaction = cmdstate.inaction, savedpurge = cmdstate.purgeinternal;
  cmdstate.inaction = 1;
  cmdstate.cmdcount = 0;
  cmdstate.purgeinternal = 0;
  std::string block = ev->action;   // the block may delete its own event
  // An action that a session file brought runs only confined commands,
  // whatever way around the check at load it came.
  ConfinedScope scope(ev->confined);
  doblock(block.c_str(), (int)ev->user);
  cmdstate.purgeinternal = savedpurge;
  if (cmdstate.cmdcount == 0) cmdstate.norefresh = 0;
  cmdstate.inaction = savedaction;
}

// A copy answers for an event that its own action removed, or an internal
// one once it fired; one per event a check reports.
static std::deque<EventRecord> gonecopies;

static EventRecord *gonecopy(const EventRecord &was) {
  EventRecord e = was;
  e.next = nullptr;
  e.action = noaction;
  e.object = nullptr;
  e.copy = nullptr;
  gonecopies.push_back(e);
  return &gonecopies.back();
}

// Whether the action of an event just fired issued a run command: the run
// goes on for that event alone.
static bool actiongoes;

// Runs an event's action, noting whether it issued a run command.
static void runactionof(const EventRecord *ev) {
  int inrun = runstate.inrun;
  runaction(ev);
  actiongoes = runstate.inrun > inrun;
}

// Reports the data event ev hit; answers it or, when its action removed it,
// null.
static EventRecord *reportdatahit(EventRecord *ev) {
  std::string s = ev->watch ? "***** watchpoint:" : "***** breakpoint:";
  s += " ";
  s += nodetext((ValueNode *)ev->object);
  s += accessword(ev->kind);
  s += "\n";
  putmsg(s.c_str(), nullptr);
  int number = ev->number;
  actiongoes = false;
  if (*ev->action) runactionof(ev);
  return findnumber(number);
}

// Fires the code or value event ev whose count is up: its message (while a
// run or step is under way), action, counts and callbacks. Answers the
// event, or its copy when it went.
static EventRecord *fire(EventRecord *ev, LineRecord *line, bool running) {
  if (running) {
    if (ev->kind == 'd') {
      std::string s = nodetext((ValueNode *)ev->object);
      s += " modified";
      if (line) {
        s += " ";
        s += line->func && line->func->name ? line->func->name : "";
        s += "():" + std::to_string(line->line1);
      } else {
        s += "????";
      }
      s += "\n";
      putmsg(s.c_str(), nullptr);
    } else if (ev->user && !ev->watch) {
      putmsg("***** breakpoint", loctext(ev, ev->kind != 'l' && ev->kind != 't').c_str(), "\n", nullptr);
    }
  }
  int number = ev->number;
  EventRecord was = *ev;
  actiongoes = false;
  if (*ev->action) runactionof(ev);
  ev = findnumber(number);
  if (ev) {
    if (ev->watch) ev->hits++;
    ev->left = ev->count;
  }
  CallEventFunctions(number);
  uinotify.eventhit(number);
  if (!ev) return gonecopy(was);
  if (!ev->user) {
    EventRecord *copy = gonecopy(*ev);
    rmevent(number, 1);
    return copy;
  }
  return ev;
}

// Every event whose condition holds is reported, in the order of the list
// (data hits first): one firing never hides another at the same place. The
// answer is the first that stops the run, else the first that fired.
static EventRecord *check(CallFrame *frame, LineRecord *line, bool valuesonly) {
  uinotify.aggregatesexpire();
  bool query = !frame && !line;
  if (!query && !valuesonly) evstate.checks++;
  // The events whose count is up here, by number: an action may remove or
  // add events while they are reported.
  static std::vector<int32_t> due;
  due.clear();
  for (EventRecord *ev = evstate.eventlist; ev; ev = ev->next) {
    if (!matches(ev, frame, line, valuesonly)) continue;
    // A line is reached once per pass: its next record in the same frame,
    // with no other line between, is no new arrival (a loop's next lap
    // leaves the line first and is one).
    if (ev->kind == 't' && line && evstate.heldline && evstate.heldline->addr == line->addr) continue;
    // A code place matches once per arrival: a turn that ran nothing stands
    // where the last check found the PC (a step or finish from a breakpoint
    // would stop at it again, and a count would go down twice). A line
    // event matches again there only on another line (a function's first
    // line after its header).
    if (ev->cls == 'C' && ev->kind != 'd' && !query) {
      uint32_t at = line ? line->line1 : 0;
      bool seen = evstate.stayed && ev->matched == evstate.checks - 1 && (ev->kind != 't' || ev->matchedline == at);
      ev->matched = evstate.checks;
      ev->matchedline = at;
      if (seen) continue;
    }
    if (ev->left) {
      uint32_t was = ev->left--;
      if (was != 1) continue;
    }
    due.push_back(ev->number);
  }
  EventRecord *hit = valuesonly ? nullptr : evstate.dataevhit;
  if (query) {
    // Only looks: the check at the end of the turn reports.
    if (hit) return hit;
    for (int32_t n : due)
      if (EventRecord *ev = findnumber(n))
        if (ev->kind == 'a' || ev->kind == 'l' || ev->kind == 's') return ev;
    return nullptr;
  }
  gonecopies.clear();
  // An action's run command goes on for its own event alone: the others
  // that hold here are still reported, and one without it still stops.
  const int inrun = runstate.inrun;
  EventRecord *stop = nullptr, *first = nullptr;
  auto take = [&](EventRecord *ev) {
    if (!ev) return;
    if (!first) first = ev;
    if (!stop && !ev->watch && !actiongoes) stop = ev;
  };
  if (hit) {
    // Reported once: the next check looks for new accesses.
    std::vector<EventRecord *> hits{hit};
    hits.insert(hits.end(), moredatahits.begin(), moredatahits.end());
    std::vector<int32_t> numbers;
    for (EventRecord *h : hits) numbers.push_back(h->number);
    cleardatahits();
    for (int32_t n : numbers)
      if (EventRecord *ev = findnumber(n)) take(reportdatahit(ev));
  }
  for (int32_t n : due)
    if (EventRecord *ev = findnumber(n)) take(fire(ev, line, inrun == 1));
  if (stop && runstate.inrun > inrun) runstate.inrun = inrun;
  return stop ? stop : first;
}

EventRecord *checkevents(CallFrame *frame, LineRecord *line) { return check(frame, line, false); }

EventRecord *checkvalueevents(CallFrame *frame) { return check(frame, nullptr, true); }

// The data-event match of executed accesses (installed as the callback
// registries' matcher): every enabled data event whose object the access
// reaches, also one that begins before it (a word stored over a watched
// byte). A hit stays until the event check reports it.
static void matchdata(uint32_t addr, uint32_t size, int access) {
  uint64_t last = (uint64_t)addr + (size ? size - 1 : 0);
  for (EventRecord *ev = evstate.eventlist; ev; ev = ev->next) {
    if (!ev->enabled || ev->cls != 'D') continue;
    ValueNode *node = (ValueNode *)ev->object;
    uint64_t start = nodeaddr(node), end = start + (nodesize(node) ? nodesize(node) : 1);
    if (last < start || addr >= end) continue;
    if (ev->kind == 'A' || (ev->kind == 'R' && access == HOOK_READ) || (ev->kind == 'W' && access == HOOK_WRITE)) {
      if (!evstate.dataevhit)
        evstate.dataevhit = ev;
      else if (ev != evstate.dataevhit &&
               std::find(moredatahits.begin(), moredatahits.end(), ev) == moredatahits.end())
        moredatahits.push_back(ev);
    }
  }
}

void forgetdatahits(void) { cleardatahits(); }

static struct MatcherInstall {
  MatcherInstall() {
    dataeventmatcher = matchdata;
    watchchanged();
  }
} installmatcher;
