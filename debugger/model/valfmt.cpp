// Values and types as text.
#include "model/valfmt.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "model/sink.h"
#include "model/target.h"
#include "model/util.h"
#include "model/values.h"
#include "formats/objfmt.h"

// The radix for the plain integer types, read by typefmt each time a format is chosen, so a change
// shows from the next value printed.
int intradix = RADIX_DEC;

void setintradix(int id) {
  // An id outside the enumeration leaves the old radix in force.
  if (id >= RADIX_DEC && id <= RADIX_BIN) intradix = id;
}

// ---------------------------------------------------------------------------
// Number texts, each in its own static buffer.

const char *sdecstr(int32_t n) {
  // A second call overwrites the first result. Because each routine has its own buffer, results of
  // different routines can stand in one putmsg call.
  static char b[16];
  snprintf(b, sizeof b, "%d", n);
  return b;
}
const char *decstr(uint32_t n) {
  static char b[16];
  snprintf(b, sizeof b, "%u", n);
  return b;
}
// The same text as decstr in a second buffer, for two numbers in one statement.
const char *decstr2(uint32_t n) {
  static char b[16];
  snprintf(b, sizeof b, "%u", n);
  return b;
}
const char *hexstr(uint32_t n) {
  static char b[16];
  // Blanks on the right keep the column at ten characters: 0x1f is followed by six of them.
  snprintf(b, sizeof b, "0x%-8x", n);
  return b;
}
const char *hexstr2(uint32_t n) {
  static char b[16];
  snprintf(b, sizeof b, "0x%x", n);
  return b;
}
const char *hexstr3(uint32_t n) {
  static char b[16];
  snprintf(b, sizeof b, "0x%x", n);
  return b;
}
const char *hexbitstr(uint32_t addr, int bit) {
  static char b[32];
  // The eight trailing blanks make even the shortest text, "0x0.0", longer than twelve characters,
  // so the cut below always falls on written text.
  snprintf(b, sizeof b, "0x%x.%i        ", addr, bit);
  b[12] = 0;   // the field: "0x" and eight digits, the dot and the bit
  return b;
}

// Right-aligned in at most max columns, or '*' over the width when too long.
static const char *pad(char *b, int max, const char *digits, int width, const char *fill) {
  // max keeps the result inside the caller's 40-byte buffer. A width of 0 or less means no padding
  // and no stars: the digits are printed as they are.
  if (width > max) width = max;
  if (width < 0) width = 0;
  int len = (int)strlen(digits);
  // Only the first character of fill is used; a null or empty one means a blank.
  char f = fill && *fill ? *fill : ' ';
  if (len > width && width > 0) {
    // Stars show that the number did not fit, where cut digits would pass for another number:
    // 12345 in width 3 gives "***".
    memset(b, '*', (size_t)width);
    b[width] = 0;
    return b;
  }
  int k = 0;
  for (; k < width - len; k++) b[k] = f;
  strcpy(b + k, digits);
  return b;
}
const char *padnum(uint32_t n, int width, const char *fill) {
  static char b[40];
  char d[16];
  snprintf(d, sizeof d, "%u", n);
  return pad(b, 15, d, width, fill);
}
const char *padsnum(int32_t n, int width, const char *fill) {
  static char b[40];
  char d[16];
  snprintf(d, sizeof d, "%d", n);
  return pad(b, 31, d, width, fill);
}
const char *padhex(uint32_t n, int width, const char *fill) {
  static char b[40];
  char d[16];
  snprintf(d, sizeof d, "%x", n);
  return pad(b, 31, d, width, fill);
}

// ---------------------------------------------------------------------------
// Formats.

static const char *const deffmts[NTYPECODES] = {
    "%c", "%c", "%s", "%l", "%l", "%uc", "%us", "%ul", "%ul", "%s", "%d", "%d", "%d", "0x%hl",
    "",   "",   "",   "%l", "%c", "%s",  "%l",  "%l",  "%c",  "%l", "%s", "%l", "%1.5f", "%1.9f"};
// The radix tables cover just the first nine indexes and must keep the order and the value sizes
// of deffmts, since typefmt uses the same index for all of them.
static const char *const octfmts[9] = {"0%oc", "0%oc", "0%os", "0%ol", "0%ol", "0%oc", "0%os", "0%ol", "0%ol"};
static const char *const hexfmts[9] = {"0x%hc", "0x%hc", "0x%hs", "0x%hl", "0x%hl",
                                       "0x%hc", "0x%hs", "0x%hl", "0x%hl"};
