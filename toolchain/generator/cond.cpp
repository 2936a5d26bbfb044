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
  if (s) s->pos = genrun().fn.bufmark;
  bufput("`", 1);
  genrun().fn.bufmark = genrun().fn.bufpos;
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
    // Only a plain variable's relation is decided without code: any other
    // operand may call, assign or read a volatile, which must still happen.
    bool plain = left->op == 0 && !(left->flags & SF_VOL);
    rel = isintconst(right) && right->value == 0 && (plain || (i != 0 && i != 3)) ? unsignedzero[i] : unsignedrel[i];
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
      genrun().blocks.opentail = nullptr;
    }
    return;
  }
  StmtFrame st = beginstmt();
  genrun().condrel = rel;
  left = rec->left;
  right = rec->right;
  bool done = false;
  bool load = left->op == 102 || left->op == 107 || (left->op == 0 && left->indir);
  if (isintconst(right) && right->value == 0 && !load) {
    // The value itself may set the condition ("and." and the like): its
    // type is set aside so that the test-only forms apply. A load never
    // sets it, and a load without a type has no form (a volatile variable,
    // which must be read, went round moving a value of no type).
    Checkpoint cp;
    regsave(cp, nullptr);
    uint32_t type = left->type;
    left->type &= ~(uint32_t)TW_CODE;
    RegSet f = evaluate(left, WM_NOVALUE, st.free, 0);
    left->type = type;
    if (regfailed(f)) panic("X ? 0");
    if (left->state & NS_SETSCC) {
      rec->state |= NS_SETSCC;
      rec->loc = left->loc;
      if (rec->loc.base & 0x80) {
        bufput(" addi r1,4;", 11);
        genrun().fn.pushdepth -= 4;
        genrun().fn.sizecount++;
      }
      done = true;
    } else {
      regrestore(cp, nullptr);
      genrun().codebuf.commit = genrun().fn.bufpos;
    }
  }
  if (!done) {
    RegSet f = evaluate(rec, WM_NOVALUE, st.free, 0);
    if (regfailed(f)) panic("X ? Y");
  }
  if (!(rec->state & NS_SETSCC)) panic("NO CC");
  if (rec->state & NS_FLOATCC) {
    // A floating compare sets only the greater-than bit.
    if (rel >= 168 && rel <= 171) panic("MAPOPS");
    rel = rel == 135 || rel == 142 || rel == 143 ? 142 : 136;
  }
  endstmt(st);
  Stmt *s = newstmt(rel, target, 1);
  if (s) target->refs++;
  stmtlines(s);
}

// ---------------------------------------------------------------------------
// Jump code and boolean values inside expressions

