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

inline bool isblank_(int c) { return c == ' ' || c == '\t'; }
inline int lower(int c) { return c >= 'A' && c <= 'Z' ? c + 32 : c; }

[[gnu::noinline]] void skip_literal_ends(LexerState &lx) {
  for (;;) {
    while (isblank_((unsigned char)*lx.cur)) lx.cur++;
    if (*lx.cur != 0 || lx.litdepth == 0) return;
    lx.cur = lx.litstack[--lx.litdepth];
  }
}

// Skips blanks; at the end of a lit text, returns to where it was used.
// Inline: nearly every token and statement end comes here.
inline void skip(LexerState &lx) {
  while (isblank_((unsigned char)*lx.cur)) lx.cur++;
  if (*lx.cur == 0 && lx.litdepth > 0) skip_literal_ends(lx);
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

void lex_error(LexerState &lx, const char *msg) {
  lx.lexerrors++;
  report_error(msg);
}

// In a `#define` line the C suffixes of numbers are skipped.
void skip_c_suffix(AsmRun &run) {
  LexerState &lx = run.lexer;
  if (run.lex_define_mode)
    while (*lx.cur == 'l' || *lx.cur == 'L' || *lx.cur == 'u' || *lx.cur == 'U') lx.cur++;
}

void lex_number(AsmRun &run, Token &t) {
  LexerState &lx = run.lexer;
  const char *start = lx.cur;
  t.kind = T_NUM;
  t.s = start;
  t.val = 0;
  if (lx.cur[0] == '0' && (lx.cur[1] == 'x' || lx.cur[1] == 'X')) {
    const char *p = lx.cur + 2;
    while (isxdigit((unsigned char)*p)) p++;
    if (p == lx.cur + 2) lex_error(lx, "bad constant");
    else scannum(lx.cur, &t.val, 16);
    lx.cur = p;
    skip_c_suffix(run);
    t.len = (size_t)(lx.cur - start);
    return;
  }
  const char *p = lx.cur;
  while (isdigit((unsigned char)*p) || (lower((unsigned char)*p) >= 'a' && lower((unsigned char)*p) <= 'q')) p++;
  const char *end = p;
  if (run.lex_define_mode)
    while (end - start > 1 && (end[-1] == 'l' || end[-1] == 'L')) end--;
  int radix = run.pass.radix ? run.pass.radix : 10;
  const char *digitsend = end;
  if (end - start > 1 && isradixsuffix((unsigned char)end[-1], &radix)) digitsend = end - 1;
  bool ok = digitsend > start;
  for (const char *q = start; q < digitsend && ok; q++)
    if (digitvalue((unsigned char)*q) >= radix) ok = false;
  if (!ok) lex_error(lx, "bad constant");
  else scannum(start, &t.val, radix);
  lx.cur = end;
  skip_c_suffix(run);
  t.len = (size_t)(lx.cur - start);
}

// "$" hexadecimal, "@" octal or "%" binary digits after the prefix.
bool prefixed_number(LexerState &lx, Token &t, int radix) {
  const char *p = lx.cur + 1;
  const char *q = p;
  while (*q && digitvalue((unsigned char)*q) < radix) q++;
  t.kind = T_NUM;
  t.s = lx.cur;
  t.val = 0;
  if (q == p) {
    lex_error(lx, "bad constant");
  } else {
    scannum(p, &t.val, radix);
  }
  lx.cur = q;
  t.len = (size_t)(lx.cur - t.s);
  return true;
}

void lex_string(LexerState &lx, Token &t) {
  char quote = *lx.cur;
  const char *p = lx.cur + 1;
  const char *close = p;
  while (*close && *close != quote && *close != '\n' && *close != '\r') close++;
  t.kind = T_STR;
  t.s = p;
  t.len = (size_t)(close - p);
  t.val = 0;
  if (*close != quote) {
    lex_error(lx, "bad string constant");
    lx.cur = close;
  } else {
    lx.cur = close + 1;
  }
  if (t.len > MAX_STRING) {
    lex_error(lx, "string constant too long");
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
void grow_arena(LexerState &lx) {
  size_t first = lines_loaded();
  size_t cap = lx.arenacap ? lx.arenacap * 2 : first > (1 << 12) ? first : 1 << 12;
  void *m;
  if (lx.arena) {
    m = mremap(lx.arena, lx.arenacap * sizeof(KeptRec), cap * sizeof(KeptRec), MREMAP_MAYMOVE);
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
  lx.arena = (KeptRec *)m;
  lx.arenacap = cap;
}

void start_keeping(AsmRun &run) {
  LexerState &lx = run.lexer;
  if (lx.arenacap - lx.arenaused < LINE_TOKENS + 1) grow_arena(lx);
  lx.linehead = lx.arenaused++;
  lx.arena[lx.linehead].head = {0, run.pass.radix, nullptr};
  lx.keepspoiled = false;
  lx.keeperrors = lx.lexerrors;
  lx.keepmode = KEEP_RECORD;
}

inline void keep_token(LexerState &lx, const Token &t, const char *at) {
  if (lx.arenaused - lx.linehead > LINE_TOKENS) {
    lx.keepspoiled = true;
    return;
  }
  // A token read again after being pushed back is kept once.
  if (lx.arenaused - lx.linehead > 1 && lx.arena[lx.arenaused - 1].tok.start == (uint16_t)(t.s - lx.keepbase)) return;
  KeptToken &k = lx.arena[lx.arenaused++].tok;
  // A register stays one and a symbol never becomes one; a numeric local
  // label is marked, its symbol being the scope's.
  k.kind = (uint16_t)(t.kind == T_NAME && *t.s >= '0' && *t.s <= '9' ? T_LOCALNAME : t.kind);
  k.from = (uint16_t)(at - lx.keepbase);
  k.start = (uint16_t)(t.s - lx.keepbase);
  k.end = (uint16_t)(lx.cur - lx.keepbase);
  k.bits = t.sym ? (uint64_t)(uintptr_t)t.sym : (uint64_t)(uint32_t)t.val;
}

[[gnu::noinline, gnu::cold]] void fire(AsmRun &run, const Token &t, const char *at) {
  start_keeping(run);
  keep_token(run.lexer, t, at);
}

inline void arm_fires(AsmRun &run, const Token &t, const char *at) {
  if (run.lexer.keepmode == KEEP_ARMED) fire(run, t, at);
}

// The lexer proper.
[[gnu::noinline]] int lex_token(AsmRun &run, Token &t) {
  LexerState &lx = run.lexer;
  const char *at = lx.cur;
  skip(lx);
  t.sym = nullptr;
  t.val = 0;
  t.s = lx.cur;
  t.len = 0;
  int c = (unsigned char)*lx.cur;
  if (at_eos(lx.cur)) {
    t.kind = T_EOS;
    return t.kind;
  }
  if (isnamestart(c)) {
    const char *p = lx.cur + 1;
    while (isnamechar((unsigned char)*p)) p++;
    t.kind = T_NAME;
    t.len = (size_t)(p - lx.cur);
    lx.cur = p;
    t.sym = lookup_symbol(t.s, t.len);
    if (t.sym && (t.sym->kind & SK_REGISTER)) {
      t.kind = T_REG;
      t.val = t.sym->value;
    } else {
      arm_fires(run, t, at);
    }
    return t.kind;
  }
  if (isdigit(c)) {
    const char *p = lx.cur;
    while (isdigit((unsigned char)*p)) p++;
    if (*p == '$') {   // numeric local label
      t.kind = T_NAME;
      t.len = (size_t)(p + 1 - lx.cur);
      lx.cur = p + 1;
      t.sym = lookup_symbol(t.s, t.len);
      arm_fires(run, t, at);
      return t.kind;
    }
    lex_number(run, t);
    return t.kind;
  }
  if (c == '$' && isxdigit((unsigned char)lx.cur[1])) {
    prefixed_number(lx, t, 16);
    return t.kind;
  }
  if (c == '@' && lx.cur[1] >= '0' && lx.cur[1] <= '7') {
    prefixed_number(lx, t, 8);
    return t.kind;
  }
  if (c == '"' || c == '\'') {
    lex_string(lx, t);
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
    if (lx.cur[0] == pr.a && lx.cur[1] == pr.b) {
      t.kind = pr.kind;
      t.len = 2;
      lx.cur += 2;
      return t.kind;
    }
  t.kind = c == '=' ? T_EQ : c;
  t.len = 1;
  lx.cur++;
  if (c == '*') arm_fires(run, t, at);
  return t.kind;
}

inline bool covers(const KeptToken &k, size_t pos) { return k.from <= pos && pos <= k.start; }

// The kept token read from where the lexer is, or false to read it.
inline bool replay_token(AsmRun &run, Token &t) {
  LexerState &lx = run.lexer;
  size_t pos = (size_t)(lx.cur - lx.keepbase);
  if (lx.litdepth || run.lex_define_mode || pos >= POS_LIMIT) return false;
  KeptToken *k;
  if (lx.replayi < lx.replayn && covers(lx.replay[lx.replayi].tok, pos)) {
    k = &lx.replay[lx.replayi++].tok;
  } else {
    unsigned i = 0;
    while (i < lx.replayn && !covers(lx.replay[i].tok, pos)) i++;
    if (i == lx.replayn) return false;
    k = &lx.replay[i].tok;
    lx.replayi = i + 1;
  }
  t.s = lx.keepbase + k->start;
  t.len = (size_t)(k->end - k->start);
  lx.cur = lx.keepbase + k->end;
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

[[gnu::noinline]] int kept_token(AsmRun &run, Token &t) {
  LexerState &lx = run.lexer;
  if (lx.keepmode == KEEP_REPLAY && replay_token(run, t)) return t.kind;
  const char *at = lx.cur;
  int kind = lex_token(run, t);
  if (lx.keepmode == KEEP_RECORD) keep_token(lx, t, at);
  return kind;
}

}  // namespace

void lex_start(AsmRun &run, const char *text) {
  LexerState &lx = run.lexer;
  lx.cur = text;
  lx.lineend = text + strlen(text);
  lx.litdepth = 0;
  lx.nback = 0;
  lx.keepmode = KEEP_NONE;
}

int next_token(AsmRun &run, Token &t) {
  LexerState &lx = run.lexer;
  if (lx.nback > 0) {
    t = lx.back[--lx.nback];
    return t.kind;
  }
  if (lx.keepmode >= KEEP_REPLAY) return kept_token(run, t);
  return lex_token(run, t);
}

void lex_record(AsmRun &run, const char *line, bool insn) {
  LexerState &lx = run.lexer;
  lx.keepbase = line;
  if (insn) lx.keepmode = KEEP_ARMED;
  else start_keeping(run);
}

Symbol *lex_label(AsmRun &run, const LineMemo &m) { return run.lexer.arena[m.word].head.label; }

void lex_keep_label(AsmRun &run, LineMemo &m, Symbol *s) {
  LexerState &lx = run.lexer;
  if (lx.arenacap - lx.arenaused < LINE_TOKENS + 1) grow_arena(lx);
  if (lx.arenaused > UINT32_MAX) return;
  lx.arena[lx.arenaused].head = {0, 0, s};
  m.word = (uint32_t)lx.arenaused++;
  m.flags |= LM_LABELSYM;
}

void lex_keep(AsmRun &run, LineMemo &m) {
  LexerState &lx = run.lexer;
  if (lx.keepmode != KEEP_RECORD) return;
  lx.keepmode = KEEP_NONE;
  size_t n = lx.arenaused - lx.linehead - 1;
  // Out of the line (a lit text) the positions mean nothing; an error of
  // the lexer comes again in every pass; an instruction of registers and
  // numbers replays its word instead.
  if (n == 0 || lx.keepspoiled || lx.keeperrors != lx.lexerrors || (m.flags & LM_INSN) || lx.linehead > UINT32_MAX) {
    lx.arenaused = lx.linehead;
    return;
  }
  lx.arena[lx.linehead].head.count = (uint32_t)n;
  m.word = (uint32_t)lx.linehead;
  m.flags |= LM_TOKENS;
}

void lex_replay(AsmRun &run, const char *line, const LineMemo &m) {
  LexerState &lx = run.lexer;
  KeptRec &h = lx.arena[m.word];
  if (h.head.radix != run.pass.radix) return;
  lx.keepbase = line;
  lx.replay = &h + 1;
  lx.replayn = h.head.count;
  lx.replayi = 0;
  lx.keepmode = KEEP_REPLAY;
}

void lex_forget(AsmRun &run) {
  LexerState &lx = run.lexer;
  if (lx.arena) munmap(lx.arena, lx.arenacap * sizeof(KeptRec));
  lx.arena = nullptr;
  lx.arenaused = lx.arenacap = 0;
  lx.keepmode = KEEP_NONE;
}

void push_back(AsmRun &run, const Token &t) {
  LexerState &lx = run.lexer;
  if (lx.nback >= MAX_BACK) {
    report_error("too many back tokens");
    return;
  }
  lx.back[lx.nback++] = t;
}

// Reads "%" binary digits right after a "%" token taken as a term.
bool lex_binary(AsmRun &run, Token &t) {
  LexerState &lx = run.lexer;
  lx.cur = t.s;
  return prefixed_number(lx, t, 2);
}

const char *lex_pos(AsmRun &run) {
  LexerState &lx = run.lexer;
  if (lx.nback > 0) {
    lx.cur = lx.back[lx.nback - 1].s;
    lx.nback = 0;
  }
  return lx.cur;
}

const char *lex_plain_text(AsmRun &run) {
  LexerState &lx = run.lexer;
  if (lx.nback > 0 || lx.litdepth > 0 || run.lex_define_mode || lx.keepmode >= KEEP_REPLAY) return nullptr;
  return lx.cur;
}

void lex_set(AsmRun &run, const char *p) {
  LexerState &lx = run.lexer;
  lx.cur = p;
  lx.nback = 0;
}

void lex_skipblanks(AsmRun &run) {
  lex_pos(run);
  skip(run.lexer);
}

void lex_skiprest(AsmRun &run) {
  LexerState &lx = run.lexer;
  lx.nback = 0;
  lx.litdepth = 0;
  lx.cur = lx.lineend;
}

bool lex_at_end(AsmRun &run) {
  LexerState &lx = run.lexer;
  if (lx.nback > 0) return lx.back[lx.nback - 1].kind == T_EOS;
  skip(lx);
  return at_eos(lx.cur);
}

bool push_literal(AsmRun &run, const char *text) {
  LexerState &lx = run.lexer;
  if (lx.litdepth >= MAX_LITERALS) {
    report_error("too many embedded literals");
    return false;
  }
  lx.litstack[lx.litdepth++] = lx.cur;
  lx.cur = text;
  if (lx.keepmode == KEEP_ARMED) start_keeping(run);
  lx.keepspoiled = true;   // kept positions are the line's only
  return true;
}

bool string_operand(AsmRun &run, Token &t) {
  if (next_token(run, t) == T_STR) return true;
  push_back(run, t);
  report_error("missing string");
  run.stmt.skiprest = true;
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

void on_off_operand(AsmRun &run, bool &sw) {
  Token t;
  if (next_token(run, t) == T_NAME && t.len == 2 && strncasecmp(t.s, "on", 2) == 0) {
    sw = true;
  } else if (t.kind == T_NAME && t.len == 3 && strncasecmp(t.s, "off", 3) == 0) {
    sw = false;
  } else {
    push_back(run, t);
    report_error("syntax error");
  }
}
