// Common subexpressions of one expression statement: equal subtrees are
// numbered alike, the costliest values used more than once are computed
// once into a register by a definition node (182), and their occurrences
// become use nodes (118).
#include <cstring>
#include <unordered_map>
#include <vector>

#include "gen.h"

namespace {

struct Entry {
  int number;
  int uses;
  ExprNode *node;   // the first node with this value
};

struct Analysis {
  std::vector<Entry> entries;                 // oldest first
  std::unordered_map<const ExprNode *, int> num;
  std::unordered_map<const ExprNode *, int32_t> cost;
  int numberof(const ExprNode *n) const {
    auto it = num.find(n);
    return it == num.end() ? 0 : it->second;
  }
};

bool iscall(int op) { return op == 105 || op == 113 || op == 169 || op == 180; }
bool commutative(int op) { return op == 156 || op == 163 || op == 193 || op == 222 || op == 226; }
bool relational(int op) {
  return op == 90 || op == 130 || op == 143 || op == 144 || (op >= 148 && op <= 150) || op == 155 || op == 157;
}
uint32_t code(const ExprNode *n) { return n->type & TW_CODE; }

bool sameleaf(const ExprNode *a, const ExprNode *b) {
  return a->reg == b->reg && a->indir == b->indir && a->value == b->value &&
         strcmp(a->name ? a->name : "", b->name ? b->name : "") == 0 && a->flags == b->flags && !(a->flags & 0x80) &&
         unsignedtwin[code(a)] == unsignedtwin[code(b)];
}

int32_t leafcost(const ExprNode *n) {
  if (!isintconst(n)) return 0;
  int32_t v = n->value;
  if (vlecode()) {
    if (v < -524288 || v > 524287) return 2;
    return v < 0 || v > 127 ? 1 : 0;
  }
  return v < -32768 || v > 32767 ? 1 : 0;
}

// Numbers the tree below n; false when it holds something that must not be
// moved (a call, or an assignment below the top).
bool numbertree(Analysis &a, ExprNode *n, bool top, bool dest) {
  int op = n->op;
  if (iscall(op)) return false;
  if (!top && (isassignop(op) || op == 170 || op == 167)) return false;
  bool two = (op & 0x80) && n->right;
  if (op == 159 && n->third && !numbertree(a, n->third, false, false)) return false;
  if (two && !numbertree(a, n->right, false, false)) return false;
  if (n->left && !numbertree(a, n->left, false, top)) return false;
  int32_t c;
  if (op == 0) c = leafcost(n);
  else if (op == 107) c = a.cost[n->left] ? a.cost[n->left] + 1 : 0;
  else c = 2 + (op == 159 && n->third ? a.cost[n->third] : 0) + (two ? a.cost[n->right] : 0) +
           (n->left ? a.cost[n->left] : 0);
  a.cost[n] = c;
  int l = n->left ? a.numberof(n->left) : 0, r = two ? a.numberof(n->right) : 0;
  for (Entry &e : a.entries) {
    const ExprNode *m = e.node;
    if (m->op != op || unsignedtwin[code(m)] != unsignedtwin[code(n)]) continue;
    if (op == 159 && a.numberof(m->third) != a.numberof(n->third)) continue;
    bool match;
    if (op == 0) {
      match = !dest && !isbitfield(code(n)) && sameleaf(m, n);
    } else if (two) {
      int ml = a.numberof(m->left), mr = a.numberof(m->right);
      match = (ml == l && mr == r) || (commutative(op) && ml == r && mr == l);
    } else if (op == 107) {
      // Each read of a volatile object is an access of its own.
      bool vol = ((n->attr | n->left->attr) & SF_VOL) != 0;
      match = !dest && !vol && !isbitfield(code(n)) && a.numberof(m->left) == l;
    } else {
      match = a.numberof(m->left) == l;
    }
    if (match) {
      e.uses++;
      a.num[n] = e.number;
      return true;
    }
  }
  int number = a.entries.empty() ? 1 : a.entries.back().number + 1;
  a.entries.push_back({number, 1, n});
  a.num[n] = number;
  return true;
}

// Every entry of a node inside the chosen value's subtree is used once and
// costs nothing, so that its parts are not chosen again.
void resetsubtree(Analysis &a, const ExprNode *n) {
  if (!n) return;
  int k = a.numberof(n);
  for (Entry &e : a.entries)
    if (e.number == k) {
      e.uses = 1;
      a.cost[e.node] = 0;
    }
  if (n->op == 159) resetsubtree(a, n->third);
  if ((n->op & 0x80) && n->right) resetsubtree(a, n->right);
  resetsubtree(a, n->left);
}

struct Replace {
  Analysis &a;
  int number, count;
  ExprNode *def, *value;
  bool placed = false;

