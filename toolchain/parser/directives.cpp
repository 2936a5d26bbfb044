// Directives, conditional compilation, assembly blocks, pragmas and the
// definitions of the command line.
#include <cstring>
#include <list>
#include <string>
#include <vector>

#include "preproc.h"
#include "parserun.h"

// This module's part of the run's state.
struct DirectivesParts {
  // The state is 'I' while a later branch may still be taken, 'i' when none may be, and 'E' or 'e'
  // once the "#else" of such a conditional has been read.
  std::vector<CondRecord> conds;          // the open conditionals, innermost last
  // A list rather than a vector, because source.nameoverride points into its strings and a list
  // does not move its elements when it grows.
  std::list<std::string> linenames;       // file names given by "#line": valid for the whole run
};
DirectivesParts *make_part(DirectivesParts *) { return new DirectivesParts(); }
void drop_part(DirectivesParts *s) { delete s; }
static DirectivesParts &my() { return *parserun().directives; }

// Looking at the innermost record is enough: a conditional opened inside a skipped group is pushed
// as 'i' with taking false, and neither "#elif" nor "#else" turns such a record on.
int groupactive(void) { return my().conds.empty() || my().conds.back().taking; }

// Token texts are counted by len and not ended by a null, so the lengths are compared before the
// bytes.
static bool istext(const PpToken *t, const char *s) {
  size_t n = strlen(s);
  return t->len == n && memcmp(t->text, s, n) == 0;
}

// Only the end-of-line token (and lines a comment carried on) follows.
static bool atend(const PpToken *t) {
  for (; t; t = t->next)
    if (t->code != T_EOL) return false;
  return true;
}

static void unexpected(const PpToken *after) {
  if (parserun().opts.sa && !atend(after->next)) report("unexpected token");
}

// The spellings of a list, with the white space before each but the first.
static void spelling(const PpToken *t, std::string &s) {
  s.clear();
  for (const PpToken *first = t; t && !(t->code == T_EOL && !t->next); t = t->next) {
    if (t != first) s.append(t->space, t->spacelen);
    s.append(t->text, t->len);
  }
}

// ---------------------------------------------------------------- conditionals

static void pushcond(char state, bool taking) {
  my().conds.push_back(CondRecord{current_file(), current_line(), state, (char)taking});
}

static void placecond(CondRecord &r) {
  r.file = current_file();
  r.line = current_line();
}

