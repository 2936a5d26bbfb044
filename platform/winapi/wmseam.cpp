// Stand-ins for the scroll bar and caret side of the window manager, until
// that side's own definitions replace them (theirs are strong, these weak).
#include "internal.h"

namespace wa {
__attribute__((weak)) void ncdrawscrollbars(HWND, HDC) {}
__attribute__((weak)) void nctrackscrollbar(HWND, int, POINT) {}
__attribute__((weak)) bool caretinfo(HWND *, RECT *) { return false; }
}  // namespace wa
