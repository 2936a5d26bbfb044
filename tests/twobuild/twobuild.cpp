// twobuild: builds a C program twice for debugging (tqppc +debug -p-ns
// -p-sr, once with the optimizer and once with -no), steps both in tev -c
// line by line from main to the end and compares, at every stop, the
// frames (function and line) and the value of every variable in scope:
// x of each local, parameter and file-scope variable, arrays whole. A
// local of the current call that has not yet agreed between the builds
// (after the stop where the call begins) is taken as not yet given a
// value: its place holds what it held before.
// Then both go from function to function (a breakpoint at each the steps
// entered) and from main to the end: the current frame's function must
// agree at each stop, and no go may lose a call. The final result of each
// build is compared with the cross gcc's under qemu-ppc when both are
// installed.
//
//   twobuild [-b BINDIR] [-r REFDIR] [-n MAXSTOPS] [-k] [-vle] FILE.c|FOLDER ...
//
// BINDIR holds tqppc, tappc, tlppc and tev (default: the bin folder beside
// twobuild's own, ../bin); REFDIR the reference start-up code, the
// jump-table routines and the header that makes every function VLE code
// (default: tests/pipeline of the source tree twobuild was built from).
// With -vle every function of the program is VLE code (tqppc -g-m, so that
// the Book E start-up code reaches main), linked from .vtext on. Each file given that defines main is a program; the
// files given that do not are compiled and linked into each of them, so
// `twobuild main.c util.c` checks one program of two files. A folder
// stands for its *.c files that define main, each a program. A source's
// own folder is an include folder of its build. Past MAXSTOPS stops
// (default 3000) the builds run to the end. -k keeps each program's work
// folder. Exit code 0 when every program agreed, 1 after a difference, 2
// on bad usage, 3 when a program could not be built or run (and none
// differed).
#include <dirent.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "testkit.h"

