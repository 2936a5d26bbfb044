// GDI objects (pens, brushes, fonts, bitmaps, regions), device contexts and
// their state, clipping, and the paint cycle of windows.
#include "gdi.h"

#include <algorithm>
#include <cstring>
#include <unordered_map>

namespace wa {

void countpaint(HWND h);
void resetsurfaces();
void reseticons();

// Pointers handed out by gdiobj stay valid while other objects are added, because the map does not
// move its elements; erasing the object ends them.
static std::unordered_map<uintptr_t, GdiObj> objects;
static std::unordered_map<uintptr_t, std::unique_ptr<DCRec>> dcs;
static std::unordered_map<HWND, HDC> owndcs;   // CS_OWNDC windows
// Indexed by the stock object constants. Slots that makestockobjects does not fill stay null.
static HGDIOBJ stock[18];
// Filled one at a time by GetSysColorBrush.
static HGDIOBJ sysbrushes[32];
static HBITMAP stockbitmap;                     // a new memory DC's 1x1 bitmap
static HFONT captionfontobj;                    // window captions' bold face

// Type 0 accepts any object. A handle of another type fails just like an unknown one, with
// ERROR_INVALID_HANDLE. The caller must hold mx for as long as it uses the pointer.
GdiObj *gdiobj(HGDIOBJ h, int type) {
  auto it = objects.find((uintptr_t)h);
  if (it == objects.end() || (type && it->second.type != type)) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  return &it->second;
}
// Takes over the object and returns its new handle. DC handles come from the same newid.
HGDIOBJ newgdiobj(GdiObj &&o) {
  HGDIOBJ h = (HGDIOBJ)newid();
  objects.emplace((uintptr_t)h, std::move(o));
  return h;
}
// When pixels is given it must hold one DWORD for each element of the surface's px. The top byte
// is dropped, and mono bitmaps pass each value through monoof.
HBITMAP newbitmap(int w, int h, bool mono, const DWORD *pixels) {
  if (w < 0 || h < 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  auto s = std::make_shared<Surface>();
  if (!makesurface(*s, w, h, mono ? 0 : 0)) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  s->mono = mono;
  if (pixels)
    for (size_t i = 0; i < s->px.size(); i++) s->px[i] = mono ? monoof(pixels[i] & 0xFFFFFF) : pixels[i] & 0xFFFFFF;
  GdiObj o;
  o.type = OBJ_BITMAP;
  o.bitmap = s;
  return (HBITMAP)newgdiobj(std::move(o));
}

// The stock flag makes DeleteObject report success without removing the object, keeps it through
// resetgdi and leaves it out of gdiobjectcount.
static HGDIOBJ makestock(GdiObj &&o) {
  o.stock = true;
  return newgdiobj(std::move(o));
}
static HFONT stockfont(const char *face, int height, int weight, BYTE pitch) {
  LOGFONT lf{};
  lf.lfHeight = height;
  lf.lfWeight = weight;
  lf.lfPitchAndFamily = pitch;
  strncpy(lf.lfFaceName, face, LF_FACESIZE - 1);
  GdiObj o;
  o.type = OBJ_FONT;
  o.font = makefont(lf);
  return (HFONT)makestock(std::move(o));
}
static void makestockobjects() {
  // The first brush doubles as the "already made" mark. That holds after resetgdi too, since stock
  // objects survive it.
  if (stock[WHITE_BRUSH]) return;
  // The order follows the stock constants from WHITE_BRUSH to BLACK_BRUSH, because the loop index
  // is used as the stock index.
  const COLORREF greys[] = {RGB(255, 255, 255), RGB(192, 192, 192), RGB(128, 128, 128), RGB(64, 64, 64), 0};
  for (int i = 0; i <= BLACK_BRUSH; i++) {
    GdiObj o;
    o.type = OBJ_BRUSH;
    o.brush.color = greys[i];
    stock[i] = makestock(std::move(o));
  }
  GdiObj nb;
  nb.type = OBJ_BRUSH;
  nb.brush.style = BS_NULL;
  stock[NULL_BRUSH] = makestock(std::move(nb));
  for (int i : {WHITE_PEN, BLACK_PEN, NULL_PEN}) {
    GdiObj o;
    o.type = OBJ_PEN;
    o.pen.color = i == WHITE_PEN ? RGB(255, 255, 255) : 0;
    o.pen.style = i == NULL_PEN ? PS_NULL : PS_SOLID;
    stock[i] = makestock(std::move(o));
  }
  stock[SYSTEM_FONT] = stockfont("System", -13, FW_BOLD, VARIABLE_PITCH | FF_SWISS);
  stock[DEVICE_DEFAULT_FONT] = stockfont("System", -13, FW_BOLD, VARIABLE_PITCH | FF_SWISS);
  stock[DEFAULT_GUI_FONT] = stockfont("MS Sans Serif", -11, FW_NORMAL, VARIABLE_PITCH | FF_SWISS);
  stock[ANSI_VAR_FONT] = stockfont("MS Sans Serif", -11, FW_NORMAL, VARIABLE_PITCH | FF_SWISS);
  for (int i : {ANSI_FIXED_FONT, OEM_FIXED_FONT, SYSTEM_FIXED_FONT})
    stock[i] = stockfont("Courier", -13, FW_NORMAL, FIXED_PITCH | FF_MODERN);
  GdiObj b;
  b.type = OBJ_BITMAP;
  b.bitmap = std::make_shared<Surface>();
  makesurface(*b.bitmap, 1, 1, 0);
  // A new memory DC therefore starts out monochrome until another bitmap is selected.
  b.bitmap->mono = true;
  stockbitmap = (HBITMAP)makestock(std::move(b));
  captionfontobj = stockfont("MS Sans Serif", -11, FW_BOLD, VARIABLE_PITCH | FF_SWISS);
}

// Makes the stock objects first, as the handles below would otherwise be null. The bitmap stays
// null; CreateCompatibleDC sets it for memory DCs.
void defaultstate(DCState &st) {
  makestockobjects();
  st = DCState();
  st.pen = (HPEN)stock[BLACK_PEN];
  st.brush = (HBRUSH)stock[WHITE_BRUSH];
  st.font = (HFONT)stock[SYSTEM_FONT];
  st.bitmap = nullptr;
}

HFONT captionfont() {
  makestockobjects();
  return captionfontobj;
}

// The caller holds mx. The record's address stays fixed until the DC is erased.
DCRec *dcrec(HDC h) {
  auto it = dcs.find((uintptr_t)h);
  if (it == dcs.end()) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  return it->second.get();
}
// A null window can mean a screen, memory or printer DC; the caller sets the flag that tells them
// apart.
static HDC newdc(HWND w) {
  auto d = std::make_unique<DCRec>();
  d->wnd = w;
  defaultstate(d->st);
  HDC h = (HDC)newid();
  dcs[(uintptr_t)h] = std::move(d);
  return h;
}

// Takes no lock itself although it changes the DC table, so the caller must hold mx.
HDC newprinterdc(HFONT font) {
  HDC h = newdc(nullptr);
  DCRec *d = dcrec(h);
  d->printer = true;
  d->st.font = font;
  return h;
}

// Replaces a by the overlaps of each of its rectangles with each of b's, after moving b by (ox,
// oy). For a = {0,0,100,100}, b = {10,10,50,200} and offset (5,20) the result is {15,30,55,100}.
// An empty list on either side leaves a empty.
static void intersectlists(std::vector<RECT> &a, const std::vector<RECT> &b, int ox, int oy) {
  std::vector<RECT> out;
  for (const RECT &p : a)
    for (const RECT &q : b) {
      RECT r{std::max(p.left, q.left + ox), std::max(p.top, q.top + oy), std::min(p.right, q.right + ox),
             std::min(p.bottom, q.bottom + oy)};
      if (r.right > r.left && r.bottom > r.top) out.push_back(r);
    }
  a.swap(out);
}

// Resolves a DC to the surface to draw on, the origin to add to device coordinates, and the clip
// in surface pixels. It fails for an unknown DC, a memory DC without a bitmap, a DC without a
// window, and a window without a surface. t.clip points into the DC record, so the next call for
// the same DC rewrites it.
bool target(HDC h, Target &t) {
  DCRec *d = dcrec(h);
  if (!d) return false;
  Surface *s = nullptr;
  RECT area;
  POINT org{0, 0};
  if (d->memory) {
    GdiObj *b = gdiobj(d->st.bitmap, OBJ_BITMAP);
    if (!b) return false;
    s = b->bitmap.get();
    area = RECT{0, 0, s->w, s->h};
  } else {
    if (!d->wnd) return false;   // the screen: nothing of ours to draw on
    RECT crc;
    s = windowsurface(d->wnd, &org, &crc);
    if (!s) return false;
    // A whole-window DC counts from the surface's corner, so the client origin is dropped.
    if (d->whole) {
      area = RECT{0, 0, s->w, s->h};
      org = POINT{0, 0};
    } else {
      area = crc;
      area.bottom = std::min<LONG>(area.bottom, s->h);   // rows not kept are not drawn
    }
  }
  // Rebuilt on each call, since the bitmap, the window's area and the selected clip can all change
  // between calls.
  d->cl.clear();
  if (area.right > area.left && area.bottom > area.top) d->cl.push_back(area);
  // Both clips are stored relative to the DC's origin, hence the shift by org. Drawing during a
  // paint is limited to what lies in both.
  if (d->paint) intersectlists(d->cl, d->paintclip.rects, org.x, org.y);
  if (d->st.hasclip) intersectlists(d->cl, d->st.clip.rects, org.x, org.y);
  t.dc = d;
  t.s = s;
  t.ox = org.x;
  t.oy = org.y;
  t.clip = &d->cl;
  // Starts from the first rectangle: starting from zeros would stretch the box to the surface's
  // corner.
  t.box = d->cl.empty() ? RECT{0, 0, 0, 0} : d->cl[0];
  for (const RECT &r : d->cl) {
    t.box.left = std::min(t.box.left, r.left);
    t.box.top = std::min(t.box.top, r.top);
    t.box.right = std::max(t.box.right, r.right);
    t.box.bottom = std::max(t.box.bottom, r.bottom);
  }
  // What a window DC may draw marks its place on the screen to compose again.
  if (!d->memory && t.box.right > t.box.left)
    if (WndRec *w = wndl(d->wnd)) {
      // The box is in surface pixels; adding the window's origin gives screen coordinates. With
      // the window at x 200, a left edge of 10 becomes 210.
      POINT o = windoworigin_l(w);
      screendirty(RECT{t.box.left + o.x, t.box.top + o.y, t.box.right + o.x, t.box.bottom + o.y});
    }
  return true;
}

// Counts what a program made and has not yet deleted: objects that are not stock, plus memory DCs.
// Other DCs are left out.
size_t gdiobjectcount() {
  std::lock_guard<wa::LayerMutex> g(mx);
  size_t n = 0;
  for (auto &o : objects)
    if (!o.second.stock) n++;
  for (auto &d : dcs)
    if (d.second->memory) n++;
  return n;
}

// DCs go first, so none is left holding the handle of an erased object. Stock objects stay because
// the static handle arrays still name them. Some calls below lock mx again, so it has to be
// recursive.
void resetgdi() {
  std::lock_guard<wa::LayerMutex> g(mx);
  dcs.clear();
  owndcs.clear();
  for (auto it = objects.begin(); it != objects.end();) {
    if (it->second.stock) ++it;
    else it = objects.erase(it);
  }
  resetsurfaces();
  resetfonts();
  reseticons();
  resetcommoncontrols();
  // Empty lists bring back the built-in font families.
  setfontfamilies({}, {}, {});
}

}  // namespace wa

using namespace wa;

// ------------------------------------------------------------- objects
HPEN CreatePen(int style, int width, COLORREF color) {
  std::lock_guard<wa::LayerMutex> g(mx);
  GdiObj o;
  o.type = OBJ_PEN;
  // The mask removes the type, cap and join bits; a style past PS_INSIDEFRAME then becomes solid.
  o.pen.style = style & PS_STYLE_MASK;
  if (o.pen.style > PS_INSIDEFRAME) o.pen.style = PS_SOLID;
  // Width 0 means a one-pixel pen in GDI, so it is raised to 1.
  o.pen.width = std::clamp(width, 1, 4096);
  o.pen.color = color & 0xFFFFFF;
  return (HPEN)newgdiobj(std::move(o));
}
// Only the x part of the width is used, as in GDI.
HPEN CreatePenIndirect(const LOGPEN *lp) {
  if (!lp) return nullptr;
  return CreatePen((int)lp->lopnStyle, lp->lopnWidth.x, lp->lopnColor);
}
HBRUSH CreateSolidBrush(COLORREF color) {
  std::lock_guard<wa::LayerMutex> g(mx);
  GdiObj o;
  o.type = OBJ_BRUSH;
  o.brush.color = color & 0xFFFFFF;
  return (HBRUSH)newgdiobj(std::move(o));
}
HBRUSH CreateHatchBrush(int hatch, COLORREF color) {
  if (hatch < HS_HORIZONTAL || hatch > HS_DIAGCROSS) return nullptr;
  std::lock_guard<wa::LayerMutex> g(mx);
  GdiObj o;
  o.type = OBJ_BRUSH;
  o.brush.style = BS_HATCHED;
  o.brush.hatch = hatch;
  o.brush.color = color & 0xFFFFFF;
  return (HBRUSH)newgdiobj(std::move(o));
}
HBRUSH CreatePatternBrush(HBITMAP bmp) {
  std::lock_guard<wa::LayerMutex> g(mx);
  GdiObj *b = gdiobj(bmp, OBJ_BITMAP);
  if (!b) return nullptr;
  GdiObj o;
  o.type = OBJ_BRUSH;
  o.brush.style = BS_PATTERN;
  // The brush keeps its own copy: the bitmap may be deleted after.
  o.brush.pattern = std::make_shared<Surface>(*b->bitmap);
  o.brush.pattern->text.clear();
  return (HBRUSH)newgdiobj(std::move(o));
}
// lbHatch has two meanings: a hatch index for BS_HATCHED and a bitmap handle for BS_PATTERN.
// Styles not listed give null.
HBRUSH CreateBrushIndirect(const LOGBRUSH *lb) {
  if (!lb) return nullptr;
  switch (lb->lbStyle) {
  case BS_SOLID: return CreateSolidBrush(lb->lbColor);
  case BS_HATCHED: return CreateHatchBrush((int)lb->lbHatch, lb->lbColor);
  case BS_PATTERN: return CreatePatternBrush((HBITMAP)lb->lbHatch);
  case BS_NULL: {
    std::lock_guard<wa::LayerMutex> g(mx);
    GdiObj o;
    o.type = OBJ_BRUSH;
    o.brush.style = BS_NULL;
    return (HBRUSH)newgdiobj(std::move(o));
  }
  }
  return nullptr;
}
// Made on first request and then shared. The colour is the one in force at that moment, and its
// index is kept beside it. As a stock object the brush outlives DeleteObject.
HBRUSH GetSysColorBrush(int i) {
  if (i < 0 || i >= 32) return nullptr;
  std::lock_guard<wa::LayerMutex> g(mx);
  if (!sysbrushes[i]) {
    GdiObj o;
    o.type = OBJ_BRUSH;
    o.brush.color = GetSysColor(i);
    o.brush.syscolor = i;
    sysbrushes[i] = makestock(std::move(o));
  }
  return (HBRUSH)sysbrushes[i];
}
// An index without an object, such as DEFAULT_PALETTE, gives null, as does one out of range.
HGDIOBJ GetStockObject(int i) {
  std::lock_guard<wa::LayerMutex> g(mx);
  makestockobjects();
  return (i >= 0 && i < 18) ? stock[i] : nullptr;
}

// Saved states count as well, because RestoreDC can bring their handles back into use.
static bool selectedanywhere(HGDIOBJ h) {
  for (auto &d : dcs) {
    const DCState &st = d.second->st;
    if (st.pen == h || st.brush == h || st.font == h || st.bitmap == h) return true;
    for (const DCState &s : d.second->saved)
      if (s.pen == h || s.brush == h || s.font == h || s.bitmap == h) return true;
  }
  return false;
}
// Regions are not tracked as in use: selecting one copies it, so its handle can be deleted at
// once.
BOOL DeleteObject(HGDIOBJ h) {
  std::lock_guard<wa::LayerMutex> g(mx);
  GdiObj *o = gdiobj(h);
  if (!o) return FALSE;
  if (o->stock) return TRUE;
  if (selectedanywhere(h)) return FALSE;   // still in use: kept
  objects.erase((uintptr_t)h);
  return TRUE;
}
DWORD GetObjectType(HGDIOBJ h) {
  std::lock_guard<wa::LayerMutex> g(mx);
  // DCs are looked up first, since gdiobj would set an error for a DC handle.
  if (dcs.count((uintptr_t)h)) return dcs[(uintptr_t)h]->memory ? OBJ_MEMDC : OBJ_DC;
  GdiObj *o = gdiobj(h);
  return o ? (DWORD)o->type : 0;
}
int GetObject(HGDIOBJ h, int size, LPVOID out) {
  std::lock_guard<wa::LayerMutex> g(mx);
  GdiObj *o = gdiobj(h);
  if (!o) return 0;
  // A null buffer returns the size needed; otherwise the copy is cut to the caller's size and the
  // bytes copied are returned.
  auto give = [&](const void *v, int n) {
    if (!out) return n;
    int k = std::min(n, size);
    if (k <= 0) return 0;
    memcpy(out, v, k);
    return k;
  };
  switch (o->type) {
  case OBJ_PEN: {
    LOGPEN lp{(UINT)o->pen.style, POINT{o->pen.width, 0}, o->pen.color};
    return give(&lp, sizeof lp);
  }
  case OBJ_BRUSH: {
    LOGBRUSH lb{(UINT)o->brush.style, o->brush.color, (ULONG_PTR)o->brush.hatch};
    return give(&lb, sizeof lb);
  }
  case OBJ_FONT: {
    LOGFONT lf = o->font->lf;
    // The face name is cut at the caller's size and always ends with a NUL.
    if (out && size > (int)offsetof(LOGFONT, lfFaceName) && size < (int)sizeof lf) {
      // With room for 8 bytes the terminator goes to index 7, leaving 7 characters of the name.
      int room = size - (int)offsetof(LOGFONT, lfFaceName);
      lf.lfFaceName[room - 1] = 0;
    }
    return give(&lf, sizeof lf);
  }
  case OBJ_BITMAP: {
    const Surface &s = *o->bitmap;
    // Mono rows are padded to 16 bits: a width of 17 gives 2 words, so 4 bytes, while a colour row
    // takes 17 * 4 = 68. The bits pointer is null, as pixels are not exposed here.
    BITMAP bm{0, s.w, s.h, s.mono ? ((s.w + 15) / 16) * 2 : s.w * 4, 1, (WORD)(s.mono ? 1 : 32), nullptr};
    return give(&bm, sizeof bm);
  }
  }
  return 0;
}

// Returns the handle that was selected before, so the caller can put it back. For a region it
// returns the region's kind instead.
HGDIOBJ SelectObject(HDC dc, HGDIOBJ h) {
  std::lock_guard<wa::LayerMutex> g(mx);
  DCRec *d = dcrec(dc);
  if (!d) return nullptr;
  GdiObj *o = gdiobj(h);
  if (!o) return nullptr;
  HGDIOBJ old = nullptr;
  switch (o->type) {
  case OBJ_PEN: old = d->st.pen; d->st.pen = (HPEN)h; break;
  case OBJ_BRUSH: old = d->st.brush; d->st.brush = (HBRUSH)h; break;
  case OBJ_FONT: old = d->st.font; d->st.font = (HFONT)h; break;
  case OBJ_BITMAP:
    // Window and printer DCs refuse bitmaps.
    if (!d->memory) return nullptr;
    old = d->st.bitmap;
    d->st.bitmap = (HBITMAP)h;
    break;
  case OBJ_REGION:
    d->st.hasclip = true;
    // A copy, so later changes to the region do not alter the clip.
    d->st.clip = o->region;
    return (HGDIOBJ)(intptr_t)regionkind(o->region);
  }
  return old;
}
HGDIOBJ GetCurrentObject(HDC dc, UINT type) {
  std::lock_guard<wa::LayerMutex> g(mx);
  DCRec *d = dcrec(dc);
  if (!d) return nullptr;
  switch (type) {
  case OBJ_PEN: return d->st.pen;
  case OBJ_BRUSH: return d->st.brush;
  case OBJ_FONT: return d->st.font;
  case OBJ_BITMAP: return d->st.bitmap;
  }
  return nullptr;
}

// ------------------------------------------------------ device contexts
HDC GetDC(HWND h) {
  std::lock_guard<wa::LayerMutex> g(mx);
  // A DC without a window stands for the screen. It can be queried, but target refuses to draw on
  // it.
  if (!h) return newdc(nullptr);
  WndRec *w = wndl(h);
  if (!w) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return nullptr;
  }
  if (!surfacefits(h)) return nullptr;
  if (w->cls && (w->cls->style & CS_OWNDC)) {
    auto it = owndcs.find(h);
    // The second test covers a remembered handle whose DC is gone; a new DC is then made and
    // recorded.
    if (it != owndcs.end() && dcs.count((uintptr_t)it->second)) return it->second;
    HDC dc = newdc(h);
    dcs[(uintptr_t)dc]->own = true;
    owndcs[h] = dc;
    return dc;
  }
  return newdc(h);
}
// Makes a fresh DC each time, even for a CS_OWNDC window, whose kept DC covers only the client
// area.
HDC GetWindowDC(HWND h) {
  std::lock_guard<wa::LayerMutex> g(mx);
  if (!h) return newdc(nullptr);
  if (!wndl(h)) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return nullptr;
  }
  if (!surfacefits(h)) return nullptr;
  HDC dc = newdc(h);
  dcs[(uintptr_t)dc]->whole = true;
  return dc;
}
// The window argument is not used. Memory DCs are refused here and have to go through DeleteDC.
int ReleaseDC(HWND, HDC dc) {
  std::lock_guard<wa::LayerMutex> g(mx);
  DCRec *d = dcrec(dc);
  if (!d || d->memory) return 0;
  if (d->own) return 1;   // a CS_OWNDC window keeps its DC and its state
  dcs.erase((uintptr_t)dc);
  return 1;
}
HWND WindowFromDC(HDC dc) {
  std::lock_guard<wa::LayerMutex> g(mx);
  DCRec *d = dcrec(dc);
  return d ? d->wnd : nullptr;
}
// The DC argument is not used. Until a larger bitmap is selected, drawing is clipped to the single
// pixel of the stock bitmap.
HDC CreateCompatibleDC(HDC) {
  std::lock_guard<wa::LayerMutex> g(mx);
  HDC h = newdc(nullptr);
  DCRec *d = dcrec(h);
  d->memory = true;
  d->st.bitmap = stockbitmap;
  return h;
}
BOOL DeleteDC(HDC dc) {
  std::lock_guard<wa::LayerMutex> g(mx);
  DCRec *d = dcrec(dc);
  if (!d) return FALSE;
  // Drops the window's remembered handle, so the next GetDC makes a new DC.
  if (d->own && d->wnd) owndcs.erase(d->wnd);
  // Must run before the erase, while the handle still resolves.
  if (d->printer) printerdelete(dc);
  dcs.erase((uintptr_t)dc);
  return TRUE;
}
// The returned depth is the level that RestoreDC accepts as a positive number.
int SaveDC(HDC dc) {
  std::lock_guard<wa::LayerMutex> g(mx);
  DCRec *d = dcrec(dc);
  if (!d) return 0;
  d->saved.push_back(d->st);
  return (int)d->saved.size();
}
BOOL RestoreDC(HDC dc, int n) {
  std::lock_guard<wa::LayerMutex> g(mx);
  DCRec *d = dcrec(dc);
  if (!d) return FALSE;
  // Negative numbers count back from the newest. With three saved states, -1 gives level 3 and -3
  // gives level 1.
  int k = n < 0 ? (int)d->saved.size() + n + 1 : n;
  if (k < 1 || k > (int)d->saved.size()) return FALSE;
  d->st = d->saved[k - 1];
  // Drops the restored level and all newer ones: restoring level 1 of 3 leaves none saved.
  d->saved.resize(k - 1);
  return TRUE;
}
int GetDeviceCaps(HDC dc, int i) {
  std::lock_guard<wa::LayerMutex> g(mx);
  if (!dcrec(dc)) return 0;
  if (isprinter(dc)) return printercaps(dc, i);
  int sw = GetSystemMetrics(SM_CXSCREEN), sh = GetSystemMetrics(SM_CYSCREEN);
  switch (i) {
  case LOGPIXELSX: case LOGPIXELSY: return 96;
  case HORZRES: return sw;
  case VERTRES: return sh;
  // Millimetres at 96 dpi: pixels * 25.4 / 96, scaled by ten, with 480 added to round. A width of
  // 1920 gives 508.
  case HORZSIZE: return (sw * 254 + 480) / 960;
  case VERTSIZE: return (sh * 254 + 480) / 960;
  case BITSPIXEL: return 32;
  case PLANES: return 1;
  // The API reports -1 for devices with more than 8 bits per pixel.
  case NUMCOLORS: return -1;
  case TECHNOLOGY: return DT_RASDISPLAY;
  case RASTERCAPS: return RC_BITBLT | RC_STRETCHBLT;
  }
  return 0;
}

