// Window classes and windows: creation, destruction, relations, words,
// texts, show and enable states, focus, rectangles and painting state.
#include "internal.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <sys/syscall.h>
#include <unistd.h>

namespace wa {

// Carries out the platform's window and window-class calls within one process, on records kept in
// the tables here. A handle is only a key: wndl finds its record, while toplevel and each record's
// kids hold the handles from front to back. The functions here copy what they need under mx and
// let go of it before SendMessage, because a window procedure may call back in or destroy the
// window; that is why handles are looked up again afterwards. Changes of place and size go through
// setrect, whose messages come back to DefWindowProc for limits, WM_MOVE and WM_SIZE. A destroyed
// record stays in graveyard until resetwindows.
LayerMutex mx;
std::condition_variable_any cv;
std::vector<HWND> toplevel;
// Handles, not records, and null when no window has the role. destroytree clears each of them when
// its window, or a parent of it, goes, so that none is left naming a window that can no longer be
// found.
HWND focuswnd, activewnd, capturewnd;
bool paintpending;
Record rec;
Script script;

// Held through pointers so that a record keeps its address when the vector grows or closes a gap:
// every window record points straight at its class.
static std::vector<std::unique_ptr<ClassRec>> classes;
// Keyed by the handle's numeric value. destroytree moves the owning pointer to graveyard, which
// leaves the record at the same address, so a WndRec pointer taken before a destroy can still be
// read until resetwindows.
static std::unordered_map<uintptr_t, std::unique_ptr<WndRec>> windows;
static std::vector<std::unique_ptr<WndRec>> graveyard;   // destroyed records, freed at reset
// Counts up by one for each class registered. Neither UnregisterClass nor resetwindows turns it
// back.
static ATOM nextatom = 0xC000;
// One value for each thread, so a failure on one thread does not show on another. Calls that
// succeed leave it as it was; only a failure here or SetLastError writes it.
static thread_local DWORD lasterror;
// An answer for GetDesktopWindow, SetParent and GetAncestor, with no record behind it. The number
// lies below the first one newid gives, so it does not meet a real window's handle.
static HWND desktop = (HWND)(uintptr_t)0x10010;

std::string lower(const std::string &s) {
  std::string r(s);
  for (char &c : r) c = (char)tolower((unsigned char)c);
  return r;
}
bool ieq(const char *a, const char *b) { return a && b && strcasecmp(a, b) == 0; }
// Gives 0x20000, then 0x20004 and so on, and is not turned back by a reset. A handle kept from a
// destroyed window therefore finds nothing, rather than some newer window. The counter is atomic,
// so the caller needs no lock.
uintptr_t newid() {
  static std::atomic<uintptr_t> next{0x20000};
  return next.fetch_add(4);
}
// The kernel's thread id, asked for once on each thread and then kept, so that stamping a window
// with its thread costs no system call.
DWORD curthread() {
  static thread_local DWORD id = (DWORD)syscall(SYS_gettid);
  return id;
}
// Brings the ways of naming a resource to one form. An integer in the pointer and the text "#12"
// both give the number 12; any other text is put in upper case, so that names compare without
// regard to case. "#x" has no digit after the sign and stays text, as "#X".
ResName resname(LPCSTR name) {
  ResName r;
  if (IS_INTRESOURCE(name)) {
    r.isint = true;
    r.id = (UINT)(uintptr_t)name;
  } else if (name[0] == '#' && name[1] >= '0' && name[1] <= '9') {
    r.isint = true;
    r.id = (UINT)strtoul(name + 1, nullptr, 10);
  } else {
    r.text = name;
    for (char &c : r.text) c = (char)toupper((unsigned char)c);
  }
  return r;
}
// Uses up one planned failure: a matching entry with count 2 makes two calls fail and then lets
// the third through. An entry without a class name matches any class. A class given as an atom has
// no text to compare, so only such a nameless entry can catch it.
bool takefailure(std::vector<Script::Fail> &list, const char *cls) {
  std::string name = IS_INTRESOURCE(cls) ? std::string() : std::string(cls);
  for (auto &f : list)
    if (f.count > 0 && (f.cls.empty() || ieq(f.cls.c_str(), name.c_str()))) {
      f.count--;
      return true;
    }
  return false;
}

// The caller holds mx. Gives null for a null handle, an unknown one and a window already
// destroyed, so one test of the result covers all three.
WndRec *wndl(HWND h) {
  auto it = windows.find((uintptr_t)h);
  return it == windows.end() ? nullptr : it->second.get();
}
WndRec *wnd(HWND h) {
  std::lock_guard<wa::LayerMutex> g(mx);
  return wndl(h);
}
// Returns a copy, front window first, so that the caller can send messages or destroy windows
// while it walks the list. An entry may have died by the time it is reached; callers that care
// check it again. A null handle means the top-level windows, an unknown one gives an empty list.
std::vector<HWND> children(HWND h) {
  std::lock_guard<wa::LayerMutex> g(mx);
  if (!h) return toplevel;
  WndRec *w = wndl(h);
  return w ? w->kids : std::vector<HWND>();
}
// Sorts handles by the serial that CreateWindowEx gave them, which has nothing to do with their
// front-to-back order. The serials are copied under the lock and sorted without it. Serials start
// at 1, so a handle without a record counts as 0 and goes to the front; the stable sort keeps
// several such handles in the order they came.
void creationsort(std::vector<HWND> &v) {
  std::vector<std::pair<uint64_t, HWND>> made;
  made.reserve(v.size());
  {
    std::lock_guard<wa::LayerMutex> g(mx);
    for (HWND h : v) {
      WndRec *w = wndl(h);
      made.emplace_back(w ? w->serial : 0, h);
    }
  }
  std::stable_sort(made.begin(), made.end(), [](auto &a, auto &b) { return a.first < b.first; });
  for (size_t i = 0; i < v.size(); i++) v[i] = made[i].second;
}

// ------------------------------------------------------------- classes
static HINSTANCE instof(HINSTANCE i) { return i ? i : mainmodule(); }

// The caller holds mx. The name may be text, compared without regard to case, or an atom. A class
// of the asking module wins at once; failing that the last match that is a system or
// CS_GLOBALCLASS class, and failing that the first match from any module. So a module's own
// "Button" hides a global one for that module alone.
ClassRec *findclass(LPCSTR name, HINSTANCE inst) {
  ClassRec *any = nullptr, *global = nullptr;
  for (auto &c : classes) {
    bool match = IS_INTRESOURCE(name) ? c->atom == (ATOM)(uintptr_t)name : ieq(c->name.c_str(), name);
    if (!match) continue;
    if (c->inst == instof(inst)) return c.get();
    if (c->system || (c->style & CS_GLOBALCLASS)) global = c.get();
    if (!any) any = c.get();
  }
  // Modules share one process here, so a class of another module is found
  // when its own module has none (the platform would search system classes).
  return global ? global : any;
}

// Both public register calls and registersystem end here. The class name and a textual menu name
// are copied, so the caller's buffers may go afterwards. System classes skip the planned failures,
// so a script cannot take away a class that the layer itself needs.
static ATOM registerclass(const WNDCLASSEX &wc, bool system) {
  if (!wc.lpszClassName || !wc.lpfnWndProc) {
    lasterror = ERROR_INVALID_PARAMETER;
    return 0;
  }
  if (!system && takefailure(script.failregister, wc.lpszClassName)) {
    lasterror = ERROR_NOT_ENOUGH_MEMORY;
    return 0;
  }
  std::lock_guard<wa::LayerMutex> g(mx);
  HINSTANCE inst = instof(wc.hInstance);
  // Two modules may each have a class of the same name, but an existing CS_GLOBALCLASS one blocks
  // the name for all of them. Case makes no difference: "edit" clashes with "EDIT".
  for (auto &c : classes)
    if (ieq(c->name.c_str(), wc.lpszClassName) && (c->inst == inst || (c->style & CS_GLOBALCLASS))) {
      lasterror = ERROR_CLASS_ALREADY_EXISTS;
      return 0;
    }
  auto c = std::make_unique<ClassRec>();
  c->name = wc.lpszClassName;
  c->atom = nextatom++;
  c->style = wc.style;
  c->proc = wc.lpfnWndProc;
  // A negative count becomes 0, since these numbers size the zeroed byte blocks of the class and
  // of each of its windows.
  c->clsextra = std::max(0, wc.cbClsExtra);
  c->wndextra = std::max(0, wc.cbWndExtra);
  c->inst = inst;
  c->icon = wc.hIcon;
  c->iconsm = wc.hIconSm;
  c->cursor = wc.hCursor;
  c->background = wc.hbrBackground;
  // Text goes into menutext, an integer id stays in menuname as the pointer it came as. Readers
  // ask whether menutext is empty to know which one holds, so the two must not both be set.
  // Neither set means a class without a menu.
  if (wc.lpszMenuName && !IS_INTRESOURCE(wc.lpszMenuName)) {
    c->menutext = wc.lpszMenuName;
    c->menuname = nullptr;
  } else {
    c->menuname = wc.lpszMenuName;
  }
  c->clsbytes.assign(c->clsextra, 0);
  c->system = system;
  // Read before the move, which leaves c empty.
  ATOM a = c->atom;
  classes.push_back(std::move(c));
  return a;
}

// CS_GLOBALCLASS lets every module find the class, and a null instance files it under the main
// module. The system mark keeps it from being unregistered and lets it outlast resetwindows.
ATOM registersystem(const char *name, WNDPROC proc, int extra, UINT style) {
  WNDCLASSEX wc{};
  wc.cbSize = sizeof wc;
  wc.style = style | CS_GLOBALCLASS;
  wc.lpfnWndProc = proc;
  wc.cbWndExtra = extra;
  wc.lpszClassName = name;
  wc.hCursor = stockcursor(32512);
  return registerclass(wc, true);
}

}  // namespace wa

using namespace wa;

// The layer's own classes go in first, so that the clash test in registerclass has them to compare
// with. A null record gives 0 and leaves the last error alone.
ATOM RegisterClassEx(const WNDCLASSEX *wc) {
  registersystemclasses();
  return wc ? registerclass(*wc, false) : 0;
}
// Copies the older record into the newer one, field by field. The small icon, which the older
// record lacks, stays null.
ATOM RegisterClass(const WNDCLASS *wc) {
  if (!wc) return 0;
  registersystemclasses();
  WNDCLASSEX x{};
  x.cbSize = sizeof x;
  x.style = wc->style;
  x.lpfnWndProc = wc->lpfnWndProc;
  x.cbClsExtra = wc->cbClsExtra;
  x.cbWndExtra = wc->cbWndExtra;
  x.hInstance = wc->hInstance;
  x.hIcon = wc->hIcon;
  x.hCursor = wc->hCursor;
  x.hbrBackground = wc->hbrBackground;
  x.lpszMenuName = wc->lpszMenuName;
  x.lpszClassName = wc->lpszClassName;
  return registerclass(x, false);
}

// Unlike findclass this takes only a class of the very module asked for: there is no falling back
// on a global class or on another module's, and system classes are passed over.
BOOL UnregisterClass(LPCSTR name, HINSTANCE inst) {
  std::lock_guard<wa::LayerMutex> g(mx);
  for (auto it = classes.begin(); it != classes.end(); ++it) {
    ClassRec *c = it->get();
    bool match = IS_INTRESOURCE(name) ? c->atom == (ATOM)(uintptr_t)name : ieq(c->name.c_str(), name);
    if (!match || c->system || c->inst != instof(inst)) continue;
    if (c->windows > 0) {
      lasterror = ERROR_CLASS_ALREADY_EXISTS;   // the platform refuses while windows of it exist
      return FALSE;
    }
    // Records of destroyed windows may still point here: keep it until reset.
    static std::vector<std::unique_ptr<ClassRec>> retired;
    // Moving the pointer keeps the record at its address for those that point to it. The emptied
    // slot is erased after that, and the function leaves at once because the erase ends the
    // iterator's use.
    retired.push_back(std::move(*it));
    classes.erase(it);
    return TRUE;
  }
  lasterror = ERROR_CLASS_DOES_NOT_EXIST;
  return FALSE;
}

// The two names handed out point into the class record, not to copies, so they last as long as the
// record does. cbSize is not touched.
static void fillclass(const ClassRec *c, WNDCLASSEX *wc) {
  wc->style = c->style;
  wc->lpfnWndProc = c->proc;
  wc->cbClsExtra = c->clsextra;
  wc->cbWndExtra = c->wndextra;
  wc->hInstance = c->inst;
  wc->hIcon = c->icon;
  wc->hIconSm = c->iconsm;
  wc->hCursor = c->cursor;
  wc->hbrBackground = c->background;
  wc->lpszMenuName = c->menutext.empty() ? c->menuname : c->menutext.c_str();
  wc->lpszClassName = c->name.c_str();
}

BOOL GetClassInfoEx(HINSTANCE inst, LPCSTR name, LPWNDCLASSEX wc) {
  registersystemclasses();
  std::lock_guard<wa::LayerMutex> g(mx);
  ClassRec *c = findclass(name, inst);
  if (!c || !wc) {
    lasterror = ERROR_CLASS_DOES_NOT_EXIST;
    return FALSE;
  }
  fillclass(c, wc);
  return TRUE;
}
// The names come from the class record itself, so they stay readable after the local x is gone.
BOOL GetClassInfo(HINSTANCE inst, LPCSTR name, LPWNDCLASS wc) {
  WNDCLASSEX x{};
  if (!wc || !GetClassInfoEx(inst, name, &x)) return FALSE;
  wc->style = x.style;
  wc->lpfnWndProc = x.lpfnWndProc;
  wc->cbClsExtra = x.cbClsExtra;
  wc->cbWndExtra = x.cbWndExtra;
  wc->hInstance = x.hInstance;
  wc->hIcon = x.hIcon;
  wc->hCursor = x.hCursor;
  wc->hbrBackground = x.hbrBackground;
  wc->lpszMenuName = x.lpszMenuName;
  wc->lpszClassName = x.lpszClassName;
  return TRUE;
}

