// Location parsing, scopes, symbol lookup and the frame commands' walks.
#include "model/scopes.h"

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <string>

#include "model/sink.h"
#include "model/target.h"
#include "model/util.h"
#include "formats/objfmt.h"

// Splits a typed location into file, function, line, address or symbol, then resolves symbols
// against the block, file and global variable lists and the call stacks of both cores. parseloc
// leaves texts in its own static buffers, so a LocSpec has to be used before the next parse.
// findvar tries the named file or function first and falls back on findscopevar. The lookups share
// scopeflag: findblockvar reads it to decide whether locals count, and its callers set it from the
// frame they search. Further helpers move the selected frame, cut commands out of texts and place
// addresses in functions or cores.
int scopeflag = 1;
int scopeerror;

// ---------------------------------------------------------------------------
// Location texts.

static bool wordchar(char c) {
  return isalnum((unsigned char)c) || c == '$' || c == '@' || c == '_' || c == '.' || c == '/' || c == '\\';
}

// A whole text read as one number in any base.
static bool wholenumber(const char *s, uint32_t *out) {
  int len = (int)strlen(s);
  int32_t v;
  // parselong has to take the full length, so a name that merely starts with digits is refused and
  // can still become a symbol.
  if (len == 0 || parselong(s, len, &v, 1) != len) return false;
  *out = (uint32_t)v;
  return true;
}

// "line[.col][:line2[.col2]]"; false when the text is not of that form.
static bool parselines(const char *s, LocSpec *where) {
  const char *p = s;
  auto num = [&p](uint32_t *out) {
    int32_t v;
    int n = 0;
    while (isalnum((unsigned char)p[n])) n++;
    if (n == 0 || parselong(p, n, &v, 1) != n) return false;
    *out = (uint32_t)v;
    p += n;
    return true;
  };
  uint32_t v;
  if (!num(&where->number)) return false;
  if (*p == '.') {
    p++;
    if (!num(&v)) return false;
    where->col = (int32_t)v;
  }
  if (*p == ':') {
    p++;
    if (!num(&where->number2)) return false;
    if (*p == '.') {
      p++;
      if (!num(&v)) return false;
      where->col2 = (int32_t)v;
    }
  }
  return *p == 0;
}

// Empty parentheses with no name mean the function of core 0's selected frame. Without such a
// frame the answer is null.
static char *curfuncname(char *buf, size_t size) {
  CallFrame *f = dbgmodel.curframe[0];
  if (!f || !f->func) return nullptr;
  snprintf(buf, size, "%s", f->func->name);
  return buf;
}

