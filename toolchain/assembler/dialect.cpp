// The statement processor: splits a line into label, operation and
// operands, finds the operation in the keyword table and runs it. Also the
// keyword table itself and the directive table that fills it.
#include <cctype>
#include <cstring>
#include <strings.h>
#include <unistd.h>

#include "asm.h"
#include "emit.h"
#include "encode.h"

// ------------------------------------------------------------- keywords

namespace {

// Directives and mnemonics are looked up once per statement: a wide table
// over a hash of the whole case-folded name keeps each chain short.
enum { KWBUCKETS = 4096 };

struct Lookup {
  const Keyword *k;
  char suffix[3];        // size suffixes kept for a macro
  bool record, overflow;
};

// A file names few operations, over and over: the last ones looked up are
// kept by their characters (words of up to 8), while the table stays as it
// was. Two to a slot, the newer first, so that two words of one slot do not
// drive each other out.
struct KeptLookup {
  uint64_t word;
  unsigned generation;
  uint8_t len;
  Lookup found;
};

}  // namespace

// This module's part of the run's state.
struct DialectState {
  Keyword *kwbucket[KWBUCKETS];
  Keyword *kwpool;          // directive and mnemonic entries, made once per run
  size_t kwpoolused, kwpoolsize;
  size_t kwmacros;          // macro entries in the table
  // The lengths and first letters (folded) of the entries that name what
  // they define (KW_LABELOBJ): the word after nearly every statement's first
  // one is none of them, and then needs no lookup.
  uint32_t labelobjlens;
  bool labelobjfirst[256];
  // Changes whenever an entry comes or goes: what was looked up before is
  // looked up again.
  unsigned kwgeneration = 1;
  KeptLookup keptlookups[256][2];
  LineMemo *pendingmemo;
  unsigned pendingdiag;
};
DialectState *make_part(DialectState *) { return new DialectState(); }
void drop_part(DialectState *s) {
  // The entries beyond the pool (macros, mostly) were made one by one.
  for (Keyword *k : s->kwbucket)
    while (k) {
      Keyword *next = k->next;
      if (k < s->kwpool || k >= s->kwpool + s->kwpoolsize) freeblock(k, 0);
      k = next;
    }
  freeblock(s->kwpool, 0);
  delete s;
}

namespace {

inline DialectState &my() { return *asmrun().dialect; }

}  // namespace

namespace {

inline unsigned char fold(unsigned char c) { return c >= 'A' && c <= 'Z' ? (unsigned char)(c + 32) : c; }

unsigned kwhash(const char *name, size_t len) {
  uint32_t h = 2166136261u;
  for (size_t i = 0; i < len; i++) h = (h ^ fold((unsigned char)name[i])) * 16777619u;
  return (h ^ h >> 15) & (KWBUCKETS - 1);
}

bool sameword(const char *a, const char *b, size_t len) {
  for (size_t i = 0; i < len; i++)
    if (fold((unsigned char)a[i]) != fold((unsigned char)b[i])) return false;
  return true;
}

}  // namespace

void keyword_add(const char *name, uint16_t flags, DirHandler handler, const void *data) {
  Keyword *k;
  if (my().kwpoolused < my().kwpoolsize) k = &my().kwpool[my().kwpoolused++];
  else k = (Keyword *)newblock(sizeof(Keyword), nullptr);
  k->name = name;
  k->namelen = strlen(name);
  k->flags = flags;
  k->handler = handler;
  k->data = data;
  if (flags & KW_MACRO) my().kwmacros++;
  if (flags & KW_LABELOBJ) {
    my().labelobjlens |= 1u << (k->namelen < 31 ? k->namelen : 31);
    my().labelobjfirst[fold((unsigned char)name[0])] = true;
  }
  unsigned h = kwhash(name, k->namelen);
  k->next = my().kwbucket[h];
  my().kwbucket[h] = k;
  my().kwgeneration++;
}

const Keyword *keyword_find(const char *name, size_t len) {
  for (const Keyword *k = my().kwbucket[kwhash(name, len)]; k; k = k->next)
    if (k->namelen == len && sameword(k->name, name, len)) return k;
  return nullptr;
}

