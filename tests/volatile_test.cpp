// Volatile objects are read and written exactly as often as the program
// says: functions over volatile globals, an array, members of a structure
// and of a volatile structure, and bit fields of a volatile word (reads in
// expressions, conditions and loops, plain and compound assignments,
// increments) are built every way a user builds them and run on the simulator, which counts the loads and stores
// that reach each object (isaprobe run -c). The counts C requires come from
// an interpreter of the same statements, which also gives main's result.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <future>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "testkit.h"

namespace {

using testkit::RunResult;
using testkit::TempDir;

// ------------------------------------------------------------------ builds

struct Build {
  const char *name;
  const char *options;   // tqppc's
  bool vle;              // every function VLE code
};
const Build kBuilds[] = {
    {"tqppc", "", false},           {"tqppc -no", "-no", false},
    {"tqppc +debug", "+debug", false}, {"tqppc +debug -no", "+debug -no", false},
    {"tqppc, VLE", "-g-m", true},   {"tqppc -no, VLE", "-no -g-m", true},
    {"tqppc -p-rb", "-p-rb", false},
};

// An object whose accesses are counted: the expression that names it in
// main's scope and its size.
struct Counted {
  std::string name;
  std::string symbol;   // the global it lies in
  uint32_t offset, size;
};

struct Outcome {
  std::string error;               // what went wrong before the counts
  int32_t result = 0;              // main's
  std::vector<std::pair<uint64_t, uint64_t>> counts;   // reads, writes per counted object
};

RunResult in(const TempDir &d, const std::string &cmd) { return testkit::run("cd " + testkit::quote(d.path()) + " && " + cmd); }
std::string bin(const char *tool) { return testkit::bindir() + "/" + tool + " "; }

// The start-up code and the jump-table routines, assembled once; "" or what
// went wrong.
const TempDir &fixtures(std::string *error) {
  static TempDir dir;
  static std::string failed = [] {
    std::string pipe = testkit::srcdir() + "/tests/pipeline/", why;
    for (const char *f : {"start", "jrtab", "vjrtab"}) {
      RunResult r = in(dir, bin("tappc") + "-o " + f + ".o " + testkit::quote(pipe + f + ".s"));
      if (r.status != 0) why += std::string(f) + ".s: " + r.out + r.err;
    }
    return why;
  }();
  *error = failed;
  return dir;
}

// Builds text as p.c one way, links it with the start-up code and runs it,
// counting the accesses of each object.
Outcome buildrun(const std::string &text, const Build &b, const std::vector<Counted> &objects) {
  Outcome o;
  TempDir d;
  const TempDir &fx = fixtures(&o.error);
  if (!o.error.empty()) return o;
  testkit::writefile(d.file("p.c"), (b.vle ? "#pragma space () @far @vle\n" : "") + text);
  std::string objs = testkit::quote(fx.file("start.o")) + " " + testkit::quote(fx.file(b.vle ? "vjrtab.o" : "jrtab.o"));
  RunResult r = in(d, bin("tqppc") + b.options + " p.c");
  if (r.status != 0 || r.out + r.err != "p.c:\n") return o.error = "tqppc: " + r.out + r.err, o;
  std::string layout = b.vle ? "-b .text=0x1000 -b .vtext=0x2000 -vle .vtext " : "-booke -b .text=0x1000 ";
  r = in(d, bin("tlppc") + "-o p.out -m p.map " + layout + "-b .sconst=0 -b .data=0x10000 -b .bss=0x18000 " + objs + " p.o");
  if (r.status != 0) return o.error = "tlppc: " + r.out + r.err, o;
  std::map<std::string, uint32_t> symbols;
  for (const std::string &line : testkit::lines(testkit::readfile(d.file("p.map")))) {
    char name[128];
    unsigned addr;
    if (sscanf(line.c_str(), " %x %127s", &addr, name) == 2) symbols[name] = addr;
  }
  std::string watch;
  for (const Counted &c : objects) {
    if (!symbols.count("_" + c.symbol)) return o.error = "no symbol _" + c.symbol + " in the map", o;
    watch += "-c " + std::to_string(symbols["_" + c.symbol] + c.offset) + "," + std::to_string(c.size) + " ";
  }
  r = in(d, testkit::tooldir() + "/isaprobe run -v " + (b.vle ? "0x2000 " : "0xffffffff ") + watch + "p.out r1=0x80000");
  if (r.err != "isaprobe: stopped at 0x00001004: unknown instruction 0x00000000\n")
    return o.error = "main did not return: " + r.err, o;
  for (const std::string &line : testkit::lines(r.out)) {
    unsigned long long reads, writes;
    unsigned addr, value;
    if (sscanf(line.c_str(), "access %x %llu %llu", &addr, &reads, &writes) == 3) o.counts.push_back({reads, writes});
    else if (sscanf(line.c_str(), "r3=%x", &value) == 1) o.result = (int32_t)value;
  }
  if (o.counts.size() != objects.size()) o.error = "isaprobe counted " + std::to_string(o.counts.size()) + " objects";
  return o;
}

// Every build of text, three at a time.
std::vector<Outcome> buildall(const std::string &text, const std::vector<Counted> &objects) {
  std::string error;
  fixtures(&error);   // made once, before the threads
  std::vector<Outcome> outcomes(std::size(kBuilds));
  for (size_t k = 0; k < outcomes.size(); k += 3) {
    std::vector<std::future<Outcome>> runs;
    for (size_t j = k; j < k + 3 && j < outcomes.size(); j++)
      runs.push_back(std::async(std::launch::async, buildrun, std::cref(text), std::cref(kBuilds[j]), std::cref(objects)));
    for (size_t j = 0; j < runs.size(); j++) outcomes[k + j] = runs[j].get();
  }
  return outcomes;
}

std::string show(const std::vector<Counted> &objects, const std::vector<std::pair<uint64_t, uint64_t>> &counts) {
  std::string s;
  for (size_t k = 0; k < objects.size() && k < counts.size(); k++)
    s += "  " + objects[k].name + ": " + std::to_string(counts[k].first) + " reads, " +
         std::to_string(counts[k].second) + " writes\n";
  return s;
}

// ------------------------------------------------------- the written cases

// Each shape once as written: sums of two reads of one object, a difference
// of two reads, an element read twice, a compound assignment from itself, a
// local given the object twice, polling loops (bounded by a counter, so
// that the run ends), and compound assignments and an increment of bit
// fields, each one read and one write of the fields' word, and compound
// assignments that change nothing (still a read and a write). Loads the
// compiler merged, dropped or took out of the loop show as fewer reads.
const char *kWritten = R"(volatile int v;
volatile int va[4];
volatile unsigned char st;
volatile int w;
volatile struct F { unsigned f : 5; unsigned h : 11; } vb;
int sink;
int sum(void) { return v + v; }
int diff(void) { return v - v; }
int elem(int i) { return va[i] + va[i]; }
void self(void) { v ^= v; }
int twice(void) { int x = v; x = v; return x; }
int poll(void) { int n = 5; while (!w && --n) ; return n; }
int pollbits(void) { int n = 7; while ((st & 0x80) == 0 && --n) ; return n; }
void fields(int k) { vb.f++; vb.f += 3; vb.h |= k; vb.h <<= 1; }
void same(void) { w ^= 0; w *= 1; }
int main(void) {
  v = 3; va[2] = 4; st = 1;
  sink = sum() + diff() * 10 + elem(2) * 100 + twice() * 1000;
  self();
  vb.h = 2;
  fields(1);
  same();
  return sink + poll() * 10000 + pollbits() * 100000;
}
)";

