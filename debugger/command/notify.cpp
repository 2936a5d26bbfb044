// What the command language finds before the windows install their answers:
// a debugger without windows.
#include "command/notify.h"

#include "command/runstate.h"

namespace {

// These defaults do nothing or answer with a neutral value, and uinotify starts out filled with
// them. Since every entry points at a function from the start, callers such as WriteOutput go
// through it without testing for null. Entries with the same signature can share one default.
void notext(const char *, int) {}
void nostatus(const char *) {}
void nothing(void) {}
void noflag(int) {}
int none(void) { return 0; }
// 0 means that no extension took the command line.
int nocommand(const char *) { return 0; }
int norunstate(int, int) { return 0; }
HWND nowindow(void) { return nullptr; }
// Answers 1 where the other int defaults answer 0, so a run's views count as due even without
// windows.
int alwaysdue(int) { return 1; }
void nopair(int, int) {}
void noaggregate(ValueNode *, const char *, int) {}
void noevent(void *) {}
void noprogress(int, const char *, uint32_t) {}
// With false, text stays as the caller passed it.
bool nosource(const char *, std::string &) { return false; }
std::string samename(const std::string &name) { return name; }
void noload(const char *, int) {}
int nosave(const char *, int) { return 0; }

}  // namespace

// Named entries: several share a type, and a reordered field must not swap them.
UiNotify uinotify = {
    .output = notext,
    .status = nostatus,
    .commandstarts = nothing,
    .runstarts = noflag,
    .runstops = nothing,
    .warning = nostatus,
    .running = norunstate,
    .mainwindow = nowindow,
    .quit = nothing,
    .commandfilepump = none,
    .extensioncommand = nocommand,
    .eventhit = noflag,
    .pump = none,
    .due = alwaysdue,
    .refresh = nopair,
    .callstack = nopair,
    .showwindow = nopair,
    .shown = [](int) { return 0; },
    .pcoutside = noflag,
    .registers = nostatus,
    .aggregate = noaggregate,
    .aggregatesexpire = nothing,
    .eventchanged = noevent,
    .program = noflag,
    .loadprogress = noprogress,
    .sourcetext = nosource,
    .sessionname = samename,
    .loadsession = noload,
    .savesession = nosave,
};
