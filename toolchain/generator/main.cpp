// tgppc: the code generator's program.
#include "gen.h"
#include "winconsole.h"

int main(int argc, char **argv) {
  OpenStdFiles();
  return generatormain(argc, argv);
}
