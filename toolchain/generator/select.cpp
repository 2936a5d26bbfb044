// Operand classes and the search for the first template entry that fits a
// node.
#include <cstring>

#include "gen.h"

const uint8_t typerank[16] = {0, 1, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 2, 14, 15};
const uint8_t unsignedtwin[16] = {0, 2, 2, 5, 4, 5, 8, 7, 8, 9, 10, 8, 0, 13, 14, 0};
const uint8_t fieldbase[16] = {0, 1, 2, 3, 5, 5, 6, 8, 8, 9, 10, 8, 0, 2, 14, 0};
const uint32_t consttable[16] = {32, 64, 128, 256, 512, 1024, 2048, 4096, 9, 10, 11, 12, 13, 14, 15, 16};

static const uint32_t classmasks[16] = {8, 256, 8, 0x20000, 48, 56, 192, 48, 2, 50, 58, 1064, 0, 0, 0, 0};

const OperatorRow operators[29] = {
    {226, 2, TL_MUL}, {133, 0, TL_DIV},   {153, 0, TL_REM},   {222, 3, TL_ADD},   {216, 3, TL_SUB},
    {151, 3, TL_SHL}, {160, 1, TL_SHR},   {193, 3, TL_AND},   {163, 3, TL_XOR},   {156, 3, TL_OR},
    {67, 3, TL_COMPL}, {108, 3, TL_NEG},  {174, 0, TL_CMP},   {136, 2, TL_ASSIGN}, {145, 2, TL_MUL},
    {135, 0, TL_DIV}, {140, 0, TL_REM},   {142, 3, TL_ADD},   {139, 3, TL_SUB},   {114, 2, TL_NEG},
    {115, 2, TL_COMPL}, {137, 3, TL_SHL}, {138, 1, TL_SHR},   {134, 3, TL_AND},   {146, 3, TL_XOR},
    {141, 3, TL_OR},  {170, 3, TL_ADD},   {167, 3, TL_SUB},   {164, 0, TL_BLOCK},
};

bool vlecode(void) { return genrun().fn.flags & SF_VLE; }

uint32_t classmask(int descriptor) { return classmasks[(descriptor >> 4) & 15]; }

// The class of a value in a register.
static uint32_t regclass(int r) {
  const RegState &rs = genrun().regstate;
  if (r == 1 || r == 2 || r == 3 || r == 12 || r == 13 || r == 14 || r == 73) return OC_SCRATCH;
  if (r >= 4 && r <= 11) return r <= rs.highgen && reghas(rs.untouched, r) ? OC_KEEP : OC_SCRATCH;
  if ((r >= 15 && r <= 32) || (r >= 76 && r <= 92)) return reghas(rs.regvars, r) ? OC_KEEP : OC_SCRATCH;
  if (r >= 65 && r <= 71)
    return r - 60 <= rs.highgen && reghas(rs.untouched, r) ? OC_KEEP : OC_SCRATCH;
  if (r == 72) return rs.highgen >= 11 && reghas(rs.untouched, 11) ? OC_KEEP : OC_SCRATCH;
  return OC_ADDR;
}

// The class of a place described by its fields; state is -1 for a
// prediction, which has no state to ask.
static uint32_t placeclass(int r, int indir, uint32_t flags, uint32_t attr, const char *name, int32_t disp,
                           int index, int64_t state) {
  bool named = name && *name;
  if (r == REG_PUSHED) return OC_PUSH;
  if (indir >= 2) return OC_MULTI;
  if (indir == 1) {
    if (flags & 0x20) return OC_SPACE20;
    if ((flags & 0x210) == 0x10) return OC_SPR;
    if (r || (flags & 0x202)) return OC_BASED;
    return OC_MULTI;
  }
  if (!r) return named ? (attr & SF_SMALL ? OC_FORM : OC_ADDR) : OC_CONST;
  if (disp || named || index || r == REG_FRAME || (flags & 0x800)) return OC_FORM;
  if (state >= 0 && (state & NS_KEEP)) return OC_KEEP;
  return regclass(r);
}

uint32_t operandclass(const ExprNode *node) {
  const Loc &l = node->loc;
  return placeclass(l.base & 0x7F, l.indir, l.flags, l.attr, l.name, l.value, l.index, node->state);
}

bool volatileplace(const ExprNode *n) {
  if (n->op == 0) return n->flags & 0x80;
  return n->op == 107 && ((n->attr | n->left->attr) & SF_VOL);
}

uint32_t predictclass(const ExprNode *node) {
  while (node->op == 182 && node->right) node = node->right;
  if (node->op == 107) return OC_BASED;
  if (node->op == 118) return OC_KEEP;
  if (isassignop(node->op)) {
    // The value of an assignment to a volatile place comes in a register
    // (the place is not read again for it), or from the place when no
    // register is left: no class to count on.
    if (volatileplace(node->left)) return 0;
    if (!isbitfield(node->left->type & TW_CODE) || isbitfield(node->type & TW_CODE)) return predictclass(node->left);
    return 0;
  }
  if (node->op != 0) return 0;
  int r = node->reg & 0x7F;
  // A parameter slot may still be in its register.
  if (r == REG_FRAME && node->indir == 1 && (node->flags & 0x1000))
    return node->value >= 0 && node->value < genrun().regstate.paramend ? OC_SCRATCH : OC_BASED;
  if (r == REG_FRAME && node->indir == 0) return OC_FORM;
  return placeclass(r, node->indir, node->flags, node->attr, node->name, node->value, node->index, -1);
}

namespace {
// Selection's state (lasttype, searchingsub) lies within the run: it is read
// for every row tried.
inline GenRun &my() { return genrun(); }
}  // namespace

