// Debug tables. Everything is ordinary data behind numbered labels: the
// generator puts it into the debug section and the debugger's reader walks
// it from the file tables. Labels grow in writing order, so a label greater
// than the name label of the file table opened last belongs to the current
// file's tables; type blocks and aggregate descriptors are written once per
// file's tables and referred to afterwards.
#include <cstdlib>
#include <cstring>
#include <string>

#include "debugtab.h"
#include "formats/dbgtables.h"
#include "stmt.h"
#include "writer.h"
#include "parserun.h"

// The name label of the file table opened last.
struct DebugTabState {
  uint16_t filelabel;
};
DebugTabState *make_part(DebugTabState *) { return new DebugTabState(); }
void drop_part(DebugTabState *s) { delete s; }
static DebugTabState &my() { return *parserun().debugtab; }

// ---------------------------------------------------------------- primitives

static void deflabel(uint16_t label) {
  irputbyte(parserun().ir, IR_DEFLABEL);
  irputbyte(parserun().ir, 0);
  irputname(parserun().ir, nullptr, 0, label, 0);
}

static void addrof(uint16_t label) {
  irputbyte(parserun().ir, IR_ADDR32);
  irputname(parserun().ir, nullptr, 0, label, 0);
  irputlong(parserun().ir, 0);
}

static void word(uint32_t v) { writeint(4, v); }
static void byte(uint32_t v) { writeint(1, v); }

// A name's text: its bytes, the zero that ends it comes from the string rule.
static void text(const char *chars, size_t n) { writebytes(chars, n); }

static void dstring(const char *chars, size_t n) {
  if (n > IR_CHUNK) n = IR_CHUNK;
  irputbyte(parserun().ir, IR_DSTRING);
  irputbyte(parserun().ir, (uint8_t)n);
  irputbytes(parserun().ir, chars, n);
}

static uint16_t take(void) { return (uint16_t)newlabel(); }

static uint32_t magnitude(int32_t v) { return v < 0 ? (uint32_t)-(int64_t)v : (uint32_t)v; }

// The name of a file in the tables.
static std::string debugname(const char *name) {
  if (parserun().opts.xp) {
    const char *sep = lastdirsep(name);
    return sep ? sep + 1 : name;
  }
  if (parserun().opts.xf) return fullpath(name);
  return name;
}

// ---------------------------------------------------------------- kinds

static bool nostackfunction(void) { return parserun().fn.fn && (parserun().fn.fn->mods & M_NOSTACK); }

// The frame offset of an argument as the generator places it: a function
// that returns a structure gets its result's address in the word where the
// arguments past the register ones would begin, and those lie 4 bytes on.
static int32_t argumentoffset(const Symbol *s) {
  const Symbol *f = parserun().fn.fn;
  bool hidden = f && f->type->code == TY_FUNC && isaggregate(underlying(f->type->base)->code);
  return hidden && !(s->flags & AF_INREG) ? s->value + 4 : s->value;
}

static int debugkind(const Symbol *s) {
  switch (s->cls) {
    case SC_STATIC: return DT_SC_STATIC;
    case SC_ARG:
      if (nostackfunction())
        return (s->flags & 0x400000) ? DT_SC_STATICAUTO : (s->flags & AF_INREG) ? DT_SC_STATICARG2 : DT_SC_STATICARG;
      return (s->flags & AF_INREG) ? DT_SC_ARGREG : DT_SC_ARG;
    case SC_AUTO: return nostackfunction() ? DT_SC_STATICAUTO : DT_SC_AUTO;
    case SC_REGISTER: return DT_SC_REGISTER;
    case SC_REGARG: return (s->flags & AF_INREG) ? DT_SC_ARGREG22 : DT_SC_REGARG;
    case SC_NONE:
    case SC_EXTERN: return DT_SC_EXTERN;
    case SC_ALIAS: return DT_SC_ABSOLUTE;
    case SC_MEMBER: return DT_SC_MEMBER;
    case SC_ENUMCONST: return DT_SC_ENUMMEMBER;
    case SC_TYPEDEF: return DT_SC_TYPEDEF;
    default: return 0;
  }
}