TEST(VolatileAccess, AsWritten) {
  const std::vector<Counted> objects = {
      {"v", "v", 0, 4}, {"va[2]", "va", 8, 4}, {"st", "st", 0, 1}, {"w", "w", 0, 4}, {"vb", "vb", 0, 4}};
  // v: 1 write, 2 + 2 reads, 2 reads in twice, 2 reads and 1 write in self;
  // va[2]: 1 write, 2 reads; st: 1 write, 7 reads; w: 5 reads, 2 reads and
  // 2 writes in same; vb: a read and a write for each of the five stores
  // into its fields.
  const std::vector<std::pair<uint64_t, uint64_t>> want = {{8, 2}, {2, 1}, {7, 1}, {7, 2}, {5, 5}};
  std::vector<Outcome> outcomes = buildall(kWritten, objects);
  for (size_t k = 0; k < outcomes.size(); k++) {
    const Build &b = kBuilds[k];
    const Outcome &o = outcomes[k];
    ASSERT_EQ(o.error, "") << b.name;
    EXPECT_EQ(o.result, 6 + 0 + 800 + 3000) << b.name;
    EXPECT_EQ(o.counts, want) << b.name << ":\n" << show(objects, o.counts) << "wanted:\n" << show(objects, want);
  }
}

// The value of an access used in the same expression: an increment or a
// decrement (before or after), a compound assignment, a plain store and a
// store into a bit field, each one read and one write as C writes it (the
// plain store no read), the value coming from the register that was read or
// written, not from another read of the object.
const char *kValues = R"(volatile int v;
volatile signed char c;
volatile unsigned short s;
volatile struct F { unsigned f : 5; unsigned h : 11; } vb;
int x = 7;
void post(void) { x = v++; }
int down(void) { int n = 0; while (v--) n++; return n; }
signed char cpost(void) { return c++; }
int pre(void) { return ++v; }
int postdec(void) { return v--; }
int field(void) { return vb.f = 37; }
int store(void) { return v = x; }
int shortadd(void) { return (s += 0x8001) == 0x8002; }
int viaptr(volatile int *p) { int a = (*p)++; return a + (*p *= 2); }
int main(void) {
  int bad = 0;
  v = 5; c = 127; s = 1;
  post();
  bad |= x != 5;
  v = 3;
  bad |= (down() != 3) << 1;
  bad |= (cpost() != 127) << 2;
  bad |= (c != -128) << 3;
  bad |= (pre() != 0) << 4;
  bad |= (postdec() != 0) << 5;
  bad |= (field() != 5) << 6;
  bad |= (store() != 5) << 7;
  bad |= (shortadd() != 1) << 8;
  bad |= (viaptr(&v) != 17) << 9;
  return bad;
}
)";

