// The C parser: settings, diagnostics, source files and positions, logical
// lines and preprocessing tokens.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "nesting.h"
#include "support.h"

// ---------------------------------------------------------------- settings

// Every option is a global setting, 0 (or null) unless given; the derived
// settings follow the options at start-up.
struct ParserOptions {
  int ad, an, asp, a, c99, cc, ck, cp, cr, csb, e, fr, f, ge;
  int ku, l, md, m, nc, ne, np, ns, p, rb, sa, sr, s, u, w;
  int cu;   // constants of different signedness compare as C has it, as under -sa
  int xd, xf, xp, xu, xx, x;
  const char *errname;   // +e
  const char *outname;   // -o
  argword d[ARGLIST_CAP + 1];
  argword h[ARGLIST_CAP + 1];
  argword i[ARGLIST_CAP + 1];
  // Derived.
  int warnlevel;         // 0 none, 1..7 that level and above, -1 all as errors
  int unsignedchar;
  argword *dirlist;      // include directories, searched first given first
  int dircap;
  const char *srcname;   // the source file as given (messages before it opens)
  std::string srcpath;   // the text srcname points to once the options are read
  // The include list's names the run made: the source's directory, the
  // folders of the include variable and the words of list files.
  NameBlocks names;
};

// The outputs the parser opened.
struct ParserFiles {
  FILE *out;             // preprocessed text, dependencies or intermediate file
  bool ownout;           // out was created from -o (not the standard output)
  bool outregular;       // ... and is a regular file, which may be removed
  std::string outpath;   // the name out was created under
  std::string errpath;   // the name of the error file
};

// The whole run, in a run record of its own: returns the exit code.
int parsermain(int argc, char **argv);
// The same in the current run (tests set its capture first).
int runparser(int argc, char **argv);
// Start-up pieces, reachable for tests.
bool openoutputs(void);            // false after reporting; nothing left behind
int finishoutputs(void);           // closes everything, returns the exit code

// ---------------------------------------------------------------- diagnostics

// The parser's token as far as messages need it; the lexer serves these.
struct LexToken {
  uint16_t code;
  uint32_t line;
  uint16_t column;
  uint16_t length;
  intptr_t value;
};

struct DiagState {
  FILE *out;              // the error file, or null for the standard error
  const LexToken *cur;    // current position record, or null
  long errors;
  long lastline;          // position of the last message printed with one
  int lastcolumn;
};

// Reports one message. The format is always a fixed text of the parser:
// user texts go in as the argument. A format beginning "W" and a digit is a
// warning of that level. With number not 0 the format gets both number and
// text (the usual "%.*s" pair); otherwise only the text or the character.
void report(const char *format, int number = 0, const char *text = nullptr);
void report(const char *format, int number, int character);
// Input nested deeper than limit at this level ends the run with
// "<what> nested too deeply", exit code 1 and no output file.
void nestlimit(const NestLevel &level, int limit, const char *what);
[[noreturn]] void toodeep(const char *what);
// The same end for input that is not nested but too big: "<what> too large".
[[noreturn]] void toolarge(const char *what);
// Deeper than any real program, and a small part of the stack at the cost of
// the parser's recursion per level. Expression trees also stay well within
// what the intermediate file may hold (IR_MAXDEPTH).
enum { MAXEXPRDEPTH = 2000, MAXSTMTDEPTH = 1000, MAXMACRODEPTH = 1000, MAXINCLUDEDEPTH = 200 };
// Declarators inside declarators (parentheses, parameter lists) and
// structure definitions inside structure definitions; and the levels of a
// whole type (pointers, arrays, functions, members), which the walks of a
// type (sizes, initialisers, debug tables) recurse through.
// A tree deeper than MAXTREEDEPTH (a long chain of operators, a + b + c ...,
// is as deep as it is long) is refused as too large, leaving room below
// what the intermediate file may hold.
enum { MAXTREEDEPTH = 3800 };
enum { MAXDECLDEPTH = 500, MAXSTRUCTDEPTH = 500, MAXTYPEDEPTH = 1000 };
// The prefix used when no input file is open, written to the standard error.
void report_unplaced(const char *name, int iserror);
// The same prefix as text.
void unplacedprefix(std::string &to, const char *name, int iserror);

// ---------------------------------------------------------------- source files

struct Symbol;

struct FileRecord {
  FileRecord *next;
  Symbol *symbols;        // debug symbols defined while the file was on top
  uint32_t lines;         // physical lines read so far
  uint16_t debug1, debug2;
  char *name;             // as opened, with the directory it was found in
};

