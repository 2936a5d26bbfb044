// The drawing part of the layer: surfaces, device contexts, objects, fonts
// and the text layer. Shared by the gdi*.cpp, font.cpp, text*.cpp and png.cpp
// files; not for callers. Everything here runs under wa::mx.
#pragma once
#include "internal.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace wa {

constexpr int MAXDIM = 16384;   // the largest surface side

// ---------------------------------------------------------- text layer
// One character recorded by a text call: its cell in surface pixels.
struct TextCell {
  int x, y, w, h;
  COLORREF fg, bg;
  bool transparent;
  int avgw;
  uint32_t run;      // the call (and stretch between tabs) that drew it
  unsigned char ch;
};

// The characters of one surface, kept by the top of their cells so that a
// call looks only at the rows it can touch.
struct TextLayer {
  std::map<int, std::vector<TextCell>> rows;
  int maxh = 0;   // the tallest cell recorded
  bool empty() const { return rows.empty(); }
  void clear() {
    rows.clear();
    maxh = 0;
  }
  void add(const TextCell &c) {
    rows[c.y].push_back(c);
    maxh = std::max(maxh, c.h);
  }
  // Drops the cells whose centre row lies in [top, bottom) and that pred picks.
  template <typename Pred>
  void eraseif(long top, long bottom, Pred pred) {
    auto it = rows.lower_bound((int)std::max<long>(top - maxh, -(1L << 30)));
    while (it != rows.end() && it->first < bottom) {
      auto &v = it->second;
      v.erase(std::remove_if(v.begin(), v.end(), pred), v.end());
      it = v.empty() ? rows.erase(it) : std::next(it);
    }
  }
  template <typename Fn>
  void each(Fn fn) const {
    for (auto &r : rows)
      for (const TextCell &c : r.second) fn(c);
  }
};

// ------------------------------------------------------------ surfaces
// The pixels of larger surfaces (from 64 KB) share chunks that lie on huge
// pages where the system gives them: a surface is filled as it is made, and
// a page fault for every 4 KB of it cost more than all its drawing. Small
// ones come from the heap.
void *pixelalloc(size_t bytes);
void pixelfree(void *p, size_t bytes);
size_t pixelarenabytes();   // the address space the larger surfaces' chunks take
template <typename T>
struct PixelAlloc {
  using value_type = T;
  PixelAlloc() = default;
  template <typename U>
  PixelAlloc(const PixelAlloc<U> &) {}
  T *allocate(size_t n) { return (T *)pixelalloc(n * sizeof(T)); }
  void deallocate(T *p, size_t n) { pixelfree(p, n * sizeof(T)); }
  // A resize leaves new pixels unwritten: their maker fills them once.
  template <typename U>
  void construct(U *p) {
    ::new ((void *)p) U;
  }
  template <typename U, typename... A>
  void construct(U *p, A &&...a) {
    ::new ((void *)p) U(std::forward<A>(a)...);
  }
  bool operator==(const PixelAlloc &) const { return true; }
  bool operator!=(const PixelAlloc &) const { return false; }
};
using Pixels = std::vector<DWORD, PixelAlloc<DWORD>>;

// Sets n pixels to v: a few one by one, the rest copied from them in
// doubling blocks, which move many pixels an instruction.
inline void fillpixels(DWORD *p, size_t n, DWORD v) {
  size_t k = n < 16 ? n : 16;
  for (size_t i = 0; i < k; i++) p[i] = v;
  while (k < n) {
    size_t c = k < n - k ? k : n - k;
    memcpy(p + k, p, c * sizeof(DWORD));
    k += c;
  }
}

