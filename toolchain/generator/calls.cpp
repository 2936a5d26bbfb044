// Calls: the arguments into their parameter registers or onto the stack,
// the call instruction with its companion lines for the optimizer and the
// debugger, and the location of the result.
//
// The callee lays its arguments out as a prefix: arguments get parameter
// registers in order until the first one that cannot have one (a
// structure, a double without two adjacent registers, a ninth word); that
// one and every later one live in the caller's argument area, which starts
// at the stack pointer of the call. A structure result's address lies
// below the arguments, at 0(r1).
#include <string>
#include <vector>

#include "gen.h"

namespace {

RegSet failed(void) {
  RegSet s;
  regclear(s);
  return s;
}

void put(const std::string &s) { bufput(s.data(), s.size()); }

// Number and label texts come in static buffers: each is copied at once,
// so that several may stand in one expression.
std::string dec(int32_t v) { return numtext(v, 10); }
std::string lab(unsigned label) { return labtext(label); }

uint32_t tcode(uint32_t type) { return type & TW_CODE; }
bool ispair(int r) { return r >= REG_PAIR && r <= REG_PAIRLAST; }
bool isfloatreg(int r) { return r >= 33 && r <= 64; }
bool floatregs(void) { return genrun().hdrflags & IRF_FLOATREGS; }

// Header flag: char and short arguments keep their own size.
constexpr int IRF_NARROWARGS = 0x02;

// The type an argument travels as.
uint32_t argtype(const ExprNode *a) {
  uint32_t c = tcode(a->type);
  if (c == IRT_FLOAT && !(genrun().hdrflags & IRF_SINGLE)) return IRT_DOUBLE;
  if (c == IRT_PTR || c == IRT_OTHER) return IRT_UINT;
  if (genrun().hdrflags & IRF_NARROWARGS) return c;
  if (c <= IRT_USHORT || c == IRT_BF8 || c == IRT_BF32) return IRT_INT;
  return c;
}

int32_t slotbytes(uint32_t type) {
  if (type == IRT_DOUBLE) return 8;
  if (genrun().hdrflags & IRF_NARROWARGS) {
    if (type == IRT_CHAR || type == IRT_UCHAR || type == IRT_BF8) return 1;
    if (type == IRT_SHORT || type == IRT_USHORT || type == IRT_BF16) return 2;
  }
  return 4;
}

// The classes a value in its parameter register is wanted in.
uint32_t regmaskfor(int reg) { return isfloatreg(reg) ? 0xC0 : OC_KEEP | OC_SCRATCH; }

void rollback(const Checkpoint &cp) {
  regrestore(cp, nullptr);
  genrun().codebuf.commit = genrun().fn.bufpos;
}

struct Arg {
  ExprNode *node;
  uint32_t type;
  int reg;          // parameter register, 0 on the stack
  int32_t offset;   // stack slot, from the area's start
  int32_t bytes;    // a structure's size rounded up to 4, else 0
};

// Moves a value between registers of one kind; a pair moves half by half,
// never overwriting a half before it is read.
void moveregs(int to, int from) {
  if (ispair(to)) {
    int t1 = to - 61, t2 = to - 60, f1 = from - 61, f2 = from - 60;
    std::string a = std::string(" mr ") + regname(t1) + "," + regname(f1) + ";";
    std::string b = std::string(" mr ") + regname(t2) + "," + regname(f2) + ";";
    put(t1 == f2 ? b + a : a + b);
    genrun().fn.sizecount += 2;
    return;
  }
  put(std::string(isfloatreg(to) ? " fmr " : " mr ") + regname(to) + "," + regname(from) + ";");
  genrun().fn.sizecount++;
}

// An argument evaluated into its parameter register.
RegSet intoreg(ExprNode *a, int reg, uint32_t type, RegSet free) {
  int hint = genrun().reghint;
  genrun().reghint = reg;
  RegSet f = evaluate(a, regmaskfor(reg), free, type);
  genrun().reghint = hint;
  if (regfailed(f)) return f;
  int from = a->loc.base;
  if (a->loc.indir || a->loc.index || !from || from >= REG_PUSHED || ispair(from) != ispair(reg) ||
      isfloatreg(from) != isfloatreg(reg))
    return failed();
  if (from != reg) {
    // The target may overlap the pair the value is in (r3:r4 to r4:r5).
    if (a->state & NS_OWNBASE) regrelease(a, f, true);
    if (!reghas(f, reg)) return failed();
    moveregs(reg, from);
  }
  regdel(f, reg);
  regdel(genrun().regstate.untouched, reg);
  return f;
}

// Pushes the general registers of a set, r10 down to r3; answers them in
// push order.
std::vector<int> pushregs(const RegSet &regs) {
  std::vector<int> pushed;
  for (int r = 11; r >= 4; r--) {
    if (!reghas(regs, r)) continue;
    put(std::string(" stwu ") + regname(r) + ",-4(r1);");
    genrun().fn.pushdepth += 4;
    genrun().fn.sizecount++;
    pushed.push_back(r);
  }
  return pushed;
}

// Takes pushed registers back from the stack.
void reloadregs(const std::vector<int> &pushed) {
  if (pushed.empty()) return;
  int32_t bytes = (int32_t)pushed.size() * 4;
  for (size_t i = 0; i < pushed.size(); i++) {
    int32_t at = bytes - 4 - 4 * (int32_t)i;
    put(std::string(" lwz ") + regname(pushed[i]) + "," + dec(at) + "(r1);");
    genrun().fn.sizecount++;
  }
  put(stackadj(bytes) + ";");
}

bool generalonly(const RegSet &regs) {
  for (int r = 33; r <= 64; r++)
    if (reghas(regs, r)) return false;
  return true;
}

// A register argument whose evaluation needs the registers that later
// arguments already hold: those wait on the stack meanwhile.
RegSet placereg(ExprNode *a, int reg, uint32_t type, RegSet free, const RegSet &held) {
  // A call inside the argument cannot be made while they are held: it
  // waits for them to be pushed rather than failing first.
  if (!regany(held) || !callsfunction(a)) {
    Checkpoint cp;
    regsave(cp, nullptr);
    RegSet f = intoreg(a, reg, type, free);
    if (!regfailed(f)) return f;
    rollback(cp);
  }
  if (!regany(held) || !generalonly(held)) panic("ARG");
  std::vector<int> pushed = pushregs(held);
  RegSet all = free;
  regor(all, held);
  RegSet f = intoreg(a, reg, type, all);
  if (regfailed(f)) panic("ARG");
  for (int r : pushed)
    if (!reghas(f, r)) panic("ARG");
  reloadregs(pushed);
  regandnot(f, held);
  return f;
}

// A structure copied from the address the argument gives into its slot,
// `at` bytes above the stack pointer.
RegSet placestruct(ExprNode *a, int32_t at, int32_t bytes, RegSet free) {
  int32_t words = bytes / 4;
  bool loop = words > 3 && genrun().fn.loopdepth == 0;
  // The loop walks the address register: it must be one of our own.
  RegSet f = evaluate(a, loop ? OC_SCRATCH : OC_KEEP | OC_SCRATCH, free, IRT_UINT);
  if (regfailed(f)) panic("ARG");
  std::string r = regname(a->loc.base);
  if (!loop) {
    for (int32_t k = words - 1; k >= 0; k--) {
      put(" lwz r0," + dec(4 * k) + "(" + r + "); stw r0," + dec(at + 4 * k) + "(r1);");
      genrun().fn.sizecount += 2;
    }
  } else {
    // The words go down from the slot's end with the stack pointer, which
    // then moves back to where it was.
    unsigned label = newlabel();
    put(" addi " + r + "," + dec(bytes) + ";");
    put(stackadj(at + bytes) + ";");
    std::string count = words <= 32767 ? " li r0," + dec(words)
                                       : " lis r0," + dec(words >> 16) + "; ori r0," + dec(words & 0xFFFF);
    put(count + "; mtctr r0;" + lab(label) + ":; lwzu r0,-4(" + r + "); stwu r0,-4(r1); bdnz " + lab(label) + ";");
    genrun().fn.pushdepth += bytes;
    genrun().fn.sizecount += 6;
    if (at) put(stackadj(-at) + ";");
    genrun().fn.frameuse |= FU_LOOP;
  }
  regrelease(a, f, true);
  return f;
}

// A scalar stored into its stack slot by an assignment.
RegSet placestack(ExprNode *a, int32_t at, uint32_t type, RegSet free) {
  ExprNode *slot = newnode();
  slot->type = type;
  slot->reg = REG_STACK;
  slot->indir = 1;
  slot->value = at;
  ExprNode *as = newnode();
  as->op = 136;
  as->type = type;
  as->left = slot;
  as->right = a;
  RegSet f = evaluate(as, WM_NOVALUE, free, type);
  if (regfailed(f)) panic("ARG");
  return f;
}

}  // namespace

