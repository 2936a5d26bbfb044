// Helpers the rules share: instruction kinds, operand texts, memory places,
// counting deletions, the delay state.
#include "rulekit.h"

#include <cstring>


bool IsLoad(const InsnNode *n) { return (n->useSpecial & SP_MEMORY) && !(n->defSpecial & SP_MEMORY); }
bool IsStore(const InsnNode *n) { return n->defSpecial & SP_MEMORY; }

bool SameInsn(const InsnNode *a, const InsnNode *b) {
  return RowOf(a) == RowOf(b) && (a->defSpecial & (SP_RECORD | SP_OVERFLOW)) == (b->defSpecial & (SP_RECORD | SP_OVERFLOW)) &&
         strcmp(a->text, b->text) == 0;
}

// Mnemonic with its "o" and "." as the node has them.
std::string Mnemonic(const InsnNode *n, const char *name) {
  std::string s = name ? name : EntryOfIndex(n->kind).name;
  if (n->defSpecial & SP_OVERFLOW) s += 'o';
  if (n->defSpecial & SP_RECORD) s += '.';
  return s;
}

// Operand k (from 0) of an instruction's text, or "" when there is none.
std::string Operand(const char *text, int k) {
  const char *p = text;
  for (int i = 0; i < k; i++) {
    const char *c = NextOperand(p, 1);
    if (c == p) return "";
    p = c;
  }
  const char *e = NextOperand(p, 0);
  return e == p ? std::string(p) : std::string(p, (size_t)(e - p));
}

// The text after operand k (from 0), or "" when there is none.
const char *After(const char *text, int k) {
  const char *p = text;
  for (int i = 0; i <= k; i++) {
    const char *c = NextOperand(p, 1);
    if (c == p) return "";
    p = c;
  }
  return p;
}

// The general-purpose register an operand names, or 0.
uint32_t GprOf(const std::string &op) {
  int r = LookupRegister(op.data(), op.size());
  if (r < 0) return 0;
  char k = registerNames[r].name[0];
  return k == 'r' || k == 'R' ? registerNames[r].mask : 0;
}

bool OneRegister(uint32_t m) { return m && !(m & (m - 1)); }

InsnNode *Delete(InsnNode *n) {
  optrun().optstate.destructions++;
  return DeleteNode(n);
}

// The instruction right before n in the text, or none when a label comes
// first.
InsnNode *InsnBefore(InsnNode *n) {
  for (InsnNode *p = n->prev; p; p = p->prev) {
    if (p->kind & KIND_LABEL) return nullptr;
    if (IsInsn(p)) return p;
  }
  return nullptr;
}

// A delayed step acts only once the other rules have settled.
bool Delayed() {
  if (optrun().optstate.delay >= 0) {
    optrun().optstate.delay = 1;
    return true;
  }
  return false;
}

// The address of a memory access: its operands after the first.
const char *AddressText(const InsnNode *n) { return After(n->text, 0); }

uint32_t BaseOf(const char *addr) {
  const char *p = strchr(addr, '(');
  return p ? GprOf(std::string(p + 1, strcspn(p + 1, ")"))) : 0;
}

// May the store change the place the load reads? A frame slot is taken to
// be apart from every place reached through another register; two places
// through one base are compared; anything else may be the same place.
bool StoreMayChange(const InsnNode *store, const InsnNode *load) {
  if (store->defGpr & R1) return true;
  const char *sa = AddressText(store), *la = AddressText(load);
  if (strcmp(sa, la) == 0) return true;
  uint32_t sb = BaseOf(sa), lb = BaseOf(la);
  if (lb == R1 && sb && sb != R1 && !FrameAddressTaken()) return false;
  if (sb && sb == lb) return MemoryOverlap(sa, store->width, la, load->width);
  return true;
}

bool IsMemory(const InsnNode *n) { return (n->useSpecial | n->defSpecial) & SP_MEMORY; }

