// Loop optimisation while loops are parsed: loop records with their index
// and height, and the conversion of for loops into counted loops.
#pragma once
#include "stmt.h"

struct LoopRecord;

// Opens the record of a for loop whose increment steps an integral
// variable by 1; null when the increment has another form.
LoopRecord *open_loop(const ExprNode *incr);
// A finished for loop with its record: counted-loop conversion. start is
// the stamp before the loop, header the one after its header; calls and
// ops are the call and operation counts after the header. The statement
// may gain a remainder in its next link (the index's final value).
void finish_loop(Stmt *s, LoopRecord *r, uint32_t header, uint32_t calls, uint32_t ops);
void resetloops(void);

// Strength reduction (strength.cpp). The function's anchor temporary, made
// after the declarations of its outermost block: the ".itmp" temporaries
// are linked behind it, so that they all belong to that block.
void anchor_temporary(void);
// A finished for loop with index S at depth D: addresses stepping with the
// index become temporaries, and the index goes when nothing else reads it.
void reduce_strength(Stmt *s, Symbol *S, int D);
void resetstrength(void);
// Puts rest right after the finished loop s: s becomes a block of a copy of
// the loop and rest, so that rest stays with the loop wherever it stands.
void place_after(Stmt *s, Stmt *rest);
