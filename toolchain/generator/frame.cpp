// A function's frame: the literal pool, the prologue with register
// renaming, the epilogue text, the debug directives, and the output of the
// laid-out body.
#include <string>

#include "gen.h"


static bool interrupt(void) { return genrun().fn.flags & SF_INTERRUPT; }
static bool vlefunc(void) { return genrun().fn.flags & SF_VLE; }

// A conditional branch reaches 32 KB either way, in VLE code too. The
// layout counts instructions (of 4 bytes at most), and not every one of
// them exactly: a branch over more than 4096 is made far, which leaves
// room for the count's errors.
static bool farjump(const Stmt *s) {
  int32_t d = s->target->addr - s->addr;
  return d > 4096 || d < -4096;
}

// The name a register number is written with.
static std::string physreg(int n) { return std::string("r") + numtext(n - 1, 10); }

std::string stackadj(int32_t n) {
  genrun().fn.pushdepth -= n;
  genrun().fn.sizecount += n >= 32 ? 2 : 1;
  std::string s = n < 0 ? " subi r1," : " addi r1,";
  s += numtext(n < 0 ? -n : n, 10);
  return s;
}

int32_t litpool(ExprNode *node, bool near) {
  const std::string name = node->name ? node->name : "";
  int32_t want = node->value;
  size_t i = 0;
  for (; i < genrun().framestate.pool.size(); i++) {
    const PoolEntry &e = genrun().framestate.pool[i];
    if (e.name != name) continue;
    if (e.offset == want) break;
    int64_t d = (int64_t)want - e.offset;
    if (near && (vlefunc() ? d >= 1 && d <= 63 : d >= -32767 && d <= 32766)) break;
  }
  if (i == genrun().framestate.pool.size()) genrun().framestate.pool.push_back({want, name});
  if (!genrun().framestate.poollabel) genrun().framestate.poollabel = newlabel();
  // r2 holds the pool's address, so an entry is addressed by its offset
  // alone: the label as displacement would add the pool's address twice.
  node->name = "";
  node->indir = 1;
  node->value = (int32_t)(4 * i);
  node->reg = 3;
  genrun().fn.frameuse |= FU_POOL;
  return want - genrun().framestate.pool[i].offset;
}

void writepool(void) {
  for (const PoolEntry &e : genrun().framestate.pool) {
    if (e.name.empty()) {
      emit(" dc.l %l;", e.offset);
      continue;
    }
    emit(" dc.l %p", e.name);
    if (e.offset > 0) emit("+%l", e.offset);
    else if (e.offset < 0) emit("%l", e.offset);
    emit(";");
  }
  genrun().framestate.pool.clear();
}

// The name a debug directive gives: the plain function name or the file.
static std::string vplain(void) { return "\6" + quotedtext(genrun().fn.plain) + "\6"; }

void dlinepos(void) {
  const PosRec &p = genrun().blocks.pos;
  std::string s = "%I";
  s += genrun().genopts.dl == 1 ? vplain() : genrun().datastate.vfile;
  catlong(s, ":", p.line, "");
  if (p.col || (p.endcol && p.endline == p.line)) catlong(s, ".", p.col, "");
  if (p.endline != p.line) catlong(s, "-", p.endline, "");
  if (p.endcol != p.col) catlong(s, ".", p.endcol, "");
  s += ";";
  bufput(s.data(), s.size());
}

static bool fits16(int32_t v) { return v >= -32768 && v <= 32767; }

static int32_t slotend(const ParamRec *p) {
  int32_t size = p->type == IRT_DOUBLE ? 8 : 4;
  return (int32_t)(((uint32_t)p->offset + (uint32_t)size) & ~3u);
}

