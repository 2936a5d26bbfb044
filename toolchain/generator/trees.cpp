// Expression trees: reading them from the intermediate file with the local
// rewrites, the narrow-load pass, and the tree helpers of code selection.
#include <cstring>
#include <deque>
#include <string>

#include "gen.h"
#include "nesting.h"


// This module's part of the run's state: the nodes of the function's trees
// and the name texts they point at, and the depth of the tree being read.
struct TreesPart {
  std::deque<ExprNode> nodes;
  std::deque<std::string> nametexts;
  int treenest = 0;
  uint32_t lastpointee = 0;   // the pointee's flags of the tree read last
};
TreesPart *make_part(TreesPart *) { return new TreesPart(); }
void drop_part(TreesPart *p) { delete p; }

namespace {
inline TreesPart &my() { return *genrun().treespart; }
}  // namespace

ExprNode *newnode(void) {
  my().nodes.emplace_back();
  ExprNode *n = &my().nodes.back();
  n->right = &genrun().emptynode;
  return n;
}

void freenodes(void) {
  my().nodes.clear();
  my().nametexts.clear();
}

ExprNode *clearnode(ExprNode *n) {
  n->op = 0;
  n->state = 0;
  n->loc = Loc{};
  n->type = n->attr = n->size = 0;
  n->left = n->third = nullptr;
  n->right = &genrun().emptynode;
  n->value = 0;
  n->name = "";
  n->reg = n->index = n->indir = 0;
  n->flags = 0;
  return n;
}

ExprNode *addrof(ExprNode *n) {
  if (n->op == 0) {
    if (!n->indir) panic("ADDROF1");
    n->indir--;
    n->type = IRT_UINT;
    n->attr = n->flags;
    n->flags = 0;
    return n;
  }
  if (n->op == 107) return n->left;
  panic("ADDROF2");
}

ExprNode *resultslot(ExprNode *call, uint32_t size) {
  ExprNode *slot = newnode();
  slot->type = IRT_UINT;
  slot->reg = 95;
  slot->attr = 1;
  slot->value = frametemp((int32_t)size);
  call->third = slot;
  return slot;
}

static bool iscall(const ExprNode *n) { return n->op == 169 || n->op == 105; }

ExprNode *callresult(ExprNode *a) {
  ExprNode *r = a->right;
  if (r && iscall(r) && r->type == a->type && (a->left->op == 0 || a->left->op == 107)) {
    r->third = addrof(a->left);
    return r;
  }
  return a;
}

// ---------------------------------------------------------------------------
// Reading

static const uint8_t convclass[16] = {0, 1, 2, 3, 4, 5, 8, 7, 8, 9, 10, 8, 0, 13, 14, 0};
static const uint8_t regclass_[16] = {0, 1, 2, 3, 5, 5, 6, 8, 8, 9, 10, 8, 0, 2, 14, 0};
static const uint8_t promorank[16] = {0, 2, 2, 5, 4, 5, 8, 7, 8, 9, 10, 8, 0, 13, 14, 0};

static uint32_t code(const ExprNode *n) { return n->type & TW_CODE; }

// The assignment form of an operation, or 0.
static int assignform(int op) {
  switch (op) {
    case 133: return 135;
    case 151: return 137;
    case 153: return 140;
    case 156: return 141;
    case 160: return 138;
    case 163: return 146;
    case 193: return 134;
    case 216: return 139;
    case 222: return 142;
    case 226: return 145;
  }
  return 0;
}

static bool isregvar(const ExprNode *n) { return isregleaf(n) && n->reg >= 15; }

// True when an operation of a's type yields fewer bytes than b holds: a cast
// cut it ((unsigned char)(r - 1) into an int r), so that r op= y, which
// keeps r's width, is not the same.
static bool narrower(const ExprNode *a, const ExprNode *b) {
  static const uint8_t width[16] = {0, 1, 1, 2, 2, 2, 4, 4, 4, 4, 8, 4, 0, 1, 0, 0};
  return width[code(a)] < width[code(b)];
}

