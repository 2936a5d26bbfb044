// Helpers of the frame's tests.
#pragma once
#include "winapi.h"

// A top-level window of a class of its own whose procedure is proc.
inline HWND procwindow(const char *cls, WNDPROC proc, DWORD style, int x, int y, int w, int h) {
  WNDCLASS wc{};
  wc.lpfnWndProc = proc;
  wc.lpszClassName = cls;
  RegisterClass(&wc);
  return CreateWindowEx(0, cls, cls, style, x, y, w, h, nullptr, nullptr, nullptr, nullptr);
}
