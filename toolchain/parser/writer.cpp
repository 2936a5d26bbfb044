// The intermediate file's header, file and line records and assembler text.
#include <cstdlib>
#include <cstring>

#include "decl.h"
#include "writer.h"
#include "parserun.h"

// The file name of the last IR_FILE, compared by identity: a file's name
// text lives as long as the run.
struct WriterState {
  // Null until a file record is written in the current output.
  const char *lastfile;
};
// The parameter is never used; its type only selects this overload among the parts of a run. The
// parentheses in the new expression zero the state, so lastfile starts as null.
WriterState *make_part(WriterState *) { return new WriterState(); }
void drop_part(WriterState *s) { delete s; }
static WriterState &my() { return *parserun().writer; }

// Has to come before any other write, since it ties the encoder to the output. Forgetting the last
// file makes a second output in the same run name its file again.
void startwriter(FILE *out) {
  iropen(parserun().ir, out);
  my().lastfile = nullptr;
}

// Call this after the last record and before the file is closed. An encoder failure is reported
// with its own text alone; a failed write also gets the output's name and the system's reason.
bool finishwriter(void) {
  if (irflush(parserun().ir)) return true;
  std::string msg = parserun().ir.err;
  if (parserun().ir.writeerr) {
    // Named as the other tools name a failed output: the file and the reason.
    msg += ' ';
    msg += parserun().files.ownout && parserun().opts.outname ? parserun().opts.outname : "standard output";
    msg += ": ";
    msg += strerror(parserun().ir.writeerr);
  }
  // The message is passed as an argument and not as the format, because a file name in it may
  // contain a percent sign.
  report("%s", 0, msg.c_str());
  return false;
}

static std::vector<std::string> listed(const argword *list) {
  std::vector<std::string> v;
  for (int i = 0, n = argcount(list, ARGLIST_CAP); i < n; i++) v.push_back(argentry(list, ARGLIST_CAP, i));
  return v;
}

// For an, the header is just two bytes, with no texts or options. Otherwise the options are copied
// into the encoder's own structure, and a missing version or date becomes an empty text.
void writeheader(void) {
  if (parserun().opts.an) {
    irputbyte(parserun().ir, IRH_ANALYSER);
    irputbyte(parserun().ir, IRH_ANALYSERTAG);
    return;
  }
  IrOptions o;
  o.ad = parserun().opts.ad;
  o.a = parserun().opts.a;
  o.c99 = parserun().opts.c99;
  o.cc = parserun().opts.cc;
  o.cp = parserun().opts.cp;
  o.defines = listed(parserun().opts.d);
  o.f = parserun().opts.f;
  o.headers = listed(parserun().opts.h);
  o.m = (unsigned)parserun().opts.m;
  o.nc = parserun().opts.nc;
  o.ne = parserun().opts.ne;
  o.np = parserun().opts.np;
  o.ns = parserun().opts.ns;
  o.p = parserun().opts.p;
  o.rb = parserun().opts.rb;
  o.sa = parserun().opts.sa;
  o.s = parserun().opts.s;
  o.u = parserun().opts.u;
  o.xx = parserun().opts.xx;
  o.debug = parserun().opts.x;
  o.xd = parserun().opts.xd;
  o.fr = parserun().opts.fr;
  irputheader(parserun().ir, irmakeheader(progname, toolversion ? toolversion : "", tooldate ? tooldate : "", o));
}

void writefilerecord(const char *name) {
  // Names are compared as pointers, so equal text at another address gives a new record. The name
  // as passed is remembered, not the form shown under xf or xp.
  if (!name || name == my().lastfile) return;
  my().lastfile = name;
  std::string chars;
  const char *sep = lastdirsep(name);
  if (parserun().opts.xf) {
    chars = fullpath(name);
  } else if (parserun().opts.xp && sep) {
    chars.assign(sep + 1);
    chars += '\0';
    chars.append(name, (size_t)(sep - name) + 1);
  } else {
    chars = name;
  }
  irputbyte(parserun().ir, IR_FILE);
  irputname(parserun().ir, chars.data(), chars.size(), 0, 0);
}

void writeline(long line) {
  irputbyte(parserun().ir, IR_LINE);
  irputlong(parserun().ir, (uint32_t)line);
}

void writefileline(long line) {
  // The file goes first so that the line number is read against the right file.
  writefilerecord(current_file());
  writeline(line);
}

void writeasmtext(const char *text, size_t length) { irputasm(parserun().ir, text, length); }

// ---------------------------------------------------------------- declarations

