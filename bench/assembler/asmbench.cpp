// asmbench [-r TAPPC] [-k FILE] [-f FILE] [-n NAME] [-s SEED] [-x] [-i] [LINES...]:
// writes files of compiler-like code (25,000, 100,000, 200,000, 400,000 and
// 800,000 lines unless told) from a seed (-s, 12345 unless told): functions
// with a frame, loads and stores, arithmetic, rotates, compares, conditional
// branches forward and backward and calls, in the text both tappc and GNU as
// read; VLE functions also start on words and hold pools of constants that
// the code branches over, and call the function after them as well as the
// one before (-s FIRST-LAST measures each seed of the range). Each file's
// object file must be the same whether tappc makes its later passes in
// memory or over the lines (TQ_ASM_PASSES=lines), in a bounded number of
// passes: at most six on a generated file ("TOO MANY" and exit code 1
// past them), whatever its length. Times tappc and, when it
// is installed, powerpc-linux-gnu-as on each (nine runs each, in turns,
// medians of the wall and of the CPU time), checks that both wrote the same
// .text bytes, and prints the lines per second of each and their ratio. With
// -r, an older tappc is timed the same way and its object file compared with
// the new one's byte for byte; -k only writes the source to FILE. Without
// -n each size is measured as Book E code and as VLE code; -n gives tappc a
// processor name and measures that one: with one beginning with "v" the code
// is VLE code, each instruction named in its VLE form except the branches,
// whose short or long form tappc chooses over its passes; GNU as (-mvle)
// reads the same text with each branch named in the form tappc chose. -x has
// tappc write line debug records. -i also counts the host instructions of
// one run of each with valgrind's callgrind: exact whatever the load of the
// machine, where the times are not. -f times tappc (and with -r the older
// one) on a file of its own, compiled code for one, in place of the
// generated one; GNU as does not read that. Each file prints the passes
// tappc made and, beside GNU as, a verdict by the CPU times: "ok" when tappc
// reads at least as many lines per second as GNU as -mvle (VLE) or 1.1 times
// as many as GNU as (Book E), else "TOO SLOW" and exit code 1 (also when the
// encodings differ); a table of the verdicts ends the run. Every run is made
// on the processor the bench starts on. The load average comes first. A
// benchmark, not a test: ctest does not run it.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "../benchkit.h"

