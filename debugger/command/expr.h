// The expression evaluator: C expressions against the loaded program, the
// registers, the simulator's counters, user variables and engine symbols.
// One evaluation gives one ValueNode; putresult prints it.
#pragma once
#include <cstdint>
#include <string>

#include "model/program.h"

struct EngineSymbol;

// Storage kinds of a value beyond the storage classes of the debug tables.
enum {
  VS_VALUE = 0,     // a computed value: neither assignable nor addressable
  VS_MEMORY = 1,    // an object in target memory
  VS_LINKSYM = 6,   // a linker symbol without debug information
  VS_REGISTER = 13, // a processor register ($name)
  VS_COUNTER = 25,  // $time (address 1) or $xtime (address 3)
  VS_USERVAR = 26,  // .name
  VS_ENGSYM = 27,   // an engine symbol found by its plain name
};

// Error numbers of an evaluation (texts of the string table).
enum {
  XE_ZERODIV = 12, XE_SYNTAX = 13, XE_INTERNAL = 51, XE_BADVAR = 52, XE_NOTADDR = 53,
  XE_NOACCESS = 54, XE_TYPE = 55, XE_FIELD = 56, XE_OPERATOR = 57, XE_EXTRA = 58,
  XE_NOTUPDATABLE = 61,
  XE_DEPTH = 30,   // "stack overflow": nested deeper than the evaluator allows
  XE_CALL = 100,   // a function call: the debugger calls nothing in the target
  XE_NOTYPE = 101, // a struct, union or enum tag that the program does not describe
  XE_BIGCONST = 102, // an integer constant beyond 32 bits
  XE_NOTOPERATOR = 103, // C's ++, --, op= or comma operator: the text says what to write
  XE_BADCAST = 104,  // a cast to a structure, union, array or function type: the text says which
};

// One character of a C character constant at *cursor, its escapes decoded
// (\n \t \r \0 \\ \' \" \a \b \f \v, octal, \x): its byte; *cursor moves past
// it. The evaluator and the line-mode engine read their constants so.
unsigned char cconstchar(const char **cursor);

// The text of an evaluation error: the string table's, or the evaluator's
// own for the numbers past it.
const char *xerrortext(int error);

// Deeper than any expression typed or written in a command file, and a small
// part of the stack at the evaluator's cost per level.
enum { MAXEXPRNEST = 1000 };

union ValueWord {
  int32_t l;
  uint32_t u;
  double d;
  uint8_t b[8];
};

// The result of one evaluation. The head mirrors a VarRecord so that a
// variable or member record copies into it field by field.
struct ValueNode {
  void *first;         // the first word of the variable or member record
  uint8_t cls;
  uint8_t core;
  int16_t ptrclass;    // negative: the derivation data starts with the next level's class
  uint32_t size;       // typesize at the end of xexpr (0 for a computed value)
  uint32_t type;       // type word
  uint32_t address;    // target address, register or counter number, or the value itself
  uint32_t value2;
  uint32_t spare[4];
  char *format;
  char *text;          // the expression's text, then its storage kind byte
  DerivWord *deriv;    // derivation words, then the TypeDesc pointer
  uint32_t spare2;
  ValueWord value;     // an integer in the low half, or a double
  uint8_t storage;     // VS_* or a storage class
  uint8_t ownsderiv;   // deriv is a heap block of this node
  uint32_t count;      // elements to print ([#], [i#n]); 0: one value
  EngineSymbol *sym;   // the engine symbol of a user variable
  uint32_t nderiv;     // words of an owned deriv block
};

