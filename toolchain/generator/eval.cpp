// Expression evaluation: leaves every evaluated node with a location record
// that says where its value lies, writing code only where the value must
// move. Binary nodes go through the code templates in up to four orders.
#include <cstring>
#include <map>
#include <string>
#include <tuple>
#include <utility>

#include "gen.h"

using OutcomeKey = std::tuple<const ExprNode *, uint32_t, uint32_t, uint64_t, uint8_t, int, int>;

// This module's part of the run's state.
struct EvalPart {
  int movenesting = 10;
  // What each evaluation of the current statement gave, by node, wanted
  // mask, type and free set: an order of evalbinary whose first operand is
  // known to leave a set on which the second is known to fail is not tried
  // again. Without it the retries grow exponentially with the depth of the
  // tree. The register hint and the highest parameter register steer the
  // register choice too, so they are part of what is remembered.
  std::map<OutcomeKey, RegSet> outcomes;
  // Set for the force that ends an indirection's evaluation: the address
  // registers were made for this load alone, so the value may take one of
  // them when no other register is free (as it may when the force formed
  // the address itself).
  bool loadowns = false;
  // Counted loops: one open at a time (the parser converts only innermost
  // loops).
  struct LoopState {
    bool open = false;
    int32_t count = 0;       // a constant count, else 0
    unsigned skip = 0;       // the label after the loop for a count below 1
    unsigned label = 0;
    LabelNode *head = nullptr;   // the block the label went into; null: none open
  } loop;
};
EvalPart *make_part(EvalPart *) { return new EvalPart(); }
void drop_part(EvalPart *p) { delete p; }

namespace {

inline EvalPart &my() { return *genrun().evalpart; }

// Location flag of a stacked address that a later pop takes off the stack:
// the pop through this location leaves it there.
constexpr uint32_t LF_KEEPSTACK = 0x40000000;

const uint8_t promotion[16] = {0, 6, 6, 6, 6, 6, 6, 8, 8, 9, 10, 8, 0, 6, 14, 0};

RegSet failed(void) {
  RegSet s;
  regclear(s);
  return s;
}

uint32_t tcode(uint32_t type) { return type & TW_CODE; }
uint32_t twin(uint32_t type) { return unsignedtwin[type & TW_CODE]; }

void put(const std::string &s) { bufput(s.data(), s.size()); }

// The registers a node owns (not pushed ones) leave the free set.
void claim(const ExprNode *x, RegSet &free) {
  int b = x->loc.base;
  if ((x->state & NS_OWNBASE) && b && !(b & 0x80) && b < REG_PUSHED) regdel(free, b);
  if ((x->state & NS_OWNINDEX) && x->loc.index) regdel(free, x->loc.index);
}

// A leaf whose own fields are a location.
ExprNode *holder(const Loc &l) {
  ExprNode *m = newnode();
  m->type = l.type;
  m->attr = l.attr;
  m->value = l.value;
  m->name = l.name ? l.name : "";
  m->reg = l.base;
  m->index = l.index;
  m->indir = l.indir;
  m->flags = l.flags;
  return m;
}

bool sameloc(const Loc &a, const Loc &b) {
  return a.base == b.base && a.indir == b.indir && a.value == b.value &&
         strcmp(a.name ? a.name : "", b.name ? b.name : "") == 0 && a.flags == b.flags && !(a.flags & 0x80) &&
         twin(a.type) == twin(b.type);
}


OutcomeKey outcomekey(const ExprNode *n, uint32_t w, uint32_t t, const RegSet &f) {
  uint64_t lo;
  memcpy(&lo, f.b, 8);
  return {n, w, t, lo, f.b[8], genrun().reghint, genrun().regstate.highgen};
}

const RegSet *outcome(const ExprNode *n, uint32_t w, uint32_t t, const RegSet &f) {
  auto it = my().outcomes.find(outcomekey(n, w, t, f));
  return it == my().outcomes.end() ? nullptr : &it->second;
}

bool knownfail(const ExprNode *a, uint32_t wa, uint32_t ta, const ExprNode *b, uint32_t wb, uint32_t tb,
               const RegSet &f) {
  const RegSet *mid = outcome(a, wa, ta, f);
  if (!mid || regfailed(*mid)) return false;
  const RegSet *end = outcome(b, wb, tb, *mid);
  return end && regfailed(*end);
}




RegSet leafstep(ExprNode *n, uint32_t w, RegSet free) {
  if ((w & WM_NOVALUE) && n->indir && (n->flags & 0x80)) {
    // A volatile object is read even when its value is not used: with a
    // load of its own width, into a register as a promoted value.
    free = evaluate(n, 0xA0, free, (n->type & ~(uint32_t)TW_CODE) | promotion[tcode(n->type)]);
    n->state |= NS_OWNBASE;
    return free;
  }
  n->state = (w & WM_OWN) ? (uint32_t)NS_OWNBASE : 0;
  Loc &l = n->loc;
  l = Loc{};
  l.type = n->type;
  l.attr = n->attr;
  l.value = n->value;
  l.name = n->name;
  l.base = n->reg;
  l.index = n->index;
  l.indir = n->indir;
  l.flags = n->flags;
  if (l.flags & 0x1000) {
    if (l.indir == 1 && !isbitfield(tcode(l.type)) && paramlookup(l, &free)) {
      int r = l.base;
      l = Loc{};
      l.type = n->type;
      l.attr = n->attr;
      l.base = (uint8_t)r;
      n->state = NS_OWNBASE;
      genrun().fn.frameuse |= FU_EXTEND | (genrun().genopts.no ? FU_STOREPARAMS : 0);
    } else {
      l.flags &= ~0x1000u;
      genrun().fn.frameuse |= FU_STOREPARAMS;
    }
  }
  if (l.base == 95) {
    l.base = REG_FRAME;
    n->state |= NS_OWNBASE;
  }
  return free;
}

RegSet convstep(ExprNode *n, uint32_t w, RegSet free) {
  ExprNode *c = n->left;
  uint32_t t = tcode(n->type);
  uint32_t m = t <= 2 ? 32 : (w & 0x1A0) ? w : w | 0xA0;
  // A register variable changing only its signedness (unsigned short to
  // short) is extended in a scratch register: its own keeps its value.
  if ((predictclass(c) & OC_KEEP) && tcode(c->type) != t && twin(c->type) == twin(n->type))
    m &= ~(uint32_t)OC_KEEP;
  free = evaluate(c, m, free, n->type);
  if (regfailed(free)) return free;
  uint32_t cls = operandclass(c);
  int r = c->loc.base;
  bool scratch = cls == OC_SCRATCH || (cls == OC_KEEP && r >= 4 && r <= 11 && r <= genrun().regstate.highgen);
  if (scratch && !c->loc.indir && tcode(c->loc.type) != t && twin(c->loc.type) == twin(n->type) && t < 6) {
    const char *ext = t == 2 ? " extzb " : t == 1 ? " extsb " : t == 5 ? " extzh " : " extsh ";
    put(std::string(ext) + regname(r) + ";");
    genrun().fn.sizecount++;
  }
  n->state = c->state;
  n->loc = c->loc;
  n->loc.type = n->type;
  n->loc.attr = (c->loc.attr & 4) | n->attr;
  return free;
}


RegSet indirstep(ExprNode *n, uint32_t w, RegSet free) {
  int hint = genrun().reghint;
  genrun().reghint = 0;
  ExprNode *a = n->left;
  free = evaluate(a, tcode(n->type) == IRT_DOUBLE ? 56 : 1080, free, a->type);
  if (regfailed(free)) {
    genrun().reghint = hint;
    return free;
  }
  n->state = a->state & NS_OWNREGS;
  n->loc = a->loc;
  n->loc.indir++;
  n->loc.type = n->type;
  n->loc.attr = n->attr;
  // The pointer's type says whether the place is volatile, also when its
  // value was computed into a register.
  n->loc.flags = (a->loc.flags & 0x800) | a->loc.attr | ((a->attr | n->attr) & SF_VOL);
  if (w & WM_NOVALUE) {
    my().loadowns = true;
    free = force(n, 0xA0, free, promotion[tcode(n->type)]);
    n->state |= NS_OWNBASE;
  }
  if (n->loc.flags & 0x1000) {
    if (n->loc.indir == 1 && !isbitfield(tcode(n->type))) paramlookup(n->loc, nullptr);
    n->loc.flags &= ~0x1000u;
    genrun().fn.frameuse |= FU_STOREPARAMS;
  }
  genrun().reghint = hint;
  return free;
}

bool involves(const ExprNode *n, uint32_t code) {
  if (!n) return false;
  if ((n->type & TW_CODE) == code) return true;
  if (n->op == 118) return false;
  return involves(n->left, code) || ((n->op & 0x80) && involves(n->right, code)) ||
         (n->op == 159 && involves(n->third, code));
}

// A shared value is computed into a scratch register first, kept there while
// the expression that uses it is evaluated, and released afterwards.
RegSet defstep(ExprNode *n, uint32_t w, RegSet free, uint32_t t) {
  ExprNode *L = n->left, *R = n->right;
  int hint = genrun().reghint, high = genrun().regstate.highgen;
  genrun().reghint = 0;
  // The registers a run-time call of the rest needs stay out of its way.
  int least = involves(R, IRT_DOUBLE) ? 7 : involves(R, IRT_FLOAT) && !genrun().genopts.fp ? 5 : 4;
  if (genrun().regstate.highgen < least) genrun().regstate.highgen = least;
  free = evaluate(L, OC_SCRATCH, free, L->type);
  genrun().reghint = hint;
  genrun().regstate.highgen = high;
  if (regfailed(free)) return free;
  L->state = NS_KEEP;
  int r = L->loc.base;
  regadd(genrun().heldregs, r);
  free = evaluate(R, w, free, t);
  regdel(genrun().heldregs, r);
  L->state = NS_OWNBASE;
  if (regfailed(free)) return free;
  regrelease(L, free, true);
  n->loc = R->loc;
  n->state = R->state;
  return free;
}

const TemplateEntry addrentry = {0x48, 0x48, 0, 0, ""};

RegSet addrstep(ExprNode *n, uint32_t w, RegSet free) {
  ExprNode *L = n->left, *R = n->right;
  (void)w;
  if (isintconst(R)) {
    free = evaluate(L, 1072, free, n->type);
    if (regfailed(free)) return free;
    if (L->loc.index && R->value) {
      // The base and index become one register: the registers the two
      // parts owned are free again (t[i].x with i scaled into a scratch
      // register kept it to the end of the statement).
      ExprNode parts;
      parts.loc = L->loc;
      parts.state = L->state;
      free = force(L, 0xA0, free, IRT_UINT);
      if (regfailed(free)) return free;
      if (L->loc.base != parts.loc.base && L->loc.base != parts.loc.index) regrelease(&parts, free, true);
    }
    if (regfailed(free)) return free;
    L->loc.value += R->value;
    n->state = L->state;
    n->loc = L->loc;
    n->loc.type = n->type;
    int32_t d = n->loc.value;
    if (d < -32768 || d > 32767) {
      n->loc.value = 0;
      free = force(n, 0xA0, free, IRT_UINT);
      if (regfailed(free)) return free;
      uint32_t high = ((uint32_t)d >> 16) + (((uint32_t)d >> 15) & 1);
      put(std::string(" addis ") + regname(n->loc.base) + "," + shorttext((int32_t)high, -10) + ";");
      genrun().fn.sizecount++;
      n->loc.value = (int16_t)d;
    }
    return free;
  }
  if (isplainconst(R) && R->name && *R->name && (R->attr & SF_SMALL)) {
    free = evaluate(L, 48, free, n->type);
    if (regfailed(free)) return free;
    n->state = L->state;
    n->loc = L->loc;
    n->loc.value += R->value;
    n->loc.name = R->name;
    n->loc.attr |= R->attr & 0x182;
    return free;
  }
  free = evalbinary(n, 48, free, &addrentry);
  if (regfailed(free)) return free;
  n->loc.index = R->loc.base;
  if (R->state & NS_OWNBASE) n->state |= NS_OWNINDEX;
  n->loc.attr |= R->attr & 0x180;
  return free;
}

}  // namespace

