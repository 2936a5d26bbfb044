// Statements: the statement record, case entries, the statement parser with
// its reachability marks, and the finishing pass run once per function.
#pragma once
#include <cstdint>

#include "expr.h"

enum StmtKind : uint8_t {
  SK_EXPR = 0, SK_PLAIN = 1, SK_BLOCK = 16, SK_REGCOPY = 28, SK_ASM = 31, SK_BREAK = 129,
  SK_CONTINUE = 133, SK_DO = 135, SK_FOR = 141, SK_GOTO = 142, SK_IF = 143, SK_RETURN = 147,
  SK_SWITCH = 153, SK_WHILE = 159, SK_COUNTED = 176, SK_PENDINIT = 253,
};

// Statement flags.
enum : uint16_t {
  SF_BROKEN = 0x0001,      // a break leaves this loop or switch
  SF_CONTINUED = 0x0002,   // a continue targets this loop
  SF_HASGOTO = 0x0004,     // the loop contains a goto
  SF_NOEND = 0x0008,       // never completes normally
  SF_DEAD = 0x0010,        // unreachable: skipped by the finishing pass and the writer
  SF_CASE = 0x0020,        // carries a case or default label
  SF_LABELLED = 0x0040,    // carries a goto label or holds a statement that does
  SF_CALLS = 0x0080,       // outermost block of a function that calls others
  SF_INDEXREAD = 0x0100,
  SF_INDEXSET = 0x0200,
  SF_UNROLL = 0x0400,
  SF_INLINE = 0x0800,      // made for an inline expansion: no line record
};

// A case or default label: a symbol record of class SC_CASE or SC_DEFAULT
// with its value and target statement, in the switch's list in ascending
// order of value (a later entry before an earlier one of the same value).
using CaseEntry = Symbol;

// One statement. The given record shares a few slots between kinds; here
// each meaning has its own field.
struct Stmt {
  Stmt *link;            // pool chain
  Stmt *next;            // the next statement of its block; the next assembly chunk
  ExprNode *expr;        // expression, test or returned value
  Stmt *body;            // then-branch, loop or switch body, first statement of a block,
                         // the loop or switch that break and continue leave, the chunks
  Symbol *target;        // goto: the label symbol or the case entry
  Stmt *alt;             // else-branch
  ExprNode *init;        // for: initialisation
  CaseEntry *cases;      // switch: the case list
  Stmt *nextblock;       // block: the next block of the function's chain
  ExprNode *incr;        // for: increment
  Symbol *locals;        // block: its locals
  const char *text;      // assembly chunk: its text (owned), length in line2
  const char *file;
  uint32_t line, endline;
  uint32_t line2, line3;
  uint16_t col, endcol;
  uint16_t col2, col3;
  uint16_t flags;
  uint16_t label;
  uint8_t kind;
};

// The parse state of the function's statements.
struct StmtState {
  Stmt *curswitch;       // the innermost switch, null outside one
  Stmt *blocks, *lastblock;   // the function's block chain
  uint32_t tailcalls;
};

Stmt *newstmt(int kind);
// s takes from's file and its start and end positions.
void spanof(Stmt *s, const Stmt *from);
void releasestmts(void);

Stmt *parse_statement(Stmt *loop, Stmt *breakable, Stmt *previous);
void add_case_label(int kind, long value, Stmt *statement);
void freecaseentries(void);   // every case entry of the function
Stmt *make_jump_stmt(const Stmt *statement);
// The reachability marking of a block's statement loop: a running mark
// that each statement updates; true while statements cannot be reached.
struct Reach {
  bool mark, warned;
};
void reach(Reach &r, Stmt *s);

void finish_stmt(Stmt *s);
void finish_switch(Stmt *s, ExprNode *test);
// 0 unknown, 1 the test is false on the first trip, 2 true.
int first_trip_test(const ExprNode *init, const ExprNode *test);
// The narrowing of an expression before output, towards the type when given.
ExprNode *narrow(ExprNode *e, const TypeRec *target);

// The label symbol of a name in the function's label list, made when absent.
Symbol *labelof(Name *name);

// Blocks (function.cpp): the block statement, a new one when null.
Stmt *parse_block(Stmt *loop, Stmt *breakable, Stmt *block);

