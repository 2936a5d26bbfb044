// Typed target values and variable addresses.
#include "model/values.h"

#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "model/lookup.h"
#include "model/sink.h"
#include "model/program.h"
#include "model/callstack.h"
#include "model/hooks.h"
#include "model/loader.h"
#include "model/scopes.h"
#include "model/target.h"
#include "model/util.h"
#include "formats/objfmt.h"
#include "support.h"

int isregclass(int cls) {
  return cls == 4 || cls == 5 || cls == 7 || cls == 15 || (cls >= 20 && cls <= 24);
}

// _Bool variables in these classes hold the whole value in their register.
static bool boolinreg(int cls) { return cls == 4 || cls == 5 || cls == 7 || cls == 15 || (cls >= 22 && cls <= 24); }

static uint32_t field(uint32_t unit, const DerivWord *deriv) {
  uint32_t w = deriv ? (uint32_t)deriv[0] : 0;
  unsigned width = dt_bitwidth(w), off = dt_bitoffset(w);
  uint32_t mask = width >= 32 ? 0xFFFFFFFF : (1u << width) - 1;
  if (off >= 32) return 0;
  uint32_t v = unit >> off & mask;
  // A signed field spreads its top bit.
  if (dt_bitsigned(w) && width > 0 && width < 32) v = (v ^ (1u << (width - 1))) - (1u << (width - 1));
  return v;
}

static uint32_t withfield(uint32_t unit, uint32_t value, const DerivWord *deriv) {
  uint32_t w = deriv ? (uint32_t)deriv[0] : 0;
  unsigned width = dt_bitwidth(w), off = dt_bitoffset(w);
  if (off >= 32) return unit;
  uint32_t mask = (width >= 32 ? 0xFFFFFFFF : (1u << width) - 1) << off;
  return (unit & ~mask) | (value << off & mask);
}

double ieeetod(const uint8_t *b, int dbl) {
  if (dbl) {
    uint64_t bits = 0;
    for (int i = 0; i < 8; i++) bits = bits << 8 | b[i];
    double d;
    memcpy(&d, &bits, 8);
    return d;
  }
  uint32_t bits = (uint32_t)b[0] << 24 | (uint32_t)b[1] << 16 | (uint32_t)b[2] << 8 | b[3];
  float f;
  memcpy(&f, &bits, 4);
  return f;
}

void ieeefromd(double x, uint8_t *b, int dbl) {
  if (dbl) {
    uint64_t bits;
    memcpy(&bits, &x, 8);
    for (int i = 7; i >= 0; i--, bits >>= 8) b[i] = (uint8_t)bits;
    return;
  }
  float f = (float)x;   // rounded to nearest; out of range gives an infinity
  uint32_t bits;
  memcpy(&bits, &f, 4);
  for (int i = 3; i >= 0; i--, bits >>= 8) b[i] = (uint8_t)bits;
}

// The raw unit of n bytes at an address or in a register (the low bytes).
static uint32_t readunit(uint32_t where, int cls, int n) {
  if (isregclass(cls)) {
    uint32_t r = regread((int)where);
    return n == 4 ? r : r & ((1u << (8 * n)) - 1);
  }
  if (n == 1) return getbyte(where);
  if (n == 2) return getword(where);
  return getlong(where);
}

static void writeunit(uint32_t where, int cls, int n, uint32_t v) {
  if (isregclass(cls)) {
    uint32_t r = n == 4 ? v : (regread((int)where) & ~((1u << (8 * n)) - 1)) | (v & ((1u << (8 * n)) - 1));
    regwrite((int)where, r);
    return;
  }
  if (n == 1)
    putbyte(where, (uint8_t)v);
  else if (n == 2)
    putword(where, (uint16_t)v);
  else
    putlong(where, v);
}

int enumissigned(uint32_t type, const DerivWord *deriv) {
  VarRecord v{};
  v.type = type & 0xFF;
  v.deriv = const_cast<DerivWord *>(deriv);
  const TypeDesc *t = deriv ? typedescof(&v) : nullptr;
  if (!t) return 1;
  // The compiler makes an enumeration unsigned unless a value is negative.
  for (int i = 0; i < t->nmembers; i++)
    if (t->members[i].value < 0) return 1;
  return 0;
}

