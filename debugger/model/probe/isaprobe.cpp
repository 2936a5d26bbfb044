// isaprobe: looks inside the debugger's simulator and target memory from the
// command line. It links them without the engine; the subcommands that need
// the engine or the program model (engine, load, model) are run by modelprobe,
// which lies beside it, with the same arguments.
//   isaprobe fmt [-n SIZE] FORMAT [ARG...]
// formats the ARGs with the debugger's formatter into a buffer of SIZE bytes
// (default 4096) and prints the result and a line end. An ARG that reads
// whole as a number (automatic base) passes as a 32-bit integer, else one
// that reads whole as a floating-point number as a double, else as a text.
//   isaprobe dis [-v BOUND] ADDR HEX...
// places the instructions (4 hex digits for a halfword, 8 for a word) one
// after another at ADDR and prints each decoded instruction as its address,
// its bytes and its text. BOUND sets the VLE boundary (default 0: all VLE).
//   isaprobe run [-v BOUND] [-n COUNT] [-w WAY] [-f ADDR,LEN,SEED] [-m ADDR,LEN] [-c ADDR,LEN] IMAGE [REG=VALUE...]
// (-f, -m and -c: see runmem.cpp; -w: host, threaded or single, the way the
// simulator runs, as TQ_SIMWAY names it) loads the program file as the debugger does (S-records, Intel hex and
// object files by their first byte, starting at their ".text"; a file that
// does not load so runs as a raw image at address 0, starting at 0), sets
// the registers (r0..r31, lr, ctr, cr, xer, pc), executes until an instruction the tables do not know or until
// COUNT instructions (default 10,000,000) have run, and prints each register
// as name=xxxxxxxx, then time=<cycles> and count=<instructions run>.
//   isaprobe batch
// makes the runs whose arguments the lines of standard input hold (tabs
// between them), each from a fresh load, each followed by "end STATUS"; the
// stop messages go to standard output, in their place.
//   isaprobe engine|load|model ...
// see modelprobe.cpp.
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "model/progfile.h"
#include "model/target.h"
#include "model/util.h"
#include "sim/blockjit.h"
#include "sim/decode.h"
#include "support.h"
#include "winconsole.h"

// A buffer beyond this is surely a mistyped size, not a format to try.
enum { MAXSIZE = 1 << 24 };

// Target memory as the engine's start makes it, with a cycle counter of the
// probe's own in place of the engine's ".time"; and its end.
static uint32_t cycles;

static void starttarget(void) {
  memcacheinit(MEMCACHEDEFAULT);
  memfileopen();
  cycles = 0;
  tgtstate.time = &cycles;
}

static void endtarget(void) {
  memfileclose();   // the memory image file goes with the probe
  memcachefree();
  tgtstate.time = nullptr;
}

static int usage(void) {
  fputs("usage: isaprobe fmt [-n SIZE] FORMAT [ARG...]\n"
        "       isaprobe dis [-v BOUND] ADDR HEX...\n"
        "       isaprobe run [-v BOUND] [-n COUNT] [-w host|threaded|single] IMAGE [REG=VALUE...]\n"
        "       isaprobe engine [PROGRAM]\n",
        stderr);
  return 1;
}

static FmtArg toarg(const char *text) {
  int len = (int)strlen(text);
  FmtArg a = {FmtArg::TEXT, 0, 0, text};
  int32_t v;
  double d;
  if (len > 0 && parselong(text, len, &v, 1) == len) {
    a.kind = FmtArg::INT;
    a.i = v;
  } else if (len > 0 && parsedouble(text, len, &d) == len) {
    a.kind = FmtArg::DBL;
    a.d = d;
  }
  return a;
}

static int cmdfmt(int argc, char **argv) {
  int i = 0;
  int32_t size = 4096;
  if (i < argc && strcmp(argv[i], "-n") == 0) {
    if (i + 1 >= argc) return usage();
    const char *s = argv[i + 1];
    int len = (int)strlen(s);
    if (len == 0 || parselong(s, len, &size, 1) != len || size < 0 || size > MAXSIZE) {
      fprintf(stderr, "isaprobe: bad size %s\n", s);
      return 1;
    }
    i += 2;
  }
  if (i >= argc) return usage();
  const char *format = argv[i++];
  std::vector<FmtArg> args;
  for (; i < argc; i++) args.push_back(toarg(argv[i]));
  std::vector<char> buf((size_t)size + 1);
  int n = fmtbufargs(buf.data(), size, format, args.data(), (int)args.size());
  fwrite(buf.data(), 1, (size_t)n, stdout);
  putchar('\n');
  return 0;
}

// A whole text in any number form; false when it does not read whole.
static bool number(const char *text, uint32_t *out) {
  int len = (int)strlen(text);
  int32_t v;
  if (len == 0 || parselong(text, len, &v, 1) != len) return false;
  *out = (uint32_t)v;
  return true;
}

