// tappc: the PowerPC macro assembler.
#include "asm.h"
#include "winconsole.h"

int main(int argc, char **argv) {
  OpenStdFiles();
  return asm_main(argc, argv);
}
