// Macros: the table, definitions and their comparison, the predefined names
// and the expansion of token lists.
#include <cctype>
#include <cstring>
#include <string>
#include <vector>

#include "debugtab.h"
#include "preproc.h"
#include "writer.h"
#include "parserun.h"

enum { BUCKETS = 1024 };
// This module's part of the run's state.
struct MacrosState {
  MacroDef *buckets[BUCKETS];
  MacroDef *allmacros;
  MacroDef *activelist;
  // __DATE__ and __TIME__, read once per run.
  char datetext[16], timetext[12];
  // The size of an expansion as it grows (see checkgrowth).
  long linesize, linelimit, toprest;
  int expandnest;
  // Texts being built, copied out before their next use.
  std::string predefined, stringized, pasted;
};
MacrosState *make_part(MacrosState *) { return new MacrosState(); }
void drop_part(MacrosState *s) {
  // The bodies' tokens go back with the token blocks (lines.cpp).
  while (MacroDef *m = s->allmacros) {
    s->allmacros = m->next;
    if (m->textblock) freeblock(m->textblock, nullptr);
    freeblock(m, nullptr);
  }
  delete s;
}
static MacrosState &my() { return *parserun().macros; }

// Stands for an empty argument while "##" operands are pasted; never leaves
// the expansion.
enum : uint16_t { T_PLACEMARKER = 0xFFFF };

static unsigned hashname(const char *s, size_t n) {
  unsigned h = 2166136261u;
  for (size_t i = 0; i < n; i++) h = (h ^ (unsigned char)s[i]) * 16777619u;
  return h & (BUCKETS - 1);
}

static bool sametext(const PpToken *a, const PpToken *b) {
  return a->len == b->len && memcmp(a->text, b->text, a->len) == 0;
}

static bool istext(const PpToken *t, const char *s) {
  size_t n = strlen(s);
  return t->len == n && memcmp(t->text, s, n) == 0;
}

// The end of a list: nothing more, or the end-of-line token that closes it.
static inline bool isend(const PpToken *t) { return !t || (t->code == T_EOL && !t->next); }

MacroDef *lookupmacro(const PpToken *name) {
  for (MacroDef *m = my().buckets[hashname(name->text, name->len)]; m; m = m->chain)
    if (m->namelen == name->len && memcmp(m->name, name->text, name->len) == 0) return m;
  return nullptr;
}

static const char *const prednames[] = {"defined", "__DATE__", "__TIME__", "__FILE__",
                                        "__LINE__", "__STDC__", "__TOLM__", "__TRGT__"};

int ispredefined(const PpToken *t) {
  if (t->code != T_IDENT) return 0;
  if (t->len == 7) return memcmp(t->text, "defined", 7) == 0;
  if (t->len != 8 || t->text[0] != '_' || t->text[1] != '_') return 0;
  for (int i = 1; i < 8; i++)
    if (memcmp(t->text, prednames[i], 8) == 0) return i + 1;
  return 0;
}

long optionmask(void) {
  long mask = 0x8;
  if (parserun().opts.f) mask |= 0x2;
  if (parserun().opts.u) mask |= 0x4;
  if (parserun().opts.rb) mask |= 0x10;
  if (parserun().opts.ne) mask |= 0x20;
  if (parserun().opts.nc) mask |= 0x80;
  if (parserun().opts.cp) mask |= 0x100;
  if (parserun().opts.p) mask |= 0x200;
  return mask;
}

// ---------------------------------------------------------------- definitions

void dropmacro(MacroDef *m) {
  if (!m) return;
  freetokens(m->body);
  if (m->textblock) freeblock(m->textblock, nullptr);
  freeblock(m, nullptr);
}