// ------------------------------------------------------------ painting
HDC BeginPaint(HWND h, LPPAINTSTRUCT ps) {
  bool erase;
  RECT upd;
  HDC dc;
  bool frame = false;
  {
    // The frame first, in the platform's order: WM_NCPAINT, WM_ERASEBKGND, WM_PAINT.
    std::lock_guard<wa::LayerMutex> g(mx);
    WndRec *w = wndl(h);
    if (w && w->ncinvalid && ps) {
      // Cleared before the message is sent, so a frame invalidated again by the handler is not
      // forgotten.
      w->ncinvalid = false;
      frame = true;
    }
  }
  // Sent without the lock, since the window procedure is program code.
  if (frame) SendMessage(h, WM_NCPAINT, 1, 0);
  {
    std::lock_guard<wa::LayerMutex> g(mx);
    // Looked up again because the WM_NCPAINT handler may have destroyed the window.
    WndRec *w = wndl(h);
    if (!w || !ps) return nullptr;
    erase = w->erase;
    // With nothing invalid the rectangle is empty, and the paint clip then lets no drawing
    // through.
    upd = w->invalid ? w->update : RECT{0, 0, 0, 0};
    // Reset before WM_ERASEBKGND is sent and the program draws, so an invalidation made meanwhile
    // asks for another paint.
    w->invalid = false;
    w->erase = false;
    countpaint(h);
    dc = GetDC(h);
    if (!dc) return nullptr;
    DCRec *d = dcrec(dc);
    d->paint = true;
    // From here target limits the DC to the update area, until EndPaint lifts it.
    d->paintclip.rects.assign(1, upd);
  }
  memset(ps, 0, sizeof *ps);
  ps->hdc = dc;
  ps->rcPaint = upd;
  // fErase is TRUE when the erase handler returned zero, which tells the program to draw the
  // background itself.
  ps->fErase = erase ? !SendMessage(h, WM_ERASEBKGND, (WPARAM)dc, 0) : FALSE;
  return dc;
}
BOOL EndPaint(HWND h, const PAINTSTRUCT *ps) {
  if (!ps) return FALSE;
  {
    std::lock_guard<wa::LayerMutex> g(mx);
    DCRec *d = dcrec(ps->hdc);
    if (d) {
      // Has to be undone by hand: ReleaseDC keeps a CS_OWNDC window's DC, which would otherwise
      // stay clipped to the old update area.
      d->paint = false;
      d->paintclip.rects.clear();
    }
  }
  ReleaseDC(h, ps->hdc);
  return TRUE;
}

