/*
 * Gives the models their common start, teardown and drawing help. A model binds and checks the
 * debugger, collects its hooks with ModelHook, adds its step and reset callbacks to the same
 * ModelHooks, and ModelUnhook returns them together when its window goes.
 */
#include "model.h"

#include <cstring>

int ModelBind(HINSTANCE tevmodule, bool quiet) {
  if (!BindTevFuncs(tevmodule)) return 0;
  if (tev.GetExecutionType() != 1) {
    if (!quiet) MessageBox(nullptr, "Extension Requires a SIMULATION TEV", "EXTENSION", MB_OK);
    return 0;
  }
  return 1;
}

int ModelAccepts(const char *processor, int exectype, const char *want) {
  return processor && strcmp(processor, want) == 0 && exectype == 1;
}

void ModelHook(ModelHooks &set, uint32_t addr, uint32_t mask, MemHookFunction fn) {
  // A full set ignores the call, so a model that needs more than ten hooks has to raise MAXHOOKS.
  if (set.nhooks < ModelHooks::MAXHOOKS) set.hooks[set.nhooks++] = tev.RegisterMemHook(addr, 1, mask, 0, fn);
}

void ModelUnhook(ModelHooks &set) {
  for (int i = 0; i < set.nhooks; i++) tev.UnRegisterMemHook(set.hooks[i]);
  // Zeroing the count and the pointers lets the next start fill the set from slot 0 and makes a
  // repeated call do nothing.
  set.nhooks = 0;
  if (set.step) tev.UnRegisterCBFunction(set.step);
  if (set.reset) tev.UnRegisterResetFunction(set.reset);
  set.step = set.reset = nullptr;
}

void ModelRepaint(HWND h, const RECT *r, BOOL erase) {
  if (!h) return;
  InvalidateRect(h, r, erase);
  // UpdateWindow sends WM_PAINT and waits, so from another thread it would block the run.
  if (GetWindowThreadProcessId(h, nullptr) == GetCurrentThreadId()) UpdateWindow(h);
}

void ModelFixedSize(LPARAM lp, int cx, int cy) {
  MINMAXINFO *mm = (MINMAXINFO *)lp;
  mm->ptMinTrackSize = mm->ptMaxTrackSize = mm->ptMaxSize = POINT{cx, cy};
}

void ModelRegisterIcon(HINSTANCE self) {
  // A green board with a dark chip and gold pins.
  enum { N = 32 };
  static DWORD pixels[N * N];
  for (int y = 0; y < N; y++)
    for (int x = 0; x < N; x++) {
      DWORD c = 0xff1e7a3c;
      if (x >= 10 && x < 22 && y >= 8 && y < 24) c = 0xff202020;
      else if ((x == 8 || x == 23) && y >= 9 && y < 23 && y % 3 == 0) c = 0xffd4af37;
      // Tested last so that the border overrides the board colour.
      if (x == 0 || y == 0 || x == N - 1 || y == N - 1) c = 0xff0a3d1e;
      pixels[y * N + x] = c;
    }
  RegisterIconResource(self, MAKEINTRESOURCE(101), N, N, pixels);
}

void ModelLed(HDC dc, int left, int top, int size, HBRUSH brush) {
  HGDIOBJ old = SelectObject(dc, brush);
  Ellipse(dc, left, top, left + size, top + size);
  SelectObject(dc, old);
}

bool ModelClass(HINSTANCE self, const char *name, WNDPROC proc, HBRUSH background) {
  WNDCLASS wc = {};
  // A class left by an earlier start is kept, as registering its name twice would fail.
  if (GetClassInfo(self, name, &wc)) return true;
  wc.style = CS_DBLCLKS;
  wc.lpfnWndProc = proc;
  wc.hInstance = self;
  wc.hIcon = LoadIcon(self, MAKEINTRESOURCE(101));
  wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
  wc.hbrBackground = background;
  wc.lpszClassName = name;
  return RegisterClass(&wc) != 0;
}