MacroDef *parsemacro(PpToken *name) {
  MacroDef *m = (MacroDef *)newblock(sizeof(MacroDef) + name->len, nullptr);
  memset(m, 0, sizeof(MacroDef));
  m->namelen = name->len;
  memcpy(m->name, name->text, name->len);
  m->name[name->len] = 0;

  // The parameter names, as tokens of the directive line.
  std::vector<const PpToken *> params;
  static const PpToken vaargs = {nullptr, "", "__VA_ARGS__", 0, 11, 0, 0, T_IDENT, 0};
  PpToken *p = name->next;
  if (p->code == T_LPAREN && p->spacelen == 0) {
    p = p->next;
    if (p->code == T_RPAREN) {
      m->nparams = -1;
      p = p->next;
    } else {
      for (;;) {
        bool dots = parserun().opts.c99 && p->code == T_ELLIPSIS;
        if (p->code != T_IDENT && !dots) {
          report("bad macro argument");
          dropmacro(m);
          return nullptr;
        }
        const PpToken *param = dots ? &vaargs : p;
        if (m->variadic) report("bad macro ... usage");
        for (const PpToken *q : params)
          if (sametext(q, param)) {
            report("redeclared parameter");
            break;
          }
        params.push_back(param);
        if (dots) m->variadic = 1;
        p = p->next;
        if (p->code == T_COMMA) {
          p = p->next;
          continue;
        }
        if (p->code == T_RPAREN) {
          p = p->next;
          break;
        }
        report("bad macro argument syntax");
        dropmacro(m);
        return nullptr;
      }
      m->nparams = (int32_t)params.size();
    }
  }

  // The body: its white space and spellings in one block.
  size_t size = 1;
  for (PpToken *t = p; t; t = t->next) size += t->spacelen + t->len;
  char *block = m->textblock = (char *)newblock(size, nullptr);
  size_t used = 0;
  PpToken **tail = &m->body;
  const PpToken *carried = nullptr;   // a line end inside a comment before this token
  for (PpToken *t = p; t; t = t->next) {
    PpToken *c = newtoken();
    *c = *t;
    c->next = nullptr;
    c->mark = 0;
    c->space = block + used;
    if (t == p || t->code == T_EOL) c->spacelen = 0;
    // The comment that carried the line on stays whole in front of the
    // token that follows it, so that the text of an expansion stays valid.
    if (carried && c->spacelen && carried->spacelen + c->spacelen <= 0xFFFF) {
      memcpy(block + used, carried->space, carried->spacelen);
      used += carried->spacelen;
      c->spacelen = (uint16_t)(c->spacelen + carried->spacelen);
      memcpy(block + used, t->space, t->spacelen);
      used += t->spacelen;
    } else {
      memcpy(block + used, t->space, c->spacelen);
      used += c->spacelen;
    }
    carried = t->code == T_EOL && t->next ? t : nullptr;
    c->text = block + used;
    if (t->code == T_EOL) c->len = 0;
    memcpy(block + used, t->text, c->len);
    used += c->len;
    if (t->code == T_IDENT)
      for (size_t i = 0; i < params.size(); i++)
        if (sametext(params[i], t)) {
          c->code = T_PARAM;
          c->len = (uint16_t)i;
          break;
        }
    *tail = c;
    tail = &c->next;
  }
  block[used] = 0;
  return m;
}

MacroDef *definemacro(PpToken *name) {
  MacroDef *m = parsemacro(name);
  if (!m) return nullptr;
  unsigned h = hashname(m->name, m->namelen);
  m->chain = my().buckets[h];
  my().buckets[h] = m;
  m->next = my().allmacros;
  my().allmacros = m;
  return m;
}

int samemacro(const MacroDef *a, const MacroDef *b) {
  if (a->nparams != b->nparams) return 0;
  const PpToken *s = a->body, *t = b->body;
  for (; s && t; s = s->next, t = t->next) {
    if (s->code != t->code || (s->spacelen != 0) != (t->spacelen != 0) || s->len != t->len) return 0;
    bool spelled = s->code == T_STRING || s->code == T_IDENT || s->code == T_NUMBER || s->code == T_CHAR;
    if (spelled && memcmp(s->text, t->text, s->len) != 0) return 0;
  }
  return !s && !t;
}

