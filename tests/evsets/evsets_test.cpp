// Generated event sets: programs of stores to globals of every size (a
// char, a short, an int, bit fields of one word, a union's word, halfwords
// and bytes), each with random sets of events (line breakpoints and
// watches, go to a line, value watches and breaks with counts, data events
// on every object, a byte inside a word included), made before the run and
// at its stops. What tev must print comes from the complete trace of the
// same run, one instruction at a time (evtrace: every instruction and every
// data access with its address, size and value), and the rules of the
// guide; tev runs each set in one of the simulator's three ways.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <future>
#include <map>
#include <random>
#include <string>
#include <vector>

#include <unistd.h>

#include "progbuild.h"
#include "testkit.h"

using namespace testkit;

namespace {

// ------------------------------------------------------------ the programs

// An object events are set on: its expression, the global it lies in, its
// offset and size there, and for a bit field its place in the word (the
// compiler gives the first field the word's low bits).
struct Object {
  const char *expr, *global;
  uint32_t offset, size;
  unsigned shift = 0, width = 0;   // width 0: not a bit field
};
const Object kObjects[] = {
    {"c", "c", 0, 1},          {"s", "s", 0, 2},          {"i", "i", 0, 4},
    {"f.lo", "f", 0, 4, 0, 4}, {"f.mid", "f", 0, 4, 4, 8}, {"f.hi", "f", 0, 4, 12, 20},
    {"f", "f", 0, 4},          {"u.w", "u", 0, 4},        {"u.h[0]", "u", 0, 2},
    {"u.h[1]", "u", 2, 2},     {"u.b[0]", "u", 0, 1},     {"u.b[1]", "u", 1, 1},
    {"u.b[2]", "u", 2, 1},     {"u.b[3]", "u", 3, 1},     {"u", "u", 0, 4},
};
// The objects a statement stores to (not the whole structure or union).
const int kStored[] = {0, 1, 2, 3, 4, 5, 7, 8, 9, 10, 11, 12, 13};

const char *const kHeader =
    "struct bits { unsigned lo : 4; unsigned mid : 8; unsigned hi : 20; };\n"
    "union word { unsigned w; unsigned short h[2]; unsigned char b[4]; };\n"
    "char c;\n"
    "short s;\n"
    "int i;\n"
    "struct bits f;\n"
    "union word u;\n"
    "int main(void)\n"
    "{\n";
const uint32_t kFirstLine = 10;

struct Program {
  TempDir dir;
  std::string error;
  uint32_t lines = 0;   // statements, then "return 0;"
  std::map<std::string, uint32_t> globals;
  std::map<uint32_t, uint32_t> linestart;   // address -> line
  // The trace.
  struct Access {
    bool write;
    uint32_t addr, size, value;
  };
  struct Step {
    uint32_t pc;
    std::vector<Access> access;
  };
  std::vector<Step> steps;
  uint32_t endpc = 0;

