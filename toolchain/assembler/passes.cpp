// The assembler's run: options, the files named on the command line, and
// the passes over one file until every label keeps its value.
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <malloc.h>
#include <sys/stat.h>
#include <unistd.h>

#include "emit.h"

AsmOptions asmopts;
PassState asmpass;
PassSwitches passswitches;

void read_pass_switches(const char *text) {
  passswitches = PassSwitches{};
  for (const char *p = text; p && *p;) {
    const char *e = strchr(p, ',');
    size_t n = e ? (size_t)(e - p) : strlen(p);
    if (n == 5 && strncmp(p, "lines", 5) == 0) passswitches.linesonly = true;
    if (n == 5 && strncmp(p, "count", 5) == 0) passswitches.count = true;
    p = e ? e + 1 : p + n;
  }
}

const char asmversion[] = "V4.6.22";
const char asmbuilddate[] = "12 Dec 2026";

static const char banner[] = "PPC Macro-Assembler";

const char *datetext() {
  static char text[32];
  if (text[0]) return text;
  time_t now = toolclock();
  struct tm tmv;
  localtime_r(&now, &tmv);
  static const char months[][4] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                   "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  snprintf(text, sizeof text, "%2d %s %d %02d:%02d", tmv.tm_mday, months[tmv.tm_mon], tmv.tm_year + 1900,
           tmv.tm_hour, tmv.tm_min);
  return text;
}

std::string info_own_line() {
  std::string s = progname;
  s += ' ';
  s += asmversion;
  s += ':';
  if (asmopts.a) s += " -a";
  if (asmopts.b) s += " -b";
  if (asmopts.header) {
    s += " -h ";
    s += asmopts.header;
  }
  for (int i = 0; i < argcount(asmopts.d, ARGLIST_CAP); i++) {
    s += " -d ";
    s += argentry(asmopts.d, ARGLIST_CAP, i);
  }
  if (asmopts.proc) {
    s += " -n ";
    s += asmopts.proc;
  }
  if (asmopts.pl) s += " -pl";
  if (asmopts.xp) s += " -xp";
  if (asmopts.xx) s += " -xx";
  else if (asmopts.x) s += " -x";
  return s;
}

void set_another() {
  if (asmpass.another) return;
  asmpass.another = true;
  asmpass.listsuppress = true;
  drop_pass_errors();   // the next pass reports them
}

void side_line(const char *text, size_t len) {
  if (!asmpass.sidefile) return;
  fwrite(text, 1, len, asmpass.sidefile);
  fputc('\n', asmpass.sidefile);
}

// The object name: the source with its extension replaced by ".o".
static std::string replace_ext(const std::string &name, const char *ext) {
  size_t base = 0;
  for (size_t i = 0; i < name.size(); i++)
    if (isdirsep((unsigned char)name[i])) base = i + 1;
  size_t dot = name.rfind('.');
  if (dot == std::string::npos || dot < base) return name + ext;
  return name.substr(0, dot) + ext;
}

static bool ext_is_tq(const char *name) {
  const char *base = lastdirsep(name);
  base = base ? base + 1 : name;
  const char *dot = strrchr(base, '.');
  return dot && strncasecmp(dot, ".tq", 3) == 0;
}

void pass_start() {
  asmpass.runs++;
  asmpass.another = false;
  asmpass.listsuppress = false;
  asmpass.localscope = 0;
  asmpass.gline = 0;
  asmpass.radix = 10;
  asmpass.pending = 0;
  sections_pass_start();
  places_pass_start();
  debug_pass_start();
  input_reset_pass();
  macros_reset_pass();
  cond_reset();
  asmpass.vle = asmopts.proc && (asmopts.proc[0] == 'v' || asmopts.proc[0] == 'V');
}

