// The rule engine's frame: the disable switches, the rule name, the entry
// pass and the per-function driver.
#include <cctype>
#include <cstring>

#include <string>

#include "opt.h"
#include "support.h"

void ParseDisableOption(const char *text) {
  for (const char *p = text; *p; p++) {
    int c = tolower((unsigned char)*p);
    if (c >= 'a' && c <= 'z' && p[1] >= '0' && p[1] <= '7') {
      optrun().optstate.disable[c - 'a'] |= (uint8_t)(1u << (p[1] - '0'));
      p++;
    }
  }
}

bool RuleDisabled(const char *name) {
  int c = tolower((unsigned char)name[0]);
  int d = name[1] - '0';
  if (c < 'a' || c > 'z' || d < 0 || d > 7) return false;
  return (optrun().optstate.disable[c - 'a'] >> d) & 1;
}

void SetRuleName(const char *name) { optrun().optstate.ruleName = name; }

// Compares, conditional branches and isel rows describe cr0 only; written
// with an explicit condition-register field they touch another.
static bool NamesCrField(const InsnNode *n) {
  const MnemonicEntry &e = EntryOfIndex(n->kind);
  if (!(e.attributes & ATTR_SPECIAL) || !((e.implicitUse | e.implicitDef) & SP_CR0)) return false;
  const char *t = n->text;
  while (*t) {
    size_t len = strcspn(t, " \t,()");
    int r = len ? LookupRegister(t, len) : -1;
    if (r >= 0 && (registerNames[r].name[0] == 'c' || registerNames[r].name[0] == 'C')) return true;
    t += len ? len : 1;
  }
  return false;
}

// An instruction whose row does not describe its effects: the function is
// left as written.
bool FunctionUnmodelled() {
  for (InsnNode *n = optrun().optstate.head; n; n = n->next)
    if ((n->kind & KIND_INSN) && ((EntryOfIndex(n->kind).attributes & ATTR_UNMODELLED) || NamesCrField(n)))
      return true;
  return false;
}

void DropUseLines() {
  for (InsnNode *n = optrun().optstate.head; n;) {
    InsnNode *next = n->next;
    if ((n->kind & KIND_INSN) && (n->useSpecial & SP_USE)) {
      UnlinkNode(n);
      FreeNode(n);
    }
    n = next;
  }
}

static const uint32_t kArgRegs = 0x7F8;   // r3 to r10
static const uint32_t kPoolReg = 0x4;     // r2

static void ReadDebugRegs() {
  optrun().optstate.debugRegs = 0xFFFFC000u;   // r14 to r31
  const char *c = strrchr(optrun().optstate.dentry->text, ':');
  if (!c) return;
  int32_t n[3] = {0, 0, 0};
  const char *p = c + 1;
  for (int i = 0; i < 3; i++) {
    if (i > 0) {
      if (*p != '.') break;
      p++;
    }
    const char *e = ReadNumber(p, &n[i]);
    if (!e) break;
    p = e;
  }
  uint32_t rec = (uint32_t)n[2];
  if (!rec) return;
  unsigned k = rec & 31, s1 = (rec >> 5) & 31, s2 = (rec >> 10) & 31;
  uint32_t mask = (1u << s1) | (1u << s2);
  for (unsigned i = 0; i < k; i++) {
    optrun().optstate.debugRegs ^= mask;
    mask <<= 1;
  }
}

void EntryPass() {
  InsnNode *dentry = optrun().optstate.dentry;
  if (dentry) {
    ReadDebugRegs();
    uint32_t written = 0;   // a register written here no longer holds a parameter
    for (InsnNode *n = dentry->next; n; n = n->next) {
      if (!(n->kind & KIND_INSN)) continue;
      bool argCopy = (n->kind & KIND_ROW) == ix_mr && n->useGpr && !(n->useGpr & (~kArgRegs | written));
      written |= n->defGpr;
      bool frameLoad = (n->useSpecial & SP_MEMORY) && !(n->defSpecial & SP_MEMORY) && (n->useGpr & 2);
      if ((n->defGpr & optrun().optstate.debugRegs) && (argCopy || frameLoad)) {
        n->kind |= KIND_KEEP;
        continue;
      }
      // The prologue's last step points r2 at the literal pool; the
      // parameter copies the debug tables name follow it.
      if (n->defGpr == kPoolReg && !(n->useGpr & ~kPoolReg) && !(n->defSpecial & SP_MEMORY)) continue;
      if (n->prev != dentry) MoveAfter(dentry, n->prev);
      break;
    }
  }
  for (InsnNode *n = optrun().optstate.head; n;) {
    InsnNode *next = n->next;
    if ((n->kind & KIND_INSN) && (n->useSpecial & SP_USE)) {
      ClearMarks(KIND_WALKMARK);
      InsnNode *t = n;
      do t = NextInsn(t, NEXT_FALLSTOP);
      while (t && !(t->defSpecial & (SP_CALL | SP_RETURN)));
      if (t) t->useGpr |= n->useGpr;
      UnlinkNode(n);
      FreeNode(n);
    }
    n = next;
  }
  ClearMarks(KIND_WALKMARK);
}