void getvalue(TgtValue *out, uint32_t where, const DerivWord *deriv, int cls, uint32_t type, int) {
  memset(out, 0, sizeof *out);
  unsigned code = type & 0xFF;
  if (cls == DT_SC_ENUMMEMBER) {
    out->l = (int32_t)where;
    return;
  }
  if (type > 0xFF || code == DT_TC_POINTER) {
    out->u = getvarlong(cls, where);
    return;
  }
  switch (code) {
    case 1: {
      uint32_t byte = readunit(where, cls, 1);
      if (isregclass(cls) && boolinreg(cls)) {
        out->u = byte;
      } else {
        unsigned bit = deriv ? (unsigned)(deriv[0] >> 8 & 7) : 0;
        out->u = byte >> bit & 1;
      }
      return;
    }
    case 8: case 9:
      out->l = (int8_t)readunit(where, cls, 1);
      return;
    case 75: case 76: {
      int n = code == 75 ? 1 : 2;
      uint32_t u = readunit(where, cls, n);
      if (enumissigned(type, deriv)) out->l = n == 1 ? (int8_t)u : (int16_t)u;
      else out->u = u & (n == 1 ? 0xFF : 0xFFFF);
      return;
    }
    case 10:
      out->u = readunit(where, cls, 1) & 0xFF;
      return;
    case 11:
      out->u = field(readunit(where, cls, 1), deriv);
      return;
    case 16: case 44:
      out->l = (int16_t)readunit(where, cls, 2);
      return;
    case 17:
      out->u = readunit(where, cls, 2) & 0xFFFF;
      return;
    case 18:
      out->u = field(readunit(where, cls, 2), deriv);
      return;
    case 24: case 26: case 77: case 32: case 33: case 45: case 78:
      out->u = readunit(where, cls, 4);
      return;
    case 25: case 34:
      out->u = field(readunit(where, cls, 4), deriv);
      return;
    case 40: {
      uint8_t b[4];
      uint32_t u = readunit(where, cls, 4);
      for (int i = 3; i >= 0; i--, u >>= 8) b[i] = (uint8_t)u;
      out->d = ieeetod(b, 0);
      return;
    }
    case 41: case 42: {
      uint8_t b[8];
      if (isregclass(cls)) {
        uint32_t hi = regread((int)where), lo = regread((int)where - 1);
        for (int i = 3; i >= 0; i--, hi >>= 8, lo >>= 8) b[i] = (uint8_t)hi, b[i + 4] = (uint8_t)lo;
      } else {
        getbytes(b, where, 8);
      }
      out->d = ieeetod(b, 1);
      return;
    }
    default:
      return;
  }
}

// A char, short or 1- or 2-byte enumeration kept in a register (or in the
// save slot of one) fills the whole register, sign- or zero-extended by its
// type, as the compiled code keeps it and computes with it: a write of its
// low bytes alone would leave the old upper bits to the program.
static bool writenarrow(uint32_t where, int cls, int n, uint32_t value, uint32_t type, const DerivWord *deriv) {
  if (!isregclass(cls) && cls != SC_SAVEDREG) return false;
  unsigned code = type & 0xFF;
  bool sign = code == 8 || code == 9 || code == 16 || code == 44 ||
              ((code == 75 || code == 76) && enumissigned(type, deriv));
  uint32_t w = n == 1 ? (sign ? (uint32_t)(int32_t)(int8_t)value : value & 0xFF)
                      : (sign ? (uint32_t)(int32_t)(int16_t)value : value & 0xFFFF);
  if (cls == SC_SAVEDREG)
    putlong(where + (uint32_t)n - 4, w);
  else
    regwrite((int)where, w);
  return true;
}

void putvalue(const TgtValue *v, uint32_t where, uint32_t type, int cls, const DerivWord *deriv) {
  unsigned code = type & 0xFF;
  if (cls == DT_SC_ENUMMEMBER) return;   // a constant has no place
  if (type > 0xFF || code == DT_TC_POINTER) {
    putvarlong(cls, where, v->u);
    return;
  }
  switch (code) {
    case 1: {
      if (isregclass(cls) && boolinreg(cls)) {
        regwrite((int)where, v->u != 0);
        return;
      }
      unsigned bit = deriv ? (unsigned)(deriv[0] >> 8 & 7) : 0;
      uint32_t byte = readunit(where, cls, 1);
      byte = v->u ? byte | 1u << bit : byte & ~(1u << bit);
      writeunit(where, cls, 1, byte);
      return;
    }
    case 8: case 9: case 10: case 75:
      if (!writenarrow(where, cls, 1, v->u, type, deriv)) writeunit(where, cls, 1, v->u);
      return;
    case 11:
      writeunit(where, cls, 1, withfield(readunit(where, cls, 1), v->u, deriv));
      return;
    case 16: case 17: case 44: case 76:
      if (!writenarrow(where, cls, 2, v->u, type, deriv)) writeunit(where, cls, 2, v->u);
      return;
    case 18:
      writeunit(where, cls, 2, withfield(readunit(where, cls, 2), v->u, deriv));
      return;
    case 24: case 26: case 77: case 32: case 33: case 45: case 78:
      writeunit(where, cls, 4, v->u);
      return;
    case 25: case 34:
      writeunit(where, cls, 4, withfield(readunit(where, cls, 4), v->u, deriv));
      return;
    case 40: {
      uint8_t b[4];
      ieeefromd(v->d, b, 0);
      writeunit(where, cls, 4, (uint32_t)b[0] << 24 | (uint32_t)b[1] << 16 | (uint32_t)b[2] << 8 | b[3]);
      return;
    }
    case 41: case 42: {
      uint8_t b[8];
      ieeefromd(v->d, b, 1);
      if (isregclass(cls)) {
        regwrite((int)where, (uint32_t)b[0] << 24 | (uint32_t)b[1] << 16 | (uint32_t)b[2] << 8 | b[3]);
        regwrite((int)where - 1, (uint32_t)b[4] << 24 | (uint32_t)b[5] << 16 | (uint32_t)b[6] << 8 | b[7]);
      } else {
        putbytes(where, b, 8);
      }
      return;
    }
    default:
      return;
  }
}

