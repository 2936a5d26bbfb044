// The lexer: serves the parser's tokens from the preprocessed lines, with
// push-back, recording and replay, and the input switch.
#include <cstring>
#include <vector>

#include "lexer.h"
#include "writer.h"
#include "parserun.h"

// Keywords in code order, which is also alphabetical: a letter's keywords
// are a run of the table.
static const struct Keyword {
  const char *text;
  uint8_t length;
} keywords[32] = {
    {"auto", 4},     {"break", 5},   {"case", 4},     {"char", 4},     {"const", 5},   {"continue", 8},
    {"default", 7},  {"do", 2},      {"double", 6},   {"else", 4},     {"enum", 4},    {"extern", 6},
    {"float", 5},    {"for", 3},     {"goto", 4},     {"if", 2},       {"int", 3},     {"long", 4},
    {"register", 8}, {"return", 6},  {"short", 5},    {"signed", 6},   {"sizeof", 6},  {"static", 6},
    {"struct", 6},   {"switch", 6},  {"typedef", 7},  {"union", 5},    {"unsigned", 8}, {"void", 4},
    {"volatile", 8}, {"while", 5},
};

// Returns the token code, or 0 when the spelling is no keyword. The code is K_AUTO plus the table
// index, so the table and the K_ enum in lexer.h must keep the same order: "do" is entry 7 and
// gives 128 + 7 = 135, K_DO.
static uint16_t keyword(const char *s, size_t n) {
  // The bounds are those of the table: lengths 2 ("do", "if") to 8 ("continue"), first letters a
  // to w. Most other names leave here without a search.
  if (n < 2 || n > 8 || s[0] < 'a' || s[0] > 'w') return 0;
  for (int i = 0; i < 32 && keywords[i].text[0] <= s[0]; i++)
    if (keywords[i].text[0] == s[0] && keywords[i].length == n && memcmp(keywords[i].text, s, n) == 0)
      return (uint16_t)(K_AUTO + i);
  return 0;
}

// A T_EOL token spelled "//" ends the line early: callers drop whatever tokens follow it, while a
// plain T_EOL is only stepped over.
static inline bool pastedcomment(const PpToken *t) {
  return t->code == T_EOL && t->len == 2 && t->text[0] == '/' && t->text[1] == '/';
}

// Reads logical lines until one passes on tokens; false at the end of the input.
static bool nextline(void) {
  for (;;) {
    // The old line's tokens die here, so nothing may hold a PpToken across this call; joinstrings
    // copies a string's bytes out before it asks for another line. Both pointers are cleared
    // before readlogical, because reading can switch the input and save them.
    if (parserun().lex.line) freetokens(parserun().lex.line);
    parserun().lex.line = parserun().lex.input = nullptr;
    char *text = readlogical(0);
    if (!text) return false;
    if (PpToken *t = processline(scanline(text))) {
      parserun().lex.line = parserun().lex.input = t;
      return true;
    }
  }
}

static void endtoken(LexToken &t) {
  t.code = T_END;
  t.line = (uint32_t)current_line();
  t.column = 0;
  t.length = 0;
  t.value = 0;
}

// Joins the strings that follow the one just read, across lines too.
static void joinstrings(LexToken &t, const PpToken *first) {
  std::string &bytes = stringbuffer();
  appendstring(bytes, first);
  for (;;) {
    PpToken *n = parserun().lex.input;
    while (n && n->code == T_EOL && !pastedcomment(n)) n = n->next;
    // The rest of the line is comment, so the search goes on as if the line had ended.
    if (n && pastedcomment(n)) n = nullptr;
    if (!n) {
      parserun().lex.input = nullptr;
      // A switched list has no lines after it, so the joining stops at its end.
      if (parserun().lex.switched || !nextline()) break;
      continue;
    }
    // Set before the test, so that a token that is no string stays unread for the next call.
    parserun().lex.input = n;
    if (n->code != T_STRING) break;
    appendstring(bytes, n);
    parserun().lex.input = n->next;
  }
  finishstring(t, bytes);
}