void undefmacro(const PpToken *name) {
  MacroDef **link = &my().buckets[hashname(name->text, name->len)];
  while (*link && !((*link)->namelen == name->len && memcmp((*link)->name, name->text, name->len) == 0))
    link = &(*link)->chain;
  MacroDef *m = *link;
  if (!m) return;
  *link = m->chain;
  for (MacroDef **l = &my().allmacros; *l; l = &(*l)->next)
    if (*l == m) {
      *l = m->next;
      break;
    }
  for (MacroDef **l = &my().activelist; *l; l = &(*l)->active)
    if (*l == m) {
      *l = m->active;
      break;
    }
  dropmacro(m);
}

void usedmacros(void) {
  for (MacroDef *m = my().allmacros; m; m = m->next) {
    if (!m->used) continue;
    m->used = 0;
    const PpToken *t = m->body;
    const char *first = "";
    size_t n = 0;
    if (t && t->code != T_EOL) {
      first = t->text;
      n = t->len;
      // A parameter reference keeps its spelling but counts its index.
      if (t->code == T_PARAM)
        for (n = 0; isalnum((unsigned char)first[n]) || first[n] == '_'; n++) {
        }
    }
    writedebugmacro(m->name, m->namelen, first, n);
  }
}

// ---------------------------------------------------------------- predefined names

static void readclock(void) {
  if (my().datetext[0]) return;
  time_t now = toolclock();
  char c[64];
  if (!ctime_r(&now, c) || strlen(c) < 24) strcpy(c, "Thu Jan  1 00:00:00 1970\n");
  // "Www Mmm dd hh:mm:ss yyyy": the day already comes blank-padded.
  snprintf(my().datetext, sizeof my().datetext, "\"%.6s %.4s\"", c + 4, c + 20);
  snprintf(my().timetext, sizeof my().timetext, "\"%.8s\"", c + 11);
}

// Replaces the predefined name or "defined" at *pp; false when it stays.
static bool replacepredefined(PpToken *t, int which, int mode) {
  char buf[32];
  switch (which) {
    case 1: {
      PpToken *n = t->next;
      bool yes = false;
      if (!n && mode != 0) return false;   // its name may follow the expansion
      if (n && n->code == T_IDENT) {
        yes = ispredefined(n) || lookupmacro(n);
        t->next = n->next;
        n->next = nullptr;
        freetokens(n);
      } else if (n && n->code == T_LPAREN && n->next && n->next->code == T_IDENT) {
        PpToken *id = n->next, *close = id->next;
        yes = ispredefined(id) || lookupmacro(id);
        if (close && close->code == T_RPAREN) {
          t->next = close->next;
          close->next = nullptr;
        } else {
          report("missing ) in defined expansion");
          t->next = close;
          id->next = nullptr;
        }
        freetokens(n);
      } else {
        report("bad defined syntax");
      }
      t->code = T_NUMBER;
      t->text = yes ? "1" : "0";
      t->len = 1;
      return true;
    }
    case 2:
    case 3:
      readclock();
      t->code = T_STRING;
      t->text = which == 2 ? my().datetext : my().timetext;
      t->len = (uint16_t)strlen(t->text);
      return true;
    case 4: {
      std::string &s = my().predefined;
      s = '"';
      for (const char *c = current_file(); *c; c++) {
        if (*c == '\\') s += '\\';
        s += *c;
      }
      s += '"';
      t->code = T_STRING;
      t->text = tempcopy(s.data(), s.size());
      t->len = (uint16_t)s.size();
      return true;
    }
    case 5:
    case 7: {
      int n = snprintf(buf, sizeof buf, "%ld", which == 5 ? current_line() : optionmask());
      t->code = T_NUMBER;
      t->text = tempcopy(buf, (size_t)n);
      t->len = (uint16_t)n;
      return true;
    }
    case 6:
      t->code = T_NUMBER;
      t->text = "1";
      t->len = 1;
      return true;
    default:
      t->code = T_STRING;
      t->text = "\"PPC\"";
      t->len = 5;
      return true;
  }
}

