// gdbref: compares the values tev shows with those of a debugger no one
// here wrote. Each program (generated from a seed, or given) is built twice:
// by the cross gcc (-O0 -g -fshort-enums, run under qemu-ppc's gdb stub and
// read with gdb-multiarch) and by tqppc +debug -p-ns -p-sr -p-rb (read with
// tev -c, once with the optimizer and once with -no). Both debuggers stop at
// the same source lines; at each stop every parameter, local, global,
// structure member, bit field, union member and array element of the
// current frame, and the locals of every outer frame, is printed in decimal
// by both and compared; then each leaf function's return value after
// `finish`.
//
//   gdbref [-b BINDIR] [-r REFDIR] [-s SEED] [-n COUNT] [-k] [-w FOLDER]
//
// BINDIR holds tqppc, tappc, tlppc and tev (default ../bin beside gdbref);
// REFDIR the reference start-up code (tests/pipeline of the source tree).
// Programs are generated from seeds SEED to SEED+COUNT-1; -w writes them
// into FOLDER (with the stop lines as comments) and compares nothing; -k
// keeps each program's work folder. Exit code 0 when every value agreed, 1
// after a difference, 2 on bad usage, 3 when a program could not be built
// or run, 77 when gdb-multiarch, qemu-ppc or the cross gcc is missing.
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "testkit.h"

namespace {

#ifndef GDBREF_FIXTURES
#define GDBREF_FIXTURES ""
#endif

std::string bindir, refdir;
bool keep = false;

using testkit::havetool;
using testkit::lines;
using testkit::quote;
using testkit::readfile;
using testkit::writefile;

// Runs a shell command in dir: its exit status, its output and errors in *out.
int run(const std::string &dir, const std::string &cmd, std::string *out = nullptr) {
  testkit::RunResult r = testkit::run("cd " + quote(dir) + " && (" + cmd + ") 2>&1");
  if (out) *out = r.out;
  return r.status;
}

// ---------------------------------------------------------------- programs

struct Rng {
  uint64_t s;
  uint32_t next() {
    s = s * 6364136223846793005ull + 1442695040888963407ull;
    return (uint32_t)(s >> 33);
  }
  int below(int n) { return n <= 1 ? 0 : (int)(next() % (uint32_t)n); }
  bool chance(int pct) { return below(100) < pct; }
  template <class T> const T &pick(const std::vector<T> &v) { return v[(size_t)below((int)v.size())]; }
};

// One value the debuggers print: a C expression and whether it is read as
// unsigned (gdb's /u, tev's %u) or signed.
struct Leaf {
  std::string expr;
  bool uns;
};

// A scalar type of the generated programs.
struct Scalar {
  std::string name;
  bool uns;
  int bits;
};

// An enumeration: its size and signedness follow from its values, as both
// compilers choose them (-fshort-enums, and tqppc's default).
struct Enum {
  std::string tag;
  std::vector<std::pair<std::string, long>> values;
  bool uns;
};

struct Stopline {
  int line;
  std::string function;
  std::vector<Leaf> leaves;   // of the current frame and the globals
};

struct Function {
  std::string name, rettype;
  bool retuns = false;
  std::vector<Leaf> leaves;   // every leaf of its parameters and locals, all given a value before any call
  std::string caller;         // the one function that calls it ("" for main)
  bool leaf = true;
};

struct Generated {
  std::string source;
  std::vector<Stopline> stops;                 // lines to break on, in source order
  std::map<std::string, Function> functions;   // by name
  std::vector<Leaf> globals;
};

const std::vector<Scalar> kScalars = {
    {"char", false, 8},  {"signed char", false, 8},  {"unsigned char", true, 8}, {"short", false, 16},
    {"unsigned short", true, 16}, {"int", false, 32}, {"unsigned int", true, 32}, {"long", false, 32},
    {"unsigned long", true, 32},
};

class Gen {
 public:
  explicit Gen(uint32_t seed) : rng{seed * 2654435761ull + 12345} { this->seed = seed; }
  Generated make();

 private:
  uint32_t seed;
  Rng rng;
  std::vector<std::string> src;
  Generated g;
  std::vector<Enum> enums;
  int nfunc = 0;

