// The statement executor: if/else, while, do/while, return, brace blocks and
// ';'-separated sequences around the commands of runcmd, and the calls of
// user procedures, whose statements may span body lines.
#include <cctype>
#include <cstring>
#include <string>

#include "command/dispatch.h"
#include "command/engine.h"
#include "command/expr.h"
#include "command/messages.h"
#include "command/notify.h"
#include "command/runstate.h"
#include "command/script.h"
#include "nesting.h"

int procdepth;

bool isnamech(char c) { return isalnum((unsigned char)c) || c == '_'; }

namespace {

// Deep enough for any real script; deeper nesting would exhaust the stack.
enum { MAXBLOCKS = 200, MAXPROCDEPTH = 100, MAXSTMTNEST = 1000 };

enum Status { OK, FAIL, RETURN };

// One run of statements: a command line, or the body of a procedure call.
struct Frame {
  const std::string *args = nullptr;   // the call's argument vector (10 entries), or null
  TextLine *cur = nullptr;             // the body line whose text is in buf
  std::string buf;                     // that line after argument substitution
  const char *p = nullptr;             // the cursor
  int verbose = 0;
  int blocks = 0;                      // brace blocks open
  bool returned = false;
};

// A place to come back to: loops run their condition and body again.
struct Mark {
  TextLine *line;
  const char *p;
  size_t off;
};

// A body line with each backslash and digit d replaced by argument d.
void substitute(Frame &f, const TextLine *line) {
  f.buf.clear();
  for (const char *s = line->text; *s; s++) {
    if (*s == '\\' && s[1] >= '0' && s[1] <= '9') {
      f.buf += f.args[s[1] - '0'];
      s++;
    } else {
      f.buf += *s;
    }
  }
}

void load(Frame &f, TextLine *line) {
  f.cur = line;
  substitute(f, line);
  f.p = f.buf.c_str();
}

// The next piece of text: blanks skipped, and inside a procedure the next
// body line once the current one is used up. Empty at the very end.
const char *more(Frame &f) {
  f.p = skipblanks(f.p);
  while (!*f.p && f.cur && f.cur->next) {
    load(f, f.cur->next);
    f.p = skipblanks(f.p);
  }
  return f.p;
}

Mark mark(const Frame &f) { return {f.cur, f.p, f.cur ? (size_t)(f.p - f.buf.c_str()) : 0}; }

void restore(Frame &f, const Mark &m) {
  if (!m.line) {
    f.p = m.p;
    return;
  }
  if (m.line != f.cur) load(f, m.line);
  f.p = f.buf.c_str() + m.off;
}

// The statement word at p: a name character after it makes it another word.
bool isword(const char *p, const char *word) {
  size_t n = strlen(word);
  return strncmp(p, word, n) == 0 && !isnamech(p[n]);
}

// While a text is checked (checkstatements), the command it asks about;
// nothing is reported then.
bool (*checker)(const char *command) = nullptr;

Status failwith(const char *name, int error) {
  if (!checker) puterr(name, xerrortext(error), "\n", nullptr);
  return FAIL;
}

Status syntax(const char *name) { return failwith(name, XE_SYNTAX); }

// After a quote at p: the end of the quoted text, or its closing quote.
const char *skipquoted(const char *p) {
  char q = *p++;
  while (*p && *p != q) p += *p == '\\' && p[1] ? 2 : 1;
  return p;
}

}  // namespace

const char *commandend(const char *p) {
  int depth = 0;
  for (; *p; p++) {
    if (*p == '"' || *p == '\'') {
      p = skipquoted(p);
      if (!*p) break;
    } else if (*p == '{') {
      depth++;
    } else if (*p == '}') {
      if (!depth) break;
      depth--;
    } else if (*p == ';' && !depth) {
      break;
    }
  }
  return p;
}

const char *commandfailed(const char *rest) {
  cmdstate.norefresh = 1;
  return commandend(rest);
}

