// isagen: reads the encoding facts (powerpc.isa) and writes the C++ tables.
// Usage: isagen FACTS OUTPUT.cpp
// Every fault in the facts is reported as FILE:LINE: message and ends the build;
// the output is written to a temporary name and renamed only when complete.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "isa.h"

namespace {

struct Piece {
  int pos = 0, width = 0;
};

struct OperandDef {
  std::string name;
  int kind = ISA_NONE;
  std::vector<Piece> pieces;
  int basepos = 0;
  int scale = 1;
};

struct Op {
  const OperandDef *def = nullptr;
  std::vector<Piece> copies;
};

struct Row {
  std::string name, as, show, nodecode, nodecodebooke, noasm, also;
  int asmflags = 0;
  int xgroup = ISA_G_NONE, xop = ISA_OP_NONE, xflags = 0;
  bool listed = true;
  uint32_t match = 0, mask = 0, flags = 0;
  int length = 4;
  int rcbit = 0xFF, oebit = 0xFF;
  int conv = ISA_CONV_NONE;
  std::vector<Op> ops;
  int line = 0;
};

const char *factsname = "";
int lineno = 0;

[[noreturn]] void fail(const std::string &msg) {
  std::fprintf(stderr, "%s:%d: %s\n", factsname, lineno, msg.c_str());
  std::exit(1);
}

const std::map<std::string, int> kindnames = {
    {"gpr", ISA_GPR},   {"gpr0", ISA_GPR0}, {"rx", ISA_RX},       {"arx", ISA_ARX},
    {"fpr", ISA_FPR},   {"crf", ISA_CRF},   {"crb", ISA_CRB},     {"simm", ISA_SIMM},
    {"uimm", ISA_UIMM}, {"uimm1", ISA_UIMM1}, {"spr", ISA_SPR},   {"sci8", ISA_SCI8},
    {"bd", ISA_BD},     {"ba", ISA_BA},     {"mem", ISA_MEM},     {"memu", ISA_MEMU},
    {"memsd4", ISA_MEMSD4}, {"shn", ISA_SHN}, {"shb", ISA_SHB},
};

const std::map<std::string, int> convnames = {
    {"slwi", ISA_CONV_SLWI},     {"srwi", ISA_CONV_SRWI},       {"clrlwi", ISA_CONV_CLRLWI},
    {"clrrwi", ISA_CONV_CLRRWI}, {"rotrwi", ISA_CONV_ROTRWI},   {"extlwi", ISA_CONV_EXTLWI},
    {"extrwi", ISA_CONV_EXTRWI}, {"inslwi", ISA_CONV_INSLWI},   {"insrwi", ISA_CONV_INSRWI},
    {"clrlslwi", ISA_CONV_CLRLSLWI}, {"sldi", ISA_CONV_SLDI},
};

const std::map<std::string, uint32_t> flagnames = {
    {"booke", ISA_F_BOOKE}, {"vle", ISA_F_VLE},   {"vle16", ISA_F_VLE16}, {"spe", ISA_F_SPE},
    {"efs", ISA_F_EFS},     {"efd", ISA_F_EFD},   {"fp", ISA_F_FP},       {"ppc64", ISA_F_PPC64},
    {"alias", ISA_F_ALIAS}, {"neg", ISA_F_NEG},   {"link", ISA_F_LINK}, {"noe500", ISA_F_NOE500},
    {"high", ISA_F_HIGH},   {"reloc", ISA_F_RELOC},
};

const std::map<std::string, int> asmflagnames = {
    {"notwo", ISA_A_NOTWO},   {"cr0", ISA_A_CR0},         {"samereg", ISA_A_SAMEREG},
    {"ashigh", ISA_A_ASHIGH}, {"recform", ISA_A_RECFORM}, {"asmlast", ISA_A_LAST},
};

const char *const groupnames[] = {
#define ISA_X(e, n) #n,
    ISA_EXEC_GROUPS(ISA_X)
#undef ISA_X
};
const char *const opnames[] = {
    "none",
#define ISA_X(e, n) #n,
    ISA_EXEC_OPS(ISA_X)
#undef ISA_X
};

int lookupname(const char *const *names, int count, const std::string &name, const char *what) {
  for (int i = 0; i < count; ++i)
    if (name == names[i]) return i;
  fail(std::string("unknown ") + what + " '" + name + "'");
}

// Words separated by blanks; a word may hold a quoted text with blanks
// (nodecode="a reason"), which keeps its quotes off.
std::vector<std::string> words(const std::string &text) {
  std::vector<std::string> out;
  size_t i = 0;
  while (i < text.size()) {
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
    if (i >= text.size()) break;
    std::string w;
    while (i < text.size() && text[i] != ' ' && text[i] != '\t') {
      if (text[i] == '"') {
        size_t end = text.find('"', i + 1);
        if (end == std::string::npos) fail("unterminated quoted text");
        w += text.substr(i + 1, end - i - 1);
        i = end + 1;
      } else {
        w += text[i++];
      }
    }
    out.push_back(w);
  }
  return out;
}

// A reason given to nodecode= or noasm=: some words, not an empty text.
std::string reason(const std::string &attr, size_t at) {
  std::string r = attr.substr(at);
  if (r.find_first_not_of(' ') == std::string::npos) fail("'" + attr.substr(0, at - 1) + "' needs a reason");
  return r;
}

std::vector<std::string> split(const std::string &s, char sep) {
  std::vector<std::string> out;
  std::string cur;
  for (char c : s) {
    if (c == sep) {
      out.push_back(cur);
      cur.clear();
    } else {
      cur += c;
    }
  }
  out.push_back(cur);
  return out;
}

long number(const std::string &s, int base) {
  if (s.empty()) fail("missing number");
  char *end = nullptr;
  long v = std::strtol(s.c_str(), &end, base);
  if (*end) fail("bad number '" + s + "'");
  return v;
}

uint32_t piecebits(const Piece &p) {
  return (p.width >= 32 ? 0xFFFFFFFFu : ((1u << p.width) - 1)) << p.pos;
}

std::string cstr(const std::string &s) { return "\"" + s + "\""; }

// The state of the reading: the operands defined so far and the group
// line in force.
struct Facts {
  std::map<std::string, OperandDef> defs;
  std::vector<Row> rows;
  uint32_t groupflags = 0;
  std::string groupnodecode;   // the reason a group line gives its rows
};

// operand NAME KIND [POS:WIDTH...] [base=POS] [scale=N]
void readoperand(Facts &f, const std::vector<std::string> &w) {
  if (w.size() < 3) fail("operand needs a name and a kind");
  OperandDef d;
  d.name = w[1];
  auto k = kindnames.find(w[2]);
  if (k == kindnames.end()) fail("unknown kind '" + w[2] + "'");
  d.kind = k->second;
  for (size_t i = 3; i < w.size(); ++i) {
    if (w[i].rfind("base=", 0) == 0) {
      d.basepos = (int)number(w[i].substr(5), 10);
    } else if (w[i].rfind("scale=", 0) == 0) {
      d.scale = (int)number(w[i].substr(6), 10);
    } else {
      auto pw = split(w[i], ':');
      if (pw.size() != 2) fail("field '" + w[i] + "' is not POS:WIDTH");
      Piece p{(int)number(pw[0], 10), (int)number(pw[1], 10)};
      if (p.width < 1 || p.pos + p.width > 32) fail("field '" + w[i] + "' leaves the word");
      d.pieces.push_back(p);
    }
  }
  if (d.pieces.size() > 3) fail("at most three pieces per operand");
  if (d.pieces.empty() && d.kind != ISA_SHN && d.kind != ISA_SHB) fail("operand without fields");
  if (f.defs.count(d.name)) fail("operand '" + d.name + "' defined twice");
  f.defs[d.name] = d;
}

// group FLAG... [nodecode=REASON]: what the rows after it share.
void readgroup(Facts &f, const std::vector<std::string> &w) {
  f.groupflags = 0;
  f.groupnodecode.clear();
  for (size_t i = 1; i < w.size(); ++i) {
    if (w[i].rfind("nodecode=", 0) == 0) {
      f.groupnodecode = reason(w[i], 9);
      continue;
    }
    auto fl = flagnames.find(w[i]);
    if (fl == flagnames.end()) fail("unknown flag '" + w[i] + "'");
    f.groupflags |= fl->second;
  }
}

// The operand list of a row: NAME[|COPY...],... or "-".
void readrowoperands(const Facts &f, Row &r, const std::string &list) {
  if (list == "-") return;
  for (const std::string &o : split(list, ',')) {
    auto names = split(o, '|');
    auto d = f.defs.find(names[0]);
    if (d == f.defs.end()) fail("unknown operand '" + names[0] + "'");
    Op op;
    op.def = &d->second;
    for (size_t i = 1; i < names.size(); ++i) {
      auto c = f.defs.find(names[i]);
      if (c == f.defs.end()) fail("unknown operand '" + names[i] + "'");
      if (c->second.pieces.size() != 1 || op.def->pieces.size() != 1 ||
          c->second.pieces[0].width != op.def->pieces[0].width)
        fail("copy '" + names[i] + "' must be one field as wide as '" + names[0] + "'");
      op.copies.push_back(c->second.pieces[0]);
    }
    if (op.copies.size() > 2) fail("at most two copies");
    r.ops.push_back(op);
  }
  if (r.ops.size() > 5) fail("at most five operands");
}

// One attribute word of a row.
void readattribute(Row &r, const std::string &a) {
  if (a.rfind("rc=", 0) == 0) {
    r.rcbit = (int)number(a.substr(3), 10);
    r.flags |= ISA_F_RC;
  } else if (a.rfind("oe=", 0) == 0) {
    r.oebit = (int)number(a.substr(3), 10);
    r.flags |= ISA_F_OE;
  } else if (a.rfind("as=", 0) == 0) {
    r.as = a.substr(3);
  } else if (a.rfind("x=", 0) == 0) {
    auto gw = split(a.substr(2), ':');
    if (gw.size() > 2) fail("x= is GROUP or GROUP:OP");
    r.xgroup = lookupname(groupnames, ISA_GROUPS, gw[0], "execution group");
    if (r.xgroup == ISA_G_NONE) fail("x= needs a group other than none");
    if (gw.size() == 2) r.xop = lookupname(opnames, ISA_OPS, gw[1], "operation");
  } else if (a == "byte" || a == "half" || a == "sign" || a == "update") {
    r.xflags |= a == "byte" ? ISA_X_BYTE : a == "half" ? ISA_X_HALF : a == "sign" ? ISA_X_SIGN : ISA_X_UPDATE;
  } else if (a.rfind("show=", 0) == 0) {
    r.show = a.substr(5);
  } else if (a.rfind("nodecode=", 0) == 0) {
    r.nodecode = reason(a, 9);
  } else if (a.rfind("nodecode-booke=", 0) == 0) {
    r.nodecodebooke = reason(a, 15);
  } else if (a.rfind("noasm=", 0) == 0) {
    r.noasm = reason(a, 6);
  } else if (a.rfind("also=", 0) == 0) {
    if (!r.also.empty()) fail("at most one also=");
    r.also = a.substr(5);
    if (r.also.empty()) fail("also= needs a name");
  } else if (asmflagnames.count(a)) {
    r.asmflags |= asmflagnames.at(a);
  } else if (a == "nolist") {
    r.listed = false;
  } else if (a.rfind("conv=", 0) == 0) {
    auto c = convnames.find(a.substr(5));
    if (c == convnames.end()) fail("unknown conversion '" + a + "'");
    r.conv = c->second;
  } else {
    auto fl = flagnames.find(a);
    if (fl == flagnames.end()) fail("unknown attribute '" + a + "'");
    r.flags |= fl->second;
  }
}

// The bits of a row: fixed bits, the record and overflow bits and the
// operands' fields apart from one another.
void checkrowbits(const Row &r) {
  uint32_t wordmask = r.length == 2 ? 0xFFFFu : 0xFFFFFFFFu;
  if (r.mask & ~wordmask) fail("mask wider than the instruction");
  if (r.match & ~r.mask) fail("match has bits outside the mask");
  for (int b : {r.rcbit, r.oebit}) {
    if (b == 0xFF) continue;
    if (b >= r.length * 8) fail("record/overflow bit outside the instruction");
    if (!(r.mask >> b & 1) || (r.match >> b & 1)) fail("record/overflow bit must be a clear mask bit");
  }
  uint32_t used = 0;
  bool hasconv = false;
  for (const Op &op : r.ops) {
    std::vector<Piece> all = op.def->pieces;
    all.insert(all.end(), op.copies.begin(), op.copies.end());
    if (op.def->kind == ISA_MEM || op.def->kind == ISA_MEMU || op.def->kind == ISA_MEMSD4)
      all.push_back({op.def->basepos, op.def->kind == ISA_MEMSD4 ? 4 : 5});
    if (op.def->kind == ISA_SHN || op.def->kind == ISA_SHB) hasconv = true;
    for (const Piece &p : all) {
      uint32_t b = piecebits(p);
      if (b & ~wordmask) fail("operand '" + op.def->name + "' leaves the instruction");
      if (b & r.mask) fail("operand '" + op.def->name + "' overlaps fixed bits");
      if (b & used) fail("operand '" + op.def->name + "' overlaps another operand");
      used |= b;
    }
  }
  if (hasconv != (r.conv != ISA_CONV_NONE)) fail("shift operands need conv= and conv= needs them");
}

// The attributes of a row fit one another.
void checkrowattributes(const Row &r) {
  if (!r.as.empty() && !(r.flags & ISA_F_VLE)) fail("as= names the Book E form of a VLE row");
  // Every row is decoded by the simulator or says why not, never both.
  if (r.xgroup == ISA_G_NONE && r.nodecode.empty())
    fail("row '" + r.name + "' has neither x= (decoded) nor nodecode= (with the reason it is not)");
  if (r.xgroup != ISA_G_NONE && !r.nodecode.empty()) fail("row '" + r.name + "' has both x= and nodecode=");
  if (!r.nodecodebooke.empty() && (r.xgroup == ISA_G_NONE || !(r.flags & ISA_F_BOOKE) || !(r.flags & ISA_F_VLE)))
    fail("nodecode-booke= is for a decoded row of both Book E and VLE code");
  if (r.xflags && r.xgroup == ISA_G_NONE) fail("access flags without x=");
  if (!r.show.empty() && r.xgroup == ISA_G_NONE) fail("show= without x=");
  // The assembler's shaping flags only on the rows they can shape.
  bool vle32 = (r.flags & ISA_F_VLE) && !(r.flags & ISA_F_BOOKE) && r.length == 4;
  auto kindof = [&r](size_t i) { return i < r.ops.size() ? r.ops[i].def->kind : (int)ISA_NONE; };
  if ((r.asmflags & ISA_A_CR0) && (!vle32 || r.ops.size() < 3 || kindof(0) != ISA_CRF))
    fail("cr0 is for a VLE 32-bit row whose CR field comes before two more operands");
  if ((r.asmflags & ISA_A_SAMEREG) &&
      (!vle32 || r.as.empty() || r.ops.size() != 2 || kindof(0) != ISA_GPR ||
       (kindof(1) != ISA_SIMM && kindof(1) != ISA_UIMM)))
    fail("samereg is for a VLE 32-bit row with as= of a register and an immediate");
  if ((r.asmflags & ISA_A_ASHIGH) && (r.as.empty() || r.ops.size() != 2 || kindof(1) != ISA_UIMM))
    fail("ashigh is for a row with as= of a register and an unsigned immediate");
  if (!r.noasm.empty() && (r.asmflags || !r.also.empty()))
    fail("row '" + r.name + "' is noasm and shaped for the assembler");
}

// An instruction row: NAME MATCH MASK OPERANDS [ATTR...]
void readrow(Facts &f, const std::vector<std::string> &w) {
  if (w.size() < 4) fail("row needs NAME MATCH MASK OPERANDS");
  if (!(f.groupflags & (ISA_F_BOOKE | ISA_F_VLE))) fail("row before a group line");
  Row r;
  r.line = lineno;
  r.name = w[0];
  if (w[1].size() != 4 && w[1].size() != 8) fail("match must have 4 or 8 hex digits");
  if (w[2].size() != w[1].size()) fail("mask and match differ in length");
  r.length = w[1].size() == 4 ? 2 : 4;
  r.match = (uint32_t)std::strtoul(w[1].c_str(), nullptr, 16);
  r.mask = (uint32_t)std::strtoul(w[2].c_str(), nullptr, 16);
  if (w[1].find_first_not_of("0123456789abcdefABCDEF") != std::string::npos ||
      w[2].find_first_not_of("0123456789abcdefABCDEF") != std::string::npos)
    fail("match and mask are hexadecimal");
  r.flags = f.groupflags;
  r.nodecode = f.groupnodecode;
  if (r.length == 2) r.flags |= ISA_F_VLE16;
  if (r.length == 2 && !(r.flags & ISA_F_VLE)) fail("a 16-bit row outside a vle group");
  readrowoperands(f, r, w[3]);
  for (size_t i = 4; i < w.size(); ++i) readattribute(r, w[i]);
  checkrowbits(r);
  checkrowattributes(r);
  f.rows.push_back(r);
}

// Every line of the facts, '#' starting a comment.
void readfacts(std::istream &in, Facts &f) {
  std::string text;
  while (std::getline(in, text)) {
    ++lineno;
    if (!text.empty() && text.back() == '\r') text.pop_back();
    size_t hash = text.find('#');
    if (hash != std::string::npos) text.erase(hash);
    std::vector<std::string> w = words(text);
    if (w.empty()) continue;
    if (w[0] == "operand")
      readoperand(f, w);
    else if (w[0] == "group")
      readgroup(f, w);
    else
      readrow(f, w);
  }
  if (f.rows.empty()) fail("no rows");
}

// The vocabularies: the names the disassembler lists and those the
// assembler knows, without the "." of a record-only row.
struct Vocabularies {
  std::vector<std::string> listed, asmnames;
};

Vocabularies vocabularies(const std::vector<Row> &rows) {
  Vocabularies v;
  auto bare = [](std::string n) {
    if (n.size() > 1 && n.back() == '.') n.pop_back();
    return n;
  };
  for (const Row &r : rows) {
    if (r.listed) v.listed.push_back(bare(r.name));
    if (!r.as.empty()) v.listed.push_back(bare(r.as));
    if (r.noasm.empty()) {
      v.asmnames.push_back(bare(r.name));
      if (!r.as.empty()) v.asmnames.push_back(bare(r.as));
    }
  }
  for (auto *names : {&v.listed, &v.asmnames}) {
    std::sort(names->begin(), names->end());
    names->erase(std::unique(names->begin(), names->end()), names->end());
  }
  // also= names a mnemonic some row already gives the assembler.
  for (const Row &r : rows)
    if (!r.also.empty() && !std::binary_search(v.asmnames.begin(), v.asmnames.end(), r.also)) {
      lineno = r.line;
      fail("also=" + r.also + " names no mnemonic of the assembler");
    }
  // A name kept out of the list by one row and in it by another is a slip.
  for (const Row &r : rows)
    if (!r.listed && std::binary_search(v.listed.begin(), v.listed.end(), r.name)) {
      lineno = r.line;
      fail("nolist on '" + r.name + "', which another row lists");
    }
  return v;
}

void writepieces(std::ostream &out, const std::vector<Piece> &pieces) {
  for (const Piece &p : pieces) out << "{" << p.pos << ", " << p.width << "}, ";
}

void writerows(std::ostream &out, const std::vector<Row> &rows) {
  out << "const IsaRow isa_table[] = {\n";
  char buf[128];
  for (const Row &r : rows) {
    std::snprintf(buf, sizeof buf, "0x%08X, 0x%08X, 0x%04X, %d, %zu, %d, %d, %d", r.match, r.mask,
                  r.flags, r.length, r.ops.size(), r.rcbit, r.oebit, r.conv);
    out << "  {" << cstr(r.name) << ", " << (r.as.empty() ? "nullptr" : cstr(r.as)) << ", " << buf
        << ", {";
    for (const Op &op : r.ops) {
      const OperandDef &d = *op.def;
      out << "{" << d.kind << ", " << d.scale << ", " << d.basepos << ", " << d.pieces.size()
          << ", {";
      writepieces(out, d.pieces);
      out << "}, " << op.copies.size() << ", {";
      writepieces(out, op.copies);
      out << "}}, ";
    }
    auto text = [](const std::string &t) { return t.empty() ? std::string("nullptr") : cstr(t); };
    out << "}, " << r.line << ", " << r.xgroup << ", " << r.xop << ", " << r.xflags << ", " << (r.listed ? 1 : 0)
        << ", " << text(r.show) << ", " << text(r.nodecode) << ", " << text(r.nodecodebooke) << ", " << text(r.noasm)
        << ", " << r.asmflags << ", " << text(r.also) << "},\n";
  }
  out << "};\nconst size_t isa_table_count = " << rows.size() << ";\n\n";
}

// Name index: own names and Book E names of VLE rows, sorted by name, then table order.
void writenameindex(std::ostream &out, const std::vector<Row> &rows) {
  struct Ref {
    std::string name;
    size_t row;
    int byas;
  };
  std::vector<Ref> refs;
  for (size_t i = 0; i < rows.size(); ++i) {
    refs.push_back({rows[i].name, i, 0});
    if (!rows[i].as.empty()) refs.push_back({rows[i].as, i, 1});
  }
  std::stable_sort(refs.begin(), refs.end(), [](const Ref &a, const Ref &b) {
    return a.byas != b.byas ? a.byas < b.byas : a.name < b.name;
  });
  out << "const IsaNameRef isa_names[] = {\n";
  for (const Ref &r : refs) out << "  {" << cstr(r.name) << ", " << r.row << ", " << r.byas << "},\n";
  out << "};\nconst size_t isa_name_count = " << refs.size() << ";\n\n";
}

void writevocabularies(std::ostream &out, const Vocabularies &v) {
  out << "const char *const isa_mnemonics[] = {\n  \"????\",";
  for (size_t i = 0; i < v.listed.size(); ++i) out << (i % 8 ? " " : "\n  ") << cstr(v.listed[i]) << ",";
  out << "\n};\nconst size_t isa_mnemonic_count = " << v.listed.size() + 1 << ";\n\n";
  out << "const char *const isa_asm_mnemonics[] = {";
  for (size_t i = 0; i < v.asmnames.size(); ++i) out << (i % 8 ? " " : "\n  ") << cstr(v.asmnames[i]) << ",";
  out << "\n};\nconst size_t isa_asm_mnemonic_count = " << v.asmnames.size() << ";\n\n";
}

// Decode buckets by the top six bits: 64 for 32-bit rows, 64 for 16-bit rows.
void writebuckets(std::ostream &out, const std::vector<Row> &rows) {
  std::vector<std::vector<size_t>> buckets(128);
  for (size_t i = 0; i < rows.size(); ++i) {
    const Row &r = rows[i];
    int shift = r.length == 2 ? 10 : 26;
    uint32_t top = 0x3F;
    uint32_t vbits = (r.rcbit != 0xFF ? 1u << r.rcbit : 0) | (r.oebit != 0xFF ? 1u << r.oebit : 0);
    uint32_t fixed = ((r.mask & ~vbits) >> shift) & top;
    uint32_t val = (r.match >> shift) & top;
    for (uint32_t b = 0; b < 64; ++b)
      if ((b & fixed) == val) buckets[(r.length == 2 ? 64 : 0) + b].push_back(i);
  }
  out << "const uint32_t isa_bucket_start[129] = {";
  size_t at = 0;
  for (size_t b = 0; b < 128; ++b) {
    out << (b % 16 ? " " : "\n  ") << at << ",";
    at += buckets[b].size();
  }
  out << "\n  " << at << "};\nconst uint32_t isa_bucket_rows[] = {";
  size_t n = 0;
  for (const auto &b : buckets)
    for (size_t i : b) out << (n++ % 16 ? " " : "\n  ") << i << ",";
  if (n == 0) out << "0";
  out << "\n};\n";
}

}  // namespace

int main(int argc, char **argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: isagen FACTS OUTPUT.cpp\n");
    return 2;
  }
  factsname = argv[1];
  std::ifstream in(argv[1]);
  if (!in) {
    std::fprintf(stderr, "isagen: cannot read %s\n", argv[1]);
    return 1;
  }
  Facts facts;
  readfacts(in, facts);
  Vocabularies vocab = vocabularies(facts.rows);

  std::string outname = argv[2];
  std::string tmpname = outname + ".tmp";
  std::ofstream out(tmpname);
  if (!out) {
    std::fprintf(stderr, "isagen: cannot write %s\n", tmpname.c_str());
    return 1;
  }
  out << "// Generated by isagen from " << factsname << "; do not edit.\n"
      << "#include \"isa.h\"\n#include \"isa_tables.h\"\n\n";
  writerows(out, facts.rows);
  writenameindex(out, facts.rows);
  writevocabularies(out, vocab);
  writebuckets(out, facts.rows);
  out.close();
  if (!out || std::rename(tmpname.c_str(), outname.c_str()) != 0) {
    std::fprintf(stderr, "isagen: cannot write %s\n", outname.c_str());
    std::remove(tmpname.c_str());
    return 1;
  }
  return 0;
}
