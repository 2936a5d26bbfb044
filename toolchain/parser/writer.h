// Writing the intermediate file: the header, file and line records and
// assembler text. The records are built by the shared encoder.
#pragma once
#include "ir.h"
#include "parser.h"

extern IrOut irout;

void startwriter(FILE *out);
// False after reporting a failure of the encoder or the file.
bool finishwriter(void);
void writeheader(void);
void writefilerecord(const char *name);   // IR_FILE when the name changed
void writeline(long line);
void writefileline(long line);            // the current file, then the line
void writeasmtext(const char *text, size_t length);
void resetwriter(void);

// Ends a run that cannot go on: the unfinished intermediate file is
// removed, the error file is closed as usual, and the exit code is 1.
[[noreturn]] void fatalend(void);
