// Switch dispatch: the case tables the parser chose, turned into code that
// works on the switch value in r3.
#include <string>

#include "gen.h"

namespace {

struct Dispatch {
  int64_t subtracted = 0;   // the value already taken from r3
  bool vle = false;
};

void text(const std::string &s) { bufput(s.data(), s.size()); }

void line(const std::string &s) {
  text(s);
  genrun().fn.sizecount += 2;
}

std::string num(int64_t v) { return std::to_string(v); }

// Brings r3 down by v less what was already subtracted. With `test` the last
// line sets condition field 0 for the comparison with v.
void adjust(Dispatch &ds, int32_t v, bool test) {
  int64_t d = (int64_t)v - ds.subtracted;
  ds.subtracted = v;
  const char *addtest = ds.vle ? " addi. r3," : " addic. r3,";
  if (d < -32767 || d > 32767) {
    uint32_t x = (uint32_t)-d;
    // addi sign-extends the low half: the high half makes up for it.
    int32_t hi = (int16_t)(x >> 16) + ((x & 0x8000) ? 1 : 0);
    int32_t lo = (int16_t)(x & 0xFFFF);
    if (hi != 0) line(" addis r3," + num(hi) + ";");
    if (test) line(lo != 0 ? addtest + num(lo) + ";" : std::string(" cmpi r3,0;"));
    else if (lo != 0) line(" addi r3," + num(lo) + ";");
    return;
  }
  if (!test) {
    if (d < 0) line(" addi r3," + num(-d) + ";");
    else if (d > 0) line(" subi r3," + num(d) + ";");
  } else if (d < 0) {
    line(addtest + num(-d) + ";");
  } else {
    line(std::string(d == 0 ? " cmpi" : ds.vle ? " subi." : " subic.") + " r3," + num(d) + ";");
  }
}

void branch(int code, unsigned label) {
  LabelNode *node = labelnode(label);
  if (newstmt(code, node, 1)) node->refs++;
}

// Reads the tables up to IR_ENDSWITCH; a dead switch reads them and makes
// nothing.
void switchdisp(LabelNode *deflabel) {
  bool live = genrun().blocks.deadswitch == 0;
  Dispatch ds;
  ds.vle = (genrun().fn.flags & SF_VLE) != 0;
  int code = getch();
  if (code == IR_JUMPTABLE) {
    StmtFrame st{};
    if (live) st = beginstmt();
    int32_t inl = 0;
    for (; code == IR_JUMPTABLE; code = getch()) {
      unsigned n = getword();
      int32_t first = (int32_t)getlong(nullptr);
      unsigned end = live ? newlabel() : 0;
      if (live) {
        genrun().fn.sizecount = 0;
        adjust(ds, first, false);
        inl += genrun().fn.sizecount + (n > 31 ? 4 : 3) + 2 * (int32_t)n;
        text(" cmpli r3," + num(n) + "; bge " + labtext(end) + ";");
        bufput("\7c~jrtab;", 9);
        rtref("jrtab");
        genrun().fn.frameuse |= FU_LINK | FU_NORENAME;
      }
      for (unsigned i = 0; i < n; i++) {
        unsigned label = getword();
        if (!live) continue;
        labelnode(label)->refs++;
        text(std::string(" dc.l ") + labtext(label) + ";");
      }
      if (live) text(std::string(labtext(end)) + ":;");
    }
    if (live) {
      genrun().fn.sizecount = inl;
      endstmt(st);
      deflabel->flags &= ~(uint32_t)LN_ENTRY;
    }
  }
  for (; code == IR_CASERUN; code = getch()) {
    int32_t first = (int32_t)getlong(nullptr);
    uint32_t count = getlong(nullptr);
    unsigned label = getword();
    if (!live) continue;
    StmtFrame st = beginstmt();
    adjust(ds, first, false);
    text(" cmpli r3," + std::to_string(count) + ";");
    genrun().fn.sizecount = 4;
    endstmt(st);
    branch(168, label);
  }
  if (code == IR_CASELIST) {
    unsigned n = getword();
    for (unsigned i = 0; i < n; i++) {
      int32_t v = (int32_t)getlong(nullptr);
      unsigned label = getword();
      if (!live) continue;
      StmtFrame st = beginstmt();
      adjust(ds, v, true);
      genrun().fn.sizecount = 2;
      endstmt(st);
      branch(138, label);
    }
    if (live) deflabel->flags &= ~(uint32_t)LN_ENTRY;
    code = getch();
  }
  // Anything but the end of the tables here means a damaged file.
  if (code != IR_ENDSWITCH) panic("BAD INPUT");
}

}  // namespace

void switchrec(void) {
  genrun().fn.labelcount++;
  LabelNode *disp = labelnode(genrun().datastate.swdispatch);
  definelabel(disp);
  disp->line = genrun().diagstate.line;
  // A body that falls through continues after the dispatch code.
  LabelNode *after = nullptr;
  if (genrun().blocks.opentail) {
    after = labelnode(newlabel());
    newstmt(ST_JUMP, after, 2);
    after->refs++;
  }
  openblock(disp);
  LabelNode *deflabel = labelnode(genrun().datastate.swdefault);
  switchdisp(deflabel);
  if (newstmt(ST_JUMP, deflabel, 2)) deflabel->refs++;
  genrun().blocks.opentail = nullptr;
  if (after) {
    definelabel(after);
    after->line = genrun().diagstate.line;
    openblock(after);
  }
  if (genrun().blocks.deadswitch > 0) genrun().blocks.deadswitch--;
}
