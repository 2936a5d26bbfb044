// The step chain of one file: file types, names, command texts, running the
// steps and the temporary files between them.
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "driver.h"
#include "winconsole.h"

DriverState driverstate;

// The longest command text a step can be given.
enum { CMDBUF_MAX = 32730 };

static void errtext(const std::string &s) { errout(s.c_str(), s.size()); }

static void removetemps(void) {
  if (!driverstate.tmp1.empty()) unlink(driverstate.tmp1.c_str());
  if (!driverstate.tmp2.empty()) unlink(driverstate.tmp2.c_str());
  driverstate.tmp1.clear();
  driverstate.tmp2.clear();
}

void finish(int code) {
  removetemps();
  fflush(stdout);
  exit(code);
}

// The directory of the temporary files: -t, TQTEMP, TMP, TMPDIR, else the
// current directory.
static std::string tempdir(void) {
  if (driveropts.tmpdir && *driveropts.tmpdir) return driveropts.tmpdir;
  for (const char *var : {"TQTEMP", "TMP", "TMPDIR"}) {
    const char *v = getenv(var);
    if (v && *v) return v;
  }
  return "";
}

// Makes both temporary files before the first step that needs them: created
// exclusively and private, under one fresh stem, so that nobody can plant a
// file or a link under the name a step will write.
static void maketemps(void) {
  if (!driverstate.tmp1.empty()) return;
  std::string dir = tempdir();
  if (!dir.empty() && !isdirsep((unsigned char)dir.back())) dir += '/';
  for (int tries = 0; tries < 100; tries++) {
    std::string t1 = dir + "tqXXXXXX.tq1";
    int fd = mkstemps(t1.data(), 4);
    if (fd < 0) {
      errtext("can't create temporary file " + dir + "tqXXXXXX.tq1: " + strerror(errno) + "\n");
      finish(1);
    }
    close(fd);
    std::string t2 = t1.substr(0, t1.size() - 1) + "2";
    fd = open(t2.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) {
      int e = errno;
      unlink(t1.c_str());
      if (e == EEXIST) continue;
      errtext("can't create temporary file " + t2 + ": " + strerror(e) + "\n");
      finish(1);
    }
    close(fd);
    driverstate.tmp1 = t1;
    driverstate.tmp2 = t2;
    // Every way out removes them, also the support library's exits.
    static bool registered = false;
    if (!registered) registered = atexit(removetemps) == 0;
    return;
  }
  errtext("can't create temporary file " + dir + "tqXXXXXX.tq2\n");
  finish(1);
}

void splitcommand(const std::string &cmd, std::string &program, std::vector<std::string> &args) {
  size_t i = 0, n = cmd.size();
  args.clear();
  program.clear();
  while (i < n && (cmd[i] == ' ' || cmd[i] == '\t')) i++;
  if (i < n && cmd[i] == '"') {
    size_t close = cmd.find('"', i + 1);
    if (close == std::string::npos) close = n;
    program.assign(cmd, i + 1, close - i - 1);
    i = close < n ? close + 1 : n;
  } else {
    while (i < n && cmd[i] != ' ' && cmd[i] != '\t') program += cmd[i++];
  }
  args.push_back(program);
  for (;;) {
    while (i < n && (cmd[i] == ' ' || cmd[i] == '\t')) i++;
    if (i >= n) break;
    std::string a;
    bool quoted = false;
    while (i < n) {
      char c = cmd[i];
      if (c == '\\') {
        size_t k = 0;
        while (i < n && cmd[i] == '\\') {
          k++;
          i++;
        }
        if (i < n && cmd[i] == '"') {
          a.append(k / 2, '\\');
          if (k % 2) {
            a += '"';
            i++;
          }
        } else {
          a.append(k, '\\');
        }
        continue;
      }
      if (c == '"') {
        quoted = !quoted;
        i++;
        continue;
      }
      if (!quoted && (c == ' ' || c == '\t')) break;
      a += c;
      i++;
    }
    args.push_back(std::move(a));
  }
}