bool run_pass() {
  asmpass.fullpasses++;
  plan_start();
  pass_start();
  asmpass.info = "> ";
  asmpass.info += asmpass.objname;
  asmpass.info += ": ";
  asmpass.info += datetext();
  asmpass.info += '\0';

  if (!open_source(asmpass.srcname)) {
    if (asmpass.pass > 0 || asmopts.md) {
      std::string s = "can't open ";
      s += open_failure(asmpass.srcname);
      s += '\n';
      errwrite(s.data(), s.size());
      asmpass.errors++;
    }
    plan_drop();
    asmpass.pass++;
    return false;
  }
  list_pass_start();
  if (asmpass.listpass && asmopts.vfile) {
    asmpass.sidefile = openoutput(asmopts.vfile, "w", 3);
    if (!asmpass.sidefile) {
      std::string msg = "can't create ";
      msg += asmopts.vfile;
      msg += '\n';
      file_error(asmpass.srcname, msg.c_str());
      asmpass.errors++;
    }
  }
  if (asmopts.header && !open_source(asmopts.header)) {
    std::string what = open_failure(asmopts.header);
    if (asmopts.md) report_forced("can't open %s", 0, what.c_str());
    else report_error("can't open %s", 0, what.c_str());
    print_error();
  }
  debug_source_start();
  size_t len;
  while (const char *line = next_line(&len)) process_line(line, len);
  plan_end();
  macros_end_pass();
  asmpass.lastlines = source_lines();
  debug_source_end();
  debug_pass_end();
  sections_pass_end();
  cond_end_pass();
  list_pass_end();
  if (asmpass.sidefile) {
    if (int err = finishoutput(asmpass.sidefile)) {
      file_error(asmpass.srcname, (std::string("can't write ") + asmopts.vfile + ": " + strerror(err) + "\n").c_str());
      asmpass.errors++;
    }
    intrfile(3, nullptr);
    asmpass.sidefile = nullptr;
  }
  if (asmpass.another) drop_pass_errors();
  flush_pass_errors();
  places_pass_end(true);
  asmpass.pass++;
  return asmpass.another;
}

static int assemble_passes(const char *name) {
  asmpass.srcname = name;
  asmpass.objname = asmopts.ofile ? asmopts.ofile : replace_ext(name, ".o");
  if (ext_is_tq(name)) asmpass.xdebug = false;
  if (asmopts.l) asmpass.lstname = asmopts.lfile ? asmopts.lfile : replace_ext(asmpass.objname, ".ls");
  if (asmopts.md) deps_start(asmpass.objname);

  reset_sections();
  debug_reset_file();
  list_file_start();
  input_reset_file();
  asmpass.pass = 0;
  asmpass.errors = 0;
  asmpass.pending = 0;
  asmpass.fullpasses = asmpass.linepasses = asmpass.memorypasses = 0;
  places_reset();
  asmpass.deferredlist = asmopts.l && !asmopts.b;
  asmpass.listpass = false;

  run_pass();
  if (!asmopts.md) {
    if (int k = sections_overflow()) {
      // Too many sections from `new` requests: group them and start again.
      drop_file_symbols();
      drop_macros();
      reset_sections();
      set_regroup(k);
      places_reset();
      input_reset_file();
      asmpass.pass = 0;
      asmpass.errors = 0;
      asmpass.pending = 0;
      run_pass();
      sections_overflow();
    }
  }
  if (asmopts.md) {
    // Only a file that could not be opened makes the dependencies wrong;
    // then no line at all is better than an incomplete one.
    if (deps_failed()) return asmpass.errors ? asmpass.errors : 1;
    std::string s = deps_text() + "\n";
    fwrite(s.data(), 1, s.size(), stdout);
    return stdoutfailed(progname) ? 1 : 0;
  }
  number_sections_and_symbols();
  asmpass.listpass = asmopts.l && asmopts.b;
  bool more;
  long bound = MAX_PASSES;
  do {
    if (asmpass.pass >= bound) {
      file_error(name, ("values still change after " + std::to_string(bound) + " passes\n").c_str());
      asmpass.errors++;
      break;
    }
    // While values change, a pass from the notes of the last full pass
    // serves; the pass that changes nothing runs in full and counts.
    if (plan_usable()) {
      int sized = plan_unsure() ? run_sizing_pass() : 0;
      if (sized > 0) {
        more = true;
        continue;
      }
      if (sized == 0) plan_hold();
    }
    more = run_pass();
  } while (more);
  plan_drop();
  if (asmpass.deferredlist && asmpass.pass < bound) {
    asmpass.listpass = true;
    run_pass();
  }
  if (asmpass.errors == 0) {
    asmpass.info += info_own_line();
    asmpass.info += '\0';
    if (!write_object()) asmpass.errors++;
  }
  list_finish();
  asmpass.listpass = false;
  if (passswitches.count) {
    std::string s = std::string(name) + ": " + std::to_string(asmpass.pass) + " passes: " +
                    std::to_string(asmpass.fullpasses) + " full, " + std::to_string(asmpass.linepasses) +
                    " over noted lines, " + std::to_string(asmpass.memorypasses) + " in memory\n";
    errout(s.c_str(), s.size());
  }
  return asmpass.errors;
}

