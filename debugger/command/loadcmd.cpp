// The load command and the load sequence: a program file replaces the whole
// program model; the entry point and the call-stack reset.
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unordered_map>
#include <vector>

#include "command/commands.h"
#include "command/dispatch.h"
#include "command/engine.h"
#include "command/lookups.h"
#include "command/messages.h"
#include "command/notify.h"
#include "command/runstate.h"
#include "model/callbacks.h"
#include "model/debuginfo.h"
#include "sim/decode.h"
#include "model/hooks.h"
#include "model/loader.h"
#include "model/program.h"
#include "model/target.h"
#include "model/util.h"
#include "support.h"
#include "formats/objfmt.h"

// No program file is larger than the target's address space.
static const long long MAXPROGRAMFILE = 1LL << 32;

void resetcorecalls(int core) {
  while (CallFrame *c = dbgmodel.callstack[core]) {
    if (c->func && c->func->name && !strcmp(c->func->name, ".")) c->func->on = 0;
    dbgmodel.callstack[core] = (CallFrame *)FreeNode(c, c->next);
  }
  dbgmodel.curframe[core] = nullptr;
  runstate.exitrec[core] = nullptr;
  runstate.entryline[core] = nullptr;
  runstate.pendexit[core] = 0;
}

void resetcalls(void) {
  for (int core = 0; core < 2; core++) resetcorecalls(core);
  runstate.plan.instrstep = 0;
  runstate.resetflags = 0;
}

static void entrymessage(const char *what, uint32_t addr, const char *sym) {
  if (cmdstate.quietmode) return;
  char text[160];
  if (sym)
    snprintf(text, sizeof text, "%s %s (0x%08x)\n", GetErrorText(MSG_ENTRY_POINT_AT), sym, addr);
  else if (what)
    snprintf(text, sizeof text, "%s 0x%08x (%s)\n", GetErrorText(MSG_ENTRY_POINT_AT), addr, what);
  else
    snprintf(text, sizeof text, "%s 0x%08x\n", GetErrorText(MSG_ENTRY_POINT_AT), addr);
  putmsg(text, nullptr);
}

static void setentryfunc(const char *name) { snprintf(runstate.entryfunc, sizeof runstate.entryfunc, "%s", name); }

// The last entrypoint refused its word (and took the default entry).
static bool entryrefused;

int entrypoint(const char *arg) {
  runstate.entryset = 1;
  entryrefused = false;
  if (arg && !strcasecmp(arg, "reset")) {
    runstate.resetflags = 1;
    resetregs();
    runstate.entrypc = getpc();
    entrymessage(nullptr, runstate.entrypc, nullptr);
    setentryfunc("_main");
    return 1;
  }
  if (arg && *arg) {
    int32_t v;
    int len = (int)strlen(arg);
    if (parselong(arg, len, &v, 1) == len) {
      runstate.entrypc = (uint32_t)v;
      EngineSymbol *s = nullptr;
      for (EngineSymbol *e = engstate.symlist; e; e = e->next)
        if (e->value == (uint32_t)v && e->name[0] == '_') s = s ? s : e;
      if (s) {
        setentryfunc(s->name + 1);
        std::string shown = std::string("_") + (s->name + 1);
        entrymessage(shown.c_str(), runstate.entrypc, nullptr);
      } else {
        entrymessage(nullptr, runstate.entrypc, nullptr);
      }
      return 1;
    }
    std::string sym = std::string("_") + arg;
    EngineSymbol *s = rensym(sym.c_str());
    // The map's own spelling of a function ("_main") names it as well.
    if (!s)
      if (EngineSymbol *named = rensym(arg); named && (named->flags & SYM_CODE)) {
        s = named;
        sym = arg;
      }
    if (s) {
      runstate.entrypc = s->value;
      setentryfunc(sym.c_str());
      entrymessage(nullptr, s->value, arg);
      return 1;
    }
    // A mistyped word is no reason to end the debugger, nor to leave the
    // program without an entry (a run or a restart would start nowhere): it
    // starts where it would without a word.
    puterr(GetErrorText(MSG_INVALID_ENTRY_POINT), ": ", arg, "\n", nullptr);
    entryrefused = true;
  }
  for (const char *name : {"__stext", "__text", ".text"}) {
    if (EngineSymbol *s = rensym(name)) {
      runstate.entrypc = s->value;
      entrymessage(nullptr, s->value, nullptr);
      setentryfunc("_main");
      return 1;
    }
  }
  runstate.entrypc = 0;
  warnmsg("Cannot Find entry Point. Set PC to entry point", nullptr);
  return 0;
}