namespace {

// The matching ')' of the '(' at p, or null.
const char *closeparen(const char *p) {
  int depth = 0;
  for (; *p; p++) {
    if (*p == '"' || *p == '\'') {
      p = skipquoted(p);
      if (!*p) return nullptr;
    } else if (*p == '(') {
      depth++;
    } else if (*p == ')' && --depth == 0) {
      return p;
    }
  }
  return nullptr;
}

// The condition in parentheses at f.p: evaluated when running, else only
// passed over. Leaves f.p after the ')'. Answers 0, or the error number: an
// evaluation's own error (a zero divide) says more than a syntax error.
int condition(Frame &f, bool run, bool *truth) {
  const char *p = skipblanks(f.p);
  if (*p != '(') return XE_SYNTAX;
  if (!run) {
    const char *end = closeparen(p);
    if (!end) return XE_SYNTAX;
    f.p = end + 1;
    return 0;
  }
  const char *q = p + 1;
  int error = 0;
  ValueNode *node = xexpr(&q, &error, 1);
  // A floating value decides by its value, not by the low bits of its
  // representation.
  *truth = isfloating(node->type) ? node->value.d != 0 : node->value.u != 0;
  xfree(node);
  // An evaluation's error stands when the parenthesis closes; an unclosed
  // one is a syntax error whatever the evaluation met.
  if (error) return closeparen(p) ? error : XE_SYNTAX;
  q = skipblanks(q);
  if (*q != ')') return XE_SYNTAX;
  f.p = q + 1;
  return 0;
}

// Loops end on the stop request: Escape, the Stop button or Ctrl-C.
bool stopped(void) {
  return StopRequested();
}

// A loop whose body reported an error ends: the error would only repeat,
// turn after turn.
bool failed(int errorsbefore) { return cmdstate.errors != errorsbefore; }

Status statement(Frame &f, bool run);

bool checkblocks(const char *from, const char *end);

Status command(Frame &f, bool run) {
  if (!run) {
    const char *end = commandend(f.p);
    if (checker && !isword(f.p, "return") && (!checker(f.p) || !checkblocks(f.p, end))) return FAIL;
    f.p = end;
    if (*f.p == ';') f.p++;
    return OK;
  }
  const char *r = runcmd(f.p, f.verbose);
  if (cmdstate.quitting) return RETURN;
  r = skipblanks(r ? r : nullstr);
  if (*r == ';') r++;
  else if (*r && *r != '}') {
    puterr(GetErrorText(MSG_MISSING), "';': ", r, "\n", nullptr);
    return FAIL;
  }
  f.p = r;
  return OK;
}

Status block(Frame &f, bool run) {
  if (f.blocks >= MAXBLOCKS) {
    if (!checker) puterr("{}: blocks nested too deeply\n", nullptr);
    return FAIL;
  }
  f.p++;
  f.blocks++;
  Status s = OK;
  int errors = cmdstate.errors;
  for (;;) {
    const char *p = more(f);
    if (*p == '}') {
      f.p = p + 1;
      break;
    }
    if (!*p) {
      // A failed command may have taken the rest of the line, the brace
      // with it: its own error says what went wrong.
      if (f.returned) s = RETURN;
      else if (run && failed(errors)) s = FAIL;
      else s = syntax(run ? "{}: " : "if: ");
      break;
    }
    errors = cmdstate.errors;
    s = statement(f, run);
    if (s != OK) break;
  }
  f.blocks--;
  return s;
}

// The statement that a condition or "else" governs: there must be one.
Status governed(Frame &f, bool run, const char *name) {
  if (!*more(f)) return syntax(name);
  return statement(f, run);
}

Status ifstatement(Frame &f, bool run) {
  f.p += 2;
  bool truth = false;
  if (int e = condition(f, run, &truth)) return failwith("if: ", e);
  Status s = governed(f, run && truth, "if: ");
  if (s != OK) return s;
  const char *p = more(f);
  if (!isword(p, "else")) return OK;
  f.p = p + 4;
  if (!*more(f)) {
    if (!checker) puterr("else: ", GetErrorText(MSG_INCORRECT_FUNCTION), "\n", nullptr);
    return FAIL;
  }
  return statement(f, run && !truth);
}

Status whilestatement(Frame &f, bool run) {
  f.p += 5;
  Mark start = mark(f);
  if (!run) {
    bool truth;
    if (int e = condition(f, false, &truth)) return failwith("while: ", e);
    return governed(f, false, "while: ");
  }
  ClearStopRequest();
  for (;;) {
    restore(f, start);
    bool truth = false;
    if (int e = condition(f, true, &truth)) return failwith("while: ", e);
    int errors = cmdstate.errors;
    Status s = governed(f, truth, "while: ");
    if (s != OK || !truth) return s;
    if (failed(errors)) return FAIL;
    if (stopped()) {
      puterr("while: interrupted\n", nullptr);
      return FAIL;
    }
  }
}

Status dostatement(Frame &f, bool run) {
  f.p += 2;
  Mark start = mark(f);
  if (run) ClearStopRequest();
  for (;;) {
    restore(f, start);
    int errors = cmdstate.errors;
    Status s = governed(f, run, "do: ");
    if (s != OK) return s;
    if (run && failed(errors)) return FAIL;
    const char *p = more(f);
    if (!isword(p, "while")) return syntax("do: ");
    f.p = p + 5;
    bool truth = false;
    if (int e = condition(f, run, &truth)) return failwith("do while: ", e);
    if (!run || !truth) break;
    if (stopped()) {
      puterr("do: interrupted\n", nullptr);
      return FAIL;
    }
  }
  const char *p = more(f);
  if (*p != ';') return syntax("do while: ");
  f.p = p + 1;
  return OK;
}

Status statement(Frame &f, bool run) {
  // Statements governed by statements: deeper than any command file, and a
  // small part of the stack.
  static int stmtnest;
  NestLevel level(stmtnest);
  if (level.over(MAXSTMTNEST)) {
    if (!checker) puterr("statement nested too deeply\n", nullptr);
    return FAIL;
  }
  const char *p = more(f);
  if (!*p) return OK;
  if (*p == ';') {
    f.p = p + 1;
    return OK;
  }
  if (*p == '{') return block(f, run);
  if (*p == '}') return syntax("{}: ");
  if (isword(p, "if")) return ifstatement(f, run);
  if (isword(p, "while")) return whilestatement(f, run);
  if (isword(p, "do")) return dostatement(f, run);
  if (isword(p, "else")) return syntax("else: ");
  if (run && isword(p, "return")) {
    f.returned = true;
    return RETURN;
  }
  return command(f, run);
}

// Every brace block inside a command's text (an event's action, perhaps
// holding another) is checked as statements of its own.
bool checkblocks(const char *from, const char *end) {
  for (const char *p = from; p < end; p++) {
    if (*p == '"' || *p == '\'') {
      p = skipquoted(p);
      if (!*p) break;
    } else if (*p == '{') {
      // Its closing brace: the first one commandend meets after the
      // statements inside.
      const char *close = p + 1;
      while (*(close = commandend(close)) == ';') close++;
      if (!checkstatements(std::string(p + 1, close).c_str(), checker)) return false;
      if (!*close) break;
      p = close;
    }
  }
  return true;
}

}  // namespace