// Evaluates the longest expression at *cursor, leaves *cursor after it and
// the error number (0: none) in *error. Never null; free it with xfree.
extern "C" ValueNode *xexpr(const char **cursor, int *error, int fetch);
extern "C" int xfree(ValueNode *node);
// A note on the last evaluation's meaning, or null: a function's name that
// several files' static functions share took one of them.
const char *xnotice(void);
// Evaluates text whole: 58 when anything but blanks follows the expression.
extern "C" int Expression(int fetch, const char *text, int *isdouble, int32_t *value32, double *value64);
// While set, '=' ends an expression (the update command's own '=').
extern int noassign;
// The end of a list argument: its ',', ';' or '}' outside brackets and
// quotes, or the end of the text; and the argument's text, trailing blanks
// dropped.
const char *xargend(const char *p);
std::string xargtext(const char *p);
// Errors that are shown with the expression's whole text: the text up to
// where the evaluator stopped would cut it.
bool xwholeerror(int error);
// "TEXT: EXPRESSION" of a failed evaluation: its whole argument at p for
// the errors that need it, else the node's text.
std::string xerrorline(int error, const ValueNode *node, const char *p);
// Whether text holds an assignment, its operators read as the evaluator
// reads them (quoted texts passed over).
bool assigns(const char *text);

// Printing.
extern "C" void putresult(ValueNode *node, int format);
int isptrscalar(const ValueNode *node);
void putdouble(const double *value);
// The text putdouble prints, for the windows that show the same values.
std::string doubletext(double x);
// "    text = value\n", or the bare value of an aggregate.
void putevaluation(ValueNode *node, int format);

// ---- shared by the evaluator's files
// The type word's base code and derivation helpers on a node.
inline unsigned basecode(uint32_t type) { return type & 0xFF; }
inline unsigned topstep(uint32_t type) { return type >> 30; }
inline bool isderived(uint32_t type) { return type > 0x3FFFFFFF; }
inline bool isptrop(uint32_t type) { return topstep(type) == 1 || topstep(type) == 3; }
inline bool isinteger(uint32_t type) { return !isderived(type) && basecode(type) <= 34; }
inline bool isfloating(uint32_t type) {
  return !isderived(type) && basecode(type) >= 40 && basecode(type) <= 42;
}
inline bool isarith(uint32_t type) { return !isderived(type) && basecode(type) <= 42; }
// A double as an integer: truncated toward zero, held to the 32-bit range
// (a NaN gives 0).
int32_t truncdouble(double d);
uint32_t nodetypesize(const ValueNode *node);
// The size of the type one level below a pointer or array node.
uint32_t elemsize(const ValueNode *node);
// Removes the top derivation (a subscript or a dereference).
void droplevel(ValueNode *node);
// Adds a pointer level on top.
void addptrlevel(ValueNode *node);
// Replaces the node's derivation data by an owned block of n words.
void setderiv(ValueNode *node, DerivWord *words, uint32_t n);
void releasederiv(ValueNode *node);
// Reads the node's value from the target by its type and storage.
void fetchvalue(ValueNode *node);
// First error wins.
void seterror(int error);
extern int xerror;

// Operators: a prefix operator on a node, a binary one on left and right.
// Token codes of the operators are shared with the parser.
enum Token {
  T_END, T_INT, T_FLOAT, T_NAME,
  T_NOT, T_NE, T_MOD, T_AND, T_ANDAND, T_LP, T_RP, T_MUL, T_PLUS, T_MINUS, T_ARROW, T_DOT,
  T_DIV, T_LT, T_SHL, T_LE, T_ASSIGN, T_EQ, T_GT, T_SHR, T_GE, T_LB, T_RB, T_XOR, T_OR,
  T_OROR, T_TILDE, T_HASH, T_QUEST, T_COLON,
  T_INCR, T_DECR, T_COMPOUND,   // C's ++, -- and op=: refused
};
// While nonzero, operators compute types only: no zero divide, no
// assignment (the branch of ?: not taken, the operand of sizeof).
extern int xskipping;
void applyprefix(int op, ValueNode *node);
void applybinary(int op, ValueNode *left, ValueNode *right);
// cond ? chosen : other, the result into the condition's node.
void applyconditional(ValueNode *result, ValueNode *chosen, ValueNode *other);
// C's integer promotions and usual arithmetic conversions: type codes int,
// unsigned int, long or unsigned long.
uint32_t promotedtype(const ValueNode *node);
uint32_t commontype(uint32_t a, uint32_t b);

// The commands x and eval, and mess.
const char *cmd_eval(const char *args, int verbose);
const char *cmd_mess(const char *args, int verbose);