// The bytes of a register that a value of the type takes: the low ones of
// the word; 4 for the whole word.
static uint32_t regbytes(uint32_t type) {
  if (type > 0xFF) return 4;
  switch (type & 0xFF) {
    case 1: case 8: case 9: case 10: case 11: case 75: return 1;
    case 16: case 17: case 18: case 44: case 76: return 2;
    default: return 4;
  }
}

uint32_t frameplace(const CallFrame *frame, int *cls, uint32_t where, uint32_t type) {
  if (!frame || !isregclass(*cls) || where > 36) return where;
  // Register n of a variable is r(36 - n).
  uint32_t slot = savedslot(frame, 36 - (int)where);
  if (!slot) return where;
  *cls = SC_SAVEDREG;
  // The saved word is big-endian: a char or short held in the register is
  // its last bytes.
  return slot + 4 - regbytes(type);
}

// The place by the variable's class alone; *found the frame that holds it.
static uint32_t varplace(const VarRecord *v, CallFrame *frames, int *where, CallFrame **found) {
  int cls = v->cls;
  *where = cls;
  if (cls == 1 || cls == 6 || cls == 8 || cls == 12) return (uint32_t)v->value;
  CallFrame *&frame = *found;
  int saved = scopeflag;
  for (CallFrame *f = frames; f && !frame; f = f->next) {
    scopeflag = f->locals;
    // Before its frame is set up a function's locals are its own all the
    // same: the frame it is entering has them.
    if (findblockvar(f->func, v->name) || (!f->locals && f->func == v->owner)) frame = f;
  }
  int valid = frame ? frame->locals : 0;
  scopeflag = saved;
  if (!frame) return 0;
  // A parameter copied to a register of its own is copied by the code
  // before the function's first statement: until the frame reaches a line
  // of its own, that register holds something else and the parameter is
  // still where it came in.
  bool copied = valid && frame->line && frame->line->kind == DK_LINE;
  uint32_t fp = frame->fp;
  switch (cls) {
    case 4:
      return (uint32_t)v->value;
    case 3:
      return fp - (uint32_t)v->value;
    case 2:
      return fp + (uint32_t)v->value;
    case 5:
      // Before the prologue the parameter is still in its save slot; then
      // in its second register.
      *where = copied ? 4 : 2;
      return copied ? v->value2 : fp + (uint32_t)v->value;
    case 7:
      // Once the prologue has stored it, the parameter lives in its save
      // slot in the argument area, at the frame base plus its offset (the
      // frame base already holds the entry record's numbers); before, in
      // the register it came in.
      *where = valid ? 2 : 7;
      return valid ? fp + (uint32_t)v->value : v->value2;
    case 22: {
      // The copy in a register that calls need not keep (r0, r3 to r12) is
      // gone once the function has made a call (the code no longer needs
      // it then); the save slot the entry stored it to still holds it.
      int reg = 36 - v->value;
      if (copied && (frame->marks & FRAME_CALLED) && (reg == 0 || (reg >= 3 && reg <= 12)) && v->value2 <= 33) {
        *where = 2;
        return fp + (33 - v->value2) * 4;
      }
      return copied ? (uint32_t)v->value : v->value2;
    }
    default:
      return fp;
  }
}

uint32_t varwhere(const VarRecord *v, CallFrame *frames, int *where) {
  CallFrame *frame = nullptr;
  uint32_t at = varplace(v, frames, where, &frame);
  return frameplace(frame, where, at, v->type);
}

