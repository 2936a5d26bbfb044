// The hosts of the simulator and of target memory in a program without the
// debugger's engine (the probe tools): nothing watches an access (no break
// check, memory hooks or data events), so every one goes straight to target
// memory; operand texts name no symbols. Errors go to standard error as the
// debugger's message boxes show them without a display ("Error: " and the
// text); plain messages are dropped, as the debugger drops them without a
// command window.
#include <cstdarg>
#include <cstdio>
#include <string>

#include "model/memfast.h"
#include "model/target.h"
#include "model/targethost.h"
#include "model/util.h"

namespace {

int32_t hitnum;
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

void writebyte(uint32_t addr, uint8_t value) { putbyte(addr, value); }

}  // namespace

SimHost simhost = {
    tgtstate.regs[0], &tgtstate.time, &tgtstate.vlebound, &hitnum, memfetchlong, memfetchword,
    getbyte, getword, getlong, writebyte, putword, putlong, nullptr, nullptr,
};

TargetHost targethost = {&checkon, &brklist, nobreaks, errorline, nomessage};