// One assembly line: this token and the following ones of the line, each
// with the white space in front, into one text that ends with the line end.
static void asmline(LexToken &t, const PpToken *first) {
  size_t total = first->len;
  const PpToken *q = first->next;
  for (; q && q->code == T_ASM; q = q->next) total += (size_t)q->spacelen + q->len;
  // The token's length field has 16 bits, so a longer text is reported and cut to 65535
  // characters.
  if (total > 0xFFFF) {
    report("assembly line too long");
    total = 0xFFFF;
  }
  char *block = (char *)newblock(total + 1, nullptr);
  size_t n = first->len < total ? first->len : total;
  memcpy(block, first->text, n);
  for (const PpToken *p = first->next; p != q; p = p->next) {
    // Part 0 is the white space in front of the token, part 1 its text. The white space before the
    // first token of the line is left out.
    for (int part = 0; part < 2; part++) {
      const char *s = part ? p->text : p->space;
      size_t k = part ? p->len : p->spacelen;
      // Clamps to the room left in the block; once a cut line is full, each further piece copies 0
      // bytes.
      if (k > total - n) k = total - n;
      memcpy(block + n, s, k);
      n += k;
    }
  }
  block[n] = 0;
  t.length = (uint16_t)n;
  t.value = (intptr_t)block;
  // Reading resumes at the first token that is not T_ASM, or at a new line when q is null.
  parserun().lex.input = (PpToken *)q;
}

// Converts pp-tokens from the input into t; false when the input ended.
static bool readtoken(LexToken &t) {
  for (;;) {
    PpToken *in = parserun().lex.input;
    if (!in) {
      if (parserun().lex.switched || !nextline()) return false;
      continue;
    }
    // Advanced before the conversion, because joinstrings and asmline move the input further on
    // themselves.
    parserun().lex.input = in->next;
    if (in->code == T_EOL) {
      if (pastedcomment(in)) parserun().lex.input = nullptr;
      continue;
    }
    t.code = in->code;
    t.line = in->line;
    t.column = in->column;
    t.length = in->len;
    t.value = 0;
    parserun().diag.cur = &t;   // conversion errors are placed at the token
    switch (in->code) {
      case T_STRING:
        joinstrings(t, in);
        break;
      case T_IDENT:
        if (uint16_t k = keyword(in->text, in->len)) t.code = k;
        else if (parserun().opts.c99 && in->len == 6 && memcmp(in->text, "inline", 6) == 0) t.code = K_INLINE;
        else t.value = (intptr_t)intern(in->text, in->len);
        break;
      case T_NUMBER:
        convertnumber(t, in);
        break;
      case T_CHAR:
        convertchar(t, in);
        break;
      case T_OTHER:
        // A bad character is reported and skipped, so the parser never sees a T_OTHER token from
        // here.
        report("bad character %c", 0, (int)(unsigned char)in->text[0]);
        parserun().diag.cur = nullptr;
        continue;
      case T_ASM:
        asmline(t, in);
        break;
      default:
        break;
    }
    return true;
  }
}

// Appends the slot's token to the run being recorded.
static void record(int slot) {
  const LexToken &t = parserun().lex.ring[slot];
  const void *copy = nullptr;
  size_t extra = 0;
  if (t.code == T_ASM) {
    copy = (const void *)t.value;
    // One more byte, so that the copy includes the text's final zero.
    extra = (size_t)t.length + 1;
  } else if (t.code == T_STRING) {
    const Literal *l = (const Literal *)t.value;
    copy = l->bytes;
    extra = l->length;
  }
  // Record and copy share one block: the bytes start at r + 1, and one free releases both.
  RecordedToken *r = (RecordedToken *)newblock(sizeof(RecordedToken) + extra, nullptr);
  r->next = nullptr;
  r->file = current_file();
  r->code = t.code;
  r->line = t.line;
  r->column = t.column;
  r->length = t.length;
  r->value = t.value;
  r->bytes = (uint32_t)extra;
  r->wide = t.code == T_STRING && ((const Literal *)t.value)->wide;
  if (extra) memcpy(r + 1, copy, extra);
  *parserun().lex.tail = r;
  parserun().lex.tail = &r->next;
  // Marks the slot so that a token pushed back and served again does not enter the run twice.
  parserun().lex.recorded[slot] = true;
}

