// The parser's main line: options and what follows from them, the include
// list, the outputs, the dispatch to preprocessing or parsing, and the end.
#include <cctype>
#include <cerrno>
#include <cstring>
#include <sys/stat.h>

#include "debugtab.h"
#include "decl.h"
#include "expr.h"
#include "lexer.h"
#include "parser.h"
#include "regs.h"
#include "writer.h"

ParserOptions popt;
ParserFiles pfiles;

static void emptylist(argword *list) { list[0] = ARGLIST_CAP; }

// A failure before or after the input: the no-position prefix for the
// source, then the text, on the standard error.
static void failure(const char *text, const char *name = "") {
  std::string s;
  unplacedprefix(s, popt.srcname ? popt.srcname : "", 1);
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
  if (popt.errname) {
    pfiles.errpath = popt.errname;
    diagstate.out = openoutput(pfiles.errpath.c_str(), "w", 1);
    if (!diagstate.out) {
      failure("can't create ", (popt.errname + std::string(": ") + strerror(errno)).c_str());
      return false;
    }
  }
  const char *mode = nullptr;
  if (popt.md) pfiles.out = stdout;               // -o names the target only
  else if (popt.e && !popt.outname) pfiles.out = stdout;
  else if (popt.e) mode = "w";
  else if (popt.outname) mode = "wb";
  else {
    failure("missing output file name");
    if (diagstate.out) discard(diagstate.out, pfiles.errpath);
    diagstate.out = nullptr;
    return false;
  }
  if (mode) {
    pfiles.outpath = popt.outname;
    pfiles.outregular = ownedoutput(pfiles.outpath.c_str());
    pfiles.out = openoutput(pfiles.outpath.c_str(), mode, 0);
    if (!pfiles.out) {
      failure("can't create ", (popt.outname + std::string(": ") + strerror(errno)).c_str());
      if (diagstate.out) discard(diagstate.out, pfiles.errpath);
      diagstate.out = nullptr;
      return false;
    }
    pfiles.ownout = true;
  }
  return true;
}

int finishoutputs(void) {
  bool failed = false;
  if (pfiles.out) {
    if (popt.md) fputc('\n', pfiles.out);
    int bad = 0;
    if (pfiles.ownout && diagstate.errors) {
      // A failed parse leaves no file that looks finished, nor an old one.
      abandonoutput(pfiles.out);
      if (pfiles.outregular) dropoutput(pfiles.outpath.c_str());
    } else if (pfiles.ownout) {
      bad = finishoutput(pfiles.out);   // a failed write leaves the old file
    } else {
      errno = 0;
      if (fflush(pfiles.out) != 0 || ferror(pfiles.out) != 0) bad = errno ? errno : EIO;
    }
    intrfile(0, nullptr);
    if (bad) failure("can't write ", ((pfiles.ownout ? popt.outname : "standard output") + std::string(": ") + strerror(bad)).c_str());
    failed |= bad != 0;
    pfiles.out = nullptr;
  }
  if (FILE *f = popt.errname ? diagstate.out : nullptr) {
    diagstate.out = nullptr;
    bool regular = isregular(f);
    int bad = finishoutput(f);   // a failed write leaves the old file
    intrfile(1, nullptr);
    if (bad) {
      failure("can't write ", (popt.errname + std::string(": ") + strerror(bad)).c_str());
      return 1;
    }
    if (diagstate.errors) {
      std::string s = "errors reported in ";
      s += popt.errname;
      s += '\n';
      errout(s.c_str(), s.size());
    } else if (regular) {
      remove(pfiles.errpath.c_str());
    }
  }
  return diagstate.errors || failed ? 1 : 0;
}