namespace wa {
// Reads the class brush under the lock but fills outside it. Returns false when the class has no
// background.
bool erasebackground(HWND h, HDC dc) {
  HBRUSH b;
  {
    std::lock_guard<wa::LayerMutex> g(mx);
    WndRec *w = wndl(h);
    if (!w || !w->cls || !w->cls->background) return false;
    b = w->cls->background;
    // COLOR_x + 1 in place of a brush names that system colour.
    if ((uintptr_t)b <= 32) b = GetSysColorBrush((int)(uintptr_t)b - 1);
  }
  RECT r;
  GetClientRect(h, &r);
  return FillRect(dc, &r, b) != 0;
}
}  // namespace wa

// A null region means the whole client area and an empty one nothing. Any other is reduced to its
// bounding box, so more than the region itself may be repainted.
BOOL InvalidateRgn(HWND h, HRGN rgn, BOOL erase) {
  if (!rgn) return InvalidateRect(h, nullptr, erase);
  RECT r;
  {
    std::lock_guard<wa::LayerMutex> g(mx);
    GdiObj *o = gdiobj(rgn, OBJ_REGION);
    if (!o) return FALSE;
    if (o->region.rects.empty()) return TRUE;
    r = regionbox(o->region);
  }
  return InvalidateRect(h, &r, erase);
}
BOOL ValidateRgn(HWND h, HRGN) { return ValidateRect(h, nullptr); }
int GetUpdateRgn(HWND h, HRGN rgn, BOOL erase) {
  RECT r;
  BOOL any = GetUpdateRect(h, &r, erase);
  std::lock_guard<wa::LayerMutex> g(mx);
  GdiObj *o = gdiobj(rgn, OBJ_REGION);
  if (!o || !wndl(h)) return ERROR;
  // Emptied first, so the caller's region reads as empty when nothing waits for painting.
  o->region.rects.clear();
  if (any && r.right > r.left && r.bottom > r.top) o->region.rects.push_back(r);
  return regionkind(o->region);
}
// With nothing to update the clip is left as it is, and GetClipBox only serves to test the DC.
int ExcludeUpdateRgn(HDC dc, HWND h) {
  RECT r;
  if (!GetUpdateRect(h, &r, FALSE)) return GetClipBox(dc, &r) ? SIMPLEREGION : ERROR;
  return ExcludeClipRect(dc, r.left, r.top, r.right, r.bottom);
}

