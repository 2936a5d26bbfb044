// Image lists: rows of equal pictures, each with its own transparency,
// drawn straight into a DC's surface.
#include "gdi.h"

#include <algorithm>
#include <unordered_map>

using namespace wa;

namespace {

// Pixels are 0xAARRGGBB; alpha 0 marks a transparent (masked) pixel.
struct ImageListRec {
  // The size shared by the list's pictures: each vector in images holds cx * cy pixels, row by
  // row. ImageList_Create sets it before the first add, and it must not change once pictures are
  // in, since drawing uses cx as the row stride.
  int cx = 16, cy = 16;
  UINT flags = 0;
  int grow = 4;
  COLORREF bk = CLR_NONE;
  std::vector<std::vector<DWORD>> images;
};
// Keyed by the handle's value and guarded by mx.
std::unordered_map<uintptr_t, ImageListRec> lists;

// Null for an unknown or destroyed handle. The caller holds mx for as long as it uses the pointer,
// because ImageList_Destroy erases the record.
ImageListRec *listof(HIMAGELIST h) {
  auto it = lists.find((uintptr_t)h);
  return it == lists.end() ? nullptr : &it->second;
}

// Cuts a bitmap into cx-wide pictures, left to right; pixels of the mask
// bitmap that are white, or of the colour maskrgb, become transparent.
std::vector<std::vector<DWORD>> slice(const ImageListRec &l, HBITMAP image, HBITMAP mask, bool usecolour,
                                      DWORD maskrgb) {
  std::vector<std::vector<DWORD>> out;
  SIZE sz, msz{0, 0};
  const DWORD *px = GetBitmapPixels(image);
  if (!px || !GetBitmapSize(image, &sz)) return out;
  const DWORD *mpx = mask ? GetBitmapPixels(mask) : nullptr;
  if (mpx) GetBitmapSize(mask, &msz);
  bool masked = (l.flags & ILC_MASK) != 0;
  // Leftover columns are dropped: a bitmap 50 wide with cx 16 gives 3 pictures and loses 2
  // columns. One narrower than cx still gives one picture.
  int n = std::max<LONG>(1, sz.cx / l.cx);
  for (int i = 0; i < n; i++) {
    // Starts as opaque black, which is what stays wherever the bitmap is smaller than the picture,
    // in a masked list too.
    std::vector<DWORD> img((size_t)l.cx * l.cy, 0xFF000000u);
    for (int y = 0; y < l.cy && y < sz.cy; y++)
      for (int x = 0; x < l.cx; x++) {
        int bx = i * l.cx + x;
        if (bx >= sz.cx) break;
        DWORD p = px[(size_t)y * sz.cx + bx] & 0xFFFFFF;
        bool clear = false;
        if (masked) {
          // Any mask pixel that isn't black clears. Picture pixels beyond the mask bitmap's edges
          // stay opaque.
          if (usecolour) clear = p == maskrgb;
          else if (mpx && bx < msz.cx && y < msz.cy) clear = (mpx[(size_t)y * msz.cx + bx] & 0xFFFFFF) != 0;
        }
        img[(size_t)y * l.cx + x] = clear ? 0 : (0xFF000000u | p);
      }
    out.push_back(std::move(img));
  }
  return out;
}

// Takes the pictures over and answers the index of the first one added, or -1 when slice gave
// none.
int append(ImageListRec &l, std::vector<std::vector<DWORD>> &&imgs) {
  if (imgs.empty()) return -1;
  int first = (int)l.images.size();
  // Growth is only a hint for the capacity: an add always fits.
  if (l.images.capacity() < l.images.size() + imgs.size())
    l.images.reserve(l.images.size() + std::max<size_t>(imgs.size(), (size_t)std::max(1, l.grow)));
  for (auto &i : imgs) l.images.push_back(std::move(i));
  return first;
}

// An icon scaled (nearest pixel) to the list's size.
bool fromicon(const ImageListRec &l, HICON icon, std::vector<DWORD> &img) {
  IconImage ic;
  if (!iconpicture(icon, &ic) || ic.cx <= 0 || ic.cy <= 0) return false;
  img.assign((size_t)l.cx * l.cy, 0);
  bool masked = (l.flags & ILC_MASK) != 0;
  for (int y = 0; y < l.cy; y++)
    for (int x = 0; x < l.cx; x++) {
      // Multiplying before dividing keeps the scaling exact and the index inside the icon: from 32
      // wide to 16, x = 5 reads column 10; from 16 to 32, it reads column 2.
      DWORD p = ic.argb[(size_t)(y * ic.cy / l.cy) * ic.cx + x * ic.cx / l.cx];
      // Without a mask every pixel shows.
      img[(size_t)y * l.cx + x] = (masked && !(p >> 24)) ? 0 : (0xFF000000u | (p & 0xFFFFFF));
    }
  return true;
}

// Works channel by channel in whole numbers, rounding down: 50 percent of 255 over 0 gives 127.
// The top byte of the result is 0.
inline DWORD blend(DWORD a, DWORD b, int pct) {   // pct of b over a
  DWORD r = 0;
  for (int sh = 0; sh <= 16; sh += 8) {
    int ca = (a >> sh) & 0xFF, cb = (b >> sh) & 0xFF;
    r |= (DWORD)((ca * (100 - pct) + cb * pct) / 100) << sh;
  }
  return r;
}

// Brightness from 0 to 255, as the weights add up to 100. Pure green gives 150 and yellow 226, so
// with the limit of 160 in ImageList_DrawEx green counts as dark and yellow doesn't.
inline int lum(DWORD p) { return (int)(((p >> 16) & 0xFF) * 30 + ((p >> 8) & 0xFF) * 59 + (p & 0xFF) * 11) / 100; }

}  // namespace

