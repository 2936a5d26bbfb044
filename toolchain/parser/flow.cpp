// Flow analysis of locals: a control-flow graph of the function built from
// its statements, liveness of the tracked locals over it, and what that
// gives: "used before set", stores nobody reads, calls in tail position and
// locals whose lifetimes never meet sharing one place.
#include <algorithm>
#include <unordered_map>

#include "function.h"
#include "regs.h"
#include "parserun.h"

namespace {

// One step of the graph. The masks carry one bit per tracked local, taken from its usemask. succ
// holds slot numbers while Builder runs and node numbers once resolve has run.
struct FlowNode {
  ExprNode *expr;        // what the node evaluates, or null
  bool holds;            // has an expression (assembly text counts)
  bool leaves;           // leaves the function
  uint32_t def, use, in, out;
  std::vector<int> succ; // successor slots; none: the next node created
};

// Edges are written as slots because a branch is often built before its target exists: the slot is
// taken first and set when the target's number is known, and resolve swaps it for that number.
// Node numbers stay valid while the vector grows, references into it do not.
struct Graph {
  std::vector<FlowNode> nodes;
  std::vector<int> slots;                        // slot -> node
  std::unordered_map<const Stmt *, int> stmtslot; // a statement's first node
  std::unordered_map<const Stmt *, int> region;  // block -> region index
  // Each whole expression's nodes, first to last: the generator may take a
  // binary operator's operands in either order, so the node order inside
  // one expression is no order of evaluation.
  std::vector<std::pair<int, int>> spans;

  int node(ExprNode *e = nullptr, uint32_t d = 0, uint32_t u = 0, bool holds = false) {
    nodes.push_back(FlowNode{e, holds || e != nullptr, false, d, u, 0, 0, {}});
    return (int)nodes.size() - 1;
  }
  int slot(void) {
    slots.push_back(-1);
    return (int)slots.size() - 1;
  }
  // A slot naming the next node to be created.
  int here(void) {
    int s = slot();
    slots[(size_t)s] = (int)nodes.size();
    return s;
  }
  void set(int s, int n) { slots[(size_t)s] = n; }
  // The slot is made on first request, so a goto or a case can name a statement that visit has not
  // reached yet.
  int of(const Stmt *s) {
    auto it = stmtslot.find(s);
    if (it != stmtslot.end()) return it->second;
    int x = slot();
    stmtslot.emplace(s, x);
    return x;
  }
  void jump(int to) { nodes[(size_t)node()].succ.push_back(to); }
};

// An untracked symbol gives 0 as well, because select leaves its usemask clear.
uint32_t bitof(const ExprNode *n) {
  return n && n->op == OP_LEAF && (n->kind & (LK_SYM | LK_MEM)) == (LK_SYM | LK_MEM) && n->sym ? n->sym->usemask : 0;
}

struct Builder {
  Graph &g;
  int depth = 0, block = -1;