TEST(VolatileAccess, ValuesUsed) {
  const std::vector<Counted> objects = {{"v", "v", 0, 4}, {"c", "c", 0, 1}, {"s", "s", 0, 2}, {"vb", "vb", 0, 4}};
  // v: 2 writes in main; post, pre and postdec a read and a write each;
  // down 4 of each; store a write; viaptr 2 of each. c: a read and a write
  // in cpost, a write and a read in main. s: a write in main, a read and a
  // write in shortadd. vb: a read and a write.
  const std::vector<std::pair<uint64_t, uint64_t>> want = {{9, 12}, {2, 2}, {1, 2}, {1, 1}};
  std::vector<Outcome> outcomes = buildall(kValues, objects);
  for (size_t k = 0; k < outcomes.size(); k++) {
    const Build &b = kBuilds[k];
    const Outcome &o = outcomes[k];
    ASSERT_EQ(o.error, "") << b.name;
    EXPECT_EQ(o.result, 0) << b.name;
    EXPECT_EQ(o.counts, want) << b.name << ":\n" << show(objects, o.counts) << "wanted:\n" << show(objects, want);
  }
}

// Volatile objects reached through pointers that are themselves kept in
// memory (a global, a member, an element, a pointer to one): the pointer is
// read from its place before each access, and every read and write of the
// target is still one access of its own.
const char *kStoredPointer = R"(volatile int t;
volatile unsigned char tc;
volatile int *vp = &t;
volatile int *vpa[2] = { 0, &t };
struct P { int k; volatile int *p; } ps = { 0, &t };
volatile unsigned char *cp = &tc;
volatile int **vpp = &vp;
int two(void) { int a = *vp; int b = *vp; return a + b; }
int inc(void) { (*vp)++; (*vp)++; return *vp; }
int member(void) { return *ps.p + *ps.p; }
int element(void) { return *vpa[1] - *vpa[1]; }
int bytes(void) { return *cp + *cp; }
int twolevels(void) { return **vpp + **vpp; }
int poll(void) { int n = 4; while (*vp != 9 && --n) ; return n; }
int main(void) {
  int r;
  t = 5; tc = 7;
  r = two();
  r += inc() * 100;
  r += member() * 1000 + element() + bytes() * 100000 + twolevels() * 1000000;
  return r + poll();
}
)";

