// Extension API: queries of the program model. Records are answered in place;
// name lists and the two function texts are built for the caller with malloc.
// A miss answers null or 0 and leaves every output untouched; with no program
// loaded all lists are empty and all searches miss.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "command/expr.h"
#include "command/lookups.h"
#include "api/contract/tevapi.h"
#include "model/loader.h"
#include "model/program.h"
#include "model/scopes.h"
#include "model/valfmt.h"
#include "formats/objfmt.h"

// The caller's records keep their 32-bit layouts.
static_assert(sizeof(SectionInfo) == 28 && offsetof(SectionInfo, start) == 4 && offsetof(SectionInfo, name) == 12);
static_assert(sizeof(VarInfo) == 12);

namespace {

// Class sets of the scope-variable searches.
enum : unsigned { VC_ABSEXT = 1, VC_STATIC = 2 };

// Absolute and extern variables share one bit of the set. A class other than these and static
// belongs to no set, so such a variable is never found by the searches below.
bool classin(const VarRecord *v, unsigned set) {
  if (v->cls == DT_SC_ABSOLUTE || v->cls == DT_SC_EXTERN) return set & VC_ABSEXT;
  return v->cls == DT_SC_STATIC && (set & VC_STATIC);
}

// The file's scope record: the last of its functions.
FunctionRecord *scopeof(const FileRecord *file) {
  // A file without functions answers null, so the caller must test the result before it reads the
  // variables.
  FunctionRecord *f = file->functions;
  while (f && f->next) f = f->next;
  return f;
}

// Calls visit(var) for each scope variable of the named file (every file in
// chain order when null) until it answers true; answers that variable.
template <typename Visit>
VarRecord *eachscopevar(const char *file, Visit visit) {
  for (FileRecord *f = dbgmodel.filechain; f; f = f->next) {
    if (file && strcmp(f->name, file) != 0) continue;
    FunctionRecord *s = scopeof(f);
    // The variables are an array from vars up to, but not including, varsend. A null vars means
    // there is nothing to walk.
    if (s && s->vars)
      for (VarRecord *v = s->vars; v < s->varsend; v++)
        if (visit(v)) return v;
    // A named file ends the search at its first match in the chain, even when it has no scope
    // variables or none was accepted.
    if (file) break;
  }
  return nullptr;
}

// A null name is a miss. With a null file the first match in chain order wins, so a static name
// used in several files gives the one from the earliest file.
VarRecord *scopevar(const char *name, const char *file, unsigned set) {
  if (!name) return nullptr;
  return eachscopevar(file, [&](VarRecord *v) { return v->name && classin(v, set) && strcmp(v->name, name) == 0; });
}

// GetVarAddress's variable: absolute or extern, or static with the file named.
VarRecord *addressvar(const char *name, const char *file) {
  // For a static "count" in a.c, the file "a.c" finds it but a null file misses: without a file, a
  // static name would be ambiguous.
  return scopevar(name, file, file ? VC_ABSEXT | VC_STATIC : VC_ABSEXT);
}

// A name list under construction: an empty name would end the list early,
// so it is never added.
struct NameList {
  std::string text;
  // The length plus one takes the name's own NUL along as separator: adding "ab" and then "c"
  // leaves the five bytes a, b, NUL, c, NUL.
  void add(const char *name) {
    if (name && *name) text.append(name, strlen(name) + 1);
  }
  // Appends one more NUL, the empty name that ends the list: "ab" and "c" become six bytes. A list
  // without names answers null rather than an empty block, and so does a failed malloc.
  char *give() const {
    if (text.empty()) return nullptr;
    char *p = (char *)malloc(text.size() + 1);
    if (!p) return nullptr;
    memcpy(p, text.data(), text.size());
    p[text.size()] = 0;
    return p;
  }
};

// The text must not be null; both callers below see to that. A failed malloc answers null.
char *mallocstr(const char *s) {
  size_t n = strlen(s) + 1;
  char *p = (char *)malloc(n);
  if (p) memcpy(p, s, n);
  return p;
}

// The visitor always answers false, so the walk never stops early and acts as a plain loop over
// the variables. The size counts only when sized is set, which lets a caller ask for size 0 too.
// Names are not merged: one that occurs in two files is listed twice.
char *varlist(const char *file, unsigned set, bool sized, uint32_t size) {
  NameList list;
  eachscopevar(file, [&](VarRecord *v) {
    if (classin(v, set) && (!sized || v->size == size)) list.add(v->name);
    return false;
  });
  return list.give();
}

}  // namespace

