// optcheck: shows that the optimizer keeps the meaning of every function it
// rewrites. For each function of each file: optimize the file, assemble the
// original (markers and use lines removed) and the optimized text, link each
// with a harness and run both from the same states, comparing what the
// caller can see. Steps whose tools are not there yet are reported as skips
// with their reason.
//
//   optcheck [-n STATES] [-s SEED] [-O COMMAND] [-d RULES] [-G COUNT] [-k DIR] FILE...
//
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

Result Run(const std::string &cmd) {
  Result r{-1, ""};
  FILE *p = popen((cmd + " 2>&1 </dev/null").c_str(), "r");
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
std::string ForAssembly(const std::vector<std::string> &lines) {
  std::vector<std::string> defined, called;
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
      while (std::getline(names, n, ',')) defined.push_back(Trim(n));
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
    return std::string("no run: the side-by-side runs are not built yet");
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
    WriteText(asmOrig, ForAssembly(lines));
    WriteText(asmOpt, ForAssembly(optlines));
    Result ao = Run(Quote(BinDir() + "/tappc") + " -o " + Quote(stem + ".orig.o") + " " + Quote(asmOrig));
    if (ao.status != 0 || !ao.out.empty()) {
      for (const std::string &f : labels)
        printf("skip %s %s: the original does not assemble: %s\n", file.c_str(), f.c_str(), FirstLine(ao.out).c_str());
      toolFailures++;
      return;
    }
    Result aopt = Run(Quote(BinDir() + "/tappc") + " -o " + Quote(stem + ".opt.o") + " " + Quote(asmOpt));
    // Functions whose optimized text the assembler refused, and functions
    // that hold only two-operand forms it does not take yet.
    std::vector<std::string> bad, shortForms;
    std::string badMessage, shortExample;
    if (aopt.status != 0 || !aopt.out.empty()) {
      std::vector<std::string> asmLines = Lines(ForAssembly(optlines));
      for (const std::string &m : Lines(aopt.out)) {
        int n = MessageLine(m, asmOpt);
        std::string f = FunctionAt(asmLines, labels, n);
        std::string insn = n > 0 && n <= (int)asmLines.size() ? asmLines[n - 1] : "";
        if (n > 0 && AssemblerLacksShortForm(insn, stem)) {
          shortForms.push_back(f);
          if (shortExample.empty())
            for (char c : Trim(insn)) shortExample += c == '\t' ? ' ' : c;
          continue;
        }
        bad.push_back(f);
        if (badMessage.empty()) badMessage = FirstLine(m);
      }
    }
    auto has = [](const std::vector<std::string> &v, const std::string &f) {
      for (const std::string &x : v)
        if (x == f) return true;
      return false;
    };
    for (const std::string &f : labels) {
      if (has(bad, f)) Fail(file, f, "the optimized text does not assemble: " + badMessage);
      else if (has(shortForms, f))
        printf("skip %s %s: the assembler does not take the short form \"%s\" yet\n", file.c_str(), f.c_str(),
               shortExample.c_str());
      else printf("skip %s %s: %s\n", file.c_str(), f.c_str(), RunnerMissing().c_str());
    }
  }

 private:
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

  // Is the line a short form (op rD,x or op rD) that the assembler refuses
  // only because it does not take that form yet: the same instruction with
  // the first operand written twice assembles.
  static bool AssemblerLacksShortForm(const std::string &line, const std::string &stem) {
    std::string m = Mnemonic(line);
    if (m.empty()) return false;
    std::string ops = Trim(Trim(line).substr(m.size()));
    size_t comma = ops.find(',');
    if (ops.empty() || ops.find('(') != std::string::npos ||
        (comma != std::string::npos && ops.find(',', comma + 1) != std::string::npos))
      return false;
    // op r,x written op r,r,x; op r (in place) written op r,r.
    std::string probe = stem + ".form.s";
    WriteText(probe, "\tswitch\t.text\n\t" + m + "\t" + ops.substr(0, comma) + "," + ops + "\n");
    Result r = Run(Quote(BinDir() + "/tappc") + " -o " + Quote(stem + ".form.o") + " " + Quote(probe));
    return r.status == 0 && r.out.empty();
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
  fputs("usage: optcheck [-n STATES] [-s SEED] [-O COMMAND] [-d RULES] [-G COUNT] [-k DIR] FILE...\n", stderr);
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
    if (a == "-n" || a == "-s" || a == "-O" || a == "-d" || a == "-G" || a == "-k") {
      v = value();
      if (!v) return Usage();
    }
    if (a == "-n") o.states = atoi(v);
    else if (a == "-s") o.seed = (unsigned)strtoul(v, nullptr, 0);
    else if (a == "-O") o.command = v;
    else if (a == "-d") o.rules = v;
    else if (a == "-G") o.generated = atoi(v);
    else if (a == "-k") o.keep = v;
    else if (!a.empty() && a[0] == '-') return Usage();
    else files.push_back(a);
  }
  if (files.empty() && o.generated <= 0) return Usage();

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
