// toppc: the assembly optimizer.
#include "opt.h"

int main(int argc, char **argv) { return OptimizerMain(argc, argv); }
