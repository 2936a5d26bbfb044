// What the command language finds before the windows install their answers:
// a debugger without windows.
#include "command/notify.h"

#include "command/runstate.h"

namespace {

void notext(const char *, int) {}
void nostatus(const char *) {}
void nothing(void) {}
void noflag(int) {}
int none(void) { return 0; }
int nocommand(const char *) { return 0; }
int recordstate(int running, int) {
  runstate.running = running;
  return 0;
}
HWND nowindow(void) { return nullptr; }
int alwaysdue(int) { return 1; }
void nopair(int, int) {}
void noaggregate(ValueNode *, const char *, int) {}
void noevent(void *) {}
void noprogress(int, const char *, uint32_t) {}
bool nosource(const char *, std::string &) { return false; }
std::string samename(const std::string &name) { return name; }
void noload(const char *, int) {}
int nosave(const char *, int) { return 0; }

}  // namespace

UiNotify uinotify = {
    notext, nostatus, nothing, noflag, nothing, nostatus,                                   // output
    recordstate, nowindow, nothing, none, nocommand, noflag,                               // frame
    none, alwaysdue, nopair, nopair, nopair, nostatus, noaggregate, nothing, noevent, noflag,   // views
    noflag, noprogress, nosource, samename, noload, nosave,
};
