// brasset: the HC08's serial interface bridged to the PC's port COM2. What
// the program transmits goes out on the port; what arrives on the port is
// received by the program, with its interrupt. A small window counts the
// bytes both ways.
#include <atomic>
#include <cstdio>
#include <thread>

#include "sci.h"

namespace {

enum { WIDTH = 135, HEIGHT = 60, WM_RECEIVED = WM_USER + 1 };

HWND window;
HANDLE port;
ModelHooks hooks;
std::thread reader;
std::atomic<bool> running;
std::atomic<uint32_t> received;   // written by the reader thread only
uint32_t transmitted;             // written by the target's thread only

void send(uint8_t byte) {
  DWORD n;
  WriteFile(port, &byte, 1, &n, nullptr);   // a failed write is dropped
}

void transmit(uint8_t byte) {
  transmitted++;
  ModelRepaint(window, nullptr, TRUE);
  send(byte);
  if (byte == 0x0a) send(0x0d);
}

// Each byte read is echoed (a CR as CR LF) and handed to the window's thread,
// which puts it into the target: nothing here touches target memory.
void readloop(HWND to) {
  while (running) {
    uint8_t byte;
    DWORD n = 0;
    if (!ReadFile(port, &byte, 1, &n, nullptr) || n == 0) continue;
    received++;
    ModelRepaint(to, nullptr, TRUE);
    send(byte);
    if (byte == 0x0d) {
      byte = 0x0a;
      send(byte);
    }
    PostMessage(to, WM_RECEIVED, byte, 0);
  }
}

void paint(HWND h) {
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(h, &ps);
  SelectObject(dc, GetStockObject(ANSI_FIXED_FONT));
  SetBkColor(dc, RGB(192, 192, 192));
  char text[32];
  int n = snprintf(text, sizeof text, "Receive: %.6u", (unsigned)received);
  TextOut(dc, 5, 5, text, n);
  n = snprintf(text, sizeof text, "Transmit:%.6u", (unsigned)transmitted);
  TextOut(dc, 5, 20, text, n);
  EndPaint(h, &ps);
}

LRESULT CALLBACK CommWndProc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
  switch (msg) {
    case WM_PAINT: paint(h); return 0;
    case WM_GETMINMAXINFO: ModelFixedSize(lp, WIDTH, HEIGHT); return 0;
    case WM_RECEIVED:
      // Reception does not look at the enable bits.
      if (running) SciReceive((uint8_t)wp, true);
      return 0;
    case WM_DESTROY:
      // The reader ends first (within a read's timeout), so that no byte
      // reaches the target, the interrupt or the window after they are gone;
      // then the hooks, and the port for the next start.
      running = false;
      if (reader.joinable()) reader.join();
      ModelUnhook(hooks);
      CloseHandle(port);
      port = nullptr;
      if (h == window) window = nullptr;
      break;
  }
  return DefWindowProc(h, msg, wp, lp);
}

}  // namespace

KIT_EXPORT int InitExtension(HWND, HINSTANCE tevmodule, HINSTANCE self) {
  if (!ModelBind(tevmodule)) return 0;
  // A second start while the window is open adds nothing.
  if (window) return 1;
  port = CreateFile("COM2", GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  if (port == INVALID_HANDLE_VALUE) {
    port = nullptr;
    MessageBox(nullptr, "Can't access COM2. Make sure no other program is using it ", "COMM PORT ERROR", MB_OK);
    return 0;
  }
  ModelRegisterIcon(self);
  if (!ModelClass(self, "COMMPORT", CommWndProc, (HBRUSH)GetStockObject(LTGRAY_BRUSH))) {
    CloseHandle(port);
    port = nullptr;
    return 0;
  }
  COMMTIMEOUTS to = {100, 100, 100, 0, 0};
  SetCommTimeouts(port, &to);
  DCB dcb = {};
  dcb.DCBlength = sizeof dcb;
  GetCommState(port, &dcb);
  if (BuildCommDCB("96,n,8,1", &dcb)) SetCommState(port, &dcb);
  SciStart(hooks, transmit);
  received = 0;
  transmitted = 0;
  window = CreateWindowEx(0, "COMMPORT", "COMM2", WS_OVERLAPPEDWINDOW, 50, 50, WIDTH, HEIGHT, nullptr, nullptr, self,
                          nullptr);
  if (!window) {
    ModelUnhook(hooks);
    CloseHandle(port);
    port = nullptr;
    return 0;
  }
  running = true;
  reader = std::thread(readloop, window);
  ShowWindow(window, SW_SHOW);
  UpdateWindow(window);
  return 1;
}
KIT_EXPORT int CheckExtension(const char *processor, int exectype) { return ModelAccepts(processor, exectype, "68HC08"); }
KIT_EXPORT const char *GetExtensionDescription(void) { return "PC COMM PORT ON HC08 SCI port"; }
KIT_EXPORT int GetExtensionLoadType(void) { return 0; }
KIT_EXPORT const char *GetExtensionHelp(void) {
  return "Create a connexion between the PC COMM PORT and the HC08 SCI port \r\n";
}
KIT_EXPORT const char *GetExtensionVersion(void) { return "V1.0a (11-JUL-2002)"; }