// Macros go between files; what they shadowed is found again.
void keyword_remove_macros() {
  my().kwgeneration++;
  if (!my().kwmacros) return;   // most files define none: no walk of the table
  my().kwmacros = 0;
  for (Keyword *&head : my().kwbucket)
    for (Keyword **k = &head; *k;) {
      if ((*k)->flags & KW_MACRO) {
        Keyword *gone = *k;
        *k = gone->next;
        if (gone < my().kwpool || gone >= my().kwpool + my().kwpoolsize) freeblock(gone, 0);
      } else {
        k = &(*k)->next;
      }
    }
}

void reset_keywords() {
  my().kwgeneration++;
  memset(my().kwbucket, 0, sizeof my().kwbucket);
  my().kwpoolused = 0;
  my().kwmacros = 0;
  my().labelobjlens = 0;
  memset(my().labelobjfirst, 0, sizeof my().labelobjfirst);
}

// -------------------------------------------------- directives of here

// `vle on` and `vle off`: the instruction mode of the encoder.
static void dir_vle(const Keyword *, const char *, size_t) {
  bool was = asmrun().pass.vle;
  on_off_operand(asmrun().pass.vle);
  // Book E instructions are words: after VLE halfwords they start on one.
  if (was && !asmrun().pass.vle) align_word();
}

static void dir_tabs(const Keyword *, const char *, size_t) { asmrun().stmt.skiprest = true; }

// `fail` and `#error`: a double-quoted string is the message; anything else
// is an expression (a single-quoted one a character constant).
static void dir_fail(const Keyword *, const char *, size_t) {
  Token t;
  next_token(t);
  if (t.kind == T_STR && t.s[-1] == '"') {
    report_error("%.*s", t.len, t.s);
    return;
  }
  push_back(t);
  ExprValue v;
  expression(v);
  if (isreloc(v)) {
    report_error("relocatable expression not allowed");
    return;
  }
  report_error("fail %s", 0, std::to_string(v.value).c_str());
}

static void dir_messg(const Keyword *, const char *, size_t) {
  Token t;
  if (!string_operand(t)) return;
  // The first pass only; -md keeps the standard output for the dependencies.
  if (asmrun().pass.pass != 0 || asmrun().opts.md) return;
  std::string s(t.s, t.len);
  s += '\n';
  fflush(stdout);
  if (write(1, s.data(), s.size()) < 0) {}
}

// One value term of `funa`: a number, a symbol's value or "*".
static bool funa_term(int32_t &value) {
  Token t;
  next_token(t);
  if (t.kind == T_NUM) {
    value = t.val;
  } else if (t.kind == T_NAME) {
    Symbol *s = t.sym ? t.sym : find_symbol(t.s, t.len);
    reference_symbol(s);
    value = s->value;
  } else if (t.kind == '*') {
    value = here();
  } else {
    push_back(t);
    report_error("syntax error");
    return false;
  }
  return true;
}

static void dir_funa(const Keyword *, const char *, size_t) {
  Token name;
  if (next_token(name) != T_NAME) {
    push_back(name);
    report_error("syntax error");
    asmrun().stmt.skiprest = true;
    return;
  }
  int32_t value = here();
  Token t;
  next_token(t);
  if (t.kind == ',') {
    if (!funa_term(value)) return;
    next_token(t);
  }
  if (t.kind == '+' || t.kind == '-') {
    int32_t add;
    if (!funa_term(add)) return;
    value = t.kind == '+' ? (int32_t)((uint32_t)value + (uint32_t)add) : (int32_t)((uint32_t)value - (uint32_t)add);
  } else {
    push_back(t);
  }
  if (asmrun().pass.sidefile) {
    fprintf(asmrun().pass.sidefile, "%.*s = 16'h%04x;\n", (int)name.len, name.s, (unsigned)value);
  }
}

// ------------------------------------------------------ directive table

