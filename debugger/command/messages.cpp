// Errors, messages and formatted output into the sink.
#include "command/messages.h"

#include <cctype>
#include <cstring>
#include <string>

#include "command/expr.h"
#include "command/output.h"
#include "model/util.h"

// Internal events are purged after each command unless an action block runs.
CmdState cmdstate = [] {
  CmdState s{};
  s.purgeinternal = 1;
  return s;
}();

void puterrtexts(const char *const *texts) {
  cmdstate.errors++;
  if (cmdstate.incmdfile) {
    // A command that an extension runs with its output captured hands the
    // error to the extension, in a command file too.
    if (outstate.capmsgon) {
      std::string joined;
      for (const char *const *s = texts; *s; s++) joined += *s;
      if (CaptureErrorText(joined.c_str())) return;
    }
    // Each error is a line of its own, whether or not its texts end one,
    // and whatever line it interrupts (a write to the output file that
    // failed part of the way through a dump line).
    if (OutputLineOpen()) WriteOutput("\n", 1);
    WriteOutput("#error: ", 8);
    bool ended = false;
    for (const char *const *s = texts; *s; s++) {
      size_t n = strlen(*s);
      WriteOutput(*s, (int)n);
      if (n) ended = (*s)[n - 1] == '\n';
    }
    if (!ended) WriteOutput("\n", 1);
    return;
  }
  ErrorBox(texts);
}

void puttext(const char *text, int length) { WriteOutput(text, length); }

static bool plainname(const char *text) {
  if (!(isalpha((unsigned char)*text) || *text == '_')) return false;
  while (isalnum((unsigned char)*text) || *text == '_') text++;
  return !*text;
}

void putplaceerror(int error, const char *text, const char *tail) {
  std::string why;
  if (error == MSG_VARIABLE_NOT_ACCESSIBLE && plainname(text))
    why = std::string("no function, line, label or variable named ") + text;
  else
    why = std::string(xerrortext(error)) + ": " + text;
  puterr(why.c_str(), tail ? tail : "", "\n", nullptr);
}