namespace {

enum { RUNS = 9 };
// The passes after which tappc gives up, whatever the file's length; and
// the passes a generated file may take: sizes settle in the first four
// passes, or grow in the one pass after them that settles every grown
// branch at once, and the next pass changes nothing.
enum { PASSBOUND = 50, PASSFEW = 6 };

struct Rand {
  uint32_t s = 12345;
  int operator()(int n) {
    s = s * 1103515245u + 12345u;
    return (int)((s >> 16) % (uint32_t)n);
  }
};

// The mnemonics of the generated code: Book E, or what tappc makes of the
// same lines in VLE mode, each instruction written as the VLE form it
// becomes; the branches keep their plain names ("b", "ble", "bne", "bl"),
// whose form tappc chooses by the distance.
struct Forms {
  const char *stwu, *mflr, *stw, *mr, *li, *addi, *rlwinm, *stwslot, *epilogue;
  const char *cmp(int v) const { return vle ? (v < 32 ? "se_cmpi" : "e_cmp16i") : "cmpwi"; }
  const char *lwz(int off) const { return vle ? (off < 64 ? "se_lwz" : "e_lwz") : "lwz"; }
  bool vle;
};

const Forms BOOKE = {"stwu", "mflr", "stw", "mr", "li", "addi", "rlwinm", "stw",
                     "\tlwz\tr31,28(r1)\n\tlwz\tr0,36(r1)\n\tmtlr\tr0\n\taddi\tr1,r1,32\n\tblr\n", false};
const Forms VLE = {"e_stwu", "se_mflr", "se_stw", "se_mr", "e_li", "e_add16i", "e_rlwinm", "se_stw",
                   "\tse_lwz\tr31,28(r1)\n\tse_lwz\tr0,36(r1)\n\tse_mtlr\tr0\n\tse_addi\tr1,32\n\tse_blr\n", true};

uint32_t seed = 12345;   // of the generated code: -s

std::string source(long want, long *lines, const Forms &m) {
  std::string s;
  s.reserve((size_t)want * 22);
  Rand r;
  r.s = seed;
  long n = 0;
  char buf[2048];
  int f = 0;
  for (; n < want; f++) {
    // VLE functions start on words, as compiled ones do: the padding
    // before them moves with the sizes of the branches before.
    if (m.vle) {
      s += "\talign\t4\n";
      n++;
    }
    int len = snprintf(buf, sizeof buf,
                       "_f%d:\n\t%s\tr1,-32(r1)\n\t%s\tr0\n\t%s\tr0,36(r1)\n\t%s\tr31,28(r1)\n"
                       "\t%s\tr31,r3\n\t%s\tr11,0\n",
                       f, m.stwu, m.mflr, m.stw, m.stw, m.mr, m.li);
    s.append(buf, (size_t)len);
    n += 7;
    for (int b = 0; b < 4; b++) {
      int cmp = r(100), off = 4 * r(21), add = 1 + r(9), slot = 8 + 4 * r(5);
      // VLE calls go to the function before or the one after: a call
      // forward measures its distance over sizes still settling.
      int callee = m.vle && r(2) ? f + 1 : f > 0 ? f - 1 : 0;
      len = snprintf(buf, sizeof buf,
                     "\t%s\tr3,%d\n\tble\tL%d_%d_e\n"
                     "L%d_%d:\n\t%s\tr5,%d(r31)\n\t%s\tr11,r11,%d\n\tadd\tr12,r12,r5\n"
                     "\t%s\tr6,r11,2,0,29\n\tlwzx\tr7,r6,r5\n\tmullw\tr7,r7,r10\n\t%s\tr7,%d(r1)\n"
                     "\tcmpw\tcr1,r7,r12\n\tbne\tcr1,L%d_%d\n\tbl\t_f%d\n"
                     "L%d_%d_e:\n\textsb\tr5,r5\n\tsubf\tr3,r4,r3\n",
                     m.cmp(cmp), cmp, f, b, f, b, m.lwz(off), off, m.addi, add, m.rlwinm, m.stwslot, slot, f, b,
                     callee, f, b);
      s.append(buf, (size_t)len);
      n += 16;
      // Now and then a pool of constants that the code jumps over.
      if (m.vle && r(2) == 0) {
        len = snprintf(buf, sizeof buf, "\tb\tP%d_%d\n", f, b);
        s.append(buf, (size_t)len);
        for (int k = 1 + r(12); k > 0; k--) {
          len = snprintf(buf, sizeof buf, r(2) ? "\tdc.l\t%d\n" : "\tdc.w\t%d\n", r(30000));
          s.append(buf, (size_t)len);
          n++;
        }
        len = snprintf(buf, sizeof buf, "P%d_%d:\n", f, b);
        s.append(buf, (size_t)len);
        n += 2;
      }
    }
    s += m.epilogue;
    n += 5;
  }
  if (m.vle) {
    // The function the last one calls.
    s += "_f" + std::to_string(f) + ":\n\tse_blr\n";
    n += 2;
  }
  *lines = n;
  return s;
}

// The VLE source for GNU as: each branch named in the form tappc chose, as
// its .text shows (a 16-bit branch has 0xE in its top four bits), every
// other line as it is. Empty when the text does not match the lines.
std::string gnuvle(const std::string &code, const std::string &text) {
  std::string out = "\t.text\n";
  out.reserve(code.size() + code.size() / 8);
  size_t at = 0;
  for (size_t p = 0; p < code.size();) {
    size_t e = code.find('\n', p);
    if (e == std::string::npos) e = code.size();
    std::string line = code.substr(p, e - p);
    p = e + 1;
    if (line.empty() || line[0] != '\t') {
      out += line + "\n";
      continue;
    }
    size_t w = line.find('\t', 1);
    std::string op = line.substr(1, w == std::string::npos ? std::string::npos : w - 1);
    // Alignment and the pools' constants, in GNU as's words.
    if (op == "align") {
      at = (at + 3) & ~(size_t)3;
      out += "\t.p2align\t2,0\n";
      continue;
    }
    if (op == "dc.l" || op == "dc.w") {
      at += op == "dc.l" ? 4 : 2;
      out += std::string(op == "dc.l" ? "\t.long" : "\t.short") + line.substr(w) + "\n";
      continue;
    }
    bool branch = op == "b" || op == "ble" || op == "bne" || op == "bl";
    size_t length = op.compare(0, 3, "se_") == 0 ? 2 : 4;
    if (branch) {
      if (at >= text.size()) return "";
      length = ((unsigned char)text[at] >> 4) == 0xE ? 2 : 4;
      line = "\t" + std::string(length == 2 ? "se_" : "e_") + line.substr(1);
    }
    at += length;
    out += line + "\n";
  }
  return at == text.size() ? out : "";
}

uint32_t be32(const std::string &b, size_t at) {
  return (uint32_t)(unsigned char)b[at] << 24 | (uint32_t)(unsigned char)b[at + 1] << 16 |
         (uint32_t)(unsigned char)b[at + 2] << 8 | (unsigned char)b[at + 3];
}

// The contents of the object file's .text section, "" when there is none.
std::string textof(const std::string &obj) {
  if (obj.size() < 28) return "";
  unsigned sections = (unsigned char)obj[3];
  for (unsigned i = 0; i < sections; i++) {
    size_t d = 28 + 40 * (size_t)i;
    if (d + 40 > obj.size()) return "";
    size_t len = (unsigned char)obj[d + 1] & 0x0F;
    if (obj.compare(d + 2, len, ".text") != 0 || len != 5) continue;
    uint32_t off = be32(obj, d + 16), size = be32(obj, d + 20);
    if ((size_t)off + size > obj.size()) return "";
    return obj.substr(off, size);
  }
  return "";
}

// One line per assembler: wall and CPU time (the median of the runs) and the
// lines per second by each.
void rate(const char *who, double secs, double cpu, long lines) {
  if (secs < 0) {
    printf("%-8s failed\n", who);
    return;
  }
  printf("%-8s %ld lines in %.1f ms (%.1f ms CPU): %.2f million lines per second (%.2f by CPU time)\n", who, lines,
         secs * 1e3, cpu * 1e3, lines / secs / 1e6, cpu > 0 ? lines / cpu / 1e6 : 0.0);
}

// The passes tappc made of the file, as it prints them when asked; -1 when
// unknown.
int passes(const std::string &command) {
  std::string cmd = "TQ_ASM_PASSES=count " + command.substr(command.find("&&") + 3) + " 2>&1";
  cmd = command.substr(0, command.find("&&") + 3) + cmd;
  FILE *p = popen(cmd.c_str(), "r");
  if (!p) return -1;
  char line[512];
  int n = -1;
  while (fgets(line, sizeof line, p))
    if (const char *at = strstr(line, ": ")) n = atoi(at + 2);
  pclose(p);
  return n;
}

// One file measured: its lines, the passes, tappc beside an older one (-r)
// and beside GNU as; false when a figure misses its goal or a file differs.
struct Options {
  std::string ref, keep, proc, given;
  bool xdebug = false, count = false;
};

// What a measure found beside GNU as, for the table at the end.
struct Result {
  long lines = 0;
  uint32_t seed = 0;
  int passes = -1;
  bool vle = false, measured = false, same = false, lines_agree = false;
  double cpuratio = 0, instrratio = 0;
};
std::vector<Result> results;

bool measure(const Options &o, long want) {
  bool vle = !o.proc.empty() && (o.proc[0] == 'v' || o.proc[0] == 'V');
  Result res;
  res.vle = vle;
  long lines = 0;
  std::string code;
  if (!o.given.empty()) {
    code = benchkit::readfile(o.given);
    if (code.empty()) {
      fprintf(stderr, "asmbench: can't read %s\n", o.given.c_str());
      return false;
    }
    for (char c : code) lines += c == '\n';
  } else {
    code = source(want, &lines, vle ? VLE : BOOKE);
  }
  res.lines = lines;
  if (!o.keep.empty()) return benchkit::writetext(o.keep, code);
  std::string d = benchkit::tempdir("asmbench");
  if (d.empty() || !benchkit::writetext(d + "/code.s", code)) return false;
  // The object files name themselves and the date in .info.: the same name
  // in two folders and a pinned date let two assemblers' files be compared.
  system(("mkdir " + d + "/mine " + d + "/ref").c_str());
  std::string opts = (o.proc.empty() ? "" : " -n " + o.proc) + (o.xdebug ? " -x" : "") + " -o code.o ../code.s";
  std::string mine = "cd " + d + "/mine && SOURCE_DATE_EPOCH=0 " + TAPPC + opts;
  bool good = true;
  res.seed = seed;
  res.passes = passes(mine);
  printf("%ld lines of %s code, seed %u: %d passes\n", lines, vle ? "VLE" : "Book E", seed, res.passes);
  // The passes over the lines, the oracle of the passes in memory, end with
  // the same object file.
  system(("mkdir " + d + "/lines").c_str());
  std::string overlines = "cd " + d + "/lines && SOURCE_DATE_EPOCH=0 TQ_ASM_PASSES=lines " + TAPPC + opts;
  res.lines_agree = system((mine + " 2>/dev/null").c_str()) == 0 && system((overlines + " 2>/dev/null").c_str()) == 0 &&
                    benchkit::readfile(d + "/lines/code.o") == benchkit::readfile(d + "/mine/code.o");
  printf("passes in memory and over the lines: %s\n", res.lines_agree ? "the same object" : "DIFFERENT");
  good &= res.lines_agree && res.passes > 0 && res.passes <= PASSBOUND;
  if (o.given.empty() && res.passes > PASSFEW) {
    printf("passes: %d, more than %d: TOO MANY\n", res.passes, PASSFEW);
    good = false;
  }
  if (!o.ref.empty()) {
    std::string older = "cd " + d + "/ref && SOURCE_DATE_EPOCH=0 " + o.ref + opts;
    benchkit::Paired p;
    if (benchkit::paired(older, mine, RUNS, p)) {
      rate("tappc", p.second, p.secondcpu, lines);
      rate("older", p.first, p.firstcpu, lines);
      printf("tappc's lines per second: %.2f of the older one's (%.2f by CPU time)\n", p.first / p.second,
             p.secondcpu > 0 ? p.firstcpu / p.secondcpu : 0.0);
      bool same = benchkit::readfile(d + "/ref/code.o") == benchkit::readfile(d + "/mine/code.o");
      printf("object files: %s\n", same ? "the same" : "DIFFERENT");
      good &= same;
    } else {
      printf("a run failed\n");
      good = false;
    }
  }
  // GNU as reads the Book E code as it is, the VLE code with each branch in
  // the form tappc chose: tappc runs once first to say which.
  std::string gnusrc = d + "/code.s", why;
  if (!o.given.empty()) {
    why = "the file is not generated";
  } else if (!benchkit::have("powerpc-linux-gnu-as") || !benchkit::have("powerpc-linux-gnu-objcopy")) {
    why = "powerpc-linux-gnu-as or powerpc-linux-gnu-objcopy is not installed";
  } else if (vle) {
    gnusrc = d + "/gnu.s";
    std::string text = system(mine.c_str()) == 0 ? textof(benchkit::readfile(d + "/mine/code.o")) : "";
    std::string g = text.empty() ? "" : gnuvle(code, text);
    if (g.empty()) why = "tappc's .text does not follow the lines";
    else if (!benchkit::writetext(gnusrc, g)) return false;
  }
  if (!why.empty()) {
    double cpu = 0, secs = benchkit::median(mine, RUNS, &cpu);
    rate("tappc", secs, cpu, lines);
    printf("%-8s skipped: %s\n", "GNU as", why.c_str());
  } else {
    // In turns, so that the load of a shared machine falls on both alike.
    std::string gnu = std::string("powerpc-linux-gnu-as ") + (vle ? "-mvle" : "-me500") + " -mregnames -o " + d +
                      "/gnu.o " + gnusrc;
    benchkit::Paired p;
    if (!benchkit::paired(mine, gnu, RUNS, p)) {
      printf("a run failed\n");
      good = false;
    } else {
      rate("tappc", p.first, p.firstcpu, lines);
      rate("GNU as", p.second, p.secondcpu, lines);
      double ratio = p.firstcpu > 0 ? p.secondcpu / p.firstcpu : 0.0, goal = vle ? 1.0 : 1.1;
      printf("tappc's lines per second: %.2f of GNU as's (%.2f by CPU time, at least %.1f): %s\n", p.second / p.first,
             ratio, goal, ratio >= goal ? "ok" : "TOO SLOW");
      good &= ratio >= goal;
      res.measured = true;
      res.cpuratio = ratio;
      if (o.count) {
        uint64_t a = benchkit::hostinstructions(mine), b = benchkit::hostinstructions(gnu);
        if (a && b) {
          res.instrratio = (double)b / (double)a;
          printf("host instructions: tappc %.1f M, GNU as %.1f M: tappc's %.2f of GNU as's speed by them\n", a / 1e6,
                 b / 1e6, res.instrratio);
        } else {
          printf("host instructions: a run under valgrind failed\n");
        }
      }
    }
    std::string text = textof(benchkit::readfile(d + "/mine/code.o"));
    bool same = system(("powerpc-linux-gnu-objcopy -O binary -j .text " + d + "/gnu.o " + d + "/gnu.bin").c_str()) ==
                    0 &&
                !text.empty() && text == benchkit::readfile(d + "/gnu.bin");
    printf("encodings: %s (%zu bytes of .text)\n", same ? "the same" : "DIFFERENT", text.size());
    good &= same;
    res.same = same;
    results.push_back(res);
  }
  system(("rm -rf " + d).c_str());
  return good;
}

}  // namespace