// ---------------------------------------------------------------- expansion

// What an expansion makes is held to LONGEXPANSION characters: every copy
// is measured as it grows, so that macros that multiply their arguments
// end at once instead of filling the memory. linesize is the
// line as it stands; toprest is what lies outside the top-level invocation
// being replaced, which every copy made for it will sit beside.

static long textsize(const PpToken *t) {
  long n = 0;
  for (; t; t = t->next) n += t->len + t->spacelen;
  return n;
}

static void checkgrowth(const PpToken *copy) {
  if (my().toprest + textsize(copy) <= my().linelimit) return;
  report("expanded line too long");
  fatalend();
}

// The name and, when "(" follows, the parenthesized rest of an invocation.
static long invocationsize(const PpToken *name) {
  long n = name->len + name->spacelen;
  const PpToken *t = name->next;
  if (!t || t->code != T_LPAREN) return n;
  for (int depth = 0; t && !isend(t); t = t->next) {
    n += t->len + t->spacelen;
    if (t->code == T_LPAREN) depth++;
    else if (t->code == T_RPAREN && --depth == 0) break;
  }
  return n;
}

static void resetactive(void) {
  for (MacroDef *m = my().activelist; m;) {
    MacroDef *n = m->active;
    m->state = 0;
    m->onactive = 0;
    m->active = nullptr;
    m = n;
  }
  my().activelist = nullptr;
}

static PpToken *copytoken(const PpToken *t) {
  PpToken *c = newtoken();
  *c = *t;
  c->next = nullptr;
  return c;
}

// A copy of a list; *last gets its last token (null when empty).
static PpToken *copylist(const PpToken *from, PpToken **last) {
  PpToken *head = nullptr, **tail = &head, *l = nullptr;
  for (; from; from = from->next) {
    l = *tail = copytoken(from);
    tail = &l->next;
  }
  if (last) *last = l;
  return head;
}

// Reads further lines behind the list until the invocation that begins at
// name is complete: its "(" known to be missing or its parentheses balanced.
static void complete(PpToken *name) {
  if (parserun().dir.directive) return;
  PpToken *prev = name;
  int depth = -1;   // -1: the token after the name is not known yet
  for (;;) {
    PpToken *t = prev->next;
    if (!t) return;
    if (t->code == T_EOL && !t->next) {
      char *text = readlogical(1);
      if (!text) return;
      PpToken *more = scanline(text);
      long added = textsize(more);
      my().linesize += added;
      my().linelimit += added;
      // The line end stays as white space in front of the appended tokens.
      if (t->space + t->spacelen == more->space && t->spacelen + more->spacelen <= 0xFFFF) {
        more->space = t->space;
        more->spacelen = (uint16_t)(more->spacelen + t->spacelen);
      }
      prev->next = more;
      freetokens(t);
      continue;
    }
    if (depth < 0) {
      if (t->code != T_LPAREN) return;
      depth = 1;
    } else if (t->code == T_LPAREN) {
      depth++;
    } else if (t->code == T_RPAREN && --depth == 0) {
      return;
    }
    prev = t;
  }
}

struct Span {
  PpToken *first, *last;
};