static uint32_t basecode(const TypeRec *t) {
  switch (t->code) {
    case TY_CHAR: return DT_TC_SCHAR;
    case TY_UCHAR: return DT_TC_UCHAR;
    case TY_BF8: return DT_TC_CHARBITS;
    case TY_SHORT: return DT_TC_SHORT;
    case TY_USHORT: return DT_TC_USHORT;
    case TY_BF16: return DT_TC_SHORTBITS;
    case TY_INT: return DT_TC_INT;
    case TY_UINT: return DT_TC_UINT;
    case TY_LONG: return DT_TC_LONG;
    case TY_ULONG: return DT_TC_ULONG;
    case TY_BF32:
    case 67: return DT_TC_LONGBITS;
    case TY_FLOAT: return DT_TC_FLOAT;
    case TY_DOUBLE: return DT_TC_DOUBLE;
    case TY_STRUCT: return DT_TC_STRUCT;
    case TY_UNION: return DT_TC_UNION;
    case TY_VOID: return DT_TC_VOID;
    case TY_ENUM: {
      int u = t->base ? (int)t->base->code : (int)TY_INT;
      return u <= TY_UCHAR ? DT_TC_CHARENUM : u <= TY_USHORT ? DT_TC_SHORTENUM : u <= TY_UINT ? DT_TC_INTENUM : DT_TC_LONGENUM;
    }
    default: return 0;
  }
}

// ---------------------------------------------------------------- symbols and types

static void symbolentry(Symbol *s, int pass);

static void openblock(Symbol *s) {
  s->typelabel = take();
  deflabel(s->typelabel);
  word(s->mods);
}

// The members of an aggregate in order: the member list, or an
// enumeration's constants up to the one marked last.
template <typename F> static void eachmember(const TypeRec *a, F f) {
  if (a->code == TY_ENUM) {
    for (Symbol *c = a->members; c; c = c->link) {
      f(c);
      if (c->flags & SF_LASTCONST) break;
    }
  } else {
    for (Symbol *m = a->members; m; m = m->next) f(m);
  }
}

static bool incurrentfile(uint16_t label) { return label && label > my().filelabel; }

static void descriptor(TypeRec *a) {
  if (incurrentfile(a->debuglabel)) {
    addrof(a->debuglabel);
    return;
  }
  uint16_t d = take();
  a->debuglabel = d;
  addrof(d);
  eachmember(a, [](Symbol *m) { symbolentry(m, 0); });
  int kind = a->code == TY_STRUCT ? DT_SC_STRUCTTAG : a->code == TY_UNION ? DT_SC_UNIONTAG : DT_SC_ENUMTAG;
  uint16_t t;
  Symbol *tag = a->tag;
  if (tag && incurrentfile(tag->debuglabel)) {
    t = tag->debuglabel;
  } else {
    t = take();
    if (tag) tag->debuglabel = t;
    deflabel(t);
    text(namechars(tag), (size_t)namelen(tag));
    byte((uint32_t)kind);
  }
  deflabel(d);
  addrof(t);
  eachmember(a, [](Symbol *m) { symbolentry(m, 1); });
  addrof(0);
  if (a->code != TY_ENUM) word(a->size);
}

// The type data of s: pass 0 its type block (and the descriptors it needs),
// pass 1 the type word and the address of the block. For a function t is
// its return type: the block describes it, and the type word gets the
// function level on top.
static void typedescription(const TypeRec *t, int pass, Symbol *s, bool function = false) {
  if (pass == 0) s->typelabel = 0;
  uint32_t tw = 0;
  int n = 0;
  const TypeRec *b = t;
  for (; b && (b->code == TY_PTR || b->code == TY_FUNC || b->code == TY_ARRAY); b = b->base, n++) {
    if (n == DT_MAXLEVELS) {
      if (pass == 0) report("type too complex for debug");
      break;
    }
    uint32_t step = b->code == TY_PTR ? DT_DERIV_PTR : b->code == TY_FUNC ? DT_DERIV_FUNC : DT_DERIV_ARRAY;
    tw |= step << (30 - 2 * n);
    if (pass == 0) {
      if (n == 0) openblock(s);
      word(b->code == TY_PTR ? b->ptrmods : b->code == TY_FUNC ? 0 : b->dim);
    }
  }
  bool cut = b && (b->code == TY_PTR || b->code == TY_FUNC || b->code == TY_ARRAY);
  if (pass == 1) {
    if (b && !cut) tw |= basecode(b);
    if (function && dt_derive(tw, DT_DERIV_FUNC)) tw = dt_derive(tw, DT_DERIV_FUNC);
    word(dt_typeasword(tw));
    addrof(s->typelabel);
    return;
  }
  if (!b || cut) return;
  if (isbitfieldtype(b)) {
    if (n == 0) openblock(s);
    word(dt_bitfield(b->bitwidth, b->bitoffset, b->bitsigned));
  } else if (isaggregate(b->code) || b->code == TY_ENUM) {
    if (n == 0) openblock(s);
    descriptor((TypeRec *)b);
  } else if (n == 0 && s->mods) {
    openblock(s);
  }
}

