// The statement processor: splits a line into label, operation and
// operands, finds the operation in the keyword table and runs it. Also the
// keyword table itself and the directive table that fills it.
#include <cctype>
#include <cstring>
#include <strings.h>
#include <unistd.h>

#include "asm.h"
#include "encode.h"

bool stmt_skiprest;

// Handlers of the other modules.
void dir_define(const Keyword *, const char *, size_t);
void dir_equ(const Keyword *, const char *, size_t);
void dir_lit(const Keyword *, const char *, size_t);
void dir_local(const Keyword *, const char *, size_t);
void dir_base(const Keyword *, const char *, size_t);
void dir_if(const Keyword *, const char *, size_t);
void dir_else(const Keyword *, const char *, size_t);
void dir_endif(const Keyword *, const char *, size_t);
void dir_include(const Keyword *, const char *, size_t);
void dir_end(const Keyword *, const char *, size_t);
void dir_sfile(const Keyword *, const char *, size_t);
void dir_source(const Keyword *, const char *, size_t);
void dir_align(const Keyword *, const char *, size_t);
void dir_dc(const Keyword *, const char *, size_t);
void dir_dcb(const Keyword *, const char *, size_t);
void dir_ds(const Keyword *, const char *, size_t);
void dir_even(const Keyword *, const char *, size_t);
void dir_info(const Keyword *, const char *, size_t);
void dir_offset(const Keyword *, const char *, size_t);
void dir_org(const Keyword *, const char *, size_t);
void dir_restore(const Keyword *, const char *, size_t);
void dir_save(const Keyword *, const char *, size_t);
void dir_section(const Keyword *, const char *, size_t);
void dir_switch(const Keyword *, const char *, size_t);
void dir_xdef(const Keyword *, const char *, size_t);

// ------------------------------------------------------------- keywords

namespace {

Keyword *kwbucket[256];
Keyword *kwpool;          // directive and mnemonic entries, made once per run
size_t kwpoolused, kwpoolsize;

}  // namespace

void keyword_add(const char *name, uint16_t flags, DirHandler handler, const void *data) {
  Keyword *k;
  if (kwpoolused < kwpoolsize) k = &kwpool[kwpoolused++];
  else k = (Keyword *)newblock(sizeof(Keyword), nullptr);
  k->name = name;
  k->namelen = strlen(name);
  k->flags = flags;
  k->handler = handler;
  k->data = data;
  unsigned h = namehash(name, k->namelen, true);
  k->next = kwbucket[h];
  kwbucket[h] = k;
}

const Keyword *keyword_find(const char *name, size_t len) {
  for (const Keyword *k = kwbucket[namehash(name, len, true)]; k; k = k->next)
    if (k->namelen == len && strncasecmp(k->name, name, len) == 0) return k;
  return nullptr;
}

void reset_keywords() {
  memset(kwbucket, 0, sizeof kwbucket);
  kwpoolused = 0;
}

// -------------------------------------------------- directives of here

const char *stmt_op;
size_t stmt_oplen;

void dir_not_built(const Keyword *, const char *, size_t) {
  report_error("directive %.*s not implemented", stmt_oplen, stmt_op);
  stmt_skiprest = true;
}

static void dir_tabs(const Keyword *, const char *, size_t) { stmt_skiprest = true; }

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
  if (next_token(t) != T_STR) {
    push_back(t);
    report_error("missing string");
    stmt_skiprest = true;
    return;
  }
  // The first pass only; -md keeps the standard output for the dependencies.
  if (asmpass.pass != 0 || asmopts.md) return;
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
    stmt_skiprest = true;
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
  if (asmpass.sidefile) {
    fprintf(asmpass.sidefile, "%.*s = 16'h%04x;\n", (int)name.len, name.s, (unsigned)value);
  }
}

// ------------------------------------------------------ directive table

