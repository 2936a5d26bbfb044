// optcheck: shows that the optimizer keeps the meaning of every function it
// rewrites. For each function of each file: optimize the file, assemble the
// original (markers and use lines removed) and the optimized text, link each
// with a harness and run both from the same states, comparing what the
// caller can see. Steps whose tools are not there yet are reported as skips
// with their reason.
//
//   optcheck [-n STATES] [-s SEED] [-O COMMAND] [-d RULES] [-G COUNT [-m MODE]] [-k DIR] FILE...
//
// -G adds COUNT generated functions of each mode, Book E and VLE; -m booke
// or -m vle only those of one.
// One line per function: "ok FILE LABEL N", "skip FILE LABEL: REASON" or
// "FAIL FILE LABEL seed S: WHAT". Exit 0 when nothing failed, 1 when
// something did, 2 when a tool could not handle an original.
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "optcheck.h"

namespace {

struct Options {
  int states = 8;
  unsigned seed = 1;
  std::string command;   // the optimizer, called as toppc is
  std::string rules;     // -d
  int generated = 0;     // -G: generated functions per mode
  std::string mode;      // -m: booke or vle alone; both when empty
  std::string keep;      // -k: work folder kept
};

struct Result {
  int status;
  std::string out;   // standard output and error together
};

std::string Quote(const std::string &w) {
  std::string q = "'";
  for (char c : w) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return q + "'";
}

// Runs cmd with its standard input from input (or none).
Result Run(const std::string &cmd, const std::string &input = "/dev/null") {
  Result r{-1, ""};
  FILE *p = popen((cmd + " 2>&1 <" + Quote(input)).c_str(), "r");
  if (!p) return r;
  char buf[4096];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, p)) > 0) r.out.append(buf, n);
  int st = pclose(p);
  r.status = WIFEXITED(st) ? WEXITSTATUS(st) : 128 + (WIFSIGNALED(st) ? WTERMSIG(st) : 0);
  return r;
}

bool ReadText(const std::string &path, std::string *text) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::ostringstream s;
  s << in.rdbuf();
  *text = s.str();
  return true;
}

bool WriteText(const std::string &path, const std::string &text) {
  std::ofstream out(path, std::ios::binary);
  out << text;
  return bool(out);
}

std::vector<std::string> Lines(const std::string &text) {
  std::vector<std::string> v;
  std::istringstream in(text);
  std::string l;
  while (std::getline(in, l)) {
    if (!l.empty() && l.back() == '\r') l.pop_back();
    v.push_back(l);
  }
  return v;
}

std::string Trim(const std::string &s) {
  size_t a = s.find_first_not_of(" \t"), b = s.find_last_not_of(" \t");
  return a == std::string::npos ? "" : s.substr(a, b - a + 1);
}

// The first word of an instruction line (after blanks), or "".
std::string Mnemonic(const std::string &line) {
  if (line.empty() || (line[0] != ' ' && line[0] != '\t')) return "";
  std::string t = Trim(line);
  return t.substr(0, t.find_first_of(" \t"));
}

// A label line's name, or "".
std::string LabelOf(const std::string &line) {
  std::string t = Trim(line);
  size_t c = t.find(':');
  if (c == std::string::npos || c == 0) return "";
  for (size_t i = 0; i < c; i++)
    if (!isalnum((unsigned char)t[i]) && t[i] != '_' && t[i] != '.') return "";
  return t.substr(0, c);
}

// The entry labels of the functions of a file: the label right before each
// function's first "FL:" line.
std::vector<std::string> EntryLabels(const std::vector<std::string> &lines) {
  std::vector<std::string> names;
  bool inside = false;
  std::string last;
  for (const std::string &l : lines) {
    std::string label = LabelOf(l);
    if (label == "FL") {
      if (!inside) names.push_back(last.empty() ? "-" : last);
      inside = !inside;
      continue;
    }
    if (Trim(l).empty()) continue;
    last = label;
  }
  return names;
}

