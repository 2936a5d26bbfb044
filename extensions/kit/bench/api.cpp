// The extension API as the bench serves it: memory, registers, variables,
// an integer expression evaluator, menus and windows of its own frame, and
// a line on standard output for each call that would act on the debugger.
#include <cctype>
#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "bench.h"
#include "frame/config.h"
#include "model/callbacks.h"

// Members without an initialiser, such as stop and trace, start at 0 because the object is static.
// The command loop and the API work on it directly.
BenchState bench;

uint32_t CallbackCycles(void) { return bench.cycles; }

// ---- memory: 4 GiB of zero bytes in pages made on the first write
namespace {
enum { PAGEBITS = 16 };
// Indexed by the upper 16 address bits; a null entry stands for a page of zeros. Address
// 0x12345678 is byte 0x5678 of page 0x1234.
std::vector<std::unique_ptr<uint8_t[]>> pages(1u << (32 - PAGEBITS));

// Needs a buffer of 12 bytes and returns that same buffer, so two values in one line need two of
// them.
const char *hex(uint32_t v, char *buf) {
  snprintf(buf, 12, "0x%x", v);
  return buf;
}
void traced(const char *what, uint32_t addr, uint32_t value) {
  if (!bench.trace) return;
  char a[12], b[12];
  out(std::string(what) + " " + hex(addr, a) + " " + hex(value, b));
}
}  // namespace

uint8_t benchbyte(uint32_t addr) {
  auto &p = pages[addr >> PAGEBITS];
  return p ? p[addr & ((1u << PAGEBITS) - 1)] : 0;
}
void benchsetbyte(uint32_t addr, uint8_t value) {
  auto &p = pages[addr >> PAGEBITS];
  if (!p) {
    // A zero written to an absent page changes nothing a reader could see, so no page is made for
    // it.
    if (!value) return;
    p.reset(new uint8_t[1u << PAGEBITS]());
  }
  p[addr & ((1u << PAGEBITS) - 1)] = value;
}
// Big-endian: bytes 12 34 at addr read as 0x1234. The address wraps at 4 GiB, so four bytes from
// 0xfffffffe end with the bytes at 0 and 1.
uint32_t benchread(uint32_t addr, int size) {
  uint32_t v = 0;
  for (int i = 0; i < size; i++) v = v << 8 | benchbyte(addr + i);
  return v;
}
// Runs from the last byte back, since the low byte of value belongs at the highest address: 0x1234
// in two bytes puts 0x34 at addr+1, then 0x12 at addr. Higher bits are dropped.
void benchwrite(uint32_t addr, uint32_t value, int size) {
  for (int i = size - 1; i >= 0; i--, value >>= 8) benchsetbyte(addr + i, (uint8_t)value);
}

uint8_t ReadByte(uint32_t a) { return benchbyte(a); }
uint16_t ReadWord(uint32_t a) { return (uint16_t)benchread(a, 2); }
uint32_t ReadLong(uint32_t a) { return benchread(a, 4); }
// The API's own writes call no memory hooks; those run for the read and write commands, in
// access().
void WriteByte(uint32_t a, uint32_t v) {
  traced("WriteByte", a, v & 0xff);
  benchwrite(a, v, 1);
}
void WriteWord(uint32_t a, uint32_t v) {
  traced("WriteWord", a, v & 0xffff);
  benchwrite(a, v, 2);
}
void WriteLong(uint32_t a, uint32_t v) {
  traced("WriteLong", a, v);
  benchwrite(a, v, 4);
}
void ReadMemory(void *buf, uint32_t a, uint32_t n) {
  for (uint32_t i = 0; i < n; i++) ((uint8_t *)buf)[i] = benchbyte(a + i);
}
void WriteMemory(const void *buf, uint32_t a, uint32_t n) {
  for (uint32_t i = 0; i < n; i++) benchsetbyte(a + i, ((const uint8_t *)buf)[i]);
}

// ---- registers: numbered from 1 in definition order, "pc" first
namespace {
// Yields null for 0, negative and too large numbers, which the functions below turn into a result
// of 0 or no write.
BenchReg *regnum(int num) { return num >= 1 && num <= (int)bench.regs.size() ? &bench.regs[num - 1] : nullptr; }
BenchReg *regnamed(const char *name) {
  for (auto &r : bench.regs)
    if (name && r.name == name) return &r;
  return nullptr;
}
}  // namespace

