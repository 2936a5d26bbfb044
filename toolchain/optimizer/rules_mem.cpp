// Memory forwarding and frame rules: a load of a place whose value is still
// in a register (M2, M3), a save and reload of a register that did not
// change (L4), a store into a frame released before the return (S3) and a
// last call made a tail jump (M6). Places are compared by their address
// text; a place reached through r1 is taken to be apart from places reached
// through other registers unless the frame's address was taken.
#include <cstring>
#include <string>

#include "rulekit.h"

namespace {

constexpr uint32_t kFlowStop = SP_CALL | SP_JUMP | SP_RETURN | SP_BRANCH;

// The move that gives a register the value a load of width from a place
// just stored from it would give.
const char *MoveFor(int width, bool signedHalf) {
  return width == 1 ? "extzb" : width == 2 ? (signedHalf ? "extsh" : "extzh") : "mr";
}

bool IsLha(const InsnNode *n) { return strncmp(EntryOfIndex(n->kind).name, "lha", 3) == 0; }

// Does any instruction of the function other than skip read the frame at
// an address that may overlap the node's, or take the frame's address?
bool FrameSlotReadElsewhere(const InsnNode *node, const InsnNode *skip) {
  for (InsnNode *q = optrun().optstate.head; q; q = q->next) {
    if (!IsInsn(q) || q == skip || q == node) continue;
    if (!IsMemory(q)) {
      if ((q->useGpr & R1) && !(q->defGpr & R1)) return true;   // the frame's address taken
      continue;
    }
    if ((q->useSpecial & SP_MEMORY) && BaseOf(AddressText(q)) == R1 && MayOverlap(q, node)) return true;
  }
  return false;
}

// The size of the frame in force at n: the amount the last write of r1
// before it (on its one path) took off, or -1 when none is found.
int32_t FrameSizeAt(InsnNode *n) {
  for (InsnNode *p = PrevInsn(n, false); p; p = PrevInsn(p, false)) {
    if (p->defSpecial & SP_CALL) return -1;
    if (!(p->defGpr & R1)) continue;
    int32_t v;
    const char *e = nullptr;
    int ix = RowOf(p);
    if ((ix == ix_subi || ix == ix_addi) && p->useGpr == R1)
      e = ReadNumber(After(p->text, p->operandCount == 2 ? 0 : 1), &v);
    else if (ix == ix_stwu && BaseOf(AddressText(p)) == R1)
      e = ReadNumber(AddressText(p), &v), ix = ix_addi;
    if (!e || (*e && *e != '(')) return -1;
    int32_t size = ix == ix_subi ? v : -v;
    return size > 0 ? size : -1;
  }
  return -1;
}

}  // namespace

// --- L4: reload of a saved register -------------------------------------------------------------

