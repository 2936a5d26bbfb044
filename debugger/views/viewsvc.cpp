// The views' services as a debugger without open views sees them.
#include "views/viewsvc.h"

#include "command/notify.h"
#include "frame/frame.h"
#include "views/session.h"

#include <cstdio>
#include <cstring>
#include <unistd.h>


const char *GetProcessIdText(void) {
  static char text[16];
  snprintf(text, sizeof text, "%d", (int)getpid());
  return text;
}

// What the command language tells the views (command/notify.h). Kept in
// every link by the views library's link options.
extern "C" const int tevviewsnotify = [] {
  viewnotify = {UpdateEventMarks, UpdateEventsHook, ExpireAggregateWindows, SessionFileName, LoadSessionFile,
                SaveSessionFile};
  return 1;
}();