namespace {

struct DirectiveRow {
  const char *name;
  uint16_t flags;
  DirHandler handler;
};

const DirectiveRow directives[] = {
    {"#define", 0x0100, dir_define},   {"#else", 0x4100, dir_else},
    {"#endif", 0x4100, dir_endif},     {"#error", 0x0100, dir_fail},
    {"#if", 0x4100, dir_if},           {"#ifdef", 0x4108, dir_if},
    {"#ifndef", 0x4109, dir_if},       {"#include", 0x2100, dir_include},
    {"align", 0x0101, dir_align},             {"base", 0x0100, dir_base},
    {"bsct", 0x0101, dir_switch},              {"clist", 0x0100, dir_clist},
    {"dc", 0x0101, dir_dc},                {"dc.b", 0x0101, dir_dc},
    {"dc.l", 0x0104, dir_dc},              {"dc.w", 0x0102, dir_dc},
    {"dcb", 0x0101, dir_dcb},               {"dcb.b", 0x0101, dir_dcb},
    {"dcb.l", 0x0104, dir_dcb},             {"dcb.w", 0x0102, dir_dcb},
    {"dlist", 0x0101, dir_dlist},             {"ds", 0x0100, dir_ds},
    {"ds.b", 0x0100, dir_ds},              {"ds.l", 0x0102, dir_ds},
    {"ds.w", 0x0101, dir_ds},              {"else", 0x4100, dir_else},
    {"elsec", 0x4100, dir_else},       {"end", 0x0100, dir_end},
    {"endc", 0x4100, dir_endif},       {"endif", 0x4100, dir_endif},
    {"endm", 0x1100, dir_endbody},              {"endr", 0x1100, dir_endbody},
    {"equ", 0x0300, dir_equ},          {"even", 0x0100, dir_even},
    {"fail", 0x0100, dir_fail},        {"fcb", 0x0101, dir_dc},
    {"fcc", 0x0101, dir_dc},               {"fdb", 0x0102, dir_dc},
    {"funa", 0x2100, dir_funa},        {"if", 0x4100, dir_if},
    {"ifc", 0x4106, dir_if},           {"ifdef", 0x4108, dir_if},
    {"ifeq", 0x4101, dir_if},          {"ifge", 0x4105, dir_if},
    {"ifgt", 0x4104, dir_if},          {"ifle", 0x4103, dir_if},
    {"iflt", 0x4102, dir_if},          {"ifnc", 0x4107, dir_if},
    {"ifndef", 0x4109, dir_if},        {"ifne", 0x4100, dir_if},
    {"include", 0x2100, dir_include},  {"irp", 0x2101, dir_repeatl},
    {"list", 0x2100, dir_list},              {"lit", 0x0300, dir_lit},
    {"local", 0x0100, dir_local},      {"macro", 0x0300, dir_macro},
    {"messg", 0x0100, dir_messg},      {"mexit", 0x2100, dir_mexit},
    {"mlist", 0x2102, dir_mlist},             {"nol", 0x2101, dir_list},
    {"nolist", 0x2101, dir_list},            {"nopage", 0x2100, dir_page},
    {"offset", 0x0100, dir_offset},            {"org", 0x0100, dir_org},
    {"page", 0x2100, dir_page},              {"plen", 0x2100, dir_plen},
    {"repeat", 0x2100, dir_repeat},            {"repeatl", 0x2101, dir_repeatl},
    {"restore", 0x0101, dir_restore},           {"rexit", 0x2100, dir_rexit},
    {"rmb", 0x0100, dir_ds},               {"save", 0x0100, dir_save},
    {"section", 0x0100, dir_section},           {"set", 0x0301, dir_equ},
    {"spc", 0x2100, dir_spc},               {"subttl", 0x2100, dir_subttl},
    {"switch", 0x0100, dir_switch},            {"tabs", 0x0100, dir_tabs},
    {"title", 0x2100, dir_title},             {"ttl", 0x2100, dir_title},
    {"xbit", 0x0105, dir_xdef},              {"xbit.b", 0x0106, dir_xdef},
    {"xbit.w", 0x0105, dir_xdef},            {"xdef", 0x0103, dir_xdef},
    {"xref", 0x0103, dir_xdef},              {"xrefb", 0x0101, dir_xdef},
    {"xref.b", 0x0101, dir_xdef},            {"xref.l", 0x0104, dir_xdef},
    {"xref.w", 0x0102, dir_xdef},            {".dcall", 0x8000, dir_debug},
    {".dendfn", 0x8010, dir_debug},           {".dentry", 0x8001, dir_debug},
    {".dfile", 0x8040, dir_debug},            {".dline", 0x8008, dir_debug},
    {".dopt", 0x8080, dir_debug},             {".dquit", 0x8004, dir_debug},
    {".dstart", 0x8020, dir_debug},           {".dstring", 0x8041, dir_debug},
    {".dtable", 0x8002, dir_debug},           {".info", 0x2100, dir_info},
    {".source", 0x0100, dir_source},   {".sfile", 0x2100, dir_sfile},
};

}  // namespace