int32_t pushargs(ExprNode *list, uint32_t mask, ExprNode *slot, RegSet &free, RegSet &held) {
  int32_t below = slot ? 4 : 0;
  std::vector<Arg> args;
  int32_t running = 0;
  bool stop = false;
  for (ExprNode *l = list; l && l != &genrun().emptynode;) {
    bool link = l->op == 165;
    ExprNode *a = link ? l->left : l;
    l = link ? l->right : nullptr;
    Arg g{a, argtype(a), 0, 0, 0};
    if (a->size) {
      g.bytes = (int32_t)((a->size + 3) & ~3u);
      g.type = IRT_UINT;
      stop = true;
    } else if (!stop) {
      g.reg = paramreg(g.type, &mask);
      stop = !g.reg;
    }
    if (!g.reg) {
      g.offset = running;
      running += g.bytes ? g.bytes : slotbytes(g.type);
    }
    args.push_back(g);
  }
  int32_t area = running + below;
  if (area) put(stackadj(-area) + ";");
  int32_t base = genrun().fn.pushdepth;
  regclear(held);
  if (slot) {
    free = evaluate(slot, OC_KEEP | OC_SCRATCH, free, IRT_UINT);
    if (regfailed(free)) panic("ARG");
    put(std::string(" stw ") + regname(slot->loc.base) + ",0(r1);");
    genrun().fn.sizecount++;
    regrelease(slot, free, true);
  }
  for (size_t i = args.size(); i-- > 0;) {
    Arg &g = args[i];
    if (g.reg) {
      free = placereg(g.node, g.reg, g.type, free, held);
      regadd(held, g.reg);
      continue;
    }
    int32_t at = g.offset + below + (genrun().fn.pushdepth - base);
    free = g.bytes ? placestruct(g.node, at, g.bytes, free) : placestack(g.node, at, g.type, free);
  }
  return area;
}

