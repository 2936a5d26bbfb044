// Data and declaration records: objects and their values, public and
// external symbols, equates, named sections, user spaces, source and debug
// records, and inline assembler outside functions.
#include <cstring>

#include "gen.h"


const Builtin builtins[2] = {{"<@fabs", 0x1, 1}, {"<@strlen", 0x2, 1}};

// An entry whose bits are still 0 matches no word in spaceflags. Spaces listed with bits already
// set count as defined from the start, so a definition record for one of them is reported as a
// redefinition.
struct SpaceEntry {
  const char *name;
  uint16_t bits;     // the parser's bits; 0 until the file defines the space
  uint32_t flags;
};

static const SpaceEntry spacesinit[15] = {
    {"builtin", 0, SF_BUILTIN}, {"interrupt", 0, SF_INTERRUPT}, {"vle", 0, SF_VLE},
    {"dir", 0, SF_SMALL},       {"ext", 0, SF_EXT},             {"spr", 0, SF_INTERRUPT},
    {"vector", 0, SF_VECTOR},   {"nested", 0, SF_EXT},          {"inline", 0x200, SF_BUILTIN},
    {"func", 0x800, SF_CODE},   {"vol", 0x4000, SF_VOL},        {"cons", 0x8000, SF_CONST},
    {"far", 0x3000, SF_FAR},    {"near", 0x2000, SF_NEAR},      {"packed", 0x100, SF_NEAR},
};
// This module's part of the run's state.
struct DataPart {
  // Each run has its own copy, because spacedef writes the assigned bits into it.
  SpaceEntry spaces[15];
  bool asmline = false;      // a line record came inside the run
  bool asmnewline = true;    // the text written so far ends a line
  DataPart() { memcpy(spaces, spacesinit, sizeof spaces); }
};
// The pointer argument only selects the overload among the modules' parts and its value is not
// used. The caller owns the result and gives it back through drop_part.
DataPart *make_part(DataPart *) { return new DataPart(); }
void drop_part(DataPart *p) { delete p; }

namespace {
inline DataPart &my() { return *genrun().datapart; }
}  // namespace

// The table and the state must be reset together: spacedef takes the next bit from
// datastate.spacebits, so clearing only one would leave old assignments beside a restarted bit
// sequence.
void resetdata(void) {
  genrun().datastate = DataState{};
  my().asmline = false;
  my().asmnewline = true;
  memcpy(my().spaces, spacesinit, sizeof my().spaces);
}

// Collects the flags of every defined space that the parser's word names, then settles conflicts
// between them. A word of 0 means no modifier and is not an error.
uint32_t spaceflags(uint32_t word) {
  if (word == 0) return 0;
  uint32_t flags = 0;
  bool any = false;
  for (const SpaceEntry &e : my().spaces) {
    uint32_t b = e.bits;
    if (b == 0) continue;
    // The bits of far, 0x3000, contain those of near, 0x2000, so a plain subset test would take a
    // far word for near as well. Entries with bits in the IRS_SPACE field must therefore equal the
    // whole field, while the others are independent bits.
    bool applies = (b & IRS_SPACE) ? (word & IRS_SPACE) == b : (word & b) == b;
    if (!applies) continue;
    flags |= e.flags;
    any = true;
  }
  if (!any && !genrun().datastate.quiet) error("!unknown space modifier", nullptr);
  // Ext wins over small, and small wins over far. SF_NEAR is dropped in all three branches, so a
  // word that matches only near or packed gives 0, the same as no modifier.
  if (flags & SF_EXT) flags &= ~(uint32_t)(SF_NEAR | SF_SMALL);
  else if (flags & SF_SMALL) flags &= ~(uint32_t)(SF_NEAR | SF_FAR);
  else flags &= ~(uint32_t)SF_NEAR;
  return flags;
}

// Far matters only for writable objects and small only for constant ones. With cm & 2 a plain
// constant goes to SC_CONST, but one marked small stays in SC_SCONST unless it is also ext.
int datasect(uint32_t flags) {
  if (!(flags & SF_CONST)) return flags & SF_FAR ? SC_DATA : SC_SDATA;
  if ((flags & SF_EXT) || ((genrun().genopts.cm & 2) && !(flags & SF_SMALL))) return SC_CONST;
  return SC_SCONST;
}

