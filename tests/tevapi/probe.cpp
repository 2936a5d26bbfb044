// A module loaded into tev with LD_PRELOAD, as an extension reaches the
// debugger: every export is looked up by name with dlsym, and the probe's
// registrations are made in its constructor, before tev's main runs.
// Its lines on standard output begin with "probe: ".
// TEVPROBE_NAMES names the export list to bind; TEVPROBE selects what to do:
//   hooks  load callbacks A, B and C with B unregistered again; a write hook
//          on 0x2004 with a parameter above 32 bits that reads the word back;
//          a read hook on 0x2004 (never called by the fixture program); a
//          read hook on every address that counts; a read hook on 0x2008
//          that writes 0x55 there first; a per-step callback that
//          unregisters itself; a status callback that reports at the stop.
//   stub   calls GetTevMainWindow and LoadInterrupts of a missing file at the load.
//   session  a session callback that reports each call and, after a write,
//          keeps a key of its own in the file.
//   stopflag  at the load, sets the stop flag to 3, -2 and 0 and reads each
//          back.
#include <dlfcn.h>

#include <cinttypes>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

#include "api/contract/tevapi.h"

namespace {

// Typed lookups of the exports this probe calls.
template <typename F>
F *bind(F *, const char *name) {
  return (F *)dlsym(RTLD_DEFAULT, name);
}
#define API(name) bind(&name, #name)

const uintptr_t kParam = (uintptr_t)0x123456789abcull;
int reads;
void *stephandle;

void say(const char *format, ...) __attribute__((format(printf, 1, 2)));
void say(const char *format, ...) {
  va_list ap;
  va_start(ap, format);
  fputs("probe: ", stdout);
  vprintf(format, ap);
  va_end(ap);
  fflush(stdout);
}

void loadA(const char *, int phase) { say("load A %d\n", phase); }
void loadB(const char *, int phase) { say("load B %d\n", phase); }
void loadC(const char *file, int phase) {
  const char *base = strrchr(file, '/');
  say("load C %d %s\n", phase, base ? base + 1 : file);
}

void onwrite(uint32_t addr, int size, int access, uintptr_t param) {
  say("write %#x %d %d %#" PRIxPTR " value %u\n", addr, size, access, param, API(ReadLong)(addr));
}

void onread(uint32_t addr, int, int, uintptr_t) { say("read %#x\n", addr); }
void countread(uint32_t, int, int access, uintptr_t) { reads += access == HOOK_READ; }
void poke(uint32_t addr, int, int, uintptr_t) { API(WriteLong)(addr, 0x55); }

void onstep(uint32_t cycles) {
  say("step %u\n", cycles);
  API(UnRegisterCBFunction)(stephandle);
}

void onstatus(int running) {
  if (!running) say("stopped reads %d at 0x200c %#x\n", reads, API(ReadLong)(0x200c));
}

void stubload(const char *, int phase) {
  if (phase == 1) {
    // Batch runs have no main window, and answer so without an error.
    say("main window %p\n", (void *)API(GetTevMainWindow)());
    say("interrupts %p\n", (void *)API(LoadInterrupts)("x"));
  }
}

void stopflagload(const char *, int phase) {
  if (phase != 1) return;
  for (int v : {3, -2, 0}) {
    int set = API(SetStopFlag)(v);
    say("stop flag set %d returns %d reads %d\n", v, set, API(GetStopFlag)());
  }
}

void onsession(const char *file, int read) {
  say("session %s %d\n", file, read);
  if (read) return;
  if (FILE *f = fopen(file, "a")) {
    fputs("[Probe]\nKept=1\n", f);
    fclose(f);
  }
}

__attribute__((constructor)) void probe(void) {
  const char *list = getenv("TEVPROBE_NAMES");
  const char *mode = getenv("TEVPROBE");
  if (!list || !mode) return;
  std::ifstream in(list);
  std::string name;
  int bound = 0;
  while (std::getline(in, name)) {
    if (name.empty() || name[0] == '#') continue;
    if (dlsym(RTLD_DEFAULT, name.c_str()))
      bound++;
    else
      say("missing %s\n", name.c_str());
  }
  say("bound %d\n", bound);

  if (strcmp(mode, "hooks") == 0) {
    API(RegisterLoadFunction)(loadA);
    void *b = API(RegisterLoadFunction)(loadB);
    API(RegisterLoadFunction)(loadC);
    API(UnRegisterLoadFunction)(b);
    API(RegisterMemHook)(0x2004, 4, HOOK_WRITE, kParam, onwrite);
    API(RegisterMemHook)(0x2004, 4, HOOK_READ, 0, onread);
    API(RegisterMemHook)(0, 0, HOOK_READ, 0, countread);
    API(RegisterMemHook)(0x2008, 4, HOOK_READ, 0, poke);
    stephandle = API(RegisterCBFunction)(onstep);
    API(RegisterStatusFunction)(onstatus);
  } else if (strcmp(mode, "stub") == 0) {
    API(RegisterLoadFunction)(stubload);
  } else if (strcmp(mode, "stopflag") == 0) {
    API(RegisterLoadFunction)(stopflagload);
  } else if (strcmp(mode, "session") == 0) {
    API(RegisterSessionFunction)(onsession);
  }
}

}  // namespace