int RuleL4(InsnNode **pos, const MnemonicEntry *row) {
  SetRuleName("L4");
  if (RuleDisabled("L4")) return 0;
  InsnNode *n = *pos;
  int ix = RowOf(n);
  int lmw = LookupMnemonic("lmw"), lwz = LookupMnemonic("lwz");
  if ((ix != lwz && ix != lmw) || n->useGpr != R1 || (n->kind & KIND_KEEP)) return 0;
  int32_t disp;
  if (!ReadNumber(AddressText(n), &disp)) return 0;
  int save = ix == lwz ? ix_stw : ix_stmw;
  (void)row;
  // lwz r,0(r1) right before addi r1,r1,n: the save may be stwu r,-n(r1),
  // which made the frame the addi releases.
  InsnNode *release = nullptr;
  std::string pushText;
  if (ix == lwz && strcmp(AddressText(n), "0(r1)") == 0) {
    InsnNode *q = NextInsn(n, NEXT_TEXTORDER);
    int32_t size;
    const char *e = q && RowOf(q) == ix_addi && q->useGpr == R1 && q->defGpr == R1
                        ? ReadNumber(After(q->text, q->operandCount == 2 ? 0 : 1), &size)
                        : nullptr;
    if (e && !*e && size > 0 && !(q->kind & KIND_KEEP)) {
      release = q;
      pushText = Operand(n->text, 0) + "," + std::to_string(-(int64_t)size) + "(r1)";
    }
  }
  PendingReset();
  optrun().optstate.walkBack = 1;
  InsnNode *s = PrevInsn(n, true);
  bool r1Read = false;
  for (; s; s = PrevInsn(s, true)) {
    if (RowOf(s) == save && strcmp(s->text, n->text) == 0) break;
    if (release && RowOf(s) == ix_stwu && pushText == s->text) break;
    if ((s->defGpr & (n->defGpr | R1)) || (IsStore(s) && BaseOf(AddressText(s)) == R1 && MayOverlap(s, n))) return 0;
    r1Read |= (s->useGpr & R1) || (s->defSpecial & SP_CALL);
  }
  if (!s || PopPending() || (s->kind & KIND_KEEP)) return 0;
  if (RowOf(s) == ix_stwu) {
    // The frame is made and released around the pair: nothing between may
    // see r1 move.
    if (r1Read) return 0;
    DeleteNode(s);
    DeleteNode(release);
    optrun().optstate.destructions += 2;
    *pos = DeleteNode(n);
    return 1;
  }
  // Another reload of the slot (another way out) still needs the save.
  if (FrameSlotReadElsewhere(n, s)) return 0;
  // Above the frame is the caller's memory (the link register's word):
  // a save there stays, as S3 keeps such a store.
  int bytes = ix == lwz ? 4 : 4 * (32 - __builtin_ctz(n->defGpr));
  int32_t size = FrameSizeAt(s);
  if (disp < 0 || (int64_t)disp + bytes > size) return 0;
  DeleteNode(s);
  optrun().optstate.destructions += 2;
  *pos = DeleteNode(n);
  return 1;
}

// --- S3: dead store to the frame ------------------------------------------------------------------

int RuleS3(InsnNode **pos, const MnemonicEntry *row) {
  SetRuleName("S3");
  if (RuleDisabled("S3")) return 0;
  InsnNode *n = *pos;
  if ((row->attributes & ATTR_UPDATE) || (n->kind & KIND_KEEP)) return 0;
  const char *addr = AddressText(n);
  uint32_t base = BaseOf(addr);
  int32_t disp;
  if (!base || !ReadNumber(addr, &disp)) return 0;
  uint32_t addrRegs = base;
  bool frame = base == R1;
  bool r1Read = false;
  for (InsnNode *q = n;;) {
    q = NextInsn(q, NEXT_TEXTORDER | NEXT_LABELSTOP);
    if (!q || IsLabelNode(q) || (q->defSpecial & (SP_CALL | SP_BRANCH))) return 0;
    if (q->defSpecial & SP_RETURN) {
      // A return without a release of the frame: the place may be the caller's.
      return 0;
    }
    if (IsStore(q) && strcmp(AddressText(q), addr) == 0 && q->width == n->width && !(q->useGpr & q->defGpr)) {
      if (GivesVariable(n) && !SameLineRecord(n, q)) return 0;
      if (frame && Delayed()) return 0;
      *pos = Delete(n);
      return 1;
    }
    if (q->defGpr & addrRegs) {
      // The end of the frame: r1 released, then the return.
      InsnNode *ret = NextInsn(q, NEXT_TEXTORDER);
      if (!frame || r1Read || !(q->defGpr & R1) || !ret || !(ret->defSpecial & SP_RETURN) || IsCondJump(ret)) return 0;
      // The place must lie inside the frame released (addi r1,r1,n): above
      // it is the caller's memory.
      int32_t size;
      const char *e = RowOf(q) == ix_addi ? ReadNumber(After(q->text, q->operandCount == 2 ? 0 : 1), &size) : nullptr;
      int bytes = n->width == 1 ? 1 : n->width == 2 ? 2 : 4;
      if (!e || *e || disp < 0 || (int64_t)disp + bytes > size) return 0;
      if (GivesVariable(n) && !SameLineRecord(n, q)) return 0;
      if (Delayed()) return 0;
      InsnNode *before = PrevInsn(n, false);
      *pos = Delete(n);
      if (before) DeleteDeadBackwards(before);
      return 1;
    }
    if ((q->useSpecial & SP_MEMORY) && MayOverlap(q, n)) return 0;
    if (!IsMemory(q) && (q->useGpr & R1)) r1Read = true;
  }
}

