// The program model: the debugger's picture of the loaded program. Source
// files with their functions and variables, the types of those variables,
// the address-ordered line records of the object file, the sections of the
// loaded file and, while the program runs, the tracked call stack of each
// core. Extensions read these records in place: the field order is part of
// their interface. Every record is a heap node (AllocNode) whose first word
// links it into its list; records own the heap copies of their texts.
#pragma once
#include <cstdint>

#include "model/dbgtables.h"

struct FunctionRecord;
struct LineRecord;
struct VarRecord;

// File record flags.
enum : uint32_t {
  FF_DUPLICATE = 0x01,
  FF_STARTS = 0x02,       // set by the load sequence
  FF_ENTRIES = 0x04,
  FF_NAMED = 0x08,
  FF_PLACEHOLDER = 0x10,
};

struct FileRecord {
  FileRecord *next;          // filechain, ascending name
  FunctionRecord *functions; // ascending start address, the file scope last
  LineRecord **defrecs;      // the .dstring records of the file's #defines
  LineRecord *optrec;        // the file's .dopt record, or null
  uint32_t flags;            // FF_*
  uint32_t firstline, lastline;
  uint32_t ndefines;
  char **deftexts;           // the value text of each define record
  char *name;
  void *block;               // owned, freed with the record
  uint8_t kind;              // DT_KIND_*
  uint8_t core;              // 1 for the odd kinds
};

// One activation interval per slot: ten entry stamps, then ten exit stamps.
enum { CHRONOSLOTS = 10 };
struct ChronologyBlock {
  ChronologyBlock *next;
  uint32_t entry[CHRONOSLOTS];
  uint32_t exit[CHRONOSLOTS];
};

struct FunctionRecord {
  FunctionRecord *next;      // functions of the file, ascending start address
  FileRecord *file;
  FunctionRecord *nameless;  // next record of the nameless list
  uint32_t spare1;
  LineRecord *start;         // the function-start record (kind 0x20)
  LineRecord *entry;         // the first function-entry record after it
  LineRecord *end;           // the first function-end record at or after it
  VarRecord *vars;           // parameters and locals, then the statics
  VarRecord *firstlocal;
  VarRecord *varsend;        // after the last variable that is not of class 18
  VarRecord *statics;        // the first class-18 entry, or null
  uint8_t on;                // 1 at load
  uint8_t activated;
  uint8_t nvars;
  uint8_t nparams;
  uint8_t regflag;           // a variable of class 4, 5, 20, 21 or 22 exists
  uint8_t core;
  uint16_t nstatics;
  uint16_t chronopos;        // next free slot of the current block
  uint16_t attr;
  uint32_t spare2[2];
  uint32_t firstline, lastline;
  uint32_t xreflongest, spare3, spare4;   // spare4 is -1 at load
  uint32_t xrefcount1, xrefcount2;
  uint32_t type;             // the function's own type word
  uint32_t calls, cycles;    // kept by the run engine
  char *params;              // "a, b, c", or the shared empty text
  char *rettype;             // declaration words of the return type
  char *name;                // empty for an entry without a name
  uint8_t *xref1, *xref2;    // counted names, ended by a zero byte
  ChronologyBlock *chrono, *chronocur;
  void *timing;              // per-call timing nodes of the run engine
  uint32_t mincycles, maxcycles, mincyclesall, maxcyclesall;
};

// Derivation data of a variable: the bit-field or _Bool word for those codes,
// one word per derivation level from the top (pointer attribute word or array
// dimension), then for codes 72-78 the TypeDesc pointer. Words are wide
// enough to hold that pointer.
typedef uintptr_t DerivWord;
struct TypeDesc;

struct VarRecord {
  FunctionRecord *owner;
  uint8_t cls;               // storage class (SC_*)
  uint8_t core;
  uint16_t attr;
  uint32_t size;
  uint32_t type;             // type word
  int32_t value;             // address, frame offset, register, constant, offset
  uint32_t value2;           // classes 5, 21, 22: the second value
  // Kept by the variables browser: cached target address and 8-byte value,
  // and the format text (null: the type's default).
  uint32_t cacheaddr, spare1;
  uint32_t cacheval[2];
  char *format;
  char *name;                // name, 0, class byte [, extra word]
  DerivWord *deriv;          // derivation words, then the TypeDesc pointer
  uint32_t spare2;
};