TEST(VolatileAccess, ThroughStoredPointer) {
  const std::vector<Counted> objects = {{"t", "t", 0, 4}, {"tc", "tc", 0, 1}};
  // t: a write in main; two reads in two, member, element and twolevels;
  // inc two increments (a read and a write each) and a read; poll four
  // reads. tc: a write, and two reads in bytes.
  const std::vector<std::pair<uint64_t, uint64_t>> want = {{15, 3}, {2, 1}};
  std::vector<Outcome> outcomes = buildall(kStoredPointer, objects);
  for (size_t k = 0; k < outcomes.size(); k++) {
    const Build &b = kBuilds[k];
    const Outcome &o = outcomes[k];
    ASSERT_EQ(o.error, "") << b.name;
    EXPECT_EQ(o.result, 10 + 700 + 14000 + 1400000 + 14000000) << b.name;
    EXPECT_EQ(o.counts, want) << b.name << ":\n" << show(objects, o.counts) << "wanted:\n" << show(objects, want);
  }
}

// A volatile local lives in its frame slot, not in a register: each access
// the source makes is a load or a store there (l = 3, l++ and the return: two
// stores, two loads), in every build.
TEST(VolatileAccess, LocalInMemory) {
  for (const Build &b : kBuilds) {
    TempDir d;
    testkit::writefile(d.file("p.c"), std::string(b.vle ? "#pragma space () @far @vle\n" : "") +
                                          "int local(void) { volatile int l = 3; l++; return l; }\n");
    RunResult r = in(d, bin("tqppc") + b.options + " -s p.c");
    ASSERT_EQ(r.status, 0) << b.name << r.out << r.err;
    int loads = 0, stores = 0;
    for (const std::string &line : testkit::lines(testkit::readfile(d.file("p.s")))) {
      if (line.find("(r1)") == std::string::npos) continue;
      loads += line.find("\tlwz\t") == 0;
      stores += line.find("\tstw\t") == 0;
    }
    EXPECT_EQ(loads, 2) << b.name << "\n" << testkit::readfile(d.file("p.s"));
    EXPECT_EQ(stores, 2) << b.name << "\n" << testkit::readfile(d.file("p.s"));
  }
}

// ---------------------------------------------------- generated functions

// The places a statement reads or writes. Volatile: vi, vc, vs, the four
// elements of va, sm.m (also reached as ps->m), vn.x and vn.y, and the bit
// fields vb.f and vb.h of one word. Not volatile: g, sm.a, sm.b and the
// function's locals a and b.
enum PlaceKind { VI, VC, VS, VA, SMM, VNX, VNY, VBF, VBH, G, SMA, SMB, LA, LB, KINDS };
struct PlaceInfo {
  const char *text;
  uint32_t size;
  int counter;   // index of the counted object, -1 for none
};
const PlaceInfo kPlaces[KINDS] = {
    {"vi", 4, 0},   {"vc", 1, 1},   {"vs", 2, 2},    {"va", 4, 3},   {"sm.m", 4, 7}, {"vn.x", 4, 8},
    {"vn.y", 2, 9}, {"vb.f", 4, 10}, {"vb.h", 4, 10}, {"g", 4, -1},   {"sm.a", 4, -1}, {"sm.b", 1, -1}, {"a", 4, -1},   {"b", 4, -1},
};
const char *kPrelude =
    "volatile unsigned vi;\nvolatile unsigned char vc;\nvolatile unsigned short vs;\n"
    "volatile unsigned va[4];\nstruct M { unsigned a; volatile unsigned m; unsigned char b; } sm;\n"
    "volatile struct N { unsigned x; unsigned short y; } vn;\n"
    "volatile struct F { unsigned f : 5; unsigned h : 11; } vb;\nunsigned g, acc;\n";

std::vector<Counted> generatedObjects() {
  return {{"vi", "vi", 0, 4},  {"vc", "vc", 0, 1},  {"vs", "vs", 0, 2},  {"va[0]", "va", 0, 4},
          {"va[1]", "va", 4, 4}, {"va[2]", "va", 8, 4}, {"va[3]", "va", 12, 4}, {"sm.m", "sm", 4, 4},
          {"vn.x", "vn", 0, 4},  {"vn.y", "vn", 4, 2},  {"vb", "vb", 0, 4}};
}

struct Place {
  PlaceKind kind;
  int index = 0;      // va: the constant index, or the offset added to a loop counter
  int counter = -1;   // va: the loop counter (depth) that indexes it, -1 for a constant index
  bool viaptr = false;
};

