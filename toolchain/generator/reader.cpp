// The byte level of the intermediate file reader: a small block buffer with
// push-back, little-endian numbers, names and type fields.
#include <cstring>

#include "gen.h"


void setinput(FILE *fp) {
  genrun().instate = InState{};
  genrun().instate.fp = fp;
}

int getch(void) {
  InState &in = genrun().instate;
  if (in.unread <= 0) {
    if (in.ended || !in.fp) return -1;
    size_t n = fread(in.buf, 1, INBUF, in.fp);
    if (n == 0) {
      in.ended = true;
      return -1;
    }
    in.pos = 0;
    in.unread = (int16_t)n;
  }
  in.unread--;
  return in.buf[in.pos++];
}

void ungetch(int c) {
  // Nothing was read at the end, so there is nothing to put back.
  if (c < 0) return;
  if (genrun().instate.unread >= INBUF) panic("BACKCH");
  if (genrun().instate.pos == 0) {
    // The block began short of the buffer's start: make room in front.
    memmove(genrun().instate.buf + 1, genrun().instate.buf, (size_t)genrun().instate.unread);
    genrun().instate.pos = 1;
  }
  genrun().instate.buf[--genrun().instate.pos] = (uint8_t)c;
  genrun().instate.unread++;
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
  if (!buf) buf = &genrun().ownname;
  IrName name;
  name.length = (uint8_t)getbyte();
  name.number = (uint16_t)getword();
  genrun().barename.clear();
  genrun().nameflags = 0;
  if (name.length) {
    name.flags = (uint8_t)getbyte();
    genrun().nameflags = name.flags;
    if (name.flags & IRN_LONG) name.longsize = (uint16_t)getword();
    for (size_t i = 0; i < irnamesize(name); i++) genrun().barename += (char)getbyte();
    name.chars = genrun().barename.data();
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
  if (!(genrun().nameflags & IRN_SYMBOL)) return 0;
  switch (genrun().nameflags & IRN_KIND) {
    case IRN_FUNC: return 'n';
    case IRN_FUNCDBL: return genrun().hdrflags & IRF_SINGLE ? 'n' : 'r';
    case IRN_FUNCSTRUCT: return 'w';
  }
  return 0;
}
