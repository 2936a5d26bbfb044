// Walks every row of the encoding table and checks it against the GNU tools
// for PowerPC: each row gives samples with operands across their ranges; the
// word built from the row must equal what GNU as makes of the same text, and
// GNU objdump must show the row's mnemonic and operands for that word.
#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "isa.h"
#include "testkit.h"

namespace {

const char *const AS = "powerpc-linux-gnu-as";
const char *const OBJDUMP = "powerpc-linux-gnu-objdump";
const char *const OBJCOPY = "powerpc-linux-gnu-objcopy";

// Intended differences from the GNU tools, by row name.
struct GnuDiff {
  const char *name;
  const char *gnuname;  // the name GNU as takes for the same instruction
  const char *extra;    // operand text GNU needs appended ("" for none)
  const char *shown;    // operand text objdump appends ("" for none)
  const char *why;
};
const GnuDiff gnudiffs[] = {
    {"extzb", "andi.", ",255", ",255", "this assembler's own: zero-extend a byte through andi."},
    {"extzh", "andi.", ",65535", ",65535", "this assembler's own: zero-extend a halfword through andi."},
    {"evmwhusiaaw", "evmwhusiaa", "", "", "the SPE manual's spelling; GNU drops the final w"},
    {"evmwhssmaaw", "evmwhssmaa", "", "", "the SPE manual's spelling; GNU drops the final w"},
    {"evmwhssfaaw", "evmwhssfaa", "", "", "the SPE manual's spelling; GNU drops the final w"},
    {"evmwhsmiaaw", "evmwhsmiaa", "", "", "the SPE manual's spelling; GNU drops the final w"},
    {"evmwhsmfaaw", "evmwhsmfaa", "", "", "the SPE manual's spelling; GNU drops the final w"},
    {"evmwhusianw", "evmwhusian", "", "", "the SPE manual's spelling; GNU drops the final w"},
    {"evmwhssianw", "evmwhssian", "", "", "the SPE manual's spelling; GNU drops the final w"},
    {"evmwhssfanw", "evmwhssfan", "", "", "the SPE manual's spelling; GNU drops the final w"},
    {"evmwhsmianw", "evmwhsmian", "", "", "the SPE manual's spelling; GNU drops the final w"},
    {"evmwhsmfanw", "evmwhsmfan", "", "", "the SPE manual's spelling; GNU drops the final w"},
    {"tlbie", "tlbie", "", ",r0", "objdump shows the RS operand of later architectures"},
};

const GnuDiff *gnudiff(const char *name) {
  for (const GnuDiff &d : gnudiffs)
    if (std::string(name) == d.name) return &d;
  return nullptr;
}

// GNU as and objdump options for a row: e500 for what e500 cores implement,
// the whole architecture otherwise, VLE for VLE rows.
enum Tool { T_E500, T_ANY, T_E500MC, T_VLE, T_TOOLS };

Tool toolof(const IsaRow &r) {
  if (!(r.flags & ISA_F_BOOKE)) return T_VLE;
  // -many takes wait from a later architecture with another encoding.
  if (std::string(r.name) == "wait") return T_E500MC;
  if (r.flags & (ISA_F_FP | ISA_F_PPC64 | ISA_F_NOE500)) return T_ANY;
  return T_E500;
}

struct Sample {
  const IsaRow *row;
  IsaValue val[5];
  unsigned variant;
  uint32_t word;
  uint32_t addr;
  std::string text;    // GNU syntax for GNU as
  std::string expect;  // what objdump should show
};

const char *const crbits[4] = {"lt", "gt", "eq", "so"};

// A value for operand i of sample k (0: smallest, 1: largest, 2: a middle value).
IsaValue samplevalue(const IsaRow &r, unsigned i, unsigned k) {
  const IsaOperand &op = r.op[i];
  unsigned w = IsaWidth(op);
  IsaValue v;
  std::string name = r.name;
  // GNU as refuses BO values that Book E leaves undefined or that decrement
  // CTR in bcctr, time base numbers other than TBL and TBU, and lmw loading
  // its own base register.
  if (op.kind == ISA_UIMM && op.field[0].pos == 21 && w == 5 && name.rfind("bc", 0) == 0) {
    v.v = k == 0 ? 4 : k == 1 ? 20 : 12;
    return v;
  }
  // e_bc with BO32 2 or 3 ignores BI: objdump shows e_bdnz/e_bdz, whose own rows cover them.
  if (op.kind == ISA_UIMM && op.field[0].pos == 20 && w == 2 && name.rfind("e_bc", 0) == 0) {
    v.v = k == 1 ? 1 : 0;
    return v;
  }
  if (name == "mftb" && op.kind == ISA_SPR) {
    v.v = k == 1 ? 269 : 268;
    return v;
  }
  if ((name == "lswi" || name == "stswi") && op.kind == ISA_UIMM) {
    v.v = k == 0 ? 1 : k == 1 ? 31 : 7;  // 0 stands for 32 bytes
    return v;
  }
  if (name == "lmw" && k == 0 && i == 0) {
    v.v = 2;
    return v;
  }
  static const int regs[3][5] = {{0, 1, 2, 3, 4}, {31, 30, 29, 28, 27}, {13, 7, 21, 5, 9}};
  static const int rx[3][5] = {{0, 1, 2, 3, 4}, {31, 30, 29, 28, 27}, {24, 7, 25, 5, 6}};
  int64_t smin = w ? -(int64_t(1) << (w - 1)) : 0, smax = -smin - 1, umax = (int64_t(1) << w) - 1;
  switch (op.kind) {
    case ISA_GPR: case ISA_GPR0: case ISA_FPR: case ISA_CRB:
      v.v = regs[k][i] & (int)umax;
      break;
    case ISA_RX: v.v = rx[k][i]; break;
    case ISA_ARX: v.v = 8 + (regs[k][i] & 15); break;
    case ISA_CRF: v.v = k == 0 ? 0 : k == 1 ? (int)umax : 1; break;
    case ISA_SIMM:
      if (r.flags & ISA_F_NEG) v.v = (int32_t)(k == 0 ? -smax : k == 1 ? -smin : -5);
      else v.v = (int32_t)(k == 0 ? smin : k == 1 ? smax : -5);
      break;
    case ISA_UIMM: case ISA_SPR: v.v = (int32_t)(k == 0 ? 0 : k == 1 ? umax : umax / 3); break;
    case ISA_UIMM1: v.v = (int32_t)(k == 0 ? 1 : k == 1 ? umax + 1 : 7); break;
    case ISA_SCI8:
      v.v = k == 0 ? 0x000000FF : k == 1 ? 0x12FFFFFF : 0x00340000;
      if (r.flags & ISA_F_NEG) v.v = -v.v;
      break;
    case ISA_BD: case ISA_BA:
      v.v = (int32_t)((k == 0 ? smin : k == 1 ? smax : 25) * op.scale);
      break;
    case ISA_MEM:
      v.v = (int32_t)((k == 0 ? smin : k == 1 ? smax : -6) * op.scale);
      v.base = (uint8_t)(k == 0 ? 1 : k == 1 ? 30 : 7);
      break;
    case ISA_MEMU:
      v.v = (int32_t)((k == 0 ? 0 : k == 1 ? umax : 3) * op.scale);
      v.base = (uint8_t)(k == 0 ? 1 : k == 1 ? 30 : 7);
      break;
    case ISA_MEMSD4:
      v.v = (int32_t)((k == 0 ? 0 : k == 1 ? umax : 3) * op.scale);
      v.base = (uint8_t)(k == 0 ? 1 : k == 1 ? 30 : 7);
      break;
    case ISA_SHN: case ISA_SHB: {
      // (n, b) pairs valid for every conversion: b + n <= 32 and n <= b.
      static const int n2[3] = {1, 1, 8}, b2[3] = {1, 31, 12}, n1[3] = {0, 31, 9};
      bool two = r.conv >= ISA_CONV_EXTLWI && r.conv <= ISA_CONV_CLRLSLWI;
      v.v = op.kind == ISA_SHB ? b2[k] : two ? n2[k] : n1[k];
      if (r.conv == ISA_CONV_SLDI && k == 1) v.v = 63;
      break;
    }
    default: break;
  }
  return v;
}

std::string hex(uint32_t v) {
  char b[16];
  std::snprintf(b, sizeof b, "0x%x", v);
  return b;
}

std::string crbtext(int v) {
  if (v < 4) return crbits[v];
  return "4*cr" + std::to_string(v / 4) + "+" + crbits[v % 4];
}

// One operand in GNU as syntax (gas) or as objdump shows it.
std::string operandtext(const IsaRow &r, unsigned i, const IsaValue &v, uint32_t addr, uint32_t word,
                        bool gas) {
  const IsaOperand &op = r.op[i];
  switch (op.kind) {
    case ISA_GPR: case ISA_RX: case ISA_ARX: return "r" + std::to_string(v.v);
    case ISA_GPR0: return v.v ? "r" + std::to_string(v.v) : "0";
    case ISA_FPR: return "f" + std::to_string(v.v);
    case ISA_CRF: return "cr" + std::to_string(v.v);
    case ISA_CRB: return gas ? std::to_string(v.v) : crbtext(v.v);
    case ISA_BD:
      if (gas) return v.v < 0 ? ".-" + std::to_string(-(int64_t)v.v) : ".+" + std::to_string(v.v);
      return hex(addr + (uint32_t)v.v);
    case ISA_BA: return gas ? std::to_string(v.v) : hex((uint32_t)v.v);
    case ISA_SCI8:
      // objdump widens a value with the fill bit (bit 10) to 64 bits of ones.
      if (gas) return hex((uint32_t)v.v);
      return std::to_string((int64_t)(uint32_t)v.v - ((word >> 10 & 1) ? (int64_t(1) << 32) : 0));
    case ISA_MEM: case ISA_MEMU: case ISA_MEMSD4:
      return std::to_string(v.v) + "(" + (v.base || op.kind == ISA_MEMSD4 ? "r" + std::to_string(v.base) : "0") + ")";
    default: return std::to_string(v.v);
  }
}

std::string mnemonic(const IsaRow &r, unsigned variant) {
  std::string m = r.name;
  if (variant & ISA_V_OE) m += "o";
  if (variant & ISA_V_RC) m += ".";
  return m;
}

// objdump leaves out a leading operand that is optional and zero: the cr0 of
// compares and conditional branches, CT 0 of the cache instructions, MO 0 of
// mbar; a trailing zero L of mtmsrd; and the time base number 268 of mftb.
bool shortform(const Sample &s, const std::string &got) {
  const IsaRow &r = *s.row;
  const std::string &e = s.expect;
  if (std::string(r.name) == "mftb" && r.nop == 2 && s.val[1].v == 268) return got == e.substr(0, e.rfind(','));
  if (r.nop > 1 && s.val[r.nop - 1].v == 0 && r.op[r.nop - 1].kind == ISA_UIMM &&
      got == e.substr(0, e.rfind(',')))
    return true;
  if (r.nop == 0 || s.val[0].v != 0 || (r.op[0].kind != ISA_CRF && r.op[0].kind != ISA_UIMM)) return false;
  size_t sp = e.find(' ');
  size_t comma = e.find(',', sp);
  return got == e.substr(0, sp) + (comma == std::string::npos ? "" : " " + e.substr(comma + 1));
}

void build(Sample &s) {
  s.word = IsaEncode(*s.row, s.val, s.variant);
  // The assembler's VLE form of a Book E name (extzb, la in VLE code) is
  // written for GNU as the VLE instruction the word is, with the operands
  // the word holds: its fixed bits must be that instruction's.
  const IsaRow *vle = (s.row->asmflags & ISA_A_LAST) ? IsaDecode(s.word, s.row->length, true, false, nullptr) : nullptr;
  const IsaRow &r = vle ? *vle : *s.row;
  IsaValue val[5];
  for (unsigned i = 0; i < r.nop; ++i) val[i] = vle ? IsaExtract(r, i, s.word) : s.val[i];
  std::string gas, shown;
  for (unsigned i = 0; i < r.nop; ++i) {
    gas += (i ? "," : "") + operandtext(r, i, val[i], s.addr, s.word, true);
    shown += (i ? "," : "") + operandtext(r, i, val[i], s.addr, s.word, false);
  }
  std::string m = mnemonic(r, s.variant);
  if (const GnuDiff *d = vle ? nullptr : gnudiff(r.name)) {
    s.text = std::string(d->gnuname) + " " + gas + d->extra;
    s.expect = std::string(d->gnuname) + " " + shown + d->shown;
  } else {
    // GNU writes the CR field of an SPE compare or test out, cr0 too.
    bool nocrf = r.nop == 2 && r.op[0].kind == ISA_GPR && !strncmp(r.name, "ef", 2) &&
                 (strstr(r.name, "cmp") || strstr(r.name, "tst"));
    s.text = m + (nocrf ? " 0," : " ") + gas;
    s.expect = m + (shown.empty() ? "" : nocrf ? " cr0," + shown : " " + shown);
  }
}

const char *asopt(Tool t) {
  return t == T_E500 ? "-me500" : t == T_ANY ? "-many" : t == T_E500MC ? "-me500mc" : "-mvle";
}
const char *dumpopt(Tool t) {
  return t == T_E500 ? "e500" : t == T_ANY ? "any" : t == T_E500MC ? "e500mc" : "vle";
}

std::string source(const std::vector<std::string> &lines, Tool t) {
  std::string s = t == T_VLE ? "\t.section .text,\"axv\"\n" : "\t.text\n";
  for (const std::string &l : lines) s += "\t" + l + "\n";
  return s;
}

// Assembles the lines; returns the bytes of .text and fills errline with the
// (0-based) lines GNU as refused.
std::string assemble(const testkit::TempDir &td, const std::vector<std::string> &lines, Tool t,
                     std::map<size_t, std::string> *errline) {
  std::string src = td.file("in.s"), obj = td.file("in.o"), bin = td.file("in.bin");
  testkit::writefile(src, source(lines, t));
  auto res = testkit::run(std::string(AS) + " -mregnames " + asopt(t) + " " + src + " -o " + obj);
  std::istringstream err(res.err);
  for (std::string l; std::getline(err, l);) {
    size_t c = l.find(".s:");
    if (c == std::string::npos) continue;
    size_t n = std::strtoul(l.c_str() + c + 3, nullptr, 10);
    if (n >= 2 && l.find("Error") != std::string::npos) (*errline)[n - 2] = l.substr(l.find("Error"));
  }
  if (res.status != 0) return "";
  testkit::run(std::string(OBJCOPY) + " -O binary -j .text " + obj + " " + bin);
  return testkit::readfile(bin);
}

// objdump's text per address for an object.
std::map<uint32_t, std::string> disassemble(const testkit::TempDir &td, Tool t) {
  std::map<uint32_t, std::string> out;
  auto res = testkit::run(std::string(OBJDUMP) + " -d -M " + dumpopt(t) + " " + td.file("in.o"));
  std::istringstream in(res.out);
  for (std::string l; std::getline(in, l);) {
    uint32_t a;
    std::string mn, ops;
    if (!testkit::objdumpline(l, a, mn, ops)) continue;
    if (!mn.empty() && (mn.back() == '+' || mn.back() == '-')) mn.pop_back();  // branch hints
    out[a] = ops.empty() ? mn : mn + " " + ops;
  }
  return out;
}

uint32_t wordat(const std::string &bytes, size_t at, unsigned len) {
  uint32_t w = 0;
  for (unsigned i = 0; i < len && at + i < bytes.size(); ++i) w = w << 8 | (uint8_t)bytes[at + i];
  return w;
}

void walk(Tool tool) {
  if (!testkit::havetool(AS) || !testkit::havetool(OBJDUMP) || !testkit::havetool(OBJCOPY))
    GTEST_SKIP() << "GNU binutils for PowerPC are not installed";
  std::vector<Sample> samples;
  uint32_t addr = 0;
  for (size_t ri = 0; ri < IsaRowCount(); ++ri) {
    const IsaRow &r = IsaRows()[ri];
    if (toolof(r) != tool) continue;
    unsigned variants = ((r.flags & ISA_F_RC) ? (unsigned)ISA_V_RC : 0u) | ((r.flags & ISA_F_OE) ? (unsigned)ISA_V_OE : 0u);
    for (unsigned k = 0; k < 3; ++k) {
      for (unsigned var = 0; var <= variants; ++var) {
        if (var & ~variants) continue;
        Sample s;
        s.row = &r;
        s.variant = var;
        s.addr = addr;
        for (unsigned i = 0; i < r.nop; ++i) {
          s.val[i] = samplevalue(r, i, k);
          ASSERT_TRUE(IsaFits(r, i, s.val[i])) << r.name << " line " << r.line << " operand " << i;
        }
        build(s);
        samples.push_back(s);
        addr += r.length;
      }
      if (r.nop == 0) break;
    }
  }
  ASSERT_FALSE(samples.empty());

  // GNU as must take every text and make the same word.
  testkit::TempDir td;
  std::vector<std::string> lines;
  for (const Sample &s : samples) lines.push_back(s.text);
  std::map<size_t, std::string> refused;
  std::string bytes = assemble(td, lines, tool, &refused);
  for (const auto &[n, msg] : refused) {
    const Sample &s = samples[n];
    ADD_FAILURE() << "line " << s.row->line << ": GNU as refuses '" << s.text << "': " << msg;
    char b[32];
    std::snprintf(b, sizeof b, s.row->length == 2 ? ".short 0x%04x" : ".long 0x%08x", s.word);
    lines[n] = b;
  }
  if (!refused.empty()) {
    std::map<size_t, std::string> again;
    bytes = assemble(td, lines, tool, &again);
  }
  ASSERT_EQ(bytes.size(), (size_t)addr) << "GNU as made a different amount of code";
  for (const Sample &s : samples) {
    uint32_t got = wordat(bytes, s.addr, s.row->length);
    EXPECT_EQ(got, s.word) << "line " << s.row->line << ": '" << s.text << "' GNU as 0x" << std::hex
                           << got << ", table 0x" << s.word;
  }

  // objdump must show the row's text for the table's word. Where it prefers
  // another simplified mnemonic for the same word, its text must assemble back
  // to that word.
  lines.clear();
  for (const Sample &s : samples) {
    char b[32];
    std::snprintf(b, sizeof b, s.row->length == 2 ? ".short 0x%04x" : ".long 0x%08x", s.word);
    lines.push_back(b);
  }
  std::map<size_t, std::string> none;
  assemble(td, lines, tool, &none);
  auto shown = disassemble(td, tool);
  std::vector<const Sample *> other;
  std::vector<std::string> othertext;
  for (const Sample &s : samples) {
    const std::string &got = shown[s.addr];
    if (got == s.expect || shortform(s, got)) continue;
    std::string gotname = got.substr(0, got.find(' '));
    std::string wantname = s.expect.substr(0, s.expect.find(' '));
    if (gotname == wantname || got.empty() || gotname == ".long" || gotname == ".short") {
      ADD_FAILURE() << "line " << s.row->line << ": objdump shows '" << got << "' for 0x" << std::hex
                    << s.word << ", table says '" << s.expect << "'";
      continue;
    }
    other.push_back(&s);
    // A relative target shown as an address goes back as an offset from ".".
    std::string t = got;
    size_t cut = t.find_last_of(", ");
    bool relative = false;
    for (unsigned i = 0; i < s.row->nop; ++i) relative |= s.row->op[i].kind == ISA_BD;
    if (relative && cut != std::string::npos && t.compare(cut + 1, 2, "0x") == 0) {
      int32_t off = (int32_t)((uint32_t)std::strtoul(t.c_str() + cut + 1, nullptr, 16) - s.addr);
      t = t.substr(0, cut + 1) + (off < 0 ? ".-" + std::to_string(-(int64_t)off) : ".+" + std::to_string(off));
    }
    othertext.push_back(t);
  }
  if (!other.empty()) {
    // Round trip of objdump's own spelling (absolute targets become relative).
    std::vector<std::string> back;
    for (size_t i = 0; i < other.size(); ++i) back.push_back(othertext[i]);
    testkit::TempDir td2;
    std::map<size_t, std::string> bad;
    std::string src;
    for (size_t i = 0; i < back.size(); ++i) {
      char org[32];
      std::snprintf(org, sizeof org, ".org 0x%x", other[i]->addr);
      src += std::string(org) + "\n\t" + back[i] + "\n";
    }
    std::vector<std::string> one{src};
    std::string b2 = assemble(td2, one, tool, &bad);
    for (const auto &[n, msg] : bad) ADD_FAILURE() << "round trip: " << msg;
    for (size_t i = 0; i < other.size(); ++i) {
      const Sample &s = *other[i];
      uint32_t got = wordat(b2, s.addr, s.row->length);
      EXPECT_EQ(got, s.word) << "line " << s.row->line << ": objdump shows '" << othertext[i]
                             << "' for 0x" << std::hex << s.word << ", table says '" << s.expect
                             << "'";
    }
  }
}

// Every word objdump shows under a mnemonic of this table must be decoded by
// the table: a sweep over the opcode and extended-opcode fields finds forms
// the rows lack. Returns objdump's text per word.
std::map<uint32_t, std::string> sweep(const std::vector<uint32_t> &words, unsigned length, Tool tool) {
  testkit::TempDir td;
  std::vector<std::string> lines;
  char b[32];
  for (uint32_t w : words) {
    std::snprintf(b, sizeof b, length == 2 ? ".short 0x%04x" : ".long 0x%08x", w);
    lines.push_back(b);
    // A halfword that begins a 32-bit instruction takes the padding with it.
    if (length == 2) lines.push_back(".short 0x0000");
  }
  std::map<size_t, std::string> none;
  assemble(td, lines, tool, &none);
  auto shown = disassemble(td, tool);
  std::map<uint32_t, std::string> out;
  for (size_t i = 0; i < words.size(); ++i) out[words[i]] = shown[(uint32_t)(i * length * (length == 2 ? 2 : 1))];
  return out;
}

// Whether objdump's mnemonic is a row name, maybe with the "o" and "." of a variant.
bool ourname(const std::string &m) {
  uint32_t rows[1];
  std::string base = m;
  if (IsaFind(base, false, rows, 1)) return true;
  if (!base.empty() && base.back() == '.') base.pop_back();
  if (!base.empty() && base.back() == 'o') base.pop_back();
  return IsaFind(base, false, rows, 1) > 0;
}

void checksweep(const std::vector<uint32_t> &words, unsigned length, Tool tool) {
  if (!testkit::havetool(AS) || !testkit::havetool(OBJDUMP))
    GTEST_SKIP() << "GNU binutils for PowerPC are not installed";
  auto shown = sweep(words, length, tool);
  size_t known = 0;
  for (uint32_t w : words) {
    // In VLE code only words whose top nibble is 1, 3, 5 or 7 are 32-bit instructions.
    if (tool == T_VLE && ((w >> 28) > 7 || !(w >> 28 & 1))) continue;
    // lwarx with bit 0 set carries the lock hint of later architectures.
    if ((w & 0xFC0007FF) == 0x7C000029) continue;
    const std::string &t = shown[w];
    std::string m = t.substr(0, t.find(' '));
    // And the reverse: what the table decodes for these cores, objdump knows;
    // except the invalid forms that zero fields make of the update loads and
    // stores (rA = 0) and of lmw (loading its base), which objdump refuses.
    const IsaRow *mine = IsaDecode(w, length, tool == T_VLE, false, nullptr);
    std::string mn = mine ? mine->name : "";
    bool invalid = mn == "lmw" || (mn.size() > 2 && (mn.back() == 'u' || mn.compare(mn.size() - 2, 2, "ux") == 0) &&
                                   (mn[0] == 'l' || mn[0] == 's'));
    if (mine && !invalid && !(mine->flags & (ISA_F_FP | ISA_F_PPC64 | ISA_F_NOE500)) && tool != T_ANY) {
      EXPECT_TRUE(m != ".long" && !m.empty()) << std::hex << "0x" << w << ": table has " << mine->name
                                              << " (line " << std::dec << mine->line << "), objdump does not know it";
    }
    if (!ourname(m)) continue;
    ++known;
    const IsaRow *r = IsaDecode(w, length, tool == T_VLE, true, nullptr);
    EXPECT_NE(r, nullptr) << std::hex << "0x" << w << ": objdump shows '" << t << "', the table has no row";
  }
  EXPECT_GT(known, 0u);
}

}  // namespace

