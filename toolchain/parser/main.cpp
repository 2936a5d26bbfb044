// tpppc: preprocesses and parses one C source file.
#include "parser.h"

int main(int argc, char **argv) { return parsermain(argc, argv); }
