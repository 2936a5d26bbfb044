// The emitters: bytes into the current section's contents, relocation items
// into its relocation stream. Both buffers grow by doubling, so emitting a
// byte allocates nothing in the common case.
#include <cstdlib>
#include <cstring>

#include "emit.h"

namespace {

// False in the first pass and for bss sections. Then nothing is allocated or written and only the
// location counter moves, so code that touches `data` asks this first.
bool stores(const Section *s) { return asmrun().pass.pass > 0 && !(s->attr & SA_BSS); }

// Starts from `floor` when nothing is allocated yet: a first need of 3000 with floor 1024 goes
// 1024, 2048, 4096. The block may move, so callers store the result back and take pointers into it
// only afterwards.
void *grow(void *block, uint32_t &cap, uint32_t need, uint32_t floor) {
  uint32_t n = cap ? cap : floor;
  while (n < need) n = n > SECTION_LIMIT / 2 ? SECTION_LIMIT : n * 2;
  if (n < need) n = need;
  void *p = realloc(block, n);
  if (!p) {
    errout("no memory\n");
    exit(1);
  }
  cap = n;
  return p;
}

// Room for `n` more content bytes at the location counter.
bool room(Section *s, uint32_t n) {
  uint32_t loc = (uint32_t)s->loc;
  // As unsigned, a negative location counter is huge and is refused too; subtracting from the
  // limit keeps `loc + n` from wrapping.
  if (loc > SECTION_LIMIT || n > SECTION_LIMIT - loc) {
    report_error("section too large");
    return false;
  }
  if (stores(s) && loc + n > s->datacap) s->data = (uint8_t *)grow(s->data, s->datacap, loc + n, 1024);
  return true;
}

void relbyte(Section *s, uint8_t b) {
  if (s->relsize >= s->relcap) s->rel = (uint8_t *)grow(s->rel, s->relcap, s->relsize + 1, 256);
  s->rel[s->relsize++] = b;
}

// Does no bounds check: room() must have succeeded for this byte first.
void put(Section *s, uint8_t b) {
  if (stores(s)) s->data[s->loc] = b;
  if (asmrun().pass.listpass) list_byte(b);
  s->loc++;
}

}  // namespace

void emit_byte(uint8_t b) {
  Section *s = asmrun().cursect;
  s->state |= SS_USED;
  if (!room(s, 1)) return;
  put(s, b);
}

void emit_half(uint32_t v) {
  Section *s = asmrun().cursect;
  s->state |= SS_USED;
  // Room for both bytes is asked for at once, so a refused halfword leaves no single byte behind.
  if (!room(s, 2)) return;
  if (s->attr & SA_HILO) {
    put(s, (uint8_t)(v >> 8));
    put(s, (uint8_t)v);
  } else {
    put(s, (uint8_t)v);
    put(s, (uint8_t)(v >> 8));
  }
}

void emit_code(uint32_t word, unsigned length) {
  Section *s = asmrun().cursect;
  uint32_t loc = (uint32_t)s->loc;
  // Listed bytes, and a section at its limit, go the long way.
  if (asmrun().pass.listpass || loc > SECTION_LIMIT || length > SECTION_LIMIT - loc) {
    if (length == 4) emit_half(word >> 16);
    emit_half(word & 0xFFFF);
    return;
  }
  s->state |= SS_USED;
  if (stores(s)) {
    if (loc + length > s->datacap) s->data = (uint8_t *)grow(s->data, s->datacap, loc + length, 1024);
    uint8_t *p = s->data + loc;
    bool hilo = (s->attr & SA_HILO) != 0;
    // `h` counts the bytes left, so the high halfword goes first in either byte order. Without
    // SA_HILO, 0x11223344 is stored as 22 11 44 33, where emit_word would store 44 33 22 11.
    for (unsigned h = length; h; h -= 2, p += 2) {
      uint32_t v = word >> (h - 2) * 8;
      p[0] = (uint8_t)(hilo ? v >> 8 : v);
      p[1] = (uint8_t)(hilo ? v : v >> 8);
    }
  }
  s->loc = (int32_t)(loc + length);
}

void emit_word(uint32_t v) {
  Section *s = asmrun().cursect;
  s->state |= SS_USED;
  if (!room(s, 4)) return;
  for (int i = 0; i < 4; i++) put(s, (uint8_t)(v >> ((s->attr & SA_HILO) ? 24 - 8 * i : 8 * i)));
}

bool emit_fill(uint32_t n, uint8_t fill) {
  Section *s = asmrun().cursect;
  // An empty fill succeeds without marking the section used.
  if (n == 0) return true;
  s->state |= SS_USED;
  if (!room(s, n)) return false;
  if (stores(s)) memset(s->data + s->loc, fill, n);
  s->loc = (int32_t)((uint32_t)s->loc + n);
  return true;
}