  int line() const { return (int)src.size() + 1; }
  void emit(const std::string &l) { src.push_back(l); }
  std::string constant(bool uns, int bits);
  std::string rvalue(const std::vector<Leaf> &from, int terms);
  std::string assign(const Leaf &to, const std::vector<Leaf> &from, const std::string &type, bool init = false);
  void types();
  struct Local {
    std::string decl;                               // the declaration line
    std::vector<std::pair<Leaf, std::string>> parts;   // each leaf with its C type ("" for a bit field)
    std::vector<std::string> init;                  // lines that give every leaf a value
  };
  Local scalarlocal(const std::string &name, const std::vector<Leaf> &from);
  Local aggregatelocal(const std::string &name, const std::vector<Leaf> &from);
  void function(Function &f, const std::vector<std::pair<std::string, Scalar>> &params, int depth);
  std::map<std::string, std::string> leaftypes;   // the C type of each assignable leaf
};

std::string Gen::constant(bool uns, int bits) {
  long v;
  if (bits == 8) v = uns ? rng.below(256) : rng.below(256) - 128;
  else if (bits == 16) v = uns ? rng.below(65536) : rng.below(65536) - 32768;
  else v = uns ? (long)rng.below(2000000000) : rng.below(60000) - 30000;
  std::string t = std::to_string(v);
  return uns && bits == 32 ? t + "u" : t;
}

// An int-valued expression of up to `terms` leaves and constants, bounded so
// that no signed operation overflows: every signed leaf is below 2^17 in
// size, and an unsigned 32-bit leaf makes the arithmetic unsigned.
std::string Gen::rvalue(const std::vector<Leaf> &from, int terms) {
  static const std::vector<std::string> ops = {" + ", " - ", " ^ ", " & ", " | "};
  std::string e;
  int n = 1 + rng.below(terms);
  for (int i = 0; i < n; i++) {
    std::string t;
    if (from.empty() || rng.chance(25)) {
      t = std::to_string(rng.below(200) - 50);
    } else {
      t = rng.pick(from).expr;
      if (rng.chance(20)) t = "(" + t + ") * " + std::to_string(2 + rng.below(6));
    }
    e += (i ? rng.pick(ops) : "") + (t[0] == '-' ? "(" + t + ")" : t);
  }
  return e;
}

// A line that gives `to` a value of its type.
std::string Gen::assign(const Leaf &to, const std::vector<Leaf> &from, const std::string &type, bool init) {
  std::string e = rvalue(from, 3);
  // A variable given its own value makes no code: its line would hold no
  // breakpoint in tqppc's build.
  if (e == to.expr) e += " + 1";
  if (type.compare(0, 5, "enum ") == 0) {
    const Enum *en = nullptr;
    for (const Enum &x : enums)
      if ("enum " + x.tag == type) en = &x;
    std::string a = rng.pick(en->values).first, b = rng.pick(en->values).first;
    return to.expr + " = (" + e + ") & 1 ? " + a + " : " + b + ";";
  }
  if (type == "int" || type == "long") return to.expr + " = (" + e + ") % 30011;";
  if ((type == "unsigned int" || type == "unsigned long") && init)
    return to.expr + " = (unsigned)(" + e + ") * 2654435761u;";
  if (type == "unsigned int" || type == "unsigned long")
    return to.expr + " = " + to.expr + " * 1103515245u + (unsigned)(" + e + ");";
  if (type.empty()) return to.expr + " = " + e + ";";   // a bit field takes the low bits
  return to.expr + " = (" + type + ")(" + e + ");";
}

void Gen::types() {
  // Enumerations of 1, 2 and 4 bytes, signed and unsigned.
  int k = 0;
  auto add = [&](std::vector<long> vals, bool uns) {
    Enum e;
    e.tag = "e" + std::to_string(k);
    e.uns = uns;
    for (size_t i = 0; i < vals.size(); i++) e.values.push_back({"E" + std::to_string(k) + "_" + std::string(1, char('A' + i)), vals[i]});
    enums.push_back(e);
    k++;
  };
  add({0, 1 + rng.below(50), 100 + rng.below(156)}, true);            // 1 byte, unsigned: 200 reads 200
  add({-1 - rng.below(100), rng.below(50), 60 + rng.below(67)}, false);   // 1 byte, signed
  add({0, 300 + rng.below(1000), 40000 + rng.below(25000)}, true);     // 2 bytes, unsigned
  add({-300 - rng.below(20000), 0, 20000 + rng.below(12000)}, false);  // 2 bytes, signed
  add({0, 70000 + rng.below(100000), -70000}, false);                 // 4 bytes
  for (const Enum &e : enums) {
    std::string l = "enum " + e.tag + " { ";
    for (size_t i = 0; i < e.values.size(); i++) l += (i ? ", " : "") + e.values[i].first + " = " + std::to_string(e.values[i].second);
    emit(l + " };");
  }
  emit("struct bits { unsigned a : 3; signed b : 5; unsigned c : 12; signed d : 4; };");
  emit("struct inner { short s; unsigned char u; struct bits bf; enum e0 col; };");
  emit("struct outer { int i; struct inner in; char tag[3]; enum e3 e; };");
  emit("union word { unsigned int w; unsigned char b[4]; short h[2]; };");
}

// The leaves of an aggregate by its type, with their C types.
void aggregateleaves(const std::string &type, const std::string &base, std::vector<std::pair<Leaf, std::string>> *out) {
  if (type == "struct bits") {
    out->push_back({{base + ".a", true}, ""});
    out->push_back({{base + ".b", false}, ""});
    out->push_back({{base + ".c", true}, ""});
    out->push_back({{base + ".d", false}, ""});
  } else if (type == "struct inner") {
    out->push_back({{base + ".s", false}, "short"});
    out->push_back({{base + ".u", true}, "unsigned char"});
    aggregateleaves("struct bits", base + ".bf", out);
    out->push_back({{base + ".col", true}, "enum e0"});
  } else if (type == "struct outer") {
    out->push_back({{base + ".i", false}, "int"});
    aggregateleaves("struct inner", base + ".in", out);
    for (int i = 0; i < 3; i++) out->push_back({{base + ".tag[" + std::to_string(i) + "]", false}, "char"});
    out->push_back({{base + ".e", false}, "enum e3"});
  }
}

Gen::Local Gen::scalarlocal(const std::string &name, const std::vector<Leaf> &from) {
  Local l;
  if (rng.chance(25)) {
    const Enum &e = enums[(size_t)rng.below((int)enums.size())];
    l.decl = "enum " + e.tag + " " + name + ";";
    l.parts.push_back({{name, e.uns}, "enum " + e.tag});
  } else {
    const Scalar &s = rng.pick(kScalars);
    l.decl = s.name + " " + name + ";";
    l.parts.push_back({{name, s.uns}, s.name});
  }
  l.init.push_back(assign(l.parts[0].first, from, l.parts[0].second, true));
  return l;
}

Gen::Local Gen::aggregatelocal(const std::string &name, const std::vector<Leaf> &from) {
  Local l;
  int kind = rng.below(5);
  if (kind == 0) {
    l.decl = "union word " + name + ";";
    l.init.push_back(name + ".w = (unsigned)(" + rvalue(from, 3) + ") * 2654435761u;");
    l.parts.push_back({{name + ".w", true}, ""});
    for (int i = 0; i < 4; i++) l.parts.push_back({{name + ".b[" + std::to_string(i) + "]", true}, ""});
    for (int i = 0; i < 2; i++) l.parts.push_back({{name + ".h[" + std::to_string(i) + "]", false}, ""});
    if (rng.chance(50)) l.init.push_back(name + ".b[" + std::to_string(rng.below(4)) + "] = (unsigned char)(" + rvalue(from, 2) + ");");
    return l;
  }
  if (kind == 1) {
    const Scalar &s = rng.pick(kScalars);
    int n = 2 + rng.below(4);
    l.decl = s.name + " " + name + "[" + std::to_string(n) + "];";
    for (int i = 0; i < n; i++) {
      Leaf e{name + "[" + std::to_string(i) + "]", s.uns};
      l.parts.push_back({e, s.name});
      l.init.push_back(assign(e, from, s.name, true));
    }
    return l;
  }
  std::string type = kind == 2 ? "struct bits" : kind == 3 ? "struct inner" : "struct outer";
  l.decl = type + " " + name + ";";
  aggregateleaves(type, name, &l.parts);
  for (const auto &p : l.parts) l.init.push_back(assign(p.first, from, p.second, true));
  return l;
}

void Gen::function(Function &f, const std::vector<std::pair<std::string, Scalar>> &params, int depth) {
  // Callees first, so that each is declared before its call; each has this
  // function as its only caller.
  std::vector<std::string> callees;
  int ncallees = depth >= 3 || nfunc >= 7 ? 0 : rng.below(3);
  std::vector<std::vector<std::pair<std::string, Scalar>>> calleeparams;
  for (int i = 0; i < ncallees; i++) {
    Function c;
    c.name = "f" + std::to_string(++nfunc);
    c.caller = f.name;
    const Scalar &r = kScalars[(size_t)rng.below(6)];
    c.rettype = r.name;
    c.retuns = r.uns;
    std::vector<std::pair<std::string, Scalar>> ps;
    int np = 1 + rng.below(4);
    for (int k = 0; k < np; k++) ps.push_back({"p" + std::to_string(k), rng.pick(kScalars)});
    g.functions[c.name] = c;
    function(g.functions[c.name], ps, depth + 1);
    callees.push_back(c.name);
    calleeparams.push_back(ps);
  }
  f.leaf = callees.empty();

  std::string head = (f.name == "main" ? "int" : f.rettype) + " " + f.name + "(";
  std::vector<Leaf> known = g.globals;
  for (size_t i = 0; i < params.size(); i++) {
    head += (i ? ", " : "") + params[i].second.name + " " + params[i].first;
    known.push_back({params[i].first, params[i].second.uns});
    leaftypes[f.name + ":" + params[i].first] = params[i].second.name;
  }
  if (params.empty()) head += "void";
  emit(head + ") {");

  // Locals, every one given a value before the first call.
  std::vector<Local> locals;
  int nscalar = 2 + rng.below(5), naggr = rng.below(3);
  for (int i = 0; i < nscalar; i++) locals.push_back(scalarlocal("l" + std::to_string(i), known));
  for (int i = 0; i < naggr; i++) locals.push_back(aggregatelocal("a" + std::to_string(i), known));
  bool pointer = rng.chance(50);
  for (const Local &l : locals) emit("  " + l.decl);
  emit("  int i;");
  emit("  int r;");
  if (pointer) emit("  int *pi;");
  std::vector<Leaf> stopleaves(known.begin() + (long)g.globals.size(), known.end());   // what holds a value at the next line
  std::vector<std::pair<Leaf, std::string>> assignable;
  auto stop = [&](bool chance) {
    if (!chance) return;
    Stopline s{line(), f.name, stopleaves};
    s.leaves.insert(s.leaves.end(), g.globals.begin(), g.globals.end());
    g.stops.push_back(s);
  };
  for (Local &l : locals) {
    for (const std::string &init : l.init) {
      stop(rng.chance(30));
      emit("  " + init);
    }
    for (const auto &p : l.parts) {
      stopleaves.push_back(p.first);
      assignable.push_back(p);
      known.push_back(p.first);
    }
  }
  stop(true);
  emit("  r = " + std::to_string(rng.below(100)) + ";");
  stopleaves.push_back({"r", false});
  assignable.push_back({{"r", false}, "int"});
  if (pointer) {
    // A pointer to a local of an int type, written through.
    std::vector<std::pair<Leaf, std::string>> ints;
    for (const auto &a : assignable)
      if (a.second == "int") ints.push_back(a);
    const auto &t = rng.pick(ints);
    stop(true);
    emit("  pi = &" + t.first.expr + ";");
    stop(true);
    emit("  *pi = *pi + " + std::to_string(1 + rng.below(9)) + ";");
    stopleaves.push_back({"*pi", false});
  }
  f.leaves = stopleaves;

  // The body: assignments, globals written, calls (each callee at least
  // once), a short loop, the recursion.
  int nstmt = 3 + rng.below(6);
  std::vector<std::string> order = callees;
  for (int i = 0; i < nstmt; i++) order.push_back("");
  for (size_t i = order.size(); i > 1; i--) std::swap(order[i - 1], order[(size_t)rng.below((int)i)]);
  for (const std::string &what : order) {
    int kind = rng.below(10);
    // A loop's own line runs again at each lap's test: its stops count
    // differently in the two debuggers' line tables, so the stops lie in
    // its body.
    stop(what.empty() && kind >= 7 && kind < 9 ? false : rng.chance(60));
    if (!what.empty()) {
      size_t k = std::find(callees.begin(), callees.end(), what) - callees.begin();
      std::string args;
      for (size_t a = 0; a < calleeparams[k].size(); a++)
        args += (a ? ", " : "") + std::string("(") + calleeparams[k][a].second.name + ")(" + rvalue(known, 2) + ")";
      emit("  r = (r + " + what + "(" + args + ")) % 30011;");
      continue;
    }
    if (kind < 5) {
      const auto &t = rng.pick(assignable);
      emit("  " + assign(t.first, known, t.second));
    } else if (kind < 7 && !g.globals.empty()) {
      std::vector<std::string> names;
      for (const auto &[name, type] : leaftypes)
        if (name.compare(0, 2, "::") == 0) names.push_back(name);
      std::string name = rng.pick(names);
      emit("  " + assign({name.substr(2), false}, known, leaftypes[name]));
    } else if (kind < 9) {
      const auto &t = rng.pick(assignable);
      emit("  for (i = 0; i < " + std::to_string(2 + rng.below(3)) + "; i++) {");
      stopleaves.push_back({"i", false});
      stop(true);
      emit("    " + assign(t.first, known, t.second));
      stop(rng.chance(50));
      emit("    r = (r + " + rvalue(known, 2) + ") % 30011;");
      emit("  }");
      stopleaves.pop_back();
    } else if (f.name == "main") {
      stop(false);
      emit("  r = (r + rec(" + std::to_string(3 + rng.below(6)) + ", (char)(" + rvalue(known, 2) + "))) % 30011;");
    } else {
      const auto &t = rng.pick(assignable);
      emit("  " + assign(t.first, known, t.second));
    }
  }
  stop(true);
  std::string ret = f.name == "main" ? "r & 0x7fff" : "(" + f.rettype + ")(r + " + rvalue(known, 2) + ")";
  emit("  return " + ret + ";");
  emit("}");
  emit("");
}

Generated Gen::make() {
  emit("/* generated by gdbref from seed " + std::to_string(seed) + " */");
  types();
  // Globals: scalars of every type, initialised or not, and aggregates.
  std::vector<std::pair<Leaf, std::string>> gparts;
  int nglobal = 3 + rng.below(4);
  for (int i = 0; i < nglobal; i++) {
    std::string name = "g" + std::to_string(i);
    if (rng.chance(25)) {
      const Enum &e = enums[(size_t)rng.below((int)enums.size())];
      emit("enum " + e.tag + " " + name + " = " + rng.pick(e.values).first + ";");
      gparts.push_back({{name, e.uns}, "enum " + e.tag});
    } else {
      const Scalar &s = rng.pick(kScalars);
      emit(s.name + " " + name + (rng.chance(50) ? " = " + constant(s.uns, s.bits) : "") + ";");
      gparts.push_back({{name, s.uns}, s.name});
    }
  }
  if (rng.chance(60)) {
    emit("struct outer gs = { 5, { -3, 200, { 5, -7, 1000, 3 }, E0_C }, { 'a', 'b', 'c' }, E3_A };");
    aggregateleaves("struct outer", "gs", &gparts);
  }
  if (rng.chance(50)) {
    emit("union word gu;");
    gparts.push_back({{"gu.w", true}, "unsigned int"});
    for (int i = 0; i < 4; i++) gparts.push_back({{"gu.b[" + std::to_string(i) + "]", true}, ""});
  }
  for (const auto &p : gparts) {
    g.globals.push_back(p.first);
    if (!p.second.empty()) leaftypes["::" + p.first.expr] = p.second;
  }
  emit("");
  // A recursion whose every frame keeps char and short locals live across
  // its call.
  emit("int rec(int n, char c) {");
  emit("  char lc;");
  emit("  short ls;");
  emit("  int r;");
  emit("  lc = (char)(c + n * 3);");
  emit("  ls = (short)(lc * 100 - n);");
  emit("  if (n <= 0) return lc + ls;");
  g.stops.push_back({line(), "rec", {{"n", false}, {"c", false}, {"lc", false}, {"ls", false}}});
  emit("  r = rec(n - 1, (char)(c + 1));");
  g.stops.push_back({line(), "rec", {{"n", false}, {"c", false}, {"lc", false}, {"ls", false}, {"r", false}}});
  emit("  return (r + lc + ls) % 30011;");
  emit("}");
  emit("");
  Function rec;
  rec.name = "rec";
  rec.rettype = "int";
  rec.leaf = false;
  g.functions["rec"] = rec;
  Function m;
  m.name = "main";
  m.rettype = "int";
  g.functions["main"] = m;
  function(g.functions["main"], {}, 0);
  // Functions were emitted callee first; stops are kept in source order.
  std::sort(g.stops.begin(), g.stops.end(), [](const Stopline &a, const Stopline &b) { return a.line < b.line; });
  for (const std::string &l : src) g.source += l + "\n";
  return g;
}

// -------------------------------------------------------------- the runs

// The values one debugger printed at one stop: "FUNC:LINE" then each leaf
// of the current frame and of the outer frames, in the order asked.
struct Seen {
  std::string where;
  std::vector<std::string> values;
};

// The leaves of each outer frame of a stop in f: its caller's, then its
// caller's caller's. A recursion's outer frames are left out: their number
// depends on the run.
std::vector<std::vector<Leaf>> outers(const Generated &g, const std::string &f) {
  std::vector<std::vector<Leaf>> v;
  for (std::string c = g.functions.at(f).caller; !c.empty(); c = g.functions.at(c).caller) v.push_back(g.functions.at(c).leaves);
  return v;
}

const Stopline *stopat(const Generated &g, int line) {
  for (const Stopline &s : g.stops)
    if (s.line == line) return &s;
  return nullptr;
}

const int kMaxStops = 400;

// gdb: one breakpoint a stop line, whose commands print the leaves.
bool rungdb(const std::string &dir, const Generated &g, std::vector<Seen> *seen, std::vector<std::string> *returns,
            std::string *why) {
  for (int pass = 0; pass < 2; pass++) {
    std::string sock = dir + "/gdb.sock";
    unlink(sock.c_str());
    std::string cmds = "set pagination off\nset confirm off\nset print pretty off\ntarget remote " + sock + "\n";
    if (pass == 0) {
      for (const Stopline &s : g.stops) {
        cmds += "break prog.c:" + std::to_string(s.line) + "\ncommands\nsilent\necho @@ " + s.function + ":" +
                std::to_string(s.line) + "\\n\n";
        auto print = [&](const std::vector<Leaf> &leaves) {
          for (const Leaf &l : leaves) cmds += "output/" + std::string(l.uns ? "u" : "d") + " " + l.expr + "\necho \\n\n";
        };
        print(s.leaves);
        for (const auto &o : outers(g, s.function)) {
          cmds += "up-silently\n";
          print(o);
        }
        cmds += "continue\nend\n";
      }
    } else {
      for (const auto &[name, f] : g.functions)
        if (f.leaf && name != "main") cmds += "break " + name + "\n";
      for (int i = 0; i < 60; i++) cmds += "continue\nfinish\n";
    }
    cmds += "continue\n";
    writefile(dir + "/cmds.gdb", cmds);
    pid_t q = fork();
    if (q == 0) {
      chdir(dir.c_str());
      int fd = open("/dev/null", 1);
      dup2(fd, 1);
      execlp("qemu-ppc", "qemu-ppc", "-g", sock.c_str(), "./ref", (char *)nullptr);
      _exit(127);
    }
    for (int i = 0; i < 200 && access(sock.c_str(), F_OK) != 0; i++) usleep(10000);
    std::string out;
    run(dir, "timeout 120 gdb-multiarch -nx -batch -x cmds.gdb ./ref", &out);
    kill(q, SIGKILL);
    waitpid(q, nullptr, 0);
    writefile(dir + "/gdb" + std::to_string(pass + 1) + ".txt", out);
    if (pass == 0) {
      Seen *cur = nullptr;
      for (const std::string &l : lines(out)) {
        if (l.compare(0, 3, "@@ ") == 0) {
          if ((int)seen->size() >= kMaxStops) break;
          seen->push_back({l.substr(3), {}});
          cur = &seen->back();
        } else if (cur && !l.empty() && (isdigit((unsigned char)l[0]) || l[0] == '-')) {
          cur->values.push_back(l);
        } else if (cur && l.find("annot") != std::string::npos) {
          cur->values.push_back("gdb: " + l);
        }
      }
      if (seen->empty()) {
        *why = "gdb stopped nowhere:\n" + out.substr(0, 2000);
        return false;
      }
    } else {
      std::string fn;
      for (const std::string &l : lines(out)) {
        // "Breakpoint 1, f2 (p0=4) at prog.c:37" names the function.
        if (l.compare(0, 11, "Breakpoint ") == 0 && l.find(", ") != std::string::npos) {
          fn = l.substr(l.find(", ") + 2);
          fn = fn.substr(0, fn.find(' '));
          continue;
        }
        size_t at = l.find("Value returned is $");
        if (at == std::string::npos) continue;
        size_t eq = l.find(" = ", at);
        std::string v = l.substr(eq + 3);
        size_t end = v.find(' ');
        returns->push_back(fn + " " + (end == std::string::npos ? v : v.substr(0, end)));
      }
    }
  }
  return true;
}

// tev: the first pass finds the stops (go, frame); the second goes to the
// same stops and prints the leaves, moving up for the outer frames; the
// third goes from leaf function to leaf function with finish.
void runtev(const std::string &dir, const Generated &g, std::vector<Seen> *seen, std::vector<std::string> *returns) {
  std::string tev = quote(bindir + "/tev") + " -c -v -i ";
  std::string breaks = "b main\ngo\ndel *\n";
  for (const Stopline &s : g.stops) breaks += "b prog.c:" + std::to_string(s.line) + "\n";
  std::string cmds = breaks;
  for (int i = 0; i < kMaxStops; i++) cmds += "go\nmess \"@@\\n\"\nframe\n";
  writefile(dir + "/one.cmd", cmds);
  std::string out;
  run(dir, tev + "one.cmd p.out", &out);
  std::vector<std::string> where;
  bool top = false;
  for (const std::string &l : lines(out)) {
    if (l == "@@") {
      top = true;
    } else if (top && l.compare(0, 2, "| ") == 0) {
      // "| f():LINE ..." names the function and the line.
      std::string t = l.substr(2);
      size_t par = t.find("():");
      if (par == std::string::npos) break;
      size_t end = t.find_first_not_of("0123456789", par + 3);
      where.push_back(t.substr(0, par) + ":" + t.substr(par + 3, end == std::string::npos ? end : end - par - 3));
      top = false;
    } else if (top && l.find("no frame") != std::string::npos) {
      break;
    }
  }
  cmds = breaks;
  auto print = [&](const std::vector<Leaf> &leaves) {
    for (const Leaf &l : leaves) cmds += "mess \"@v%" + std::string(l.uns ? "u" : "d") + "\\n\", " + l.expr + "\n";
  };
  for (const std::string &w : where) {
    cmds += "go\nmess \"@@ " + w + "\\n\"\n";
    const Stopline *s = stopat(g, atoi(w.substr(w.find(':') + 1).c_str()));
    if (!s) continue;
    print(s->leaves);
    auto o = outers(g, s->function);
    for (const auto &leaves : o) {
      cmds += "move /u\n";
      print(leaves);
    }
  }
  writefile(dir + "/two.cmd", cmds);
  run(dir, tev + "two.cmd p.out", &out);
  Seen *cur = nullptr;
  for (const std::string &l : lines(out)) {
    if (l.compare(0, 3, "@@ ") == 0) {
      seen->push_back({l.substr(3), {}});
      cur = &seen->back();
    } else if (cur && l.compare(0, 2, "@v") == 0) {
      cur->values.push_back(l.substr(2));
    } else if (cur && l.compare(0, 7, "#error:") == 0) {
      cur->values.push_back("tev: " + l);
    }
  }
  // finish from each leaf function: the function, then r3 as its result.
  cmds = "b main\ngo\ndel *\n";
  for (const auto &[name, f] : g.functions)
    if (f.leaf && name != "main") cmds += "b " + name + "\n";
  for (int i = 0; i < 60; i++) cmds += "go\nmess \"@f\\n\"\nframe\nfinish\nmess \"@r%u\\n\", $r3\n";
  writefile(dir + "/three.cmd", cmds);
  run(dir, tev + "three.cmd p.out", &out);
  std::string fn;
  top = false;
  for (const std::string &l : lines(out)) {
    if (l == "@f") {
      top = true;
    } else if (top && l.compare(0, 2, "| ") == 0) {
      fn = l.substr(2, l.find("():") == std::string::npos ? 0 : l.find("():") - 2);
      top = false;
    } else if (l.compare(0, 2, "@r") == 0 && !fn.empty() && g.functions.count(fn)) {
      // The returned value is the low bits of r3, read as the function's type.
      uint32_t v = (uint32_t)strtoul(l.c_str() + 2, nullptr, 10);
      const std::string &t = g.functions.at(fn).rettype;
      long value = (long)(int32_t)v;
      if (t == "char" || t == "signed char") value = (int8_t)v;
      else if (t == "unsigned char") value = (uint8_t)v;
      else if (t == "short") value = (int16_t)v;
      else if (t == "unsigned short") value = (uint16_t)v;
      else if (t == "unsigned int" || t == "unsigned long") value = (long)v;
      returns->push_back(fn + " " + std::to_string(value));
      fn.clear();
    }
  }
}

const char *kStart = " xref _main\n xdef _start\n_start: lis r1,8\n bl _main\n dc.l 0\n";

bool buildtq(const std::string &dir, const char *opts, const std::string &source, std::string *why) {
  mkdir(dir.c_str(), 0755);
  writefile(dir + "/prog.c", source);
  writefile(dir + "/gdbref_start.s", kStart);
  std::string bin = quote(bindir) + "/", out;
  if (run(dir, bin + "tqppc +debug -p-ns -p-sr -p-rb " + opts + " prog.c && " + bin + "tappc -x gdbref_start.s && " + bin +
                   "tappc -o gdbref_jrtab.o " + quote(refdir + "/jrtab.s") + " && " + bin +
                   "tlppc -o p.out -booke -e _start -b .text=0x1000 -b .sconst=0x7000 -b .data=0x10000 -b .bss=0x40000 "
                   "gdbref_start.o gdbref_jrtab.o prog.o",
          &out) != 0) {
    *why = std::string("tqppc ") + opts + " build failed:\n" + out;
    return false;
  }
  return true;
}

enum Outcome { AGREED, DIFFERS, FAILED };
long totalstops = 0, totalvalues = 0, totalreturns = 0;

// Compares one debugger's stops and values with gdb's; prints the first
// few differences.
int comparewith(const Generated &g, const char *label, const char *name, const std::vector<Seen> &ref,
                const std::vector<Seen> &ours, long *values) {
  int diffs = 0;
  if (ref.size() != ours.size())
    printf("%s: %s: %zu stops, gdb %zu\n", label, name, ours.size(), ref.size()), diffs++;
  for (size_t i = 0; i < ref.size() && i < ours.size() && diffs < 10; i++) {
    if (ref[i].where != ours[i].where) {
      printf("%s: %s: stop %zu at %s, gdb's at %s\n", label, name, i + 1, ours[i].where.c_str(), ref[i].where.c_str());
      return diffs + 1;
    }
    if (ref[i].values.size() != ours[i].values.size()) {
      printf("%s: %s: stop %zu at %s: %zu values, gdb %zu\n", label, name, i + 1, ours[i].where.c_str(),
             ours[i].values.size(), ref[i].values.size());
      diffs++;
      continue;
    }
    // The leaves asked at this stop, in order: the frame's, then each
    // outer frame's.
    std::vector<std::string> asked;
    if (const Stopline *s = stopat(g, atoi(ref[i].where.substr(ref[i].where.find(':') + 1).c_str()))) {
      for (const Leaf &l : s->leaves) asked.push_back(l.expr);
      int up = 0;
      for (const auto &o : outers(g, s->function)) {
        up++;
        for (const Leaf &l : o) asked.push_back(l.expr + " (" + std::to_string(up) + " up)");
      }
    }
    for (size_t k = 0; k < ref[i].values.size(); k++) {
      (*values)++;
      if (ref[i].values[k] != ours[i].values[k]) {
        printf("%s: %s: stop %zu at %s: %s is %s, gdb's %s\n", label, name, i + 1, ours[i].where.c_str(),
               k < asked.size() ? asked[k].c_str() : "?", ours[i].values[k].c_str(), ref[i].values[k].c_str());
        if (++diffs >= 10) break;
      }
    }
  }
  return diffs;
}

Outcome check(uint32_t seed) {
  Generated g = Gen(seed).make();
  std::string label = "seed " + std::to_string(seed);
  char tmpl[] = "/tmp/gdbrefXXXXXX";
  if (!mkdtemp(tmpl)) {
    printf("%s: can't make a work folder in /tmp: %s\n", label.c_str(), strerror(errno));
    return FAILED;
  }
  std::string top = tmpl, why, out;
  writefile(top + "/prog.c", g.source);
  auto done = [&](Outcome o) {
    if (!keep) run("/tmp", "rm -rf " + quote(top));
    else printf("  kept in %s\n", top.c_str());
    return o;
  };
  if (run(top, "powerpc-linux-gnu-gcc -O0 -g -fshort-enums -fsigned-char -static -nostdlib -ffreestanding -o ref prog.c " +
                   quote(refdir + "/gcc_start.c") + " -lgcc",
          &out) != 0) {
    printf("%s: the cross gcc refused it:\n%s", label.c_str(), out.c_str());
    return done(FAILED);
  }
  std::vector<Seen> ref;
  std::vector<std::string> refreturns;
  if (!rungdb(top, g, &ref, &refreturns, &why)) {
    printf("%s: %s\n", label.c_str(), why.c_str());
    return done(FAILED);
  }
  int diffs = 0;
  long values = 0;
  for (const char *opts : {"", "-no"}) {
    std::string dir = top + (*opts ? "/no" : "/opt");
    std::string name = std::string("tqppc +debug") + (*opts ? " -no" : "");
    if (!buildtq(dir, opts, g.source, &why)) {
      printf("%s: %s", label.c_str(), why.c_str());
      return done(FAILED);
    }
    std::vector<Seen> ours;
    std::vector<std::string> returns;
    runtev(dir, g, &ours, &returns);
    diffs += comparewith(g, label.c_str(), name.c_str(), ref, ours, &values);
    if (returns != refreturns) {
      size_t i = 0;
      while (i < returns.size() && i < refreturns.size() && returns[i] == refreturns[i]) i++;
      printf("%s: %s: return %zu after finish: %s, gdb's %s\n", label.c_str(), name.c_str(), i + 1,
             i < returns.size() ? returns[i].c_str() : "(none)", i < refreturns.size() ? refreturns[i].c_str() : "(none)");
      diffs++;
    }
    totalreturns += (long)returns.size();
  }
  printf("%s: %zu stops, %ld values and %zu returns compared, %s\n", label.c_str(), ref.size(), values,
         refreturns.size(), diffs ? "DIFFERENT" : "the same");
  totalstops += (long)ref.size();
  totalvalues += values;
  return done(diffs ? DIFFERS : AGREED);
}

}  // namespace