struct Expr {
  enum Kind { CONST, READ, BIN, NOT, COMPL, COND } kind = CONST;
  uint32_t value = 0;
  Place place{VI};
  std::string op;
  int a = -1, b = -1, c = -1;   // operands, indexes into the pool
};

struct Stmt {
  enum Kind { ASSIGN, COMPOUND, INC, READ, IF, FOR, WHILE, POLL, DO } kind = ASSIGN;
  Place place{VI};
  std::string op;
  int expr = -1;
  uint32_t count = 0;   // loops' bound
  int depth = 0;        // loops' counter
  std::vector<Stmt> body, other;
};

// The state of a run of the generated program: each place's value and the
// counts of the volatile objects.
struct Machine {
  uint32_t vi = 0, vc = 0, vs = 0, va[4] = {0, 0, 0, 0}, smm = 0, vnx = 0, vny = 0, vbf = 0, vbh = 0;
  uint32_t g = 0, sma = 0, smb = 0;
  uint32_t a = 0, b = 0, acc = 0;
  int i[3] = {0, 0, 0}, n[3] = {0, 0, 0};
  std::vector<std::pair<uint64_t, uint64_t>> counts = std::vector<std::pair<uint64_t, uint64_t>>(11);
};

class Maker {
 public:
  explicit Maker(uint32_t seed) : x_(seed * 2654435761u + 0x6D2B79F5u) {}

  std::vector<Expr> pool;

  uint32_t pick(uint32_t n) {
    x_ ^= x_ << 13, x_ ^= x_ >> 17, x_ ^= x_ << 5;
    return x_ % n;
  }

  // fors: a bit for each enclosing counted loop's depth, whose counter
  // may index the array.
  Place place(unsigned fors) {
    Place p{(PlaceKind)pick(KINDS)};
    if (p.kind == VA) {
      p.index = (int)pick(4);
      if (fors && pick(2)) {
        int d = (int)pick(3);
        while (!(fors >> d & 1)) d = (d + 1) % 3;
        p.counter = d;
      }
    }
    if (p.kind == SMM || p.kind == SMA) p.viaptr = pick(2);
    return p;
  }

  int expr(int depth, unsigned fors) {
    Expr e;
    e.kind = Expr::CONST;
    uint32_t k = depth >= 3 ? pick(3) : pick(10);
    if (k == 0) {
      e.value = pick(2) ? pick(8) : pick(100000);
    } else if (k < 3) {
      e.kind = Expr::READ;
      e.place = place(fors);
    } else if (k < 7) {
      static const char *ops[] = {"+", "-", "*", "&", "|", "^", "==", "!=", "<", ">", "&&", "||", "<<", ">>"};
      e.kind = Expr::BIN;
      e.op = ops[pick(14)];
      e.a = expr(depth + 1, fors);
      if (e.op == "<<" || e.op == ">>") {
        Expr count;
        count.kind = Expr::CONST;
        count.value = pick(16);
        e.b = (int)pool.size();
        pool.push_back(count);
      } else {
        e.b = expr(depth + 1, fors);
      }
    } else if (k < 8) {
      e.kind = pick(2) ? Expr::NOT : Expr::COMPL;
      e.a = expr(depth + 1, fors);
    } else if (k < 9) {
      e.kind = Expr::COND;
      e.a = expr(depth + 1, fors), e.b = expr(depth + 1, fors), e.c = expr(depth + 1, fors);
    } else {
      e.kind = Expr::READ;
      e.place = place(fors);
      e.place.kind = (PlaceKind)pick(VBH + 1);
      if (e.place.kind == VA) e.place.counter = -1;
    }
    pool.push_back(e);
    return (int)pool.size() - 1;
  }