void emit_reloc(uint8_t kind, const ExprValue &v, uint8_t subkind, uint32_t span) {
  Section *s = asmrun().cursect;
  if (!stores(s)) return;
  const Symbol *sym = v.sym;
  bool external = sym && !(sym->flags & SYM_DEFINED);
  uint32_t ref = external ? (uint32_t)sym->number : v.section;
  int32_t addend = v.value;
  bool extended = (kind & 0x0F) == 0x0F;
  // An extended item names a public symbol by number even when it is defined here. The addend then
  // becomes the distance from that symbol: value 0x108 with the symbol at 0x100 leaves 8.
  if (extended && subkind == RS_NONE && sym && (sym->flags & SYM_PUBLIC)) {
    ref = (uint32_t)sym->number;
    if (!external) addend = (int32_t)((uint32_t)v.value - (uint32_t)sym->value);
  }
  if (ref > 0xFFFF) {
    report_error("reference number too large");
    return;
  }
  // The gap since the end of the last relocated field, or 0 if the location is not beyond it.
  // Steps below 64 take one byte, longer ones two, and a gap above RELOC_MAXADV is split into
  // several steps.
  uint32_t adv = (uint32_t)s->loc > (uint32_t)s->lastreloc ? (uint32_t)s->loc - (uint32_t)s->lastreloc : 0;
  while (adv > 0) {
    uint32_t step = adv > (uint32_t)RELOC_MAXADV ? (uint32_t)RELOC_MAXADV : adv;
    if (step < 64) {
      relbyte(s, (uint8_t)step);
    } else {
      relbyte(s, (uint8_t)(RELOC_LONGADV | (step >> 8)));
      relbyte(s, (uint8_t)step);
    }
    adv -= step;
  }
  // RELOC_WIDEREF announces a two-byte reference, high byte first: 300 is written as 01 2C.
  relbyte(s, (uint8_t)(RELOC_ITEM | (ref > 255 ? RELOC_WIDEREF : 0) | (kind & 0x1F)));
  if (ref > 255) relbyte(s, (uint8_t)(ref >> 8));
  relbyte(s, (uint8_t)ref);
  if (extended) {
    // A stored 0 ends the item without an addend. A nonzero addend with RS_NONE is therefore
    // stored as 1, so that its four bytes follow.
    uint8_t stored = subkind == RS_NONE && addend != 0 ? (uint8_t)1 : subkind;
    relbyte(s, stored);
    if (stored != 0)
      for (int sh = 24; sh >= 0; sh -= 8) relbyte(s, (uint8_t)((uint32_t)addend >> sh));
  } else if ((kind & 0x0F) >= 4 && (kind & 0x0F) <= 11) {
    // These kinds carry the upper 16 bits of the value, and the even ones bits 15 to 8 as well.
    uint32_t u = (uint32_t)v.value;
    relbyte(s, (uint8_t)(u >> 24));
    relbyte(s, (uint8_t)(u >> 16));
    if ((kind & 1) == 0) relbyte(s, (uint8_t)(u >> 8));
  }
  s->lastreloc = (int32_t)((uint32_t)s->loc + span);
}

// Kinds by datum size and operator; 0xFF: no settled kind.
static uint8_t data_kind(const ExprValue &v, int size) {
  uint8_t op = v.marker & 0xF0;
  switch (size) {
    case 1:
      // The page operator is tested as a bit, before the others are compared whole.
      if (op & RM_PAGE) return RK_PAGEBYTE;
      if (op == RM_PHIGH) return RK_PHIGHBYTE;
      if (op == RM_HIGH) return RK_HIGHBYTE;
      return RK_BYTE;
    case 2:
      if (op & RM_PAGE) return RK_PAGEHALF;
      if (op == RM_PLOW) return RK_LOWHALF;
      if (op == 0) return RK_HALF;
      return 0xFF;
    default:
      return op == 0 ? RK_WORD : 0xFF;
  }
}

void emit_data(const ExprValue &v, int size) {
  // The item goes first, while the location counter is still at the datum. After an error the
  // bytes are emitted all the same, so later addresses do not shift.
  if (isreloc(v)) {
    uint8_t kind = data_kind(v, size);
    if (kind == 0xFF) report_error("bad relocatable expression");
    else emit_reloc(kind, v, RS_NONE, (uint32_t)size);
  }
  if (size == 1) emit_byte((uint8_t)v.value);
  else if (size == 2) emit_half((uint32_t)v.value);
  else emit_word((uint32_t)v.value);
}