// A name as one quoted word of a command text, as splitcommand reads it
// back: a quote inside is escaped, and backslashes before a quote or the
// closing quote are doubled. Any other byte stands as it is.
static void putquoted(std::string &cmd, const std::string &name) {
  cmd += '"';
  size_t slashes = 0;
  for (char c : name) {
    if (c == '\\') {
      slashes++;
      continue;
    }
    if (c == '"') {
      cmd.append(2 * slashes + 1, '\\');
    } else {
      cmd.append(slashes, '\\');
    }
    slashes = 0;
    cmd += c;
  }
  cmd.append(2 * slashes, '\\');
  cmd += '"';
}

// Writers of one list entry into a command text.
static void putword(std::string &cmd, const char *entry) {
  cmd += ' ';
  if (entry[0] != '-' && entry[0] != '+') cmd += '-';
  cmd += entry;
}

static void putinclude(std::string &cmd, const char *path) {
  cmd += " -i ";
  putquoted(cmd, path);
}

static void putdefine(std::string &cmd, const char *entry) {
  cmd += " -d";
  cmd += entry;
}

// Writes a list; an entry beginning with "&" is held back, and the last such
// entry goes after the others, without its "&".
static void putlist(std::string &cmd, const argword *list, void (*put)(std::string &, const char *)) {
  const char *last = nullptr;
  for (int i = 0, n = argcount(list, ARGLIST_CAP); i < n; i++) {
    const char *e = argentry(list, ARGLIST_CAP, i);
    if (e[0] == '&') last = e + 1;
    else put(cmd, e);
  }
  if (last) {
    cmd += ' ';
    cmd += last;
  }
}

struct FileNames {
  const char *source;
  std::string basepath;   // the source without its extension
  std::string name;       // its file name without the extension
};

static std::string indir(const char *dir, const FileNames &f, const char *ext) {
  std::string s = dir;
  s += '/';
  s += f.name;
  s += ext;
  return s;
}

// Builds the command text of step 'p', 'g', 'o' or 'a'.
static std::string command(char step, const std::string &out, const std::string &in, const FileNames &f) {
  const DriverOptions &o = driveropts;
  std::string cmd = "\"";
  cmd += driverstate.dir;
  cmd += 't';
  cmd += step;
  cmd.append(driverstate.base, driverstate.base.size() < 2 ? driverstate.base.size() : 2, std::string::npos);
  cmd += "\" -o ";
  putquoted(cmd, out);
  switch (step) {
    case 'p':
      putlist(cmd, o.includes, putinclude);
      putlist(cmd, o.defines, putdefine);
      putlist(cmd, o.parseropts, putword);
      if (o.onlydeps) cmd += " -md";
      else if (o.onlyana) cmd += " -an";
      else if (o.onlypre) cmd += " -e";
      if (o.listing) cmd += " -l";
      cmd += " -d\"__VERS__=\\\"V4.3.4\\\"\"";
      break;
    case 'g':
      putlist(cmd, o.genopts, putword);
      if (o.listing) cmd += " -l";
      if (o.noopt) cmd += " -no";
      break;
    case 'o':
      putlist(cmd, o.optopts, putword);
      break;
    case 'a':
      putlist(cmd, o.includes, putinclude);
      putlist(cmd, o.asmopts, putword);
      if (o.onlydeps) cmd += " -md";
      if (o.listing && o.lstdir) {
        cmd += " +l ";
        putquoted(cmd, indir(o.lstdir, f, ".ls"));
      }
      else if (o.listing) cmd += " -l";
      break;
  }
  if (step != 'o') {
    if (o.eclipse) cmd += " -ge";
    if (o.errfiles) {
      cmd += " +e ";
      putquoted(cmd, o.errdir ? indir(o.errdir, f, ".err") : f.basepath + ".err");
    }
  }
  // A name that begins like an option follows the end of the options.
  if (in[0] == '-' || in[0] == '+') cmd += " --";
  cmd += ' ';
  putquoted(cmd, in);
  return cmd;
}

static std::string stepname(const std::string &cmd) {
  size_t start = 1 + driverstate.dir.size();
  size_t end = cmd.find('"', start);
  return cmd.substr(start, end - start);
}

