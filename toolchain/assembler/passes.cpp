// The assembler's run: options, the files named on the command line, and
// the passes over one file until every label keeps its value.
#include <cctype>
#include <cstdlib>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <malloc.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

#include "emit.h"

AsmRun *currentrun;

AsmRun::~AsmRun() {
  RunUse use(*this);
  drop_macros();
  reset_symbols();
  free_sections();
  input_reset_file();
  freeblock(pass.incdirs, 0);   // the folders' list; its names are the options' or incnames'
  pass.incdirs = nullptr;
}

// Clears both switches first, so a null or empty text leaves them off. Words are split at commas
// and must match in full length and case: "lines,count" sets both, while "Lines", "linesx" and the
// empty word in "lines,,count" are passed over.
void read_pass_switches(const char *text) {
  asmrun().switches = PassSwitches{};
  for (const char *p = text; p && *p;) {
    const char *e = strchr(p, ',');
    size_t n = e ? (size_t)(e - p) : strlen(p);
    if (n == 5 && strncmp(p, "lines", 5) == 0) asmrun().switches.linesonly = true;
    if (n == 5 && strncmp(p, "count", 5) == 0) asmrun().switches.count = true;
    p = e ? e + 1 : p + n;
  }
}

const char asmversion[] = "V4.6.22";
const char asmbuilddate[] = "12 Dec 2026";

static const char banner[] = "PPC Macro-Assembler";

// The first call formats the time into the run's own buffer and later calls return that text, so
// every pass over every file of the run shows the same minute. An empty first character means not
// yet made. With "%2d" a single-digit day keeps its column, as in " 5 Jan 2026 09:07". The pointer
// stays good only while the run lives.
const char *datetext() {
  char *text = asmrun().date;
  if (text[0]) return text;
  time_t now = toolclock();
  struct tm tmv;
  localtime_r(&now, &tmv);
  static const char months[][4] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                   "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  snprintf(text, sizeof asmrun().date, "%2d %s %d %02d:%02d", tmv.tm_mday, months[tmv.tm_mon], tmv.tm_year + 1900,
           tmv.tm_hour, tmv.tm_min);
  return text;
}

std::string info_own_line() {
  std::string s = progname;
  s += ' ';
  s += asmversion;
  s += ':';
  if (asmrun().opts.a) s += " -a";
  if (asmrun().opts.b) s += " -b";
  if (asmrun().opts.header) {
    s += " -h ";
    s += asmrun().opts.header;
  }
  for (int i = 0; i < argcount(asmrun().opts.d, ARGLIST_CAP); i++) {
    s += " -d ";
    s += argentry(asmrun().opts.d, ARGLIST_CAP, i);
  }
  if (asmrun().opts.proc) {
    s += " -n ";
    s += asmrun().opts.proc;
  }
  if (asmrun().opts.pl) s += " -pl";
  if (asmrun().opts.xp) s += " -xp";
  // run_main sets x whenever xx is given, so xx has to be tested first, or "-xx" would be written
  // as "-x".
  if (asmrun().opts.xx) s += " -xx";
  else if (asmrun().opts.x) s += " -x";
  return s;
}

// Only the first call in a pass does anything. It drops the errors gathered so far; those raised
// later in the same pass are dropped at the end of run_pass, so no message comes from a pass whose
// values were still moving.
void set_another() {
  if (asmrun().pass.another) return;
  asmrun().pass.another = true;
  asmrun().pass.listsuppress = true;
  drop_pass_errors();   // the next pass reports them
}

// Does nothing unless run_pass has the side file open, which it has only during a listing pass
// with a vfile option whose file could be created.
void side_line(const char *text, size_t len) {
  if (!asmrun().pass.sidefile) return;
  fwrite(text, 1, len, asmrun().pass.sidefile);
  fputc('\n', asmrun().pass.sidefile);
}

// The object name: the source with its extension replaced by ".o".
static std::string replace_ext(const std::string &name, const char *ext) {
  // A dot counts only after the last separator: "a.b/c" has its dot at 1 and base at 4, so it
  // becomes "a.b/c.o", while "dir/x.s" becomes "dir/x.o".
  size_t base = 0;
  for (size_t i = 0; i < name.size(); i++)
    if (isdirsep((unsigned char)name[i])) base = i + 1;
  size_t dot = name.rfind('.');
  if (dot == std::string::npos || dot < base) return name + ext;
  return name.substr(0, dot) + ext;
}

