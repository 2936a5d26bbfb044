// The lexer on real source files: constants and their codes, names, the
// literal pool, push-back, expect, the input switch, recording and replay.
#include "fixture.h"
#include "lexer.h"
#include "parserun.h"

#include <vector>

namespace {

// source writes the text to a.c and opens it, after which tokens come from nexttoken, directly or
// through all and one. Token values are either numbers or addresses of Name and Literal records,
// so tests cast them by the token's code.
class Lexer : public ParserTest {
 protected:
  // A failed ASSERT leaves only this helper; the calling test carries on.
  void source(const std::string &text) { ASSERT_EQ(openinput(put("a.c", text).c_str(), 0), 1); }
  // Every token up to the end token (not included).
  std::vector<LexToken> all() {
    std::vector<LexToken> v;
    for (LexToken t = nexttoken(); t.code != T_END; t = nexttoken()) v.push_back(t);
    return v;
  }
  // The messages with the folder of the sources left out.
  std::string msgs() {
    std::string s = messages(), d = dir.path() + "/";
    // Erasing the folder lets the expected messages start at a.c wherever the temporary folder
    // lies.
    for (size_t at; (at = s.find(d)) != std::string::npos;) s.erase(at, d.size());
    return s;
  }
  // The one token of a source.
  void fresh() {
    // A new run also resets the options, so a row sets its options after this call, not before it.
    freshrun();
  }
  LexToken one(const std::string &text) {
    source(text + "\n");
    std::vector<LexToken> v = all();
    EXPECT_EQ(v.size(), 1u) << text;
    return v.empty() ? LexToken{} : v[0];
  }
};

// The stored length decides the size, not a closing zero, so a string with a zero inside comes
// back whole.
std::string bytes(const LexToken &t) {
  const Literal *l = (const Literal *)t.value;
  return std::string((const char *)l->bytes, l->length);
}

// The pool keeps a real as eight bytes, lowest first. Starting at bytes[7] puts the sign and
// exponent on top: 1.5 has 0x3F there and 0xF8 in bytes[6], giving 0x3FF8000000000000. Building
// the integer by shifts makes the result independent of the host's byte order.
double real(const LexToken &t) {
  const Literal *l = (const Literal *)t.value;
  uint64_t bits = 0;
  for (int i = 7; i >= 0; i--) bits = bits << 8 | l->bytes[i];
  double d;
  memcpy(&d, &bits, sizeof d);
  return d;
}

int poolsize() {
  int n = 0;
  for (Literal *l = parserun().lex.pool; l; l = l->next) n++;
  return n;
}

// An oversized constant keeps its low 32 bits, and its code follows what is left: 4294967296
// becomes 0 with C_INT, while 33 binary ones become 0xFFFFFFFF with C_UINT. After a bad character
// the value is that of the digits before it, so 0b12 gives 1 and 09 gives 0. The position (0+10)
// in a message is the column and the length of the whole spelling. ll must be in one case, hence
// the error for 10lL.
TEST_F(Lexer, IntegerConstants) {
  struct Case {
    const char *text;
    int code;
    uint32_t value;
    const char *message;
  } cases[] = {
      {"0", C_INT, 0, ""},
      {"2147483647", C_INT, 0x7FFFFFFF, ""},
      {"2147483648", C_LONG, 0x80000000, ""},
      {"0x80000000", C_LONG, 0x80000000, ""},
      {"0x80000000u", C_UINT, 0x80000000, ""},
      {"0xFFFFFFFF", C_UINT, 0xFFFFFFFF, ""},
      {"4294967295", C_UINT, 0xFFFFFFFF, ""},
      {"4294967296", C_INT, 0, "#error tpppc a.c:1(0+10) integer constant too large\n"},
      {"9999999999", C_INT, (uint32_t)9999999999ull, "#error tpppc a.c:1(0+10) integer constant too large\n"},
      {"0x100000000", C_INT, 0, "#error tpppc a.c:1(0+11) integer constant too large\n"},
      {"037777777777", C_UINT, 0xFFFFFFFF, ""},
      {"040000000000", C_INT, 0, "#error tpppc a.c:1(0+12) integer constant too large\n"},
      {"0b11111111111111111111111111111111", C_UINT, 0xFFFFFFFF, ""},
      {"0b111111111111111111111111111111111", C_UINT, 0xFFFFFFFF,
       "#error tpppc a.c:1(0+35) integer constant too large\n"},
      {"0b101", C_INT, 5, ""},
      {"0B11", C_INT, 3, ""},
      {"017", C_INT, 15, ""},
      {"0XaBc", C_INT, 0xABC, ""},
      {"10u", C_UINT, 10, ""},
      {"10LU", C_UINT, 10, ""},
      {"10ull", C_UINT, 10, ""},
      {"10ll", C_INT, 10, ""},
      {"0b12", C_INT, 1, "#error tpppc a.c:1(0+4) bad integer constant 0b12\n"},
      {"09", C_INT, 0, "#error tpppc a.c:1(0+2) bad integer constant 09\n"},
      {"0x", C_INT, 0, "#error tpppc a.c:1(0+2) bad integer constant 0x\n"},
      {"10lL", C_INT, 10, "#error tpppc a.c:1(0+4) bad integer constant 10lL\n"},
      {"10uu", C_UINT, 10, "#error tpppc a.c:1(0+4) bad integer constant 10uu\n"},
      {"10lul", C_UINT, 10, "#error tpppc a.c:1(0+5) bad integer constant 10lul\n"},
      {"12abc", C_INT, 12, "#error tpppc a.c:1(0+5) bad integer constant 12abc\n"},
  };
  for (const Case &c : cases) {
    fresh();
    LexToken t = one(c.text);
    EXPECT_EQ(t.code, c.code) << c.text;
    EXPECT_EQ((uint32_t)t.value, c.value) << c.text;
    EXPECT_EQ(msgs(), c.message) << c.text;
  }
}

// The f option turns an unsuffixed real into C_FLOAT. When an exponent is missing or too large the
// digits before it stand alone, so 1e400 yields 1.0. 08.5 is accepted although 08 would not do as
// an octal integer.
TEST_F(Lexer, RealConstants) {
  struct Case {
    const char *text;
    int f;
    int code;
    double value;
    const char *message;
  } cases[] = {
      {"1.5", 0, C_DOUBLE, 1.5, ""},
      {"1.5", 1, C_FLOAT, 1.5, ""},
      {"1.5f", 0, C_FLOAT, 1.5, ""},
      {"1.5L", 0, C_DOUBLE, 1.5, ""},
      {".25", 0, C_DOUBLE, 0.25, ""},
      {"3.", 0, C_DOUBLE, 3.0, ""},
      {"0.1", 0, C_DOUBLE, 0.1, ""},
      {"2.5e-3", 0, C_DOUBLE, 2.5e-3, ""},
      {"1E+2", 0, C_DOUBLE, 100.0, ""},
      {"6.02e23", 0, C_DOUBLE, 6.02e23, ""},
      {"1e300", 0, C_DOUBLE, 1e300, ""},
      {"1e-300", 0, C_DOUBLE, 1e-300, ""},
      {"08.5", 0, C_DOUBLE, 8.5, ""},
      {"1e400", 0, C_DOUBLE, 1.0, "#error tpppc a.c:1(0+5) exponent overflow in real\n"},
      {"1e", 0, C_DOUBLE, 1.0, "#error tpppc a.c:1(0+2) missing exponent in real\n"},
      {"1.5e+", 0, C_DOUBLE, 1.5, "#error tpppc a.c:1(0+5) missing exponent in real\n"},
      {"1.5x", 0, C_DOUBLE, 1.5, "#error tpppc a.c:1(0+4) bad real constant 1.5x\n"},
      {"1.5ff", 0, C_FLOAT, 1.5, "#error tpppc a.c:1(0+5) bad real constant 1.5ff\n"},
      {"1.2.3", 0, C_DOUBLE, 1.2, "#error tpppc a.c:1(0+5) bad real constant 1.2.3\n"},
  };
  for (const Case &c : cases) {
    fresh();
    parserun().opts.f = c.f;
    LexToken t = one(c.text);
    EXPECT_EQ(t.code, c.code) << c.text;
    EXPECT_DOUBLE_EQ(real(t), c.value) << c.text;
    // A C_FLOAT constant takes eight bytes in the pool too, which is why real can read both kinds.
    EXPECT_EQ(((const Literal *)t.value)->length, 8) << c.text;
    EXPECT_EQ(msgs(), c.message) << c.text;
  }
  // Zero must stay zero even for a power of ten that no double can hold; multiplying by an
  // infinite factor would give NaN instead.
  EXPECT_EQ(scaleten(0.0, 500), 0.0);
  EXPECT_EQ(scaleten(1.5, 3), 1500.0);
  // The ratio checks neighbouring powers near the top of the double range without needing the
  // exact value of either.
  EXPECT_DOUBLE_EQ(scaleten(1.0, 300) / scaleten(1.0, 299), 10.0);
}

// Characters are packed with the earlier ones higher, so 'ab' is 0x6162, and only the last four
// bytes remain. A single byte is sign-extended unless unsignedchar is set: '\377' is -1 or 255.
// The overlong '\x123456789' keeps its low byte 0x89, which is -0x77 when signed.
TEST_F(Lexer, CharacterConstants) {
  struct Case {
    const char *text;
    int u;
    int32_t value;
    const char *message;
  } cases[] = {
      {"'a'", 0, 'a', ""},
      {"'ab'", 0, 0x6162, ""},
      {"L'a'", 0, 'a', ""},
      {"'\\377'", 0, -1, ""},
      {"'\\377'", 1, 255, ""},
      {"'\\x80'", 0, -128, ""},
      {"'\\0'", 0, 0, ""},
      {"'\\1234'", 0, 0x5334, ""},      // three octal digits, then '4'
      {"'\\n'", 0, '\n', ""},
      {"'\\''", 0, '\'', ""},
      {"'\\a\\b\\f\\r\\t\\v\\\"\\?\\\\'", 0, 0x0B223F5C, ""},   // the last four bytes
      {"'\\x41'", 0, 'A', ""},
      {"'\\q'", 0, 0x5C71, ""},          // an unknown escape keeps its backslash
      {"'\\x'", 0, 0, "#error tpppc a.c:1(0+4) invalid hexadecimal character\n"},
      {"'\\x123456789'", 0, -0x77, "#error tpppc a.c:1(0+13) hexadecimal constant too large\n"},
  };
  for (const Case &c : cases) {
    fresh();
    parserun().opts.unsignedchar = c.u;
    LexToken t = one(c.text);
    EXPECT_EQ(t.code, C_INT) << c.text;
    EXPECT_EQ((int32_t)t.value, c.value) << c.text;
    EXPECT_EQ(msgs(), c.message) << c.text;
  }
}

// The eight tokens are a string, x, =, a string, a semicolon, a string, a semicolon and a string,
// since neighbouring literals join even across blank lines and comments.
TEST_F(Lexer, StringsAndThePool) {
  source("\"hello\" \"world\"\n"
         "x = \"a\\tb\\0c\";\n"
         "  /* joined across lines */ \"he\"\n"
         "\n"
         "\"llo\" \"world\";\n"
         "\"\" \"\\x41\\102\" L\"w\"\n");
  std::vector<LexToken> v = all();
  ASSERT_EQ(v.size(), 8u);
  EXPECT_EQ(v[0].code, T_STRING);
  EXPECT_EQ(bytes(v[0]), "helloworld");
  EXPECT_EQ(v[0].line, 1u);
  EXPECT_EQ(v[0].column, 0);
  // The explicit length 5 is needed because the text has a zero byte in the middle.
  EXPECT_EQ(bytes(v[3]), std::string("a\tb\0c", 5));
  // The same bytes again, across lines, are the same record, used twice.
  EXPECT_EQ(v[5].value, v[0].value);
  EXPECT_EQ(v[5].line, 3u);
  // A joined string takes the position of its first piece, here "he" after the comment, and not
  // that of the last.
  EXPECT_EQ(v[5].column, 28);
  // The count starts at 0 and rises on reuse, so 1 means the bytes were asked for twice.
  EXPECT_EQ(((const Literal *)v[0].value)->uses, 1);
  EXPECT_EQ(v[6].code, T_SEMI);
  // An ordinary string joined to a wide one widens: an int a character.
  EXPECT_EQ(bytes(v[7]), std::string("\0\0\0A\0\0\0B\0\0\0w", 12));
  EXPECT_TRUE(((const Literal *)v[7].value)->wide);
  EXPECT_EQ(v[7].line, 6u);
  // Only whole literals enter the pool: no record of a part.
  EXPECT_EQ(poolsize(), 3);
  EXPECT_EQ(messages(), "");
}

// Seven pieces of 10000 make 70000 characters, and the length stops at 0xFFFF. The remaining
// pieces are still consumed, so the semicolon comes next. There is one message, placed at the
// first piece: 10000 characters and two quotes give 10002.
TEST_F(Lexer, JoinedStringLongerThanALiteralHolds) {
  std::string part = "\"" + std::string(10000, 'z') + "\"\n";
  std::string text;
  for (int i = 0; i < 7; i++) text += part;
  source(text + ";\n");
  LexToken t = nexttoken();
  EXPECT_EQ(((const Literal *)t.value)->length, 0xFFFF);
  EXPECT_EQ(nexttoken().code, T_SEMI);
  EXPECT_EQ(msgs(), "#error tpppc a.c:1(0+10002) string constant too long\n");
}

TEST_F(Lexer, LiteralsBelongToTheirConstantSection) {
  // Only the address of this variable matters; it serves as an owner different from the initial
  // one.
  int section;
  Literal *a = addliteral("ab", 2);
  EXPECT_EQ(addliteral("ab", 2), a);
  parserun().lex.owner = &section;
  // Equal bytes are shared only under the same owner, so this makes a second record and leaves the
  // count of a alone.
  Literal *b = addliteral("ab", 2);
  EXPECT_NE(b, a);
  EXPECT_EQ(b->owner, &section);
  EXPECT_EQ(addliteral("a", 1) == a, false);
  EXPECT_EQ(a->uses, 1);
  EXPECT_EQ(b->uses, 0);
  EXPECT_EQ(parserun().lex.pool->length, 1);   // newest first
}

// Matching is exact and by whole word: Int, _if and whilex are names. inline is a keyword only
// with c99 set.
TEST_F(Lexer, KeywordsAndNames) {
  const char *words[] = {"auto", "break", "case", "char", "const", "continue", "default", "do",
                         "double", "else", "enum", "extern", "float", "for", "goto", "if",
                         "int", "long", "register", "return", "short", "signed", "sizeof", "static",
                         "struct", "switch", "typedef", "union", "unsigned", "void", "volatile", "while"};
  std::string text;
  for (const char *w : words) text += std::string(w) + "\n";
  text += "inline Int _if whilex i x x\n";
  std::string longname(300, 'n');
  text += longname + " " + longname + "m\n";
  source(text);
  std::vector<LexToken> v = all();
  ASSERT_EQ(v.size(), 41u);
  // The order of words must match the order of the K_ codes from K_AUTO on; a word inserted out of
  // place shifts the comparison for those after it.
  for (int i = 0; i < 32; i++) EXPECT_EQ(v[i].code, K_AUTO + i) << words[i];
  for (int i = 32; i < 41; i++) EXPECT_EQ(v[i].code, T_IDENT) << i;
  const Name *n = (const Name *)v[32].value;
  EXPECT_EQ(std::string(n->chars, n->length), "inline");
  EXPECT_EQ(n->chars[n->length], 0);
  EXPECT_EQ(v[37].value, v[38].value);                   // x and x: one record
  EXPECT_NE(v[36].value, v[37].value);
  EXPECT_EQ(v[38].length, 1);
  // Names are significant up to 255 characters.
  EXPECT_EQ(((const Name *)v[39].value)->length, 255);
  // The 300 and 301 character names differ only after character 255, so they share a record, while
  // the token's length still counts the full spelling.
  EXPECT_EQ(v[39].value, v[40].value);
  EXPECT_EQ(v[39].length, 300);

  freshrun();
  parserun().opts.c99 = 1;
  source("inline\n");
  EXPECT_EQ(nexttoken().code, K_INLINE);
}

// trie returns the node that ends the name, a child with character 0, rather than the node of the
// last letter. Asking again for the same name gives the same node.
TEST_F(Lexer, NameTrieKeepsSiblingsInOrder) {
  TrieNode *root = nullptr;
  TrieNode *ab = trie(&root, "ab", 2);
  TrieNode *a = trie(&root, "a", 1);
  trie(&root, "ac", 2);
  trie(&root, "b", 1);
  EXPECT_EQ(trie(&root, "ab", 2), ab);
  EXPECT_EQ(trie(&root, "a", 1), a);
  // Root: a, b. Under a: the terminal, b, c.
  ASSERT_EQ(root->c, 'a');
  EXPECT_EQ(root->next->c, 'b');
  EXPECT_EQ(root->next->next, nullptr);
  TrieNode *under = root->child;
  // "ab" was entered before "a", yet the ending node of "a" comes first, because siblings are kept
  // by character and 0 sorts lowest.
  EXPECT_EQ(under, a);
  EXPECT_EQ(under->c, 0);
  EXPECT_EQ(under->next->c, 'b');
  EXPECT_EQ(under->next->next->c, 'c');
  EXPECT_EQ(ab->payload, nullptr);
}

TEST_F(Lexer, BadCharacterIsSkipped) {
  source("a $ b\n`\n");
  std::vector<LexToken> v = all();
  ASSERT_EQ(v.size(), 2u);
  EXPECT_EQ(v[1].column, 4);
  EXPECT_EQ(msgs(), "#error tpppc a.c:1(2) bad character $\n#error tpppc a.c:2(0) bad character `\n");
}

// After three push-backs reading starts again at a. A later push-back works on tokens already
// served twice, and the end token can be read repeatedly.
TEST_F(Lexer, PushBackUpToThree) {
  source("a b c d\n");
  LexToken a = nexttoken(), b = nexttoken(), c = nexttoken();
  pushback();
  EXPECT_EQ(parserun().diag.cur->value, b.value);   // messages now point at b
  pushback();
  pushback();
  EXPECT_EQ(nexttoken().value, a.value);
  EXPECT_EQ(nexttoken().value, b.value);
  pushback();
  EXPECT_EQ(nexttoken().value, b.value);
  EXPECT_EQ(nexttoken().value, c.value);
  EXPECT_EQ(((const Name *)nexttoken().value)->chars[0], 'd');
  EXPECT_EQ(nexttoken().code, T_END);
  EXPECT_EQ(nexttoken().code, T_END);
}

TEST_F(Lexer, FourthPushBackEndsTheRun) {
  source("a b c\n");
  nexttoken();
  nexttoken();
  nexttoken();
  // EXPECT_EXIT runs the block in a child process and matches what it writes to stderr, so
  // clearing diag.out there leaves this process's stream as it was.
  EXPECT_EXIT(
      {
        parserun().diag.out = nullptr;
        for (int i = 0; i < 4; i++) pushback();
      },
      testing::ExitedWithCode(1), "token overflow");
}

// With resync 0 the unexpected token stays unread, so the x in "x ; y" comes next. With a code
// set, tokens are skipped through that one: "x y ; z" continues at z. T_RBRACE also stops after an
// opening brace. The value 255 stops after a semicolon but before either brace, leaving the brace
// to be read. If nothing matches, skipping runs to the end of input.
TEST_F(Lexer, ExpectAndResynchronisation) {
  struct Case {
    int code, resync;
    const char *text, *message, *next;
  } cases[] = {
      {T_RPAREN, 0, ") x", "", "x"},
      {T_RPAREN, 0, "x ; y", "missing )", "x"},
      {K_WHILE, 0, "x", "missing while", "x"},
      {T_COMMA, 0, "x", "syntax error", "x"},
      {T_SEMI, T_SEMI, "x y ; z", "missing ;", "z"},
      {T_COLON, T_RPAREN, "x y ) z", "missing :", "z"},
      {T_RPAREN, T_RBRACE, "x { z", "missing )", "z"},
      {T_RPAREN, 255, "x y } z", "missing )", "}"},
      {T_RPAREN, 255, "x { z", "missing )", "{"},
      {T_RPAREN, 255, "x ; z", "missing )", "z"},
      {T_RPAREN, T_RBRACE, "x y", "missing )", ""},
  };
  for (const Case &c : cases) {
    freshrun();
    source(std::string("( ") + c.text + "\n");
    // This takes the opening parenthesis, so that expect looks at the row's own text and has a
    // token before it.
    nexttoken();
    parserun().lex.resync = (uint8_t)c.resync;
    LexToken t = expect(c.code);
    std::string msg = messages();
    if (*c.message) {
      EXPECT_NE(msg.find(c.message), std::string::npos) << c.text << msg;
      EXPECT_EQ(t.code == c.code, false) << c.text;
    } else {
      EXPECT_EQ(msg, "") << c.text;
      EXPECT_EQ(t.code, c.code) << c.text;
    }
    // expect clears resync even when the token matched, so a setting holds for one call and must
    // be made again for the next.
    EXPECT_EQ(parserun().lex.resync, 0) << c.text;
    LexToken n = nexttoken();
    // A name is reduced to its first letter, and other codes give an empty string unless one of
    // the two brace lines below replaces it.
    std::string next = n.code == T_END ? "" : std::string(n.code == T_IDENT ? ((const Name *)n.value)->chars : "", n.code == T_IDENT ? 1 : 0);
    if (n.code == T_RBRACE) next = "}";
    if (n.code == T_LBRACE) next = "{";
    EXPECT_EQ(next, c.next) << c.text;
  }
}

// b is pushed back before the switch, so the saved state includes an unread token as well as the
// place in the file. The list's own push-backs must not disturb it.
TEST_F(Lexer, SwitchedInputComesBackWhereItLeft) {
  source("a b\nc\n");
  LexToken a = nexttoken();
  LexToken b = nexttoken();
  pushback();
  PpToken *list = scanline("1 + \"s\" \"t\"\n");
  switchinput(list);
  EXPECT_EQ(nexttoken().code, C_INT);
  EXPECT_EQ(nexttoken().code, T_PLUS);
  LexToken s = nexttoken();
  EXPECT_EQ(bytes(s), "st");
  EXPECT_EQ(nexttoken().code, T_END);   // the list ends the input while switched
  pushback();
  // The pushed-back end token is the next unread one, hence T_END as the result.
  EXPECT_EQ(switchinput(nullptr), T_END);
  // The token that messages point at is restored too: a was current after b had been pushed back.
  EXPECT_EQ(parserun().diag.cur->value, a.value);
  EXPECT_EQ(nexttoken().value, b.value);
  EXPECT_EQ(((const Name *)nexttoken().value)->chars[0], 'c');
  freetokens(list);

  // Switching back tells the code of the next unread token.
  list = scanline("x ; y\n");
  switchinput(list);
  nexttoken();
  EXPECT_EQ(switchinput(nullptr), T_SEMI);
  // Reading leaves the list intact, so it can be switched in again; it is freed only once the
  // input is back on the file.
  switchinput(list);
  nexttoken();
  nexttoken();
  pushback();
  EXPECT_EQ(switchinput(nullptr), T_SEMI);
  freetokens(list);
}

TEST_F(Lexer, RecordedRunReplaysWithItsPositions) {
  source("int f \"ab\" 12 ;\n"
         "\n"
         "next\n");
  startrecording();
  nexttoken();
  nexttoken();
  nexttoken();
  pushback();                 // re-served once, recorded once
  LexToken str = nexttoken();
  nexttoken();
  nexttoken();
  RecordedToken *run = stoprecording();
  LexToken after = nexttoken();
  EXPECT_EQ(after.line, 3u);
  // The count is taken before the replay, because replaying a string looks it up in the pool again
  // and adds one use.
  int uses = ((const Literal *)str.value)->uses;

  startreplay(run);
  std::vector<LexToken> v;
  for (LexToken t = nexttoken(); t.code != T_END; t = nexttoken()) {
    v.push_back(t);
    // The report is made while 12 is the current token, which stands at column 11 with length 2,
    // hence (11+2) below.
    if (t.code == C_INT) report("replayed %s", 0, "here");
  }
  stopreplay();
  ASSERT_EQ(v.size(), 5u);
  EXPECT_EQ(v[0].code, K_INT);
  EXPECT_EQ(v[2].code, T_STRING);
  EXPECT_EQ(v[2].value, str.value);                           // the pool gives the record again
  EXPECT_EQ(((const Literal *)str.value)->uses, uses + 1);
  EXPECT_EQ(v[3].code, C_INT);
  EXPECT_EQ(v[3].value, 12);
  EXPECT_EQ(v[4].code, T_SEMI);
  // Errors of the replayed run are placed where it was written.
  EXPECT_EQ(msgs(), "#error tpppc a.c:1(11+2) replayed here\n");
  freerecording(run);
}

// Assembly lines come from the directives as tokens of code 31; the lexer
// joins each line into one text.
PpToken *asmtokens(const char *text, bool firstline) {
  // State 2 holds only during the scan. It makes the semicolon begin a comment, so "; load"
  // becomes white space before the end token.
  parserun().asmstate = 2;
  PpToken *list = scanline(text);
  parserun().asmstate = 0;
  for (PpToken *t = list; t; t = t->next) t->code = T_ASM;
  // The top bit of the column marks the first line of a block. It passes through to the joined
  // token, so column 2 shows up as 0x8002.
  if (firstline) list->column |= 0x8000;
  return list;
}

TEST_F(Lexer, AssemblyLinesAreJoined) {
  source("\n");
  PpToken *list = asmtokens("  lwz r3,0(r4)   ; load\n", true);
  switchinput(list);
  LexToken t = nexttoken();
  EXPECT_EQ(t.code, T_ASM);
  EXPECT_EQ(std::string((const char *)t.value), "lwz r3,0(r4)   ; load\n");
  // The text runs from the first token through the newline: 12 characters of instruction, 3
  // blanks, 6 of comment and the newline make 22. The two leading blanks are left out.
  EXPECT_EQ(t.length, 22);
  EXPECT_EQ(t.column, 0x8002);
  EXPECT_EQ(nexttoken().code, T_END);
  switchinput(nullptr);
  // The joined text is a block of its own, released here separately from the token list.
  freeblock((void *)t.value, nullptr);
  freetokens(list);
}

}  // namespace