// What the prologue decides and the epilogue undoes.
struct FrameLayout {
  bool pool = false;      // the literal pool is addressed through r2
  bool savelink = false;  // the link register is saved
  bool homes = false;     // every register parameter is stored to its slot
  int32_t extent = 0;     // the lowest offset the function's locals use
  int32_t frame = 0;      // the frame's size, negative
  int32_t adj = 0;        // the stack adjustment
  int32_t gensave = 0, floatsave = 0, r2save = 0;
  int32_t moverec = 0;    // register variables moved, for the debug entry
};

// Sections, the literal pool, alignment, the code mode, the entry label and
// the function's first debug line.
static void entrytext(const FrameLayout &fl) {
  if (genrun().genopts.sf) genrun().sectstate.current = genrun().sectstate.current == SC_DEBUG ? -2 : -1;
  if (fl.pool && !(genrun().genopts.cm & 4)) {
    selsect(SC_SCONST);
    emit(" align 4;");
    emit("%n:;", genrun().framestate.poollabel);
    writepool();
  }
  selsect(vlefunc() ? SC_VTEXT : SC_TEXT);
  if (!vlefunc() || genrun().genopts.m || (fl.pool && (genrun().genopts.cm & 4))) emit(" align 4;");
  else emit(" even;");
  vlemode(genrun().fn.flags);
  if (fl.pool && (genrun().genopts.cm & 4)) {
    emit("%n:;", genrun().framestate.poollabel);
    writepool();
  }
  emit("%p:;", genrun().fn.name);
  if (!genrun().genopts.no) emit("FL:;");
  if (lineonly()) {
    emit("%I%p:%l-%l;", genrun().genopts.dl == 1 ? vplain() : genrun().datastate.vfile, (int32_t)genrun().datastate.funclines[0],
         (int32_t)genrun().datastate.funclines[1]);
  } else if (debugon()) {
    emit("%J%p%~%p:%l-%l;", genrun().datastate.vfile, vplain(), (int32_t)genrun().datastate.funclines[0],
         (int32_t)genrun().datastate.funclines[1]);
  }
}

// Register variables move to scratch registers the function leaves free;
// returns the record of the move for the debug entry.
static int32_t renameregs(RegSet &used) {
  RegState &rs = genrun().regstate;
  for (int k = 1; k <= 18; k++) genrun().fmtstate.regnum[k] = (uint8_t)(13 + k);
  int first = (rs.highgen ? rs.highgen + 1 : 4) + rs.savedcount;
  int nfree = 0, lowfree = 0;
  for (int n = 13; n >= first && reghas(rs.untouched, n); n--) {
    nfree++;
    lowfree = n;
  }
  if (!nfree || !rs.lowgen || (genrun().fn.frameuse & FU_NORENAME)) return 0;
  int from = rs.lowgen, moved = 0;
  for (int scratch = lowfree; scratch <= 13 && rs.lowgen && rs.lowgen <= 32; scratch++) {
    if (vlefunc() && rs.lowgen >= 25 && scratch >= 9) break;
    genrun().fmtstate.regnum[rs.lowgen - 14] = (uint8_t)(scratch - 1);
    regadd(used, scratch);
    regdel(rs.untouched, scratch);
    regadd(rs.untouched, rs.lowgen);
    regdel(rs.regvars, rs.lowgen);
    rs.lowgen++;
    moved++;
  }
  if (rs.lowgen > 32) rs.lowgen = 0;
  return (from - 1) << 10 | (lowfree - 1) << 5 | moved;
}

static void interruptentry(void) {
  emit("%p;", stackadj(-68));
  if (vlefunc() && genrun().genopts.im) {
    emit(" stmvgprw 24(r1); stmvsprw 0(r1); stmvsrrw 16(r1);");
    if (genrun().fn.flags & SF_EXT) emit(" wrteei 1;");
  } else {
    emit(" stw r0,24(r1); mflr r0;");
    const char *routine = genrun().fn.flags & SF_EXT ? "savi" : "savim";
    emit(" bl c~%p;", routine);
    rtref(routine);
  }
}