// Uses the largest unit that divides the size exactly: 8 bytes become ds.l 2, 6 become ds.w 3, and
// 7 stay ds.b 7.
void dsline(uint32_t bytes) {
  if (bytes & 1) emit(" ds.b %l;", bytes);
  else if (bytes & 2) emit(" ds.w %l;", bytes / 2);
  else emit(" ds.l %l;", bytes / 4);
}

// Writes the directive only on a change, so datastate.vle has to follow what was last written.
void vlemode(uint32_t flags) {
  bool want = (flags & SF_VLE) != 0;
  if (want == genrun().datastate.vle) return;
  genrun().datastate.vle = want;
  emit(" vle %p;", want ? "on" : "off");
}

// A run of bytes that goes out unchanged, whatever the writer's notation
// would make of it.
static void putraw(const std::string &text) { putbytes(text.data(), text.size()); }

// The length comes from the record, so NUL bytes inside the text are kept; sourcefile relies on a
// NUL in its name in the same way.
static std::string readtext(size_t n) {
  std::string s;
  s.reserve(n);
  for (size_t i = 0; i < n; i++) s += (char)getbyte();
  return s;
}

static void label(const std::string &name) { emit("%p:;", name); }

// ---------------------------------------------------------------------------
// Objects and their values

static void object(int code) {
  int align = getbyte();
  uint32_t flags = code == IR_SPACEOBJ ? spaceflags(getword()) : 0;
  std::string name;
  getname(&name);
  // While the vector state is set, address() writes a branch to each named target instead of its
  // address. The state lasts until the object's end record.
  if (flags & SF_VECTOR) {
    genrun().datastate.vector = true;
    if (genrun().genopts.iv) flags |= SF_VLE;
    vlemode(flags);
  }
  uint32_t sum = 0;
  if (!genrun().genopts.bss && !(flags & SF_CONST)) {
    int c;
    while ((c = getch()) == IR_SPACE) sum += getlong(nullptr);
    // Input that stops inside an object cannot be completed, so the run ends here.
    if (c < 0) panic("EOF");
    // The end record is consumed here and never reaches datarecs, so this path has to clear the
    // vector state itself.
    if (c == IR_END) {
      // Nothing but reserved space: the object goes to bss.
      genrun().datastate.vector = false;
      selsect(flags & SF_SMALL ? SC_SBSS : SC_BSS);
      putalign(align);
      label(name);
      dsline(sum);
      return;
    }
    // The record just read starts the first real value; datarecs must see its code again to
    // dispatch it.
    ungetch(c);
  }
  // A plain IR_OBJECT has no flags, and datasect(0) would put it in SC_SDATA, so its section is
  // named directly.
  selsect(code == IR_OBJECT ? SC_DATA : datasect(flags));
  putalign(align);
  label(name);
  // Space records ahead of the first value were already consumed by the scan above, so their sum
  // is written now, after the label, to keep the later values at their offsets.
  if (sum) dsline(sum);
}

// The double quote is left out because it delimits the string in the directive; it goes out as a
// number instead.
static bool printable(int c) { return c >= 32 && c <= 126 && c != '"'; }

// One IR_BYTES chunk; a chunk shorter than the longest ends its string.
static void bytes(void) {
  int n = getbyte();
  std::string b = readtext((size_t)n);
  if (n == 0) {
    emit(" dc.b 0;");
    return;
  }
  size_t i = 0;
  // Each pass writes one directive: either a quoted run of up to 18 characters with at most one
  // number after it, or up to six numbers. A short chunk holding Hi and a newline becomes dc.b
  // "Hi",10,0.
  while (i < b.size()) {
    emit(" dc.b ");
    if (printable((unsigned char)b[i])) {
      size_t start = i;
      while (i < b.size() && i - start < 18 && printable((unsigned char)b[i])) i++;
      putch('"');
      putbytes(b.data() + start, i - start);
      putch('"');
      // A run shorter than 18 was stopped by an unprintable byte, which fits on the same line as a
      // number. A run that reached 18 may be followed by more text, so the next pass decides.
      if (i < b.size() && i - start < 18) emit(",%u", (unsigned char)b[i++]);
    } else {
      emit("%u", (unsigned char)b[i++]);
      for (int k = 0; k < 5 && i < b.size(); k++) emit(",%u", (unsigned char)b[i++]);
    }
    // The terminating 0 belongs to the last directive of a short chunk only; after a full chunk
    // the string may go on in the next record.
    emit(i == b.size() && n != IR_CHUNK ? ",0;" : ";");
  }
}