static RegSet evaluate1(ExprNode *n, uint32_t w, RegSet free, uint32_t t);



RegSet evaluate(ExprNode *n, uint32_t w, RegSet free, uint32_t t) {
  if (regfailed(free)) return free;
  RegSet out = evaluate1(n, w, free, t);
  my().outcomes[outcomekey(n, w, t, free)] = out;
  return out;
}

static RegSet evaluate1(ExprNode *n, uint32_t w, RegSet free, uint32_t t) {
  int op = n->op;
  switch (op) {
    case 0: free = leafstep(n, w, free); break;
    case 102: free = convstep(n, w, free); break;
    case 107: free = indirstep(n, w, free); break;
    case 118:
      n->loc = n->left->loc;
      n->state = n->left->state;
      break;
    case 168:
      free = evaluate(n->left, WM_NOVALUE, free, n->left->type);
      if (w == OC_PUSH) t = n->right->loc.type;
      free = evaluate(n->right, w, free, t);
      n->loc = n->right->loc;
      n->state = n->right->state;
      break;
    case 222:
      free = (w & WM_ADDRFORM) ? addrstep(n, w, free) : evalbinary(n, w, free, nullptr);
      break;
    case 156:
      if (!findrotate(n, w, free)) free = evalbinary(n, w, free, nullptr);
      break;
    case 67: case 108: case 133: case 151: case 153: case 160: case 163: case 164: case 174:
    case 193: case 216: case 226:
      free = evalbinary(n, w, free, nullptr);
      break;
    case 136:
    case 114: case 115: case 134: case 135: case 137: case 138: case 139: case 140: case 141: case 142:
    case 145: case 146:
      free = evalassign(n, w, free, 0x20032);
      break;
    case 105: case 169: free = callexpr(n, w, free); break;
    case 113: case 180: free = asmcall(n, w, free); break;
    case 90: case 130: case 143: case 144: case 148: case 149: case 150: case 155: case 157: case 159:
      free = (w & WM_NOVALUE) ? effect(n, free) : boolvalue(n, free);
      if (w & WM_NOVALUE) return free;
      break;
    case 167: case 170: free = evalincdec(n, w, free); break;
    case 182: free = defstep(n, w, free, t); break;
    default: panic("FIXOP");
  }
  if (regfailed(free)) return free;
  if (!isbitfield(tcode(n->type)) && !isassignop(op) && op != 182 && twin(n->type) != twin(n->loc.type) &&
      twin(n->type) != twin(t)) {
    my().loadowns = op == 107;
    free = force(n, w, free, n->type);
  }
  my().loadowns = op == 107;
  return force(n, w, free, t);
}