// The operand of "#if" and "#elif": macros expanded, identifiers replaced,
// then evaluated. A bad expression counts as 0.
static bool condition(PpToken **rest, const char *bad, const char *incomplete) {
  // The operand is rewritten in place through rest, so the caller's list stays whole and can still
  // be freed from its head.
  expand(rest, 0);
  for (PpToken **link = rest; *link;) {
    PpToken *t = *link;
    if (t->code == T_EOL) {
      if (!t->next) {
        // The last line end becomes a semicolon, which gives the evaluation an ordinary token to
        // stop at.
        t->code = T_SEMI;
        t->text = ";";
        t->len = 1;
        break;
      }
      // A comment carried the line on: its line end is no token.
      *link = t->next;
      t->next = nullptr;
      freetokens(t);
      continue;
    }
    // self keeps the link that leads to t, so that a minus can be put in front of it, while link
    // already moves past t.
    PpToken **self = link;
    link = &t->next;
    if (t->code != T_IDENT) continue;
    if (!parserun().opts.sa && istext(t, "sizeof") && t->next && t->next->code == T_LPAREN) {
      // Its operand is kept for the evaluation.
      int depth = 0;
      // The walk moves link past the matching parenthesis, so the identifiers inside are not
      // turned into numbers. For "sizeof(int) == 4" it goes on at "==".
      for (PpToken *q = t->next; q && q->code != T_EOL; q = q->next) {
        link = &q->next;
        if (q->code == T_LPAREN) depth++;
        else if (q->code == T_RPAREN && --depth == 0) break;
      }
      continue;
    }
    long value = 0;
    if (!parserun().opts.sa && enumconstant(t->text, t->len, &value)) {
      // The lexer reads no signed numbers: a negative value is its
      // magnitude behind a unary minus.
      uint32_t v = (uint32_t)value;
      // An enumeration constant of -3 gives v = 0xFFFFFFFD, and 0u - v is 3, so the list receives
      // "-" and "3". Doing this in unsigned arithmetic also gives the lowest 32-bit value its
      // right magnitude.
      if (value < 0) {
        PpToken *minus = newtoken();
        *minus = *t;
        minus->code = T_MINUS;
        minus->text = "-";
        minus->len = 1;
        minus->next = t;
        *self = minus;
        // The white space before the constant now belongs to the minus, which was copied from t
        // before this.
        t->spacelen = 0;
        v = 0u - v;
      }
      char buf[16];
      int n = snprintf(buf, sizeof buf, "%lu", (unsigned long)v);
      t->text = tempcopy(buf, (size_t)n);
      t->len = (uint16_t)n;
    } else {
      t->text = "0";
      t->len = 1;
    }
    t->code = T_NUMBER;
  }
  long long value = 0;
  int r = evalcondition(*rest, &value);
  if (r == 0) {
    // A result of 0 makes the condition false, while 2 is reported but still lets the value read
    // so far decide.
    report(bad);
    return false;
  }
  if (r == 2) report(incomplete);
  return value != 0;
}

static void doif(PpToken **rest) {
  // In a skipped group the operand is not looked at, yet a record is pushed so that the matching
  // "#endif" has something to remove.
  if (!groupactive()) {
    pushcond('i', false);
    return;
  }
  // The record is made before the evaluation so that it names this line.
  pushcond('I', false);
  bool taking = condition(rest, "bad #if expression", "incomplete #if expression");
  // The record is fetched again after the evaluation instead of being held by reference across it.
  my().conds.back().taking = taking;
}

static void doifdef(PpToken **rest, bool negate, const char *bad) {
  if (!groupactive()) {
    pushcond('i', false);
    return;
  }
  PpToken *n = *rest;
  bool taking = false;
  // A bad operand leaves taking false for both "#ifdef" and "#ifndef", and the record is still
  // pushed to keep the nesting right.
  if (n->code != T_IDENT) {
    report(bad);
  } else {
    bool defined = ispredefined(n) || lookupmacro(n);
    // Comparing with negate serves both directives: an undefined name gives false != true for
    // "#ifndef", so its group is taken.
    taking = defined != negate;
    unexpected(n);
  }
  pushcond('I', taking);
}

static void doifdef(PpToken **rest) { doifdef(rest, false, "bad #ifdef syntax"); }
static void doifndef(PpToken **rest) { doifdef(rest, true, "bad #ifndef syntax"); }

static void doelif(PpToken **rest) {
  if (my().conds.empty() || my().conds.back().state == 'E' || my().conds.back().state == 'e') {
    report("bad #else");
    return;
  }
  CondRecord &r = my().conds.back();
  // The place is moved even when the branch is not considered, because checkopen reports the
  // latest directive of the conditional.
  placecond(r);
  // After a taken branch, or in a skipped group, the operand is not evaluated, so errors in it go
  // unreported.
  if (r.state != 'I') return;
  // The branch that ends here was the taken one; state 'i' now keeps the remaining branches off.
  if (r.taking) {
    r.taking = 0;
    r.state = 'i';
    return;
  }
  bool taking = condition(rest, "bad #elif expression", "incomplete #elif expression");
  my().conds.back().taking = taking;
}