static void replay(LexToken &t) {
  RecordedToken *r = parserun().lex.run;
  // The run stays null at its end, so every further read gives T_END again.
  if (!r) {
    endtoken(t);
    return;
  }
  parserun().lex.run = r->next;
  parserun().source.replayfile = r->file;
  parserun().source.replayline = (long)r->line;
  t.code = r->code;
  t.line = r->line;
  t.column = r->column;
  t.length = r->length;
  t.value = r->value;
  if (r->code == T_ASM) {
    // A fresh copy for each replay, since the taker frees the text; the run itself is left
    // unchanged and can be replayed again.
    char *text = (char *)newblock(r->bytes, nullptr);
    memcpy(text, r + 1, r->bytes);
    t.value = (intptr_t)text;
  } else if (r->code == T_STRING) {
    t.value = (intptr_t)addliteral(r + 1, r->bytes, r->wide);
  }
}

LexToken nexttoken(void) {
  // The ring holds the last three tokens. After a push-back the next slot already has its token,
  // so only the count drops; otherwise the slot is filled anew.
  int slot = (parserun().lex.cursor + 1) % 3;
  parserun().lex.cursor = slot;
  if (parserun().lex.pushed > 0) {
    parserun().lex.pushed--;
  } else {
    // Nested input switches (an "#if" met while reading a line) restore the
    // ring, so the slot is addressed by index throughout.
    parserun().lex.recorded[slot] = false;
    if (parserun().lex.mode == LEX_REPLAY) {
      replay(parserun().lex.ring[slot]);
    } else {
      parserun().diag.cur = nullptr;
      if (!readtoken(parserun().lex.ring[slot])) endtoken(parserun().lex.ring[slot]);
    }
  }
  LexToken &t = parserun().lex.ring[slot];
  parserun().diag.cur = &t;
  // Also catches a token read before recording began and pushed back: its flag is still false, so
  // it joins the run when served again.
  if (parserun().lex.mode == LEX_RECORD && !parserun().lex.recorded[slot]) record(slot);
  return t;
}

void pushback(void) {
  if (parserun().lex.pushed >= 3) {
    report("token overflow");
    fatalend();
  }
  parserun().lex.pushed++;
  // Adding 2 modulo 3 steps back one slot: from 0 to 2, from 2 to 1.
  parserun().lex.cursor = (parserun().lex.cursor + 2) % 3;
  // The token before is still in the ring unless the whole ring is pushed back.
  parserun().diag.cur = parserun().lex.pushed < 3 ? &parserun().lex.ring[parserun().lex.cursor] : nullptr;
}

LexToken expect(int code) {
  LexToken t = nexttoken();
  if (t.code == code) return t;
  // The wrong token goes back first, which makes the token before it current, so the message is
  // placed there. The skipping below then starts with the wrong token itself.
  pushback();
  const char *what = nullptr;
  switch (code) {
    case T_LPAREN: what = "("; break;
    case T_RPAREN: what = ")"; break;
    case T_RBRACE: what = "}"; break;
    case T_RBRACK: what = "]"; break;
    case K_WHILE: what = "while"; break;
    case T_SEMI: what = ";"; break;
    case T_COLON: what = ":"; break;
  }
  if (what) report("missing %s", 0, what);
  else report("syntax error");
  if (int stop = parserun().lex.resync) {
    // 255 means: stop at a closing brace and leave it unread. With any other code the stopping
    // token is consumed. A semicolon ends the skipping in both cases and is consumed.
    bool keep = stop == 255;
    if (keep) stop = T_RBRACE;
    for (;;) {
      LexToken s = nexttoken();
      if (s.code == T_SEMI) break;
      if (s.code == T_END || s.code == stop || (stop == T_RBRACE && s.code == T_LBRACE)) {
        if (keep) pushback();
        break;
      }
    }
    // Holds for one error only; the caller sets the code again if it wants another
    // resynchronisation.
    parserun().lex.resync = 0;
  }
  // The token returned is the one found, so a caller can tell failure by its code.
  return t;
}