const size_t directive_count = sizeof directives / sizeof directives[0];

void enter_keywords() {
  reset_keywords();
  if (!my().kwpool) {
    my().kwpoolsize = directive_count + 1 + mnemonic_count;
    my().kwpool = (Keyword *)newblock(sizeof(Keyword) * my().kwpoolsize, nullptr);
  }
  for (const DirectiveRow &d : directives) keyword_add(d.name, d.flags, d.handler);
  keyword_add("vle", 0x0100, dir_vle);
  for (size_t i = 0; i < mnemonic_count; i++) keyword_add(mnemonic_names[i], KW_INSN, nullptr, mnemonic_forms(i));
}

// ------------------------------------------------------------ statements

namespace {

inline bool blank(int c) { return c == ' ' || c == '\t'; }

const char *skipblanks(const char *p) {
  while (blank((unsigned char)*p)) p++;
  return p;
}

// A name, or a numeric local label; inside a false block also the
// backslash forms of macro arguments. Returns the end, or p when none.
const char *scan_name(const char *p, bool args) {
  const char *q = p;
  if (isdigit((unsigned char)*q)) {
    while (isdigit((unsigned char)*q)) q++;
    return *q == '$' ? q + 1 : p;
  }
  if (!isnamestart((unsigned char)*q) && !(args && *q == '\\' && q[1])) return p;
  for (;;) {
    if (isnamechar((unsigned char)*q)) q++;
    else if (args && *q == '\\' && q[1]) q += 2;
    else return q;
  }
}

// The operation word: its first character, then name characters.
const char *scan_word(const char *p) {
  if (!*p || blank((unsigned char)*p) || *p == ';' || (p[0] == '/' && p[1] == '/')) return p;
  const char *q = p + 1;
  while (isnamechar((unsigned char)*q)) q++;
  return q;
}

// The suffix rules: name.x of a plain directive is looked up whole; a
// trailing "." is the record form and a trailing "o" the overflow form.
Lookup lookup_operation(const char *op, size_t len) {
  Lookup r = {nullptr, {0, 0, 0}, false, false};
  if (len >= 3 && op[len - 2] == '.') {
    const Keyword *k = keyword_find(op, len - 2);
    if (k && (k->flags & KW_PLAIN)) {
      r.k = keyword_find(op, len);
    } else {
      r.k = k;
      r.suffix[0] = op[len - 1];
    }
    return r;
  }
  if (len >= 4 && op[len - 3] == '.') {
    r.k = keyword_find(op, len - 3);
    r.suffix[0] = op[len - 2];
    r.suffix[1] = op[len - 1];
    return r;
  }
  size_t n = len;
  if (n > 1 && op[n - 1] == '.') {
    r.record = true;
    n--;
  }
  r.k = keyword_find(op, n);
  if (!r.k && n > 1 && (op[n - 1] == 'o' || op[n - 1] == 'O')) {
    r.k = keyword_find(op, n - 1);
    r.overflow = r.k != nullptr;
  }
  return r;
}

Lookup find_operation(const char *op, size_t len) {
  if (len == 0 || len > 8) return lookup_operation(op, len);
  uint64_t word = 0;
  for (size_t i = 0; i < len; i++) word |= (uint64_t)(unsigned char)op[i] << 8 * i;
  uint64_t h = (word ^ word >> 31) * 0x9E3779B97F4A7C15u;
  KeptLookup *slot = my().keptlookups[(h ^ h >> 29) >> 56];
  for (int i = 0; i < 2; i++)
    if (slot[i].generation == my().kwgeneration && slot[i].word == word && slot[i].len == len) return slot[i].found;
  slot[1] = slot[0];
  slot[0] = {word, my().kwgeneration, (uint8_t)len, lookup_operation(op, len)};
  return slot[0].found;
}

bool is_section_entry(const Keyword *k) { return k->namelen == 7 && strncasecmp(k->name, "section", 7) == 0; }

}  // namespace

