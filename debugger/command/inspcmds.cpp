// Inspection and window commands: the call stack and its frames, the file,
// function and variable lists, monitors, the update command, the window
// switches, and the system command.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "command/commands.h"
#include "command/dispatch.h"
#include "command/engine.h"
#include "command/expr.h"
#include "command/inspect.h"
#include "command/messages.h"
#include "command/montext.h"
#include "command/notify.h"
#include "command/output.h"
#include "command/runstate.h"
#include "command/stackentries.h"
#include "model/monitors.h"
#include "model/scopes.h"
#include "model/target.h"
#include "model/util.h"
#include "model/valfmt.h"
#include "model/values.h"
#include "winconsole.h"

static const char *failed(void) {
  cmdstate.norefresh = 1;
  return nullstr;
}

// The option letters of a command and the last one of them given.
struct Letters {
  const char *allowed;
  char last;
};
static int takeletter(void *user, char letter, const char **) {
  Letters *o = (Letters *)user;
  char c = (char)(letter & ~0x20);
  if (!strchr(o->allowed, c)) return 0;
  o->last = c;
  return 1;
}

// ---------------------------------------------------------------------------
// Windows.

const char *cmd_wregs(const char *args, int) {
  uinotify.showwindow(WINDOW_REGISTERS, WINDOW_TOGGLE);
  return args;
}

const char *cmd_wstack(const char *args, int) {
  uinotify.showwindow(WINDOW_STACK, WINDOW_TOGGLE);
  uinotify.callstack(STACK_CHANGED, 1);
  return args;
}

const char *cmd_disa(const char *args, int) {
  uinotify.showwindow(WINDOW_DISASSEMBLY, WINDOW_TOGGLE);
  return args;
}

const char *cmd_cmdwin(const char *args, int) {
  Letters o{"HS", 0};
  const char *p = readoptions(args, takeletter, &o);
  if (!p) return nullstr;
  if (o.last) uinotify.showwindow(WINDOW_COMMAND, o.last == 'S');
  return p;
}

const char *cmd_maximize(const char *args, int) {
  if (HWND main = uinotify.mainwindow()) SendMessage(main, WM_SYSCOMMAND, SC_MAXIMIZE, 0);
  return args;
}

const char *cmd_minimize(const char *args, int) {
  if (HWND main = uinotify.mainwindow()) SendMessage(main, WM_SYSCOMMAND, SC_MINIMIZE, 0);
  return args;
}

// ---------------------------------------------------------------------------
// The call stack.

char *stackentrytext(CallFrame *frame, int core) {
  static std::string text;
  FunctionRecord *f = frame->func;
  text = f->name;
  dbgmodel.curframe[core & 1] = frame;
  VarRecord *end = f->firstlocal ? f->firstlocal : f->varsend;
  if (!f->vars || f->vars == end) {
    text += "()";
    return text.data();
  }
  text += '(';
  for (VarRecord *v = f->vars; v < end; v++) {
    if (v != f->vars) text += ',';
    char *buf = StartStackCapture();
    printvar(v);
    StopStackCapture();
    text += buf;
  }
  text += ')';
  return text.data();
}

// Each call with the values it began with, as the stack window shows it.
void PrintCallStack(void) {
  CallFrame *saved = dbgmodel.curframe[0];
  std::string kept;
  for (CallFrame *c = dbgmodel.callstack[0]; c; c = c->next) {
    if (!c->func || c->func->name[0] == '.') continue;
    putmsg(StackEntryText(0, c, &kept) ? kept.c_str() : stackentrytext(c, 0), "\n", nullptr);
  }
  dbgmodel.curframe[0] = saved;
}

const char *cmd_stack(const char *args, int) {
  PrintCallStack();
  return args;
}

const char *cmd_frame(const char *args, int) {
  framevars("");
  return skipblanks(args);
}

const char *cmd_move(const char *args, int) {
  Letters o{"UDTB", 0};
  const char *p = readoptions(args, takeletter, &o);
  if (!p) return nullstr;
  LocSpec where;
  const char *rest = parseloc(p, &where);
  framemove(o.last ? o.last | 0x20 : ' ', where.given ? &where : nullptr);
  uinotify.callstack(STACK_CHANGED, 0);
  return rest;
}

// ---------------------------------------------------------------------------
// Files, functions and variables.