// Pixels 0x00RRGGBB, row by row. A 1-bit surface holds only black and white.
struct Surface {
  int w = 0, h = 0;
  bool mono = false;
  Pixels px;
  TextLayer text;
};
// A surface of w x h filled with fill; false when the size is refused.
bool makesurface(Surface &s, int w, int h, DWORD fill);
inline DWORD torgb(COLORREF c) { return ((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF); }
inline COLORREF tocolorref(DWORD p) { return ((p & 0xFF) << 16) | (p & 0xFF00) | ((p >> 16) & 0xFF); }
inline DWORD monoof(DWORD rgb) {   // the nearer of black and white
  int l = (int)((rgb >> 16) & 0xFF) * 30 + (int)((rgb >> 8) & 0xFF) * 59 + (int)(rgb & 0xFF) * 11;
  return l >= 12800 ? 0xFFFFFF : 0;
}

// A window's surface (its window rectangle) and where its client area lies
// in it; null when the window is gone or too large. Lock held.
Surface *windowsurface(HWND h, POINT *client = nullptr, RECT *clientrc = nullptr);
void dropwindowsurface(HWND h);
// Whether h could have a surface, without making it: a DC taken only to
// measure text makes none; the first drawing does.
bool surfacefits(HWND h);
// The composed picture of h (its window rectangle with its visible
// descendants over it).
bool composewindow(HWND h, Surface &out);
// The virtual screen: the desktop with every visible top-level window.
bool composescreen(Surface &out);
// Brings the kept screen picture up to date and hands it to fn, lock held,
// so that it is read in place (no copy); answers what fn answers.
bool withscreen(bool (*fn)(const Surface &, void *), void *arg);
void composeinto(HWND h, Surface &out, int x, int y, RECT clip);   // h and its descendants at (x, y)
COLORREF screenpixel(int x, int y);                                // CLR_INVALID outside
std::vector<TextRun> screenruns();                                 // screen pixels, by y then x

// ------------------------------------------------------------- regions
// Disjoint rectangles.
struct Region {
  std::vector<RECT> rects;
};
void regionop(Region &dst, const Region &a, const Region &b, int mode);
RECT regionbox(const Region &r);
int regionkind(const Region &r);

// -------------------------------------------------------------- objects
struct FontRec;
struct PenRec {
  int style = PS_SOLID, width = 1;
  COLORREF color = 0;
};
struct BrushRec {
  int style = BS_SOLID;
  COLORREF color = 0;
  int hatch = 0;
  std::shared_ptr<Surface> pattern;   // BS_PATTERN: a copy of the bitmap
  int syscolor = -1;                  // GetSysColorBrush's
};
struct GdiObj {
  int type = 0;   // OBJ_PEN, OBJ_BRUSH, OBJ_FONT, OBJ_BITMAP, OBJ_REGION
  bool stock = false;
  PenRec pen;
  BrushRec brush;
  std::shared_ptr<FontRec> font;
  std::shared_ptr<Surface> bitmap;
  Region region;
};
GdiObj *gdiobj(HGDIOBJ h, int type = 0);   // null (and ERROR_INVALID_HANDLE) when not such a live object
HGDIOBJ newgdiobj(GdiObj &&o);
HBITMAP newbitmap(int w, int h, bool mono, const DWORD *pixels);   // null when refused

// ------------------------------------------------------------ DC state
struct DCState {
  HPEN pen;
  HBRUSH brush;
  HFONT font;
  HBITMAP bitmap;
  COLORREF textcolor = 0, bkcolor = 0xFFFFFF;
  int bkmode = OPAQUE;
  UINT align = 0;
  POINT pos{0, 0};
  int rop2 = R2_COPYPEN, stretchmode = BLACKONWHITE, polyfill = ALTERNATE;
  POINT vporg{0, 0}, winorg{0, 0}, brushorg{0, 0};
  bool hasclip = false;
  Region clip;   // device coordinates
};
struct DCRec {
  HWND wnd = nullptr;
  bool memory = false;     // CreateCompatibleDC: draws into its selected bitmap
  bool whole = false;      // GetWindowDC: the whole window rectangle
  bool own = false;        // a CS_OWNDC window's lasting DC
  bool paint = false;      // between BeginPaint and EndPaint
  bool printer = false;    // the printer "PDF file": drawing is recorded per page, not drawn
  Region paintclip;        // device coordinates
  DCState st;
  std::vector<DCState> saved;
  std::vector<RECT> cl;    // the clip resolved for one call, in surface pixels
};
DCRec *dcrec(HDC dc);      // null (and ERROR_INVALID_HANDLE) when not a live DC
void defaultstate(DCState &st);

// What one drawing call draws into: the surface, the offset from device to
// surface pixels and the clip rectangles in surface pixels.
struct Target {
  DCRec *dc;
  Surface *s;
  int ox, oy;
  const std::vector<RECT> *clip;
  RECT box;   // bounds of the clip
  bool inclip(int x, int y) const;
};
bool target(HDC dc, Target &t);
inline int lx(const DCRec *d, int x) { return x - d->st.winorg.x + d->st.vporg.x; }
inline int ly(const DCRec *d, int y) { return y - d->st.winorg.y + d->st.vporg.y; }

// Painting helpers in surface pixels, already clipped by the target.
DWORD rop2apply(int rop2, DWORD pen, DWORD dst);
void fillbox(Target &t, RECT r, const BrushRec *b, int rop2);   // r in surface pixels
void fillsolid(Target &t, RECT r, DWORD rgb);
void putpixel(Target &t, int x, int y, DWORD rgb, int rop2);
DWORD brushpixel(const Target &t, const BrushRec *b, int x, int y, bool *skip);
// Removes the recorded characters whose cell centre lies in r (surface
// pixels) and inside the target's clip.
void textremove(Target &t, RECT r);
bool replacesrop2(int rop2);   // a ROP2 that replaces pixels whatever was there

// ---------------------------------------------------------------- fonts
struct FaceFile;
struct GlyphSet;
struct FontRec {
  LOGFONT lf{};
  FaceFile *file = nullptr;    // null: no usable file, text is only recorded
  int s = 13;                  // em size in pixels
  TEXTMETRIC tm{};
  int adv[256] = {};
  int ulpos = 0, ulthick = 1, stpos = 0, stthick = 1;   // below / above the baseline
  GlyphSet *glyphs = nullptr;
};
std::shared_ptr<FontRec> makefont(const LOGFONT &lf);
// The glyph of a character: coverage 0..255, left/top from the pen on the baseline.
struct Glyph {
  int left = 0, top = 0, w = 0, h = 0;
  std::vector<uint8_t> cov;
  bool done = false;
};
const Glyph *glyphof(FontRec &f, unsigned char ch);
// A turned glyph (escapement in tenths of a degree); not cached.
bool turnedglyph(FontRec &f, unsigned char ch, int esc, Glyph &g);
std::string fontfilepath(const FontRec &f);
std::string fontsearchdirs();
void resetfonts();
int faceclass(const LOGFONT &lf);        // 0 fixed pitch, 1 serif, 2 sans
unsigned cp1252uni(unsigned char c);   // 0 for the five bytes CP1252 leaves undefined
bool fontsfound();                       // some font file is usable

// ------------------------------------------------------------ text layer
uint32_t newrun();
// Records the cells one call drew, each where its centre lies in the clip
// (all of them with atorigin: turned text is kept when its origin is
// visible); they replace the characters whose centre they cover, unless the
// caller has cleared their place already (replaced).
void textrecord(Target &t, const TextCell *cells, int n, bool atorigin = false, bool replaced = false);
void textscroll(Surface &s, RECT area, int dx, int dy, const std::vector<RECT> &clip);

void resetgdi();

// ------------------------------------------------------------- printing
// A printer DC (print.cpp records what is drawn on it): the drawing calls
// hand it over before looking for a surface. Each answers true when dc is
// a printer DC, the call done.
HDC newprinterdc(HFONT font);
bool printtext(HDC dc, FontRec &f, int x, int y, const unsigned char *s, int n, long long width);
bool printline(HDC dc, int x1, int y1, int x2, int y2);
bool printshape(HDC dc, int kind, int l, int t, int r, int b);   // PR_RECT, PR_ELLIPSE
bool printfill(HDC dc, RECT r, const BrushRec *b, bool frame);
inline bool isprinter(HDC dc) {
  DCRec *d = dcrec(dc);
  return d && d->printer;
}
}  // namespace wa
