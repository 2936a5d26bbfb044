// Macros and repeats: bodies recorded as text and replayed through the
// source reader with their arguments substituted.
#include <cctype>
#include <cstring>
#include <strings.h>
#include <string>
#include <vector>

#include "asm.h"

namespace {

enum { MAX_ARGS = 62, MAX_ADJACENT_QUOTED = 35, MAX_DEPTH = 200 };
// An expanded line longer than this is dropped (a source line holds 511
// characters: only an argument that doubles from level to level gets near
// it), and nested
// repeats may run their bodies at most this many times together. Macros
// that call others several times multiply as repeats do: a pass replays at
// most MAX_EXPANDED_LINES lines from bodies (a repeat of the largest count
// with a body of four lines).
enum { MAX_EXPANDED = 8192, MAX_REPEAT_PRODUCT = 1 << 20, MAX_EXPANDED_LINES = 4 * MAX_REPEAT_PRODUCT };

struct MacroDef {
  std::string name;
  std::vector<std::string> params;   // named parameters, in order
  std::vector<std::string> lines;
  bool shadows;                      // a directive or mnemonic of the same name lies behind it
};

struct Expansion {
  const std::vector<std::string> *lines;
  std::vector<std::string> ownlines;   // a repeat's body
  const std::vector<std::string> *params;
  std::vector<std::string> ownparams;
  size_t pos;
  std::vector<std::string> args;
  char suffix;
  size_t condmark;
  bool repeat, listed;                 // listed: a repeat switched mlist on
  bool savedmlist;
  int left;                            // iterations after this one
  int count;                           // a repeat's iterations in all
  bool ended;
  unsigned number;
  std::string line;
};

enum RecMode { REC_NONE, REC_MACRO, REC_SKIP, REC_REPEAT, REC_REPEATL };

}  // namespace

// This module's part of the run's state.
struct MacroState {
  std::vector<MacroDef *> macros;          // of this source file
  std::vector<Expansion *> active;         // innermost last
  unsigned expcount;                       // the pass's expansion counter
  long explines;                           // lines the pass replayed from bodies
  bool unshadow;                           // the line just expanded held "\\"
  // Recording state.
  RecMode recmode;
  int macrodepth, repeatdepth;
  MacroDef *recmacro;
  std::vector<std::string> reclines;
  int reccount;
  std::vector<std::string> recitems;
  std::string recparam;
};
MacroState *make_part(MacroState *) { return new MacroState(); }
void drop_part(MacroState *s) { delete s; }