// A failed evaluation takes back what it wrote (a push among it would
// leave the stack unbalanced), whichever way it fails.
static RegSet giveup(const Checkpoint &cp) {
  regrestore(cp, nullptr);
  genrun().codebuf.commit = genrun().fn.bufpos;
  return failed();
}

RegSet evalbinary(ExprNode *n, uint32_t w, RegSet free, const TemplateEntry *e) {
  ExprNode *L = n->left, *R = n->right;
  int op = n->op;
  uint32_t lm;
  if (!e) {
    e = findtemplate(n, 0);
    if (!e) panic("MISSING ENTRY");
    lm = classmask(e->left);
    bool keep = ((w & WM_NOVALUE) && (e->text[0] == '&' || e->text[0] == 'O')) || op == 174 || op == 164 ||
                (e->flags & TE_TESTONLY);
    if (!keep) lm = 0xA0;
  } else {
    lm = classmask(e->left);
  }
  if (lm & w) lm &= w;
  if (op == 136) lm |= WM_DEST;
  uint32_t rm = classmask(e->right) | WM_CONSUME | (w & WM_OWN);
  if (w & WM_NOVALUE) lm |= WM_CONSUME;
  uint32_t ltype = e->left & 15;
  uint32_t rtype = classmask(e->right) == OC_CONST ? R->type : (uint32_t)(e->right & 15);
  Checkpoint cp;
  regsave(cp, nullptr);
  for (int k = 0; k < 4; k++) {
    if (k) {
      regrestore(cp, nullptr);
      genrun().codebuf.commit = genrun().fn.bufpos;
    }
    RegSet f = free;
    bool leftfirst = (k == 0 && op != 136) || (k == 1 && op == 136);
    bool rightfirst = (k == 1 && op != 136) || (k == 0 && op == 136);
    if (leftfirst) {
      if (knownfail(L, lm, ltype, R, rm, rtype, f)) continue;
      f = evaluate(L, lm, f, ltype);
      if (regfailed(f)) return giveup(cp);
      f = evaluate(R, rm, f, rtype);
    } else if (rightfirst) {
      if (knownfail(R, rm, rtype, L, lm, ltype, f)) continue;
      f = evaluate(R, rm, f, rtype);
      if (!regfailed(f)) f = evaluate(L, lm, f, ltype);
    } else {
      // One operand waits on the stack while the other is evaluated.
      ExprNode *first = k == 2 ? L : R, *second = k == 2 ? R : L;
      f = evaluate(first, k == 2 ? lm : rm, f, k == 2 ? ltype : rtype);
      if (regfailed(f)) {
        if (k == 2) panic("LTR bop");
        return giveup(cp);
      }
      f = pushvalue(first, k == 2 ? classmask(e->left) : rm, f);
      if (!regfailed(f)) f = evaluate(second, k == 2 ? rm : lm, f, k == 2 ? rtype : ltype);
      if (!regfailed(f) && (first->loc.base & 0x80) && second->loc.base == (first->loc.base & 0x7F)) {
        // The other operand took the register the pushed one came from:
        // the pushed value comes back into a new register.
        ExprNode d;
        if (!takereg(&d, OC_SCRATCH, f, first->loc.type, nullptr)) return giveup(cp);
        first->loc.base = (uint8_t)(d.loc.base | 0x80);
      }
    }
    if (regfailed(f)) continue;
    if (w & WM_OWN) R->state |= NS_OWNBASE;
    f = applytemplate(n, e, f);
    if (regfailed(f)) continue;
    if (L->op == 0 && (L->flags & 0x1000) && op != 174) paramtake(L, true);
    return f;
  }
  return giveup(cp);
}

RegSet applytemplate(ExprNode *n, const TemplateEntry *e, RegSet free) {
  ExprNode *L = n->left, *R = n->right;
  n->loc = L->loc;
  if (n->op == 222) n->loc.attr |= R->loc.attr & 0x4142;
  n->state = L->state & NS_OWNREGS;
  uint32_t p = promotion[tcode(n->type)];
  if (twin(n->loc.type) == twin(p)) n->loc.type = (n->loc.type & ~(uint32_t)TW_CODE) | p;
  if ((e->flags & TE_TESTONLY) || (L->state & NS_CONSUMED)) {
    n->loc.base &= 0x7F;
    L->state |= NS_CONSUMED;
    n->state = 0;
  } else if ((n->loc.base & 0x80) && n->loc.base != 224) {
    n->loc.base &= 0x7F;
    L->state |= NS_UNPUSHED;
  }
  if (L->loc.base == (REG_STACK | 0x80) && R->loc.base && R->loc.base < REG_PAIR && reghas(free, R->loc.base)) {
    // The register R lies in is not the one L's address comes back into.
    regdel(free, R->loc.base);
    R->state |= (NS_CONSUMED | NS_OWNBASE);
  }
  if (L->loc.base & 0x80) {
    free = popvalue(L, free, 0);
    if (regfailed(free)) return free;
    n->loc.base = L->loc.base;
    n->loc.index = L->loc.index;
  }
  if (R->loc.base & 0x80) {
    int avoid = n->op == 174 && !L->loc.indir ? L->loc.base : 0;
    free = popvalue(R, free, avoid);
    if (regfailed(free)) return free;
  }
  if (L->state & NS_CONSUMED) regrelease(L, free, true);
  if (R->state & NS_CONSUMED) regrelease(R, free, true);
  if (n->op == 136 && sameloc(L->loc, R->loc)) {
    bool regvalue = L->op == 0 && !L->loc.indir && L->loc.base && tcode(L->loc.type) <= 5;
    if (!regvalue || fieldbase[tcode(L->loc.type)] == fieldbase[tcode(R->loc.type)]) return free;
  }
  if (e->flags & TE_SETSCC) n->state |= NS_SETSCC;
  if ((e->flags & TE_EXTRA) && !(e->b3 & TE_SKIP)) {
    // Registers a generator brings operands into serve its text only: they
    // are free again after it.
    RegSet before = free;
    e = generate(n, free, e);
    if (!e) return failed();
    RegSet taken = before;
    regandnot(taken, free);
    RegSet after = runtemplate(n, e, free);
    if (!regfailed(after)) regor(after, taken);
    return after;
  }
  return runtemplate(n, e, free);
}