namespace wa {
void resetimagelists() {
  std::lock_guard<wa::LayerMutex> g(mx);
  lists.clear();
}
}  // namespace wa

HIMAGELIST ImageList_Create(int cx, int cy, UINT flags, int initial, int grow) {
  // Zero must be refused here because slice and fromicon divide by these sizes.
  if (cx <= 0 || cy <= 0 || cx > 1024 || cy > 1024) return nullptr;
  std::lock_guard<wa::LayerMutex> g(mx);
  HIMAGELIST h = (HIMAGELIST)newid();
  ImageListRec &l = lists[(uintptr_t)h];
  l.cx = cx;
  l.cy = cy;
  l.flags = flags;
  l.grow = grow;
  // Only reserves room; the list still starts with no pictures. The clamp keeps a negative or huge
  // count from reaching reserve.
  l.images.reserve((size_t)std::clamp(initial, 0, 4096));
  return h;
}
BOOL ImageList_Destroy(HIMAGELIST il) {
  std::lock_guard<wa::LayerMutex> g(mx);
  return lists.erase((uintptr_t)il) ? TRUE : FALSE;
}
int ImageList_Add(HIMAGELIST il, HBITMAP image, HBITMAP mask) {
  std::lock_guard<wa::LayerMutex> g(mx);
  ImageListRec *l = listof(il);
  return l ? append(*l, slice(*l, image, mask, false, 0)) : -1;
}
// The colour takes effect only in a list created with ILC_MASK; otherwise slice leaves every pixel
// opaque.
int ImageList_AddMasked(HIMAGELIST il, HBITMAP image, COLORREF mask) {
  std::lock_guard<wa::LayerMutex> g(mx);
  ImageListRec *l = listof(il);
  return l ? append(*l, slice(*l, image, nullptr, true, torgb(mask))) : -1;
}
int ImageList_ReplaceIcon(HIMAGELIST il, int i, HICON icon) {
  std::lock_guard<wa::LayerMutex> g(mx);
  ImageListRec *l = listof(il);
  // -1 means append. The cast matters: compared with an unsigned size, -1 would become a huge
  // number and be refused.
  if (!l || i < -1 || i >= (int)l->images.size()) return -1;
  std::vector<DWORD> img;
  if (!fromicon(*l, icon, img)) return -1;
  if (i >= 0) {
    l->images[i] = std::move(img);
    return i;
  }
  std::vector<std::vector<DWORD>> one;
  one.push_back(std::move(img));
  return append(*l, std::move(one));
}
int ImageList_AddIcon(HIMAGELIST il, HICON icon) { return ImageList_ReplaceIcon(il, -1, icon); }
BOOL ImageList_Replace(HIMAGELIST il, int i, HBITMAP image, HBITMAP mask) {
  std::lock_guard<wa::LayerMutex> g(mx);
  ImageListRec *l = listof(il);
  if (!l || i < 0 || i >= (int)l->images.size()) return FALSE;
  // The bitmap may be cut into several pictures, but only the first is used. If nothing could be
  // cut, the old picture stays.
  auto imgs = slice(*l, image, mask, false, 0);
  if (imgs.empty()) return FALSE;
  l->images[i] = std::move(imgs[0]);
  return TRUE;
}
BOOL ImageList_Remove(HIMAGELIST il, int i) {
  std::lock_guard<wa::LayerMutex> g(mx);
  ImageListRec *l = listof(il);
  if (!l || i < -1 || i >= (int)l->images.size()) return FALSE;
  // -1 empties the list but keeps its handle usable. Removing a single picture moves the later
  // ones down by one index.
  if (i == -1) l->images.clear();
  else l->images.erase(l->images.begin() + i);
  return TRUE;
}
int ImageList_GetImageCount(HIMAGELIST il) {
  std::lock_guard<wa::LayerMutex> g(mx);
  ImageListRec *l = listof(il);
  return l ? (int)l->images.size() : 0;
}
BOOL ImageList_GetIconSize(HIMAGELIST il, int *cx, int *cy) {
  std::lock_guard<wa::LayerMutex> g(mx);
  ImageListRec *l = listof(il);
  if (!l || !cx || !cy) return FALSE;
  *cx = l->cx;
  *cy = l->cy;
  return TRUE;
}
// The flags have no effect here; transparent pixels are handed on with alpha 0.
HICON ImageList_GetIcon(HIMAGELIST il, int i, UINT) {
  std::lock_guard<wa::LayerMutex> g(mx);
  ImageListRec *l = listof(il);
  if (!l || i < 0 || i >= (int)l->images.size()) return nullptr;
  return newicon(IconImage{l->cx, l->cy, l->images[i]});
}
COLORREF ImageList_SetBkColor(HIMAGELIST il, COLORREF bk) {
  std::lock_guard<wa::LayerMutex> g(mx);
  ImageListRec *l = listof(il);
  if (!l) return CLR_NONE;
  COLORREF old = l->bk;
  l->bk = bk;
  return old;
}
COLORREF ImageList_GetBkColor(HIMAGELIST il) {
  std::lock_guard<wa::LayerMutex> g(mx);
  ImageListRec *l = listof(il);
  return l ? l->bk : CLR_NONE;
}

