// Walks the whole form table: samples of every form, with operands across
// their ranges, assembled here and by GNU as for PowerPC (-me500 outside VLE
// code, -mvle in it), compared word by word and relocation by relocation.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <map>
#include <set>
#include <sstream>

#include "enctest.h"
#include "isa.h"

namespace {

const char GAS[] = "powerpc-linux-gnu-as";
const char OBJDUMP[] = "powerpc-linux-gnu-objdump";
const char OBJCOPY[] = "powerpc-linux-gnu-objcopy";

// Intended differences: this assembler's own mnemonics, written for GNU as
// the instruction they stand for ("%0", "%1": the operands as GNU reads them).
const std::map<std::string, std::string> own_mnemonics = {
    {"extzb", "andi. %0,%1,0xff"},
    {"extzh", "andi. %0,%1,0xffff"},
    // SPE multiply-accumulate-into-words spelt with their "w" here, without it there.
    {"evmwhusiaaw", "evmwhusiaa %0,%1,%2"}, {"evmwhssmaaw", "evmwhssmaa %0,%1,%2"},
    {"evmwhssfaaw", "evmwhssfaa %0,%1,%2"}, {"evmwhsmiaaw", "evmwhsmiaa %0,%1,%2"},
    {"evmwhsmfaaw", "evmwhsmfaa %0,%1,%2"}, {"evmwhusianw", "evmwhusian %0,%1,%2"},
    {"evmwhssianw", "evmwhssian %0,%1,%2"}, {"evmwhssfanw", "evmwhssfan %0,%1,%2"},
    {"evmwhsmianw", "evmwhsmian %0,%1,%2"}, {"evmwhsmfanw", "evmwhsmfan %0,%1,%2"},
};

// In VLE code the zero extensions of two registers (or of a register
// outside the short set) are rotates with a mask.
const std::map<std::string, std::string> own_vle_mnemonics = {
    {"extzb", "e_rlwinm %0,%1,0,24,31"},
    {"extzh", "e_rlwinm %0,%1,0,16,31"},
};

// GNU as refuses these register combinations as invalid forms; this
// assembler encodes them as written. Samples with them are compared only when
// GNU takes them, and every form keeps at least one compared sample.
const char *const gnu_refusals[] = {
    "index register in load range",
    "invalid register operand when updating",
    "source and target register operands must be different",
    "address register in load range",
    // extrwi with n + b = 32: the shift is taken modulo 32 here.
    "operand out of range (32 is not between 0 and 31)",
};

// Update forms take any expression without a base register here, as base
// register 0, an invalid form that GNU never takes: those forms are compared
// only through the forms that name the base register.
const std::set<std::string> update_without_base = {
    "lbzu", "lfdu", "lfsu", "lhau", "lhzu", "lwzu", "stbu", "stfdu", "stfsu", "sthu", "stwu",
};

bool never_taken_by_gnu(const AsmForm &f) {
  for (unsigned i = 0; i < 5 && f.kinds[i]; ++i)
    if (f.kinds[i] == OK_REL16 && f.row->op[i].kind == ISA_MEM)
      return update_without_base.count(mnemonic_names[f.mnemonic - 1]) != 0;
  return false;
}

// VLE forms GNU as has no counterpart for: e_li with a relocatable value
// (the 20-bit item of this object format).
bool vle_without_gnu(const AsmForm &f) {
  for (unsigned i = 0; i < 5 && f.kinds[i]; ++i)
    if (f.kinds[i] == OK_ABS && f.row->op[i].kind == ISA_SIMM) return true;
  return false;
}

bool vle_only(const AsmForm &f) { return (f.flags & FF_VLE) && !(f.flags & FF_ALSO_BOOKE); }

// The name GNU knows a form's row by: a Book E name's VLE form (extzb as
// e_rlwinm, la as e_add16i) is the VLE instruction its fixed bits make.
const char *gnu_row_name(const IsaRow &row) {
  if (!(row.asmflags & ISA_A_LAST)) return row.name;
  const IsaRow *vle = IsaDecode(row.match, row.length, true, false, nullptr);
  return vle ? vle->name : row.name;
}

struct Sample {
  size_t form;
  std::string ours, gnu;
  bool many;             // floating point, 64-bit and non-e500 Book E: GNU's -me500mc -many
  bool booke_name;       // a VLE form written with its Book E name: a shorter form may win
  // filled in by the runs
  bool gnutook = false;
  uint32_t gnuword = 0;
  std::string gnureloc;  // GNU relocation type at the instruction, "" for none
};

struct Pick {
  std::string ours, gnu;
};

Pick num(long v) {
  std::string s = std::to_string(v);
  return {s, s};
}

const int REGS[3][5] = {{0, 5, 10, 15, 20}, {31, 26, 21, 16, 11}, {13, 18, 23, 28, 1}};

// The n and b operands of the simplified rotates: (n, b) per sample.
void conv_values(unsigned conv, int k, long &n, long &b) {
  static const long ext[3][2] = {{1, 0}, {32, 0}, {5, 13}};
  static const long clrls[3][2] = {{0, 0}, {31, 31}, {7, 20}};
  static const long plain[3] = {0, 31, 13};
  static const long sldi[3] = {0, 63, 13};
  if (conv >= ISA_CONV_EXTLWI && conv <= ISA_CONV_INSRWI) {
    n = ext[k][0];
    b = ext[k][1];
  } else if (conv == ISA_CONV_CLRLSLWI) {
    n = clrls[k][0];
    b = clrls[k][1];
  } else {
    n = conv == ISA_CONV_SLDI ? sldi[k] : plain[k];
    b = 0;
  }
}

// The relocation GNU writes for an item of this assembler. The split VLE
// items name the field by where the immediate's high bits sit: with rA at
// bit 16 (the "D" forms) or with rD there (the "A" forms).
std::string gnu_reloc_of(const InsnReloc &r, const IsaRow &row) {
  const char *split = "A";
  for (unsigned i = 0; i < row.nop; ++i)
    if (row.op[i].nfield > 1 && row.op[i].field[0].pos == 21) split = "D";
  if (r.kind == 0x1F && r.sub == 0x14) return "R_PPC_VLE_REL24";
  if (r.kind == 0x0F && r.sub == 0x16) return "R_PPC_VLE_HA16A";
  if (r.kind == 0x0F && r.sub == 0x1A) return "R_PPC_VLE_HI16A";
  if (r.kind == 0x0F && r.sub == 0x1B) return std::string("R_PPC_VLE_HA16") + split;
  if (r.kind == 0x0F && r.sub == 0x17) return std::string("R_PPC_VLE_LO16") + split;
  if (r.kind == 0x1F && r.sub == 0x13) return "R_PPC_REL24";
  if (r.kind == 0x0F && r.sub == 0x12) return "R_PPC_ADDR24";
  if (r.kind == 0x0F && r.sub == 0x15) return "R_PPC_ADDR16_HA";
  if (r.kind == 0x0F && r.sub == 0x19) return "R_PPC_ADDR16_HI";
  if (r.kind == 11) return "R_PPC_ADDR16_LO";
  if (r.kind == 1) return "R_PPC_ADDR16";
  return "kind " + std::to_string(r.kind) + "/" + std::to_string(r.sub);
}

const int SHORT_REGS[3][5] = {{0, 31, 7, 24, 3}, {31, 0, 24, 7, 6}, {6, 25, 2, 29, 1}};
const int ALT_REGS[3] = {8, 23, 15};

// SCI8 values: each scale, both fills; the subtracting forms write them
// negated, so their samples are negated SCI8 values.
long sci8_sample(bool neg, int k) {
  static const long plain[3] = {0xFF, 0x00AB0000, (long)(int32_t)0xFFFF12FF};
  static const long negated[3] = {1, 0x100, -0xAB00};
  return neg ? negated[k] : plain[k];
}

// vle: GNU reads VLE code with -mregnames, so registers are written by name.
Pick operand(const AsmForm &f, unsigned i, int k, bool vle) {
  const IsaRow &row = *f.row;
  const IsaOperand &op = row.op[i];
  unsigned w = IsaWidth(op);
  long umax = (1L << w) - 1;
  int r = REGS[k][i];
  std::string rp = vle ? "r" : "";
  const char *mn = mnemonic_names[f.mnemonic - 1];
  // GNU checks the BO of a branch and the time base number of mftb.
  if (i == 0 && !strncmp(mn, "bc", 2) && op.kind == ISA_UIMM) return num(k == 0 ? 4 : k == 1 ? 20 : 12);
  if (!strcmp(mn, "mftb") && op.kind == ISA_SPR) return num(k == 1 ? 269 : 268);
  bool high = false;
  for (const char *h : {"lis", "addis", "oris", "e_lis", "e_add2is", "e_or2is"}) high = high || !strcmp(mn, h);
  auto reg = [&](int n) { return Pick{"r" + std::to_string(n), rp + std::to_string(n)}; };
  auto rel = [&](long d) {
    std::string t = std::to_string(d);
    if (d >= 0) t = "+" + t;
    return Pick{"*" + t, "." + t};
  };
  switch (f.kinds[i]) {
    case OK_GPR: return reg(r);
    case OK_GPRNZ: return reg(r ? r : 1);
    case OK_SAMEGPR: return reg(REGS[k][0]);
    case OK_RX: return reg(SHORT_REGS[k][i]);
    case OK_ARX: return reg(ALT_REGS[k]);
    case OK_U7: return num(k == 0 ? 0 : k == 1 ? 127 : 63);
    case OK_S20: return num(k == 0 ? -524288 : k == 1 ? 524287 : 0x12345);
    case OK_SCI8: return num(sci8_sample(f.flags & FF_NEG, k));
    case OK_SCI8HI: {   // a high half: GNU has the value shifted
      long v = k == 0 ? 0x12 : k == 1 ? 0xAB00 : 0xFF;
      return {std::to_string(v), std::to_string(v << 16)};
    }
    case OK_MEM8: {
      Pick b = reg(REGS[(k + 1) % 3][i]);
      std::string d = std::to_string(k == 0 ? -128 : k == 1 ? 127 : 0x12);
      return {d + "(" + b.ours + ")", d + "(" + b.gnu + ")"};
    }
    case OK_SD4: {
      Pick b = reg(SHORT_REGS[(k + 1) % 3][i]);
      std::string d = std::to_string((k == 0 ? 0 : k == 1 ? 15 : 7) * op.scale);
      return {d + "(" + b.ours + ")", d + "(" + b.gnu + ")"};
    }
    case OK_BR8: return rel(k == 0 ? -256 : k == 1 ? 254 : 0x12);
    case OK_VBR24:
      if (k == 2) return {"ext", "ext"};
      return rel(k == 0 ? -0x1000000 : 0xFFFFFE);
    case OK_FPR: return {"fr" + std::to_string(r), std::to_string(r)};
    case OK_CRF: {
      long c = k == 0 ? 0 : k == 1 ? umax : 3 & umax;
      return {"cr" + std::to_string(c), std::to_string(c)};
    }
    case OK_S16:
      if (f.flags & FF_NEG) return num(k == 0 ? -32767 : k == 1 ? 32768 : 1234);
      return num(k == 0 ? -32768 : k == 1 ? 32767 : -1234);
    case OK_U16: return num(k == 0 ? 0 : k == 1 ? 65535 : 0x1234);
    case OK_HI16:   // GNU takes e_lis unsigned only; subis negated: -65535 to 32768
      if (f.flags & FF_NEG) return num(k == 0 ? 32768 : k == 1 ? -65535 : 0x1234);
      return num(k == 0 ? (op.kind == ISA_UIMM ? 0 : -32768) : k == 1 ? 65535 : 0x1234);
    case OK_ABS: return num(k == 0 ? -0x2000000 : k == 1 ? 0x1FFFFFC : 0x1234);
    case OK_REL16: {
      if (op.kind == ISA_BA) return num(k == 0 ? -32768 : k == 1 ? 32764 : 0x1234);
      // The relocatable variants: plain, with the suffix, with the "." prefix.
      std::string sfx = high ? "@ha" : "@l";
      std::string base = op.kind == ISA_MEM ? "(" + rp + "0)" : "";   // GNU wants the base register
      // A split VLE immediate needs a suffix: e_lis takes the high half too.
      if (k == 0 && op.nfield > 1) {
        std::string x = "ext" + std::string(strstr(mn, "lis") ? "@h" : sfx);
        return {x, x};
      }
      if (k == 0) return {"ext", "ext" + base};
      if (k == 1) return {"ext" + sfx, "ext" + sfx + base};
      return {".ext", "ext" + sfx + base};
    }
    case OK_MEM: {
      long d;
      if (op.kind == ISA_MEMU) d = (k == 0 ? 0 : k == 1 ? 31 : 13) * op.scale;
      else if (op.scale == 4) d = k == 0 ? -32768 : k == 1 ? 32764 : 0x1234;
      else d = k == 0 ? -32768 : k == 1 ? 32767 : 0x1234;
      Pick b = reg(REGS[(k + 1) % 3][i]);
      return {std::to_string(d) + "(" + b.ours + ")", std::to_string(d) + "(" + b.gnu + ")"};
    }
    case OK_BR24:
      if (k == 2) return {"ext", "ext"};
      return {k == 0 ? "*-0x2000000" : "*+0x1FFFFFC", k == 0 ? ".-0x2000000" : ".+0x1FFFFFC"};
    case OK_BR16: return rel(k == 0 ? -32768 : k == 1 ? 32764 : 0x1234);
    default: break;
  }
  if (op.kind == ISA_SHN || op.kind == ISA_SHB) {
    long n, b;
    conv_values(row.conv, k, n, b);
    return num(op.kind == ISA_SHN ? n : b);
  }
  switch (op.kind) {
    case ISA_SIMM: return num(k == 0 ? -(umax + 1) / 2 : k == 1 ? umax / 2 : -5);
    case ISA_UIMM1: return num(k == 0 ? 1 : k == 1 ? umax + 1 : (umax + 1) / 2);
    case ISA_SPR: return num(k == 0 ? 1 : k == 1 ? 1023 : 272);
    default: return num(k == 0 ? 0 : k == 1 ? umax : (umax + 1) / 2 - 1);
  }
}

std::string replace_all(std::string s, const std::string &from, const std::string &to) {
  for (size_t p = s.find(from); p != std::string::npos; p = s.find(from, p + to.size())) s.replace(p, from.size(), to);
  return s;
}

// Outside VLE code: every form valid there. In VLE code: every VLE-only
// form, under its own name and under its Book E name.
std::vector<Sample> make_samples(bool vle) {
  std::vector<Sample> out;
  for (size_t fi = 0; fi < asmformcount; ++fi) {
    const AsmForm &f = asmforms[fi];
    if (vle_only(f) != vle || (vle && vle_without_gnu(f))) continue;
    const IsaRow &row = *f.row;
    const char *name = mnemonic_names[f.mnemonic - 1];
    const char *rowname = gnu_row_name(row);
    for (int k = 0; k < 3; ++k) {
      std::string sfx;
      if (k == 1 && (f.flags & FF_RC)) sfx = ".";
      if (k == 2) sfx = (f.flags & FF_OE) ? "o" : (f.flags & FF_RC) ? "." : "";
      std::string gname = rowname;
      if (gname.back() == '.') gname.pop_back();
      gname += sfx;
      if ((f.flags & FF_RC) && strchr(rowname, '.') && sfx.empty()) gname += ".";
      Sample s;
      s.form = fi;
      s.ours = std::string(name) + sfx;
      s.many = (row.flags & (ISA_F_FP | ISA_F_PPC64 | ISA_F_NOE500)) != 0;
      s.booke_name = vle && strcmp(name, rowname) != 0 && name + std::string(".") != rowname;
      if ((f.flags & FF_RCONLY) && sfx.empty()) s.ours += ".";
      std::vector<Pick> ops;
      for (unsigned i = 0; i < 5 && f.kinds[i]; ++i) ops.push_back(operand(f, i, k, vle));
      std::vector<std::string> gnuops;
      for (size_t i = 0; i < ops.size(); ++i) {
        s.ours += (i ? "," : " ") + ops[i].ours;
        gnuops.push_back(ops[i].gnu);
      }
      // GNU has no two-operand forms: the first operand is written twice;
      // nor the VLE two-operand forms with their register written twice.
      if (f.flags & FF_TWOOP) gnuops.insert(gnuops.begin() + 1, gnuops[0]);
      if (f.flags & FF_SAMEREG) gnuops.erase(gnuops.begin() + 1);
      // Nor SPE compares and tests, nor VLE compares, without their CR field (cr0).
      if (((!strncmp(row.name, "ef", 2) && (strstr(row.name, "cmp") || strstr(row.name, "tst")) &&
            f.kinds[0] != OK_CRF) ||
           (f.flags & FF_CR0)))
        gnuops.insert(gnuops.begin(), vle ? "cr0" : "0");
      // la in VLE code is e_add16i rD,rA,d written as la rD,d(rA).
      if (vle && !strcmp(name, "la") && row.nop == 2 && row.op[1].kind == ISA_MEM) {
        std::string &m = gnuops[1];
        size_t open = m.find('(');
        m = m.substr(open + 1, m.size() - open - 2) + "," + m.substr(0, open);
      }
      std::string gops;
      for (size_t i = 0; i < gnuops.size(); ++i) gops += (i ? "," : "") + gnuops[i];
      const auto &owns = vle ? own_vle_mnemonics : own_mnemonics;
      auto own = owns.find(name);
      if (own != owns.end() && (!vle || !strcmp(rowname, "e_rlwinm"))) {
        s.gnu = own->second;
        for (size_t i = 0; i < gnuops.size(); ++i) s.gnu = replace_all(s.gnu, "%" + std::to_string(i), gnuops[i]);
      } else {
        s.gnu = gname + " " + gops;
      }
      out.push_back(s);
    }
  }
  return out;
}

// Assembles the lines with GNU as; lines it refuses get their message in
// refused and are left out. Fills gnuword and gnureloc of the others.
bool run_gnu(std::vector<Sample *> &samples, const char *cpu, std::map<Sample *, std::string> &refused,
             std::string &trouble) {
  testkit::TempDir dir;
  for (int round = 0; round < 2; ++round) {
    std::string text;
    for (Sample *s : samples) text += " " + s->gnu + "\n";
    testkit::writefile(dir.file("g.s"), text);
    testkit::RunResult r = testkit::run(std::string("cd ") + testkit::quote(dir.path()) + " && " + GAS + " " + cpu +
                                        " -o g.o g.s");
    if (r.status == 0) break;
    if (round == 1) {
      trouble = r.err;
      return false;
    }
    std::istringstream in(r.err);
    std::string line;
    std::set<size_t> bad;
    while (std::getline(in, line)) {
      size_t c1 = line.find(':'), c2 = line.find(':', c1 + 1);
      if (line.compare(0, 4, "g.s:") || c2 == std::string::npos || !isdigit((unsigned char)line[c1 + 1])) continue;
      size_t n = std::stoul(line.substr(c1 + 1, c2 - c1 - 1));
      if (n >= 1 && n <= samples.size() && line.find("Error:") != std::string::npos) {
        bad.insert(n - 1);
        refused[samples[n - 1]] = line.substr(line.find("Error:") + 7);
      }
    }
    std::vector<Sample *> keep;
    for (size_t i = 0; i < samples.size(); ++i)
      if (!bad.count(i)) keep.push_back(samples[i]);
    samples = keep;
  }
  testkit::RunResult c = testkit::run(std::string("cd ") + testkit::quote(dir.path()) + " && " + OBJCOPY +
                                      " -O binary -j .text g.o g.bin");
  std::string bin = testkit::readfile(dir.file("g.bin"));
  std::map<size_t, Sample *> at;   // by offset
  size_t size = 0;
  for (Sample *s : samples) {
    at[size] = s;
    size += asmforms[s->form].row->length;
  }
  if (c.status != 0 || bin.size() != size) {
    trouble = "unexpected GNU output size " + std::to_string(bin.size());
    return false;
  }
  for (auto [off, s] : at) {
    const unsigned char *p = (const unsigned char *)bin.data() + off;
    s->gnuword = asmforms[s->form].row->length == 2 ? (uint32_t)p[0] << 8 | p[1]
                                                     : (uint32_t)p[0] << 24 | (uint32_t)p[1] << 16 | (uint32_t)p[2] << 8 | p[3];
    s->gnutook = true;
  }
  testkit::RunResult rel = testkit::run(std::string("cd ") + testkit::quote(dir.path()) + " && " + OBJDUMP + " -r g.o");
  std::istringstream in(rel.out);
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream fields(line);
    std::string off, type;
    if (!(fields >> off >> type) || type.compare(0, 6, "R_PPC_")) continue;
    auto it = at.upper_bound(std::stoul(off, nullptr, 16));
    if (it != at.begin()) std::prev(it)->second->gnureloc = type;
  }
  return true;
}

