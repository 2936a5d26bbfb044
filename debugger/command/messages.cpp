// Errors, messages and formatted output into the sink.
#include "command/messages.h"

#include <cctype>
#include <cstdarg>
#include <cstring>
#include <string>
#include <vector>

#include "frame/frame.h"
#include "model/util.h"

// Internal events are purged after each command unless an action block runs.
CmdState cmdstate = [] {
  CmdState s{};
  s.purgeinternal = 1;
  return s;
}();

void puterr(const char *s1, ...) {
  std::vector<const char *> texts;
  va_list ap;
  va_start(ap, s1);
  for (const char *s = s1; s; s = va_arg(ap, const char *)) texts.push_back(s);
  va_end(ap);
  cmdstate.errors++;
  if (cmdstate.incmdfile) {
    // A command that an extension runs with its output captured hands the
    // error to the extension, in a command file too.
    if (outstate.capmsgon) {
      std::string joined;
      for (const char *s : texts) joined += s;
      if (CaptureErrorText(joined.c_str())) return;
    }
    // Each error is a line of its own, whether or not its texts end one.
    WriteOutput("#error: ", 8);
    bool ended = false;
    for (const char *s : texts) {
      size_t n = strlen(s);
      WriteOutput(s, (int)n);
      if (n) ended = s[n - 1] == '\n';
    }
    if (!ended) WriteOutput("\n", 1);
    return;
  }
  texts.push_back(nullptr);
  ErrorBox(texts.data());
}

void putmsg(const char *s1, ...) {
  va_list ap;
  va_start(ap, s1);
  for (const char *s = s1; s; s = va_arg(ap, const char *)) WriteOutput(s, (int)strlen(s));
  va_end(ap);
}

static void tosink(void *, const char *bytes, int count) { WriteOutput(bytes, count); }

void putfmt(int inl, const char *format, ...) {
  va_list ap;
  va_start(ap, format);
  if (inl) {
    vformat(tosink, nullptr, format, ap);
  } else {
    va_list *prepared = va_arg(ap, va_list *);
    vformat(tosink, nullptr, format, *prepared);
  }
  va_end(ap);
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
    why = std::string(GetErrorText(error)) + ": " + text;
  puterr(why.c_str(), tail ? tail : "", "\n", nullptr);
}
