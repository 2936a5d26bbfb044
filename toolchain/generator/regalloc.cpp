// Scratch register choice and the cache of what the scratch registers hold.
#include <algorithm>
#include <cstring>
#include <string>

#include "gen.h"

int reghint;

namespace {

struct Slot {
  int base = 0;            // 0: empty
  int32_t offset = 0;
  std::string name;        // the slot's own copy
  uint32_t stamp = 0;
};

Slot slots[10];
uint32_t counter = 1;

bool same(const Slot &s, const Loc &l) {
  return s.base == l.base && s.offset == l.value && s.name == (l.name ? l.name : "");
}

int record(int r, const Loc &l) {
  Slot &s = slots[r - 4];
  s.base = l.base;
  s.offset = l.value;
  s.name = l.name ? l.name : "";
  s.stamp = counter++;
  return r;
}

}  // namespace

int regcache(const RegSet *free, const ExprNode *node, int reg) {
  if (genopts.nr) return 0;
  if (!free) {
    for (Slot &s : slots) s = Slot{};
    counter = 1;
    return 0;
  }
  if (!node) {
    if (reg >= 4 && reg <= 13) slots[reg - 4] = Slot{};
    if (reg >= REG_PAIR && reg <= 74) {
      for (int r : {reg - 61, reg - 60})
        if (r >= 4 && r <= 13) slots[r - 4] = Slot{};
    }
    return 0;
  }
  const Loc &l = node->loc;
  if ((l.base < 14 && l.base != 3) || l.index) {
    // An address that a post-increment or -decrement leaves in its
    // register: the register itself serves.
    if (node->op == 107 && node->left && (node->left->op == 170 || node->left->op == 167) &&
        (node->type & TW_CODE) != IRT_DOUBLE && l.base >= 4 && l.base <= 13 && reghas(*free, l.base))
      return l.base;
    return 0;
  }
  if (reg != 0 && reg != REG_STACK) return reg >= 4 && reg <= 13 ? record(reg, l) : 0;
  int first = regstate.highgen ? regstate.highgen - 3 : 0;
  int end = vlecode() ? 5 : 10;
  int p = regstate.lowgen;
  if (regstate.regsflag == 0 && p && end - first > 2) {
    int len = end - first;
    end -= std::min(33 - p, len / 2);
  }
  if (first >= end) return 0;
  for (int i = first; i < end; i++) {
    if (!same(slots[i], l)) continue;
    if (reghas(*free, i + 4)) {
      slots[i].stamp = counter++;
      return i + 4;
    }
    if (reg == REG_STACK) return 0;
    slots[i] = Slot{};
    break;
  }
  if (reg == REG_STACK) return 0;
  int victim = -1;
  for (int i = first; i < end; i++) {
    if (!reghas(*free, i + 4)) continue;
    if (slots[i].stamp == 0) {
      victim = i;
      break;
    }
    if (victim < 0 || slots[i].stamp < slots[victim].stamp) victim = i;
  }
  return victim < 0 ? 0 : record(victim + 4, l);
}

int takereg(ExprNode *d, uint32_t cls, const RegSet &free, uint32_t t, const ExprNode *x) {
  const RegState &rs = regstate;
  int reg = 0;
  if (cls & OC_SCRATCH) {
    if (t != IRT_DOUBLE) {
      if (reghint && reghint < 33 && reghas(free, reghint)) {
        reg = reghint;
        if (x) regcache(&free, x, reg);
      } else {
        if (x) reg = regcache(&free, x, 0);
        if (!reg) {
          reg = regfirst(free, rs.highgen ? rs.highgen + 1 : 4, 13);
          if (reg && x) regcache(&free, x, reg);
        }
      }
    } else if (reghint >= REG_PAIR && reghint <= 91 && reghas(free, reghint)) {
      reg = reghint;
    } else {
      int start = rs.highgen ? rs.highgen : 4;
      if (start == 5 || start == 7) start++;
      while (!reg) {
        int n = regfirst(free, start, 12);
        if (!n) break;
        if (reghas(free, n + 1)) reg = n + 61;
        else start = n + 2;
      }
      if (reg) regcache(&free, nullptr, reg);
    }
  } else if (cls & 0x80) {
    if (reghint > 32 && reghint <= 64 && reghas(free, reghint)) reg = reghint;
    else reg = regfirst(free, rs.highfloat ? rs.highfloat + 1 : 34, 45);
  }
  if (!reg) return 0;
  regdel(regstate.untouched, reg);
  d->loc = Loc{};
  d->loc.type = t;
  d->loc.attr = x ? x->attr : 0;
  d->loc.base = (uint8_t)reg;
  d->state = 0;
  return 1;
}
