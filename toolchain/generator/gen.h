// The code generator tgppc: reads one intermediate file and writes PowerPC
// assembly text. This header is the interface between its modules: the
// program frame, the input reader, the assembly text writer and the
// diagnostics.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

#include "ir.h"
#include "runpart.h"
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

// The version this generator announces in its head comment and .info line.
extern const char genversion[];
extern const char gendate[];

struct ExprNode;
// Runs the whole program in a run of its own; returns the exit code (0 good,
// 1 errors). treehook, when given, is called with every tree the record
// loop reads (the probe's view).
int generatormain(int argc, char **argv, void (*treehook)(const ExprNode *tree) = nullptr);

// ---------------------------------------------------------------------------
// Diagnostics

struct DiagState {
  int errors = 0;          // any error sets it; the run then ends with 1
  FILE *out = nullptr;     // the +e file, else null for the standard error
  std::string file;        // current source file, with a blank in front
  std::string source;      // the same for messages before any file record
  int32_t line = 0;        // current source line
  std::string func;        // current function's name as its record gave it
  FILE *result = nullptr;  // the -o file while it is open
  bool discard = false;    // a failed run removes the -o file (a regular file)
};

// One counted error line; detail may be null.
void error(const char *message, const char *detail);
// Closes and removes the -o file of a failed run.
void discardresult(void);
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
// The function kind of that name: 'n', 'r', 'w' or 0.
int namekind(void);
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