RegSet force(ExprNode *x, uint32_t w, RegSet free, uint32_t t) {
  bool ownaddress = my().loadowns;
  my().loadowns = false;
  for (int round = 0;; round++) {
    // Each step brings the value nearer; a value that still does not fit
    // after this many is a tree the steps cannot serve.
    if (round == 8) return failed();
    if (regfailed(free)) return free;
    if (w & WM_NOVALUE) {
      if (x->loc.base & 0x80) {
        // A pushed double is two words.
        int words = (x->loc.base & 0x7F) >= REG_PAIR && (x->loc.base & 0x7F) <= REG_PAIRLAST ? 8 : 4;
        put(words == 8 ? " addi r1,8;" : " addi r1,4;");
        genrun().fn.pushdepth -= words;
        genrun().fn.sizecount++;
      }
      regrelease(x, free, true);
      return free;
    }
    uint32_t c = operandclass(x);
    bool typefits = !tcode(t) || twin(t) == twin(x->loc.type);
    if (typefits && (c & w)) break;
    if (!(w & ~(uint32_t)WM_CONSUME)) return failed();
    const Loc &l = x->loc;
    bool intconst = !l.base && !l.indir && !(l.name && *l.name);
    if (typefits && c == OC_MULTI) {
      if (!x->loc.indir) panic("FORCE");
      Loc saved = x->loc;
      x->loc.indir--;
      x->loc.type = IRT_UINT;
      free = force(x, 1072, free, IRT_UINT);
      ownaddress = true;   // the address register was taken for this load
      x->loc.indir = saved.indir;
      x->loc.type = saved.type;
      x->loc.flags |= x->loc.attr & 4;
      // The place is still the volatile object: its access stays marked.
      x->loc.flags |= saved.flags & 0x80;
      x->state &= ~NS_SETSCC;
      continue;
    }
    if (c == OC_SPACE20) {
      x->loc.flags &= ~0x20u;
      continue;
    }
    if (!typefits && intconst && tcode(l.type) <= 8 && tcode(t) <= 8) {
      x->loc.type = t;
      continue;
    }
    if (!typefits && (c & (OC_KEEP | OC_SCRATCH)) && tcode(l.type) <= 5 && (tcode(t) == IRT_INT || tcode(t) == IRT_UINT)) {
      x->loc.type = t;
      continue;
    }
    if ((c & (OC_ADDR | OC_FORM)) && !typefits) {
      free = force(x, 0xA0, free, x->loc.type);
      continue;
    }
    if ((w & OC_BASED) && !(w & 0x30) && intconst && !genrun().genopts.nt &&
        (tcode(t) == IRT_INT || tcode(t) == IRT_UINT)) {
      ExprNode tmp;
      tmp.value = x->loc.value;
      litpool(&tmp, false);
      x->loc.name = tmp.name;
      x->loc.value = tmp.value;
      x->loc.base = tmp.reg;
      x->loc.indir = 1;
      continue;
    }
    ExprNode d;
    // A double loaded from memory may take a pair over the address
    // registers it owns (the load template reads the second word first
    // then); otherwise its address and the pair need more registers than
    // the run-time routines leave.
    RegSet avail = free;
    uint32_t wanttype = tcode(t ? t : x->loc.type);
    // Likewise a value converted to a double by a run-time routine, which
    // reads it first: its pair may begin at the value's own register (a call
    // result in r3 then converts into r3:r4, where the routines want it).
    if (wanttype == IRT_DOUBLE && !(w & (WM_NOVALUE | WM_DEST)) &&
        (x->loc.indir || (x->loc.base && x->loc.base < REG_PAIR && tcode(x->loc.type) != IRT_DOUBLE)))
      regrelease(x, avail, true);
    bool taken = takereg(&d, (w & 0xA0) ? w : (uint32_t)OC_SCRATCH, avail, t ? t : x->loc.type, x);
    if (!taken && ownaddress && x->loc.indir == 1 && !(w & (WM_NOVALUE | WM_DEST)) &&
        regrelease(x, avail, true))
      taken = takereg(&d, (w & 0xA0) ? w : (uint32_t)OC_SCRATCH, avail, t ? t : x->loc.type, x);
    if (!taken) {
      if (!(w & OC_PUSH)) return failed();
      d.loc = Loc{};
      d.loc.type = t;
      d.loc.base = REG_PUSHED;
    }
    if (w & (WM_NOVALUE | WM_DEST)) {
      x->loc = d.loc;
    } else if (c & (OC_ADDR | OC_FORM)) {
      free = loadaddress(&d, x, w, free);
    } else {
      free = movevalue(&d, x, free);
    }
    if (regfailed(free)) return free;
    if (!(w & WM_DEST)) x->state |= NS_OWNBASE;
    break;
  }
  if (w & WM_CONSUME) x->state |= NS_CONSUMED;
  claim(x, free);
  return free;
}

RegSet movevalue(const ExprNode *d, ExprNode *x, RegSet free) {
  if (--my().movenesting <= 0) {
    free = genrun().regstate.marked;
    my().movenesting++;
    panic("MOVCNT");
  }
  ExprNode *a = newnode();
  a->op = 136;
  a->type = d->loc.type;
  a->attr = d->loc.attr;
  a->left = holder(d->loc);
  a->right = holder(x->loc);
  // The value's register goes with it into the move.
  if ((x->state & NS_OWNBASE) && x->loc.base && !(x->loc.base & 0x80) && x->loc.base < REG_PUSHED)
    regadd(free, x->loc.base);
  if ((x->state & NS_OWNINDEX) && x->loc.index) regadd(free, x->loc.index);
  uint32_t w = 0;
  if (x->state & NS_OWNBASE) w |= WM_OWN;
  if (x->state & NS_CONSUMED) w |= WM_NOVALUE;
  RegSet r = evalassign(a, w, free, operandclass(d));
  my().movenesting++;
  if (regfailed(r)) return r;
  x->loc = a->loc;
  x->state = a->state | (d->state & NS_OWNREGS);
  return r;
}

// Sums an address's base and index into one register: the base when the
// node owns it, else the index (never a register variable it only reads).
// The other register, when the node owned it, is free afterwards.
static void foldindex(ExprNode *x, RegSet &free) {
  Loc &l = x->loc;
  bool base = x->state & NS_OWNBASE;
  int to = base ? l.base : l.index, other = base ? l.index : l.base;
  put(std::string(" add ") + regname(to) + "," + regname(other) + ";");
  genrun().fn.sizecount += 2;
  if (base && (x->state & NS_OWNINDEX)) regadd(free, other);
  l.base = (uint8_t)to;
  l.index = 0;
  x->state = (x->state & ~NS_OWNREGS) | NS_OWNBASE;
}

RegSet pushvalue(ExprNode *x, uint32_t w, RegSet free) {
  Loc &l = x->loc;
  if (l.base) {
    if (!(x->state & NS_OWNREGS) || (l.base & 0x80)) return failed();
    if (!(w & OC_BASED)) {
      if (w & OC_SCRATCH) {
        // The move into the scratch register gives x a new state: whether
        // its consumer releases it after the pop must survive.
        uint32_t consumed = x->state & NS_CONSUMED;
        RegSet f = force(x, 0xA0, free, l.type);
        if (!regfailed(f)) free = f;
        x->state |= consumed;
      }
      // Only one register goes on the stack: an address still made of a
      // base and an index (no scratch register for the move) is summed
      // into the register the node owns first, or the other one is lost.
      if (l.index) foldindex(x, free);
      if (!(x->state & NS_OWNBASE)) return free;
      bool dbl = l.base >= REG_PAIR && l.base <= REG_PAIRLAST;
      if (dbl) {
        put(std::string(" stwu ") + regname(l.base - 60) + ",-4(r1);");
        put(std::string(" stwu ") + regname(l.base - 61) + ",-4(r1);");
      } else {
        put(std::string(" stwu ") + regname(l.base) + ",-4(r1);");
      }
      genrun().fn.pushdepth += dbl ? 8 : 4;
      genrun().fn.sizecount += dbl ? 8 : 4;
      regrelease(x, free, true);
      l.base |= 0x80;
      return free;
    }
  }
  if (!l.indir) {
    uint32_t code = tcode(l.type);
    int32_t size = code <= 2 || code == IRT_BF8 ? 1 : code == IRT_DOUBLE ? 8 : 4;
    ExprNode slot;
    slot.loc.type = l.type;
    slot.loc.base = REG_FRAME;
    slot.loc.indir = 1;
    slot.loc.value = frametemp(size);
    slot.state = NS_OWNBASE;
    return movevalue(&slot, x, free);
  }
  if (!l.base) return failed();
  // Memory: its address goes on the stack, the displacement stays here.
  regrelease(x, free, true);
  if (l.index) {
    // Both registers are free already (released above).
    RegSet none;
    regclear(none);
    foldindex(x, none);
  }
  put(std::string(" stwu ") + regname(l.base) + ",-4(r1);");
  genrun().fn.sizecount += 4;
  genrun().fn.pushdepth += 4;
  l.base = REG_STACK | 0x80;
  x->state &= ~NS_OWNREGS;
  return free;
}