namespace {

inline MacroState &my() { return *asmrun().macro; }

void abandon_expansions();

bool is_handler(const Keyword *k, DirHandler h) { return k && !(k->flags & KW_MACRO) && k->handler == h; }

// Splits an argument list at commas; a quoted argument (not under -m) may
// hold commas and loses its quotes. False on "too many arguments".
bool split_args(const char *p, std::vector<std::string> &out) {
  out.clear();
  auto blank = [](char c) { return c == ' ' || c == '\t'; };
  auto end_of = [&](const char *q) { return *q == 0 || *q == ';' || (q[0] == '/' && q[1] == '/') || *q == '\n'; };
  while (blank(*p)) p++;
  if (end_of(p)) return true;
  for (;;) {
    while (blank(*p)) p++;
    std::string arg;
    if (!asmrun().opts.m && (*p == '"' || *p == '\'')) {
      char q = *p++;
      while (*p && *p != q && *p != '\n') arg += *p++;
      if (*p == q) p++;
      out.push_back(arg);
      while (blank(*p)) p++;
      if ((*p == '"' || *p == '\'') && out.size() < MAX_ADJACENT_QUOTED) continue;
    } else {
      const char *s = p;
      while (!end_of(p) && *p != ',') p++;
      const char *e = p;
      while (e > s && blank(e[-1])) e--;
      out.push_back(std::string(s, e));
    }
    if (out.size() > MAX_ARGS) {
      report_error("too many arguments");
      return false;
    }
    while (blank(*p)) p++;
    if (*p != ',') return true;
    p++;
  }
}

size_t name_run(const char *p) {
  size_t n = 0;
  while (isalnum((unsigned char)p[n]) || p[n] == '_' || p[n] == '.') n++;
  return n;
}

// The argument of a named parameter, or of the position n (1-based).
void put_arg(const Expansion &e, size_t n, std::string &out) {
  if (n >= 1 && n <= e.args.size()) out += e.args[n - 1];
}

void expand(Expansion &e, const std::string &src) {
  std::string &out = e.line;
  out.clear();
  if (!is_active()) {
    out = src;
    return;
  }
  const char *p = src.c_str();
  while (*p && out.size() <= MAX_EXPANDED) {
    if (*p != '\\' || !p[1]) {
      out += *p++;
      continue;
    }
    char c = p[1];
    if (c == '@') {
      out += '.';
      out += std::to_string(e.number);
      p += 2;
    } else if (c == '#') {
      out += std::to_string(e.args.size());
      p += 2;
    } else if (c == '0') {
      if (e.suffix) out += e.suffix;
      p += 2;
    } else if (c == '*') {
      for (size_t i = 0; i < e.args.size(); i++) {
        if (i) out += ',';
        out += e.args[i];
      }
      p += 2;
    } else if (c == '\\') {
      my().unshadow = true;
      p += 2;
    } else if (!e.params->empty() && (c == '(' || isalpha((unsigned char)c) || c == '_' || c == '.')) {
      const char *n = p + 1;
      bool paren = c == '(';
      if (paren) n++;
      size_t len = name_run(n);
      size_t i = 0;
      while (i < e.params->size() && !((*e.params)[i].size() == len && memcmp((*e.params)[i].data(), n, len) == 0)) i++;
      if (i == e.params->size()) report_error("unknown macro argument %.*s", len, n);
      else put_arg(e, i + 1, out);
      p = n + len;
      if (paren && *p == ')') p++;
    } else if (isdigit((unsigned char)c) || (c >= 'A' && c <= 'Z' && e.params->empty())) {
      size_t n = isdigit((unsigned char)c) ? (size_t)(c - '0') : (size_t)(c - 'A' + 10);
      if (n > e.args.size() && !asmrun().opts.m) report_error("bad argument number");
      put_arg(e, n, out);
      p += 2;
    } else {
      out += p[0];
      out += p[1];
      p += 2;
    }
  }
  if (out.size() > MAX_EXPANDED) {
    out.clear();   // a cut line would be the next level's argument
    report_forced("expanded line too long");
    abandon_expansions();
  }
}

void push(Expansion *e) {
  if (my().active.size() >= MAX_DEPTH) {
    // Past this depth the recursion is runaway: every level still under
    // way would call again (a repeat around the call doubles it at each
    // level) and give the message millions of times. The whole nest ends
    // here, as an expanded line too long ends it.
    report_forced("macro expansions nested too deeply");
    delete e;
    abandon_expansions();
    return;
  }
  e->number = ++my().expcount;
  e->condmark = block_mark();
  my().active.push_back(e);
  push_expansion(e);
}

void end_expansion(Expansion *e) {
  if (e->listed) asmrun().listsw.mlist = e->savedmlist;
  for (size_t i = my().active.size(); i-- > 0;)
    if (my().active[i] == e) {
      my().active.erase(my().active.begin() + (long)i);
      break;
    }
  delete e;
}

// After an expansion outgrew its bounds: every expansion under way ends, so
// that the same bound is not met again at each level or iteration.
void abandon_expansions() {
  if (my().active.empty()) return;
  for (Expansion *a : my().active) {
    a->ended = true;
    a->left = 0;
  }
  unwind_to(my().active.front()->condmark);
}

bool in_macro_expansion() {
  for (const Expansion *e : my().active)
    if (!e->repeat) return true;
  return false;
}

void start_repeat(std::vector<std::string> &&body, int count, std::vector<std::string> &&items, std::string &&param,
                  bool listmode) {
  if (count <= 0 || body.empty()) return;
  int64_t product = count;
  for (size_t i = 0; i < my().active.size() && product <= MAX_REPEAT_PRODUCT; i++)
    if (my().active[i]->repeat) product *= my().active[i]->count;
  if (product > MAX_REPEAT_PRODUCT) {
    report_forced("nested repeat counts too large");
    abandon_expansions();
    return;
  }
  Expansion *e = new Expansion();
  e->ownlines = std::move(body);
  e->lines = &e->ownlines;
  if (!param.empty()) e->ownparams.push_back(std::move(param));
  e->params = &e->ownparams;
  if (listmode) e->args = std::move(items);
  e->repeat = true;
  e->left = count - 1;
  e->count = count;
  // A repeat written in the source lists its iterations.
  if (!in_macro_expansion()) {
    e->listed = true;
    e->savedmlist = asmrun().listsw.mlist;
    asmrun().listsw.mlist = true;
  }
  push(e);
}

}  // namespace