  // The masks of an expression that stay in the current node; parts that
  // the graph splits off get nodes of their own, in evaluation order.
  void walk(ExprNode *n, uint32_t &d, uint32_t &u, bool top) {
    if (!n) return;
    switch (n->op) {
      case OP_LEAF:
        u |= bitof(n);
        return;
      case OP_ASSIGN: {
        uint32_t ad = 0, au = 0;
        // A plain store sets its target without reading it. Under any other target, the locals
        // mentioned on the left are reads.
        if (uint32_t b = bitof(n->left)) ad |= b;
        else walk(n->left, ad, au, false);
        walk(n->right, ad, au, false);
        if (top) {
          d |= ad;
          u |= au;
        } else {
          // A nested assignment gets its own node, and its target then counts as read by the
          // enclosing one, which uses the value. In a = b = 1 the first node sets b, the next
          // reads b and sets a.
          g.node(n, ad, au);
          u |= bitof(n->left);
        }
        return;
      }
      case OP_COMMA: {
        uint32_t ld = 0, lu = 0;
        walk(n->left, ld, lu, true);
        g.node(n->left, ld, lu);
        walk(n->right, d, u, top);
        return;
      }
      case OP_COND: {
        uint32_t td = 0, tu = 0;
        walk(n->left, td, tu, false);
        int test = g.node(n->left, td, tu);
        int join = g.slot(), second = g.slot();
        // here() names the first node the middle operand will create, so it has to be called
        // before that operand is walked.
        g.nodes[(size_t)test].succ = {g.here(), second};
        uint32_t md = 0, mu = 0;
        walk(n->mid, md, mu, false);
        int a = g.node(n->mid, md, mu);
        g.nodes[(size_t)a].succ.push_back(join);
        g.set(second, (int)g.nodes.size());
        uint32_t rd = 0, ru = 0;
        walk(n->right, rd, ru, false);
        // The right arm is given no edge, so resolve lets it fall through to the join node created
        // next.
        g.node(n->right, rd, ru);
        g.set(join, g.node());
        return;
      }
      // Either operand of || and && may be the last evaluated: the right
      // one runs only on one outcome of the left, so what it assigns may
      // not kill the value the other outcome keeps.
      case OP_OROR: case OP_ANDAND: {
        uint32_t ld = 0, lu = 0;
        walk(n->left, ld, lu, false);
        int left = g.node(n->left, ld, lu);
        int join = g.slot();
        g.nodes[(size_t)left].succ = {g.here(), join};
        uint32_t rd = 0, ru = 0;
        walk(n->right, rd, ru, false);
        g.node(n->right, rd, ru);
        g.set(join, g.node());
        return;
      }
      case OP_POSTINC: case OP_POSTDEC:
        // The old value is read and a new one stored, so the bit goes into both masks and the
        // local stays live before the node.
        if (uint32_t b = bitof(n->left)) {
          d |= b;
          u |= b;
        } else {
          walk(n->left, d, u, false);
        }
        return;
      default:
        if (iscompound(n->op)) {
          if (uint32_t b = bitof(n->left)) {
            d |= b;
            u |= b;
          } else {
            walk(n->left, d, u, false);
          }
          walk(n->right, d, u, false);
          return;
        }
        walk(n->left, d, u, false);
        if (n->op == OP_COND) walk(n->mid, d, u, false);
        walk(n->right, d, u, false);
        return;
    }
  }

  // Returns the last node, which is where callers hang the branch edges; parts that walk splits
  // off come before it. A null expression still gets an empty node, so an omitted for test has its
  // place in the graph.
  int exprnode(ExprNode *e) {
    uint32_t d = 0, u = 0;
    int first = (int)g.nodes.size();
    walk(e, d, u, true);
    int last = g.node(e, d, u);
    if (last > first) g.spans.emplace_back(first, last);
    return last;
  }

  // A statement flagged SF_DEAD gets no nodes, so a slot that names it stays unset and resolve
  // drops the edge.
  void list(Stmt *s, int cont, int brk) {
    for (; s; s = s->next)
      if (!(s->flags & SF_DEAD)) visit(s, cont, brk);
  }

  void body(Stmt *s, int cont, int brk) {
    if (s) visit(s, cont, brk);
    else g.node();
  }