RegSet popvalue(ExprNode *x, RegSet free, int avoid) {
  Loc &l = x->loc;
  l.base &= 0x7F;
  int r = l.base;
  if (r == REG_STACK) {
    // A stacked address comes back into a register and leaves the stack,
    // unless another node still has to take it from there.
    r = 0;
    for (int n = genrun().regstate.highgen ? genrun().regstate.highgen + 1 : 4; n <= 13 && !r; n++)
      if (n != avoid && reghas(free, n)) r = n;
    if (!r) return failed();
    regdel(genrun().regstate.untouched, r);
    put(std::string(" lwz ") + regname(r) + ",0(r1);");
    if (!(l.flags & LF_KEEPSTACK)) {
      put(" addi r1,4;");
      genrun().fn.pushdepth -= 4;
      genrun().fn.sizecount++;
    }
    genrun().fn.sizecount++;
    l.flags &= ~LF_KEEPSTACK;
    l.base = (uint8_t)r;
    x->state |= (NS_CONSUMED | NS_OWNBASE);
    regdel(free, r);
    return free;
  }
  bool dbl = r >= REG_PAIR && r <= REG_PAIRLAST;
  if (!reghas(free, r)) return failed();
  if (dbl) {
    put(std::string(" lwz ") + regname(r - 61) + ",0(r1);");
    put(std::string(" lwz ") + regname(r - 60) + ",4(r1); addi r1,8;");
    genrun().fn.pushdepth -= 8;
    genrun().fn.sizecount += 2;
  } else {
    put(std::string(" lwz ") + regname(r) + ",0(r1); addi r1,4;");
    genrun().fn.pushdepth -= 4;
  }
  genrun().fn.sizecount++;
  regdel(free, r);
  return free;
}

RegSet loadaddress(const ExprNode *d, ExprNode *x, uint32_t w, RegSet free) {
  if (x->state & NS_CONSUMED) regrelease(x, free, true);
  int r = d->loc.base;
  if (r == REG_PUSHED) {
    r = x->loc.base && reghas(free, x->loc.base) ? x->loc.base : 0;
    if (!r) r = regfirst(free, genrun().regstate.highgen ? genrun().regstate.highgen + 1 : 4, 13);
    if (!r) return failed();
  }
  regdel(genrun().regstate.untouched, r);
  Loc &l = x->loc;
  int32_t disp = 0;
  std::string reg = regname(r);
  if (l.base || (l.attr & SF_SMALL)) {
    if (l.base == REG_FRAME) {
      l.flags |= 0x800;
      l.push = genrun().fn.pushdepth;
      // A parameter whose address is taken lives in its slot: the
      // prologue stores it there.
      if (!l.index && regany(genrun().regstate.params) && l.value >= 0 && paramlookup(l, nullptr)) genrun().fn.frameuse |= FU_STOREPARAMS;
    }
    put(l.index ? " add " : " la ");
    if (!(l.index && l.base == r)) put(reg + ",");
    l.indir++;
    if (l.attr & 4) l.flags |= 4;
    if (l.index) {
      put(std::string(regname(l.base)) + "," + regname(l.index));
    } else {
      putoperand(x, 0, 3);
    }
    genrun().fn.sizecount += 2;
  } else if (genrun().genopts.nt) {
    l.indir++;
    l.flags |= 4;
    put(" lis " + reg + ",");
    putoperand(x, 0, 3);
    put("; addi " + reg + ",");
    putoperand(x, 0, 3);
    genrun().fn.sizecount += 4;
  } else {
    ExprNode tmp;
    tmp.name = l.name;
    tmp.value = l.value;
    disp = litpool(&tmp, w & WM_ADDRFORM);
    Loc pool;
    pool.type = IRT_UINT;
    pool.name = tmp.name;
    pool.value = tmp.value;
    pool.base = 3;
    pool.indir = 1;
    ExprNode e;
    e.loc = pool;
    put(" lwz " + reg + ",");
    putoperand(&e, 0, 3);
    genrun().fn.sizecount += 2;
  }
  put(";");
  if (d->loc.base == REG_PUSHED) {
    put(" stwu " + reg + ",-4(r1);");
    genrun().fn.sizecount += 2;
    genrun().fn.pushdepth += 4;
  }
  uint32_t type = x->loc.type;
  x->loc = d->loc;
  x->loc.base = (uint8_t)(d->loc.base == REG_PUSHED ? (r | 0x80) : r);
  x->loc.type = type;
  x->loc.value = disp;
  x->state = d->state;
  return free;
}

namespace {

uint32_t offsetof_(uint32_t type) { return type >> TW_OFFSHIFT & 63; }
uint32_t widthof(uint32_t type) { return type >> TW_WIDTHSHIFT & 63; }

// A register leaf of type t.
ExprNode *regleaf(int reg, uint32_t t) {
  ExprNode *m = newnode();
  m->type = t;
  m->reg = (uint8_t)reg;
  return m;
}

// Takes a scratch register out of free; 0 when none is left.
int scratchreg(RegSet &free) {
  ExprNode d;
  if (!takereg(&d, OC_SCRATCH, free, IRT_UINT, nullptr)) return 0;
  int r = d.loc.base;
  if (r < 4 || r > 12) return 0;
  regdel(free, r);
  regcache(&free, nullptr, r);
  return r;
}

// Runs a text over a node of the given operands.
void emit(const std::string &text, ExprNode *l, ExprNode *r, const RegSet &free) {
  ExprNode *t = newnode();
  t->left = l;
  t->right = r;
  runtext(t, text.c_str(), free);
}

}  // namespace

