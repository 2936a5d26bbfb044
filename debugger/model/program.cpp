// The model's roots, its lookups and the type and class tables.
#include "model/program.h"

#include <cstring>

DbgModel dbgmodel;
PathConfig pathcfg;
char emptytext[1];

const char *const classwords[DT_SC_LAST + 1] = {
    "",          "static ",   "argument ",        "auto ",            "register ",   "register ",
    "extern ",   "argument ", "absolute ",        "",                 "",            "",
    "enum member ", "",       "static argument ", "static argument ", "static auto ", "typedef ",
    "local ",    "global ",   "argument ",        "argument ",        "argument ",   "argument ",
    "argument ", " ",         " ",                " ",
};

static const struct {
  uint8_t code;
  const char *name;
} typenames[] = {
    {1, "_Bool"},           {8, "signed char"},    {9, "char"},           {10, "unsigned char"},
    {11, "char bit-field"}, {16, "short"},         {17, "unsigned short"}, {24, "int"},
    {25, "bit-field"},      {26, "unsigned int"},  {32, "long"},          {33, "unsigned long"},
    {34, "long bit-field"}, {40, "float"},         {41, "double"},        {42, "long double"},
    {44, "short _Fract"},   {45, "long _Fract"},   {64, "pointer to"},    {65, "array"},
    {72, "struct"},         {73, "union"},         {74, "enum"},          {75, "(char) enum "},
    {76, "(short) enum "},  {77, "(int) enum"},    {78, "(long) enum"},   {80, "void"},
    {88, "label "},
};

const char *typenameof(unsigned code) {
  for (auto &t : typenames)
    if (t.code == code) return t.name;
  return nullptr;
}

static bool pathsep(char c) { return c == '/' || c == '\\'; }

// Whether tail is the last components of path ("sensor.c" and
// "src/sensor.c" of "src/sensor.c", not "ensor.c").
static bool pathtail(const char *path, const char *tail) {
  size_t n = strlen(path), k = strlen(tail);
  if (!k || k > n) return false;
  for (size_t i = 0; i < k; i++) {
    char a = path[n - k + i], b = tail[i];
    if (a != b && !(pathsep(a) && pathsep(b))) return false;
  }
  return k == n || pathsep(path[n - k - 1]) || pathsep(tail[0]);
}

FileRecord *findfile(const char *name) {
  for (FileRecord *f = dbgmodel.filechain; f; f = f->next)
    if (strcmp(f->name, name) == 0) return f;
  // As a user names a file: by the last components of its path, or by a
  // longer path that ends in the name it was compiled by (an absolute one).
  while (name[0] == '.' && pathsep(name[1])) name += 2;
  if (!*name) return nullptr;
  FileRecord *found = nullptr;
  for (FileRecord *f = dbgmodel.filechain; f; f = f->next) {
    const char *own = f->name;
    while (own[0] == '.' && pathsep(own[1])) own += 2;
    if (!pathtail(own, name) && !pathtail(name, own)) continue;
    // Two files that match are no answer: the user names one of them by more of its path.
    if (found && strcmp(found->name, f->name) != 0) return nullptr;
    if (!found) found = f;
  }
  return found;
}

FunctionRecord *findfunc(const char *name, const char *filename) {
  for (FileRecord *f = dbgmodel.filechain; f; f = f->next) {
    if (filename && strcmp(f->name, filename) != 0) continue;
    // The file scope, the last record of the list, is never an answer.
    for (FunctionRecord *fn = f->functions; fn && fn->next; fn = fn->next)
      if (fn->name[0] != '.' && strcmp(fn->name, name) == 0) return fn;
  }
  return nullptr;
}

int kindcore(int kind) { return kind == DT_KIND_ASM1 || kind == DT_KIND_C1; }
int kindasm(int kind) { return kind == DT_KIND_ASM || kind == DT_KIND_ASM1; }
int filecore(const FileRecord *file) { return file ? kindcore(file->kind) : 0; }
int funccore(const FunctionRecord *func) { return func ? filecore(func->file) : 0; }
int typelevels(const VarRecord *var) { return dt_levels(var->type); }
int isunsigned(uint32_t type) {
  unsigned c = type & 0xFF;
  return c == 10 || c == 17 || c == 26 || c == 33;
}

void funclinerange(const FunctionRecord *func, uint32_t *low, uint32_t *high) {
  *low = func->start ? func->start->addr : 0;
  *high = func->end ? func->end->addr - 1 : *low;
}