static void floatvalue(void) {
  int size = getbyte();
  uint64_t bits = 0;
  // The record holds eight bytes, least significant first, even when size asks for a 4-byte value;
  // packfloat does the narrowing.
  for (int i = 0; i < 8; i++) bits |= (uint64_t)getbyte() << (8 * i);
  double d;
  memcpy(&d, &bits, 8);
  uint8_t b[8];
  packfloat(d, size == 8 ? 8 : 4, b);
  // Two bytes form a signed halfword, the first being the high one: 0x3F,0x80 gives 16256 and
  // 0xBF,0x80 gives -16512.
  auto half = [&](int k) { return (int16_t)(b[k] << 8 | b[k + 1]); };
  emit(" dc.w %i,%i;", half(0), half(2));
  if (size == 8) emit(" dc.w %i,%i;", half(4), half(6));
}

static void address(int code) {
  std::string name;
  getname(&name);
  int kind = namekind();
  int32_t offset = (int32_t)getlong(nullptr);
  // A vector entry is a branch to the handler. The offset has been read to keep the input in step
  // but is not used.
  if (genrun().datastate.vector && !name.empty()) {
    emit(" b %p;", name);
    return;
  }
  if (kind) emit(" .dcall \":%p\";", name);
  const char *dir = code == IR_ADDR32 ? " dc.l " : code == IR_ADDR16 ? " dc.w " : " dc.b ";
  if (name.empty()) {
    emit("%p%l;", dir, code == IR_ADDR32 ? offset : (int16_t)offset);
    return;
  }
  // The offset keeps the width of the record's own field.
  if (code == IR_ADDR16) offset = (int16_t)offset;
  else if (code == IR_ADDR8) offset = (int8_t)offset;
  emit("%p%p", dir, name);
  // A negative offset brings its own minus sign, so only a positive one needs the plus, and 0 adds
  // nothing: x+4, x-4 or x.
  if (offset > 0) emit("+%l", offset);
  else if (offset < 0) emit("%l", offset);
  emit(";");
}

// ---------------------------------------------------------------------------
// Declarations

static void publicsym(void) {
  std::string name;
  getname(&name);
  uint32_t flags = spaceflags(getword());
  getlong(nullptr);
  emit(" xdef %p;", name);
  if ((flags & SF_INTERRUPT) && !(flags & SF_CODE)) error("bad @interrupt usage:", genrun().barename.c_str());
}

static void externsym(void) {
  std::string name;
  getname(&name);
  uint32_t flags = spaceflags(getword());
  getlong(nullptr);
  if (flags & SF_BUILTIN) {
    // A builtin is declared only when a call could not be expanded in place.
    const Builtin *b = findbuiltin(name.c_str());
    if (!b || !(genrun().datastate.builtinmask & b->bit)) return;
  }
  // A small object never gets the long form. Otherwise writable objects always do, and constants
  // only when ext or with cm & 2, which matches where datasect puts them.
  bool islong = !(flags & SF_SMALL) && ((flags & SF_EXT) || !(flags & SF_CONST) || (genrun().genopts.cm & 2));
  emit(islong ? " xref.l %p;" : " xref %p;", name);
}

static void equate(void) {
  getbyte();
  std::string name;
  getname(&name);
  int32_t value = (int32_t)getlong(nullptr);
  emit("%p: equ %l;", name, value);
  if (!genrun().genopts.na && name[0] != '>') emit(" xdef %p;", name);
}