namespace {

void puts_(const std::string &s) { bufput(s.data(), s.size()); }

void putlabel(unsigned label) { puts_(std::string(labtext(label)) + ":;"); }

void putjump(int rel, unsigned label) {
  puts_(std::string(" ") + mnemonic(rel) + " " + labtext(label) + ";");
  genrun().fn.sizecount++;
}

// The relation that holds for a comparison operator, and the one its
// negation tests.
int truerel(int op) {
  switch (op) {
    case 149: return 141;
    case 150: return 142;
    case 143: return 136;
    case 144: return 135;
    case 148: return 138;
    default: return 143;
  }
}
bool iscompare(int op) { return op == 149 || op == 150 || op == 143 || op == 144 || op == 148 || op == 155; }
int negated(int rel) {
  static const int neg[6] = {135, 136, 142, 141, 143, 138};
  return neg[relindex(rel)];
}

ExprNode *zero(void) {
  ExprNode *z = newnode();
  z->type = IRT_INT;
  return z;
}

RegSet failed(void) {
  RegSet s;
  regclear(s);
  return s;
}

// Inside an expression a value that cannot be evaluated with the registers
// at hand answers the failure set, with everything it wrote taken back, so
// that the enclosing operator tries another order or pushes an operand.
RegSet giveup(const Checkpoint &cp) {
  regrestore(cp, nullptr);
  genrun().codebuf.commit = genrun().fn.bufpos;
  return failed();
}

// A jump to the label when left rel right holds.
RegSet compjump(ExprNode *left, ExprNode *right, int rel, unsigned label, RegSet free) {
  if (regfailed(free)) return free;
  ExprNode *rec = newnode();
  rel = setcompare(rec, left, right, rel);
  if (rel == 161) return free;
  if (rel == 139) {
    putjump(ST_SHORTJUMP, label);
    return free;
  }
  genrun().condrel = rel;
  Checkpoint cp;
  regsave(cp, nullptr);
  RegSet f = evaluate(rec, WM_NOVALUE, free, 0);
  if (regfailed(f)) return giveup(cp);
  if (!(rec->state & NS_SETSCC)) panic("NO CC");
  if (rec->state & NS_FLOATCC) {
    if (rel >= 168 && rel <= 171) panic("MAPOPS");
    rel = rel == 135 || rel == 142 || rel == 143 ? 142 : 136;
  }
  putjump(rel, label);
  return f;
}

// The value of v into register d; the failure set when it cannot be had.
RegSet evalinto(ExprNode *v, int d, uint32_t type, RegSet free) {
  if (regfailed(free)) return free;
  Checkpoint cp;
  regsave(cp, nullptr);
  int hint = genrun().reghint;
  genrun().reghint = d;
  RegSet f = evaluate(v, OC_SCRATCH, free, type);
  genrun().reghint = hint;
  if (regfailed(f)) return giveup(cp);
  if (v->loc.base != d || v->loc.indir) {
    ExprNode dest;
    dest.loc.type = type;
    dest.loc.base = (uint8_t)d;
    f = movevalue(&dest, v, f);
    if (regfailed(f)) return giveup(cp);
    regdel(f, d);
  }
  return f;
}

bool isint(const ExprNode *n) { return (n->type & TW_CODE) <= 8; }

bool hascall(const ExprNode *n) {
  if (!n) return false;
  if (n->op == 105 || n->op == 113 || n->op == 169 || n->op == 180) return true;
  return hascall(n->left) || ((n->op & 0x80) && hascall(n->right)) || (n->op == 159 && hascall(n->third));
}

bool simpleleaf(const ExprNode *n) { return n->op == 0 && !(n->flags & 0x80) && isint(n); }

// c ? a : b with two simple values: both into registers, the condition
// into condition field 0, and one select. Short of registers it takes back
// what it wrote and leaves the value to the jump form.
bool selectvalue(ExprNode *n, int d, RegSet &free) {
  ExprNode *cond = n->left, *a = n->third, *b = n->right;
  if (!iscompare(cond->op) || !isint(cond->left) || !isint(cond->right) || !simpleleaf(a) || !simpleleaf(b) ||
      !isint(n))
    return false;
  ExprNode *rec = newnode();
  int rel = setcompare(rec, cond->left, cond->right, truerel(cond->op));
  if (rel == 139 || rel == 161) return false;
  uint32_t type = n->type & TW_CODE;
  Checkpoint cp;
  regsave(cp, nullptr);
  RegSet f = evaluate(a, OC_SCRATCH, free, type);
  f = evaluate(b, OC_SCRATCH, f, type);
  genrun().condrel = rel;
  f = evaluate(rec, WM_NOVALUE, f, 0);
  if (regfailed(f)) {
    giveup(cp);
    return false;
  }
  if (!(rec->state & NS_SETSCC)) panic("NO CC");
  // The bit tested, and whether the operands change places.
  const char *bit;
  bool swap = false;
  switch (rel) {
    case 138: bit = "eq"; break;
    case 143: bit = "eq"; swap = true; break;
    case 136: case 170: bit = "gt"; break;
    case 142: case 169: bit = "gt"; swap = true; break;
    case 141: case 168: bit = "lt"; break;
    default: bit = "lt"; swap = true; break;
  }
  int ra = a->loc.base, rb = b->loc.base;
  if (swap) std::swap(ra, rb);
  puts_(std::string(" isel") + bit + " " + regname(d) + "," + regname(ra) + "," + regname(rb) + ";");
  genrun().fn.sizecount++;
  regrelease(a, f, true);
  regrelease(b, f, true);
  regdel(f, d);
  free = f;
  return true;
}

}  // namespace

RegSet jumpcode(ExprNode *n, unsigned t, unsigned f, RegSet free) {
  if (regfailed(free)) return free;
  unsigned end = 0;
  if (!f) f = end = newlabel();
  while (n->op == 168) {
    free = effect(n->left, free);
    n = n->right;
  }
  switch (n->op) {
    case 90: free = jumpcode(n->left, f, t, free); break;
    case 130:
      free = jumpcode(n->left, 0, f, free);
      free = jumpcode(n->right, t, f, free);
      break;
    case 157: {
      unsigned x = t ? t : newlabel();
      free = jumpcode(n->left, x, 0, free);
      free = jumpcode(n->right, t, f, free);
      if (!t) putlabel(x);
      break;
    }
    default:
      if (iscompare(n->op)) free = compjump(n->left, n->right, negated(truerel(n->op)), f, free);
      else free = compjump(n, zero(), 138, f, free);
      if (t && !regfailed(free)) putjump(ST_SHORTJUMP, t);
  }
  if (end && !regfailed(free)) putlabel(end);
  return free;
}