int32_t callresult(ExprNode *call, uint32_t wanted) {
  int r = 4;
  if (tcode(call->type) == IRT_DOUBLE) r = floatregs() ? 36 : REG_PAIR;
  call->loc = Loc{};
  call->loc.type = call->type;
  call->loc.attr = call->attr;
  call->loc.base = (uint8_t)r;
  call->state = NS_OWNBASE;
  uint32_t code = tcode(call->type);
  if (r == 4 && !(wanted & WM_NOVALUE) && code >= IRT_CHAR && code <= IRT_USHORT && code != IRT_BF16) {
    // The callee widens to its own type; a cast folded into the call may
    // have given the call the other signedness ((unsigned short)f() of a
    // short f): the result is widened again as the call's type.
    const char *ext = code == IRT_CHAR ? " extsb r3;" : code == IRT_UCHAR ? " extzb r3;"
                    : code == IRT_SHORT ? " extsh r3;" : " extzh r3;";
    put(ext);
    genrun().fn.sizecount++;
  }
  if (!call->third || (wanted & WM_NOVALUE)) return 0;
  // The slot's address was pushed below the arguments; r3 takes it back.
  put(" lwz r3,0(r1); addi r1,4;");
  genrun().fn.pushdepth -= 4;
  genrun().fn.sizecount += 2;
  return 4;
}