// Parameters that stay in their registers and the parameter area.
static void paramarea(FrameLayout &fl) {
  RegState &rs = genrun().regstate;
  regor(rs.keptparams, rs.untouched);
  // A parameter read from its slot is stored there even when its register
  // stayed untouched (the second word of a double, another byte of a char).
  for (const ParamRec *p = rs.paramlist; p; p = p->link)
    if (p->inslot && p->reg) regdel(rs.keptparams, (int)p->reg);
  regandnot(rs.untouched, rs.regvars);
  // With debug information every parameter that comes in a register gets a
  // place of its own for the whole function: its slot, stored at entry and
  // kept by the optimizer. A register the code leaves alone is still the
  // next call's argument register, and the debugger must not read a later
  // call's argument as the parameter.
  fl.homes = debugon() && !lineonly() && !interrupt() && regany(rs.params);
  if (fl.homes) {
    genrun().fn.frameuse |= FU_STOREPARAMS;
    regclear(rs.keptparams);
  }
  rs.argsize -= (uint32_t)rs.paramend;
  if (!(genrun().fn.frameuse & FU_TEMP)) {
    fl.frame = 0;
    // Only the slots of parameters that are stored need room.
    if (regany(rs.params) && (genrun().fn.frameuse & FU_STOREPARAMS) && !(genrun().fn.frameuse & FU_PARAMAREA)) {
      int32_t end = 0;
      for (const ParamRec *p = rs.paramlist; p && !end; p = p->link)
        if (p->reg && !reghas(rs.keptparams, (int)p->reg)) end = slotend(p);
      rs.paramend = end;
    }
  }
  if (!(genrun().fn.frameuse & (FU_PARAMAREA | FU_STOREPARAMS))) rs.paramend = 0;
}

// Save areas, the stack adjustment and the frame equate. Neither the
// adjustment nor the equate can be written beyond what one instruction
// encodes.
static void saveareas(FrameLayout &fl) {
  RegState &rs = genrun().regstate;
  if (rs.lowgen) {
    fl.frame -= (33 - rs.lowgen) * 4;
    fl.gensave = fl.frame;
  }
  if (rs.lowfloat) {
    fl.frame -= (65 - rs.lowfloat) * 4;
    fl.floatsave = fl.frame;
  }
  fl.savelink = (genrun().fn.frameuse & FU_LINK) && !interrupt();
  if (fl.savelink) {
    fl.frame -= genrun().genopts.cf ? 8 : 4;
    fl.r2save = genrun().genopts.cf ? 8 : 4;
  }
  if (fl.pool) fl.frame -= 4;
  fl.adj = fl.frame - rs.paramend;
  if (!fits16(fl.frame) || !fits16(-fl.frame) || !fits16(fl.adj)) error("frame too large", nullptr);
  // Arguments are reached at OFST plus their offset in a 16-bit displacement.
  else if (!fits16(genrun().regstate.argsize - fl.frame + 8)) error("argument area too large", nullptr);
  if (fl.adj) emit("%p;", stackadj(fl.adj));
  if (genrun().fn.frameuse & 0xFu)   // any of the flags 0x1 to 0x8
    emit("%p: set %l;", "OFST", -fl.frame);
}

