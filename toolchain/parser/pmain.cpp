// The parser's main line: options and what follows from them, the include
// list, the outputs, the dispatch to preprocessing or parsing, and the end.
#include <cctype>
#include <cerrno>
#include <cstring>
#include <memory>
#include <sys/stat.h>

#include "debugtab.h"
#include "decl.h"
#include "expr.h"
#include "lexer.h"
#include "parser.h"
#include "regs.h"
#include "writer.h"
#include "parserun.h"

static void emptylist(argword *list) { list[0] = ARGLIST_CAP; }

ParseRun *currentparse;

ParseRun::ParseRun() : opts{}, files{}, diag{}, source{}, lines{}, lex{}, syms{}, expr{}, fn{}, stmt{}, dir{},
                       asmstate(0), unrollcount(0), nostack{}, flow{}, sprspace(nullptr), functionfinished(nullptr) {
  emptylist(opts.d);
  emptylist(opts.h);
  emptylist(opts.i);
  expr.stamp = 1;
}

ParseRun::~ParseRun() {
  dropsource(source);
  if (lex.mode == LEX_RECORD) freerecording(lex.run);
  while (Literal *l = lex.pool) lex.pool = (Literal *)freeblock(l, l->next);
  // A run that ended early (the fuzz target's exit hook, a test) leaves
  // its outputs open: they go without a trace, as at an interruption.
  if (files.ownout && files.out) abandonoutput(files.out);
  if (!files.errpath.empty() && diag.out) abandonoutput(diag.out);
  intrfile(0, nullptr);
  if (opts.dirlist) freeblock(opts.dirlist, nullptr);
}

// A failure before or after the input: the no-position prefix for the
// source, then the text, on the standard error.
static void failure(const char *text, const char *name = "") {
  std::string s;
  unplacedprefix(s, parserun().opts.srcname ? parserun().opts.srcname : "", 1);
  s += text;
  s += name;
  s += '\n';
  errout(s.c_str(), s.size());
}

// Only regular files are ever removed: an output such as /dev/null must
// survive a failed or interrupted run.
static bool isregular(FILE *f) {
  struct stat st;
  return fstat(fileno(f), &st) == 0 && S_ISREG(st.st_mode);
}

// Closes a file the parser created and removes it; used when it must not
// be left behind.
static void discard(FILE *f, const std::string &path) {
  bool regular = isregular(f);
  abandonoutput(f);
  if (regular) dropoutput(path.c_str());
}

bool openoutputs(void) {
  if (parserun().opts.errname) {
    parserun().files.errpath = parserun().opts.errname;
    parserun().diag.out = openoutput(parserun().files.errpath.c_str(), "w", 1);
    if (!parserun().diag.out) {
      failure("can't create ", (parserun().opts.errname + std::string(": ") + strerror(errno)).c_str());
      return false;
    }
  }
  const char *mode = nullptr;
  if (parserun().opts.md) parserun().files.out = stdout;               // -o names the target only
  else if (parserun().opts.e && !parserun().opts.outname) parserun().files.out = stdout;
  else if (parserun().opts.e) mode = "w";
  else if (parserun().opts.outname) mode = "wb";
  else {
    failure("missing output file name");
    if (parserun().diag.out) discard(parserun().diag.out, parserun().files.errpath);
    parserun().diag.out = nullptr;
    return false;
  }
  if (mode) {
    parserun().files.outpath = parserun().opts.outname;
    parserun().files.outregular = ownedoutput(parserun().files.outpath.c_str());
    parserun().files.out = openoutput(parserun().files.outpath.c_str(), mode, 0);
    if (!parserun().files.out) {
      failure("can't create ", (parserun().opts.outname + std::string(": ") + strerror(errno)).c_str());
      if (parserun().diag.out) discard(parserun().diag.out, parserun().files.errpath);
      parserun().diag.out = nullptr;
      return false;
    }
    parserun().files.ownout = true;
  }
  return true;
}