BOOL ImageList_DrawEx(HIMAGELIST il, int i, HDC dc, int x, int y, int dx, int dy, COLORREF bk, COLORREF fg,
                      UINT style) {
  std::lock_guard<wa::LayerMutex> g(mx);
  ImageListRec *l = listof(il);
  Target t;
  if (!l || i < 0 || i >= (int)l->images.size() || !target(dc, t)) return FALSE;
  const std::vector<DWORD> &img = l->images[i];
  // Zero or less means the full size and larger values are cut to it, so a picture is never
  // stretched.
  int w = dx > 0 ? std::min(dx, l->cx) : l->cx, h = dy > 0 ? std::min(dy, l->cy) : l->cy;
  if (bk == CLR_DEFAULT) bk = l->bk;
  bool masked = (l->flags & ILC_MASK) != 0;
  // Transparent pixels show what lies below unless a background colour fills them.
  bool fillbk = masked && !(style & ILD_TRANSPARENT) && bk != CLR_NONE;
  DWORD bkrgb = torgb(bk);
  // With both blend bits set, 50 percent wins.
  int pct = (style & ILD_BLEND50) ? 50 : (style & ILD_BLEND25) ? 25 : 0;
  DWORD fgrgb = torgb(fg == CLR_DEFAULT || fg == CLR_NONE ? GetSysColor(COLOR_HIGHLIGHT) : fg);
  DWORD shadow = torgb(GetSysColor(COLOR_BTNSHADOW));
  // Only the corner goes through the DC's mapping; width and height stay in surface pixels.
  int sx = lx(t.dc, x) + t.ox, sy = ly(t.dc, y) + t.oy;
  RECT r{sx, sy, sx + w, sy + h};
  // The clip rectangles are the only bound on the writes below, so they must lie within the
  // surface. Each pixel is computed from the picture alone, so overlapping rectangles would do no
  // harm, even when blending.
  for (const RECT &c : *t.clip) {
    LONG l0 = std::max(r.left, c.left), t0 = std::max(r.top, c.top), r0 = std::min(r.right, c.right),
         b0 = std::min(r.bottom, c.bottom);
    for (LONG py = t0; py < b0; py++) {
      DWORD *row = &t.s->px[(size_t)py * t.s->w];
      // The clip may start below the picture's top, hence py - sy. The stride is the full l->cx,
      // even when w is narrower.
      const DWORD *src = &img[(size_t)(py - sy) * l->cx];
      for (LONG px = l0; px < r0; px++) {
        DWORD p = src[px - sx];
        bool clear = masked && !(p >> 24);
        DWORD out;
        // Draws the mask itself, white where transparent and black elsewhere, ahead of the greyed
        // and blend styles.
        if (style & ILD_MASK) out = clear ? 0xFFFFFF : 0;
        else if (style & ILD_GREYED) {
          // Only the picture's darker pixels stay, in the shadow colour.
          if (clear || lum(p) >= 160) continue;
          out = shadow;
        } else if (clear) {
          // Skipping the write leaves the surface's own pixel showing.
          if (!fillbk) continue;
          out = bkrgb;
        } else {
          out = p & 0xFFFFFF;
          if (pct) out = blend(out, fgrgb, pct);
        }
        row[px] = t.s->mono ? monoof(out) : out;
      }
    }
  }
  return TRUE;
}
BOOL ImageList_Draw(HIMAGELIST il, int i, HDC dc, int x, int y, UINT style) {
  return ImageList_DrawEx(il, i, dc, x, y, 0, 0, CLR_DEFAULT, CLR_DEFAULT, style);
}