// The text the assembler gets: no optimizer markers, no use lines, and every
// called name the file does not define declared external.
std::string ForAssembly(const std::vector<std::string> &lines, const std::vector<std::string> &entries,
                        std::vector<std::string> *calls = nullptr) {
  std::vector<std::string> defined, called, exported;
  std::string body;
  for (const std::string &l : lines) {
    std::string label = LabelOf(l);
    if (label == "FL" || label == "VL" || label == "XL") continue;
    if (Mnemonic(l) == "use") continue;
    if (!label.empty()) defined.push_back(label);
    std::string m = Mnemonic(l);
    if (m == "bl" || m == "b") {
      std::string t = Trim(Trim(l).substr(m.size()));
      if (!t.empty() && t[0] != 'L') called.push_back(t.substr(0, t.find_first_of(" \t;")));
    }
    if (m == "xref" || m == "xdef") {
      std::string t = Trim(Trim(l).substr(m.size()));
      std::istringstream names(t);
      std::string n;
      while (std::getline(names, n, ',')) {
        defined.push_back(Trim(n));
        if (m == "xdef") exported.push_back(Trim(n));
      }
    }
    body += l + "\n";
  }
  std::string head;
  for (const std::string &c : called) {
    bool known = false;
    for (const std::string &d : defined) known |= d == c;
    if (!known) {
      head += "\txref\t" + c + "\n";
      defined.push_back(c);
    }
  }
  if (calls) *calls = called;
  // The entry labels are exported so that the linked file names them.
  for (const std::string &f : entries) {
    bool done = f == "-";
    for (const std::string &x : exported) done |= x == f;
    if (!done) head += "\txdef\t" + f + "\n";
  }
  return head + body;
}

std::string ExeDir() {
  char buf[PATH_MAX];
  ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
  if (n <= 0) return ".";
  buf[n] = 0;
  std::string p = buf;
  return p.substr(0, p.rfind('/'));
}

std::string BinDir() { return ExeDir() + "/../bin"; }