void end_statement() {
  if (!asmrun().stmt.skiprest && !lex_at_end()) report_error("bad comment delimiter");
  lex_skiprest();
  print_error();
}

namespace {

struct Split {
  const char *label, *op, *rest;
  size_t labellen, oplen;
  bool colon;
  bool badlocal;         // a label of digits alone
};

// Splits a line into label, operation word and the rest.
Split split_statement(const char *line, bool args) {
  AsmRun &run = asmrun();
  auto &st = my();
  Split r = {nullptr, nullptr, nullptr, 0, 0, false, false};
  const char *p = skipblanks(line);
  if (*p == '#' || *p == '-') {
    r.op = p;
    r.oplen = (size_t)(scan_word(p) - p);
    r.rest = p + r.oplen;
    return r;
  }
  const char *end = scan_name(p, args);
  if (end == p) {
    const char *d = p;
    while (isdigit((unsigned char)*d)) d++;
    if (d > p && *skipblanks(d) == ':') {   // a label must not begin with a digit
      r.label = p;
      r.labellen = (size_t)(d - p);
      r.badlocal = true;
    }
    r.rest = p;
    return r;
  }
  const char *q = skipblanks(end);
  // "name equ value" without the ":": a word that names what it defines
  // (equ, set, lit, macro) makes the word before it the label, unless that
  // word is a directive taking the other as its operand.
  bool names_object = false;
  if (*q != ':' && q > end) {
    const char *w = scan_word(q);
    size_t n = (size_t)(w - q);
    bool may = n > 0 && (st.labelobjlens >> (n < 31 ? n : 31) & 1) && st.labelobjfirst[fold((unsigned char)*q)];
    const Keyword *next = may ? keyword_find(q, n) : nullptr;
    const Keyword *first = next && (next->flags & KW_LABELOBJ) ? keyword_find(p, (size_t)(end - p)) : nullptr;
    names_object = next && (next->flags & KW_LABELOBJ) && !(first && (first->flags & KW_PLAIN));
  }
  if (*q == ':' || (run.opts.m && p == line) || names_object) {
    r.label = p;
    r.labellen = (size_t)(end - p);
    r.colon = *q == ':';
    if (r.colon) q = skipblanks(q + 1);
    r.op = q;
    r.oplen = (size_t)(scan_word(q) - q);
    r.rest = q + r.oplen;
  } else {
    r.op = p;
    r.oplen = (size_t)(end - p);
    r.rest = end;
  }
  return r;
}

}  // namespace