void filelinerange(const FileRecord *file, uint32_t *low, uint32_t *high) {
  uint32_t lo = 0xFFFFFFFF, hi = 0;
  for (FunctionRecord *fn = file->functions; fn && fn->next; fn = fn->next) {
    uint32_t a, b;
    funclinerange(fn, &a, &b);
    if (a < lo) lo = a;
    if (b > hi) hi = b;
  }
  if (lo > hi) lo = hi = 0;
  *low = lo;
  *high = hi;
}

int derivbase(const VarRecord *var) {
  unsigned code = var->type & 0xFF;
  return dt_isbitfield(code) || code == DT_TC_BOOL ? 1 : 0;
}

uint32_t derivword(const VarRecord *var, int i) {
  if (!var->deriv || i < 0 || i >= derivbase(var) + typelevels(var)) return 0;
  return (uint32_t)var->deriv[i];
}

TypeDesc *typedescof(const VarRecord *var) {
  if (!var->deriv || !dt_hasdesc(var->type & 0xFF)) return nullptr;
  return (TypeDesc *)var->deriv[derivbase(var) + typelevels(var)];
}

uint32_t bitfieldword(const VarRecord *var) {
  return dt_isbitfield(var->type & 0xFF) && var->deriv ? (uint32_t)var->deriv[0] : 0;
}

const uint8_t typecodes[NTYPECODES] = {9,  8,  16, 24, 32, 10, 17, 26, 33, 1,  40, 41, 42, 64,
                                       72, 73, 65, 74, 75, 76, 77, 78, 11, 25, 18, 34, 44, 45};
const uint8_t typesizes[NTYPECODES] = {1, 1, 2, 4, 4, 1, 2, 4, 4, 1, 4, 8, 8, 4,
                                       0, 0, 0, 4, 1, 2, 4, 4, 1, 4, 2, 4, 2, 4};

int typeindex(unsigned code) {
  for (int i = 0; i < NTYPECODES; i++)
    if (typecodes[i] == code) return i;
  return -1;
}

// The size of the type below level i of the variable's derivations.
static uint32_t levelsize(const VarRecord *var, int i) {
  int levels = typelevels(var);
  if (i < levels) {
    switch (dt_step(var->type, i)) {
      case DT_DERIV_PTR:
        return 4;   // every bit of a pointer counts: 4 bytes
      case DT_DERIV_ARRAY:
        return derivword(var, derivbase(var) + i) * levelsize(var, i + 1);
      default:
        return 4;   // a function designator reads as its address
    }
  }
  unsigned code = var->type & 0xFF;
  if (code == DT_TC_STRUCT || code == DT_TC_UNION) {
    TypeDesc *d = typedescof(var);
    return d ? d->size : 0;
  }
  int k = typeindex(code);
  return k < 0 ? 0 : typesizes[k];
}

uint32_t typesize(const VarRecord *var) { return levelsize(var, 0); }

// A variable's structure, union or enumeration when it is of the kind and
// carries the tag; at any derivation (an array of it, a pointer to it).
static TypeDesc *tagged(const VarRecord *v, const char *tag, unsigned kind, uint32_t *code) {
  unsigned c = v->type & 0xFF;
  bool kindok = kind == DT_TC_ENUM ? c >= DT_TC_ENUM && c <= DT_TC_LONGENUM : c == kind;
  if (!kindok) return nullptr;
  TypeDesc *d = typedescof(v);
  if (!d || !d->tag || strcmp(d->tag, tag) != 0) return nullptr;
  *code = c;
  return d;
}

TypeDesc *findtagtype(const char *tag, unsigned kind, uint32_t *code) {
  // The file scopes first, then the functions' own variables.
  for (int files = 1; files >= 0; files--)
    for (FileRecord *f = dbgmodel.filechain; f; f = f->next)
      for (FunctionRecord *fn = f->functions; fn; fn = fn->next) {
        if ((fn->next == nullptr) != (files == 1) || !fn->vars) continue;
        for (const VarRecord *v = fn->vars; v->name; v++)
          if (TypeDesc *d = tagged(v, tag, kind, code)) return d;
      }
  // A type that only a member has (or a pointer member points to).
  for (TypeDesc *t = dbgmodel.typelist; t; t = t->next)
    for (const VarRecord *m = t->members; m->name; m++)
      if (TypeDesc *d = tagged(m, tag, kind, code)) return d;
  return nullptr;
}