// --- M3: store or load followed by a load of the same place ---------------------------------------

int RuleM3(InsnNode **pos, const MnemonicEntry *) {
  SetRuleName("M3");
  if (RuleDisabled("M3")) return 0;
  InsnNode *n = *pos;
  bool store = IsStore(n);
  if (!n->useGpr || (store && n->defGpr) || (!store && (n->useGpr & n->defGpr)) ||
      (EntryOfIndex(n->kind).attributes & ATTR_UPDATE))
    return 0;
  uint32_t value = GprOf(Operand(n->text, 0));
  if (!value || value == R0) return 0;
  uint32_t regs = n->useGpr | n->defGpr;
  for (InsnNode *q = n;;) {
    q = NextInsn(q, NEXT_FALLSTOP);
    if (!q || (q->defSpecial & (SP_CALL | SP_JUMP | SP_RETURN))) return 0;
    if (IsLoad(q) && strcmp(AddressText(q), AddressText(n)) == 0 && q->width == n->width && !(q->kind & KIND_KEEP) &&
        !(EntryOfIndex(q->kind).attributes & ATTR_UPDATE)) {
      const char *move;
      if (!store && RowOf(q) == RowOf(n)) move = "mr";
      else if (!store && n->width == 2) move = IsLha(q) ? "extsh" : "extzh";
      else if (store) move = MoveFor(n->width, IsLha(q));
      else return 0;
      if (Delayed()) return 0;
      optrun().optstate.modifications++;
      RewriteNode(q, std::string(move) + " " + Operand(q->text, 0) + "," + Operand(n->text, 0));
      *pos = n;
      return 1;
    }
    if (q->defGpr & regs) return 0;
    if (IsStore(q) && MayOverlap(q, n)) return 0;
  }
}

// --- M2: load replaced by a register copy, repeated load or constant -----------------------------------

// Step 6 for a byte or halfword store of b: the extension that makes b what
// the load would give, or none when the value b got was made by the same
// load already.
static std::string ExtensionAfterStore(InsnNode *n, InsnNode *store, uint32_t b) {
  for (InsnNode *p = PrevInsn(store, false); p; p = PrevInsn(p, false))
    if (p->defGpr & b) {
      if (RowOf(p) == RowOf(n)) return "";
      break;
    }
  const char *name = EntryOfIndex(n->kind).name;
  std::string ext = std::string("ext") + (name[2] == 'z' ? 'z' : 's') + (name[1] == 'b' ? 'b' : 'h');
  return ext + " " + Operand(n->text, 0) + "," + Operand(n->text, 0);
}

// Step 7: the value stored from s was computed right before the store and
// s is written again before the load: the computation and the store take a
// free register instead, so that a later pass forwards it to the load.
static int RenameStored(InsnNode *n, InsnNode *store, uint32_t written) {
  uint32_t s = GprOf(Operand(store->text, 0));
  InsnNode *w = InsnBefore(store);
  if (!s || s == R0 || !w || w->defGpr != s || (EntryOfIndex(store->kind).attributes & ATTR_UPDATE) ||
      (w->defSpecial & (SP_RECORD | SP_RESULTS)))
    return 0;
  int ix = RowOf(w);
  std::string stored = Operand(store->text, 0);
  if (ix != ix_la && ix != ix_mr && !(IsLoad(w) && Operand(w->text, 0) == stored)) return 0;
  if (IsLoad(w) && (EntryOfIndex(w->kind).attributes & ATTR_UPDATE)) return 0;
  if (!RegsDead2(store->next, s, 0)) return 0;
  uint32_t busy = written | n->useGpr | w->defGpr | w->useGpr | store->useGpr;
  uint32_t free = 0;
  for (int r = 3; r <= (optrun().optstate.vle ? 7 : 12) && !free; r++)
    if (!(busy & (1u << r)) && RegsDead2(store->next, 1u << r, 0)) free = 1u << r;
  if (!free || Delayed()) return 0;
  std::string f = RegNameOf(free);
  uint16_t wKeep = w->kind & KIND_KEEP, sKeep = store->kind & KIND_KEEP;
  RewriteNode(w, Mnemonic(w) + " " + f + "," + After(w->text, 0))->kind |= wKeep;
  RewriteNode(store, Mnemonic(store) + " " + f + "," + AddressText(store))->kind |= sKeep;
  optrun().optstate.modifications += 2;
  return 1;
}

