// Extension modules for the tests of tev's extension host, built from this
// one source with the settings of each (FIX_NAME, FIX_LOADTYPE, FIX_CHECK,
// FIX_INIT, FIX_WORD, FIX_VERSION, FIX_OPTIONS, FIX_NOHELP, FIX_NOCALL,
// FIX_API). Every entry that tev calls appends a line to the file named by
// EXTFIX_LOG. The module with FIX_API runs the exports that its command
// lines name (see apicommand) and logs their answers.
#include <dlfcn.h>
#include <unistd.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "api/contract/tevapi.h"

#define EXPORT extern "C" __attribute__((visibility("default")))
#ifndef FIX_LOADTYPE
#define FIX_LOADTYPE 4
#endif
#ifndef FIX_CHECK
#define FIX_CHECK 1
#endif
#ifndef FIX_INIT
#define FIX_INIT 1
#endif

namespace {

void say(const char *format, ...) {
  const char *log = getenv("EXTFIX_LOG");
  if (!log) return;
  FILE *f = fopen(log, "a");
  if (!f) return;
  fprintf(f, "%s ", FIX_NAME);
  va_list ap;
  va_start(ap, format);
  vfprintf(f, format, ap);
  va_end(ap);
  fputc('\n', f);
  fclose(f);
}

HINSTANCE tevmodule, selfmodule;

// An export of tev, bound by name from the module InitExtension was given.
template <typename F>
F api(const char *name) {
  return (F)GetProcAddress(tevmodule, name);
}
#define API(name) api<decltype(&::name)>(#name)

#ifdef FIX_API
void onevent(int number) { say("event %d", number); }

std::string menuchecks(void) {
  HMENU bar = GetMenu(API(GetTevMainWindow)());
  std::string s;
  for (int id : {190, 191, 192, 193, 310})
    if (GetMenuState(bar, (UINT)id, MF_BYCOMMAND) & MF_CHECKED) s += " " + std::to_string(id);
  return s.empty() ? " none" : s;
}

void apicommand(const char *line) {
  char sub[32] = "";
  int used = 0;
  sscanf(line, "%*s %31s %n", sub, &used);
  const char *rest = used ? line + used : "";
  std::string what = sub;
  if (what == "exec") {
    // api exec SIZE LINE
    int size = atoi(rest);
    const char *cmd = strchr(rest, ' ');
    std::string buf((size_t)(size > 0 ? size : 1), 'z');
    int r = API(ExecTevCommand)(cmd ? cmd + 1 : "", size ? buf.data() : nullptr, size);
    say("exec %d [%s]", r, size ? buf.c_str() : "");
  } else if (what == "ids") {
    int a = API(AllocateMenuIDs)(20), b = API(AllocateMenuIDs)(5), c = API(AllocateMenuIDs)(1);
    int p = API(GetMenuInsertPos)(), q = API(GetMenuInsertPos)();
    say("ids %d %d %d pos %d %d", a, b, c, p, q);
    say("menu %d %d ext %d", API(GetMenuPosition)("&Windows"), API(GetMenuPosition)("Windows"),
        API(GetExtensionsMenuInsertPos)());
    say("colors %d %d ini %s", API(GetTevColor)(19) == API(GetTevColor)(1), API(GetTevColor)(256) == API(GetTevColor)(0),
        API(GetINIFileName)());
    std::string dir = API(GetTevDir)(), install = API(GetTevInstallDir)();
    say("dirs %d %d", dir == install + "/", access((install + "/tev").c_str(), X_OK) == 0);
    say("popups %d %d", API(GetFunctionPopupMenu)() != nullptr, API(GetVariablePopupMenu)() != nullptr);
  } else if (what == "path") {
    // api path START DIR: the path set to START, then DIR appended twice
    char start[256] = "", dir[256] = "";
    sscanf(rest, "%255s %255s", start, dir);
    API(SetTevPath)(start);
    API(AppendToPath)(dir);
    API(AppendToPath)(dir);
    char *path = API(GetTevPath)();
    say("path %s", path ? path : "(null)");
    free(path);
  } else if (what == "style") {
    API(SetTevWindowsStyle)(atoi(rest));
    say("style %d checked%s", API(GetTevWindowsStyle)(), menuchecks().c_str());
  } else if (what == "regs") {
    API(RegistersDisplay)(atoi(rest));
    say("regs checked%s", menuchecks().c_str());
  } else if (what == "event") {
    say("event number %d", API(AddEventByCommand)(rest));
  } else if (what == "run") {
    // The run goes on a worker thread; steps are refused meanwhile, and the
    // stop ends it.
    API(StartTargetCode)();
    int running = API(IsTargetRunning)();
    uint32_t cycles = API(GetCycleCount)();
    API(StepCode)(3);
    char buf[64];
    int r = API(ExecTevCommand)("x 1", buf, sizeof buf);
    // The worker executes while this thread goes on answering messages.
    for (int i = 0; i < 5000 && API(GetCycleCount)() == cycles; i++) {
      API(CheckForStop)();
      usleep(1000);
    }
    int ran = API(GetCycleCount)() != cycles;
    API(StopExecution)();
    say("run %d refused %d [%s] stopped %d ran %d", running, r, buf, !API(IsTargetRunning)(), ran);
  } else if (what == "button") {
    static const DWORD picture[16 * 16] = {};
    RegisterBitmapResource(selfmodule, "FIXBUTTON", 16, 16, picture);
    say("button %d", (int)API(AddButtonToBar)(selfmodule, "FIXBUTTON"));
  } else if (what == "browse") {
    // api browse FILE: a browser opened, then the same one found again
    HWND a = API(BrowseFile)(rest, 3), b = API(BrowseFile)(rest, 0), c = API(CreateSourceBrowser)(rest);
    char title[256] = "";
    if (a) GetWindowText(GetParent(a), title, sizeof title);
    say("browse %d %d %d [%s]", a != nullptr, a == b, a == c, title);
    say("browse function %d", API(BrowseFunction)("nosuch", nullptr, 0) == nullptr);
  } else if (what == "misc") {
    API(LoadTargetFile)(nullptr);
    say("misc select %p", (const void *)API(SelectSourceFile)());
  } else {
    say("unknown %s", line);
  }
}
#endif

}  // namespace

