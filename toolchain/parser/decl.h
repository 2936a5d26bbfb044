// Types, symbols, scopes, record pools and labels, and the declaration
// parser with its memory spaces, structures, unions and enumerations.
#pragma once
#include <cstdint>

#include "lexer.h"

// ---------------------------------------------------------------- types

// Type codes: bit 0 unsigned, bit 1 bit field, the high nibble the class.
enum : uint8_t {
  TY_CHAR = 16, TY_UCHAR = 17, TY_BF8 = 19, TY_SHORT = 32, TY_USHORT = 33, TY_BF16 = 35,
  TY_INT = 48, TY_UINT = 49, TY_BF32 = 51, TY_LONG = 64, TY_ULONG = 65, TY_FLOAT = 88,
  TY_DOUBLE = 92, TY_STRUCT = 96, TY_UNION = 100, TY_ENUM = 104, TY_VOID = 112,
  TY_PTR = 128, TY_ARRAY = 132, TY_FUNC = 136,
  TY_PERMANENT = 0,   // see newtype: a code with 0x100 added makes a permanent record
};
inline bool isfloatcode(int code) { return code >= 80 && code <= 95; }
inline bool isaggregate(int code) { return code == TY_STRUCT || code == TY_UNION; }

struct Symbol;
struct Stmt;

// What a function type knows of its parameters.
enum : uint8_t {
  FN_NONE = 0,       // declared without a parameter list
  FN_PROTO = 1,      // typed list; ends with a void terminator unless variadic
  FN_OLDSTYLE = 2,   // identifier list
};

// One node of a type chain: derivations (pointer, array, function) end in a
// base record. The given record's "param" word is split into fields by what
// it holds, so no pointer is ever kept in 32 bits.
struct TypeRec {
  TypeRec *link;         // pool chain
  TypeRec *base;         // target, element, result; an enumeration's underlying type
  uint8_t code;
  uint8_t protokind;     // function: FN_NONE, FN_PROTO or FN_OLDSTYLE
  uint16_t debuglabel;
  uint16_t ptrmods;      // pointer: its own modifier word
  uint8_t bitoffset;     // bit field
  uint8_t bitwidth;
  uint8_t bitsigned;     // bit field declared signed: loads sign-extend
  uint16_t depth;        // levels of types below, counted where declarations make them
  uint32_t dim;          // array: dimension, 0 unknown
  Symbol *params;        // function: parameters in order (Symbol::nextparam)
  Symbol *tag;           // structure, union, enumeration: the tag symbol or null
  Symbol *members;       // structure, union: members in order; enumeration: first
                         // constant; function: the names of its parameter list
  Symbol *prototags;     // function: the tags declared in its parameter list
  uint32_t size;         // structure, union: bytes
};

// The bit-field codes, 67 (the unsigned-long field no declaration makes) included.
inline bool isbitfieldtype(const TypeRec *t) {
  return t->code == TY_BF8 || t->code == TY_BF16 || t->code == TY_BF32 || t->code == 67;
}
// A bit field declared signed (a plain int field is unsigned).
inline bool issignedfield(const TypeRec *t) { return isbitfieldtype(t) && t->bitsigned; }
// The width in bits of an integral type: a bit-field's width, else its size.
int widthof(const TypeRec *t);

// The base types (the run's: ty_int() and so on); plain char follows -u,
// double follows -f.
TypeRec *plainchar(void);

uint32_t sizeoftype(const TypeRec *t);
int aligntype(const TypeRec *t);
long alignup(long n, const TypeRec *t);
int typesequal(const TypeRec *a, const TypeRec *b);
int assignable(const TypeRec *to, const TypeRec *from);
int comparable(const TypeRec *a, const TypeRec *b);
int ranksabove(int a, int b);
// The integer type below an enumeration, else the type itself.
const TypeRec *underlying(const TypeRec *t);

// ---------------------------------------------------------------- symbols

enum : uint8_t {
  SC_NONE = 0, SC_ALIAS = 5, SC_ARG = 25, SC_REGARG = 28, SC_ADDRTEMP = 29,
  SC_AUTO = K_AUTO, SC_CASE = 130, SC_ENUMCONST = 132, SC_DEFAULT = 134,
  SC_EXTERN = K_EXTERN, SC_REGISTER = K_REGISTER, SC_STATIC = K_STATIC,
  SC_MEMBER = 152, SC_TYPEDEF = K_TYPEDEF,
};

enum : uint32_t {
  SF_DEFINING = 0x1,       // tag: its body is being read
  SF_READ = 0x2,
  SF_FILELEVEL = 0x4,      // declared at file level
  SF_LASTCONST = 0x8,      // enumeration constant: the last of its list
  SF_WRITTEN = 0x20,       // a defined function, or an object already written
  SF_HIDDEN = 0x40,
  SF_THISUNIT = 0x800,     // declared at file level in this unit
  SF_ANONUNION = 0x100000, // not the first member of an anonymous union
  SF_ANNOUNCED = 0x10000000, // @ modifier: its IR_SPACEDEF is written
};