static const char *const binfmts[9] = {"0b%zc", "0b%zc", "0b%zs", "0b%zl", "0b%zl",
                                       "0b%zc", "0b%zs", "0b%zl", "0b%zl"};
// Has to stay the pointer's place in both deffmts and typecodes, because printlevel passes it to
// valfmt as the index.
enum { PTRINDEX = 13 };

const char *typefmt(int index, const VarRecord *var) {
  // The empty text is a valid answer meaning that no format exists; valfmt turns it into a "(no
  // format)" message.
  if (index < 0 || index >= NTYPECODES) return "";
  if (index == PTRINDEX) {
    // The pointer's attribute: 8 and 16 bits where the tables ask for them,
    // else the target's whole 32-bit pointer.
    uint32_t attr = var ? derivword(var, derivbase(var)) & 0x3000 : 0;
    return attr == 0x1000 ? "0x%hc" : attr == 0x2000 ? "0x%hs" : "0x%hl";
  }
  // Later indexes, such as the floating ones, ignore the radix setting.
  if (index < 9) {
    if (intradix == RADIX_OCT) return octfmts[index];
    if (intradix == RADIX_HEX) return hexfmts[index];
    if (intradix == RADIX_BIN) return binfmts[index];
  }
  return deffmts[index];
}

// The conversion letter of a format's first field, or 0.
static char fmtconv(const char *f) {
  const char *p = strchr(f, '%');
  if (!p) return 0;
  p++;
  // A sign takes the character after it along, whatever that is.
  if ((*p == '-' || *p == '+') && p[1]) p += 2;
  while ((*p >= '0' && *p <= '9') || *p == 'n' || *p == 'N' || *p == '.') p++;
  // A prefix letter may be followed by a size letter, which is then the answer: "0x%hl" gives l
  // and "%uc" gives c. A prefix standing alone gives l, or c after a.
  if (*p && strchr("houza", *p)) {
    char m = *p++;
    if (!*p || !strchr("licspbfdx", *p)) return m == 'a' ? 'c' : 'l';
  }
  return *p;
}

// Tells whether the format wants a text. A null format is accepted and answers 0.
int hasfmtp(const char *format) { return format && fmtconv(format) == 'p'; }

// Prints an integer or a double through a format, whichever its conversion
// takes.
static void putnum(const char *format, int32_t i, double d, bool isdouble) {
  // The conversion, not the type of the value, decides what is handed over, since putfmt takes the
  // argument by its letter. A double 2.75 under an l conversion is cut to 2, and an integer 3
  // under d goes out as 3.0. The conversions p and b get no number at all.
  char c = fmtconv(format);
  if (c == 'f' || c == 'd')
    putfmt(1, format, isdouble ? d : (double)i);
  else if (c == 'p' || c == 'b')
    putmsg("(no format)", nullptr);
  else
    putfmt(1, format, isdouble ? (int32_t)d : i);
}