// Runs one step; returns 0 when it succeeded, nonzero when the file failed.
// A step that returns 2, cannot start or is interrupted ends the driver.
static int runstep(char step, const std::string &out, const std::string &in, const FileNames &f) {
  const DriverOptions &o = driveropts;
  std::string cmd = command(step, out, in, f);
  if (cmd.size() > CMDBUF_MAX) {
    errout("command line too long\n");
    finish(1);
  }
  const char *shown = cmd.c_str() + 1 + driverstate.dir.size();
  if (o.verbose && !o.onlydeps) {
    std::string s = "\t\"";
    s += shown;
    s += '\n';
    if (o.noexec) errtext(s);
    else fputs(s.c_str(), stdout);
  }
  if (o.noexec) {
    printf("\"%s\n", shown);
    return 0;
  }
  std::string program;
  std::vector<std::string> args;
  splitcommand(cmd, program, args);
  std::vector<char *> argv;
  for (std::string &a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  fflush(stdout);
  int signo = 0;
  int rc = SpawnWait(program.c_str(), argv.data(), &signo);
  if (Interrupted()) finish(2);
  if (rc == SPAWN_FAILED) {
    errout("WIN execution failed\n");
    finish(2);
  }
  if (rc == SPAWN_SIGNALLED) {
    if (signo == SIGINT) finish(2);
    std::string s = stepname(cmd) + " ended by signal " + std::to_string(signo);
    if (const char *d = strsignal(signo)) s += std::string(" (") + d + ")";
    errtext(s + "\n");
    return 1;
  }
  if (rc == 2) finish(2);
  return rc != 0;
}

// An output written over its own source would destroy it.
static bool overwrites(const std::string &out, const FileNames &f) {
  bool same = out == f.source || samefile(out.c_str(), f.source);
  if (same) errtext("output file " + out + " is the source file\n");
  return same;
}

enum FileType { UNKNOWN, CSOURCE, PREPROCESSED, ASSEMBLER };

int run_file(const char *source) {
  const DriverOptions &o = driveropts;
  FileNames f;
  f.source = source;
  const char *sep = lastdirsep(source);
  const char *file = sep ? sep + 1 : source;
  // The extension is taken from the file name, never from a directory.
  const char *dot = strrchr(file, '.');
  FileType type = UNKNOWN;
  if (dot && dot != file) {
    if (o.allc) type = CSOURCE;
    else if (o.alls) type = ASSEMBLER;
    else if (dot[1] == 'c' || dot[1] == 'C') type = CSOURCE;
    else if (dot[1] == 'p' || dot[1] == 'P') type = PREPROCESSED;
    else if (dot[1] == 's' || dot[1] == 'S') type = ASSEMBLER;
  }
  if (type == UNKNOWN) {
    errtext(std::string("unknown file type ") + source + "\n");
    return 1;
  }
  f.basepath.assign(source, (size_t)(dot - source));
  f.name.assign(file, (size_t)(dot - file));
  std::string object = o.objdir ? indir(o.objdir, f, ".o") : f.basepath + ".o";

  if (type == ASSEMBLER) {
    if (o.onlypre && !o.onlydeps) return 0;
    if (!o.onlydeps && overwrites(object, f)) return 1;
    return runstep('a', object, source, f);
  }
  if (o.onlypre) {
    if (type == PREPROCESSED) return 0;
    if (o.onlydeps) return runstep('p', object, source, f);
    const char *ext = o.onlyana ? ".sbr" : ".p";
    std::string out = o.objdir ? indir(o.objdir, f, ext) : f.basepath + ext;
    if (overwrites(out, f)) return 1;
    return runstep('p', out, source, f);
  }
  std::string asmtext = f.basepath + ".s";
  if (overwrites(o.onlyasm ? asmtext : object, f)) return 1;
  maketemps();
  // The steps after the parser read temporary files: their messages name
  // the source through this instead.
  setenv("TQSOURCE", source, 1);
  struct Unset {
    ~Unset() { unsetenv("TQSOURCE"); }
  } unset;
  const std::string &t1 = driverstate.tmp1, &t2 = driverstate.tmp2;
  if (runstep('p', t1, source, f)) return 1;
  if (runstep('g', o.onlyasm && o.noopt ? asmtext : t2, t1, f)) return 1;
  if (!o.noopt && runstep('o', o.onlyasm ? asmtext : t1, t2, f)) return 1;
  if (o.onlyasm) return 0;
  return runstep('a', object, o.noopt ? t2 : t1, f);
}