HIMAGELIST ImageList_LoadImage(HINSTANCE inst, LPCSTR name, int cx, int grow, COLORREF mask, UINT type,
                               UINT flags) {
  if (type != IMAGE_BITMAP) return nullptr;
  HBITMAP b = (HBITMAP)LoadImage(inst, name, IMAGE_BITMAP, 0, 0, flags);
  SIZE sz;
  if (!b || !GetBitmapSize(b, &sz)) return nullptr;
  // Without a width the pictures are square: a strip 64 by 16 gives four of 16 by 16.
  if (cx <= 0) cx = sz.cy;
  HIMAGELIST il = ImageList_Create(cx, sz.cy, ILC_COLOR | (mask != CLR_NONE ? ILC_MASK : 0), 0, grow);
  if (il) {
    if (mask != CLR_NONE) ImageList_AddMasked(il, b, mask);
    else ImageList_Add(il, b, nullptr);
  }
  // The list keeps its own pixels, so the bitmap goes whether or not the list was created.
  DeleteObject(b);
  return il;
}
HIMAGELIST ImageList_LoadBitmap(HINSTANCE inst, LPCSTR name, int cx, int grow, COLORREF mask) {
  return ImageList_LoadImage(inst, name, cx, grow, mask, IMAGE_BITMAP, 0);
}