// Reads one value of the type at index through getvalue and prints it with the format. It handles
// single values only; members and elements are walked by printlevel and printbase, which come here
// for each leaf.
void valfmt(uint32_t where, const VarRecord *var, const char *format, const DerivWord *deriv, int cls, int index) {
  // Must come before typecodes is indexed: typeindex can answer a negative number for an unknown
  // type code, and printvarat passes its answer on unchecked.
  if (index < 0 || index >= NTYPECODES) {
    putmsg("(no format) ", hexstr3(where), nullptr);
    return;
  }
  if (!format || !*format) {
    putmsg("(no format)", nullptr);
    return;
  }
  unsigned code = typecodes[index];
  TgtValue v;
  (void)var;
  switch (code) {
    case DT_TC_STRUCT: case DT_TC_UNION: case DT_TC_ARRAY:
      putmsg("(no format)", nullptr);
      return;
    case DT_TC_POINTER: {
      getvalue(&v, where, deriv, cls, DT_TC_POINTER, 0);
      // A null pointer is reported under any format, so a p conversion never follows it.
      if (v.u == 0) {
        putmsg(" NULL", nullptr);
        return;
      }
      if (hasfmtp(format)) {
        std::string s;
        // The text is fetched from the target byte by byte up to its NUL; the limit of 512
        // characters ends the loop when no NUL turns up.
        for (uint32_t a = v.u; s.size() < 512; a++) {
          uint8_t c = getbyte(a);
          if (!c) break;
          s += (char)c;
        }
        putfmt(1, format, s.c_str());
        return;
      }
      putnum(format, v.l, 0, false);
      return;
    }
    case DT_TC_FLOAT: case DT_TC_DOUBLE: case DT_TC_LDOUBLE:
      getvalue(&v, where, deriv, cls, code, 0);
      putnum(format, 0, v.d, true);
      return;
    case DT_TC_SFRACT:
      getvalue(&v, where, deriv, cls, code, 0);
      // The low 16 bits are a signed fraction of 32768: 0x4000 is 16384 / 32768 = 0.5, and 0x8000
      // is -1.
      putnum(format, 0, (int16_t)v.l / 32768.0, true);
      return;
    case DT_TC_LFRACT:
      getvalue(&v, where, deriv, cls, code, 0);
      // The same scaling over 32 bits: 0x40000000 gives 0.5.
      putnum(format, 0, v.l / 2147483648.0, true);
      return;
    default:
      getvalue(&v, where, deriv, cls, code, 0);
      // The value is not a pointer here, so it must not be followed as the address of a text.
      if (hasfmtp(format)) {
        putmsg("(no format)", nullptr);
        return;
      }
      putnum(format, v.l, 0, false);
  }
}

// ---------------------------------------------------------------------------
// Variables.

static const char *basename(unsigned code) {
  if (code == DT_TC_SHORTBITS) return "short bit-field";   // no row of its own
  const char *n = typenameof(code);
  return n ? n : "?";
}

// Element size below level i, reading the dimensions of the variable itself.
static uint32_t elemsize(const VarRecord *v, int i) {
  // Gives the distance between neighbours for printlevel. For a[3][5] with 4-byte elements, i = 1
  // yields 5 * 4 = 20, the step from row to row; i = 2 yields 4.
  int levels = typelevels(v);
  uint32_t size = 1;
  for (int l = i; l < levels; l++) {
    unsigned step = dt_step(v->type, l);
    if (step == DT_DERIV_ARRAY) {
      size *= derivword(v, derivbase(v) + l);
      continue;
    }
    // What lies below a pointer does not change the room it takes, so the walk ends here: five
    // pointers in a row take 20 bytes.
    return size * 4;   // a pointer or function level
  }
  unsigned code = v->type & 0xFF;
  if (code == DT_TC_STRUCT || code == DT_TC_UNION) {
    TypeDesc *t = typedescof(v);
    // Without a description the size is 0, and all elements then share one address.
    return size * (t ? t->size : 0);
  }
  int k = typeindex(code);
  return size * (k < 0 ? 0 : typesizes[k]);
}

static void printlevel(const VarRecord *v, int level, uint32_t addr, int cls, int depth);

static void printbase(const VarRecord *v, uint32_t addr, int cls, int depth) {
  unsigned code = v->type & 0xFF;
  int index = typeindex(code);
  // The depth limit ends runaway nesting; a structure at depth 16 goes on to valfmt, which prints
  // "(no format)" for it.
  if ((code == DT_TC_STRUCT || code == DT_TC_UNION) && depth < 16) {
    TypeDesc *t = typedescof(v);
    putmsg("{", nullptr);
    for (int i = 0; t && i < t->nmembers; i++) {
      if (i) putmsg(",", nullptr);
      const VarRecord *m = &t->members[i];
      // A member's value field is its byte offset in the structure. Going back through printlevel
      // lets members be arrays, pointers or further structures.
      printlevel(m, 0, addr + (uint32_t)m->value, cls, depth + 1);
    }
    putmsg("}", nullptr);
    return;
  }
  if (code >= DT_TC_ENUM && code <= DT_TC_LONGENUM) {
    TgtValue val;
    // The enumeration's own derivation data (its TypeDesc) tells a signed
    // one from an unsigned one: an array's dimensions go before it.
    const DerivWord *own = v->deriv ? v->deriv + derivbase(v) + typelevels(v) : nullptr;
    // A plain DT_TC_ENUM is read as DT_TC_INTENUM; the other enumeration codes go through
    // unchanged.
    getvalue(&val, addr, own, cls, code == DT_TC_ENUM ? (unsigned)DT_TC_INTENUM : code, 0);
    // The first member with the value gives the name, so of two names for one value the earlier is
    // shown. A value without a name is printed as a number below.
    if (TypeDesc *t = typedescof(v))
      for (int i = 0; i < t->nmembers; i++)
        if (t->members[i].value == val.l) {
          putmsg(t->members[i].name, nullptr);
          return;
        }
    // One of 4 bytes with no negative value holds an unsigned int.
    if (code == DT_TC_LONGENUM && !enumissigned(code, own)) return (void)putfmt(1, "%ul", val.u);
    putfmt(1, "%l", val.l);
    return;
  }
  const char *fmt = typefmt(index, v);
  // A bit field of all 32 bits that is not signed holds an unsigned int.
  if ((code == DT_TC_INTBITS || code == DT_TC_LONGBITS) && v->deriv) {
    uint32_t w = (uint32_t)v->deriv[0];
    // Narrower unsigned fields always fit in a signed int and print correctly without this; with
    // 32 bits, a set top bit would show as a minus sign.
    if (dt_bitwidth(w) >= 32 && !dt_bitsigned(w))
      fmt = typefmt(typeindex(code == DT_TC_INTBITS ? DT_TC_UINT : DT_TC_ULONG), v);
  }
  valfmt(addr, v, fmt, v->deriv, cls, index);
}