IrName symname(const Symbol *s) {
  IrName n;
  // The stored length is one more than the number of characters: a name of 3 characters gives 4.
  n.length = (uint8_t)(namelen(s) + 1);
  n.chars = namechars(s);
  // A static's value is its private number. An alias keeps its address in value, so an alias with
  // this flag takes its number from the function counter instead.
  if (s->cls == SC_STATIC) n.number = (uint16_t)s->value;
  else if (s->cls == SC_ALIAS && (s->flags & 0x200000)) n.number = parserun().functioncounter;
  int kind = IRN_DATA;
  if (s->type->code == TY_FUNC) {
    // Enums are resolved first, so a function returning one counts as returning its integer type.
    // A float result stays in the plain kind; only double has its own.
    int r = underlying(s->type->base)->code;
    kind = r == TY_DOUBLE ? IRN_FUNCDBL : isaggregate(r) ? IRN_FUNCSTRUCT : IRN_FUNC;
  }
  n.flags = irsymflags(kind, s->mods, s->cls == SC_ALIAS);
  return n;
}

// An alias has no storage and becomes an equate to its value. For other objects the alignment is a
// power of two, so 2 means 4 bytes. An align of 0 means the type's own, and so cannot ask for byte
// alignment of an int. The modifier word is present only in IR_SPACEOBJ, so both tests of mods
// must agree.
void writeobject(const Symbol *s, int align) {
  if (s->cls == SC_ALIAS) {
    irputbyte(parserun().ir, IR_EQU);
    irputbyte(parserun().ir, 0);
    irputname(parserun().ir, symname(s));
    irputlong(parserun().ir, (uint32_t)s->value);
    return;
  }
  irputbyte(parserun().ir, s->mods ? IR_SPACEOBJ : IR_OBJECT);
  irputbyte(parserun().ir, (uint8_t)(align ? align : aligntype(s->type)));
  if (s->mods) irputword(parserun().ir, s->mods);
  irputname(parserun().ir, symname(s));
}

void writespace(uint32_t size) {
  irputbyte(parserun().ir, IR_SPACE);
  irputlong(parserun().ir, size);
}

void writeend(void) { irputbyte(parserun().ir, IR_END); }

void writedecl(const Symbol *s, int mode, long known) {
  if (mode == 0 && namelen(s) == 4 && memcmp(namechars(s), "_asm", 4) == 0) return;
  if ((s->mods & M_INLINE) && (s->mods & M_FUNC) && s->value) return;
  // For a function the size is that of a returned struct or union, else 0. An extern object keeps
  // 0 without calling sizeoftype, which would report an error for a valid declaration such as an
  // extern array of unknown size.
  uint32_t size = 0;
  if (s->type->code == TY_FUNC) {
    const TypeRec *r = underlying(s->type->base);
    if (isaggregate(r->code)) size = sizeoftype(r);
  } else if (mode && s->type->code != TY_VOID) {
    size = known >= 0 ? (uint32_t)known : sizeoftype(s->type);
  }
  irputbyte(parserun().ir, (mode & 0x800) ? IR_FUNC : mode ? IR_PUBLIC : IR_EXTERN);
  irputname(parserun().ir, symname(s));
  irputword(parserun().ir, s->mods);
  irputlong(parserun().ir, size);
}

// The loop tests only the head of the list, which works because each pass marks the unannounced
// entry furthest from it. A list c, b, a is written as a, b, c, and the head is marked last. This
// relies on new modifiers being added at the front.
void writespacedefs(void) {
  while (parserun().syms.modifiers && !(parserun().syms.modifiers->flags & SF_ANNOUNCED)) {
    Symbol *oldest = nullptr;
    for (Symbol *m = parserun().syms.modifiers; m; m = m->next)
      if (!(m->flags & SF_ANNOUNCED)) oldest = m;
    irputbyte(parserun().ir, IR_SPACEDEF);
    irputname(parserun().ir, namechars(oldest), (size_t)namelen(oldest), 0, 0);
    oldest->flags |= SF_ANNOUNCED;
  }
}

void writesection(long line, uint16_t flags, const char *name, size_t length) {
  writefileline(line);
  irputbyte(parserun().ir, IR_SECTION);
  irputword(parserun().ir, flags);
  // The length is a single byte, so a name may have at most 255 characters; it is written without
  // a terminator.
  irputbyte(parserun().ir, (uint8_t)length);
  irputbytes(parserun().ir, name, length);
}

void writeint(uint32_t size, uint32_t value) {
  irputbyte(parserun().ir, IR_INT);
  irputbyte(parserun().ir, (uint8_t)size);
  // The value takes four bytes in the record whatever size says; size only tells how much the
  // object holds.
  irputlong(parserun().ir, value);
}

void writefloat(uint32_t size, double value) {
  irputbyte(parserun().ir, IR_FLOAT);
  irputbyte(parserun().ir, (uint8_t)size);
  irputdouble(parserun().ir, value);
}

