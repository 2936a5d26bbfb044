// Options of the command line and the configuration file, and compiler macros.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "driver.h"

// Collects the driver's settings in driveropts and folds the selected compiler macros into the
// tools' option lists. The order is init_options, parse_command_line, read_configuration,
// apply_macros: the command line can name the configuration file, that file defines the macros,
// and the macros then add words to the lists. Those lists hold pointers, so the configuration's
// words and the macro texts must live as long as the options are read. Errors in macros are
// gathered, so one run reports them all before it ends with toolexit(1).
DriverOptions driveropts;
CompilerMacro *compilermacros;

// Zeroes the options, then marks each list empty by putting its number of free slots into its
// first word. The macro list is only forgotten, not freed, so a second round in one process needs
// release_configuration first.
void init_options(void) {
  memset(&driveropts, 0, sizeof driveropts);
  argword *lists[] = {driveropts.parseropts, driveropts.genopts,  driveropts.optopts,
                      driveropts.asmopts,    driveropts.defines,  driveropts.includes,
                      driveropts.selects,    driveropts.macrodefs};
  for (argword *l : lists) l[0] = ARGLIST_CAP;
  compilermacros = nullptr;
}

// Leaves in argc and argv what main takes as the files to compile. The table has no -m: the
// command line can select macros with + but not define them. Setting onlypre for -sm and -sa makes
// run_file end a C source after the parser.
void parse_command_line(int *argc, char ***argv) {
  DriverOptions &o = driveropts;
  parseopts(argc, argv, "PPC C Cross Compiler", "files",
            "a*>  assembler options", o.asmopts,
            "ce*  path for error files", &o.errdir,
            "cl*  path for listing files", &o.lstdir,
            "co*  path for object files", &o.objdir,
            "d*>  define symbol", o.defines,
            "ec   all C files", &o.allc,
            "eg   eclipse error messages", &o.eclipse,
            "es   all assembler files", &o.alls,
            "ex   prefix executables", &o.prefixexe,
            "e    create error file", &o.errfiles,
            "f*   configuration file", &o.cfgfile,
            "g*>  code generator options", o.genopts,
            "i*>  path for include", o.includes,
            "l    create listing", &o.listing,
            "no   do not use optimizer", &o.noopt,
            "o*>  optimizer options", o.optopts,
            "p*>  parser options", o.parseropts,
            "<sa   create only analyser", &o.onlyana,
            "sm   create only dependencies", &o.onlydeps,
            "sp   create only preprocessor file", &o.onlypre,
            "s    create only assembler file", &o.onlyasm,
            "t*   path for temporary files", &o.tmpdir,
            "v    verbose", &o.verbose,
            "x    do not execute", &o.noexec,
            "<wa## parent", &o.parent,
            "<wb## message", &o.message,
            "+*>   select compiler option", o.selects,
            (const char *)nullptr);
  // Dependencies and analyser output are made by the first step alone.
  if (o.onlydeps || o.onlyana) o.onlypre = 1;
}

static CompilerMacro *findmacro(const char *name) {
  for (CompilerMacro *m = compilermacros; m; m = m->next)
    if (strcmp(m->name, name) == 0) return m;
  return nullptr;
}

// Replaces the first %s by a and later ones by b. Inserted text is not scanned again, so a percent
// sign in a user's word prints as it stands.
static void message(const char *fmt, const char *a, const char *b = "") {
  std::string s;
  for (const char *p = fmt; *p; p++) {
    if (p[0] == '%' && p[1] == 's') {
      s += a;
      a = b;
      p++;
    } else {
      s += *p;
    }
  }
  errout(s.c_str(), s.size());
}

static char *copytext(const char *text, size_t len) {
  char *c = (char *)newblock(len + 1, nullptr);
  memcpy(c, text, len);
  c[len] = 0;
  return c;
}

// Builds the macro list from the -m entries, the last given first.
static void define_macros(void) {
  const argword *defs = driveropts.macrodefs;
  bool bad = false;
  for (int i = argcount(defs, ARGLIST_CAP) - 1; i >= 0; i--) {
    const char *entry = argentry(defs, ARGLIST_CAP, i);
    const char *colon = strchr(entry, ':');
    if (!colon) {
      message("bad macro definition: %s\n", entry);
      bad = true;
      continue;
    }
    char *name = copytext(entry, (size_t)(colon - entry));
    // The walk starts at the last entry, so of two with one name the later is kept and the earlier
    // reported. This name is not in the list yet and has to be released here.
    if (findmacro(name)) {
      message("macro %s redefined\n", name);
      freeblock(name, nullptr);
      bad = true;
      continue;
    }
    // One block holds all fields: commas become terminators and the fields point into it.
    // "fast:-a,,-c" gives three fields, -a, an empty one and -c. Even for an empty body fields[0]
    // is the start of the block, which release_configuration relies on to free it.
    char *body = copytext(colon + 1, strlen(colon + 1));
    int n = 1;
    for (const char *p = body; *p; p++)
      if (*p == ',') n++;
    char **fields = (char **)newblock((size_t)n * sizeof(char *), nullptr);
    char *f = body;
    for (int k = 0; k < n; k++) {
      fields[k] = f;
      char *comma = strchr(f, ',');
      if (comma) {
        *comma = 0;
        f = comma + 1;
      }
    }
    CompilerMacro *m = (CompilerMacro *)newblock(sizeof(CompilerMacro), compilermacros);
    m->name = name;
    m->applied = 0;
    m->nfields = n;
    m->fields = fields;
    compilermacros = m;
  }
  if (bad) toolexit(1);
}

// The configuration file's words, which the options point into for the run.
static char **configwords;
static int configcount;

