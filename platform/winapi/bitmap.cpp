// Bitmaps and blits, icons, and scrolling a window's pixels with its text.
#include "gdi.h"

#include <algorithm>
#include <cstring>
#include <unordered_map>

using namespace wa;

namespace {

// Combines pixels between drawing surfaces, keeps a table of icon pictures and scrolls areas,
// moving recorded text cells along with the pixels. Both blit entries end in blit, which resolves
// the DCs to surfaces, clips, and applies the raster operation. Icon loaders store a scaled
// picture under a handle that iconof resolves for drawing and copying. Window and DC scrolling
// share movepixels and then work out the uncovered strips. The lock mx guards this state and is
// taken again by nested calls, so it must stay recursive. Coordinates are clamped to 2^24 either
// way, which leaves room for int sums.
inline int clampc(long long v) { return (int)std::clamp<long long>(v, -(1LL << 24), 1LL << 24); }

// Icons are owned copies of their pictures: they keep drawing after the
// module that registered them is gone.
struct IconObj {
  int cx = 32, cy = 32;
  // Holds cx * cy pixels row by row, with alpha in the top byte.
  std::vector<DWORD> argb;
};
// Keyed by the handle's value and used with mx held. Stock icons enter on first use, the others
// under a fresh id.
std::unordered_map<uintptr_t, IconObj> icons;

// The named codes are shortcuts. For the rest, bits 16 to 23 are a truth table: bit i is the
// result where pattern, source and destination have the bits of i, pattern highest. Table 0x55
// sets entries 0, 2, 4 and 6, those with a destination bit of 0, and so gives ~d.
inline DWORD rop3(DWORD rop, DWORD p, DWORD s, DWORD d) {
  switch (rop) {
  case SRCCOPY: return s;
  case SRCAND: return s & d;
  case SRCPAINT: return s | d;
  case SRCINVERT: return s ^ d;
  case NOTSRCCOPY: return ~s & 0xFFFFFF;
  case PATCOPY: return p;
  case BLACKNESS: return 0;
  case WHITENESS: return 0xFFFFFF;
  }
  unsigned t = (rop >> 16) & 0xFF;
  DWORD r = 0;
  for (int i = 0; i < 8; i++)
    if (t & (1u << i)) r |= ((i & 4) ? p : ~p) & ((i & 2) ? s : ~s) & ((i & 1) ? d : ~d);
  return r & 0xFFFFFF;
}
// Compares the table entries that differ only in the source bit, which lie two apart. PATCOPY's
// 0xF0 shifted by 2 is 0x3C; the two differ by 0xCC, and masked with 0x33 that is 0, so no source
// is needed.
inline bool usessource(DWORD rop) { return (((rop >> 2) ^ rop) & 0x330000) != 0; }
// The pattern bit is the table's highest, so the two halves of the table are compared. SRCCOPY's
// 0xCC has equal halves and needs no brush.
inline bool usespattern(DWORD rop) { return (((rop >> 4) ^ rop) & 0x0F0000) != 0; }
// For these codes blit drops the text recorded under the destination; after the others the old
// text stays recorded.
inline bool replacesrop(DWORD rop) {
  return rop == SRCCOPY || rop == NOTSRCCOPY || rop == PATCOPY || rop == BLACKNESS || rop == WHITENESS;
}

// The pixels of a source DC: its surface and the offset of its device pixels.
struct Source {
  Surface *s = nullptr;
  int ox = 0, oy = 0;
  DCRec *dc = nullptr;
};
bool sourceof(HDC dc, Source &src) {
  Target t;
  if (!target(dc, t)) return false;
  src.s = t.s;
  // The offset is the surface position of logical 0; blit adds its source coordinates to it as
  // plain pixels.
  src.ox = lx(t.dc, 0) + t.ox;
  src.oy = ly(t.dc, 0) + t.oy;
  src.dc = t.dc;
  return true;
}

// Blits w x h pixels (device sizes, either may be negative to mirror) from
// the source rectangle sw x sh; nearest pixel when the sizes differ.
BOOL blit(HDC dst, int x, int y, int w, int h, HDC srcdc, int sx, int sy, int sw, int sh, DWORD rop) {
  std::lock_guard<wa::LayerMutex> g(mx);
  Target t;
  if (!target(dst, t)) return FALSE;
  Source src;
  bool needsrc = usessource(rop);
  // The source DC is looked up only when the operation reads it, so a pattern fill may pass null.
  if (needsrc && !sourceof(srcdc, src)) return FALSE;
  if (w == 0 || h == 0 || (needsrc && (sw == 0 || sh == 0))) return TRUE;
  // Negative sizes mirror: the destination is normalised, the mapping flips.
  long long dx0 = (long long)lx(t.dc, x) + t.ox, dy0 = (long long)ly(t.dc, y) + t.oy;
  // Two negative sizes cancel out, so the picture is mirrored only when the signs differ.
  bool flipx = (w < 0) != (sw < 0), flipy = (h < 0) != (sh < 0);
  long long aw = std::llabs((long long)w), ah = std::llabs((long long)h);
  // A negative extent runs from the given pixel backwards, that pixel included.
  if (w < 0) dx0 += (long long)w + 1;
  // With y at row 10 and h = -3 the start becomes 10 - 3 + 1 = 8, which covers rows 8, 9 and 10.
  if (h < 0) dy0 += (long long)h + 1;
  long long asw = std::llabs((long long)sw), ash = std::llabs((long long)sh);
  long long sx0 = (long long)sx + src.ox, sy0 = (long long)sy + src.oy;
  if (sw < 0) sx0 += (long long)sw + 1;
  if (sh < 0) sy0 += (long long)sh + 1;
  // Only the rectangle is clamped. The 64-bit starts keep their true values, since the mapping
  // back to the source is computed from them.
  RECT dr{clampc(dx0), clampc(dy0), clampc(dx0 + aw), clampc(dy0 + ah)};
  const BrushRec *brush = nullptr;
  BrushRec none;
  if (usespattern(rop)) {
    GdiObj *b = gdiobj(t.dc->st.brush, OBJ_BRUSH);
    brush = (b && b->brush.style != BS_NULL) ? &b->brush : nullptr;
    // A null brush is replaced by a record of colour 0, so brushpixel has a brush whenever the
    // operation needs a pattern.
    if (!brush) none.color = 0, brush = &none;
  }
  bool srcmono = needsrc && src.s->mono, dstmono = t.s->mono;
  bool samesize = aw == asw && ah == ash && !flipx && !flipy;
  bool straight = rop == SRCCOPY && samesize && srcmono == dstmono;   // rows copied as they are
  // The source is read through a copy when it is the destination itself.
  Pixels copy;
  const DWORD *spx = needsrc ? src.s->px.data() : nullptr;
  // The pixel loop would otherwise read pixels it has already written. Straight copies skip this
  // cost and rely on row order instead.
  if (needsrc && src.s == t.s && !straight) {
    copy = src.s->px;
    spx = copy.data();
  }
  // Going from mono to colour uses the destination DC's two colours. Going from colour to mono
  // uses the source DC's background: pixels equal to it turn white, the rest black.
  DWORD fgc = torgb(t.dc->st.textcolor), bgc = torgb(t.dc->st.bkcolor);
  DWORD srcbk = needsrc ? torgb(src.dc->st.bkcolor) : 0;
  std::vector<TextCell> moved;
  // The cells are collected before textremove runs, because source and destination may be the same
  // surface and the cells could be gone by then. They are recorded again after the pixels are
  // drawn.
  if (rop == SRCCOPY && samesize && needsrc && !src.s->text.empty()) {
    src.s->text.each([&](const TextCell &c) {
      // A cell belongs to the copy when its centre lies in the source rectangle, so a cell cut by
      // the edge moves whole or not at all.
      int cx = c.x + c.w / 2, cy = c.y + c.h / 2;
      if (cx >= sx0 && cx < sx0 + asw && cy >= sy0 && cy < sy0 + ash) {
        TextCell m = c;
        m.x = clampc(c.x - sx0 + dx0);
        m.y = clampc(c.y - sy0 + dy0);
        moved.push_back(m);
      }
    });
  }
  if (replacesrop(rop)) textremove(t, dr);
  for (const RECT &c : *t.clip) {
    RECT r;
    if (!IntersectRect(&r, &c, &dr)) continue;
    if (straight) {
      // Only the part the source covers; rows in the order that reads a row
      // before an overlapping copy onto the same surface overwrites it.
      long long l = std::max<long long>(r.left, dx0 - sx0), rt = std::min<long long>(r.right, dx0 - sx0 + src.s->w);
      // With dy0 = 10 and sy0 = -2 the first row is 12: rows 10 and 11 have no source and keep
      // their pixels.
      long long tp = std::max<long long>(r.top, dy0 - sy0), bt = std::min<long long>(r.bottom, dy0 - sy0 + src.s->h);
      if (rt <= l || bt <= tp) continue;
      // memmove is needed because both spans can overlap within one row when a surface is copied
      // onto itself.
      auto row = [&](long long yy) {
        memmove(&t.s->px[(size_t)yy * t.s->w + l], &spx[(size_t)(yy - dy0 + sy0) * src.s->w + (l - dx0 + sx0)],
                (size_t)(rt - l) * sizeof(DWORD));
      };
      if (src.s == t.s && sy0 < dy0)
        for (long long yy = bt - 1; yy >= tp; yy--) row(yy);
      else
        for (long long yy = tp; yy < bt; yy++) row(yy);
      continue;
    }
    for (LONG yy = r.top; yy < r.bottom; yy++) {
      DWORD *row = &t.s->px[(size_t)yy * t.s->w];
      long long j = yy - dy0;
      long long srow = 0;
      if (needsrc) {
        long long jj = flipy ? ah - 1 - j : j;
        // Samples near the middle of each step. Stretching 2 rows to 4 reads 0, 0, 1, 1; shrinking
        // 4 rows to 2 reads 1 and 3. The result stays below ash.
        srow = sy0 + (samesize ? jj : (jj * ash + ash / 2) / ah);
        // Rows outside the source surface leave the destination unchanged, as columns do below.
        if (srow < 0 || srow >= src.s->h) continue;
      }
      for (LONG xx = r.left; xx < r.right; xx++) {
        DWORD s = 0, p = 0;
        if (needsrc) {
          long long i = xx - dx0;
          long long ii = flipx ? aw - 1 - i : i;
          long long scol = sx0 + (samesize ? ii : (ii * asw + asw / 2) / aw);
          if (scol < 0 || scol >= src.s->w) continue;
          s = spx[(size_t)srow * src.s->w + scol];
          if (srcmono && !dstmono) s = s ? bgc : fgc;   // 0 takes the text colour, 1 the background
          else if (!srcmono && dstmono) s = s == srcbk ? 0xFFFFFF : 0;
        }
        if (brush) {
          bool skip;
          p = brushpixel(t, brush, xx, yy, &skip);
        }
        DWORD v = rop3(rop, p, s, row[xx]);
        row[xx] = dstmono ? monoof(v) : v;
      }
    }
  }
  // The destination's characters went with the copy: nothing is left for these to replace.
  if (!moved.empty()) textrecord(t, moved.data(), (int)moved.size(), false, true);
  return TRUE;
}

// Scales with the same rounding as blit. With both flag bits set the icon is blended by its alpha;
// the mask and image modes each write without blending.
void drawiconimage(Target &t, const IconObj &ic, int x, int y, int cx, int cy, UINT flags) {
  if (cx <= 0 || cy <= 0 || ic.cx <= 0 || ic.cy <= 0) return;
  for (int j = 0; j < cy; j++) {
    int yy = y + j;
    if (yy < t.box.top || yy >= t.box.bottom) continue;
    int sj = (int)(((long long)j * ic.cy + ic.cy / 2) / cy);
    for (int i = 0; i < cx; i++) {
      int xx = x + i;
      if (!t.inclip(xx, yy)) continue;
      int si = (int)(((long long)i * ic.cx + ic.cx / 2) / cx);
      DWORD a = ic.argb[(size_t)sj * ic.cx + si];
      unsigned alpha = a >> 24;
      DWORD &d = t.s->px[(size_t)yy * t.s->w + xx];
      if ((flags & DI_NORMAL) == DI_MASK) {
        // The mask alone: black where the icon is opaque.
        if (alpha >= 128) d &= 0;
        continue;
      }
      if ((flags & DI_NORMAL) == DI_IMAGE) {
        // The image alone ignores alpha, so the colours of transparent pixels are written too.
        d = a & 0xFFFFFF;
        continue;
      }
      if (!alpha) continue;
      if (alpha >= 255) {
        d = a & 0xFFFFFF;
      } else {
        unsigned na = 255 - alpha;
        // Adding 127 rounds to the nearest value: 255 over 0 at alpha 128 gives (32640 + 127) /
        // 255 = 128.
        auto ch = [&](int sh) { return (((d >> sh) & 0xFF) * na + ((a >> sh) & 0xFF) * alpha + 127) / 255; };
        d = (ch(16) << 16) | (ch(8) << 8) | ch(0);
      }
      if (t.s->mono) d = monoof(d);
    }
  }
}

// The standard icons: simple pictures of our own, 32 x 32.
IconObj standardicon(UINT id) {
  IconObj ic;
  // Starts fully transparent; put makes a pixel opaque and ignores points outside the picture.
  ic.argb.assign(32 * 32, 0);
  auto put = [&](int x, int y, DWORD rgb) {
    if (x >= 0 && x < 32 && y >= 0 && y < 32) ic.argb[y * 32 + x] = 0xFF000000 | rgb;
  };
  auto disc = [&](DWORD rgb) {
    // The centre 15.5 lies between pixels 15 and 16, which makes the disc symmetric in the 32
    // pixel square.
    for (int y = 0; y < 32; y++)
      for (int x = 0; x < 32; x++)
        if ((x - 15.5) * (x - 15.5) + (y - 15.5) * (y - 15.5) <= 15 * 15) put(x, y, rgb);
  };
  auto box = [&](int l, int tp, int r, int b, DWORD rgb) {
    for (int y = tp; y < b; y++)
      for (int x = l; x < r; x++) put(x, y, rgb);
  };
  switch (id) {
  case 32513:   // hand: a red disc with a white cross
    disc(0xE02020);
    // Each step draws three pixels on one diagonal and three on its mirror image, 31 - k.
    for (int k = 9; k < 23; k++)
      for (int d = -1; d <= 1; d++) {
        put(k + d, k, 0xFFFFFF);
        put(31 - k + d, k, 0xFFFFFF);
      }
    break;
  case 32514:   // question: a blue disc with a white hook and dot
    disc(0x2050D0);
    box(11, 7, 21, 10, 0xFFFFFF);
    box(18, 10, 21, 16, 0xFFFFFF);
    box(14, 15, 20, 18, 0xFFFFFF);
    box(14, 18, 17, 21, 0xFFFFFF);
    box(14, 23, 17, 26, 0xFFFFFF);
    break;
  case 32515:   // exclamation: a yellow triangle with a black bar and dot
    for (int y = 2; y < 30; y++) {
      // The triangle widens by one pixel a side every two rows: row 2 covers columns 15 and 16,
      // row 29 covers 2 to 29.
      int half = (y - 2) / 2 + 1;
      box(16 - half, y, 16 + half, y + 1, 0xF0D000);
    }
    box(15, 10, 18, 22, 0);
    box(15, 24, 18, 27, 0);
    break;
  case 32516:   // asterisk (information): a blue disc with a white "i"
    disc(0x2050D0);
    box(14, 7, 18, 11, 0xFFFFFF);
    box(14, 13, 18, 25, 0xFFFFFF);
    break;
  case 32517:   // logo: four coloured squares
    box(4, 4, 15, 15, 0xE03020);
    box(17, 4, 28, 15, 0x30B030);
    box(4, 17, 15, 28, 0x2060E0);
    box(17, 17, 28, 28, 0xF0C000);
    break;
  default:      // application: a small window
    box(3, 5, 29, 27, 0x000000);
    box(4, 6, 28, 10, 0x000080);
    box(4, 10, 28, 26, 0xFFFFFF);
    break;
  }
  ic.cx = ic.cy = 32;
  return ic;
}

// The caller must hold mx and keep it while using the pointer, which an erase of the entry would
// leave dangling. A stock icon is drawn on its first use and stored under its stock handle, so
// later calls find it in the table.
const IconObj *iconof(HICON h) {
  auto it = icons.find((uintptr_t)h);
  if (it != icons.end()) return &it->second;
  for (UINT id = 32512; id <= 32517; id++)
    if (h == stockicon(id)) return &(icons[(uintptr_t)h] = standardicon(id));
  SetLastError(ERROR_INVALID_HANDLE);
  return nullptr;
}

// The registered picture nearest in size (by area difference), scaled.
IconObj pickicon(const std::vector<IconImage> &images, int cx, int cy) {
  // The list must not be empty. On a tie the earlier picture wins. For 32 x 32, a 16 x 16 picture
  // is 768 pixels away and a 48 x 48 one 1280, so the smaller is taken and enlarged.
  const IconImage *best = &images[0];
  for (const IconImage &i : images)
    if (std::llabs((long long)i.cx * i.cy - (long long)cx * cy) < std::llabs((long long)best->cx * best->cy - (long long)cx * cy))
      best = &i;
  IconObj ic;
  ic.cx = cx;
  ic.cy = cy;
  ic.argb.resize((size_t)cx * cy);
  // Rounding down keeps the index inside the picture: from 16 to 32 columns, column 31 reads 15.
  for (int y = 0; y < cy; y++)
    for (int x = 0; x < cx; x++)
      ic.argb[(size_t)y * cx + x] =
          best->argb[(size_t)(((long long)y * best->cy) / cy) * best->cx + ((long long)x * best->cx) / cx];
  return ic;
}

HICON loadicon(HINSTANCE inst, LPCSTR name, int cx, int cy, bool cursor) {
  if (!name) return nullptr;
  if (!inst && IS_INTRESOURCE(name)) {
    UINT id = (UINT)(uintptr_t)name;
    // Stock handles are shared and come back without regard to the size asked for; DestroyIcon
    // leaves them alone.
    if (id >= 32512 && id <= 32651) return cursor ? (HICON)stockcursor(id) : stockicon(id);
  }
  std::vector<IconImage> images;
  if (!findiconres(inst, name, &images) || images.empty()) {
    SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
    return nullptr;
  }
  std::lock_guard<wa::LayerMutex> g(mx);
  // Each load makes its own handle and picture, even for the same name, and the entry stays until
  // it is destroyed or the table is reset.
  HICON h = (HICON)newid();
  icons[(uintptr_t)h] = pickicon(images, cx, cy);
  return h;
}

// Maps a loaded bitmap's colours as LR_LOADTRANSPARENT and LR_LOADMAP3DCOLORS ask.
void mapcolours(std::vector<DWORD> &px, UINT flags) {
  if (px.empty()) return;
  // The first pixel names the transparent colour. Its test comes before the grey mapping below, so
  // a picture starting with 0xC0C0C0 has that grey replaced by trans.
  DWORD first = px[0] & 0xFFFFFF;
  DWORD face = torgb(GetSysColor(COLOR_3DFACE));
  DWORD trans = (flags & LR_LOADMAP3DCOLORS) ? face : torgb(GetSysColor(COLOR_WINDOW));
  for (DWORD &p : px) {
    DWORD v = p & 0xFFFFFF;
    if ((flags & LR_LOADTRANSPARENT) && v == first) {
      p = trans;
      continue;
    }
    if (flags & LR_LOADMAP3DCOLORS) {
      if (v == 0x808080) p = torgb(GetSysColor(COLOR_3DSHADOW));
      else if (v == 0xC0C0C0) p = face;
      else if (v == 0xDFDFDF) p = torgb(GetSysColor(COLOR_3DLIGHT));
    }
  }
}

}  // namespace

