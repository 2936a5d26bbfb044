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
  if (RuleDisabled("G0") || !optstate.entryLabel) return 0;
  const uint32_t r2 = 1u << 2, r13 = 1u << 13;
  uint32_t used = 0;
  bool foreignStores = false;
  for (InsnNode *q = optstate.head; q; q = q->next) {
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
  for (InsnNode *q = optstate.head; q; q = q->next) {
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
    if (!(common || optstate.vle) || g.count <= (common ? 1 : 3)) continue;
    std::string R = "r" + std::to_string(freeRegs[nextFree++]);
    std::string place = g.symbol + "(" + g.base + ")";
    std::string head = common ? std::string(mnemonics[g.commonRow].name) + " " + R + "," + place : "la " + R + "," + place;
    InsertAfter(optstate.entryLabel, ParseLine(head.c_str()));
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