// A placeholder for a source file that line records name but whose debug
// information is missing: one nameless function, so the file can be listed.
static FileRecord *placeholder(const char *name, uint32_t line) {
  FileRecord *f = (FileRecord *)AllocNode(sizeof(FileRecord), nullptr);
  f->name = strdup(name);
  f->firstline = 1;
  f->lastline = line > 1 ? line : 1;
  f->flags = FF_PLACEHOLDER;
  FunctionRecord *fn = (FunctionRecord *)AllocNode(sizeof(FunctionRecord), nullptr);
  fn->file = f;
  fn->name = strdup("");
  fn->params = emptytext;
  fn->on = 1;
  fn->spare4 = 0xFFFFFFFF;
  fn->firstline = 1;
  fn->lastline = f->lastline;
  f->functions = fn;
  FileRecord **link = &dbgmodel.filechain;
  while (*link && strcmp((*link)->name, name) < 0) link = &(*link)->next;
  f->next = *link;
  *link = f;
  return f;
}

// The file-scope function "." for a function-start record whose function the
// tables do not have.
static FunctionRecord *filescope(FileRecord *file, LineRecord *start) {
  FunctionRecord *fn = (FunctionRecord *)AllocNode(sizeof(FunctionRecord), file->functions);
  fn->file = file;
  fn->name = strdup(".");
  fn->params = emptytext;
  fn->on = 1;
  fn->spare4 = 0xFFFFFFFF;
  // Frames of it stamp the chronology like any other.
  fn->chrono = fn->chronocur = (ChronologyBlock *)AllocNode(sizeof(ChronologyBlock), nullptr);
  fn->firstline = 1;
  fn->start = start;
  uint32_t last = 1;
  for (LineRecord *r = start; r; r = r->next) {
    if (r->line1 > last) last = r->line1;
    if (r->kind == DK_ENDFN) {
      fn->end = r;
      break;
    }
  }
  fn->lastline = last;
  file->functions = fn;
  return fn;
}

// An assembler file's code is one file-scope function: each global code
// label in it begins a routine of its own, named after the label, so that
// the call stack, finish and funcs know it. The file-scope function becomes
// the first routine when a label stands at its start; the line records take
// the routine they lie in.
static void asmroutines(FunctionRecord *scope) {
  LineRecord *start = scope->start, *end = scope->end;
  if (!start || !end) return;
  std::vector<EngineSymbol *> labels;
  for (EngineSymbol *s = engstate.symlist; s; s = s->next)
    if ((s->flags & (SYM_PUBLIC | SYM_CODE | SYM_ABSOLUTE)) == (SYM_PUBLIC | SYM_CODE) && s->value >= start->addr &&
        s->value < end->addr && s->name[0] != '.')
      labels.push_back(s);
  std::stable_sort(labels.begin(), labels.end(),
                   [](const EngineSymbol *a, const EngineSymbol *b) { return a->value < b->value; });
  FunctionRecord *prev = nullptr, **link = &scope->next;
  std::vector<FunctionRecord *> made;   // the routines after the first, in order
  for (size_t i = 0; i < labels.size(); i++) {
    if (i && labels[i]->value == labels[i - 1]->value) continue;
    LineRecord *first = start;
    while (first != end && first->addr < labels[i]->value) first = first->next;
    if (first == end) break;
    FunctionRecord *fn = scope;
    if (first != start) {
      fn = (FunctionRecord *)AllocNode(sizeof(FunctionRecord), *link);
      fn->file = scope->file;
      fn->params = emptytext;
      fn->on = 1;
      fn->spare4 = 0xFFFFFFFF;
      fn->chrono = fn->chronocur = (ChronologyBlock *)AllocNode(sizeof(ChronologyBlock), nullptr);
      fn->start = first;
      fn->end = end;
      *link = fn;
      link = &fn->next;
      made.push_back(fn);
      if (prev) prev->end = first;
    }
    free(fn->name);
    fn->name = strdup(labels[i]->name);
    prev = fn;
  }
  // Each record belongs to the routine of the last label at or before it.
  FunctionRecord *fn = scope;
  size_t next = 0;
  uint32_t low = ~0u, high = 0;
  for (LineRecord *r = start; r && r != end; r = r->next) {
    if (next < made.size() && made[next]->start == r) {
      fn->firstline = low, fn->lastline = high;
      fn = made[next++];
      low = ~0u, high = 0;
    }
    if (r->kind == DK_LINE) low = std::min<uint32_t>(low, r->line1), high = std::max<uint32_t>(high, r->line1);
    r->func = fn;
  }
  if (prev) fn->firstline = low, fn->lastline = high;
}