// Cuts the name to fit and always ends it with a zero. With size 5, "Button" becomes "Butt" and 4
// is returned, the count without the zero.
int GetClassName(HWND h, LPSTR buf, int size) {
  std::lock_guard<wa::LayerMutex> g(mx);
  WndRec *w = wndl(h);
  if (!w || !buf || size <= 0) return 0;
  int n = std::min((int)w->cls->name.size(), size - 1);
  memcpy(buf, w->cls->name.data(), n);
  buf[n] = 0;
  return n;
}

ULONG_PTR GetClassLongPtr(HWND h, int index) {
  std::lock_guard<wa::LayerMutex> g(mx);
  WndRec *w = wndl(h);
  if (!w) return 0;
  ClassRec *c = w->cls;
  switch (index) {
  case GCLP_MENUNAME: return (ULONG_PTR)(c->menutext.empty() ? c->menuname : c->menutext.c_str());
  case GCLP_HBRBACKGROUND: return (ULONG_PTR)c->background;
  case GCLP_HCURSOR: return (ULONG_PTR)c->cursor;
  case GCLP_HICON: return (ULONG_PTR)c->icon;
  case GCLP_HMODULE: return (ULONG_PTR)c->inst;
  case GCL_CBWNDEXTRA: return c->wndextra;
  case GCL_CBCLSEXTRA: return c->clsextra;
  case GCLP_WNDPROC: return (ULONG_PTR)c->proc;
  case GCL_STYLE: return c->style;
  case GCW_ATOM: return c->atom;
  }
  // Any index from 0 up is a byte offset into the class's extra bytes, and the whole value must
  // fit: with 8-byte values and 12 extra bytes, offsets 0 to 4 are accepted. An offset need not be
  // aligned, which is why memcpy reads the value.
  if (index >= 0 && index + (int)sizeof(ULONG_PTR) <= c->clsextra) {
    ULONG_PTR v;
    memcpy(&v, &c->clsbytes[index], sizeof v);
    return v;
  }
  lasterror = ERROR_INVALID_PARAMETER;
  return 0;
}
// Writes to the class record that all windows of the class share, so a new cursor or background
// counts for those already made. A new procedure reaches only windows created later, since each
// window took its own copy at creation. The menu name, the module and the byte counts can be read
// but not set.
ULONG_PTR SetClassLongPtr(HWND h, int index, LONG_PTR value) {
  std::lock_guard<wa::LayerMutex> g(mx);
  WndRec *w = wndl(h);
  if (!w) return 0;
  ClassRec *c = w->cls;
  ULONG_PTR old = 0;
  switch (index) {
  case GCLP_HBRBACKGROUND: old = (ULONG_PTR)c->background; c->background = (HBRUSH)value; return old;
  case GCLP_HCURSOR: old = (ULONG_PTR)c->cursor; c->cursor = (HCURSOR)value; return old;
  case GCLP_HICON: old = (ULONG_PTR)c->icon; c->icon = (HICON)value; return old;
  case GCLP_WNDPROC: old = (ULONG_PTR)c->proc; c->proc = (WNDPROC)value; return old;
  case GCL_STYLE: old = c->style; c->style = (UINT)value; return old;
  }
  if (index >= 0 && index + (int)sizeof(ULONG_PTR) <= c->clsextra) {
    memcpy(&old, &c->clsbytes[index], sizeof old);
    memcpy(&c->clsbytes[index], &value, sizeof value);
    return old;
  }
  lasterror = ERROR_INVALID_PARAMETER;
  return 0;
}
DWORD GetClassLong(HWND h, int index) { return (DWORD)GetClassLongPtr(h, index); }
DWORD SetClassLong(HWND h, int index, LONG value) { return (DWORD)SetClassLongPtr(h, index, value); }

// ---------------------------------------------------------- geometry
namespace wa {

// Works out how far the client area lies inside the window on each side. The border kinds exclude
// each other, the sizing frame first; the sunken edge comes on top. A WS_OVERLAPPEDWINDOW window
// with a menu has a border of 4 and a top of 4 + 19 + 19 = 42, so in is {4, 42, 4, 4}; a vertical
// scroll bar makes the right side 20.
void nonclient(DWORD style, DWORD exstyle, bool menu, RECT &in) {
  int b = 0;
  if (style & WS_THICKFRAME) b = GetSystemMetrics(SM_CXFRAME);
  else if ((style & WS_DLGFRAME) || (exstyle & WS_EX_DLGMODALFRAME)) b = GetSystemMetrics(SM_CXDLGFRAME);
  else if (style & WS_BORDER) b = GetSystemMetrics(SM_CXBORDER);
  if (exstyle & WS_EX_CLIENTEDGE) b += GetSystemMetrics(SM_CXEDGE);
  in = {b, b, b, b};
  // WS_CAPTION is WS_BORDER and WS_DLGFRAME together, so both bits must be there; a plain test
  // would take any bordered window for one with a caption.
  if ((style & WS_CAPTION) == WS_CAPTION) in.top += GetSystemMetrics(SM_CYCAPTION);
  if (menu) in.top += GetSystemMetrics(SM_CYMENU);
  if (style & WS_VSCROLL) in.right += GetSystemMetrics(SM_CXVSCROLL);
  if (style & WS_HSCROLL) in.bottom += GetSystemMetrics(SM_CYHSCROLL);
}

static RECT insetsof(const WndRec *w) { return windowinsets(w); }

// Keeps the client area and insets that belong to the frame as it now stands. A later style change
// alters what clientrect_of computes straight away, so setrect needs these saved values to tell
// what the client area was before. The caller holds mx.
void noteframe(WndRec *w) {
  w->framedclient = clientrect_of(w);
  w->framedinsets = insetsof(w);
}

// The client area in its own coordinates, so left and top are 0. A 200 by 100 window with insets
// {4, 23, 4, 4} has one of 192 by 73. A window smaller than its frame gets 0 rather than a
// negative size. The caller holds mx.
RECT clientrect_of(const WndRec *w) {
  RECT in = insetsof(w);
  int cx = std::max<LONG>(0, w->rect.right - w->rect.left - in.left - in.right);
  int cy = std::max<LONG>(0, w->rect.bottom - w->rect.top - in.top - in.bottom);
  return RECT{0, 0, cx, cy};
}

// Screen position of the window's top-left corner.
static POINT windoworigin(HWND h) {
  std::lock_guard<wa::LayerMutex> g(mx);
  return windoworigin_l(wndl(h));
}
POINT windoworigin_l(const WndRec *start) {
  POINT p{0, 0};
  // A child's rect counts from its parent's client area, so each step up adds the child's place
  // and the parent's insets, until a window without WS_CHILD, whose rect is already on the screen.
  // A child at (10, 10) in a window at (100, 50) with insets of 4 and 23 lies at (100 + 4 + 10, 50
  // + 23 + 10) = (114, 83). A null start gives (0, 0).
  for (const WndRec *w = start; w; w = (w->style & WS_CHILD) ? wndl(w->parent) : nullptr) {
    p.x += w->rect.left;
    p.y += w->rect.top;
    if (!(w->style & WS_CHILD)) break;
    WndRec *p2 = wndl(w->parent);
    if (p2) {
      RECT in = insetsof(p2);
      p.x += in.left;
      p.y += in.top;
    }
  }
  return p;
}

POINT clientorigin(HWND h) {
  POINT p = windoworigin(h);
  std::lock_guard<wa::LayerMutex> g(mx);
  WndRec *w = wndl(h);
  if (w) {
    RECT in = insetsof(w);
    p.x += in.left;
    p.y += in.top;
  }
  return p;
}

// Tells the parent of a child, or the owner of a top-level window, with the control's id in the
// low word and the code in the high one. Receiver and id are copied first and the lock let go,
// since the handler may well destroy the control. Without a receiver the answer is 0.
LRESULT notifyparent(HWND ctl, UINT code) {
  HWND parent;
  LONG_PTR id;
  {
    std::lock_guard<wa::LayerMutex> g(mx);
    WndRec *w = wndl(ctl);
    if (!w) return 0;
    parent = (w->style & WS_CHILD) ? w->parent : w->owner;
    id = w->id;
  }
  if (!parent) return 0;
  return SendMessage(parent, WM_COMMAND, MAKEWPARAM((WORD)id, code), (LPARAM)ctl);
}

// Moves a window the platform's way: WM_WINDOWPOSCHANGING may adjust the
// place, WM_WINDOWPOSCHANGED follows, and its default handling sends
// WM_MOVE and WM_SIZE. A change of the minimised or maximised state always
// gives a WM_SIZE, and so does a new frame that changes the client area.
void setrect(HWND h, RECT r, bool statechanged, bool framechanged) {
  RECT old, oldclient, oldin;
  UINT clsstyle;
  {
    std::lock_guard<wa::LayerMutex> g(mx);
    WndRec *w = wndl(h);
    if (!w) return;
    // The state before the change is taken now, because the messages below may alter the window
    // and the comparisons further down need what was there first.
    old = w->rect;
    oldclient = clientrect_of(w);
    oldin = insetsof(w);
    clsstyle = w->cls ? w->cls->style : 0;
    // The frame the style asks for replaces the one drawn: the client
    // area measured before the change is the one the window had.
    if (framechanged) {
      oldclient = w->framedclient;
      oldin = w->framedinsets;
    }
  }
  WINDOWPOS wp{h, nullptr, r.left, r.top, r.right - r.left, r.bottom - r.top, SWP_NOZORDER | SWP_NOACTIVATE};
  if (old.left == r.left && old.top == r.top) wp.flags |= SWP_NOMOVE;
  if (old.right - old.left == r.right - r.left && old.bottom - old.top == r.bottom - r.top) wp.flags |= SWP_NOSIZE;
  if (statechanged) wp.flags |= SWP_STATECHANGED;
  if (framechanged) wp.flags |= SWP_FRAMECHANGED;
  // Nothing to move, size or redraw: leaving here means a call that repeats the present place
  // sends no message, which also ends the round when a WM_SIZE handler sets its own size again.
  if ((wp.flags & SWP_NOMOVE) && (wp.flags & SWP_NOSIZE) && !statechanged && !framechanged) return;
  // The handler gets wp itself and may change it; DefWindowProc cuts cx and cy to the tracking
  // limits here. From this point on wp counts, not r.
  SendMessage(h, WM_WINDOWPOSCHANGING, 0, (LPARAM)&wp);
  // What the window's limits left of the change decides what it is told: a
  // size held at its limit is no new size, so that a WM_SIZE handler that
  // asks again for the same size does not start the round once more.
  if (old.left == wp.x && old.top == wp.y) wp.flags |= SWP_NOMOVE;
  if (old.right - old.left == wp.cx && old.bottom - old.top == wp.cy) wp.flags |= SWP_NOSIZE;
  RECT nowclient, nowin;
  {
    std::lock_guard<wa::LayerMutex> g(mx);
    WndRec *w = wndl(h);
    // The handler of WM_WINDOWPOSCHANGING may have destroyed the window, so the record is looked
    // up anew.
    if (!w) return;
    // Marked once with the old rect and again after the change, so that both the place the window
    // leaves and the one it takes are drawn again.
    screendirtywindow(h);
    w->rect = RECT{wp.x, wp.y, wp.x + wp.cx, wp.y + wp.cy};
    // Has to follow the new rect, from which the client area is computed.
    noteframe(w);
    nowclient = w->framedclient;
    nowin = w->framedinsets;
    screendirtywindow(h);
  }
  bool clientsized = nowclient.right != oldclient.right || nowclient.bottom != oldclient.bottom;
  bool clientmoved = nowin.left != oldin.left || nowin.top != oldin.top;
  // The window kept its size but its client area did not. When a scroll bar appears in a 200 wide
  // window with borders of 4, the client width goes from 192 to 176. The flag is what makes
  // DefWindowProc send WM_SIZE although SWP_NOSIZE is set.
  if ((wp.flags & SWP_NOSIZE) && clientsized) wp.flags |= SWP_CLIENTRESIZED;
  if (!(wp.flags & SWP_NOSIZE) || statechanged || framechanged) ncinvalidate(h);
  SendMessage(h, WM_WINDOWPOSCHANGED, 0, (LPARAM)&wp);
  // With another client origin or show state, nothing drawn before can be taken to lie in the
  // right place, so the whole client area is marked.
  if (statechanged || clientmoved) {
    InvalidateRect(h, nullptr, TRUE);
  } else if (clientsized) {
    // The whole client area with the class's redraw styles, else only what
    // the new size uncovers (where a hidden scroll bar lay, say).
    RECT now;
    // Measured again because the handlers of WM_WINDOWPOSCHANGED may have sized the window once
    // more.
    GetClientRect(h, &now);
    bool wider = now.right != oldclient.right, taller = now.bottom != oldclient.bottom;
    if ((wider && (clsstyle & CS_HREDRAW)) || (taller && (clsstyle & CS_VREDRAW))) {
      InvalidateRect(h, nullptr, TRUE);
    } else {
      // From 100 by 80 to 120 by 90 this marks {100, 0, 120, 90} and then {0, 80, 120, 90}. A
      // window keeps a single update rectangle, so growth both ways at once joins the two into the
      // whole area; growth one way marks its strip alone.
      if (now.right > oldclient.right) {
        RECT strip{oldclient.right, 0, now.right, now.bottom};
        InvalidateRect(h, &strip, TRUE);
      }
      if (now.bottom > oldclient.bottom) {
        RECT strip{0, oldclient.bottom, now.right, now.bottom};
        InvalidateRect(h, &strip, TRUE);
      }
    }
  }
}

}  // namespace wa

// ------------------------------------------------------------- windows
static int defaultpos = 0;
static RECT maxrect(WndRec *w);

// Windows whose size the tracking limits bound: overlapped ones and those
// with a sizing frame.
static bool sizelimited(DWORD style) { return (style & WS_THICKFRAME) || !(style & (WS_POPUP | WS_CHILD)); }

