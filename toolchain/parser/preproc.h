// The preprocessor's own interfaces: the macro table and expansion, the
// directives and the evaluation of "#if" conditions.
#pragma once
#include "parser.h"

// ---------------------------------------------------------------- macros

struct MacroDef {
  MacroDef *next;         // every macro, most recently defined first
  MacroDef *active;       // the macros expanded during one top-level expansion
  MacroDef *chain;        // the next macro of the same hash bucket
  PpToken *body;
  char *textblock;        // the body's white space and spellings
  int32_t nparams;        // 0 object-like, -1 "()", otherwise the count
  uint8_t state;          // 1 rescanning its expansion, 2 expanded in this line
  uint8_t used;           // expanded since the last usedmacros()
  uint8_t variadic;       // the last parameter is "..."
  uint8_t onactive;       // linked on the active list
  uint16_t namelen;
  char name[1];           // namelen characters, NUL-terminated
};

MacroDef *definemacro(PpToken *name);
MacroDef *lookupmacro(const PpToken *name);
int ispredefined(const PpToken *name);
int samemacro(const MacroDef *a, const MacroDef *b);
void undefmacro(const PpToken *name);
int expand(PpToken **holder, int mode);

// A definition parsed but not entered in the table (to compare with an
// existing one); freed with dropmacro.
MacroDef *parsemacro(PpToken *name);
void dropmacro(MacroDef *m);

// The option mask that __TOLM__ gives.
long optionmask(void);

// ---------------------------------------------------------------- directives

struct CondRecord {
  const char *file;       // where its latest directive stood
  long line;
  char state;             // 'I', 'E', 'i' or 'e'
  char taking;            // the current branch is compiled
};

struct DirectiveState {
  int directive;          // a directive handler runs: invocations read no lines
};

// ---------------------------------------------------------------- "#if" values

// Evaluates the tokens of an "#if" or "#elif" line after the identifier
// replacement (the end of line replaced by ";"). Returns 0 when the
// expression is bad, 1 when it is followed by the ";", 2 when something
// else follows. The value is set in the first two cases.
int evalcondition(PpToken *tokens, long long *value);

// Converts a number token as an integer constant; false when it is none.
bool integerconstant(const PpToken *t, long long *value);

// Decodes the text between the quotes of a string literal token.
void stringtext(const PpToken *t, std::string &to);

// ---------------------------------------------------------------- text output