// Collects the arguments after "(" (name->next) into args and takes the
// invocation out of the list; false after an error that stops the list's
// expansion (the list is left as it was).
static bool collect(MacroDef *m, PpToken *name, PpToken **args, Span *spans) {
  PpToken *lp = name->next;
  PpToken *p = lp->next;
  int n = m->nparams < 0 ? 0 : m->nparams;
  PpToken *closer = nullptr;
  int i = 0;
  if (!isend(p) && p->code == T_RPAREN) {
    closer = p;
    if (n == 1 && m->variadic) spans[i++] = Span{nullptr, nullptr};
    else if (n > 0) {
      report("missing argument for macro %.*s", m->namelen, m->name);
      return false;
    }
  } else {
    if (n == 0) {
      report("too many arguments for macro %.*s", m->namelen, m->name);
      return false;
    }
    while (i < n) {
      if (isend(p) || p->code == T_COMMA || p->code == T_RPAREN) break;
      bool rest = m->variadic && i == n - 1;
      PpToken *first = p, *last = p;
      int depth = 0;
      while (!isend(p)) {
        if (p->code == T_LPAREN) depth++;
        else if (p->code == T_RPAREN) {
          if (depth == 0) break;
          depth--;
        } else if (p->code == T_COMMA && depth == 0 && !rest) {
          break;
        }
        last = p;
        p = p->next;
      }
      spans[i++] = Span{first, last};
      if (isend(p) || p->code == T_RPAREN || i == n) break;
      p = p->next;   // the comma before the next argument
    }
    if (!isend(p) && p->code == T_RPAREN) closer = p;
    if (i < n) {
      if (m->variadic && i == n - 1 && closer) {
        spans[i++] = Span{nullptr, nullptr};
      } else {
        report("missing argument for macro %.*s", m->namelen, m->name);
        return false;
      }
    }
    if (!closer) {
      if (isend(p)) {
        report("bad invocation of macro %.*s", m->namelen, m->name);
        return false;
      }
      report("too many arguments for macro %.*s", m->namelen, m->name);
      int depth = 0;
      for (PpToken *q = p; !isend(q); q = q->next) {
        if (q->code == T_LPAREN) depth++;
        else if (q->code == T_RPAREN && depth-- == 0) {
          closer = q;
          break;
        }
      }
      if (!closer) return false;   // the invocation never closes
    }
  }
  // Take the invocation out: the arguments become lists of their own, the
  // parentheses, separators and surplus tokens are released.
  PpToken *after = closer->next;
  PpToken *garbage = nullptr, **gtail = &garbage;
  PpToken *q = lp;
  int k = 0;
  while (q != after) {
    while (k < i && !spans[k].first) args[k++] = nullptr;
    if (k < i && q == spans[k].first) {
      PpToken *nx = spans[k].last->next;
      spans[k].last->next = nullptr;
      args[k] = spans[k].first;
      k++;
      q = nx;
      continue;
    }
    PpToken *nx = q->next;
    *gtail = q;
    gtail = &q->next;
    q = nx;
  }
  while (k < i) args[k++] = nullptr;
  *gtail = nullptr;
  freetokens(garbage);
  name->next = after;
  return true;
}

// Backslashes and double quotes of string literals and character constants
// are escaped when they are stringized.
static void appendescaped(std::string &s, const PpToken *t) {
  if (t->code != T_STRING && t->code != T_CHAR) {
    s.append(t->text, t->len);
    return;
  }
  for (uint16_t i = 0; i < t->len; i++) {
    char c = t->text[i];
    if (c == '\\' || c == '"') s += '\\';
    s += c;
  }
}

// An unescaped double quote must close the stringized text.
static bool closedstring(const std::string &s) {
  const char *p = s.c_str() + 1;
  for (;;) {
    char c = *p;
    if (c == '"') return true;
    if (!c) return false;
    if (c != '\\') {
      p++;
      continue;
    }
    char n = p[1];
    if (n >= '0' && n <= '7') {
      p += 2;
      for (int i = 0; i < 2 && *p >= '0' && *p <= '7'; i++) p++;
    } else if ((n == 'x' || n == 'X') && isxdigit((unsigned char)p[2])) {
      p += 3;
      while (isxdigit((unsigned char)*p)) p++;
    } else if (n && strchr("\"'?\\abfnrtv", n)) {
      p += 2;
    } else {
      p++;
    }
  }
}