static int cmddis(int argc, char **argv) {
  int i = 0;
  uint32_t bound = 0, addr;
  if (i < argc && strcmp(argv[i], "-v") == 0) {
    if (i + 1 >= argc) return usage();
    if (!number(argv[i + 1], &bound)) {
      fprintf(stderr, "isaprobe: bad bound %s\n", argv[i + 1]);
      return 1;
    }
    i += 2;
  }
  if (i + 1 >= argc) return usage();
  if (!number(argv[i], &addr)) {
    fprintf(stderr, "isaprobe: bad address %s\n", argv[i]);
    return 1;
  }
  std::vector<uint8_t> bytes;
  for (i++; i < argc; i++) {
    const char *h = argv[i];
    size_t len = strlen(h);
    if ((len != 4 && len != 8) || strspn(h, "0123456789abcdefABCDEF") != len) {
      fprintf(stderr, "isaprobe: bad instruction %s (4 or 8 hex digits)\n", h);
      return 1;
    }
    uint32_t v = (uint32_t)strtoul(h, nullptr, 16);
    for (size_t k = len / 2; k-- > 0;) bytes.push_back((uint8_t)(v >> (8 * k)));
  }
  starttarget();
  putbytes(addr, bytes.data(), (uint32_t)bytes.size());
  tgtstate.vlebound = bound;
  char text[DECTEXTSIZE];
  uint32_t end = addr + (uint32_t)bytes.size();
  for (uint32_t a = addr; a - addr < end - addr;) {
    int n = decode(a, DEC_TEXT, text);
    std::string hex;
    char b[4];
    for (int k = 0; k < n; k++) {
      snprintf(b, sizeof b, "%02x", getbyte(a + (uint32_t)k));
      hex += b;
    }
    printf("%08x %s %s\n", a, hex.c_str(), text);
    a += (uint32_t)n;
  }
  endtarget();
  return 0;
}

bool runmemoption(char opt, const char *value);
void runmemclear(void);
void runmemfill(void);
void runmemdump(void);

// One run; the stop message goes to msgs.
static int runone(int argc, char **argv, FILE *msgs) {
  int i = 0;
  uint32_t bound = 0, count = 10000000;
  bool boundgiven = false;
  runmemclear();
  // A way given to one run of a batch is its alone.
  struct WayBack {
    SimWay way = simwaynow();
    ~WayBack() {
      if (simwaynow() != way) simsetway(way);
    }
  } wayback;
  for (; i + 1 < argc && argv[i][0] == '-' && strchr("vnfmcw", argv[i][1]) && argv[i][1] && !argv[i][2]; i += 2) {
    if (argv[i][1] == 'w') {
      SimWay way;
      if (!simwaynamed(argv[i + 1], &way)) {
        fprintf(stderr, "isaprobe: bad -w %s (host, threaded or single)\n", argv[i + 1]);
        return 1;
      }
      simsetway(way);
      continue;
    }
    if (argv[i][1] == 'f' || argv[i][1] == 'm' || argv[i][1] == 'c') {
      if (!runmemoption(argv[i][1], argv[i + 1])) {
        fprintf(stderr, "isaprobe: bad %s %s\n", argv[i], argv[i + 1]);
        return 1;
      }
      continue;
    }
    boundgiven = boundgiven || argv[i][1] == 'v';
    if (!number(argv[i + 1], argv[i][1] == 'v' ? &bound : &count)) {
      fprintf(stderr, "isaprobe: bad %s %s\n", argv[i][1] == 'v' ? "bound" : "count", argv[i + 1]);
      return 1;
    }
  }
  if (i >= argc) return usage();
  const char *image = argv[i++];
  FILE *f = fopen(image, "rb");
  if (!f) {
    fprintf(stderr, "isaprobe: can't open %s\n", image);
    return 1;
  }
  std::vector<uint8_t> bytes;
  uint8_t chunk[65536];
  for (size_t n; (n = fread(chunk, 1, sizeof chunk, f)) > 0;) bytes.insert(bytes.end(), chunk, chunk + n);
  bool readerr = ferror(f);
  fclose(f);
  if (readerr) {
    fprintf(stderr, "isaprobe: can't read %s\n", image);
    return 1;
  }
  // The registers first: a bad one ends the probe before target memory is made.
  std::vector<std::pair<int, uint32_t>> sets;
  for (; i < argc; i++) {
    const char *eq = strchr(argv[i], '=');
    std::string name(argv[i], eq ? (size_t)(eq - argv[i]) : strlen(argv[i]));
    int reg = regnum(name.c_str());
    uint32_t v;
    if (!eq || !reg || !number(eq + 1, &v)) {
      fprintf(stderr, "isaprobe: bad register setting %s\n", argv[i]);
      return 1;
    }
    sets.emplace_back(reg, v);
  }
  starttarget();
  memset(tgtstate.regs, 0, sizeof tgtstate.regs);   // each run of a batch starts as a fresh probe
  int status = 0;
  // Blocks refused because target memory was full (the load's or the
  // run's, each reported as "memory file overflow") make a failed run: the
  // values printed are not the program's.
  int overflows = memimage.overflows;
  ProgStart start;
  bool formatted = progload(image, &start);
  if (!formatted) {
    memreset();   // nothing of a file that did not load stays
    putbytes(0, bytes.data(), (uint32_t)bytes.size());
  }
  if (!formatted && memimage.count * (uint32_t)MEMBLOCKSIZE < bytes.size()) {
    fprintf(stderr, "isaprobe: %s does not fit in target memory\n", image);
    status = 1;
  } else {
    // -v overrides the program's own "__vle__".
    tgtstate.vlebound = boundgiven || !formatted ? bound : start.vlebound;
    setpc(formatted ? start.pc : 0);
    for (auto &s : sets) setreg(s.first, s.second);
    runmemfill();
    memtrust(1);
    // Nothing to call between instructions: they run in one go, up to the
    // count or an unknown instruction, which leaves the PC on it.
    uint32_t ran = decoderun(count);
    if (ran < count) {
      uint32_t pc = tgtstate.regs[0][REG_PC - 1], value = decstate.value;
      int digits = decode(pc, 0, nullptr) * 2;
      fprintf(msgs, "isaprobe: stopped at 0x%08x: unknown instruction 0x%0*x\n", pc, digits, value);
    }
    memtrust(0);
    for (int r = 1; r <= NREGS; r++) printf("%s=%08x\n", regname(r), getreg(r));
    printf("time=%u\n", tgtstate.time ? *tgtstate.time : 0);
    printf("count=%u\n", ran);
    runmemdump();
    if (memimage.overflows != overflows) status = 1;
  }
  endtarget();
  return status;
}