int finishoutputs(void) {
  bool failed = false;
  if (parserun().files.out) {
    if (parserun().opts.md) fputc('\n', parserun().files.out);
    int bad = 0;
    if (parserun().files.ownout && parserun().diag.errors) {
      // A failed parse leaves no file that looks finished, nor an old one.
      abandonoutput(parserun().files.out);
      if (parserun().files.outregular) dropoutput(parserun().files.outpath.c_str());
    } else if (parserun().files.ownout) {
      bad = finishoutput(parserun().files.out);   // a failed write leaves the old file
    } else {
      errno = 0;
      if (fflush(parserun().files.out) != 0 || ferror(parserun().files.out) != 0) bad = errno ? errno : EIO;
    }
    intrfile(0, nullptr);
    if (bad) failure("can't write ", ((parserun().files.ownout ? parserun().opts.outname : "standard output") + std::string(": ") + strerror(bad)).c_str());
    failed |= bad != 0;
    parserun().files.out = nullptr;
  }
  if (FILE *f = parserun().opts.errname ? parserun().diag.out : nullptr) {
    parserun().diag.out = nullptr;
    bool regular = isregular(f);
    int bad = finishoutput(f);   // a failed write leaves the old file
    intrfile(1, nullptr);
    if (bad) {
      failure("can't write ", (parserun().opts.errname + std::string(": ") + strerror(bad)).c_str());
      return 1;
    }
    if (parserun().diag.errors) {
      std::string s = "errors reported in ";
      s += parserun().opts.errname;
      s += '\n';
      errout(s.c_str(), s.size());
    } else if (regular) {
      remove(parserun().files.errpath.c_str());
    }
  }
  return parserun().diag.errors || failed ? 1 : 0;
}

int parsermain(int argc, char **argv) {
  auto run = std::make_unique<ParseRun>();
  ParseUse use(*run);
  return runparser(argc, argv);
}

