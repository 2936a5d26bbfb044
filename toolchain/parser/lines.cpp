// Logical lines (trigraphs, splices) and their preprocessing tokens.
#include <cstring>

#include "parser.h"
#include "parserun.h"
// Temporary texts live in chunks that are kept and reused line after line.
struct TempChunk {
  TempChunk *next;
  // size counts the text bytes that follow the header directly, and used those taken from their
  // front, so the next text goes at header end + used.
  size_t size, used;
};
enum { TOKENSPERBLOCK = 256 };

// This module's part of the run's state.
struct TokensState {
  // One logical line at a time; lines of a macro invocation that spans lines
  // are appended behind it so that every token text stays valid.
  char linebuf[LINEBUF];
  // Released tokens, reused before new ones are made.
  PpToken *freelist;
  // Blocks of tokens handed out so far, chained through their first word.
  void *tokenblocks;
  TempChunk *temps;
};
// The parentheses zero the whole structure: both lists and the chunk chain must begin as null,
// which stands for empty. The unnamed parameter only selects the overload.
TokensState *make_part(TokensState *) { return new TokensState(); }
void drop_part(TokensState *s) {
  while (s->tokenblocks) s->tokenblocks = freeblock(s->tokenblocks, *(void **)s->tokenblocks);
  while (s->temps) s->temps = (TempChunk *)freeblock(s->temps, s->temps->next);
  delete s;
}
static TokensState &my() { return *parserun().tokens; }

// Character classes for the scanner.
enum : uint8_t { C_DIGIT = 1, C_ALPHA = 2, C_HEX = 4, C_BLANK = 8 };
// The NUL byte has no class, so every scanning loop built on this table stops at the terminator.
// Bytes from 0x80 up have none either and end up as T_OTHER.
static const struct CharClass {
  uint8_t c[256];
  constexpr CharClass() : c() {
    for (int i = '0'; i <= '9'; i++) c[i] = C_DIGIT | C_HEX;
    for (int i = 'a'; i <= 'z'; i++) c[i] = C_ALPHA;
    for (int i = 'A'; i <= 'Z'; i++) c[i] = C_ALPHA;
    // Adds to the class set above with |=, so the letters a to f are both word characters and hex
    // digits; this must run after the plain assignments.
    for (int i = 'a'; i <= 'f'; i++) c[i] |= C_HEX;
    for (int i = 'A'; i <= 'F'; i++) c[i] |= C_HEX;
    c['_'] = C_ALPHA;
    c[' '] = c['\t'] = c['\n'] = c['\v'] = c['\f'] = c['\r'] = C_BLANK;
  }
} cc;

// The cast matters where char is signed: a byte such as 0xE9 would otherwise index before the
// table.
static inline bool isdig(char c) { return cc.c[(uint8_t)c] & C_DIGIT; }
static inline bool isword(char c) { return cc.c[(uint8_t)c] & (C_DIGIT | C_ALPHA); }
static inline bool ishex(char c) { return cc.c[(uint8_t)c] & C_HEX; }
static inline bool isspacechar(char c) { return cc.c[(uint8_t)c] & C_BLANK; }

// ---------------------------------------------------------------- tokens

PpToken *newtoken(void) {
  // The token handed out still holds old contents, and its next still points into the free list,
  // so the caller must set the fields before linking it.
  if (!my().freelist) {
    // The first word of a block is its chain link; the tokens start behind it. Tokens are never
    // released singly, only with their block in drop_part.
    char *block = (char *)newblock(sizeof(void *) + TOKENSPERBLOCK * sizeof(PpToken), my().tokenblocks);
    my().tokenblocks = block;
    PpToken *t = (PpToken *)(block + sizeof(void *));
    for (int i = 0; i < TOKENSPERBLOCK; i++) {
      t[i].next = my().freelist;
      my().freelist = &t[i];
    }
  }
  PpToken *t = my().freelist;
  my().freelist = t->next;
  return t;
}

void freetokens(PpToken *list) {
  if (!list) return;
  // The list is spliced in whole, so its last token has to be found first. Freeing a token twice
  // would make the free list circular.
  PpToken *last = list;
  while (last->next) last = last->next;
  last->next = my().freelist;
  my().freelist = list;
}