static void doelse(PpToken **rest) {
  if (my().conds.empty() || my().conds.back().state == 'E' || my().conds.back().state == 'e') {
    report("bad #else");
    return;
  }
  CondRecord &r = my().conds.back();
  placecond(r);
  if (r.state == 'I') {
    r.state = 'E';
    // In state 'I', taking is still true only if the branch just ended was the taken one, so
    // inverting it selects "#else" exactly when no earlier branch was chosen.
    r.taking = !r.taking;
    if (parserun().opts.sa && !atend(*rest)) report("unexpected token");
  } else {
    r.state = 'e';
  }
}

static void doendif(PpToken **rest) {
  if (my().conds.empty()) {
    report("bad #endif");
    return;
  }
  // The record goes first, so that groupactive below answers for the enclosing group.
  my().conds.pop_back();
  if (groupactive() && parserun().opts.sa && !atend(*rest)) report("unexpected token");
}

// Reports the innermost open conditional, if there is one. The replay fields are pointed at its
// record for the length of one report, and just those three are put back.
void checkopen(void) {
  if (my().conds.empty()) return;
  const CondRecord &r = my().conds.back();
  // Reported at the place of its latest directive, without a column.
  SourceState saved = parserun().source;
  const LexToken *cur = parserun().diag.cur;
  parserun().source.replaying = 1;
  parserun().source.replayline = r.line;
  parserun().source.replayfile = r.file;
  parserun().diag.cur = nullptr;
  report("missing #endif directive");
  parserun().diag.cur = cur;
  parserun().source.replaying = saved.replaying;
  parserun().source.replayline = saved.replayline;
  parserun().source.replayfile = saved.replayfile;
}

// ---------------------------------------------------------------- definitions

static void dodefine(PpToken **rest) {
  if (!groupactive()) return;
  PpToken *name = *rest;
  if (name->code != T_IDENT) {
    report("bad #define syntax");
    return;
  }
  if (ispredefined(name)) {
    report("can't redefine macro %.*s", name->len, name->text);
    return;
  }
  if (MacroDef *old = lookupmacro(name)) {
    // A second definition is parsed on its own and compared with the first; an equal one passes
    // silently, and the parsed copy is dropped either way, leaving the old macro in force.
    MacroDef *m = parsemacro(name);
    if (!m || !samemacro(old, m)) report("can't redefine macro %.*s", name->len, name->text);
    dropmacro(m);
    return;
  }
  definemacro(name);
}

static void doundef(PpToken **rest) {
  if (!groupactive()) return;
  PpToken *name = *rest;
  if (name->code != T_IDENT) {
    report("bad #undef syntax");
    return;
  }
  if (ispredefined(name)) {
    report("can't undef macro %.*s", name->len, name->text);
    return;
  }
  undefmacro(name);
  unexpected(name);
}

// Turns the option's text into the operand of a "#define" and runs it as one. "N=5" becomes "N 5",
// "N" becomes "N 1" and "N=" gives an empty body. The space also keeps a value such as "(1)" from
// being read as a parameter list.
void definesymbol(const char *text) {
  const char *p = text;
  while (*p == '_' || (*p >= '0' && *p <= '9') || (*p >= 'a' && *p <= 'z') || (*p >= 'A' && *p <= 'Z')) p++;
  if (*p && *p != '=') {
    report("bad symbol definition");
    return;
  }
  std::string line(text, (size_t)(p - text));
  line += ' ';
  line += *p ? p + 1 : "1";
  // The open-comment state is set aside, so that the text is not scanned as part of a comment and
  // an unclosed comment in it does not reach the source.
  int comment = parserun().source.comment;
  parserun().source.comment = 0;
  PpToken *tokens = scanline(line.c_str());
  parserun().source.comment = 0;
  parserun().dir.directive = 1;
  dodefine(&tokens);
  parserun().dir.directive = 0;
  parserun().source.comment = comment;
  freetokens(tokens);
}

// ---------------------------------------------------------------- files and lines