int assemble_file(const char *name) {
  int errors = assemble_passes(name);
  write_file_errors();
  return errors;
}

int asm_main(int argc, char **argv) {
  catchintr();
  read_pass_switches(getenv("TQ_ASM_PASSES"));
  // Blocks given back (a grown table's old array) serve the symbols made
  // after them instead of going back to the system and new pages being
  // mapped: fresh pages are much of a large file's cost.
  mallopt(M_MMAP_THRESHOLD, 64 << 20);
  mallopt(M_TRIM_THRESHOLD, 64 << 20);
  toolversion = asmversion;
  tooldate = asmbuilddate;
  asmopts.d[0] = ARGLIST_CAP;
  asmopts.i[0] = ARGLIST_CAP;
  AsmOptions &o = asmopts;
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
  if (o.ofile && argc > 1) {
    file_error(argv[0], "only one source file with -o option\n");
    return 1;
  }
  if (o.lfile && argc > 1) {
    file_error(argv[0], "only one source file with +l option\n");
    return 1;
  }
  if (o.xx) o.x = 1;
  if (o.x) o.p = 0;
  if (o.mi) o.m = 1;
  if (o.c || o.lfile || o.u) o.l = 1;
  if (o.vfile) o.l = o.a = 1;
  if (o.md) o.l = 0;
  asmpass.xdebug = o.x != 0;

  if (o.efile) {
    asmpass.errfile = openoutput(o.efile, "w", 2);
    if (!asmpass.errfile) {
      std::string s = "can't create ";
      s += o.efile;
      s += '\n';
      errout(s.c_str(), s.size());
      return 1;
    }
  }

  addenvpaths(o.i, "TQLIB");
  asmpass.inccap = ARGLIST_CAP;
  asmpass.incdirs = buildpathlist(o.i, &asmpass.inccap);

  enter_keywords();
  enter_registers();
  reset_sections();
  int failed = 0;
  bool badsymbol = false;   // then no file is assembled
  for (int i = 0; i < argcount(o.d, ARGLIST_CAP) && !badsymbol; i++) {
    define_cmdline(argentry(o.d, ARGLIST_CAP, i));
    if (print_error()) {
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
    if (assemble_file(argv[i])) failed = 1;
    drop_file_symbols();
    drop_macros();
  }

  input_reset_file();

  if (asmpass.errfile) {
    // Only a regular file is removed: +e /dev/null must survive a clean run.
    struct stat st;
    bool regular = fstat(fileno(asmpass.errfile), &st) == 0 && S_ISREG(st.st_mode);
    if (errfilefailed) abandonoutput(asmpass.errfile);   // the old one stands
    else errfilefailed = finishoutput(asmpass.errfile);
    intrfile(2, nullptr);
    asmpass.errfile = nullptr;
    if (errfilefailed) {
      std::string s = progname;
      s += ": can't write ";
      s += o.efile;
      s += ": ";
      s += strerror(errfilefailed);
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