  // loops: the enclosing loops, whose counters are i0.. and n0..
  Stmt stmt(int depth, int loops, unsigned fors) {
    Stmt s;
    uint32_t k = depth >= 2 ? pick(5) : pick(10);
    static const char *compound[] = {"+=", "-=", "^=", "|=", "&=", "*="};
    if (k < 2) {
      s.kind = Stmt::ASSIGN, s.place = place(fors), s.expr = expr(0, fors);
      // The parser makes `f = f op e` into `f op= e`: for a bit field the
      // store then puts its bits into the word that the read took, one read
      // fewer than the store's own (an access C does not count). Such a
      // statement stores into g instead.
      const Expr &e = pool[s.expr];
      auto same = [&](int x) { return pool[x].kind == Expr::READ && pool[x].place.kind == s.place.kind; };
      if ((s.place.kind == VBF || s.place.kind == VBH) && e.kind == Expr::BIN && (same(e.a) || same(e.b)))
        s.place = Place{G};
    } else if (k < 3) {
      s.kind = Stmt::COMPOUND, s.place = place(fors), s.op = compound[pick(6)], s.expr = expr(1, fors);
    } else if (k < 4) {
      s.kind = Stmt::INC, s.place = place(fors), s.op = pick(2) ? "++" : "--";
    } else if (k < 5) {
      s.kind = Stmt::READ, s.place = place(fors);
      s.place.kind = (PlaceKind)pick(VBH + 1);
    } else if (k < 6) {
      s.kind = Stmt::IF, s.expr = expr(1, fors);
      for (int n = 1 + (int)pick(2); n > 0; n--) s.body.push_back(stmt(depth + 1, loops, fors));
      for (int n = (int)pick(2); n > 0; n--) s.other.push_back(stmt(depth + 1, loops, fors));
    } else {
      s.kind = k < 7 ? Stmt::FOR : k < 8 ? Stmt::WHILE : k < 9 ? Stmt::POLL : Stmt::DO;
      s.depth = loops;
      s.count = 1 + pick(4);
      if (s.kind == Stmt::FOR) fors |= 1u << loops;
      s.expr = expr(1, fors);
      if (s.kind != Stmt::POLL)
        for (int n = 1 + (int)pick(2); n > 0; n--) s.body.push_back(stmt(depth + 1, loops + 1, fors));
    }
    return s;
  }

 private:
  uint32_t x_;
};

// The text of the statements, and their run.
struct Program {
  std::vector<Expr> pool;

  std::string placetext(const Place &p) const {
    if (p.kind == VA)
      return p.counter < 0 ? "va[" + std::to_string(p.index) + "]"
                           : "va[(i" + std::to_string(p.counter) + " + " + std::to_string(p.index) + ") & 3]";
    if (p.kind == SMM) return p.viaptr ? "ps->m" : "sm.m";
    if (p.kind == SMA) return p.viaptr ? "ps->a" : "sm.a";
    if (p.kind == SMB) return "sm.b";
    return kPlaces[p.kind].text;
  }
  std::string text(int x) const {
    const Expr &e = pool[x];
    switch (e.kind) {
      case Expr::CONST: return std::to_string(e.value) + "u";
      case Expr::READ: return kPlaces[e.place.kind].size < 4 ? "(unsigned)" + placetext(e.place) : placetext(e.place);
      case Expr::NOT: return "(unsigned)!" + text(e.a);
      case Expr::COMPL: return "~" + text(e.a);
      case Expr::COND: return "(" + text(e.a) + " ? " + text(e.b) + " : " + text(e.c) + ")";
      case Expr::BIN:
        if (e.op == "==" || e.op == "!=" || e.op == "<" || e.op == ">" || e.op == "&&" || e.op == "||")
          return "(unsigned)(" + text(e.a) + " " + e.op + " " + text(e.b) + ")";
        return "(" + text(e.a) + " " + e.op + " " + text(e.b) + ")";
    }
    return "";
  }
  void write(const std::vector<Stmt> &list, const std::string &ind, std::string &out) const {
    for (const Stmt &s : list) {
      std::string i = "i" + std::to_string(s.depth), n = "n" + std::to_string(s.depth), c = std::to_string(s.count);
      switch (s.kind) {
        case Stmt::ASSIGN: out += ind + placetext(s.place) + " = " + text(s.expr) + ";\n"; break;
        case Stmt::COMPOUND: out += ind + placetext(s.place) + " " + s.op + " " + text(s.expr) + ";\n"; break;
        case Stmt::INC:
          out += ind + (s.op == "++" ? placetext(s.place) + "++" : "--" + placetext(s.place)) + ";\n";
          break;
        case Stmt::READ: out += ind + placetext(s.place) + ";\n"; break;
        case Stmt::IF:
          out += ind + "if (" + text(s.expr) + ") {\n";
          write(s.body, ind + "  ", out);
          out += ind + "} else {\n";
          write(s.other, ind + "  ", out);
          out += ind + "}\n";
          break;
        case Stmt::FOR:
          out += ind + "for (" + i + " = 0; " + i + " < " + c + "; " + i + "++) {\n";
          out += ind + "  if (" + text(s.expr) + ") acc++;\n";
          write(s.body, ind + "  ", out);
          out += ind + "}\n";
          break;
        case Stmt::WHILE:
          out += ind + "for (" + n + " = " + c + "; " + n + " > 0 && " + text(s.expr) + "; " + n + "--) {\n";
          write(s.body, ind + "  ", out);
          out += ind + "}\n";
          break;
        case Stmt::POLL:
          out += ind + n + " = " + c + ";\n" + ind + "while (" + text(s.expr) + " && --" + n + ") ;\n";
          out += ind + "acc += " + n + ";\n";
          break;
        case Stmt::DO:
          out += ind + n + " = " + c + ";\n" + ind + "do {\n";
          write(s.body, ind + "  ", out);
          out += ind + "} while (--" + n + " > 0 && " + text(s.expr) + ");\n";
          break;
      }
    }
  }