static void doinclude(PpToken **rest) {
  if (!groupactive()) return;
  // An operand that is neither form of file name is expanded first, since a macro may supply the
  // name.
  if ((*rest)->code != T_LT && (*rest)->code != T_STRING) expand(rest, 0);
  PpToken *t = *rest;
  std::string name;
  if (t->code == T_STRING) {
    // The name starts after the first quote, and the closing quote is cut off only if it is there.
    const char *open = (const char *)memchr(t->text, '"', t->len);
    const char *end = t->text + t->len;
    if (open && end > open + 1 && end[-1] == '"') end--;
    if (open) name.assign(open + 1, (size_t)(end - open - 1 > 0 ? end - open - 1 : 0));
  } else if (t->code == T_LT) {
    const PpToken *q = t->next;
    // The name is joined from the token texts alone, so white space between "<" and ">" is lost.
    for (; q && q->code != T_GT && q->code != T_EOL; q = q->next) name.append(q->text, q->len);
    if (!q || q->code != T_GT) {
      report("missing '>' in #include");
      return;
    }
  } else {
    report("bad #include syntax");
    return;
  }
  if (name.empty()) {
    report("missing file name in #include");
    return;
  }
  openinput(name.c_str(), 1);
}

static void doline(PpToken **rest) {
  if (!groupactive()) return;
  expand(rest, 0);
  PpToken *t = *rest;
  if (t->code != T_NUMBER) {
    report("missing line number");
    return;
  }
  long long value;
  if (!integerconstant(t, &value)) {
    report("invalid line number");
    return;
  }
  // The next physical line read is that number, 1 included.
  parserun().source.lineoverride = (long)(value - 1);
  parserun().source.lineset = 1;
  PpToken *s = t->next;
  if (s->code == T_EOL) return;
  if (s->code != T_STRING) {
    report("string constant expected");
    return;
  }
  std::string name;
  stringtext(s, name);
  // Repeating the current name adds no list entry, which keeps sources with many "#line"
  // directives from growing the list.
  if (parserun().source.nameoverride && name == parserun().source.nameoverride) return;
  my().linenames.push_back(name);
  parserun().source.nameoverride = my().linenames.back().c_str();
}

static void doerror(PpToken **rest) {
  if (!groupactive()) return;
  std::string s;
  spelling(*rest, s);
  report("%s", 0, s.c_str());
}

// ---------------------------------------------------------------- assembly blocks and pragmas

static void setasm(bool on) {
  if (on) {
    if (parserun().asmstate) report("bad #asm directive");
    parserun().asmstate = 1;
  } else {
    if (!parserun().asmstate) report("bad #endasm directive");
    parserun().asmstate = 0;
  }
}

static void doasm(PpToken **) {
  if (groupactive()) setasm(true);
}
static void doendasm(PpToken **) {
  if (groupactive()) setasm(false);
}

static void dopragma(PpToken **rest) {
  if (!groupactive()) return;
  PpToken *t = *rest;
  if (t->code != T_IDENT) return;
  static const char *const declpragmas[] = {"space", "section", "attribute"};
  // The index doubles as the kind handed to declarationpragma, so the order of the names matters.
  for (int kind = 0; kind < 3; kind++) {
    if (!istext(t, declpragmas[kind])) continue;
    int r = declarationpragma(kind, t->next);
    if (r == 0) report(kind == 0 ? "bad #pragma space directive" : kind == 1 ? "bad #pragma section directive" : "bad #pragma attribute directive");
    else if (r == 2 && kind == 1) report("misplaced #pragma section directive");
    return;
  }
  if (istext(t, "asm")) {
    setasm(true);
  } else if (istext(t, "endasm")) {
    setasm(false);
  } else if (istext(t, "unroll")) {
    PpToken *n = t->next;
    long long value;
    if (!n || n->code == T_EOL) parserun().unrollcount = 0;
    else if (n->code == T_NUMBER && integerconstant(n, &value)) parserun().unrollcount = (int)value;
    else report("bad #pragma unroll directive");   // the count stays as it was
  } else if (istext(t, "message")) {
    expand(&t->next, 0);
    std::string s = "#message ";
    std::string text;
    spelling(t->next, text);
    s += text;
    s += '\n';
    // The text is written directly instead of through report, so it is neither counted nor subject
    // to the warning level.
    if (parserun().diag.out) fwrite(s.data(), 1, s.size(), parserun().diag.out);
    else errout(s.c_str(), s.size());
  }
}