static void spacedef(void) {
  getname(nullptr);
  for (SpaceEntry &e : my().spaces) {
    if (genrun().barename != e.name) continue;
    if (e.bits) {
      error("!redefined space: ", e.name);
    } else {
      // Bits are handed out downwards in order of definition: the shift comes first, so each new
      // space takes the bit below the previous one.
      genrun().datastate.spacebits >>= 1;
      e.bits = genrun().datastate.spacebits;
    }
    return;
  }
  error("unknown space: ", genrun().barename.c_str());
}

static void section(void) {
  uint32_t flags = spaceflags(getword());
  std::string name = readtext((size_t)getbyte());
  namedsect(flags, name.c_str());
}

static void datablock(void) {
  int align = getbyte();
  getword();
  std::string name;
  getname(&name);
  // The same choice datasect makes for a constant without other modifiers.
  selsect(genrun().genopts.cm & 2 ? SC_CONST : SC_SCONST);
  putalign(align);
  label(name);
}

// ---------------------------------------------------------------------------
// Source and debug records

static void setfile(const std::string &file) {
  // The leading blank separates the program name from the file in error(); fileasm removes it
  // again with substr(1).
  genrun().diagstate.file = " " + file;
  genrun().datastate.vfile = "\6" + quotedtext(file) + "\6";
}

static void sourcefile(void) {
  getname(nullptr);
  // The characters are the file name, a NUL and the directory, if any.
  size_t nul = genrun().barename.find('\0');
  setfile(genrun().barename.substr(0, nul));
  // Without a directory part the previous directory stays in force.
  if (nul != std::string::npos && nul + 1 < genrun().barename.size()) genrun().datastate.dir = genrun().barename.substr(nul + 1);
}

static void debugrecord(int code) {
  getbyte();
  std::string name;
  getname(&name);
  selsect(SC_DEBUG);
  if (code == IR_DEFLABEL) {
    label(name);
  } else if (code == IR_DBGFUNC) {
    emit("%T");
    putquoted(genrun().barename);
    emit(";");
  } else {
    if (genrun().diagstate.file.empty()) setfile(genrun().barename);
    // The label is shared with spacetable, which defines it; whichever runs first creates it.
    if (!genrun().datastate.spacelabel) genrun().datastate.spacelabel = newlabel();
    emit("%O");
    putquoted(genrun().barename);
    emit(":0\",%n;", genrun().datastate.spacelabel);
    emit("%G");
    putquoted(genrun().barename);
    emit(";");
  }
}

static void dstring(void) {
  std::string text = readtext((size_t)getbyte());
  emit("%S", "");
  putquoted(text);
  emit(";");
}

static void message(void) {
  std::string text = readtext(getword());
  genrun().diagstate.errors = 1;
  genrun().fmtstate.oneline = true;
  emit("%p", text);
  genrun().fmtstate.oneline = false;
}

// Inline assembler outside functions: each block is announced with its
// source position, the text goes out unchanged.

static void fileasm(void) {
  std::string text = readtext((size_t)getbyte());
  if (!genrun().datastate.asmrun) {
    genrun().datastate.asmrun = true;
    // The section is remembered because the assembler text may change it, and closeasm selects it
    // again.
    genrun().datastate.asmsect = genrun().sectstate.current;
    if (genrun().sectstate.current == SC_DEBUG) {
      genrun().sectstate.current = 0;
      selsect(SC_DEBUG);
    }
    my().asmline = true;
  }
  if (my().asmline) {
    if (!my().asmnewline) putch('\n');
    emit(" .sfile ");
    putch('"');
    // An empty file name has no leading blank to remove, and substr(1) on it would throw.
    putquoted(genrun().datastate.dir + (genrun().diagstate.file.empty() ? genrun().diagstate.file : genrun().diagstate.file.substr(1)));
    putch('"');
    emit(",%l;", genrun().diagstate.line);
    my().asmline = false;
  }
  putraw(text);
  // An empty block writes nothing, so the line state stays as it was.
  if (!text.empty()) my().asmnewline = text.back() == '\n';
}