// Step 8: forward from the node, when nothing earlier gave b its value:
// b overwritten before any read makes the node dead; the same instruction
// again, with nothing it reads or writes changed between, is redundant.
static int ForwardStep(InsnNode **pos) {
  InsnNode *n = *pos;
  uint32_t a = n->useGpr, b = n->defGpr;
  if ((a & b) || (n->kind & KIND_KEEP)) return 0;
  bool load = IsLoad(n), readB = false;
  for (InsnNode *q = n;;) {
    q = NextInsn(q, NEXT_FALLSTOP);
    if (!q || (q->defSpecial & (SP_CALL | SP_RETURN)) || IsUncondJump(q) || (q->useSpecial & (SP_LR | SP_CTR)))
      return 0;
    if (IsCondJump(q)) {
      if (!q->link.target || !RegsDead2(q->link.target, b, 0)) readB = true;
      continue;
    }
    if (SameInsn(q, n) && !(q->kind & KIND_KEEP)) {
      Delete(q);
      *pos = n;
      return 1;
    }
    if (q->useGpr & b) readB = true;
    if (q->defGpr & b) {
      // With -x a variable's value given in one line and replaced in a
      // later one is shown at the lines between: it is not dead.
      if (readB || (q->useGpr & b) || (GivesVariable(n) && !SameLineRecord(n, q))) return 0;
      *pos = Delete(n);
      return 1;
    }
    if (q->defGpr & a) return 0;
    if (load && IsStore(q) && MayOverlap(q, n)) return 0;
  }
}