bool recording() { return my().recmode != REC_NONE; }

bool expansion_unshadow() {
  bool u = my().unshadow;
  my().unshadow = false;
  return u;
}

void record_line(const Keyword *k, const char *text, size_t len) {
  bool store = my().recmode != REC_SKIP;
  if (my().recmode == REC_MACRO || my().recmode == REC_SKIP) {
    if (is_handler(k, dir_macro)) {
      my().macrodepth++;
    } else if (k && is_handler(k, dir_endbody) && strncasecmp(k->name, "endm", 4) == 0) {
      if (my().macrodepth == 0) {
        if (my().recmacro) my().recmacro->lines = std::move(my().reclines);
        my().reclines.clear();
        my().recmacro = nullptr;
        my().recmode = REC_NONE;
        return;
      }
      my().macrodepth--;
    }
  } else {
    if (is_handler(k, dir_macro)) {
      report_error("misplaced macro directive");
      return;
    }
    if (is_handler(k, dir_repeat) || is_handler(k, dir_repeatl)) {
      my().repeatdepth++;
    } else if (k && is_handler(k, dir_endbody) && strncasecmp(k->name, "endr", 4) == 0) {
      if (my().repeatdepth == 0) {
        RecMode mode = my().recmode;
        my().recmode = REC_NONE;
        start_repeat(std::move(my().reclines), mode == REC_REPEATL ? (int)my().recitems.size() : my().reccount,
                     std::move(my().recitems), std::move(my().recparam), mode == REC_REPEATL);
        my().reclines.clear();
        my().recitems.clear();
        my().recparam.clear();
        return;
      }
      my().repeatdepth--;
    }
  }
  if (k && strcasecmp(k->name, ".sfile") == 0) return;
  if (store) my().reclines.emplace_back(text, len);
}

void dir_macro(const Keyword *, const char *label, size_t labellen) {
  asmrun().stmt.skiprest = true;
  my().macrodepth = 0;
  if (isdigit((unsigned char)label[0])) {
    report_forced("bad symbol name: %.*s", labellen, label);
    my().recmode = REC_SKIP;
    return;
  }
  const Keyword *old = keyword_find(label, labellen);
  if (asmrun().pass.pass != 0 || (old && (old->flags & KW_MACRO))) {
    if (asmrun().pass.pass == 0) report_forced("symbol %.*s multiply defined", labellen, label);
    my().recmode = REC_SKIP;
    return;
  }
  MacroDef *m = new MacroDef();
  m->name.assign(label, labellen);
  m->shadows = old != nullptr;
  // The parameter names: \name[,\name...]
  const char *p = lex_pos();
  for (;;) {
    while (*p == ' ' || *p == '\t') p++;
    if (*p == 0 || *p == ';' || (p[0] == '/' && p[1] == '/')) break;
    if (*p != '\\' || name_run(p + 1) == 0) {
      report_forced("missing argument name");
      break;
    }
    size_t n = name_run(p + 1);
    m->params.emplace_back(p + 1, n);
    p += 1 + n;
    while (*p == ' ' || *p == '\t') p++;
    if (*p != ',') break;
    p++;
  }
  my().macros.push_back(m);
  keyword_add(m->name.c_str(), KW_MACRO, nullptr, m);
  my().recmacro = m;
  my().recmode = REC_MACRO;
}

void dir_endbody(const Keyword *k, const char *, size_t) {
  if (strncasecmp(k->name, "endm", 4) == 0) report_error("misplaced endm directive");
  else report_error("misplaced endr directive");
}

void dir_repeat(const Keyword *, const char *, size_t) {
  ExprValue v;
  expression(v);
  int count = v.value;
  if (isreloc(v)) {
    report_error("bad relocatable expression");
    count = 0;
  } else if (v.value < 0 || v.value > 32767) {
    report_error("value too large");
    count = 0;
  }
  my().recmode = REC_REPEAT;
  my().reccount = count;
  my().repeatdepth = 0;
  my().reclines.clear();
}

