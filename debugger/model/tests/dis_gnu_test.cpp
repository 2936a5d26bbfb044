// Walks every record of the three decode tables against GNU objdump for
// PowerPC: each record gives sample words built from its encoding-facts row
// with operands across their ranges; the decoder must pick that record and
// show what objdump shows for the word (-M e500 for Book E, -M vle for VLE,
// whose bytes sit in a section flagged VLE), read through the name map below.
//
// The name map. The decoder's texts differ from objdump's on purpose:
// - VLE instructions show under their Book E names: objdump's e_ and se_ names
//   are read through the encoding facts (e_add16i is addi, se_mr is mr ...).
// - objdump prefers simplified mnemonics where the tables show the base form
//   (li for addi with r0, slwi for rlwinm ...): gnunames gives each with the
//   base form and how its operands map back.
// - Numbers: the decoder writes small values in decimal and others as 0x
//   hexadecimal of the 32-bit value, and branch targets with eight digits;
//   numbers compare by value modulo 2^32.
// - CR bits are plain numbers here; objdump writes 4*crN+cond.
// - An rA of 0 that reads as the value 0 is r0 here and 0 in objdump; a
//   displacement without base register is an absolute address here.
// - objdump leaves out an operand of value 0 that is optional (the cr0 of a
//   compare, CT 0 of the cache instructions, MO 0 of mbar).
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "enginetest.h"
#include "isa.h"
#include "sim/decode.h"
#include "sim/opcodes.h"