struct TypeDesc {
  TypeDesc *next;
  uint16_t nmembers;
  uint32_t key;              // image address of the descriptor
  uint32_t size;
  char *tag;                 // null for an untagged type
  uint32_t spare;
  VarRecord members[];       // ended by an entry with a null name
};

// Line records: one debug record of the object file each.
enum : uint8_t { LF_PLUS = 0x40 };      // line flags: "+" after the last ':'
enum : uint8_t { EF_INTERRUPT = 0x01 }; // entry flags: second number marked "+"

struct LineRecord {
  LineRecord *next;          // linelist, ascending address
  FunctionRecord *func;      // set by the load sequence
  char *fname;               // function name inside text, or null
  int32_t extra;             // third number of a function-entry record
  uint8_t kind;              // DK_* of the object format
  uint8_t lineflags;
  uint8_t entryflags;
  uint16_t line1, col1, line2, col2;
  uint32_t count;            // execution count
  uint32_t cycles;
  uint32_t addr;
  char text[];               // the file name (after reading)
};

// The tracked frames of one core, newest first.
struct CallFrame {
  CallFrame *next;           // towards the caller
  FunctionRecord *func;
  LineRecord *line;          // the statement last reached in the frame
  uint8_t locals;            // the frame's variables can be read
  uint8_t marks;             // bit 0: frame pointer recorded
  uint32_t curline, curcol, endline, endcol;
  uint32_t fp, sp;           // frame pointer, stack pointer at entry
};

struct SectionRecord {
  SectionRecord *next;       // ascending run address
  uint8_t attr;
  uint8_t num;               // 0-based
  char name[15];
  uint32_t runaddr, loadaddr, fileoff, size, end;
};

struct ModuleRecord {
  uint8_t section;           // 0-based after reading
  uint8_t spare[15];
  uint32_t first, second;
};
struct ModuleTable {
  uint32_t count;
  ModuleRecord *records;
};

// A function entry read from the debug tables, by the entry's image address.
struct FuncKey {
  FuncKey *next;
  uint32_t key;
  FunctionRecord *func;
};

// The roots of the model.
struct DbgModel {
  FileRecord *filechain;
  LineRecord *linelist;
  FunctionRecord *nameless;
  LineRecord *optlist;       // .dopt records, newest first
  LineRecord *strlist;       // .dstring records, ascending address
  FuncKey *funckeys;
  CallFrame *callstack[2];
  CallFrame *curframe[2];
  CallFrame *lastpopped[2];
  TypeDesc *typelist;
  SectionRecord *sectionlist;
  ModuleTable modules;
  uint16_t nfiles;           // file records met
  uint16_t nstarts;          // function-start records met
  uint32_t nstmts;           // statement records (kinds 0x01, 0x04, 0x08, 0x20)
  uint8_t hasdebug;          // the file carried debug records
  uint8_t hasxref;           // .dstring records exist
  uint32_t lineepoch;        // changes whenever linelist is freed or read anew
  // The source-text printer's position.
  uint32_t srclineno, srclen;
  char *srcname;
};
extern DbgModel dbgmodel;

// The shared empty text of functions without parameters.
extern char emptytext[];

FileRecord *findfile(const char *name);
FunctionRecord *findfunc(const char *name, const char *filename);
int filecore(const FileRecord *file);
int funccore(const FunctionRecord *func);
int kindcore(int kind);
int typelevels(const VarRecord *var);
int isunsigned(uint32_t type);
void filelinerange(const FileRecord *file, uint32_t *low, uint32_t *high);
void funclinerange(const FunctionRecord *func, uint32_t *low, uint32_t *high);

// The declaration word of each storage class ("" when none), and the name of
// a base type code (null for a code outside the table).
extern const char *const classwords[SC_LAST + 1];
const char *typenameof(unsigned code);

// The order of base codes that indexes the size and format tables, and the
// index of a code (-1 when not in the table).
enum { NTYPECODES = 28 };
extern const uint8_t typecodes[NTYPECODES];
extern const uint8_t typesizes[NTYPECODES];
int typeindex(unsigned code);
// Size in bytes of a variable's type: structures from their TypeDesc, arrays
// the element size times the dimension, pointers 4.
uint32_t typesize(const VarRecord *var);

// Reading a variable's derivation data.
int derivbase(const VarRecord *var);              // index of the top level's word
uint32_t derivword(const VarRecord *var, int i);  // word i, 0 when absent
TypeDesc *typedescof(const VarRecord *var);       // null for other codes
uint32_t bitfieldword(const VarRecord *var);      // 0 for other codes