  void visit(Stmt *s, int cont, int brk) {
    // Set before the statement creates anything, so a jump to it also passes through the parts
    // that walk splits off in front.
    g.set(g.of(s), (int)g.nodes.size());
    switch (s->kind) {
      case SK_EXPR: case SK_PLAIN:
        exprnode(s->expr);
        if (s->kind == SK_PLAIN && s->body) {
          int x = g.slot();
          body(s->body, cont, (s->flags & SF_BROKEN) ? x : brk);
          g.set(x, g.node());
        }
        return;
      case SK_ASM:
        g.node(nullptr, 0, 0, true);
        return;
      case SK_BLOCK: {
        auto it = g.region.find(s);
        int mine = it == g.region.end() ? -1 : it->second;
        // Nesting is known only during this walk. A block that is not visited keeps the depth 0
        // and parent -1 given by select.
        if (mine >= 0) {
          parserun().flow.regions[(size_t)mine].depth = depth;
          parserun().flow.regions[(size_t)mine].parent = block;
        }
        int outer = block;
        block = mine;
        depth++;
        if (s->body) list(s->body, cont, brk);
        else g.node();
        depth--;
        block = outer;
        return;
      }
      case SK_BREAK: case SK_CONTINUE:
        g.jump(s->kind == SK_BREAK ? brk : cont);
        g.node();
        return;
      case SK_DO: {
        g.node();
        int start = g.here(), test = g.slot(), x = g.slot();
        body(s->body, test, x);
        int t = exprnode(s->expr);
        g.set(test, t);
        g.nodes[(size_t)t].succ = {start, x};
        g.set(x, g.node());
        return;
      }
      case SK_WHILE: {
        // Taken before the condition is built, so continue and the back edge enter at its first
        // node, while the edges out hang on its last.
        int test = g.here();
        int t = exprnode(s->expr);
        int x = g.slot();
        g.nodes[(size_t)t].succ = {g.here(), x};
        body(s->body, test, x);
        g.jump(test);
        g.set(x, g.node());
        return;
      }
      case SK_FOR: case SK_COUNTED: {
        int init = exprnode(s->init);
        int test = g.here();
        int t = exprnode(s->expr);
        int start = g.here(), x = g.slot(), inc = g.slot();
        g.nodes[(size_t)t].succ = {start, x};
        if (s->expr && first_trip_test(s->init, s->expr) == 2) {
          // Recorded on the test: dropping the init as a dead store may
          // hide it from the writer, which must skip the first test too.
          s->expr->flags |= NF_ENTRYTRUE;
          // This edge replaces the fall-through to the test, which resolve adds only to nodes
          // without edges, so the first trip goes straight into the body.
          g.nodes[(size_t)init].succ.push_back(start);
        }
        body(s->body, s->incr ? inc : test, x);
        if (s->incr) {
          int i = exprnode(s->incr);
          g.set(inc, i);
          g.nodes[(size_t)i].succ.push_back(test);
        } else {
          g.jump(test);
        }
        g.set(x, g.node());
        return;
      }
      case SK_GOTO: {
        int n = exprnode(s->expr);
        const Symbol *l = s->target;
        if (l && l->target) g.nodes[(size_t)n].succ.push_back(g.of(l->target));
        else g.nodes[(size_t)n].leaves = true;
        g.node();
        return;
      }
      case SK_IF: {
        int t = exprnode(s->expr);
        // Without an else, the false edge and the end of the body meet at join. With one, the body
        // has to jump over it.
        int join = g.slot(), other = s->alt ? g.slot() : join;
        g.nodes[(size_t)t].succ = {g.here(), other};
        body(s->body, cont, brk);
        if (s->alt) {
          g.jump(join);
          g.set(other, (int)g.nodes.size());
          body(s->alt, cont, brk);
        }
        g.set(join, g.node());
        return;
      }
      case SK_RETURN: {
        if (s->expr) exprnode(s->expr);
        // The leaving node is empty and separate from the expression's own, because leadsout must
        // step from a call onto such a node. That is how return f(x) becomes a tail call.
        g.nodes[(size_t)g.node()].leaves = true;
        return;
      }
      case SK_SWITCH: {
        int t = exprnode(s->expr);
        int x = g.slot();
        bool dflt = false;
        std::vector<int> succ;
        for (CaseEntry *c = s->cases; c; c = c->next) {
          if (c->cls == SC_DEFAULT) dflt = true;
          if (c->target) succ.push_back(g.of(c->target));
        }
        // Without a default the value may match no case, so control can also pass straight to the
        // end.
        if (!dflt) succ.push_back(x);
        g.nodes[(size_t)t].succ = succ;
        g.node();   // the body's start when no case reaches it
        body(s->body, cont, x);
        g.set(x, g.node());
        return;
      }
      default:
        g.node();
        return;
    }
  }
};

// Flag 0x400 is the one argumentfixups puts on a promoted floating argument that it converts at
// entry, so such an argument is not tracked.
bool eligible(const Symbol *s) {
  if (s->cls != SC_AUTO && s->cls != SC_REGISTER && s->cls != SC_ARG && s->cls != SC_REGARG) return false;
  int code = s->type->code;
  if (isaggregate(code) || code == TY_ARRAY) return false;
  return s->uses > 0 && !(s->mods & 0x4000) && !(s->flags & (0x400 | 0x10000));
}

// Insertion sort, most used first, with equal counts keeping their order. Only sym and block move:
// the bit stays in the symbol's usemask, so a table index no longer tells the bit number.
void rank(void) {
  FlowTable &t = parserun().flow;
  for (int i = 1; i < t.count; i++)
    for (int j = i; j > 0 && t.sym[j]->uses > t.sym[j - 1]->uses; j--) {
      std::swap(t.sym[j], t.sym[j - 1]);
      std::swap(t.block[j], t.block[j - 1]);
    }
}

// The table of tracked locals: the first 32 eligible ones, a later one
// replacing the least used when it is used more.
void select(Stmt *outermost) {
  FlowTable &t = parserun().flow;
  int index = 0;
  for (Stmt *b = outermost; b; b = b->nextblock, index++) {
    // block[] indexes this vector. parse_block links the outermost block first, so that is region
    // 0, and the arguments are among its locals.
    t.regions.push_back(FlowRegion{b, 0, -1});
    for (Symbol *s = b->locals; s; s = s->next) {
      s->usemask = 0;
      if (!eligible(s)) continue;
      if (t.count < 32) {
        t.sym[t.count] = s;
        t.block[t.count] = index;
        s->usemask = 1u << t.count;
        t.count++;
        continue;
      }
      int least = 0;
      for (int i = 1; i < 32; i++)
        if (t.sym[i]->uses < t.sym[least]->uses) least = i;
      // Equal counts keep the earlier local. If the least used has 3 uses, a newcomer with 3 is
      // passed over, and one with 4 takes over its entry and its bit.
      if (s->uses <= t.sym[least]->uses) continue;
      s->usemask = t.sym[least]->usemask;
      t.sym[least]->usemask = 0;
      t.sym[least] = s;
      t.block[least] = index;
    }
  }
}

// Must run exactly once, after the builder: a second run would read node numbers as slots.
void resolve(Graph &g) {
  size_t n = g.nodes.size();
  for (size_t i = 0; i < n; i++) {
    FlowNode &x = g.nodes[i];
    for (int &s : x.succ) s = g.slots[(size_t)s];
    x.succ.erase(std::remove_if(x.succ.begin(), x.succ.end(), [&](int s) { return s < 0 || (size_t)s >= n; }),
                 x.succ.end());
    // A node without edges runs on into the next one created, and the last node of all leaves the
    // function.
    if (x.succ.empty() && !x.leaves) {
      if (i + 1 < n) x.succ.push_back((int)i + 1);
      else x.leaves = true;
    }
  }
}

// Sweeps until no in mask changes. The masks start at 0 and only gain bits, so the loop ends.
void liveness(Graph &g, uint32_t *interfere) {
  for (bool changed = true; changed;) {
    changed = false;
    // Cleared on each sweep, so the final one, which changes nothing, rebuilds the table from
    // settled masks.
    for (int i = 0; i < 32; i++) interfere[i] = 0;
    for (FlowNode &x : g.nodes) {
      uint32_t out = 0;
      for (int s : x.succ) out |= g.nodes[(size_t)s].in;
      // With use 0b10, def 0b01 and out 0b01, in becomes 0b10: the first local is overwritten
      // here, so its earlier value is not needed.
      uint32_t in = x.use | (out & ~x.def);
      x.out = out;
      if (in != x.in) changed = true;
      x.in = in;
      // Visits each set bit once: in = 0b101 adds 0b101 to entries 0 and 2. Entries go by bit
      // number, not by table index.
      for (uint32_t m = in; m; m &= m - 1) interfere[__builtin_ctz(m)] |= in;
    }
  }
  // Whatever one expression sets or reads meets everything else it sets or
  // reads: a local read on the left of "!=" and one assigned on its right
  // may not share a place whichever side is evaluated first.
  for (const std::pair<int, int> &sp : g.spans) {
    uint32_t all = 0;
    for (int i = sp.first; i <= sp.second; i++) all |= g.nodes[(size_t)i].def | g.nodes[(size_t)i].use;
    for (uint32_t m = all; m; m &= m - 1) interfere[__builtin_ctz(m)] |= all;
  }
}

ExprNode *callof(ExprNode *e) {
  while (e && e->op == OP_CONV) e = e->left;
  return e && e->op == OP_CALL ? e : nullptr;
}

// Follows single successors to a leaving node and gives up at a fork or at a node that evaluates
// something. The step limit ends the walk in a loop of empty nodes.
bool leadsout(const Graph &g, const FlowNode &x) {
  const FlowNode *p = &x;
  for (size_t steps = 0; steps <= g.nodes.size(); steps++) {
    if (p->leaves && p->succ.empty()) return p != &x;
    if (p->succ.size() != 1) return false;
    p = &g.nodes[(size_t)p->succ[0]];
    if (p->holds) return false;
  }
  return false;
}

// Stores into locals that are dead afterwards keep only their right side.
void dropstores(ExprNode *e, uint32_t dead) {
  while (e) {
    if (e->op == OP_COMMA) {
      dropstores(e->left, dead);
      e = e->right;
    } else if (e->op == OP_ASSIGN) {
      // As a comma, the right side is still evaluated and remains the result. In a = b = f() with
      // only a dead, the outer store goes and the inner one stays.
      if (bitof(e->left) & dead) e->op = OP_COMMA;
      e = e->right;
    } else {
      return;
    }
  }
}

// Whether region r is q or lies inside it.
bool within(int r, int q) {
  for (int p = r, guard = 0; p >= 0 && guard < 1000; p = parserun().flow.regions[(size_t)p].parent, guard++)
    if (p == q) return true;
  return false;
}

// Collects locals greedily into groups, in table order, then picks one member of each group for
// the others to link to. A local that is never read stays alone.
void share(const uint32_t *interfere, uint32_t read) {
  FlowTable &t = parserun().flow;
  std::vector<uint32_t> groups;
  for (int i = 0; i < t.count; i++) {
    Symbol *s = t.sym[i];
    uint32_t bit = s->usemask;
    int into = -1;
    if (read & bit)
      for (int k = 0; k < (int)groups.size(); k++) {
        uint32_t m = groups[(size_t)k];
        if ((m & ~read) || (interfere[__builtin_ctz(bit)] & m)) continue;
        bool fits = true;
        for (int j = 0; j < t.count && fits; j++) {
          const Symbol *o = t.sym[j];
          if (!(o->usemask & m)) continue;
          // Two arguments may not share, as layoutarguments gave each its own offset, but an
          // argument and a local may.
          bool args = (o->cls == SC_ARG || o->cls == SC_REGARG) && (s->cls == SC_ARG || s->cls == SC_REGARG);
          if (sizeoftype(o->type) != sizeoftype(s->type) || args) fits = false;
        }
        // The search goes on after a match, so the last fitting group wins.
        if (fits) into = k;
      }
    if (into >= 0) groups[(size_t)into] |= bit;
    else groups.push_back(bit);
  }
  // As many groups as locals means nobody found a partner.
  if ((int)groups.size() >= t.count) return;
  for (uint32_t m : groups) {
    if (!(m & (m - 1))) continue;
    int rep = -1;
    for (int i = 0; i < t.count; i++) {
      if (!(t.sym[i]->usemask & m)) continue;
      int r = t.block[i];
      // The shallowest block wins, since its scope can enclose the others. The strict comparison
      // leaves ties to the member earlier in the table.
      if (rep < 0 || t.regions[(size_t)r].depth < t.regions[(size_t)t.block[rep]].depth) rep = i;
    }
    int rb = t.block[rep];
    // Below the outermost block, a second member at the same depth may sit in a sibling block that
    // the representative's does not enclose, so the group is left alone.
    if (rb != 0) {
      bool tie = false;
      for (int i = 0; i < t.count; i++)
        if (i != rep && (t.sym[i]->usemask & m) && t.regions[(size_t)t.block[i]].depth == t.regions[(size_t)rb].depth)
          tie = true;
      if (tie) continue;
    }
    // An argument already has its offset from layoutarguments, so a local moves to it and not the
    // reverse. A group holds at most one argument.
    if (rb == 0 && t.sym[rep]->cls != SC_ARG && t.sym[rep]->cls != SC_REGARG)
      for (int i = 0; i < t.count; i++)
        if (i != rep && (t.sym[i]->usemask & m) && (t.sym[i]->cls == SC_ARG || t.sym[i]->cls == SC_REGARG)) {
          rep = i;
          break;
        }
    Symbol *r = t.sym[rep];
    for (int i = 0; i < t.count; i++) {
      Symbol *s = t.sym[i];
      // A member declared outside the representative's block keeps its own place.
      if (i == rep || !(s->usemask & m) || !within(t.block[i], t.block[rep])) continue;
      s->cls = SC_SHARED;
      s->link = r;
      r->uses = (uint16_t)(r->uses + s->uses);
    }
  }
  // The representatives' counts have grown, so the order by uses has to be restored.
  rank();
}

}  // namespace