static void stringize(PpToken *hash, const PpToken *arg) {
  std::string &s = my().stringized;
  s = '"';
  for (const PpToken *t = arg; t; t = t->next) {
    if (t != arg) s.append(t->space, t->spacelen);
    appendescaped(s, t);
  }
  s += '"';
  if (!closedstring(s)) report("unbalanced \" in string constant");
  hash->code = T_STRING;
  hash->text = tempcopy(s.data(), s.size());
  hash->len = (uint16_t)(s.size() > 0xFFFF ? 0xFFFF : s.size());
}

// Puts a copy of the argument in place of the reference at *link (a
// placemarker for an empty one); returns the link of the last token put.
static PpToken **spread(PpToken **link, PpToken *const *args) {
  PpToken *ref = *link;
  PpToken *last;
  PpToken *c = copylist(args[ref->len], &last);
  if (!c) {
    ref->code = T_PLACEMARKER;
    ref->len = 0;
    ref->text = "";
    return link;
  }
  c->space = ref->space;
  c->spacelen = ref->spacelen;
  last->next = ref->next;
  *link = c;
  ref->next = nullptr;
  freetokens(ref);
  PpToken **l = link;
  while ((*l)->next != last->next) l = &(*l)->next;
  return l;
}

// Pastes *link (the left operand) with the token after the "##" behind it;
// returns the link of the result's last token, or null when the "##" was
// dropped without pasting.
static PpToken **pasteat(PpToken **link, PpToken *const *args, MacroDef *m) {
  PpToken *left = *link, *op = left->next, *right = op->next;
  if (right && right->code == T_HASH && right->next && right->next->code == T_PARAM && m->nparams > 0) {
    PpToken *ref = right->next;
    stringize(right, args[ref->len]);
    right->next = ref->next;
    ref->next = nullptr;
    freetokens(ref);
  }
  if (!right || right->code == T_EOL) {
    report("missing ## argument in macro %.*s", m->namelen, m->name);
    left->next = right;
    op->next = nullptr;
    freetokens(op);
    return nullptr;
  }
  if (right->code == T_PARAM) spread(&op->next, args), right = op->next;
  PpToken *after = right->next;
  PpToken *result, *last;
  if (right->code == T_PLACEMARKER || left->code == T_PLACEMARKER) {
    PpToken *keep = left->code == T_PLACEMARKER ? right : left;
    PpToken *drop = keep == left ? right : left;
    if (keep == right) {
      right->space = left->space;
      right->spacelen = left->spacelen;
    }
    drop->next = nullptr;
    op->next = nullptr;
    freetokens(drop);
    freetokens(op);
    keep->next = after;
    *link = keep;
    return link;
  }
  if (istext(left, "/") && istext(right, "/")) {
    // A line comment made of two slashes: the lexer drops what follows.
    result = last = copytoken(left);
    result->code = T_EOL;
    result->text = "//";
    result->len = 2;
  } else {
    std::string &s = my().pasted;
    s.assign(left->space, left->spacelen);
    s.append(left->text, left->len);
    s.append(right->text, right->len);
    const char *text = tempcopy(s.data(), s.size());
    int comment = parserun().source.comment;
    parserun().source.comment = 0;
    result = scanline(text);
    parserun().source.comment = comment;
    last = nullptr;
    PpToken *eol = result;
    for (PpToken *t = result; t->code != T_EOL || t->next; t = t->next) last = t, eol = t->next;
    if (!last) {
      freetokens(result);
      report("bad ## arguments in macro %.*s", m->namelen, m->name);
      left->next = right;
      op->next = nullptr;
      freetokens(op);
      return nullptr;
    }
    last->next = nullptr;
    freetokens(eol);
    for (PpToken *t = result; t; t = t->next) {
      t->line = left->line;
      t->column = left->column;
      t->mark = 0;
    }
  }
  last->next = after;
  *link = result;
  right->next = nullptr;
  freetokens(left);   // left, "##" and right
  PpToken **l = link;
  while (*l != last) l = &(*l)->next;
  return l;
}

