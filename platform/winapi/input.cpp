// Mouse input at screen points, as a display delivers it: queued raw, and
// turned into the messages of the window under the point (or the capture)
// when a thread takes its next message.
#include "internal.h"

#include <algorithm>
#include <cstdlib>
#include <deque>
#include <functional>

namespace wa {

namespace {
struct RawMouse {
  int x, y;
  int kind;     // 0 move, 1 press, 2 release
  int button;   // 0 left, 1 right, 2 middle
};
std::deque<RawMouse> raw;
int held;   // MK_ bits of the buttons down
struct {
  bool valid = false;
  HWND wnd = nullptr;
  int button = 0;
  POINT pt{};
  DWORD time = 0;
} lastpress;
// TrackMouseEvent's window: it hears WM_MOUSELEAVE once the pointer leaves
// its client area.
HWND tracked;

// The pointer is now over target (null: nowhere), in its client area or
// not: a tracked window it left hears of it. Lock held.
void leavecheck(HWND target, bool client) {
  if (!tracked || (target == tracked && client)) return;
  HWND t = tracked;
  tracked = nullptr;
  if (WndRec *w = wndl(t)) {
    queue(w->thread).posted.push_back(MSG{t, WM_MOUSELEAVE, 0, 0, now_ms(), script.mouse});
    wake();
  }
}

}  // namespace

void queuemouse(int x, int y, int kind, int button) {
  {
    std::lock_guard<wa::LayerMutex> g(mx);
    raw.push_back(RawMouse{x, y, kind, button});
  }
  wake();
}

// Where input goes that a transparent child lets through: the next sibling
// below it under the point (down to its deepest child there), else the
// parent. Lock held.
static HWND beneath(WndRec *t, POINT pt) {
  WndRec *p = wndl(t->parent);
  POINT org = clientorigin(t->parent);
  POINT c{pt.x - org.x, pt.y - org.y};
  auto at = std::find(p->kids.begin(), p->kids.end(), t->h);
  for (auto it = at == p->kids.end() ? at : at + 1; it != p->kids.end(); ++it) {
    WndRec *k = wndl(*it);
    if (k && (k->style & WS_VISIBLE) && PtInRect(&k->rect, c)) {
      HWND hit = *it;
      for (bool deeper = true; deeper;) {
        deeper = false;
        WndRec *w = wndl(hit);
        POINT o = clientorigin(hit);
        POINT q{pt.x - o.x, pt.y - o.y};
        for (HWND g : w->kids)
          if (WndRec *gw = wndl(g); gw && (gw->style & WS_VISIBLE) && PtInRect(&gw->rect, q)) {
            hit = g;
            deeper = true;
            break;
          }
      }
      return hit;
    }
  }
  return t->parent;
}

// Turns the next raw event into its message; false when it gave none (a
// disabled window, no window there, a press eaten by activation).
static bool takeone(std::unique_lock<wa::LayerMutex> &lk) {
  RawMouse e = raw.front();
  raw.pop_front();
  POINT pt{e.x, e.y};
  script.mouse = pt;
  if (e.kind == 3) {
    // The wheel turns the focus window's view (its parents get it through
    // DefWindowProc), wherever the pointer is; button holds the delta.
    HWND f = focuswnd && wndl(focuswnd) ? focuswnd : activewnd && wndl(activewnd) ? activewnd : nullptr;
    if (!f) return false;
    WPARAM keys = held;
    if (script.keys[VK_SHIFT] & 0x80) keys |= MK_SHIFT;
    if (script.keys[VK_CONTROL] & 0x80) keys |= MK_CONTROL;
    queue(wndl(f)->thread)
        .posted.push_back(MSG{f, WM_MOUSEWHEEL, MAKEWPARAM((WORD)keys, (WORD)(short)e.button),
                              MAKELPARAM((WORD)(short)pt.x, (WORD)(short)pt.y), now_ms(), pt});
    wake();
    return true;
  }
  bool captured = capturewnd && wndl(capturewnd);
  HWND target = captured ? capturewnd : shownat(pt);
  if (!target) {
    leavecheck(nullptr, false);
    return false;
  }
  static const UINT downs[3] = {WM_LBUTTONDOWN, WM_RBUTTONDOWN, WM_MBUTTONDOWN};
  static const int bits[3] = {MK_LBUTTON, MK_RBUTTON, MK_MBUTTON};
  int b = e.button < 0 || e.button > 2 ? 0 : e.button;
  UINT msg = e.kind == 1 ? downs[b] : e.kind == 2 ? downs[b] + 1 : WM_MOUSEMOVE;
  // The window says what the point hits; a transparent part passes the
  // input to the window below it (its parent here).
  LRESULT hit = HTCLIENT;
  if (!captured) {
    for (;;) {
      lk.unlock();
      hit = SendMessage(target, WM_NCHITTEST, 0, MAKELPARAM((WORD)(short)pt.x, (WORD)(short)pt.y));
      lk.lock();
      WndRec *t = wndl(target);
      if (!t) return false;
      if (hit != HTTRANSPARENT || !(t->style & WS_CHILD) || !wndl(t->parent)) break;
      target = beneath(t, pt);
    }
    if (hit == HTTRANSPARENT) hit = HTNOWHERE;
    // A disabled child passes the input to its parent; a disabled top-level
    // window (a modal dialog's owner) takes none: the cursor says so and a
    // press beeps.
    for (WndRec *t = wndl(target); t && (t->style & WS_DISABLED) && (t->style & WS_CHILD) && wndl(t->parent);
         t = wndl(target)) {
      target = t->parent;
      lk.unlock();
      hit = SendMessage(target, WM_NCHITTEST, 0, MAKELPARAM((WORD)(short)pt.x, (WORD)(short)pt.y));
      lk.lock();
      if (hit == HTTRANSPARENT) hit = HTNOWHERE;
    }
    WndRec *top = wndl(target);
    while (top && (top->style & WS_CHILD) && wndl(top->parent)) top = wndl(top->parent);
    if (!top) return false;
    if (top->style & WS_DISABLED) {
      if (e.kind == 1) held |= bits[b];
      else if (e.kind == 2) held &= ~bits[b];
      lk.unlock();
      SendMessage(target, WM_SETCURSOR, (WPARAM)target, MAKELPARAM((WORD)(short)HTERROR, msg));
      lk.lock();
      return false;
    }
  }
  script.undermouse = target;
  WndRec *w = wndl(target);
  POINT org = clientorigin(target);
  POINT c{pt.x - org.x, pt.y - org.y};
  bool client = captured || hit == HTCLIENT;
  // A drag that holds the capture stays in the window it started in.
  if (!captured) leavecheck(target, client);
  if (e.kind == 1) {
    held |= bits[b];
    // A second press soon enough, near enough, on the same window is a
    // double click for a class that asks for them, and always on a frame.
    DWORD t = now_ms();
    bool dbl = lastpress.valid && lastpress.wnd == target && lastpress.button == b &&
               t - lastpress.time <= GetDoubleClickTime() &&
               std::abs(pt.x - lastpress.pt.x) <= GetSystemMetrics(SM_CXDOUBLECLK) / 2 &&
               std::abs(pt.y - lastpress.pt.y) <= GetSystemMetrics(SM_CYDOUBLECLK) / 2;
    if (dbl && (!client || (w->cls && (w->cls->style & CS_DBLCLKS)))) {
      msg = downs[b] + 2;
      lastpress.valid = false;
    } else {
      lastpress = {true, target, b, pt, t};
    }
  } else if (e.kind == 2) {
    held &= ~bits[b];
  }
  WPARAM keys = held;
  if (script.keys[VK_SHIFT] & 0x80) keys |= MK_SHIFT;
  if (script.keys[VK_CONTROL] & 0x80) keys |= MK_CONTROL;
  LPARAM lp = client ? MAKELPARAM((WORD)(short)c.x, (WORD)(short)c.y) : MAKELPARAM((WORD)(short)pt.x, (WORD)(short)pt.y);
  if (!client) {
    // Outside the client area: the non-client message of the same kind,
    // with the hit code and the screen point.
    msg = msg - WM_MOUSEMOVE + WM_NCMOUSEMOVE;
    keys = (WPARAM)hit;
  }
  DWORD thread = w->thread;
  if (!captured) {
    lk.unlock();
    SendMessage(target, WM_SETCURSOR, (WPARAM)target, MAKELPARAM((WORD)hit, msg));
    bool eat = false;
    if (e.kind == 1 && IsWindow(target)) {
      // A press activates the window it lands on and brings it to the top.
      HWND top = GetAncestor(target, GA_ROOT);
      LRESULT ma = SendMessage(target, WM_MOUSEACTIVATE, (WPARAM)top, MAKELPARAM((WORD)hit, msg));
      if (ma == MA_ACTIVATE || ma == MA_ACTIVATEANDEAT || ma == 0) {
        if (top && GetActiveWindow() != top && IsWindow(top)) SetActiveWindow(top);
      }
      eat = ma == MA_ACTIVATEANDEAT || ma == MA_NOACTIVATEANDEAT;
    }
    lk.lock();
    if (eat || !wndl(target)) return false;
  }
  queue(thread).posted.push_back(MSG{target, msg, keys, lp, now_ms(), pt});
  wake();
  return true;
}

bool takerawmouse(std::unique_lock<wa::LayerMutex> &lk) {
  // Events that give no message do not end the taking: the next one is
  // looked at at once, so that nothing waits behind them.
  bool any = false;
  while (!raw.empty()) {
    if (takeone(lk)) return true;
    any = true;
  }
  return any;
}

// Functions for a thread's next idle moments, one per moment, in order.
static std::deque<std::pair<DWORD, std::function<void()>>> idlefns;

void queueidle(std::function<void()> fn) {
  {
    std::lock_guard<wa::LayerMutex> g(mx);
    idlefns.emplace_back(curthread(), std::move(fn));
  }
  wake();
}
bool hasidle() {
  DWORD self = curthread();
  for (auto &f : idlefns)
    if (f.first == self) return true;
  return false;
}
bool runidle() {
  std::function<void()> fn;
  {
    std::lock_guard<wa::LayerMutex> g(mx);
    DWORD self = curthread();
    for (auto it = idlefns.begin(); it != idlefns.end(); ++it)
      if (it->first == self) {
        fn = std::move(it->second);
        idlefns.erase(it);
        break;
      }
  }
  if (!fn) return false;
  fn();
  return true;
}

void resetinput() {
  std::lock_guard<wa::LayerMutex> g(mx);
  idlefns.clear();
  raw.clear();
  held = 0;
  lastpress.valid = false;
  tracked = nullptr;
}

}  // namespace wa

using namespace wa;

BOOL TrackMouseEvent(LPTRACKMOUSEEVENT tme) {
  if (!tme || tme->cbSize < sizeof(TRACKMOUSEEVENT)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  std::lock_guard<wa::LayerMutex> g(mx);
  if (tme->dwFlags & TME_QUERY) {
    tme->dwFlags = tracked ? TME_LEAVE : 0;
    tme->hwndTrack = tracked;
    tme->dwHoverTime = 0;
    return TRUE;
  }
  if (!(tme->dwFlags & TME_LEAVE)) return TRUE;
  if (tme->dwFlags & TME_CANCEL) {
    if (tracked == tme->hwndTrack) tracked = nullptr;
    return TRUE;
  }
  if (!wndl(tme->hwndTrack)) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  // One window at a time is tracked; one the pointer is not over hears at once.
  tracked = tme->hwndTrack;
  POINT c = script.mouse, org = clientorigin(tracked);
  RECT cr{};
  GetClientRect(tracked, &cr);
  bool over = script.undermouse == tracked && PtInRect(&cr, POINT{c.x - org.x, c.y - org.y});
  if (!over) leavecheck(nullptr, false);
  return TRUE;
}
