// Debug tables: the per-file tables, function records, locals, types and
// cross references that the parser writes as labelled data into the
// intermediate file (and, with -an, into the analyser file).
#pragma once
#include "function.h"

// Opens the file's tables when needed and, for a function, writes its entry
// (its record's start); without a function closes the file's tables.
void filedebug(FileRecord *file, Symbol *function);
// The rest of a function's record after its entry: its lines, result type,
// locals tables and cross-reference lists.
void debugfunctionbody(const FunctionState &f);
// With -xx: every macro used since the last call, most recently defined
// first (macros.cpp).
void usedmacros(void);
void writedebugmacro(const char *name, size_t namelen, const char *first, size_t firstlen);
