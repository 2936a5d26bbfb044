// The stages that plug into the parser's main line but are not built yet:
// directives and macros, the preprocessed-text and dependency writer, the
// declarations and the intermediate-file writer. Each entry that would
// produce output reports that it is missing, so that no run succeeds
// without doing its work.
#include "parser.h"

// Without conditional directives every line is compiled and no assembly
// block is ever open.
int asmstate;
int groupactive(void) { return 1; }

void definesymbol(const char *) { report("command-line definitions are not implemented"); }

// The dependency list is written by the preprocessed-text writer, which
// reports itself as missing.
void adddependency(const char *) {}

// Memory spaces, modifiers and per-file debug blocks belong to the
// declarations and the intermediate file, which parseunit reports missing.
void registermodifiers(void) {}
void setmodel(int) {}
void fileended(FileRecord *) {}

void preprocess(void) { report("preprocessing is not implemented"); }
void parseunit(void) { report("parsing is not implemented"); }