// One argument of emit: a target number or a text. A number wraps to 32 bits.
struct EmitArg {
  const char *s = nullptr;
  int32_t v = 0;
  template <class T, std::enable_if_t<std::is_integral_v<T>, int> = 0>
  constexpr EmitArg(T x) : v((int32_t)(uint32_t)x) {}
  constexpr EmitArg(const char *x) : s(x ? x : "") {}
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
void endlines(void);           // the last lines held back by putch
void putbytes(const char *text, size_t n);
std::string quotedtext(const std::string &text);   // escaped for a directive's string
void putquoted(const std::string &text);           // putbytes of quotedtext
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

void initsects(void);
void selsect(int cls);
void namedsect(unsigned flags, const char *name);
// Records a run-time routine; null writes the closing xref lines.
void rtref(const char *name);
void putend(void);

// ---------------------------------------------------------------------------
// Space flags: what a declaration's space word means to the generator.

enum {
  SF_NEAR = 0x1, SF_SMALL = 0x2, SF_VECTOR = 0x8, SF_INTERRUPT = 0x10, SF_BUILTIN = 0x20,
  SF_FAR = 0x40, SF_VOL = 0x80, SF_CONST = 0x100, SF_CODE = 0x200, SF_VLE = 0x400,
  SF_EXT = 0x4000,
};

// Expression nodes and their location records. Code selection owns `state`
// and `loc`; the reader fills the node's own fields.
struct Loc {
  uint32_t type = 0;       // type word
  uint32_t attr = 0;       // attribute bits of the pointee or the value's space
  uint32_t spare = 0;
  int32_t push = 0;        // push depth
  int32_t value = 0;       // offset or constant
  const char *name = "";
  uint8_t base = 0;        // base register number or frame marker
  uint8_t index = 0;       // index register number
  uint8_t indir = 0;       // indirection count
  uint32_t flags = 0;      // location flags
};

// Bits of ExprNode::state, which code selection sets on a node it has
// evaluated. NS_CONSUMED is the value of WM_CONSUME, passed on as wanted.
enum : uint32_t {
  NS_KEEP = 0x10,          // the value stays in its register (operand class OC_KEEP)
  NS_UNPUSHED = 0x100,     // its pushed location was taken back into a register
  NS_FLOATCC = 0x800,      // its compare was a floating one: only the greater-than bit
  NS_OWNBASE = 0x4000,     // the location's base register is the node's own, freed with it
  NS_CONSUMED = 0x8000,    // a pushed value was taken by its user
  NS_OWNINDEX = 0x10000,   // the location's index register is the node's own
  NS_OWNREGS = NS_OWNBASE | NS_OWNINDEX,
  NS_SETSCC = 0x20000,     // the condition register holds the node's comparison
};

struct ExprNode {
  ExprNode *link = nullptr;
  uint16_t op = 0;
  uint32_t state = 0;      // NS_ bits
  Loc loc;
  uint32_t type = 0, attr = 0, size = 0;
  ExprNode *left = nullptr, *right = nullptr, *third = nullptr;
  int32_t value = 0;       // a leaf's offset or constant
  const char *name = "";   // a leaf's name text
  uint8_t reg = 0, index = 0, indir = 0;
  bool escaped = false;    // a structure local whose address the function takes
  uint32_t flags = 0;      // a leaf's flags
};

// ---------------------------------------------------------------------------
// Register sets: bit n stands for register number n (0 a marker, 1..32 r0 to
// r31, 33..64 fr0 to fr31); a pair number 65..92 stands for its two registers
// n-61 and n-60.

struct RegSet {
  uint8_t b[9];
};

enum { REG_PAIR = 65, REG_PAIRLAST = 92, REG_PUSHED = 93, REG_FRAME = 94, REG_STACK = 96 };

void regclear(RegSet &s);
void regadd(RegSet &s, int n);
void regdel(RegSet &s, int n);
int reghas(const RegSet &s, int n);
void regrange(RegSet &s, bool clear, int from, int to);
int regany(const RegSet &s);
int regsame(const RegSet &a, const RegSet &b);
void regand(RegSet &a, const RegSet &b);
void regor(RegSet &a, const RegSet &b);
void regxor(RegSet &a, const RegSet &b);
void regandnot(RegSet &a, const RegSet &b);
int regfirst(const RegSet &s, int from, int to);
uint32_t regmask(uint32_t a, uint32_t b);
int regphys(int n);
int regrelease(const ExprNode *node, RegSet &s, bool add);

// One parameter that arrives in a register (record 217).
struct ParamRec {
  ParamRec *link;          // newer first
  int32_t offset;          // frame offset of its slot
  uint32_t type;           // type code; pointers are kept as 8
  uint32_t reg;            // register number (a pair for a double in r-registers)
  Loc loc;                 // its frame slot, for code selection
  bool inslot;             // read from its slot: the prologue must store it
  bool inreg;              // read in its register: a narrow one is extended
};
enum { MAXPARAMS = 8 };

struct RegState {
  RegSet scratch;          // r3..r12 (fr3..fr12 with float registers)
  RegSet marked;           // the same and the marker bit 0
  RegSet stmtbase;         // what every statement may use
  RegSet untouched;        // not used by the function's code yet
  RegSet regvars;          // register variables, saved by the frame code
  RegSet params;           // registers that carry parameters
  RegSet keptparams;       // ... whose kind byte is not 0
  RegSet usedparams;       // every register paramreg handed out
  int lowgen = 0, lowfloat = 0;     // lowest register variables (0: none)
  int highgen = 0, highfloat = 0;   // highest parameter registers
  int32_t paramend = 0;    // end of the parameter area
  uint32_t allocmask = 0;  // parameter registers still free
  ParamRec *paramlist = nullptr;
  int paramcount = 0;
  uint8_t regsflag = 0;    // the flag byte of IR_REGS
  uint32_t argsize = 0;    // the argument size word (record 218)
  int savedcount = 0;      // top parameter registers in keptparams
};

void initregs(void);       // the base sets, once the header flags are known
void funcregs(void);       // a function's sets and tables, at IR_FUNC
int paramreg(uint32_t type, uint32_t *mask);
void readregvar(void);     // record 217
void readregs(void);       // IR_REGS
void readsaved(void);      // record 218
int paramlookup(Loc &loc, RegSet *set);
int paramtake(const ExprNode *node, bool strict);

// The state an attempt of code selection saves and rolls back to.
struct Checkpoint {
  unsigned labels;
  RegSet untouched;
  uint32_t bufpos, bufmark;
  int32_t sizecount, pushdepth;
  uint32_t frameuse;
  int32_t framelow, framecur, tempcur, templow;
  int highgen;             // a call lowers it for the code after it
  RegSet extra;
};
void regsave(Checkpoint &cp, const RegSet *extra);
void regrestore(const Checkpoint &cp, RegSet *extra);

// ---------------------------------------------------------------------------
// The function being generated.

struct FuncState {
  std::string name;        // name text as read ("<@f")
  std::string plain;       // its characters alone
  uint32_t flags = 0;      // space flags
  bool hidden = false;     // the result comes through a hidden pointer
  int32_t framelow = 0;    // frame extent: the lowest frame value
  int32_t framecur = 0;    // current frame value
  int32_t tempcur = 0, templow = 0;   // frame temporaries
  uint32_t frameuse = 0;   // frame-use flags
  int32_t sizecount = 0, pushdepth = 0;
  int loopdepth = 0, switchdepth = 0, labelcount = 0;
  uint32_t bufpos = 0, bufmark = 0;   // code buffer write position and statement mark
};

enum { FU_TEMP = 0x2 };

// Generated label numbers: 2, 4, 6, ... over the whole file.
unsigned newlabel(void);

// ---------------------------------------------------------------------------
// Data and declaration records

struct DataState {
  uint32_t funclines[2] = {0, 0};   // IR_FUNCLINES of the next function
  bool linesfresh = false;          // IR_FUNCLINES seen since the last function
  std::string vfile;       // the file name between verbatim markers
  std::string dir;         // its directory, or empty
  bool quiet = false;      // unknown space words pass silently
  bool vector = false;     // a vector table is being written
  bool vle = false;        // VLE code is in force
  uint32_t builtinmask = 0;   // builtins that had to be called
  unsigned spacelabel = 0; // label of the debug space table, 0 until needed
  uint16_t spacebits = 0x100; // halved at each space definition
  bool listing = true;     // -l: the assembler's listing is on
  uint16_t swdispatch = 0, swdefault = 0;   // the open IR_SWITCH
  bool asmrun = false;     // file-level IR_ASM chunks are being written
  int asmsect = 0;         // the section that was current before them
  unsigned asmlabel = 0;   // the label "$L" stands for in inline assembler, 0 until used
};

enum { IR_SWITCHDISPATCH = 191 };

struct Builtin {
  const char *name;
  uint32_t bit;
  int args;
};
extern const Builtin builtins[2];

int datarecs(int inside);
uint32_t spaceflags(uint32_t word);
int datasect(uint32_t flags);
void dsline(uint32_t bytes);
void spacetable(void);
void vlemode(uint32_t flags);
void resetdata(void);

// ---------------------------------------------------------------------------
// Code-selection helpers

// A floating constant in the target's form, most significant byte first: a
// double for size 8, else a single cut toward zero.
void packfloat(double value, int size, uint8_t out[8]);
int32_t frametemp(int32_t size);
void putalign(int n);
uint32_t fieldmask(uint32_t typeword);
uint32_t spacefilter(uint32_t flags);
int isstruct(uint32_t code);
int nameclass(const char *text);

// ---------------------------------------------------------------------------
// Code buffer: a function's code text in the writer's notation, kept until
// the function's blocks are laid out. Chunks of 512 bytes, the last always 0.

enum { CHUNK = 512 };
struct CodeBuf {
  std::vector<std::unique_ptr<char[]>> chunks;   // kept for the whole run
  uint32_t commit = 1;          // committed position; the read position in output
  bool inserting = false;       // the frame code inserts: commit stays
};

void bufput(const char *text, size_t n);
void bufputs(const char *text, ...);   // texts up to a null one
const char *bufread(void);
void resetcodebuf(void);

// With -l: a .source line for the listing.
void sourceline(int32_t first, int32_t last);

// ---------------------------------------------------------------------------
// Label blocks and statements

struct LabelNode;
struct Stmt {
  Stmt *link;
  int32_t size;            // layout units: 2 long jump, 1 short jump
  uint16_t code;
  int32_t line, endline;   // with -l, for the listing
  const std::string *file;
  LabelNode *target;
  uint32_t pos;            // code text in the code buffer, 0 when none
  int32_t addr;            // layout address in the current round
};

struct LabelNode {
  LabelNode *link;
  Stmt *first;
  int32_t addr;            // layout address
  uint32_t number;
  int32_t refs;
  uint32_t flags;
  int32_t line;
};

enum { LN_ENTRY = 0x1, LN_VISITED = 0x2, LN_REACHED = 0x4, LN_PLACED = 0x8, LN_UNDEFINED = 0x20 };

// Statement codes beside the jump and return record codes.
enum {
  ST_JUMP = 139, ST_SHORTJUMP = 158, ST_RETURN = 146, ST_CODE = 160, ST_GONE = 161, ST_SPLICED = 162,
};

struct PosRec {
  int32_t line = 0, endline = 0;
  int32_t col = 0, endcol = 0;
};

struct BlockState {
  LabelNode *labels = nullptr;     // the function's label nodes, in definition order
  LabelNode *entry = nullptr;
  Stmt **opentail = nullptr;       // where the next statement goes; null: no open block
  LabelNode *current = nullptr;    // the block opentail belongs to
  // Counted loops: the blocks holding the loop's label and its bdnz. The
  // label is text inside a statement, so reachability does not see it.
  struct LoopBlocks {
    LabelNode *head, *tail;
  };
  std::vector<LoopBlocks> loops;
  int deadswitch = 0;
  int32_t episize = 1;             // epilogue size in layout units
  PosRec pos;                      // the latest IR_POS
  const std::string *file = nullptr;   // -l: the file the statements name
  bool inrecords = false;          // a function's records are being read
  bool fnseen = false;             // a function was read
  int32_t highline = 0;            // -l -f: the highest line shown
};

LabelNode *labelnode(unsigned number);
Stmt *newstmt(int code, LabelNode *target, int32_t size);
void openblock(LabelNode *node);
void stmtlines(Stmt *tail);
void definelabel(LabelNode *node);   // a referenced label defined here moves to the end
void labelrec(int code);
void switchrec(void);              // the dispatch of a switch (IR_SWITCH and its tables)
void jumprec(int code);            // IR_JUMP and IR_SWITCHVAL
void returnrec(void);
void reach(LabelNode *first, int limit);
void layout(LabelNode *list);
const char *mnemonic(int code);
int invertjump(int code, bool shortform);
LabelNode *freelabel(LabelNode *node);
void freestmts(Stmt *first);
void freeblocks(void);             // the previous function's nodes and statements

// Debug directives: on with header flag 0x04, or in line-only form with -dl.
bool debugon(void);
bool lineonly(void);

// ---------------------------------------------------------------------------
// Frame, prologue, epilogue

enum {
  FU_PARAMAREA = 0x1, FU_LINK = 0x4, FU_STOREPARAMS = 0x8, FU_EXTEND = 0x10,
  FU_LOOP = 0x20, FU_POOL = 0x40, FU_NORENAME = 0x80,
};

struct PoolEntry {
  int32_t offset;
  std::string name;
};
struct FrameState {
  std::vector<PoolEntry> pool;
  unsigned poollabel = 0;
  std::string epilogue;
  int retcount = 0;                // .dquit counter
  uint32_t restype = 0;            // the function's result type, 0 when none
};

std::string stackadj(int32_t n);
int32_t litpool(ExprNode *node, bool near);
void writepool(void);
void dlinepos(void);
const std::string &prologue(void);
void putbody(LabelNode *labels);

// ---------------------------------------------------------------------------
// Expression nodes: operations and predicates

void setloc(ExprNode *node, uint32_t type, uint32_t attr, int base, int indir);
void initnode(ExprNode *node, int op, uint32_t type, uint32_t attr, ExprNode *left, ExprNode *right);
uint32_t nodeattr(const ExprNode *node);
size_t charpos(const char *text, int c);

bool isintconst(const ExprNode *n);
bool isplainconst(const ExprNode *n);
int isregleaf(const ExprNode *n);       // the register, or 0
bool isbitfield(uint32_t code);
bool islocalname(const char *name);
bool isassignop(int op);
bool iscommutative(int op);
bool istestgroup(int op);
bool usesreg(const ExprNode *n, int reg);
bool callsfunction(const ExprNode *n);
bool hastype(const ExprNode *n, uint32_t code);
bool isbytefield(uint32_t value);
bool usesregset(const ExprNode *n, const RegSet &set);

// ---------------------------------------------------------------------------
// Template selection

struct TemplateEntry {
  uint8_t left, right;     // operand descriptors
  uint8_t flags;           // TE_*
  uint8_t b3;              // with TE_EXTRA: generator number, or TE_SKIP and a count
  const char *text;        // template text, or the generator's parameter
};
enum { TE_SETSCC = 0x04, TE_NOVLE = 0x01, TE_TESTONLY = 0x40, TE_EXTRA = 0x80, TE_SKIP = 0x40 };

struct TemplateList {
  const char *name;
  const TemplateEntry *rows;
  size_t count;
};
enum {
  TL_MUL, TL_DIV, TL_REM, TL_ADD, TL_SUB, TL_SHL, TL_SHR, TL_AND, TL_XOR, TL_OR, TL_COMPL, TL_NEG,
  TL_CMP, TL_ASSIGN, TL_BLOCK, TL_COUNT,
};
extern const TemplateList templatelists[TL_COUNT];
extern const size_t templaterows;

struct OperatorRow {
  uint8_t op;
  uint8_t cls;             // 1: right operand unsigned, 2: left and node unsigned
  uint8_t list;            // TL_*
};
extern const OperatorRow operators[29];
extern const uint8_t typerank[16], unsignedtwin[16], fieldbase[16];
extern const uint32_t consttable[16];

enum {
  OC_MULTI = 1, OC_BASED = 2, OC_CONST = 8, OC_KEEP = 16, OC_SCRATCH = 32, OC_PUSH = 256,
  OC_ADDR = 512, OC_FORM = 1024, OC_SPACE20 = 0x4000, OC_SPR = 0x20000,
};

bool vlecode(void);
uint32_t operandclass(const ExprNode *node);
// Whether a tree names a volatile object: a leaf by its own flag, an
// indirection by its pointer's type.
bool volatileplace(const ExprNode *n);
uint32_t predictclass(const ExprNode *node);
uint32_t classmask(int descriptor);
int matchoperand(const ExprNode *node, int descriptor, uint32_t classes, uint32_t type, int op);
const TemplateEntry *findtemplate(const ExprNode *node, int assignform);

// ---------------------------------------------------------------------------
// Template interpreter

// Failure: a set whose first byte is 0 (working sets carry the marker bit 0).
bool regfailed(const RegSet &s);
RegSet runtemplate(ExprNode *node, const TemplateEntry *entry, RegSet free);
// Runs a template text (as from byte 3 of an entry).
RegSet runtext(ExprNode *node, const char *text, RegSet free);
void putoperand(const ExprNode *operand, int adj, int size);
const char *regname(int code);

// ---------------------------------------------------------------------------
// Scratch register choice and the register contents cache

int regcache(const RegSet *free, const ExprNode *node, int reg);
int takereg(ExprNode *dest, uint32_t cls, const RegSet &free, uint32_t type, const ExprNode *node);

// ---------------------------------------------------------------------------
// Template generators

// Builds the entry of generator row `entry` for the node; null when it
// cannot (generator 4 without a scratch register). Code that brings an
// operand into a register goes to the code buffer first.
const TemplateEntry *generate(ExprNode *node, RegSet &free, const TemplateEntry *entry);
// Brings an operand into a scratch register as an unsigned word.
bool forcereg(ExprNode *x, RegSet &free);

// ---------------------------------------------------------------------------
// Expression trees as read from the file

ExprNode *newnode(void);           // a cleared node of the current function
void freenodes(void);              // all nodes of the function
ExprNode *gettree(int narrow);
void narrowloads(ExprNode *node, uint32_t wanted);
ExprNode *addrof(ExprNode *node);
ExprNode *resultslot(ExprNode *call, uint32_t size);
ExprNode *callresult(ExprNode *assign);
ExprNode *clearnode(ExprNode *node);

// ---------------------------------------------------------------------------
// Expression evaluation

enum {
  WM_ADDRFORM = 0x400, WM_NOVALUE = 0x1000, WM_DEST = 0x2000, WM_CONSUME = 0x8000, WM_OWN = 0x40000,
};
static_assert((uint32_t)NS_CONSUMED == (uint32_t)WM_CONSUME, "a consumed value is wanted and marked by one bit");
RegSet evaluate(ExprNode *node, uint32_t wanted, RegSet free, uint32_t type);
RegSet evalbinary(ExprNode *node, uint32_t wanted, RegSet free, const TemplateEntry *entry);
RegSet applytemplate(ExprNode *node, const TemplateEntry *entry, RegSet free);
RegSet force(ExprNode *node, uint32_t wanted, RegSet free, uint32_t type);
RegSet movevalue(const ExprNode *dest, ExprNode *node, RegSet free);
RegSet pushvalue(ExprNode *node, uint32_t wanted, RegSet free);
RegSet popvalue(ExprNode *node, RegSet free, int avoid);   // avoid: a register not to pop into
RegSet loadaddress(const ExprNode *dest, ExprNode *node, uint32_t wanted, RegSet free);
RegSet evalassign(ExprNode *node, uint32_t wanted, RegSet free, uint32_t leftmask);
RegSet evalincdec(ExprNode *node, uint32_t wanted, RegSet free);
bool findrotate(ExprNode *node, uint32_t wanted, RegSet &free);
bool samevalue(const ExprNode *a, const ExprNode *b);
// An expression statement: its code and one statement record.
void exprstmt(ExprNode *tree);
void cse(ExprNode **slot);         // shares repeated subexpressions of a statement
bool uncse(ExprNode **slot);       // writes them out again; false when none were shared

// The frame of one statement's code: where its text starts, the frame value
// to restore, and the registers it starts with.
struct StmtFrame {
  uint32_t start;
  int32_t frame;
  RegSet free;
};
StmtFrame beginstmt(void);
void endstmt(const StmtFrame &st);   // closes the text into a code statement

// Conditional jumps: setcompare answers the relation to branch on, 139 when
// it always holds, 161 when it never does.
int setcompare(ExprNode *record, ExprNode *left, ExprNode *right, int relation);
void condjump(int relation, unsigned label, ExprNode *left, ExprNode *right);

// Conditions inside expressions: jump code (to f when false, to t when true,
// a missing label standing for the end of the code), the evaluation of a
// tree for its effects, and a boolean or conditional value in a register.
RegSet jumpcode(ExprNode *tree, unsigned t, unsigned f, RegSet free);
RegSet effect(ExprNode *tree, RegSet free);
RegSet boolvalue(ExprNode *node, RegSet free);

// Inline assembler: a text into the code buffer, an assembler line record
// inside a function as a statement of its own, and the _asm forms (113 and
// 180) of expressions.
void asmtext(const char *text, size_t n);
void asmstmt(const std::string &text);
RegSet asmcall(ExprNode *node, uint32_t wanted, RegSet free);

// The begin and the end of a counted loop ("mtctr" and "bdnz").
void loopbegin(ExprNode *count, unsigned label);
void loopend(void);

// ---------------------------------------------------------------------------
// Calls

// A call node (169 with arguments, 105 without): the failure set when a
// scratch register is held, since none survives the call.
RegSet callexpr(ExprNode *call, uint32_t wanted, RegSet free);
// Places the arguments of a chain of 165 nodes (or a single argument):
// parameter registers from the mask (0x00ff00ff, or 0 for all on the
// stack) as a prefix, the rest in one stack area reserved at once, with a
// structure result's address (slot, may be null) at 0(r1) below them.
// Answers the bytes of the area; held gets the parameter registers that
// hold arguments.
int32_t pushargs(ExprNode *list, uint32_t mask, ExprNode *slot, RegSet &free, RegSet &held);
// Sets the call's result location (r3, the pair r3:r4 for a double, fr3
// with float registers), popping a structure result's address into r3
// when the value is wanted; answers the bytes it popped.
int32_t callresult(ExprNode *call, uint32_t wanted);
// A call of a name with the builtin flag, expanded in place: true when
// done (the node's location set and free updated, the failure set when the
// expansion found no registers); false when a real call must follow. Asked
// first for every call node, so it checks the flag itself.
bool builtincall(ExprNode *call, uint32_t wanted, RegSet &free);
// The builtin a name text stands for, or null.
const Builtin *findbuiltin(const char *name);

// ---------------------------------------------------------------------------
// The run record: what one run of the generator owns, made when the run
// starts and dropped when it ends. The state that nearly every step reads
// lies within the record; each module's own state is its part, defined in
// its file.

TQ_RUN_PART(BlocksPart)
TQ_RUN_PART(DataPart)
TQ_RUN_PART(EvalPart)
TQ_RUN_PART(GensPart)
TQ_RUN_PART(CachePart)
TQ_RUN_PART(TreesPart)
TQ_RUN_PART(WriterPart)

struct GenRun {
  GenOptions genopts{};
  int hdrflags = 0;            // byte 2 of the intermediate file's header
  DiagState diagstate{};
  InState instate{};
  std::string barename;        // the characters of the name read last
  uint8_t nameflags = 0;       // the flags byte of that name (0 for one without characters)
  std::string ownname;         // getname's text when the caller gives no buffer
  OutState outstate{};
  FmtState fmtstate{};
  SectState sectstate{};
  RegState regstate{};
  FuncState fn{};
  unsigned labelcounter = 0;   // generated label numbers: 2, 4, 6, ... over the whole file
  DataState datastate{};
  CodeBuf codebuf{};
  BlockState blocks{};
  FrameState framestate{};
  ExprNode emptynode{};        // the second operand of unary operators
  int reghint = 0;             // the register the consumer would like, 0 for none
  int condrel = 138;           // the relation of the pending conditional branch
  RegSet heldregs{};           // registers holding shared values while their uses are evaluated
  // Called with every tree the record loop reads, when set (the probe's
  // view); the statements that use trees are then passed over.
  void (*treehook)(const ExprNode *tree) = nullptr;
  // Template selection's, read for every row it tries: the type code the
  // last typed descriptor matched (the constant tests of descriptors 11 and
  // 15 depend on it), and whether the rows searched are the subtraction's.
  uint32_t lasttype = 0;
  bool searchingsub = false;
  RunPart<BlocksPart> blockpart;
  RunPart<DataPart> datapart;
  RunPart<EvalPart> evalpart;
  RunPart<GensPart> genspart;
  RunPart<CachePart> cachepart;
  RunPart<TreesPart> treespart;
  RunPart<WriterPart> writerpart;
  // Every member starts from zero or its own default, as the file-scope
  // state of the first run did.
  GenRun();
  // Gives back what the run made (the nodes, statements, code chunks and
  // parameter records) and closes what it left open.
  ~GenRun();
  GenRun(const GenRun &) = delete;
  GenRun &operator=(const GenRun &) = delete;
};

// The run in progress. The program's entry makes the run and makes it
// current with a GenRunUse while it lasts; what the run calls reaches its
// state through genrun().
extern GenRun *currentgen;
inline GenRun &genrun() { return *currentgen; }
using GenRunUse = RunUseOf<GenRun, currentgen>;