namespace {

struct DirectiveRow {
  const char *name;
  uint16_t flags;
  DirHandler handler;
};

#define NB dir_not_built
const DirectiveRow directives[] = {
    {"#define", 0x0100, dir_define},   {"#else", 0x4100, dir_else},
    {"#endif", 0x4100, dir_endif},     {"#error", 0x0100, dir_fail},
    {"#if", 0x4100, dir_if},           {"#ifdef", 0x4108, dir_if},
    {"#ifndef", 0x4109, dir_if},       {"#include", 0x2100, dir_include},
    {"align", 0x0101, dir_align},             {"base", 0x0100, dir_base},
    {"bsct", 0x0101, dir_switch},              {"clist", 0x0100, NB},
    {"dc", 0x0101, dir_dc},                {"dc.b", 0x0101, dir_dc},
    {"dc.l", 0x0104, dir_dc},              {"dc.w", 0x0102, dir_dc},
    {"dcb", 0x0101, dir_dcb},               {"dcb.b", 0x0101, dir_dcb},
    {"dcb.l", 0x0104, dir_dcb},             {"dcb.w", 0x0102, dir_dcb},
    {"dlist", 0x0101, NB},             {"ds", 0x0100, dir_ds},
    {"ds.b", 0x0100, dir_ds},              {"ds.l", 0x0102, dir_ds},
    {"ds.w", 0x0101, dir_ds},              {"else", 0x4100, dir_else},
    {"elsec", 0x4100, dir_else},       {"end", 0x0100, dir_end},
    {"endc", 0x4100, dir_endif},       {"endif", 0x4100, dir_endif},
    {"endm", 0x1100, NB},              {"endr", 0x1100, NB},
    {"equ", 0x0300, dir_equ},          {"even", 0x0100, dir_even},
    {"fail", 0x0100, dir_fail},        {"fcb", 0x0101, dir_dc},
    {"fcc", 0x0101, dir_dc},               {"fdb", 0x0102, dir_dc},
    {"funa", 0x2100, dir_funa},        {"if", 0x4100, dir_if},
    {"ifc", 0x4106, dir_if},           {"ifdef", 0x4108, dir_if},
    {"ifeq", 0x4101, dir_if},          {"ifge", 0x4105, dir_if},
    {"ifgt", 0x4104, dir_if},          {"ifle", 0x4103, dir_if},
    {"iflt", 0x4102, dir_if},          {"ifnc", 0x4107, dir_if},
    {"ifndef", 0x4109, dir_if},        {"ifne", 0x4100, dir_if},
    {"include", 0x2100, dir_include},  {"irp", 0x2101, NB},
    {"list", 0x2100, NB},              {"lit", 0x0300, dir_lit},
    {"local", 0x0100, dir_local},      {"macro", 0x0300, NB},
    {"messg", 0x0100, dir_messg},      {"mexit", 0x2100, NB},
    {"mlist", 0x2102, NB},             {"nol", 0x2101, NB},
    {"nolist", 0x2101, NB},            {"nopage", 0x2100, NB},
    {"offset", 0x0100, dir_offset},            {"org", 0x0100, dir_org},
    {"page", 0x2100, NB},              {"plen", 0x2100, NB},
    {"repeat", 0x2100, NB},            {"repeatl", 0x2101, NB},
    {"restore", 0x0101, dir_restore},           {"rexit", 0x2100, NB},
    {"rmb", 0x0100, dir_ds},               {"save", 0x0100, dir_save},
    {"section", 0x0100, dir_section},           {"set", 0x0301, dir_equ},
    {"spc", 0x2100, NB},               {"subttl", 0x2100, NB},
    {"switch", 0x0100, dir_switch},            {"tabs", 0x0100, dir_tabs},
    {"title", 0x2100, NB},             {"ttl", 0x2100, NB},
    {"xbit", 0x0105, dir_xdef},              {"xbit.b", 0x0106, dir_xdef},
    {"xbit.w", 0x0105, dir_xdef},            {"xdef", 0x0103, dir_xdef},
    {"xref", 0x0103, dir_xdef},              {"xrefb", 0x0101, dir_xdef},
    {"xref.b", 0x0101, dir_xdef},            {"xref.l", 0x0104, dir_xdef},
    {"xref.w", 0x0102, dir_xdef},            {".dcall", 0x8000, NB},
    {".dendfn", 0x8010, NB},           {".dentry", 0x8001, NB},
    {".dfile", 0x8040, NB},            {".dline", 0x8008, NB},
    {".dopt", 0x8080, NB},             {".dquit", 0x8004, NB},
    {".dstart", 0x8020, NB},           {".dstring", 0x8041, NB},
    {".dtable", 0x8002, NB},           {".info", 0x2100, dir_info},
    {".source", 0x0100, dir_source},   {".sfile", 0x2100, dir_sfile},
};
#undef NB

}  // namespace

const size_t directive_count = sizeof directives / sizeof directives[0];