// A compound assignment or an increment of a bit field of a volatile word:
// the word is read once into a register, the field taken out of it, changed
// and put back there, and the word written once; the value the expression
// gives (the new field, or the old one after post) comes from the register
// too. post: n is a post-increment or -decrement. Fails, having written
// nothing, when the operands do not allow it (the caller then goes the
// ordinary way).
RegSet evalvolfield(ExprNode *n, uint32_t w, RegSet free, uint32_t lm, bool post) {
  ExprNode *L = n->left, *R = n->right;
  auto integral = [](uint32_t c) { return (c >= IRT_CHAR && c <= IRT_UINT) || c == IRT_BF8; };
  uint32_t lc = tcode(L->type);
  if (!isbitfield(lc) || widthof(L->type) >= 32 || !integral(tcode(R->type))) return failed();
  if (!post && !isbitfield(tcode(n->type)) && !integral(tcode(n->type))) return failed();
  // A logical operation with a constant, its value unused, already works
  // on the word in one read and one write.
  bool logical = n->op == IROP_ANDASG || n->op == IROP_ORASG || n->op == IROP_XORASG;
  if (logical && (w & WM_NOVALUE) && isintconst(R)) return failed();
  // A plain store whose value is not used already reads and writes the
  // word once; one whose value is used takes the value from the word it
  // wrote, not from another read.
  bool plain = n->op == 136;
  if (plain && (w & WM_NOVALUE)) return failed();
  // The operation's type: an int where the parser typed the assignment
  // int (a signed division), else the field's unsigned value.
  uint32_t optype = tcode(n->type) == IRT_INT && !post ? (uint32_t)IRT_INT : (uint32_t)IRT_UINT;
  uint32_t rtype = isbitfield(tcode(R->type)) ? (uint32_t)IRT_UINT : R->type;
  Checkpoint cp;
  regsave(cp, nullptr);
  auto giveback = [&] {
    regrestore(cp, nullptr);
    genrun().codebuf.commit = genrun().fn.bufpos;
    return failed();
  };
  // The right side first: nothing computed after the word's load may call.
  RegSet f = evaluate(R, OC_CONST | OC_KEEP | 0xA0, free, rtype);
  if (!regfailed(f)) f = evaluate(L, lm, f, L->type);
  if (regfailed(f)) return giveback();
  const Loc &at = L->loc;
  if (!at.indir || !(at.flags & 0x80) || !isbitfield(tcode(at.type)) || (at.base & 0x80) ||
      (operandclass(L) & OC_FORM) || (R->loc.base & 0x80))
    return giveback();
  uint32_t t = at.type, width = widthof(t), shift = 32 - offsetof_(t) - width;
  uint32_t c = tcode(t);
  ExprNode *word = holder(at);
  word->loc = at;
  word->loc.type = c == IRT_BF32 ? (uint32_t)IRT_UINT : c == IRT_BF16 ? (uint32_t)IRT_USHORT : (uint32_t)IRT_UCHAR;
  bool keepold = post && !(w & WM_NOVALUE);
  int wreg = scratchreg(f), vreg = wreg ? scratchreg(f) : 0, oreg = vreg && keepold ? scratchreg(f) : 0;
  if (!vreg || (keepold && !oreg)) return giveback();
  std::string ws = regname(wreg), fieldpos = "," + std::to_string(width) + "," + std::to_string(shift);
  emit("ML" + ws + ",L", word, &genrun().emptynode, f);
  if (!plain) emit(" extrwi " + std::string(regname(vreg)) + "," + ws + fieldpos, nullptr, nullptr, f);
  if (keepold) emit(" extrwi " + std::string(regname(oreg)) + "," + ws + fieldpos, nullptr, nullptr, f);
  // The operation on the field's value in its register, as on a register
  // variable.
  ExprNode *op = newnode();
  op->op = post ? (n->op == 170 ? 142 : 139) : n->op;
  op->type = optype;
  op->left = regleaf(vreg, optype);
  op->right = holder(R->loc);
  op->right->state = 0;
  RegSet g = evalassign(op, 0xA0, f, 0x20032);
  if (regfailed(g) || op->loc.indir || op->loc.base != vreg) return giveback();
  emit(" insrwi " + ws + "," + std::string(regname(vreg)) + fieldpos + ";CL" + ws + ",L", word, op->left, f);
  // What is left taken: the value, if one is wanted.
  RegSet out = free;
  n->loc = Loc{};
  n->state = 0;
  if (!(w & WM_NOVALUE)) {
    int vr = post ? oreg : vreg;
    if (!post) emit(" extrwi " + std::string(regname(vr)) + "," + ws + fieldpos, nullptr, nullptr, f);
    n->loc.type = IRT_UINT;
    n->loc.base = (uint8_t)vr;
    n->state = NS_OWNBASE;
    regdel(out, vr);
  }
  for (int r : {wreg, vreg, oreg})
    if (r) regcache(&out, nullptr, r);
  return out;
}

// An assignment, compound assignment or increment of a volatile object in
// memory whose value is used: the object is read at most once into a
// register (not at all for a plain assignment), changed there as a
// register variable is, and written once from it; the value the expression
// gives comes from the registers, not from a second read of the object.
// Fails, having written nothing, when the operands do not allow it.
RegSet evalvolvalue(ExprNode *n, uint32_t w, RegSet free, uint32_t lm, bool post) {
  ExprNode *L = n->left, *R = n->right;
  if (w & (WM_NOVALUE | WM_ADDRFORM)) return failed();
  if (!volatileplace(L)) return failed();
  auto integral = [](uint32_t c) { return (c >= IRT_CHAR && c <= IRT_UINT && c != IRT_BF16 && c != IRT_BF32) || c == IRT_PTR; };
  uint32_t lc = tcode(L->type);
  if (!integral(lc) || !integral(tcode(R->type))) return failed();
  // The operation's type must be the object's: the value is the register's.
  if (!post && tcode(n->type) != lc) return failed();
  Checkpoint cp;
  regsave(cp, nullptr);
  auto giveback = [&] {
    regrestore(cp, nullptr);
    genrun().codebuf.commit = genrun().fn.bufpos;
    return failed();
  };
  // The right side first: nothing computed after the object's load may call.
  RegSet f = evaluate(R, OC_CONST | OC_KEEP | 0xA0, free, R->type);
  if (!regfailed(f)) f = evaluate(L, lm, f, L->type);
  if (regfailed(f)) return giveback();
  const Loc &at = L->loc;
  if (!at.indir || !(at.flags & 0x80) || isbitfield(tcode(at.type)) || (at.base & 0x80) ||
      (operandclass(L) & OC_FORM) || (R->loc.base & 0x80))
    return giveback();
  uint32_t t = at.type;
  ExprNode *place = holder(at);
  place->loc = at;
  bool plain = n->op == 136;
  // Any free scratch register serves (the preferred one may be a register
  // variable's that the value is bound for).
  auto grab = [&]() {
    int r = scratchreg(f);
    if (!r && (r = regfirst(f, 4, 13)) != 0) {
      regdel(f, r);
      regcache(&f, nullptr, r);
    }
    return r;
  };
  int vreg = grab(), oreg = vreg && post ? grab() : 0;
  if (!vreg || (post && !oreg)) return giveback();
  std::string vs = regname(vreg);
  if (!plain) {
    emit("ML" + vs + ",L", place, &genrun().emptynode, f);
    // A register holds a signed narrow value extended, as a load for its
    // value makes it.
    if (tcode(t) == IRT_CHAR || tcode(t) == IRT_SHORT)
      emit(std::string(tcode(t) == IRT_CHAR ? " extsb " : " extsh ") + vs, nullptr, nullptr, f);
  }
  if (post) emit(" mr " + std::string(regname(oreg)) + "," + vs, nullptr, nullptr, f);
  ExprNode *op = newnode();
  op->op = post ? (n->op == 170 ? 142 : 139) : n->op;
  op->type = t;
  op->attr = L->loc.attr & ~SF_VOL;
  op->left = regleaf(vreg, t);
  op->right = holder(R->loc);
  op->right->state = 0;
  RegSet g = evalassign(op, 0xA0, f, 0x20032);
  if (regfailed(g) || op->loc.indir || op->loc.base != vreg) return giveback();
  emit("CL" + vs + ",L", place, op->left, f);
  RegSet out = free;
  int vr = post ? oreg : vreg;
  n->loc = Loc{};
  n->loc.type = t;
  n->loc.base = (uint8_t)vr;
  n->state = NS_OWNBASE;
  regdel(out, vr);
  for (int r : {vreg, oreg})
    if (r) regcache(&out, nullptr, r);
  return out;
}