EXPORT int InitExtension(HWND mainwnd, HINSTANCE tev, HINSTANCE self) {
  tevmodule = tev;
  selfmodule = self;
  char own[4096] = "";
  GetModuleFileName(self, own, sizeof own);
  const char *base = strrchr(own, '/');
  // The debugger's module answers its exports by name.
  auto main = API(GetTevMainWindow);
  say("init main %d api %d self %s", main && main() == mainwnd && IsWindow(mainwnd), API(ExecTevCommand) != nullptr,
      base ? base + 1 : own);
#ifdef FIX_API
  API(RegisterEventFunction)(onevent);
#endif
  return FIX_INIT;
}

EXPORT int CheckExtension(const char *processor, int exectype) {
  say("check %s %d", processor, exectype);
  return FIX_CHECK;
}

EXPORT const char *GetExtensionDescription(void) { return "Fixture " FIX_NAME; }
EXPORT int GetExtensionLoadType(void) { return FIX_LOADTYPE; }
#ifndef FIX_NOHELP
EXPORT const char *GetExtensionHelp(void) { return "Help of " FIX_NAME; }
#endif
#ifdef FIX_WORD
EXPORT const char *GetCommandName(void) { return FIX_WORD; }
#endif
#ifdef FIX_VERSION
EXPORT const char *GetExtensionVersion(void) { return FIX_VERSION; }
#endif
#ifdef FIX_OPTIONS
EXPORT const char *GetCommandOptions(void) { return FIX_OPTIONS; }
#endif

#ifndef FIX_NOCALL
EXPORT int CallExtension(const char *line) {
  say("call %s", line);
#ifdef FIX_API
  apicommand(line);
#endif
  return 1;
}
#endif

EXPORT int CloseExtension(void) {
  say("close");
  return 1;
}
