// docmd, runcmd, findcmd and the keyword table.
#include "command/dispatch.h"

#include <cctype>
#include <cstring>
#include <string>
#include <sys/stat.h>

#include "command/commands.h"
#include "command/events.h"
#include "command/expr.h"
#include "command/inspect.h"
#include "command/messages.h"
#include "command/runloop.h"
#include "command/runstate.h"

#include "command/notify.h"
#include "command/script.h"

const char nullstr[] = "";

const char *skipblanks(const char *p) {
  while (*p && isblankch(*p)) p++;
  return p;
}

bool filenameword(const char *p) {
  if (*p != '/') return false;
  size_t n = 1;
  while (p[n] && !isblankch(p[n]) && p[n] != ';' && p[n] != '}') {
    if (p[n] == '/') return true;
    n++;
  }
  struct stat st;
  return n > 1 && stat(std::string(p, n).c_str(), &st) == 0;
}

#define ROW(k, f, h) {k, sizeof(k) - 1, f, h}

// Table order decides: the first row that matches wins. A null handler is a
// command whose part of the debugger is not built yet.
static const CommandEntry cmdtable[] = {
    ROW("internals", 0, cmd_internals),
    ROW("a", 0x10, cmd_activ),
    ROW("activ", 0x10, cmd_activ),
    ROW("cmdwin", 0, cmd_cmdwin),
    ROW("deact", 0x10, cmd_deact),
    ROW("b", 0x4, cmd_break),
    ROW("break", 0x4, cmd_break),
    ROW("w", 0, cmd_watch),
    ROW("watch", 0, cmd_watch),
    ROW("del", 0, cmd_delete),
    ROW("delete", 0, cmd_delete),
    ROW("db", 0, cmd_dbreak),
    ROW("dbreak", 0, cmd_dbreak),
    ROW("dw", 0, cmd_dwatch),
    ROW("dwatch", 0, cmd_dwatch),
    ROW("disa", 0x4, cmd_disa),
    ROW("path", 0, cmd_path),
    ROW("g", 0, cmd_go),
    ROW("go", 0, cmd_go),
    ROW("start", 0x100, cmd_start),
    ROW("status", 0x100, cmd_status),
    ROW("stop", 0x100, cmd_stoprun),
    ROW("tgo", 0, cmd_tgo),
    ROW("tigo", 0, cmd_tigo),
    ROW("record", 0, cmd_record),
    ROW("move", 0x30, cmd_move),
    ROW("l", 0, cmd_load),
    ROW("load", 0, cmd_load),
    ROW("m", 0, cmd_monit),
    ROW("maximize", 0, cmd_maximize),
    ROW("minimize", 0, cmd_minimize),
    ROW("monit", 0, cmd_monit),
    ROW("files", 0x14, cmd_files),
    ROW("funcs", 0x14, cmd_funcs),
    ROW("print", 0x10, cmd_print),
    ROW("quit", 0, cmd_quitrun),
    ROW("r", 0, cmd_regs),
    ROW("regs", 0, cmd_regs),
    ROW("wregs", 0, cmd_wregs),
    ROW("s", 0, cmd_step),
    ROW("step", 0, cmd_step),
    ROW("si", 0, cmd_istep),
    ROW("istep", 0, cmd_istep),
    ROW("so", 0, cmd_ostep),
    ROW("ostep", 0, cmd_ostep),
    ROW("stack", 0, cmd_stack),
    ROW("wstack", 0, cmd_wstack),
    ROW("frame", 0x34, cmd_frame),
    ROW("u", 0x10, cmd_update),
    ROW("updat", 0x10, cmd_update),
    ROW("update", 0x10, cmd_update),
    ROW("v", 0x14, cmd_vars),
    ROW("vars", 0x14, cmd_vars),
    ROW("write", 0, cmd_write),
    ROW("x", 0, cmd_eval),
    ROW("eval", 0, cmd_eval),
    ROW("zero", 0, cmd_zero),
    ROW("mess", 0, cmd_mess),
    ROW("perf", 0x14, cmd_perf),
    ROW("sys", 0, cmd_sys),
    ROW("input", 0, cmd_input),
    ROW("output", 0, cmd_output),
    ROW("*", 0, cmd_rem),
    ROW("rem", 0, cmd_rem),
    ROW("dump", 0, cmd_dump),
    ROW("fill", 0, cmd_fill),
    ROW("finish", 0, cmd_finish),
    ROW("mm", 0, cmd_mm),
    ROW("fopen", 0, cmd_fopen),
    ROW("fclose", 0, cmd_fclose),
    ROW("fread", 0, cmd_fread),
    ROW("fwrite", 0, cmd_fwrite),
    ROW("rewind", 0, cmd_rewind),
    ROW("remove", 0, cmd_remove),
    ROW("pause", 0, cmd_pause),
    ROW("reset", 0, cmd_reset),
    ROW("session", 0, cmd_session),
    ROW("layout", 0, cmd_layout),
    {nullptr, 0, 0, nullptr},
};