extern "C" {

FileRecord *GetFileChain(void) { return dbgmodel.filechain; }

FileRecord *GetFileInfo(const char *file) { return file ? findfile(file) : nullptr; }

FunctionRecord *GetFunctionInfo(const char *func, const char *file) {
  return func ? findfunc(func, file) : nullptr;
}

// Unlike GetVarAddress, this accepts statics even without a file and then answers the first one in
// chain order.
VarRecord *GetGlobalVariable(const char *var, const char *file) {
  return scopevar(var, file, VC_ABSEXT | VC_STATIC);
}

LineRecord *GetDebugList(void) { return dbgmodel.linelist; }
LineRecord *GetDebugSymbol(uint32_t addr) { return findline(addr); }
LineRecord *CheckDebugSymbol(uint32_t addr) { return lineat(addr); }
LineRecord *GetLineDebugSymbol(LineRecord *record) { return record ? findkind(record, DK_LINE) : nullptr; }
LineRecord *GetStartDebugSymbol(LineRecord *record) { return record ? findkind(record, DK_START) : nullptr; }
CallFrame *GetCurrentStack(void) { return dbgmodel.callstack[0]; }

const char *GetVariableDescription(const VarRecord *var) { return var ? vardecl(var) : nullptr; }
uint32_t GetVariableSize(const VarRecord *var) { return var ? typesize(var) : 0; }
int GetTorvickFlag(void) { return dbgmodel.hasxref ? 1 : 0; }

const char *AnalyzeString(const char *text, LocSpec *where) {
  return text && where ? parseloc(text, where) : nullptr;
}

// Answers an empty text, not null, when no name is set, so callers can use the result as a string
// without a test.
const char *GetTargetFileName(void) { return loadstate.execname ? loadstate.execname : ""; }
const char *GetExecName(void) { return GetTargetFileName(); }

int GetFileLineRange(const char *file, uint32_t *first, uint32_t *last) {
  FileRecord *f = GetFileInfo(file);
  if (!f || !first || !last) return 0;
  *first = f->firstline;
  *last = f->lastline;
  return 1;
}

int GetFunctionStartAddress(const char *func, const char *file, uint32_t *addr) {
  FunctionRecord *f = GetFunctionInfo(func, file);
  // A function record may lack its start record; that counts as a miss, as there is no address to
  // give.
  if (!f || !f->start || !addr) return 0;
  *addr = f->start->addr;
  return 1;
}

int GetFunctionAddressRange(const char *func, const char *file, uint32_t *start, uint32_t *end) {
  FunctionRecord *f = GetFunctionInfo(func, file);
  if (!f || !f->start || !start || !end) return 0;
  // Follows the debug records from the one after the start up to the first function end. The end
  // given is that record's own address. Both outputs are written only once it is found, so a
  // failed search changes neither.
  for (LineRecord *r = f->start->next; r; r = r->next)
    if (r->kind == DK_ENDFN) {
      *start = f->start->addr;
      *end = r->addr;
      return 1;
    }
  return 0;
}

int GetFunctionLineRange(const char *func, const char *file, uint32_t *first, uint32_t *last) {
  FunctionRecord *f = GetFunctionInfo(func, file);
  if (!f || !first || !last) return 0;
  *first = f->firstline;
  *last = f->lastline;
  return 1;
}

int GetLabelAddress(const char *func, const char *file, const char *label, uint32_t *addr) {
  FunctionRecord *f = GetFunctionInfo(func, file);
  if (!f || !label || !addr || !f->statics) return 0;
  for (int i = 0; i < f->nstatics; i++) {
    const VarRecord *v = &f->statics[i];
    // The statics array is searched for entries of the two label classes only; a variable of
    // another class with the same name is passed over.
    if ((v->cls == DT_SC_LOCAL || v->cls == DT_SC_GLOBAL) && v->name && strcmp(v->name, label) == 0) {
      *addr = (uint32_t)v->value;
      return 1;
    }
  }
  return 0;
}

int GetVarAddress(const char *var, const char *file, uint32_t *addr) {
  VarRecord *v = addressvar(var, file);
  if (!v || !addr) return 0;
  *addr = (uint32_t)v->value;
  return 1;
}

int GetVarInformation(const char *var, const char *file, VarInfo *info) {
  if (!info) return 0;
  VarRecord *v = addressvar(var, file);
  if (!v) return 0;
  info->size = v->size;
  info->type = v->type;
  info->address = (uint32_t)v->value;
  return 1;
}

// Finds the variable, has the expression evaluator read its present value, and translates that
// into a member name. The text is written only after the evaluation succeeded.
int GetEnumValue(const char *var, const char *file, char *text) {
  if (!var || !text) return 0;
  VarRecord *v = addressvar(var, file);
  // An enumeration without pointer or array derivation.
  if (!v || v->type < DT_TC_ENUM || v->type > DT_TC_ENUM + 4) return 0;
  TypeDesc *t = typedescof(v);
  // The file goes in front as a qualifier, for example "a.c:color", so that the evaluator looks
  // the name up in the same file as the search above.
  std::string expr = file ? std::string(file) + ":" + var : std::string(var);
  int isdouble = 0;
  int32_t value = 0;
  double d = 0;
  // A nonzero answer is a failed evaluation, and a floating-point result cannot name a member;
  // both leave text untouched.
  if (Expression(1, expr.c_str(), &isdouble, &value, &d) != 0 || isdouble) return 0;
  // The message stands unless a member matches, so a variable without a type description or with a
  // value outside the enumeration still answers 1, with this text.
  const char *name = TEV_ENUMOUTOFBOUNDS;
  if (t)
    for (int i = 0; i < t->nmembers && t->members[i].name; i++)
      if (t->members[i].value == value) {
        // Where several members have the same value, the first one declared in the table is the
        // one named.
        name = t->members[i].name;
        break;
      }
  // The copy has no length limit: the caller's buffer must hold the longest member name or the
  // message, each with its NUL.
  strcpy(text, name);
  return 1;
}

int GetSectionCount(void) {
  int n = 0;
  for (SectionRecord *s = dbgmodel.sectionlist; s; s = s->next) n++;
  return n;
}

// Fills at most capacity elements and answers how many were filled, not how many sections exist;
// GetSectionCount gives the number to allocate. A capacity of 0 or less writes nothing.
int GetSectionInfo(SectionInfo *info, int capacity) {
  if (!info) return 0;
  int n = 0;
  for (SectionRecord *s = dbgmodel.sectionlist; s && n < capacity; s = s->next, n++) {
    SectionInfo &e = info[n];
    // The two bits are independent: a section with attribute bit 0x80 whose run and load addresses
    // differ gets 1 | 2 = 3.
    e.flags = (uint8_t)((s->attr & 0x80 ? SI_HIDDEN : 0) | (s->runaddr != s->loadaddr ? SI_MOVED : 0));
    e.start = s->runaddr;
    e.size = s->size;
    // Clearing all 16 bytes first pads the name. As at most 14 are copied, a longer name is cut
    // and still ends in a NUL.
    memset(e.name, 0, sizeof e.name);
    memcpy(e.name, s->name, strnlen(s->name, 14));
  }
  return n;
}

char *GetFileList(void) {
  NameList list;
  for (FileRecord *f = dbgmodel.filechain; f; f = f->next) list.add(f->name);
  return list.give();
}

char *GetFunctionList(const char *file) {
  NameList list;
  for (FileRecord *f = dbgmodel.filechain; f; f = f->next) {
    if (file && strcmp(f->name, file) != 0) continue;
    // Stopping at the record without a successor leaves out the file scope, which is last in the
    // list. A file holding nothing else adds no names.
    for (FunctionRecord *fn = f->functions; fn && fn->next; fn = fn->next)
      if (fn->name && strcmp(fn->name, ".") != 0) list.add(fn->name);
  }
  return list.give();
}

// A null file is a miss here, while the two lists below take it as all files.
char *GetFileVariables(const char *file) { return file ? varlist(file, VC_ABSEXT | VC_STATIC, false, 0) : nullptr; }
char *GetVarList(const char *file) { return varlist(file, VC_ABSEXT, false, 0); }
char *GetSizedVarList(const char *file, uint32_t size) { return varlist(file, VC_ABSEXT, true, size); }

// The file comes first here and in GetFunctionDescription, the reverse of the order
// GetFunctionInfo takes.
char *GetFunctionArgs(const char *file, const char *func) {
  FunctionRecord *f = GetFunctionInfo(func, file);
  if (!f) return nullptr;
  // A function without parameters gives an allocated empty text, which keeps it apart from the
  // null of an unknown function.
  return mallocstr(f->params ? f->params : "");
}

char *GetFunctionDescription(const char *file, const char *func) {
  FunctionRecord *f = GetFunctionInfo(func, file);
  // Here a known function without return type words is a miss as well, so null does not prove that
  // the function is unknown.
  if (!f || !f->rettype || !f->rettype[0]) return nullptr;
  return mallocstr(f->rettype);
}

}  // extern "C"