uint32_t varaddr(const VarRecord *v, CallFrame *frames) {
  int where;
  CallFrame *frame = nullptr;
  return varplace(v, frames, &where, &frame);
}

const char *regvarname(int reg, int reg2, int code, int cls) {
  static char text[32];
  if (code == DT_TC_DOUBLE || code == DT_TC_LDOUBLE)
    snprintf(text, sizeof text, "reg. R%i,R%i", dt_regnumber(reg), dt_regnumber(reg) + 1);
  else if (cls == DT_SC_REGARG)
    snprintf(text, sizeof text, "reg. R%i,R%i", dt_regnumber(reg), dt_regnumber(reg2));
  else
    snprintf(text, sizeof text, "reg. R%i", dt_regnumber(reg));
  return text;
}

LineRecord *findlineat(uint32_t addr) {
  LineRecord *r = modellookup.findline(addr);
  return r && r->addr == addr ? r : nullptr;
}

uint32_t lineaddr(const char *file, uint32_t line, int32_t col) {
  if (!file && dbgmodel.linelist) file = dbgmodel.linelist->text;
  LineRecord *any = nullptr;
  for (LineRecord *r = file ? dbgmodel.linelist : nullptr; r; r = r->next) {
    if ((r->kind != DK_LINE && r->kind != DK_START) || r->line1 != line || strcmp(r->text, file) != 0) continue;
    if (col >= 0 && r->col1 == (uint32_t)col) return r->addr;
    if (!any) any = r;
  }
  // Without a column, or with column 0, the line's first record serves.
  if (any && col <= 0) return any->addr;
  ReportError(MSG_SOURCE_LINE_NOT_FOUND);
  return 0;
}

char *locwin(char *text, uint32_t addr) {
  LineRecord *r = findlineat(addr);
  if (!r) return text;
  char *end = text + strlen(text);
  char buf[48];
  if (r->col1)
    snprintf(buf, sizeof buf, " [%s%u(%u)]", GetErrorText(MSG_LETTER_L), r->line1, r->col1);
  else
    snprintf(buf, sizeof buf, " [%s%u]", GetErrorText(MSG_LETTER_L), r->line1);
  strcpy(end, buf);
  return text;
}

// The source file of the last srcline call stays open.
static FILE *srcfd;

// Only a regular file: a FIFO or a device would block or never end.
static FILE *openpath(const char *name) {
  if (FILE *f = openregular(name, "r", LLONG_MAX)) return f;
  if (errno != ENOENT) return nullptr;
  std::string path = pathcfg.srcpath ? pathcfg.srcpath : "";
  size_t start = 0;
  while (start <= path.size()) {
    size_t bar = path.find('|', start);
    std::string dir = path.substr(start, bar == std::string::npos ? std::string::npos : bar - start);
    if (!dir.empty()) {
      if (FILE *f = openregular((dir + "/" + name).c_str(), "r", LLONG_MAX)) return f;
      if (errno != ENOENT) return nullptr;
    }
    if (bar == std::string::npos) break;
    start = bar + 1;
  }
  return nullptr;
}

int srcline(const LineRecord *r) {
  if (!r) return 0;
  if (!srcfd || !dbgmodel.srcname || strcmp(dbgmodel.srcname, r->text) != 0 || r->line1 <= dbgmodel.srclineno) {
    if (srcfd) fclose(srcfd);
    free(dbgmodel.srcname);
    dbgmodel.srcname = strdup(r->text);
    dbgmodel.srclineno = 0;
    srcfd = openpath(r->text);
  }
  putmsg("\n", nullptr);
  if (!srcfd) {
    char n[16];
    snprintf(n, sizeof n, "%u", r->line1);
    putmsg(" ", r->text, " ", GetErrorText(MSG_LETTER_L), n, "\n", nullptr);
    return 0;
  }
  int printed = 0;
  uint32_t last = r->line2 > r->line1 ? r->line2 : r->line1;
  std::string line;
  char num[16];
  while (dbgmodel.srclineno < last) {
    if (!readtextline(srcfd, line)) {
      snprintf(num, sizeof num, "%u", r->line1);
      putmsg("                  ", r->text, " ", GetErrorText(MSG_LETTER_L), num, "\n", nullptr);
      fclose(srcfd);
      srcfd = nullptr;
      return printed;
    }
    dbgmodel.srclineno++;
    if (dbgmodel.srclineno >= r->line1) {
      snprintf(num, sizeof num, "%u", dbgmodel.srclineno);
      putmsg(r->text, ":", num, " | ", line.c_str(), "\n", nullptr);
      printed++;
    }
  }
  dbgmodel.srclen = (uint32_t)line.size();
  return printed;
}
