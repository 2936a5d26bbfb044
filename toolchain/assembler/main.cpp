// tappc: the PowerPC macro assembler.
#include "asm.h"

int main(int argc, char **argv) { return asm_main(argc, argv); }