RegSet evalassign(ExprNode *n, uint32_t w, RegSet free, uint32_t lm) {
  ExprNode *L = n->left;
  if (isassignop(n->op)) {
    RegSet r = evalvolfield(n, w, free, lm, false);
    if (!regfailed(r)) return r;
    r = evalvolvalue(n, w, free, lm, false);
    if (!regfailed(r)) return r;
  }
  if (!tcode(n->type)) {
    n->type = L->type;
    n->attr = L->attr;
  }
  if (L->op == 0 && (L->flags & 0x1000)) paramtake(L, false);
  // A plain assignment to a register variable computes into it.
  int hint = genrun().reghint;
  int target = n->op == 136 ? isregleaf(L) : 0;
  bool wasfree = target && reghas(free, target);
  if (target && !usesreg(n->right, target)) {
    regadd(free, target);
    genrun().reghint = target;
  }
  Checkpoint cp;
  regsave(cp, nullptr);
  RegSet f = evaluate(L, lm, free, L->type);
  regrestore(cp, nullptr);
  genrun().codebuf.commit = genrun().fn.bufpos;
  RegSet result = failed();
  if (!regfailed(f)) {
    const TemplateEntry *e = (operandclass(L) & OC_FORM) ? nullptr : findtemplate(n, 1);
    // A register or constant stored into a place goes preferably into the
    // register that already holds the place's value, which the cache then
    // keeps naming.
    int rr = isregleaf(n->right);
    if (!genrun().reghint && (rr || isplainconst(n->right))) {
      RegSet s = free;
      if (rr) regadd(s, rr);
      genrun().reghint = regcache(&s, L, REG_STACK);
    }
    uint32_t kept = w & (WM_NOVALUE | WM_OWN);
    if (e) result = evalbinary(n, kept, free, e);
    if (!regfailed(result)) {
      n->state |= L->state & NS_OWNREGS;
    } else {
      f = evaluate(L, lm, free, L->type);
      if (!regfailed(f)) {
        if (operandclass(L) & OC_FORM) {
          // The address first into a register, then the store through it.
          f = force(L, OC_BASED, f, L->type);
        }
        e = (operandclass(L) & OC_FORM) ? nullptr : findtemplate(n, 1);
        ExprNode *m = holder(L->loc);
        m->state = L->state;
        n->left = m;
        const TemplateEntry *use = e ? e : findtemplate(n, 0);
        result = use ? evalbinary(n, kept, f, use) : failed();
        if (regfailed(result) && use) {
          // L's address waits on the stack while the value is computed;
          // the load of the old value leaves it there for the store.
          RegSet g = pushvalue(L, lm, f);
          if (!regfailed(g)) {
            Loc shared = L->loc;
            if ((shared.base & 0x7F) == REG_STACK) shared.flags |= LF_KEEPSTACK;
            n->left = holder(shared);
            result = evalbinary(n, kept, g, use);
          }
        }
        n->left = L;
        if (!regfailed(result) && !e) {
          if (w & WM_NOVALUE) n->state |= NS_CONSUMED;
          result = movevalue(L, n, result);
        } else if (!regfailed(result)) {
          n->state |= L->state & NS_OWNREGS;
        }
      }
    }
  }
  genrun().reghint = hint;
  if (target) {
    if (!wasfree && !regfailed(result)) regdel(result, target);
    regdel(genrun().regstate.untouched, target);
  }
  return result;
}

StmtFrame beginstmt(void) {
  StmtFrame st;
  st.start = genrun().fn.bufmark;
  st.frame = genrun().fn.framecur;
  st.free = genrun().regstate.stmtbase;
  regor(st.free, genrun().regstate.marked);
  genrun().fn.sizecount = 0;
  my().outcomes.clear();
  genrun().fn.tempcur = st.frame;
  genrun().fn.templow = st.frame;
  return st;
}

void endstmt(const StmtFrame &st) {
  if (genrun().fn.templow < genrun().fn.framelow) genrun().fn.framelow = genrun().fn.templow;
  genrun().fn.framecur = st.frame;
  bufput("`", 1);
  genrun().fn.bufmark = genrun().fn.bufpos;
  if (Stmt *s = newstmt(ST_CODE, nullptr, genrun().fn.sizecount)) s->pos = st.start;
}

void exprstmt(ExprNode *tree) {
  StmtFrame st = beginstmt();
  if (!genrun().genopts.nc) cse(&tree);
  Checkpoint cp;
  regsave(cp, nullptr);
  RegSet after = evaluate(tree, WM_NOVALUE, st.free, tree->type);
  if (regfailed(after) && uncse(&tree)) {
    // A shared value holds its register for the whole statement: with few
    // scratch registers (eight register parameters leave two) the rest may
    // find none. The statement is evaluated again with the value computed
    // at each use.
    regrestore(cp, nullptr);
    genrun().codebuf.commit = genrun().fn.bufpos;
    my().outcomes.clear();
    after = evaluate(tree, WM_NOVALUE, st.free, tree->type);
  }
  if (!regsame(after, st.free)) panic("VOID");
  endstmt(st);
}


void loopbegin(ExprNode *count, unsigned label) {
  if (my().loop.open) panic("LOOP NEST");
  my().loop = EvalPart::LoopState{};
  my().loop.open = true;
  my().loop.label = label;
  my().loop.head = genrun().blocks.opentail ? genrun().blocks.current : nullptr;
  bool constant = isintconst(count);
  if (constant) my().loop.count = count->value;
  if (constant && count->value == 1) return;
  // A count of 0 or below (possible from a computed count, or a constant one
  // the parser made) skips the loop: with the count register loaded from it
  // the loop would run about 2^32 times.
  if (!constant || count->value < 1) my().loop.skip = newlabel();
  StmtFrame st = beginstmt();
  RegSet f = evaluate(count, 48, st.free, count->type);
  if (regfailed(f)) panic("LOOP");
  std::string reg = regname(count->loc.base);
  if (my().loop.skip) {
    bool unsig = unsignedtwin[count->loc.type & TW_CODE] == (count->loc.type & TW_CODE);
    put(" cmpi " + reg + ",0;" + (unsig ? " beq " : " ble ") + labtext(my().loop.skip) + ";");
    genrun().fn.sizecount += 2;
  }
  put(" mtctr ");
  putoperand(count, 0, 2);
  put(";");
  genrun().fn.sizecount++;
  put(std::string(labtext(label)) + ":;");
  regrelease(count, f, true);
  genrun().fn.frameuse |= FU_LOOP;
  endstmt(st);
}