// Names follow one another, each with its terminator, and an empty name ends the list: "pc" and
// "r3" take seven bytes. The memory comes from malloc and the bench keeps no pointer to it, so
// freeing it falls to the caller.
char *GetRegisterList(void) {
  std::string all;
  for (auto &r : bench.regs) all += r.name + '\0';
  all += '\0';
  char *list = (char *)malloc(all.size());
  if (list) memcpy(list, all.data(), all.size());
  return list;
}
int GetRegisterCode(const char *name) {
  BenchReg *r = regnamed(name);
  return r ? (int)(r - bench.regs.data()) + 1 : 0;
}
int GetRegisterSize(int num) { return regnum(num) ? regnum(num)->size : 0; }
int GetNamedRegisterSize(const char *name) { return regnamed(name) ? regnamed(name)->size : 0; }
uint32_t ReadRegister(int num) { return regnum(num) ? regnum(num)->value : 0; }
uint32_t ReadNamedRegister(const char *name) { return regnamed(name) ? regnamed(name)->value : 0; }
uint32_t ReadPC(void) { return bench.regs[0].value; }
void WriteRegister(int num, uint32_t v) {
  if (BenchReg *r = regnum(num)) r->value = v;
}
void WriteNamedRegister(const char *name, uint32_t v) {
  if (BenchReg *r = regnamed(name)) r->value = v;
}
void WritePC(uint32_t v) { bench.regs[0].value = v; }
int GetRegistersBlockSize(void) { return TEV_REGBLOCKSIZE; }
// The block keeps the PC in its last word, where the debugger's does.
void SaveRegisters(uint32_t *block) {
  memset(block, 0, TEV_REGBLOCKSIZE);
  block[TEV_NREGS - 1] = bench.regs[0].value;
}
void RestoreRegisters(const uint32_t *block) { bench.regs[0].value = block[TEV_NREGS - 1]; }
uint32_t ReadSavedRegister(const uint32_t *block, int num) { return num == TEV_NREGS ? block[TEV_NREGS - 1] : 0; }
uint32_t ReadSavedNamedRegister(const uint32_t *block, const char *name) {
  return name && strcmp(name, "pc") == 0 ? block[TEV_NREGS - 1] : 0;
}
uint32_t ReadSavedPC(const uint32_t *block) { return block[TEV_NREGS - 1]; }

// ---- variables
namespace {
VarRecord *varnamed(const char *name) {
  for (VarRecord *v : bench.vars)
    if (name && strcmp(v->name, name) == 0) return v;
  return nullptr;
}
// Same layout as GetRegisterList, but with no matching variable the result is null, not an empty
// list. With sized false, size is ignored.
char *namelist(uint32_t size, bool sized) {
  std::string all;
  for (VarRecord *v : bench.vars)
    if (!sized || v->size == size) all += std::string(v->name) + '\0';
  if (all.empty()) return nullptr;
  all += '\0';
  char *list = (char *)malloc(all.size());
  if (list) memcpy(list, all.data(), all.size());
  return list;
}
}  // namespace

VarRecord *GetGlobalVariable(const char *var, const char *) { return varnamed(var); }
const char *GetVariableDescription(const VarRecord *v) { return v ? v->name : ""; }
uint32_t GetVariableSize(const VarRecord *v) { return v ? v->size : 0; }
int GetVarAddress(const char *var, const char *, uint32_t *addr) {
  VarRecord *v = varnamed(var);
  if (!v) return 0;
  *addr = (uint32_t)v->value;
  return 1;
}
char *GetVarList(const char *) { return namelist(0, false); }
char *GetSizedVarList(const char *, uint32_t size) { return namelist(size, true); }