namespace {

Split memo_split(const LineMemo &m, const char *line) {
  Split r = {nullptr, nullptr, line + m.restoff, m.labellen, m.oplen, (m.flags & LM_COLON) != 0,
             (m.flags & LM_BADLOCAL) != 0};
  if (m.flags & LM_LABEL) r.label = skipblanks(line);
  if (m.flags & LM_OP) r.op = line + m.opoff;
  return r;
}

void keep_split(LineMemo &m, const Split &sp, const char *line) {
  m.flags |= LM_SPLIT | (sp.colon ? LM_COLON : 0) | (sp.badlocal ? LM_BADLOCAL : 0);
  if (sp.label) {
    m.flags |= LM_LABEL;
    m.labellen = sp.labellen;
  }
  if (sp.op) {
    m.flags |= LM_OP;
    m.opoff = (uint64_t)(sp.op - line);
    m.oplen = sp.oplen;
  }
  m.restoff = (uint64_t)(sp.rest - line);
}

// An instruction whose operands read no symbol, no location and no section,
// and that gave no error up to the end of its line, encodes alike in every
// pass: its word is kept (the end of the line is checked by the caller's
// end_statement, after which the memo counts).
enum : uint16_t { NOKEYWORD = 0xFFFF };

void encode_memo(LineMemo *memo, const Keyword *k, const char *op, size_t oplen, InsnNote &note) {
  AsmRun &run = asmrun();
  auto &st = my();
  unsigned reads = run.reads.varying, diags = run.diag_calls;
  InsnOut out;
  bool ok = encode_instruction(k, op, oplen, note, &out);
  // (A line whose tokens are kept read a symbol or "*": its word is where they lie.)
  if (!memo || !ok || out.hasreloc || run.reads.varying != reads || run.diag_calls != diags || (memo->flags & LM_TOKENS))
    return;
  memo->word = out.word;
  memo->length = out.length;
  memo->radix = (uint64_t)run.pass.radix;
  memo->flags = (uint16_t)((memo->flags & ~LM_VLE) | (run.pass.vle ? LM_VLE : 0));
  st.pendingmemo = memo;
  st.pendingdiag = diags;
}

}  // namespace