// The "#" and "##" operators of a fresh copy of a body.
static void operators(PpToken **copy, PpToken *const *args, MacroDef *m) {
  for (PpToken **link = copy; *link;) {
    PpToken *t = *link;
    if (t->code == T_HASH) {
      PpToken *ref = t->next;
      if (m->nparams > 0 && ref && ref->code == T_PARAM) {
        stringize(t, args[ref->len]);
        t->next = ref->next;
        ref->next = nullptr;
        freetokens(ref);
      } else {
        report("bad # argument in macro %.*s", m->namelen, m->name);
      }
    }
    if (t->code == T_PASTE) {
      report("missing ## argument in macro %.*s", m->namelen, m->name);
      *link = t->next;
      t->next = nullptr;
      freetokens(t);
      continue;
    }
    if (t->next && t->next->code == T_PASTE) {
      if (t->code == T_PARAM) link = spread(link, args);
      while ((*link)->next && (*link)->next->code == T_PASTE) {
        PpToken **l = pasteat(link, args, m);
        if (!l) break;
        link = l;
      }
    }
    link = &(*link)->next;
  }
  // Empty operands leave nothing behind.
  for (PpToken **link = copy; *link;) {
    PpToken *t = *link;
    if (t->code == T_PLACEMARKER) {
      *link = t->next;
      t->next = nullptr;
      freetokens(t);
    } else {
      link = &t->next;
    }
  }
}

// Moves the rest of an invocation that the copy leaves open from behind the
// name into the copy.
// Returns the size of what it moved.
static long pullrest(PpToken *name, PpToken **copy) {
  PpToken *after = name->next;
  bool pending = false;
  int depth = 0;
  PpToken *last = nullptr;
  for (PpToken *t = *copy; t; t = t->next) {
    last = t;
    if (pending) {
      if (t->code == T_LPAREN) depth++;
      else if (t->code == T_RPAREN && --depth == 0) pending = false;
      continue;
    }
    if (t->code != T_IDENT || t->mark) continue;
    PpToken *nx = t->next ? t->next : after;
    if (!nx || nx->code != T_LPAREN) continue;
    if (istext(t, "defined")) {
      pending = true;
    } else if (!t->next || nx->spacelen == 0) {
      MacroDef *mm = lookupmacro(t);
      pending = mm && mm->state != 1;
    }
    depth = 0;
  }
  if (!last) return 0;
  if (pending) {
    int d = depth;
    for (PpToken *q = after; !isend(q); q = q->next) {
      if (q->code == T_LPAREN) d++;
      else if (q->code == T_RPAREN && --d == 0) {
        last->next = after;
        name->next = q->next;
        q->next = nullptr;
        return textsize(after);
      }
    }
  } else if (istext(last, "defined") && last->code == T_IDENT && after && after->code == T_IDENT) {
    last->next = after;
    name->next = after->next;
    after->next = nullptr;
    return after->len + after->spacelen;
  }
  return 0;
}