static bool skipped(const Symbol *s) {
  if (s->cls == SC_EXTERN || s->cls == SC_ADDRTEMP) return true;
  if (s->cls == SC_TYPEDEF && !parserun().opts.xx) return true;
  if (s->cls == SC_ALIAS && parserun().opts.xu && !(s->flags & SF_READ)) return true;
  if (s->cls == SC_STATIC && !(s->flags & SF_READ) && !parserun().opts.ku) return true;
  if (s->cls == SC_REGISTER && s->link) return true;
  if (s->type && s->type->code == TY_FUNC) return true;
  if (s->flags & SF_HIDDEN) return true;
  if (namelen(s) && namechars(s)[0] == '.') return true;
  // The analyser output places no locals: every auto is described there.
  if (s->cls == SC_AUTO && !(s->flags & 0x40000) && !parserun().opts.an) return true;
  return false;
}

static void symbolentry(Symbol *s, int pass) {
  if (skipped(s)) return;
  if (pass == 0) {
    s->debuglabel = take();
    deflabel(s->debuglabel);
    text(namechars(s), (size_t)namelen(s));
    byte((uint32_t)debugkind(s));
    if (parserun().opts.an) word(s->declline);
    if (s->cls == SC_ENUMCONST) {
      s->typelabel = 0;
      return;
    }
    if (s->cls == SC_REGARG) word(magnitude(argumentoffset(s)));
    typedescription(s->type, 0, s);
    return;
  }
  addrof(s->debuglabel);
  switch (s->cls) {
    case SC_ENUMCONST:
    case SC_MEMBER: word((uint32_t)s->value); break;
    case SC_TYPEDEF: word(0); break;
    case SC_ARG:
    case SC_AUTO:
      if (nostackfunction()) {
        const std::string &n = parserun().nostack.text;
        irputbyte(parserun().ir, IR_ADDR32);
        irputname(parserun().ir, n.data(), n.size(), 0, irsymflags(IRN_DATA, parserun().nostack.mods, false));
        irputlong(parserun().ir, (uint32_t)s->value);
      } else {
        word(magnitude(s->cls == SC_ARG ? argumentoffset(s) : s->value));
      }
      break;
    case SC_REGISTER:
    case SC_REGARG: word(dt_regvalue(32u - s->mods)); break;   // mods counts down from r31 (1)
    default: writeaddress(4, s, nullptr, 0); break;
  }
  typedescription(s->cls == SC_ENUMCONST ? underlying(s->type) : s->type, 1, s);
}

// ---------------------------------------------------------------- cross references

// The analyser file has the count in front: written as 0, then patched.
static void crossreferences(Stmt *blocks, uint32_t mark) {
  uint64_t at = irtell(parserun().ir);
  if (parserun().opts.an) word(0);
  uint32_t count = 0;
  auto one = [&](Symbol *s) {
    if (!(s->flags & mark)) return;
    dstring(namechars(s), (size_t)namelen(s));
    s->flags &= ~0x300u;
    count++;
  };
  for (Symbol *s = parserun().syms.names; s; s = s->next) one(s);
  for (Stmt *b = blocks; b; b = b->nextblock)
    for (Symbol *s = b->locals; s; s = s->next) one(s);
  if (!parserun().opts.an) {
    word(count);
    return;
  }
  uint8_t rec[6] = {IR_INT, 4, (uint8_t)count, (uint8_t)(count >> 8), (uint8_t)(count >> 16), (uint8_t)(count >> 24)};
  if (!irpatch(parserun().ir, at, rec, sizeof rec)) {
    report("can't write %s", 0, parserun().opts.outname ? parserun().opts.outname : "analyser file");
    fatalend();
  }
}

// ---------------------------------------------------------------- functions

static void gotolabel(Symbol *l, int pass) {
  if (pass == 0) {
    l->debuglabel = take();
    deflabel(l->debuglabel);
    text(namechars(l), (size_t)namelen(l));
    byte(DT_SC_LABEL);
    return;
  }
  addrof(l->debuglabel);
  // The debug section refers to the statement's label, which must then be
  // written as a label of the second kind.
  uint16_t target = 0;
  if (l->target) {
    l->target->flags |= SF_CASE;
    target = l->target->label;
  }
  addrof(target);
  word(dt_typeasword(DT_TC_LABEL));
  word(0);
}

static bool describable(const Symbol *s) {
  return s->cls != SC_EXTERN && s->cls != SC_ADDRTEMP && !(s->cls == SC_REGISTER && s->link) &&
         (s->cls != SC_TYPEDEF || parserun().opts.xx) && !(s->type && s->type->code == TY_FUNC);
}

