// Move rules: a copy propagated into the instructions that read it or made
// the result of the instruction that computed its source (M4), and a swap
// through r0 (E7). Option -x keeps copies into and out of the debug
// register set.
#include <cstring>
#include <string>

#include "isa.h"
#include "rulekit.h"

namespace {

bool DebugKept(uint32_t reg) { return optrun().optstate.keepDebugRegs && (reg & optrun().optstate.debugRegs); }

// The instruction written again with result as its first operand.
std::string WithResult(const InsnNode *n, const std::string &result) {
  const char *rest = After(n->text, 0);
  return Mnemonic(n) + " " + result + (*rest ? "," + std::string(rest) : "");
}

// An address text with the register from read as to instead: whole
// operands and bases in parentheses.
std::string AddressFrom(const char *addr, const std::string &from, const std::string &to) {
  std::string out;
  for (int k = 0;; k++) {
    std::string op = Operand(addr, k);
    if (op.empty()) break;
    size_t open = op.find('(');
    if (op == from) op = to;
    else if (open != std::string::npos && op.compare(open, std::string::npos, "(" + from + ")") == 0)
      op = op.substr(0, open) + "(" + to + ")";
    out += (k ? "," : "") + op;
  }
  return out;
}

// In VLE code the single-bit forms, extzb, extzh and the halfword compares
// exist only as 16-bit instructions, on r0 to r7 and r24 to r31: a copy
// from another register cannot be read there.
bool TakesRegister(const InsnNode *q, uint32_t s) {
  if (!optrun().optstate.vle || IsaShortGprs(s)) return true;
  static const char *const only16[] = {"bseti", "bclri", "bgeni", "bmaski", "btsti", "extzb", "extzh", "cmph", "cmphl"};
  const char *name = EntryOfIndex(q->kind).name;
  for (const char *o : only16)
    if (!strcmp(name, o)) return false;
  return true;
}

}  // namespace

// --- M4: copy propagation of mr ----------------------------------------------------------------------

int RuleM4(InsnNode **pos, const MnemonicEntry *) {
  SetRuleName("M4");
  if (RuleDisabled("M4")) return 0;
  InsnNode *n = *pos;
  if (n->operandCount != 2 || (n->defSpecial & SP_RECORD) || (n->kind & KIND_KEEP)) return 0;
  std::string dn = Operand(n->text, 0), sn = Operand(n->text, 1);
  uint32_t d = GprOf(dn), s = GprOf(sn);
  if (!d || !s || s == R0) return 0;
  if (d == s) {
    *pos = Delete(n);
    return 1;
  }
  // Forward through the block: readers of d read s instead; a copy whose
  // result is overwritten or dead goes.
  for (InsnNode *q = n;;) {
    q = NextInsn(q, NEXT_FALLSTOP);
    if (!q || (q->defSpecial & (SP_CALL | SP_JUMP | SP_RETURN | SP_BRANCH)) || (q->useSpecial & SP_BRANCH)) break;
    if (q->defGpr & d) {
      if (!(q->useGpr & d) && !DebugKept(d)) {
        *pos = Delete(n);
        return 1;
      }
      // A load of d through d: its address reads s, and the copy goes.
      if (IsLoad(q) && Operand(q->text, 0) == dn && !DebugKept(d) && !(q->kind & KIND_KEEP) &&
          !(EntryOfIndex(q->kind).attributes & ATTR_UPDATE)) {
        std::string text = Mnemonic(q) + " " + dn + "," + AddressFrom(AddressText(q), dn, sn);
        if (LineReads(text, d)) break;
        RewriteNode(q, text);
        *pos = Delete(n);
        return 1;
      }
      break;
    }
    if (q->useGpr & d) {
      if (q->kind & KIND_KEEP || DebugKept(s) || !TakesRegister(q, s) || Delayed()) break;
      if (!ReplaceOperand(q, dn.c_str(), dn.size(), sn.c_str(), sn.size())) break;
      if (LineReads(optrun().linebuf, d)) break;
      RewriteNode(q, optrun().linebuf);
      *pos = n;
      return 1;
    }
    if (q->defGpr & s) break;
  }
  if (!DebugKept(d) && RegsDead2(n->next, d, 0)) {
    *pos = Delete(n);
    return 1;
  }
  // Backward: the instruction that computed s writes d directly; one store
  // of s on the way stores d then.
  if (DebugKept(s) || !RegsDead2(n->next, s, 0)) return 0;
  InsnNode *w = PrevInsn(n, false), *store = nullptr;
  for (; w; w = PrevInsn(w, false)) {
    if (w->defGpr & s) break;
    if (!store && IsStore(w) && !w->defGpr && Operand(w->text, 0) == sn && !(w->kind & KIND_KEEP) &&
        BaseOf(AddressText(w)) && !(BaseOf(AddressText(w)) & (s | d)) && !(w->useGpr & d)) {
      store = w;
      continue;
    }
    if (IsCondJump(w) || (w->defSpecial & SP_CALL) || ((w->useGpr | w->defGpr) & d) || (w->useGpr & s)) return 0;
  }
  if (!w || (w->kind & KIND_KEEP) || w->defGpr != s || GprOf(Operand(w->text, 0)) != s || IsStore(w) ||
      (w->defSpecial & (SP_RESULTS | SP_CALL | SP_JUMP | SP_RETURN)) ||
      (EntryOfIndex(w->kind).attributes & ATTR_UPDATE))
    return 0;
  bool ok = (IsLoad(w) && !(w->useGpr & s)) || RowOf(w) == ix_la || (w->operandCount >= 3 && !(w->useGpr & s));
  if (!ok || GivesEarly(w, n, d) || (store && Delayed())) return 0;
  if (store) RewriteNode(store, Mnemonic(store) + " " + dn + "," + AddressText(store));
  RewriteNode(w, WithResult(w, dn));
  *pos = Delete(n);
  return 1;
}

