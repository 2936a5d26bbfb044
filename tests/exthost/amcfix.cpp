// A stand-in for the modelling tool's animation link library: each entry
// appends a line to the file named by EXTFIX_LOG; _AMC_Init answers
// AMC_INIT.
#include <cstdio>
#include <cstdlib>

#include "api/contract/tevapi.h"

#define EXPORT extern "C" __attribute__((visibility("default")))

static void say(const char *text, int n = -1) {
  const char *log = getenv("EXTFIX_LOG");
  FILE *f = log ? fopen(log, "a") : nullptr;
  if (!f) return;
  if (n >= 0)
    fprintf(f, "amc %s %d\n", text, n);
  else
    fprintf(f, "amc %s\n", text);
  fclose(f);
}

EXPORT int _AMC_Init(HINSTANCE tev, HINSTANCE self, HWND mainwnd) {
  say("init", tev && self && IsWindow(mainwnd));
  return AMC_INIT;
}
EXPORT void _AMC_Close(void) { say("close"); }
EXPORT void _AMC_Running(void) { say("running"); }
EXPORT void _AMC_Stopped(void) { say("stopped"); }
EXPORT int _AMC_CommInit(void) {
  say("comminit");
  return 1;
}
EXPORT void _AMC_BkptCheck(int event) { say("bkpt", event); }
