// Scratch register choice and the cache of what the scratch registers hold.
#include <algorithm>
#include <cstring>
#include <string>

#include "gen.h"


// This module's part of the run's state: what each scratch register r4 to
// r13 holds, stamped in the order the slots were filled.
struct CachePart {
  // Slot i stands for register code i + 4; code 4 is the one regname prints as r3.
  struct Slot {
    int base = 0;            // 0: empty
    int32_t offset = 0;
    std::string name;        // the slot's own copy
    // Zero marks a slot never filled, which is why the counter starts at 1.
    uint32_t stamp = 0;
  };
  Slot slots[10];
  uint32_t counter = 1;
};
CachePart *make_part(CachePart *) { return new CachePart(); }
void drop_part(CachePart *p) { delete p; }

namespace {

using Slot = CachePart::Slot;
inline CachePart &my() { return *genrun().cachepart; }

bool same(const Slot &s, const Loc &l) {
  return s.base == l.base && s.offset == l.value && s.name == (l.name ? l.name : "");
}

int record(int r, const Loc &l) {
  Slot &s = my().slots[r - 4];
  s.base = l.base;
  s.offset = l.value;
  s.name = l.name ? l.name : "";
  s.stamp = my().counter++;
  return r;
}

}  // namespace

// The arguments choose the action: no free set empties the cache, no node forgets reg, and a
// register code records the node there. With reg 0 it finds or claims a register, and REG_STACK
// only looks, claiming nothing. A result of 0 means no register.
int regcache(const RegSet *free, const ExprNode *node, int reg) {
  if (genrun().genopts.nr) return 0;
  if (!free) {
    for (Slot &s : my().slots) s = Slot{};
    my().counter = 1;
    return 0;
  }
  if (!node) {
    if (reg >= 4 && reg <= 13) my().slots[reg - 4] = Slot{};
    if (reg >= REG_PAIR && reg <= 74) {
      for (int r : {reg - 61, reg - 60})
        if (r >= 4 && r <= 13) my().slots[r - 4] = Slot{};
    }
    return 0;
  }
  const Loc &l = node->loc;
  // Bases below 14 other than 3 are not cached, so base 0, the empty mark, is never recorded.
  if ((l.base < 14 && l.base != 3) || l.index) {
    // An address that a post-increment or -decrement leaves in its
    // register: the register itself serves.
    if (node->op == 107 && node->left && (node->left->op == 170 || node->left->op == 167) &&
        (node->type & TW_CODE) != IRT_DOUBLE && l.base >= 4 && l.base <= 13 && reghas(*free, l.base))
      return l.base;
    return 0;
  }
  if (reg != 0 && reg != REG_STACK) return reg >= 4 && reg <= 13 ? record(reg, l) : 0;
  // Begins just above highgen: 6 gives slot 3, which is code 7.
  int first = genrun().regstate.highgen ? genrun().regstate.highgen - 3 : 0;
  int end = vlecode() ? 5 : 10;
  int p = genrun().regstate.lowgen;
  if (genrun().regstate.regsflag == 0 && p && end - first > 2) {
    // Gives up slots at the top, at most half: with first 0, end 10 and lowgen 30, min(3, 5)
    // leaves end at 7, so codes 4 to 10.
    int len = end - first;
    end -= std::min(33 - p, len / 2);
  }
  if (first >= end) return 0;
  for (int i = first; i < end; i++) {
    if (!same(my().slots[i], l)) continue;
    if (reghas(*free, i + 4)) {
      my().slots[i].stamp = my().counter++;
      return i + 4;
    }
    if (reg == REG_STACK) return 0;
    // The match sits in a register that is not free, so it is dropped before another slot records
    // the same address.
    my().slots[i] = Slot{};
    break;
  }
  if (reg == REG_STACK) return 0;
  int victim = -1;
  for (int i = first; i < end; i++) {
    if (!reghas(*free, i + 4)) continue;
    if (my().slots[i].stamp == 0) {
      victim = i;
      break;
    }
    // Hits renew the stamp, so the lowest one is the least recently used.
    if (victim < 0 || my().slots[i].stamp < my().slots[victim].stamp) victim = i;
  }
  return victim < 0 ? 0 : record(victim + 4, l);
}

// On success d gets a fresh location and the result is 1; on failure d is unchanged. The free set
// is not reduced here.
int takereg(ExprNode *d, uint32_t cls, const RegSet &free, uint32_t t, const ExprNode *x) {
  const RegState &rs = genrun().regstate;
  int reg = 0;
  if (cls & OC_SCRATCH) {
    if (t != IRT_DOUBLE) {
      if (genrun().reghint && genrun().reghint < 33 && reghas(free, genrun().reghint)) {
        reg = genrun().reghint;
        if (x) regcache(&free, x, reg);
      } else {
        if (x) reg = regcache(&free, x, 0);
        if (!reg) {
          // Reached when the address is not cacheable or regcache found no register in its
          // narrower range.
          reg = regfirst(free, rs.highgen ? rs.highgen + 1 : 4, 13);
          if (reg && x) regcache(&free, x, reg);
        }
      }
    } else if (genrun().reghint >= REG_PAIR && genrun().reghint <= 91 && reghas(free, genrun().reghint)) {
      reg = genrun().reghint;
    } else {
      int start = rs.highgen ? rs.highgen : 4;
      if (start == 5 || start == 7) start++;
      while (!reg) {
        int n = regfirst(free, start, 12);
        if (!n) break;
        // A pair needs two neighbours: codes 4 and 5 free give 65, r3:r4. If the second is taken,
        // the search resumes past both.
        if (reghas(free, n + 1)) reg = n + 61;
        else start = n + 2;
      }
      // Both halves will be overwritten, so what the cache noted for them must go.
      if (reg) regcache(&free, nullptr, reg);
    }
  } else if (cls & 0x80) {
    if (genrun().reghint > 32 && genrun().reghint <= 64 && reghas(free, genrun().reghint)) reg = genrun().reghint;
    else reg = regfirst(free, rs.highfloat ? rs.highfloat + 1 : 34, 45);
  }
  if (!reg) return 0;
  regdel(genrun().regstate.untouched, reg);
  d->loc = Loc{};
  d->loc.type = t;
  d->loc.attr = x ? x->attr : 0;
  d->loc.base = (uint8_t)reg;
  d->state = 0;
  return 1;
}