static bool builddebuginfo(void) {
  FileRecord *current = nullptr;
  // The file of the records before: the records of one file's code follow
  // each other, and a walk of the file chain for each would grow with files
  // times records. Forgotten at each file record, which may free a file.
  FileRecord *last = nullptr;
  auto fileof = [&last](const char *name) {
    if (!last || strcmp(last->name, name) != 0) last = findfile(name);
    return last;
  };
  for (LineRecord *r = dbgmodel.linelist; r; r = r->next) {
    switch (r->kind) {
      case DK_FILE: {
        last = nullptr;
        dbgread.optrec = nullptr;
        for (LineRecord *o = dbgmodel.optlist; o; o = o->next)
          if (!strcmp(o->text, r->text)) dbgread.optrec = o;
        if (dbgread.optrec) readattrmap(dbgread.optrec->addr);
        int ok = loaddebug(r);
        dbgread.optrec = nullptr;
        if (!ok) return false;
        current = findfile(r->text);
        break;
      }
      case DK_LINE:
        if (!current || strcmp(current->name, r->text) != 0) {
          if (FileRecord *f = fileof(r->text)) {
            if (r->line1 > f->lastline) f->lastline = r->line1;
          } else {
            placeholder(r->text, r->line1);
          }
        }
        break;
      case DK_START:
        if (FileRecord *f = fileof(r->text)) f->flags = (f->flags | FF_STARTS) & ~FF_ENTRIES;
        break;
      case DK_ENTRY:
        if (FileRecord *f = fileof(r->text)) f->flags = (f->flags | FF_ENTRIES | FF_NAMED) & ~FF_STARTS;
        break;
      default:
        break;
    }
    if (loadstate.cancel) return true;
  }
  for (FileRecord *f = dbgmodel.filechain; f; f = f->next)
    if (f->functions && f->functions->name && *f->functions->name) f->flags |= FF_NAMED;
  return true;
}

// Every line record learns its function; a start record without one is a
// fatal inconsistency of the debug information.
static void checkconsistency(void) {
  // findfunc's answers by file and name, made once: a walk per start record
  // would grow with the square of the program. The "." records filescope
  // adds are never findfunc's answer, so the index stays true.
  std::unordered_map<std::string, FunctionRecord *> funcs;
  for (FileRecord *f = dbgmodel.filechain; f; f = f->next)
    for (FunctionRecord *fn = f->functions; fn && fn->next; fn = fn->next)
      if (fn->name[0] != '.') funcs.emplace(std::string(f->name) + '\0' + fn->name, fn);
  FunctionRecord *fn = nullptr;
  std::vector<FunctionRecord *> routines;
  for (LineRecord *r = dbgmodel.linelist; r; r = r->next) {
    if (r->kind == DK_START) {
      auto it = funcs.find(std::string(r->text) + '\0' + (r->fname ? r->fname : ""));
      fn = it == funcs.end() ? nullptr : it->second;
      if (!fn) {
        FileRecord *file = findfile(r->text);
        if (!file) {
          puterr("INCONSISTENT DEBUG INFO.\n", "FILE: ", r->text, "\n", "IS REFERENCED BUT CANNOT BE FOUND", nullptr);
          ExitDebugger(1);
          return;
        }
        fn = filescope(file, r);
        if (kindasm(file->kind)) routines.push_back(fn);
      }
    }
    r->func = fn;
  }
  for (FunctionRecord *scope : routines) asmroutines(scope);
}

std::string startfrom;

