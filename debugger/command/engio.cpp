// The line-mode engine's input and output: the console or a file, the log
// file, and the output routines.
#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "command/engine.h"
#include "command/messages.h"
#include "command/notify.h"
#include "command/output.h"
#include "model/util.h"

// Standard input as the console. A line longer than the buffer is cut; its
// rest is read as the next line.
static int stdinreader(char *buf, int size) {
  if (size < 3) return 0;
  FlushOutput();   // the prompt
  if (!fgets(buf, size - 1, stdin)) {
    buf[0] = 0;
    return -1;
  }
  int n = (int)strlen(buf);
  if (n && buf[n - 1] == '\n') buf[--n] = 0;
  return n;
}

EngineIo engio = {nullptr, nullptr, nullptr, nullptr, stdinreader, 0, 0};

// The end check asks the installed reader for the next line, which the next
// read then hands out: whoever reads the console also says when it ends.
static std::string pending;
static bool havepending;

bool engconsoleended(void) {
  if (engio.input || havepending) return false;
  char buf[4096];
  int n = engio.console(buf, sizeof buf);
  if (n < 0) return true;
  pending.assign(buf, (size_t)n);
  havepending = true;
  return false;
}

// The next console line without its '\n' in buf: the line read ahead or a
// new one; a line longer than the buffer is cut and its rest comes next.
static int consoleline(char *buf, int size) {
  if (!havepending) return engio.console(buf, size);
  size_t n = std::min(pending.size(), (size_t)size - 2);
  memcpy(buf, pending.data(), n);
  buf[n] = 0;
  pending.erase(0, n);
  havepending = n && !pending.empty();
  return (int)n;
}

int engread(char *buf, int size) {
  if (size <= 0) return 0;
  int n;
  if (engio.input) {
    // Room is kept for the NUL, so a final line without '\n' keeps its last
    // character and the text is always terminated.
    n = getl(engio.input, buf, size - 1);
    buf[n] = 0;
    if (n == 0) {
      fclose(engio.input);
      engio.input = nullptr;
    }
  } else {
    if (size < 3) {
      buf[0] = 0;
      return 0;
    }
    n = consoleline(buf, size);
    if (n < 0) n = 0;   // the console has ended: an empty line
    if (n > size - 2) n = size - 2;
    buf[n++] = '\n';
    buf[n] = 0;
    if (!engio.quietconsole) WriteOutput("\n", 1);
  }
  if (n && engio.logfile) {
    fwrite(buf, 1, n, engio.logfile);
    fflush(engio.logfile);
  }
  return n;
}

void lprintf(const char *format, ...) {
  va_list ap;
  va_start(ap, format);
  putfmt(0, format, &ap);
  va_end(ap);
}

void conprintf(const char *format, ...) {
  va_list ap;
  va_start(ap, format);
  putfmt(0, format, &ap);
  va_end(ap);
}

void putch(int c) {
  if (c < 0) return;
  char ch = (char)c;
  WriteOutput(&ch, 1);
}

void warnmsg(const char *s1, ...) {
  va_list ap;
  va_start(ap, s1);
  std::string text = jointexts(s1, ap);
  va_end(ap);
  uinotify.warning(text.c_str());
}

void breakin(void) { engio.breakin = 1; }

void closeengio(void) {
  if (engio.input) fclose(engio.input);
  if (engio.logfile) fclose(engio.logfile);
  if (engio.outfile) fclose(engio.outfile);
  free(engio.logname);
  engio.input = engio.logfile = engio.outfile = nullptr;
  engio.logname = nullptr;
}