// Collects one word in buf, with split marking the colon between the place and the rest, then
// sorts the word into the fields. The answer points behind the word, where the caller can go on
// reading. When there is no word, given stays 0.
const char *parseloc(const char *text, LocSpec *where) {
  static std::string buf;
  static char word[1024], fname[1024];
  *where = {};
  where->col = where->col2 = -1;
  const char *p = text;
  while (*p == ' ' || *p == '\t') p++;
  buf.clear();
  int split = -1;
  // A file name in double quotes (one with blanks): "my dir/x.c":12.
  if (*p == '"')
    if (const char *close = strchr(p + 1, '"'); close && close[1] == ':') {
      buf.assign(p + 1, close);
      p = close + 1;
      split = (int)buf.size();
      buf += ':';
      p++;
    }
  for (; *p && *p != ';' && *p != '{'; p++) {
    char c = *p;
    if (c == ':' && split < 0) {
      char n = p[1];
      // A single character before a colon counts as a drive letter unless a blank, a digit or the
      // end follows. In c:\x.c:12 the first colon stays in the file name and the second one
      // splits; in x.c:main the name is longer, so its colon splits at once.
      if (n == 0 || n == ' ' || n == '\t' || isdigit((unsigned char)n) || buf.size() != 1) {
        split = (int)buf.size();
        buf += c;
        continue;
      }
      buf += c;
      continue;
    }
    // Parentheses are not word characters, so without this step the word would end before the
    // colon is reached.
    if (c == '(' && p[1] == ')' && split < 0) {   // "f()" as part of "f():7"
      buf += "()";
      p++;
      continue;
    }
    if (c == ' ' || c == '\t') break;
    // Before the split only word characters are taken; after it everything up to a blank, a
    // semicolon or an opening brace belongs to the word.
    if (!wordchar(c) && split < 0 && c != ':') break;
    buf += c;
  }
  // Keeps room for the null that strcpy adds.
  if (buf.size() >= sizeof word) buf.resize(sizeof word - 1);
  const char *rest = p;
  if (buf.empty()) {
    if (p[0] == '(' && p[1] == ')') {
      where->func = curfuncname(fname, sizeof fname);
      where->given = 1;
      return p + 2;
    }
    return rest;
  }
  where->given = 1;
  strcpy(word, buf.c_str());
  if (split >= 0 && split < (int)sizeof word) {
    where->colon = 1;
    // Cuts the word in two at the colon: f():7 becomes f() and 7.
    word[split] = 0;
    char *before = word, *after = word + split + 1;
    size_t blen = strlen(before);
    if (blen >= 2 && strcmp(before + blen - 2, "()") == 0) {
      before[blen - 2] = 0;
      where->func = before[0] ? before : curfuncname(fname, sizeof fname);
    } else if (before[0]) {
      where->file = before;
      // The name the program knows the file by, for a file named by the end
      // of its path or by its absolute path.
      static std::string known;
      // findfilevar and framematches compare file names with strcmp, so the field has to carry the
      // record's own spelling.
      if (FileRecord *f = findfile(before); f && strcmp(f->name, before) != 0) {
        known = f->name;
        where->file = known.data();
      }
    }
    // Whatever is not purely line numbers is a symbol. The clearing matters for a text such as
    // 12:foo, where the first number is stored before the second part fails.
    if (after[0] && !parselines(after, where)) {
      where->number = where->number2 = 0;
      where->col = where->col2 = -1;
      where->symbol = after;
    }
    return rest;
  }
  if (word[0] == '@') {
    uint32_t a;
    if (wholenumber(word + 1, &a)) {
      where->absolute = 1;
      where->addr = a;
      return rest;
    }
  }
  uint32_t n;
  // A word starting with u or l, in either case, is not tried as a number and goes on to the
  // function and symbol forms.
  if (!strchr("uUlL", word[0]) && wholenumber(word, &n)) {
    where->number = n;
    return rest;
  }
  size_t len = strlen(word);
  if (len >= 2 && strcmp(word + len - 2, "()") == 0) {
    word[len - 2] = 0;
    where->func = word[0] ? word : curfuncname(fname, sizeof fname);
    return rest;
  }
  if (p[0] == '(' && p[1] == ')') {
    where->func = word;
    return p + 2;
  }
  where->symbol = word;
  return rest;
}

// A bare f() counts as a line too, with number still 0.
int locisline(const LocSpec *s) { return (s->file || s->func || s->colon) && !s->symbol; }
int locisnumber(const LocSpec *s) {
  return !s->file && !s->func && !s->symbol && !s->absolute && !s->colon ? s->given : 0;
}
int locissymbol(const LocSpec *s) { return s->symbol != nullptr; }

// ---------------------------------------------------------------------------
// Variables.

FunctionRecord *filescope(const FileRecord *file) {
  // The last record of a file's function chain is its file scope. A null file or an empty chain
  // gives null.
  FunctionRecord *f = file ? file->functions : nullptr;
  while (f && f->next) f = f->next;
  return f;
}

