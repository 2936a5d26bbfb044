// The line-mode engine's symbols, counters and breaks: the debugger's table of
// target symbols sorted by value, the special symbols that bind the
// simulator's counters, and the engine break list with its check.
#pragma once
#include <cstdint>
#include <cstdio>

// A text line of a line list (break blocks, engine functions).
struct TextLine {
  TextLine *next;
  char text[];
};
TextLine *newline(TextLine *next, const char *text);
// Lines let go while the interpreter runs a list (between beginlistrun and
// endlistrun) are freed when the outermost run ends: a function or a block
// may replace, edit or remove the lines it is running.
void freelines(TextLine *list);
void freeline(TextLine *line);   // one line of a list; what follows it stays
void beginlistrun(void);
void endlistrun(void);

// EngineSymbol is a record of the extension API (api/contract/tevapi.h).
#include "api/contract/apirecords.h"

enum { BRK_READ = 1, BRK_WRITE = 2, BRK_ANY = 4, BRK_REMOVED = 8 };

struct EngineBreak {
  EngineBreak *next;
  uint16_t flags;        // BRK_*
  int32_t number;        // 1, 2, 3 ...: as many as memory holds
  uint32_t low, high;    // inclusive range
  TextLine *block;       // command block, or null
};

struct EngineState {
  EngineSymbol *symlist;   // ascending by value; "." names are passed over
  EngineBreak *brklist;    // ascending by number
  EngineBreak *brkrun;     // last node of the run of numbers 1, 2, 3 ...
  int32_t hitnum;          // the break that hit (cleared before each instruction)
  uint32_t hitaddr;
  uint8_t checking;        // a check is running
  uint8_t checkon;         // the memory accessors check breaks (set during runs)
  uint8_t &fetchskip;      // the next getbyte skips its check (instruction fetch; simmem.fetchskip)
  uint8_t ftime;           // an engine function ".ftime" exists
  TextLine *ftimeblock;    // the time break's block "{.ftime}"
  const char *cursor;      // the engine's parse cursor and current block line,
  TextLine *curline;       // saved across a break's block
  // Runs a break's block with the engine interpreter: answers 0 when the
  // block's condition is false, else runs the rest and answers 1. Until the
  // interpreter is installed, a break with a block hits like one without.
  int (*runblock)(EngineBreak *brk);
};
extern EngineState engstate;

EngineSymbol *defsym(const char *name, uint32_t value);
// Many definitions in a row (a program's symbol table): symbatchdef defines
// like defsym, and the list is in defsym's order again after symbatchend.
// Nothing may walk or change the list in between.
void symbatchbegin(void);
EngineSymbol *symbatchdef(const char *name, uint32_t value);
void symbatchend(void);
int remsym(const char *name);
extern "C" EngineSymbol *rensym(const char *name);
EngineSymbol *nearsym(uint32_t addr);
void symreset(void);

void initengine(void);
int engineready(void);
void exitengine(void);

// Access kinds of brkcheck.
enum { ACC_READ = 1, ACC_WRITE = 2, ACC_QUERY = 3, ACC_EXEC = 5 };
int brkcheck(uint32_t addr, int kind);
EngineBreak *addbreak(unsigned flags, uint32_t low, uint32_t high, TextLine *block);
void rembreak(int number);
void freebreaks(void);

// Reset letters m s r b f x as a mask (no letter: all but x); -1 after
// reporting "unknown command" for a stray character.
enum { RST_MEM = 1, RST_SYMS = 2, RST_REGS = 4, RST_BRKS = 8, RST_FUNCS = 16, RST_FRAMES = 32 };
int resetopts(const char **cursor);
void engreset(int mask);

// ---- the engine's input and output
// The console is a line source: in a batch run standard input (an empty line
// at its end), in the windowed debugger a prompt of the frame.
// A reader stores a line of at most size - 2 characters without its '\n'
// and answers their count, or -1 when the console has no more lines.
typedef int (*ConsoleReader)(char *buf, int size);
struct EngineIo {
  FILE *input;          // the engine input file ("<"), or null for the console
  FILE *logfile;        // every line read is appended to it ("h")
  char *logname;
  FILE *outfile;        // the engine output file (">")
  ConsoleReader console;
  int quietconsole;     // no prompts and echoes meant for a console (the probe)
  int breakin;          // set by the Stop command and Escape; nothing reads it
};
extern EngineIo engio;

// One line of the engine input: a console line gets '\n' and a NUL, a file
// line keeps its '\n'; answers the characters stored.
int engread(char *buf, int size);
bool engconsoleended(void);   // the console reader has no more lines
void lprintf(const char *format, ...);
void conprintf(const char *format, ...);
void putch(int c);
void warnmsg(const char *s1, ...);
void breakin(void);
void closeengio(void);

// ---- the interpreter
// An engine function: a named list of lines, in definition order.
struct EngineFunc {
  EngineFunc *next;
  TextLine *lines;
  char name[];
};
extern EngineFunc *engfuncs;
EngineFunc *defengfunc(const char *name, TextLine *lines);   // replaces the body
void remengfunc(const char *name);
void freeengfuncs(void);

// Interprets the text (one statement, or a braced block), or with null text
// one line read from the engine input. Always answers 1.
int engrun(const char *text, int executing);
// Runs a list of lines from its start (a break's block after its condition).
void engrunlines(TextLine *lines, const char *start);
int32_t lexpr(void);
const char *skipwhite(const char *text);
int getident(char *buf, int size);
int getarg(char *buf, int size);
int16_t getdec(void);
int endofargs(const char *text);
// Set while the debugger's print and performance listings run: unknown
// names then read as -1 without a message.
extern int englisting;
int engrunblock(EngineBreak *brk);
// An error of the engine: text n of the string table on a line of its own.
void engerror(int text);
// The address of a source line of the loaded program ("@file:line.column").
bool SourceLineAddress(const char *file, int line, int column, uint32_t *addr);
// The line editor on a list of lines, until its command q (or the input ends).
void lineedit(TextLine **head);

// ---- the engine commands' shared state
struct EngineCmdState {
  uint32_t addr;    // where the next d or e starts
  char unit;        // of d and m: b, w or l
  int32_t dcount;   // bytes d shows without an end
  int32_t ecount;   // lines e lists without an end
  char xbase;       // the default base of x: d, h or o
  int srcdisplay;   // e shows source lines
  int quitrequest;  // a q was confirmed
};
extern EngineCmdState engcmd;
// The register text of the register view and the engine's r command.
void FormatRegisterText(char *buf);
// The same text over the registers and counters of a core (0 or 1).
void FormatCoreRegisterText(char *buf, int core);
// Sets the call tracking's re-synchronisation flag.
void ResyncCallTracking(void);
