// The memory options of "isaprobe run", for tools that compare two runs:
//   -f ADDR,LEN,SEED  fill LEN bytes at ADDR before the run with bytes made
//                     from SEED (the same SEED gives the same bytes);
//   -m ADDR,LEN       after the run print LEN bytes at ADDR, 32 a line, as
//                     "mem AAAAAAAA HEX".
// Both may be given more than once; they go after the registers' lines.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "model/target.h"

namespace {

struct Span {
  uint32_t addr, len, seed;
};
std::vector<Span> fills, dumps;

bool parse(const char *text, int want, uint32_t *v) {
  const char *p = text;
  for (int k = 0; k < want; k++) {
    char *end;
    v[k] = (uint32_t)strtoul(p, &end, 0);
    if (end == p || (k + 1 < want ? *end != ',' : *end != 0)) return false;
    p = end + 1;
  }
  return true;
}

}  // namespace

// Takes "-f" or "-m" with its value; false when the value is bad.
bool runmemoption(char opt, const char *value) {
  uint32_t v[3] = {0, 0, 0};
  if (!parse(value, opt == 'f' ? 3 : 2, v) || v[1] > (1u << 24)) return false;
  (opt == 'f' ? fills : dumps).push_back({v[0], v[1], v[2]});
  return true;
}

void runmemclear(void) {
  fills.clear();
  dumps.clear();
}

void runmemfill(void) {
  std::vector<uint8_t> b;
  for (const Span &s : fills) {
    b.resize(s.len);
    uint32_t x = s.seed * 2654435761u + 0x9E3779B9u;
    for (uint32_t k = 0; k < s.len; k++) {
      x ^= x << 13, x ^= x >> 17, x ^= x << 5;
      b[k] = (uint8_t)(x >> 24);
    }
    putbytes(s.addr, b.data(), s.len);
  }
}

void runmemdump(void) {
  std::vector<uint8_t> b;
  for (const Span &s : dumps) {
    b.resize(s.len);
    getbytes(b.data(), s.addr, s.len);
    for (uint32_t k = 0; k < s.len; k += 32) {
      printf("mem %08x ", s.addr + k);
      for (uint32_t j = k; j < s.len && j < k + 32; j++) printf("%02x", b[j]);
      printf("\n");
    }
  }
}