// Opcode sweeps with the operand fields zero (the extended opcodes of 4, 19,
// 31, 59 and 63; the VLE opcodes 6, 28 and 31).
TEST(IsaGnu, SweepBookE) {
  std::vector<uint32_t> w;
  for (uint32_t xo = 0; xo < 2048; ++xo) w.push_back(0x10000000 | xo);
  for (uint32_t xo = 0; xo < 2048; ++xo) w.push_back(0x4C000000 | xo);
  for (uint32_t xo = 0; xo < 2048; ++xo) w.push_back(0x7C000000 | xo);
  for (uint32_t op = 0; op < 64; ++op) w.push_back(op << 26);
  checksweep(w, 4, T_E500);
  w.clear();
  for (uint32_t xo = 0; xo < 2048; ++xo) w.push_back(0xFC000000 | xo);
  for (uint32_t xo = 0; xo < 2048; ++xo) w.push_back(0xEC000000 | xo);
  checksweep(w, 4, T_ANY);
}

TEST(IsaGnu, SweepVle) {
  std::vector<uint32_t> w;
  for (uint32_t xo = 0; xo < 256; ++xo) w.push_back(0x18000000 | xo << 8);
  for (uint32_t xo = 0; xo < 32; ++xo) w.push_back(0x70000000 | xo << 11);
  for (uint32_t xo = 0; xo < 2048; ++xo) w.push_back(0x7C000000 | xo);
  for (uint32_t op = 0; op < 64; ++op) w.push_back(op << 26);
  for (uint32_t bo = 0; bo < 64; ++bo) w.push_back(0x7A000000 | bo << 16);
  checksweep(w, 4, T_VLE);
}

