// Target memory's host until the debugger's engine installs its own
// (targethost.h), and all a program without the engine has (the probe
// tools): nothing watches an access (no break check), errors go to standard
// error as the debugger's message boxes show them without a display
// ("Error: " and the text), and plain messages are dropped, as the debugger
// drops them without a command window.
#include <cstdarg>
#include <cstdio>
#include <string>

#include "model/targethost.h"
#include "model/util.h"

namespace {

uint8_t checkon;
EngineBreak *brklist;

int nobreaks(uint32_t, int) { return 0; }

void errorline(const char *s1, ...) {
  va_list ap;
  va_start(ap, s1);
  std::string text = jointexts(s1, ap);
  va_end(ap);
  while (!text.empty() && text.back() == '\n') text.pop_back();
  fprintf(stderr, "Error: %s\n", text.c_str());
  fflush(stderr);
}

void nomessage(const char *, ...) {}

}  // namespace

TargetHost targethost = {&checkon, &brklist, nobreaks, errorline, nomessage};