// ---- Expression: 32-bit unsigned integers with C precedence
namespace {
// Evaluates while it reads, with no tree: binary() takes operands from primary(), and primary()
// goes back to binary() for parentheses. p moves through the text. err keeps the first error,
// which does not stop the parse; the value is then meaningless and Expression drops it.
struct Parser {
  const char *p;
  // 0 for none, ':' for bad syntax, 'E' for an unknown name or a zero divisor.
  int err;
  void blanks() {
    while (*p == ' ' || *p == '\t') p++;
  }
  uint32_t primary() {
    blanks();
    if (*p == '(') {
      p++;
      uint32_t v = binary(0);
      blanks();
      if (*p == ')') p++;
      else if (!err) err = ':';
      return v;
    }
    // The operand is one primary, so these bind tighter than the binary operators: -2+3 is 1.
    // There is no unary plus.
    if (*p == '-' || *p == '~' || *p == '!') {
      char op = *p++;
      uint32_t v = primary();
      return op == '-' ? 0u - v : op == '~' ? ~v : !v;
    }
    if (isdigit((unsigned char)*p)) {
      char *end;
      // Base 0 takes the prefixes of C: 0x10 is 16 and 010 is 8.
      uint32_t v = (uint32_t)strtoul(p, &end, 0);
      p = end;
      while (*p == 'u' || *p == 'U' || *p == 'l' || *p == 'L') p++;
      return v;
    }
    if (isalpha((unsigned char)*p) || *p == '_') {
      const char *s = p;
      while (isalnum((unsigned char)*p) || *p == '_') p++;
      std::string name(s, p);
      VarRecord *v = varnamed(name.c_str());
      if (!v) {
        if (!err) err = 'E';
        return 0;
      }
      // A name stands for the memory at the variable's address, not for the address. Sizes other
      // than 1 and 2 read four bytes, so a 12-byte variable gives its first word.
      int size = v->size == 1 || v->size == 2 ? (int)v->size : 4;
      return benchread((uint32_t)v->value, size);
    }
    if (!err) err = ':';
    return 0;
  }
  // Binary operators by level, lowest first.
  static int level(const char *s, int *len) {
    *len = 1;
    // A result of -1 ends the expression. "&&", "||" and comparisons get it, so they are left over
    // and the evaluation ends in ':'.
    switch (s[0]) {
      case '|': return s[1] == '|' ? -1 : 0;
      case '^': return 1;
      case '&': return s[1] == '&' ? -1 : 2;
      case '<':
      case '>':
        if (s[1] == s[0]) {
          *len = 2;
          return 3;
        }
        return -1;
      case '+':
      case '-': return 4;
      case '*':
      case '/':
      case '%': return 5;
    }
    return -1;
  }
  // Reads operators of level min and above. In 2+3*4 the '+' (level 4) calls binary(5), which
  // takes 3*4 whole and returns 12, giving 14.
  uint32_t binary(int min) {
    uint32_t v = primary();
    for (;;) {
      blanks();
      int len, lv = level(p, &len);
      if (lv < min || lv < 0) return v;
      char op = *p;
      p += len;
      // lv + 1 makes equal levels group from the left: in 10-4-3 the inner call stops at the
      // second '-', so the result is 3.
      uint32_t r = binary(lv + 1);
      switch (op) {
        case '|': v |= r; break;
        case '^': v ^= r; break;
        case '&': v &= r; break;
        // C++ leaves a 32-bit shift by 32 or more undefined, hence the test.
        case '<': v = r >= 32 ? 0 : v << r; break;
        case '>': v = r >= 32 ? 0 : v >> r; break;
        case '+': v += r; break;
        case '-': v -= r; break;
        case '*': v *= r; break;
        case '/':
        case '%':
          if (!r) {
            if (!err) err = 'E';
            return 0;
          }
          v = op == '/' ? v / r : v % r;
          break;
      }
    }
  }
};
}  // namespace

// With flags 0 it only reports errors; a '"' ends the text.
int Expression(int flags, const char *text, int *isdouble, int32_t *value32, double *) {
  Parser ps{text ? text : "", 0};
  uint32_t v = ps.binary(0);
  ps.blanks();
  if (!ps.err && *ps.p && *ps.p != '"') ps.err = ':';
  if (ps.err) return ps.err;
  if (flags) {
    if (isdouble) *isdouble = 0;
    // The same bits as a signed number: 0xffffffff arrives as -1.
    if (value32) *value32 = (int32_t)v;
  }
  return 0;
}

