// The places where the listing joins the assembler, until it is built.
#include "asm.h"

ListSwitches listsw = {true, true, false, false};

void list_line(const char *, size_t) {}

void add_reference(Symbol *) {}