  uint32_t returnline() const { return kFirstLine + lines - 1; }
};

uint32_t small(std::mt19937 &rng, const Object &o) {
  static const uint32_t words[] = {0, 1, 2, 0x11223344, 0x100, 0xffff0000};
  uint32_t v = rng() % 4 == 0 ? words[rng() % 6] : rng() % 3;
  if (o.width) v &= (1u << o.width) - 1;
  if (o.size == 1) v &= 0xff;
  if (o.size == 2) v &= 0xffff;
  if (o.width == 0 && o.size == 1 && !strcmp(o.expr, "c")) v &= 0x7f;
  if (o.size == 2 && !strcmp(o.expr, "s")) v &= 0x7fff;
  return v;
}

RunResult in(const TempDir &d, const std::string &cmd) { return run("cd " + quote(d.path()) + " && " + cmd); }

// Builds, maps and traces one generated program.
void makeprogram(Program &p, uint32_t seed) {
  std::mt19937 rng(seed);
  std::string src = kHeader;
  int n = 6 + (int)(rng() % 8);
  for (int k = 0; k < n; k++) {
    const Object &o = kObjects[kStored[rng() % std::size(kStored)]];
    src += "    " + std::string(o.expr) + " = " + std::to_string(small(rng, o)) + (o.size == 4 && !o.width ? "u" : "") +
           ";\n";
  }
  src += "    return 0;\n}\n";
  p.lines = (uint32_t)n + 1;
  writefile(p.dir.file("start.s"), " xref _main\n xdef _start\n_start: lis r1,2\n bl _main\n dc.l 0\n");
  writefile(p.dir.file("p.c"), src);
  std::string bin = bindir() + "/";
  RunResult r = in(p.dir, quote(bin + "tqppc") + " +debug -p-ns -p-sr p.c && " + quote(bin + "tappc") + " -x start.s && " +
                              quote(bin + "tlppc") +
                              " -o p.out -booke -e _start -b .text=0x1000 -b .sconst=0x7000 -b .data=0x10000 -m p.map"
                              " start.o p.o");
  if (r.status != 0) {
    p.error = "build: " + r.out + r.err;
    return;
  }
  // The globals' addresses from the linker's map.
  std::string map = readfile(p.dir.file("p.map"));
  for (const char *g : {"c", "s", "i", "f", "u"}) {
    size_t at = map.find(std::string(" _") + g + " ");
    if (at == std::string::npos || at < 8) {
      p.error = std::string("no _") + g + " in the map";
      return;
    }
    p.globals[g] = (uint32_t)strtoul(map.substr(at - 8, 8).c_str(), nullptr, 16);
  }
  // Each line's first address, from its listing with the machine code.
  writefile(p.dir.file("lines.cmd"),
            "print /a p.c:" + std::to_string(kFirstLine) + ":" + std::to_string(p.returnline()) + "\n");
  r = in(p.dir, quote(bin + "tev") + " -c -v -i lines.cmd p.out");
  uint32_t line = 0;
  for (size_t at = 0; at < r.out.size();) {
    size_t end = r.out.find('\n', at);
    std::string l = r.out.substr(at, end - at);
    at = end == std::string::npos ? r.out.size() : end + 1;
    if (!l.empty() && isdigit((unsigned char)l[0])) {
      line = (uint32_t)atoi(l.c_str());
    } else if (l.rfind("    0x", 0) == 0 && line) {
      p.linestart[(uint32_t)strtoul(l.c_str() + 4, nullptr, 16)] = line;
      line = 0;
    }
  }
  if (p.linestart.size() != p.lines) {
    p.error = "the lines' addresses: " + r.out + r.err;
    return;
  }
  r = in(p.dir, quote(tooldir() + "/evtrace") + " p.out");
  if (r.status != 0) {
    p.error = "trace: " + r.err;
    return;
  }
  for (size_t at = 0; at < r.out.size();) {
    size_t end = r.out.find('\n', at);
    const char *l = r.out.c_str() + at;
    at = end == std::string::npos ? r.out.size() : end + 1;
    unsigned a = 0, b = 0, c = 0;
    if (l[0] == 'i' && sscanf(l, "i %x", &a) == 1) {
      p.steps.push_back({a, {}});
    } else if (l[0] == 'r' && sscanf(l, "r %x %x", &a, &b) == 2 && !p.steps.empty()) {
      p.steps.back().access.push_back({false, a, b, 0});
    } else if (l[0] == 'w' && sscanf(l, "w %x %x %x", &a, &b, &c) == 3 && !p.steps.empty()) {
      p.steps.back().access.push_back({true, a, b, c});
    } else if (l[0] == 'e' && sscanf(l, "end %x", &a) == 1) {
      p.endpc = a;
    }
  }
  // The last step is the instruction the simulator does not know.
  if (p.steps.empty() || p.steps.back().pc != p.endpc) p.error = "trace without its end";
  if (!p.steps.empty()) p.steps.pop_back();
}

// ------------------------------------------------------------ the model

struct Event {
  char kind;             // 't' line, 'd' value, 'A' 'R' 'W' data
  bool watch = false, internal = false;
  uint32_t line = 0;     // 't'
  int object = 0;        // 'd' and data
  uint32_t count = 1, left = 1;
  uint64_t seen = 0;     // 'd': the value last seen
};

// Target memory as the trace leaves it: the globals' bytes.
struct Memory {
  std::map<uint32_t, uint8_t> bytes;
  uint8_t at(uint32_t a) const {
    auto it = bytes.find(a);
    return it == bytes.end() ? 0 : it->second;
  }
  void store(const Program::Access &w) {
    for (uint32_t k = 0; k < w.size; k++) bytes[w.addr + k] = (uint8_t)(w.value >> 8 * (w.size - 1 - k));
  }
};

uint64_t valueof(const Program &p, const Memory &m, const Object &o) {
  uint32_t base = p.globals.at(o.global) + o.offset;
  uint64_t v = 0;
  for (uint32_t k = 0; k < o.size; k++) v = v << 8 | m.at(base + k);
  if (o.width) v = v >> o.shift & ((1ull << o.width) - 1);
  return v;
}

bool reaches(const Program &p, const Object &o, const Program::Access &a) {
  uint64_t start = p.globals.at(o.global) + o.offset;
  return (uint64_t)a.addr < start + o.size && (uint64_t)a.addr + a.size > start;
}

const char *accessword(char kind) { return kind == 'W' ? " (write) " : kind == 'R' ? " (read) " : " (access) "; }

// One set: the command file and the output the rules give.
struct Set {
  std::string cmds, want;
};

// The command that makes an event, and its announcement under -v.
std::string makeevent(const Program &p, std::mt19937 &rng, std::vector<Event> &events, const Memory &m,
                      std::string &cmds) {
  Event e;
  int pick = (int)(rng() % 10);
  std::string out;
  if (pick < 3) {
    e.kind = 't';
    e.line = kFirstLine + (uint32_t)(rng() % p.lines);
    for (const Event &o : events)
      if (o.kind == 't' && o.line == e.line && !o.internal) return "";
    e.watch = rng() % 5 == 0;
    if (rng() % 6 == 0) e.count = e.left = 2;
    cmds += std::string(e.watch ? "w" : "b") + (e.count > 1 ? " /C:2" : "") + " p.c:" + std::to_string(e.line) + "\n";
  } else if (pick < 6) {
    e.kind = 'd';
    e.object = (int)(rng() % std::size(kObjects));
    for (const Event &o : events)
      if (o.kind == 'd' && o.object == e.object) return "";
    e.watch = rng() % 2 == 0;
    if (rng() % 4 == 0) e.count = e.left = 2;
    e.seen = valueof(p, m, kObjects[e.object]);
    std::string count = e.count > 1 ? " /C:2" : "";
    cmds += std::string(e.watch ? "w" : "b") + count + " " + kObjects[e.object].expr + "\n";
    out = std::string(kObjects[e.object].expr) + "   {} (user) (count = " + std::to_string(e.count) +
          ", left = " + std::to_string(e.count) + ") (on)\n";
  } else {
    static const char kinds[] = "WWWAR";
    e.kind = kinds[rng() % 5];
    e.object = (int)(rng() % std::size(kObjects));
    e.watch = rng() % 2 == 0;
    std::string opt = e.kind == 'A' ? "" : std::string(" /T:") + e.kind;
    cmds += std::string(e.watch ? "dw" : "db") + opt + " " + kObjects[e.object].expr + "\n";
  }
  events.push_back(e);
  return out;
}

Set makeset(const Program &p, uint32_t seed) {
  std::mt19937 rng(seed);
  Set s;
  std::vector<Event> events;
  Memory m;
  int before = 1 + (int)(rng() % 4);
  for (int k = 0; k < before; k++) s.want += makeevent(p, rng, events, m, s.cmds);
  size_t pos = 0;   // the next step to run
  char pcline[64];
  for (int go = 0; go < 16; go++) {
    // Sometimes a run to a line, an internal event for this command alone.
    bool target = rng() % 4 == 0;
    if (target) {
      Event t;
      t.kind = 't';
      t.internal = true;
      t.line = kFirstLine + (uint32_t)(rng() % p.lines);
      events.push_back(t);
      s.cmds += "go p.c:" + std::to_string(t.line) + "\nx $pc\n";
    } else {
      s.cmds += "go\nx $pc\n";
    }
    bool stopped = false;
    while (!stopped && pos < p.steps.size()) {
      const Program::Step &st = p.steps[pos++];
      for (const Program::Access &a : st.access)
        if (a.write) m.store(a);
      uint32_t pc = pos < p.steps.size() ? p.steps[pos].pc : p.endpc;
      // The data hits of the instruction, by access, then list order.
      std::vector<size_t> hits;
      for (const Program::Access &a : st.access)
        for (size_t k = 0; k < events.size(); k++) {
          const Event &e = events[k];
          if (e.kind != 'A' && e.kind != 'R' && e.kind != 'W') continue;
          if (e.kind == 'R' && a.write) continue;
          if (e.kind == 'W' && !a.write) continue;
          if (!reaches(p, kObjects[e.object], a)) continue;
          if (std::find(hits.begin(), hits.end(), k) == hits.end()) hits.push_back(k);
        }
      auto ls = p.linestart.find(pc);
      bool atline = ls != p.linestart.end() && pos < p.steps.size();
      if (hits.empty() && !atline) continue;
      for (size_t k : hits) {
        const Event &e = events[k];
        s.want += std::string(e.watch ? "***** watchpoint: " : "***** breakpoint: ") + kObjects[e.object].expr +
                  accessword(e.kind) + "\n";
        if (!e.watch) stopped = true;
      }
      for (Event &e : events) {
        if (e.kind == 't') {
          if (!atline || ls->second != e.line) continue;
        } else if (e.kind == 'd') {
          uint64_t now = valueof(p, m, kObjects[e.object]);
          if (now == e.seen) continue;
          e.seen = now;
        } else {
          continue;
        }
        if (e.left-- != 1) continue;
        e.left = e.count;
        if (e.kind == 'd')
          s.want += std::string(kObjects[e.object].expr) + " modified" +
                    (atline ? " main():" + std::to_string(ls->second) : std::string("????")) + "\n";
        else if (!e.watch && !e.internal)
          s.want += "***** breakpoint p.c:" + std::to_string(e.line) + "\n";
        if (!e.watch) stopped = true;
      }
    }
    if (target) events.pop_back();
    if (!stopped) {
      snprintf(pcline, sizeof pcline, "***** illegal instruction at 0x%08x\n    $pc = 0x%x\n", p.endpc, p.endpc);
      s.want += pcline;
      break;
    }
    snprintf(pcline, sizeof pcline, "    $pc = 0x%x\n", pos < p.steps.size() ? p.steps[pos].pc : p.endpc);
    s.want += pcline;
    // Events made at the stop.
    if (rng() % 3 == 0) s.want += makeevent(p, rng, events, m, s.cmds);
  }
  return s;
}

// ------------------------------------------------------------ the runs

const char *const kWays[] = {"single", "threaded", "host"};

// Runs sets sets on each of programs programs from seed on; the sets that
// differ, with what tev printed.
void runsets(uint32_t seed, int programs, int sets) {
  ASSERT_EQ(access((tooldir() + "/evtrace").c_str(), X_OK), 0) << "build evtrace first";
  int checked = 0;
  for (int n = 0; n < programs; n++) {
    Program p;
    makeprogram(p, seed + (uint32_t)n);
    ASSERT_EQ(p.error, "") << "program " << seed + n;
    std::vector<std::future<std::string>> runs;
    for (int k = 0; k < sets; k++) {
      runs.push_back(std::async(std::launch::async, [&p, seed, n, k]() -> std::string {
        uint32_t setseed = (seed + (uint32_t)n) * 1000u + (uint32_t)k;
        Set s = makeset(p, setseed);
        std::string cmd = "t" + std::to_string(k) + ".cmd";
        writefile(p.dir.file(cmd), s.cmds);
        const char *way = kWays[k % 3];
        RunResult r = in(p.dir, std::string("TQ_SIMWAY=") + way + " " + quote(bindir() + "/tev") + " -c -v -i " + cmd +
                                    " p.out");
        std::string got = r.out + r.err;
        if (got == s.want) return "";
        return "program " + std::to_string(seed + n) + ", set " + std::to_string(setseed) + " (" + way + "):\n" +
               readfile(p.dir.file("p.c")) + "--- commands\n" + s.cmds + "--- expected\n" + s.want + "--- tev\n" + got;
      }));
      // A few at a time: the machine is shared.
      if (runs.size() % 3 == 0)
        for (size_t j = runs.size() - 3; j < runs.size(); j++) runs[j].wait();
    }
    for (auto &f : runs) {
      std::string diff = f.get();
      EXPECT_EQ(diff, "");
      checked++;
    }
  }
  EXPECT_EQ(checked, programs * sets);
}

// A line the compiler gives several records in one pass (a for's start and
// its test, an if and its statement on one line, a one-line loop) is
// reached once per pass: a line event fires once there, in each of a
// recursion's frames, and again on a loop's next lap, which leaves the
// line first. The values are the program's own (the cross gcc's -O0 build
// under gdb stops at the same places, but only once on a for line).
TEST(LineArrivals, OncePerPassOfTheLine) {
  const std::string src =
      "int g;\n"
      "int h;\n"
      "int k;\n"
      "int rec(int n)\n"
      "{\n"
      "    if (n > 0) g = g + rec(n - 1);\n"   // 6
      "    return n;\n"
      "}\n"
      "int main(void)\n"
      "{\n"
      "    for (k = 0; k < 3; k++) {\n"       // 11
      "        h = h + k + 1;\n"
      "    }\n"
      "    while (h > 0) h--;\n"              // 14
      "    if (h == 0) g = 1; else g = 2;\n"  // 15
      "    for (k = 0; k < rec(2); k++)\n"    // 16
      "        h++;\n"
      "    return 0;\n"
      "}\n";
  // Watches with actions see every arrival in one go; breakpoints and a run
  // to a line stop at each.
  const std::string cmds =
      "w p.c:6 {x n}\nw p.c:14 {x h}\nw p.c:16 {x k}\ngo p.c:11\ngo p.c:11\ngo p.c:11\ngo p.c:11\nx k\n"
      "b p.c:15\ngo\nx h\ngo\nx h\n";
  const std::string want =
      "    k = 2\n"
      "    h = 6\n"
      "***** breakpoint p.c:15\n    h = 0\n"
      "    k = 3\n    n = 2\n    n = 1\n    n = 0\n"
      "    k = 0\n    n = 2\n    n = 1\n    n = 0\n"
      "    k = 1\n    n = 2\n    n = 1\n    n = 0\n"
      "***** illegal instruction at 0x00001008\n    h = 2\n";
  std::string bin = bindir() + "/";
  for (bool vle : {false, true})
    for (const char *opt : {"", "-no "}) {
      std::string what = std::string(vle ? "VLE" : "Book E") + (*opt ? ", without the optimizer" : ", optimized");
      TempDir d;
      writefile(d.file("start.s"), " xref _main\n xdef _start\n_start: lis r1,2\n bl _main\n dc.l 0\n");
      writefile(d.file("vle.h"), "#pragma space () @far @vle\n");
      writefile(d.file("p.c"), src);
      writefile(d.file("p.cmd"), cmds);
      std::string cc = bin + "tqppc +debug -p-ns -p-sr " + opt + (vle ? "-p-hvle.h -g-m " : "");
      RunResult r = in(d, cc + "p.c && " + bin + "tappc -x start.s && " + bin + "tlppc -o p.out " +
                              (vle ? "-vle .vtext" : "-booke") +
                              " -e _start -b .text=0x1000 -b .sconst=0x7000 -b .data=0x10000 start.o p.o");
      ASSERT_EQ(r.status, 0) << what << r.out << r.err;
      for (const char *way : kWays) {
        r = in(d, std::string("TQ_SIMWAY=") + way + " " + quote(bin + "tev") + " -c -v -i p.cmd p.out");
        EXPECT_EQ(r.out + r.err, want) << what << " (" << way << ")";
      }
    }
}

// Eight tests of 125 sets: 1,000 sets each run of the suite.
TEST(EventSets, Programs1000) { runsets(1000, 5, 25); }
TEST(EventSets, Programs2000) { runsets(2000, 5, 25); }
TEST(EventSets, Programs3000) { runsets(3000, 5, 25); }
TEST(EventSets, Programs4000) { runsets(4000, 5, 25); }
TEST(EventSets, Programs5000) { runsets(5000, 5, 25); }
TEST(EventSets, Programs6000) { runsets(6000, 5, 25); }
TEST(EventSets, Programs7000) { runsets(7000, 5, 25); }
TEST(EventSets, Programs8000) { runsets(8000, 5, 25); }

}  // namespace
