// Window handles and the message pumps that command files and long loops use.
#include "frame/gui.h"

#include <algorithm>

#include "frame/frame.h"

GuiWindows guiwnds;
MainMenus mainmenus;
BarState bars;

HINSTANCE FrameInstance(void) { return guiwnds.hinst ? guiwnds.hinst : GetModuleHandle(nullptr); }

void CloseMainWindow(void) {
  // Posted, not sent, so the call returns at once and PumpCommandFileMessages can find the close
  // in the queue.
  if (guiwnds.mainwnd) PostMessage(guiwnds.mainwnd, WM_CLOSE, 0, 0);
}

int PumpCommandFileMessages(void) {
  int closewanted = 0;
  MSG msg;
  while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) {
    // A close while a command file runs waits until the file has ended.
    if (msg.message == WM_CLOSE && msg.hwnd && msg.hwnd == guiwnds.mainwnd) {
      closewanted = 1;
      continue;
    }
    TranslateMessage(&msg);
    DispatchMessage(&msg);
  }
  return closewanted;
}

// Text and frame keep separate times and work counts, so painting one does not use up the other's
// turn.
bool PutOffPaint(PaintGate &gate, HWND h, UINT msg, bool busy, UINT timerid) {
  DWORD now = GetTickCount();
  bool frame = msg == WM_NCPAINT;
  DWORD &last = frame ? gate.lastframe : gate.lastpaint;
  unsigned &work = frame ? gate.workframe : gate.work;
  // While busy, both the time and the work must be reached. The unsigned difference stays right
  // when the tick count wraps.
  if (!busy || (now - last >= PAINTGAP && work >= gate.workmin)) {
    last = now;
    work = 0;
    return false;
  }
  if (frame) {
    gate.owedframe = true;
  } else {
    // Without this Windows would keep sending WM_PAINT for the same area.
    ValidateRect(h, nullptr);
    gate.owed = true;
  }
  if (!gate.timer) SetTimer(h, timerid, PAINTGAP, nullptr);
  gate.timer = true;
  return true;
}

bool OwedPaintDue(PaintGate &gate) {
  // Work that has not changed since the last tick means the commands have paused, so there is
  // nothing to wait for.
  const bool stopped = gate.work == gate.worktick;
  gate.worktick = gate.work;
  return gate.work >= gate.workmin || stopped || GetTickCount() - gate.lastpaint >= PAINTLATE;
}

// The text, and the frame when it was owed too: the paints that follow
// pass the gate.
void RepaintOwed(PaintGate &gate, HWND h, UINT timerid, UINT now) {
  KillTimer(h, timerid);
  gate.timer = false;
  // Work and times are set so that PutOffPaint lets the next text and frame paints through, even
  // while busy.
  gate.work = gate.workframe = gate.workmin;
  gate.lastpaint = gate.lastframe = GetTickCount() - PAINTGAP;
  if (gate.owedframe) RedrawWindow(h, nullptr, nullptr, RDW_FRAME | RDW_INVALIDATE | now);
  else if (gate.owed) RedrawWindow(h, nullptr, nullptr, RDW_INVALIDATE | now);
  gate.owed = gate.owedframe = false;
}

bool ViewTitleInSight(HWND host) {
  if (!host || !IsWindowVisible(host) || IsIconic(host)) return false;
  RECT title, theirs, both;
  GetWindowRect(host, &title);
  LONG caption = GetSystemMetrics(SM_CYFRAME) + GetSystemMetrics(SM_CYCAPTION);
  // Only the caption strip counts. A window covering just the body leaves the view in sight.
  title.bottom = std::min<LONG>(title.bottom, title.top + caption);
  // Walks the siblings in front of the host, nearest first.
  for (HWND above = GetWindow(host, GW_HWNDPREV); above; above = GetWindow(above, GW_HWNDPREV)) {
    if (!IsWindowVisible(above)) continue;
    GetWindowRect(above, &theirs);
    if (IntersectRect(&both, &title, &theirs)) return false;
  }
  return true;
}

void BringViewForward(HWND host) {
  if (!host) return;
  if (IsIconic(host)) ShowWindow(host, SW_RESTORE);
  SetWindowPos(host, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
}

bool BringHiddenViewForward(HWND pane) {
  HWND host = pane ? GetParent(pane) : nullptr;
  // False tells the caller that nothing was moved, either because there is no host or because its
  // caption is already visible.
  if (!host || ViewTitleInSight(host)) return false;
  BringViewForward(host);
  return true;
}