int expand(PpToken **holder, int mode) {
  NestLevel level(my().expandnest);
  nestlimit(level, MAXMACRODEPTH, "macro expansion");
  if (mode == 0) {
    resetactive();
    my().linesize = textsize(*holder);
    my().linelimit = my().linesize > (long)LONGEXPANSION ? my().linesize : (long)LONGEXPANSION;
  }
  int replaced = 0;
  PpToken **link = holder;
  while (PpToken *t = *link) {
    if (t->code != T_IDENT || t->mark) {
      link = &t->next;
      continue;
    }
    if (int which = ispredefined(t)) {
      if (replacepredefined(t, which, mode)) replaced = 1;
      link = &t->next;
      continue;
    }
    MacroDef *m = lookupmacro(t);
    if (!m) {
      link = &t->next;
      continue;
    }
    if (m->state & mode) {
      t->mark = 1;
      link = &t->next;
      continue;
    }
    m->used = 1;
    if (mode == 0 && (m->nparams != 0 || (t->next && t->next->code == T_LPAREN))) complete(t);
    if (mode == 0) my().toprest = my().linesize - invocationsize(t);

    // The arguments; a few slots on the stack serve nearly every macro.
    PpToken *argbuf[16];
    Span spanbuf[16];
    std::vector<PpToken *> argvec;
    std::vector<Span> spanvec;
    PpToken **args = argbuf;
    Span *spans = spanbuf;
    int nargs = m->nparams > 0 ? m->nparams : 0;
    if (nargs > 16) {
      argvec.resize((size_t)nargs);
      spanvec.resize((size_t)nargs);
      args = argvec.data();
      spans = spanvec.data();
    }
    if (m->nparams != 0) {
      PpToken *lp = t->next;
      if (!lp || lp->code != T_LPAREN) {
        link = &t->next;
        continue;
      }
      if (isend(lp->next)) {
        report("bad invocation of macro %.*s", m->namelen, m->name);
        return replaced;
      }
      if (!collect(m, t, args, spans)) return replaced;
    }

    // The body's copy, its operators and its arguments.
    PpToken *copy = nullptr, **tail = &copy;
    bool refs = false;
    for (const PpToken *b = m->body; b; b = b->next) {
      if (b->code == T_EOL) continue;
      *tail = copytoken(b);
      tail = &(*tail)->next;
    }
    operators(&copy, args, m);
    for (PpToken *c = copy; c && !refs; c = c->next) refs = c->code == T_PARAM;
    if (refs) {
      for (int i = 0; i < nargs; i++) expand(&args[i], 1);
      for (PpToken **l = &copy; *l;) {
        if ((*l)->code != T_PARAM) {
          l = &(*l)->next;
          continue;
        }
        PpToken *ref = *l;
        PpToken *last;
        PpToken *c = copylist(args[ref->len], &last);
        if (c) {
          c->space = ref->space;
          c->spacelen = ref->spacelen;
          last->next = ref->next;
          *l = c;
          l = &last->next;
        } else {
          *l = ref->next;
        }
        ref->next = nullptr;
        freetokens(ref);
      }
    }
    for (int i = 0; i < nargs; i++) freetokens(args[i]);
    checkgrowth(copy);

    // Rescan, with the rest of an invocation that the body leaves open.
    m->state = 1;
    long pulled = pullrest(t, &copy);
    if (mode == 0) my().toprest -= pulled;
    if (!m->onactive) {
      m->onactive = 1;
      m->active = my().activelist;
      my().activelist = m;
    }
    if (expand(&copy, 1))
      while (expand(&copy, 3)) {
      }
    m->state = 2;
    // A function-like macro name that the rescan produced at the end takes
    // the parenthesis that follows this invocation in the text; this macro
    // is no longer active for what that call expands to.
    for (PpToken *rest = t->next; rest && rest->code == T_LPAREN;) {
      pulled = pullrest(t, &copy);
      if (mode == 0) my().toprest -= pulled;
      if (t->next == rest) break;
      if (expand(&copy, 1))
        while (expand(&copy, 3)) {
        }
      rest = t->next;
    }
    checkgrowth(copy);
    if (mode == 0) my().linesize = my().toprest + textsize(copy);

    // The copy takes the name's place, white space and position.
    replaced = 1;
    PpToken *last = nullptr;
    for (PpToken *c = copy; c; c = c->next) {
      c->line = t->line;
      c->column = t->column;
      last = c;
    }
    if (copy) {
      copy->space = t->space;
      copy->spacelen = t->spacelen;
      last->next = t->next;
      *link = copy;
      link = &last->next;
    } else {
      *link = t->next;
    }
    t->next = nullptr;
    freetokens(t);
    if (mode == 0) resetactive();
  }
  return replaced;
}