// The defaults a window's WM_GETMINMAXINFO starts from: maximised it fills
// the screen (a child its parent's client area) with its borders outside;
// the tracking sizes come from the system metrics.
static void defaultminmax(WndRec *w, MINMAXINFO &mi) {
  // The caller holds mx. Without a record the bare screen serves. For a sizable top-level window
  // on a 1024 by 768 screen maxrect gives {-4, -4, 1028, 772}, so the maximised size is 1032 by
  // 776 at (-4, -4).
  RECT m = w ? maxrect(w) : RECT{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
  mi.ptMaxSize = POINT{m.right - m.left, m.bottom - m.top};
  mi.ptMaxPosition = POINT{m.left, m.top};
  // A window with a caption or a border keeps room for its caption; a
  // sizing frame alone may close in to its own borders.
  if (!w || (w->style & (WS_BORDER | WS_DLGFRAME))) {
    mi.ptMinTrackSize = POINT{GetSystemMetrics(SM_CXMINTRACK), GetSystemMetrics(SM_CYMINTRACK)};
  } else {
    RECT in;
    nonclient(w->style & ~(WS_VSCROLL | WS_HSCROLL), w->exstyle, false, in);
    mi.ptMinTrackSize = POINT{in.left + in.right, in.top + in.bottom};
  }
  // The largest tracking size is raised to the maximised size where that is greater, as with a
  // child whose parent's client area is larger than the screen; the limits would otherwise forbid
  // the size that maximising gives.
  mi.ptMaxTrackSize = POINT{std::max<LONG>(GetSystemMetrics(SM_CXMAXTRACK), mi.ptMaxSize.x),
                            std::max<LONG>(GetSystemMetrics(SM_CYMAXTRACK), mi.ptMaxSize.y)};
}

// The defaults are filled in under the lock and the window is asked without it, so its procedure
// may change any of them. Creation and the default WM_WINDOWPOSCHANGING handling both take their
// limits from here.
MINMAXINFO wa::minmaxinfo(HWND h) {
  MINMAXINFO mi{};
  {
    std::lock_guard<wa::LayerMutex> g(mx);
    defaultminmax(wndl(h), mi);
  }
  SendMessage(h, WM_GETMINMAXINFO, 0, (LPARAM)&mi);
  // A minimum above the maximum leaves the minimum.
  mi.ptMaxTrackSize.x = std::max(mi.ptMaxTrackSize.x, mi.ptMinTrackSize.x);
  mi.ptMaxTrackSize.y = std::max(mi.ptMaxTrackSize.y, mi.ptMinTrackSize.y);
  return mi;
}

// Builds the record hidden, loads a class menu, fits the size to the limits, and then sends
// WM_NCCREATE, WM_CREATE, WM_SIZE and WM_MOVE before it shows anything. Either create message can
// refuse the window. Any of these handlers may destroy it, so the handle is tested again before it
// is returned.
HWND CreateWindowEx(DWORD exstyle, LPCSTR clsname, LPCSTR title, DWORD style, int x, int y, int cx, int cy,
                    HWND parent, HMENU menuorid, HINSTANCE inst, LPVOID param) {
  registersystemclasses();
  scriptstart();
  if (!clsname) {
    lasterror = ERROR_INVALID_PARAMETER;
    return nullptr;
  }
  if (takefailure(script.failcreate, clsname)) {
    lasterror = ERROR_NOT_ENOUGH_MEMORY;
    return nullptr;
  }
  // A message-only window is kept as a plain top-level window without an owner.
  if (parent == HWND_MESSAGE) parent = nullptr;
  // An MDI child is a child of the MDI client even when the caller left WS_CHILD out. This comes
  // before the parent test and all the branches on style below, so that they treat it as one.
  if ((exstyle & WS_EX_MDICHILD) && parent && ismdiclient(parent)) style |= WS_CHILD;
  if ((style & WS_CHILD) && !IsWindow(parent)) {
    lasterror = ERROR_INVALID_WINDOW_HANDLE;
    return nullptr;
  }
  HWND h;
  {
    std::lock_guard<wa::LayerMutex> g(mx);
    ClassRec *c = findclass(clsname, inst);
    if (!c) {
      lasterror = ERROR_CANNOT_FIND_WND_CLASS;
      return nullptr;
    }
    auto w = std::make_unique<WndRec>();
    static uint64_t made = 0;
    h = (HWND)newid();
    w->h = h;
    // Starts at 1, which leaves 0 to creationsort for handles without a record. The lock guards
    // the counter.
    w->serial = ++made;
    w->thread = curthread();
    w->cls = c;
    // A copy, so that SetWindowLongPtr can put another procedure in front of this one window
    // without touching its class.
    w->proc = c->proc;
    w->title = title ? title : "";
    w->style = style;
    w->exstyle = exstyle;
    w->inst = inst ? inst : mainmodule();
    w->extra.assign(c->wndextra, 0);
    if (style & WS_CHILD) {
      w->parent = parent;
      w->id = (LONG_PTR)menuorid;
      // For a child a default place or size simply means 0. The first value of each pair decides
      // for both: y and cy are not looked at when x or cx asks for the default.
      if (x == CW_USEDEFAULT) x = y = 0;
      if (cx == CW_USEDEFAULT) cx = cy = 0;
    } else {
      // Top-level windows: the parent argument names the owner.
      WndRec *o = wndl(parent);
      while (o && (o->style & WS_CHILD)) o = wndl(o->parent);
      // The loop above climbs from a child to the window that holds it, so a control given as
      // parent makes its top-level window the owner. Ownership between top-level windows is what
      // destroytree goes by when it takes popups along.
      w->owner = o ? o->h : nullptr;
      w->menu = menuorid;
      int sw = GetSystemMetrics(SM_CXSCREEN), sh = GetSystemMetrics(SM_CYSCREEN);
      if (x == CW_USEDEFAULT) {
        // Steps down the diagonal from 20 to 44, 68 and on to 188, then starts at 20 again with
        // the ninth window.
        x = y = 20 + 24 * (defaultpos++ % 8);
      }
      if (cx == CW_USEDEFAULT) {
        cx = sw * 3 / 4;
        cy = sh * 3 / 4;
      }
    }
    w->rect = RECT{x, y, x + cx, y + cy};
    // The place SW_RESTORE goes back to. ShowWindow writes it again whenever it leaves the normal
    // state.
    w->normal = w->rect;
    w->ncinvalid = true;
    w->nccaption = false;
    // The window starts hidden; WS_VISIBLE is applied after WM_CREATE.
    w->style &= ~(WS_VISIBLE | WS_MINIMIZE | WS_MAXIMIZE);
    // Paired with the decrement in destroytree; UnregisterClass refuses the class while this is
    // above 0.
    c->windows++;
    if (style & WS_CHILD) {
      // At the bottom, yet above the group boxes there, which frame the
      // controls made after them.
      WndRec *p = wndl(parent);
      // Walks back over the group boxes at the end of the list. With kids a, b, G1 and G2, the
      // last two being group boxes, a new button goes in before G1, while a new group box goes to
      // the very end.
      auto at = p->kids.end();
      if (!isgroupbox(w.get()))
        while (at != p->kids.begin() && isgroupbox(wndl(*(at - 1)))) --at;
      p->kids.insert(at, h);
      geometrychanged();
    } else {
      // A new top-level window starts in front of the others, while a child starts behind its
      // siblings.
      toplevel.insert(toplevel.begin(), h);
    }
    // Has to come before the next line, which moves the record out of w. Until then wndl does not
    // find h although the sibling list already holds it; the lock keeps that half-made state from
    // other threads.
    scriptcreated(w.get());
    windows[(uintptr_t)h] = std::move(w);
  }
  // A class menu is loaded for top-level windows created without one.
  if (!(style & WS_CHILD) && !menuorid) {
    ClassRec *c = wnd(h)->cls;
    LPCSTR mn = c->menutext.empty() ? c->menuname : c->menutext.c_str();
    if (mn) {
      // The record is already in the table, so the menu is loaded without the lock and then filed
      // under it. From then on the window owns it and destroytree destroys it.
      HMENU m = LoadMenu(c->inst, mn);
      std::lock_guard<wa::LayerMutex> g(mx);
      wndl(h)->menu = m;
    }
  }
  if (sizelimited(style)) {
    // An overlapped or sizable window starts within its tracking limits.
    MINMAXINFO mi = minmaxinfo(h);
    cx = std::max<int>(mi.ptMinTrackSize.x, std::min<int>(cx, mi.ptMaxTrackSize.x));
    cy = std::max<int>(mi.ptMinTrackSize.y, std::min<int>(cy, mi.ptMaxTrackSize.y));
    std::lock_guard<wa::LayerMutex> g(mx);
    if (WndRec *w = wndl(h)) w->rect = w->normal = RECT{x, y, x + cx, y + cy};
  }
  {
    std::lock_guard<wa::LayerMutex> g(mx);
    // Taken once the menu and the limits have settled the frame and size, as the starting point
    // for the first frame change that setrect compares.
    if (WndRec *w = wndl(h)) noteframe(w);
  }
  MDICREATESTRUCT mcs{};
  CREATESTRUCT cs{};
  cs.lpCreateParams = param;
  // A caller that passes its own parameter keeps it. Otherwise the MDI child finds a creation
  // record there; it lives in this call's frame, so a handler must copy what it wants to keep.
  if ((exstyle & WS_EX_MDICHILD) && parent && ismdiclient(parent) && !param) {
    mcs.szClass = clsname;
    mcs.szTitle = title;
    mcs.hOwner = inst;
    mcs.x = x;
    mcs.y = y;
    mcs.cx = cx;
    mcs.cy = cy;
    mcs.style = style;
    cs.lpCreateParams = &mcs;
  }
  cs.hInstance = inst;
  cs.hMenu = menuorid;
  cs.hwndParent = parent;
  // Place and size are the final numbers, with defaults and limits already applied, while cs.style
  // still has the visible, minimise and maximise bits that the record lacks at this point.
  cs.cx = cx;
  cs.cy = cy;
  cs.x = x;
  cs.y = y;
  cs.style = (LONG)style;
  cs.lpszName = title;
  cs.lpszClass = clsname;
  cs.dwExStyle = exstyle;
  // Zero refuses the window. DestroyWindow runs the whole teardown, so the procedure still gets
  // WM_DESTROY and WM_NCDESTROY after a refusal. The error is set last because the handlers of
  // those messages may set one of their own.
  if (!SendMessage(h, WM_NCCREATE, 0, (LPARAM)&cs)) {
    DestroyWindow(h);
    lasterror = ERROR_NOT_ENOUGH_MEMORY;
    return nullptr;
  }
  if (SendMessage(h, WM_CREATE, 0, (LPARAM)&cs) == -1) {
    DestroyWindow(h);
    lasterror = ERROR_NOT_ENOUGH_MEMORY;
    return nullptr;
  }
  // A WM_CREATE handler may destroy its own window and still answer 0.
  if (!IsWindow(h)) return nullptr;
  RECT cr;
  GetClientRect(h, &cr);
  // Sent directly, not through setrect, since nothing changed: the window only learns the size and
  // place it starts with, while it is still hidden.
  SendMessage(h, WM_SIZE, SIZE_RESTORED, MAKELPARAM(cr.right, cr.bottom));
  {
    RECT r;
    {
      std::lock_guard<wa::LayerMutex> g(mx);
      r = wndl(h)->rect;
    }
    SendMessage(h, WM_MOVE, 0, MAKELPARAM(r.left, r.top));
  }
  // The parent gets the event in the low word and the control's id in the high one, once the child
  // has seen its own creation messages.
  if ((style & WS_CHILD) && !(exstyle & WS_EX_NOPARENTNOTIFY))
    SendMessage(parent, WM_PARENTNOTIFY, MAKEWPARAM(WM_CREATE, (WORD)(uintptr_t)menuorid), (LPARAM)h);
  // The MDI client hears of the child before it is shown.
  if ((exstyle & WS_EX_MDICHILD) && parent && ismdiclient(parent)) {
    mdichildcreated(parent, h);
    if (style & WS_MAXIMIZE) ShowWindow(h, SW_SHOWMAXIMIZED);
    else if (style & WS_MINIMIZE) ShowWindow(h, SW_SHOWMINNOACTIVE);
    return IsWindow(h) ? h : nullptr;
  }
  if (style & WS_MAXIMIZE) ShowWindow(h, (style & WS_VISIBLE) ? SW_SHOWMAXIMIZED : SW_MAXIMIZE);
  else if (style & WS_MINIMIZE) ShowWindow(h, SW_SHOWMINIMIZED);
  else if (style & WS_VISIBLE) ShowWindow(h, SW_SHOW);
  // Showing sends messages as well, so the window may be gone by now.
  return IsWindow(h) ? h : nullptr;
}

HWND CreateWindow(LPCSTR cls, LPCSTR title, DWORD style, int x, int y, int cx, int cy, HWND parent, HMENU menu,
                  HINSTANCE inst, LPVOID param) {
  return CreateWindowEx(0, cls, title, style, x, y, cx, cy, parent, menu, inst, param);
}

// Takes a window down with all it owns and holds. Its own WM_DESTROY comes before those of its
// children and its WM_NCDESTROY after theirs, so a handler of the first can still reach the
// controls and a handler of the last finds them gone.
static void destroytree(HWND h) {
  // Owned popups go first, as on the platform.
  std::vector<HWND> owned;
  {
    std::lock_guard<wa::LayerMutex> g(mx);
    // Gathered first and destroyed afterwards, because each DestroyWindow changes toplevel.
    for (HWND t : toplevel) {
      WndRec *o = wndl(t);
      if (o && o->owner == h && !o->destroying) owned.push_back(t);
    }
  }
  for (HWND o : owned) DestroyWindow(o);
  HWND parent;
  {
    std::lock_guard<wa::LayerMutex> g(mx);
    WndRec *w = wndl(h);
    // Ends a second round: destroying the owned windows runs handlers, and one of them may have
    // destroyed this window already or be within its teardown.
    if (!w || w->destroying) return;
    w->destroying = true;
    screendirtywindow(h);
    // With the bit gone IsWindowVisible is false for the window and for the children below it, all
    // through the messages that follow.
    w->style &= ~WS_VISIBLE;
    parent = (w->style & WS_CHILD) ? w->parent : nullptr;
  }
  if (parent && ismdiclient(parent)) mdichildgone(parent, h);
  {
    std::lock_guard<wa::LayerMutex> g(mx);
    // Each of the three is cleared if it is this window or lies below it, found by climbing from
    // it through the parents. The handles go silently, without WM_KILLFOCUS, WM_ACTIVATE or
    // WM_CAPTURECHANGED.
    for (HWND *p : {&focuswnd, &activewnd, &capturewnd}) {
      for (WndRec *f = wndl(*p); f; f = (f->style & WS_CHILD) ? wndl(f->parent) : nullptr)
        if (f->h == h) {
          *p = nullptr;
          break;
        }
    }
  }
  SendMessage(h, WM_DESTROY, 0, 0);
  // The list is read after WM_DESTROY, so children that the handler destroyed or added are rightly
  // left out or included.
  for (HWND k : children(h)) destroytree(k);
  SendMessage(h, WM_NCDESTROY, 0, 0);
  killtimers(h);
  HMENU m = nullptr, sys = nullptr;
  {
    std::lock_guard<wa::LayerMutex> g(mx);
    WndRec *w = wndl(h);
    if (!w) return;
    // Only a top-level window has a menu of its own to destroy; a child keeps an id in place of
    // one.
    if (!(w->style & WS_CHILD)) m = w->menu;
    sys = w->sysmenu;
    if (parent) {
      WndRec *p = wndl(parent);
      if (p) p->kids.erase(std::remove(p->kids.begin(), p->kids.end(), h), p->kids.end());
    } else {
      toplevel.erase(std::remove(toplevel.begin(), toplevel.end(), h), toplevel.end());
    }
    w->alive = false;
    w->cls->windows--;
    gdiwindowgone(h);
    auto it = windows.find((uintptr_t)h);
    // The record must be moved out before the entry is erased, or erasing would free it while
    // callers further up still hold a pointer to it.
    graveyard.push_back(std::move(it->second));
    windows.erase(it);
  }
  if (m) DestroyMenu(m);
  if (sys) DestroyMenu(sys);
}

// Wraps destroytree with what happens once for the window asked for: the script is told, a dialog
// is marked as ended, and activation passes on. Destroying a window whose teardown already runs
// gives TRUE and does nothing more, so a handler of WM_DESTROY may call this again.
BOOL DestroyWindow(HWND h) {
  HWND owner = nullptr;
  bool wasactive;
  {
    std::lock_guard<wa::LayerMutex> g(mx);
    WndRec *w = wndl(h);
    if (!w) {
      lasterror = ERROR_INVALID_WINDOW_HANDLE;
      return FALSE;
    }
    if (w->destroying) return TRUE;
  }
  scriptdestroying(h);
  {
    std::lock_guard<wa::LayerMutex> g(mx);
    WndRec *w = wndl(h);
    // Checked a second time because scriptdestroying ran without the lock.
    if (!w || w->destroying) return TRUE;
    owner = w->owner;
    // Read now, since destroytree clears activewnd before it returns.
    wasactive = activewnd == h;
    if (w->dlg) w->dlg->ended = true;
  }
  destroytree(h);
  if (wasactive) {
    // Activation passes to the owner, else to the next top-level window.
    HWND next = owner;
    if (!IsWindow(next)) {
      std::lock_guard<wa::LayerMutex> g(mx);
      next = nullptr;
      // The list runs from front to back, so this picks the frontmost window that is visible.
      for (HWND t : toplevel) {
        WndRec *tw = wndl(t);
        if (tw && (tw->style & WS_VISIBLE)) {
          next = t;
          break;
        }
      }
    }
    if (next) SetActiveWindow(next);
  }
  return TRUE;
}

BOOL IsWindow(HWND h) { return h && wnd(h) != nullptr; }

// Climbs from h through the parents, so any depth counts. A window is not its own child, and a
// popup is not a child of its owner, since the climb stops at the first window without WS_CHILD.
BOOL IsChild(HWND parent, HWND h) {
  std::lock_guard<wa::LayerMutex> g(mx);
  WndRec *w = wndl(h);
  while (w && (w->style & WS_CHILD)) {
    if (w->parent == parent) return TRUE;
    w = wndl(w->parent);
  }
  return FALSE;
}

HWND GetParent(HWND h) {
  std::lock_guard<wa::LayerMutex> g(mx);
  WndRec *w = wndl(h);
  if (!w) return nullptr;
  return (w->style & WS_CHILD) ? w->parent : w->owner;
}

// Moves the window from one sibling list to the front of another and sets or clears WS_CHILD to
// match; a null parent makes it top-level. The rect keeps its numbers, which from now on count
// from the new parent's client area. Null is returned only for a bad handle: a window that had no
// parent gives the desktop.
HWND SetParent(HWND h, HWND parent) {
  std::lock_guard<wa::LayerMutex> g(mx);
  WndRec *w = wndl(h);
  WndRec *p = wndl(parent);
  if (!w || (parent && !p)) return nullptr;
  HWND old = (w->style & WS_CHILD) ? w->parent : nullptr;
  if (old) {
    WndRec *o = wndl(old);
    if (o) o->kids.erase(std::remove(o->kids.begin(), o->kids.end(), h), o->kids.end());
  } else {
    toplevel.erase(std::remove(toplevel.begin(), toplevel.end(), h), toplevel.end());
  }
  if (p) {
    w->parent = parent;
    w->style |= WS_CHILD;
    p->kids.insert(p->kids.begin(), h);
    geometrychanged();
  } else {
    w->parent = nullptr;
    w->style &= ~WS_CHILD;
    toplevel.insert(toplevel.begin(), h);
  }
  return old ? old : desktop;
}

HWND GetAncestor(HWND h, UINT flags) {
  std::lock_guard<wa::LayerMutex> g(mx);
  WndRec *w = wndl(h);
  if (!w) return nullptr;
  // The other flags climb to the top-level window first; GA_ROOTOWNER then goes on along the
  // owners for as long as they still exist.
  if (flags == GA_PARENT) return (w->style & WS_CHILD) ? w->parent : desktop;
  while (w->style & WS_CHILD) w = wndl(w->parent);
  if (flags == GA_ROOTOWNER)
    while (w->owner && wndl(w->owner)) w = wndl(w->owner);
  return w->h;
}

HWND GetWindow(HWND h, UINT cmd) {
  std::lock_guard<wa::LayerMutex> g(mx);
  WndRec *w = wndl(h);
  if (!w) return nullptr;
  if (cmd == GW_CHILD) return w->kids.empty() ? nullptr : w->kids.front();
  if (cmd == GW_OWNER) return (w->style & WS_CHILD) ? nullptr : w->owner;
  const std::vector<HWND> *sib = &toplevel;
  if (w->style & WS_CHILD) sib = &wndl(w->parent)->kids;
  // Both lists run from front to back, so the next window is the one behind and the previous one
  // the one in front. At either end of the list the answer is null.
  auto it = std::find(sib->begin(), sib->end(), h);
  switch (cmd) {
  case GW_HWNDFIRST: return sib->front();
  case GW_HWNDLAST: return sib->back();
  case GW_HWNDNEXT: return (it == sib->end() || it + 1 == sib->end()) ? nullptr : *(it + 1);
  case GW_HWNDPREV: return (it == sib->begin() || it == sib->end()) ? nullptr : *(it - 1);
  }
  return nullptr;
}
HWND GetTopWindow(HWND h) {
  if (!h) {
    std::lock_guard<wa::LayerMutex> g(mx);
    return toplevel.empty() ? nullptr : toplevel.front();
  }
  return GetWindow(h, GW_CHILD);
}
HWND GetDesktopWindow() { return desktop; }

// Goes depth first, each child before its own children. The procedure may destroy windows as it
// goes, so every handle of the copied list is tested before its turn. A false answer is passed up
// through all levels and ends the whole walk.
static bool enumkids(HWND parent, WNDENUMPROC proc, LPARAM lp) {
  for (HWND k : children(parent)) {
    if (!IsWindow(k)) continue;
    if (!proc(k, lp)) return false;
    if (!enumkids(k, proc, lp)) return false;
  }
  return true;
}
// Without a parent the top-level windows are listed, not their children. The result is TRUE even
// when the procedure stopped the walk.
BOOL EnumChildWindows(HWND parent, WNDENUMPROC proc, LPARAM lp) {
  if (!proc) return FALSE;
  if (!parent) return EnumWindows(proc, lp);
  enumkids(parent, proc, lp);
  return TRUE;
}
BOOL EnumWindows(WNDENUMPROC proc, LPARAM lp) {
  for (HWND t : children(nullptr))
    if (IsWindow(t) && !proc(t, lp)) break;
  return TRUE;
}
BOOL EnumThreadWindows(DWORD thread, WNDENUMPROC proc, LPARAM lp) {
  for (HWND t : children(nullptr)) {
    WndRec *w = wnd(t);
    if (w && w->thread == thread && !proc(t, lp)) break;
  }
  return TRUE;
}

// Looks at one level only, the children of parent or the top-level windows. The search begins
// behind after; if after is not in the list nothing is found, since go never turns true. The class
// is compared without regard to case, the title exactly.
HWND FindWindowEx(HWND parent, HWND after, LPCSTR cls, LPCSTR title) {
  std::vector<HWND> list = children(parent);
  bool go = after == nullptr;
  for (HWND k : list) {
    if (!go) {
      go = k == after;
      continue;
    }
    std::lock_guard<wa::LayerMutex> g(mx);
    WndRec *w = wndl(k);
    if (!w) continue;
    if (cls && (IS_INTRESOURCE(cls) ? w->cls->atom != (ATOM)(uintptr_t)cls : !ieq(w->cls->name.c_str(), cls)))
      continue;
    if (title && w->title != title) continue;
    return k;
  }
  return nullptr;
}
HWND FindWindow(LPCSTR cls, LPCSTR title) { return FindWindowEx(nullptr, nullptr, cls, title); }

DWORD GetWindowThreadProcessId(HWND h, LPDWORD pid) {
  WndRec *w = wnd(h);
  if (pid) *pid = w ? (DWORD)getpid() : 0;
  return w ? w->thread : 0;
}

// ---------------------------------------------------------------- words
LONG_PTR GetWindowLongPtr(HWND h, int index) {
  std::lock_guard<wa::LayerMutex> g(mx);
  WndRec *w = wndl(h);
  if (!w) {
    lasterror = ERROR_INVALID_WINDOW_HANDLE;
    return 0;
  }
  switch (index) {
  case GWLP_WNDPROC: return (LONG_PTR)w->proc;
  case GWLP_HINSTANCE: return (LONG_PTR)w->inst;
  case GWLP_HWNDPARENT: return (LONG_PTR)((w->style & WS_CHILD) ? w->parent : w->owner);
  // One slot with two meanings: the control id of a child, the menu of a top-level window.
  case GWLP_ID: return (w->style & WS_CHILD) ? w->id : (LONG_PTR)w->menu;
  // The cast through LONG extends the sign, so a WS_POPUP style comes out negative, the same as
  // GetWindowLong gives it.
  case GWL_STYLE: return (LONG_PTR)(LONG)w->style;
  case GWL_EXSTYLE: return (LONG_PTR)(LONG)w->exstyle;
  case GWLP_USERDATA: return w->userdata;
  }
  // Any other index from 0 up is a byte offset into the window's extra bytes, where the whole
  // pointer-sized value must fit. GetWindowLong and GetWindowWord read the same bytes in smaller
  // pieces.
  if (index >= 0 && index + (int)sizeof(LONG_PTR) <= (int)w->extra.size()) {
    LONG_PTR v;
    memcpy(&v, &w->extra[index], sizeof v);
    return v;
  }
  lasterror = ERROR_INVALID_PARAMETER;   // a slot beyond the class's window words
  return 0;
}

LONG_PTR SetWindowLongPtr(HWND h, int index, LONG_PTR value) {
  if (index == GWL_STYLE || index == GWL_EXSTYLE) {
    // Style changes are told to the window (a list view switches its view on one).
    STYLESTRUCT ss{};
    {
      std::lock_guard<wa::LayerMutex> g(mx);
      WndRec *w = wndl(h);
      if (!w) {
        lasterror = ERROR_INVALID_WINDOW_HANDLE;
        return 0;
      }
      ss.styleOld = index == GWL_STYLE ? w->style : w->exstyle;
      ss.styleNew = (DWORD)value;
    }
    // The handler may change ss.styleNew, and what it leaves there is stored. It runs without the
    // lock, so the record is looked up again before the write.
    SendMessage(h, WM_STYLECHANGING, (WPARAM)index, (LPARAM)&ss);
    {
      std::lock_guard<wa::LayerMutex> g(mx);
      WndRec *w = wndl(h);
      if (!w) return 0;
      (index == GWL_STYLE ? w->style : w->exstyle) = ss.styleNew;
      // The new bits alone send no WM_SIZE and draw no frame. A caller that changes the frame
      // follows with SetWindowPos and SWP_FRAMECHANGED, for which setrect still has the client
      // area noted under the old style.
      geometrychanged();
    }
    SendMessage(h, WM_STYLECHANGED, (WPARAM)index, (LPARAM)&ss);
    return (LONG_PTR)(LONG)ss.styleOld;
  }
  std::lock_guard<wa::LayerMutex> g(mx);
  WndRec *w = wndl(h);
  if (!w) {
    lasterror = ERROR_INVALID_WINDOW_HANDLE;
    return 0;
  }
  LONG_PTR old = 0;
  switch (index) {
  // The old procedure is returned so that the new one can pass messages on to it through
  // CallWindowProc.
  case GWLP_WNDPROC: old = (LONG_PTR)w->proc; w->proc = (WNDPROC)value; return old;
  case GWLP_HINSTANCE: old = (LONG_PTR)w->inst; w->inst = (HINSTANCE)value; return old;
  case GWLP_HWNDPARENT:
    old = (LONG_PTR)w->owner;
    // Sets the owner of a top-level window only; a child gets another parent through SetParent,
    // which also moves it between the sibling lists.
    if (!(w->style & WS_CHILD)) w->owner = (HWND)value;
    return old;
  case GWLP_ID:
    if (w->style & WS_CHILD) {
      old = w->id;
      w->id = value;
    }
    return old;
  case GWL_STYLE:
    old = (LONG)w->style;
    w->style = (DWORD)value;
    geometrychanged();
    return old;
  case GWL_EXSTYLE: old = (LONG)w->exstyle; w->exstyle = (DWORD)value; return old;
  case GWLP_USERDATA: old = w->userdata; w->userdata = value; return old;
  }
  if (index >= 0 && index + (int)sizeof(LONG_PTR) <= (int)w->extra.size()) {
    memcpy(&old, &w->extra[index], sizeof old);
    memcpy(&w->extra[index], &value, sizeof value);
    return old;
  }
  lasterror = ERROR_INVALID_PARAMETER;
  return 0;
}

// Slots here are 4 bytes wide, so a class with 4 extra bytes can use offset 0, which
// GetWindowLongPtr would turn down on a platform with 8-byte pointers. Negative indices name
// fields and go to the wider call.
LONG GetWindowLong(HWND h, int index) {
  if (index >= 0) {
    std::lock_guard<wa::LayerMutex> g(mx);
    WndRec *w = wndl(h);
    if (!w || index + 4 > (int)w->extra.size()) return 0;
    LONG v;
    memcpy(&v, &w->extra[index], 4);
    return v;
  }
  return (LONG)GetWindowLongPtr(h, index);
}
LONG SetWindowLong(HWND h, int index, LONG value) {
  if (index >= 0) {
    std::lock_guard<wa::LayerMutex> g(mx);
    WndRec *w = wndl(h);
    if (!w || index + 4 > (int)w->extra.size()) return 0;
    LONG old;
    memcpy(&old, &w->extra[index], 4);
    memcpy(&w->extra[index], &value, 4);
    return old;
  }
  return (LONG)SetWindowLongPtr(h, index, value);
}
WORD GetWindowWord(HWND h, int index) {
  std::lock_guard<wa::LayerMutex> g(mx);
  WndRec *w = wndl(h);
  if (!w || index < 0 || index + 2 > (int)w->extra.size()) return 0;
  WORD v;
  memcpy(&v, &w->extra[index], 2);
  return v;
}
WORD SetWindowWord(HWND h, int index, WORD value) {
  std::lock_guard<wa::LayerMutex> g(mx);
  WndRec *w = wndl(h);
  if (!w || index < 0 || index + 2 > (int)w->extra.size()) return 0;
  WORD old;
  memcpy(&old, &w->extra[index], 2);
  memcpy(&w->extra[index], &value, 2);
  return old;
}
int GetDlgCtrlID(HWND h) {
  std::lock_guard<wa::LayerMutex> g(mx);
  WndRec *w = wndl(h);
  return (w && (w->style & WS_CHILD)) ? (int)w->id : 0;
}

// ---------------------------------------------------------------- texts
BOOL SetWindowText(HWND h, LPCSTR text) { return (BOOL)SendMessage(h, WM_SETTEXT, 0, (LPARAM)(text ? text : "")); }
// The buffer is made empty first, so the caller has a proper string even when the window is gone
// or its procedure does not answer.
int GetWindowText(HWND h, LPSTR buf, int size) {
  if (!buf || size <= 0) return 0;
  buf[0] = 0;
  return (int)SendMessage(h, WM_GETTEXT, size, (LPARAM)buf);
}
int GetWindowTextLength(HWND h) { return (int)SendMessage(h, WM_GETTEXTLENGTH, 0, 0); }

// ---------------------------------------------------------- show states
static RECT maxrect(WndRec *w) {
  RECT in;
  if ((w->style & WS_CHILD) && wndl(w->parent)) {
    // A maximised child fills its parent's client area; its frame lies outside.
    RECT r = clientrect_of(wndl(w->parent));
    // The child's own frame is pushed outside. In a client area of 500 by 300, a child with a
    // caption and a sizing frame gets {-4, -23, 504, 304}, and its client area covers the parent's
    // exactly.
    nonclient(w->style, w->exstyle, false, in);
    return RECT{r.left - in.left, r.top - in.top, r.right + in.right, r.bottom + in.bottom};
  }
  // A top-level window keeps its caption and menu bar on the screen: only
  // its borders lie outside.
  nonclient(w->style & ~(WS_VSCROLL | WS_HSCROLL), w->exstyle & ~WS_EX_CLIENTEDGE, false, in);
  // The left inset is the bare border, since captions add to the top only and the scroll bars and
  // sunken edge were masked out above.
  int b = in.left;
  return RECT{-b, -b, GetSystemMetrics(SM_CXSCREEN) + b, GetSystemMetrics(SM_CYSCREEN) + b};
}
// A minimised window is 160 wide and 19 + 2 * 4 = 27 high, and its place follows from how many
// others are minimised already. With two of them on a 768 high screen the next gets {320, 741,
// 480, 768}. The window itself is left out of the count because ShowWindow sets its WS_MINIMIZE
// bit before asking.
static RECT minrect(WndRec *w) {
  int cx = 160, cy = GetSystemMetrics(SM_CYCAPTION) + 2 * GetSystemMetrics(SM_CYFRAME);
  if ((w->style & WS_CHILD) && wndl(w->parent)) {
    RECT pc = clientrect_of(wndl(w->parent));
    // Minimised children line up along the bottom of the parent's client area.
    int n = 0;
    for (HWND k : wndl(w->parent)->kids) {
      WndRec *kw = wndl(k);
      if (kw && kw != w && (kw->style & WS_MINIMIZE)) n++;
    }
    return RECT{n * cx, pc.bottom - cy, n * cx + cx, pc.bottom};
  }
  // A minimised top-level window stays on the screen as its caption at the
  // bottom left, so that its boxes bring it back: a desktop may have no
  // task bar to take it (the native window of a screen without a window
  // manager cannot be minimised).
  int n = 0;
  for (HWND t : toplevel) {
    WndRec *tw = wndl(t);
    if (tw && tw != w && (tw->style & WS_MINIMIZE) && (tw->style & WS_VISIBLE)) n++;
  }
  int sh = GetSystemMetrics(SM_CYSCREEN);
  return RECT{n * cx, sh - cy, n * cx + cx, sh};
}

RECT wa::minimisedrect(HWND h) {
  std::lock_guard<wa::LayerMutex> g(mx);
  WndRec *w = wndl(h);
  return w ? minrect(w) : RECT{};
}

// [display] where a maximised window goes when the screen changes size
RECT wa::maximisedrect(HWND h) {
  std::lock_guard<wa::LayerMutex> g(mx);
  WndRec *w = wndl(h);
  return w ? maxrect(w) : RECT{};
}

// Settles the new state bits and the target place under the lock, then does the rest in order: the
// visible bit, the move, painting, activation and focus. The result says whether the window was
// visible before, not whether the call worked.
BOOL ShowWindow(HWND h, int cmd) {
  bool was, show;
  RECT target{};
  bool move = false;
  DWORD newstyle = 0;
  {
    std::lock_guard<wa::LayerMutex> g(mx);
    WndRec *w = wndl(h);
    if (!w) return FALSE;
    was = (w->style & WS_VISIBLE) != 0;
    show = cmd != SW_HIDE;
    newstyle = w->style;
    switch (cmd) {
    case SW_MINIMIZE:
    case SW_SHOWMINIMIZED:
    case SW_SHOWMINNOACTIVE:
      if (!(w->style & WS_MINIMIZE)) {
        // Only a window in its normal state has a place worth keeping. Going from maximised to
        // minimised must not overwrite it with the maximised rectangle.
        if (!(w->style & WS_MAXIMIZE)) w->normal = w->rect;
        newstyle = (w->style & ~WS_MAXIMIZE) | WS_MINIMIZE;
        // The bits are stored before setrect runs, because the default position messages read
        // them: a maximised window escapes the size limits, and WM_SIZE names the state.
        w->style = newstyle;
        target = minrect(w);
        move = true;
      }
      break;
    case SW_SHOWMAXIMIZED:
      if (!(w->style & WS_MAXIMIZE)) {
        if (!(w->style & WS_MINIMIZE)) w->normal = w->rect;
        newstyle = (w->style & ~WS_MINIMIZE) | WS_MAXIMIZE;
        w->style = newstyle;
        target = maxrect(w);
        move = true;
      }
      break;
    case SW_RESTORE:
    case SW_SHOWNORMAL:
      if (w->style & (WS_MINIMIZE | WS_MAXIMIZE)) {
        newstyle = w->style & ~(WS_MINIMIZE | WS_MAXIMIZE);
        w->style = newstyle;
        // Both bits were cleared, so a window that was maximised before it was minimised comes
        // back at its normal size.
        target = w->normal;
        move = true;
      }
      break;
    }
  }
  if (show != was) {
    // Sent while the style still has the old visible bit, and only when that bit is to change.
    SendMessage(h, WM_SHOWWINDOW, show, 0);
    std::lock_guard<wa::LayerMutex> g(mx);
    WndRec *w = wndl(h);
    if (!w) return was;
    if (show) w->style |= WS_VISIBLE;
    else w->style &= ~WS_VISIBLE;
    screendirtywindow(h);
  }
  if (show && !was) ncinvalidate(h);
  if (move) {
    setrect(h, target, true);   // the state changed
    // A maximised MDI child shows its icon and boxes on its frame's bar.
    if ((GetWindowLongPtr(h, GWL_EXSTYLE) & WS_EX_MDICHILD) && GetParent(h)) DrawMenuBar(GetParent(GetParent(h)));
  }
  // Comes after the move, since InvalidateRect cuts to the client area as it is at that moment.
  if (show && !was) InvalidateRect(h, nullptr, TRUE);
  // Children are not activated by showing them, nor is any window by the commands that promise to
  // leave the active one alone.
  bool activate = show && cmd != SW_SHOWNA && cmd != SW_SHOWNOACTIVATE && cmd != SW_SHOWMINNOACTIVE &&
                  cmd != SW_MINIMIZE && !(newstyle & WS_CHILD);
  if (activate) SetActiveWindow(h);
  if (!show) {
    // Hiding the focus window, or its parent, leaves the focus nowhere.
    HWND f = GetFocus();
    if (f && (f == h || IsChild(h, f))) {
      std::lock_guard<wa::LayerMutex> g(mx);
      focuswnd = nullptr;
    }
  }
  return was;
}

// A window counts as visible only if it and every parent up to its top-level window have the bit.
// An owner that is hidden makes no difference.
BOOL IsWindowVisible(HWND h) {
  std::lock_guard<wa::LayerMutex> g(mx);
  for (WndRec *w = wndl(h); w; w = (w->style & WS_CHILD) ? wndl(w->parent) : nullptr) {
    if (!(w->style & WS_VISIBLE)) return FALSE;
    if (!(w->style & WS_CHILD)) return TRUE;
  }
  return FALSE;
}
BOOL IsIconic(HWND h) {
  WndRec *w = wnd(h);
  return w && (w->style & WS_MINIMIZE);
}
BOOL IsZoomed(HWND h) {
  WndRec *w = wnd(h);
  return w && (w->style & WS_MAXIMIZE);
}
BOOL CloseWindow(HWND h) { return IsWindow(h) ? (ShowWindow(h, SW_MINIMIZE), TRUE) : FALSE; }
BOOL OpenIcon(HWND h) { return IsWindow(h) ? (ShowWindow(h, SW_RESTORE), TRUE) : FALSE; }

BOOL EnableWindow(HWND h, BOOL enable) {
  bool wasdisabled;
  {
    std::lock_guard<wa::LayerMutex> g(mx);
    WndRec *w = wndl(h);
    if (!w) return FALSE;
    wasdisabled = (w->style & WS_DISABLED) != 0;
    if (enable) w->style &= ~WS_DISABLED;
    else w->style |= WS_DISABLED;
    // Drops the focus only when the window itself has it, and sends no WM_KILLFOCUS.
    if (!enable && focuswnd && (focuswnd == h)) focuswnd = nullptr;
  }
  // Being disabled before and asked to be disabled, or enabled and asked to be enabled, is no
  // change: no message and no redraw. The result is the former disabled state in either case.
  if (wasdisabled == !enable) return wasdisabled;
  SendMessage(h, WM_ENABLE, enable, 0);
  InvalidateRect(h, nullptr, TRUE);
  return wasdisabled;
}
BOOL IsWindowEnabled(HWND h) {
  WndRec *w = wnd(h);
  return w && !(w->style & WS_DISABLED);
}

// ------------------------------------------------------ focus, activation
HWND GetFocus() {
  std::lock_guard<wa::LayerMutex> g(mx);
  return focuswnd;
}
HWND GetActiveWindow() {
  std::lock_guard<wa::LayerMutex> g(mx);
  return activewnd;
}
HWND GetForegroundWindow() { return GetActiveWindow(); }

// Makes the window's top-level window active first, then moves the focus and tells both sides.
// Null takes the focus away from whoever has it. An unknown handle gives null and changes nothing.
HWND SetFocus(HWND h) {
  HWND old;
  {
    std::lock_guard<wa::LayerMutex> g(mx);
    old = focuswnd;
    if (h && !wndl(h)) return nullptr;
  }
  if (old == h) return old;
  if (h) {
    HWND top = GetAncestor(h, GA_ROOT);
    if (top != GetActiveWindow()) SetActiveWindow(top);
    // Activation may already have moved the focus here.
    if (GetFocus() == h) return old;
    // Asked again because activation may have put the focus on another window, and that is the one
    // to be told it loses it.
    old = GetFocus();
  }
  {
    std::lock_guard<wa::LayerMutex> g(mx);
    // Set before any message goes out, so that GetFocus in a WM_KILLFOCUS handler already gives
    // the new window.
    focuswnd = h;
  }
  if (old && IsWindow(old)) SendMessage(old, WM_KILLFOCUS, (WPARAM)h, 0);
  // The WM_KILLFOCUS handler may have moved the focus elsewhere; then this window must not be told
  // that it has it.
  if (h && GetFocus() == h) SendMessage(h, WM_SETFOCUS, (WPARAM)old, 0);
  return old;
}

// Takes top-level windows or null and turns a child down. Focus is not set here: the default
// handling of WM_ACTIVATE does that through SetFocus.
HWND SetActiveWindow(HWND h) {
  HWND old;
  {
    std::lock_guard<wa::LayerMutex> g(mx);
    old = activewnd;
    WndRec *w = wndl(h);
    if (h && (!w || (w->style & WS_CHILD))) return nullptr;
    if (old == h) return old;
    // Set before the messages. SetFocus, called from the WM_ACTIVATE handling, then finds the
    // window active and does not activate it once more.
    activewnd = h;
    if (h) {
      toplevel.erase(std::remove(toplevel.begin(), toplevel.end(), h), toplevel.end());
      toplevel.insert(toplevel.begin(), h);
      screendirtywindow(h);
    }
  }
  if (old && IsWindow(old)) {
    SendMessage(old, WM_NCACTIVATE, FALSE, 0);
    // The old window hears first. The high word tells whether the window is minimised, and the
    // default handling gives no focus to a minimised one.
    SendMessage(old, WM_ACTIVATE, MAKEWPARAM(WA_INACTIVE, IsIconic(old)), (LPARAM)h);
  }
  if (h) {
    SendMessage(h, WM_NCACTIVATE, TRUE, 0);
    SendMessage(h, WM_ACTIVATE, MAKEWPARAM(WA_ACTIVE, IsIconic(h)), (LPARAM)old);
  }
  return old;
}
BOOL SetForegroundWindow(HWND h) { return IsWindow(h) ? (SetActiveWindow(h), TRUE) : FALSE; }
// Changes only the order among the siblings or top-level windows; activation and focus stay where
// they are and no message is sent.
BOOL BringWindowToTop(HWND h) {
  std::lock_guard<wa::LayerMutex> g(mx);
  WndRec *w = wndl(h);
  if (!w) return FALSE;
  std::vector<HWND> &sib = (w->style & WS_CHILD) ? wndl(w->parent)->kids : toplevel;
  sib.erase(std::remove(sib.begin(), sib.end(), h), sib.end());
  sib.insert(sib.begin(), h);
  screendirtywindow(h);
  return TRUE;
}
// The new holder is stored before the old one is told, so GetCapture in the handler gives the new
// window. Capturing again with the same window sends nothing.
HWND SetCapture(HWND h) {
  HWND old;
  {
    std::lock_guard<wa::LayerMutex> g(mx);
    old = capturewnd;
    capturewnd = h;
  }
  if (old && old != h && IsWindow(old)) SendMessage(old, WM_CAPTURECHANGED, 0, (LPARAM)h);
  return old;
}
HWND GetCapture() {
  std::lock_guard<wa::LayerMutex> g(mx);
  return capturewnd;
}
BOOL ReleaseCapture() {
  HWND old;
  {
    std::lock_guard<wa::LayerMutex> g(mx);
    old = capturewnd;
    capturewnd = nullptr;
  }
  if (old && IsWindow(old)) SendMessage(old, WM_CAPTURECHANGED, 0, 0);
  return TRUE;
}

// ---------------------------------------------------------- rectangles
BOOL GetWindowRect(HWND h, LPRECT rc) {
  WndRec *w = wnd(h);
  if (!w || !rc) return FALSE;
  POINT o = {0, 0};
  HWND parent = (w->style & WS_CHILD) ? w->parent : nullptr;
  // Done before mx is taken, as clientorigin locks for itself. A top-level window's rect is on the
  // screen already and gets nothing added.
  if (parent) o = clientorigin(parent);
  std::lock_guard<wa::LayerMutex> g(mx);
  *rc = RECT{w->rect.left + o.x, w->rect.top + o.y, w->rect.right + o.x, w->rect.bottom + o.y};
  return TRUE;
}
BOOL GetClientRect(HWND h, LPRECT rc) {
  std::lock_guard<wa::LayerMutex> g(mx);
  WndRec *w = wndl(h);
  if (!w || !rc) return FALSE;
  *rc = clientrect_of(w);
  return TRUE;
}
// Without repaint there is still painting: setrect marks whatever the change itself uncovers or
// shifts, and repaint adds the whole client area.
BOOL MoveWindow(HWND h, int x, int y, int cx, int cy, BOOL repaint) {
  if (!IsWindow(h)) return FALSE;
  setrect(h, RECT{x, y, x + cx, y + cy}, false);
  if (repaint) InvalidateRect(h, nullptr, TRUE);
  return TRUE;
}
BOOL SetWindowPos(HWND h, HWND after, int x, int y, int cx, int cy, UINT flags) {
  RECT r;
  {
    std::lock_guard<wa::LayerMutex> g(mx);
    WndRec *w = wndl(h);
    if (!w) return FALSE;
    r = w->rect;
    if (!(flags & SWP_NOMOVE)) {
      int wdt = r.right - r.left, hgt = r.bottom - r.top;
      // A move keeps the old size, and the size step below counts from the new corner, so the two
      // can be given together or apart.
      r = RECT{x, y, x + wdt, y + hgt};
    }
    if (!(flags & SWP_NOSIZE)) {
      r.right = r.left + cx;
      r.bottom = r.top + cy;
    }
    // The order is changed right here. The WINDOWPOS that setrect sends carries SWP_NOZORDER, so
    // handlers hear only of place, size and frame.
    if (!(flags & SWP_NOZORDER)) {
      std::vector<HWND> &sib = (w->style & WS_CHILD) ? wndl(w->parent)->kids : toplevel;
      sib.erase(std::remove(sib.begin(), sib.end(), h), sib.end());
      if (after == HWND_BOTTOM) sib.push_back(h);
      else if (after == HWND_TOP || after == HWND_TOPMOST || after == HWND_NOTOPMOST) sib.insert(sib.begin(), h);
      else {
        auto it = std::find(sib.begin(), sib.end(), after);
        // The window goes right behind after. If after is not among the siblings it goes to the
        // front.
        sib.insert(it == sib.end() ? sib.begin() : it + 1, h);
      }
      if (after == HWND_TOPMOST) w->exstyle |= WS_EX_TOPMOST;
      else if (after == HWND_NOTOPMOST) w->exstyle &= ~WS_EX_TOPMOST;
      screendirtyall();
    }
  }
  // A new frame (a scroll bar shown or hidden) is painted whole, and the
  // window hears of a client area it changed.
  setrect(h, r, false, (flags & SWP_FRAMECHANGED) != 0);
  // Shown or hidden only once it is in its new place.
  if (flags & SWP_SHOWWINDOW) ShowWindow(h, (flags & SWP_NOACTIVATE) ? SW_SHOWNA : SW_SHOW);
  if (flags & SWP_HIDEWINDOW) ShowWindow(h, SW_HIDE);
  if (!(flags & (SWP_NOACTIVATE | SWP_HIDEWINDOW)) && !(GetWindowLongPtr(h, GWL_STYLE) & WS_CHILD) && IsWindowVisible(h))
    SetActiveWindow(h);
  return TRUE;
}
BOOL AdjustWindowRectEx(LPRECT rc, DWORD style, BOOL menu, DWORD exstyle) {
  if (!rc) return FALSE;
  RECT in;
  nonclient(style, exstyle, menu, in);
  // The scroll bars lie inside the client rectangle that callers ask for.
  if (style & WS_VSCROLL) in.right -= GetSystemMetrics(SM_CXVSCROLL);
  if (style & WS_HSCROLL) in.bottom -= GetSystemMetrics(SM_CYHSCROLL);
  // Grows the rectangle outwards, so left and top turn negative. A 300 by 200 client area at (0,
  // 0) for WS_OVERLAPPEDWINDOW with a menu becomes {-4, -42, 304, 204}, and the window to create
  // is 308 by 246.
  rc->left -= in.left;
  rc->top -= in.top;
  rc->right += in.right;
  rc->bottom += in.bottom;
  return TRUE;
}
BOOL AdjustWindowRect(LPRECT rc, DWORD style, BOOL menu) { return AdjustWindowRectEx(rc, style, menu, 0); }

BOOL ClientToScreen(HWND h, LPPOINT pt) {
  if (!IsWindow(h) || !pt) return FALSE;
  POINT o = clientorigin(h);
  pt->x += o.x;
  pt->y += o.y;
  return TRUE;
}
BOOL ScreenToClient(HWND h, LPPOINT pt) {
  if (!IsWindow(h) || !pt) return FALSE;
  POINT o = clientorigin(h);
  pt->x -= o.x;
  pt->y -= o.y;
  return TRUE;
}
// A null window stands for the screen. With client origins of (104, 73) and (10, 20) every point
// moves by (94, 53), and the result packs those two shifts, the horizontal one in the low word.
int MapWindowPoints(HWND from, HWND to, LPPOINT pts, UINT count) {
  POINT a = from ? clientorigin(from) : POINT{0, 0};
  POINT b = to ? clientorigin(to) : POINT{0, 0};
  int dx = a.x - b.x, dy = a.y - b.y;
  for (UINT i = 0; i < count; i++) {
    pts[i].x += dx;
    pts[i].y += dy;
  }
  return MAKELONG((WORD)dx, (WORD)dy);
}

static bool inside(const RECT &r, POINT p) { return p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom; }

// Looks at direct children only, front to back, in the parent's client coordinates, which is what
// their rects are in. A point outside the client area gives null, one that hits no visible child
// gives the parent.
HWND ChildWindowFromPoint(HWND parent, POINT pt) {
  RECT cr;
  if (!GetClientRect(parent, &cr) || !inside(cr, pt)) return nullptr;
  for (HWND k : children(parent)) {
    WndRec *w = wnd(k);
    if (w && (w->style & WS_VISIBLE) && inside(w->rect, pt)) return k;
  }
  return parent;
}
HWND WindowFromPoint(POINT pt) {
  {
    std::lock_guard<wa::LayerMutex> g(mx);
    // The script's choice of the window under the pointer goes before any geometry, as long as
    // that window still exists.
    if (script.undermouse && wndl(script.undermouse)) return script.undermouse;
  }
  HWND hit = nullptr;
  std::vector<HWND> front;
  {
    std::lock_guard<wa::LayerMutex> g(mx);
    front = zorder();   // as the screen shows them
  }
  for (HWND t : front) {
    RECT r;
    if (IsWindowVisible(t) && GetWindowRect(t, &r) && inside(r, pt)) {
      hit = t;
      break;
    }
  }
  // Goes down one level at a time, taking the frontmost visible child that holds the point, until
  // none does. GetWindowRect gives screen coordinates at every level, so the point needs no
  // conversion.
  while (hit) {
    HWND next = nullptr;
    for (HWND k : children(hit)) {
      RECT r;
      if (IsWindowVisible(k) && GetWindowRect(k, &r) && inside(r, pt)) {
        next = k;
        break;
      }
    }
    if (!next) break;
    hit = next;
  }
  return hit;
}
BOOL GetCursorPos(LPPOINT pt) {
  if (!pt) return FALSE;
  std::lock_guard<wa::LayerMutex> g(mx);
  *pt = script.mouse;
  return TRUE;
}
BOOL SetCursorPos(int x, int y) {
  std::lock_guard<wa::LayerMutex> g(mx);
  script.mouse = POINT{x, y};
  return TRUE;
}

BOOL SetProp(HWND h, LPCSTR name, HANDLE data) {
  std::lock_guard<wa::LayerMutex> g(mx);
  WndRec *w = wndl(h);
  if (!w || !name) return FALSE;
  // An integer name becomes text such as "#123" and a string is put in lower case, so both kinds
  // share one map. All three property calls must build the key in the same way. The string "#123"
  // therefore names the same property as the integer 123.
  w->props[IS_INTRESOURCE(name) ? "#" + std::to_string((uintptr_t)name) : lower(name)] = data;
  return TRUE;
}
HANDLE GetProp(HWND h, LPCSTR name) {
  std::lock_guard<wa::LayerMutex> g(mx);
  WndRec *w = wndl(h);
  if (!w || !name) return nullptr;
  auto it = w->props.find(IS_INTRESOURCE(name) ? "#" + std::to_string((uintptr_t)name) : lower(name));
  return it == w->props.end() ? nullptr : it->second;
}
HANDLE RemoveProp(HWND h, LPCSTR name) {
  std::lock_guard<wa::LayerMutex> g(mx);
  WndRec *w = wndl(h);
  if (!w || !name) return nullptr;
  auto it = w->props.find(IS_INTRESOURCE(name) ? "#" + std::to_string((uintptr_t)name) : lower(name));
  if (it == w->props.end()) return nullptr;
  HANDLE v = it->second;
  w->props.erase(it);
  return v;
}

// ------------------------------------------------------------- painting
static void unionrect(RECT &a, const RECT &b) {
  a.left = std::min(a.left, b.left);
  a.top = std::min(a.top, b.top);
  a.right = std::max(a.right, b.right);
  a.bottom = std::max(a.bottom, b.bottom);
}

BOOL InvalidateRect(HWND h, const RECT *rc, BOOL erase) {
  {
    std::lock_guard<wa::LayerMutex> g(mx);
    if (!h) return TRUE;   // the whole screen: nothing of ours to mark
    WndRec *w = wndl(h);
    if (!w) return FALSE;
    RECT cr = clientrect_of(w);
    RECT r = rc ? *rc : cr;
    r.left = std::max(r.left, cr.left);
    r.top = std::max(r.top, cr.top);
    r.right = std::min(r.right, cr.right);
    r.bottom = std::min(r.bottom, cr.bottom);
    // A rectangle wholly outside the client area marks nothing and still counts as success.
    if (r.right <= r.left || r.bottom <= r.top) {
      if (cr.right > 0 && cr.bottom > 0) return TRUE;
      r = cr;   // a window without a client area still gets its paint message
    }
    // The update area is one rectangle that encloses all that was marked, so two small marks in
    // opposite corners cause the whole area between them to be painted.
    if (w->invalid) unionrect(w->update, r);
    else w->update = r;
    w->invalid = true;
    paintpending = true;
    // Once an erase has been asked for, a later call without one does not take it back.
    w->erase = w->erase || erase;
  }
  // Called after the lock is released, with paintpending already set for whoever wakes.
  wake();
  return TRUE;
}
BOOL ValidateRect(HWND h, const RECT *) {
  std::lock_guard<wa::LayerMutex> g(mx);
  WndRec *w = wndl(h);
  if (!w) return FALSE;
  w->invalid = false;
  w->erase = false;
  return TRUE;
}
BOOL GetUpdateRect(HWND h, LPRECT rc, BOOL) {
  std::lock_guard<wa::LayerMutex> g(mx);
  WndRec *w = wndl(h);
  if (!w) return FALSE;
  if (rc) *rc = w->invalid ? w->update : RECT{0, 0, 0, 0};
  return w->invalid;
}
// Paints now what is marked, the window first and then its children, front one first. Calling it
// for a window with nothing marked still goes on to the children.
BOOL UpdateWindow(HWND h) {
  WndRec *w = wnd(h);
  if (!w) return FALSE;
  bool inv, frame, erase;
  RECT upd;
  {
    std::lock_guard<wa::LayerMutex> g(mx);
    bool shown = (w->style & WS_VISIBLE) != 0;
    inv = w->invalid && shown;
    frame = w->ncinvalid && shown;
    erase = inv && w->erase;
    upd = w->update;
    // The two marks are cleared before the messages go out. A handler that asks for another frame
    // or background then sets them anew, and that request is kept for the next round.
    if (frame) w->ncinvalid = false;
    if (erase) w->erase = false;
  }
  // The frame, the background, then the client area.
  if (frame) SendMessage(h, WM_NCPAINT, 1, 0);
  if (erase && IsWindow(h)) {
    HDC dc = GetDC(h);
    // Holds the background to the update rectangle, so that what need not be painted again stays
    // on the screen.
    IntersectClipRect(dc, upd.left, upd.top, upd.right, upd.bottom);
    SendMessage(h, WM_ERASEBKGND, (WPARAM)dc, 0);
    ReleaseDC(h, dc);
  }
  if (inv && IsWindow(h)) SendMessage(h, WM_PAINT, 0, 0);
  for (HWND k : children(h)) UpdateWindow(k);
  return TRUE;
}
BOOL RedrawWindow(HWND h, const RECT *rc, HRGN rgn, UINT flags) {
  if (!h) {
    screendirtyall();
    return TRUE;
  }
  if (!IsWindow(h)) return FALSE;
  if (flags & RDW_INVALIDATE) {
    if (rgn) InvalidateRgn(h, rgn, (flags & RDW_ERASE) != 0);
    else InvalidateRect(h, rc, (flags & RDW_ERASE) != 0);
    if (flags & RDW_FRAME) ncinvalidate(h);
  } else if (flags & RDW_VALIDATE) {
    ValidateRect(h, nullptr);
  }
  // The children are marked without RDW_UPDATENOW, so none paints on its own. The single
  // UpdateWindow below then paints the whole tree, each parent before its children.
  if ((flags & RDW_ALLCHILDREN) && (flags & (RDW_INVALIDATE | RDW_VALIDATE)))
    for (HWND k : children(h)) RedrawWindow(k, nullptr, nullptr, flags & ~RDW_UPDATENOW);
  if (flags & RDW_UPDATENOW) UpdateWindow(h);
  return TRUE;
}

// ---------------------------------------------------------- scroll bars
static ScrollState *scrollof(WndRec *w, int bar) {
  // SB_BOTH is turned down as well, since it names two bars and has no state of its own.
  if (!w || bar < SB_HORZ || bar > SB_CTL) return nullptr;
  return &w->sb[bar];
}
// The last position is the one where the last page begins. With a range of 0 to 100 and a page of
// 10 that is 91. With 0 to 5 and a page of 10 it would be -4, and so becomes the minimum.
static int clamppos(const ScrollState &s, int pos) {
  int hi = s.max - (s.page ? (int)s.page - 1 : 0);
  if (hi < s.min) hi = s.min;
  return std::max(s.min, std::min(pos, hi));
}
// Whether the range leaves anything to scroll: a page counts off its end.
static bool scrolls(const ScrollState &s) { return s.max - (s.page ? (int)s.page - 1 : 0) > s.min; }
// Lock held. Whether a window's own bar shows (its style bit).
static bool barshown(const WndRec *w, int bar) { return w->style & (bar == SB_VERT ? WS_VSCROLL : WS_HSCROLL); }
// Shows or hides bars (SB_BOTH both of a window's own), with what that
// gives: a window's own bars are style bits whose change changes the frame
// and so the client area; a SCROLLBAR control is a window of its own.
static BOOL showbars(HWND h, int bar, bool show) {
  if (bar == SB_CTL) {
    if (!IsWindow(h)) return FALSE;
    ShowWindow(h, show ? SW_SHOWNA : SW_HIDE);
    return TRUE;
  }
  bool changed = false;
  {
    std::lock_guard<wa::LayerMutex> g(mx);
    WndRec *w = wndl(h);
    if (!w || bar < SB_HORZ || bar > SB_BOTH) return FALSE;
    DWORD bits = bar == SB_BOTH ? (WS_HSCROLL | WS_VSCROLL) : bar == SB_VERT ? WS_VSCROLL : WS_HSCROLL;
    DWORD style = show ? (w->style | bits) : (w->style & ~bits);
    changed = style != w->style;
    w->style = style;
  }
  // Sends the window through setrect, which compares with the client area noted under the old bits
  // and so tells it of the new size. A bar already in the wanted state causes no message.
  if (changed)
    SetWindowPos(h, nullptr, 0, 0, 0, 0, SWP_FRAMECHANGED | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  return TRUE;
}
int SetScrollInfo(HWND h, int bar, const SCROLLINFO *si, BOOL redraw) {
  int pos;
  int show = -1;   // a window's own bar to show (1) or hide (0)
  {
    std::lock_guard<wa::LayerMutex> g(mx);
    WndRec *w = wndl(h);
    ScrollState *s = scrollof(w, bar);
    if (!s || !si) return 0;
    // A bar whose range, page and position stay as they were looks the
    // same: it is not drawn again (an edit control sets its bars on every
    // change of its text or caret).
    ScrollState before = *s;
    if (si->fMask & SIF_RANGE) {
      s->min = si->nMin;
      s->max = si->nMax;
    }
    // A page is no longer than the range: 0 to 9 allows 10 at most. The order matters here, as the
    // page is cut to the new range and the position to both.
    if (si->fMask & SIF_PAGE) s->page = std::min<UINT>(si->nPage, (UINT)(s->max - s->min + 1));
    if (si->fMask & SIF_POS) s->pos = si->nPos;
    // Done even when no position was given, since a smaller range or larger page can leave the old
    // one beyond the end.
    s->pos = clamppos(*s, s->pos);
    pos = s->pos;
    if (s->min == before.min && s->max == before.max && s->page == before.page && s->pos == before.pos)
      redraw = FALSE;
    // A new range or page shows a window's own bar when there is something
    // to scroll and hides it when not, unless the caller keeps it, greyed.
    if (bar != SB_CTL && (si->fMask & (SIF_RANGE | SIF_PAGE))) {
      bool want = scrolls(*s) || ((si->fMask & SIF_DISABLENOSCROLL) && barshown(w, bar));
      if (want != barshown(w, bar)) show = want;
    }
  }
  // Showing or hiding brings its own frame redraw, and happens even when the caller asked for
  // none.
  if (show >= 0) showbars(h, bar, show);
  else if (redraw) scrollbarchanged(h, bar);
  return pos;
}
BOOL GetScrollInfo(HWND h, int bar, LPSCROLLINFO si) {
  std::lock_guard<wa::LayerMutex> g(mx);
  ScrollState *s = scrollof(wndl(h), bar);
  if (!s || !si) return FALSE;
  if (si->fMask & SIF_RANGE) {
    si->nMin = s->min;
    si->nMax = s->max;
  }
  if (si->fMask & SIF_PAGE) si->nPage = s->page;
  if (si->fMask & SIF_POS) si->nPos = s->pos;
  if (si->fMask & SIF_TRACKPOS) si->nTrackPos = s->track;
  return TRUE;
}
// Returns the position before the call, whereas SetScrollInfo returns the one now in force.
int SetScrollPos(HWND h, int bar, int pos, BOOL redraw) {
  int old;
  {
    std::lock_guard<wa::LayerMutex> g(mx);
    ScrollState *s = scrollof(wndl(h), bar);
    if (!s) return 0;
    old = s->pos;
    s->pos = clamppos(*s, pos);
  }
  if (redraw) scrollbarchanged(h, bar);
  return old;
}
int GetScrollPos(HWND h, int bar) {
  std::lock_guard<wa::LayerMutex> g(mx);
  ScrollState *s = scrollof(wndl(h), bar);
  return s ? s->pos : 0;
}
BOOL SetScrollRange(HWND h, int bar, int minpos, int maxpos, BOOL redraw) {
  int show = -1;
  {
    std::lock_guard<wa::LayerMutex> g(mx);
    WndRec *w = wndl(h);
    ScrollState *s = scrollof(w, bar);
    if (!s) return FALSE;
    s->min = minpos;
    s->max = maxpos;
    // The page set earlier stays and still counts: a range of 0 to 5 with a page of 10 has nothing
    // to scroll, so the bar is hidden.
    s->pos = clamppos(*s, s->pos);
    // An empty range hides a window's own bar, any other shows it.
    if (bar != SB_CTL && scrolls(*s) != barshown(w, bar)) show = scrolls(*s);
  }
  if (show >= 0) showbars(h, bar, show);
  else if (redraw) scrollbarchanged(h, bar);
  return TRUE;
}
BOOL GetScrollRange(HWND h, int bar, LPINT minpos, LPINT maxpos) {
  std::lock_guard<wa::LayerMutex> g(mx);
  ScrollState *s = scrollof(wndl(h), bar);
  if (!s) return FALSE;
  if (minpos) *minpos = s->min;
  if (maxpos) *maxpos = s->max;
  return TRUE;
}
BOOL ShowScrollBar(HWND h, int bar, BOOL show) { return showbars(h, bar, show); }
BOOL EnableScrollBar(HWND h, UINT bar, UINT arrows) {
  std::lock_guard<wa::LayerMutex> g(mx);
  WndRec *w = wndl(h);
  if (!w) return FALSE;
  for (int b = 0; b < 3; b++)
    if ((UINT)b == bar || (bar == SB_BOTH && b < 2)) {
      // The argument names the arrows to disable, so only both together disable the bar; with one
      // of them the bar stays enabled and just that arrow is noted.
      w->sb[b].enabled = arrows != ESB_DISABLE_BOTH;
      w->sb[b].arrows = arrows & ESB_DISABLE_BOTH;
    }
  for (int b = 0; b < 3; b++)
    if ((UINT)b == bar || (bar == SB_BOTH && b < 2)) scrollbarchanged(h, b);
  return TRUE;
}

// ------------------------------------------------------ input state etc.
SHORT GetKeyState(int vk) {
  std::lock_guard<wa::LayerMutex> g(mx);
  // The stored byte has bit 0x80 for a key held down and bit 1 for a toggled one. 0x81 gives
  // 0x8001, which is negative as a SHORT, so callers can test for less than 0.
  BYTE k = script.keys[vk & 0xFF];
  return (SHORT)(((k & 0x80) ? 0x8000 : 0) | (k & 1));
}
SHORT GetAsyncKeyState(int vk) {
  SHORT now;
  if (displayasynckey(vk, &now)) return now;   // [display] the key as it is on the desktop
  // Falls back on the scripted state and keeps only the held-down bit; the toggle bit is left out.
  return (SHORT)(GetKeyState(vk) & 0x8000);
}

static HCURSOR current_cursor;
HCURSOR SetCursor(HCURSOR c) {
  std::lock_guard<wa::LayerMutex> g(mx);
  HCURSOR old = current_cursor;
  current_cursor = c;
  // The cursors shown in turn: every move of the pointer sets one, and a run
  // that lasts must not keep them all.
  if (rec.cursors.empty() || rec.cursors.back() != c) rec.cursors.push_back(c);
  // At 257 entries the oldest 128 go and the latest 129 stay. Dropping them in blocks saves moving
  // the vector for each new cursor.
  if (rec.cursors.size() > 256) rec.cursors.erase(rec.cursors.begin(), rec.cursors.begin() + 128);
  return old;
}
HCURSOR GetCursor() {
  std::lock_guard<wa::LayerMutex> g(mx);
  return current_cursor;
}
static int cursorcount;   // the cursor shows while this is 0 or more
// The count may go either way without limit, so two calls that hide need two that show before the
// cursor is back.
int ShowCursor(BOOL show) {
  std::lock_guard<wa::LayerMutex> g(mx);
  return show ? ++cursorcount : --cursorcount;
}
// [display] the count the native window's cursor follows
int wa::cursorshowcount() {
  std::lock_guard<wa::LayerMutex> g(mx);
  return cursorcount;
}

// The frame arithmetic of nonclient, minrect and defaultminmax draws on these numbers, so another
// value here shifts client areas, caption places and minimum sizes together. An index not listed
// gives 0.
int GetSystemMetrics(int i) {
  switch (i) {
  case SM_CXSCREEN: case SM_CXFULLSCREEN: case SM_CXMAXIMIZED: return screenwidth();
  case SM_CYSCREEN: case SM_CYFULLSCREEN: case SM_CYMAXIMIZED: return screenheight();
  case SM_CXVSCROLL: case SM_CYHSCROLL: case SM_CYVSCROLL: case SM_CXHSCROLL: return 16;
  case SM_CYVTHUMB: case SM_CXHTHUMB: return 16;
  case SM_CYCAPTION: return 19;
  case SM_CXBORDER: case SM_CYBORDER: return 1;
  case SM_CXDLGFRAME: case SM_CYDLGFRAME: return 3;
  case SM_CXFRAME: case SM_CYFRAME: return 4;
  case SM_CXICON: case SM_CYICON: case SM_CXCURSOR: case SM_CYCURSOR: return 32;
  case SM_CXSMICON: case SM_CYSMICON: return 16;
  case SM_CYMENU: return 19;
  case SM_MOUSEPRESENT: case SM_MOUSEWHEELPRESENT: return 1;
  case SM_CMOUSEBUTTONS: return 3;
  case SM_CXMIN: return 112;
  case SM_CYMIN: return 27;
  case SM_CXSIZE: case SM_CYSIZE: return 18;
  case SM_CXMINTRACK: return 112;
  case SM_CYMINTRACK: return 27;
  case SM_CXMAXTRACK: return screenwidth() + 2 * GetSystemMetrics(SM_CXFRAME);
  case SM_CYMAXTRACK: return screenheight() + 2 * GetSystemMetrics(SM_CYFRAME);
  case SM_CXDOUBLECLK: case SM_CYDOUBLECLK: return 4;
  case SM_CXEDGE: case SM_CYEDGE: return 2;
  }
  return 0;
}

// The place in the table is the system colour's index, so an entry cannot be put in between
// without shifting those after it. An index outside the table gives 0, which is black.
DWORD GetSysColor(int i) {
  static const COLORREF colours[] = {
      RGB(200, 200, 200), RGB(0, 128, 128),   RGB(0, 0, 128),     RGB(128, 128, 128), RGB(192, 192, 192),
      RGB(255, 255, 255), RGB(0, 0, 0),       RGB(0, 0, 0),       RGB(0, 0, 0),       RGB(255, 255, 255),
      RGB(192, 192, 192), RGB(192, 192, 192), RGB(128, 128, 128), RGB(0, 0, 128),     RGB(255, 255, 255),
      RGB(192, 192, 192), RGB(128, 128, 128), RGB(128, 128, 128), RGB(0, 0, 0),       RGB(192, 192, 192),
      RGB(255, 255, 255), RGB(0, 0, 0),       RGB(223, 223, 223), RGB(0, 0, 0),       RGB(255, 255, 225)};
  return (i >= 0 && i < (int)(sizeof colours / sizeof colours[0])) ? colours[i] : 0;
}
UINT GetDoubleClickTime() { return 500; }

DWORD GetLastError() { return lasterror; }
void SetLastError(DWORD e) { lasterror = e; }

// ---------------------------------------------------- default procedure
LRESULT DefWindowProc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
  // Messages about the frame and the system keys go to ncdefault first. Those it leaves come on to
  // the switch, where WM_SYSCOMMAND and WM_SYSKEYDOWN have cases of their own. The hit code is
  // read as a short because some codes are negative.
  if ((msg >= WM_NCMOUSEMOVE && msg <= WM_NCMBUTTONDBLCLK) || msg == WM_SYSKEYDOWN || msg == WM_SYSKEYUP ||
      msg == WM_SYSCHAR || msg == WM_SYSCOMMAND || (msg == WM_SETCURSOR && (short)LOWORD(lp) != HTCLIENT)) {
    bool handled;
    LRESULT r = ncdefault(h, msg, wp, lp, &handled);
    if (handled) return r;
  }
  switch (msg) {
  case WM_NCCREATE: {
    return TRUE;
  }
  case WM_SETTEXT: {
    bool caption;
    {
      std::lock_guard<wa::LayerMutex> g(mx);
      WndRec *w = wndl(h);
      if (!w) return FALSE;
      w->title = lp ? (const char *)lp : "";
      caption = (w->style & WS_CAPTION) == WS_CAPTION;
    }
    // A window with a caption shows its text there; others may paint it in
    // their client area.
    if (!caption) InvalidateRect(h, nullptr, TRUE);
    ncinvalidate(h, true);
    return TRUE;
  }
  case WM_GETTEXT: {
    std::lock_guard<wa::LayerMutex> g(mx);
    WndRec *w = wndl(h);
    char *buf = (char *)lp;
    if (!w || !buf || wp == 0) return 0;
    // The count includes the closing zero, and 0 was turned away above since subtracting 1 from it
    // would wrap to a huge size. With room for 4, "Hello" gives "Hel" and the answer 3.
    size_t n = std::min(w->title.size(), (size_t)wp - 1);
    memcpy(buf, w->title.data(), n);
    buf[n] = 0;
    return (LRESULT)n;
  }
  case WM_GETTEXTLENGTH: {
    std::lock_guard<wa::LayerMutex> g(mx);
    WndRec *w = wndl(h);
    return w ? (LRESULT)w->title.size() : 0;
  }
  case WM_SETFONT: {
    std::lock_guard<wa::LayerMutex> g(mx);
    WndRec *w = wndl(h);
    if (w) w->font = (HFONT)wp;
    return 0;
  }
  case WM_GETFONT: {
    std::lock_guard<wa::LayerMutex> g(mx);
    WndRec *w = wndl(h);
    return w ? (LRESULT)w->font : 0;
  }
  case WM_CLOSE:
    DestroyWindow(h);
    return 0;
  case WM_PAINT: {
    PAINTSTRUCT ps;
    BeginPaint(h, &ps);
    EndPaint(h, &ps);
    return 0;
  }
  case WM_ERASEBKGND:
    return erasebackground(h, (HDC)wp) ? 1 : 0;
  case WM_ACTIVATE:
    if (LOWORD(wp) != WA_INACTIVE && !HIWORD(wp)) {
      HWND f = GetFocus();
      // The focus stays where it is if it is already inside this window; only otherwise does the
      // window itself take it.
      if (!f || (f != h && !IsChild(h, f))) SetFocus(h);
    }
    return 0;
  case WM_NCACTIVATE: {
    {
      std::lock_guard<wa::LayerMutex> g(mx);
      WndRec *w = wndl(h);
      if (!w) return TRUE;
      w->ncactive = wp != 0;
    }
    // The caption shows the new state at once.
    if (IsWindowVisible(h)) ncpaint(h);
    return TRUE;
  }
  case WM_NCPAINT:
    ncpaint(h, true);
    return 0;
  case WM_NCCALCSIZE:
    return 0;
  case WM_MOUSEACTIVATE: {
    // A child asks its parent first.
    HWND parent = (GetWindowLongPtr(h, GWL_STYLE) & WS_CHILD) ? GetParent(h) : nullptr;
    // The question climbs to the top-level window, and the first answer that is not 0, counted
    // from the top, is returned unchanged. Only when none is given does the click activate.
    if (parent)
      if (LRESULT r = SendMessage(parent, WM_MOUSEACTIVATE, wp, lp)) return r;
    return MA_ACTIVATE;
  }
  case WM_NCHITTEST:
    return nchittest(h, POINT{GET_X_LPARAM(lp), GET_Y_LPARAM(lp)});
  case WM_SETCURSOR: {
    HWND parent = (GetWindowLongPtr(h, GWL_STYLE) & WS_CHILD) ? GetParent(h) : nullptr;
    // A parent that sets a cursor of its own ends the matter by answering TRUE, and the child's
    // class cursor is then not used.
    if (parent && SendMessage(parent, WM_SETCURSOR, wp, lp)) return TRUE;
    // Only the window under the pointer sets its class cursor: a parent
    // asked first about a child's client area leaves it to the child.
    if (LOWORD(lp) == HTCLIENT && (HWND)wp == h) {
      WndRec *w = wnd(h);
      if (w && w->cls->cursor) {
        SetCursor(w->cls->cursor);
        return TRUE;
      }
    }
    return FALSE;
  }
  case WM_MOUSEWHEEL:
  case WM_CONTEXTMENU:
  case WM_HELP: {
    HWND parent = (GetWindowLongPtr(h, GWL_STYLE) & WS_CHILD) ? GetParent(h) : nullptr;
    // Passed up one level at a time until some window handles it or there is no parent left. For
    // WM_CONTEXTMENU each step names the window that passes it on.
    if (parent) return SendMessage(parent, msg, msg == WM_CONTEXTMENU ? (WPARAM)h : wp, lp);
    return 0;
  }
  case WM_SYSCOMMAND:
    // The platform uses the low four bits of the command for itself, so they are masked off before
    // comparing: 0xF012 counts as 0xF010.
    switch (wp & 0xFFF0) {
    case SC_CLOSE: SendMessage(h, WM_CLOSE, 0, 0); break;
    case SC_MINIMIZE: ShowWindow(h, SW_MINIMIZE); break;
    case SC_MAXIMIZE: ShowWindow(h, SW_MAXIMIZE); break;
    case SC_RESTORE: ShowWindow(h, SW_RESTORE); break;
    }
    return 0;
  case WM_SYSKEYDOWN:
    // Posted, so the close happens after this key message is done with, and to the root, so that
    // Alt+F4 pressed in a control closes the window around it. SC_CLOSE then becomes WM_CLOSE,
    // whose default is DestroyWindow.
    if (wp == VK_F4 && (GetKeyState(VK_MENU) & 0x8000)) PostMessage(GetAncestor(h, GA_ROOT), WM_SYSCOMMAND, SC_CLOSE, 0);
    return 0;
  case WM_GETMINMAXINFO: {
    // The layer fills the defaults in before it asks, so that what a window
    // sets before passing the message on stays; a caller's own empty
    // record gets the defaults.
    MINMAXINFO *mi = (MINMAXINFO *)lp;
    if (mi) {
      MINMAXINFO d{};
      {
        std::lock_guard<wa::LayerMutex> g(mx);
        defaultminmax(wndl(h), d);
      }
      auto fill = [](POINT &p, POINT def) {
        // A point counts as empty only when both numbers are 0; setting one of them keeps the pair
        // as the caller made it.
        if (!p.x && !p.y) p = def;
      };
      fill(mi->ptMaxSize, d.ptMaxSize);
      fill(mi->ptMinTrackSize, d.ptMinTrackSize);
      fill(mi->ptMaxTrackSize, d.ptMaxTrackSize);
    }
    return 0;
  }
  case WM_WINDOWPOSCHANGING: {
    // A new size keeps within the tracking limits the window gives; a
    // minimised window is as small as it is, a maximised one as large.
    WINDOWPOS *p = (WINDOWPOS *)lp;
    if (!p || (p->flags & SWP_NOSIZE)) return 0;
    DWORD style = (DWORD)GetWindowLongPtr(h, GWL_STYLE);
    if (!sizelimited(style)) return 0;
    if (style & WS_MAXIMIZE) return 0;   // maximised, it fills what it fills
    MINMAXINFO mi = minmaxinfo(h);
    // Changes the caller's record in place, which is how setrect learns of the limit. The upper
    // bound comes first and the lower one last, so the minimum decides if the two should clash.
    p->cx = std::min<int>(p->cx, mi.ptMaxTrackSize.x);
    p->cy = std::min<int>(p->cy, mi.ptMaxTrackSize.y);
    if (!(style & WS_MINIMIZE)) {
      p->cx = std::max<int>(p->cx, mi.ptMinTrackSize.x);
      p->cy = std::max<int>(p->cy, mi.ptMinTrackSize.y);
    }
    return 0;
  }
  case WM_QUERYENDSESSION:
    return TRUE;
  case WM_WINDOWPOSCHANGED: {
    const WINDOWPOS *p = (const WINDOWPOS *)lp;
    if (!p) return 0;
    RECT in, cr;
    DWORD style;
    {
      std::lock_guard<wa::LayerMutex> g(mx);
      WndRec *w = wndl(h);
      if (!w) return 0;
      in = insetsof(w);
      cr = clientrect_of(w);
      style = w->style;
    }
    // WM_MOVE gives the client area's origin.
    if (!(p->flags & SWP_NOMOVE)) SendMessage(h, WM_MOVE, 0, MAKELPARAM(p->x + in.left, p->y + in.top));
    // A size that did not change is still reported after a change of state or when the frame took
    // or gave up client space.
    if (!(p->flags & SWP_NOSIZE) || (p->flags & (SWP_STATECHANGED | SWP_CLIENTRESIZED))) {
      WPARAM kind = (style & WS_MAXIMIZE) ? SIZE_MAXIMIZED : (style & WS_MINIMIZE) ? SIZE_MINIMIZED : SIZE_RESTORED;
      SendMessage(h, WM_SIZE, kind, MAKELPARAM(cr.right, cr.bottom));
    }
    return 0;
  }
  case WM_CTLCOLORMSGBOX: case WM_CTLCOLOREDIT: case WM_CTLCOLORLISTBOX: case WM_CTLCOLORBTN:
  case WM_CTLCOLORDLG: case WM_CTLCOLORSCROLLBAR: case WM_CTLCOLORSTATIC:
    return (LRESULT)defctlcolor(msg, (HDC)wp);
  }
  return 0;
}

// -------------------------------------------------------------- reset
namespace wa {
// The list is read anew each round, because one destroy can take owned windows with it and its
// handlers may create others. The rearmost window goes first.
void destroyallwindows() {
  for (;;) {
    std::vector<HWND> tops = children(nullptr);
    if (tops.empty()) break;
    DestroyWindow(tops.back());
  }
}
// The order counts. Windows are destroyed while their classes and procedures are still there to
// answer the messages, then the kept records are freed, and only then the program's classes those
// records point to. No WndRec pointer may be used after this. Handle and atom numbers run on, so
// an old handle does not turn valid again.
void resetwindows() {
  destroyallwindows();
  std::lock_guard<wa::LayerMutex> g(mx);
  windows.clear();
  graveyard.clear();
  toplevel.clear();
  focuswnd = activewnd = capturewnd = nullptr;
  // The layer's own classes stay registered for the next run, with their window counts set to 0
  // below.
  classes.erase(std::remove_if(classes.begin(), classes.end(), [](auto &c) { return !c->system; }), classes.end());
  for (auto &c : classes) c->windows = 0;
  current_cursor = nullptr;
  cursorcount = 0;
  defaultpos = 0;
}
}  // namespace wa
