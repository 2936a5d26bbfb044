// The small-data base register pass G0: a small-data symbol that a function
// without calls addresses several times through r13 or r2 is loaded (or its
// address is) into a free register once, at the function's entry.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "rulekit.h"

namespace {

struct User {
  InsnNode *node;
  std::string disp;   // after the symbol, without a leading "+"; "" for none
};

struct Group {
  std::string symbol, base;
  int count = 0;
  int commonRow = -1;   // the row every user loads with, or 0
  std::vector<User> users;
};

bool IsDigitStart(const std::string &s) {
  return !s.empty() && (isdigit((unsigned char)s[0]) || (s[0] == '-' && s.size() > 1 && isdigit((unsigned char)s[1])));
}

}  // namespace

int SmallDataPass() {
  SetRuleName("G0");
  if (RuleDisabled("G0") || !optrun().optstate.entryLabel) return 0;
  const uint32_t r2 = 1u << 2, r13 = 1u << 13;
  uint32_t used = 0;
  bool foreignStores = false;
  for (InsnNode *q = optrun().optstate.head; q; q = q->next) {
    if (!IsInsn(q)) continue;
    if (q->defSpecial & SP_CALL) return 0;
    // A return reads what the function gives back; what it writes is only
    // the calling convention's.
    used |= q->useGpr;
    if (!(q->defSpecial & SP_RETURN)) used |= q->defGpr & ~r2;
    if (IsStore(q) && BaseOf(AddressText(q)) != R1) foreignStores = true;
  }
  if (!(used & (r2 | r13))) return 0;
  std::vector<int> freeRegs;
  for (int r = 3; r <= 7; r++)
    if (!(used & (1u << r))) freeRegs.push_back(r);
  if (freeRegs.empty()) return 0;

  std::vector<Group> groups;
  for (InsnNode *q = optrun().optstate.head; q; q = q->next) {
    if (!IsInsn(q) || !(q->useGpr & (r2 | r13)) || q->operandCount < 2) continue;
    std::string op = Operand(q->text, 1);
    std::string base = op.size() > 5 && op.compare(op.size() - 5, 5, "(r13)") == 0 ? "r13"
                       : op.size() > 4 && op.compare(op.size() - 4, 4, "(r2)") == 0 ? "r2"
                                                                                       : "";
    if (base.empty() || IsDigitStart(op) || q->operandCount != 2) continue;
    std::string inner = op.substr(0, op.size() - base.size() - 2);
    size_t cut = inner.find_first_of("+-", 1);
    std::string symbol = inner.substr(0, cut);
    std::string disp = cut == std::string::npos ? "" : inner.substr(cut);
    if (!disp.empty() && disp[0] == '+') disp.erase(0, 1);
    auto g = std::find_if(groups.begin(), groups.end(), [&](const Group &x) { return x.symbol == symbol && x.base == base; });
    if (g == groups.end()) {
      groups.emplace_back();
      groups.back().symbol = symbol;
      groups.back().base = base;
      g = groups.end() - 1;
    }
    if (q->kind & KIND_KEEP) g->count = -1000;   // a line that must not change
    bool load = IsLoad(q) && !(EntryOfIndex(q->kind).attributes & ATTR_UPDATE);
    if (g->commonRow == -1) g->commonRow = load ? RowOf(q) : 0;
    else if (!load || g->commonRow != RowOf(q)) g->commonRow = 0;
    int32_t d = 0;
    if (!disp.empty()) {
      const char *e = ReadNumber(disp.c_str(), &d);
      if (!e || *e) {
        g->commonRow = 0;
        g->count = -1000;   // an offset the pass cannot carry: the group is left alone
      } else if (d != 0) {
        g->commonRow = 0;
        int size = q->width == 1 ? 1 : q->width == 2 ? 2 : 4;
        if (d > 0 && ((q->useSpecial | q->defSpecial) & SP_MEMORY) && d / size < 16) g->count++;
      }
    } else {
      g->count++;
    }
    g->users.push_back(User{q, disp});
  }
  std::stable_sort(groups.begin(), groups.end(), [](const Group &a, const Group &b) { return a.count > b.count; });
  int changed = 0;
  size_t nextFree = 0;
  for (Group &g : groups) {
    if (nextFree >= freeRegs.size()) break;
    // A value loaded once must not change: no store that may reach it.
    bool common = g.commonRow > 0 && !foreignStores;
    if (!(common || optrun().optstate.vle) || g.count <= (common ? 1 : 3)) continue;
    std::string R = "r" + std::to_string(freeRegs[nextFree++]);
    std::string place = g.symbol + "(" + g.base + ")";
    std::string head = common ? std::string(mnemonics[g.commonRow].name) + " " + R + "," + place : "la " + R + "," + place;
    InsertAfter(optrun().optstate.entryLabel, ParseLine(head.c_str()));
    for (User &u : g.users) {
      InsnNode *q = u.node;
      bool memory = (q->useSpecial | q->defSpecial) & SP_MEMORY;
      std::string text;
      if (common || (!memory && u.disp.empty())) text = "mr " + Operand(q->text, 0) + "," + R;
      else text = Mnemonic(q) + " " + Operand(q->text, 0) + "," + (u.disp.empty() ? "0" : u.disp) + "(" + R + ")";
      RewriteNode(q, text);
    }
    if (common) changed = 1;
  }
  return changed;
}

// --- R0: VLE short-offset base adjustment ---------------------------------------------------------------