// Only the first three characters from the last dot are compared, without regard to case, so ".TQ"
// and ".tqx" both match. A dot in a folder's name does not count.
static bool ext_is_tq(const char *name) {
  const char *base = lastdirsep(name);
  base = base ? base + 1 : name;
  const char *dot = strrchr(base, '.');
  return dot && strncasecmp(dot, ".tq", 3) == 0;
}

// Puts back what the statements of a pass may change, so that each pass over lines starts alike;
// both run_pass and run_sizing_pass call it. Symbol values are not set here, as they are what one
// pass hands to the next. pass.runs counts starts, whereas pass.pass moves on only at the end of a
// pass that counts.
void pass_start() {
  asmrun().pass.runs++;
  asmrun().pass.another = false;
  asmrun().pass.listsuppress = false;
  asmrun().pass.localscope = 0;
  asmrun().pass.gline = 0;
  asmrun().pass.radix = 10;
  asmrun().pass.pending = 0;
  sections_pass_start();
  places_pass_start();
  debug_pass_start();
  input_reset_pass();
  macros_reset_pass();
  cond_reset();
  // The mode can change within the source, so each pass takes it again from the first letter of
  // the processor name.
  asmrun().pass.vle = asmrun().opts.proc && (asmrun().opts.proc[0] == 'v' || asmrun().opts.proc[0] == 'V');
}

// One pass over all lines, with notes for the sizing passes. Returns true when some value changed
// and another pass is needed. pass.pass goes up by one on both ways out, also when the source
// can't be opened.
bool run_pass() {
  asmrun().pass.fullpasses++;
  plan_start();
  pass_start();
  // Assigned, not appended, so that only the last pass's text remains. The NUL added below is part
  // of the string and ends this entry; assemble_passes appends a second entry after the last pass.
  asmrun().pass.info = "> ";
  asmrun().pass.info += asmrun().pass.objname;
  asmrun().pass.info += ": ";
  asmrun().pass.info += datetext();
  asmrun().pass.info += '\0';

  if (!open_source(asmrun().pass.srcname)) {
    // The first pass fails without a word, because the loop in assemble_passes runs a second one
    // that reports it. With md there is no second pass, so the message has to come at once.
    if (asmrun().pass.pass > 0 || asmrun().opts.md) {
      std::string s = "can't open ";
      s += open_failure(asmrun().pass.srcname);
      s += '\n';
      errwrite(s.data(), s.size());
      asmrun().pass.errors++;
    }
    plan_drop();
    asmrun().pass.pass++;
    return false;
  }
  list_pass_start();
  if (asmrun().pass.listpass && asmrun().opts.vfile) {
    asmrun().pass.sidefile = openoutput(asmrun().opts.vfile, "w", 3);
    // A file that can't be created counts as an error, but the pass goes on: side_line ignores a
    // null file. The 3 is the slot that intrfile clears once the file is finished.
    if (!asmrun().pass.sidefile) {
      std::string msg = "can't create ";
      msg += asmrun().opts.vfile;
      msg += ": ";
      msg += strerror(errno);
      msg += '\n';
      file_error(asmrun().pass.srcname, msg.c_str());
      asmrun().pass.errors++;
    }
  }
  if (asmrun().opts.header && !open_source(asmrun().opts.header)) {
    std::string what = open_failure(asmrun().opts.header);
    if (asmrun().opts.md) report_forced("can't open %s", 0, what.c_str());
    else report_error("can't open %s", 0, what.c_str());
    print_error();
  }
  debug_source_start();
  size_t len;
  while (const char *line = next_line(&len)) process_line(line, len);
  // Must follow the last line: it records the pass's final line count and checks the noted labels
  // against their symbols as this pass left them.
  plan_end();
  macros_end_pass();
  asmrun().pass.lastlines = source_lines();
  debug_source_end();
  debug_pass_end();
  sections_pass_end();
  cond_end_pass();
  list_pass_end();
  if (asmrun().pass.sidefile) {
    if (int err = finishoutput(asmrun().pass.sidefile)) {
      file_error(asmrun().pass.srcname, (std::string("can't write ") + asmrun().opts.vfile + ": " + strerror(err) + "\n").c_str());
      asmrun().pass.errors++;
    }
    intrfile(3, nullptr);
    asmrun().pass.sidefile = nullptr;
  }
  if (asmrun().pass.another) drop_pass_errors();
  flush_pass_errors();
  // The branch places are kept for the next pass to compare with. Branches are settled only when
  // another pass follows, because settling changes label values, which must not happen after the
  // pass the object is written from.
  places_pass_end(true, asmrun().pass.another);
  asmrun().pass.pass++;
  return asmrun().pass.another;
}