// ------------------------------------------------------------- state
#define DCFIELD(type, getter, setter, field)                  \
  type getter(HDC dc) {                                       \
    std::lock_guard<wa::LayerMutex> g(mx);              \
    DCRec *d = dcrec(dc);                                     \
    return d ? (type)d->st.field : 0;                         \
  }                                                           \
  type setter(HDC dc, type v) {                               \
    std::lock_guard<wa::LayerMutex> g(mx);              \
    DCRec *d = dcrec(dc);                                     \
    if (!d) return 0;                                         \
    type old = (type)d->st.field;                             \
    d->st.field = v;                                          \
    return old;                                               \
  }
// Each use makes a getter and a setter for one state field. The setter returns the previous value
// and stores the new one unchecked. Both return 0 for an unknown DC, which for a colour is also
// black.
DCFIELD(COLORREF, GetTextColor, SetTextColor, textcolor)
DCFIELD(COLORREF, GetBkColor, SetBkColor, bkcolor)
DCFIELD(int, GetBkMode, SetBkMode, bkmode)
DCFIELD(UINT, GetTextAlign, SetTextAlign, align)
DCFIELD(int, GetROP2, SetROP2, rop2)
DCFIELD(int, GetStretchBltMode, SetStretchBltMode, stretchmode)
#undef DCFIELD
int SetPolyFillMode(HDC dc, int mode) {
  std::lock_guard<wa::LayerMutex> g(mx);
  DCRec *d = dcrec(dc);
  if (!d) return 0;
  int old = d->st.polyfill;
  d->st.polyfill = mode;
  return old;
}