namespace {

struct Access {
  InsnNode *node;
  int32_t disp;
};

// The access's displacement off base, when its address is "number(base)".
bool BasedAccess(const InsnNode *q, uint32_t base, int32_t *disp) {
  std::string addr = AddressText(q);
  size_t open = addr.find('(');
  if (open == std::string::npos || GprOf(addr.substr(open + 1, addr.size() - open - 2)) != base) return false;
  std::string number = addr.substr(0, open);
  const char *e = ReadNumber(number.c_str(), disp);
  return e && *e == 0;
}

bool Short(const InsnNode *q, int64_t d) {
  int size = q->width == 1 ? 1 : q->width == 2 ? 2 : 4;
  return strncmp(EntryOfIndex(q->kind).name, "lha", 3) != 0 && d >= 0 && d % size == 0 && d / size <= 15;
}

}  // namespace

int VleBasePass() {
  SetRuleName("R0");
  if (RuleDisabled("R0") || !optrun().optstate.vle) return 0;
  uint32_t writtenBefore = 0;
  for (InsnNode *b = optrun().optstate.head; b; b = b->next) {
    // Only the entry block: every later use then sees this value.
    if (IsLabelNode(b) && b != optrun().optstate.entryLabel) break;
    if (!IsInsn(b)) continue;
    if (b->defSpecial & (SP_JUMP | SP_BRANCH | SP_RETURN | SP_CALL)) break;
    uint32_t a = b->defGpr;
    bool kind = RowOf(b) == ix_la || RowOf(b) == ix_mr || IsLoad(b);
    bool first = OneRegister(a) && !(a & writtenBefore) && !(a & (R0 | R1)) && !(b->kind & KIND_KEEP) &&
                 !(b->useGpr & a) && !(EntryOfIndex(b->kind).attributes & ATTR_UPDATE) && !(b->defSpecial & SP_RECORD);
    writtenBefore |= b->defGpr;
    if (!kind || !first) continue;
    std::vector<Access> list;
    bool giveUp = false;
    // All accesses unkept loads of one row at one displacement, and no
    // call or store (other than to the frame) that could change the place.
    bool alike = true, inFrame = RowOf(b) == ix_la && BaseOf(After(b->text, 0)) == R1;
    for (InsnNode *q = b->next; q && !giveUp; q = q->next) {
      if (!IsInsn(q)) continue;
      if ((q->defSpecial & SP_CALL) || (IsStore(q) && (inFrame || BaseOf(AddressText(q)) != R1))) alike = false;
      if (q->useGpr & a) {
        int32_t d;
        bool access = (IsLoad(q) || (IsStore(q) && GprOf(Operand(q->text, 0)) != a)) && !(q->useGpr & q->defGpr) &&
                      !(EntryOfIndex(q->kind).attributes & ATTR_UPDATE) && !(q->kind & KIND_KEEP) &&
                      BasedAccess(q, a, &d);
        if (!access) giveUp = true;
        else list.push_back({q, d});
      }
      if ((q->defGpr & a) && !(q->defSpecial & SP_RETURN)) giveUp = true;
    }
    if (giveUp || list.empty()) continue;
    auto score = [&](int64_t o) {
      int n = 0;
      for (const Access &x : list) n += Short(x.node, (int64_t)x.disp - o);
      return n;
    };
    int64_t best = 0;
    int bestScore = score(0);
    for (const Access &x : list) {
      int s = score(x.disp);
      if (s > bestScore) best = x.disp, bestScore = s;
    }
    int need = RowOf(b) == ix_la ? 1 : RowOf(b) == ix_mr ? 2 : 3;
    if (best == 0 && RowOf(b) == ix_la && alike && list.size() > 1) {
      for (const Access &x : list)
        alike &= IsLoad(x.node) && RowOf(x.node) == RowOf(list[0].node) && x.disp == 0;
      if (alike) {
        // The value is loaded once into the base; the accesses copy it.
        std::string an = Operand(b->text, 0);
        InsertAfter(b, ParseLine((Mnemonic(list[0].node) + " " + b->text).c_str()));
        for (const Access &x : list) RewriteNode(x.node, "mr " + Operand(x.node->text, 0) + "," + an);
        DeleteNode(b);
        return 1;
      }
    }
    if (best == 0 || bestScore < need) continue;
    // The base moves by o; every access moves back by o.
    std::string an = Operand(b->text, 0);
    std::string text;
    if (RowOf(b) == ix_la) {
      std::string addr = After(b->text, 0);
      size_t open = addr.find('(');
      std::string sym = open == std::string::npos ? addr : addr.substr(0, open);
      std::string tail = open == std::string::npos ? "" : addr.substr(open);
      int32_t d;
      const char *e = ReadNumber(sym.c_str(), &d);
      if (e && *e == 0) sym = std::to_string((int64_t)d + best);
      else sym += (best > 0 ? "+" : "") + std::to_string(best);
      text = "la " + an + "," + sym + tail;
    } else if (RowOf(b) == ix_mr) {
      text = "addi " + an + "," + Operand(b->text, 1) + "," + std::to_string(best);
    }
    for (const Access &x : list) {
      InsnNode *q = x.node;
      RewriteNode(q, Mnemonic(q) + " " + Operand(q->text, 0) + "," + std::to_string((int64_t)x.disp - best) + "(" + an + ")");
    }
    if (text.empty()) InsertAfter(b, ParseLine(("addi " + an + "," + std::to_string(best)).c_str()));
    else RewriteNode(b, text);
    return 1;
  }
  return 0;
}