VarRecord *findblockvar(FunctionRecord *func, const char *name) {
  if (!func) {
    puterr("NULL blk to onvarlist!\n", nullptr);
    return nullptr;
  }
  if (!name) return nullptr;
  // Statics are searched first and so win over an entry of the same name in vars. This array ends
  // at an entry without a name, vars at varsend.
  if (func->statics)
    for (VarRecord *v = func->statics; v->name; v++)
      if (strcmp(v->name, name) == 0) return v;
  if (!func->vars) return nullptr;
  for (VarRecord *v = func->vars; v < func->varsend; v++) {
    if (v->cls == DT_SC_TYPEDEF || strcmp(v->name, name) != 0) continue;
    // With scopeflag 0 the entries from firstlocal on are passed over, except those of classes 14,
    // 15 and 16. Entries before firstlocal are found either way.
    if (v >= func->firstlocal && !scopeflag && v->cls != 14 && v->cls != 15 && v->cls != 16) continue;
    return v;
  }
  return nullptr;
}

VarRecord *findfilevar(const char *name, const char *file, int cls) {
  for (FileRecord *f = dbgmodel.filechain; f; f = f->next) {
    // A null file searches the whole chain, and the first match in chain order wins.
    if (file && strcmp(f->name, file) != 0) continue;
    FunctionRecord *s = filescope(f);
    if (!s || !s->vars) continue;
    for (VarRecord *v = s->vars; v->name; v++)
      if (v->cls == cls && strcmp(v->name, name) == 0) return v;
  }
  return nullptr;
}

VarRecord *findglobal(const char *name) {
  for (FileRecord *f = dbgmodel.filechain; f; f = f->next) {
    FunctionRecord *s = filescope(f);
    if (!s || !s->vars) continue;
    for (VarRecord *v = s->vars; v->name; v++)
      if (strcmp(v->name, name) == 0) return v;
  }
  return nullptr;
}

// The symbol in the frames of one core: the selected frame's function, its
// file scope, then every file's globals.
static VarRecord *coresymbol(const char *name, int core, CallFrame **frame) {
  CallFrame *c = dbgmodel.curframe[core];
  if (c && c->func) {
    scopeflag = c->locals;
    if (VarRecord *v = findblockvar(c->func, name)) {
      *frame = c;
      return v;
    }
    // At the function's first line, before its frame is set up, its locals
    // are in scope all the same (the variables list shows them): found,
    // with the flag left saying where the frame stands.
    if (!c->locals) {
      scopeflag = 1;
      VarRecord *v = findblockvar(c->func, name);
      scopeflag = 0;
      if (v) {
        *frame = c;
        return v;
      }
    }
    // From here on the frame stays null, since what is found belongs to a file and not to a call.
    scopeflag = 1;
    if (VarRecord *v = findblockvar(filescope(c->func->file), name)) return v;
  }
  scopeflag = 1;
  // Externals of all files go first, so a static in an earlier file does not hide an external of
  // the same name in a later one.
  if (VarRecord *v = findfilevar(name, nullptr, DT_SC_EXTERN)) return v;
  return findglobal(name);
}

VarRecord *findscopevar(const LocSpec *where, CallFrame **frame) {
  *frame = nullptr;
  scopeflag = 1;
  const char *name = where->symbol;
  if (where->file) {
    FileRecord *f = findfile(where->file);
    if (!f) {
      puterr(GetErrorText(MSG_FILE_NOT_FOUND), ": ", where->file, nullptr);
      // Set only when the file or function itself is unknown; a name missing from a known one just
      // gives null.
      scopeerror = 52;
      return nullptr;
    }
    return findblockvar(filescope(f), name);
  }
  if (where->func) {
    FunctionRecord *fn = findfunc(where->func, nullptr);
    if (!fn) {
      puterr(GetErrorText(MSG_FUNCTION_NOT_FOUND), ": ", where->func, nullptr);
      scopeerror = 52;
      return nullptr;
    }
    return findblockvar(fn, name);
  }
  if (!name) return nullptr;
  if (VarRecord *v = coresymbol(name, 0, frame)) return v;
  // Core 0's pass already ends with the globals of every file, so a local of core 1 is reached
  // only when neither core 0's frame nor a global has its name.
  if (tgtstate.corefeat & 0x40) return coresymbol(name, 1, frame);
  return nullptr;
}