static int popcount(uint32_t v) { return __builtin_popcount(v); }

int matchoperand(const ExprNode *n, int d, uint32_t c, uint32_t t, int op) {
  if (d < 15 || (d >= 0x20 && d <= 0x2F)) {
    if (!isintconst(n)) return 0;
    uint32_t v = (uint32_t)n->value;
    int32_t s = n->value;
    if (d <= 8) return v == (uint32_t)d;
    switch (d) {
      case 9: return vlecode() && isbytefield(v);
      case 10: return v <= 0xFFFF;
      case 11: {
        uint32_t width = my().lasttype <= 2 ? 0xFFu : my().lasttype <= 5 ? 0xFFFFu : 0xFFFFFFFFu;
        return popcount(~v & width) == 1;
      }
      case 12: return popcount(v) == 1;
      case 13: return s >= (my().searchingsub ? -32767 : -32768) && s <= 32767;
      case 14: return (v & 0xFFFF) == 0;
    }
    return v == consttable[d & 15];
  }
  if (d == 15) {
    if (n->op != 0 || n->reg || n->indir || (n->name && *n->name)) return 0;
    if ((my().lasttype == 9 || my().lasttype == 10) && n->type != my().lasttype) return 0;
    if ((n->type == 9 || n->type == 10) && n->type != my().lasttype) return 0;
    return 1;
  }
  my().lasttype = t;
  uint32_t code = (uint32_t)d & 15;
  if (!isintconst(n)) {
    int w = typerank[code], h = typerank[t & 15];
    if (w < h) return 0;
    if (c && h < w) return 0;
    // A compare reads both operands as 32-bit values of its class: a signed
    // char or short in an unsigned narrow entry would come in zero-extended
    // (a short -1 against an unsigned int compares as 0xFFFF).
    if (op == 174 && (code == IRT_UCHAR || code == IRT_USHORT) && ((t & 15) == IRT_CHAR || (t & 15) == IRT_SHORT))
      return 0;

    // Unknown classes let a char operation run on unsigned char, which gives
    // the same low byte, except where the high bits come down into it: the
    // divisions and shifts right in place on a signed char.
    if (!c && w == typerank[IRT_CHAR] && op != 174 && op != 136 && op != 133 && op != 153 && op != 135 &&
        op != 140 && op != 138)
      return 0;
  } else if (code < t) {
    return 0;
  }
  return !c || (c & classmask(d));
}

const TemplateEntry *findtemplate(const ExprNode *node, int a) {
  const OperatorRow *row = nullptr;
  for (const OperatorRow &r : operators)
    if (r.op == node->op) row = &r;
  // A damaged tree may hold any operator: it fits nothing.
  if (!row) return nullptr;
  const ExprNode *L = node->left, *R = node->right ? node->right : &genrun().emptynode;
  int op = node->op;
  uint32_t lt = L->type & TW_CODE, rt = R->type & TW_CODE;
  uint32_t nt = op == 174 && isbitfield(lt) ? lt : node->type & TW_CODE;
  if (a == 0 && op != 174 && op != 136 && nt != 0) {
    // A field narrower than 32 bits is promoted to int: an assignment the
    // parser typed int (a division by a signed divisor) divides signed.
    lt = isbitfield(lt) && nt == IRT_INT && isassignop(op) ? (uint32_t)IRT_INT : fieldbase[lt];
  } else if (a == 0 && nt == 0 && !isassignop(op) && op != 174 && op != 136 && op != 193) {
    // A value tested for its condition alone (its type set aside) still
    // reads a field as the field's unit type: an entry for the field's own
    // code would move it into a register of the field's type, and moving a
    // field means extracting it with this very operator again. An and has
    // test entries that mask the field in its unit: those still apply.
    lt = fieldbase[lt];
  }
  if (row->cls & 2) {
    lt = unsignedtwin[lt];
    nt = unsignedtwin[nt];
  }
  if (row->cls & 1) rt = unsignedtwin[rt];
  uint32_t lc = 0;
  if (a) lc = operandclass(L);
  else if (op == 174 || op == 136 || op == 164 || (op == 193 && nt == 0)) lc = predictclass(L);
  uint32_t rc = predictclass(R);
  const TemplateList &list = templatelists[row->list];
  my().searchingsub = row->list == TL_SUB;
  for (;;) {
    uint32_t nc = 0;
    if (op == 164 || ((lc & OC_BASED) && (isassignop(op) || op == 174))) nc = lc;
    for (size_t i = 0; i < list.count; i++) {
      const TemplateEntry *e = &list.rows[i];
      if ((e->flags & TE_TESTONLY) && nt != 0) continue;
      // A wider entry serves a left operand of unknown class, but a compare
      // must keep the signedness of its class (cmpli for an int compare
      // tests the wrong order) and an integer one no floating entry.
      if (op == 174 && !lc && nt && nt <= 8) {
        uint32_t ec = (uint32_t)e->left & 15;
        if (ec > 8 || (unsignedtwin[ec] == ec) != (unsignedtwin[nt] == nt)) continue;
      }
      if ((e->flags & TE_NOVLE) && vlecode()) continue;
      if (!matchoperand(L, e->left, lc, lt, op) || !matchoperand(R, e->right, rc, rt, op) ||
          !matchoperand(node, e->left, nc, nt, op))
        continue;
      if ((e->flags & TE_EXTRA) && (e->b3 & TE_SKIP)) {
        i += e->b3 & 0x3F;
        continue;
      }
      my().searchingsub = false;
      return e;
    }
    if (rc) rc = 0;
    else if (a == 0 && lc) lc = 0;
    else break;
  }
  my().searchingsub = false;
  return nullptr;
}