const char *cmd_files(const char *args, int) {
  listfiles();
  return args;
}

const char *cmd_funcs(const char *args, int) {
  Letters o{"NV", 0};
  const char *p = readoptions(args, takeletter, &o);
  if (!p) return nullstr;
  LocSpec where;
  parseloc(p, &where);
  FileRecord *file = nullptr;
  if (where.given) {
    const char *name = where.file ? where.file : where.colon ? nullptr : where.symbol;
    file = name ? findfile(name) : nullptr;
    if (!file) {
      puterr(GetErrorText(MSG_INCORRECT_ARGUMENT), ": ", p, "\n", nullptr);
      return failed();
    }
  }
  listfuncs(file, o.last == 'V');
  return nullstr;
}

// The options of v combine: /A and /V together print both.
static int takevarletter(void *user, char letter, const char **) {
  char c = (char)(letter & ~0x20);
  if (c != 'A' && c != 'V') return 0;
  *(int *)user |= c == 'A' ? 1 : 2;
  return 1;
}

static bool fixedplace(const VarRecord *v) { return v->cls == 1 || v->cls == 6 || v->cls == 8 || v->cls == 12; }

// Where v /a says a variable lives: its address, or the register that
// holds it (a register number is no address); null when it lives nowhere
// yet: its function has no frame, or the frame is not set up.
static const char *varplacetext(const VarRecord *v, bool framed) {
  bool fixed = fixedplace(v);
  if (!fixed && !framed) return nullptr;
  int cls = v->cls;
  uint32_t place = varwhere(v, dbgmodel.curframe[v->core & 1], &cls);
  if (!fixed && (isregclass(cls) ? place > 36 || place < 5 : place == 0)) return nullptr;
  if (!isregclass(cls)) return hexstr3(place);
  int reg2 = v->cls == DT_SC_REGARG && cls == DT_SC_REGARG ? (int)v->value2 : 0;
  return regvarname((int)place, reg2, (int)(v->type & 0xFF), cls == DT_SC_REGARG ? cls : DT_SC_REGISTER);
}

const char *cmd_vars(const char *args, int) {
  int shown = 0;
  const char *p = readoptions(args, takevarletter, &shown);
  if (!p) return nullstr;
  LocSpec where;
  parseloc(p, &where);
  FunctionRecord *func = nullptr;
  CallFrame *frame = dbgmodel.curframe[0];
  if (where.given) {
    if (where.func) {
      func = findfunc(where.func, where.file);
    } else if (where.file || where.symbol) {
      const char *name = where.file ? where.file : where.symbol;
      if (FileRecord *f = findfile(name)) func = filescope(f);
      else func = findfunc(name, nullptr);
    }
    if (!func) {
      puterr(GetErrorText(MSG_INCORRECT_ARGUMENT), ": ", p, "\n", nullptr);
      return failed();
    }
    // The variables of a function that has a frame are read in its newest one.
    frame = nullptr;
    for (CallFrame *c = dbgmodel.callstack[0]; c && !frame; c = c->next)
      if (c->func == func) frame = c;
  } else if (frame) {
    func = frame->func;
  }
  if (!func || !func->vars) return nullstr;
  CallFrame *saved = dbgmodel.curframe[0];
  int savedscope = scopeflag;
  if (frame) dbgmodel.curframe[0] = frame;
  scopeflag = frame ? frame->locals : 1;
  for (VarRecord *v = func->vars; v < func->varsend; v++) {
    if (v->cls == 17) continue;   // typedefs
    putmsg("    ", nullptr);
    // A variable that lives nowhere yet has no value: the place it would
    // be read from holds another's.
    const char *place = varplacetext(v, frame != nullptr);
    if (shown & 1) putmsg(place ? place : "<not in scope>", " ", nullptr);
    if (!place) putmsg(v->name, "=<not in scope>", nullptr);
    else printvar(v);
    putmsg("\n", nullptr);
  }
  scopeflag = savedscope;
  dbgmodel.curframe[0] = saved;
  return nullstr;
}

// ---------------------------------------------------------------------------
// Monitors and the update command.

// The text from p to end without the blanks around it.
static std::string trimmed(const char *p, const char *end) {
  p = skipblanks(p);
  while (end > p && isblankch(end[-1])) end--;
  return std::string(p, (size_t)(end - p));
}

