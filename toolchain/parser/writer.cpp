// The intermediate file's header, file and line records and assembler text.
#include <cstdlib>
#include <cstring>

#include "decl.h"
#include "writer.h"

IrOut irout;

// The file name of the last IR_FILE, compared by identity: a file's name
// text lives as long as the run.
static const char *lastfile;

void startwriter(FILE *out) {
  iropen(irout, out);
  lastfile = nullptr;
}

bool finishwriter(void) {
  if (irflush(irout)) return true;
  std::string msg = irout.err;
  if (irout.writeerr) {
    // Named as the other tools name a failed output: the file and the reason.
    msg += ' ';
    msg += pfiles.ownout && popt.outname ? popt.outname : "standard output";
    msg += ": ";
    msg += strerror(irout.writeerr);
  }
  report("%s", 0, msg.c_str());
  return false;
}

static std::vector<std::string> listed(const argword *list) {
  std::vector<std::string> v;
  for (int i = 0, n = argcount(list, ARGLIST_CAP); i < n; i++) v.push_back(argentry(list, ARGLIST_CAP, i));
  return v;
}

void writeheader(void) {
  if (popt.an) {
    irputbyte(irout, IRH_ANALYSER);
    irputbyte(irout, IRH_ANALYSERTAG);
    return;
  }
  IrOptions o;
  o.ad = popt.ad;
  o.a = popt.a;
  o.c99 = popt.c99;
  o.cc = popt.cc;
  o.cp = popt.cp;
  // -sa compares constants as C has it too.
  o.cu = popt.cu || popt.sa;
  o.defines = listed(popt.d);
  o.f = popt.f;
  o.headers = listed(popt.h);
  o.m = (unsigned)popt.m;
  o.nc = popt.nc;
  o.ne = popt.ne;
  o.np = popt.np;
  o.ns = popt.ns;
  o.p = popt.p;
  o.rb = popt.rb;
  o.sa = popt.sa;
  o.s = popt.s;
  o.u = popt.u;
  o.xx = popt.xx;
  o.debug = popt.x;
  o.xd = popt.xd;
  o.fr = popt.fr;
  irputheader(irout, irmakeheader(progname, toolversion ? toolversion : "", tooldate ? tooldate : "", o));
}

void writefilerecord(const char *name) {
  if (!name || name == lastfile) return;
  lastfile = name;
  std::string chars;
  const char *sep = lastdirsep(name);
  if (popt.xf) {
    chars = fullpath(name);
  } else if (popt.xp && sep) {
    chars.assign(sep + 1);
    chars += '\0';
    chars.append(name, (size_t)(sep - name) + 1);
  } else {
    chars = name;
  }
  irputbyte(irout, IR_FILE);
  irputname(irout, chars.data(), chars.size(), 0, 0);
}

void writeline(long line) {
  irputbyte(irout, IR_LINE);
  irputlong(irout, (uint32_t)line);
}

void writefileline(long line) {
  writefilerecord(current_file());
  writeline(line);
}

void writeasmtext(const char *text, size_t length) { irputasm(irout, text, length); }

void resetwriter(void) {
  irout = IrOut{};
  lastfile = nullptr;
  functioncounter = 2;
  nostackname = NostackName{};
}

// ---------------------------------------------------------------- declarations

uint16_t functioncounter = 2;

IrName symname(const Symbol *s) {
  IrName n;
  n.length = (uint8_t)(namelen(s) + 1);
  n.chars = namechars(s);
  if (s->cls == SC_STATIC) n.number = (uint16_t)s->value;
  else if (s->cls == SC_ALIAS && (s->flags & 0x200000)) n.number = functioncounter;
  int kind = IRN_DATA;
  if (s->type->code == TY_FUNC) {
    int r = underlying(s->type->base)->code;
    kind = r == TY_DOUBLE ? IRN_FUNCDBL : isaggregate(r) ? IRN_FUNCSTRUCT : IRN_FUNC;
  }
  n.flags = irsymflags(kind, s->mods, s->cls == SC_ALIAS);
  return n;
}

void writeobject(const Symbol *s, int align) {
  if (s->cls == SC_ALIAS) {
    irputbyte(irout, IR_EQU);
    irputbyte(irout, 0);
    irputname(irout, symname(s));
    irputlong(irout, (uint32_t)s->value);
    return;
  }
  irputbyte(irout, s->mods ? IR_SPACEOBJ : IR_OBJECT);
  irputbyte(irout, (uint8_t)(align ? align : aligntype(s->type)));
  if (s->mods) irputword(irout, s->mods);
  irputname(irout, symname(s));
}

void writespace(uint32_t size) {
  irputbyte(irout, IR_SPACE);
  irputlong(irout, size);
}

void writeend(void) { irputbyte(irout, IR_END); }

