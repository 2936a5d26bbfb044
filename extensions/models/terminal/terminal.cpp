// tellix and typlo: a terminal window on the HC08's serial interface. What
// the program transmits shows in a multi-line edit; what the user types
// there goes to the interface as received bytes. tellix (TERMINAL_INTERRUPTS
// 1) raises the receive interrupt for each typed character, typlo never.
#include "sci.h"

namespace {

HWND window, edit;
ModelHooks hooks;
WNDPROC baseedit;

void transmit(uint8_t byte) {
  if (!edit) return;
  if (byte == 0x0a) {
    // A new line at the caret, as Enter makes it.
    CallWindowProc(baseedit, edit, WM_CHAR, 0x0d, 1);
    return;
  }
  char text[2] = {(char)byte, 0};
  SendMessage(edit, EM_SETSEL, (WPARAM)-1, -1);
  SendMessage(edit, EM_REPLACESEL, 0, (LPARAM)text);
}

LRESULT CALLBACK TerminalEditProc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
  if (msg == WM_CHAR) {
    // Every typed character goes to the interface, and is echoed here too.
    uint8_t byte = (uint8_t)wp;
    SciReceive(byte == 0x0d ? 0x0a : byte, TERMINAL_INTERRUPTS);
  }
  return CallWindowProc(baseedit, h, msg, wp, lp);
}

// The edit fills the client area.
void layout(HWND h) {
  RECT rc;
  GetClientRect(h, &rc);
  if (edit) MoveWindow(edit, 0, 0, rc.right, rc.bottom, TRUE);
}

LRESULT CALLBACK TerminalWndProc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
  switch (msg) {
    case WM_WINDOWPOSCHANGED: layout(h); break;
    case WM_COMMAND:
      // Out of space: the terminal starts again with an empty text.
      if ((HWND)lp == edit && HIWORD(wp) == EN_ERRSPACE) SetWindowText(edit, "");
      break;
    case WM_DESTROY:
      ModelUnhook(hooks);
      if (h == window) window = edit = nullptr;
      break;
  }
  return DefWindowProc(h, msg, wp, lp);
}

}  // namespace

KIT_EXPORT int InitExtension(HWND, HINSTANCE tevmodule, HINSTANCE self) {
  if (!ModelBind(tevmodule)) return 0;
  // A second start while the window is open adds nothing.
  if (window) return 1;
  ModelRegisterIcon(self);
  if (!ModelClass(self, "EDITHOST", TerminalWndProc, (HBRUSH)GetStockObject(WHITE_BRUSH))) return 0;
  WNDCLASS wc;
  if (!GetClassInfo(self, "MYEDIT", &wc)) {
    if (!GetClassInfo(nullptr, "EDIT", &wc)) return 0;
    baseedit = wc.lpfnWndProc;
    wc.hInstance = self;
    wc.lpfnWndProc = TerminalEditProc;
    wc.lpszMenuName = nullptr;
    wc.lpszClassName = "MYEDIT";
    if (!RegisterClass(&wc)) return 0;
  }
  window = CreateWindowEx(0, "EDITHOST", "Terminal", WS_OVERLAPPEDWINDOW, 0, 0, 300, 500, nullptr, nullptr, self,
                          nullptr);
  if (!window) return 0;
  edit = CreateWindowEx(0, "MYEDIT", "", WS_CHILD | ES_MULTILINE | WS_VSCROLL | WS_HSCROLL, 0, 0, 300, 300, window,
                        nullptr, self, nullptr);
  ShowWindow(edit, SW_SHOW);
  ShowWindow(window, SW_SHOW);
  layout(window);
  UpdateWindow(window);
  SciStart(hooks, transmit);
  return 1;
}
KIT_EXPORT int CheckExtension(const char *processor, int exectype) { return ModelAccepts(processor, exectype, "68HC08"); }
KIT_EXPORT int GetExtensionLoadType(void) { return 0; }
#if TERMINAL_INTERRUPTS
KIT_EXPORT const char *GetExtensionDescription(void) { return "TERMINAL ON HC08 SCI port"; }
KIT_EXPORT const char *GetExtensionHelp(void) {
  return "Create a SIMPLE (with interrupts) TERMINAL WINDOW for input/output on the HC08 SCI port \r\n";
}
KIT_EXPORT const char *GetExtensionVersion(void) { return "V1.0a (11-JUL-2002)"; }
#else
KIT_EXPORT const char *GetExtensionDescription(void) { return "SIMPLE TERMINAL ON HC08 SCI port"; }
KIT_EXPORT const char *GetExtensionHelp(void) {
  return "Create a SIMPLE (NO interrupts) TERMINAL WINDOW for input/output on the HC08 SCI port \r\n";
}
#endif
