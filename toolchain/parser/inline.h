// Inline functions: the recorded body of a definition and its expansion
// in front of the statement expression that calls it.
#pragma once
#include "stmt.h"

// The statement expression with its inline calls expanded: the expansions
// run first, inside an OP_PREFIX node; needed says whether the value is used.
ExprNode *expand_inline_calls(ExprNode *e, bool needed);
// A leaf of a free or new ".temp" temporary of the type.
ExprNode *make_temp(TypeRec *type);
// A call of an inline function whose body is recorded.
bool isinlinecall(const ExprNode *n);

// The definition of an inline function: recording starts and stops around
// the body; the checks and the kept parameter flags come at its end.
void inline_definition_start(Symbol *fn);
void inline_definition_body(Symbol *fn);
void inline_definition_end(Symbol *fn, Stmt *body, bool usedbefore);
// A declaration without body drops the recorded tokens.
void drop_inline_body(Symbol *fn);

// parse_block: whether the block being opened is an expansion (the mark is
// taken), the parameters bound to the arguments, and the end label.
bool inline_block_opening(void);
void bind_inline_parameters(Stmt *block, Stmt **&tail);
Stmt *close_inline_block(Stmt *block);

// A return inside an expansion: the end label, or null outside one.
Symbol *inline_return_label(void);
TypeRec *inline_return_type(void);
// The returned value assigned to the expansion's result target.
ExprNode *inline_result(ExprNode *value);

// The end of every function: temporaries join the outermost block's locals
// and the expansions' labels are freed.
void inline_function_end(Stmt *outermost);