bool MayOverlap(const InsnNode *a, const InsnNode *b) {
  const char *pa = AddressText(a), *pb = AddressText(b);
  if (strcmp(pa, pb) == 0) return true;
  uint32_t ba = BaseOf(pa), bb = BaseOf(pb);
  if (ba && ba == bb) return MemoryOverlap(pa, a->width, pb, b->width);
  if ((ba == R1) != (bb == R1) && ba && bb && !FrameAddressTaken()) return false;
  return true;
}

bool FrameAddressTaken() {
  for (const InsnNode *q = optrun().optstate.head; q; q = q->next) {
    if (!IsInsn(q) || !(q->useGpr & R1) || (q->defGpr & R1)) continue;
    // Accesses through r1 read it as their base; one that stores r1 itself
    // hands the address on.
    if (!IsMemory(q) || (IsStore(q) && GprOf(Operand(q->text, 0)) == R1)) return true;
  }
  return false;
}

// A store whose loading back gives the very register stored: whole words.
bool StoreLoadsBack(const InsnNode *store, const InsnNode *load) {
  static const char *const pairs[][2] = {{"stw", "lwz"}, {"stwx", "lwzx"}, {"stfd", "lfd"}, {"stfdx", "lfdx"}};
  const char *s = EntryOfIndex(store->kind).name, *l = EntryOfIndex(load->kind).name;
  for (auto &p : pairs)
    if (strcmp(s, p[0]) == 0 && strcmp(l, p[1]) == 0) return strcmp(store->text, load->text) == 0;
  return false;
}

// Forms that VLE cannot take in place of a three-operand one.
bool VleRefuses(const InsnNode *n, const MnemonicEntry *row) {
  if (!optrun().optstate.vle) return false;
  if (row->attributes & ATTR_NOVLEIMM) return true;
  int ix = RowOf(n);
  if (ix == ix_mulli || ix == ix_ori || ix == ix_oris || ix == ix_andi || ix == ix_addi) {
    int32_t v = 0;
    const char *imm = After(n->text, n->operandCount == 2 ? 0 : 1);
    if (!ReadNumber(imm, &v) || !FitsByteLane((uint32_t)v)) return true;
  }
  return false;
}

bool ShortForm(const InsnNode *n, const MnemonicEntry *row) {
  if ((row->attributes & ATTR_FORMAT) != ATTR_FMT_ARITH) return false;
  return ((row->attributes & ATTR_THREEOP) && n->operandCount <= 2) ||
         ((row->attributes & ATTR_TWOOP) && n->operandCount <= 1);
}


bool WholeNumber(const std::string &text, int32_t *v) {
  const char *e = ReadNumber(text.c_str(), v);
  return e && *e == 0;
}

bool LineReads(const std::string &line, uint32_t regs) {
  InsnNode *trial = ParseLine(line.c_str());
  bool reads = trial->useGpr & regs;
  FreeNode(trial);
  return reads;
}

// The line record in force just after at: the nearest ".dline" line at or
// before it, or none.
static const InsnNode *LineRecordAfter(const InsnNode *at) {
  for (const InsnNode *n = at; n; n = n->prev) {
    if (!(n->kind & KIND_OTHER)) continue;
    const char *t = n->text;
    while (*t == ' ' || *t == '\t') t++;
    if (strncmp(t, ".dline", 6) == 0) return n;
  }
  return nullptr;
}

bool GivesVariable(const InsnNode *n) {
  return optrun().optstate.keepDebugRegs && ((n->defSpecial & SP_MEMORY) || (n->defGpr & optrun().optstate.debugRegs));
}

bool OtherLine(const InsnNode *n, const InsnNode *after) {
  return optrun().optstate.keepDebugRegs && LineRecordAfter(n->prev) != LineRecordAfter(after);
}

bool LeavesLine(const InsnNode *n, const InsnNode *after) { return GivesVariable(n) && OtherLine(n, after); }

bool SameLineRecord(const InsnNode *a, const InsnNode *b) { return LineRecordAfter(a->prev) == LineRecordAfter(b->prev); }

bool GivesEarly(const InsnNode *w, const InsnNode *n, uint32_t regs) {
  return optrun().optstate.keepDebugRegs && (regs & optrun().optstate.debugRegs) && !SameLineRecord(w, n);
}
