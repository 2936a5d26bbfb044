// The lexer: tokens straight out of the line buffer (or a lit text), no
// copies; at most five tokens pushed back and five lit texts nested.
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <strings.h>
#include <sys/mman.h>

#include "asm.h"

namespace {

enum { MAX_BACK = LexerState::MAX_BACK, MAX_LITERALS = LexerState::MAX_LITERALS, MAX_STRING = 256 };


}  // namespace


namespace {

inline LexerState &my() { return asmrun().lexer; }

inline bool isblank_(int c) { return c == ' ' || c == '\t'; }
inline int lower(int c) { return c >= 'A' && c <= 'Z' ? c + 32 : c; }

[[gnu::noinline]] void skip_literal_ends() {
  for (;;) {
    while (isblank_((unsigned char)*my().cur)) my().cur++;
    if (*my().cur != 0 || my().litdepth == 0) return;
    my().cur = my().litstack[--my().litdepth];
  }
}

// Skips blanks; at the end of a lit text, returns to where it was used.
// Inline: nearly every token and statement end comes here.
inline void skip() {
  while (isblank_((unsigned char)*my().cur)) my().cur++;
  if (*my().cur == 0 && my().litdepth > 0) skip_literal_ends();
}

// What ends a statement's text, by table (every token and statement end
// asks): 1 its end, a comment or a line end; 2 a "/", which ends it when
// another follows.
struct EndClasses {
  uint8_t of[256];
};
constexpr EndClasses make_endclasses() {
  EndClasses t{};
  t.of[0] = t.of[(unsigned char)';'] = t.of[(unsigned char)'\n'] = t.of[(unsigned char)'\r'] = 1;
  t.of[(unsigned char)'/'] = 2;
  return t;
}
constexpr EndClasses endclasses = make_endclasses();

inline bool at_eos(const char *p) {
  uint8_t c = endclasses.of[(unsigned char)*p];
  return c == 1 || (c == 2 && p[1] == '/');
}

int digitvalue(int c) {
  if (isdigit(c)) return c - '0';
  c = lower(c);
  if (c >= 'a' && c <= 'z') return c - 'a' + 10;
  return 99;
}

bool isradixsuffix(int c, int *radix) {
  switch (lower(c)) {
    case 'b': *radix = 2; return true;
    case 'd': *radix = 10; return true;
    case 'h': *radix = 16; return true;
    case 'q': *radix = 8; return true;
  }
  return false;
}

void lex_error(const char *msg) {
  my().lexerrors++;
  report_error(msg);
}

// In a `#define` line the C suffixes of numbers are skipped.
void skip_c_suffix() {
  if (asmrun().lex_define_mode)
    while (*my().cur == 'l' || *my().cur == 'L' || *my().cur == 'u' || *my().cur == 'U') my().cur++;
}

void lex_number(Token &t) {
  const char *start = my().cur;
  t.kind = T_NUM;
  t.s = start;
  t.val = 0;
  if (my().cur[0] == '0' && (my().cur[1] == 'x' || my().cur[1] == 'X')) {
    const char *p = my().cur + 2;
    while (isxdigit((unsigned char)*p)) p++;
    if (p == my().cur + 2) lex_error("bad constant");
    else scannum(my().cur, &t.val, 16);
    my().cur = p;
    skip_c_suffix();
    t.len = (size_t)(my().cur - start);
    return;
  }
  const char *p = my().cur;
  while (isdigit((unsigned char)*p) || (lower((unsigned char)*p) >= 'a' && lower((unsigned char)*p) <= 'q')) p++;
  const char *end = p;
  if (asmrun().lex_define_mode)
    while (end - start > 1 && (end[-1] == 'l' || end[-1] == 'L')) end--;
  int radix = asmrun().pass.radix ? asmrun().pass.radix : 10;
  const char *digitsend = end;
  if (end - start > 1 && isradixsuffix((unsigned char)end[-1], &radix)) digitsend = end - 1;
  bool ok = digitsend > start;
  for (const char *q = start; q < digitsend && ok; q++)
    if (digitvalue((unsigned char)*q) >= radix) ok = false;
  if (!ok) lex_error("bad constant");
  else scannum(start, &t.val, radix);
  my().cur = end;
  skip_c_suffix();
  t.len = (size_t)(my().cur - start);
}

// "$" hexadecimal, "@" octal or "%" binary digits after the prefix.
bool prefixed_number(Token &t, int radix) {
  const char *p = my().cur + 1;
  const char *q = p;
  while (*q && digitvalue((unsigned char)*q) < radix) q++;
  t.kind = T_NUM;
  t.s = my().cur;
  t.val = 0;
  if (q == p) {
    lex_error("bad constant");
  } else {
    scannum(p, &t.val, radix);
  }
  my().cur = q;
  t.len = (size_t)(my().cur - t.s);
  return true;
}

void lex_string(Token &t) {
  char quote = *my().cur;
  const char *p = my().cur + 1;
  const char *close = p;
  while (*close && *close != quote && *close != '\n' && *close != '\r') close++;
  t.kind = T_STR;
  t.s = p;
  t.len = (size_t)(close - p);
  t.val = 0;
  if (*close != quote) {
    lex_error("bad string constant");
    my().cur = close;
  } else {
    my().cur = close + 1;
  }
  if (t.len > MAX_STRING) {
    lex_error("string constant too long");
    t.len = MAX_STRING;
  }
}

// Kept tokens. The pass that first reads a line of a file keeps the tokens
// its operands gave, with where each read began; later passes serve them
// by position instead of reading the characters again, and a name's symbol
// is looked up once. What a token is depends only on the characters where
// it was read, the default radix (checked per line), `#define` mode
// (checked per read) and the symbol of its name; so a line keeps nothing
// when a lit text was read in it (positions are the line's only) or the
// lexer reported an error (which must come again), and a numeric local
// label's symbol, which the scope decides, is looked up every time. A read
// from a position no kept token covers is lexed as ever, so a statement
// that reads differently in a later pass stays right. Lines of macro and
// repeat expansions have no memo and are lexed in every pass.
}  // namespace

