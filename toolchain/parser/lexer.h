// The lexer: the parser's tokens from the preprocessed lines, interned
// names, constants, the literal pool, push-back, recording and replay of
// token runs, and the input switch for "#if" and pragma operands.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

#include "parser.h"

// Token codes beyond those of the preprocessing tokens.
enum : uint16_t {
  K_INLINE = 93,      // only with -c99
  K_AUTO = 128, K_BREAK, K_CASE, K_CHAR, K_CONST, K_CONTINUE, K_DEFAULT, K_DO,
  K_DOUBLE, K_ELSE, K_ENUM, K_EXTERN, K_FLOAT, K_FOR, K_GOTO, K_IF, K_INT,
  K_LONG, K_REGISTER, K_RETURN, K_SHORT, K_SIGNED, K_SIZEOF, K_STATIC,
  K_STRUCT, K_SWITCH, K_TYPEDEF, K_UNION, K_UNSIGNED, K_VOID, K_VOLATILE,
  K_WHILE,            // 159
  C_INT = 160,        // also every character constant
  C_UINT = 161,
  C_LONG = 162,       // only 0x80000000 without a "u"
  C_ULONG = 163,      // never made by the lexer
  C_FLOAT = 166,
  C_DOUBLE = 167,
  T_END = 255,
};
// A token's value: an integer or character constant sign-extended from its
// 32 bits; a Literal * for strings and reals; a Name * for identifiers; the
// text block (ended by a zero byte, freed by its taker) of an assembly line.

// An interned name: the same record for the same spelling, so names compare
// by address. Spellings are significant up to 255 characters.
struct Name {
  uint8_t length;
  char chars[1];      // length characters, then one byte: 0 when made, kept
                      // by the symbol table as its declared flag
};
inline uint8_t &nameflag(Name *n) { return (uint8_t &)n->chars[n->length]; }

// A node of a name trie: siblings in ascending character order; a name's
// terminal node (character 0) is the first child of its last character and
// holds the payload.
struct TrieNode {
  TrieNode *next;
  TrieNode *child;
  void *payload;
  char c;
};

// A string or real constant of the literal pool.
struct Literal {
  Literal *next;
  const void *owner;  // the constant section in force when made; null by default
  uint16_t uses;      // 0 when used once
  uint16_t label;     // 0 until the writer needs one
  uint16_t length;
  uint8_t sizeset, writtenset;
  uint8_t wide;       // a wide string: 4 bytes (an int, most significant first) a character
  uint8_t bytes[1];   // a string without its final NUL, or a real as 8 bytes
};

// A token of a recorded run, with private copies of what the token does not
// own for long: the text of an assembly line, the bytes of a string.
struct RecordedToken {
  RecordedToken *next;
  const char *file;
  uint16_t code;
  uint32_t line;
  uint16_t column;
  uint16_t length;
  intptr_t value;
  uint32_t bytes;     // length of the private copy that follows the record
  bool wide;          // the copy is a wide string's
};

enum LexMode { LEX_NORMAL, LEX_RECORD, LEX_REPLAY };

struct LexState {
  LexToken ring[3];
  int cursor;             // the slot last served
  int pushed;             // tokens pushed back, 0 to 3
  bool recorded[3];       // the slot's token is already in the recorded run
  LexMode mode;
  RecordedToken *run;     // recording: the run so far; replaying: the next token
  RecordedToken **tail;   // recording: where the next token goes
  PpToken *line;          // the current line's tokens, released at the next line
  PpToken *input;         // the next token to read; null: read a line
  int switched;           // reading from a token list of the caller
  uint8_t resync;         // expect's resynchronisation code, 0 when none
  const void *owner;      // the constant section new literals belong to
  Literal *pool;          // every literal, newest first
  TrieNode *names;        // the identifier table
};

LexToken nexttoken(void);
void pushback(void);
LexToken expect(int code);
// Reads from list (owned by the caller) until switchinput(nullptr), which
// restores the line stream and returns the code of the next unread token.
int switchinput(PpToken *list);

// Recording: every token served goes into a run until stoprecording, which
// hands the run over. Replaying serves a run's tokens, then the end token.
void startrecording(void);
RecordedToken *stoprecording(void);
void startreplay(RecordedToken *run);
void stopreplay(void);
void freerecording(RecordedToken *run);

Name *intern(const char *text, size_t length);
TrieNode *trie(TrieNode **root, const char *text, size_t length);
Literal *addliteral(const void *bytes, size_t length, bool wide = false);
// Character i of a wide string; 0 past its end.
uint32_t widechar(const Literal *l, uint32_t i);

double scaleten(double value, int exponent);
void convertnumber(LexToken &token, const PpToken *pp);
void convertchar(LexToken &token, const PpToken *pp);
void decodestring(LexToken &token, const PpToken *pp);

// Strings joined into one literal: the bytes are gathered in a buffer of
// the current input level, and only the finished literal enters the pool.
std::string &stringbuffer(void);
void appendstring(std::string &to, const PpToken *pp);
void finishstring(LexToken &token, const std::string &bytes);