const char *tempcopy(const char *text, size_t length) {
  // First chunk with room for the text and its terminator. The copy stays valid until freetemps,
  // which readlogical runs whenever it starts a new line without append.
  TempChunk *c = my().temps;
  while (c && c->size - c->used < length + 1) c = c->next;
  if (!c) {
    // A longer text gets a chunk of exactly its size: length 4096 needs 4097 bytes, while length
    // 10 opens a chunk of 4096 for later texts to share.
    size_t size = length + 1 > 4096 ? length + 1 : 4096;
    c = (TempChunk *)newblock(sizeof(TempChunk) + size, my().temps);
    c->size = size;
    my().temps = c;
  }
  char *to = (char *)(c + 1) + c->used;
  memcpy(to, text, length);
  to[length] = 0;
  c->used += length + 1;
  return to;
}

void freetemps(void) {
  // Only the fill counts go back to 0; the chunks stay allocated, and texts copied earlier will be
  // overwritten.
  for (TempChunk *c = my().temps; c; c = c->next) c->used = 0;
}

// ---------------------------------------------------------------- logical lines

// Replaces the trigraphs of [from, end) in place; returns the new end.
static char *trigraphs(char *from, char *end) {
  // The two strings pair up by position: '/' is at index 1 in keys, and index 1 of repl is the
  // backslash.
  static const char keys[] = "(/)'<!>-=";
  static const char repl[] = "[\\]^{|}~#";
  char *q = (char *)memchr(from, '?', (size_t)(end - from));
  if (!q) return end;
  char *to = q;
  for (char *p = q; p < end;) {
    const char *k;
    if (p[0] == '?' && p + 2 < end && p[1] == '?' && p[2] && (k = strchr(keys, p[2]))) {
      *to++ = repl[k - keys];
      p += 3;
    } else {
      *to++ = *p++;
    }
  }
  *to = 0;
  return to;
}

char *readlogical(int append) {
  char *start;
  if (!append) {
    freetemps();
    start = my().linebuf;
  } else {
    // Appending starts on the previous line's terminating zero, so both lines become one
    // continuous string and earlier token pointers are undisturbed.
    start = parserun().lines.end ? parserun().lines.end : my().linebuf;
    if (LINEBUF - (start - my().linebuf) - 1 <= 0) return nullptr;
  }
  // One byte is held back for the terminating zero.
  int room = (int)(LINEBUF - (start - my().linebuf) - 1);
  parserun().lines.nsplices = 0;
  if (parserun().lines.endofinput) return nullptr;
  // The rest of a line too long for the buffer was reported with its start.
  bool rest = inmidline();
  char *p = start;
  for (;;) {
    char *e = readline(p, (size_t)room);
    if (!e) {
      parserun().lines.endofinput = 1;
      if (p == start) return nullptr;
      // The input ended behind a splice: the line still ends with a line end.
      *p++ = '\n';
      *p = 0;
      room--;
      break;
    }
    // Records the offset where each physical line begins inside the logical one; the first is 0.
    // scanline turns these back into line numbers and columns.
    if (parserun().lines.nsplices < MAXSPLICES) parserun().lines.splices[parserun().lines.nsplices++] = (int)(p - start);
    if (e == p || e[-1] != '\n') {
      *e++ = '\n';
      *e = 0;
    }
    room -= (int)(e - p);
    char *t = trigraphs(p, e);
    room += (int)(e - t);
    e = t;
    if (e - start >= 2 && e[-2] == '\\') {
      // Drops the backslash and the line end, so the next physical line is read directly over
      // them.
      e -= 2;
      *e = 0;
      room += 2;
      p = e;
      continue;
    }
    p = e;
    break;
  }
  if (!rest && room <= 0) report("line too long");
  else if (!rest && p - start - 1 > LONGLINE) report("logical line too long");
  // scanline compares its text with start to see whether the recorded splices apply; end is where
  // an appended line will go.
  parserun().lines.start = start;
  parserun().lines.end = p;
  return start;
}

// ---------------------------------------------------------------- tokens of a line

