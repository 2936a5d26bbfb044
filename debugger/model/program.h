// The program model: the debugger's picture of the loaded program. Source
// files with their functions and variables, the types of those variables,
// the address-ordered line records of the object file, the sections of the
// loaded file and, while the program runs, the tracked call stack of each
// core. Extensions read these records in place: the field order is part of
// their interface. Every record's first word links it into its list. The
// line records and the records read from the debug tables (functions and
// their keys, variables, types, names) lie in large blocks that the loaded
// program owns and that are freed with it (loader.h, blocks.h); the other
// records are heap nodes (AllocNode) that own the heap copies of their texts.
#pragma once
#include <cstdint>

#include "formats/dbgtables.h"
// The records themselves are part of the extension API.
#include "api/contract/apirecords.h"

// File record flags.
enum : uint32_t {
  FF_DUPLICATE = 0x01,
  FF_STARTS = 0x02,       // set by the load sequence
  FF_ENTRIES = 0x04,
  FF_NAMED = 0x08,
  FF_PLACEHOLDER = 0x10,
};

// Line records: one debug record of the object file each.
enum : uint8_t { LF_PLUS = 0x40 };      // line flags: "+" after the last ':'
enum : uint8_t { EF_INTERRUPT = 0x01 }; // entry flags: second number marked "+"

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

// The search paths of the settings.
struct PathConfig {
  char *srcpath;    // '|'-separated source directories (heap), or null
  char *extpath;    // the extension path (heap), or null
};
extern PathConfig pathcfg;

// The shared empty text of functions without parameters.
extern char emptytext[];

FileRecord *findfile(const char *name);
FunctionRecord *findfunc(const char *name, const char *filename);
int filecore(const FileRecord *file);
int funccore(const FunctionRecord *func);
int kindcore(int kind);
// Whether a file of this kind is assembler source (either core's).
int kindasm(int kind);
int typelevels(const VarRecord *var);
int isunsigned(uint32_t type);
void filelinerange(const FileRecord *file, uint32_t *low, uint32_t *high);
void funclinerange(const FunctionRecord *func, uint32_t *low, uint32_t *high);

// The declaration word of each storage class ("" when none), and the name of
// a base type code (null for a code outside the table).
extern const char *const classwords[DT_SC_LAST + 1];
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
// The structure (kind 72), union (73) or enumeration (74) of a tag wherever
// the debug tables describe it: a global's type, a local's, a member's, a
// pointer's target; null when none. *code is the base code that has it.
TypeDesc *findtagtype(const char *tag, unsigned kind, uint32_t *code);