// Register, register-pair and register-variable kinds have no address; that
// error alone does not refuse them as monitors.
static bool registerkind(const ValueNode *node) {
  return node->storage == 4 || node->storage == 5 || node->storage == 7 || node->storage == 23;
}

const char *cmd_monit(const char *args, int) {
  Letters o{"DBUXSOC", 0};
  const char *p = readoptions(args, takeletter, &o);
  if (!p) return nullstr;
  char format = ' ';
  if (o.last) format = o.last == 'S' || o.last == 'C' ? o.last : (char)(o.last | 0x20);
  cmdstate.monitorsonly = !assigns(p);
  // Without an expression: the monitors' lines, as the window shows them.
  if (!*p || *p == ';' || *p == '}') {
    for (MonitorEntry *m = monstate.list; m; m = m->next) putmsg(MonitorLine(m).c_str(), "\n", nullptr);
    return p;
  }
  for (;;) {
    const char *q = p;
    int error = 0;
    ValueNode *node = xexpr(&q, &error, 1);
    if (error && !(error == XE_NOTADDR && registerkind(node))) {
      puterr(xerrorline(error, node, p).c_str(), "\n", nullptr);
      xfree(node);
      monupdate();
      cmdstate.norefresh = 1;
      return nullstr;
    }
    xfree(node);
    cmdstate.monitorsadded.push_back(addmonitor(trimmed(p, q).c_str(), format));
    p = skipblanks(q);
    if (*p != ',') break;
    p = skipblanks(p + 1);
  }
  monupdate();
  return p;
}

// Reads one line of at most 80 characters from the engine's console.
static std::string promptline(void) {
  char buf[84];
  int n = engread(buf, sizeof buf);
  while (n > 0 && (buf[n - 1] == '\n' || buf[n - 1] == '\r')) n--;
  return std::string(buf, (size_t)(n > 0 ? n : 0));
}

// The quoted texts of an update, escapes resolved, joined: false when a
// closing quote is missing.
static bool quotedtexts(const char **cursor, std::string &bytes) {
  const char *p = *cursor;
  for (;;) {
    if (*p != '"') return false;
    for (p++; *p && *p != '"'; p++) bytes += *p == '\\' ? (char)unescape(&p, nullptr) : *p;
    if (*p != '"') return false;
    p = skipblanks(p + 1);
    if (*p != ',') break;
    p = skipblanks(p + 1);
  }
  *cursor = p;
  return true;
}

// A value as putresult prints it.
static std::string valuetext(ValueNode *node, int format) {
  char *buf = StartStackCapture();
  putresult(node, format);
  std::string text = buf;
  StopStackCapture();
  return text;
}

static bool chartarget(const ValueNode *t) {
  unsigned code = basecode(t->type);
  return (topstep(t->type) == 3 || topstep(t->type) == 1) && (code == DT_TC_CHAR || code == DT_TC_UCHAR);
}

static const char *updatefailed(int error, const std::string &text) {
  puterr(GetErrorText(error), ": ", text.c_str(), "\n", nullptr);
  return failed();
}