// r = expression using r: the assignment forms and comma splits.
static ExprNode *regassign(ExprNode *a) {
  ExprNode *r = a->left;
  ExprNode *top = a;
  ExprNode *cur = a;
  for (;;) {
    ExprNode *e = cur->right;
    if (e && narrower(e, r)) return top;
    int form = e ? assignform(e->op) : 0;
    if (!form || !usesreg(e, r->reg) || usesreg(e->right, r->reg)) {
      if (e && (e->op == 67 || e->op == 108) && isregleaf(e->left) && e->left->reg == r->reg) {
        cur->op = e->op == 67 ? 115 : 114;
        cur->right = &genrun().emptynode;
      }
      return top;
    }
    if (isregleaf(e->left) && e->left->reg == r->reg) {
      if ((e->op == 133 || e->op == 160) && regclass_[code(r)] != regclass_[code(e)]) return top;
      cur->op = (uint16_t)form;
      cur->right = e->right;
      return top;
    }
    if (regclass_[code(e->left)] != regclass_[code(r)]) return top;
    // r = A op B  ->  (r = A, r op= B), and A is looked at in turn.
    ExprNode *first = newnode();
    *first = *cur;
    first->right = e->left;
    ExprNode *second = newnode();
    *second = *cur;
    second->op = (uint16_t)form;
    second->right = e->right;
    ExprNode *comma = cur;
    comma->op = 168;
    comma->left = first;
    comma->right = second;
    cur = first;
  }
}

static ExprNode *rewrite(ExprNode *n) {
  switch (n->op) {
    case 102: {
      ExprNode *o = n->left;
      bool intconst = isintconst(o) && (code(n) <= 8 || code(n) == IRT_PTR);
      // An assignment's type is its object's, which its operation (a
      // signed division, the extension kept in a char's register) follows:
      // a cast of its value leaves it as it is.
      bool same = convclass[code(o)] == convclass[code(n)] && o->attr == n->attr && o->op != 133 && o->op != 153 &&
                  o->op != 160 && !isassignop(o->op) && o->op != 170 && o->op != 167 &&
                  !(isregleaf(o) && code(o) < IRT_INT);
      if (intconst || same) {
        o->type = n->type;
        return o;
      }
      break;
    }
    case 136:
      // A structure copy reads its left and right as addresses: *p = p[1]
      // comes here as p = p + size, which is no arithmetic on p.
      if (code(n) != IRT_STRUCT && isregvar(n->left) && usesreg(n->right, n->left->reg)) return regassign(n);
      break;
    case 151:
    case 226:
      if (isintconst(n->left) && isintconst(n->right)) {
        uint32_t a = (uint32_t)n->left->value, b = (uint32_t)n->right->value;
        n->left->value = (int32_t)(n->op == 151 ? a << (b & 31) : a * b);
        n->left->type = n->type;
        return n->left;
      }
      break;
    case 156:
    case 163:
    case 193: {
      ExprNode *l = n->left, *r = n->right;
      if ((l->op == 0 || l->op == 107) && !isintconst(r) &&
          (r->op != 0 || promorank[code(r)] < promorank[code(l)])) {
        n->left = r;
        n->right = l;
      }
      break;
    }
    case 222: {
      ExprNode *l = n->left, *r = n->right;
      bool laddr = l->op == 0 && !l->indir && !l->reg && l->name && *l->name;
      bool raddr = r->op == 0 && !r->indir && !r->reg && r->name && *r->name;
      if (isintconst(l) && (isplainconst(r) || raddr)) {
        r->value += l->value;
        r->type = n->type;
        return r;
      }
      if (isintconst(r) && laddr) {
        l->value += r->value;
        l->type = n->type;
        return l;
      }
      if ((l->op == 0 || l->op == 107) &&
          ((r->op != 0 && r->op != 226) || (isplainconst(l) && !isplainconst(r)))) {
        n->left = r;
        n->right = l;
      }
      // (a + c1) + c2: the constants meet in the outer addition.
      ExprNode *in = n->left;
      if (in->op == 222 && promorank[code(in)] == promorank[code(n)] && isintconst(n->right) &&
          isintconst(in->right)) {
        n->right->value += in->right->value;
        n->left = in->left;
      }
      // (&a + x) + c: the constant goes into the address, as a[x][c] would
      // give it; an unrolled loop with its index bound writes this shape.
      if (in->op == 222 && isintconst(n->right) && promorank[code(in)] == promorank[code(n)]) {
        for (ExprNode *a : {in->left, in->right})
          if (a->op == 0 && !a->indir && !a->reg && a->name && *a->name) {
            a->value += n->right->value;
            in->type = n->type;
            return in;
          }
      }
      break;
    }
  }
  return n;
}

