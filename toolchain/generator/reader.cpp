// The byte level of the intermediate file reader: a small block buffer with
// push-back, little-endian numbers, names and type fields.
#include <cstring>

#include "gen.h"

InState instate;
std::string barename;
uint8_t nameflags;

void setinput(FILE *fp) {
  instate = InState{};
  instate.fp = fp;
}

int getch(void) {
  if (instate.unread <= 0) {
    if (instate.ended || !instate.fp) return -1;
    size_t n = fread(instate.buf, 1, INBUF, instate.fp);
    if (n == 0) {
      instate.ended = true;
      return -1;
    }
    instate.pos = 0;
    instate.unread = (int16_t)n;
  }
  instate.unread--;
  return instate.buf[instate.pos++];
}

void ungetch(int c) {
  // Nothing was read at the end, so there is nothing to put back.
  if (c < 0) return;
  if (instate.unread >= INBUF) panic("BACKCH");
  if (instate.pos == 0) {
    // The block began short of the buffer's start: make room in front.
    memmove(instate.buf + 1, instate.buf, (size_t)instate.unread);
    instate.pos = 1;
  }
  instate.buf[--instate.pos] = (uint8_t)c;
  instate.unread++;
}

int getbyte(void) {
  int c = getch();
  if (c < 0) panic("EOF");
  return c;
}

unsigned getword(void) {
  unsigned lo = (unsigned)getbyte();
  return lo | (unsigned)getbyte() << 8;
}

uint32_t getlong(uint32_t *out) {
  uint32_t v = 0;
  for (int i = 0; i < 4; i++) v |= (uint32_t)getbyte() << (8 * i);
  if (out) *out = v;
  return v;
}

const char *getname(std::string *buf) {
  static std::string own;
  if (!buf) buf = &own;
  IrName name;
  name.length = (uint8_t)getbyte();
  name.number = (uint16_t)getword();
  barename.clear();
  nameflags = 0;
  if (name.length) {
    name.flags = (uint8_t)getbyte();
    nameflags = name.flags;
    if (name.flags & IRN_LONG) name.longsize = (uint16_t)getword();
    for (size_t i = 0; i < irnamesize(name); i++) barename += (char)getbyte();
    name.chars = barename.data();
  }
  *buf = irnametext(name);
  return buf->c_str();
}

uint32_t gettype(uint32_t *space, uint32_t *ptrspace, uint32_t *size) {
  int first = getbyte();
  uint32_t word = (uint32_t)first & TW_CODE;
  uint32_t sp = 0, psp = 0, sz = 0;
  if (first & IRT_SPACE) sp = getword();
  switch (word) {
    case IRT_PTR:
      psp = getword();
      break;
    case IRT_BF16:
    case IRT_BF32:
    case IRT_BF8: {
      // An offset never reaches 32; keeping it to its six bits stops a
      // damaged one from spilling into the width.
      uint32_t offset = (uint32_t)getbyte() & 0x3F;
      uint32_t width = (uint32_t)getbyte();
      word |= offset << TW_OFFSHIFT | width << TW_WIDTHSHIFT;
      break;
    }
    case IRT_STRUCT:
      getlong(&sz);
      break;
  }
  if (space) *space = sp;
  if (ptrspace) *ptrspace = psp;
  if (size) *size = sz;
  return word;
}

int namekind(void) {
  if (!(nameflags & IRN_SYMBOL)) return 0;
  switch (nameflags & IRN_KIND) {
    case IRN_FUNC: return 'n';
    case IRN_FUNCDBL: return hdrflags & IRF_SINGLE ? 'n' : 'r';
    case IRN_FUNCSTRUCT: return 'w';
  }
  return 0;
}
