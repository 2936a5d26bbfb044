// The debugger's printf dialect: a format and three arguments of each kind.
#include <cstring>
#include <string>

#include "model/util.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size < 4) return 0;
  int32_t n;
  memcpy(&n, data, 4);
  std::string format((const char *)data + 4, size - 4);
  FmtArg args[] = {{FmtArg::INT, n, 0, nullptr}, {FmtArg::TEXT, 0, 0, "text"}, {FmtArg::DBL, 0, (double)n / 7, nullptr},
                   {FmtArg::INT, (int32_t)(0u - (uint32_t)n), 0, nullptr}, {FmtArg::TEXT, 0, 0, ""}, {FmtArg::DBL, 0, 1e300, nullptr}};
  char buf[4097];
  fmtbufargs(buf, 4096, format.c_str(), args, 6);
  return 0;
}