namespace {

const char *const AS = "powerpc-linux-gnu-as";
const char *const OBJDUMP = "powerpc-linux-gnu-objdump";
const char *const OBJCOPY = "powerpc-linux-gnu-objcopy";

std::vector<std::string> split(const std::string &ops) {
  std::vector<std::string> out;
  if (ops.empty()) return out;
  size_t start = 0;
  for (;;) {
    size_t c = ops.find(',', start);
    out.push_back(ops.substr(start, c == std::string::npos ? std::string::npos : c - start));
    if (c == std::string::npos) break;
    start = c + 1;
  }
  return out;
}

// A number in any of the forms either side writes, modulo 2^32.
bool num(const std::string &s, uint32_t *v) {
  if (s.empty()) return false;
  const char *p = s.c_str();
  bool neg = *p == '-';
  if (neg) p++;
  char *end;
  unsigned long long x = (p[0] == '0' && (p[1] == 'x' || p[1] == 'X')) ? strtoull(p + 2, &end, 16)
                                                                         : strtoull(p, &end, 10);
  if (*end || end == p) return false;
  *v = (uint32_t)(neg ? 0 - x : x);
  return true;
}

// objdump's CR bit: lt, gt, eq, so or 4*crN+cond.
bool crbit(const std::string &s, uint32_t *v) {
  static const char *const conds[4] = {"lt", "gt", "eq", "so"};
  std::string c = s;
  uint32_t field = 0;
  if (s.rfind("4*cr", 0) == 0 && s.size() == 8 && s[5] == '+') {
    field = (uint32_t)(s[4] - '0');
    c = s.substr(6);
  }
  for (uint32_t i = 0; i < 4; i++)
    if (c == conds[i]) {
      *v = field * 4 + i;
      return true;
    }
  return false;
}

bool sameop(const std::string &ours, const std::string &gnu) {
  if (ours == gnu) return true;
  if ((ours == "r0" && gnu == "0")) return true;
  uint32_t a, b;
  if (num(ours, &a) && (num(gnu, &b) || crbit(gnu, &b))) return a == b;
  size_t po = ours.find('('), pg = gnu.find('(');
  if (pg != std::string::npos && gnu.back() == ')') {
    std::string gbase = gnu.substr(pg + 1, gnu.size() - pg - 2);
    if (po == std::string::npos) return gbase == "0" && num(ours, &a) && num(gnu.substr(0, pg), &b) && a == b;
    std::string obase = ours.substr(po + 1, ours.size() - po - 2);
    return (obase == gbase || (obase == "r0" && gbase == "0")) && num(ours.substr(0, po), &a) &&
           num(gnu.substr(0, pg), &b) && a == b;
  }
  return false;
}

// Where objdump and the decoder name one instruction differently on purpose
// (beyond the VLE names): objdump's name, the decoder's, and the rule that
// relates their operands.
struct GnuName {
  const char *gnu, *ours;
  const char *why;
};
const GnuName gnunames[] = {
    // The SPE manual's spellings; GNU drops the final w.
    {"evmwhusiaa", "evmwhusiaaw", "spelling"}, {"evmwhssmaa", "evmwhssmaaw", "spelling"},
    {"evmwhssfaa", "evmwhssfaaw", "spelling"}, {"evmwhsmiaa", "evmwhsmiaaw", "spelling"},
    {"evmwhsmfaa", "evmwhsmfaaw", "spelling"}, {"evmwhusian", "evmwhusianw", "spelling"},
    {"evmwhssian", "evmwhssianw", "spelling"}, {"evmwhssfan", "evmwhssfanw", "spelling"},
    {"evmwhsmian", "evmwhsmianw", "spelling"}, {"evmwhsmfan", "evmwhsmfanw", "spelling"},
    // VLE e_bc with BO32 2 or 3 ignores BI: objdump shows it as e_bdnz or
    // e_bdz whatever BI holds; the decoder keeps BO and BI.
    {"bdnz", "bc", "bo2"}, {"bdz", "bc", "bo3"}, {"bdnzl", "bcl", "bo2"}, {"bdzl", "bcl", "bo3"},
    // A byte count field of 0 stands for 32 bytes; the decoder shows the field.
    {"stswi", "stswi", "nb32"}, {"lswi", "lswi", "nb32"},
};

struct Sample {
  const void *rec;     // the record the word was built for
  uint32_t word, addr;
  unsigned length;
  std::string ours;    // the decoder's text
};

IsaValue samplevalue(const IsaRow &r, unsigned i, unsigned k) {
  const IsaOperand &op = r.op[i];
  unsigned w = IsaWidth(op);
  IsaValue v;
  std::string name = r.name;
  if (op.kind == ISA_UIMM && op.field[0].pos == 21 && w == 5 && name.rfind("bc", 0) == 0) {
    v.v = k == 0 ? 4 : k == 1 ? 20 : 12;
    return v;
  }
  if (op.kind == ISA_UIMM && op.field[0].pos == 20 && w == 2) {
    v.v = k == 1 ? 3 : 2;
    return v;
  }
  if (name == "lmw" && k == 0 && i == 0) {
    v.v = 2;
    return v;
  }
  static const int regs[3][5] = {{0, 1, 2, 3, 4}, {31, 30, 29, 28, 27}, {13, 7, 21, 5, 9}};
  static const int rx[3][5] = {{0, 1, 2, 3, 4}, {31, 30, 29, 28, 27}, {24, 7, 25, 5, 6}};
  int64_t smin = -(int64_t(1) << (w - 1)), smax = -smin - 1, umax = (int64_t(1) << w) - 1;
  switch (op.kind) {
    case ISA_GPR: case ISA_GPR0: case ISA_CRB: v.v = regs[k][i] & (int)umax; break;
    case ISA_RX: v.v = rx[k][i]; break;
    case ISA_ARX: v.v = 8 + (regs[k][i] & 15); break;
    case ISA_CRF: v.v = k == 0 ? 0 : k == 1 ? (int)umax : 1; break;
    case ISA_SIMM: v.v = (int32_t)(k == 0 ? smin : k == 1 ? smax : -5); break;
    case ISA_UIMM: case ISA_SPR: v.v = (int32_t)(k == 0 ? 0 : k == 1 ? umax : umax / 3); break;
    case ISA_UIMM1: v.v = (int32_t)(k == 0 ? 1 : k == 1 ? umax + 1 : 7); break;
    case ISA_SCI8: v.v = k == 0 ? 0x000000FF : k == 1 ? 0x12FFFFFF : 0x00340000; break;
    case ISA_BD: case ISA_BA: v.v = (int32_t)((k == 0 ? smin : k == 1 ? smax : 25) * op.scale); break;
    case ISA_MEM:
      v.v = (int32_t)((k == 0 ? smin : k == 1 ? smax : -6) * op.scale);
      // Base 0 shows the displacement as an address (not for update forms).
      v.base = (uint8_t)(k == 0 ? (name.back() == 'u' ? 1 : 0) : k == 1 ? 30 : 7);
      break;
    case ISA_MEMU: case ISA_MEMSD4:
      v.v = (int32_t)((k == 0 ? 0 : k == 1 ? umax : 3) * op.scale);
      v.base = (uint8_t)(k == 0 ? 1 : k == 1 ? 30 : 7);
      break;
    default: break;
  }
  if (r.flags & ISA_F_NEG) v.v = -v.v;
  return v;
}

// Assembles the lines (a VLE section for VLE code); false when GNU as refuses.
bool assemble(const testkit::TempDir &td, const std::string &lines, bool vle, std::string *err) {
  std::string src = (vle ? "\t.section .text,\"axv\"\n" : "\t.text\n") + lines;
  testkit::writefile(td.file("in.s"), src);
  auto as = testkit::run(std::string(AS) + (vle ? " -mregnames -mvle " : " -mregnames -me500 ") + td.file("in.s") + " -o " + td.file("in.o"));
  *err = as.err;
  return as.status == 0;
}

// objdump's text per address of the object, tried with each option set in
// turn until one shows an instruction (e500 cores lack some Book E ones).
std::map<uint32_t, std::string> objdump(const testkit::TempDir &td, const std::vector<const char *> &options) {
  std::map<uint32_t, std::string> out;
  for (const char *opt : options) {
    auto res = testkit::run(std::string(OBJDUMP) + " -d -M " + opt + " " + td.file("in.o"));
    std::istringstream in(res.out);
    for (std::string l; std::getline(in, l);) {
      uint32_t a;
      std::string mn, ops;
      if (!testkit::objdumpline(l, a, mn, ops)) continue;
      std::string &slot = out[a];
      if (slot.empty() || slot[0] == '.') slot = ops.empty() ? mn : mn + " " + ops;
    }
  }
  return out;
}

// objdump's name of a VLE instruction as the Book E name the tables show.
std::string booke(const std::string &name) {
  if (name.rfind("e_", 0) != 0 && name.rfind("se_", 0) != 0) return name;
  uint32_t rows[4];
  if (IsaFind(name, false, rows, 4) == 0) return name;
  const IsaRow &r = IsaRows()[rows[0]];
  std::string as = r.as ? r.as : name;
  if (as.back() == '.' && name.back() != '.') as.pop_back();
  return as;
}

// objdump's text through the name map, as the decoder should show it.
std::string mapped(const std::string &gnu, const std::string &ours) {
  std::string mn = gnu.substr(0, gnu.find(' '));
  std::string ops = gnu.size() > mn.size() ? gnu.substr(mn.size() + 1) : "";
  if (!mn.empty() && (mn.back() == '+' || mn.back() == '-')) mn.pop_back();
  std::string dot;
  if (mn.size() > 1 && mn.back() == '.') {
    dot = ".";
    mn.pop_back();
  }
  std::string b = booke(mn + dot);
  if (b == mn + dot) b = booke(mn);
  mn = b;
  if (mn.size() > 1 && mn.back() == '.') {
    dot = ".";
    mn.pop_back();
  }
  std::string ourmn = ours.substr(0, ours.find(' '));
  size_t opstart = ours.find_first_not_of(' ', ourmn.size());
  std::vector<std::string> ourops = split(opstart == std::string::npos ? "" : ours.substr(opstart));
  for (const GnuName &g : gnunames) {
    if (mn != g.gnu || ourmn != g.ours) continue;
    std::string why = g.why;
    if (why == "spelling") mn = g.ours;
    if (why == "nb32" && ops.size() > 3 && ops.substr(ops.size() - 3) == ",32") ops.replace(ops.size() - 2, 2, "0");
    // bc BO,BI,target: BO and BI as the decoder shows them.
    if ((why == "bo2" || why == "bo3") && ourops.size() == 3 && ourops[0] == why.substr(2)) {
      mn = g.ours;
      ops = ourops[0] + "," + ourops[1] + "," + ops;
    }
  }
  return ops.empty() ? mn + dot : mn + dot + " " + ops;
}

// Whether the decoder's text shows what objdump shows.
bool agrees(const std::string &oursraw, const std::string &gnu) {
  size_t sp = oursraw.find(' ');
  std::string omn = oursraw.substr(0, sp);
  size_t opstart = oursraw.find_first_not_of(' ', sp);
  std::string oops = opstart == std::string::npos ? "" : oursraw.substr(opstart);
  std::string g = mapped(gnu, oursraw);
  std::string gmn = g.substr(0, g.find(' '));
  std::string gops = g.size() > gmn.size() ? g.substr(gmn.size() + 1) : "";
  if (omn != gmn) return false;
  std::vector<std::string> a = split(oops), b = split(gops);
  // objdump leaves out an optional operand of value 0.
  if (a.size() == b.size() + 1) {
    if (a[0] == "cr0" || a[0] == "0") a.erase(a.begin());
    else if (a.back() == "0") a.pop_back();
  }
  // ... and writes the cr0 that the decoder leaves out of the SPE compares.
  if (b.size() == a.size() + 1 && b[0] == "cr0") b.erase(b.begin());
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); i++)
    if (!sameop(a[i], b[i])) return false;
  return true;
}