// A kept token: its kind, where the read began, where the token begins and
// ends (a string's closing quote included), and its value or, for a name,
// its symbol (null while none exists).
struct KeptToken {
  uint16_t kind, from, start, end;
  union {
    int32_t val;
    Symbol *sym;
    uint64_t bits;
  };
};
union KeptRec {
  KeptToken tok;
  struct {
    uint32_t count;      // the tokens that follow
    int32_t radix;       // the default radix they were read in
    Symbol *label;       // or the symbol of a label alone on its line
  } head;
};
static_assert(sizeof(KeptRec) == 16, "a kept token is 16 bytes");

namespace {

// Armed: an instruction's line, kept from its first symbol or "*" on (one of
// registers and numbers alone replays its word instead). The modes from
// KEEP_REPLAY on leave the lexer's fast path.
enum { KEEP_NONE, KEEP_ARMED, KEEP_REPLAY, KEEP_RECORD };
enum { LINE_TOKENS = 500, POS_LIMIT = 512, T_LOCALNAME = 0x1000 };

// The arena is mapped and grows by moving its pages, never by copying
// them. Fresh pages touched one by one are much of a large file's cost: the
// first mapping, a record for every line loaded so far, has its pages made
// at once.
void grow_arena() {
  size_t first = lines_loaded();
  size_t cap = my().arenacap ? my().arenacap * 2 : first > (1 << 12) ? first : 1 << 12;
  void *m;
  if (my().arena) {
    m = mremap(my().arena, my().arenacap * sizeof(KeptRec), cap * sizeof(KeptRec), MREMAP_MAYMOVE);
  } else {
    size_t bytes = cap * sizeof(KeptRec);
    m = map_table(&bytes);
    if (!m) m = MAP_FAILED;
    cap = bytes / sizeof(KeptRec);
  }
  if (m == MAP_FAILED) {
    errout("no memory\n");
    exit(1);
  }
  my().arena = (KeptRec *)m;
  my().arenacap = cap;
}

void start_keeping() {
  if (my().arenacap - my().arenaused < LINE_TOKENS + 1) grow_arena();
  my().linehead = my().arenaused++;
  my().arena[my().linehead].head = {0, asmrun().pass.radix, nullptr};
  my().keepspoiled = false;
  my().keeperrors = my().lexerrors;
  my().keepmode = KEEP_RECORD;
}

inline void keep_token(const Token &t, const char *at) {
  if (my().arenaused - my().linehead > LINE_TOKENS) {
    my().keepspoiled = true;
    return;
  }
  // A token read again after being pushed back is kept once.
  if (my().arenaused - my().linehead > 1 && my().arena[my().arenaused - 1].tok.start == (uint16_t)(t.s - my().keepbase)) return;
  KeptToken &k = my().arena[my().arenaused++].tok;
  // A register stays one and a symbol never becomes one; a numeric local
  // label is marked, its symbol being the scope's.
  k.kind = (uint16_t)(t.kind == T_NAME && *t.s >= '0' && *t.s <= '9' ? T_LOCALNAME : t.kind);
  k.from = (uint16_t)(at - my().keepbase);
  k.start = (uint16_t)(t.s - my().keepbase);
  k.end = (uint16_t)(my().cur - my().keepbase);
  k.bits = t.sym ? (uint64_t)(uintptr_t)t.sym : (uint64_t)(uint32_t)t.val;
}

[[gnu::noinline, gnu::cold]] void fire(const Token &t, const char *at) {
  start_keeping();
  keep_token(t, at);
}

inline void arm_fires(const Token &t, const char *at) {
  if (my().keepmode == KEEP_ARMED) fire(t, at);
}

// The lexer proper.
[[gnu::noinline]] int lex_token(Token &t) {
  const char *at = my().cur;
  skip();
  t.sym = nullptr;
  t.val = 0;
  t.s = my().cur;
  t.len = 0;
  int c = (unsigned char)*my().cur;
  if (at_eos(my().cur)) {
    t.kind = T_EOS;
    return t.kind;
  }
  if (isnamestart(c)) {
    const char *p = my().cur + 1;
    while (isnamechar((unsigned char)*p)) p++;
    t.kind = T_NAME;
    t.len = (size_t)(p - my().cur);
    my().cur = p;
    t.sym = lookup_symbol(t.s, t.len);
    if (t.sym && (t.sym->kind & SK_REGISTER)) {
      t.kind = T_REG;
      t.val = t.sym->value;
    } else {
      arm_fires(t, at);
    }
    return t.kind;
  }
  if (isdigit(c)) {
    const char *p = my().cur;
    while (isdigit((unsigned char)*p)) p++;
    if (*p == '$') {   // numeric local label
      t.kind = T_NAME;
      t.len = (size_t)(p + 1 - my().cur);
      my().cur = p + 1;
      t.sym = lookup_symbol(t.s, t.len);
      arm_fires(t, at);
      return t.kind;
    }
    lex_number(t);
    return t.kind;
  }
  if (c == '$' && isxdigit((unsigned char)my().cur[1])) {
    prefixed_number(t, 16);
    return t.kind;
  }
  if (c == '@' && my().cur[1] >= '0' && my().cur[1] <= '7') {
    prefixed_number(t, 8);
    return t.kind;
  }
  if (c == '"' || c == '\'') {
    lex_string(t);
    return t.kind;
  }
  static const struct {
    char a, b;
    int kind;
  } pairs[] = {
      {'<', '<', T_SHL}, {'>', '>', T_SHR}, {'<', '=', T_LE}, {'>', '=', T_GE}, {'<', '>', T_NE},
      {'=', '=', T_EQ},  {'!', '=', T_NE},  {'&', '&', T_ANDAND}, {'|', '|', T_OROR},
  };
  for (const auto &pr : pairs)
    if (my().cur[0] == pr.a && my().cur[1] == pr.b) {
      t.kind = pr.kind;
      t.len = 2;
      my().cur += 2;
      return t.kind;
    }
  t.kind = c == '=' ? T_EQ : c;
  t.len = 1;
  my().cur++;
  if (c == '*') arm_fires(t, at);
  return t.kind;
}

inline bool covers(const KeptToken &k, size_t pos) { return k.from <= pos && pos <= k.start; }

// The kept token read from where the lexer is, or false to read it.
inline bool replay_token(Token &t) {
  size_t pos = (size_t)(my().cur - my().keepbase);
  if (my().litdepth || asmrun().lex_define_mode || pos >= POS_LIMIT) return false;
  KeptToken *k;
  if (my().replayi < my().replayn && covers(my().replay[my().replayi].tok, pos)) {
    k = &my().replay[my().replayi++].tok;
  } else {
    unsigned i = 0;
    while (i < my().replayn && !covers(my().replay[i].tok, pos)) i++;
    if (i == my().replayn) return false;
    k = &my().replay[i].tok;
    my().replayi = i + 1;
  }
  t.s = my().keepbase + k->start;
  t.len = (size_t)(k->end - k->start);
  my().cur = my().keepbase + k->end;
  switch (k->kind) {
    case T_NAME:
      if (!k->sym) k->sym = lookup_symbol(t.s, t.len);
      t.kind = T_NAME;
      t.sym = k->sym;
      t.val = 0;
      break;
    case T_LOCALNAME:
      t.kind = T_NAME;
      t.sym = lookup_symbol(t.s, t.len);
      t.val = 0;
      break;
    case T_REG:
      t.kind = T_REG;
      t.sym = k->sym;
      t.val = k->sym->value;
      break;
    default:
      t.kind = k->kind;
      if (t.kind == T_STR) t.len--;   // the closing quote
      t.val = k->val;
      t.sym = nullptr;
  }
  return true;
}

[[gnu::noinline]] int kept_token(Token &t) {
  if (my().keepmode == KEEP_REPLAY && replay_token(t)) return t.kind;
  const char *at = my().cur;
  int kind = lex_token(t);
  if (my().keepmode == KEEP_RECORD) keep_token(t, at);
  return kind;
}

}  // namespace

