// The intermediate file: header and records, trees included.
#include "ir.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  IrDecoder dec;
  irdecinit(dec, data, size);
  IrHeader hdr;
  if (irgetheader(dec, hdr) < 0) return 0;
  IrRecord rec;
  while (irgetrecord(dec, rec) > 0) {
  }
  return 0;
}
