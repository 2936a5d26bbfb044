// Loop optimisation while loops are parsed: loop records with their index
// and height, invariant assignments moved in front of a loop, a while after
// an assignment turned into a for, and the conversion of for loops into
// counted loops.
#pragma once
#include "stmt.h"

struct LoopRecord;

// Opens the record of a for loop whose increment steps an integral
// variable by 1; null when the increment has another form.
LoopRecord *open_loop(const ExprNode *incr);
// Opens the record of a while loop that follows an expression statement;
// it has no index until the while becomes a for.
LoopRecord *open_while_loop(void);
// A finished for loop with its record: counted-loop conversion. start is
// the stamp before the loop, header the one after its header; calls and
// ops are the call and operation counts after the header. The statement
// may become a block of the loop and the index's final value, or a plain
// statement around the loop. Returns the assignment whose
// value the index is known to hold after the loop, or null. A record
// without index (a while that stayed a while) is only closed.
ExprNode *finish_loop(Stmt *s, LoopRecord *r, uint32_t start, uint32_t header, uint32_t calls, uint32_t ops);
// Leading invariant assignments of a do or for loop's body run once,
// before the loop. For a do loop the statement becomes a block of them
// followed by a copy of the loop, which is returned; otherwise s.
Stmt *hoist_invariants(Stmt *s, uint32_t start);
// A while after an assignment whose body ends by stepping the assigned
// variable becomes the for loop it spells out; the record takes the
// variable when the step is by 1.
bool while_to_for(Stmt *s, Stmt *previous, LoopRecord *r);
// list, e: e appended to a comma list (e alone when there is none).
ExprNode *append(ExprNode *list, ExprNode *e);
// An expression statement at's position storing value through set, whose
// target is marked an initialisation: the finishing pass drops the store
// when nothing reads the variable later.
Stmt *finalstore(const Stmt *at, ExprNode *set, ExprNode *value);

// Whether a loop's index may live in temporaries only, its final value
// stored after the loop: a private local may; a global or static is read by
// the functions the loop calls and by the caller after a return from inside
// the loop, so it may only when the loop does neither.
bool indexmaygo(const Stmt *loop, const Symbol *index);

// Strength reduction (strength.cpp). The function's anchor temporary, made
// after the declarations of its outermost block: the ".itmp" temporaries
// are linked behind it, so that they all belong to that block.
void anchor_temporary(void);
// A finished for loop with index S at depth D: addresses stepping with the
// index become temporaries, and the index goes when nothing else reads it.
void reduce_strength(Stmt *s, Symbol *S, int D);
// Puts rest right after the finished loop s: s becomes a block of a copy of
// the loop and rest, so that rest stays with the loop wherever it stands.
void place_after(Stmt *s, Stmt *rest);