RegSet callexpr(ExprNode *n, uint32_t w, RegSet free) {
  // A builtin expanded in place is no call: it comes first.
  if (builtincall(n, w, free)) return free;
  // Every scratch register is overwritten by the callee: a value held in
  // one cannot wait across the call. The caller then tries another order.
  RegSet scratch = genrun().regstate.scratch;
  regandnot(scratch, free);
  if (regany(scratch)) return failed();
  ExprNode *callee = n->left;

  RegSet entry = free;
  RegSet savedparams = genrun().regstate.usedparams;
  regclear(genrun().regstate.usedparams);
  int hint = genrun().reghint;
  genrun().reghint = 0;
  RegSet work = free;
  // The float parameter registers below the scratch ones carry arguments.
  if (floatregs())
    for (int r = 34; r <= 35; r++) regadd(work, r);

  // The called address: a name, an absolute address, or a pointer value.
  bool named = callee->op == 0 && callee->name && *callee->name && callee->indir == 1;
  ExprNode *address = nullptr;
  bool constant = false;
  if (!named) {
    if (callee->op == 107) {
      address = callee->left;
    } else if (callee->op == 0 && callee->indir == 1 && !callee->reg && !(callee->name && *callee->name)) {
      address = newnode();
      address->type = IRT_UINT;
      address->value = callee->value;
      constant = true;
    } else {
      panic("FNFORCE");
    }
    constant = constant || isintconst(address);
  }
  bool interrupt = callee->attr & SF_INTERRUPT;

  // The structure result's slot: its address waits below the arguments.
  ExprNode *slot = n->third;
  // A slot of the call's own is a frame temporary of this statement.
  if (slot && slot->op == 0 && slot->reg == 95) slot->value = frametemp((int32_t)n->size);
  RegSet held;
  uint32_t mask = (n->attr & 0x2000) ? 0 : 0x00ff00ffu;
  int32_t area = pushargs(n->op == 169 ? n->right : nullptr, mask, slot, work, held);
  // The stack adjustments and the copies of structure arguments use 16-bit
  // immediates: a larger area would be text the assembler refuses.
  if (area + 8 > 32767) error("argument area too large", nullptr);

  // The called address goes into a register that no argument holds.
  int target = 0;
  if (address && !(interrupt && constant)) {
    RegSet avail = work;
    regandnot(avail, held);
    Checkpoint cp;
    regsave(cp, nullptr);
    RegSet f = failed();
    if (!regany(held) || !callsfunction(address)) f = evaluate(address, OC_KEEP | OC_SCRATCH, avail, IRT_UINT);
    if (regfailed(f)) {
      rollback(cp);
      if (!regany(held) || !generalonly(held)) panic("FNCALL1");
      std::vector<int> pushed = pushregs(held);
      RegSet all = work;
      regor(all, held);
      f = evaluate(address, OC_KEEP | OC_SCRATCH, all, IRT_UINT);
      if (regfailed(f)) panic("FNCALL2");
      int r = address->loc.base;
      if (r >= 1 && r <= 11) {
        int to = 0;
        for (int k = pushed.front() + 1; k <= 13 && !to; k++)
          if (reghas(f, k) && !reghas(held, k)) to = k;
        if (!to) panic("FNCALL3");
        put(std::string(" mr ") + regname(to) + "," + regname(r) + ";");
        genrun().fn.sizecount++;
        if (address->state & NS_OWNBASE) regadd(f, r);
        regdel(f, to);
        regdel(genrun().regstate.untouched, to);
        address->loc.base = (uint8_t)to;
        address->state |= NS_OWNBASE;
      }
      for (int p : pushed)
        if (!reghas(f, p)) panic("FNCALL3");
      reloadregs(pushed);
      regandnot(f, held);
    }
    target = address->loc.base;
    if (address->loc.indir || address->loc.index || !target || target > 32) panic("FNFORCE");
  }

  if (interrupt && (named || !constant)) {
    error("cannot call interrupt function", nullptr);
  } else if (interrupt) {
    put(" brk;");
    genrun().fn.sizecount++;
  } else {
    if (!genrun().genopts.no && regany(held)) {
      std::string list;
      for (int r = 4; r <= 11; r++)
        if (reghas(held, r)) list += std::string(list.empty() ? "" : ",") + regname(r);
      if (!list.empty()) put(" use (" + list + ");");
    }
    if (named) put(std::string(" bl ") + callee->name + "; .dcall \"" + genrun().fn.name + ":" + callee->name + "\";");
    else put(std::string(" mtlr ") + regname(target) + "; blrl; .dcall \"" + genrun().fn.name + ":\";");
    genrun().fn.sizecount += 2;
    genrun().fn.frameuse |= FU_LINK;
    if (!(n->attr & 0x4000)) genrun().fn.frameuse |= FU_NORENAME;
  }

  // What the callee may have overwritten: the cache forgets it, and no
  // parameter of this function is still in its register.
  for (int r = 4; r <= 13; r++) regcache(&work, nullptr, r);
  RegSet params = genrun().regstate.params;
  regandnot(genrun().regstate.untouched, params);
  regandnot(genrun().regstate.keptparams, params);
  // Scratch registers are counted from r3 again from here on.
  genrun().regstate.highgen = 0;

  area -= callresult(n, w);
  if (area) put(stackadj(area) + ";");
  genrun().regstate.usedparams = savedparams;
  genrun().reghint = hint;
  free = entry;
  regdel(free, n->loc.base);
  return free;
}