static int cmdrun(int argc, char **argv) { return runone(argc, argv, stderr); }

// Each line of standard input holds the arguments of one run, separated by
// tabs; after a run's lines (its stop message among them) comes "end
// STATUS". Many runs cost one process.
static int cmdbatch(int argc, char **) {
  if (argc != 0) return usage();
  std::string line;
  int worst = 0;
  for (int c; (c = getchar()) != EOF || !line.empty();) {
    if (c != '\n' && c != EOF) {
      line += (char)c;
      continue;
    }
    std::vector<std::string> words;
    for (size_t a = 0; a <= line.size();) {
      size_t b = line.find('\t', a);
      if (b == std::string::npos) b = line.size();
      if (b > a) words.push_back(line.substr(a, b - a));
      a = b + 1;
    }
    line.clear();
    if (words.empty()) continue;
    std::vector<char *> args;
    for (std::string &w : words) args.push_back(w.data());
    fflush(stdout);
    int st = runone((int)args.size(), args.data(), stdout);
    printf("end %d\n", st);
    fflush(stdout);
    if (st > worst) worst = st;
    if (c == EOF) break;
  }
  return worst;
}

// The engine's and the program model's subcommands: modelprobe, from the
// folder of this program, in place of this process.
static int forward(char **argv) {
  std::vector<char> self(4096);
  ssize_t n = readlink("/proc/self/exe", self.data(), self.size() - 1);
  std::string path = n > 0 ? std::string(self.data(), (size_t)n) : std::string(argv[0]);
  size_t slash = path.rfind('/');
  path = (slash == std::string::npos ? std::string() : path.substr(0, slash + 1)) + "modelprobe";
  fflush(stdout);
  execv(path.c_str(), argv);
  fprintf(stderr, "isaprobe: can't run %s: %s\n", path.c_str(), strerror(errno));
  return 1;
}

static int dispatch(int argc, char **argv) {
  if (argc < 2) return usage();
  if (strcmp(argv[1], "fmt") == 0) return cmdfmt(argc - 2, argv + 2);
  if (strcmp(argv[1], "dis") == 0) return cmddis(argc - 2, argv + 2);
  if (strcmp(argv[1], "run") == 0) return cmdrun(argc - 2, argv + 2);
  if (strcmp(argv[1], "batch") == 0) return cmdbatch(argc - 2, argv + 2);
  if (strcmp(argv[1], "engine") == 0 || strcmp(argv[1], "load") == 0 || strcmp(argv[1], "model") == 0)
    return forward(argv);
  fprintf(stderr, "isaprobe: unknown command %s\n", argv[1]);
  return usage();
}

// Output that could not be written is a failed run. A file size limit
// makes a write fail (EFBIG), reported so, instead of ending the probe with
// its output cut short; modelprobe, run in its place, inherits this.
int main(int argc, char **argv) {
  OpenStdFiles();
  signal(SIGXFSZ, SIG_IGN);
  int r = dispatch(argc, argv);
  return stdoutfailed("isaprobe") ? 1 : r;
}