const IsaRow &rowof(const void *rec, unsigned length) {
  return IsaRows()[length == 2 ? opsource16((const OpcodeRecord16 *)rec) : opsource((const OpcodeRecord *)rec)];
}

bool relative(const void *rec, unsigned length) {
  const IsaRow &r = rowof(rec, length);
  for (unsigned i = 0; i < r.nop; i++)
    if (r.op[i].kind == ISA_BD) return true;
  return false;
}

// The decoder's operands against the fields the encoding facts read from the
// word for the record's row.
bool fieldsagree(const Sample &s) {
  const IsaRow &r = rowof(s.rec, s.length);
  size_t sp = s.ours.find(' ');
  size_t at = s.ours.find_first_not_of(' ', sp);
  std::vector<std::string> ours = split(at == std::string::npos ? "" : s.ours.substr(at));
  if (ours.size() != r.nop) return false;
  char b[32];
  for (unsigned i = 0; i < r.nop; i++) {
    IsaValue v = IsaExtract(r, i, s.word);
    std::string f;
    switch (r.op[i].kind) {
      case ISA_GPR: case ISA_GPR0: case ISA_RX: case ISA_ARX: f = "r" + std::to_string(v.v); break;
      case ISA_CRF: f = "cr" + std::to_string(v.v); break;
      case ISA_BD: std::snprintf(b, sizeof b, "0x%x", s.addr + (uint32_t)v.v); f = b; break;
      case ISA_MEM: case ISA_MEMU: case ISA_MEMSD4:
        f = std::to_string(v.v) + "(" + (v.base || r.op[i].kind == ISA_MEMSD4 ? "r" + std::to_string(v.base) : "0") + ")";
        break;
      default: f = std::to_string(v.v); break;
    }
    if (!sameop(ours[i], f)) return false;
  }
  return true;
}

