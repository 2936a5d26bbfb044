// The generator's frame: options, the intermediate file's header, the head
// comments and .info lines, the file loop and the end of the output.
#include <cerrno>
#include <cstring>
#include <sys/stat.h>

#include "gen.h"

// Turns one intermediate file into assembler text. generatormain makes a fresh run and calls
// generate, which parses the options, opens the files and then calls readheader, fileloop and
// endoutput in that order. fileloop hands each function to function(), which works through its
// records until a code that ends it, calls finishfunction to write the body and passes that code
// back. State shared between these steps lives in the run that genrun() returns, so the options
// must be settled before the header is read and the header before any function.
const char genversion[] = "V4.3.4";
const char gendate[] = "16 Nov 2011";

// Only regular files are ever removed: an error file such as /dev/null
// must survive the run.
static bool isregular(FILE *f) {
  struct stat st;
  // A failed fstat counts as not regular, so in doubt the file is kept.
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

// The text goes out through putch and putbytes because emit would take a % in a parser option as
// the start of a conversion.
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
      genrun().hdrflags = getbyte();
      if (genrun().hdrflags & IRF_DEBUG) genrun().genopts.dl = 0;   // full debug information wins
      // Values in float registers have no code templates: the code would
      // be wrong, so such files are refused.
      if (genrun().hdrflags & IRF_FLOATREGS) error("floating-point registers not supported: ", inname);
    }
  }
  // Ends the run on a bad kind or target byte, before the rest of the header is read and before
  // any text is written.
  if (genrun().diagstate.errors) stoprun();
  // Settled before the .info lines below, so these show the options in effect: -cm1 alone is
  // listed as both -cm1 and -nt.
  if (genrun().genopts.cm & 1) genrun().genopts.nt = 1;
  // A negative value means -im was not given; the mode then follows -iv, 1 with it and 0 without.
  // An explicit -im0 stays 0 even with -iv.
  if (genrun().genopts.im < 0) genrun().genopts.im = genrun().genopts.iv ? 1 : 0;
  initregs();
  if (getbyte() != IRH_VERSION) error("incompatible parser version ", inname);
  getbyte();

  // The parser's name, version and date, then its options; a zero length
  // ends the texts wherever it comes.
  std::string name, version, date, text;
  // The && stops at the first zero length: later strings stay empty, and more keeps the option
  // loop from reading on past the end mark.
  bool more = headertext(name) && headertext(version) && headertext(date);
  emit("/ C Compiler for PowerPC (FERROW Software);");
  emit("/ Parser %p - %p;", version, date);
  emit("/ Generator %p - %p;", genversion, gendate);
  infoline(name + " " + version + ":");
  while (more && headertext(text)) infoline(" -" + text);
  emit(" .info;");
  infoline(std::string(progname) + " " + genversion + ":");
  if (genrun().genopts.a) infoline(" -a");
  if (genrun().genopts.bss) infoline(" -bss");
  if (genrun().genopts.cm) infoline(std::string(" -cm") + numtext(genrun().genopts.cm, -10));
  if (genrun().genopts.na) infoline(" -na");
  if (genrun().genopts.nt) infoline(" -nt");
  if (genrun().genopts.sf) infoline(" -sf");
  emit(" .info;");
  selsect(SC_TEXT);
}

