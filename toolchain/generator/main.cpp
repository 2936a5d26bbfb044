// tgppc: the code generator's program.
#include "gen.h"

int main(int argc, char **argv) { return generatormain(argc, argv); }
