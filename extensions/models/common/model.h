// What the peripheral and board models share: binding and the simulation
// check, their hooks and callbacks as one set, repaints that may come from
// the worker thread of a run, fixed-size windows and the module's icon.
#pragma once
#include <cstdint>

#include "kit.h"

// Binds the full general group (0 when a name is missing, without a word),
// then refuses a debugger that does not simulate, with the box that says so
// unless quiet.
int ModelBind(HINSTANCE tevmodule, bool quiet = false);
// CheckExtension's rule: that processor, and simulation.
int ModelAccepts(const char *processor, int exectype, const char *want);

// The registrations of one model, given back together.
struct ModelHooks {
  enum { MAXHOOKS = 10 };
  void *hooks[MAXHOOKS];
  int nhooks;
  void *step, *reset;
};
void ModelHook(ModelHooks &set, uint32_t addr, uint32_t mask, MemHookFunction fn);
void ModelUnhook(ModelHooks &set);

// Paints the window now when the caller is its thread; from another thread
// (a run on the debugger's worker thread) it only invalidates, and the
// window's own thread paints it.
void ModelRepaint(HWND h, const RECT *r, BOOL erase);
// WM_GETMINMAXINFO of a window that keeps one size.
void ModelFixedSize(LPARAM minmax, int cx, int cy);
// The module's icon, resource 101.
void ModelRegisterIcon(HINSTANCE self);
// A LED: an ellipse filled with the brush, drawn with the default black pen.
void ModelLed(HDC dc, int left, int top, int size, HBRUSH brush);
// Registers a class once for the module's life; false when it cannot.
bool ModelClass(HINSTANCE self, const char *name, WNDPROC proc, HBRUSH background);