// Passes a character or string constant from its opening quote.
static const char *quoted(const char *p) {
  char quote = *p++;
  for (;;) {
    char c = *p;
    if (c == quote) return p + 1;
    // An unclosed constant stops before the line end without consuming it, so the caller's scan
    // still finds the end of the line.
    if (c == '\n' || c == 0) {
      if (!parserun().asmstate && groupactive()) report("unbalanced %c", 0, (int)(unsigned char)quote);
      return p;
    }
    if (c != '\\') {
      p++;
      continue;
    }
    char n = p[1];
    if (n >= '0' && n <= '7') {
      p += 2;
      // Up to two more digits, three in all: in "\1234" the 4 is an ordinary character.
      for (int i = 0; i < 2 && *p >= '0' && *p <= '7'; i++) p++;
    } else if ((n == 'x' || n == 'X') && ishex(p[2])) {
      p += 3;
      while (ishex(*p)) p++;
    } else if (n && strchr("\"'?\\abfnrtv", n)) {
      p += 2;
    } else {
      // Passes the backslash alone, so the next character is examined by the loop again; a line
      // end or zero behind it still stops the scan.
      p++;
    }
  }
}

// A punctuator by the longest match; sets its code and returns its end.
static const char *punctuator(const char *p, uint16_t &code) {
  // The caller never passes the terminating zero, so p[1] is readable; p[2] is looked at only once
  // p[1] has matched a character.
  char c = p[0], n = p[1];
  switch (c) {
    case ',': code = T_COMMA; return p + 1;
    case ':': code = T_COLON; return p + 1;
    case ';': code = T_SEMI; return p + 1;
    case '@': code = T_AT; return p + 1;
    case '?': code = T_QUEST; return p + 1;
    case '(': code = T_LPAREN; return p + 1;
    case ')': code = T_RPAREN; return p + 1;
    case '[': code = T_LBRACK; return p + 1;
    case ']': code = T_RBRACK; return p + 1;
    case '{': code = T_LBRACE; return p + 1;
    case '}': code = T_RBRACE; return p + 1;
    case '~': code = T_COMPL; return p + 1;
    case '.':
      // Two dots alone are no token: ".." gives T_DOT twice.
      if (n == '.' && p[2] == '.') { code = T_ELLIPSIS; return p + 3; }
      code = T_DOT; return p + 1;
    case '-':
      if (n == '>') { code = T_ARROW; return p + 2; }
      if (n == '-') { code = T_DEC; return p + 2; }
      if (n == '=') { code = T_SUBASG; return p + 2; }
      code = T_MINUS; return p + 1;
    case '+':
      if (n == '+') { code = T_INC; return p + 2; }
      if (n == '=') { code = T_ADDASG; return p + 2; }
      code = T_PLUS; return p + 1;
    case '#':
      if (n == '#') { code = T_PASTE; return p + 2; }
      code = T_HASH; return p + 1;
    case '\\':
      if (n == '#') { code = T_BSHASH; return p + 2; }
      code = T_OTHER; return p + 1;
    case '!':
      if (n == '=') { code = T_NE; return p + 2; }
      code = T_NOT; return p + 1;
    case '/':
      if (n == '=') { code = T_DIVASG; return p + 2; }
      code = T_DIV; return p + 1;
    case '%':
      if (n == '=') { code = T_MODASG; return p + 2; }
      code = T_MOD; return p + 1;
    case '*':
      if (n == '=') { code = T_MULASG; return p + 2; }
      code = T_STAR; return p + 1;
    case '^':
      if (n == '=') { code = T_XORASG; return p + 2; }
      code = T_XOR; return p + 1;
    case '=':
      if (n == '=') { code = T_EQ; return p + 2; }
      code = T_ASSIGN; return p + 1;
    case '<':
      if (n == '<') {
        if (p[2] == '=') { code = T_SHLASG; return p + 3; }
        code = T_SHL; return p + 2;
      }
      if (n == '=') { code = T_LE; return p + 2; }
      code = T_LT; return p + 1;
    case '>':
      if (n == '>') {
        if (p[2] == '=') { code = T_SHRASG; return p + 3; }
        code = T_SHR; return p + 2;
      }
      if (n == '=') { code = T_GE; return p + 2; }
      code = T_GT; return p + 1;
    case '&':
      if (n == '&') { code = T_ANDAND; return p + 2; }
      if (n == '=') { code = T_ANDASG; return p + 2; }
      code = T_AMP; return p + 1;
    case '|':
      if (n == '|') { code = T_OROR; return p + 2; }
      if (n == '=') { code = T_ORASG; return p + 2; }
      code = T_OR; return p + 1;
    default:
      // Any other byte is consumed singly, which guarantees that scanline moves forward.
      code = T_OTHER; return p + 1;
  }
}