VarRecord *findvar(const LocSpec *where, CallFrame **frame) {
  *frame = nullptr;
  const char *name = where->symbol;
  if (name && where->file) {
    if (VarRecord *v = findfilevar(name, where->file, DT_SC_STATIC)) return v;
    if (VarRecord *v = findfilevar(name, where->file, DT_SC_EXTERN)) return v;
  }
  if (name && where->func) {
    FunctionRecord *fn = findfunc(where->func, nullptr);
    if (fn && fn->statics)
      for (VarRecord *v = fn->statics; v->name; v++)
        if (strcmp(v->name, name) == 0) return v;
    // Both stacks are walked from the newest frame, core 0 first, so under recursion the newest
    // call supplies the frame.
    for (int core = 0; fn && core < 2; core++)
      for (CallFrame *c = dbgmodel.callstack[core]; c; c = c->next) {
        if (c->func != fn) continue;
        // Its locals before its frame is set up too, as coresymbol has it.
        scopeflag = 1;
        VarRecord *v = findblockvar(fn, name);
        // Set back to the frame's own state, so the caller still learns whether the local can be
        // read yet.
        scopeflag = c->locals;
        if (v) {
          *frame = c;
          return v;
        }
      }
  }
  return findscopevar(where, frame);
}

int framevar(const VarRecord *v) {
  switch (v->cls) {
    case 2: case 3: case 4: case 5: case 7:
    case 20: case 21: case 22: case 23: case 24:
      return 1;
  }
  return 0;
}

CallFrame *activeframe(const VarRecord *v) {
  for (int core = 0; core < 2; core++)
    for (CallFrame *c = dbgmodel.callstack[core]; c; c = c->next) {
      if (c->func != v->owner) continue;
      scopeflag = c->locals;
      // Comparing the record, not just the name, rejects a frame where another variable of that
      // name is found first. A local whose frame is not set up is not found either, and the walk
      // goes on to an older call.
      if (findblockvar(c->func, v->name) == v) return c;
    }
  scopeflag = 1;
  return nullptr;
}

// ---------------------------------------------------------------------------
// Frames.

static bool framematches(CallFrame *c, const LocSpec *where) {
  if (where->file && (!c->func->file || strcmp(c->func->file->name, where->file) != 0)) return false;
  if (where->func && strcmp(c->func->name, where->func) != 0) return false;
  if (where->symbol) {
    // Testing a frame must not disturb the flag left by the last lookup, so it is put back.
    int saved = scopeflag;
    scopeflag = c->locals;
    VarRecord *v = findblockvar(c->func, where->symbol);
    scopeflag = saved;
    if (!v) return false;
  }
  // Only a line written with a colon narrows the match; a plain number is ignored here.
  if (where->colon && where->number && c->curline != where->number) return false;
  return true;
}

int framemove(int letter, const LocSpec *where) {
  CallFrame *top = dbgmodel.callstack[0], *cur = dbgmodel.curframe[0];
  CallFrame *to = nullptr;
  switch (letter) {
    case 'b':
      // Bottom is the newest frame, the head of the list, and Top the oldest, at its end. The
      // variable top is the head, not the target of the letter t.
      to = top;
      break;
    case 't':
      for (to = top; to && to->next; to = to->next) {
      }
      break;
    case 'u':
      for (to = cur ? cur->next : nullptr; to && where && !framematches(to, where); to = to->next) {
      }
      break;
    case 'd': {
      // The newer frames lie between the top and the selected one.
      CallFrame *found = nullptr;
      // found is overwritten along the way, so the match nearest to the selected frame wins. With
      // A newest, then B, then C selected, it ends as B.
      for (CallFrame *c = top; c && c != cur; c = c->next)
        if (!where || framematches(c, where)) found = c;
      to = found;
      break;
    }
    default:
      putmsg("usage: i[udtb] (Up Down Top Bottom)\n", nullptr);
      return 0;
  }
  // Without a match the selection stays as it was.
  if (!to) return 0;
  dbgmodel.curframe[0] = to;
  return 1;
}