  uint32_t *slot(Machine &m, const Place &p) const {
    switch (p.kind) {
      case VI: return &m.vi;
      case VC: return &m.vc;
      case VS: return &m.vs;
      case VA: return &m.va[p.counter < 0 ? p.index : (m.i[p.counter] + p.index) & 3];
      case SMM: return &m.smm;
      case VNX: return &m.vnx;
      case VNY: return &m.vny;
      case VBF: return &m.vbf;
      case VBH: return &m.vbh;
      case G: return &m.g;
      case SMA: return &m.sma;
      case SMB: return &m.smb;
      case LA: return &m.a;
      default: return &m.b;
    }
  }
  int counter(Machine &m, const Place &p) const {
    if (p.kind == VA) return 3 + (int)(slot(m, p) - m.va);
    return kPlaces[p.kind].counter;
  }
  uint32_t read(Machine &m, const Place &p) const {
    if (int k = counter(m, p); k >= 0) m.counts[k].first++;
    return *slot(m, p);
  }
  // A store into a bit field reads its word to put the other fields'
  // bits back, unless the statement read the word just before (fresh).
  void store(Machine &m, const Place &p, uint32_t v, bool fresh = true) const {
    bool field = p.kind == VBF || p.kind == VBH;
    if (int k = counter(m, p); k >= 0) m.counts[k].second++, m.counts[k].first += field && fresh;
    uint32_t size = kPlaces[p.kind].size;
    if (field) v &= p.kind == VBF ? 31 : 0x7ff;
    *slot(m, p) = size == 4 ? v : v & ((1u << 8 * size) - 1);
  }
  uint32_t eval(Machine &m, int x) const {
    const Expr &e = pool[x];
    switch (e.kind) {
      case Expr::CONST: return e.value;
      case Expr::READ: return read(m, e.place);
      case Expr::NOT: return !eval(m, e.a);
      case Expr::COMPL: return ~eval(m, e.a);
      case Expr::COND: return eval(m, e.a) ? eval(m, e.b) : eval(m, e.c);
      case Expr::BIN: break;
    }
    if (e.op == "&&") return eval(m, e.a) && eval(m, e.b);
    if (e.op == "||") return eval(m, e.a) || eval(m, e.b);
    uint32_t l = eval(m, e.a), r = eval(m, e.b);
    return apply(e.op, l, r);
  }
  static uint32_t apply(const std::string &op, uint32_t l, uint32_t r) {
    if (op == "+" || op == "+=" || op == "++") return l + r;
    if (op == "-" || op == "-=" || op == "--") return l - r;
    if (op == "*" || op == "*=") return l * r;
    if (op == "&" || op == "&=") return l & r;
    if (op == "|" || op == "|=") return l | r;
    if (op == "^" || op == "^=") return l ^ r;
    if (op == "==") return l == r;
    if (op == "!=") return l != r;
    if (op == "<") return l < r;
    if (op == ">") return l > r;
    if (op == "<<") return l << r;
    return l >> r;
  }
  void run(Machine &m, const std::vector<Stmt> &list) const {
    for (const Stmt &s : list) {
      int d = s.depth;
      switch (s.kind) {
        case Stmt::ASSIGN: store(m, s.place, eval(m, s.expr)); break;
        case Stmt::COMPOUND: {
          // The place is read, then the right side, then the place written:
          // an index read before the right side changes nothing here.
          uint32_t old = read(m, s.place);
          store(m, s.place, apply(s.op, old, eval(m, s.expr)), false);
          break;
        }
        case Stmt::INC: store(m, s.place, apply(s.op, read(m, s.place), 1), false); break;
        case Stmt::READ: read(m, s.place); break;
        case Stmt::IF: run(m, eval(m, s.expr) ? s.body : s.other); break;
        case Stmt::FOR:
          for (m.i[d] = 0; m.i[d] < (int)s.count; m.i[d]++) {
            if (eval(m, s.expr)) m.acc++;
            run(m, s.body);
          }
          break;
        case Stmt::WHILE:
          for (m.n[d] = (int)s.count; m.n[d] > 0 && eval(m, s.expr); m.n[d]--) run(m, s.body);
          break;
        case Stmt::POLL:
          m.n[d] = (int)s.count;
          while (eval(m, s.expr) && --m.n[d]) {
          }
          m.acc += (uint32_t)m.n[d];
          break;
        case Stmt::DO:
          m.n[d] = (int)s.count;
          do run(m, s.body);
          while (--m.n[d] > 0 && eval(m, s.expr));
          break;
      }
    }
  }
};

