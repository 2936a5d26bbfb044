// The virtual screen: its size, the order windows show in, and the picture
// composed from every visible window, kept and recomposed only where
// something was drawn or moved since.
#include "gdi.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>

namespace wa {

namespace {
struct ScreenState {
  bool sized = false;
  int w = 1024, h = 768;
  Surface pic;                 // the composed screen
  std::vector<RECT> dirty;     // to compose, screen pixels
  std::vector<RECT> changed;   // composed since a presenter last asked
  bool caretshown = false;
  RECT caret{};                // where the caret was inverted, screen pixels
};
ScreenState scr;

constexpr size_t MAXDIRTY = 32;   // more rectangles than this merge into their bounds

void readsize() {
  if (scr.sized) return;
  scr.sized = true;
  const char *v = getenv("TQ_SCREEN");
  if (!v || !*v) return;
  int w = 0, h = 0;
  char tail = 0;
  if (sscanf(v, "%dx%d%c", &w, &h, &tail) == 2 && w >= 320 && h >= 240 && w <= 8192 && h <= 8192) {
    scr.w = w;
    scr.h = h;
    return;
  }
  fprintf(stderr, "TQ_SCREEN=%s: not WxH within 320x240 to 8192x8192; using 1024x768\n", v);
}

bool overlaps(const RECT &a, const RECT &b) {
  return a.left <= b.right && b.left <= a.right && a.top <= b.bottom && b.top <= a.bottom;
}
void grow(RECT &a, const RECT &b) {
  a.left = std::min(a.left, b.left);
  a.top = std::min(a.top, b.top);
  a.right = std::max(a.right, b.right);
  a.bottom = std::max(a.bottom, b.bottom);
}
void addrect(std::vector<RECT> &list, RECT r) {
  // Touching or overlapping rectangles join, so that a strip drawn call by
  // call stays one rectangle.
  for (size_t i = 0; i < list.size(); i++)
    if (overlaps(list[i], r)) {
      grow(r, list[i]);
      list.erase(list.begin() + i);
      i = (size_t)-1;
    }
  list.push_back(r);
  if (list.size() > MAXDIRTY) {
    RECT b = list[0];
    for (const RECT &x : list) grow(b, x);
    list.assign(1, b);
  }
}

bool shows(const WndRec *w) { return w && (w->style & WS_VISIBLE); }
bool inside(const RECT &r, POINT p) { return p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom; }

void invert(RECT r) {
  r.left = std::max<LONG>(r.left, 0);
  r.top = std::max<LONG>(r.top, 0);
  r.right = std::min<LONG>(r.right, scr.pic.w);
  r.bottom = std::min<LONG>(r.bottom, scr.pic.h);
  for (LONG y = r.top; y < r.bottom; y++)
    for (LONG x = r.left; x < r.right; x++) scr.pic.px[(size_t)y * scr.pic.w + x] ^= 0xFFFFFF;
}

// The caret's rectangle on the screen, where its window shows it; with
// covers false, also where a window in front of its own covers it (the
// test walks every window: the picture's composition makes it, not each
// show or hide of the caret, which only marks its place to compose again).
bool caretonscreen(RECT *out, bool covers = true) {
  HWND owner = nullptr;
  RECT rc;
  if (!caretinfo(&owner, &rc)) return false;
  WndRec *w = wndl(owner);
  if (!w || !IsWindowVisible(owner)) return false;
  POINT o = clientorigin(owner);
  OffsetRect(&rc, o.x, o.y);
  // A window in front of the caret's hides it.
  if (covers && (shownat(POINT{rc.left, rc.top}) != owner || shownat(POINT{rc.left, rc.bottom - 1}) != owner))
    return false;
  RECT all{0, 0, scr.w, scr.h};
  return IntersectRect(out, &rc, &all) != 0;
}

void composerect(RECT r) {
  DWORD bg = torgb(GetSysColor(COLOR_BACKGROUND));
  for (LONG y = r.top; y < r.bottom; y++) std::fill_n(&scr.pic.px[(size_t)y * scr.pic.w + r.left], r.right - r.left, bg);
  std::vector<HWND> z = zorder();
  for (auto it = z.rbegin(); it != z.rend(); ++it) {
    WndRec *t = wndl(*it);
    if (!shows(t) || !overlaps(t->rect, r)) continue;
    composeinto(*it, scr.pic, t->rect.left, t->rect.top, r);
  }
}
}  // namespace

int screenwidth() {
  readsize();
  return scr.w;
}
int screenheight() {
  readsize();
  return scr.h;
}

// Top-level windows front first: the topmost ones, then the others; within
// each, a window's owned windows lie above it (a box or a panel owned by the
// frame never goes behind the frame when the frame is activated).
std::vector<HWND> zorder() {
  std::vector<HWND> out;
  out.reserve(toplevel.size());
  for (bool topmost : {true, false}) {
    std::vector<HWND> layer;
    for (HWND t : toplevel)
      if (WndRec *w = wndl(t); w && ((w->exstyle & WS_EX_TOPMOST) != 0) == topmost) layer.push_back(t);
    std::vector<bool> placed(layer.size());
    std::function<void(size_t)> place = [&](size_t i) {
      placed[i] = true;
      for (size_t j = 0; j < layer.size(); j++)
        if (!placed[j] && wndl(layer[j])->owner == layer[i]) place(j);
      out.push_back(layer[i]);
    };
    for (size_t i = 0; i < layer.size(); i++)
      if (!placed[i]) place(i);
  }
  return out;
}

HWND shownat(POINT pt) {
  HWND hit = nullptr;
  for (HWND t : zorder()) {
    WndRec *w = wndl(t);
    if (shows(w) && inside(w->rect, pt)) {
      hit = t;
      break;
    }
  }
  while (hit) {
    WndRec *w = wndl(hit);
    POINT org = clientorigin(hit);
    RECT cr = clientrect_of(w);
    POINT c{pt.x - org.x, pt.y - org.y};
    if (!inside(cr, c)) break;
    HWND next = nullptr;
    for (HWND k : w->kids) {
      WndRec *kw = wndl(k);
      if (kw && (kw->style & WS_VISIBLE) && inside(kw->rect, c)) {
        next = k;
        break;
      }
    }
    if (!next) break;
    hit = next;
  }
  return hit;
}

void screendirty(RECT r) {
  readsize();
  r.left = std::max<LONG>(r.left, 0);
  r.top = std::max<LONG>(r.top, 0);
  r.right = std::min<LONG>(r.right, scr.w);
  r.bottom = std::min<LONG>(r.bottom, scr.h);
  if (r.right <= r.left || r.bottom <= r.top) return;
  addrect(scr.dirty, r);
  displaywake();   // [display] drawn on another thread: the GUI thread presents it
}
void screendirtywindow(HWND h) {
  WndRec *w = wndl(h);
  if (!w) return;
  geometrychanged();
  POINT o = windoworigin_l(w);
  screendirty(RECT{o.x, o.y, o.x + w->rect.right - w->rect.left, o.y + w->rect.bottom - w->rect.top});
}
void caretchanged() {
  RECT now{};
  bool shown = caretonscreen(&now, false);
  if (shown == scr.caretshown && (!shown || EqualRect(&now, &scr.caret))) return;
  if (scr.caretshown) screendirty(scr.caret);
  if (shown) screendirty(now);
}
void screendirtyall() {
  std::lock_guard<wa::LayerMutex> g(mx);
  geometrychanged();
  screendirty(RECT{0, 0, screenwidth(), screenheight()});
}

// Brings the kept picture up to date. Lock held.
static bool composedirty() {
  readsize();
  if (scr.pic.w != scr.w || scr.pic.h != scr.h) {
    if (!makesurface(scr.pic, scr.w, scr.h, 0)) return false;
    scr.dirty.assign(1, RECT{0, 0, scr.w, scr.h});
    scr.caretshown = false;
  }
  // The caret is inverted over the composed picture. Its place is composed
  // again only when it moved, showed, hid, or something was drawn under it.
  RECT now{};
  bool shown = caretonscreen(&now);
  bool same = shown && scr.caretshown && EqualRect(&now, &scr.caret);
  bool redo = shown && !same;
  if (same)
    for (const RECT &r : scr.dirty)
      if (overlaps(r, now)) redo = true;
  if (scr.caretshown && !same) screendirty(scr.caret);
  if (redo) screendirty(now);
  std::vector<RECT> todo;
  todo.swap(scr.dirty);
  for (const RECT &r : todo) {
    composerect(r);
    addrect(scr.changed, r);
  }
  if (redo) invert(now);
  scr.caretshown = shown;
  scr.caret = now;
  return true;
}

bool composescreen(Surface &out) {
  std::lock_guard<wa::LayerMutex> g(mx);
  if (!composedirty()) return false;
  out.w = scr.pic.w;
  out.h = scr.pic.h;
  out.mono = false;
  out.px = scr.pic.px;
  out.text.clear();
  return true;
}

bool withscreen(bool (*fn)(const Surface &, void *), void *arg) {
  std::lock_guard<wa::LayerMutex> g(mx);
  return composedirty() && fn(scr.pic, arg);
}

std::vector<RECT> screenchanges() {
  std::lock_guard<wa::LayerMutex> g(mx);
  composedirty();
  std::vector<RECT> out;
  out.swap(scr.changed);
  return out;
}

COLORREF screenpixel(int x, int y) {
  std::lock_guard<wa::LayerMutex> g(mx);
  if (!composedirty() || x < 0 || y < 0 || x >= scr.pic.w || y >= scr.pic.h) return CLR_INVALID;
  return tocolorref(scr.pic.px[(size_t)y * scr.pic.w + x]);
}

std::vector<TextRun> screenruns() {
  std::lock_guard<wa::LayerMutex> g(mx);
  struct Cell {
    const TextCell *c;
    int x, y;
  };
  std::vector<Cell> cells;
  std::vector<HWND> todo = zorder();
  for (size_t i = 0; i < todo.size(); i++) {
    WndRec *w = wndl(todo[i]);
    if (!shows(w)) continue;
    todo.insert(todo.end(), w->kids.begin(), w->kids.end());
    Surface *s = windowsurface(w->h);
    if (!s) continue;
    POINT o = windoworigin_l(w);
    HWND h = w->h;
    s->text.each([&](const TextCell &c) {
      POINT centre{o.x + c.x + c.w / 2, o.y + c.y + c.h / 2};
      if (shownat(centre) == h) cells.push_back(Cell{&c, o.x + c.x, o.y + c.y});
    });
  }
  std::stable_sort(cells.begin(), cells.end(), [](const Cell &a, const Cell &b) { return a.y != b.y ? a.y < b.y : a.x < b.x; });
  std::vector<TextRun> out;
  const Cell *prev = nullptr;
  for (const Cell &c : cells) {
    if (!prev || c.c->run != prev->c->run || c.y != prev->y || c.x != prev->x + prev->c->w)
      out.push_back(TextRun{c.x, c.y, c.c->fg, c.c->bg, c.c->transparent, "", 0, std::max(1, c.c->avgw)});
    out.back().text += (char)c.c->ch;
    out.back().width += c.c->w;
    prev = &c;
  }
  return out;
}

// ------------------------------------------------------- [display] hooks
void screenpresent(const std::function<void(const DWORD *px, int w, int h, const std::vector<RECT> &changed)> &fn) {
  std::lock_guard<wa::LayerMutex> g(mx);
  if (!composedirty()) return;
  std::vector<RECT> changed;
  changed.swap(scr.changed);
  fn(scr.pic.px.data(), scr.pic.w, scr.pic.h, changed);
}

void setscreensize(int w, int h) {
  std::lock_guard<wa::LayerMutex> g(mx);
  readsize();
  if (w == scr.w && h == scr.h) return;
  scr.w = w;
  scr.h = h;
  geometrychanged();
  scr.dirty.assign(1, RECT{0, 0, w, h});
  scr.changed.clear();
}

void resetscreen() {
  std::lock_guard<wa::LayerMutex> g(mx);
  scr.sized = false;
  scr.w = 1024;
  scr.h = 768;
  geometrychanged();
  scr.dirty.assign(1, RECT{0, 0, scr.w, scr.h});
  scr.changed.clear();
  scr.caretshown = false;
}

}  // namespace wa
