// Statement errors: noted once per statement, printed with file and line,
// held back for the whole pass so that a pass that a later value change
// repeats prints nothing of its own, and written when the file is done, in
// the order of their statements.
#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <unistd.h>
#include <vector>

#include "asm.h"

namespace {

struct PendingError {
  const char *fmt;       // null when nothing is pending
  std::string arg;       // reused from statement to statement
  bool forced;           // reported by the first pass already
};

// An error line with the place of its statement in the pass (the global
// line count): the first pass finds some errors and a later pass the rest,
// and the file's errors are written in the order of their statements.
struct HeldError {
  long gline;
  std::string text;
};

}  // namespace

// This module's part of the run's state.
struct DiagState {
  PendingError pending;
  std::vector<HeldError> passerrors;   // printed errors of this pass, not yet counted
  std::vector<HeldError> fileerrors;   // counted errors of the file, not yet written
};
DiagState *make_part(DiagState *) { return new DiagState(); }
void drop_part(DiagState *s) { delete s; }

namespace {

inline DiagState &my() { return *asmrun().diag; }

// At exit while a run lasts (an exit from within it).
void write_held() {
  if (currentrun) write_file_errors();
}

}  // namespace

std::string format_message(const char *fmt, size_t len, const char *arg) {
  std::string s;
  for (const char *p = fmt; *p; p++) {
    if (p[0] == '%' && p[1] == '.' && p[2] == '*' && p[3] == 's') {
      s.append(arg, len);
      p += 3;
    } else if (p[0] == '%' && p[1] == 's') {
      s += arg;
      p++;
    } else {
      s += *p;
    }
  }
  return s;
}

void errwrite(const char *text, size_t len) {
  if (asmrun().pass.errfile && !asmrun().errfilefailed) {
    if (fwrite(text, 1, len, asmrun().pass.errfile) == len && fflush(asmrun().pass.errfile) == 0) return;
    asmrun().errfilefailed = errno ? errno : EIO;
  }
  // Messages the error file did not take go to the error output.
  errout(text, len);
}

// A temporary file of the driver is shown as the user's source; its lines
// are no lines of that source (0: no line).
static const char *shown(const char *file, long *line) {
  const char *src = shownsource(file);
  if (!src) return file;
  if (line) *line = 0;
  return src;
}

void file_prefix(const char *name, std::string &out) {
  name = shown(name, nullptr);
  if (asmrun().opts.ge) {
    out += name;
    out += ":1 ";
  } else {
    out += "#error ";
    out += progname;
    out += ' ';
    out += name;
    out += ":0 ";
  }
}

void line_prefix(const char *file, long line, std::string &out) {
  file = shown(file, &line);
  if (asmrun().opts.ge) {
    out += file;
    out += ':';
    out += std::to_string(line);
    out += ":1: ";
  } else {
    out += "#error ";
    out += progname;
    out += ' ';
    out += file;
    out += ':';
    out += std::to_string(line);
    out += '\t';
  }
}

void file_error(const char *name, const char *msg) {
  std::string s;
  file_prefix(name, s);
  s += msg;
  errout(s.c_str(), s.size());
}

static void note(const char *fmt, size_t len, const char *arg, bool forced) {
  if (my().pending.fmt) return;
  my().pending.fmt = fmt;
  my().pending.forced = forced;
  if (strstr(fmt, "%.*s")) my().pending.arg.assign(arg, len);
  else my().pending.arg.assign(arg);
}

void report_error(const char *fmt, size_t len, const char *arg) {
  asmrun().diag_calls++;
  if (asmrun().pass.pass == 0) return;
  note(fmt, len, arg, false);
}

// Errors that the first pass reports already. Later passes note them too,
// for the listing, but do not print or count them again.
void report_forced(const char *fmt, size_t len, const char *arg) {
  asmrun().diag_calls++;
  note(fmt, len, arg, true);
}

bool error_pending() { return my().pending.fmt != nullptr; }

bool print_error() {
  if (!my().pending.fmt) return false;
  const char *fmt = my().pending.fmt;
  my().pending.fmt = nullptr;
  if (asmrun().pass.another) return true;   // the next pass reports it
  std::string msg = format_message(fmt, my().pending.arg.size(), my().pending.arg.c_str());
  if (listing_open()) list_error(msg);
  if (my().pending.forced && asmrun().pass.pass > 0) return true;   // a listing shows it at its line
  // The deferred listing pass repeats a pass whose errors are already out;
  // its errors belong in the listing only.
  if (asmrun().pass.listpass && asmrun().pass.deferredlist) return true;
  std::string s;
  line_prefix(report_file(), report_line(), s);
  s += msg;
  s += '\n';
  my().passerrors.push_back({asmrun().pass.gline, std::move(s)});
  asmrun().pass.pending++;
  return true;
}

void flush_pass_errors() {
  for (HeldError &e : my().passerrors) hold_error(e.gline, std::move(e.text));
  my().passerrors.clear();
  asmrun().pass.errors += asmrun().pass.pending;
  asmrun().pass.pending = 0;
}

void hold_error(long gline, std::string text) {
  // Whatever way the run ends, what was found is written.
  static bool registered = false;
  if (!registered) registered = atexit(write_held) == 0;
  my().fileerrors.push_back({gline, std::move(text)});
}

void write_file_errors() {
  std::stable_sort(my().fileerrors.begin(), my().fileerrors.end(),
                   [](const HeldError &a, const HeldError &b) { return a.gline < b.gline; });
  std::string all;
  for (const HeldError &e : my().fileerrors) all += e.text;
  my().fileerrors.clear();
  if (!all.empty()) errwrite(all.data(), all.size());
}

void drop_pass_errors() {
  my().passerrors.clear();
  asmrun().pass.pending = 0;
  my().pending.fmt = nullptr;
}