int main(int argc, char **argv) {
  setvbuf(stdout, nullptr, _IOLBF, 0);   // each result as it comes, also into a file
  Options o;
  std::vector<long> sizes;
  std::vector<uint32_t> seeds = {seed};
  for (int i = 1; i < argc; i++) {
    if (!strcmp(argv[i], "-r") && i + 1 < argc) {
      o.ref = argv[++i];
    } else if (!strcmp(argv[i], "-k") && i + 1 < argc) {
      o.keep = argv[++i];
    } else if (!strcmp(argv[i], "-f") && i + 1 < argc) {
      o.given = argv[++i];
    } else if (!strcmp(argv[i], "-s") && i + 1 < argc) {
      // A seed, or a range of them: FIRST-LAST.
      char *end = nullptr;
      seeds.assign(1, (uint32_t)strtoul(argv[++i], &end, 0));
      if (*end == '-')
        for (uint32_t k = seeds[0] + 1, last = (uint32_t)strtoul(end + 1, nullptr, 0); k <= last; k++)
          seeds.push_back(k);
    } else if (!strcmp(argv[i], "-x")) {
      o.xdebug = true;
    } else if (!strcmp(argv[i], "-i")) {
      o.count = true;
    } else if (!strcmp(argv[i], "-n") && i + 1 < argc) {
      o.proc = argv[++i];
    } else {
      long want = atol(argv[i]);
      if (want < 100 || want > 20000000) {
        fprintf(stderr,
                "usage: asmbench [-r TAPPC] [-k FILE] [-f FILE] [-n NAME] [-s SEED] [-x] [-i] [LINES...] (100 to 20000000)\n");
        return 1;
      }
      sizes.push_back(want);
    }
  }
  if (sizes.empty()) sizes = {25000, 100000, 200000, 400000, 800000};
  if (o.count && !benchkit::have("valgrind")) {
    printf("host instructions not counted: valgrind is not installed\n");
    o.count = false;
  }
  if (o.keep.empty()) {
    printf("load average %.2f\n", benchkit::loadavg());
    int cpu = benchkit::staysonecpu();
    if (cpu >= 0) printf("every run on processor %d\n", cpu);
  }
  // Without a processor name, Book E code and VLE code alike.
  std::vector<std::string> procs = {o.proc};
  if (o.proc.empty() && o.given.empty() && o.keep.empty()) procs.push_back("vle");
  bool good = true;
  for (uint32_t k : seeds)
    for (long want : sizes)
      for (const std::string &proc : procs) {
        Options one = o;
        one.proc = proc;
        seed = k;
        good &= measure(one, want);
        printf("\n");
      }
  if (results.size() > 1) {
    printf("%-8s %9s %6s %6s %12s %12s %6s  %s\n", "code", "lines", "seed", "passes", "CPU ratio", "instr ratio",
           "lines", "verdict");
    for (const Result &r : results) {
      double goal = r.vle ? 1.0 : 1.1;
      char instr[16] = "-";
      if (r.instrratio > 0) snprintf(instr, sizeof instr, "%.2f", r.instrratio);
      printf("%-8s %9ld %6u %6d %12.2f %12s %6s  %s\n", r.vle ? "VLE" : "Book E", r.lines, r.seed, r.passes,
             r.cpuratio, instr, r.lines_agree ? "same" : "DIFF",
             !r.same ? "DIFFERENT" : !r.measured ? "failed" : r.cpuratio >= goal ? "ok" : "TOO SLOW");
    }
  }
  return good ? 0 : 1;
}