void dir_repeatl(const Keyword *, const char *, size_t) {
  const char *p = lex_pos();
  while (*p == ' ' || *p == '\t') p++;
  my().recparam.clear();
  if (*p == '\\' && name_run(p + 1) > 0) {
    const char *n = p + 1;
    size_t len = name_run(n);
    const char *q = n + len;
    while (*q == ' ' || *q == '\t') q++;
    if (*q == ',') {
      my().recparam.assign(n, len);
      p = q + 1;
    }
  }
  if (!split_args(p, my().recitems)) my().recitems.clear();
  asmrun().stmt.skiprest = true;
  my().recmode = REC_REPEATL;
  my().repeatdepth = 0;
  my().reclines.clear();
}

void dir_mexit(const Keyword *, const char *, size_t) {
  size_t i = my().active.size();
  while (i > 0 && my().active[i - 1]->repeat) i--;
  if (i == 0) {
    report_error("no macro in expansion");
    return;
  }
  size_t mark = my().active[i - 1]->condmark;
  for (size_t j = i - 1; j < my().active.size(); j++) my().active[j]->ended = true;
  unwind_to(mark);
}

void dir_rexit(const Keyword *, const char *, size_t) {
  if (my().active.empty() || !my().active.back()->repeat) {
    report_error("no repeat in expansion");
    return;
  }
  Expansion *e = my().active.back();
  e->ended = true;
  e->left = 0;
  unwind_to(e->condmark);
}

void start_expansion(const Keyword *k, char suffix) {
  const MacroDef *m = (const MacroDef *)k->data;
  Expansion *e = new Expansion();
  e->lines = &m->lines;
  e->params = &m->params;
  e->suffix = suffix;
  if (!split_args(lex_pos(), e->args)) {
    delete e;
    asmrun().stmt.skiprest = true;
    return;
  }
  asmrun().stmt.skiprest = true;
  push(e);
}

void start_builtin(const std::vector<std::string> &lines, const std::vector<std::string> &args) {
  static const std::vector<std::string> none;
  Expansion *e = new Expansion();
  e->lines = &lines;
  e->params = &none;
  e->args = args;
  push(e);
}

const char *expand_next_line(void *expansion, size_t *len) {
  Expansion *e = (Expansion *)expansion;
  for (;;) {
    if (!e->ended && e->pos < e->lines->size()) {
      if (++my().explines > MAX_EXPANDED_LINES) {
        // An empty line carries the message out; every expansion ends.
        report_forced("macro expansions too large");
        abandon_expansions();
        e->line.clear();
        *len = 0;
        return e->line.c_str();
      }
      expand(*e, (*e->lines)[e->pos++]);
      *len = e->line.size();
      return e->line.c_str();
    }
    if (e->ended || e->left <= 0) break;
    // The next iteration of a repeat: for repeatl the next item.
    e->left--;
    e->pos = 0;
    e->number = ++my().expcount;
    if (!e->args.empty()) e->args.erase(e->args.begin());
  }
  end_expansion(e);
  return nullptr;
}

const Keyword *keyword_shadowed(const Keyword *k) {
  if (!(k->flags & KW_MACRO) || !((const MacroDef *)k->data)->shadows) return k;
  for (const Keyword *n = k->next; n; n = n->next)
    if (n->namelen == k->namelen && strncasecmp(n->name, k->name, k->namelen) == 0) return n;
  return k;
}

// A body still being recorded at the end of the source swallowed the rest
// of it: say so rather than drop it silently.
void macros_end_pass() {
  if (my().recmode == REC_NONE) return;
  report_error(my().recmode == REC_MACRO || my().recmode == REC_SKIP ? "unclosed macro" : "unclosed repeat");
  print_error();
  my().recmode = REC_NONE;
}

bool macros_defined() { return !my().macros.empty(); }

void macros_reset_pass() {
  // Expansions still open belong to the input stack that the pass drops.
  for (Expansion *e : my().active) delete e;
  my().active.clear();
  my().expcount = 0;
  my().explines = 0;
  my().unshadow = false;
  my().recmode = REC_NONE;
  my().recmacro = nullptr;
  my().reclines.clear();
  my().recitems.clear();
  my().recparam.clear();
  my().macrodepth = my().repeatdepth = 0;
}

void drop_macros() {
  macros_reset_pass();
  keyword_remove_macros();
  for (MacroDef *m : my().macros) delete m;
  my().macros.clear();
}