void framevars(const char *options) {
  (void)options;   // "v" and "V" show the variables in the browser of the views
  // The loop moves the selected frame itself, so every way out has to pass the line that puts it
  // back.
  CallFrame *saved = dbgmodel.curframe[0];
  char line[16];
  for (CallFrame *c = saved; c; c = c->next) {
    dbgmodel.curframe[0] = c;
    snprintf(line, sizeof line, "%u", c->curline);
    const char *name = c->func->name;
    if (!name[0] || strcmp(name, ".") == 0)
      putmsg("| ", c->func->file ? c->func->file->name : "", ":", line, "|\n", nullptr);
    else
      putmsg("| ", name, "():", line, "|\n", nullptr);
  }
  dbgmodel.curframe[0] = saved;
}

// ---------------------------------------------------------------------------
// Command texts.

static char *cutcommand(const char **cursor, bool nested) {
  // The result is a strdup copy that the caller frees, braces included, and the cursor moves
  // behind what was cut.
  const char *p = *cursor;
  while (*p == ' ' || *p == '\t') p++;
  std::string out;
  if (*p == '{') {
    int depth = 0;
    const char *q = p;
    for (; *q; q++) {
      if (*q == '{') {
        // Without nested only the first brace is counted, so {a {b} c} is cut to {a {b} and the
        // cursor stays before the rest. With nested the whole text is taken.
        if (nested || depth == 0) depth++;
      } else if (*q == '}' && --depth == 0) {
        break;
      }
    }
    if (*q == '}') {
      out.assign(p, (size_t)(q - p + 1));
      *cursor = q + 1;
    } else {
      // The block runs to the end of the text; line ends are dropped first so that the added brace
      // follows the last command directly.
      puterr("'}' missing, assumed at end of line\n", nullptr);
      out.assign(p);
      while (!out.empty() && (out.back() == '\n' || out.back() == '\r')) out.pop_back();
      out += '}';
      *cursor = q;
    }
  } else {
    // A semicolon is skipped with the command, but a closing brace is left at the cursor for the
    // caller to see.
    const char *end = cmdend(p);
    out.assign(p, (size_t)(end - p));
    *cursor = *end == ';' ? end + 1 : end;
  }
  return strdup(out.c_str());
}

char *getcmdblock(const char **cursor) { return cutcommand(cursor, true); }
char *getcmdtext(const char **cursor) { return cutcommand(cursor, false); }

const char *cmdend(const char *text) {
  int depth = 0;
  const char *p = text;
  for (; *p; p++) {
    if (*p == '{') {
      depth++;
    } else if (*p == '}') {
      // A brace that was not opened in this text closes a surrounding block, so the command ends
      // before it. In a {b;c};d the end is the second semicolon, as the first lies at depth 1.
      if (depth == 0) return p;
      depth--;
    } else if (*p == ';' && depth == 0) {
      return p;
    }
  }
  return p;
}

int infuncaddr(uint32_t addr) {
  uint32_t start = 0;
  bool in = false;
  for (LineRecord *r = dbgmodel.linelist; r; r = r->next) {
    // An exact hit on a line record counts even outside a function's range. With a function from
    // 0x100 to an end record at 0x140, 0x13c is found by the range and 0x140 by this test.
    if (r->addr == addr && r->kind != DK_FILE) return 1;
    if (r->kind == DK_START) {
      start = r->addr;
      in = true;
    } else if (r->kind == DK_ENDFN && in) {
      if (addr >= start && addr < r->addr) return 1;
      in = false;
    }
  }
  return 0;
}

int coreofaddr(uint32_t addr) {
  if (!tgtstate.corefeat) return 0;
  uint32_t p0 = corepc(0), p1 = corepc(1);
  // Subtracting the smaller from the larger keeps the unsigned distances from wrapping. The core
  // whose pc is nearer wins and a tie goes to core 1: with pcs 0x1000 and 0x2000, 0x1100 gives 0
  // and 0x1800 gives 1.
  uint32_t d0 = addr > p0 ? addr - p0 : p0 - addr, d1 = addr > p1 ? addr - p1 : p1 - addr;
  return d1 <= d0;
}