static_assert(sizeof cmdtable / sizeof cmdtable[0] == 79, "78 keyword rows and the end row");

static bool terminates(unsigned char c) { return c == 0 || c == ';' || c <= 0x20 || c >= 0x7f; }

const CommandEntry *findcmd(const char *word) {
  char copy[17];
  int n = 0;
  while (n < 16 && word[n]) {
    copy[n] = (char)tolower((unsigned char)word[n]);
    n++;
  }
  copy[n] = 0;
  for (const CommandEntry *e = cmdtable; e->keyword; e++) {
    int len = e->length & 0xff;
    if (len > n || memcmp(copy, e->keyword, len) != 0 || !terminates(copy[len])) continue;
    if ((e->flags & CMD_INTERNAL) && !cmdstate.internalsmode) continue;
    return e;
  }
  return nullptr;
}

static bool confinedhandler(CommandHandler h) {
  static const CommandHandler confined[] = {
      cmd_activ, cmd_deact,  cmd_cmdwin, cmd_break,  cmd_watch,  cmd_delete,   cmd_dbreak,   cmd_dwatch,
      cmd_disa,  cmd_go,     cmd_start,  cmd_status, cmd_stoprun, cmd_tgo,     cmd_tigo,     cmd_move,
      cmd_monit, cmd_maximize, cmd_minimize, cmd_files, cmd_funcs, cmd_print, cmd_regs,     cmd_wregs,
      cmd_step,  cmd_istep,  cmd_ostep,  cmd_stack,  cmd_wstack, cmd_frame,    cmd_update,   cmd_vars,
      cmd_eval,  cmd_zero,   cmd_mess,   cmd_perf,   cmd_rem,    cmd_dump,     cmd_fill,     cmd_finish,
      cmd_mm,    cmd_reset,
  };
  for (CommandHandler c : confined)
    if (c == h) return true;
  return false;
}

bool confinedcommand(const char *line) {
  line = skipblanks(line);
  const char *end = line;
  while (isnamech(*end)) end++;
  // A procedure of that name would run in place of the command.
  if (end > line && findproc(std::string(line, (size_t)(end - line)).c_str())) return false;
  const CommandEntry *e = findcmd(line);
  if (!e || !e->handler || !confinedhandler(e->handler)) return false;
  return e->handler != cmd_monit || !assigns(line + e->length);
}

// Whether a program with line records is loaded, and whether core 0 has a
// selected frame: the program model answers once it is loaded.
static bool haslines(void) { return ProgramHasLines(); }
static bool hasframe(void) { return ProgramHasFrame(); }

// runs: the count of ended runs when the command began. A command during
// which a run stopped refreshes every view, whatever else it asked: the
// views show the stop however it came.
static const char *aftercommand(const char *result, unsigned runs) {
  if (cmdstate.quitting) return result;
  if (!cmdstate.norefresh || (runs != runstate.runsended && !runstate.inrun)) {
    cmdstate.cmdcount++;
    if (!runstate.inrun) uinotify.refresh(REFRESH_ALL, 0);
  }
  if (cmdstate.purgeinternal) PurgeInternalEvents();
  if (uinotify.shown(WINDOW_REGISTERS)) refreshregs();
  if (cmdstate.commanddone && !runstate.inrun && !cmdstate.inaction) cmdstate.commanddone();
  return result;
}

// While a go runs on the worker thread of "start", the other thread only
// asks and stops.
static bool asksorstops(const CommandEntry *e) {
  return e && (e->handler == cmd_status || e->handler == cmd_stoprun || e->handler == cmd_internals ||
               e->handler == cmd_quitrun);
}

