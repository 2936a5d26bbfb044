// Assembler source: the passes and the object file, as tappc assembles one.
#include <memory>

#include "asm.h"
#include "fuzzkit.h"

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv) {
  fuzzkit::start(argc, argv);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  std::string src = fuzzkit::put("t.s", data, size);
  // Each input in a run of its own, as a fresh tappc assembles it: with the
  // directives and mnemonics, and everything it made given back at its end.
  auto run = std::make_unique<AsmRun>();
  RunUse use(*run);
  asmrun().opts.d[0] = ARGLIST_CAP;
  asmrun().opts.i[0] = ARGLIST_CAP;
  enter_keywords();
  enter_registers();
  asmrun().pass.errfile = fopen("/dev/null", "w");
  assemble_file(src.c_str());
  fclose(asmrun().pass.errfile);
  asmrun().pass.errfile = nullptr;
  return 0;
}