int runparser(int argc, char **argv) {
  catchintr();
  toolversion = "V4.10.2";
  tooldate = "02 Nov 2011";
  parseopts(&argc, &argv, "VAZ A Vuvezu", "file",
            "ad   expand defines in assembly", &parserun().opts.ad,
            "<an   enable analyser output", &parserun().opts.an,
            "<asp  enable analyser with stack info", &parserun().opts.asp,
            "a#   register allocation mode", &parserun().opts.a,
            "c99  c99 type behaviour", &parserun().opts.c99,
            "cc   do not cast const exp", &parserun().opts.cc,
            "ck   extra type checkings", &parserun().opts.ck,
            "cp   no constant propagation", &parserun().opts.cp,
            "<cr   comment removal for -e", &parserun().opts.cr,
            "csb  check signed bitfields", &parserun().opts.csb,
            "cu   constants compare signedness as C", &parserun().opts.cu,
            "d*>  define symbol=value", parserun().opts.d,
            "e    run preprocessor only", &parserun().opts.e,
            "+e*   error file name", &parserun().opts.errname,
            "fr   enable float registers", &parserun().opts.fr,
            "f    single precision floats", &parserun().opts.f,
            "<ge   gnu style error messages", &parserun().opts.ge,
            "h*>  include header", parserun().opts.h,
            "i*>  include path", parserun().opts.i,
            "ku   keep unused statics", &parserun().opts.ku,
            "l    output line information", &parserun().opts.l,
            "md   make dependencies", &parserun().opts.md,
            "m#   model configuration", &parserun().opts.m,
            "nc   no const replacement", &parserun().opts.nc,
            "ne   no enum optimization", &parserun().opts.ne,
            "np   allow pointer narrowing", &parserun().opts.np,
            "ns   do not share locals", &parserun().opts.ns,
            "o*   output file name", &parserun().opts.outname,
            "p    need prototypes", &parserun().opts.p,
            "rb   reverse bitfield order", &parserun().opts.rb,
            "sa   strict ansi conformance", &parserun().opts.sa,
            "sr   no strength reduction", &parserun().opts.sr,
            "s    do not reorder locals", &parserun().opts.s,
            "u    plain char is unsigned", &parserun().opts.u,
            "w#   enable warnings", &parserun().opts.w,
            "xd   debug info for data", &parserun().opts.xd,
            "xf   full path in debug info", &parserun().opts.xf,
            "xp   no path in debug info", &parserun().opts.xp,
            "xu   no debug info if unused", &parserun().opts.xu,
            "xx   extended debug info", &parserun().opts.xx,
            "x    output debug info", &parserun().opts.x,
            nullptr);
  if (argc == 0) return 0;

  // The include variable: "TQ" and the program name from its third character.
  std::string envname = "TQ";
  for (const char *c = progname + (strlen(progname) > 2 ? 2 : strlen(progname)); *c; c++)
    envname += (char)toupper((unsigned char)*c);
  addenvpaths(parserun().opts.i, envname.c_str(), parserun().opts.names);

  if (parserun().opts.asp) parserun().opts.an = 1;
  if (parserun().opts.an) {
    parserun().opts.md = parserun().opts.e = parserun().opts.xd = 0;
    parserun().opts.x = 1;
  } else if (parserun().opts.md) {
    parserun().opts.e = 1;
  }
  parserun().opts.srcname = argv[0];
  // Nothing is written over the source or a header read before it (with -md,
  // -o only names the target).
  for (const char *out : {parserun().opts.md ? nullptr : parserun().opts.outname, (const char *)parserun().opts.errname}) {
    if (!out) continue;
    if (outputisinput(out, argv[0])) return 1;
    for (int k = parserun().opts.h[0] + 1; k <= ARGLIST_CAP; k++)
      if (outputisinput(out, (const char *)parserun().opts.h[k])) return 1;
  }
  if (!openoutputs()) return 1;

  parserun().opts.unsignedchar = parserun().opts.u;
  if (parserun().opts.sa) parserun().opts.ne = parserun().opts.nc = 1;
  if (parserun().opts.ck) {
    parserun().opts.p = 1;
    parserun().opts.warnlevel = -1;
  } else if (parserun().opts.w) {
    parserun().opts.warnlevel = parserun().opts.w % 8;
  }
  if (parserun().opts.xx || parserun().opts.xd) parserun().opts.x = 1;
  if (parserun().opts.x) parserun().opts.l = 1;
  if (parserun().opts.xf) parserun().opts.xp = 0;
  if (parserun().opts.nc) parserun().opts.cp = 1;
  if (parserun().opts.m) setmodel(parserun().opts.m);

  // The source's own directory is searched after the given ones.
  std::string &srcpath = parserun().opts.srcpath;
  srcpath = argv[0];
  size_t sep = srcpath.find_last_of("/\\");
  if (sep != std::string::npos && parserun().opts.i[0] > 0) {
    char *dir = (char *)newblock(sep + 1, nullptr);
    parserun().opts.names.blocks.push_back(dir);
    memcpy(dir, srcpath.data(), sep);
    dir[sep] = 0;
    parserun().opts.i[0]--;
    parserun().opts.i[parserun().opts.i[0] + 1] = (argword)dir;
  }
  // A backslash is a character of a Linux file name: the source and the
  // include folders are taken as named.
  parserun().opts.srcname = srcpath.c_str();

  parserun().opts.dircap = ARGLIST_CAP;
  parserun().opts.dirlist = buildpathlist(parserun().opts.i, &parserun().opts.dircap, parserun().opts.names);

  // Last given first, as the original command line had them.
  for (int k = parserun().opts.d[0] + 1; k <= ARGLIST_CAP; k++) definesymbol((const char *)parserun().opts.d[k]);

  // The input is a stack: the headers, pushed last given first, are read
  // in the order given and before the source.
  bool opened = openinput(parserun().opts.srcname, 0);
  for (int k = parserun().opts.h[0] + 1; opened && k <= ARGLIST_CAP; k++) opened = openinput((const char *)parserun().opts.h[k], 1);

  if (opened) {
    registermodifiers();
    if (parserun().opts.e) preprocess();
    else parseunit();
  }
  return finishoutputs();
}