// Walks the derivations from the outermost level inwards. Arrays recurse with level + 1, a pointer
// or function ends the walk, and once the levels are used up printbase prints the value itself.
static void printlevel(const VarRecord *v, int level, uint32_t addr, int cls, int depth) {
  if (level >= typelevels(v)) {
    printbase(v, addr, cls, depth);
    return;
  }
  switch (dt_step(v->type, level)) {
    case DT_DERIV_ARRAY: {
      uint32_t dim = derivword(v, derivbase(v) + level), size = elemsize(v, level + 1);
      // At most 4096 elements are printed per level, whatever dimension the tables give. For
      // a[2][3] of 4-byte elements the rows start at 0 and 12, and the elements of a row lie 4
      // apart.
      for (uint32_t i = 0; i < dim && i < 4096; i++) {
        if (i) putmsg(" ", nullptr);
        printlevel(v, level + 1, addr + i * size, cls, depth);
      }
      return;
    }
    case DT_DERIV_PTR: {
      // The pointer's attribute word is the word of this level.
      VarRecord p = *v;
      // typefmt looks for the attribute at level 0 of the record it gets, while this pointer may
      // lie deeper, as in an array of pointers. The copy p presents it as a plain pointer whose
      // only word is that attribute. It refers to the local w and must not outlive this block.
      uint32_t attr = derivword(v, derivbase(v) + level);
      DerivWord w[1] = {attr};
      p.deriv = w;
      p.type = 0x40000000 | DT_TC_CHAR;   // one pointer level: derivbase 0, word 0
      valfmt(addr, &p, typefmt(PTRINDEX, &p), nullptr, cls, PTRINDEX);
      return;
    }
    // A function has no value to read, so its address is shown.
    default:
      putfmt(1, "0x%hl", addr);
  }
}

// Prints name=value for the current frame of the variable's core and returns the size of the type,
// also when the value could not be shown.
uint32_t printvar(const VarRecord *v) {
  int cls;
  // cls is the class varwhere answers for this address, and it must be used for reading instead of
  // v->cls. For a register class, addr is a register number.
  uint32_t addr = varwhere(v, dbgmodel.curframe[v->core & 1], &cls);
  putmsg(v->name, "=", nullptr);
  // A register variable without a register here (no frame of its function,
  // or a number no register has) cannot be read: shown as the monitors
  // show a value out of scope, never as an error inside the line.
  if (isregclass(cls) && (addr > 36 || !dbgmodel.curframe[v->core & 1])) {
    putmsg("<not in scope>", nullptr);
    return typesize(v);
  }
  printlevel(v, 0, addr, cls, 0);
  return typesize(v);
}

