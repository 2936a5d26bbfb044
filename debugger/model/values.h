// Typed target values: reading and writing a value of a C type in target
// memory or a register, the IEEE conversions, variable addresses, register
// variable names and the source lines of line records.
#pragma once
#include <cstdint>

#include "model/program.h"

// The 8-byte value record of a read.
union TgtValue {
  int32_t l;
  uint32_t u;
  double d;
  uint8_t b[8];
};

// Storage classes whose value lives in a register.
int isregclass(int cls);
// The class of a register variable of an outer frame whose register a newer
// frame saved: read in memory at the slot's low bytes, written as the whole
// saved word (the register it is restored to).
enum { SC_SAVEDREG = 28 };

// type: the type word (a derived type reads as a pointer); deriv: the
// variable's derivation data (the bit-field or _Bool word first).
// Whether an enumeration of 1 or 2 bytes (its type word and derivation
// data, the TypeDesc last) holds signed values: one of its values is
// negative, or its values are unknown.
int enumissigned(uint32_t type, const DerivWord *deriv);

void getvalue(TgtValue *out, uint32_t where, const DerivWord *deriv, int cls, uint32_t type, int ptrclass);
void putvalue(const TgtValue *v, uint32_t where, uint32_t type, int cls, const DerivWord *deriv);

double ieeetod(const uint8_t *bytes, int dbl);
void ieeefromd(double x, uint8_t *bytes, int dbl);

uint32_t varaddr(const VarRecord *var, CallFrame *frames);
// The same, and in *where the class to read it with: a parameter moves
// between its register and its save slot when the prologue has run, and an
// outer frame's register variable lies where a newer frame saved the
// register (frameplace).
uint32_t varwhere(const VarRecord *var, CallFrame *frames, int *where);
// A register place (cls a register class, where its number) of frame's
// variable of the type: the address in the save slot where a newer frame
// keeps the register's value for it, with *cls SC_SAVEDREG, or the
// register itself.
uint32_t frameplace(const CallFrame *frame, int *cls, uint32_t where, uint32_t type);
const char *regvarname(int reg, int reg2, int code, int cls);

int srcline(const LineRecord *r);
// The line or function start exactly at addr (the one findline finds there).
LineRecord *findlineat(uint32_t addr);
uint32_t lineaddr(const char *file, uint32_t line, int32_t col);
char *locwin(char *text, uint32_t addr);