// --- E7: register swap through r0 -----------------------------------------------------------------------

int RuleE7(InsnNode **pos, const MnemonicEntry *) {
  SetRuleName("E7");
  if (RuleDisabled("E7")) return 0;
  InsnNode *n3 = *pos;   // mr d,r0
  InsnNode *n2 = InsnBefore(n3), *n1 = n2 ? InsnBefore(n2) : nullptr;
  if (!n1 || RowOf(n1) != ix_mr || RowOf(n2) != ix_mr || n3->operandCount != 2 || n2->operandCount != 2 ||
      n1->operandCount != 2)
    return 0;
  for (InsnNode *m : {n1, n2, n3})
    if ((m->kind & KIND_KEEP) || (m->defSpecial & SP_RECORD)) return 0;
  std::string x = Operand(n1->text, 1), d = Operand(n2->text, 1);
  if (Operand(n1->text, 0) != "r0" || Operand(n3->text, 1) != "r0" || Operand(n2->text, 0) != x ||
      Operand(n3->text, 0) != d)
    return 0;
  uint32_t xm = GprOf(x), dm = GprOf(d);
  if (!xm || !dm || xm == dm || xm == R0 || dm == R0 || !RegsDead2(n3->next, R0, 0)) return 0;
  InsnNode *w = PrevInsn(n1, false);
  for (; w; w = PrevInsn(w, false)) {
    if (w->defGpr & (xm | dm)) break;
    if ((w->defSpecial & (SP_CALL | SP_JUMP | SP_BRANCH)) || (w->useGpr & (xm | dm))) return 0;
  }
  if (!w || (w->kind & KIND_KEEP) || !OneRegister(w->defGpr) || IsStore(w) ||
      (w->defSpecial & (SP_RESULTS | SP_CALL | SP_JUMP | SP_RETURN)) ||
      (EntryOfIndex(w->kind).attributes & ATTR_UPDATE) || GprOf(Operand(w->text, 0)) != w->defGpr)
    return 0;
  bool writesX = w->defGpr == xm;
  // Both registers are then written at w.
  if (GivesEarly(w, n3, xm | dm)) return 0;
  // The move put before W must not change what W reads.
  if (w->useGpr & (writesX ? xm : dm)) return 0;
  std::string mv = writesX ? "mr " + x + "," + d : "mr " + d + "," + x;
  InsertAfter(w->prev, ParseLine(mv.c_str()));
  RewriteNode(w, WithResult(w, writesX ? d : x));
  DeleteNode(n1);
  DeleteNode(n2);
  optrun().optstate.destructions += 2;
  *pos = DeleteNode(n3);
  return 1;
}

// --- M5: forward substitution of mr -----------------------------------------------------------------------

int RuleM5(InsnNode **pos, const MnemonicEntry *) {
  SetRuleName("M5");
  if (RuleDisabled("M5")) return 0;
  InsnNode *n = *pos;
  if (n->operandCount != 2 || (n->defSpecial & SP_RECORD) || (n->kind & KIND_KEEP)) return 0;
  std::string dn = Operand(n->text, 0), sn = Operand(n->text, 1);
  uint32_t d = GprOf(dn), s = GprOf(sn);
  if (!d || !s || d == s || DebugKept(d)) return 0;
  bool live = false;
  for (InsnNode *q = NextInsn(n, NEXT_FALLSTOP); q; q = NextInsn(q, NEXT_FALLSTOP)) {
    if (q->defSpecial & (SP_CALL | SP_RETURN)) return 0;
    if (IsCondJump(q)) {
      if (!q->link.target || !RegsDead2(q->link.target, d, 0)) live = true;
      continue;
    }
    if (q->defSpecial & SP_JUMP) return 0;
    if (q->useGpr & d) {
      const char *name = EntryOfIndex(q->kind).name;
      if (((q->useSpecial | q->defSpecial) & SP_MEMORY) || (q->kind & KIND_KEEP) || (q->useGpr & s)) return 0;
      if (!(q->defGpr & s) && !RegsDead2(q->next, s, 0)) return 0;
      if ((q->defGpr & d) && live) return 0;
      if (!optrun().optstate.vle && s == R0 && (!strcmp(name, "addi") || !strcmp(name, "subi"))) return 0;
      if (!TakesRegister(q, s)) return 0;
      if (!ReplaceOperand(q, dn.c_str(), dn.size(), sn.c_str(), sn.size())) return 0;
      std::string text = optrun().linebuf;
      InsnNode *trial = ParseLine(text.c_str());
      bool ok = !(trial->useGpr & d) && trial->defGpr == q->defGpr;
      FreeNode(trial);
      if (!ok || Delayed()) return 0;
      bool writesD = q->defGpr & d, writesS = q->defGpr & s;
      InsnNode *nq = RewriteNode(q, text);
      if (writesD) {
        // The copy's value is overwritten here: it goes.
        *pos = Delete(n);
      } else if (!live && !writesS) {
        MoveAfter(n, nq);
        *pos = nq;
      } else {
        *pos = n;
      }
      return 1;
    }
    if (q->useGpr & s) return 0;
    if (q->defGpr & s) return 0;
    if (q->defGpr & d) {
      if (live) return 0;
      *pos = Delete(n);
      return 1;
    }
  }
  return 0;
}