const char *cmd_update(const char *args, int) {
  const char *p = args;
  int error = 0;
  noassign = 1;
  ValueNode *target = xexpr(&p, &error, 1);
  noassign = 0;
  std::string name = trimmed(args, p);
  if (error) {
    std::string line = xerrorline(error, target, args);
    xfree(target);
    puterr(line.c_str(), "\n", nullptr);
    return failed();
  }
  p = skipblanks(p);
  if (*p == '=') p = skipblanks(p + 1);

  bool text = *p == '"' || (p[0] == '?' && (p[1] | 0x20) == 's');
  bool updatable = target->storage != VS_VALUE && target->storage != DT_SC_ENUMMEMBER && topstep(target->type) != 2 &&
                   (text || (topstep(target->type) != 3 && basecode(target->type) != DT_TC_STRUCT &&
                             basecode(target->type) != DT_TC_UNION));
  if (!updatable) {
    xfree(target);
    return updatefailed(XE_NOTUPDATABLE, name);
  }
  if (text && !chartarget(target)) {
    xfree(target);
    return updatefailed(XE_TYPE, name);
  }
  int format = text ? 'S' : 0;
  // The old value is kept as text: the line is printed only once the
  // update succeeded.
  std::string old = valuetext(target, format);

  if (text) {
    std::string bytes;
    if (*p == '"') {
      if (!quotedtexts(&p, bytes)) {
        xfree(target);
        return updatefailed(XE_SYNTAX, p);
      }
    } else {
      p = skipblanks(p + 2);
      bytes = promptline();
    }
    uint32_t at = topstep(target->type) == 3 ? target->address : target->value.u;
    putbytes(at, bytes.data(), (uint32_t)bytes.size());
  } else {
    std::string prompted;
    const char *vp = p;
    bool fromprompt = *p == '?';
    if (fromprompt) {
      prompted = promptline();
      vp = prompted.c_str();
      p = skipblanks(p + 1);
    }
    const char *valuestart = vp;
    ValueNode *value = xexpr(&vp, &error, 1);
    if (!fromprompt) p = vp;
    if (!error) {
      if (target->storage == VS_ENGSYM) {
        EngineSymbol *s = rensym(name.c_str());
        if (s) s->value = isfloating(value->type) ? (uint32_t)truncdouble(value->value.d) : value->value.u;
      } else {
        xerror = 0;
        applybinary(T_ASSIGN, target, value);
        error = xerror;
      }
    }
    std::string line = xerrorline(error, value, valuestart);
    xfree(value);
    if (error) {
      xfree(target);
      puterr(line.c_str(), "\n", nullptr);
      return failed();
    }
  }
  xfree(target);
  // The new value is read back as the target holds it now.
  const char *again = name.c_str();
  ValueNode *now = xexpr(&again, &error, 1);
  putmsg("    ", name.c_str(), " = ", old.c_str(), " => ", valuetext(now, format).c_str(), "\n", nullptr);
  xfree(now);
  monupdate();
  return p;
}

// ---------------------------------------------------------------------------
// The system command.

// The texts of the start failures of a windowed start, by code.
static const char *startfailure(unsigned code) {
  static const char *const texts[22] = {
      "System Out of Memory or Corrupt file", nullptr, "File not Found", "Path not Found", nullptr,
      "Attempt to dynamically link a task or Sharing/Network Protection",
      "Library required separate data segments for each task", nullptr,
      "There was insufficient memory to start the application", nullptr, "Windows version was incorrect",
      "Executable file was invalid", "Application was designed for another system",
      "Application was designed for MS-DOS4.0", "Type of executable file was unknown",
      "Attempt was made to load a real-mode application",
      "Attempt to load a second instance with non read-only data segments", nullptr, nullptr,
      "Attempt was made to load a compressed exec file", "DLL file was invalid. One of the DLLs is corrupt",
      "Application requires Windows 32-bit extensions"};
  return code < 22 ? texts[code] : nullptr;
}

void RunSystemCommand(const char *text) {
  std::string line = "/bin/sh";
  std::vector<char *> argv{(char *)"sh"};
  if (text && *text) {
    line += " -c ";
    line += text;
    argv.push_back((char *)"-c");
    argv.push_back((char *)text);
  }
  argv.push_back(nullptr);
  if (uinotify.mainwindow()) {
    // With a window the command runs beside the debugger; the platform's
    // start already goes through the shell.
    UINT rc = WinExec(text && *text ? text : "/bin/sh", SW_SHOW);
    if (rc < 32) {
      const char *why = startfailure(rc);
      puterr(line.c_str(), "  Error:", sdecstr((int32_t)rc), why ? " " : "", why ? why : "", nullptr);
    }
    return;
  }
  // In a batch run the command writes to the same output as the debugger and
  // is waited for: what the debugger wrote so far comes first.
  fflush(stdout);
  fflush(stderr);
  int signo = 0;
  int rc = SpawnWait("/bin/sh", argv.data(), &signo);
  int code = 0;
  if (rc == SPAWN_FAILED) code = errno;
  // The shell answers 127 and 126 for a command it could not find or start.
  else if (rc == 127) code = ENOENT;
  else if (rc == 126) code = EACCES;
  if (code) puterr(line.c_str(), "  Error:", sdecstr(code), " ", strerror(code), nullptr);
}

const char *cmd_sys(const char *args, int) {
  std::string text = trimmed(args, args + strlen(args));
  RunSystemCommand(text.c_str());
  return nullstr;
}
