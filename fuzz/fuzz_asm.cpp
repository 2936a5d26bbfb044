// Assembler source: two passes and the object file, as tappc assembles one.
#include "asm.h"
#include "fuzzkit.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  std::string src = fuzzkit::put("t.s", data, size);
  // Each input from the state of a fresh tappc: a file's pass state, its
  // macros and its symbols are the file's alone.
  asmpass = PassState{};
  asmopts = AsmOptions{};
  asmopts.d[0] = ARGLIST_CAP;
  asmopts.i[0] = ARGLIST_CAP;
  reset_symbols();
  enter_registers();
  asmpass.errfile = fopen("/dev/null", "w");
  assemble_file(src.c_str());
  fclose(asmpass.errfile);
  asmpass.errfile = nullptr;
  drop_file_symbols();
  drop_macros();
  input_reset_file();
  return 0;
}
