// The generator's frame: options, the intermediate file's header, the head
// comments and .info lines, the file loop and the end of the output.
#include <cerrno>
#include <cstring>
#include <sys/stat.h>

#include "gen.h"

GenOptions genopts;
int hdrflags;
const char genversion[] = "V4.3.4";
const char gendate[] = "16 Nov 2011";

// Only regular files are ever removed: an error file such as /dev/null
// must survive the run.
static bool isregular(FILE *f) {
  struct stat st;
  return fstat(fileno(f), &st) == 0 && S_ISREG(st.st_mode);
}

static void failure(const char *text, const char *name) {
  std::string s = text;
  s += name;
  s += '\n';
  errout(s.c_str(), s.size());
}

// Reads a counted header text; false at the zero length that ends them.
static bool headertext(std::string &text) {
  int n = getbyte();
  text.clear();
  for (int i = 0; i < n; i++) text += (char)getbyte();
  return n != 0;
}

static void infoline(const std::string &text) {
  emit(" .info ");
  putch('"');
  putbytes(text.data(), text.size());
  putch('"');
  putch('\n');
}

static void readheader(const char *inname) {
  if (getch() != IRH_KIND) {
    error("bad intermediate file ", inname);
  } else {
    if (getbyte() & IRH_BADTARGET) {
      error("bad flags for PPC target ", inname);
    } else {
      hdrflags = getbyte();
      if (hdrflags & IRF_DEBUG) genopts.dl = 0;   // full debug information wins
      // Values in float registers have no code templates: the code would
      // be wrong, so such files are refused.
      if (hdrflags & IRF_FLOATREGS) error("floating-point registers not supported: ", inname);
    }
  }
  if (diagstate.errors) stoprun();
  if (genopts.cm & 1) genopts.nt = 1;
  if (genopts.im < 0) genopts.im = genopts.iv ? 1 : 0;
  initregs();
  if (getbyte() != IRH_VERSION) error("incompatible parser version ", inname);
  getbyte();

  // The parser's name, version and date, then its options; a zero length
  // ends the texts wherever it comes.
  std::string name, version, date, text;
  bool more = headertext(name) && headertext(version) && headertext(date);
  emit("/ C Compiler for PowerPC (FERROW Software);");
  emit("/ Parser %p - %p;", version, date);
  emit("/ Generator %p - %p;", genversion, gendate);
  infoline(name + " " + version + ":");
  while (more && headertext(text)) infoline(" -" + text);
  emit(" .info;");
  infoline(std::string(progname) + " " + genversion + ":");
  if (genopts.a) infoline(" -a");
  if (genopts.bss) infoline(" -bss");
  if (genopts.cm) infoline(std::string(" -cm") + numtext(genopts.cm, -10));
  if (genopts.na) infoline(" -na");
  if (genopts.nt) infoline(" -nt");
  if (genopts.sf) infoline(" -sf");
  emit(" .info;");
  selsect(SC_TEXT);
}

// After a function's records: reachability, the prologue, the layout and
// the body.
static void finishfunction(void) {
  blocks.inrecords = false;
  for (LabelNode *n = blocks.labels; n; n = n->link) {
    if ((n->flags & LN_ENTRY) && !(n->flags & LN_VISITED)) {
      n->flags |= LN_VISITED | LN_PLACED;
      reach(n, fn.labelcount);
    }
  }
  // A loop whose bdnz is kept keeps the block with the loop's label too,
  // unreachable as it may be.
  for (bool more = true; more;) {
    more = false;
    for (const BlockState::LoopBlocks &l : blocks.loops) {
      if (!(l.tail->flags & LN_VISITED) || (l.head->flags & LN_VISITED)) continue;
      l.head->flags |= LN_VISITED | LN_PLACED;
      reach(l.head, fn.labelcount);
      more = true;
    }
  }
  sourceline((int32_t)datastate.funclines[0], (int32_t)datastate.funclines[1]);
  prologue();
  layout(blocks.labels);
  putbody(blocks.labels);
  if (debugon() && !lineonly()) emit("%F%p:%l-%l;", datastate.vfile, blocks.pos.line, blocks.pos.line);
  if (!genopts.no) emit("FL:;");
}

static void readpos(void) {
  PosRec &p = blocks.pos;
  p.line = (int32_t)getlong(nullptr);
  p.col = (int32_t)getword();
  p.endline = (int32_t)getlong(nullptr);
  p.endcol = (int32_t)getword();
  if (debugon()) dlinepos();
}

