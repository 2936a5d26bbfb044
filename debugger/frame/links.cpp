// The upward seams as a debugger without views and without a main window
// finds them.
#include "frame/links.h"

namespace {

void nothing(void) {}
void noflag(int) {}
void notext(const char *) {}
LRESULT notextanswer(const char *) { return 0; }
int noword(const char *) { return 0; }
int none(void) { return 0; }
HWND nowindow(void) { return nullptr; }

}  // namespace

// Named entries: several share a type, and a reordered field must not swap them.
ViewLinks viewlinks = {
    .colorentry = [](int, COLORREF) {},
    .sourcefont = nothing,
    .asmfont = nothing,
    .browserfont = nothing,
    .monitorfont = nothing,
    .registers = noflag,
    .memory = noflag,
    .codememory = noflag,
    .freememorydefaults = nothing,
    .memoryrunning = noflag,
    .recolorsource = nothing,
    .repaintsource = nothing,
    .wheeltarget = nowindow,
    .pump = none,
};

MainLink mainlink = {
    .checkbutton = [](int, int) {},
    .runbuttons = noflag,
    .status = notext,
    .rightstatus = notextanswer,
    .gauge = [](int, uint32_t) {},
    .gaugeadd = [](uint32_t) {},
    .functionkey = noflag,
    .layout = noflag,
    .title = notext,
    .place = [](RECT) {},
    .prepareload = nothing,
    .commanddisplay = noflag,
    .commandfont = nothing,
    .isextension = noword,
    .animationrunning = nothing,
    .animationstopped = nothing,
};