void writedecl(const Symbol *s, int mode, long known) {
  if (mode == 0 && namelen(s) == 4 && memcmp(namechars(s), "_asm", 4) == 0) return;
  if ((s->mods & M_INLINE) && (s->mods & M_FUNC) && s->value) return;
  uint32_t size = 0;
  if (s->type->code == TY_FUNC) {
    const TypeRec *r = underlying(s->type->base);
    if (isaggregate(r->code)) size = sizeoftype(r);
  } else if (mode && s->type->code != TY_VOID) {
    size = known >= 0 ? (uint32_t)known : sizeoftype(s->type);
  }
  irputbyte(irout, (mode & 0x800) ? IR_FUNC : mode ? IR_PUBLIC : IR_EXTERN);
  irputname(irout, symname(s));
  irputword(irout, s->mods);
  irputlong(irout, size);
}

void writespacedefs(void) {
  while (syms.modifiers && !(syms.modifiers->flags & SF_ANNOUNCED)) {
    Symbol *oldest = nullptr;
    for (Symbol *m = syms.modifiers; m; m = m->next)
      if (!(m->flags & SF_ANNOUNCED)) oldest = m;
    irputbyte(irout, IR_SPACEDEF);
    irputname(irout, namechars(oldest), (size_t)namelen(oldest), 0, 0);
    oldest->flags |= SF_ANNOUNCED;
  }
}

void writesection(long line, uint16_t flags, const char *name, size_t length) {
  writefileline(line);
  irputbyte(irout, IR_SECTION);
  irputword(irout, flags);
  irputbyte(irout, (uint8_t)length);
  irputbytes(irout, name, length);
}

void writeint(uint32_t size, uint32_t value) {
  irputbyte(irout, IR_INT);
  irputbyte(irout, (uint8_t)size);
  irputlong(irout, value);
}

void writefloat(uint32_t size, double value) {
  irputbyte(irout, IR_FLOAT);
  irputbyte(irout, (uint8_t)size);
  irputdouble(irout, value);
}

void writebytes(const void *bytes, size_t n) { irputstring(irout, bytes, n); }

uint16_t literallabel(Literal *l, bool real) {
  if (!l->label) {
    l->label = (uint16_t)newlabel();
    if (real)
      for (int i = 0; i < 3; i++) newlabel();
  }
  return l->label;
}

void writeaddress(uint32_t size, const Symbol *s, Literal *l, int32_t offset) {
  irputbyte(irout, size == 1 ? IR_ADDR8 : size == 2 ? IR_ADDR16 : IR_ADDR32);
  if (s && (s->cls == SC_NONE || s->cls == SC_STATIC || s->cls == SC_EXTERN || s->cls == SC_ALIAS)) {
    irputname(irout, symname(s));
  } else if (s) {
    irputname(irout, nullptr, 0, 0, 0);
    offset += s->value;
  } else if (l) {
    irputname(irout, nullptr, 0, literallabel(l, false), 0);
  } else {
    irputname(irout, nullptr, 0, 0, 0);
  }
  irputlong(irout, (uint32_t)offset);
}

// Floating constants reserve four labels from their base and use base + 4
// for the float form, base + 6 for the double form.
enum { LIT_FLOAT = 4, LIT_DOUBLE = 8, LIT_STRING = 0x80 };

void writeliterals(void) {
  for (Literal *l = lexstate.pool; l; l = l->next) {
    if (!l->label) continue;
    if (l->sizeset & (LIT_FLOAT | LIT_DOUBLE)) {
      for (int bit : {LIT_FLOAT, LIT_DOUBLE}) {
        if (!(l->sizeset & bit) || (l->writtenset & bit)) continue;
        l->writtenset |= (uint8_t)bit;
        irputbyte(irout, IR_DATA);
        irputbyte(irout, 2);
        irputword(irout, 0);
        irputname(irout, nullptr, 0, (uint16_t)(l->label + (bit == LIT_FLOAT ? 4 : 6)), 0);
        double v;
        memcpy(&v, l->bytes, sizeof v);
        irputbyte(irout, IR_FLOAT);
        irputbyte(irout, bit == LIT_FLOAT ? 4 : 8);
        irputdouble(irout, v);
        writeend();
      }
    } else if (!(l->writtenset & LIT_STRING)) {
      l->writtenset |= LIT_STRING;
      irputbyte(irout, IR_DATA);
      irputbyte(irout, l->wide ? 2 : 0);   // a wide string's ints on a word boundary
      irputword(irout, 0);
      irputname(irout, nullptr, 0, l->label, 0);
      if (l->wide) {
        // The int elements and the int 0 that ends them.
        for (uint32_t i = 0; i <= l->length / 4; i++) {
          irputbyte(irout, IR_INT);
          irputbyte(irout, 4);
          irputlong(irout, widechar(l, i));
        }
      } else if (l->length) {
        irputstring(irout, l->bytes, l->length);
      } else {
        irputbyte(irout, IR_INT);
        irputbyte(irout, 1);
        irputlong(irout, 0);
      }
      writeend();
    }
  }
}

void fatalend(void) {
  if (pfiles.out && pfiles.ownout) {
    abandonoutput(pfiles.out);
    if (pfiles.outregular) {
      intrfile(0, nullptr);
      dropoutput(pfiles.outpath.c_str());
    }
    pfiles.out = nullptr;
  }
  finishoutputs();
  toolexit(1);
}
