// The records of the extension API (tevapi.h beside it) that the program
// model fills in: the exports hand out pointers into them, so one definition
// serves the model and the extensions. Read the rules in tevapi.h.
#ifndef TQ_APIRECORDS_H
#define TQ_APIRECORDS_H
#include <stdint.h>

// ---- Program model records (read in place) ----

struct FunctionRecord;
struct LineRecord;
struct VarRecord;
struct TypeDesc;

// One source file; the file chain is in ascending name order.
struct FileRecord {
  FileRecord *next;
  FunctionRecord *functions;   // ascending start address; the file scope "." last
  LineRecord **defrecs;        // the .dstring records of the file's #defines
  LineRecord *optrec;          // the file's .dopt record, or null
  uint32_t flags;              // bit 0: duplicate file (lists skip it)
  uint32_t firstline, lastline;
  uint32_t ndefines;
  char **deftexts;             // the value text of each define record
  char *name;
  void *block;
  uint8_t kind;                // 0x8a/0x8b assembler, 0x8c/0x8d C; odd: core 1
  uint8_t core;
};

// One activation interval per slot: ten entry stamps, then ten exit stamps.
enum { CHRONOSLOTS = 10 };
struct ChronologyBlock {
  ChronologyBlock *next;
  uint32_t entry[CHRONOSLOTS];
  uint32_t exit[CHRONOSLOTS];
};

// One function of a source file, or the file scope (the last of the file).
struct FunctionRecord {
  FunctionRecord *next;        // functions of the file, ascending start address
  FileRecord *file;
  FunctionRecord *nameless;    // spare link: null in a new record; extensions may thread lists through it
  uint32_t spare1;
  LineRecord *start;           // the function-start record (kind 0x20)
  LineRecord *entry;           // the first function-entry record after it
  LineRecord *end;             // the first function-end record at or after it
  VarRecord *vars;             // parameters and locals, then the statics
  VarRecord *firstlocal;
  VarRecord *varsend;          // after the last variable that is not of class 18
  VarRecord *statics;          // the first class-18 entry, or null
  uint8_t on;                  // 1 at load
  uint8_t activated;
  uint8_t nvars;
  uint8_t nparams;
  uint8_t regflag;             // a variable of class 4, 5, 20, 21 or 22 exists
  uint8_t core;
  uint16_t nstatics;
  uint16_t chronopos;          // closed intervals of the current block
  uint16_t attr;
  uint32_t spare2[2];
  uint32_t firstline, lastline;
  uint32_t xreflongest;        // longest callee name
  uint32_t spare3;             // longest caller name (0 after a load; the cross-reference extension's)
  uint32_t spare4;             // caller count (-1 after a load; the cross-reference extension's)
  uint32_t xrefcount1, xrefcount2;   // callee and used-variable counts
  uint32_t type;               // the function's own type word
  uint32_t calls, cycles;      // kept while simulating; extensions may clear them
  char *params;                // "a, b, c", or an empty text
  char *rettype;               // declaration words of the return type
  char *name;                  // '.' first: made by the compiler
  uint8_t *xref1, *xref2;      // callee and used-variable name lists (length byte, name, NUL; 0 ends)
  ChronologyBlock *chrono, *chronocur;
  void *timing;                // the run engine's per-call nodes
  uint32_t mincycles, maxcycles, mincyclesall, maxcyclesall;
};

// Derivation data of a variable: the bit-field or _Bool word, one word per
// derivation level from the top, then for codes 72-78 the TypeDesc pointer.
typedef uintptr_t DerivWord;

// One variable, or a member of a structure, union or enumeration.
struct VarRecord {
  FunctionRecord *owner;       // for a file-scope variable the file's scope record
  uint8_t cls;                 // storage class: 1 static, 3 auto, 6 extern, 8 absolute, ...
  uint8_t core;
  uint16_t attr;
  uint32_t size;
  uint32_t type;               // type word: base code in the low byte, derivations above
  int32_t value;               // address, frame offset, register, constant or member offset
  uint32_t value2;
  uint32_t cacheaddr, spare1;  // kept by the variables browser
  uint32_t cacheval[2];
  char *format;
  char *name;
  DerivWord *deriv;
  uint32_t spare2;
};

