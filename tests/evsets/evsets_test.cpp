// Generated event sets: programs of stores to globals of every size (a
// char, a short, an int, bit fields of one word, a union's word, halfwords
// and bytes), straight ones and ones with loops and calls (a leaf function
// called in a loop, a recursion, loops and an if on one line), each with
// random sets of events (line breakpoints and watches, with counts, with
// actions that print a value or go on unless a condition holds; go to a
// line; value watches and breaks with counts; data events on every object,
// a byte inside a word included), made before the run and at its stops,
// where events are also deleted, suspended and activated again. What tev
// must print comes from the complete trace of the same run, one
// instruction at a time (evtrace: every instruction with the link register
// and the stack pointer, and every data access with its address, size and
// value), the program's line records (evlines) and the rules of the guide;
// tev runs each set in one of the simulator's three ways.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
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
// compiler gives the first field the word's low bits); signed: x prints it
// as a signed number.
struct Object {
  const char *expr, *global;
  uint32_t offset, size;
  unsigned shift = 0, width = 0;   // width 0: not a bit field
  bool sign = false;
};
const Object kObjects[] = {
    {"c", "c", 0, 1, 0, 0, true}, {"s", "s", 0, 2, 0, 0, true}, {"i", "i", 0, 4, 0, 0, true},
    {"f.lo", "f", 0, 4, 0, 4},    {"f.mid", "f", 0, 4, 4, 8},   {"f.hi", "f", 0, 4, 12, 20},
    {"f", "f", 0, 4},             {"u.w", "u", 0, 4},           {"u.h[0]", "u", 0, 2},
    {"u.h[1]", "u", 2, 2},        {"u.b[0]", "u", 0, 1},        {"u.b[1]", "u", 1, 1},
    {"u.b[2]", "u", 2, 1},        {"u.b[3]", "u", 3, 1},        {"u", "u", 0, 4},
};
// The objects a statement stores to (not the whole structure or union).
const int kStored[] = {0, 1, 2, 3, 4, 5, 7, 8, 9, 10, 11, 12, 13};
// The objects x prints as one number.
const int kScalar[] = {0, 1, 2, 3, 4, 5, 7, 8, 9, 10, 11, 12, 13};

const char *const kGlobals =
    "struct bits { unsigned lo : 4; unsigned mid : 8; unsigned hi : 20; };\n"
    "union word { unsigned w; unsigned short h[2]; unsigned char b[4]; };\n"
    "char c;\n"
    "short s;\n"
    "int i;\n"
    "struct bits f;\n"
    "union word u;\n";

// Kinds of the line records the run looks at.
enum : uint8_t { R_ENTRY = 0x01, R_QUIT = 0x04, R_LINE = 0x08, R_START = 0x20 };