// The member pointer selects which point of the state to change. The old value is handed out
// before the change. With add set, the origin (10,5) moved by (3,-2) becomes (13,3).
static BOOL setpoint(HDC dc, POINT DCState::*field, int x, int y, LPPOINT old, bool add) {
  std::lock_guard<wa::LayerMutex> g(mx);
  DCRec *d = dcrec(dc);
  if (!d) return FALSE;
  POINT &p = d->st.*field;
  if (old) *old = p;
  p = add ? POINT{p.x + x, p.y + y} : POINT{x, y};
  return TRUE;
}
static BOOL getpoint(HDC dc, POINT DCState::*field, LPPOINT out) {
  std::lock_guard<wa::LayerMutex> g(mx);
  DCRec *d = dcrec(dc);
  if (!d || !out) return FALSE;
  *out = d->st.*field;
  return TRUE;
}
BOOL MoveToEx(HDC dc, int x, int y, LPPOINT old) { return setpoint(dc, &DCState::pos, x, y, old, false); }
BOOL GetCurrentPositionEx(HDC dc, LPPOINT pt) { return getpoint(dc, &DCState::pos, pt); }
BOOL SetViewportOrgEx(HDC dc, int x, int y, LPPOINT old) { return setpoint(dc, &DCState::vporg, x, y, old, false); }
BOOL OffsetViewportOrgEx(HDC dc, int x, int y, LPPOINT old) {
  return setpoint(dc, &DCState::vporg, x, y, old, true);
}
BOOL GetViewportOrgEx(HDC dc, LPPOINT pt) { return getpoint(dc, &DCState::vporg, pt); }
BOOL SetWindowOrgEx(HDC dc, int x, int y, LPPOINT old) { return setpoint(dc, &DCState::winorg, x, y, old, false); }
BOOL GetWindowOrgEx(HDC dc, LPPOINT pt) { return getpoint(dc, &DCState::winorg, pt); }
BOOL SetBrushOrgEx(HDC dc, int x, int y, LPPOINT old) { return setpoint(dc, &DCState::brushorg, x, y, old, false); }

