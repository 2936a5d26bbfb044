// Values and types as text: the number texts whose static buffers the whole
// debugger shares, the value formatter, the printers of variables with their
// arrays and structures, declaration texts, default formats and the file and
// function lists.
#pragma once
#include <cstdint>

#include "model/program.h"

// The default integer radix, set by the menu ids 460 (decimal), 461 (octal),
// 462 (hexadecimal), 463 (binary).
enum { RADIX_DEC = 460, RADIX_OCT, RADIX_HEX, RADIX_BIN };
extern int intradix;
void setintradix(int id);

const char *sdecstr(int32_t n);
const char *decstr(uint32_t n);
const char *decstr2(uint32_t n);
const char *hexstr(uint32_t n);    // "0x" and the digits, blank-padded to 10 characters
const char *hexstr2(uint32_t n);
const char *hexstr3(uint32_t n);
const char *hexbitstr(uint32_t addr, int bit);
const char *padnum(uint32_t n, int width, const char *fill);
const char *padsnum(int32_t n, int width, const char *fill);
const char *padhex(uint32_t n, int width, const char *fill);

// The default format of a type (index into typecodes), under the radix.
const char *typefmt(int index, const VarRecord *var);
int hasfmtp(const char *format);
// Prints one value; index is the type's index into typecodes (13 for any
// pointer), -1 when the type has none.
void valfmt(uint32_t where, const VarRecord *var, const char *format, const DerivWord *deriv, int cls, int index);
uint32_t printvar(const VarRecord *var);
uint32_t printvarat(const VarRecord *var, uint32_t addr, const char *format);

const char *vardecl(const VarRecord *var);
const char *vardeclwin(const VarRecord *var);
char *typedecl(const VarRecord *var, int indent);   // the caller frees it
uint32_t mkderived(const VarRecord *var, int n);
int issimplefunc(const FunctionRecord *func);

void listfiles(void);
void listfuncs(const FileRecord *file, int decls);
int showvars(CallFrame *frame, const char *options);
void spinner(void);