void writebytes(const void *bytes, size_t n) { irputstring(parserun().ir, bytes, n); }

uint16_t literallabel(Literal *l, bool real) {
  // Label 0 means none taken yet. The extra numbers are reserved only on this first call, so the
  // first use of a floating constant must pass real; a later call just returns the label.
  if (!l->label) {
    l->label = (uint16_t)newlabel();
    if (real)
      for (int i = 0; i < 3; i++) newlabel();
  }
  return l->label;
}

void writeaddress(uint32_t size, const Symbol *s, Literal *l, int32_t offset) {
  irputbyte(parserun().ir, size == 1 ? IR_ADDR8 : size == 2 ? IR_ADDR16 : IR_ADDR32);
  // Symbols of these classes are referred to by name. Any other symbol counts as a fixed address:
  // with value 0x100 and offset 4, an empty name and 0x104 are written. Each branch writes one
  // name, so the record keeps its shape.
  if (s && (s->cls == SC_NONE || s->cls == SC_STATIC || s->cls == SC_EXTERN || s->cls == SC_ALIAS)) {
    irputname(parserun().ir, symname(s));
  } else if (s) {
    irputname(parserun().ir, nullptr, 0, 0, 0);
    offset += s->value;
  } else if (l) {
    irputname(parserun().ir, nullptr, 0, literallabel(l, false), 0);
  } else {
    irputname(parserun().ir, nullptr, 0, 0, 0);
  }
  irputlong(parserun().ir, (uint32_t)offset);
}

// Floating constants reserve four labels from their base and use base + 4
// for the float form, base + 6 for the double form.
enum { LIT_FLOAT = 4, LIT_DOUBLE = 8, LIT_STRING = 0x80 };

// May be called repeatedly: literals without a label have not been referred to and are passed
// over, and writtenset keeps a block from being written twice. A constant needed as both float and
// double gets two blocks, even if the second need arises after an earlier call.
void writeliterals(void) {
  for (Literal *l = parserun().lex.pool; l; l = l->next) {
    if (!l->label) continue;
    if (l->sizeset & (LIT_FLOAT | LIT_DOUBLE)) {
      for (int bit : {LIT_FLOAT, LIT_DOUBLE}) {
        if (!(l->sizeset & bit) || (l->writtenset & bit)) continue;
        l->writtenset |= (uint8_t)bit;
        irputbyte(parserun().ir, IR_DATA);
        irputbyte(parserun().ir, 2);
        irputword(parserun().ir, 0);
        irputname(parserun().ir, nullptr, 0, (uint16_t)(l->label + (bit == LIT_FLOAT ? 4 : 6)), 0);
        double v;
        memcpy(&v, l->bytes, sizeof v);
        irputbyte(parserun().ir, IR_FLOAT);
        irputbyte(parserun().ir, bit == LIT_FLOAT ? 4 : 8);
        irputdouble(parserun().ir, v);
        writeend();
      }
    } else if (!(l->writtenset & LIT_STRING)) {
      l->writtenset |= LIT_STRING;
      irputbyte(parserun().ir, IR_DATA);
      irputbyte(parserun().ir, l->wide ? 2 : 0);   // a wide string's ints on a word boundary
      irputword(parserun().ir, 0);
      irputname(parserun().ir, nullptr, 0, l->label, 0);
      if (l->wide) {
        // The int elements and the int 0 that ends them.
        for (uint32_t i = 0; i <= l->length / 4; i++) {
          irputbyte(parserun().ir, IR_INT);
          irputbyte(parserun().ir, 4);
          irputlong(parserun().ir, widechar(l, i));
        }
      } else if (l->length) {
        irputstring(parserun().ir, l->bytes, l->length);
      } else {
        // An empty string has no bytes to pass on, but its label still needs storage, so one zero
        // byte is written as an integer of size 1.
        irputbyte(parserun().ir, IR_INT);
        irputbyte(parserun().ir, 1);
        irputlong(parserun().ir, 0);
      }
      writeend();
    }
  }
}

void fatalend(void) {
  // Only an output this run opened is given up, and only a regular file is deleted, so a device
  // named as output stays. The pointer is cleared before finishoutputs so that the abandoned file
  // is not taken for an open one. The result of finishoutputs is not needed, as the exit code is 1
  // anyway.
  if (parserun().files.out && parserun().files.ownout) {
    abandonoutput(parserun().files.out);
    if (parserun().files.outregular) {
      intrfile(0, nullptr);
      dropoutput(parserun().files.outpath.c_str());
    }
    parserun().files.out = nullptr;
  }
  finishoutputs();
  toolexit(1);
}