bool IsFile(const std::string &p) {
  struct stat st;
  return stat(p.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// Why the runs cannot be made, or "" when they can.
std::string RunnerMissing() {
  static std::string reason = [] {
    if (!IsFile(BinDir() + "/tlppc")) return std::string("no run: the linker tlppc is not built");
    Result r = Run(Quote(ExeDir() + "/isaprobe") + " run");
    if (r.out.find("isaprobe run") == std::string::npos)
      return std::string("no run: isaprobe cannot run programs yet");
    return std::string();
  }();
  return reason;
}

// The line number of the first assembler message that names file, or 0.
int MessageLine(const std::string &messages, const std::string &file) {
  size_t at = messages.find(file + ":");
  if (at == std::string::npos) return 0;
  return atoi(messages.c_str() + at + file.size() + 1);
}

std::string FirstLine(const std::string &s) {
  std::string l = s.substr(0, s.find('\n'));
  return Trim(l);
}


// The layout of a run: data symbols the function uses and does not define
// lie below 0x8000 (r2 = r13 = 0, so sym(r13) addresses them); the harness
// code (stop word, stubs) starts the text, in Book E code, and the
// function follows it; the call log sits at LOGADDR; r1 starts in the stack.
// The text lies where no sum of two edge values (0xFFFF + 1, 0x8000 +
// 0x8000) reaches it: a store through such a sum would overwrite the stop
// word or the code, and the two layouts would then part for no fault.
enum : uint32_t {
  DATAADDR = 0x1000, LOGADDR = 0x7000, LOGSIZE = 0x1000, TEXTADDR = 0x30000,
  STACKTOP = 0x70000, STACKFILL = 0x1000, REGIONBASE = 0x100000, REGIONSTEP = 0x10000, REGIONSPAN = 0x800,
  SYMSIZE = 0x100, STEPS = 200000
};

struct Linked {
  std::string file;                   // the linked program
  std::vector<std::pair<std::string, uint32_t>> symbols;
  uint32_t stop = 0, code = 0, dataEnd = DATAADDR;   // code: the stubs' start
  uint32_t Symbol(const std::string &n) const {
    for (auto &p : symbols)
      if (p.first == n) return p.second;
    return 0;
  }
};

// The harness: a stop word, a stub per called name and a data block per
// other undefined symbol. A stub logs its number at the call log (the
// order of the calls), then writes values made from the log's length into
// r0, r3..r12 and CR0. It reads no argument register: which ones a call
// reads only its use lines say. A run time routine's stub (c_) returns at
// once: it reads and writes nothing. The stop word is Book E code (an
// unknown instruction, where the run ends); the stubs are in the caller's
// mode, as a Book E return from a VLE call would drop bit 1 of the return
// address. Their text assembles in both modes.
std::string HarnessText(const std::vector<std::string> &stubs, const std::vector<std::string> &data, bool vle) {
  std::string t = "\tswitch\t.text\n\txdef\toptcheck_stop,optcheck_code\n";
  for (const std::string &n : stubs) t += "\txdef\t" + n + "\n";
  for (const std::string &n : data) t += "\txdef\t" + n + "\n";
  t += "optcheck_stop:\n\tdc.l\t0\n";
  if (vle) t += "\tvle\ton\n";
  t += "optcheck_code:\n";
  int k = 0;
  for (const std::string &n : stubs) {
    t += n + ":\n";
    if (n.rfind("c_", 0) != 0) {
      t += "\tlwz\tr12,0x7000(r0)\n\tli\tr11," + std::to_string(++k) + "\n\tstw\tr11,0x7004(r12)\n"
           "\taddi\tr12,r12,4\n\trlwinm\tr12,r12,0,20,29\n\tstw\tr12,0x7000(r0)\n"
           "\tmulli\tr3,r12,57\n\tadd\tr3,r3,r11\n"
           "\txori\tr0,r3,0x5a\n\taddi\tr4,r3,1\n\taddi\tr5,r3,2\n\taddi\tr6,r3,3\n\taddi\tr7,r3,4\n"
           "\taddi\tr8,r3,5\n\taddi\tr9,r3,6\n\taddi\tr10,r3,7\n\taddi\tr11,r3,8\n\taddi\tr12,r3,9\n"
           "\tcmpwi\tr3,0\n";
    }
    t += "\tblr\n";
  }
  if (!data.empty()) {
    t += "\tswitch\t.data\n";
    for (const std::string &n : data) t += n + ":\n\tds.b\t" + std::to_string(SYMSIZE) + "\n";
  }
  return t + "\tend\n";
}

// Links object with a harness for what it leaves undefined; "" or the reason.
std::string LinkWithHarness(const std::string &stem, const std::string &object, const std::vector<std::string> &called,
                            bool vle, Linked *out) {
  std::string tools = BinDir();
  auto link = [&](const std::string &harness, const std::string &output) {
    std::string cmd = Quote(tools + "/tlppc") + " -o " + Quote(output) + " -b .text=" + std::to_string(TEXTADDR) +
                      " -b .data=" + std::to_string(DATAADDR) + " -booke";
    if (!harness.empty()) cmd += " " + Quote(harness);
    return Run(cmd + " " + Quote(object));
  };
  Result first = link("", stem + ".probe.out");
  std::vector<std::string> stubs, data;
  for (const std::string &l : Lines(first.out)) {
    size_t a = l.find("symbol "), b = l.find(" not defined");
    if (a == std::string::npos || b == std::string::npos || b < a + 7) continue;
    std::string n = l.substr(a + 7, b - a - 7);
    bool isCall = false, seen = false;
    for (const std::string &c : called) isCall |= c == n;
    for (const std::string &x : stubs) seen |= x == n;
    for (const std::string &x : data) seen |= x == n;
    if (!seen) (isCall ? stubs : data).push_back(n);
  }
  std::string harness = stem + ".harness.s";
  WriteText(harness, HarnessText(stubs, data, vle));
  Result ha = Run(Quote(tools + "/tappc") + " -o " + Quote(stem + ".harness.o") + " " + Quote(harness));
  if (ha.status != 0) return "the harness does not assemble: " + FirstLine(ha.out);
  out->file = stem + ".out";
  Result lr = link(stem + ".harness.o", out->file);
  if (lr.status != 0) return "no link: " + FirstLine(lr.out);
  Result ld = Run(Quote(ExeDir() + "/isaprobe") + " load " + Quote(out->file));
  for (const std::string &l : Lines(ld.out)) {
    if (l.rfind("symbol ", 0) != 0) continue;
    std::istringstream w(l.substr(7));
    std::string n, v;
    w >> n >> v;
    out->symbols.emplace_back(n, (uint32_t)strtoul(v.c_str(), nullptr, 16));
  }
  out->stop = out->Symbol("optcheck_stop");
  out->code = out->Symbol("optcheck_code");
  out->dataEnd = DATAADDR + (uint32_t)data.size() * SYMSIZE;
  if (!out->stop) return "no run: the linked file does not load: " + FirstLine(ld.out);
  return "";
}

// The registers a function reads as a base before... (any base it uses):
// each gets an address region of its own.
std::vector<int> BaseRegisters(const std::vector<std::string> &lines, const std::string &label) {
  std::vector<int> regs;
  bool in = false;
  for (const std::string &l : lines) {
    std::string lab = LabelOf(l);
    if (lab == label) in = true;
    else if (in && lab == "FL" && !regs.empty()) {}
    if (!in || Mnemonic(l).empty()) continue;
    if (Mnemonic(l) == "use" ) continue;
    for (size_t p = l.find("(r"); p != std::string::npos; p = l.find("(r", p + 1)) {
      int r = atoi(l.c_str() + p + 2);
      if (r == 0 || r == 1 || r == 2 || r == 13) continue;
      bool seen = false;
      for (int x : regs) seen |= x == r;
      if (!seen) regs.push_back(r);
    }
  }
  return regs;
}

// The function's lines from its entry label to its closing FL line.
std::vector<std::string> FunctionLines(const std::vector<std::string> &lines, const std::string &label) {
  std::vector<std::string> f;
  int fl = 0;
  bool in = false;
  for (const std::string &l : lines) {
    if (!in && LabelOf(l) == label) in = true;
    if (!in) continue;
    f.push_back(l);
    if (LabelOf(l) == "FL" && ++fl == 2) break;
  }
  return f;
}

// The registers named by the use lines right before the returns.
std::vector<std::string> ReturnUses(const std::vector<std::string> &f) {
  std::vector<std::string> regs;
  for (size_t i = 0; i + 1 < f.size(); i++) {
    if (Mnemonic(f[i]) != "use" || Mnemonic(f[i + 1]) != "blr") continue;
    std::string t = Trim(f[i]);
    for (size_t p = 0; (p = t.find('r', p)) != std::string::npos; p++) {
      if (p > 0 && isalnum((unsigned char)t[p - 1])) continue;
      size_t q = p + 1;
      while (q < t.size() && isdigit((unsigned char)t[q])) q++;
      if (q == p + 1) continue;
      regs.push_back(t.substr(p, q - p));
    }
  }
  return regs;
}

uint32_t Mix(uint32_t &x) {
  x ^= x << 13, x ^= x >> 17, x ^= x << 5;
  return x;
}

struct RunOut {
  bool returned = false;
  std::string stopped;   // the simulator's message when it stopped early
  std::vector<std::pair<std::string, std::string>> regs;   // name, 8 hex digits
  std::vector<std::pair<uint32_t, std::string>> mem;       // line address, hex
  std::string Reg(const std::string &n) const {
    for (auto &p : regs)
      if (p.first == n) return p.second;
    return "";
  }
};

// The arguments of one run of the function at entry from state number s,
// separated by tabs, for "isaprobe batch".
std::string RunLine(const Linked &l, uint32_t entry, uint32_t bound, const std::vector<int> &bases, unsigned seed, int s) {
  static const uint32_t edges[] = {0, 1, 0xFFFFFFFF, 0x7FFF, 0x8000, 0xFFFF, 0x7FFFFFFF, 0x80000000};
  uint32_t x = seed * 0x9E3779B9u + (uint32_t)s * 0x85EBCA6Bu + 1;
  std::string cmd = "-n\t" + std::to_string(STEPS) + "\t-v\t" + std::to_string(bound);
  auto span = [&](const char *opt, uint32_t a, uint32_t n, bool withSeed) {
    cmd += std::string("\t") + opt + "\t" + std::to_string(a) + "," + std::to_string(n);
    if (withSeed) cmd += "," + std::to_string(Mix(x));
  };
  if (l.dataEnd > DATAADDR) span("-f", DATAADDR, l.dataEnd - DATAADDR, true);
  span("-f", STACKTOP - STACKFILL, 2 * STACKFILL, true);
  for (size_t k = 0; k < bases.size(); k++) span("-f", REGIONBASE + (uint32_t)k * REGIONSTEP - REGIONSPAN, 2 * REGIONSPAN, true);
  // What the caller can see: data, call log, stack at and above r1, regions.
  if (l.dataEnd > DATAADDR) span("-m", DATAADDR, l.dataEnd - DATAADDR, false);
  span("-m", LOGADDR, LOGSIZE, false);
  span("-m", STACKTOP, STACKFILL, false);
  for (size_t k = 0; k < bases.size(); k++) span("-m", REGIONBASE + (uint32_t)k * REGIONSTEP - REGIONSPAN, 2 * REGIONSPAN, false);
  cmd += "\t" + l.file;
  for (int r = 0; r < 32; r++) {
    uint32_t v = Mix(x) % 3 == 0 ? edges[Mix(x) % 8] : Mix(x);
    if (r == 1) v = STACKTOP;
    if (r == 2 || r == 13) v = 0;
    for (size_t k = 0; k < bases.size(); k++)
      if (bases[k] == r) v = REGIONBASE + (uint32_t)k * REGIONSTEP;
    cmd += "\tr" + std::to_string(r) + "=" + std::to_string(v);
  }
  cmd += "\tcr=" + std::to_string(Mix(x)) + "\tctr=" + std::to_string(Mix(x) & 0xFF) + "\txer=0";
  cmd += "\tlr=" + std::to_string(l.stop) + "\tpc=" + std::to_string(entry);
  return cmd + "\n";
}

// Makes the runs in one isaprobe process; stops holds each run's stop word.
std::vector<RunOut> RunAll(const std::string &stem, const std::string &runs, const std::vector<uint32_t> &stops) {
  std::string file = stem + ".runs";
  WriteText(file, runs);
  std::vector<RunOut> outs(1);
  for (const std::string &line : Lines(Run(Quote(ExeDir() + "/isaprobe") + " batch", file).out)) {
    RunOut &out = outs.back();
    if (line.rfind("end ", 0) == 0) {
      char stop[16];
      snprintf(stop, sizeof stop, "%08x", outs.size() <= stops.size() ? stops[outs.size() - 1] : 0);
      out.returned = out.Reg("pc") == stop;
      outs.emplace_back();
      continue;
    }
    if (line.rfind("isaprobe: ", 0) == 0 && out.stopped.empty()) out.stopped = line.substr(10);
    if (line.rfind("mem ", 0) == 0) {
      out.mem.emplace_back((uint32_t)strtoul(line.c_str() + 4, nullptr, 16), line.substr(13));
      continue;
    }
    size_t eq = line.find('=');
    if (eq != std::string::npos && line.find(' ') == std::string::npos) out.regs.emplace_back(line.substr(0, eq), line.substr(eq + 1));
  }
  outs.pop_back();
  outs.resize(stops.size());   // runs the probe did not report have not returned
  return outs;
}

// The first difference the caller can see, or "".
std::string Difference(const RunOut &a, const RunOut &b, const std::vector<std::string> &uses) {
  std::vector<std::string> regs = uses;
  for (const char *r : {"r1", "r2", "r13"}) regs.push_back(r);
  for (int r = 14; r < 32; r++) regs.push_back("r" + std::to_string(r));
  for (const std::string &r : regs)
    if (a.Reg(r) != b.Reg(r)) return r + " " + a.Reg(r) + " " + b.Reg(r);
  for (size_t i = 0; i < a.mem.size() && i < b.mem.size(); i++) {
    const std::string &x = a.mem[i].second, &y = b.mem[i].second;
    for (size_t k = 0; k + 1 < x.size() && k + 1 < y.size(); k += 2)
      if (x.compare(k, 2, y, k, 2) != 0) {
        char buf[64];
        snprintf(buf, sizeof buf, "mem %08x %s %s", a.mem[i].first + (uint32_t)(k / 2), x.substr(k, 2).c_str(),
                 y.substr(k, 2).c_str());
        return buf;
      }
  }
  return "";
}

class Checker {
 public:
  explicit Checker(const Options &o) : opt_(o) {}
  int failures = 0, toolFailures = 0;

  void CheckFile(const std::string &file, const std::string &work) {
    std::string text;
    if (!ReadText(file, &text)) {
      printf("skip %s -: can't read\n", file.c_str());
      toolFailures++;
      return;
    }
    std::vector<std::string> lines = Lines(text);
    std::vector<std::string> labels = EntryLabels(lines);
    if (labels.empty()) {
      printf("skip %s -: no function\n", file.c_str());
      return;
    }
    // A fixture that breaks the generator's conventions on purpose says so.
    for (const std::string &l : lines)
      if (l.rfind(";\toptcheck: skip", 0) == 0) {
        std::string why = Trim(l.substr(16));
        for (const std::string &f : labels) printf("skip %s %s: %s\n", file.c_str(), f.c_str(), why.c_str());
        return;
      }
    std::string base = file.substr(file.rfind('/') + 1);
    base = base.substr(0, base.rfind('.'));
    std::string stem = work + "/" + base + "." + std::to_string(++files_);
    std::string input = stem + ".s", optimized = stem + ".opt.s";
    WriteText(input, text);

    std::string cmd = Quote(opt_.command);
    if (!opt_.rules.empty()) cmd += " -d " + Quote(opt_.rules);
    cmd += " -o " + Quote(optimized) + " " + Quote(input);
    Result r = Run(cmd);
    if (r.status != 0) {
      for (const std::string &f : labels) Fail(file, f, "optimizer exit " + std::to_string(r.status) + ": " + FirstLine(r.out));
      return;
    }
    std::string opttext;
    ReadText(optimized, &opttext);
    std::vector<std::string> optlines = Lines(opttext);

    std::string asmOrig = stem + ".orig.s", asmOpt = stem + ".opt.asm.s";
    // Data symbols the file uses and does not declare are declared external
    // (the harness defines them), as the assembler names them.
    std::string externs, origText = ForAssembly(lines, labels);
    Result ao;
    for (int tries = 0; tries < 64; tries++) {
      WriteText(asmOrig, externs + origText);
      ao = Run(Quote(BinDir() + "/tappc") + " -o " + Quote(stem + ".orig.o") + " " + Quote(asmOrig));
      std::string more;
      bool onlyUndefined = !ao.out.empty();
      for (const std::string &m : Lines(ao.out)) {
        size_t a = m.find("symbol "), b = m.find(" not defined");
        if (a != std::string::npos && b != std::string::npos && b > a + 7) {
          std::string line = "\txref\t" + m.substr(a + 7, b - a - 7) + "\n";
          if (more.find(line) == std::string::npos) more += line;
        } else if (!Trim(m).empty()) {
          onlyUndefined = false;
        }
      }
      if (!onlyUndefined || more.empty()) break;
      externs += more;
    }
    WriteText(asmOpt, externs + ForAssembly(optlines, labels));
    if (ao.status != 0 || !ao.out.empty()) {
      for (const std::string &f : labels)
        printf("skip %s %s: the original does not assemble: %s\n", file.c_str(), f.c_str(), FirstLine(ao.out).c_str());
      toolFailures++;
      return;
    }
    Result aopt = Run(Quote(BinDir() + "/tappc") + " -o " + Quote(stem + ".opt.o") + " " + Quote(asmOpt));
    // Functions whose optimized text the assembler refused.
    std::vector<std::string> bad, badMessage;   // badMessage: each bad function's first message
    if (aopt.status != 0 || !aopt.out.empty()) {
      std::vector<std::string> asmLines = Lines(externs + ForAssembly(optlines, labels));
      for (const std::string &m : Lines(aopt.out)) {
        int n = MessageLine(m, asmOpt);
        std::string f = FunctionAt(asmLines, labels, n);
        bool seen = false;
        for (const std::string &b : bad) seen |= b == f;
        if (!seen) bad.push_back(f), badMessage.push_back(FirstLine(m));
      }
    }
    auto has = [](const std::vector<std::string> &v, const std::string &f) {
      for (const std::string &x : v)
        if (x == f) return true;
      return false;
    };
    // Link both texts with a harness when the runs can be made.
    bool vle = false;
    for (const std::string &l : lines) vle |= Trim(l) == "vle on" || Trim(l) == "vle\ton";
    std::string why = RunnerMissing();
    Linked lo, lp;
    if (why.empty()) {
      std::vector<std::string> calls;
      ForAssembly(lines, labels, &calls);
      why = LinkWithHarness(stem + ".orig", stem + ".orig.o", calls, vle, &lo);
      if (!why.empty()) toolFailures++;
    }
    std::string whyOpt = why;
    if (why.empty() && bad.empty()) {
      std::vector<std::string> calls;
      ForAssembly(optlines, labels, &calls);
      whyOpt = LinkWithHarness(stem + ".opt", stem + ".opt.o", calls, vle, &lp);
    } else if (why.empty()) {
      whyOpt = "no run: another function of the optimized text does not assemble";
    }
    for (const std::string &f : labels) {
      if (has(bad, f)) {
        size_t k = 0;
        while (bad[k] != f) k++;
        Fail(file, f, "the optimized text does not assemble: " + badMessage[k]);
      }
      else if (!why.empty()) printf("skip %s %s: %s\n", file.c_str(), f.c_str(), why.c_str());
      else if (!whyOpt.empty() && whyOpt.rfind("no run:", 0) == 0) printf("skip %s %s: %s\n", file.c_str(), f.c_str(), whyOpt.c_str());
      else if (!whyOpt.empty()) Fail(file, f, "the optimized text does not link: " + whyOpt);
      else Compare(file, stem + "." + f, f, lines, lo, lp, vle);
    }
  }

 private:
  // Runs the function from every state in both linked files and compares.
  void Compare(const std::string &file, const std::string &stem, const std::string &f, const std::vector<std::string> &lines, const Linked &lo,
               const Linked &lp, bool vle) {
    std::vector<std::string> body = FunctionLines(lines, f);
    for (const std::string &l : body) {
      std::string m = Mnemonic(l);
      if (l.find("c_jrtab") != std::string::npos) {
        printf("skip %s %s: no run: calls c_jrtab\n", file.c_str(), f.c_str());
        return;
      }
      // Interrupt functions return through rfi, or in Book E code through
      // the run-time routines that save and restore the registers.
      std::string target = (m == "b" || m == "bl") ? Trim(Trim(l).substr(m.size())) : "";
      if (m == "rfi" || m == "rfci" || m == "rfdi" || m == "rfmci" || m == "se_rfi" || target.rfind("c_sav", 0) == 0 ||
          target.rfind("c_rest", 0) == 0) {
        printf("skip %s %s: interrupt function\n", file.c_str(), f.c_str());
        return;
      }
    }
    // The VLE boundary is one address: in a file with VLE code every
    // function runs as VLE code.
    bool mode = false;
    for (const std::string &l : lines) {
      if (LabelOf(l) == f) break;
      if (Trim(l) == "vle on" || Trim(l) == "vle\ton") mode = true;
      if (Trim(l) == "vle off" || Trim(l) == "vle\toff") mode = false;
    }
    if (mode != vle) {
      printf("skip %s %s: no run: Book E code in a file with VLE code\n", file.c_str(), f.c_str());
      return;
    }
    uint32_t eo = lo.Symbol(f), ep = lp.Symbol(f);
    if (!eo || !ep) {
      printf("skip %s %s: no run: the entry label is not in the linked file\n", file.c_str(), f.c_str());
      return;
    }
    std::vector<int> bases = BaseRegisters(body, f);
    std::vector<std::string> uses = ReturnUses(body);
    // Every state of both texts in one probe process: original, optimized.
    std::string lines2;
    std::vector<uint32_t> stops;
    for (int s = 0; s < opt_.states; s++) {
      lines2 += RunLine(lo, eo, vle ? lo.code : 0xFFFFFFFFu, bases, opt_.seed, s);
      lines2 += RunLine(lp, ep, vle ? lp.code : 0xFFFFFFFFu, bases, opt_.seed, s);
      stops.push_back(lo.stop);
      stops.push_back(lp.stop);
    }
    std::vector<RunOut> outs = RunAll(stem, lines2, stops);
    int runs = 0;
    for (int s = 0; s < opt_.states; s++) {
      const RunOut &a = outs[2 * s], &b = outs[2 * s + 1];
      if (!a.returned && !a.stopped.empty()) {
        printf("skip %s %s: the original does not run: %s\n", file.c_str(), f.c_str(), a.stopped.c_str());
        return;
      }
      if (!a.returned) {
        printf("skip %s %s: the original does not return within %u steps\n", file.c_str(), f.c_str(), (unsigned)STEPS);
        return;
      }
      if (!b.returned) return Fail(file, f, "no return");
      std::string d = Difference(a, b, uses);
      if (!d.empty()) return Fail(file, f, d);
      runs++;
    }
    printf("ok %s %s %d\n", file.c_str(), f.c_str(), runs);
  }

  // The entry label of the function holding line (1-based) of text, or the
  // first function when the line is unknown.
  static std::string FunctionAt(const std::vector<std::string> &text, const std::vector<std::string> &labels, int line) {
    std::string at = labels.front();
    for (int i = 0; i < (int)text.size() && i < line; i++) {
      std::string l = LabelOf(text[i]);
      for (const std::string &f : labels)
        if (l == f) at = f;
    }
    return at;
  }

  void Fail(const std::string &file, const std::string &label, const std::string &what) {
    printf("FAIL %s %s seed %u: %s\n", file.c_str(), label.c_str(), opt_.seed, what.c_str());
    std::string rerun = "optcheck -s " + std::to_string(opt_.seed) + " -n " + std::to_string(opt_.states);
    if (!opt_.rules.empty()) rerun += " -d " + Quote(opt_.rules);
    if (opt_.command.find("/toppc") == std::string::npos) rerun += " -O " + Quote(opt_.command);
    printf("  rerun: %s %s\n", rerun.c_str(), Quote(file).c_str());
    failures++;
  }

  const Options &opt_;
  int files_ = 0;
};

int Usage() {
  fputs("usage: optcheck [-n STATES] [-s SEED] [-O COMMAND] [-d RULES] [-G COUNT [-m booke|vle]] [-k DIR] FILE...\n",
        stderr);
  return 2;
}

}  // namespace

int main(int argc, char **argv) {
  Options o;
  o.command = BinDir() + "/toppc";
  std::vector<std::string> files;
  for (int i = 1; i < argc; i++) {
    std::string a = argv[i];
    auto value = [&]() -> const char * { return i + 1 < argc ? argv[++i] : nullptr; };
    const char *v = nullptr;
    if (a == "-n" || a == "-s" || a == "-O" || a == "-d" || a == "-G" || a == "-m" || a == "-k") {
      v = value();
      if (!v) return Usage();
    }
    if (a == "-n") o.states = atoi(v);
    else if (a == "-s") o.seed = (unsigned)strtoul(v, nullptr, 0);
    else if (a == "-O") o.command = v;
    else if (a == "-d") o.rules = v;
    else if (a == "-G") o.generated = atoi(v);
    else if (a == "-m") o.mode = v;
    else if (a == "-k") o.keep = v;
    else if (!a.empty() && a[0] == '-') return Usage();
    else files.push_back(a);
  }
  if (files.empty() && o.generated <= 0) return Usage();
  if (!o.mode.empty() && o.mode != "booke" && o.mode != "vle") return Usage();

  std::string work = o.keep;
  if (work.empty()) {
    char tmpl[] = "/tmp/optcheckXXXXXX";
    if (!mkdtemp(tmpl)) {
      fputs("optcheck: can't create a work folder\n", stderr);
      return 2;
    }
    work = tmpl;
  } else {
    mkdir(work.c_str(), 0777);
  }
  if (o.generated > 0)
    for (bool vle : {false, true}) {
      if (!o.mode.empty() && vle != (o.mode == "vle")) continue;
      std::string name = work + "/gen-" + (vle ? "vle-" : "booke-") + std::to_string(o.seed) + ".s";
      WriteText(name, GenerateCorpus(o.generated, o.seed, vle));
      files.push_back(name);
    }
  Checker c(o);
  for (const std::string &f : files) c.CheckFile(f, work);
  fflush(stdout);
  if (c.failures) {
    printf("optcheck: %d failed; both texts kept in %s\n", c.failures, work.c_str());
    return 1;
  }
  if (o.keep.empty()) Run("rm -rf " + Quote(work));
  return c.toolFailures ? 2 : 0;
}