static void classify(ExprNode *n, int cls, uint32_t spaceflg, uint32_t pointee) {
  bool local = islocalname(n->name) || !*n->name;
  switch (cls) {
    case 0:
      if (*n->name && !local) {
        uint32_t &a = n->indir ? spaceflg : pointee;
        if ((a & SF_CONST) && !(a & SF_EXT) && !(genrun().genopts.cm & 2)) {
          a |= SF_SMALL;
          a &= ~(uint32_t)SF_FAR;
        }
        if (a & SF_SMALL) {
          if (a & SF_CONST) {
            if (genrun().genopts.cm & 1) n->reg = 3;
          } else {
            n->reg = 14;
          }
        }
      } else if (*n->name) {
        (n->indir ? spaceflg : pointee) &= ~(uint32_t)SF_SMALL;
      }
      break;
    case 1:
    case 2:
      n->reg = code(n) == IRT_DOUBLE ? (genrun().hdrflags & IRF_FLOATREGS ? 36 : 65) : 4;
      if (cls == 1) genrun().framestate.restype = code(n);
      break;
    case 3:
      // An argument: it may still be in its register; past the register
      // ones it lives in the caller's argument area.
      n->reg = REG_FRAME;
      if (regany(genrun().regstate.params) && n->value < genrun().regstate.paramend) {
        n->flags |= 0x1000;
      } else {
        genrun().fn.frameuse |= FU_PARAMAREA;
        if (genrun().fn.hidden) n->value += 4;
      }
      break;
    case 4:
      n->reg = REG_FRAME;
      genrun().fn.frameuse |= FU_TEMP;
      break;
    default:
      if (cls >= 5 && cls <= 22) n->reg = (uint8_t)(37 - cls);
      else if (cls >= 23 && cls <= 40) n->reg = (uint8_t)(87 - cls);
      if (code(n) == IRT_DOUBLE && n->reg <= 32) n->reg += 61;
  }
  n->attr = n->indir ? spaceflg : pointee;
  if (code(n) == IRT_STRUCT) n->flags |= spaceflg;
  else if (n->indir) n->flags |= spacefilter(spaceflg);
  else n->flags &= 0x1000;
}

