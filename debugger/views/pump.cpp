// The message pump of long loops: runs and steps, commands and the load.
#include "command/engine.h"
#include "command/runstate.h"
#include "frame/gui.h"
#include "views/viewsvc.h"

namespace {

// While the target runs, the views repaint at most once a frame: a counted
// step refreshes them after every step, and painting each of thousands of
// steps made stepping in the window many times slower than in batch. Input
// and posted messages (Stop, Escape, timers) still come at once; the paints
// wait in the queue for the next frame and the end of the run.
// The same frame as the windows that commands write to.
const DWORD kRunFrameMs = PAINTGAP;
DWORD lastpaint;
bool paintnow;   // a step was refreshed: its pictures come at the next pump

bool takeone(MSG *msg, bool paints) {
  if (paints) return PeekMessage(msg, nullptr, 0, 0, PM_REMOVE);
  return PeekMessage(msg, nullptr, WM_PAINT + 1, 0xFFFFFFFFu, PM_REMOVE) ||
         PeekMessage(msg, nullptr, 0, WM_PAINT - 1, PM_REMOVE);
}

}  // namespace

int RunPaintDue(void) { return !runstate.inrun || paintnow || GetTickCount() - lastpaint >= kRunFrameMs; }

int RunViewDue(int what) {
  // Without a window nothing is painted, and an animation shows every step.
  if (!guiwnds.mainwnd || runstate.plan.animating) return 1;
  static DWORD lastshown[RUNVIEW_COUNT];
  if (what < 0 || what >= RUNVIEW_COUNT) return 1;
  DWORD now = GetTickCount();
  if (now - lastshown[what] < kRunFrameMs) return 0;
  lastshown[what] = now;
  paintnow = true;
  return 1;
}

int PumpPendingMessages(void) {
  MSG msg;
  int taken = 0;
  bool paints = RunPaintDue();
  if (paints) {
    lastpaint = GetTickCount();
    paintnow = false;
  }
  while (takeone(&msg, paints)) {
    taken++;
    // The Stop button and Escape stop the target and are not dispatched.
    if ((msg.message == WM_COMMAND && LOWORD(msg.wParam) == 1) ||
        (msg.message == WM_CHAR && msg.wParam == 27)) {
      AskStop(msg.message == WM_CHAR ? STOPBY_ESCAPE : STOPBY_BUTTON);
      if (guiwnds.mainwnd) SetFocus(guiwnds.mainwnd);
      continue;
    }
    TranslateMessage(&msg);
    DispatchMessage(&msg);
  }
  return taken;
}