void enter_keywords() {
  reset_keywords();
  if (!kwpool) {
    kwpoolsize = directive_count + 1 + mnemonic_count;
    kwpool = (Keyword *)newblock(sizeof(Keyword) * kwpoolsize, nullptr);
  }
  for (const DirectiveRow &d : directives) keyword_add(d.name, d.flags, d.handler);
  keyword_add("vle", 0x0100, vle_directive);
  for (size_t i = 0; i < mnemonic_count; i++) keyword_add(mnemonic_names[i], KW_INSN, nullptr, first_form(i));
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

struct Lookup {
  const Keyword *k;
  char suffix[3];        // size suffixes kept for a macro
  bool record, overflow;
};

// The suffix rules: name.x of a plain directive is looked up whole; a
// trailing "." is the record form and a trailing "o" the overflow form.
Lookup find_operation(const char *op, size_t len) {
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

bool is_section_entry(const Keyword *k) { return k->namelen == 7 && strncasecmp(k->name, "section", 7) == 0; }

}  // namespace

void end_statement() {
  if (!stmt_skiprest && !lex_at_end()) report_error("bad comment delimiter");
  lex_skiprest();
  print_error();
}

void process_line(const char *line, size_t len) {
  stmt_skiprest = false;
  lex_start(line);
  if (asmopts.m && line[0] == '*') {
    list_line(line, len);
    return;
  }
  if (asmopts.vfile && line[0] == '&') {
    side_line(line + 1, len - 1);
    return;
  }
  bool active = is_active();
  const char *p = skipblanks(line);
  const char *label = nullptr, *op = nullptr;
  size_t labellen = 0, oplen = 0;
  bool colon = false;
  if (*p == '#' || *p == '-') {
    op = p;
    oplen = (size_t)(scan_word(p) - p);
    p += oplen;
  } else {
    const char *end = scan_name(p, !active);
    if (end == p) {
      const char *d = p;
      while (isdigit((unsigned char)*d)) d++;
      if (d > p && *skipblanks(d) == ':') {   // a label must not begin with a digit
        if (active) report_error("bad symbol name: %.*s", (size_t)(d - p), p);
        stmt_skiprest = true;
      }
      lex_set(p);
      end_statement();
      list_line(line, len);
      return;
    }
    const char *q = skipblanks(end);
    // "name equ value" without the ":": a word that names what it defines
    // (equ, set, lit, macro) makes the word before it the label, unless that
    // word is a directive taking the other as its operand.
    bool names_object = false;
    if (*q != ':' && q > end) {
      const char *w = scan_word(q);
      const Keyword *next = keyword_find(q, (size_t)(w - q));
      const Keyword *first = next && (next->flags & KW_LABELOBJ) ? keyword_find(p, (size_t)(end - p)) : nullptr;
      names_object = next && (next->flags & KW_LABELOBJ) && !(first && (first->flags & KW_PLAIN));
    }
    if (*q == ':' || (asmopts.m && p == line) || names_object) {
      label = p;
      labellen = (size_t)(end - p);
      colon = *q == ':';
      if (colon) q = skipblanks(q + 1);
      op = q;
      oplen = (size_t)(scan_word(q) - q);
      p = q + oplen;
    } else {
      op = p;
      oplen = (size_t)(end - p);
      p = end;
    }
  }
  lex_set(p);
  if (oplen == 0) {   // a label alone
    if (active && label) define_label(label, labellen, colon);
    end_statement();
    list_line(line, len);
    return;
  }
  stmt_op = op;
  stmt_oplen = oplen;
  Lookup found = find_operation(op, oplen);
  const Keyword *k = found.k;
  if (!k) {
    // Lines of a false block are skipped whatever they hold.
    if (active) report_forced("unknown instruction %.*s", oplen, op);
    stmt_skiprest = true;
    end_statement();
    list_line(line, len);
    return;
  }
  if (!active && !(k->flags & KW_COND)) {
    lex_skiprest();
    list_line(line, len);
    return;
  }
  if (label && !(k->flags & KW_LABELOBJ) && !is_section_entry(k)) define_label(label, labellen, colon);
  if ((k->flags & KW_LABELOBJ) && !label) {
    report_error("missing label");
    stmt_skiprest = true;
  } else if (k->flags & KW_INSN) {
    encode_instruction(k, op, oplen);
  } else if (k->flags & KW_MACRO) {
    dir_not_built(k, label, labellen);
  } else if (k->handler) {
    k->handler(k, label, labellen);
  }
  end_statement();
  list_line(line, len);
}