// Parameters extended in place or stored to their slots.
static void storeparams(const FrameLayout &fl) {
  RegState &rs = genrun().regstate;
  for (const ParamRec *p = rs.paramlist; p; p = p->link) {
    if (!p->reg) continue;
    int reg = (int)p->reg;
    bool kept = reghas(rs.keptparams, reg);
    // A narrow parameter read in its register before it went to its slot
    // (a call came after the read) is extended and then stored.
    if ((kept || p->inreg) && p->type >= IRT_CHAR && p->type <= IRT_USHORT) {
      if (genrun().fn.frameuse & FU_EXTEND) {
        const char *how = p->type == IRT_CHAR ? "sb" : p->type == IRT_UCHAR ? "zb" : p->type == IRT_USHORT ? "zh" : "sh";
        emit(" ext%p %p;", how, physreg(reg));
      }
      if (kept) continue;
    }
    if (!(genrun().fn.frameuse & FU_STOREPARAMS)) continue;
    // A slot beyond the reserved area lies in the caller's frame: that
    // parameter stays in its register and is never read from memory.
    if (slotend(p) > rs.paramend) continue;
    if ((genrun().hdrflags & IRF_FLOATREGS) && (p->type == IRT_FLOAT || p->type == IRT_DOUBLE)) continue;
    if (reg >= REG_PAIR && reg <= REG_PAIRLAST) {
      emit(" stw %p,OFST+%l(r1);", physreg(reg - 61), p->offset);
      if (fl.homes && !genrun().genopts.no) emit("VL:;");
      emit(" stw %p,OFST+%l(r1);", physreg(reg - 60), p->offset + 4);
    } else {
      emit(" stw %p,OFST+%l(r1);", physreg(reg), p->offset & ~3);
    }
    if (fl.homes && !genrun().genopts.no) emit("VL:;");
  }
}

// Saved registers, r2 and the link register; the debug entry, the call
// record and the pool's base.
static void saveregs(const FrameLayout &fl) {
  RegState &rs = genrun().regstate;
  if (rs.lowgen)
    emit(" st%p %p,%l(r1);", rs.lowgen == 32 ? "w" : "mw", physreg(rs.lowgen), fl.gensave - fl.frame);
  if (rs.lowfloat) emit(" stmw %p,%l(r1);", "f" + physreg(rs.lowfloat - 32), fl.floatsave - fl.frame);
  if (fl.pool) emit(" stw r2,%l(r1);", fl.r2save);
  if (fl.savelink) emit(" mflr r0; stw r0,0(r1);");
  if (debugon() && !lineonly()) {
    emit("%E%p%~%p:-%l.%p%l.%l.%l;", genrun().datastate.vfile, vplain(), -fl.frame, interrupt() ? "+" : "", -fl.adj,
         fl.moverec, -fl.extent);
  }
  emit(" .dcall \"%l,%l,%p\";", -fl.adj, interrupt() ? 0 : (int32_t)rs.argsize, genrun().fn.name);
  if (fl.pool) {
    if (genrun().genopts.cm & 4) emit(" lis r2,.%n; addi r2,.%n;", genrun().framestate.poollabel, genrun().framestate.poollabel);
    else emit(" la r2,%n;", genrun().framestate.poollabel);
  }
}

// The epilogue, with its size in layout units.
static void epiloguetext(const FrameLayout &fl, std::string &epi) {
  RegState &rs = genrun().regstate;
  if (fl.savelink) {
    catstr(epi, " lwz r0,0(r1); mtlr r0;", (const char *)nullptr);
    genrun().blocks.episize += 2;
  }
  if (fl.pool) {
    catlong(epi, " lwz r2,", fl.r2save, "(r1);");
    genrun().blocks.episize += 1;
  }
  if (rs.lowfloat) {
    catlong(epi, (" lmw f" + physreg(rs.lowfloat - 32) + ",").c_str(), fl.floatsave - fl.frame, "(r1);");
    genrun().blocks.episize += 2;
  }
  if (rs.lowgen) {
    std::string head = (rs.lowgen == 32 ? " lwz " : " lmw ") + physreg(rs.lowgen) + ",";
    catlong(epi, head.c_str(), fl.gensave - fl.frame, "(r1);");
    genrun().blocks.episize += rs.lowgen == 32 ? 1 : 2;
  }
  if (fl.adj) {
    epi += stackadj(-fl.adj) + ";";
    genrun().blocks.episize += 2;
  }
  if (!interrupt()) {
    epi += " blr;";
  } else if (vlefunc() && genrun().genopts.im) {
    if (genrun().fn.flags & SF_EXT) {
      epi += " wrteei 0;";
      genrun().blocks.episize += 1;
    }
    epi += " lmvgprw 24(r1); lmvsprw 0(r1); lmvsrrw 16(r1); addi r1,68; rfi;";
    genrun().blocks.episize += 8;
  } else {
    const char *routine = genrun().fn.flags & SF_EXT ? "resti" : "restim";
    catstr(epi, " b c_", routine, ";", (const char *)nullptr);
    rtref(routine);
    genrun().blocks.episize += 1;
  }
}