namespace {

#ifndef TWOBUILD_FIXTURES
#define TWOBUILD_FIXTURES ""
#endif

std::string bindir, refdir;
int maxstops = 3000;
bool keep = false, vle = false;
long totalstops = 0, totalvalues = 0;

using testkit::dirof;
using testkit::lines;
using testkit::quote;
using testkit::readfile;
using testkit::writefile;

// Runs a shell command in dir; its exit status, its output in *out.
int run(const std::string &dir, const std::string &cmd, std::string *out = nullptr) {
  std::string file = dir + "/.out";
  int st = system(("cd " + quote(dir) + " && (" + cmd + ") > .out 2>&1").c_str());
  if (out) *out = readfile(file);
  return WIFEXITED(st) ? WEXITSTATUS(st) : 128;
}

using testkit::havetool;

// One stop of the first pass: the frames, and the variables listed there
// (name and the value v shows) of the current call and of the file.
struct Stop {
  std::string frames;
  std::vector<std::pair<std::string, std::string>> locals, globals;
  int depth = 0;
  std::string function;
};

struct Build {
  const char *name, *opts;
  std::string dir;
  std::vector<Stop> stops;
  bool ended = false;
};

// One program: its files as given (the one that defines main first), and
// the names they are built under in a work folder (their own names, so the
// compiler's messages and the debugger's frames name them).
struct Program {
  std::vector<std::string> given, full, names;
  std::string label() const {
    std::string l = given[0];
    for (size_t i = 1; i < given.size(); i++) l += "+" + given[i];
    return l;
  }
  bool several() const { return names.size() > 1; }
};

// The start-up code and the jump-table routine are named apart from any C
// file of the user's (whose objects are NAME.o).
const char *kStart = " xref _main\n xdef _start\n_start: lis r1,8\n bl _main\n dc.l 0\n";


bool build(Build &b, const Program &p, std::string *why) {
  writefile(b.dir + "/twobuild_start.s", kStart);
  std::string bin = quote(bindir) + "/";
  std::string compile = bin + "tqppc +debug -p-ns -p-sr " + b.opts, objects;
  if (vle) compile += " -p-h" + quote(refdir + "/vle.h") + " -g-m";
  std::vector<std::string> folders;
  for (size_t i = 0; i < p.full.size(); i++) {
    writefile(b.dir + "/" + p.names[i], readfile(p.full[i]));
    std::string folder = dirof(p.full[i]);
    if (std::find(folders.begin(), folders.end(), folder) == folders.end()) folders.push_back(folder);
    objects += " " + quote(p.names[i].substr(0, p.names[i].size() - 2) + ".o");
  }
  for (const std::string &f : folders) compile += " -i " + quote(f);
  std::string out;
  for (const std::string &n : p.names)
    if (run(b.dir, compile + " " + quote(n), &out) != 0) {
      *why = std::string(b.name) + " build failed:\n" + out;
      return false;
    }
  std::string jrtab = refdir + (vle ? "/vjrtab.s" : "/jrtab.s"), layout = vle ? "-vle .vtext" : "-booke";
  if (run(b.dir, bin + "tappc -x twobuild_start.s && " + bin + "tappc -o twobuild_jrtab.o " + quote(jrtab), &out) != 0 ||
      run(b.dir, bin + "tlppc -o p.out " + layout + " -e _start -b .text=0x1000 -b .sconst=0x7000 -b .data=0x10000 "
                 "-b .bss=0x40000 twobuild_start.o twobuild_jrtab.o" + objects, &out) != 0) {
    *why = std::string(b.name) + " build failed:\n" + out;
    return false;
  }
  return true;
}

std::string prologue() { return "b main\ngo\ndel *\n"; }

// "    name=value": the name and the value.
bool variable(const std::string &l, std::pair<std::string, std::string> *nv) {
  if (l.compare(0, 4, "    ") != 0) return false;
  size_t eq = l.find('=');
  if (eq == std::string::npos) return false;
  nv->first = l.substr(4, eq - 4);
  nv->second = l.substr(eq + 1);
  while (!nv->second.empty() && nv->second[0] == ' ') nv->second.erase(0, 1);
  return !nv->first.empty() && nv->first.find(' ') == std::string::npos;
}

// First pass: at each stop the frames, v and v FILE of each file, then a
// step. A file-scope variable of a program of several files is named with
// its file ("util.c:count"): two files may each have a static of one name.
void firstpass(Build &b, const Program &p) {
  std::string cmds = prologue(), files;
  for (const std::string &n : p.names) files += "mess \"@g " + n + "\\n\"\nv " + n + "\n";
  for (int i = 0; i < maxstops; i++) cmds += "mess \"@@\\n\"\nframe\nv\n" + files + "step\n";
  writefile(b.dir + "/one.cmd", cmds);
  std::string out;
  run(b.dir, quote(bindir + "/tev") + " -c -v -i one.cmd p.out", &out);
  Stop *s = nullptr;
  bool global = false;
  std::string file;
  for (const std::string &l : lines(out)) {
    if (l == "@@") {
      if (b.ended) break;
      b.stops.emplace_back();
      s = &b.stops.back();
      global = false;
      continue;
    }
    if (!s) continue;
    if (l.compare(0, 3, "@g ") == 0) {
      global = true;
      file = l.substr(3);
      continue;
    }
    if (l == "#error: no frame defined") {
      b.ended = true;
      b.stops.pop_back();
      s = nullptr;
      continue;
    }
    std::pair<std::string, std::string> nv;
    if (l.compare(0, 2, "| ") == 0) {
      if (s->depth++ == 0) s->function = l.substr(2, l.find("():") == std::string::npos ? 0 : l.find("():") - 2);
      s->frames += l + "\n";
    } else if (variable(l, &nv)) {
      if (global && p.several()) nv.first = file + ":" + nv.first;
      (global ? s->globals : s->locals).push_back(nv);
    }
  }
}

// An array as v shows it: its elements apart by blanks.
bool isarray(const std::string &value) {
  return !value.empty() && value[0] != '{' && value[0] != '"' && value.find(' ') != std::string::npos;
}

// The x commands of a stop, each after a line naming it.
std::string xcommands(const Stop &s) {
  std::string c;
  for (int g = 0; g < 2; g++)
    for (const auto &nv : g ? s.globals : s.locals)
      c += "mess \"@" + std::string(g ? "g " : "l ") + nv.first + "\\n\"\nx " + nv.first +
           (isarray(nv.second) ? "[#]" : "") + "\n";
  return c;
}

// Second pass: the same stops, x of every variable; then main's result.
std::map<std::string, std::string> secondpass(Build &b, const std::vector<Stop> &stops, bool ended,
                                              std::vector<std::vector<std::pair<std::string, std::string>>> *values) {
  std::string cmds = prologue();
  for (const Stop &s : stops) cmds += "mess \"@@\\n\"\n" + xcommands(s) + "step\n";
  cmds += std::string(ended ? "" : "go\n") + "mess \"@r\\n\"\nx /x $r3\n";
  writefile(b.dir + "/two.cmd", cmds);
  std::string out;
  run(b.dir, quote(bindir + "/tev") + " -c -v -i two.cmd p.out", &out);
  std::map<std::string, std::string> result;
  std::vector<std::pair<std::string, std::string>> *cur = nullptr;
  std::string *value = nullptr;
  for (const std::string &l : lines(out)) {
    if (l == "@@") {
      values->emplace_back();
      cur = &values->back();
      value = nullptr;
    } else if (l == "@r") {
      value = &result["result"];
      cur = nullptr;
    } else if (l.size() > 1 && l[0] == '@' && cur) {
      cur->emplace_back(l.substr(1), "");
      value = &cur->back().second;
    } else if (value && l.compare(0, 5, "*****") != 0) {
      *value += (value->empty() ? "" : "\n") + l;
    }
  }
  return result;
}

// Third pass: go from a breakpoint at each function the steps entered to
// the next, the current frame's function at each stop; then a go from
// main to the end. A go runs over the code without the steps' stops, so a
// call it loses shows here (a wrong frame, or the run's end telling of a
// function left that was never entered) where stepping does not.
struct GoRun {
  std::vector<std::string> tops;   // the current frame's function at each stop
  std::string lost;                // the first line that tells of a lost call
};
GoRun gopass(Build &b, const std::vector<Stop> &stops) {
  std::vector<std::string> functions;
  for (const Stop &s : stops)
    if (!s.function.empty() && std::find(functions.begin(), functions.end(), s.function) == functions.end())
      functions.push_back(s.function);
  GoRun g;
  for (int pass = 0; pass < 2; pass++) {
    std::string cmds = prologue();
    if (pass == 0) {
      for (const std::string &f : functions) cmds += "b " + f + "\n";
      for (int i = 0; i < maxstops; i++) cmds += "go\nmess \"@@\\n\"\nframe\n";
    } else {
      cmds += "go\n";
    }
    writefile(b.dir + "/go.cmd", cmds);
    std::string out;
    run(b.dir, quote(bindir + "/tev") + " -c -v -i go.cmd p.out", &out);
    bool top = false;
    for (const std::string &l : lines(out)) {
      if (g.lost.empty() && l.find("non called function") != std::string::npos) g.lost = l;
      if (pass) continue;
      if (l == "@@") {
        top = true;
      } else if (l == "#error: no frame defined") {
        break;
      } else if (top && l.compare(0, 2, "| ") == 0) {
        g.tops.push_back(l.substr(2, l.find("():") == std::string::npos ? 0 : l.find("():") - 2));
        top = false;
      }
    }
  }
  return g;
}

// The cross gcc's result for the program, or "" when there is none.
std::string reference(const std::string &dir, const Program &p, std::string *why) {
  if (!havetool("powerpc-linux-gnu-gcc") || !havetool("qemu-ppc")) {
    *why = "no cross gcc or qemu-ppc: no reference run";
    return "";
  }
  std::string out;
  std::string sources, folders;
  for (const std::string &f : p.full) {
    sources += " " + quote(f);
    folders += " -I " + quote(dirof(f));
  }
  if (run(dir, "powerpc-linux-gnu-gcc -O0 -fsigned-char -static -nostdlib -ffreestanding" + folders + " -o ref" +
                   sources + " " + quote(refdir + "/gcc_start.c") + " -lgcc",
          &out) != 0) {
    *why = "the cross gcc refused it:\n" + out;
    return "";
  }
  run(dir, "qemu-ppc ./ref > result");
  std::string bytes = readfile(dir + "/result");
  if (bytes.size() != 4) {
    *why = "the reference run wrote no result";
    return "";
  }
  uint32_t v = 0;
  for (char c : bytes) v = v << 8 | (uint8_t)c;
  char text[32];
  snprintf(text, sizeof text, "    $r3 = 0x%08x", v);
  return text;
}

// "$r3 = 0x...", the result as tev printed it, or what stands for none.
std::string resulttext(const std::string &line) {
  size_t at = line.find_first_not_of(' ');
  return at == std::string::npos ? "none (tev printed no result)" : line.substr(at);
}

enum Outcome { AGREED, DIFFERS, FAILED };

// Compares the two builds of one program; prints what differs.
Outcome compare(const Program &p) {
  std::string label = p.label();
  const char *src = label.c_str();
  char tmpl[] = "/tmp/twobuildXXXXXX";
  if (!mkdtemp(tmpl)) {
    printf("%s: can't make a work folder in /tmp: %s\n", src, strerror(errno));
    return FAILED;
  }
  std::string top = tmpl;
  Build opt{"+debug", "", top + "/opt", {}, false}, noopt{"+debug -no", "-no", top + "/no", {}, false};
  std::string why;
  int diffs = 0;
  for (Build *b : {&opt, &noopt}) {
    mkdir(b->dir.c_str(), 0755);
    if (!build(*b, p, &why)) {
      printf("%s: %s", src, why.c_str());
      if (why.empty() || why.back() != '\n') printf("\n");
      printf("%s: NOT BUILT\n", src);
      if (!keep) run("/tmp", "rm -rf " + quote(top));
      return FAILED;
    }
    firstpass(*b, p);
  }
  // The stops must be the same lines in the same calls.
  size_t n = std::min(opt.stops.size(), noopt.stops.size());
  for (size_t i = 0; i < n; i++) {
    const Stop &a = opt.stops[i], &b = noopt.stops[i];
    auto names = [](const std::vector<std::pair<std::string, std::string>> &v) {
      std::string t;
      for (const auto &nv : v) t += nv.first + " ";
      return t;
    };
    auto top = [](const Stop &x) { return x.frames.substr(0, x.frames.find('\n')); };
    // Only the current frame is compared: a last call made a jump leaves
    // the caller out of the stack. A function that the optimizer left
    // without a frame of its own (its only call a jump) is entered at its
    // first line: that stop then shows the line the next stop shows.
    bool entry = i + 1 < n && top(opt.stops[i + 1]) == top(a) && top(noopt.stops[i + 1]) == top(a) &&
                 a.function == b.function;
    if ((top(a) != top(b) && !entry) || names(a.locals) != names(b.locals) || names(a.globals) != names(b.globals)) {
      printf("%s: stop %zu differs:\n  %s:\n%s  %s\n  %s:\n%s  %s\n", src, i + 1, opt.name, a.frames.c_str(),
             names(a.locals).c_str(), noopt.name, b.frames.c_str(), names(b.locals).c_str());
      diffs++;
      n = i;
      break;
    }
  }
  if (!diffs && opt.stops.size() != noopt.stops.size()) {
    printf("%s: %zu stops with the optimizer, %zu without\n", src, opt.stops.size(), noopt.stops.size());
    diffs++;
  }
  std::vector<Stop> stops(noopt.stops.begin(), noopt.stops.begin() + (long)n);
  bool ended = !diffs && opt.ended && noopt.ended;
  std::vector<std::vector<std::pair<std::string, std::string>>> va, vb;
  std::map<std::string, std::string> ra = secondpass(opt, stops, ended, &va), rb = secondpass(noopt, stops, ended, &vb);
  // Per call (by depth): the locals that have agreed since the call began.
  std::vector<std::pair<std::string, std::map<std::string, bool>>> calls;
  long values = 0;
  for (size_t i = 0; i < stops.size() && i < va.size() && i < vb.size(); i++) {
    const Stop &s = stops[i];
    bool fresh = (int)calls.size() < s.depth;
    calls.resize((size_t)s.depth);
    auto &call = calls.back();
    // At the stop where a call begins its frame is not set up yet: its
    // locals read whatever lies there, which proves nothing.
    bool begins = fresh || call.first != s.function;
    if (begins) call = {s.function, {}};
    for (size_t k = 0; k < va[i].size() && k < vb[i].size(); k++) {
      const auto &a = va[i][k], &b = vb[i][k];
      values++;
      bool local = a.first.compare(0, 2, "l ") == 0;
      if (a == b) {
        if (local && !begins) call.second[a.first] = true;
        continue;
      }
      if (local && !call.second[a.first]) continue;   // not given a value yet in this call
      printf("%s: stop %zu at %s: %s differs:\n  %s: %s\n  %s: %s\n", src, i + 1,
             s.frames.substr(0, s.frames.find('\n')).c_str(), a.first.substr(2).c_str(), opt.name, a.second.c_str(),
             noopt.name, b.second.c_str());
      diffs++;
    }
    if (va[i].size() != vb[i].size()) {
      printf("%s: stop %zu: the builds printed different numbers of values\n", src, i + 1);
      diffs++;
    }
  }
  if (ra["result"] != rb["result"] || ra["result"].empty()) {
    printf("%s: results differ: %s: %s, %s: %s\n", src, opt.name, resulttext(ra["result"]).c_str(), noopt.name,
           resulttext(rb["result"]).c_str());
    diffs++;
  }
  const GoRun ga = gopass(opt, noopt.stops), gb = gopass(noopt, noopt.stops);
  for (const auto &[b, g] : {std::pair<const Build *, const GoRun *>{&opt, &ga}, {&noopt, &gb}})
    if (!g->lost.empty()) {
      printf("%s: %s: a go lost a call: %s\n", src, b->name, g->lost.c_str());
      diffs++;
    }
  if (ga.tops != gb.tops) {
    size_t i = 0;
    while (i < ga.tops.size() && i < gb.tops.size() && ga.tops[i] == gb.tops[i]) i++;
    printf("%s: go stop %zu differs: %s: %s, %s: %s\n", src, i + 1, opt.name,
           i < ga.tops.size() ? ga.tops[i].c_str() : "(ended)", noopt.name,
           i < gb.tops.size() ? gb.tops[i].c_str() : "(ended)");
    diffs++;
  }
  std::string ref = reference(noopt.dir, p, &why);
  std::string result = resulttext(ra["result"]), refnote;
  if (ref.empty()) {
    refnote = " (" + why + ")";
  } else if (ref == ra["result"]) {
    refnote = " as the cross gcc's";
  } else {
    printf("%s: the cross gcc's result is %s, the builds' %s\n", src, resulttext(ref).c_str(), result.c_str());
    refnote = ", the cross gcc's " + resulttext(ref);
    diffs++;
  }
  printf("%s: %zu stops%s, %ld values compared, %zu go stops, result %s%s, %s\n", src, stops.size(),
         ended ? "" : " (then run to the end)", values, gb.tops.size(), result.c_str(), refnote.c_str(),
         diffs ? "DIFFERENT" : "the same");
  totalstops += (long)stops.size();
  totalvalues += values;
  if (!keep) run("/tmp", "rm -rf " + quote(top));
  else printf("  kept in %s\n", top.c_str());
  return diffs ? DIFFERS : AGREED;
}

// The file defines main (and is not only start-up code that declares it).
bool definesmain(const std::string &path) {
  std::string t = readfile(path);
  for (size_t at = t.find("main("); at != std::string::npos; at = t.find("main(", at + 1)) {
    size_t close = t.find(')', at);
    size_t brace = close == std::string::npos ? close : t.find_first_not_of(" \t\r\n", close + 1);
    if (brace != std::string::npos && t[brace] == '{') return true;
  }
  return false;
}

std::string basename(const std::string &path) {
  size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

int usage() {
  fprintf(stderr, "usage: twobuild [-b BINDIR] [-r REFDIR] [-n MAXSTOPS] [-k] [-vle] FILE.c|FOLDER ...\n");
  return 2;
}

}  // namespace

int main(int argc, char **argv) {
  setvbuf(stdout, nullptr, _IOLBF, 0);
  // The files that define main, each a program, and the files that do not,
  // linked into each of them.
  std::vector<std::string> mains, others;
  for (int i = 1; i < argc; i++) {
    std::string a = argv[i];
    if (a == "-b" || a == "-r" || a == "-n") {
      if (i + 1 >= argc) return usage();
      std::string v = argv[++i];
      if (a == "-b") bindir = v;
      else if (a == "-r") refdir = v;
      else maxstops = atoi(v.c_str());
    } else if (a == "-k") {
      keep = true;
    } else if (a == "-vle") {
      vle = true;
    } else if (!a.empty() && a[0] == '-') {
      return usage();
    } else if (DIR *d = opendir(a.c_str())) {
      std::vector<std::string> in;
      while (dirent *e = readdir(d)) {
        std::string n = e->d_name;
        if (n.size() > 2 && n.compare(n.size() - 2, 2, ".c") == 0 && definesmain(a + "/" + n)) in.push_back(a + "/" + n);
      }
      closedir(d);
      std::sort(in.begin(), in.end());
      mains.insert(mains.end(), in.begin(), in.end());
    } else if (access(a.c_str(), R_OK) == 0) {
      if (a.size() < 3 || a.compare(a.size() - 2, 2, ".c") != 0) {
        fprintf(stderr, "twobuild: %s is no C source (FILE.c)\n", a.c_str());
        return 2;
      }
      (definesmain(a) ? mains : others).push_back(a);
    } else {
      fprintf(stderr, "twobuild: can't open %s: %s\n", a.c_str(), strerror(errno));
      return 2;
    }
  }
  if (mains.empty()) {
    fprintf(stderr, others.empty() ? "twobuild: no C program given\n"
                                   : "twobuild: none of the files given defines main: give the one that does too\n");
    return 2;
  }
  // The tools beside twobuild's own folder, and the fixtures of the source
  // tree it was built from, unless told otherwise.
  if (!testkit::checkerfolders("twobuild", &bindir, &refdir, TWOBUILD_FIXTURES,
                               {"jrtab.s", "vjrtab.s", "vle.h", "gcc_start.c"}))
    return 2;
  std::vector<Program> programs;
  for (const std::string &m : mains) {
    Program p;
    p.given.push_back(m);
    p.given.insert(p.given.end(), others.begin(), others.end());
    for (const std::string &g : p.given) {
      char *full = realpath(g.c_str(), nullptr);
      p.full.push_back(full ? full : g);
      free(full);
      std::string name = basename(g);
      if (std::find(p.names.begin(), p.names.end(), name) != p.names.end()) {
        fprintf(stderr, "twobuild: two files named %s in one program: rename one\n", name.c_str());
        return 2;
      }
      p.names.push_back(name);
    }
    programs.push_back(p);
  }
  int differed = 0, failed = 0;
  for (const Program &p : programs) {
    Outcome o = compare(p);
    differed += o == DIFFERS;
    failed += o == FAILED;
  }
  printf("%zu programs, %d with a difference, %d not built; %ld stops, %ld values compared\n", programs.size(),
         differed, failed, totalstops, totalvalues);
  return differed ? 1 : failed ? 3 : 0;
}