// A program of three functions, each of a few statements, called in turn;
// main's result is a sum of every place's final value.
struct Generated {
  std::string text;
  int32_t result;
  std::vector<std::pair<uint64_t, uint64_t>> counts;
};

Generated generate(uint32_t seed) {
  Maker mk(seed);
  std::vector<std::vector<Stmt>> funcs(3);
  for (auto &f : funcs)
    for (int n = 3 + (int)mk.pick(4); n > 0; n--) f.push_back(mk.stmt(0, 0, 0));
  Program p{mk.pool};
  Generated g;
  g.text = kPrelude;
  Machine m;
  for (size_t k = 0; k < funcs.size(); k++) {
    g.text += "void f" + std::to_string(k) +
              "(void)\n{\n  unsigned a = 1, b = 2;\n  int i0, i1, i2, n0, n1, n2;\n  struct M *ps = &sm;\n";
    p.write(funcs[k], "  ", g.text);
    g.text += "  acc += a + b * 3u;\n}\n";
    m.a = 1, m.b = 2;
    p.run(m, funcs[k]);
    m.acc += m.a + m.b * 3u;
  }
  g.text +=
      "int main(void)\n{\n  f0();\n  f1();\n  f2();\n"
      "  return (int)(acc + g * 5u + sm.a * 7u + sm.b * 11u + vi + vc + vs + va[0] + va[1] + va[2] + va[3]"
      " + sm.m + vn.x + vn.y + vb.f + vb.h);\n}\n";
  Machine end = m;
  Place finals[] = {{VI}, {VC}, {VS}, {VA, 0}, {VA, 1}, {VA, 2}, {VA, 3}, {SMM}, {VNX}, {VNY}, {VBF}, {VBH}};
  uint32_t sum = m.acc + m.g * 5u + m.sma * 7u + m.smb * 11u;
  for (const Place &f : finals) sum += p.read(end, f);
  g.result = (int32_t)sum;
  g.counts = end.counts;
  return g;
}

// A fixed set of seeds: every build of each program must make exactly the
// accesses of the interpreter's run.
TEST(VolatileAccess, Generated) {
  const std::vector<Counted> objects = generatedObjects();
  for (uint32_t seed = 1; seed <= 10; seed++) {
    Generated g = generate(seed);
    std::vector<Outcome> outcomes = buildall(g.text, objects);
    for (size_t k = 0; k < outcomes.size(); k++) {
      const Build &b = kBuilds[k];
      const Outcome &o = outcomes[k];
      ASSERT_EQ(o.error, "") << "seed " << seed << ", " << b.name << "\n" << g.text;
      EXPECT_EQ(o.result, g.result) << "seed " << seed << ", " << b.name << "\n" << g.text;
      EXPECT_EQ(o.counts, g.counts) << "seed " << seed << ", " << b.name << ":\n"
                                    << show(objects, o.counts) << "wanted:\n"
                                    << show(objects, g.counts) << g.text;
    }
  }
}

}  // namespace
