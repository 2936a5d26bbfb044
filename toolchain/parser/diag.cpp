// Diagnostics: the one reporting function, its two layouts and the error count.
#include <cctype>
#include <cstdarg>

#include "parser.h"
#include "writer.h"
#include "parserun.h"

// Formats are the parser's own fixed texts; user texts only ever arrive as
// arguments, so a "%" in a file name or an "#error" line prints as itself.
static void appendf(std::string &to, const char *format, ...) {
  va_list ap, again;
  va_start(ap, format);
  // The first vsnprintf uses up ap, so the second pass, needed when the text does not fit in
  // small, reads the arguments from its own copy.
  va_copy(again, ap);
  char small[256];
  int n = vsnprintf(small, sizeof small, format, ap);
  va_end(ap);
  if (n < 0) {
    va_end(again);
    return;
  }
  if ((size_t)n < sizeof small) {
    to.append(small, (size_t)n);
  } else {
    // vsnprintf also writes a terminating null, so the string grows by one byte more than the text
    // and is then cut back. A text of 300 characters grows it by 301 and leaves 300.
    size_t at = to.size();
    to.resize(at + (size_t)n + 1);
    vsnprintf(&to[at], (size_t)n + 1, format, again);
    to.resize(at + (size_t)n);
  }
  va_end(again);
}

static void emit(const std::string &text) {
  if (parserun().diag.out) fwrite(text.data(), 1, text.size(), parserun().diag.out);
  else errout(text.c_str(), text.size());
}

void unplacedprefix(std::string &to, const char *name, int iserror) {
  if (parserun().opts.ge) appendf(to, "%s:1:1:%s ", name, iserror ? "" : " warning:");
  else appendf(to, "#%s %s %s:0 ", iserror ? "error" : "warning", progname, name);
}

void report_unplaced(const char *name, int iserror) {
  std::string s;
  unplacedprefix(s, name, iserror);
  errout(s.c_str(), s.size());
}

enum class Arg { Text, Char };

// A format starting with "W" and a digit is a warning of that level; without that prefix it is an
// error. "W2missing prototype" is dropped when warnlevel is 0 or above 2, printed as a warning at
// 1 or 2, and kept as a counted error at -1.
static void deliver(const char *format, int number, const char *text, int character, Arg kind) {
  bool iserror = true;
  if (format[0] == 'W' && isdigit((unsigned char)format[1])) {
    int level = format[1] - '0';
    int shown = parserun().opts.warnlevel;
    if (shown == 0) return;
    if (shown != -1) {
      if (shown > level) return;
      iserror = false;
    }
    format += 2;
  }
  std::string msg;
  if (!parserun().source.files) {
    unplacedprefix(msg, parserun().opts.srcname ? parserun().opts.srcname : "", iserror);
  } else {
    const char *file = current_file();
    const char *field = iserror ? "" : " warning:";
    const char *what = iserror ? "error" : "warning";
    const LexToken *t = parserun().diag.cur;
    if (t && t->code) {
      long line = (long)t->line;
      int column = t->column & 0x7FFF;   // the top bit marks an assembly block's first line
      // Once an error has been counted, a further message for the same line and column is dropped,
      // so one bad token does not produce a chain of reports.
      if (parserun().diag.errors > 0 && line == parserun().diag.lastline && column == parserun().diag.lastcolumn) return;
      if (parserun().opts.ge) {
        // Editors and IDEs count the columns of this layout from 1.
        appendf(msg, "%s:%ld:%d:%s ", file, line, column + 1, field);
      } else {
        appendf(msg, "#%s %s %s:%ld(%d", what, progname, file, line, column);
        if (t->length >= 2) appendf(msg, "+%d) ", (int)t->length);
        else msg += ") ";
      }
      parserun().diag.lastcolumn = column;
      parserun().diag.lastline = line;
    } else {
      long line = current_line();
      // With no current token this test is skipped, so callers that clear diag.cur get each of
      // their messages printed, even several for one line.
      if (t && parserun().diag.errors > 0 && line == parserun().diag.lastline) return;
      if (parserun().opts.ge) appendf(msg, "%s:%ld:1:%s ", file, line, field);
      else appendf(msg, "#%s %s %s:%ld ", what, progname, file, line);
      parserun().diag.lastline = line;
    }
  }
  // A nonzero number is passed ahead of the text, which is the order "%.*s" needs: first the
  // length, then the characters.
  if (number) appendf(msg, format, number, text ? text : "");
  else if (kind == Arg::Char) appendf(msg, format, character);
  else appendf(msg, format, text ? text : "");
  msg += '\n';
  emit(msg);
  if (iserror) parserun().diag.errors++;
}

void report(const char *format, int number, const char *text) {
  deliver(format, number, text, 0, Arg::Text);
}

void report(const char *format, int number, int character) {
  deliver(format, number, nullptr, character, number ? Arg::Text : Arg::Char);
}

void toodeep(const char *what) {
  report("%s nested too deeply", 0, what);
  fatalend();
}

void toolarge(const char *what) {
  report("%s too large", 0, what);
  fatalend();
}

void nestlimit(const NestLevel &level, int limit, const char *what) {
  if (level.over(limit)) toodeep(what);
}
