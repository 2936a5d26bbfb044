// The caret: one per thread, owned by a window, shown when its hide count
// comes down to zero. It lives outside every surface: the screen's
// composition inverts it over its window's picture.
#include "internal.h"

#include <map>

namespace wa {

namespace {
struct CaretRec {
  HWND owner = nullptr;
  HBITMAP bitmap = nullptr;
  int w = 1, h = 1;
  POINT pos{0, 0};
  int hidden = 1;   // a new caret is hidden until ShowCaret
};
std::map<DWORD, CaretRec> carets;   // by thread
UINT blinktime = 530;

// The calling thread's caret, when its window still lives; lock held.
CaretRec *owncaret() {
  auto it = carets.find(curthread());
  if (it == carets.end()) return nullptr;
  if (!wndl(it->second.owner)) {
    carets.erase(it);
    return nullptr;
  }
  return &it->second;
}
}  // namespace

bool caretinfo(HWND *owner, RECT *rc) {
  std::lock_guard<wa::LayerMutex> g(mx);
  for (auto &c : carets) {
    const CaretRec &k = c.second;
    WndRec *w = wndl(k.owner);
    if (!w || k.hidden > 0 || !IsWindowVisible(k.owner)) continue;
    if (owner) *owner = k.owner;
    if (rc) *rc = RECT{k.pos.x, k.pos.y, k.pos.x + k.w, k.pos.y + k.h};
    return true;
  }
  return false;
}

void resetcaret() {
  std::lock_guard<wa::LayerMutex> g(mx);
  carets.clear();
  blinktime = 530;
}

}  // namespace wa

using namespace wa;

BOOL CreateCaret(HWND h, HBITMAP bitmap, int width, int height) {
  std::lock_guard<wa::LayerMutex> g(mx);
  WndRec *w = wndl(h);
  if (!w || w->thread != curthread()) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  CaretRec c;
  c.owner = h;
  c.bitmap = bitmap;
  if (bitmap && bitmap != (HBITMAP)1) {
    SIZE sz{};
    if (GetBitmapSize(bitmap, &sz)) {
      width = sz.cx;
      height = sz.cy;
    }
  }
  c.w = width > 0 ? width : GetSystemMetrics(SM_CXBORDER);
  c.h = height > 0 ? height : GetSystemMetrics(SM_CYBORDER);
  carets[curthread()] = c;   // replaces the thread's caret, as one per thread
  caretchanged();
  return TRUE;
}

BOOL DestroyCaret() {
  std::lock_guard<wa::LayerMutex> g(mx);
  if (!carets.erase(curthread())) return FALSE;
  caretchanged();
  return TRUE;
}

static BOOL showhide(HWND h, int step) {
  std::lock_guard<wa::LayerMutex> g(mx);
  CaretRec *c = owncaret();
  if (!c || (h && h != c->owner)) return FALSE;
  if (step < 0 && c->hidden == 0) return TRUE;
  c->hidden += step;
  caretchanged();
  return TRUE;
}
BOOL ShowCaret(HWND h) { return showhide(h, -1); }
BOOL HideCaret(HWND h) { return showhide(h, 1); }

BOOL SetCaretPos(int x, int y) {
  std::lock_guard<wa::LayerMutex> g(mx);
  CaretRec *c = owncaret();
  if (!c) return FALSE;
  c->pos = POINT{x, y};
  caretchanged();
  return TRUE;
}
BOOL GetCaretPos(LPPOINT pt) {
  std::lock_guard<wa::LayerMutex> g(mx);
  CaretRec *c = owncaret();
  if (!pt) return FALSE;
  *pt = c ? c->pos : POINT{0, 0};
  return c != nullptr;
}
BOOL SetCaretBlinkTime(UINT ms) {
  std::lock_guard<wa::LayerMutex> g(mx);
  if (!ms) return FALSE;
  blinktime = ms;
  return TRUE;
}
UINT GetCaretBlinkTime() {
  std::lock_guard<wa::LayerMutex> g(mx);
  return blinktime;
}