// After a function's records: reachability, the prologue, the layout and
// the body.
static void finishfunction(void) {
  genrun().blocks.inrecords = false;
  for (LabelNode *n = genrun().blocks.labels; n; n = n->link) {
    // Several labels may be entries; one already visited from an earlier entry is not walked
    // again.
    if ((n->flags & LN_ENTRY) && !(n->flags & LN_VISITED)) {
      n->flags |= LN_VISITED | LN_PLACED;
      reach(n, genrun().fn.labelcount);
    }
  }
  // A loop whose bdnz is kept keeps the block with the loop's label too,
  // unreachable as it may be.
  for (bool more = true; more;) {
    // Passes repeat until one changes nothing, since walking from one head can make the tail of a
    // loop earlier in the list visited. With loops A and B, where A's tail is reached only from
    // B's head, the first pass skips A and takes B, and the second takes A. It ends because each
    // further pass needs a newly marked head.
    more = false;
    for (const BlockState::LoopBlocks &l : genrun().blocks.loops) {
      if (!(l.tail->flags & LN_VISITED) || (l.head->flags & LN_VISITED)) continue;
      l.head->flags |= LN_VISITED | LN_PLACED;
      reach(l.head, genrun().fn.labelcount);
      more = true;
    }
  }
  sourceline((int32_t)genrun().datastate.funclines[0], (int32_t)genrun().datastate.funclines[1]);
  prologue();
  layout(genrun().blocks.labels);
  putbody(genrun().blocks.labels);
  if (debugon() && !lineonly()) emit("%F%p:%l-%l;", genrun().datastate.vfile, genrun().blocks.pos.line, genrun().blocks.pos.line);
  if (!genrun().genopts.no) emit("FL:;");
}

static void readpos(void) {
  // The four fields are read even without debug output, as the input must stay in step with the
  // records.
  PosRec &p = genrun().blocks.pos;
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
  genrun().treehook(t);
}

// IR_FUNC: the name and declaration, then the function's records up to the
// code that ends it (IR_FUNC, IR_ENDFUNC or the end of the input).
static int function(void) {
  std::string name;
  getname(&name);
  int kind = namekind();
  // Clears what the previous function left, so the fields of fn set below must come after this
  // line.
  genrun().fn = FuncState{};
  genrun().fn.name = name;
  genrun().fn.plain = genrun().barename;
  genrun().fn.flags = spaceflags(getword());
  // The read has to stay on the left of the ||: with the test of kind first, the long would be
  // left unread for 'w' and every later record would be misread.
  genrun().fn.hidden = getlong(nullptr) != 0 || kind == 'w';
  if (genrun().genopts.iv && (genrun().fn.flags & SF_INTERRUPT)) genrun().fn.flags |= SF_VLE;
  // Messages name the function as its source spells it.
  genrun().diagstate.func = genrun().fn.plain;
  if (genrun().genopts.v) errout((genrun().fn.plain + ":\n").c_str());
  funcregs();
  regcache(nullptr, nullptr, 0);
  freenodes();
  freeblocks();
  genrun().framestate.pool.clear();
  genrun().framestate.poollabel = 0;
  genrun().framestate.retcount = 0;
  genrun().framestate.restype = 0;
  genrun().fn.bufpos = genrun().fn.bufmark = genrun().codebuf.commit = 1;
  genrun().blocks.deadswitch = 0;
  genrun().blocks.inrecords = true;
  genrun().blocks.fnseen = true;
  genrun().blocks.entry = labelnode(newlabel());
  // This flag makes the label a starting point for finishfunction's walk.
  genrun().blocks.entry->flags = LN_ENTRY;
  openblock(genrun().blocks.entry);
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
        genrun().fn.framecur = v;
        // framelow keeps the lowest position seen: starting from 0, records of -16 and then -8
        // leave framecur at -8 and framelow at -16.
        if (v < genrun().fn.framelow) genrun().fn.framelow = v;
        break;
      }
      case IR_LABEL:
      case IR_LABEL2: labelrec(code); break;
      case IR_JUMP: jumprec(code); break;
      case IR_RETURN: returnrec(); break;
      case IR_ENDSWITCH:
        // An end record met while the count is zero is ignored, so the count can't go negative.
        if (genrun().blocks.deadswitch > 0) genrun().blocks.deadswitch--;
        break;
      case IR_POS: readpos(); break;
      case IR_REGS: readregs(); break;
      case IR_ARG: readregvar(); break;
      case IR_ARGAREA: readsaved(); break;
      case 208:
      case 209: break;
      case IR_EXPR:
        if (genrun().treehook) {
          looktree();
        } else {
          ExprNode *t = gettree(0);
          narrowloads(t, 0);
          exprstmt(t);
        }
        break;
      case IR_LOOP: {
        // A tree follows only when the byte is 1, so the end of a loop must not call gettree.
        unsigned label = getword();
        bool begin = getbyte() == 1;
        if (genrun().treehook) {
          if (begin) looktree();
        } else if (begin) {
          loopbegin(gettree(0), label);
          // Raised after loopbegin, which therefore still sees the depth of the enclosing code.
          genrun().fn.loopdepth++;
        } else {
          loopend();
          if (genrun().fn.loopdepth > 0) genrun().fn.loopdepth--;
        }
        break;
      }
      case IR_SWITCHDISPATCH: switchrec(); break;
      case IR_ASM: {
        std::string text;
        // The count byte is read once, as the loop starts; a count of 0 hands asmstmt an empty
        // text.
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
          if (genrun().treehook) {
            // The label is read and dropped so that the two trees after it are found.
            getword();
            looktree();
            looktree();
          } else {
            // Label, left and right are read in separate statements because C++ leaves the order
            // of evaluation of arguments open; reading them inside the condjump call could swap
            // the operands.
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
    // After IR_ENDFUNC, file-level data may follow and is read here. IR_FUNC goes straight round
    // the loop to the next function, and -1 ends it.
    if (code == IR_ENDFUNC) code = datarecs(0);
  }
}