// Like printvar, but at an address the caller gives, so the variable's own class is used and no
// frame is consulted. A structure gets one line per member; structures inside it come out in the
// short form of printbase.
uint32_t printvarat(const VarRecord *v, uint32_t addr, const char *format) {
  unsigned code = v->type & 0xFF;
  if (typelevels(v) == 0 && (code == DT_TC_STRUCT || code == DT_TC_UNION)) {
    TypeDesc *t = typedescof(v);
    putmsg(" {\n", nullptr);
    for (int i = 0; t && i < t->nmembers; i++) {
      const VarRecord *m = &t->members[i];
      uint32_t a = addr + (uint32_t)m->value;
      // The texts in this call come from three routines with separate static buffers; using one of
      // them twice here would print the later result in both places.
      putmsg("        at ", hexstr3(a), " (offset ", sdecstr(m->value), ") ", vardecl(m), " = ", nullptr);
      printlevel(m, 0, a, v->cls, 1);
      putmsg("\n", nullptr);
    }
    putmsg("        }\n", nullptr);
    return typesize(v);
  }
  // The caller's format applies to single values only; arrays and pointers are printed with the
  // default formats.
  if (format && *format && typelevels(v) == 0) {
    int index = typeindex(code);
    valfmt(addr, v, format, v->deriv, v->cls, index);
  } else {
    printlevel(v, 0, addr, v->cls, 0);
  }
  return typesize(v);
}


// ---------------------------------------------------------------------------
// Declarations.

// The declarator of a variable: its name with the derivations from the top
// level down (pointers before, arrays and functions after, parenthesised
// where a pointer level lies under them).
static std::string declarator(const VarRecord *v, const char *name) {
  // Builds the text outwards from the name. A pointer to an array gives "*a", then "(*a)[3]"; an
  // array of pointers gives "a[3]", then "*a[3]". The parentheses are needed because the suffix
  // would otherwise bind to the name before the star.
  std::string d = name ? name : "";
  bool lastptr = false;
  int levels = typelevels(v);
  for (int l = 0; l < levels; l++) {
    unsigned step = dt_step(v->type, l);
    if (step == DT_DERIV_PTR) {
      d = "*" + d;
      lastptr = true;
      continue;
    }
    if (lastptr) d = "(" + d + ")";
    if (step == DT_DERIV_ARRAY)
      d += "[" + std::to_string(derivword(v, derivbase(v) + l)) + "]";
    else
      d += "()";
    lastptr = false;
  }
  return d;
}

// The type words: type name and, for structures, unions and enumerations,
// the tag.
static std::string typewords(const VarRecord *v) {
  unsigned code = v->type & 0xFF;
  std::string t = basename(code);
  if (dt_hasdesc(code))
    if (TypeDesc *d = typedescof(v))
      if (d->tag) {
        if (t.back() != ' ') t += " ";
        t += d->tag;
      }
  return t;
}

// Common text of vardecl and vardeclwin. With win set, the storage word of an external variable is
// dropped and a bit field gets its width, as in ":3".
static std::string decltext(const VarRecord *v, bool win) {
  if (v->cls == DT_SC_MACHREG) return std::string("machine register ") + v->name;
  if (v->cls == DT_SC_TIMING) return v->value == 1 ? "timing register $time" : "?????";
  // A class beyond the table falls back to its first entry.
  std::string s = win && v->cls == DT_SC_EXTERN ? "" : classwords[v->cls <= DT_SC_LAST ? v->cls : 0];
  s += typewords(v);
  if (s.back() != ' ') s += " ";
  s += declarator(v, v->name);
  if (win && dt_isbitfield(v->type & 0xFF)) s += ":" + std::to_string(dt_bitwidth(bitfieldword(v)));
  return s;
}

static const char *intostatic(char *buf, size_t size, const std::string &s) {
  // Longer declarations are cut to size - 1 characters, and the text lasts until the same caller
  // fills its buffer again.
  snprintf(buf, size, "%s", s.c_str());
  return buf;
}

const char *vardecl(const VarRecord *v) {
  static char b[1024];
  return intostatic(b, sizeof b, decltext(v, false));
}

const char *vardeclwin(const VarRecord *v) {
  static char b[1024];
  return intostatic(b, sizeof b, decltext(v, true));
}