void lex_start(const char *text) {
  my().cur = text;
  my().lineend = text + strlen(text);
  my().litdepth = 0;
  my().nback = 0;
  my().keepmode = KEEP_NONE;
}

int next_token(Token &t) {
  if (my().nback > 0) {
    t = my().back[--my().nback];
    return t.kind;
  }
  if (my().keepmode >= KEEP_REPLAY) return kept_token(t);
  return lex_token(t);
}

void lex_record(const char *line, bool insn) {
  my().keepbase = line;
  if (insn) my().keepmode = KEEP_ARMED;
  else start_keeping();
}

Symbol *lex_label(const LineMemo &m) { return my().arena[m.word].head.label; }

void lex_keep_label(LineMemo &m, Symbol *s) {
  if (my().arenacap - my().arenaused < LINE_TOKENS + 1) grow_arena();
  if (my().arenaused > UINT32_MAX) return;
  my().arena[my().arenaused].head = {0, 0, s};
  m.word = (uint32_t)my().arenaused++;
  m.flags |= LM_LABELSYM;
}

void lex_keep(LineMemo &m) {
  if (my().keepmode != KEEP_RECORD) return;
  my().keepmode = KEEP_NONE;
  size_t n = my().arenaused - my().linehead - 1;
  // Out of the line (a lit text) the positions mean nothing; an error of
  // the lexer comes again in every pass; an instruction of registers and
  // numbers replays its word instead.
  if (n == 0 || my().keepspoiled || my().keeperrors != my().lexerrors || (m.flags & LM_INSN) || my().linehead > UINT32_MAX) {
    my().arenaused = my().linehead;
    return;
  }
  my().arena[my().linehead].head.count = (uint32_t)n;
  m.word = (uint32_t)my().linehead;
  m.flags |= LM_TOKENS;
}