// A tree for the probe's view: read, rewritten, narrowed and shown.
static void looktree(void) {
  ExprNode *t = gettree(0);
  narrowloads(t, 0);
  treehook(t);
}

// IR_FUNC: the name and declaration, then the function's records up to the
// code that ends it (IR_FUNC, IR_ENDFUNC or the end of the input).
static int function(void) {
  std::string name;
  getname(&name);
  int kind = namekind();
  fn = FuncState{};
  fn.name = name;
  fn.plain = barename;
  fn.flags = spaceflags(getword());
  fn.hidden = getlong(nullptr) != 0 || kind == 'w';
  if (genopts.iv && (fn.flags & SF_INTERRUPT)) fn.flags |= SF_VLE;
  // Messages name the function as its source spells it.
  diagstate.func = fn.plain;
  if (genopts.v) errout((fn.plain + ":\n").c_str());
  funcregs();
  regcache(nullptr, nullptr, 0);
  freenodes();
  freeblocks();
  framestate.pool.clear();
  framestate.poollabel = 0;
  framestate.retcount = 0;
  framestate.restype = 0;
  fn.bufpos = fn.bufmark = codebuf.commit = 1;
  blocks.deadswitch = 0;
  blocks.inrecords = true;
  blocks.fnseen = true;
  blocks.entry = labelnode(newlabel());
  blocks.entry->flags = LN_ENTRY;
  openblock(blocks.entry);
  for (;;) {
    int code = datarecs(1);
    switch (code) {
      case -1:
      case IR_FUNC:
      case IR_ENDFUNC:
        finishfunction();
        return code;
      case IR_FRAME: {
        int32_t v = (int32_t)getlong(nullptr);
        fn.framecur = v;
        if (v < fn.framelow) fn.framelow = v;
        break;
      }
      case IR_LABEL:
      case IR_LABEL2: labelrec(code); break;
      case IR_JUMP: jumprec(code); break;
      case IR_RETURN: returnrec(); break;
      case IR_ENDSWITCH:
        if (blocks.deadswitch > 0) blocks.deadswitch--;
        break;
      case IR_POS: readpos(); break;
      case IR_REGS: readregs(); break;
      case IR_ARG: readregvar(); break;
      case IR_ARGAREA: readsaved(); break;
      case 208:
      case 209: break;
      case IR_EXPR:
        if (treehook) {
          looktree();
        } else {
          ExprNode *t = gettree(0);
          narrowloads(t, 0);
          exprstmt(t);
        }
        break;
      case IR_LOOP: {
        unsigned label = getword();
        bool begin = getbyte() == 1;
        if (treehook) {
          if (begin) looktree();
        } else if (begin) {
          loopbegin(gettree(0), label);
          fn.loopdepth++;
        } else {
          loopend();
          if (fn.loopdepth > 0) fn.loopdepth--;
        }
        break;
      }
      case IR_SWITCHDISPATCH: switchrec(); break;
      case IR_ASM: {
        std::string text;
        for (int n = getbyte(); n > 0; n--) text += (char)getbyte();
        asmstmt(text);
        break;
      }
      default:
        if (irisswitchval(code)) {
          jumprec(code);
          break;
        }
        if (irisjumpif(code)) {
          if (treehook) {
            getword();
            looktree();
            looktree();
          } else {
            unsigned label = getword();
            ExprNode *left = gettree(0);
            ExprNode *right = gettree(0);
            condjump(code, label, left, right);
          }
          break;
        }
        panic("BAD INPUT");
    }
  }
}

static void fileloop(void) {
  int code = datarecs(0);
  while (code >= 0) {
    if (code != IR_FUNC) panic("NO FUNC");
    code = function();
    if (code == IR_ENDFUNC) code = datarecs(0);
  }
}