struct Program {
  TempDir dir;
  std::string error;
  bool flow = false;
  std::vector<uint32_t> lines;   // the source's lines with line records: events go there
  std::map<std::string, uint32_t> globals;
  // The line records by address, in the list's order (functions "-" for
  // those without one, the start-up code's).
  struct Rec {
    uint8_t kind;
    uint32_t line;
    std::string func;
    uint32_t addr;
  };
  std::map<uint32_t, std::vector<Rec>> recs;
  std::map<std::string, uint32_t> starts;   // the functions' start addresses (a call's first instruction)
  // The trace.
  struct Access {
    bool write;
    uint32_t addr, size, value;
  };
  struct Step {
    uint32_t pc, lr, sp;
    std::vector<Access> access;
  };
  std::vector<Step> steps;
  uint32_t endpc = 0;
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

// A store of a constant, or of var (a small count) when one is given.
std::string store(std::mt19937 &rng, const char *var, const char *indent = "    ") {
  const Object &o = kObjects[kStored[rng() % std::size(kStored)]];
  std::string value = var && rng() % 2 ? std::string(var)
                                       : std::to_string(small(rng, o)) + (o.size == 4 && !o.width ? "u" : "");
  return indent + std::string(o.expr) + " = " + value + ";\n";
}

// A straight program: stores in main alone.
std::string straightsource(std::mt19937 &rng) {
  std::string src = std::string(kGlobals) + "int main(void)\n{\n";
  int n = 6 + (int)(rng() % 8);
  for (int k = 0; k < n; k++) src += store(rng, nullptr);
  return src + "    return 0;\n}\n";
}

// A program with loops and calls: a leaf function called in a loop and
// alone, a recursion, a call that ends its caller, loops, an if and a
// switch on one line (lines with several records in one pass), a do and a
// while loop, the stores between them.
std::string flowsource(std::mt19937 &rng) {
  std::string src = std::string(kGlobals) + "int k;\n";
  src += "void leaf(int a)\n{\n" + store(rng, "a") + store(rng, "a") + "}\n";
  src += "int rec(int d)\n{\n" + store(rng, "d") + "    if (d > 0) rec(d - 1);\n" + store(rng, "d") +
         "    return d;\n}\n";
  // A call that ends its caller: a jump with the optimizer (a tail call).
  src += "int last(int b)\n{\n" + store(rng, "b") + "    return b;\n}\n";
  src += "int tail(int b)\n{\n" + store(rng, "b") + "    return last(b + 1);\n}\n";
  src += "int main(void)\n{\n" + store(rng, nullptr);
  int blocks = 2 + (int)(rng() % 4);
  for (int b = 0; b < blocks; b++) {
    std::string n = std::to_string(2 + rng() % 2);
    const Object &o = kObjects[kStored[rng() % std::size(kStored)]];
    switch (rng() % 11) {
      case 0:
        src += "    for (k = 0; k < " + n + "; k++) {\n" + store(rng, "k", "        ") + "        leaf(k);\n    }\n";
        break;
      case 1:
        src += "    rec(" + std::to_string(1 + rng() % 3) + ");\n";
        break;
      case 2:
        src += "    for (k = 0; k < " + n + "; k++) " + o.expr + " = k;\n";
        break;
      case 3:
        src += "    if (k == " + n + ") " + o.expr + " = 1; else " + o.expr + " = 2;\n";
        break;
      case 4:
        src += "    leaf(" + std::to_string(rng() % 3) + ");\n";
        break;
      case 5:
        src += "    while (k > 0) k--;\n";
        break;
      case 6:
        src += "    do {\n" + store(rng, "k", "        ") + "    } while (--k > 0);\n";
        break;
      case 7:
        src += "    switch (k) { case 1: " + std::string(o.expr) + " = 1; break; default: " + o.expr + " = 2; }\n";
        break;
      case 8:
        src += "    while (k < " + n + ") {\n" + store(rng, "k", "        ") + "        k++;\n    }\n";
        break;
      case 9:
        src += "    tail(k);\n";
        break;
      default:
        src += store(rng, "k");
        break;
    }
  }
  return src + store(rng, nullptr) + "    return 0;\n}\n";
}

RunResult in(const TempDir &d, const std::string &cmd) { return run("cd " + quote(d.path()) + " && " + cmd); }

// Builds, maps and traces one generated program.
void makeprogram(Program &p, uint32_t seed, bool flow) {
  std::mt19937 rng(seed);
  p.flow = flow;
  std::string src = flow ? flowsource(rng) : straightsource(rng);
  writefile(p.dir.file("start.s"), " xref _main\n xdef _start\n_start: lis r1,2\n bl _main\n dc.l 0\n");
  writefile(p.dir.file("vle.h"), "#pragma space () @far @vle\n");
  writefile(p.dir.file("p.c"), src);
  std::string bin = bindir() + "/";
  // The programs with loops and calls are built each way in turn: Book E
  // and VLE, with and without the optimizer.
  bool vle = flow && seed % 4 >= 2, plain = flow && seed % 2;
  RunResult r = in(p.dir, quote(bin + "tqppc") + " +debug -p-ns -p-sr " + (plain ? "-no " : "") +
                              (vle ? "-p-hvle.h -g-m " : "") + "p.c && " + quote(bin + "tappc") + " -x start.s && " +
                              quote(bin + "tlppc") + " -o p.out " + (vle ? "-vle .vtext" : "-booke") +
                              " -e _start -b .text=0x1000 -b .sconst=0x7000 -b .data=0x10000 -m p.map"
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
  // The line records.
  r = in(p.dir, quote(tooldir() + "/evlines") + " p.out");
  if (r.status != 0) {
    p.error = "line records: " + r.err;
    return;
  }
  for (const std::string &l : lines(r.out)) {
    unsigned addr, kind, line;
    char func[64];
    if (sscanf(l.c_str(), "%x %x %u %63s", &addr, &kind, &line, func) != 4) continue;
    if (kind != R_ENTRY && kind != R_QUIT && kind != R_LINE && kind != R_START) continue;
    p.recs[addr].push_back({(uint8_t)kind, line, func, addr});
    if (kind == R_START && strcmp(func, "-") != 0) p.starts.emplace(func, addr);
    if (kind == R_LINE && strcmp(func, "-") != 0) p.lines.push_back(line);
  }
  std::sort(p.lines.begin(), p.lines.end());
  p.lines.erase(std::unique(p.lines.begin(), p.lines.end()), p.lines.end());
  if (p.lines.empty()) {
    p.error = "no line records: " + r.out;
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
    if (l[0] == 'i' && sscanf(l, "i %x %x %x", &a, &b, &c) == 3) {
      p.steps.push_back({a, b, c, {}});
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
  int number = 0;
  char kind = 't';       // 't' line, 'a' a function's entry, 'd' value, 'A' 'R' 'W' data
  bool watch = false, internal = false, enabled = true;
  uint32_t line = 0;     // 't'
  int object = 0;        // 'd' and data
  uint32_t count = 1, left = 1;
  uint64_t seen = 0;     // 'd': the value last seen
  // Its action: 1 prints an object ({x OBJ}), 2 goes on unless the object
  // holds a value ({if (OBJ != V) go}), 3 (a watchpoint's) prints and goes
  // on ({x OBJ; go}).
  int action = 0, actobject = 0;
  int64_t actvalue = 0;
  uint32_t addr = 0;     // 'a'
  int matched = -1;      // 'a': the check that last found the PC there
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

// The number x prints for a scalar object.
int64_t numberof(const Program &p, const Memory &m, const Object &o) {
  uint64_t v = valueof(p, m, o);
  if (!o.sign) return (int64_t)v;
  return o.size == 1 ? (int64_t)(int8_t)v : o.size == 2 ? (int64_t)(int16_t)v : (int64_t)(int32_t)v;
}

bool reaches(const Program &p, const Object &o, const Program::Access &a) {
  uint64_t start = p.globals.at(o.global) + o.offset;
  return (uint64_t)a.addr < start + o.size && (uint64_t)a.addr + a.size > start;
}

const char *accessword(char kind) { return kind == 'W' ? " (write) " : kind == 'R' ? " (read) " : " (access) "; }

// One set: the command file and the output the rules give, and what the
// model went through (for the report of a run).
struct Set {
  std::string cmds, want;
  int stops = 0, reports = 0;
};

// The event list, by number: a new event takes the smallest free one.
struct Events {
  std::vector<Event> list;
  Event &add(Event e) {
    int n = 1;
    auto it = list.begin();
    while (it != list.end() && it->number == n) ++it, ++n;
    e.number = n;
    return *list.insert(it, e);
  }
  Event *find(int number) {
    for (Event &e : list)
      if (e.number == number) return &e;
    return nullptr;
  }
  void remove(int number) {
    list.erase(std::remove_if(list.begin(), list.end(), [number](const Event &e) { return e.number == number; }),
               list.end());
  }
};

// An action for e: print an object, print it and go on (a watch's), or go
// on unless the object holds a value (a condition); the block's text.
std::string chooseaction(std::mt19937 &rng, Event &e) {
  e.action = e.watch ? 1 + (int)(rng() % 2) * 2 : 1 + (int)(rng() % 2);
  e.actobject = kScalar[rng() % std::size(kScalar)];
  const char *x = kObjects[e.actobject].expr;
  if (e.action == 1) return std::string("{x ") + x + "}";
  if (e.action == 3) return std::string("{x ") + x + "; go}";
  e.actvalue = (int64_t)(rng() % 3);
  return std::string("{if (") + x + " != " + std::to_string(e.actvalue) + ") go}";
}

// The command that makes an event, and its announcement under -v.
std::string makeevent(const Program &p, std::mt19937 &rng, Events &events, const Memory &m, std::string &cmds) {
  Event e;
  int pick = (int)(rng() % 10);
  std::string out;
  if (pick < 4) {
    e.kind = 't';
    e.line = p.lines[rng() % p.lines.size()];
    for (const Event &o : events.list)
      if (o.kind == 't' && o.line == e.line && !o.internal) return "";
    e.watch = rng() % 4 == 0;
    if (rng() % 5 == 0) e.count = e.left = 2 + (uint32_t)(rng() % 2);
    std::string action = p.flow && rng() % 3 == 0 ? chooseaction(rng, e) : "";
    // Sometimes made suspended (/i), for a later activation.
    e.enabled = !p.flow || rng() % 8 != 0;
    cmds += std::string(e.watch ? "w" : "b") + (e.enabled ? "" : " /i") +
            (e.count > 1 ? " /C:" + std::to_string(e.count) : "") + " p.c:" + std::to_string(e.line) +
            (action.empty() ? "" : " " + action) + "\n";
  } else if (pick == 4 && p.flow) {
    // A function's entry (b leaf): an event at its first instruction.
    static const char *const funcs[] = {"leaf", "rec", "tail", "last"};
    const char *f = funcs[rng() % 4];
    e.kind = 'a';
    e.addr = p.starts.at(f);
    for (const Event &o : events.list)
      if (o.kind == 'a' && o.addr == e.addr) return "";
    e.watch = rng() % 4 == 0;
    if (rng() % 4 == 0) e.count = e.left = 2;
    cmds += std::string(e.watch ? "w" : "b") + (e.count > 1 ? " /C:2 " : " ") + f + "\n";
  } else if (pick < 6) {
    e.kind = 'd';
    e.object = (int)(rng() % std::size(kObjects));
    for (const Event &o : events.list)
      if (o.kind == 'd' && o.object == e.object) return "";
    e.watch = rng() % 2 == 0;
    if (rng() % 4 == 0) e.count = e.left = 2;
    e.seen = valueof(p, m, kObjects[e.object]);
    e.enabled = !p.flow || rng() % 8 != 0;
    std::string count = e.count > 1 ? " /C:2" : "";
    std::string action = p.flow && rng() % 4 == 0 ? chooseaction(rng, e) : "";
    cmds += std::string(e.watch ? "w" : "b") + (e.enabled ? "" : " /i") + count + " " + kObjects[e.object].expr +
            (action.empty() ? "" : " " + action) + "\n";
    std::string block = action.empty() ? "" : action.substr(1, action.size() - 2);
    out = std::string(kObjects[e.object].expr) + "   {" + block + "} (user) (count = " + std::to_string(e.count) +
          ", left = " + std::to_string(e.count) + ") " + (e.enabled ? "(on)" : "(off)") + "\n";
  } else {
    static const char kinds[] = "WWWAR";
    e.kind = kinds[rng() % 5];
    e.object = (int)(rng() % std::size(kObjects));
    e.watch = rng() % 2 == 0;
    std::string opt = e.kind == 'A' ? "" : std::string(" /T:") + e.kind;
    // A data event has no count: each access is reported.
    if (p.flow && rng() % 6 == 0) opt += " /C:2";
    e.enabled = !p.flow || rng() % 8 != 0;
    if (!e.enabled) opt += " /i";
    std::string action = p.flow && rng() % 4 == 0 ? " " + chooseaction(rng, e) : "";
    cmds += std::string(e.watch ? "dw" : "db") + opt + " " + kObjects[e.object].expr + action + "\n";
  }
  events.add(e);
  return out;
}

// A change of the events at a stop: one deleted, suspended or activated.
void changeevent(std::mt19937 &rng, Events &events, std::string &cmds) {
  if (events.list.empty()) return;
  Event &e = events.list[rng() % events.list.size()];
  int what = (int)(rng() % 3);
  if (what == 0) {
    cmds += "del " + std::to_string(e.number) + "\n";
    events.remove(e.number);
  } else {
    bool on = what == 2;
    cmds += std::string(on ? "b /a " : "b /s ") + std::to_string(e.number) + "\n";
    e.enabled = on;
  }
}

// A frame of the model: its function, where its call returns to (the
// return address and r1 there) and the line it last reached (0: none yet).
struct Frame {
  std::string func;
  uint32_t ret, sp, line;
};

// The run of one set: the frames, memory, events and the output.
struct Model {
  const Program &p;
  Set &s;
  Events events;
  Memory m;
  std::vector<Frame> frames;
  size_t pos = 0;   // the next step to run
  // A check the last go's stop left: a call's first line at its start.
  const Program::Rec *pending = nullptr;

  Model(const Program &prog, Set &set) : p(prog), s(set) {}

  // The event check at a place (line null: between lines) after the data
  // hits; held: the line's record only went on with the frame's line.
  // Answers whether the run stops.
  int checks = 0;   // the checks so far

  // Runs e's action: whether it went on.
  bool act(const Event &e) {
    if (e.action == 1 || e.action == 3) {
      s.want += std::string("    ") + kObjects[e.actobject].expr + " = " +
                std::to_string(numberof(p, m, kObjects[e.actobject])) + "\n";
      s.reports++;
    }
    return e.action == 2 ? numberof(p, m, kObjects[e.actobject]) != e.actvalue : e.action == 3;
  }

  // pc: where the check stands; stayed: no instruction ran since the last
  // check (a call's first line at its start).
  bool check(const std::vector<int> &hits, const Program::Rec *line, bool held, uint32_t pc, bool stayed) {
    bool stop = false;
    checks++;
    for (int n : hits) {
      const Event *e = events.find(n);
      if (!e) continue;
      s.want += std::string(e->watch ? "***** watchpoint: " : "***** breakpoint: ") + kObjects[e->object].expr +
                accessword(e->kind) + "\n";
      s.reports++;
      if (!act(*e) && !e->watch) stop = true;
    }
    std::vector<int> due;
    for (Event &e : events.list) {
      if (!e.enabled) continue;
      if (e.kind == 't') {
        if (!line || held || line->line != e.line || line->func == "-") continue;
      } else if (e.kind == 'a') {
        // A place is reached once: the check of a turn that ran nothing
        // does not find it again.
        if (pc != e.addr) continue;
        bool seen = stayed && e.matched == checks - 1;
        e.matched = checks;
        if (seen) continue;
      } else if (e.kind == 'd') {
        uint64_t now = valueof(p, m, kObjects[e.object]);
        if (now == e.seen) continue;
        e.seen = now;
      } else {
        continue;
      }
      if (e.left-- != 1) continue;
      due.push_back(e.number);
    }
    for (int n : due) {
      Event *e = events.find(n);
      if (!e) continue;
      e->left = e->count;
      bool goes = false;
      if (e->kind == 'd') {
        s.want += std::string(kObjects[e->object].expr) + " modified" +
                  (line ? " " + line->func + "():" + std::to_string(line->line) : std::string("????")) + "\n";
        s.reports++;
      } else if (e->kind == 'a' && !e->watch) {
        // The address in a field of ten.
        char hex[16], text[64];
        snprintf(hex, sizeof hex, "0x%x", e->addr);
        snprintf(text, sizeof text, "***** breakpoint at absolute address: %-10s\n", hex);
        s.want += text;
        s.reports++;
      } else if (!e->watch && !e->internal) {
        s.want += "***** breakpoint p.c:" + std::to_string(e->line) + "\n";
        s.reports++;
      }
      goes = act(*e);
      if (!e->watch && !goes) stop = true;
      if (e->internal) events.remove(n);
    }
    return stop;
  }

  // Runs the steps of one go up to its stop; false when the run ended at
  // the unknown instruction.
  bool go() {
    if (pending) {
      const Program::Rec *line = pending;
      pending = nullptr;
      if (check({}, line, false, line->addr, true)) return true;
    }
    while (pos < p.steps.size()) {
      const Program::Step &st = p.steps[pos++];
      for (const Program::Access &a : st.access)
        if (a.write) m.store(a);
      // The data hits of the instruction, by access, then list order.
      std::vector<int> hits;
      for (const Program::Access &a : st.access)
        for (const Event &e : events.list) {
          if (!e.enabled || (e.kind != 'A' && e.kind != 'R' && e.kind != 'W')) continue;
          if (e.kind == 'R' && a.write) continue;
          if (e.kind == 'W' && !a.write) continue;
          if (!reaches(p, kObjects[e.object], a)) continue;
          if (std::find(hits.begin(), hits.end(), e.number) == hits.end()) hits.push_back(e.number);
        }
      if (pos >= p.steps.size()) {
        // The unknown instruction comes next: no check there.
        break;
      }
      const Program::Step &next = p.steps[pos];
      // A return: the frames whose call returns here.
      while (!frames.empty() && next.pc == frames.back().ret && next.sp == frames.back().sp) frames.pop_back();
      auto rs = p.recs.find(next.pc);
      const Program::Rec *stmt = nullptr, *lastline = nullptr, *start = nullptr;
      if (rs != p.recs.end())
        for (const Program::Rec &r : rs->second) {
          if (!stmt) stmt = &r;
          if (r.kind == R_LINE) lastline = &r;
          if (r.kind == R_START && r.func != "-" && !start) start = &r;
        }
      bool held = false;
      if (start) frames.push_back({start->func, next.lr, next.sp, 0});
      if (lastline && !frames.empty()) {
        Frame &f = frames.back();
        held = !start && f.line == lastline->line && f.func == lastline->func;
        f.line = lastline->line;
      }
      bool turn = start || lastline;
      if (!turn && hits.empty()) continue;
      // A line record under an entry record: the frame's line.
      Program::Rec entryline;
      if (stmt && stmt->kind == R_ENTRY && lastline) {
        entryline = *stmt;
        entryline.line = lastline->line;
        stmt = &entryline;
      }
      if (start && lastline) {
        // A call's first line at its start: the start, then the line.
        if (check(hits, start, false, next.pc, false)) {
          pending = lastline;
          return true;
        }
        if (check({}, lastline, false, next.pc, true)) return true;
        continue;
      }
      if (check(hits, turn ? stmt : nullptr, held, next.pc, false)) return true;
    }
    return false;
  }
};

Set makeset(const Program &p, uint32_t seed) {
  std::mt19937 rng(seed);
  Set s;
  Model model(p, s);
  int before = 1 + (int)(rng() % 4);
  for (int k = 0; k < before; k++) s.want += makeevent(p, rng, model.events, model.m, s.cmds);
  char pcline[64];
  for (int go = 0; go < 16; go++) {
    // Sometimes a run to a line, an internal event for this command alone.
    bool target = rng() % 4 == 0;
    int targetnumber = 0;
    if (target) {
      Event t;
      t.kind = 't';
      t.internal = true;
      t.line = p.lines[rng() % p.lines.size()];
      targetnumber = model.events.add(t).number;
      s.cmds += "go p.c:" + std::to_string(t.line) + "\nx $pc\n";
    } else {
      s.cmds += "go\nx $pc\n";
    }
    bool stopped = model.go();
    if (target) model.events.remove(targetnumber);
    if (!stopped) {
      snprintf(pcline, sizeof pcline, "***** illegal instruction at 0x%08x\n    $pc = 0x%x\n", p.endpc, p.endpc);
      s.want += pcline;
      break;
    }
    s.stops++;
    snprintf(pcline, sizeof pcline, "    $pc = 0x%x\n",
             model.pos < p.steps.size() ? p.steps[model.pos].pc : p.endpc);
    s.want += pcline;
    // Events made, deleted, suspended or activated at the stop.
    if (rng() % 3 == 0) s.want += makeevent(p, rng, model.events, model.m, s.cmds);
    if (p.flow && rng() % 3 == 0) changeevent(rng, model.events, s.cmds);
  }
  return s;
}

// ------------------------------------------------------------ the runs

const char *const kWays[] = {"single", "threaded", "host"};

// Runs sets sets on each of programs programs from seed on; the sets that
// differ, with what tev printed.
void runsets(uint32_t seed, int programs, int sets, bool flow) {
  ASSERT_EQ(access((tooldir() + "/evtrace").c_str(), X_OK), 0) << "build evtrace first";
  ASSERT_EQ(access((tooldir() + "/evlines").c_str(), X_OK), 0) << "build evlines first";
  int checked = 0;
  std::atomic<long> stops{0}, reports{0};
  for (int n = 0; n < programs; n++) {
    Program p;
    makeprogram(p, seed + (uint32_t)n, flow);
    ASSERT_EQ(p.error, "") << "program " << seed + n;
    std::vector<std::future<std::string>> runs;
    for (int k = 0; k < sets; k++) {
      runs.push_back(std::async(std::launch::async, [&p, &stops, &reports, seed, n, k]() -> std::string {
        uint32_t setseed = (seed + (uint32_t)n) * 1000u + (uint32_t)k;
        Set s = makeset(p, setseed);
        stops += s.stops;
        reports += s.reports;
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
  printf("%d programs, %d event sets, %ld stops and %ld reports compared\n", programs, checked, stops.load(),
         reports.load());
}

// The program of the tests below: a loop, a recursion, lines with several
// records in one pass.
const char *const kLapsSource =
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

// Runs cmds on kLapsSource built in each way that vle and the optimizer
// give, with each way of the simulator; expects want.
void runlaps(const std::string &cmds, const std::string &want, bool allbuilds) {
  std::string bin = bindir() + "/";
  for (bool vle : {false, true})
    for (const char *opt : {"", "-no "}) {
      if (!allbuilds && (vle || *opt)) continue;
      std::string what = std::string(vle ? "VLE" : "Book E") + (*opt ? ", without the optimizer" : ", optimized");
      TempDir d;
      writefile(d.file("start.s"), " xref _main\n xdef _start\n_start: lis r1,2\n bl _main\n dc.l 0\n");
      writefile(d.file("vle.h"), "#pragma space () @far @vle\n");
      writefile(d.file("p.c"), kLapsSource);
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

// A line the compiler gives several records in one pass (a for's start and
// its test, an if and its statement on one line, a one-line loop) is
// reached once per pass: a line event fires once there, in each of a
// recursion's frames, and again on a loop's next lap, which leaves the
// line first. The values are the program's own (the cross gcc's -O0 build
// under gdb stops at the same places, but only once on a for line).
TEST(LineArrivals, OncePerPassOfTheLine) {
  // Watches with actions see every arrival in one go; breakpoints and a run
  // to a line stop at each.
  runlaps("w p.c:6 {x n}\nw p.c:14 {x h}\nw p.c:16 {x k}\ngo p.c:11\ngo p.c:11\ngo p.c:11\ngo p.c:11\nx k\n"
          "b p.c:15\ngo\nx h\ngo\nx h\n",
          "    k = 2\n"
          "    h = 6\n"
          "***** breakpoint p.c:15\n    h = 0\n"
          "    k = 3\n    n = 2\n    n = 1\n    n = 0\n"
          "    k = 0\n    n = 2\n    n = 1\n    n = 0\n"
          "    k = 1\n    n = 2\n    n = 1\n    n = 0\n"
          "***** illegal instruction at 0x00001008\n    h = 2\n",
          true);
}

// An action's run command (a condition written as "go on unless") goes on
// for its own event alone: another event that holds at the same place is
// still reported and stops the run, a run's target still stops it, and a
// watchpoint's "go" leaves the next breakpoint its stop.
TEST(LineArrivals, AnActionsGoLeavesTheOtherEventsTheirStops) {
  runlaps("b p.c:11 {if (k != 2) go}\nb h\ngo\nx k\n"
          "del *\nw p.c:14 {x h; go}\nb p.c:15\ngo\nx h\n"
          "del *\nb p.c:16 {go}\ngo p.c:16\nx k\n",
          "h   {} (user) (count = 1, left = 1) (on)\n"
          "***** breakpoint p.c:11\n***** breakpoint p.c:11\nh modified main():11\n    k = 0\n"
          "    h = 6\n***** breakpoint p.c:15\n    h = 0\n"
          "***** breakpoint p.c:16\n    k = 3\n",
          false);
}

// Eight tests of 125 sets on straight programs and eight of 125 on programs
// with loops and calls: 2,000 sets each run of the suite.
TEST(EventSets, Programs1000) { runsets(1000, 5, 25, false); }
TEST(EventSets, Programs2000) { runsets(2000, 5, 25, false); }
TEST(EventSets, Programs3000) { runsets(3000, 5, 25, false); }
TEST(EventSets, Programs4000) { runsets(4000, 5, 25, false); }
TEST(EventSets, Programs5000) { runsets(5000, 5, 25, false); }
TEST(EventSets, Programs6000) { runsets(6000, 5, 25, false); }
TEST(EventSets, Programs7000) { runsets(7000, 5, 25, false); }
TEST(EventSets, Programs8000) { runsets(8000, 5, 25, false); }
TEST(EventSets, LoopsAndCalls1000) { runsets(1000, 5, 25, true); }
TEST(EventSets, LoopsAndCalls2000) { runsets(2000, 5, 25, true); }
TEST(EventSets, LoopsAndCalls3000) { runsets(3000, 5, 25, true); }
TEST(EventSets, LoopsAndCalls4000) { runsets(4000, 5, 25, true); }
TEST(EventSets, LoopsAndCalls5000) { runsets(5000, 5, 25, true); }
TEST(EventSets, LoopsAndCalls6000) { runsets(6000, 5, 25, true); }
TEST(EventSets, LoopsAndCalls7000) { runsets(7000, 5, 25, true); }
TEST(EventSets, LoopsAndCalls8000) { runsets(8000, 5, 25, true); }

}  // namespace