void lex_replay(const char *line, const LineMemo &m) {
  KeptRec &h = my().arena[m.word];
  if (h.head.radix != asmrun().pass.radix) return;
  my().keepbase = line;
  my().replay = &h + 1;
  my().replayn = h.head.count;
  my().replayi = 0;
  my().keepmode = KEEP_REPLAY;
}

void lex_forget() {
  if (my().arena) munmap(my().arena, my().arenacap * sizeof(KeptRec));
  my().arena = nullptr;
  my().arenaused = my().arenacap = 0;
  my().keepmode = KEEP_NONE;
}

void push_back(const Token &t) {
  if (my().nback >= MAX_BACK) {
    report_error("too many back tokens");
    return;
  }
  my().back[my().nback++] = t;
}

// Reads "%" binary digits right after a "%" token taken as a term.
bool lex_binary(Token &t) {
  my().cur = t.s;
  return prefixed_number(t, 2);
}

const char *lex_pos() {
  if (my().nback > 0) {
    my().cur = my().back[my().nback - 1].s;
    my().nback = 0;
  }
  return my().cur;
}

const char *lex_plain_text() {
  if (my().nback > 0 || my().litdepth > 0 || asmrun().lex_define_mode || my().keepmode >= KEEP_REPLAY) return nullptr;
  return my().cur;
}

void lex_set(const char *p) {
  my().cur = p;
  my().nback = 0;
}

void lex_skipblanks() {
  lex_pos();
  skip();
}

void lex_skiprest() {
  my().nback = 0;
  my().litdepth = 0;
  my().cur = my().lineend;
}

bool lex_at_end() {
  if (my().nback > 0) return my().back[my().nback - 1].kind == T_EOS;
  skip();
  return at_eos(my().cur);
}

bool push_literal(const char *text) {
  if (my().litdepth >= MAX_LITERALS) {
    report_error("too many embedded literals");
    return false;
  }
  my().litstack[my().litdepth++] = my().cur;
  my().cur = text;
  if (my().keepmode == KEEP_ARMED) start_keeping();
  my().keepspoiled = true;   // kept positions are the line's only
  return true;
}

bool string_operand(Token &t) {
  if (next_token(t) == T_STR) return true;
  push_back(t);
  report_error("missing string");
  asmrun().stmt.skiprest = true;
  return false;
}

std::string escaped_bytes(const char *s, size_t len) {
  std::string out;
  out.reserve(len);
  for (size_t i = 0; i < len; i++) {
    if (s[i] == '\\' && i + 3 < len && s[i + 1] == 'x' && isxdigit((unsigned char)s[i + 2]) &&
        isxdigit((unsigned char)s[i + 3])) {
      out += (char)(digitvalue((unsigned char)s[i + 2]) << 4 | digitvalue((unsigned char)s[i + 3]));
      i += 3;
    } else {
      out += s[i];
    }
  }
  return out;
}

void on_off_operand(bool &sw) {
  Token t;
  if (next_token(t) == T_NAME && t.len == 2 && strncasecmp(t.s, "on", 2) == 0) {
    sw = true;
  } else if (t.kind == T_NAME && t.len == 3 && strncasecmp(t.s, "off", 3) == 0) {
    sw = false;
  } else {
    push_back(t);
    report_error("syntax error");
  }
}