// ------------------------------------------------------------- clipping
// The DC's clip when none was selected: everything it can draw on.
static Region fullclip(DCRec *d) {
  Region r;
  if (d->memory) {
    GdiObj *b = gdiobj(d->st.bitmap, OBJ_BITMAP);
    if (b) r.rects.push_back(RECT{0, 0, b->bitmap->w, b->bitmap->h});
  } else if (d->wnd) {
    RECT crc;
    POINT org;
    Surface *s = windowsurface(d->wnd, &org, &crc);
    // A client rectangle is stored from (0,0) although it lies further inside the surface, because
    // target adds the origin when it applies the clip.
    if (s) r.rects.push_back(d->whole ? RECT{0, 0, s->w, s->h} : RECT{0, 0, crc.right - crc.left, crc.bottom - crc.top});
  }
  return r;
}
static int clipop(HDC dc, RECT r, int mode) {
  std::lock_guard<wa::LayerMutex> g(mx);
  DCRec *d = dcrec(dc);
  if (!d) return ERROR;
  // Without a selected clip the operation starts from all that can be drawn on; starting from an
  // empty region would leave nothing.
  if (!d->st.hasclip) {
    d->st.clip = fullclip(d);
    d->st.hasclip = true;
  }
  // Arguments are logical, while the clip is kept in device coordinates, so later changes of
  // origin do not move it.
  r = RECT{lx(d, r.left), ly(d, r.top), lx(d, r.right), ly(d, r.bottom)};
  Region b;
  // An empty or reversed rectangle becomes an empty region: intersecting with it clears the clip,
  // excluding it changes nothing.
  if (r.right > r.left && r.bottom > r.top) b.rects.push_back(r);
  // Copied because the clip is both an operand and the destination.
  Region a = d->st.clip;
  regionop(d->st.clip, a, b, mode);
  return regionkind(d->st.clip);
}
int IntersectClipRect(HDC dc, int l, int t, int r, int b) { return clipop(dc, RECT{l, t, r, b}, RGN_AND); }
int ExcludeClipRect(HDC dc, int l, int t, int r, int b) { return clipop(dc, RECT{l, t, r, b}, RGN_DIFF); }
// A null region removes the clip. Otherwise the region is copied and taken as device coordinates,
// without the conversion clipop makes.
int SelectClipRgn(HDC dc, HRGN rgn) {
  std::lock_guard<wa::LayerMutex> g(mx);
  DCRec *d = dcrec(dc);
  if (!d) return ERROR;
  if (!rgn) {
    d->st.hasclip = false;
    d->st.clip.rects.clear();
    return SIMPLEREGION;
  }
  GdiObj *o = gdiobj(rgn, OBJ_REGION);
  if (!o) return ERROR;
  d->st.hasclip = true;
  d->st.clip = o->region;
  return regionkind(o->region);
}
// Returns 1 with a copy of the clip, 0 when none is selected, in which case the caller's region is
// untouched, and -1 for a bad handle.
int GetClipRgn(HDC dc, HRGN rgn) {
  std::lock_guard<wa::LayerMutex> g(mx);
  DCRec *d = dcrec(dc);
  GdiObj *o = gdiobj(rgn, OBJ_REGION);
  if (!d || !o) return -1;
  if (!d->st.hasclip) return 0;
  o->region = d->st.clip;
  return 1;
}
// Gives the bounding box of the clip in logical coordinates. With a surface origin of 4 and a
// viewport origin of 10, a surface edge at 14 comes back as 0.
int GetClipBox(HDC dc, LPRECT rc) {
  std::lock_guard<wa::LayerMutex> g(mx);
  Target t;
  if (!rc) return ERROR;
  DCRec *d = dcrec(dc);
  if (!d) return ERROR;
  // A DC with nothing to draw on, such as a screen DC, reports the whole screen.
  if (!target(dc, t)) {
    *rc = RECT{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
    return SIMPLEREGION;
  }
  // Back from surface to logical coordinates.
  int dx = t.ox + d->st.vporg.x - d->st.winorg.x, dy = t.oy + d->st.vporg.y - d->st.winorg.y;
  *rc = RECT{t.box.left - dx, t.box.top - dy, t.box.right - dx, t.box.bottom - dy};
  if (t.clip->empty()) {
    *rc = RECT{0, 0, 0, 0};
    return NULLREGION;
  }
  return t.clip->size() == 1 ? SIMPLEREGION : COMPLEXREGION;
}
BOOL PtVisible(HDC dc, int x, int y) {
  std::lock_guard<wa::LayerMutex> g(mx);
  Target t;
  if (!target(dc, t)) return FALSE;
  return t.inclip(lx(t.dc, x) + t.ox, ly(t.dc, y) + t.oy);
}
// Tests the clip's rectangles one by one, since its bounding box may include gaps. Rectangles that
// only touch at an edge do not count.
BOOL RectVisible(HDC dc, const RECT *rc) {
  std::lock_guard<wa::LayerMutex> g(mx);
  Target t;
  if (!rc || !target(dc, t)) return FALSE;
  RECT r{lx(t.dc, rc->left) + t.ox, ly(t.dc, rc->top) + t.oy, lx(t.dc, rc->right) + t.ox, ly(t.dc, rc->bottom) + t.oy};
  for (const RECT &c : *t.clip)
    if (std::max(r.left, c.left) < std::min(r.right, c.right) && std::max(r.top, c.top) < std::min(r.bottom, c.bottom))
      return TRUE;
  return FALSE;
}

// -------------------------------------------------------------- regions
HRGN CreateRectRgn(int l, int t, int r, int b) {
  std::lock_guard<wa::LayerMutex> g(mx);
  GdiObj o;
  o.type = OBJ_REGION;
  // Corners may come in any order. A rectangle without area makes a valid region that holds no
  // rectangles.
  if (r < l) std::swap(l, r);
  if (b < t) std::swap(t, b);
  if (r > l && b > t) o.region.rects.push_back(RECT{l, t, r, b});
  return (HRGN)newgdiobj(std::move(o));
}
HRGN CreateRectRgnIndirect(const RECT *rc) {
  if (!rc) return nullptr;
  return CreateRectRgn(rc->left, rc->top, rc->right, rc->bottom);
}
BOOL SetRectRgn(HRGN rgn, int l, int t, int r, int b) {
  std::lock_guard<wa::LayerMutex> g(mx);
  GdiObj *o = gdiobj(rgn, OBJ_REGION);
  if (!o) return FALSE;
  o->region.rects.clear();
  if (r > l && b > t) o->region.rects.push_back(RECT{l, t, r, b});
  return TRUE;
}
int CombineRgn(HRGN dst, HRGN a, HRGN b, int mode) {
  std::lock_guard<wa::LayerMutex> g(mx);
  GdiObj *d = gdiobj(dst, OBJ_REGION), *ra = gdiobj(a, OBJ_REGION);
  // RGN_COPY reads only the first source, so b may then be null.
  GdiObj *rb = mode == RGN_COPY ? ra : gdiobj(b, OBJ_REGION);
  if (!d || !ra || !rb || mode < RGN_AND || mode > RGN_COPY) return ERROR;
  // Copies are taken because dst may be the same region as a or b.
  Region x = ra->region, y = rb->region;
  regionop(d->region, x, y, mode);
  return regionkind(d->region);
}
int OffsetRgn(HRGN rgn, int dx, int dy) {
  std::lock_guard<wa::LayerMutex> g(mx);
  GdiObj *o = gdiobj(rgn, OBJ_REGION);
  if (!o) return ERROR;
  for (RECT &r : o->region.rects) OffsetRect(&r, dx, dy);
  return regionkind(o->region);
}
BOOL PtInRegion(HRGN rgn, int x, int y) {
  std::lock_guard<wa::LayerMutex> g(mx);
  GdiObj *o = gdiobj(rgn, OBJ_REGION);
  if (!o) return FALSE;
  // Right and bottom edges are outside: for 0 to 10, x = 9 is inside and x = 10 is not.
  for (const RECT &r : o->region.rects)
    if (x >= r.left && x < r.right && y >= r.top && y < r.bottom) return TRUE;
  return FALSE;
}
BOOL RectInRegion(HRGN rgn, const RECT *rc) {
  std::lock_guard<wa::LayerMutex> g(mx);
  GdiObj *o = gdiobj(rgn, OBJ_REGION);
  if (!o || !rc) return FALSE;
  // One rectangle sharing some area with rc is enough.
  for (const RECT &r : o->region.rects) {
    RECT i;
    if (IntersectRect(&i, &r, rc)) return TRUE;
  }
  return FALSE;
}
int GetRgnBox(HRGN rgn, LPRECT rc) {
  std::lock_guard<wa::LayerMutex> g(mx);
  GdiObj *o = gdiobj(rgn, OBJ_REGION);
  if (!o || !rc) return ERROR;
  *rc = regionbox(o->region);
  return regionkind(o->region);
}
// Compares area, not lists: an empty XOR means equal regions, even when they are split into
// different rectangles.
BOOL EqualRgn(HRGN a, HRGN b) {
  std::lock_guard<wa::LayerMutex> g(mx);
  GdiObj *ra = gdiobj(a, OBJ_REGION), *rb = gdiobj(b, OBJ_REGION);
  if (!ra || !rb) return FALSE;
  Region x;
  regionop(x, ra->region, rb->region, RGN_XOR);
  return x.rects.empty();
}

// ----------------------------------------------------------- rectangles
BOOL SetRect(LPRECT rc, int l, int t, int r, int b) {
  if (!rc) return FALSE;
  *rc = RECT{l, t, r, b};
  return TRUE;
}
BOOL SetRectEmpty(LPRECT rc) { return SetRect(rc, 0, 0, 0, 0); }
BOOL CopyRect(LPRECT d, const RECT *s) {
  if (!d || !s) return FALSE;
  *d = *s;
  return TRUE;
}
// Negative amounts shrink. The result is not checked: {10,10,20,20} by -6 becomes {16,16,14,14},
// which IsRectEmpty treats as empty.
BOOL InflateRect(LPRECT rc, int dx, int dy) {
  if (!rc) return FALSE;
  *rc = RECT{rc->left - dx, rc->top - dy, rc->right + dx, rc->bottom + dy};
  return TRUE;
}
BOOL OffsetRect(LPRECT rc, int dx, int dy) {
  if (!rc) return FALSE;
  *rc = RECT{rc->left + dx, rc->top + dy, rc->right + dx, rc->bottom + dy};
  return TRUE;
}
// A null pointer counts as empty, and so does a reversed rectangle.
BOOL IsRectEmpty(const RECT *rc) { return !rc || rc->right <= rc->left || rc->bottom <= rc->top; }
BOOL PtInRect(const RECT *rc, POINT p) {
  return rc && p.x >= rc->left && p.x < rc->right && p.y >= rc->top && p.y < rc->bottom;
}
BOOL IntersectRect(LPRECT d, const RECT *a, const RECT *b) {
  if (!d || !a || !b) return FALSE;
  // Computed in a local first, so d may be the same rectangle as a or b. {0,0,10,10} and
  // {5,5,20,20} give {5,5,10,10}.
  RECT r{std::max(a->left, b->left), std::max(a->top, b->top), std::min(a->right, b->right),
         std::min(a->bottom, b->bottom)};
  if (IsRectEmpty(&r)) {
    *d = RECT{0, 0, 0, 0};
    return FALSE;
  }
  *d = r;
  return TRUE;
}
BOOL UnionRect(LPRECT d, const RECT *a, const RECT *b) {
  if (!d || !a || !b) return FALSE;
  // An empty operand is skipped, as its coordinates would otherwise stretch the result:
  // {50,50,60,60} joined with {0,0,0,0} stays as it is. If both are empty, the result is FALSE.
  if (IsRectEmpty(a)) *d = *b;
  else if (IsRectEmpty(b)) *d = *a;
  else
    *d = RECT{std::min(a->left, b->left), std::min(a->top, b->top), std::max(a->right, b->right),
              std::max(a->bottom, b->bottom)};
  return !IsRectEmpty(d);
}
// Compares coordinates, so two empty rectangles at different places are unequal. A null pointer
// gives FALSE.
BOOL EqualRect(const RECT *a, const RECT *b) {
  return a && b && a->left == b->left && a->top == b->top && a->right == b->right && a->bottom == b->bottom;
}