// Takes one file from source to object: a first pass, numbering, passes until nothing changes, a
// listing pass if one was put off, then the object. Returns the error count, which assemble_file
// turns into the file's result.
static int assemble_passes(const char *name) {
  asmrun().pass.srcname = name;
  asmrun().pass.objname = asmrun().opts.ofile ? asmrun().opts.ofile : replace_ext(name, ".o");
  if (ext_is_tq(name)) asmrun().pass.xdebug = false;
  // The listing name comes from the object name, not the source: with "-o out/a.o" and no listing
  // name it is "out/a.ls".
  if (asmrun().opts.l) asmrun().pass.lstname = asmrun().opts.lfile ? asmrun().opts.lfile : replace_ext(asmrun().pass.objname, ".ls");
  if (asmrun().opts.md) deps_start(asmrun().pass.objname);

  reset_sections();
  debug_reset_file();
  list_file_start();
  input_reset_file();
  asmrun().pass.pass = 0;
  asmrun().pass.errors = 0;
  asmrun().pass.pending = 0;
  asmrun().pass.fullpasses = asmrun().pass.linepasses = asmrun().pass.memorypasses = 0;
  places_reset();
  // While branches may still change length, a listing made in the loop would be premature, so it
  // is left to one extra pass at the end. With b set, listpass is switched on after the first pass
  // instead.
  asmrun().pass.deferredlist = asmrun().opts.l && !asmrun().opts.b;
  asmrun().pass.listpass = false;

  run_pass();
  if (!asmrun().opts.md) {
    if (int k = sections_overflow()) {
      // Too many sections from `new` requests: group them and start again.
      drop_file_symbols();
      drop_macros();
      reset_sections();
      set_regroup(k);
      places_reset();
      input_reset_file();
      // Back to 0 so that the rerun is treated as a first pass, for instance by plan_start and by
      // the silent open failure in run_pass.
      asmrun().pass.pass = 0;
      asmrun().pass.errors = 0;
      asmrun().pass.pending = 0;
      run_pass();
      sections_overflow();
    }
  }
  if (asmrun().opts.md) {
    // Only a file that could not be opened makes the dependencies wrong;
    // then no line at all is better than an incomplete one.
    if (deps_failed()) return asmrun().pass.errors ? asmrun().pass.errors : 1;
    std::string s = deps_text() + "\n";
    fwrite(s.data(), 1, s.size(), stdout);
    return stdoutfailed(progname) ? 1 : 0;
  }
  number_sections_and_symbols();
  asmrun().pass.listpass = asmrun().opts.l && asmrun().opts.b;
  bool more;
  long bound = MAX_PASSES;
  do {
    // Sizing passes that found a change are counted in pass.pass too, so the bound covers them.
    // The error counted here keeps write_object from being called with unsettled values.
    if (asmrun().pass.pass >= bound) {
      file_error(name, ("values still change after " + std::to_string(bound) + " passes\n").c_str());
      asmrun().pass.errors++;
      break;
    }
    // While values change, a pass from the notes of the last full pass
    // serves; the pass that changes nothing runs in full and counts.
    if (plan_usable()) {
      // A positive result means a value changed and the pass was counted. 0 means nothing changed,
      // or that no sizing was needed: a full pass then confirms it, and plan_hold spares it the
      // notes. -1 means the notes did not serve, so the full pass may make new ones.
      int sized = plan_unsure() ? run_sizing_pass() : 0;
      if (sized > 0) {
        // continue goes to the loop's condition, so more must be set before it.
        more = true;
        continue;
      }
      if (sized == 0) plan_hold();
    }
    more = run_pass();
  } while (more);
  plan_drop();
  if (asmrun().pass.deferredlist && asmrun().pass.pass < bound) {
    asmrun().pass.listpass = true;
    run_pass();
  }
  if (asmrun().pass.errors == 0) {
    // Has to come after the last run_pass, including the listing pass, since each one starts info
    // afresh.
    asmrun().pass.info += info_own_line();
    asmrun().pass.info += '\0';
    if (!write_object()) asmrun().pass.errors++;
  }
  list_finish();
  asmrun().pass.listpass = false;
  if (asmrun().switches.count) {
    std::string s = std::string(name) + ": " + std::to_string(asmrun().pass.pass) + " passes: " +
                    std::to_string(asmrun().pass.fullpasses) + " full, " + std::to_string(asmrun().pass.linepasses) +
                    " over noted lines, " + std::to_string(asmrun().pass.memorypasses) + " in memory\n";
    errout(s.c_str(), s.size());
  }
  return asmrun().pass.errors;
}