static void endoutput(void) {
  for (int cls : {SC_DATA, SC_CONST, SC_BSS}) {
    if (!(sectstate.used & cls)) continue;
    selsect(cls);
    emit(" align 4;");
  }
  if (hdrflags & IRF_DEBUG) spacetable();
  rtref(nullptr);
  putend();
  endlines();
  putch(-1);
  // A text cut short by a full disk must not end the run as a success.
  bool bad = ferror(outstate.fp) != 0;
  if (outstate.fp == stdout) bad |= fflush(stdout) != 0;
  else if (bad) abandonoutput(outstate.fp);
  else bad = finishoutput(outstate.fp) != 0;
  if (outstate.fp == diagstate.result) {
    diagstate.result = nullptr;
    if (bad) diagstate.discard = false;   // a failed write leaves the old file
  }
  outstate.fp = nullptr;
  if (bad) panic("can't write!");
}

int generatormain(int argc, char **argv) {
  catchintr();
  toolversion = genversion;
  tooldate = gendate;
  genopts.im = -1;
  parseopts(&argc, &argv, "PPC Code Generator", "file",
            "a     optimize _asm code", &genopts.a,
            "bss   do not use bss", &genopts.bss,
            "cf    compatible frame", &genopts.cf,
            "cm#   constants mode", &genopts.cm,
            "dl#   output line information", &genopts.dl,
            "+e*    error file name", &genopts.errname,
            "fp#   floating point mode", &genopts.fp,
            "f     full listing display", &genopts.f,
            "<ge    gnu style error messages", &genopts.ge,
            "im#   interrupt mode", &genopts.im,
            "iv    interrupt in vle mode", &genopts.iv,
            "l     output listing", &genopts.l,
            "m     mixed code alignment", &genopts.m,
            "na    do not xdef alias names", &genopts.na,
            "<nc    do not xdef alias names", &genopts.nc,
            "no    do not use optimizer", &genopts.no,
            "<nr    no enhanced reg alloc", &genopts.nr,
            "nt    do not use indirect table", &genopts.nt,
            "o*    output filename", &genopts.outname,
            "sf    split function sections", &genopts.sf,
            "v     verbose", &genopts.v,
            nullptr);
  resetdata();
  initsects();
  if (argc == 0) {
    errout("missing input file\n");
    return 1;
  }
  const char *inname = argv[0];
  FILE *in = opensource(inname, "rb");
  if (!in) {
    failure("can't open input file ", (std::string(inname) + notregular(errno)).c_str());
    return 1;
  }
  if (outputisinput(genopts.outname, inname) || outputisinput(genopts.errname, inname)) {
    fclose(in);
    return 1;
  }
  FILE *out = stdout;
  if (genopts.outname) {
    bool regular = ownedoutput(genopts.outname);
    out = openoutput(genopts.outname, "w", 0);   // Ctrl-C leaves no partial text
    if (!out) {
      failure("can't create output file ", genopts.outname);
      fclose(in);
      return 1;
    }
    diagstate.result = out;
    diagstate.discard = regular;
  }
  if (genopts.errname) {
    diagstate.out = openoutput(genopts.errname, "w", 1);
    if (!diagstate.out) {
      failure("can't create error file ", genopts.errname);
      fclose(in);
      discardresult();
      return 1;
    }
  }
  setinput(in);
  setoutput(out);

  // The driver's temporary input is named as the user's source.
  if (const char *src = shownsource(inname)) inname = src;
  if (shownsource(argv[0])) diagstate.source = std::string(" ") + inname;
  readheader(inname);
  fileloop();
  endoutput();
  fclose(in);
  setinput(nullptr);
  if (diagstate.errors) discardresult();
  diagstate.discard = false;
  intrfile(0, nullptr);

  bool errfailed = false;
  if (genopts.errname) {
    bool regular = isregular(diagstate.out);
    if (int err = finishoutput(diagstate.out)) {
      failure("can't write error file ", (std::string(genopts.errname) + ": " + strerror(err)).c_str());
      errfailed = true;
    }
    intrfile(1, nullptr);
    diagstate.out = nullptr;
    if (diagstate.errors) failure("errors reported in ", genopts.errname);
    else if (regular) remove(genopts.errname);
  }
  return diagstate.errors || errfailed ? 1 : 0;
}

void resetgenerator(void) {
  if (diagstate.out) abandonoutput(diagstate.out);
  diagstate = DiagState{};
  genopts = GenOptions{};
  hdrflags = 0;
  freeblocks();
  blocks = BlockState{};
  framestate = FrameState{};
  resetcodebuf();
  resetwriter();
  resetdata();
  funcregs();   // frees the parameter records
  regstate = RegState{};
  fn = FuncState{};
  labelcounter = 0;
  setinput(nullptr);
}