int RuleM2(InsnNode **pos, const MnemonicEntry *row) {
  SetRuleName("M2");
  if (RuleDisabled("M2")) return 0;
  InsnNode *n = *pos;
  uint32_t a = n->useGpr, b = n->defGpr;
  bool load = IsLoad(n);
  if (RowOf(n) == ix_la || !OneRegister(b) || (b & R1) || (n->defSpecial & (SP_RECORD | SP_RESULTS))) return 0;
  if ((a & b) && (!load || (row->attributes & ATTR_UPDATE))) return 0;
  if (load && (row->attributes & ATTR_UPDATE)) return 0;
  std::string bname = Operand(n->text, 0);
  uint32_t written = 0, touchedB = 0;
  bool loadsBetween = false, jumpsBetween = false;
  // One path back, within the block and the blocks only it leads into.
  for (InsnNode *p = PrevInsn(n, false); p; p = PrevInsn(p, false)) {
    if ((p->defSpecial & SP_CALL) || (p->defGpr & a)) return 0;
    bool samePlace = load && IsMemory(p) && strcmp(AddressText(p), AddressText(n)) == 0;
    // Step 4: the place was just stored.
    if (samePlace && IsStore(p) && p->width == n->width && !(EntryOfIndex(p->kind).attributes & ATTR_UPDATE)) {
      std::string s = Operand(p->text, 0);
      uint32_t sm = GprOf(s);
      // Step 7: the stored register was written again since.
      if (sm && (written & sm)) return RenameStored(n, p, written);
      if (sm && sm != R0 && (written & b) && !(a & b)) {
        // s still holds the value but b changed: the move replaces the load.
        optrun().optstate.modifications++;
        *pos = RewriteNode(n, std::string(MoveFor(n->width, IsLha(n))) + " " + bname + "," + s);
        return 1;
      }
      if (written & b) return 0;
      if (sm == b) {
        // Step 6: b holds the value stored, perhaps wider than the load gives.
        std::string ext = n->width ? ExtensionAfterStore(n, p, b) : "";
        if (ext.empty()) {
          *pos = Delete(n);
          return 1;
        }
        optrun().optstate.modifications++;
        *pos = RewriteNode(n, ext);
        return 1;
      }
      if (!sm || sm == R0) return 0;
      std::string move = std::string(MoveFor(n->width, IsLha(n))) + " " + bname + "," + s;
      bool sKept = !(written & sm);
      // A jump between leads ways out (a loop's back-edge) that would miss
      // the store in its new place. With -x a variable's store stays in its
      // line: moved to the load's, the debugger would show the old value
      // over the lines between.
      if (!(a & b) && !loadsBetween && !jumpsBetween && !(touchedB & b) && !(p->kind & KIND_KEEP) &&
          !(GivesVariable(p) && !SameLineRecord(p, n))) {
        // The move takes the store's place and the store the load's.
        std::string storeText = Mnemonic(p) + " " + (sKept ? s : bname) + "," + AddressText(p);
        InsertAfter(p, ParseLine(move.c_str()));
        DeleteNode(p);
        optrun().optstate.modifications++;
        *pos = RewriteNode(n, storeText);
        return 1;
      }
      if (!sKept) return 0;
      optrun().optstate.modifications++;
      *pos = RewriteNode(n, move);
      return 1;
    }
    // Step 3: the place was just loaded into another register (delayed).
    if (samePlace && IsLoad(p) && RowOf(p) == RowOf(n) && p->defGpr != b && OneRegister(p->defGpr) &&
        !(written & p->defGpr) && !(p->useGpr & p->defGpr) && !(EntryOfIndex(p->kind).attributes & ATTR_UPDATE)) {
      if (Delayed()) return 0;
      optrun().optstate.modifications++;
      *pos = RewriteNode(n, "mr " + bname + "," + Operand(p->text, 0));
      return 1;
    }
    // Step 6: the same instruction already gave b its value.
    if (!(written & b) && strcmp(p->text, n->text) == 0 && RowOf(p) == RowOf(n) &&
        (p->defSpecial & (SP_RECORD | SP_OVERFLOW)) == 0 && !(p->useGpr & p->defGpr)) {
      *pos = Delete(n);
      return 1;
    }
    if (load && IsStore(p) && MayOverlap(p, n)) return 0;
    if (IsLoad(p)) loadsBetween = true;
    if (p->defSpecial & SP_JUMP) jumpsBetween = true;
    written |= p->defGpr;
    touchedB |= p->useGpr | p->defGpr;
  }
  return ForwardStep(pos);
}

static bool IsNamedCall(const InsnNode *q) {
  const char *name = EntryOfIndex(q->kind).name;
  return (q->defSpecial & SP_CALL) && !(q->defSpecial & SP_RETURN) && q->operandCount == 1 &&
         (strcmp(name, "bl") == 0 || strcmp(name, "bla") == 0);
}

// --- M6: tail call made of the last call ----------------------------------------------------------