// One structure, union or enumeration, shared by the variables of that type.
struct TypeDesc {
  TypeDesc *next;
  uint16_t nmembers;
  uint32_t key;
  uint32_t size;
  char *tag;                   // null for an untagged type
  uint32_t spare;
  VarRecord members[];         // ended by an entry with a null name
};

// One debug record of the program, in ascending address order.
struct LineRecord {
  LineRecord *next;
  FunctionRecord *func;
  char *fname;                 // the function name, or null
  int32_t extra;
  uint8_t kind;                // 0x08 line, 0x10 function end, 0x20 function start, ...
  uint8_t lineflags;
  uint8_t entryflags;
  uint16_t line1, col1, line2, col2;
  uint32_t count;              // execution count
  uint32_t cycles;
  uint32_t addr;
  char text[];                 // the file name
};

// One active call of the tracked call stack, newest first.
struct CallFrame {
  CallFrame *next;             // towards the caller
  FunctionRecord *func;
  LineRecord *line;            // the statement last reached in the frame
  uint8_t locals;
  uint8_t marks;               // bit 0: locals set up; bit 1: it has made a call
  uint32_t curline, curcol, endline, endcol;
  uint32_t fp, sp;
  // Where the call came from: r1 and the link register when the function
  // was entered at its start (0 when the frame was taken up at a line).
  uint32_t entrysp, retaddr;
};

// A parsed location (AnalyzeString): the texts lie in a buffer of the
// debugger's that the next parse overwrites.
struct LocSpec {
  uint8_t absolute;            // "@" and an address
  uint32_t number;             // a bare number, or the line of the "name:" form
  int32_t col;                 // -1 when not given
  uint32_t number2;            // the line after a second ':'
  int32_t col2;
  uint32_t addr;               // the address after "@"
  char *file;                  // or null
  char *func;
  char *symbol;
  uint8_t given;               // the text named anything
  uint8_t colon;               // the "name:" form
};

// A symbol of the line-mode engine's table (rensym).
struct EngineSymbol {
  EngineSymbol *next;
  EngineSymbol *order;
  uint32_t value;
  uint8_t section;
  uint8_t flags;
  uint8_t kind;
  char name[];
};

// The result of an evaluation (xexpr); opaque to extensions.
struct ValueNode;

// ---- Records filled for the caller ----

// GetSectionInfo: one element per section.
enum { SI_HIDDEN = 1, SI_MOVED = 2 };   // attribute bit 0x80; run address differs from load address
struct SectionInfo {
  uint8_t flags;
  uint32_t start;              // run address
  uint32_t size;
  char name[16];               // NUL-padded
};

// GetVarInformation: the variable's size word, type word and address.
struct VarInfo {
  uint32_t size;
  uint32_t type;
  uint32_t address;
};

// ---- Callbacks ----
// The registrations answer a handle, the node's address; it stays valid until
// the list's next walk after the matching unregistration.

typedef void (*CBFunction)(uint32_t cycles);
typedef void (*CBParamFunction)(uint32_t cycles, uintptr_t param);
typedef void (*EventFunction)(int event);
typedef void (*LoadFunction)(const char *file, int phase);    // 0 before the load, 1 after a good one
typedef void (*ResetFunction)(int zero);
typedef void (*StatusFunction)(int running);                  // 1 starts running, 0 stopped
typedef void (*SessionFunction)(const char *file, int read);  // 1 read, 0 written
typedef void (*UpdateFunction)(int kind);                      // 4 data views, 2 memory edited
// Access 1 read (called before the value is read), 2 write (after it is
// written); size 1, 2 or 4.
typedef void (*MemHookFunction)(uint32_t addr, int size, int access, uintptr_t param);

enum { HOOK_READ = 1, HOOK_WRITE = 2 };

// ---- Target facts ----
// Registers 1..37: r0..r31, lr, ctr, cr, xer, pc; 0x80 added selects core 1.
// A register block (SaveRegisters) is 37 words in that order.
enum { TEV_NREGS = 37, TEV_REGBLOCKSIZE = 148 };
// The longest text Disassemble writes, with its NUL.
enum { TEV_DISASMSIZE = 512 };
// GetEnumValue writes the member's name or this message, with a NUL: the
// buffer needs the longest member name plus one, and at least 29 bytes.
#define TEV_ENUMOUTOFBOUNDS "ENUM VALUE OUT OF BOUNDS!!!!"
enum { TEV_ENUMTEXTMIN = 29 };

#endif  // TQ_APIRECORDS_H