static void StartRule() {
  if (optrun().optstate.marksInUse) ClearMarks(optrun().optstate.marksInUse);
  optrun().optstate.walkBack = 0;
}

// The label phase: label rules on every label until none applies. Returns
// whether one did; counts each change against the limit.
static bool LabelPhase(long *changes, long limit) {
  bool changed = false;
  for (;;) {
    MergeLabels();
    bool any = false;
    // A rule that changed something may have deleted the label: the pass
    // starts again from the head of the chain.
    for (InsnNode *l = optrun().optstate.labelChain; l && !any;) {
      for (const LabelRuleFn *r = labelRules; *r && !any; r++) {
        StartRule();
        any = (*r)(l) != 0;
      }
      if (!any) l = l->link.refs->nextLabel;
    }
    if (!any) return changed;
    changed = true;
    if (++*changes > limit) return true;
  }
}

// The instruction phase: the rules of each instruction's row, in order, the
// scan going on at the node a rule leaves it at.
static bool InstructionPhase(long *changes, long limit) {
  bool changed = false;
  for (InsnNode *n = optrun().optstate.head; n;) {
    if (!IsInsn(n)) {
      n = n->next;
      continue;
    }
    const MnemonicEntry *row = &EntryOfIndex(n->kind);
    const RuleFn *rules = row->rules;
    bool kept = n->kind & KIND_KEEP;
    if (!rules || (kept && rules != rulesLoad)) {
      n = n->next;
      continue;
    }
    InsnNode *pos = n;
    bool hit = false;
    for (const RuleFn *r = rules; *r; r++) {
      // A kept load may only be renamed.
      if (kept && *r != RuleI1) continue;
      StartRule();
      pos = n;
      if ((*r)(&pos, row)) {
        hit = true;
        break;
      }
    }
    if (!hit) {
      n = n->next;
      continue;
    }
    changed = true;
    if (++*changes > limit) return true;
    n = pos;
  }
  return changed;
}

static int CountInstructions() {
  int k = 0;
  for (InsnNode *n = optrun().optstate.head; n; n = n->next)
    if (IsInsn(n)) k++;
  return k;
}

void OptimizeFunction() {
  optrun().optstate.leaveAsWritten = FunctionUnmodelled();
  if (optrun().optstate.leaveAsWritten) {
    DropUseLines();
    return;
  }
  BuildLabelRefs();
  if (optrun().optstate.leaveAsWritten) {
    DropUseLines();
    return;
  }
  EntryPass();
  optrun().optstate.delay = 0;
  // Rules that move instructions without shrinking the function can undo
  // each other; past this many changes the function is written as it
  // stands (every change kept its meaning).
  int insns = CountInstructions();
  long limit = optrun().optstate.passLimit ? optrun().optstate.passLimit : 50L * (insns > 0 ? insns : 1);
  long changes = 0;
  for (;;) {
    bool changed = LabelPhase(&changes, limit);
    if (changes <= limit && InstructionPhase(&changes, limit)) changed = true;
    if (changes > limit) break;
    if (!changed && optrun().optstate.delay > 0) {
      optrun().optstate.delay = -1;
      changed = true;
    }
    if (!changed && SmallDataPass()) changed = true;
    if (!changed && optrun().optstate.vle && VleBasePass()) changed = true;
    if (!changed) break;
    if (++changes > limit) break;
  }
  StartRule();
  SplitFarBranches();
  if (changes > limit) {
    std::string name = "(unnamed)";
    if (optrun().optstate.entryLabel) name.assign(optrun().optstate.entryLabel->text, LabelNameLength(optrun().optstate.entryLabel));
    std::string s = OptMessagePrefix() + "warning: " + name +
                    ": the rules did not settle; the function is written as it stands\n";
    errout(s.c_str(), s.size());
  }
}