// A load, zero or reset would replace or reset the target under a run (an
// action block or a message pumped during the run).
static bool replacestarget(const CommandEntry *e) {
  return e->handler == cmd_load || e->handler == cmd_zero || e->handler == cmd_reset;
}

static const char *refuse(const char *why, const char *line, unsigned runs) {
  size_t n = strcspn(line, ";}");
  std::string text(line, n);
  puterr(why, text.c_str(), "\n", nullptr);
  cmdstate.norefresh = 1;
  return aftercommand(line + n, runs);
}

namespace {
thread_local int commanddepth;   // this thread's commands under way
// A command run inside another (one that a click sends while a go pumps the
// messages, a line of an action block) leaves the other's refresh as it
// was: a breakpoint set with a double click during a run must not keep the
// run's stop from the views.
struct UnderWay {
  int outerrefresh = cmdstate.norefresh;
  UnderWay() { commanddepth++; }
  ~UnderWay() {
    if (--commanddepth > 0) cmdstate.norefresh = outerrefresh;
  }
};
}  // namespace

bool CommandUnderWay(void) { return commanddepth > 0; }

const char *runcmd(const char *line, int verbose) {
  UnderWay underway;
  unsigned runs = runstate.runsended;
  // Only a stop typed just before this command may stop the run it starts.
  stopreq.keepcommand = 0;
  uinotify.pump();
  uinotify.commandstarts();
  cmdstate.norefresh = 0;
  cmdstate.monitorsonly = 0;
  cmdstate.monitorsadded.clear();
  if (RunThreadActive() && !asksorstops(findcmd(line))) return refuse("target running: ", line, runs);
  if (cmdstate.confined && !confinedcommand(line)) return refuse("not allowed in a session file: ", line, runs);
  const char *rest;
  if (callproc(line, verbose, &rest)) return rest;
  if (uinotify.extensioncommand(line)) return aftercommand(nullstr, runs);
  const CommandEntry *e = findcmd(line);
  if (!e) {
    puterr(GetErrorText(MSG_UNKNOWN_COMMAND), ": ", line, "\n", nullptr);
    cmdstate.norefresh = 1;
    return aftercommand(nullstr, runs);
  }
  if (runstate.inrun && replacestarget(e)) return refuse("target running: ", line, runs);
  if ((e->flags & CMD_NEEDSRC) && !haslines()) {
    puterr(GetErrorText(MSG_NO_C_SOURCE_DEFINED), "\n", nullptr);
    cmdstate.norefresh = 1;
    return aftercommand(nullstr, runs);
  }
  if ((e->flags & CMD_NEEDFRAME) && !hasframe()) {
    puterr(GetErrorText(MSG_NO_FRAME_DEFINED), "\n", nullptr);
    cmdstate.norefresh = 1;
    return aftercommand(nullstr, runs);
  }
  const char *args = skipblanks(line + e->length);
  if (e->flags & CMD_NOREFRESH) cmdstate.norefresh = 1;
  const char *result;
  if (e->handler) {
    result = e->handler(args, verbose);
  } else {
    puterr("not implemented: ", e->keyword, "\n", nullptr);
    cmdstate.norefresh = 1;
    result = nullstr;
  }
  return aftercommand(result, runs);
}

static void record(const char *line) {
  if (cmdstate.recordfile && !cmdstate.inaction) recordline(line);
}

const char *docmd(const char *line, int verbose) {
  if (!line) return nullstr;   // an extension's call without a line
  record(line);
  if (*line == ';') return line;
  const char *r = runstmt(skipblanks(line), verbose);
  return r ? r : nullstr;
}

void docmdline(const char *line, int verbose) {
  record(line);
  if (*line == ';') return;
  const char *p = skipblanks(line);
  while (*p && !cmdstate.quitting && !stopreq.interrupted) {
    p = runstmt(p, verbose);
    if (!p) break;
    p = skipblanks(p);
  }
}

void doblock(const char *text, int verbose) {
  const char *p = skipblanks(text);
  while (*p && *p != '}') {
    p = docmd(p, verbose);
    p = skipblanks(p);
    while (*p == ';') p = skipblanks(p + 1);
  }
}