// Unlike vardecl, this returns a fresh copy that the caller must free. It also lists the members
// of a structure or union, one level deep: a member that is itself a structure shows only its type
// words.
char *typedecl(const VarRecord *v, int indent) {
  std::string s = classwords[v->cls <= DT_SC_LAST ? v->cls : 0];
  s += typewords(v);
  unsigned code = v->type & 0xFF;
  TypeDesc *t = typedescof(v);
  if ((code == DT_TC_STRUCT || code == DT_TC_UNION) && t && t->nmembers) {
    s += " {\n";
    // indent is the column of the closing brace; members stand four columns further in.
    std::string in((size_t)(indent + 4), ' ');
    for (int i = 0; i < t->nmembers; i++) {
      const VarRecord *m = &t->members[i];
      s += in + typewords(m);
      if (s.back() != ' ') s += " ";
      s += declarator(m, m->name);
      if (dt_isbitfield(m->type & 0xFF)) s += ":" + std::to_string(dt_bitwidth(bitfieldword(m)));
      s += ";\n";
    }
    s += std::string((size_t)indent, ' ') + "}";
  }
  if (s.back() != ' ') s += " ";
  s += declarator(v, v->name);
  return strdup(s.c_str());
}

uint32_t mkderived(const VarRecord *v, int n) {
  uint32_t t = v->type;
  // Puts n pointer levels around the type. Once dt_derive answers 0 the loop stops, and that 0 is
  // the result, so callers can test for it.
  for (int i = 0; i < n && t; i++) t = dt_derive(t, DT_DERIV_PTR);
  return t;
}

// Arrays count at any level from fromlevel on, even behind a pointer. A structure counts only when
// no level covers it: a structure passed by value is complex, a pointer to one is not.
static bool complextype(uint32_t type, int fromlevel) {
  int levels = dt_levels(type);
  for (int l = fromlevel; l < levels; l++)
    if (dt_step(type, l) == DT_DERIV_ARRAY) return true;
  if (levels > fromlevel) return false;   // a pointer or function below
  unsigned code = type & 0xFF;
  return code == DT_TC_STRUCT || code == DT_TC_UNION || (code >= 40 && code <= 42);
}

int issimplefunc(const FunctionRecord *f) {
  // Level 0 of a function's type is the function itself, so the check of its result starts at
  // level 1.
  if (complextype(f->type, dt_levels(f->type) ? 1 : 0)) return 0;
  if (f->vars)
    for (const VarRecord *v = f->vars; v < f->varsend; v++)
      if (dt_isparam(v->cls) && complextype(v->type, 0)) return 0;
  return 1;
}

// ---------------------------------------------------------------------------
// Lists.

void listfiles(void) {
  // A file flagged as a duplicate is left out of the list.
  for (FileRecord *f = dbgmodel.filechain; f; f = f->next)
    if (!(f->flags & FF_DUPLICATE)) putmsg("          ", f->name, "\n", nullptr);
}

// A null file lists the functions of all files; decls adds result types and parameters.
void listfuncs(const FileRecord *file, int decls) {
  for (FileRecord *f = dbgmodel.filechain; f; f = f->next) {
    if (file && f != file) continue;
    putmsg(GetErrorText(MSG_FUNCTIONS_IN_FILE), ": ", f->name, "\n", nullptr);
    // The last record of the chain, the one without a next, is not printed.
    for (FunctionRecord *fn = f->functions; fn && fn->next; fn = fn->next) {
      // Activated takes precedence over on, so a function that is both shows as (act).
      putmsg(fn->activated ? " (act)  " : fn->on ? " (on)   " : " (off)  ", nullptr);
      if (decls)
        putmsg(fn->rettype ? fn->rettype : "", fn->name, "(", fn->params ? fn->params : "", ")", nullptr);
      else
        putmsg(fn->name, "()", nullptr);
      // A function without a start record shows address 0x0.
      putmsg(" at ", hexstr3(fn->start ? fn->start->addr : 0), "\n", nullptr);
    }
  }
}

// Checks the option letters only: 1 when all are known, 0 after a message at the first unknown
// one. Null options count as none.
int showvars(CallFrame *frame, const char *options) {
  // The options p (addresses) and & (pointers) go to the variables browser
  // of the views; v and V are accepted.
  (void)frame;
  for (const char *p = options ? options : ""; *p; p++)
    if (!strchr("p&vV", *p)) {
      puterr("Unknown Option ", p, nullptr);
      return 0;
    }
  return 1;
}

void spinner(void) {
  static unsigned n;
  // Each call shows the next of four characters. When n overflows it wraps to 0, and as 4 divides
  // its range the sequence goes on without a jump.
  putfmt(1, "%ac", (int32_t)"|/-\\"[n++ & 3]);
}