std::string hex(uint32_t w) {
  char b[16];
  snprintf(b, sizeof b, "%08X", w);
  return b;
}

// Assembles every sample here and by GNU as and compares them; every form
// of the mode must have at least one sample compared.
void walk(bool vle) {
  if (!testkit::havetool(GAS) || !testkit::havetool(OBJCOPY) || !testkit::havetool(OBJDUMP))
    GTEST_SKIP() << "GNU binutils for PowerPC are not installed";
  build_forms();
  std::vector<Sample> samples = make_samples(vle);
  ASSERT_GT(samples.size(), vle ? 500u : 2000u);

  std::string src;
  for (const Sample &s : samples) src += " " + s.ours + "\n";
  if (getenv("TQ_DUMP_SAMPLES")) testkit::writefile(getenv("TQ_DUMP_SAMPLES"), src);
  enctest::Run ours = enctest::assemble(src, false, vle ? "vle" : nullptr);
  EXPECT_EQ(ours.errors, "");
  std::map<long, const enctest::Emitted *> byline;
  for (const auto &e : ours.insns) byline[e.line] = &e;

  std::vector<Sample *> main, many;
  for (Sample &s : samples) (s.many ? many : main).push_back(&s);
  std::map<Sample *, std::string> refused;
  std::string trouble;
  ASSERT_TRUE(run_gnu(main, vle ? "-mvle -mregnames" : "-me500", refused, trouble)) << trouble;
  ASSERT_TRUE(run_gnu(many, "-me500mc -many", refused, trouble)) << trouble;

  std::vector<bool> compared(asmformcount, false);
  std::set<const IsaRow *> rowscompared;
  int mismatches = 0;
  size_t equal = 0;
  for (size_t i = 0; i < samples.size(); ++i) {
    Sample &s = samples[i];
    if (!s.gnutook) {
      bool known = false;
      for (const char *m : gnu_refusals) known = known || refused[&s].find(m) != std::string::npos;
      EXPECT_TRUE(known) << s.ours << "  /  " << s.gnu << ": GNU says " << refused[&s];
      continue;
    }
    auto it = byline.find((long)i + 1);
    if (it == byline.end()) {
      ADD_FAILURE() << s.ours << ": nothing emitted";
      continue;
    }
    const InsnOut &o = it->second->out;
    const IsaRow &row = *asmforms[s.form].row;
    std::string reloc = o.hasreloc ? gnu_reloc_of(o.reloc, row) : "";
    if (o.word != s.gnuword || reloc != s.gnureloc || o.length != row.length) {
      // Under a Book E name another form of the same or a shorter length may
      // come first; a longer one means a short form was missed.
      if (s.booke_name && o.length <= row.length) continue;
      if (++mismatches <= 60)
        ADD_FAILURE() << s.ours << "  ->  " << hex(o.word) << " " << reloc << ";  GNU " << s.gnu << "  ->  "
                      << hex(s.gnuword) << " " << s.gnureloc;
      continue;
    }
    compared[s.form] = true;
    rowscompared.insert(&row);
    equal++;
  }
  EXPECT_EQ(mismatches, 0);
  EXPECT_GT(equal, samples.size() * (vle ? 6 : 9) / 10);
  for (size_t fi = 0; fi < asmformcount; ++fi) {
    const AsmForm &f = asmforms[fi];
    if (vle_only(f) != vle || never_taken_by_gnu(f) || (vle && vle_without_gnu(f))) continue;
    // VLE rows appear under two names; one compared sample covers the row.
    if (vle ? rowscompared.count(f.row) == 0 : !compared[fi])
      ADD_FAILURE() << "no sample of form " << fi << " (" << mnemonic_names[f.mnemonic - 1] << ", facts line "
                    << f.row->line << ") was compared";
  }
}

TEST(GnuTable, EveryFormOutsideVleAssemblesAsGnuDoes) { walk(false); }

TEST(GnuTable, EveryVleFormAssemblesAsGnuDoes) { walk(true); }

}  // namespace