namespace {

// The operands are read once, then served from the tokens kept: the line
// to keep them with, if any.
inline LineMemo *tokens_begin(LineMemo *memo, const char *line, bool insn) {
  if (!memo) return nullptr;
  if (memo->flags & LM_TOKENS) {
    lex_replay(line, *memo);
    return nullptr;
  }
  lex_record(line, insn);
  return memo;
}

// A label alone on its line: its symbol is found once. The symbol defined,
// null when refused.
Symbol *label_line(LineMemo *memo, const char *label, size_t labellen, bool colon) {
  if (memo && (memo->flags & LM_LABELSYM)) return define_label_at(lex_label(*memo), label, labellen, colon);
  // A numeric local label's symbol is its scope's.
  if (!memo || is_local_name(label, labellen)) return define_label_at(nullptr, label, labellen, colon);
  Symbol *s = find_symbol(label, labellen);
  lex_keep_label(*memo, s);
  return define_label_at(s, label, labellen, colon);
}

StmtClass run_statement(const char *line, size_t len, StmtReport &r) {
  AsmRun &run = asmrun();
  auto &st = my();
  run.stmt.skiprest = false;
  lex_start(line);
  bool active = is_active();
  list_statement_start(active);
  bool unshadowed = expansion_unshadow();
  if (recording()) {
    // Bodies are stored as text; only the words that open and close them count.
    Split sp = split_statement(line, true);
    const Keyword *k = sp.oplen ? find_operation(sp.op, sp.oplen).k : nullptr;
    record_line(k, line, len);
    lex_skiprest();
    print_error();
    list_line(line, len);
    return SC_OTHER;
  }
  if (run.opts.m && line[0] == '*') {
    list_line(line, len);
    return SC_IDLE;
  }
  if (run.opts.vfile && line[0] == '&') {
    side_line(line + 1, len - 1);
    return SC_IDLE;
  }
  // A line of a file read in a file without macros (whose keyword table the
  // passes do not change) is split and looked up once.
  LineMemo *memo = active && !unshadowed && !macros_defined() ? line_memo() : nullptr;
  Split sp;
  if (memo && (memo->flags & LM_SPLIT)) sp = memo_split(*memo, line);
  else sp = split_statement(line, false);
  if (memo && !(memo->flags & LM_SPLIT)) keep_split(*memo, sp, line);
  const char *label = sp.label, *op = sp.op;
  size_t labellen = sp.labellen, oplen = sp.oplen;
  bool colon = sp.colon;
  if (!op) {
    if (sp.badlocal) {
      if (active) report_error("bad symbol name: %.*s", labellen, label);
      run.stmt.skiprest = true;
    }
    lex_set(sp.rest);
    end_statement();
    list_line(line, len);
    return sp.badlocal ? SC_OTHER : SC_IDLE;
  }
  lex_set(sp.rest);
  if (oplen == 0) {   // a label alone
    if (active && label) {
      r.label = label_line(memo, label, labellen, colon);
      list_show_address();
      r.labelled = true;
    }
    end_statement();
    list_line(line, len);
    return SC_IDLE;
  }
  run.stmt.op = op;
  run.stmt.oplen = oplen;
  Lookup found;
  if (memo && (memo->flags & LM_FOUND)) {
    const Keyword *mk = memo->kw == NOKEYWORD ? nullptr : st.kwpool + memo->kw;
    found = {mk, {(char)memo->suffix, 0, 0}, (memo->flags & LM_RECORD) != 0, (memo->flags & LM_OVERFLOW) != 0};
  } else {
    found = find_operation(op, oplen);
    // Entries beyond the pool are macros, which a memo never serves.
    bool inpool = !found.k || (found.k >= st.kwpool && found.k < st.kwpool + st.kwpoolused);
    if (memo && inpool) {
      memo->kw = found.k ? (uint16_t)(found.k - st.kwpool) : (uint16_t)NOKEYWORD;
      memo->suffix = (unsigned char)found.suffix[0];
      memo->flags |= LM_FOUND | (found.record ? LM_RECORD : 0) | (found.overflow ? LM_OVERFLOW : 0);
    }
  }
  const Keyword *k = found.k;
  if (k && unshadowed) k = keyword_shadowed(k);
  if (!k) {
    // Lines of a false block are skipped whatever they hold.
    if (active) report_forced("unknown instruction %.*s", oplen, op);
    run.stmt.skiprest = true;
    end_statement();
    list_line(line, len);
    return SC_OTHER;
  }
  r.k = k;
  if (!active && !(k->flags & KW_COND)) {
    lex_skiprest();
    list_line(line, len);
    return SC_IDLE;
  }
  list_keyword(k);
  if (label && !(k->flags & KW_LABELOBJ) && !is_section_entry(k)) {
    r.label = define_label(label, labellen, colon);
    list_show_address();
    r.labelled = true;
  }
  LineMemo *keeping = nullptr;
  if ((k->flags & KW_LABELOBJ) && !label) {
    report_error("missing label");
    run.stmt.skiprest = true;
  } else if (k->flags & KW_INSN) {
    leave_offset();
    line_record();
    if (memo && (memo->flags & LM_INSN) && (int)memo->radix == run.pass.radix && ((memo->flags & LM_VLE) != 0) == run.pass.vle) {
      replay_instruction((uint8_t)memo->length, memo->word);
      run.stmt.skiprest = true;
    } else {
      keeping = tokens_begin(memo, line, true);
      encode_memo(memo, k, op, oplen, r.insn);
    }
  } else if (k->flags & KW_MACRO) {
    start_expansion(k, found.suffix[0]);
  } else if (k->handler) {
    keeping = tokens_begin(memo, line, false);
    k->handler(k, label, labellen);
  }
  end_statement();
  if (st.pendingmemo) {
    if (run.diag_calls == st.pendingdiag) st.pendingmemo->flags |= LM_INSN;
    st.pendingmemo = nullptr;
  }
  if (keeping) lex_keep(*keeping);
  list_line(line, len);
  bool sized = (k->flags & KW_INSN) || k->handler == dir_dc || k->handler == dir_dcb || k->handler == dir_ds;
  return sized ? SC_FIXED : SC_OTHER;
}

}  // namespace

StmtReport process_statement(const char *line, size_t len) {
  StmtReport r{};
  asmrun().stmt.padded = 0;
  r.cls = run_statement(line, len, r);
  r.padded = asmrun().stmt.padded;
  return r;
}

void statement_padded(int32_t boundary) { asmrun().stmt.padded = boundary; }
