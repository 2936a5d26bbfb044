// Location texts and variable lookup: parsing "file:line", "func()",
// "name:", "@address", numbers and symbols into a LocSpec, finding variables
// in the function and file scopes and the tracked frames, moving the
// selected frame, and cutting commands out of command texts.
#pragma once
#include <cstdint>

#include "model/program.h"

// LocSpec is a record of the extension API (api/contract/tevapi.h).

// The locals of the frame being searched can be read (1 without a frame).
extern int scopeflag;
// The evaluator's error code left by a failed lookup (52: incorrect variable).
extern int scopeerror;

const char *parseloc(const char *text, LocSpec *where);
int locisline(const LocSpec *where);
int locisnumber(const LocSpec *where);
int locissymbol(const LocSpec *where);

VarRecord *findblockvar(FunctionRecord *func, const char *name);
VarRecord *findscopevar(const LocSpec *where, CallFrame **frame);
VarRecord *findvar(const LocSpec *where, CallFrame **frame);
// A parameter, automatic or register variable: it has a value only in an
// active frame of its function.
int framevar(const VarRecord *v);
// The newest frame in which such a variable is in scope (the scope flag set
// from it), or null.
CallFrame *activeframe(const VarRecord *v);
VarRecord *findfilevar(const char *name, const char *file, int cls);
VarRecord *findglobal(const char *name);
FunctionRecord *filescope(const FileRecord *file);

int framemove(int letter, const LocSpec *where);
void framevars(const char *options);

char *getcmdblock(const char **cursor);
char *getcmdtext(const char **cursor);
const char *cmdend(const char *text);
int infuncaddr(uint32_t addr);
int coreofaddr(uint32_t addr);