int RuleM6(InsnNode **pos, const MnemonicEntry *) {
  SetRuleName("M6");
  if (RuleDisabled("M6")) return 0;
  InsnNode *n = *pos;
  if (strcmp(n->text, "r0") != 0) return 0;
  // The epilogue: lwz r0,0(r1); mtlr r0; addi r1,r1,n (or addi r1,n); return.
  InsnNode *add = NextInsn(n, NEXT_TEXTORDER);
  if (!add || RowOf(add) != ix_addi || add->useGpr != R1 || add->defGpr != R1) return 0;
  int32_t size;
  const char *imm = After(add->text, add->operandCount == 2 ? 0 : 1);
  const char *end = ReadNumber(imm, &size);
  if (!end || *end || size <= 0) return 0;
  InsnNode *ret = NextInsn(add, NEXT_TEXTORDER);
  if (!ret || !(ret->defSpecial & SP_RETURN) || (ret->useSpecial & (SP_BRANCH | SP_CTR)) ||
      !(EntryOfIndex(ret->kind).implicitUse & SP_LR))
    return 0;
  InsnNode *load = InsnBefore(n);
  if (!load || !IsLoad(load) || strcmp(load->text, "r0,0(r1)") != 0) return 0;
  // The call right before the epilogue, or, with a label before the
  // epilogue, a call that falls into it or is followed by a jump to it.
  InsnNode *label = nullptr, *call = nullptr;
  for (InsnNode *q = load->prev; q && !call; q = q->prev) {
    if (IsInsn(q)) call = q;
    else if (IsLabelNode(q) && label) return 0;
    else if (IsLabelNode(q)) label = q;
  }
  if (label && (!call || !IsNamedCall(call))) {
    call = nullptr;
    if (label->link.refs)
      for (InsnNode *j : label->link.refs->referrers)
        if (IsInsn(j) && IsUncondJump(j) && InsnBefore(j) && IsNamedCall(InsnBefore(j))) {
          call = InsnBefore(j);
          break;
        }
  }
  if (!call || !IsNamedCall(call)) return 0;
  const char *callName = EntryOfIndex(call->kind).name;
  // Back to the frame's making: nothing reads r1, returns or calls.
  InsnNode *p = call->prev;
  for (; p; p = p->prev) {
    if (!IsInsn(p)) continue;
    if (p->defGpr & R1) break;
    if ((p->useGpr & R1) || (p->defSpecial & (SP_RETURN | SP_CALL))) return 0;
  }
  std::string frameStore = "r0," + std::to_string(-(int64_t)size) + "(r1)";
  if (!p || !IsStore(p) || p->useGpr != (R0 | R1) || frameStore != p->text || (p->kind & KIND_KEEP)) return 0;
  InsnNode *mflr = InsnBefore(p);
  if (!mflr || RowOf(mflr) != ix_mflr || strcmp(mflr->text, "r0") != 0 || (mflr->kind & KIND_KEEP)) return 0;
  for (InsnNode *q = optrun().optstate.head; q && q != mflr; q = q->next)
    if (IsInsn(q) && ((q->useGpr | q->defGpr) & R1 || (q->defSpecial & (SP_RETURN | SP_CALL)))) return 0;
  for (InsnNode *q = ret->next; q; q = q->next)
    if (IsInsn(q) && ((q->useGpr & R1) || (q->defSpecial & (SP_RETURN | SP_CALL)))) return 0;
  // Other ways into the epilogue go without the frame too: nothing on them
  // may touch r1 or the link register, call or return.
  if (label)
    for (InsnNode *q = optrun().optstate.head; q; q = q->next)
      if (IsInsn(q) && q != mflr && q != p && q != call && q != load && q != n && q != add && q != ret &&
          (((q->useGpr | q->defGpr) & R1) || ((q->useSpecial | q->defSpecial) & SP_LR) ||
           (q->defSpecial & (SP_RETURN | SP_CALL))))
        return 0;
  for (InsnNode *q : {load, n, add, ret})
    if (q->kind & KIND_KEEP) return 0;
  // A label before the return would lose it: the return stays then.
  bool labelBefore = false;
  for (InsnNode *q = call->next; q != ret; q = q->next) labelBefore |= IsLabelNode(q);
  std::string jump = std::string(callName[2] == 'a' ? "ba " : "b ") + call->text;
  InsnNode *j = ParseLine(jump.c_str());
  j->defSpecial = (j->defSpecial & ~SP_JUMP) | SP_RETURN;
  j->useGpr = call->useGpr;
  j->defGpr = call->defGpr;
  InsertAfter(call, j);
  DeleteNode(call);
  optrun().optstate.modifications++;
  optrun().optstate.destructions += 5;
  DeleteNode(mflr);
  DeleteNode(p);
  DeleteNode(load);
  DeleteNode(add);
  if (!labelBefore) {
    DeleteNode(ret);
    optrun().optstate.destructions++;
  }
  *pos = DeleteNode(n);
  return 1;
}