// The table points to symbols and blocks that define_function releases, so it is emptied before a
// function is parsed and again in the clean-up.
void resetflow(void) {
  parserun().flow.count = 0;
  parserun().flow.regions.clear();
}

// Needs the complete block list and runs before setup_registers. Besides filling the table it
// changes the function itself: flags on calls and tests, dropped stores, and the class and link of
// shared locals.
void analyse_flow(Stmt *outermost) {
  FlowTable &t = parserun().flow;
  resetflow();
  if (parserun().opts.ns) return;
  select(outermost);
  // A function with calls is analysed even without tracked locals, because tail calls are found
  // here too.
  if (!t.count && !parserun().fn.callcount) return;
  rank();
  Graph g;
  for (size_t i = 0; i < t.regions.size(); i++) g.region.emplace(t.regions[i].block, (int)i);
  int entry = g.node();
  // Arguments count as set on entry, so reading one does not trigger the warning below.
  for (int i = 0; i < t.count; i++)
    if (t.sym[i]->cls == SC_ARG || t.sym[i]->cls == SC_REGARG) g.nodes[(size_t)entry].def |= t.sym[i]->usemask;
  Builder b{g};
  // These two slots are never set, so a break or continue outside any loop loses its edge in
  // resolve.
  b.visit(outermost, g.slot(), g.slot());
  resolve(g);
  uint32_t interfere[32];
  liveness(g, interfere);
  if (parserun().opts.warnlevel)
    for (int i = 0; i < t.count; i++)
      if (g.nodes[(size_t)entry].in & t.sym[i]->usemask)
        reportat("W7%.*s used before set", t.sym[i], t.sym[i]->line, t.sym[i]->column);
  uint32_t read = 0;
  for (FlowNode &x : g.nodes) {
    read |= x.use;
    // A call already flagged NF_TAIL is not counted again.
    if (ExprNode *c = callof(x.expr))
      if (!(c->flags & NF_TAIL) && leadsout(g, x)) {
        c->flags |= NF_TAIL;
        parserun().fn.tailcalls++;
      }
    // Set here but absent from out: no path reads this value. The masks are final by now, so
    // rewriting the tree does not alter what later nodes report.
    if (uint32_t dead = x.def & ~x.out) dropstores(x.expr, dead);
  }
  if (t.count >= 2) share(interfere, read);
}