static void localstables(Stmt *blocks) {
  bool any = parserun().syms.labels != nullptr;
  for (Stmt *b = blocks; b && !any; b = b->nextblock)
    for (Symbol *s = b->locals; s && !any; s = s->next) any = describable(s);
  uint16_t a = take();
  if (any) {
    uint16_t l = take();
    addrof(l);
    addrof(a);
    for (int pass = 0; pass < 2; pass++) {
      if (pass == 1) deflabel(l);
      for (Stmt *b = blocks; b; b = b->nextblock)
        for (Symbol *s = b->locals; s; s = s->next) symbolentry(s, pass);
      if (parserun().opts.xx)
        for (Symbol *g = parserun().syms.labels; g; g = g->next) gotolabel(g, pass);
    }
    addrof(0);
  } else {
    addrof(0);
    addrof(a);
  }
  deflabel(a);
  crossreferences(blocks, 0x100);
  crossreferences(nullptr, 0x200);
}

// The function's name entry and the head of its record; the new second
// number of the file.
static uint16_t functionentry(const std::string &file, Symbol *f, uint16_t p, uint16_t q) {
  uint16_t c = take();
  deflabel(c);
  text(namechars(f), (size_t)namelen(f));
  byte((uint32_t)debugkind(f));
  typedescription(f->type->base, 0, f);
  std::string chars = file + "~";
  chars.append(namechars(f), (size_t)namelen(f));
  irputbyte(parserun().ir, IR_DBGFUNC);
  irputbyte(parserun().ir, 0);
  irputname(parserun().ir, chars.data(), chars.size(), 0, 0);
  uint16_t e = take();
  deflabel(q);
  addrof(e);
  addrof(p);
  addrof(c);
  return e;
}

void debugfunctionbody(const FunctionState &f) {
  word((uint32_t)f.declline);
  word(f.body->endline);
  if (parserun().opts.asp) word(f.fn->mods);
  typedescription(f.fn->type->base, 1, f.fn, true);
  localstables(parserun().stmt.blocks);
}

// ---------------------------------------------------------------- files

static void fileopener(const std::string &name, uint16_t p, uint16_t q) {
  irputbyte(parserun().ir, IR_DBGFILE);
  irputbyte(parserun().ir, 0);
  irputname(parserun().ir, name.data(), name.size(), 0, 0);
  deflabel(p);
  my().filelabel = take();
  addrof(my().filelabel);
  addrof(q);
  deflabel(my().filelabel);
  text(name.data(), name.size());
  byte(DT_KIND_C);
}

static bool counts(const Symbol *s) {
  return s->cls != SC_EXTERN && s->type->code != TY_FUNC && (s->cls != SC_TYPEDEF || parserun().opts.xx);
}

static void filecloser(Symbol *list, uint16_t p, uint16_t q, uint32_t lines) {
  deflabel(q);
  addrof(0);
  addrof(p);
  addrof(0);
  word(1);
  word(lines);
  word(0);
  addrof(0);
  bool any = false;
  for (Symbol *s = list; s && !any; s = s->filenext) any = counts(s);
  if (any) {
    uint16_t g = take();
    addrof(g);
    for (Symbol *s = list; s; s = s->filenext) symbolentry(s, 0);
    deflabel(g);
    for (Symbol *s = list; s; s = s->filenext) symbolentry(s, 1);
  }
  addrof(0);
  if (parserun().opts.xx) usedmacros();
}

void filedebug(FileRecord *file, Symbol *function) {
  if (!parserun().opts.x || !file) return;
  std::string name = debugname(current_file());
  if (!file->debug1 && (function || file->symbols)) {
    file->debug1 = (uint16_t)newlabel();
    file->debug2 = (uint16_t)newlabel();
    fileopener(name, file->debug1, file->debug2);
  }
  if (function) {
    if (!parserun().opts.xd) file->debug2 = functionentry(name, function, file->debug1, file->debug2);
  } else if (file->debug1) {
    filecloser(file->symbols, file->debug1, file->debug2, file->lines);
    file->debug1 = 0;
  }
}

void writedebugmacro(const char *name, size_t namelen, const char *first, size_t firstlen) {
  std::string chars = "#";
  chars.append(name, namelen);
  dstring(chars.data(), chars.size());
  text(first, firstlen);
}

// At the end of each source file: the pending space announcements and the
// file's tables.
void fileended(FileRecord *file) {
  if (!parserun().opts.x || parserun().opts.e) return;
  writespacedefs();
  filedebug(file, nullptr);
}

