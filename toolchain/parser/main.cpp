// tpppc: preprocesses and parses one C source file.
#include "parser.h"
#include "winconsole.h"

int main(int argc, char **argv) {
  OpenStdFiles();
  return parsermain(argc, argv);
}