struct InputFile;

struct SourceState {
  FileRecord *files, *lastfile;   // every file opened, in order
  FileRecord *current;
  InputFile *input;               // the open file on top; it links the ones below
  long lineoverride;              // set by "#line"
  int lineset;                    // lineoverride is in force
  const char *nameoverride;       // set by "#line"; null when unused
  int comment;                    // a "/*" comment is open at the end of a line
  int replaying;                  // recorded tokens are being served
  long replayline;
  const char *replayfile;
};

int openinput(const char *name, int search);
char *readline(char *buffer, size_t room);
// The last line read was cut by the room: the next read continues it.
bool inmidline(void);
long current_line(void);
const char *current_file(void);
// Closes the files still open and frees the records of every file read
// (the run's end).
void dropsource(SourceState &s);

// ---------------------------------------------------------------- logical lines

enum {
  LINEBUF = 20480,
  LONGLINE = 16384,
  // What the macros of one logical line may expand it to: far beyond any
  // line a program writes through its macros (tables, nested test
  // macros), and reached in a moment by a macro that doubles its argument.
  LONGEXPANSION = 1 << 20,
  MAXSPLICES = 128,
};

// Token codes. The operators double as the expression operator codes.
enum : uint16_t {
  T_PARAM = 0, T_COMMA = 1, T_COLON = 2, T_SEMI = 3, T_STRING = 4, T_AT = 5,
  T_DOT = 6, T_ELLIPSIS = 7, T_ARROW = 8, T_QUEST = 9, T_LPAREN = 10,
  T_RPAREN = 11, T_LBRACK = 12, T_RBRACK = 13, T_INC = 14, T_DEC = 15,
  T_LBRACE = 16, T_RBRACE = 17, T_IDENT = 18, T_NUMBER = 19, T_HASH = 20,
  T_PASTE = 21, T_CHAR = 22, T_EOL = 23, T_OTHER = 24, T_ASM = 31,
  T_BSHASH = 52, T_NOT = 61, T_COMPL = 62, T_DIV = 68, T_MOD = 69, T_SHL = 70,
  T_SHR = 71, T_XOR = 73, T_OR = 74, T_LT = 75, T_GE = 76, T_GT = 77,
  T_LE = 78, T_EQ = 79, T_NE = 80, T_ADDASG = 81, T_SUBASG = 82,
  T_MULASG = 83, T_DIVASG = 84, T_MODASG = 85, T_SHLASG = 86, T_SHRASG = 87,
  T_ANDASG = 88, T_XORASG = 89, T_ORASG = 90, T_ANDAND = 91, T_OROR = 92,
  T_ASSIGN = 95, T_PLUS = 97, T_MINUS = 98, T_STAR = 99, T_AMP = 104,
};

struct PpToken {
  PpToken *next;
  const char *space;      // white space and comments in front
  const char *text;
  uint16_t spacelen;
  uint16_t len;           // a macro parameter's index for code 0
  uint32_t line;
  uint16_t column;        // from the start of the token's physical line
  uint16_t code;
  uint16_t mark;          // never-expand mark of macro expansion
};

struct LineState {
  char *start;            // the logical line last read
  char *end;              // its end: where an appended line goes
  int splices[MAXSPLICES];// offsets of its physical lines from start
  int nsplices;
  int endofinput;
};

char *readlogical(int append);
PpToken *scanline(const char *text);
PpToken *newtoken(void);
void freetokens(PpToken *list);
const char *tempcopy(const char *text, size_t length);
void freetemps(void);

// ---------------------------------------------------------------- later stages
// Directives, macros, the lexer, the preprocessed-text writer and the parser
// proper plug in here; until they exist these report that they are missing.

int groupactive(void);
// A line's tokens in, the tokens to pass on out (the lexer releases them
// when it reads the next line), or null when nothing is passed on.
PpToken *processline(PpToken *tokens);
void definesymbol(const char *text);
// At the end of the input: reports a conditional left open.
void checkopen(void);
void adddependency(const char *name);
// The pragmas that declarations read ("space", "section", "attribute" as
// kinds 0 to 2), given the tokens after the pragma's name: 1 when they
// were read to the end of the line, 2 for a section inside a function,
// 0 otherwise.
int declarationpragma(int kind, PpToken *rest);
// The value of an enumeration constant declared so far, for "#if".
bool enumconstant(const char *name, int length, long *value);
void registermodifiers(void);
void setmodel(int model);
void fileended(FileRecord *file);
void preprocess(void);
void parseunit(void);