// -------------------------------------------------------------- bitmaps
HBITMAP CreateBitmap(int w, int h, UINT planes, UINT bits, const void *data) {
  if (w < 0 || h < 0 || planes != 1 || (bits != 1 && bits != 32)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  if (w > MAXDIM || h > MAXDIM) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  std::lock_guard<wa::LayerMutex> g(mx);
  std::vector<DWORD> px;
  if (data) {
    px.resize((size_t)w * h);
    if (bits == 32) {
      memcpy(px.data(), data, px.size() * 4);
    } else {
      // Rows of 1-bit pixels padded to 16 bits, as the platform lays them out.
      const BYTE *b = (const BYTE *)data;
      // A width of 17 takes (17 + 15) / 16 = 2 words, so 4 bytes a row. Within a byte the leftmost
      // pixel is the highest bit.
      size_t stride = ((size_t)(w + 15) / 16) * 2;
      for (int y = 0; y < h; y++)
        for (int x = 0; x < w; x++) px[(size_t)y * w + x] = (b[y * stride + x / 8] >> (7 - x % 8)) & 1 ? 0xFFFFFF : 0;
    }
  }
  return newbitmap(w, h, bits == 1, data ? px.data() : nullptr);
}
HBITMAP CreateCompatibleBitmap(HDC dc, int w, int h) {
  std::lock_guard<wa::LayerMutex> g(mx);
  DCRec *d = dcrec(dc);
  if (!d) return nullptr;
  bool mono = false;
  // A memory DC passes on the kind of its selected bitmap; other DCs give a colour bitmap.
  if (d->memory) {
    GdiObj *b = gdiobj(d->st.bitmap, OBJ_BITMAP);
    mono = b && b->bitmap->mono;
  }
  return CreateBitmap(w, h, 1, mono ? 1 : 32, nullptr);
}
HBITMAP LoadBitmap(HINSTANCE inst, LPCSTR name) { return (HBITMAP)LoadImage(inst, name, IMAGE_BITMAP, 0, 0, 0); }
BOOL GetBitmapSize(HBITMAP b, SIZE *size) {
  std::lock_guard<wa::LayerMutex> g(mx);
  GdiObj *o = gdiobj(b, OBJ_BITMAP);
  if (!o || !size) return FALSE;
  *size = SIZE{o->bitmap->w, o->bitmap->h};
  return TRUE;
}
const DWORD *GetBitmapPixels(HBITMAP b) {
  std::lock_guard<wa::LayerMutex> g(mx);
  GdiObj *o = gdiobj(b, OBJ_BITMAP);
  // The pointer leads into the bitmap's own storage, so it must not be used after the bitmap is
  // gone.
  return o ? o->bitmap->px.data() : nullptr;
}

HANDLE LoadImage(HINSTANCE inst, LPCSTR name, UINT type, int cx, int cy, UINT flags) {
  if (type == IMAGE_BITMAP) {
    int w, h;
    std::vector<DWORD> px;
    if (!findbitmapres(inst, name, &w, &h, &px)) {
      SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
      return nullptr;
    }
    mapcolours(px, flags);
    std::lock_guard<wa::LayerMutex> g(mx);
    HBITMAP b = newbitmap(w, h, false, px.data());
    // Scales only when both sizes are given. The delete flag makes CopyImage release the unscaled
    // bitmap once the scaled one exists.
    if (b && cx > 0 && cy > 0 && (cx != w || cy != h)) {
      HANDLE s = CopyImage(b, IMAGE_BITMAP, cx, cy, LR_COPYDELETEORG);
      return s;
    }
    return b;
  }
  if (type == IMAGE_ICON || type == IMAGE_CURSOR) {
    if (cx <= 0) cx = (flags & LR_DEFAULTSIZE) ? 32 : 32;
    if (cy <= 0) cy = (flags & LR_DEFAULTSIZE) ? 32 : 32;
    // The cap bounds the cx * cy pixels that pickicon allocates.
    return loadicon(inst, name, std::min(cx, 1024), std::min(cy, 1024), type == IMAGE_CURSOR);
  }
  SetLastError(ERROR_INVALID_PARAMETER);
  return nullptr;
}
HICON LoadIcon(HINSTANCE inst, LPCSTR name) {
  // 32 x 32, or the registered size nearest to it.
  if (name && !(inst == nullptr && IS_INTRESOURCE(name))) {
    std::vector<IconImage> images;
    if (findiconres(inst, name, &images) && !images.empty()) {
      IconImage *best = &images[0];
      for (IconImage &i : images)
        if (std::abs(i.cx * i.cy - 1024) < std::abs(best->cx * best->cy - 1024)) best = &i;
      // Asking for the picture's own size gives it an area difference of 0 in pickicon, so it is
      // not scaled.
      return loadicon(inst, name, best->cx, best->cy, false);
    }
  }
  return loadicon(inst, name, 32, 32, false);
}
HCURSOR LoadCursor(HINSTANCE inst, LPCSTR name) { return loadicon(inst, name, 32, 32, true); }
BOOL DestroyIcon(HICON h) {
  std::lock_guard<wa::LayerMutex> g(mx);
  // Stock icons and cursors are shared, so destroying one reports success and changes nothing.
  for (UINT id = 32512; id <= 32651; id++)
    if (h == stockicon(id) || h == (HICON)stockcursor(id)) return TRUE;
  if (!icons.erase((uintptr_t)h)) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  return TRUE;
}
BOOL DestroyCursor(HCURSOR h) { return DestroyIcon(h); }
HICON CopyIcon(HICON h) {
  std::lock_guard<wa::LayerMutex> g(mx);
  const IconObj *ic = iconof(h);
  if (!ic) return nullptr;
  // The copy has its own pixels, so either handle can be destroyed without affecting the other.
  // Copying a stock icon gives an ordinary handle.
  IconObj copy = *ic;
  HICON n = (HICON)newid();
  icons[(uintptr_t)n] = std::move(copy);
  return n;
}
HANDLE CopyImage(HANDLE img, UINT type, int cx, int cy, UINT flags) {
  if (type == IMAGE_ICON || type == IMAGE_CURSOR) {
    std::lock_guard<wa::LayerMutex> g(mx);
    const IconObj *ic = iconof((HICON)img);
    if (!ic) return nullptr;
    // A list of one picture lets pickicon do the scaling. A size of 0 or less keeps the icon's
    // own.
    std::vector<IconImage> one{IconImage{ic->cx, ic->cy, ic->argb}};
    HICON n = (HICON)newid();
    icons[(uintptr_t)n] = pickicon(one, cx > 0 ? std::min(cx, 1024) : ic->cx, cy > 0 ? std::min(cy, 1024) : ic->cy);
    if (flags & LR_COPYDELETEORG) DestroyIcon((HICON)img);
    return n;
  }
  if (type != IMAGE_BITMAP) return nullptr;
  std::lock_guard<wa::LayerMutex> g(mx);
  GdiObj *o = gdiobj(img, OBJ_BITMAP);
  if (!o) return nullptr;
  std::shared_ptr<Surface> s = o->bitmap;
  int w = cx > 0 ? cx : s->w, h = cy > 0 ? cy : s->h;
  if (w > MAXDIM || h > MAXDIM) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  std::vector<DWORD> px((size_t)w * h);
  // Rounds down, unlike blit: shrinking 4 rows to 2 reads rows 0 and 2.
  for (int y = 0; y < h; y++)
    for (int x = 0; x < w; x++)
      px[(size_t)y * w + x] = s->px[(size_t)(((long long)y * s->h) / h) * s->w + ((long long)x * s->w) / w];
  HBITMAP b = newbitmap(w, h, s->mono || (flags & LR_MONOCHROME), px.data());
  // The source bitmap goes only after the new one exists, so on failure the caller still has it.
  if (b && (flags & LR_COPYDELETEORG)) DeleteObject(img);
  return b;
}

BOOL BitBlt(HDC dst, int x, int y, int w, int h, HDC src, int sx, int sy, DWORD rop) {
  return blit(dst, x, y, w, h, src, sx, sy, w, h, rop);
}
BOOL StretchBlt(HDC dst, int x, int y, int w, int h, HDC src, int sx, int sy, int sw, int sh, DWORD rop) {
  return blit(dst, x, y, w, h, src, sx, sy, sw, sh, rop);
}

BOOL DrawIconEx(HDC dc, int x, int y, HICON icon, int cx, int cy, UINT, HBRUSH, UINT flags) {
  std::lock_guard<wa::LayerMutex> g(mx);
  Target t;
  const IconObj *ic = iconof(icon);
  if (!ic || !target(dc, t)) return FALSE;
  if (cx <= 0) cx = (flags & DI_DEFAULTSIZE) ? 32 : ic->cx;
  if (cy <= 0) cy = (flags & DI_DEFAULTSIZE) ? 32 : ic->cy;
  // Flags naming neither mask nor image would otherwise select no mode, so they are taken as both.
  if (!(flags & DI_NORMAL)) flags |= DI_NORMAL;
  drawiconimage(t, *ic, clampc((long long)lx(t.dc, x) + t.ox), clampc((long long)ly(t.dc, y) + t.oy),
                std::min(cx, MAXDIM), std::min(cy, MAXDIM), flags);
  return TRUE;
}
BOOL DrawIcon(HDC dc, int x, int y, HICON icon) { return DrawIconEx(dc, x, y, icon, 0, 0, 0, nullptr, DI_NORMAL); }

// ------------------------------------------------------------ scrolling
namespace {
// Moves the pixels (and recorded text) of area (surface pixels, clipped to
// clip) by dx, dy, row by row in the order that reads each row before it is
// overwritten.
void movepixels(Surface &s, RECT area, const std::vector<RECT> &clip, int dx, int dy) {
  dx = std::clamp(dx, -MAXDIM, MAXDIM);
  dy = std::clamp(dy, -MAXDIM, MAXDIM);
  for (const RECT &c : clip) {
    RECT a;
    if (!IntersectRect(&a, &area, &c)) continue;
    // Columns 0 to 100 moved by dx = 30 are written from 30 to 100 and read from 0 to 70. A shift
    // as wide as the area leaves nothing to copy.
    LONG l = std::max(a.left, a.left + dx), r = std::min(a.right, a.right + dx);
    if (r <= l) continue;
    auto row = [&](LONG y) {
      LONG from = y - dy;
      // A row whose source lies outside the area keeps its pixels; such rows form the strip the
      // caller reports as uncovered.
      if (from < a.top || from >= a.bottom) return;
      memmove(&s.px[(size_t)y * s.w + l], &s.px[(size_t)from * s.w + (l - dx)], (r - l) * sizeof(DWORD));
    };
    if (dy > 0)
      for (LONG y = a.bottom - 1; y >= a.top; y--) row(y);
    else
      for (LONG y = a.top; y < a.bottom; y++) row(y);
  }
  textscroll(s, area, dx, dy, clip);
}

// The part of a pending update that lies in the scrolled area (surface
// pixels; co the client's origin there) moves with the content, or the
// content painted there later would be left stale. The update is one
// rectangle: when it reaches outside the area it keeps its old place as well.
void movependingupdate(WndRec *w, RECT area, POINT co, int dx, int dy) {
  if (!w || !w->invalid) return;
  // The pending update is kept in client pixels, so the area is brought there before the two are
  // compared.
  OffsetRect(&area, -co.x, -co.y);
  RECT in;
  if (!IntersectRect(&in, &w->update, &area)) return;
  RECT moved = in;
  OffsetRect(&moved, std::clamp(dx, -MAXDIM, MAXDIM), std::clamp(dy, -MAXDIM, MAXDIM));
  bool inside = EqualRect(&in, &w->update);
  // Clipping drops what scrolled out: an update of rows 0 to 20 moved by -5 in an area starting at
  // 0 becomes rows 0 to 15.
  if (!IntersectRect(&moved, &moved, &area)) {
    if (inside) w->invalid = w->erase = false;   // all of it scrolled out of sight; the strips still come
    return;
  }
  if (inside) w->update = moved;
  else UnionRect(&w->update, &w->update, &moved);
}
}  // namespace

BOOL ScrollWindowEx(HWND h, int dx, int dy, const RECT *scroll, const RECT *clip, HRGN update, LPRECT updaterc,
                    UINT flags) {
  RECT inval{0, 0, 0, 0};
  // The children's places are noted under the lock and used after this function has released it,
  // when SetWindowPos is called.
  std::vector<std::pair<HWND, RECT>> kids;
  {
    std::lock_guard<wa::LayerMutex> g(mx);
    POINT co;
    RECT crc;
    Surface *s = windowsurface(h, &co, &crc);
    if (!s) return FALSE;
    RECT client{0, 0, crc.right - crc.left, std::min<LONG>(crc.bottom, s->h) - crc.top};
    RECT area = scroll ? *scroll : client;
    IntersectRect(&area, &area, &client);
    RECT cl = clip ? *clip : client;
    IntersectRect(&cl, &cl, &client);
    OffsetRect(&area, co.x, co.y);
    OffsetRect(&cl, co.x, co.y);
    std::vector<RECT> clips{cl};
    RECT a;
    // Without an overlap nothing moves and inval stays empty, so no repaint is asked for.
    if (IntersectRect(&a, &area, &cl)) {
      movepixels(*s, area, clips, dx, dy);
      movependingupdate(wndl(h), a, co, dx, dy);
      // The uncovered strips, in client pixels.
      RECT strips[2] = {{0, 0, 0, 0}, {0, 0, 0, 0}};
      // With dy = 10 and rows 0 to 100 the strip is rows 0 to 10; min and max stop a larger shift
      // at the area's edge.
      if (dy > 0) strips[0] = RECT{a.left, a.top, a.right, std::min(a.bottom, a.top + dy)};
      if (dy < 0) strips[0] = RECT{a.left, std::max(a.top, a.bottom + dy), a.right, a.bottom};
      if (dx > 0) strips[1] = RECT{a.left, a.top, std::min(a.right, a.left + dx), a.bottom};
      if (dx < 0) strips[1] = RECT{std::max(a.left, a.right + dx), a.top, a.right, a.bottom};
      // The union is one rectangle. A scroll in both directions has a full-width and a full-height
      // strip, so it covers the whole of a.
      for (RECT &r : strips)
        if (!IsRectEmpty(&r)) UnionRect(&inval, &inval, &r);
      OffsetRect(&inval, -co.x, -co.y);
    }
    if (flags & SW_SCROLLCHILDREN) {
      WndRec *w = wndl(h);
      if (w)
        for (HWND k : w->kids)
          if (WndRec *kw = wndl(k)) kids.push_back({k, kw->rect});
    }
    if (update)
      if (GdiObj *o = gdiobj(update, OBJ_REGION)) {
        o->region.rects.clear();
        if (!IsRectEmpty(&inval)) o->region.rects.push_back(inval);
      }
  }
  for (auto &k : kids)
    SetWindowPos(k.first, nullptr, k.second.left + dx, k.second.top + dy, 0, 0,
                 SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOREDRAW);
  if (updaterc) *updaterc = inval;
  if ((flags & SW_INVALIDATE) && !IsRectEmpty(&inval)) InvalidateRect(h, &inval, (flags & SW_ERASE) != 0);
  return TRUE;
}
BOOL ScrollWindow(HWND h, int dx, int dy, const RECT *rc, const RECT *clip) {
  // Child windows move along only when no scroll rectangle is given, that is when the whole client
  // area scrolls.
  return ScrollWindowEx(h, dx, dy, rc, clip, nullptr, nullptr, SW_INVALIDATE | SW_ERASE | (rc ? 0 : SW_SCROLLCHILDREN));
}
BOOL ScrollDC(HDC dc, int dx, int dy, const RECT *scroll, const RECT *clip, HRGN update, LPRECT updaterc) {
  std::lock_guard<wa::LayerMutex> g(mx);
  Target t;
  if (!target(dc, t)) return FALSE;
  // Maps the corners to surface pixels; dx and dy are used as pixels without mapping.
  auto dev = [&](const RECT &r) {
    return RECT{clampc((long long)lx(t.dc, r.left) + t.ox), clampc((long long)ly(t.dc, r.top) + t.oy),
                clampc((long long)lx(t.dc, r.right) + t.ox), clampc((long long)ly(t.dc, r.bottom) + t.oy)};
  };
  RECT area = scroll ? dev(*scroll) : t.box;
  std::vector<RECT> clips;
  for (const RECT &c : *t.clip) {
    RECT r = c;
    // The caller's rectangle narrows each part of the DC's clip, and parts it does not touch are
    // dropped.
    if (clip) {
      RECT cl = dev(*clip);
      if (!IntersectRect(&r, &r, &cl)) continue;
    }
    clips.push_back(r);
  }
  movepixels(*t.s, area, clips, dx, dy);
  RECT a;
  RECT inval{0, 0, 0, 0};
  if (IntersectRect(&a, &area, &t.box)) {
    if (dy > 0) inval = RECT{a.left, a.top, a.right, std::min(a.bottom, a.top + dy)};
    if (dy < 0) inval = RECT{a.left, std::max(a.top, a.bottom + dy), a.right, a.bottom};
    RECT s{0, 0, 0, 0};
    if (dx > 0) s = RECT{a.left, a.top, std::min(a.right, a.left + dx), a.bottom};
    if (dx < 0) s = RECT{std::max(a.left, a.right + dx), a.top, a.right, a.bottom};
    UnionRect(&inval, &inval, &s);
    // Shifts the uncovered rectangle back by the surface position of logical 0, so the caller gets
    // it relative to the DC's origin.
    int ox = t.ox + lx(t.dc, 0), oy = t.oy + ly(t.dc, 0);
    OffsetRect(&inval, -ox, -oy);
  }
  if (updaterc) *updaterc = inval;
  if (update)
    if (GdiObj *o = gdiobj(update, OBJ_REGION)) {
      o->region.rects.clear();
      if (!IsRectEmpty(&inval)) o->region.rects.push_back(inval);
    }
  return TRUE;
}

namespace wa {
void reseticons() {
  std::lock_guard<wa::LayerMutex> g(mx);
  // Loaded and copied handles stop working here; stock icons are drawn anew when next asked for.
  icons.clear();
}
}  // namespace wa

namespace wa {
bool iconpicture(HICON h, IconImage *out) {
  std::lock_guard<wa::LayerMutex> g(mx);
  const IconObj *ic = iconof(h);
  if (!ic) return false;
  *out = IconImage{ic->cx, ic->cy, ic->argb};
  return true;
}
HICON newicon(const IconImage &img) {
  std::lock_guard<wa::LayerMutex> g(mx);
  HICON n = (HICON)newid();
  IconObj &o = icons[(uintptr_t)n];
  o.cx = img.cx;
  o.cy = img.cy;
  // The size and pixels are taken as given: argb must hold cx * cy entries, since drawing indexes
  // it by these sizes.
  o.argb = img.argb;
  return n;
}
}  // namespace wa
