// Writing the intermediate file: the header, file and line records and
// assembler text. The records are built by the shared encoder.
#pragma once
#include <string>

#include "ir.h"
#include "parser.h"

void startwriter(FILE *out);
// False after reporting a failure of the encoder or the file.
bool finishwriter(void);
void writeheader(void);
void writefilerecord(const char *name);   // IR_FILE when the name changed
void writeline(long line);
void writefileline(long line);            // the current file, then the line
void writeasmtext(const char *text, size_t length);

// Ends a run that cannot go on: the unfinished intermediate file is
// removed, the error file is closed as usual, and the exit code is 1.
[[noreturn]] void fatalend(void);

// ---------------------------------------------------------------- declarations
struct Symbol;
// The name of a symbol as the file carries it: private number of a static,
// flags of its kind, space and alias.
IrName symname(const Symbol *s);
// IR_EQU, IR_SPACEOBJ or IR_OBJECT; align overrides the type's alignment.
void writeobject(const Symbol *s, int align = 0);
void writespace(uint32_t size);           // IR_SPACE
void writeend(void);                      // IR_END
// IR_FUNC (0x800), IR_PUBLIC (other), IR_EXTERN (0); size when the caller
// knows it already (the object was just written), else -1.
void writedecl(const Symbol *s, int mode, long size = -1);
void writespacedefs(void);                // IR_SPACEDEF of every modifier not yet announced
void writesection(long line, uint16_t flags, const char *name, size_t length);
void writeliterals(void);                 // the literal pool's pending blocks
// The block name of the nostack function being written, for the debug
// tables: its name, ".L" and, for a static, its private number.
struct NostackName {
  bool present;
  std::string text;
  uint16_t mods;
};

// Data records of initialised objects.
struct Literal;
void writeint(uint32_t size, uint32_t value);            // IR_INT
void writefloat(uint32_t size, double value);            // IR_FLOAT
void writebytes(const void *bytes, size_t n);            // IR_BYTES by the string rule
// An address constant of 1, 2 or 4 bytes: a symbol, a literal (labelled on
// first use) or neither (a plain number), plus an offset.
void writeaddress(uint32_t size, const Symbol *s, Literal *l, int32_t offset);
// The label of a literal-pool record, taken on first use; a real reserves
// four numbers and uses base + 4 (float) and base + 6 (double).
uint16_t literallabel(Literal *l, bool real);          // numbers of aliases inside functions
