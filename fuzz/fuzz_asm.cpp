// Assembler source: two passes and the object file, as tappc assembles one.
#include "asm.h"
#include "fuzzkit.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  std::string src = fuzzkit::put("t.s", data, size);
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
  input_reset_file();
  return 0;
}