static void endoutput(void) {
  for (int cls : {SC_DATA, SC_CONST, SC_BSS}) {
    // used is a mask of section classes, so a class without its bit gets no closing align line.
    if (!(genrun().sectstate.used & cls)) continue;
    selsect(cls);
    emit(" align 4;");
  }
  if (genrun().hdrflags & IRF_DEBUG) spacetable();
  rtref(nullptr);
  putend();
  endlines();
  putch(-1);
  // A text cut short by a full disk must not end the run as a success.
  bool bad = ferror(genrun().outstate.fp) != 0;
  if (genrun().outstate.fp == stdout) bad |= fflush(stdout) != 0;
  else if (bad) abandonoutput(genrun().outstate.fp);
  else bad = finishoutput(genrun().outstate.fp) != 0;
  // The stream is finished or abandoned by now, so result must not still point to it when panic or
  // discardresult runs.
  if (genrun().outstate.fp == genrun().diagstate.result) {
    genrun().diagstate.result = nullptr;
    if (bad) genrun().diagstate.discard = false;   // a failed write leaves the old file
  }
  genrun().outstate.fp = nullptr;
  if (bad) panic("can't write!");
}

// Returns the exit status: 1 for a file that can't be opened, for reported errors or for a failed
// error file, else 0.
static int generate(int argc, char **argv) {
  catchintr();
  toolversion = genversion;
  tooldate = gendate;
  // Marks the mode as not given; readheader replaces it once -iv is known.
  genrun().genopts.im = -1;
  parseopts(&argc, &argv, "PPC Code Generator", "file",
            "a     optimize _asm code", &genrun().genopts.a,
            "bss   do not use bss", &genrun().genopts.bss,
            "cf    compatible frame", &genrun().genopts.cf,
            "cm#   constants mode", &genrun().genopts.cm,
            "dl#   output line information", &genrun().genopts.dl,
            "+e*    error file name", &genrun().genopts.errname,
            "fp#   floating point mode", &genrun().genopts.fp,
            "f     full listing display", &genrun().genopts.f,
            "<ge    gnu style error messages", &genrun().genopts.ge,
            "im#   interrupt mode", &genrun().genopts.im,
            "iv    interrupt in vle mode", &genrun().genopts.iv,
            "l     output listing", &genrun().genopts.l,
            "m     mixed code alignment", &genrun().genopts.m,
            "na    do not xdef alias names", &genrun().genopts.na,
            "<nc    do not xdef alias names", &genrun().genopts.nc,
            "no    do not use optimizer", &genrun().genopts.no,
            "<nr    no enhanced reg alloc", &genrun().genopts.nr,
            "nt    do not use indirect table", &genrun().genopts.nt,
            "o*    output filename", &genrun().genopts.outname,
            "sf    split function sections", &genrun().genopts.sf,
            "v     verbose", &genrun().genopts.v,
            nullptr);
  resetdata();
  initsects();
  // parseopts has taken the options out, so argv[0] is now the input file and not the program's
  // name.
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
  // Must come before either file is opened with "w", which could empty the input.
  if (outputisinput(genrun().genopts.outname, inname) || outputisinput(genrun().genopts.errname, inname)) {
    fclose(in);
    return 1;
  }
  FILE *out = stdout;
  if (genrun().genopts.outname) {
    bool regular = ownedoutput(genrun().genopts.outname);
    out = openoutput(genrun().genopts.outname, "w", 0);   // Ctrl-C leaves no partial text
    if (!out) {
      failure("can't create output file ", (std::string(genrun().genopts.outname) + ": " + strerror(errno)).c_str());
      fclose(in);
      return 1;
    }
    // Recorded only for a named file; stdout is never a result to discard.
    genrun().diagstate.result = out;
    genrun().diagstate.discard = regular;
  }
  if (genrun().genopts.errname) {
    genrun().diagstate.out = openoutput(genrun().genopts.errname, "w", 1);
    if (!genrun().diagstate.out) {
      failure("can't create error file ", (std::string(genrun().genopts.errname) + ": " + strerror(errno)).c_str());
      fclose(in);
      // The output file is already open at this point, so giving up has to undo it too.
      discardresult();
      return 1;
    }
  }
  setinput(in);
  setoutput(out);

  // The driver's temporary input is named as the user's source.
  if (const char *src = shownsource(inname)) inname = src;
  // Tests argv[0] because inname may just have been replaced by the source's name.
  if (shownsource(argv[0])) genrun().diagstate.source = std::string(" ") + inname;
  readheader(inname);
  fileloop();
  endoutput();
  fclose(in);
  setinput(nullptr);
  // Errors met on the way do not keep endoutput from completing the text, so the result is dropped
  // only here.
  if (genrun().diagstate.errors) discardresult();
  genrun().diagstate.discard = false;
  // The 0 is the number openoutput was given for the output file, as the 1 further down is for the
  // error file.
  intrfile(0, nullptr);

  bool errfailed = false;
  if (genrun().genopts.errname) {
    // Asked while the stream is still open, since fileno needs an open one; the answer decides
    // below whether an error file without errors is removed.
    bool regular = isregular(genrun().diagstate.out);
    if (int err = finishoutput(genrun().diagstate.out)) {
      failure("can't write error file ", (std::string(genrun().genopts.errname) + ": " + strerror(err)).c_str());
      errfailed = true;
    }
    intrfile(1, nullptr);
    genrun().diagstate.out = nullptr;
    if (genrun().diagstate.errors) failure("errors reported in ", genrun().genopts.errname);
    else if (regular) remove(genrun().genopts.errname);
  }
  return genrun().diagstate.errors || errfailed ? 1 : 0;
}

GenRun *currentgen;

GenRun::GenRun() = default;

GenRun::~GenRun() {
  // The calls below work on the current run and take no argument for it. In generatormain the use
  // object is declared after run and so destroyed first, which is why the destructor must make the
  // run current again.
  GenRunUse use(*this);
  // generate clears this once the error file is finished, so a stream found here belongs to a run
  // that ended early.
  if (diagstate.out) abandonoutput(diagstate.out);
  freeblocks();
  resetwriter();
  funcregs();   // frees the parameter records
  setinput(nullptr);
}

// With a treehook, expression, loop and conditional jump records only show their trees to it and
// produce no code. The hook must be set before generate starts reading.
int generatormain(int argc, char **argv, void (*treehook)(const ExprNode *tree)) {
  GenRun run;
  GenRunUse use(run);
  run.treehook = treehook;
  return generate(argc, argv);
}