int main(int argc, char **argv) {
  setvbuf(stdout, nullptr, _IOLBF, 0);
  uint32_t seed = 1;
  int count = 1;
  std::string writeto;
  for (int i = 1; i < argc; i++) {
    std::string a = argv[i];
    if ((a == "-b" || a == "-r" || a == "-s" || a == "-n" || a == "-w") && i + 1 < argc) {
      std::string v = argv[++i];
      if (a == "-b") bindir = v;
      else if (a == "-r") refdir = v;
      else if (a == "-s") seed = (uint32_t)strtoul(v.c_str(), nullptr, 0);
      else if (a == "-n") count = atoi(v.c_str());
      else writeto = v;
    } else if (a == "-k") {
      keep = true;
    } else {
      fprintf(stderr, "usage: gdbref [-b BINDIR] [-r REFDIR] [-s SEED] [-n COUNT] [-k] [-w FOLDER]\n");
      return 2;
    }
  }
  if (!writeto.empty()) {
    for (int i = 0; i < count; i++) {
      Generated g = Gen(seed + (uint32_t)i).make();
      std::string text = g.source;
      for (const Stopline &s : g.stops) text += "/* stop " + std::to_string(s.line) + " */\n";
      writefile(writeto + "/gen" + std::to_string(seed + (uint32_t)i) + ".c", text);
    }
    return 0;
  }
  for (const char *tool : {"gdb-multiarch", "qemu-ppc", "powerpc-linux-gnu-gcc"})
    if (!havetool(tool)) {
      printf("gdbref: no %s: nothing compared (setup.sh installs it)\n", tool);
      return 77;
    }
  if (!testkit::checkerfolders("gdbref", &bindir, &refdir, GDBREF_FIXTURES, {"gcc_start.c", "jrtab.s"})) return 2;
  int differed = 0, failed = 0;
  for (int i = 0; i < count; i++) {
    Outcome o = check(seed + (uint32_t)i);
    differed += o == DIFFERS;
    failed += o == FAILED;
  }
  printf("%d programs, %d with a difference, %d not built or run; %ld stops, %ld values, %ld returns compared\n", count,
         differed, failed, totalstops, totalvalues, totalreturns);
  return differed ? 1 : failed ? 3 : 0;
}