// What an input switch puts aside.
struct LexSave {
  LexToken ring[3];
  int cursor, pushed;
  bool recorded[3];
  const LexToken *cur;
  LexMode mode;
  uint8_t resync;
  PpToken *line, *input;
};
// This module's part of the run's state.
struct LexerSaves {
  std::vector<LexSave> saves;
};
// The pointer argument is unused and only selects the overload for this type.
LexerSaves *make_part(LexerSaves *) { return new LexerSaves(); }
void drop_part(LexerSaves *s) { delete s; }
static LexerSaves &my() { return *parserun().lexsaves; }

int switchinput(PpToken *list) {
  if (list) {
    LexSave s;
    memcpy(s.ring, parserun().lex.ring, sizeof s.ring);
    memcpy(s.recorded, parserun().lex.recorded, sizeof s.recorded);
    s.cursor = parserun().lex.cursor;
    s.pushed = parserun().lex.pushed;
    s.cur = parserun().diag.cur;
    s.mode = parserun().lex.mode;
    s.resync = parserun().lex.resync;
    s.line = parserun().lex.line;
    s.input = parserun().lex.input;
    // Saves form a stack, so switches may nest. The recording run and its tail need no saving,
    // since LEX_NORMAL leaves them alone.
    my().saves.push_back(s);
    parserun().lex.pushed = 0;
    parserun().lex.mode = LEX_NORMAL;
    parserun().lex.resync = 0;
    // The list belongs to the caller, so it is never entered as the line to be freed.
    parserun().lex.line = nullptr;
    parserun().lex.input = list;
    parserun().lex.switched++;
    return 0;
  }
  if (my().saves.empty()) return T_END;
  int code = T_END;
  // A pushed-back token comes before the input. The code of an input token is the preprocessor's,
  // not yet converted: an unread keyword shows as T_IDENT.
  if (parserun().lex.pushed) code = parserun().lex.ring[(parserun().lex.cursor + 1) % 3].code;
  else if (parserun().lex.input) code = parserun().lex.input->code;
  const LexSave &s = my().saves.back();
  memcpy(parserun().lex.ring, s.ring, sizeof s.ring);
  memcpy(parserun().lex.recorded, s.recorded, sizeof s.recorded);
  parserun().lex.cursor = s.cursor;
  parserun().lex.pushed = s.pushed;
  parserun().diag.cur = s.cur;
  parserun().lex.mode = s.mode;
  parserun().lex.resync = s.resync;
  parserun().lex.line = s.line;
  parserun().lex.input = s.input;
  my().saves.pop_back();
  parserun().lex.switched--;
  return code;
}

void startrecording(void) {
  parserun().lex.mode = LEX_RECORD;
  parserun().lex.run = nullptr;
  // The tail starts at the head pointer itself, so the first token needs no special case.
  parserun().lex.tail = &parserun().lex.run;
}

// The caller owns the run from here on and releases it with freerecording.
RecordedToken *stoprecording(void) {
  RecordedToken *run = parserun().lex.run;
  parserun().lex.mode = LEX_NORMAL;
  parserun().lex.run = nullptr;
  parserun().lex.tail = nullptr;
  return run;
}

// Only reads the run, which stays the caller's. The source position is set to the first token at
// once, so it is right before anything is served; an empty run keeps the current place.
void startreplay(RecordedToken *run) {
  parserun().lex.mode = LEX_REPLAY;
  parserun().lex.run = run;
  parserun().source.replaying = 1;
  parserun().source.replayfile = run ? run->file : current_file();
  parserun().source.replayline = run ? (long)run->line : current_line();
}

void stopreplay(void) {
  parserun().lex.mode = LEX_NORMAL;
  parserun().lex.run = nullptr;
  parserun().source.replaying = 0;
}

// The next pointer is read as an argument, before the block that holds it is freed. Literals and
// names that the tokens refer to are not touched.
void freerecording(RecordedToken *run) {
  while (run) run = (RecordedToken *)freeblock(run, run->next);
}

// The line's tokens go back with all others when the token blocks are freed.