const std::string &prologue(void) {
  RegState &rs = genrun().regstate;
  std::string &epi = genrun().framestate.epilogue;
  epi.clear();
  genrun().blocks.episize = 1;

  FrameLayout fl;
  // Used scratch registers; the frame rounded away from zero.
  RegSet used = rs.scratch;
  regandnot(used, rs.untouched);
  fl.extent = genrun().fn.framelow;
  fl.frame = -(int32_t)(((uint32_t)-fl.extent + 3u) & ~3u);
  fl.pool = genrun().fn.frameuse & FU_POOL;

  entrytext(fl);
  fl.moverec = renameregs(used);
  if (interrupt()) interruptentry();
  paramarea(fl);
  saveareas(fl);
  if ((genrun().fn.frameuse & (FU_STOREPARAMS | FU_EXTEND)) && !interrupt()) storeparams(fl);
  saveregs(fl);
  epiloguetext(fl, epi);
  return epi;
}

// ---------------------------------------------------------------------------
// Body output

static void labelline(const LabelNode *node) {
  if (genrun().genopts.v) emit("%n:  / line %l, offset %l;", node->number, node->line, node->addr);
  else emit("%n:;", node->number);
}

// Code text from a position up to and including its closing backquote.
static void codetext(uint32_t pos) {
  if (!pos) return;
  genrun().codebuf.commit = pos;
  while (emit(bufread())) {
  }
}

void putbody(LabelNode *labels) {
  for (LabelNode *b = labels; b; b = b->link) {
    if (!(b->flags & LN_PLACED)) continue;
    if (b->refs > 0) labelline(b);
    for (Stmt *s = b->first; s; s = s->link) {
      if (s->line && genrun().genopts.l) {
        if (s->file && (!genrun().blocks.file || *genrun().blocks.file != *s->file)) genrun().blocks.file = s->file;
        sourceline(s->line, s->endline > s->line ? s->endline : s->line);
      }
      switch (s->code) {
        case ST_RETURN:
          if (s->target) emit("%n:;", s->target->number);
          if (debugon()) codetext(s->pos);
          if (debugon() && !lineonly()) emit("%Q%p%~%p:%u;", genrun().datastate.vfile, vplain(), genrun().framestate.retcount++);
          if (!genrun().genopts.no && genrun().framestate.restype)
            emit(" use (%p);", genrun().framestate.restype == IRT_DOUBLE ? "r3,r4" : "r3");
          emit("%p", genrun().framestate.epilogue);
          break;
        case ST_CODE: codetext(s->pos); break;
        case ST_GONE:
          if (debugon()) codetext(s->pos);
          break;
        case ST_SPLICED:
          // The absorbed jump's pending debug lines still belong here.
          if (debugon()) codetext(s->pos);
          if (s->target->refs > 0) labelline(s->target);
          break;
        default:
          if (debugon()) codetext(s->pos);
          if (s->code != ST_JUMP && s->code != ST_SHORTJUMP && farjump(s)) {
            // The inverted branch over a jump, which reaches any place.
            unsigned over = newlabel();
            emit(" %p %n;", mnemonic(invertjump(s->code, false)), over);
            emit(" b %n;", s->target->number);
            emit("%n:;", over);
          } else {
            emit(" %p %n;", mnemonic(s->code), s->target->number);
          }
      }
    }
  }
}
