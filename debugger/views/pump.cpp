// The message pump of long loops: runs and steps, commands and the load.
#include "command/engine.h"
#include "command/runstate.h"
#include "frame/gui.h"
#include "views/viewsvc.h"

int PumpPendingMessages(void) {
  MSG msg;
  int taken = 0;
  while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) {
    taken++;
    // The Stop button and Escape stop the target and are not dispatched.
    if ((msg.message == WM_COMMAND && LOWORD(msg.wParam) == 1) ||
        (msg.message == WM_CHAR && msg.wParam == 27)) {
      breakin();
      AskStop(msg.message == WM_CHAR ? STOPBY_ESCAPE : STOPBY_BUTTON);
      if (!runstate.inrun) runstate.stopbefore = 1;
      runstate.freerun = 0;
      runstate.running = 0;
      if (guiwnds.mainwnd) SetFocus(guiwnds.mainwnd);
      continue;
    }
    TranslateMessage(&msg);
    DispatchMessage(&msg);
  }
  return taken;
}