void loopend(void) {
  if (!my().loop.open) panic("LOOP");
  my().loop.open = false;
  if (my().loop.count == 1 && !my().loop.skip) return;
  // A loop head that could not be reached left no label: its bdnz, where a
  // block kept for its line (the loop test's) holds it, would name nothing.
  if (!my().loop.head) return;
  if (genrun().blocks.opentail) genrun().blocks.loops.push_back({my().loop.head, genrun().blocks.current});
  StmtFrame st = beginstmt();
  put(std::string(" bdnz ") + labtext(my().loop.label) + ";");
  genrun().fn.sizecount++;
  if (my().loop.skip) put(std::string(labtext(my().loop.skip)) + ":;");
  endstmt(st);
}

// ---------------------------------------------------------------------------
// Increments and rotates

bool samevalue(const ExprNode *a, const ExprNode *b) {
  if (!a || !b) return a == b;
  if (a->op != b->op || a->type != b->type) return false;
  if (a->op == 0) {
    return a->reg == b->reg && a->indir == b->indir && a->value == b->value &&
           strcmp(a->name ? a->name : "", b->name ? b->name : "") == 0 && a->flags == b->flags &&
           !(a->flags & 0x80);
  }
  if (a->op == 170 || a->op == 167 || isassignop(a->op)) return false;
  if (a->op == 159 && !samevalue(a->third, b->third)) return false;
  if ((a->op & 0x80) && !samevalue(a->right, b->right)) return false;
  return samevalue(a->left, b->left);
}

static bool word(const ExprNode *n) { return tcode(n->type) == IRT_INT || tcode(n->type) == IRT_UINT; }

static const ExprNode *unconv(const ExprNode *n) {
  return n->op == 102 && word(n) ? n->left : n;
}

static const TemplateEntry rotentry = {0x48, 0x0F, 0, 0, " rlwi L,R"};

bool findrotate(ExprNode *n, uint32_t w, RegSet &free) {
  (void)w;
  ExprNode *a = n->left, *b = n->right;
  if (!word(n) || !word(a) || !word(b)) return false;
  if (a->op == 160) std::swap(a, b);
  if (a->op != 151 || b->op != 160 || tcode(b->type) != IRT_UINT) return false;
  if (!isintconst(a->right) || !isintconst(b->right) || a->right->value + b->right->value != 32) return false;
  if (!samevalue(unconv(a->left), unconv(b->left))) return false;
  ExprNode *t = newnode();
  t->op = 151;
  t->type = n->type;
  t->left = a->left;
  t->right = a->right;
  RegSet f = evalbinary(t, OC_SCRATCH, free, &rotentry);
  if (regfailed(f)) {
    free = f;
    return true;
  }
  n->loc = t->loc;
  n->state = t->state;
  free = f;
  return true;
}

static const TemplateEntry incentry = {0x48, 0x0F, 0, 0, "F1i L,R"};
static const TemplateEntry decentry = {0x48, 0x0F, 0, 0, "F2i L,R"};
static const TemplateEntry storeentry = {0x48, 0x88, 0, 0, "CRL,R"};

RegSet evalincdec(ExprNode *n, uint32_t w, RegSet free) {
  ExprNode *L = n->left, *R = n->right;
  if (RegSet r = evalvolfield(n, w, free, 0x20032, true); !regfailed(r)) return r;
  if (RegSet r = evalvolvalue(n, w, free, 0x20032, true); !regfailed(r)) return r;
  if (L->op == 0 && (L->flags & 0x1000)) paramtake(L, false);
  free = evaluate(L, 0x20032, free, L->type);
  free = evaluate(R, OC_CONST, free, R->type);
  if (regfailed(free)) return free;
  if (tcode(n->type) == IRT_FLOAT || tcode(n->type) == IRT_DOUBLE) {
    // The run-time routines take their operands in r3 and r4 (r3 to r6 for
    // a double): the variable's address registers move out of their way.
    int last = tcode(n->type) == IRT_DOUBLE ? 7 : 5;
    for (int which = 0; which < 2; which++) {
      uint8_t &r = which ? L->loc.index : L->loc.base;
      uint32_t own = which ? 0x10000 : 0x4000;
      if (r < 4 || r > last) continue;
      int to = regfirst(free, last + 1, 13);
      if (!to) return failed();
      put(std::string(" mr ") + regname(to) + "," + regname(r) + ";");
      genrun().fn.sizecount++;
      if (L->state & own) regadd(free, r);
      regdel(free, to);
      r = (uint8_t)to;
      L->state |= own;
    }
  }
  n->loc = L->loc;
  n->state = 0;
  int32_t step = R->loc.value;
  if ((w & WM_ADDRFORM) && tcode(L->loc.type) <= 8 && operandclass(L) == OC_BASED) {
    // The new value is stored; the node addresses the old one from it.
    Checkpoint cp;
    regsave(cp, nullptr);
    RegSet f = force(n, 0xA0, free, IRT_UINT);
    if (!regfailed(f)) {
      ExprNode *t = newnode();
      t->op = n->op;
      t->type = IRT_UINT;
      t->left = n;
      t->right = R;
      f = applytemplate(t, n->op == 170 ? &incentry : &decentry, f);
      if (!regfailed(f)) {
        t->left = n;
        t->right = L;
        f = runtemplate(t, &storeentry, f);
      }
    }
    if (!regfailed(f)) {
      n->loc.value += n->op == 170 ? -step : step;
      regrelease(L, f, true);
      return force(L, WM_NOVALUE, f, 0);
    }
    regrestore(cp, nullptr);
    genrun().codebuf.commit = genrun().fn.bufpos;
  }
  uint32_t c = tcode(n->loc.type);
  uint32_t t = c == IRT_BF32 ? (uint32_t)IRT_UINT : c == IRT_BF16 ? (uint32_t)IRT_USHORT : c == IRT_BF8 ? (uint32_t)IRT_UCHAR : c;
  bool lpushed = false;
  RegSet f = force(n, 0xA0, free, t);
  if (regfailed(f)) {
    f = pushvalue(L, 0x20032, free);
    lpushed = !regfailed(f);
    f = force(n, 0xA0, f, t);
    if (regfailed(f)) return f;
  }
  ExprNode *a = newnode();
  a->op = n->op == 170 ? 142 : 139;
  a->type = L->loc.type;
  a->attr = L->loc.attr;
  a->left = holder(L->loc);
  a->right = R;
  Checkpoint cp;
  regsave(cp, nullptr);
  RegSet r = evalassign(a, WM_NOVALUE, f, 0x20032);
  if (regfailed(r)) {
    regrestore(cp, nullptr);
    genrun().codebuf.commit = genrun().fn.bufpos;
    RegSet g = pushvalue(n, OC_BASED, f);
    if (regfailed(g) && !lpushed) g = pushvalue(L, 0x20032, f);
    if (regfailed(g)) return g;
    r = evalassign(a, WM_NOVALUE, g, 0x20032);
    if (regfailed(r)) {
      regrestore(cp, nullptr);
      genrun().codebuf.commit = genrun().fn.bufpos;
      return r;
    }
  }
  n->state &= ~NS_SETSCC;
  if (!lpushed) L->loc.base &= 0x7F;
  regrelease(L, r, true);
  return r;
}