// Kept apart from assemble_passes so that the errors are written whichever way that returns, the
// early returns for md included.
int assemble_file(const char *name) {
  int errors = assemble_passes(name);
  write_file_errors();
  return errors;
}

static int run_main(int argc, char **argv);

int asm_main(int argc, char **argv) {
  // Value-initialised: a run starts from zeros, as the files' state did.
  auto run = std::make_unique<AsmRun>();
  // Locals go in reverse order, so use ends before the run is destroyed; that is why the
  // destructor makes the run current again for its own clean-up.
  RunUse use(*run);
  return run_main(argc, argv);
}

static int run_main(int argc, char **argv) {
  catchintr();
  read_pass_switches(getenv("TQ_ASM_PASSES"));
  // Blocks given back (a grown table's old array) serve the symbols made
  // after them instead of going back to the system and new pages being
  // mapped: fresh pages are much of a large file's cost.
  mallopt(M_MMAP_THRESHOLD, 64 << 20);
  mallopt(M_TRIM_THRESHOLD, 64 << 20);
  toolversion = asmversion;
  tooldate = asmbuilddate;
  // Slot 0 of each list gets the capacity before parsing, because parseopts is handed only the
  // bare array.
  asmrun().opts.d[0] = ARGLIST_CAP;
  asmrun().opts.i[0] = ARGLIST_CAP;
  AsmOptions &o = asmrun().opts;
  parseopts(&argc, &argv, banner, "files",
            "a   absolute assembler", &o.a,
            "b   do not optimize branches", &o.b,
            "c   output cross reference", &o.c,
            "d*> define symbol=value", o.d,
            "+e*  error file name", &o.efile,
            "ff  use formfeed in listing", &o.ff,
            "ft  force title in listing", &o.ft,
            "f#  fill byte value", &o.fill,
            "<ge  gnu style error messages", &o.ge,
            "h*  include header", &o.header,
            "i*> include path", o.i,
            "l   output a listing", &o.l,
            "+l*  listing file name", &o.lfile,
            "md  make dependencies", &o.md,
            "mi  accept label syntax", &o.mi,
            "m   accept old syntax", &o.m,
            "n*  processor name", &o.proc,
            "o*  output file name", &o.ofile,
            "pe  all equates public", &o.pe,
            "pl  keep local symbols", &o.pl,
            "p   all symbols public", &o.p,
            "si  suppress .info. section", &o.si,
            "t   list cycles", &o.t,
            "u   undefined in listing", &o.u,
            "v   verbose", &o.v,
            "<+v*  verilog file name", &o.vfile,
            "xp  no path in debug info", &o.xp,
            "xx  include full debug info", &o.xx,
            "x   include line debug info", &o.x,
            nullptr);
  // After parseopts argv holds just the source names, so argc above 1 means a second file, which
  // would write to the same output name.
  if (o.ofile && argc > 1) {
    file_error(argv[0], "only one source file with -o option\n");
    return 1;
  }
  if (o.lfile && argc > 1) {
    file_error(argv[0], "only one source file with +l option\n");
    return 1;
  }
  // The order matters: xx turns on x, and x then turns off p. A vfile needs l because the side
  // file is opened only in a listing pass. md comes last, so that it cancels an l set by any line
  // above.
  if (o.xx) o.x = 1;
  if (o.x) o.p = 0;
  if (o.mi) o.m = 1;
  if (o.c || o.lfile || o.u) o.l = 1;
  if (o.vfile) o.l = o.a = 1;
  if (o.md) o.l = 0;
  asmrun().pass.xdebug = o.x != 0;

  // No output may be written over a source: the object and the listing each
  // file makes, and the side and error files.
  for (int i = 0; i < argc; i++) {
    // These names must be formed just as assemble_passes forms them, or the check would look at
    // the wrong files. For example, a source named "x.o" without an output name would be its own
    // object. md writes neither object nor listing, so those entries are null.
    std::string obj = o.ofile ? o.ofile : replace_ext(argv[i], ".o");
    std::string lst = o.lfile ? o.lfile : replace_ext(obj, ".ls");
    const char *outs[] = {o.md ? nullptr : obj.c_str(), o.l && !o.md ? lst.c_str() : nullptr, o.vfile, o.efile};
    for (const char *out : outs)
      if (out && (outputisinput(out, argv[i]) || outputisinput(out, o.header))) return 1;
  }

  if (o.efile) {
    asmrun().pass.errfile = openoutput(o.efile, "w", 2);
    if (!asmrun().pass.errfile) {
      std::string s = "can't create ";
      s += o.efile;
      s += ": ";
      s += strerror(errno);
      s += '\n';
      errout(s.c_str(), s.size());
      return 1;
    }
  }

  addenvpaths(o.i, "TQLIB", asmrun().pass.incnames);
  asmrun().pass.inccap = ARGLIST_CAP;
  asmrun().pass.incdirs = buildpathlist(o.i, &asmrun().pass.inccap, asmrun().pass.incnames);

  enter_keywords();
  enter_registers();
  reset_sections();
  int failed = 0;
  bool badsymbol = false;   // then no file is assembled
  for (int i = 0; i < argcount(o.d, ARGLIST_CAP) && !badsymbol; i++) {
    define_cmdline(argentry(o.d, ARGLIST_CAP, i));
    if (print_error()) {
      // No file is assembled after this, so the flushing and writing that run_pass and
      // assemble_file would do has to happen here.
      flush_pass_errors();
      write_file_errors();
      badsymbol = true;
      failed = 1;
    }
  }

  for (int i = 0; i < argc && !badsymbol; i++) {
    if (o.v && !o.md) {
      std::string s = argv[i];
      s += ":\n";
      errout(s.c_str(), s.size());
    }
    // An error in one file does not stop the others. The command-line symbols were defined once,
    // before this loop, so the clean-up between files has to leave them in place.
    if (assemble_file(argv[i])) failed = 1;
    drop_file_symbols();
    drop_macros();
  }

  input_reset_file();

  if (asmrun().pass.errfile) {
    // Only a regular file is removed: +e /dev/null must survive a clean run.
    struct stat st;
    // Asked while the stream is still open, as fileno needs it; the lines below finish or abandon
    // the file.
    bool regular = fstat(fileno(asmrun().pass.errfile), &st) == 0 && S_ISREG(st.st_mode);
    if (asmrun().errfilefailed) abandonoutput(asmrun().pass.errfile);   // the old one stands
    else asmrun().errfilefailed = finishoutput(asmrun().pass.errfile);
    intrfile(2, nullptr);
    asmrun().pass.errfile = nullptr;
    // errfilefailed holds an errno value, 0 for none. A write failure makes the run fail even when
    // every file assembled; otherwise the file is named when there were errors, and removed after
    // a clean run.
    if (asmrun().errfilefailed) {
      std::string s = progname;
      s += ": can't write ";
      s += o.efile;
      s += ": ";
      s += strerror(asmrun().errfilefailed);
      s += '\n';
      errout(s.c_str(), s.size());
      failed = 1;
    } else if (failed) {
      std::string s = "errors reported in ";
      s += o.efile;
      s += '\n';
      errout(s.c_str(), s.size());
    } else if (regular) {
      unlink(o.efile);
    }
  }
  return failed;
}