// ---------------------------------------------------------------- lines

static const struct Directive {
  const char *name;
  void (*run)(PpToken **rest);
} directives[14] = {
    {"if", doif},         {"asm", doasm},       {"else", doelse},       {"elif", doelif},   {"line", doline},
    {"endif", doendif},   {"error", doerror},   {"undef", doundef},     {"ifdef", doifdef}, {"define", dodefine},
    {"endasm", doendasm}, {"ifndef", doifndef}, {"pragma", dopragma}, {"include", doinclude},
};

// Runs the directive of a line that begins with "#"; true when the line is
// to be passed on unchanged (a pragma of the preprocessed text).
static bool directive(PpToken *hash) {
  // The list is expected to end in a line-end token, so name and name->next can be read without a
  // null test.
  PpToken *name = hash->next;
  bool active = groupactive();
  if (name->code == T_EOL) return false;
  if (name->code != T_IDENT) {
    if (active) report("bad # syntax");
    return false;
  }
  // A comment that is still open carries the directive on to further lines.
  if (parserun().source.comment) {
    // The further lines are scanned onto the same list; their line ends stay in it, which is why
    // atend and condition step over such tokens.
    PpToken *last = name;
    while (last->next) last = last->next;
    while (parserun().source.comment) {
      char *text = readlogical(1);
      if (!text) break;
      last->next = scanline(text);
      while (last->next) last = last->next;
    }
  }
  const Directive *d = nullptr;
  for (const Directive &row : directives)
    if (istext(name, row.name)) {
      d = &row;
      break;
    }
  if (!d) {
    if (active) report("bad # directive: %.*s", name->len, name->text);
    return false;
  }
  if (parserun().opts.e && active && d->run == dopragma && !istext(name->next, "asm") && !istext(name->next, "endasm"))
    return true;
  const LexToken *cur = parserun().diag.cur;
  parserun().diag.cur = nullptr;   // directive errors carry no column
  parserun().dir.directive = 1;
  // The handler gets the address of the link after the name, so whatever expansion replaces stays
  // attached to the hash and is freed with it by processline.
  d->run(&name->next);
  parserun().dir.directive = 0;
  parserun().diag.cur = cur;
  return false;
}

// Takes over the list: it is either returned for the parser or released, with null for a line that
// yields nothing. Directives are tested before groupactive, since conditionals inside a skipped
// group must still be counted.
PpToken *processline(PpToken *tokens) {
  for (;;) {
    if (tokens->code == T_HASH) {
      if (directive(tokens)) return tokens;
      freetokens(tokens);
      return nullptr;
    }
    if (!groupactive()) {
      freetokens(tokens);
      return nullptr;
    }
    if (!parserun().asmstate || parserun().opts.ad) expand(&tokens, 0);
    if (!tokens) return nullptr;
    if (tokens->code == T_BSHASH) {
      // A macro may make a directive: "\#" becomes "#".
      tokens->code = T_HASH;
      tokens->text++;
      tokens->len = 1;
      continue;
    }
    if (parserun().asmstate) {
      // Each token of an assembly line loses its own code. The first line of a block also gets the
      // top bit of its column set, which deliver masks off again.
      for (PpToken *t = tokens; t; t = t->next) t->code = T_ASM;
      if (parserun().asmstate == 1) {
        tokens->column |= 0x8000;
        parserun().asmstate = 2;
      }
    }
    return tokens;
  }
}

