// Window handles and the message pumps that command files and long loops use.
#include "frame/gui.h"

#include "frame/frame.h"

GuiWindows guiwnds;

HINSTANCE FrameInstance(void) { return guiwnds.hinst ? guiwnds.hinst : GetModuleHandle(nullptr); }

void CloseMainWindow(void) {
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
