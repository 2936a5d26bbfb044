// The lexer: tokens straight out of the line buffer (or a lit text), no
// copies; at most five tokens pushed back and five lit texts nested.
#include <cctype>
#include <cstring>
#include <strings.h>

#include "asm.h"

bool lex_define_mode;

namespace {

enum { MAX_BACK = 5, MAX_LITERALS = 5, MAX_STRING = 256 };

const char *cur;                        // next character
const char *lineend;                    // end of the statement's text
const char *litstack[MAX_LITERALS];     // where each nested lit text returns to
int litdepth;
Token back[MAX_BACK];
int nback;

inline bool isblank_(int c) { return c == ' ' || c == '\t'; }
inline int lower(int c) { return c >= 'A' && c <= 'Z' ? c + 32 : c; }

// Skips blanks; at the end of a lit text, returns to where it was used.
void skip() {
  for (;;) {
    while (isblank_((unsigned char)*cur)) cur++;
    if (*cur == 0 && litdepth > 0) {
      cur = litstack[--litdepth];
      continue;
    }
    return;
  }
}

bool at_eos(const char *p) {
  return *p == 0 || *p == ';' || (p[0] == '/' && p[1] == '/') || *p == '\n' || *p == '\r';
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

// In a `#define` line the C suffixes of numbers are skipped.
void skip_c_suffix() {
  if (lex_define_mode)
    while (*cur == 'l' || *cur == 'L' || *cur == 'u' || *cur == 'U') cur++;
}

void lex_number(Token &t) {
  const char *start = cur;
  t.kind = T_NUM;
  t.s = start;
  t.val = 0;
  if (cur[0] == '0' && (cur[1] == 'x' || cur[1] == 'X')) {
    const char *p = cur + 2;
    while (isxdigit((unsigned char)*p)) p++;
    if (p == cur + 2) report_error("bad constant");
    else scannum(cur, &t.val, 16);
    cur = p;
    skip_c_suffix();
    t.len = (size_t)(cur - start);
    return;
  }
  const char *p = cur;
  while (isdigit((unsigned char)*p) || (lower((unsigned char)*p) >= 'a' && lower((unsigned char)*p) <= 'q')) p++;
  const char *end = p;
  if (lex_define_mode)
    while (end - start > 1 && (end[-1] == 'l' || end[-1] == 'L')) end--;
  int radix = asmpass.radix ? asmpass.radix : 10;
  const char *digitsend = end;
  if (end - start > 1 && isradixsuffix((unsigned char)end[-1], &radix)) digitsend = end - 1;
  bool ok = digitsend > start;
  for (const char *q = start; q < digitsend && ok; q++)
    if (digitvalue((unsigned char)*q) >= radix) ok = false;
  if (!ok) report_error("bad constant");
  else scannum(start, &t.val, radix);
  cur = end;
  skip_c_suffix();
  t.len = (size_t)(cur - start);
}

// "$" hexadecimal, "@" octal or "%" binary digits after the prefix.
bool prefixed_number(Token &t, int radix) {
  const char *p = cur + 1;
  const char *q = p;
  while (*q && digitvalue((unsigned char)*q) < radix) q++;
  t.kind = T_NUM;
  t.s = cur;
  t.val = 0;
  if (q == p) {
    report_error("bad constant");
  } else {
    scannum(p, &t.val, radix);
  }
  cur = q;
  t.len = (size_t)(cur - t.s);
  return true;
}

void lex_string(Token &t) {
  char quote = *cur;
  const char *p = cur + 1;
  const char *close = p;
  while (*close && *close != quote && *close != '\n' && *close != '\r') close++;
  t.kind = T_STR;
  t.s = p;
  t.len = (size_t)(close - p);
  t.val = 0;
  if (*close != quote) {
    report_error("bad string constant");
    cur = close;
  } else {
    cur = close + 1;
  }
  if (t.len > MAX_STRING) {
    report_error("string constant too long");
    t.len = MAX_STRING;
  }
}

}  // namespace

void lex_start(const char *text) {
  cur = text;
  lineend = text + strlen(text);
  litdepth = 0;
  nback = 0;
}

int next_token(Token &t) {
  if (nback > 0) {
    t = back[--nback];
    return t.kind;
  }
  skip();
  t.sym = nullptr;
  t.val = 0;
  t.s = cur;
  t.len = 0;
  int c = (unsigned char)*cur;
  if (at_eos(cur)) {
    t.kind = T_EOS;
    return t.kind;
  }
  if (isnamestart(c)) {
    const char *p = cur + 1;
    while (isnamechar((unsigned char)*p)) p++;
    t.kind = T_NAME;
    t.len = (size_t)(p - cur);
    cur = p;
    t.sym = lookup_symbol(t.s, t.len);
    if (t.sym && (t.sym->kind & SK_REGISTER)) {
      t.kind = T_REG;
      t.val = t.sym->value;
    }
    return t.kind;
  }
  if (isdigit(c)) {
    const char *p = cur;
    while (isdigit((unsigned char)*p)) p++;
    if (*p == '$') {   // numeric local label
      t.kind = T_NAME;
      t.len = (size_t)(p + 1 - cur);
      cur = p + 1;
      t.sym = lookup_symbol(t.s, t.len);
      return t.kind;
    }
    lex_number(t);
    return t.kind;
  }
  if (c == '$' && isxdigit((unsigned char)cur[1])) {
    prefixed_number(t, 16);
    return t.kind;
  }
  if (c == '@' && cur[1] >= '0' && cur[1] <= '7') {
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
    if (cur[0] == pr.a && cur[1] == pr.b) {
      t.kind = pr.kind;
      t.len = 2;
      cur += 2;
      return t.kind;
    }
  t.kind = c == '=' ? T_EQ : c;
  t.len = 1;
  cur++;
  return t.kind;
}

void push_back(const Token &t) {
  if (nback >= MAX_BACK) {
    report_error("too many back tokens");
    return;
  }
  back[nback++] = t;
}

// Reads "%" binary digits right after a "%" token taken as a term.
bool lex_binary(Token &t) {
  cur = t.s;
  return prefixed_number(t, 2);
}

const char *lex_pos() {
  if (nback > 0) {
    cur = back[nback - 1].s;
    nback = 0;
  }
  return cur;
}

void lex_set(const char *p) {
  cur = p;
  nback = 0;
}

void lex_skipblanks() {
  lex_pos();
  skip();
}

void lex_skiprest() {
  nback = 0;
  litdepth = 0;
  cur = lineend;
}

bool lex_at_end() {
  if (nback > 0) return back[nback - 1].kind == T_EOS;
  skip();
  return at_eos(cur);
}

bool push_literal(const char *text) {
  if (litdepth >= MAX_LITERALS) {
    report_error("too many embedded literals");
    return false;
  }
  litstack[litdepth++] = cur;
  cur = text;
  return true;
}

bool string_operand(Token &t) {
  if (next_token(t) == T_STR) return true;
  push_back(t);
  report_error("missing string");
  stmt_skiprest = true;
  return false;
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
