// Surfaces: the pixels of every window and bitmap, the windows' picture
// composed with their children, rectangle regions and the low-level fills.
#include "gdi.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <sys/mman.h>
#include <unordered_map>

namespace wa {

namespace {
const size_t kHugePage = 2u << 20;
// Below this a surface takes its pixels from the heap.
const size_t kArenaPixels = 64u << 10;
// The address space the arena takes at a time, unless one surface needs more.
const size_t kChunk = 8u << 20;
size_t wholepages(size_t bytes) { return (bytes + 4095) / 4096 * 4096; }

// The pixels of all larger surfaces are cut from chunks of address space
// that start on a huge page and are advised for huge pages, so that
// surfaces share huge pages: on 4 KB pages each one cost a page fault per
// 4 KB as it was filled, and a huge page of its own each wasted most of one.
// Freed blocks join their free neighbours and are used again; a chunk
// wholly free is given back unless it is the last.
struct Chunk {
  size_t len = 0, used = 0;
  std::map<size_t, size_t> gaps;   // offset -> length of each free block
};
// Made on first use and never destroyed: other files' statics hold
// surfaces, made and freed whenever those are.
struct Arena {
  std::mutex mx;
  std::map<uintptr_t, Chunk> chunks;   // by start
};
Arena &arena() {
  static Arena *a = new Arena;
  return *a;
}

char *newchunk(size_t len) {
  void *m = mmap(nullptr, len + kHugePage, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (m == MAP_FAILED) return nullptr;
  uintptr_t at = ((uintptr_t)m + kHugePage - 1) & ~(uintptr_t)(kHugePage - 1);
  size_t before = at - (uintptr_t)m;
  if (before) munmap(m, before);
  if (kHugePage - before) munmap((void *)(at + len), kHugePage - before);
  madvise((void *)at, len, MADV_HUGEPAGE);
  Chunk &c = arena().chunks[at];
  c.len = len;
  c.gaps[0] = len;
  return (char *)at;
}

void *arenaalloc(size_t bytes) {
  size_t n = wholepages(bytes);
  Arena &a = arena();
  std::lock_guard<std::mutex> g(a.mx);
  for (int round = 0; round < 2; round++) {
    for (auto &[base, c] : a.chunks)
      for (auto it = c.gaps.begin(); it != c.gaps.end(); ++it)
        if (it->second >= n) {
          size_t off = it->first, left = it->second - n;
          c.gaps.erase(it);
          if (left) c.gaps[off + n] = left;
          c.used += n;
          return (void *)(base + off);
        }
    if (round == 0 && !newchunk(std::max(kChunk, (n + kHugePage - 1) / kHugePage * kHugePage))) break;
  }
  throw std::bad_alloc();
}

void arenafree(void *p, size_t bytes) {
  size_t n = wholepages(bytes);
  Arena &a = arena();
  std::lock_guard<std::mutex> g(a.mx);
  auto ci = a.chunks.upper_bound((uintptr_t)p);
  if (ci == a.chunks.begin()) return;
  --ci;
  Chunk &c = ci->second;
  size_t off = (uintptr_t)p - ci->first;
  auto next = c.gaps.lower_bound(off);
  if (next != c.gaps.end() && next->first == off + n) {
    n += next->second;
    next = c.gaps.erase(next);
  }
  if (next != c.gaps.begin()) {
    auto prev = std::prev(next);
    if (prev->first + prev->second == off) {
      off = prev->first;
      n += prev->second;
      c.gaps.erase(prev);
    }
  }
  c.gaps[off] = n;
  c.used -= wholepages(bytes);
  if (c.used == 0 && a.chunks.size() > 1) {
    munmap((void *)ci->first, c.len);
    a.chunks.erase(ci);
  }
}
}  // namespace

void *pixelalloc(size_t bytes) {
  if (bytes < kArenaPixels) {
    if (void *p = malloc(bytes ? bytes : 1)) return p;
    throw std::bad_alloc();
  }
  return arenaalloc(bytes);
}

void pixelfree(void *p, size_t bytes) {
  if (!p) return;
  if (bytes < kArenaPixels) free(p);
  else arenafree(p, bytes);
}

size_t pixelarenabytes() {
  Arena &a = arena();
  std::lock_guard<std::mutex> g(a.mx);
  size_t n = 0;
  for (auto &kv : a.chunks) n += kv.second.len;
  return n;
}

bool makesurface(Surface &s, int w, int h, DWORD fill) {
  if (w < 0 || h < 0 || w > MAXDIM || h > MAXDIM) return false;
  try {
    s.px.clear();
    s.px.resize((size_t)w * h);
    fillpixels(s.px.data(), s.px.size(), fill);
  } catch (const std::bad_alloc &) {
    return false;
  }
  s.w = w;
  s.h = h;
  s.text.clear();
  return true;
}

// ------------------------------------------------------ window surfaces
// A window's surface keeps the rows of its window rectangle down to the last
// one that can show: a maximised frame under its bars and panes keeps only its
// caption and menu bar. Rows below are neither kept nor drawn; when they come
// into sight the window paints them again.
struct WinSurface {
  Surface s;
  int paints = 0;
  unsigned gen = 0;   // the geometry the kept rows were measured for
  int rows = 0;       // the rows that can show then
  bool cut = false;   // rows of the window are not kept
  bool listed = false;   // in cutwindows
};
static std::unordered_map<HWND, std::unique_ptr<WinSurface>> winsurfaces;
static unsigned geomgen = 1, exposedgen = 1;
static std::vector<HWND> cutwindows;   // those whose surfaces keep fewer rows than they have
void geometrychanged() {
  geomgen++;
  if (!cutwindows.empty()) wake();   // a message loop looks for rows come into sight
}

static RECT insets(const WndRec *w) { return windowinsets(w); }

// The end of the lowest band of rows in [top, bottom) whose columns [l, r)
// the children's rectangles do not wholly cover, top when they cover all:
// the bands between the children's edges are scanned from the bottom up.
static LONG lowestuncovered(const std::vector<RECT> &kids, LONG l, LONG r, LONG top, LONG bottom) {
  std::vector<LONG> ys{top, bottom};
  for (const RECT &k : kids) {
    ys.push_back(k.top);
    ys.push_back(k.bottom);
  }
  std::sort(ys.begin(), ys.end());
  ys.erase(std::unique(ys.begin(), ys.end()), ys.end());
  std::vector<std::pair<LONG, LONG>> spans;
  for (size_t i = ys.size() - 1; i-- > 0;) {
    spans.clear();
    for (const RECT &k : kids)
      if (k.top <= ys[i] && k.bottom >= ys[i + 1]) spans.push_back({k.left, k.right});
    std::sort(spans.begin(), spans.end());
    LONG x = l;
    for (auto &s : spans)
      if (s.first <= x) x = std::max(x, s.second);
    if (x < r) return ys[i + 1];
  }
  return top;
}

// The rows of w's window rectangle (cx x cy) that can show: those down to
// the last row with a pixel on the screen (a maximised top-level window
// reaches past it) that no visible child covers.
static int rowsthatshow(const WndRec *w, int cx, int cy) {
  LONG l = 0, r = cx, bottom = cy;
  if (!(w->style & WS_CHILD) && (w->style & WS_MAXIMIZE)) {
    l = std::max<LONG>(0, -w->rect.left);
    r = std::min<LONG>(cx, screenwidth() - w->rect.left);
    bottom = std::clamp<LONG>(screenheight() - w->rect.top, 0, cy);
    if (r <= l) return 0;
  }
  if (w->kids.empty()) return bottom;
  RECT in = insets(w), cr = clientrect_of(w);
  RECT client{in.left, in.top, in.left + cr.right, in.top + cr.bottom};
  if (bottom > client.bottom || bottom <= client.top || l < client.left || r > client.right) return bottom;
  std::vector<RECT> kids;
  for (HWND k : w->kids) {
    WndRec *kw = wndl(k);
    if (!kw || !(kw->style & WS_VISIBLE)) continue;
    RECT kr{kw->rect.left + in.left, kw->rect.top + in.top, kw->rect.right + in.left, kw->rect.bottom + in.top};
    RECT seen{l, client.top, r, bottom};
    if (IntersectRect(&kr, &kr, &seen)) kids.push_back(kr);
  }
  return kids.empty() ? bottom : lowestuncovered(kids, l, r, client.top, bottom);
}

// The rows to keep now: all that can show; fewer kept rows than before are
// given up only when that frees much, so that a small change moves nothing.
static int rowstokeep(const WinSurface &ws, int cx, int cy) {
  int rows = ws.rows, had = ws.s.h;
  if (rows >= had || had > cy || ws.s.w != cx) return rows;
  return (size_t)(had - rows) * cx * sizeof(DWORD) >= kArenaPixels ? rows : had;
}

// Rows that come into sight were not kept: the window paints them again.
static void repaintrows(HWND h, const WndRec *w, int from, int to) {
  RECT in = insets(w);
  RECT r{-(1 << 20), from - in.top, 1 << 20, to - in.top};
  InvalidateRect(h, &r, TRUE);
  ncinvalidate(h);
}

// Resizes in place, keeping the pixels that still fit and the characters
// whose cells still lie inside.
static bool resizesurface(Surface &s, int w, int h, DWORD fill) {
  if (w > MAXDIM || h > MAXDIM) return false;
  Pixels px;
  try {
    px.resize((size_t)w * h);
  } catch (const std::bad_alloc &) {
    return false;
  }
  // A surface of no width or height holds no pixel to copy.
  int cw = std::min(w, s.w), ch = cw > 0 ? std::min(h, s.h) : 0;
  DWORD *to = px.data();
  for (int y = 0; y < ch; y++) {
    memcpy(to + (size_t)y * w, &s.px[(size_t)y * s.w], cw * sizeof(DWORD));
    fillpixels(to + (size_t)y * w + cw, w - cw, fill);
  }
  fillpixels(to + (size_t)ch * w, (size_t)(h - ch) * w, fill);
  s.px.swap(px);
  s.w = w;
  s.h = h;
  s.text.eraseif(-(1L << 30), 1L << 30, [&](const TextCell &c) { return c.x + c.w / 2 >= w || c.y + c.h / 2 >= h; });
  return true;
}

Surface *windowsurface(HWND h, POINT *client, RECT *clientrc) {
  WndRec *w = wndl(h);
  if (!w) return nullptr;
  int cx = std::max<LONG>(0, w->rect.right - w->rect.left), cy = std::max<LONG>(0, w->rect.bottom - w->rect.top);
  if (cx > MAXDIM || cy > MAXDIM) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  auto &ws = winsurfaces[h];
  DWORD face = torgb(GetSysColor(COLOR_3DFACE));
  bool made = !ws;
  if (made) ws = std::make_unique<WinSurface>();
  if (made || ws->gen != geomgen) {
    ws->gen = geomgen;
    ws->rows = rowsthatshow(w, cx, cy);
  }
  int keep = made ? ws->rows : rowstokeep(*ws, cx, cy);
  if (made) {
    if (!makesurface(ws->s, cx, keep, face)) {
      winsurfaces.erase(h);
      SetLastError(ERROR_NOT_ENOUGH_MEMORY);
      return nullptr;
    }
  } else if (ws->s.w != cx || ws->s.h != keep) {
    int had = ws->s.h;
    if (!resizesurface(ws->s, cx, keep, face)) {
      SetLastError(ERROR_NOT_ENOUGH_MEMORY);
      return nullptr;
    }
      if (ws->cut && keep > had) repaintrows(h, w, had, keep);
  }
  if (keep < cy && !ws->listed) {
    cutwindows.push_back(h);
    ws->listed = true;
  }
  ws->cut = keep < cy;
  if (client || clientrc) {
    RECT in = insets(w);
    RECT cr = clientrect_of(w);
    if (client) *client = POINT{in.left, in.top};
    if (clientrc) *clientrc = RECT{in.left, in.top, in.left + cr.right, in.top + cr.bottom};
  }
  return &ws->s;
}

bool surfacefits(HWND h) {
  WndRec *w = wndl(h);
  if (!w) return false;
  if (w->rect.right - w->rect.left > MAXDIM || w->rect.bottom - w->rect.top > MAXDIM) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return false;
  }
  return true;
}

void dropwindowsurface(HWND h) { winsurfaces.erase(h); }

void paintexposedrows() {
  if (exposedgen == geomgen) return;
  exposedgen = geomgen;
  std::vector<HWND> cut;
  cut.swap(cutwindows);
  for (HWND h : cut)
    if (winsurfaces.count(h)) {
      winsurfaces[h]->listed = false;   // listed again if it still keeps fewer rows
      if (!windowsurface(h)) winsurfaces.erase(h);
    }
}
void gdiwindowgone(HWND h) {
  std::lock_guard<wa::LayerMutex> g(mx);
  dropwindowsurface(h);
}
int paintcount(HWND h) {
  std::lock_guard<wa::LayerMutex> g(mx);
  auto it = winsurfaces.find(h);
  return it == winsurfaces.end() ? 0 : it->second->paints;
}
size_t surfacecount() {
  std::lock_guard<wa::LayerMutex> g(mx);
  return winsurfaces.size();
}
void countpaint(HWND h) {
  if (windowsurface(h)) winsurfaces[h]->paints++;
}
void resetsurfaces() {
  winsurfaces.clear();
  cutwindows.clear();
}

// Draws h (and its visible descendants) into out at (x, y), clipped to clip.
void composeinto(HWND h, Surface &out, int x, int y, RECT clip) {
  POINT co;
  RECT crc;
  Surface *s = windowsurface(h, &co, &crc);
  WndRec *w = wndl(h);
  if (!s || !w) return;
  RECT r{std::max<LONG>(clip.left, x), std::max<LONG>(clip.top, y),
         std::min<LONG>(clip.right, x + w->rect.right - w->rect.left),
         std::min<LONG>(clip.bottom, y + w->rect.bottom - w->rect.top)};
  // Rows not kept lie under children or off the screen: the face colour
  // stands there for a picture of the window alone.
  DWORD face = torgb(GetSysColor(COLOR_3DFACE));
  for (int yy = r.top; yy < r.bottom; yy++)
    if (r.right > r.left) {
      DWORD *to = &out.px[(size_t)yy * out.w + r.left];
      if (yy - y < s->h) memcpy(to, &s->px[(size_t)(yy - y) * s->w + (r.left - x)], (r.right - r.left) * sizeof(DWORD));
      else fillpixels(to, r.right - r.left, face);
    }
  // Children are clipped to this window's client area, bottom of the z-order first.
  RECT cc{std::max<LONG>(r.left, x + crc.left), std::max<LONG>(r.top, y + crc.top),
          std::min<LONG>(r.right, x + crc.right), std::min<LONG>(r.bottom, y + crc.bottom)};
  if (cc.right <= cc.left || cc.bottom <= cc.top) return;
  // Group boxes go first wherever they lie: they never hide what they frame.
  std::vector<HWND> kids = w->kids;
  for (int pass = 0; pass < 2; pass++)
    for (auto it = kids.rbegin(); it != kids.rend(); ++it) {
      WndRec *k = wndl(*it);
      if (!k || !(k->style & WS_VISIBLE) || isgroupbox(k) != (pass == 0)) continue;
      composeinto(*it, out, x + crc.left + k->rect.left, y + crc.top + k->rect.top, cc);
    }
}

bool composewindow(HWND h, Surface &out) {
  std::lock_guard<wa::LayerMutex> g(mx);
  WndRec *w = wndl(h);
  if (!w || !windowsurface(h)) return false;
  int cx = std::max<LONG>(0, w->rect.right - w->rect.left), cy = std::max<LONG>(0, w->rect.bottom - w->rect.top);
  if (!makesurface(out, cx, cy, 0)) return false;
  composeinto(h, out, 0, 0, RECT{0, 0, cx, cy});
  return true;
}

// The pixel at a client point of h as composed: the topmost visible
// descendant there (inside its parent's client area) shows.
static COLORREF pixelat(HWND h, int x, int y) {   // x, y in h's window pixels
  POINT co;
  RECT crc;
  Surface *s = windowsurface(h, &co, &crc);
  WndRec *w = wndl(h);
  if (!s || !w || x < 0 || y < 0 || x >= w->rect.right - w->rect.left || y >= w->rect.bottom - w->rect.top)
    return CLR_INVALID;
  if (x >= crc.left && x < crc.right && y >= crc.top && y < crc.bottom)
    for (int pass = 0; pass < 2; pass++)
      for (HWND k : w->kids) {
        WndRec *kw = wndl(k);
        if (!kw || !(kw->style & WS_VISIBLE) || isgroupbox(kw) != (pass == 1)) continue;
        int kx = x - crc.left - kw->rect.left, ky = y - crc.top - kw->rect.top;
        if (kx >= 0 && ky >= 0 && kx < kw->rect.right - kw->rect.left && ky < kw->rect.bottom - kw->rect.top) {
          COLORREF c = pixelat(k, kx, ky);
          if (c != CLR_INVALID) return c;
        }
      }
  return y < s->h ? tocolorref(s->px[(size_t)y * s->w + x]) : GetSysColor(COLOR_3DFACE);
}
COLORREF composedpixel(HWND h, int x, int y) {
  std::lock_guard<wa::LayerMutex> g(mx);
  POINT co;
  RECT crc;
  if (!windowsurface(h, &co, &crc)) return CLR_INVALID;
  if (x < 0 || y < 0 || x >= crc.right - crc.left || y >= crc.bottom - crc.top) return CLR_INVALID;
  return pixelat(h, x + co.x, y + co.y);
}

// -------------------------------------------------------------- regions
// Combines by the grid of all edges: each cell is in or out, then cells are
// merged along rows. Regions here hold few rectangles.
void regionop(Region &dst, const Region &a, const Region &b, int mode) {
  if (mode == RGN_COPY) {
    dst.rects = a.rects;
    return;
  }
  std::vector<LONG> xs, ys;
  for (const Region *g : {&a, &b})
    for (const RECT &r : g->rects) {
      xs.push_back(r.left);
      xs.push_back(r.right);
      ys.push_back(r.top);
      ys.push_back(r.bottom);
    }
  std::sort(xs.begin(), xs.end());
  xs.erase(std::unique(xs.begin(), xs.end()), xs.end());
  std::sort(ys.begin(), ys.end());
  ys.erase(std::unique(ys.begin(), ys.end()), ys.end());
  auto inside = [](const Region &g, LONG x, LONG y) {
    for (const RECT &r : g.rects)
      if (x >= r.left && x < r.right && y >= r.top && y < r.bottom) return true;
    return false;
  };
  std::vector<RECT> out;
  for (size_t j = 0; j + 1 < ys.size(); j++) {
    std::vector<RECT> row;
    for (size_t i = 0; i + 1 < xs.size(); i++) {
      bool ia = inside(a, xs[i], ys[j]), ib = inside(b, xs[i], ys[j]);
      bool in = mode == RGN_AND ? ia && ib : mode == RGN_OR ? ia || ib : mode == RGN_XOR ? ia != ib : ia && !ib;
      if (!in) continue;
      if (!row.empty() && row.back().right == xs[i]) row.back().right = xs[i + 1];
      else row.push_back(RECT{xs[i], ys[j], xs[i + 1], ys[j + 1]});
    }
    // Join with the band above when it has the same spans.
    bool same = false;
    if (!row.empty() && !out.empty()) {
      size_t n = 0;
      for (auto it = out.rbegin(); it != out.rend() && it->bottom == ys[j]; ++it) n++;
      if (n == row.size()) {
        same = true;
        for (size_t k = 0; k < n; k++) {
          const RECT &p = out[out.size() - n + k];
          if (p.left != row[k].left || p.right != row[k].right) same = false;
        }
        if (same)
          for (size_t k = 0; k < n; k++) out[out.size() - n + k].bottom = ys[j + 1];
      }
    }
    if (!same) out.insert(out.end(), row.begin(), row.end());
  }
  dst.rects.swap(out);
}
RECT regionbox(const Region &g) {
  if (g.rects.empty()) return RECT{0, 0, 0, 0};
  RECT b = g.rects[0];
  for (const RECT &r : g.rects) {
    b.left = std::min(b.left, r.left);
    b.top = std::min(b.top, r.top);
    b.right = std::max(b.right, r.right);
    b.bottom = std::max(b.bottom, r.bottom);
  }
  return b;
}
int regionkind(const Region &g) {
  return g.rects.empty() ? NULLREGION : g.rects.size() == 1 ? SIMPLEREGION : COMPLEXREGION;
}

// ------------------------------------------------------------ painting
bool Target::inclip(int x, int y) const {
  if (x < box.left || x >= box.right || y < box.top || y >= box.bottom) return false;
  if (clip->size() == 1) return true;
  for (const RECT &r : *clip)
    if (x >= r.left && x < r.right && y >= r.top && y < r.bottom) return true;
  return false;
}

DWORD rop2apply(int rop2, DWORD p, DWORD d) {
  switch (rop2) {
  case R2_COPYPEN: return p;
  case R2_XORPEN: return p ^ d;
  case R2_NOT: return ~d & 0xFFFFFF;
  case R2_NOP: return d;
  }
  unsigned t = (unsigned)(rop2 - 1) & 15;
  DWORD r = 0;
  if (t & 1) r |= ~p & ~d;
  if (t & 2) r |= ~p & d;
  if (t & 4) r |= p & ~d;
  if (t & 8) r |= p & d;
  return r & 0xFFFFFF;
}
bool replacesrop2(int rop2) {
  return rop2 == R2_COPYPEN || rop2 == R2_BLACK || rop2 == R2_WHITE || rop2 == R2_NOTCOPYPEN;
}

static const uint8_t hatches[6][8] = {
    {0, 0, 0, 0, 0xFF, 0, 0, 0},                               // HS_HORIZONTAL
    {0x08, 0x08, 0x08, 0x08, 0x08, 0x08, 0x08, 0x08},          // HS_VERTICAL
    {0x80, 0x40, 0x20, 0x10, 0x08, 0x04, 0x02, 0x01},          // HS_FDIAGONAL
    {0x01, 0x02, 0x04, 0x08, 0x10, 0x20, 0x40, 0x80},          // HS_BDIAGONAL
    {0x08, 0x08, 0x08, 0x08, 0xFF, 0x08, 0x08, 0x08},          // HS_CROSS
    {0x81, 0x42, 0x24, 0x18, 0x18, 0x24, 0x42, 0x81}};         // HS_DIAGCROSS

DWORD brushpixel(const Target &t, const BrushRec *b, int x, int y, bool *skip) {
  *skip = false;
  const DCState &st = t.dc->st;
  int bx = x - t.ox - st.brushorg.x, by = y - t.oy - st.brushorg.y;
  if (b->style == BS_PATTERN && b->pattern && b->pattern->w > 0 && b->pattern->h > 0) {
    const Surface &p = *b->pattern;
    int px = ((bx % p.w) + p.w) % p.w, py = ((by % p.h) + p.h) % p.h;
    DWORD v = p.px[(size_t)py * p.w + px];
    if (p.mono) return v ? torgb(st.bkcolor) : torgb(st.textcolor);
    return v;
  }
  if (b->style == BS_HATCHED) {
    int hs = std::clamp(b->hatch, 0, 5);
    bool on = (hatches[hs][by & 7] >> (7 - (bx & 7))) & 1;
    if (on) return torgb(b->color);
    if (st.bkmode == TRANSPARENT) *skip = true;
    return torgb(st.bkcolor);
  }
  return torgb(b->color);
}

static RECT clipbox(const Target &t, RECT r) {
  return RECT{std::max(r.left, t.box.left), std::max(r.top, t.box.top), std::min(r.right, t.box.right),
              std::min(r.bottom, t.box.bottom)};
}

void fillsolid(Target &t, RECT r, DWORD rgb) {
  if (t.s->mono) rgb = monoof(rgb);
  for (const RECT &c : *t.clip) {
    LONG l = std::max(r.left, c.left), tp = std::max(r.top, c.top), rt = std::min(r.right, c.right),
         bt = std::min(r.bottom, c.bottom);
    for (LONG y = tp; y < bt; y++) {
      DWORD *row = &t.s->px[(size_t)y * t.s->w];
      fillpixels(row + l, std::max(l, rt) - l, rgb);
    }
  }
}

void fillbox(Target &t, RECT r, const BrushRec *b, int rop2) {
  if (!b || b->style == BS_NULL) return;
  r = clipbox(t, r);
  if (r.right <= r.left || r.bottom <= r.top) return;
  if (b->style == BS_SOLID && rop2 == R2_COPYPEN) {
    fillsolid(t, r, torgb(b->color));
    return;
  }
  for (const RECT &c : *t.clip) {
    LONG l = std::max(r.left, c.left), tp = std::max(r.top, c.top), rt = std::min(r.right, c.right),
         bt = std::min(r.bottom, c.bottom);
    for (LONG y = tp; y < bt; y++) {
      DWORD *row = &t.s->px[(size_t)y * t.s->w];
      for (LONG x = l; x < rt; x++) {
        bool skip;
        DWORD p = brushpixel(t, b, x, y, &skip);
        if (skip) continue;
        DWORD v = rop2apply(rop2, p, row[x]);
        row[x] = t.s->mono ? monoof(v) : v;
      }
    }
  }
}

void putpixel(Target &t, int x, int y, DWORD rgb, int rop2) {
  if (!t.inclip(x, y)) return;
  DWORD &d = t.s->px[(size_t)y * t.s->w + x];
  DWORD v = rop2apply(rop2, rgb, d);
  d = t.s->mono ? monoof(v) : v;
}

}  // namespace wa