// All 65,536 halfwords: the 16-bit rows decode exactly what objdump shows as
// a 16-bit instruction, under the same name.
TEST(IsaGnu, SweepVle16) {
  if (!testkit::havetool(AS) || !testkit::havetool(OBJDUMP))
    GTEST_SKIP() << "GNU binutils for PowerPC are not installed";
  std::vector<uint32_t> w;
  for (uint32_t h = 0; h < 0x10000; ++h) w.push_back(h);
  auto shown = sweep(w, 2, T_VLE);
  // 16-bit instructions of later cores, outside this vocabulary.
  const std::string later[] = {"se_rfmci", "se_rfgi", "se_ehpriv"};
  for (uint32_t h : w) {
    const std::string &t = shown[h];
    std::string m = t.substr(0, t.find(' '));
    bool gnu16 = m.rfind("se_", 0) == 0;
    for (const std::string &x : later) gnu16 &= m != x;
    unsigned var = 0;
    const IsaRow *r = IsaDecode(h, 2, true, true, &var);
    if (!gnu16 || !r) {
      EXPECT_EQ(gnu16, r != nullptr) << std::hex << "0x" << h << ": objdump '" << t << "', table "
                                     << (r ? r->name : "none");
      continue;
    }
    std::string want = mnemonic(*r, var);
    for (unsigned i = 0; i < r->nop; ++i)
      want += (i ? "," : " ") + operandtext(*r, i, IsaExtract(*r, i, h), h * 4, h, false);
    EXPECT_EQ(t, want) << std::hex << "0x" << h;
  }
}

TEST(IsaGnu, BookEAndSpeRowsForE500) { walk(T_E500); }
TEST(IsaGnu, BookERowsBeyondE500) {
  walk(T_ANY);
  walk(T_E500MC);
}
TEST(IsaGnu, VleRows) { walk(T_VLE); }