ExprNode *gettree(int narrow) {
  // A tree deeper than the intermediate file allows would overflow the stack
  // in the walks that follow; the parser never writes one.
  NestLevel level(my().treenest);
  if (level.over(IR_MAXDEPTH)) {
    error("expression nested too deeply", nullptr);
    stoprun();
  }
  int op = getbyte();
  uint32_t space = 0, pointee = 0, size = 0;
  uint32_t type = gettype(&space, &pointee, &size);
  uint32_t sflags = spaceflags(space), pflags = spaceflags(pointee), voltarget = 0;
  ExprNode *n;
  if (op == 0) {
    std::string name;
    getname(&name);
    my().nametexts.push_back(name);
    n = newnode();
    n->name = my().nametexts.back().c_str();
  } else {
    n = newnode();
  }
  n->op = (uint16_t)op;
  n->type = type;
  n->size = size;
  if (op == 100) return gettree(narrow);
  if (op == 0) {
    n->value = (int32_t)getlong(nullptr);
    int cls = getbyte();
    int memory = getbyte();
    n->indir = (uint8_t)(memory & ~IRM_ESCAPED);
    n->escaped = (memory & IRM_ESCAPED) != 0;
    classify(n, cls, sflags, pflags);
    // A function whose address is taken is named for the call records.
    if (code(n) == IRT_PTR && (pflags & SF_CODE) && cls == 0 && !n->indir && *n->name &&
        strcmp(n->name, "<@_asm") != 0)
      emit(" .dcall \":%p\";", n->name);
    if (cls == 1 && genrun().fn.hidden) {
      ExprNode *slot = newnode();
      slot->type = IRT_UINT;
      slot->reg = REG_FRAME;
      slot->indir = 1;
      slot->value = genrun().regstate.paramend;
      genrun().fn.frameuse |= FU_PARAMAREA;
      ExprNode *ind = newnode();
      ind->op = 107;
      ind->type = n->type;
      ind->left = slot;
      n = ind;
    }
  } else {
    n->attr = sflags;
    n->left = gettree(op == 136);
    // A pointer read from memory keeps only its own place's flags: that its
    // target is volatile must go with the dereference, or the target's
    // reads count as plain ones and may be merged.
    if (op == 107 && n->left->op == 0 && n->left->indir) voltarget = my().lastpointee & SF_VOL;
    if (op == 159) n->third = gettree(0);
    if (op == 113 || op == 180) {
      int len = getbyte();
      std::string t;
      for (int i = 0; i < len; i++) t += (char)getbyte();
      my().nametexts.push_back(t);
      n->left->name = my().nametexts.back().c_str();
    }
    n->right = (op & 0x80) ? gettree(0) : &genrun().emptynode;
    if (!iropname((uint8_t)op) && op != 114 && op != 115) panic("STROP");
    n = rewrite(n);
  }
  (void)narrow;
  if (code(n) == IRT_PTR) {
    n->attr = spacefilter(n->op == 0 && n->indir ? n->attr : pflags);
    n->type = IRT_UINT;
    // An assignment to a pointer register split into parts: each part is a
    // copy of it and takes the same type (a shift right in place on a
    // pointer type has no form).
    for (ExprNode *c = n; c->op == 168; c = c->left) {
      ExprNode *parts[3] = {c, c->right, c->left};
      for (ExprNode *x : parts)
        if (code(x) == IRT_PTR) {
          x->type = n->type;
          x->attr = n->attr;
        }
    }
  }
  if (code(n) == IRT_STRUCT) {
    switch (n->op) {
      case 0:
      case 107: n = addrof(n); break;
      case 105:
      case 169: {
        ExprNode *slot = resultslot(n, size);
        n->type = slot->type;
        n->attr = slot->attr;
        break;
      }
      case 136: {
        n->type = n->left->type;
        n->attr = n->left->attr;
        ExprNode *r = n->right;
        while (r->op == 168) r = r->right;
        // The callee builds its result in place only in a local of this
        // function whose address is never taken: an object reached by name
        // or pointer may overlap what the callee reads, so the result is
        // first a value in the call's own slot and then copied.
        const ExprNode *to = n->left;
        bool local = to->op == 0 && to->reg == REG_FRAME && !*to->name && !to->escaped;
        if (iscall(r) && r->third && r->third->reg == 95 && local) {
          r->third = n->left;
          n = r;
        } else {
          n->op = 164;
        }
        break;
      }
      case 159:
        n->attr = n->third->attr & n->right->attr;
        n->type = IRT_UINT;
        break;
      case 168:
        n->type = n->right->type;
        n->attr = n->right->attr;
        break;
      default: panic("STROP");
    }
    n->size = size;
  }
  if (n->op == 169 && (sflags & SF_VOL)) n->attr |= 0x2000;
  if (iscall(n) && (sflags & SF_CONST)) n->attr |= 0x4000;
  if (voltarget && n->op == 107) n->attr |= SF_VOL;
  my().lastpointee = pflags;
  return n;
}

void narrowloads(ExprNode *n, uint32_t wanted) {
  if (!n || n == &genrun().emptynode) return;
  uint32_t c = code(n);
  // Only a load may read a signed byte as unsigned (the byte is the same);
  // a register variable already holds its value extended to 32 bits.
  if ((n->op == 0 || n->op == 102 || n->op == 107) && c == wanted && wanted &&
      !(n->op == 0 && n->reg == REG_FRAME && (n->flags & 0x1000)) && !isregleaf(n)) {
    uint32_t u = c <= 2 ? (uint32_t)IRT_UCHAR : c <= 5 ? (uint32_t)IRT_USHORT : c;
    n->type = (n->type & ~(uint32_t)TW_CODE) | u;
  }
  switch (n->op) {
    case 0: return;
    case 102: narrowloads(n->left, c == IRT_CHAR || c == IRT_UCHAR ? 1 : 0); return;
    case 151: narrowloads(n->left, wanted); narrowloads(n->right, 0); return;
    case 156: case 163: case 193: case 216: case 222: case 226:
      narrowloads(n->left, wanted);
      narrowloads(n->right, wanted);
      return;
    case 159:
      narrowloads(n->left, 0);
      narrowloads(n->third, wanted);
      narrowloads(n->right, wanted);
      return;
    case 168:
      narrowloads(n->left, 0);
      narrowloads(n->right, wanted);
      return;
  }
  if (isassignop(n->op)) {
    narrowloads(n->left, 0);
    uint32_t lc = code(n->left);
    narrowloads(n->right, lc == IRT_CHAR || lc == IRT_UCHAR ? 1 : 0);
    return;
  }
  narrowloads(n->left, 0);
  narrowloads(n->right, 0);
  narrowloads(n->third, 0);
}