  int walk(ExprNode **slot) {
    ExprNode *n = *slot;
    int found = 0;
    if (a.numberof(n) == number) {
      ExprNode *u = newnode();
      u->op = 118;
      u->left = value;
      u->type = value->type;
      u->attr = value->attr;
      *slot = u;
      found = 1;
    } else if (n->op == 118) {
      // A use of a value already shared: its subtree is not walked again.
    } else if (n->op == 182) {
      found += walk(&n->right);
    } else if (n->op == 159) {
      for (ExprNode **child : {&n->left, &n->third, &n->right}) {
        if (!*child) continue;
        int k = walk(child);
        found += k;
        if (k != count) continue;
        if (child == &n->left && n->left->op == 182) {
          // Shared values of the condition go above the conditional: the
          // condition stays a jump test instead of a value compared with 0.
          ExprNode *top = n->left, *last = top;
          while (last->right->op == 182) last = last->right;
          n->left = last->right;
          last->right = n;
          for (ExprNode *d = top; d != n; d = d->right) d->type = n->type;
          *slot = top;
        }
        break;
      }
    } else if ((n->op & 0x80) && n->right) {
      found += walk(&n->right);
      if (found < count) found += walk(&n->left);
      if (commutative(n->op) && n->left->op == 118 && n->right->op != 118 && !isintconst(n->right))
        std::swap(n->left, n->right);
    } else if (n->left) {
      found += walk(&n->left);
    }
    if (found == count && !placed) {
      // The value is computed first, then the expression that uses it.
      def->right = *slot;
      def->type = (*slot)->type;
      *slot = def;
      placed = true;
    }
    return found;
  }
};

void csetree(ExprNode **slot) {
  Analysis a;
  if (!numbertree(a, *slot, true, false)) return;
  bool shared = false;
  for (auto it = a.entries.rbegin(); it != a.entries.rend(); ++it) {
    if (it->uses < 2) a.cost[it->node] = 0;
    else {
      a.cost[it->node] *= it->uses;
      shared = true;
    }
  }
  if (!shared) return;
  int h = genrun().regstate.highgen ? genrun().regstate.highgen : 4;
  int allowance = (13 - h) / 2;
  while (allowance > 0) {
    Entry *best = nullptr;
    // The first of equal costs in list order, newest first.
    for (auto it = a.entries.rbegin(); it != a.entries.rend(); ++it)
      if (!best || a.cost[it->node] > a.cost[best->node]) best = &*it;
    if (!best || a.cost[best->node] == 0) break;
    ExprNode *value = best->node;
    bool dbl = code(value) == IRT_DOUBLE;
    if ((dbl && allowance < 2) || relational(value->op)) {
      a.cost[value] = 0;
      continue;
    }
    ExprNode *def = newnode();
    def->op = 182;
    def->left = value;
    Replace r{a, best->number, best->uses, def, value};
    r.walk(slot);
    resetsubtree(a, value);
    allowance -= dbl ? 2 : 1;
  }
}

}  // namespace

void cse(ExprNode **slot) {
  // Each part of a comma chain is a statement of its own.
  while ((*slot)->op == 168) {
    cse(&(*slot)->left);
    slot = &(*slot)->right;
  }
  csetree(slot);
}

namespace {

// A copy of a tree whose shared values are written out again in full.
ExprNode *unshared(ExprNode *n) {
  if (n->op == 118) return unshared(n->left);
  if (n->op == 182) return unshared(n->right);
  // Leaves are copied too: each evaluation writes its result into the node.
  ExprNode *c = newnode();
  ExprNode *link = c->link;
  *c = *n;
  c->link = link;
  if (n->op == 0) return c;
  if (n->left) c->left = unshared(n->left);
  if ((n->op & 0x80) && n->right) c->right = unshared(n->right);
  if (n->op == 159 && n->third) c->third = unshared(n->third);
  return c;
}

bool hasshared(const ExprNode *n) {
  if (!n || n->op == 0) return false;
  if (n->op == 118 || n->op == 182) return true;
  return hasshared(n->left) || ((n->op & 0x80) && hasshared(n->right)) || (n->op == 159 && hasshared(n->third));
}

}  // namespace

bool uncse(ExprNode **slot) {
  if (!hasshared(*slot)) return false;
  *slot = unshared(*slot);
  return true;
}

