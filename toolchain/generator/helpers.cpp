// Small helpers of code selection: floating constants, frame temporaries,
// alignment lines, bit-field masks and name classes.
#include <cfenv>
#include <cstring>

#include "gen.h"

void packfloat(double value, int size, uint8_t out[8]) {
  memset(out, 0, 8);
  if (size == 8) {
    uint64_t bits;
    memcpy(&bits, &value, 8);
    for (int i = 0; i < 8; i++) out[i] = (uint8_t)(bits >> (56 - 8 * i));
    return;
  }
  // C lets a constant take its lower neighbour: cut toward zero, which also
  // keeps a value beyond the single range at the largest single.
  int mode = fegetround();
  fesetround(FE_TOWARDZERO);
  volatile double in = value;
  volatile float f = (float)in;
  fesetround(mode);
  float single = f;
  uint32_t bits;
  memcpy(&bits, &single, 4);
  for (int i = 0; i < 4; i++) out[i] = (uint8_t)(bits >> (24 - 8 * i));
}

int32_t frametemp(int32_t size) {
  genrun().fn.frameuse |= FU_TEMP;
  genrun().fn.tempcur -= size + size % 4;
  if (genrun().fn.tempcur < genrun().fn.templow) genrun().fn.templow = genrun().fn.tempcur;
  return genrun().fn.tempcur;
}

void putalign(int n) {
  if (n == 0) return;
  if (n == 1) emit(" even;");
  else emit(" align %u;", 1u << (n & 15));
}

uint32_t fieldmask(uint32_t typeword) {
  uint32_t width = typeword >> TW_WIDTHSHIFT & 63;
  uint32_t offset = typeword >> TW_OFFSHIFT & 63;
  if (width >= 32) return 0xFFFFFFFFu;
  return ((1u << width) - 1) << (offset & 31);
}

uint32_t spacefilter(uint32_t flags) {
  if (flags & SF_BUILTIN) return flags & (SF_CODE | SF_VOL | SF_BUILTIN | SF_INTERRUPT);
  return flags;
}

int isstruct(uint32_t code) { return code == IRT_STRUCT; }

int nameclass(const char *text) {
  const char *p = strchr(text, '<');
  if (!p) return 0;
  p++;
  if (*p == '\'') p++;
  switch (*p) {
    case '@': return 'n';
    case '^': return genrun().hdrflags & IRF_SINGLE ? 'n' : 'r';
    case 'w': return 'w';
  }
  return 0;
}
