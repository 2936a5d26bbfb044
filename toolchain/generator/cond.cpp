// Conditional jumps: the comparison is set up (operand order, signedness,
// constant folding), evaluated for a condition code, and closed into a code
// statement followed by the branch statement.
#include "gen.h"

namespace {

// The relations in table order: less, less or equal, greater, greater or
// equal, equal, not equal.
const int relations[6] = {141, 142, 136, 135, 138, 143};
const int mirrored[6] = {136, 135, 141, 142, 138, 143};
const int unsignedrel[6] = {168, 169, 170, 171, 138, 143};
// An unsigned value against 0: never below, at most 0 only when 0, above 0
// when not 0, always at least 0.
const int unsignedzero[6] = {161, 138, 143, 139, 138, 143};

int relindex(int rel) {
  for (int i = 0; i < 6; i++)
    if (relations[i] == rel) return i;
  panic("BAD INPUT");
}

bool holds(int rel, int32_t a, int32_t b) {
  switch (rel) {
    case 141: return a < b;
    case 142: return a <= b;
    case 136: return a > b;
    case 135: return a >= b;
    case 138: return a == b;
    default: return a != b;
  }
}

uint32_t code(const ExprNode *n) { return n->type & TW_CODE; }

bool isunsignedclass(uint32_t c) { return c == 2 || c == 5 || c == 8 || c == 4 || c == 7 || c == 13; }

// Debug text written since the last statement goes out with a statement
// of its own.
void pendingtext(void) {
  Stmt *s = newstmt(ST_GONE, nullptr, 0);
  if (s) s->pos = fn.bufmark;
  bufput("`", 1);
  fn.bufmark = fn.bufpos;
}

}  // namespace

int setcompare(ExprNode *rec, ExprNode *left, ExprNode *right, int rel) {
  rec->op = 174;
  if (isintconst(left) && isintconst(right)) return holds(rel, left->value, right->value) ? 139 : 161;
  if (isintconst(left) || (left->op == 0 && right->op != 0)) {
    std::swap(left, right);
    rel = mirrored[relindex(rel)];
  }
  rec->left = left;
  rec->right = right;
  uint32_t lt = code(left), rt = code(right);
  uint32_t cls = typerank[lt] >= typerank[rt] ? lt : rt;
  bool lnarrow = lt == 2 || lt == 5, rnarrow = rt == 2 || rt == 5;
  if (lnarrow && !rnarrow) cls = rt;
  else if (rnarrow && !lnarrow) cls = lt;
  if (lt == IRT_BF8 && ((rt == IRT_UCHAR && isintconst(right)) || rt == IRT_CHAR)) cls = IRT_BF8;
  if (isunsignedclass(cls)) {
    int i = relindex(rel);
    rel = isintconst(right) && right->value == 0 ? unsignedzero[i] : unsignedrel[i];
  }
  rec->type = cls;
  return rel;
}

void condjump(int relation, unsigned label, ExprNode *left, ExprNode *right) {
  ExprNode *rec = newnode();
  int rel = setcompare(rec, left, right, relation);
  LabelNode *target = labelnode(label);
  if (rel == 161 || rel == 139) {
    pendingtext();
    if (rel == 139) {
      Stmt *s = newstmt(ST_JUMP, target, 2);
      if (s) target->refs++;
      stmtlines(s);
      blocks.opentail = nullptr;
    }
    return;
  }
  StmtFrame st = beginstmt();
  condrel = rel;
  left = rec->left;
  right = rec->right;
  bool done = false;
  if (isintconst(right) && right->value == 0 && left->op != 102) {
    // The value itself may set the condition ("and." and the like): its
    // type is set aside so that the test-only forms apply.
    Checkpoint cp;
    regsave(cp, nullptr);
    uint32_t type = left->type;
    left->type &= ~(uint32_t)TW_CODE;
    RegSet f = evaluate(left, WM_NOVALUE, st.free, 0);
    left->type = type;
    if (regfailed(f)) panic("X ? 0");
    if (left->state & 0x20000) {
      rec->state |= 0x20000;
      rec->loc = left->loc;
      if (rec->loc.base & 0x80) {
        bufput(" addi r1,4;", 11);
        fn.pushdepth -= 4;
        fn.sizecount++;
      }
      done = true;
    } else {
      regrestore(cp, nullptr);
      codebuf.commit = fn.bufpos;
    }
  }
  if (!done) {
    RegSet f = evaluate(rec, WM_NOVALUE, st.free, 0);
    if (regfailed(f)) panic("X ? Y");
  }
  if (!(rec->state & 0x20000)) panic("NO CC");
  if (rec->state & 0x800) {
    // A floating compare sets only the greater-than bit.
    if (rel >= 168 && rel <= 171) panic("MAPOPS");
    rel = rel == 135 || rel == 142 || rel == 143 ? 142 : 136;
  }
  endstmt(st);
  Stmt *s = newstmt(rel, target, 1);
  if (s) target->refs++;
  stmtlines(s);
}