static int doload(const char *file, const char *entry, int symbolsonly) {
  runstate.lastcycles[0] = 0;
  runstate.startcycles[0] = tgtstate.time ? *tgtstate.time : 0;
  symreset();
  runstate.running = 1;
  uinotify.loadprogress(PROGRESS_FILE, file, 0);
  int ok = loadprog(file, 0, symbolsonly);
  uinotify.loadprogress(PROGRESS_END, nullptr, 0);
  runstate.running = 0;
  if (!ok) return 0;
  vlesetup(1);
  resetcalls();
  for (uint32_t *counter : {tgtstate.time, tgtstate.xtime, tgtstate.nbins})
    if (counter) *counter = 0;
  if (loadstate.cancel) return 1;
  uint32_t records = 0;
  for (LineRecord *r = dbgmodel.linelist; r; r = r->next) records++;
  uinotify.loadprogress(PROGRESS_DEBUG, nullptr, records + 2 * dbgmodel.modules.count);
  bool built = builddebuginfo();
  if (loadstate.cancel) {
    uinotify.loadprogress(PROGRESS_END, nullptr, 0);
    return built;
  }
  if (built) {
    checkconsistency();
    builddefines();
  } else {
    // Tables that do not hang together were refused (the message said
    // where): the program loads without debug information and starts at its
    // entry point, as one built without it.
    freedebug(1);
  }
  uinotify.loadprogress(PROGRESS_END, nullptr, 0);
  // Said in quiet mode too: a program without line records cannot be
  // debugged at source level, and nothing else tells the user so.
  if (!dbgmodel.linelist) putmsg(GetErrorText(MSG_NO_DEBUG_SYMBOL_TABLE), "\n", nullptr);
  // The second-core word may have changed: the open views take their panes anew.
  uinotify.program(PROGRAM_LOADED);
  if (entrypoint(entry)) setpc(runstate.entrypc);
  runstate.plan.tracecalls = runstate.plan.traceinstr = 0;
  tgtloaded(0);
  if (runstate.resetflags) runstate.resetflags = 3;
  if (LineRecord *r = lineat(getpc()))
    TrackEntryStatement(r);
  else
    putmsg("\n", nullptr);
  return 1;
}

// Whether the word at p (a '/' and what follows up to a blank) is one of
// load's options: /S, /O:ENTRY, and /O without its ':' (refused).
static bool loadoption(const char *p) {
  size_t n = strcspn(p, " \t");
  char letter = (char)(p[1] | 0x20);
  return (n == 2 && (letter == 's' || letter == 'o')) || (letter == 'o' && p[2] == ':');
}

// A load refused before it starts ends the command files as a failed one
// does: what follows would run on no program, or on the old one.
static const char *refused(const char *rest) {
  cmdstate.loadfailed = 1;
  cmdstate.norefresh = 1;
  return rest;
}

const char *cmd_load(const char *args, int) {
  loadstate.cancel = 0;
  int symbolsonly = 0;
  std::string entry;
  const char *p = args;
  // The last word is the file name unless it is an option: an absolute path
  // begins with '/' as the options do.
  while (*p == '/' && !filenameword(p) && (loadoption(p) || *skipblanks(p + strcspn(p, " \t")))) {
    char letter = p[1];
    if (letter == 's' || letter == 'S') {
      symbolsonly = 1;
      p += 2;
    } else if (letter == 'o' || letter == 'O') {
      if (p[2] != ':') {
        puterr("Wrong option ", p, "\n", nullptr);
        return refused(nullstr);
      }
      const char *e = p + 3;
      size_t n = strcspn(e, " \t");
      entry.assign(e, n);
      p = e + n;
    } else {
      return refused(badoption(p + 1));
    }
    p = skipblanks(p);
  }
  std::string file(p);
  while (!file.empty() && isblankch(file.back())) file.pop_back();
  // A name in double quotes (one that holds blanks) is the name inside them.
  if (file.size() >= 2 && file.front() == '"' && file.back() == '"') file = file.substr(1, file.size() - 2);
  if (file.empty()) {
    puterr(GetErrorText(MSG_MISSING_INPUT_FILE_NAME), "\n", nullptr);
    return refused(nullstr);
  }
  // Checked before it is read: a FIFO or a device would block the load.
  if (FILE *f = openregular(file.c_str(), "rb", MAXPROGRAMFILE)) {
    fclose(f);
  } else {
    puterr("can't open ", file.c_str(), ": ", inputerror(errno), "\n", nullptr);
    return refused(nullstr);
  }
  ClearProgramState();
  CallLoadFunctions(file.c_str(), 0);
  ClearRunBookkeeping();
  // Without /O: the Start From text, when one was given.
  bool given = !entry.empty();
  if (!given) entry = startfrom;
  int ok = doload(file.c_str(), entry.empty() ? nullptr : entry.c_str(), symbolsonly);
  // A Start From text that named no entry was said once; a reload takes the
  // default entry without saying it again.
  if (!given && entryrefused) startfrom.clear();
  // The commands after a failed load would run on no program, from address 0.
  cmdstate.loadfailed = !ok && !loadstate.cancel;
  if (loadstate.cancel) {
    freedebug(1);
    ClearProgramState();
    ClearRunBookkeeping();
    resetcalls();
    symreset();
  } else if (ok) {
    uinotify.program(PROGRAM_READY);
    CallLoadFunctions(file.c_str(), 1);
  }
  if (uinotify.shown(WINDOW_REGISTERS)) refreshregs();
  uinotify.callstack(STACK_CHANGED, 1);
  return nullstr;
}
