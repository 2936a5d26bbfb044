// The code generator tgppc: reads one intermediate file and writes PowerPC
// assembly text. This header is the interface between its modules: the
// program frame, the input reader, the assembly text writer and the
// diagnostics.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <type_traits>

#include "ir.h"
#include "support.h"
#include "textlib.h"

// ---------------------------------------------------------------------------
// Options and header flags, kept for the whole run.

struct GenOptions {
  int a = 0;              // -a: inline assembler may be optimized
  int bss = 0;            // -bss: no bss, reservations go to data
  int cf = 0;             // -cf: compatible frame
  int cm = 0;             // -cm#: constants mode
  int dl = 0;             // -dl#: line information only
  const char *errname = nullptr;   // +e*
  int fp = 0;             // -fp#: floating point mode
  int f = 0;              // -f: full listing display
  int ge = 0;             // -ge: gnu style messages
  int im = -1;            // -im#: interrupt mode, -1 when not given
  int iv = 0;             // -iv: interrupts in VLE
  int l = 0;              // -l: listing support
  int m = 0;              // -m: mixed code alignment
  int na = 0;             // -na: no xdef of aliases
  int nc = 0;
  int no = 0;             // -no: no optimizer, so no marker lines
  int nr = 0;
  int nt = 0;             // -nt: no indirect table
  const char *outname = nullptr;   // -o*
  int sf = 0;             // -sf: split function sections
  int v = 0;              // -v: verbose
};
extern GenOptions genopts;

// Byte 2 of the intermediate file's header.
extern int hdrflags;

// The version this generator announces in its head comment and .info line.
extern const char genversion[];
extern const char gendate[];

// Runs the whole program; returns the exit code (0 good, 1 errors).
int generatormain(int argc, char **argv);
// Back to the state before a run, for tests that run several in one process.
void resetgenerator(void);

// ---------------------------------------------------------------------------
// Diagnostics

struct DiagState {
  int errors = 0;          // any error sets it; the run then ends with 1
  FILE *out = nullptr;     // the +e file, else null for the standard error
  std::string file;        // current source file, with a blank in front
  int32_t line = 0;        // current source line
  std::string func;        // current function's name as its record gave it
};
extern DiagState diagstate;

// One counted error line; detail may be null.
void error(const char *message, const char *detail);
// An internal failure: reports "PANIC! " and the tag and ends with 1.
[[noreturn]] void panic(const char *tag);
// Ends the run at once after errors were reported: closes the error file,
// names it on the standard error when errors were reported, exits with 1.
[[noreturn]] void stoprun(void);

// ---------------------------------------------------------------------------
// Input reader: the intermediate file, one byte at a time through a small
// buffer that allows a few bytes to be put back.

enum { INBUF = 128 };

struct InState {
  FILE *fp = nullptr;
  uint8_t buf[INBUF];
  int pos = 0;             // next unread byte
  int16_t unread = 0;      // bytes from pos on
  bool ended = false;      // the file gave its last byte: -1 from now on
};
extern InState instate;

void setinput(FILE *fp);
int getch(void);               // next byte, or -1 at the end (sticky)
void ungetch(int c);           // puts c back; more than INBUF is a panic
int getbyte(void);             // next byte; the end is an "EOF" panic
unsigned getword(void);        // 16-bit little-endian
uint32_t getlong(uint32_t *out);   // 32-bit little-endian, also stored in *out
// A name in its text form: ">" and octal digits for a number, "<", a prefix
// and the characters for a name with characters. Fills *buf (or a static
// buffer when null) and returns its text; the characters alone go to
// barename.
const char *getname(std::string *buf);
extern std::string barename;
// A type field; returns the type word: the code, a bit field's offset << 4
// and width << 10. The space words are given as read (0 when absent).
uint32_t gettype(uint32_t *space, uint32_t *ptrspace, uint32_t *size);

enum { TW_CODE = 0x0F, TW_OFFSHIFT = 4, TW_WIDTHSHIFT = 10 };

// ---------------------------------------------------------------------------
// Assembly text writer

enum { OUTBUF = 128 };

struct OutState {
  FILE *fp = nullptr;
  uint8_t buf[OUTBUF];
  uint16_t fill = 0;
};
extern OutState outstate;

// Formatter flags, process-wide: a format may leave one set for the next.
struct FmtState {
  bool comment = false;    // "/" seen: blanks stay blanks up to the line end
  bool prefix = false;     // "<" seen: drop quotes and a prefix character
  bool carry = false;      // a format ended with "%": next character is a % code
  bool verbatim = false;   // between two bytes 6
  bool reg = false;        // byte 5 seen: next byte is a register code
  bool quote = false;      // a quoted directive is open: line end closes it
  bool oneline = false;    // a message text: ";" and blanks stay as they are
  // Register code 1..18 -> the register written; r14 to r31 until a
  // function's frame code renames them.
  uint8_t regnum[19] = {0, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31};
};
extern FmtState fmtstate;

// One argument of emit: a target number or a text. A number wraps to 32 bits.
struct EmitArg {
  const char *s = nullptr;
  int32_t v = 0;
  template <class T, std::enable_if_t<std::is_integral_v<T>, int> = 0>
  EmitArg(T x) : v((int32_t)(uint32_t)x) {}
  EmitArg(const char *x) : s(x ? x : "") {}
  EmitArg(const std::string &x) : s(x.c_str()) {}
};

int emitv(const char *format, const EmitArg *args, size_t n);
// Expands a format of the writer's notation; returns 1, or 0 when the format
// stopped at a backquote.
template <class... A> int emit(const char *format, const A &...a) {
  if constexpr (sizeof...(a) == 0) {
    return emitv(format, nullptr, 0);
  } else {
    const EmitArg args[] = {EmitArg(a)...};
    return emitv(format, args, sizeof...(a));
  }
}
void putch(int c);             // one byte unchanged; negative flushes
void putbytes(const char *text, size_t n);
void setoutput(FILE *fp);      // also makes the stream unbuffered
void resetwriter(void);        // formatter, sections, routines to start

// Number texts; each returns a static buffer the next call overwrites.
// numtext and shorttext come from textlib.
const char *labtext(unsigned number);   // ">" and octal digits, low first

// Sections
struct SectionNode {
  SectionNode *link;
  uint8_t flags;           // SN_DECLARED, SN_DEFAULT
  uint8_t cls;
  char name[14];
};
enum { SN_DECLARED = 1, SN_DEFAULT = 2, SECTNAME = 13 };

struct SectionSlot {
  uint8_t key;
  uint8_t value;           // what becomes the current section
  SectionNode *node;
};

enum {
  SC_DATA = 1, SC_CONST = 2, SC_TEXT = 4, SC_BSS = 8, SC_SDATA = 17, SC_SCONST = 18,
  SC_VTEXT = 20, SC_SBSS = 24, SC_DEBUG = 32,
};

struct SectState {
  SectionSlot slots[10];
  SectionNode *list = nullptr;     // newest first
  int16_t current = SC_TEXT;       // 0 forces a line; -1/-2 a fresh section (-sf)
  uint8_t used = 0;                // classes 1, 2 and 8 that had a line
};
extern SectState sectstate;

void initsects(void);
void selsect(int cls);
void namedsect(unsigned flags, const char *name);
// Records a run-time routine; null writes the closing xref lines.
void rtref(const char *name);
void putend(void);