PpToken *scanline(const char *text) {
  // The tokens point into text without copying it, so text must outlive them. The list always ends
  // with a T_EOL token, even for an empty line.
  PpToken *head = nullptr, **tail = &head;
  const char *p = text;
  bool linecomments = !parserun().opts.sa || parserun().opts.c99;
  bool semicomments = parserun().asmstate != 0;
  bool first = true;
  // Positions step back over splices only for the logical line just read.
  bool spliced = text == parserun().lines.start && parserun().lines.nsplices > 1;
  // The last physical line's number; tokens from earlier pieces count back from it.
  long line = current_line();
  for (;;) {
    PpToken *t = newtoken();
    const char *ws = p;
    for (;;) {
      // The flag lives in the run's state, so a comment left open on one line continues in the
      // next call.
      if (parserun().source.comment) {
        while (*p && !(p[0] == '*' && p[1] == '/')) p++;
        if (!*p) break;
        p += 2;
        parserun().source.comment = 0;
        continue;
      }
      char c = *p;
      if (c == '/' && p[1] == '*') {
        parserun().source.comment = 1;
        p += 2;
      } else if ((c == '/' && p[1] == '/' && linecomments) || (c == ';' && semicomments)) {
        p += strlen(p);
      } else if (isspacechar(c)) {
        p++;
      } else {
        break;
      }
    }
    t->next = nullptr;
    t->space = ws;
    // Covers comments as well as blanks, since ws was taken before either was skipped.
    t->spacelen = (uint16_t)(p - ws);
    t->text = p;
    t->mark = 0;
    long tline = line;
    long column = p - text;
    if (spliced) {
      int k = parserun().lines.nsplices - 1;
      for (; k > 0 && parserun().lines.splices[k] > column; k--) tline--;
      column -= parserun().lines.splices[k];
    }
    t->line = (uint32_t)tline;
    t->column = (uint16_t)column;
    *tail = t;
    tail = &t->next;
    char c = *p;
    if (!c) {
      t->code = T_EOL;
      t->len = 0;
      break;
    }
    const char *q;
    if (isdig(c) || (c == '.' && isdig(p[1]))) {
      bool hex = c == '0' && (p[1] == 'x' || p[1] == 'X');
      // Decides whether an e takes a following sign in hexadecimal: "0x1e+2" is one token with
      // opts.sa, and three without.
      bool signs = !hex || parserun().opts.sa;
      q = p + 1;
      while (isword(*q) || *q == '.') {
        if ((*q == 'e' || *q == 'E') && (q[1] == '+' || q[1] == '-') && signs) q += 2;
        else q++;
      }
      t->code = T_NUMBER;
    } else if (c == '\'' || c == '"' || (c == 'L' && (p[1] == '\'' || p[1] == '"'))) {
      // Tested before identifiers, because L is a word character too. The prefix stays in the
      // token's text, but quoted must start at the quote.
      const char *open = c == 'L' ? p + 1 : p;
      t->code = *open == '"' ? T_STRING : T_CHAR;
      q = quoted(open);
    } else if (isword(c)) {
      q = p + 1;
      while (isword(*q)) q++;
      t->code = T_IDENT;
    } else {
      // A line whose first token starts with '#' keeps its semicolons as tokens, even while
      // asmstate is set.
      if (c == '#' && first) semicomments = false;
      q = punctuator(p, t->code);
    }
    first = false;
    t->len = (uint16_t)(q - p);
    p = q;
  }
  return head;
}