RegSet effect(ExprNode *n, RegSet free) {
  if (regfailed(free)) return free;
  if (n->op == 168) {
    free = effect(n->left, free);
    return effect(n->right, free);
  }
  if (n->op == 159) {
    unsigned other = newlabel(), end = newlabel();
    free = jumpcode(n->left, 0, other, free);
    RegSet a = effect(n->third, free);
    if (regfailed(a)) return a;
    putjump(ST_SHORTJUMP, end);
    putlabel(other);
    RegSet b = effect(n->right, free);
    if (regfailed(b)) return b;
    putlabel(end);
    if (!regsame(a, b) || !regsame(a, free)) panic("CVOID");
    return a;
  }
  if (n->op == 90 || n->op == 130 || n->op == 157 || iscompare(n->op)) return jumpcode(n, 0, 0, free);
  RegSet f = evaluate(n, WM_NOVALUE, free, n->type);
  if (regfailed(f)) return f;
  if (!regsame(f, free)) panic("CVOID");
  return f;
}

namespace {

// The register a boolean or conditional value goes to: the one the caller
// asks for when it is free, else r3 (r3 with r4 for a double), else the
// first free one above the parameter registers. A register that holds a
// shared value while its uses are evaluated is never taken.
int pick(bool dbl, const RegSet &free) {
  int first = genrun().regstate.highgen ? genrun().regstate.highgen + 1 : 4;
  if (dbl) {
    if (genrun().reghint >= REG_PAIR && genrun().reghint < REG_PAIRLAST && reghas(free, genrun().reghint)) return genrun().reghint;
    if (reghas(free, REG_PAIR)) return REG_PAIR;
    for (int r = first; r < 13; r++)
      if (reghas(free, r + 61)) return r + 61;
    return 0;
  }
  if (genrun().reghint && genrun().reghint < 33 && reghas(free, genrun().reghint)) return genrun().reghint;
  if (reghas(free, 4)) return 4;
  for (int r = first; r <= 13; r++)
    if (reghas(free, r)) return r;
  return 0;
}

int destination(bool dbl, RegSet free) {
  regandnot(free, genrun().heldregs);
  int d = pick(dbl, free);
  if (d) regdel(genrun().regstate.untouched, d);
  return d;
}

}  // namespace

RegSet boolvalue(ExprNode *n, RegSet free) {
  bool dbl = (n->type & TW_CODE) == IRT_DOUBLE;
  Checkpoint cp;
  regsave(cp, nullptr);
  int d = destination(dbl, free);
  if (!d) return giveup(cp);
  ExprNode *cond = n->op == 159 ? n->left : n;
  bool calls = hascall(n);
  // (a == b) ? 1 : 0 and its kin: a count of leading zeros of the difference
  // is 32 only when it is 0.
  bool ones = n->op == 148 ||
              (n->op == 159 && isintconst(n->third) && isintconst(n->right) &&
               ((cond->op == 148 && n->third->value == 1 && n->right->value == 0) ||
                (cond->op == 155 && n->third->value == 0 && n->right->value == 1)));
  if (!calls && ones && isint(n) && isint(cond->left) && isint(cond->right)) {
    ExprNode *v = cond->left;
    if (!(isintconst(cond->right) && cond->right->value == 0)) {
      v = newnode();
      v->op = 216;
      v->type = IRT_INT;
      v->left = cond->left;
      v->right = cond->right;
    }
    // Short of registers for the difference, the jump form may still do.
    RegSet f = evalinto(v, d, IRT_INT, free);
    if (!regfailed(f)) {
      std::string r = regname(d);
      puts_(" cntlzw " + r + "," + r + "; srwi " + r + ",5;");
      genrun().fn.sizecount += 2;
      n->loc = Loc{};
      n->loc.type = n->type;
      n->loc.base = (uint8_t)d;
      n->state = NS_OWNBASE;
      return f;
    }
  }
  if (!calls && n->op == 159 && selectvalue(n, d, free)) {
    n->loc = Loc{};
    n->loc.type = n->type;
    n->loc.base = (uint8_t)d;
    n->state = NS_OWNBASE;
    return free;
  }
  ExprNode *one = nullptr, *nil = nullptr;
  if (n->op != 159) {
    one = newnode();
    one->type = IRT_INT;
    one->value = 1;
    nil = zero();
  }
  unsigned other = newlabel(), end = newlabel();
  RegSet f = jumpcode(cond, 0, other, free);
  RegSet a = evalinto(n->op == 159 ? n->third : one, d, n->type, f);
  if (regfailed(a)) return giveup(cp);
  putjump(ST_SHORTJUMP, end);
  putlabel(other);
  RegSet b = evalinto(n->op == 159 ? n->right : nil, d, n->type, f);
  if (regfailed(b)) return giveup(cp);
  putlabel(end);
  if (!regsame(a, b)) panic("CVOID");
  n->loc = Loc{};
  n->loc.type = n->type;
  n->loc.base = (uint8_t)d;
  n->state = NS_OWNBASE;
  return a;
}