struct Symbol {
  Symbol *next;
  Symbol *self;          // the symbol itself when its declaration failed
  void *extra;           // the constant a variable is bound to
  TypeRec *type;
  Name *name;
  Symbol *link;          // register symbol, goto target; enumeration constant: the next one
  uint32_t opusage;
  int32_t value;         // offsets, enumeration value, alias address; statics: private number
  uint8_t flow[16];
  uint32_t declline;
  uint32_t line;
  uint16_t column;
  uint32_t flags;
  uint32_t usemask;
  uint16_t debuglabel, typelabel;
  uint16_t mods;
  uint16_t uses;
  uint8_t cls;
  bool infile;           // on some file's symbol list
  uint32_t readstamp;    // sequence stamps: last read, last and previous assignment
  uint32_t setstamp, prevsetstamp;
  uint32_t declstamp;    // the loop-test counter when a local was declared
  Stmt *target;          // goto label, case entry: the statement it labels
  Symbol *nextparam;     // the parameters of a function type, in order
  Symbol *filenext;      // the file's symbol list
};

// The name lists, newest first. A scope is a remembered list head.
struct SymLists {
  Symbol *names;         // ordinary names
  Symbol *tags;
  Symbol *protonames;    // inside a parameter list
  Symbol *prototags;
  Symbol *attributes;    // #pragma attribute entries
  Symbol *modifiers;     // the @ modifiers
  Symbol *labels;
  Symbol *namescope;     // marks of the current scopes
  Symbol *tagscope;
  int inproto;           // depth of parameter lists being read
  int infunction;        // a function body is being read
};

Symbol *lookup(const Name *name, Symbol *list, Symbol *stop);
Symbol *newsym(Symbol **list, Name *name, int cls, TypeRec *type);
Symbol *freesyms(Symbol *first, Symbol *stop);
TypeRec *newtype(int code, TypeRec *base);
void marktypes(void);
void releasetypes(void);
int newlabel(void);
void endunit(int final);
// The symbol's name as the message "%.*s" pair wants it.
inline int namelen(const Symbol *s) { return s && s->name ? s->name->length : 0; }
inline const char *namechars(const Symbol *s) { return s && s->name ? s->name->chars : ""; }
// Reports a message about a symbol at a position of its own.
void reportat(const char *format, const Symbol *s, uint32_t line, uint16_t column);
void addfilesymbol(Symbol *s);

// ---------------------------------------------------------------- declarations

// Modifier-word bits.
enum : uint16_t {
  M_SPACE = 0x3000, M_TINY = 0x1000, M_NEAR = 0x2000, M_FAR = 0x3000,
  M_CONST = 0x8000, M_VOLATILE = 0x4000, M_FUNC = 0x0800, M_NOSTACK = 0x0400,
  M_INLINE = 0x0200, M_PACKED = 0x0100, M_USER = 0x00FF,
};

// defaultspace's kind is the symbol's class, or this for a pointer target.
enum { DS_TARGET = -1 };

// Which storage classes a specifier list may carry.
enum ClassSet { CL_ANY, CL_FILE, CL_PARAM, CL_MEMBER };

struct DeclSpec {
  uint8_t cls;
  uint32_t flags;        // carried into the symbol's flags
  uint16_t mods;
  TypeRec *type;
  Name *name;            // null for an abstract declarator
  int32_t value;
  uint16_t ptrmods;      // the innermost pointer's word being built
  bool implicit;         // no type specifier: int
  bool declared;         // a tag or body was declared (counts as declaring)
  bool hadsigned;        // "signed" was written (-csb)
  bool isfunctype;       // the specifier type itself is a function type
  uint32_t line;         // the name's position
  uint16_t column;
};

int declspec(DeclSpec &d, ClassSet allowed);
int declarator(DeclSpec &d);
void external(void);
void spacemods(uint16_t &w);
uint16_t defaultspace(uint16_t w, int kind, int code);
uint16_t mergemods(uint16_t oldw, uint16_t neww);
void placeat(Symbol *s);
int unitdeclarations(void);   // objects and functions the unit declared

// Initialisers of objects of static storage: 1 for a definition.
int init_global(Symbol *s);
// A local's initialiser: the assignment to place as a statement, or null
// (none, or a static local written at once).
struct ExprNode;
ExprNode *init_local(Symbol *s);

// Structures, unions and enumerations.
TypeRec *aggregate(int keyword, uint16_t mods, DeclSpec &d);

// A constant expression where one is required (mode 1 of constexpr_).
long constantexpr(void);