bool checkstatements(const char *text, bool (*allowed)(const char *command)) {
  bool (*saved)(const char *) = checker;
  checker = allowed;
  Frame f;
  f.p = text;
  bool ok = true;
  // As doblock runs a block: up to its end or a closing brace.
  while (ok && *more(f) && *f.p != '}') ok = statement(f, false) == OK;
  checker = saved;
  return ok;
}

const char *runstmt(const char *text, int verbose) {
  Frame f;
  f.p = text;
  f.verbose = verbose;
  if (statement(f, true) != OK || cmdstate.quitting) return nullptr;
  const char *r = skipblanks(f.p);
  return *r ? r : nullptr;
}

int callproc(const char *line, int verbose, const char **rest) {
  if (!procs) return 0;
  const char *p = line;
  while (isnamech(*p)) p++;
  std::string name(line, (size_t)(p - line));
  Procedure *proc = findproc(name.c_str());
  if (!proc) return 0;

  // Up to 8 arguments, each ending at a blank, ';' or '}'.
  std::string args[10];
  int count = 0;
  p = skipblanks(p);
  while (count < 8 && *p && *p != ';' && *p != '}') {
    const char *end = p;
    while (*end && !isblankch(*end) && *end != ';' && *end != '}') end++;
    args[++count].assign(p, (size_t)(end - p));
    p = skipblanks(end);
  }
  args[0] = std::to_string(count);
  *rest = p;

  if (procdepth >= MAXPROCDEPTH) {
    puterr(proc->name, ": too deeply nested\n", nullptr);
    cmdstate.norefresh = 1;
    return 1;
  }
  Frame f;
  f.args = args;
  f.verbose = verbose;
  f.p = nullstr;
  if (proc->body) load(f, proc->body);
  procdepth++;
  proc->running++;
  while (!cmdstate.quitting && !stopreq.interrupted && *more(f)) {
    Status s = statement(f, true);
    if (s == RETURN) break;
    if (s == FAIL) {
      // An error ends the rest of its line; the body goes on with the next.
      f.p = f.cur ? f.buf.c_str() + f.buf.size() : nullstr;
      f.blocks = 0;
    }
  }
  proc->running--;
  procdepth--;
  cmdstate.norefresh = 1;
  return 1;
}