void read_configuration(void) {
  // Without -f the file lies beside the driver: for /opt/bin/tqppc it is /opt/bin/tqppc.tqf.
  // locate_driver must have filled driverstate by then.
  std::string path = driveropts.cfgfile ? driveropts.cfgfile : driverstate.dir + driverstate.base + ".tqf";
  int count = 0;
  if (const char *err = readcmdfile(path.c_str(), &count, &configwords)) {
    std::string s = err;
    s += '\n';
    errout(s.c_str(), s.size());
    toolexit(1);
  }
  configcount = count;
  // The option parser skips its first word, the program's name.
  std::vector<char *> args;
  args.push_back(progname);
  // The parser gets its own array of pointers, so configwords keeps every word for
  // release_configuration, whatever happens to argv.
  args.insert(args.end(), configwords, configwords + count);
  int argc = (int)args.size();
  char **argv = args.data();
  DriverOptions &o = driveropts;
  parseopts(&argc, &argv, nullptr, nullptr,
            "a*>  assembler options", o.asmopts,
            "ce*  path for error files", &o.errdir,
            "cl*  path for listings", &o.lstdir,
            "co*  path for objects", &o.objdir,
            "d*>  define symbol", o.defines,
            "eg   eclipse error messages", &o.eclipse,
            "ex   prefix executables", &o.prefixexe,
            "e    create error file", &o.errfiles,
            "g*>  code generator options", o.genopts,
            "i*>  path for include", o.includes,
            "l    create listing", &o.listing,
            "m*>  macro definition", o.macrodefs,
            "no   do not use optimizer", &o.noopt,
            "o*>  optimizer options", o.optopts,
            "p*>  parser options", o.parseropts,
            "t*   path for temporary files", &o.tmpdir,
            "+*>   select compiler option", o.selects,
            (const char *)nullptr);
  // Any word left over is refused, file names too; only the first is reported.
  if (argc > 0) {
    message("invalid option %s in configuration file\n", argv[0]);
    toolexit(1);
  }
  define_macros();
}

// Call it only when the options are no longer read: lists and paths may still point to the freed
// words, and nothing here resets them.
void release_configuration(void) {
  while (CompilerMacro *m = compilermacros) {
    compilermacros = m->next;
    if (m->nfields) free(m->fields[0]);
    free(m->fields);
    free((void *)m->name);
    free(m);
  }
  for (int i = 0; i < configcount; i++) free(configwords[i]);
  free(configwords);
  configwords = nullptr;
  configcount = 0;
}

// Appends one option word of a macro to its tool's list.
static bool addoption(argword *list, const char *word, const char *tool) {
  if (list[0] <= 0) {
    message("too many %s options\n", tool);
    return false;
  }
  // The first word counts the free slots, and slots fill from the top down: with 3 free, the count
  // becomes 2 and the word goes into slot 3.
  list[0]--;
  list[list[0] + 1] = (argword)word;
  return true;
}

static bool excludes(const CompilerMacro *m, const char *name) {
  for (int f = 4; f < m->nfields; f++)
    if (strcmp(m->fields[f], name) == 0) return true;
  return false;
}

void apply_macros(void) {
  const argword *sel = driveropts.selects;
  argword *lists[4] = {driveropts.parseropts, driveropts.genopts, driveropts.optopts, driveropts.asmopts};
  static const char *const tools[4] = {"parser", "generator", "optimizer", "assembler"};
  bool bad = false;
  for (int i = argcount(sel, ARGLIST_CAP) - 1; i >= 0; i--) {
    const char *name = argentry(sel, ARGLIST_CAP, i);
    CompilerMacro *m = findmacro(name);
    if (!m) {
      message("unknown macro %s\n", name);
      bad = true;
      continue;
    }
    // A macro selected twice adds its options once. Of two exclusive macros the first passes, and
    // the conflict is found when the second is reached.
    if (m->applied) continue;
    m->applied = 1;
    // Exclusion is a pair: either macro's list may name the other.
    for (int f = 4; f < m->nfields; f++) {
      CompilerMacro *other = findmacro(m->fields[f]);
      if (other && other != m && other->applied) {
        message("macros %s and %s are exclusive\n", m->name, other->name);
        bad = true;
      }
    }
    for (CompilerMacro *other = compilermacros; other; other = other->next) {
      // Pairs that m's own list names were reported above; skipping them keeps two macros that
      // name each other from being reported twice.
      if (other == m || !other->applied || excludes(m, other->name)) continue;
      if (excludes(other, m->name)) {
        message("macros %s and %s are exclusive\n", m->name, other->name);
        bad = true;
      }
    }
    for (int f = 0; f < 4 && f < m->nfields; f++) {
      // An empty field only holds a tool's place: "fast:,,-ov" gives -ov to the optimizer alone,
      // and "none:" adds nothing.
      if (!m->fields[f][0]) continue;
      if (!addoption(lists[f], m->fields[f], tools[f])) bad = true;
    }
  }
  if (bad) toolexit(1);
}

// A file name, which no optimizer option is: its flags are letters, its
// d list letters and digits.
static bool filenameword(const char *w) { return strpbrk(w, "./") != nullptr; }

// main calls this before read_configuration, so only the command line's entries are looked at. The
// first word with a dot or slash ends the driver.
void check_optimizer_options(void) {
  const argword *list = driveropts.optopts;
  for (int i = 0, n = argcount(list, ARGLIST_CAP); i < n; i++) {
    const char *w = argentry(list, ARGLIST_CAP, i);
    if (!filenameword(w)) continue;
    std::string s = progname;
    s += ": -o ";
    s += w;
    s += ": -o passes options to the optimizer (-oc, -ov, -ox, -od...); tlppc links objects into a program "
         "(tlppc -o PROGRAM ... FILE.o)\n";
    errout(s.c_str(), s.size());
    toolexit(1);
  }
}