struct DisGnu : EngineTest {
  // Builds the samples of every record of a table, decodes them and compares
  // them with objdump.
  template <typename Rec>
  void walk(const Rec *const *heads, bool vle) {
    if (!testkit::havetool(AS) || !testkit::havetool(OBJDUMP) || !testkit::havetool(OBJCOPY)) GTEST_SKIP() << "GNU binutils for PowerPC are not installed";
    tgtstate.vlebound = vle ? 0 : 0xFFFFFFFF;
    std::vector<Sample> samples;
    std::map<const void *, int> hits;
    uint32_t addr = 0;   // the offsets objdump shows
    int records = 0;
    for (unsigned t = 0; t < 16; t++)
      for (const Rec *rec = heads[t]; rec->mnemonic; rec++) {
        records++;
        hits[rec] = 0;
        const IsaRow &r = IsaRows()[sizeof(Rec) == sizeof(OpcodeRecord16) ? opsource16((const OpcodeRecord16 *)rec)
                                                                         : opsource((const OpcodeRecord *)rec)];
        unsigned var = ((rec->flags & OPF_RC) ? (unsigned)ISA_V_RC : 0u) | ((rec->flags & OPF_OE) ? (unsigned)ISA_V_OE : 0u);
        for (unsigned k = 0; k < 3; k++) {
          IsaValue val[5];
          for (unsigned i = 0; i < r.nop; i++) val[i] = samplevalue(r, i, k);
          Sample s{rec, IsaEncode(r, val, var), addr, r.length, ""};
          if (r.length == 2) putword(addr, (uint16_t)s.word);
          else putlong(addr, s.word);
          char text[DECTEXTSIZE];
          EXPECT_EQ(decode(addr, DEC_TEXT, text), (int)r.length);
          const void *got = sizeof(Rec) == sizeof(OpcodeRecord16) ? (const void *)decstate.rec16 : (const void *)decstate.rec;
          if (got != rec) continue;   // another record takes this word first
          s.ours = text;
          hits[rec]++;
          samples.push_back(s);
          addr += r.length;
        }
      }
    // Every record decodes some word of its own, unless an earlier record of
    // its list has the same bits (a name kept for the line assembler).
    for (unsigned t = 0; t < 16; t++)
      for (const Rec *rec = heads[t]; rec->mnemonic; rec++) {
        bool shadowed = false;
        for (const Rec *e = heads[t]; e != rec; e++) shadowed |= e->mask == rec->mask && e->match == rec->match;
        if (!shadowed) {
          EXPECT_GT(hits[rec], 0) << mnemonics[rec->mnemonic] << " mask " << std::hex << rec->mask << " match "
                                  << rec->match << ": no sample decodes to it";
        }
      }
    testkit::TempDir td;
    std::string lines, err;
    char b[64];
    for (const Sample &s : samples) {
      std::snprintf(b, sizeof b, s.length == 2 ? "\t.short 0x%04x\n" : "\t.long 0x%08x\n", s.word);
      lines += b;
    }
    ASSERT_TRUE(assemble(td, lines, vle, &err)) << err;
    auto shown = vle ? objdump(td, {"vle,e500", "vle,e500mc", "vle,any"}) : objdump(td, {"e500", "e500mc", "any"});
    std::vector<const Sample *> other;
    std::string back;
    for (const Sample &s : samples) {
      const std::string &g = shown[s.addr];
      if (agrees(s.ours, g)) continue;
      std::string m = mapped(g, s.ours);
      if (m.substr(0, m.find(' ')) == s.ours.substr(0, s.ours.find(' ')) || g.empty() || g[0] == '.') {
        std::snprintf(b, sizeof b, s.length == 2 ? "%04x" : "%08x", s.word);
        ADD_FAILURE() << b << ": decoder '" << s.ours << "', objdump '" << g << "'";
        continue;
      }
      // objdump prefers another name for the word: its text must assemble
      // back to the word, and the decoder's operands must be the fields of
      // the record's own row.
      other.push_back(&s);
      std::string t = g;
      size_t cut = t.find_last_of(", ");
      if (relative(s.rec, s.length) && cut != std::string::npos && t.compare(cut + 1, 2, "0x") == 0) {
        int32_t off = (int32_t)((uint32_t)std::strtoul(t.c_str() + cut + 1, nullptr, 16) - s.addr);
        t = t.substr(0, cut + 1) + (off < 0 ? ".-" + std::to_string(-(int64_t)off) : ".+" + std::to_string(off));
      }
      std::snprintf(b, sizeof b, "\t.org 0x%x\n\t", s.addr);
      back += b + t + "\n";
      EXPECT_TRUE(fieldsagree(s)) << "decoder '" << s.ours << "' for 0x" << std::hex << s.word;
    }
    if (!other.empty()) {
      testkit::TempDir td2;
      ASSERT_TRUE(assemble(td2, back, vle, &err)) << err;
      testkit::run(std::string(OBJCOPY) + " -O binary -j .text " + td2.file("in.o") + " " + td2.file("in.bin"));
      std::string bytes = testkit::readfile(td2.file("in.bin"));
      for (const Sample *s : other) {
        uint32_t w = 0;
        for (unsigned i = 0; i < s->length && s->addr + i < bytes.size(); i++) w = w << 8 | (uint8_t)bytes[s->addr + i];
        EXPECT_EQ(w, s->word) << "objdump shows '" << shown[s->addr] << "' for 0x" << std::hex << s->word
                              << ", the decoder '" << s->ours << "'";
      }
    }
    RecordProperty("samples", (int)samples.size());
    EXPECT_GT(records, 0);
  }
};

TEST_F(DisGnu, BookE) { walk(opcodetables().booke, false); }
TEST_F(DisGnu, Vle32) { walk(opcodetables().vle32, true); }
TEST_F(DisGnu, Vle16) { walk(opcodetables().vle16, true); }

}  // namespace
