// Function definitions: arguments, their slots and the argument area, and
// the per-function state.
#pragma once
#include "decl.h"

// Argument flags of the symbol's flag word.
enum : uint32_t {
  AF_INREG = 0x8,        // arrived in an argument register
  AF_PROMOTED = 0x80,    // declared type differs from the promoted one
  AF_DECLARED = 0x4,
};
// The per-function modifier bit for a prototype without the void terminator.
enum : uint16_t { FM_VARARGS = 0x4000 };

struct FunctionState {
  Symbol *fn;            // the function being defined, or null
  uint16_t mods;         // its modifier word, FM_VARARGS included
  Symbol *args;          // the declared arguments in order (Symbol::nextparam)
  long argsize;          // the size of the argument area
  Stmt *body;            // the outermost block once parsed
  Symbol *filenames;     // the ordinary names outside the function
  long declline, braceline;   // the declaration's line and the body's brace
  uint32_t tailcalls, callcount;
  // Storage: the frame offset of locals and its lowest value, the register masks.
  long frame, lowestframe;
  uint32_t intavail, intused, floatavail, floatused;
  // Argument slots.
  uint8_t intslots, floatslots;
  bool slotstop;
};

// Hands out argument slots: a null type resets the state for a function
// with modifier word mods; else 1 when the type got its slots.
int give_argument_slot(const TypeRec *type, uint16_t mods, Symbol *arg);

// A declarator of function type met at file level: 1 when a body followed.
int define_function(Symbol *s);

struct Stmt;
// The per-function passes of storage and output.
void setup_registers(Stmt *outermost);
void place_locals(Stmt *block);
// A block a rewrite made outside the function's chain: the function's
// clean-up gives back the locals later placed in it too.
void keeplooseblock(Stmt *block);
void writefunctionrecords(const FunctionState &f);