int parsermain(int argc, char **argv) {
  catchintr();
  emptylist(popt.d);
  emptylist(popt.h);
  emptylist(popt.i);
  popt.warnlevel = 0;
  toolversion = "V4.10.2";
  tooldate = "02 Nov 2011";
  parseopts(&argc, &argv, "VAZ A Vuvezu", "file",
            "ad   expand defines in assembly", &popt.ad,
            "<an   enable analyser output", &popt.an,
            "<asp  enable analyser with stack info", &popt.asp,
            "a#   register allocation mode", &popt.a,
            "c99  c99 type behaviour", &popt.c99,
            "cc   do not cast const exp", &popt.cc,
            "ck   extra type checkings", &popt.ck,
            "cp   no constant propagation", &popt.cp,
            "<cr   comment removal for -e", &popt.cr,
            "csb  check signed bitfields", &popt.csb,
            "cu   constants compare signedness as C", &popt.cu,
            "d*>  define symbol=value", popt.d,
            "e    run preprocessor only", &popt.e,
            "+e*   error file name", &popt.errname,
            "fr   enable float registers", &popt.fr,
            "f    single precision floats", &popt.f,
            "<ge   gnu style error messages", &popt.ge,
            "h*>  include header", popt.h,
            "i*>  include path", popt.i,
            "ku   keep unused statics", &popt.ku,
            "l    output line information", &popt.l,
            "md   make dependencies", &popt.md,
            "m#   model configuration", &popt.m,
            "nc   no const replacement", &popt.nc,
            "ne   no enum optimization", &popt.ne,
            "np   allow pointer narrowing", &popt.np,
            "ns   do not share locals", &popt.ns,
            "o*   output file name", &popt.outname,
            "p    need prototypes", &popt.p,
            "rb   reverse bitfield order", &popt.rb,
            "sa   strict ansi conformance", &popt.sa,
            "sr   no strength reduction", &popt.sr,
            "s    do not reorder locals", &popt.s,
            "u    plain char is unsigned", &popt.u,
            "w#   enable warnings", &popt.w,
            "xd   debug info for data", &popt.xd,
            "xf   full path in debug info", &popt.xf,
            "xp   no path in debug info", &popt.xp,
            "xu   no debug info if unused", &popt.xu,
            "xx   extended debug info", &popt.xx,
            "x    output debug info", &popt.x,
            nullptr);
  if (argc == 0) return 0;

  // The include variable: "TQ" and the program name from its third character.
  std::string envname = "TQ";
  for (const char *c = progname + (strlen(progname) > 2 ? 2 : strlen(progname)); *c; c++)
    envname += (char)toupper((unsigned char)*c);
  addenvpaths(popt.i, envname.c_str());

  if (popt.asp) popt.an = 1;
  if (popt.an) {
    popt.md = popt.e = popt.xd = 0;
    popt.x = 1;
  } else if (popt.md) {
    popt.e = 1;
  }
  popt.srcname = argv[0];
  // Nothing is written over the source or a header read before it (with -md,
  // -o only names the target).
  for (const char *out : {popt.md ? nullptr : popt.outname, (const char *)popt.errname}) {
    if (!out) continue;
    if (outputisinput(out, argv[0])) return 1;
    for (int k = popt.h[0] + 1; k <= ARGLIST_CAP; k++)
      if (outputisinput(out, (const char *)popt.h[k])) return 1;
  }
  if (!openoutputs()) return 1;

  popt.unsignedchar = popt.u;
  if (popt.sa) popt.ne = popt.nc = 1;
  if (popt.ck) {
    popt.p = 1;
    popt.warnlevel = -1;
  } else if (popt.w) {
    popt.warnlevel = popt.w % 8;
  }
  if (popt.xx || popt.xd) popt.x = 1;
  if (popt.x) popt.l = 1;
  if (popt.xf) popt.xp = 0;
  if (popt.nc) popt.cp = 1;
  if (popt.m) setmodel(popt.m);

  // The source's own directory is searched after the given ones.
  static std::string srcpath;
  srcpath = argv[0];
  size_t sep = srcpath.find_last_of("/\\");
  if (sep != std::string::npos && popt.i[0] > 0) {
    char *dir = popt.srcdir = (char *)newblock(sep + 1, nullptr);
    memcpy(dir, srcpath.data(), sep);
    dir[sep] = 0;
    popt.i[0]--;
    popt.i[popt.i[0] + 1] = (argword)dir;
  }
  // A backslash is a character of a Linux file name: the source and the
  // include folders are taken as named.
  popt.srcname = srcpath.c_str();

  popt.dircap = ARGLIST_CAP;
  popt.dirlist = buildpathlist(popt.i, &popt.dircap);

  // Last given first, as the original command line had them.
  for (int k = popt.d[0] + 1; k <= ARGLIST_CAP; k++) definesymbol((const char *)popt.d[k]);

  // The input is a stack: the headers, pushed last given first, are read
  // in the order given and before the source.
  bool opened = openinput(popt.srcname, 0);
  for (int k = popt.h[0] + 1; opened && k <= ARGLIST_CAP; k++) opened = openinput((const char *)popt.h[k], 1);

  if (opened) {
    registermodifiers();
    if (popt.e) preprocess();
    else parseunit();
  }
  return finishoutputs();
}

void resetparser(void) {
  resetdecl();
  resetexpr();
  resetsymbols();
  resettypes();
  resetpreprocessor();
  resetlexer();
  resetwriter();
  resetdebug();
  resetsource();
  resetlines();
  resetflow();
  diagstate = DiagState{};
  if (pfiles.ownout && pfiles.out) abandonoutput(pfiles.out);
  pfiles = ParserFiles{};
  intrfile(0, nullptr);
  if (popt.dirlist) freeblock(popt.dirlist, nullptr);
  if (popt.srcdir) freeblock(popt.srcdir, nullptr);
  popt = ParserOptions{};
  emptylist(popt.d);
  emptylist(popt.h);
  emptylist(popt.i);
}
