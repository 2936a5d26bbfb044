// What the program model asks of the engine above it: its symbols and its
// line index, and the news it gives of call frames and freed records. The
// command language fills in modellookup at start (command/simhost.cpp);
// until then lookups find nothing and news go nowhere.
#pragma once
#include <cstdint>

#include "api/contract/apirecords.h"

// The line index, one entry per address that has line records, ascending.
// The run loop reads it directly: a lookup is one binary search.
struct LineGroup {
  uint32_t addr;
  LineRecord *first;       // the first record at addr
  LineRecord *stmt;        // the statement that starts here (lineat)
  // The line statistics of an executed instruction: one at addr counts for
  // counted (and a function start right before it, startonly, gets the count
  // only); one beyond addr, before the next entry, adds its cycles to holder.
  LineRecord *counted, *startonly, *holder;
  LineRecord *lastline;    // the last line or function start up to here
  LineRecord *laststmt;    // the last entry, line or function start up to here
  LineRecord *nextfrom[2]; // the first function end (0 only), line or start from here on
  LineRecord *exitfrom;    // the first function exit from here on
};

struct ModelLookup {
  // The line index (see command/lookups.h: lineat, lookupat, findline).
  LineRecord *(*lineat)(uint32_t addr);
  const LineGroup *(*lookupat)(uint32_t addr);
  LineRecord *(*findline)(uint32_t addr);
  // The engine's symbols: defsym, the batch of a program's symbol table, and
  // the symbol of a name (null when none).
  EngineSymbol *(*defsym)(const char *name, uint32_t value);
  void (*batchbegin)(void);
  EngineSymbol *(*batchdef)(const char *name, uint32_t value);
  void (*batchend)(void);
  EngineSymbol *(*symbol)(const char *name);
  // The command language's quiet mode (option -v): no load summaries.
  int (*quiet)(void);
  // A call frame of the core was pushed or popped; function is 0 for the
  // file scopes ("." names).
  void (*framepushed)(int core, int function);
  void (*framepopped)(int core, int function);
  // The program model's records were freed; the project trees go with them.
  void (*modelfreed)(void);
  void (*treesdestroyed)(void);
};
extern ModelLookup modellookup;