static void closeasm(void) {
  genrun().datastate.asmrun = false;
  if (!my().asmnewline) putch('\n');
  my().asmnewline = true;
  emit(" .sfile;");
  // The text may have switched sections on its own: say again where we are.
  int was = genrun().datastate.asmsect;
  // With no section selected before the run there is nothing to restore.
  if (was > 0) {
    genrun().sectstate.current = 0;
    selsect(was);
  }
}

// ---------------------------------------------------------------------------

int datarecs(int inside) {
  for (;;) {
    int code = getch();
    // Only further blocks and line records continue a run. The test precedes the end-of-input
    // return so that a run at the very end is closed too.
    if (genrun().datastate.asmrun && code != IR_ASM && code != IR_LINE) closeasm();
    if (code < 0) return -1;
    // With option l, listing is switched off for a stretch of equates and on again at the first
    // other record.
    if (genrun().genopts.l && !genrun().genopts.na) {
      if (code == IR_EQU && genrun().datastate.listing) {
        emit(" nolist;");
        genrun().datastate.listing = false;
      } else if (code != IR_EQU && !genrun().datastate.listing) {
        emit(" list;");
        genrun().datastate.listing = true;
      }
    }
    switch (code) {
      case IR_OBJECT:
      case IR_SPACEOBJ: object(code); break;
      case IR_INT: {
        int size = getbyte();
        int32_t v = (int32_t)getlong(nullptr);
        if (size == 1) emit(" dc.b %u;", v & 0xFF);
        else if (size == 2) emit(" dc.w %i;", v);
        else emit(" dc.l %l;", v);
        break;
      }
      case IR_FLOAT: floatvalue(); break;
      case IR_SPACE: dsline(getlong(nullptr)); break;
      case IR_BYTES: bytes(); break;
      case IR_ADDR32:
      case IR_ADDR16:
      case IR_ADDR8: address(code); break;
      case IR_END: genrun().datastate.vector = false; break;
      case IR_PUBLIC: publicsym(); break;
      case IR_EXTERN: externsym(); break;
      case IR_EQU: equate(); break;
      case IR_SECTION: section(); break;
      case IR_DATA: datablock(); break;
      case IR_SPACEDEF: spacedef(); break;
      case IR_SWITCH:
        getbyte();
        genrun().datastate.swdispatch = (uint16_t)getword();
        genrun().datastate.swdefault = (uint16_t)getword();
        getword();   // case count and value size: the tables say it all
        getword();
        return IR_SWITCHDISPATCH;
      case IR_FILE: sourcefile(); break;
      case IR_LINE:
        genrun().diagstate.line = (int32_t)getlong(nullptr);
        // The next block of the run then announces its new position.
        if (genrun().datastate.asmrun) my().asmline = true;
        break;
      case IR_FUNCLINES:
        getlong(&genrun().datastate.funclines[0]);
        getlong(&genrun().datastate.funclines[1]);
        genrun().datastate.linesfresh = true;
        break;
      case IR_DSTRING: dstring(); break;
      case IR_DEFLABEL:
      case IR_DBGFUNC:
      case IR_DBGFILE: debugrecord(code); break;
      case IR_MESSAGE: message(); break;
      case IR_ASM:
        // Inside a function the caller handles inline assembler, so the record is handed back with
        // its text unread.
        if (inside) return code;
        fileasm();
        break;
      default: return code;
    }
  }
}

// Writes sixteen words, for bits 0x8000 down to 1, each holding the low 16 flag bits of that
// modifier, and then a closing 0.
void spacetable(void) {
  selsect(SC_DEBUG);
  if (!genrun().datastate.spacelabel) genrun().datastate.spacelabel = newlabel();
  emit("%n:;", genrun().datastate.spacelabel);
  // Bits that no space has taken are looked up as well, and must give 0 without an error message.
  genrun().datastate.quiet = true;
  for (uint32_t bit = 0x8000; bit; bit >>= 1) {
    uint32_t word = bit == IRS_NEAR ? (uint32_t)IRS_FAR : bit;
    emit(" dc.l %u;", spaceflags(word) & 0xFFFF);
  }
  genrun().datastate.quiet = false;
  emit(" dc.l 0;");
}
