// toppc: the assembly optimizer.
#include "opt.h"
#include "winconsole.h"

int main(int argc, char **argv) {
  OpenStdFiles();
  return OptimizerMain(argc, argv);
}