// ---- menus, windows and appearance
int AllocateMenuIDs(int count) {
  int first = extstate.nextmenuid;
  extstate.nextmenuid += count > 0 ? count : 0;
  return first;
}
int GetMenuInsertPos(void) { return extstate.menuinspos; }
int GetMenuPosition(const char *text) {
  HMENU bar = GetMenu(bench.frame);
  int n = GetMenuItemCount(bar);
  for (int i = 0; i < n; i++) {
    int len = GetMenuString(bar, i, nullptr, 0, MF_BYPOSITION);
    std::string t(len > 0 ? len : 0, '\0');
    if (len > 0) GetMenuString(bar, i, t.data(), len + 1, MF_BYPOSITION);
    // Compared whole, '&' included: "&2" finds the popup that main made with that text.
    if (text && t == text) return i;
  }
  return -1;
}
int GetBrowseMenuPosition(void) { return 2; }
HMENU GetFunctionPopupMenu(void) { return bench.funcpopup; }
HMENU GetVariablePopupMenu(void) { return bench.varpopup; }
HWND GetTevMainWindow(void) { return bench.frame; }
HWND GetTevMDIWindow(void) { return bench.mdi; }
HFONT GetTevFontObject(void) { return bench.font; }
COLORREF GetTevTextColor(void) { return 0; }
int GetTevTabWidth(void) { return 4; }
COLORREF GetTevColor(int index) {
  // The debugger's defaults; past the table it is colour 1.
  static const COLORREF colors[NCOLORS] = {TEV_DEFAULT_COLORS};
  // As unsigned, a negative index becomes a huge number, so one comparison catches both ends.
  return colors[(unsigned)index < NCOLORS ? index : 1];
}
uint32_t GetCycleCount(void) { return bench.cycles; }
int IsTargetRunning(void) { return bench.running; }
int GetTargetIntSize(void) { return 4; }
int GetTargetAddressSize(void) { return 8; }
const char *GetTargetFileName(void) { return bench.target.c_str(); }
const char *GetTevDir(void) { return bench.dir.c_str(); }
const char *GetTevInstallDir(void) { return bench.dir.c_str(); }
const char *GetTargetProcessor(void) { return bench.processor.c_str(); }
int GetExecutionType(void) { return bench.exectype; }
// Decodes nothing: the word at addr comes out as .long data, and the length is 4. text must hold
// TEV_DISASMSIZE bytes.
int Disassemble(uint32_t addr, char *text) {
  snprintf(text, TEV_DISASMSIZE, ".long 0x%08x", benchread(addr, 4));
  return 4;
}

// ---- calls reported on standard output
namespace {
void said(const char *what, const char *text) { out(std::string(what) + " " + escaped(text ? text : "")); }
void saidhex(const char *what, uint32_t v) {
  char b[12];
  out(std::string(what) + " " + hex(v, b));
}
}  // namespace

void RaiseInterrupt(uint32_t vector) { saidhex("RaiseInterrupt", vector); }
void StopExecution(void) {
  out("StopExecution");
  // step() tests this before each step, so the callbacks of the present one still finish.
  bench.stop = 1;
}
void ExecTargetCode(void) { out("ExecTargetCode"); }
void StartTargetCode(void) { out("StartTargetCode"); }
void LoadTargetFile(const char *file) {
  said("LoadTargetFile", file);
  // The load callbacks run twice: with 0 while GetTargetFileName still gives the old program, and
  // with 1 once it gives the new one.
  CallLoadFunctions(file, 0);
  bench.target = file ? file : "";
  CallLoadFunctions(file, 1);
}
void AppendToPath(const char *dir) { said("AppendToPath", dir); }
void PrependToPath(const char *dir) { said("PrependToPath", dir); }
LRESULT SetTevWindow(int command) {
  saidhex("SetTevWindow", (uint32_t)command);
  return 0;
}
LRESULT LeftStatus(const char *text) {
  said("LeftStatus", text);
  return 0;
}
LRESULT MiddleStatus(const char *text) {
  said("MiddleStatus", text);
  return 0;
}
LRESULT RightStatus(const char *text) {
  said("RightStatus", text);
  return 0;
}
void FunctionKey(int vkey) { saidhex("FunctionKey", (uint32_t)vkey); }
int SetChronology(int flag) {
  out("SetChronology " + std::to_string(flag));
  return 0;
}
// The texts after caption must end with a null char pointer, which is what stops the va_arg loop.
int MyMultMessShow(HWND, int, int, const char *caption, ...) {
  std::string text;
  va_list ap;
  va_start(ap, caption);
  while (const char *t = va_arg(ap, const char *))
    // Colour pairs (0x01 and its colour byte) are left out.
    for (const char *c = t; *c; c++)
      if (*c == 1) {
        // Skips the colour byte. If the text ends right after 0x01, the break keeps the loop's c++
        // from stepping past the terminator.
        if (!*++c) break;
      } else {
        text += *c;
      }
  va_end(ap);
  out(std::string("MyMultMessShow ") + escaped(caption ? caption : "") + ": " + escaped(text.c_str()));
  return IDOK;
}
// source gets 1 on the first call and 0 after that, until it returns null.
int TevPrintFile(const char *title, PrintLineSource source, void *arg, void *user) {
  said("TevPrintFile", title);
  if (!source) return 0;
  for (int first = 1;; first = 0) {
    const char *line = source(first, arg, user);
    if (!line) break;
    std::string l = line;
    while (!l.empty() && (l.back() == '\n' || l.back() == '\r')) l.pop_back();
    said("print", l.c_str());
  }
  return 1;
}
