// The primitives: lines, rectangles, ellipses, polygons, fills, edges,
// focus rectangles and single pixels. Aliased, with the platform's pixel
// rules: right and bottom edges are exclusive, a line leaves out its end.
#include "gdi.h"

#include <algorithm>
#include <cmath>

using namespace wa;

namespace {

// Coordinates far outside any surface are held where arithmetic stays exact.
inline int clampc(long long v) { return (int)std::clamp<long long>(v, -(1LL << 24), 1LL << 24); }
// The offset is added in long long and then held by clampc, so a far-off coordinate stops at 2^24
// instead of wrapping round in int.
inline int sx(const Target &t, int x) { return clampc((long long)lx(t.dc, x) + t.ox); }
inline int sy(const Target &t, int y) { return clampc((long long)ly(t.dc, y) + t.oy); }

// Null stands both for a handle that is no pen and for the PS_NULL pen, so callers need one test
// to skip the outline. The pointer leads into the pen object itself, so use it under the lock that
// the drawing calls hold.
const PenRec *penof(const Target &t) {
  GdiObj *o = gdiobj(t.dc->st.pen, OBJ_PEN);
  return (o && o->pen.style != PS_NULL) ? &o->pen : nullptr;
}
// Works as penof does: null means that nothing is to be filled, whether the brush is missing or
// hollow.
const BrushRec *brushof(const Target &t) {
  GdiObj *o = gdiobj(t.dc->st.brush, OBJ_BRUSH);
  return (o && o->brush.style != BS_NULL) ? &o->brush : nullptr;
}

// On/off lengths of the styled one-pixel pens.
const int dashpat[] = {18, 6}, dotpat[] = {3, 3}, dashdotpat[] = {9, 6, 3, 6}, dashdotdotpat[] = {9, 3, 3, 3, 3, 3};
// Tells whether step i of a line is ink, by finding i in the repeating pattern. For PS_DASHDOT the
// lengths 9, 6, 3, 6 add up to 24. Step 20 passes 9, 6 and 3, leaving 2, which lies in the last 6:
// a gap.
bool penon(const PenRec &p, long long i, bool *gap) {
  *gap = false;
  const int *pat;
  int n;
  // A pen wider than one pixel is solid whatever its style says.
  switch (p.width > 1 ? PS_SOLID : p.style) {
  case PS_DASH: pat = dashpat; n = 2; break;
  case PS_DOT: pat = dotpat; n = 2; break;
  case PS_DASHDOT: pat = dashdotpat; n = 4; break;
  case PS_DASHDOTDOT: pat = dashdotdotpat; n = 6; break;
  default: return true;
  }
  int total = 0;
  for (int k = 0; k < n; k++) total += pat[k];
  // i counts steps from the start of the line and is not negative, so the remainder is a valid
  // place in the pattern.
  int pos = (int)(i % total);
  for (int k = 0; k < n; k++) {
    if (pos < pat[k]) {
      *gap = k & 1;
      // Even entries of a pattern are ink and odd ones are gaps.
      return !(k & 1);
    }
    pos -= pat[k];
  }
  return true;
}

// Puts one step of a line. A gap of a styled pen takes the background colour in OPAQUE mode and is
// otherwise left untouched.
void penpoint(Target &t, const PenRec &p, int x, int y, long long i) {
  bool gap;
  DWORD c;
  if (penon(p, i, &gap)) c = torgb(p.color);
  else if (t.dc->st.bkmode == OPAQUE) c = torgb(t.dc->st.bkcolor);
  else return;
  if (p.width <= 1) {
    putpixel(t, x, y, c, t.dc->st.rop2);
    return;
  }
  // A wide pen puts a square around the point. Width 3 covers x-1 to x+1; width 4 covers x-2 to
  // x+1, the extra pixel going to the left and top.
  int h = p.width / 2;
  for (int yy = y - h; yy < y - h + p.width; yy++)
    for (int xx = x - h; xx < x - h + p.width; xx++) putpixel(t, xx, yy, c, t.dc->st.rop2);
}

// From (x0,y0) towards (x1,y1), the end point left out; only the steps that
// can reach the clip are walked.
void drawline(Target &t, const PenRec &p, int x0, int y0, int x1, int y1) {
  long long dx = (long long)x1 - x0, dy = (long long)y1 - y0;
  long long adx = std::llabs(dx), ady = std::llabs(dy);
  long long n = std::max(adx, ady);
  // With the end point left out, a line from a point to itself has no pixels.
  if (n == 0) return;
  int m = p.width;
  bool xmajor = adx >= ady;
  // The clip is widened by the pen's width along the longer axis, since a wide pen centred just
  // outside it still reaches in.
  long long lo = xmajor ? t.box.left - m : t.box.top - m, hi = xmajor ? t.box.right + m : t.box.bottom + m;
  long long start = xmajor ? x0 : y0, step = xmajor ? (dx > 0 ? 1 : -1) : (dy > 0 ? 1 : -1);
  long long i0 = 0, i1 = n;   // [i0, i1)
  if (step > 0) {
    // Solves lo <= start + i < hi for i, so a long line that is mostly outside costs nothing for
    // its hidden steps.
    i0 = std::max(i0, lo - start);
    i1 = std::min(i1, hi - start);
  } else {
    // The same for a line running backwards, where the position is start - i. With start 10, lo 0
    // and hi 8, i runs from 3 (position 7) up to but not including 11 (position 0).
    i0 = std::max(i0, start - hi + 1);
    i1 = std::min(i1, start - lo + 1);
  }
  // i is still counted from the true start when steps are skipped, so neither the dashes nor the
  // rounding shift with the clip.
  for (long long i = i0; i < i1; i++) {
    long long minor = xmajor ? dy : dx;
    // Rounded position on the minor axis, halves away from the start.
    long long num = 2 * i * std::llabs(minor) + n;
    // Whole-number rounding of i * |minor| / n. With n = 4 and minor = 2, step 1 is exactly 0.5
    // off: num is 8, divided by 8 gives 1. The sign is put back afterwards, so lines up and down
    // round alike.
    long long off = num / (2 * n);
    if (minor < 0) off = -off;
    int x = xmajor ? (int)(x0 + step * i) : (int)(x0 + off);
    int y = xmajor ? (int)(y0 + off) : (int)(y0 + step * i);
    penpoint(t, p, x, y, i);
  }
}

// A convex shape given by its span per row ([lo, hi], hi < lo when empty):
// the outline of the pen's width with the pen, the inside with the brush.
template <typename Span>
void convexshape(Target &t, int top, int bottom, Span span, const PenRec *pen, const BrushRec *brush) {
  // Without a pen the width is 0 and the whole span counts as inside.
  int w = pen ? pen->width : 0;
  int rop2 = t.dc->st.rop2;
  int y0 = std::max(top, (int)t.box.top), y1 = std::min(bottom, (int)t.box.bottom);
  for (int y = y0; y < y1; y++) {
    int lo, hi;
    span(y, lo, hi);
    if (hi < lo) continue;
    // A pixel is inside when it is w in from both ends of its own row and also lies within the
    // nearby rows' spans, which the loop below checks. This keeps the outline's thickness on
    // slanting and curved sides, not just on upright ones.
    int ilo = lo + w, ihi = hi - w;
    for (int k = -w; k <= w && ilo <= ihi; k++) {
      if (k == 0) continue;
      int l2, h2;
      // A row closer than w to the top or bottom edge is outline from end to end, so its inside is
      // made empty.
      if (y + k < top || y + k >= bottom) {
        ilo = 1;
        ihi = 0;
        break;
      }
      span(y + k, l2, h2);
      // The nearer the other row, the more its span is narrowed: with w = 3, a row 1 away loses 2
      // pixels at both ends and a row 3 away loses none.
      int shrink = w - std::abs(k);
      ilo = std::max(ilo, l2 + shrink);
      ihi = std::min(ihi, h2 - shrink);
    }
    if (w == 0) {
      ilo = lo;
      ihi = hi;
    }
    // ihi is the last pixel inside while a RECT leaves out its right edge, hence the + 1.
    if (brush && ilo <= ihi) fillbox(t, RECT{ilo, y, ihi + 1, y + 1}, brush, rop2);
    // The outline takes the pen's colour and width and grows inwards from the shape's edge. Its
    // dash style plays no part here.
    if (pen) {
      DWORD c = torgb(pen->color);
      int a = std::max(lo, (int)t.box.left), b = std::min(hi, (int)t.box.right - 1);
      for (int x = a; x <= b; x++)
        if (x < ilo || x > ihi) putpixel(t, x, y, c, rop2);
    }
  }
}

// Gives the pixels of row y whose centres lie in the ellipse, both ends included. In a 4 by 4 box
// at the origin, row 0 has its centre 1.5 above the middle, so half is about 1.32 and the span is
// 1 to 2; row 1 gives 0 to 3.
void ellipsespan(double l, double tp, double r, double b, int y, int &lo, int &hi) {
  double a = (r - l) / 2, bb = (b - tp) / 2, cx = (l + r) / 2, cy = (tp + b) / 2;
  double dy = y + 0.5 - cy;
  // Set to an empty span first, so that a box without area or a row outside it answers hi < lo,
  // which convexshape skips.
  lo = 1;
  hi = 0;
  if (a <= 0 || bb <= 0 || std::fabs(dy) >= bb) return;
  double half = a * std::sqrt(1 - (dy / bb) * (dy / bb));
  lo = (int)std::ceil(cx - half - 0.5);
  hi = (int)std::floor(cx + half - 0.5);
}

// Takes out the text cells that a filled shape covers. It does nothing without a brush or when the
// raster operation does not replace what is there, since the text then still shows.
template <typename Inside>
void removeshape(Target &t, RECT box, Inside inside) {
  if (!brushof(t) || !replacesrop2(t.dc->st.rop2)) return;
  t.s->text.eraseif(box.top, box.bottom, [&](const TextCell &c) {
    // A cell is judged by its centre, so one that the shape merely touches at the edge is kept.
    int cx = c.x + c.w / 2, cy = c.y + c.h / 2;
    return cx >= box.left && cx < box.right && cy >= box.top && cy < box.bottom && t.inclip(cx, cy) && inside(cx, cy);
  });
}

// Corners may come in either order. After the swap the right and bottom edges are the exclusive
// ones, so 10 to 2 covers pixels 2 to 9.
RECT normrect(int l, int tp, int r, int b) {
  if (r < l) std::swap(l, r);
  if (b < tp) std::swap(tp, b);
  return RECT{l, tp, r, b};
}

// The answer may point at tmp, so tmp must live as long as the caller uses it.
// (HBRUSH)(COLOR_WINDOW + 1) is the value 6 and gives system colour 5 as a solid brush.
const BrushRec *brusharg(HBRUSH b, BrushRec &tmp) {
  // COLOR_x + 1 in place of a brush names that system colour.
  if ((uintptr_t)b > 0 && (uintptr_t)b <= 32) {
    tmp = BrushRec();
    tmp.color = GetSysColor((int)(uintptr_t)b - 1);
    return &tmp;
  }
  GdiObj *o = gdiobj(b, OBJ_BRUSH);
  return o ? &o->brush : nullptr;
}

}  // namespace

BOOL LineTo(HDC dc, int x, int y) {
  std::lock_guard<wa::LayerMutex> g(mx);
  if (isprinter(dc)) {
    // The current position moves for a printer too, so that joined calls continue where the last
    // one ended.
    DCRec *d = dcrec(dc);
    POINT from = d->st.pos;
    d->st.pos = POINT{x, y};
    return printline(dc, from.x, from.y, x, y);
  }
  Target t;
  if (!target(dc, t)) return FALSE;
  POINT from = t.dc->st.pos;
  // Stored before the pen is looked at: a null pen draws nothing, but the position still moves.
  t.dc->st.pos = POINT{x, y};
  if (const PenRec *p = penof(t)) drawline(t, *p, sx(t, from.x), sy(t, from.y), sx(t, x), sy(t, y));
  return TRUE;
}
// Works from its own points and neither reads nor moves the current position.
BOOL Polyline(HDC dc, const POINT *pts, int n) {
  std::lock_guard<wa::LayerMutex> g(mx);
  Target t;
  if (pts && n >= 2 && isprinter(dc)) {
    for (int i = 0; i + 1 < n; i++) printline(dc, pts[i].x, pts[i].y, pts[i + 1].x, pts[i + 1].y);
    return TRUE;
  }
  if (!pts || n < 2 || !target(dc, t)) return FALSE;
  if (const PenRec *p = penof(t)) {
    for (int i = 0; i + 1 < n; i++)
      drawline(t, *p, sx(t, pts[i].x), sy(t, pts[i].y), sx(t, pts[i + 1].x), sy(t, pts[i + 1].y));
    // The last point is drawn too, as the platform's polyline does not leave it out.
  }
  return TRUE;
}

// Fills row by row between the places where the edges cross the row's centre, then draws the
// outline over the fill. The shape is closed by taking the index after the last point modulo n.
BOOL Polygon(HDC dc, const POINT *pts, int n) {
  std::lock_guard<wa::LayerMutex> g(mx);
  Target t;
  if (!pts || n < 2 || !target(dc, t)) return FALSE;
  std::vector<POINT> p(n);
  // The bounds start inside out so that the first point sets them; clampc holds the points well
  // within these values.
  long long minx = 1LL << 40, maxx = -(1LL << 40);
  int top = 1 << 30, bottom = -(1 << 30);
  for (int i = 0; i < n; i++) {
    p[i] = POINT{sx(t, pts[i].x), sy(t, pts[i].y)};
    top = std::min(top, (int)p[i].y);
    bottom = std::max(bottom, (int)p[i].y);
    minx = std::min<long long>(minx, p[i].x);
    maxx = std::max<long long>(maxx, p[i].x);
  }
  const BrushRec *b = brushof(t);
  int rop2 = t.dc->st.rop2;
  bool winding = t.dc->st.polyfill == WINDING;
  // Collects where the edges cross height yc, from left to right, with +1 for an edge going down
  // and -1 for one going up.
  auto crossings = [&](double yc, std::vector<std::pair<double, int>> &xs) {
    xs.clear();
    for (int i = 0; i < n; i++) {
      const POINT &a = p[i], &c = p[(i + 1) % n];
      if (a.y == c.y) continue;
      bool up = c.y < a.y;
      double ylo = std::min(a.y, c.y), yhi = std::max(a.y, c.y);
      // Points are whole numbers and yc ends in .5, so a row's centre does not fall on a corner
      // and no crossing is counted twice there.
      if (yc < ylo || yc >= yhi) continue;
      // The edge from (0,0) to (4,8) at yc 2.5 gives 0 + 2.5 * 4 / 8 = 1.25. Level edges were left
      // out above, so the divisor is not 0.
      xs.push_back({a.x + (yc - a.y) * (double)(c.x - a.x) / (c.y - a.y), up ? -1 : 1});
    }
    std::sort(xs.begin(), xs.end());
  };
  std::vector<std::pair<double, int>> xs;
  if (b) {
    int y0 = std::max(top, (int)t.box.top), y1 = std::min(bottom, (int)t.box.bottom);
    for (int y = y0; y < y1; y++) {
      crossings(y + 0.5, xs);
      int wind = 0;
      for (size_t k = 0; k + 1 < xs.size(); k++) {
        wind += xs[k].second;
        // Crossings of +1, +1, -1, -1 give running sums 1, 2, 1: WINDING fills all three
        // stretches, while the alternate rule fills the first and third and leaves the middle
        // open.
        bool in = winding ? wind != 0 : (k % 2) == 0;
        if (!in) continue;
        // A pixel belongs to the stretch when its centre does. From 1.25 to 3.5 this gives 1 and
        // 3, so pixels 1 and 2 are filled, and two shapes sharing an edge neither overlap nor
        // leave a gap.
        int xa = (int)std::ceil(xs[k].first - 0.5), xb = (int)std::ceil(xs[k + 1].first - 0.5);
        if (xb > xa) fillbox(t, RECT{xa, y, xb, y + 1}, b, rop2);
      }
    }
    // Text cells are tested by the same crossings and fill rule as the pixels, so text in an
    // unfilled hole stays.
    removeshape(t, RECT{(LONG)minx, top, (LONG)maxx, bottom}, [&](int cx, int cy) {
      std::vector<std::pair<double, int>> v;
      crossings(cy + 0.5, v);
      int wind = 0;
      for (size_t k = 0; k + 1 < v.size(); k++) {
        wind += v[k].second;
        bool in = winding ? wind != 0 : (k % 2) == 0;
        if (in && cx + 0.5 >= v[k].first && cx + 0.5 < v[k + 1].first) return true;
      }
      return false;
    });
  }
  if (const PenRec *pen = penof(t))
    for (int i = 0; i < n; i++) drawline(t, *pen, p[i].x, p[i].y, p[(i + 1) % n].x, p[(i + 1) % n].y);
  return TRUE;
}

// Draws through convexshape with the same span for every row. The printer gets the first chance,
// before a surface is asked for.
BOOL Rectangle(HDC dc, int l, int tp, int r, int b) {
  std::lock_guard<wa::LayerMutex> g(mx);
  if (printshape(dc, PR_RECT, l, tp, r, b)) return TRUE;
  Target t;
  if (!target(dc, t)) return FALSE;
  RECT rc = normrect(sx(t, l), sy(t, tp), sx(t, r), sy(t, b));
  removeshape(t, rc, [](int, int) { return true; });
  convexshape(
      t, rc.top, rc.bottom,
      [&](int, int &lo, int &hi) {
        // Spans include both ends, so the last pixel is one before the exclusive right edge. A
        // rectangle without width gives hi < lo and draws nothing.
        lo = rc.left;
        hi = rc.right - 1;
      },
      penof(t), brushof(t));
  return TRUE;
}

BOOL Ellipse(HDC dc, int l, int tp, int r, int b) {
  std::lock_guard<wa::LayerMutex> g(mx);
  if (printshape(dc, PR_ELLIPSE, l, tp, r, b)) return TRUE;
  Target t;
  if (!target(dc, t)) return FALSE;
  RECT rc = normrect(sx(t, l), sy(t, tp), sx(t, r), sy(t, b));
  // One span function serves both the text removal and the drawing, so the two agree on what is
  // inside.
  auto span = [&](int y, int &lo, int &hi) { ellipsespan(rc.left, rc.top, rc.right, rc.bottom, y, lo, hi); };
  removeshape(t, rc, [&](int cx, int cy) {
    int lo, hi;
    span(cy, lo, hi);
    return cx >= lo && cx <= hi;
  });
  convexshape(t, rc.top, rc.bottom, span, penof(t), brushof(t));
  return TRUE;
}

BOOL RoundRect(HDC dc, int l, int tp, int r, int b, int ew, int eh) {
  std::lock_guard<wa::LayerMutex> g(mx);
  if (printshape(dc, PR_RECT, l, tp, r, b)) return TRUE;   // square corners on paper
  Target t;
  if (!target(dc, t)) return FALSE;
  RECT rc = normrect(sx(t, l), sy(t, tp), sx(t, r), sy(t, b));
  // The corner ellipse is held to the box, or the corners of one side would reach past the other.
  ew = std::clamp(ew, 0, (int)(rc.right - rc.left));
  eh = std::clamp(eh, 0, (int)(rc.bottom - rc.top));
  auto span = [&](int y, int &lo, int &hi) {
    lo = rc.left;
    hi = rc.right - 1;
    // Corners under two pixels have no curve to show, and the row keeps its full width.
    if (ew < 2 || eh < 2) return;
    int l2, h2, l3, h3;
    // With top 0, bottom 20 and eh 8, rows 0 to 3 follow the upper corner ellipses, 16 to 19 the
    // lower ones, and 4 to 15 run the full width.
    if (y < rc.top + eh / 2) {
      ellipsespan(rc.left, rc.top, rc.left + ew, rc.top + eh, y, l2, h2);
      ellipsespan(rc.right - ew, rc.top, rc.right, rc.top + eh, y, l3, h3);
    } else if (y >= rc.bottom - eh / 2) {
      ellipsespan(rc.left, rc.bottom - eh, rc.left + ew, rc.bottom, y, l2, h2);
      ellipsespan(rc.right - ew, rc.bottom - eh, rc.right, rc.bottom, y, l3, h3);
    } else {
      return;
    }
    if (h2 < l2 || h3 < l3) {
      lo = 1;
      hi = 0;
      return;
    }
    // The left end comes from the left corner's ellipse and the right end from the right one's;
    // what lies between them is inside.
    lo = l2;
    hi = h3;
  };
  removeshape(t, rc, [&](int cx, int cy) {
    int lo, hi;
    span(cy, lo, hi);
    return cx >= lo && cx <= hi;
  });
  convexshape(t, rc.top, rc.bottom, span, penof(t), brushof(t));
  return TRUE;
}

// Paints with R2_COPYPEN whatever raster operation the DC has set. A hollow brush leaves the text
// cells in place.
int FillRect(HDC dc, const RECT *rc, HBRUSH brush) {
  std::lock_guard<wa::LayerMutex> g(mx);
  Target t;
  BrushRec tmp;
  const BrushRec *b = brusharg(brush, tmp);
  if (rc && b && printfill(dc, *rc, b, false)) return 1;
  if (!rc || !b || !target(dc, t)) return 0;
  RECT r = normrect(sx(t, rc->left), sy(t, rc->top), sx(t, rc->right), sy(t, rc->bottom));
  if (b->style != BS_NULL) textremove(t, r);
  fillbox(t, r, b, R2_COPYPEN);
  return 1;
}
BOOL FillRgn(HDC dc, HRGN rgn, HBRUSH brush) {
  std::lock_guard<wa::LayerMutex> g(mx);
  GdiObj *o = gdiobj(rgn, OBJ_REGION);
  if (!o) return FALSE;
  // A copy, so the loop does not depend on the region object while FillRect runs. FillRect takes
  // mx again, so the mutex must allow nested locking by one thread.
  std::vector<RECT> rects = o->region.rects;
  for (const RECT &r : rects)
    if (!FillRect(dc, &r, brush)) return FALSE;
  return TRUE;
}
int FrameRect(HDC dc, const RECT *rc, HBRUSH brush) {
  std::lock_guard<wa::LayerMutex> g(mx);
  Target t;
  BrushRec tmp;
  const BrushRec *b = brusharg(brush, tmp);
  if (rc && b && printfill(dc, *rc, b, true)) return 1;
  if (!rc || !b || !target(dc, t)) return 0;
  RECT r = normrect(sx(t, rc->left), sy(t, rc->top), sx(t, rc->right), sy(t, rc->bottom));
  // An empty frame counts as drawn.
  if (r.right <= r.left || r.bottom <= r.top) return 1;
  fillbox(t, RECT{r.left, r.top, r.right, r.top + 1}, b, R2_COPYPEN);
  fillbox(t, RECT{r.left, r.bottom - 1, r.right, r.bottom}, b, R2_COPYPEN);
  // The sides leave out the top and bottom rows, which are already painted.
  fillbox(t, RECT{r.left, r.top + 1, r.left + 1, r.bottom - 1}, b, R2_COPYPEN);
  fillbox(t, RECT{r.right - 1, r.top + 1, r.right, r.bottom - 1}, b, R2_COPYPEN);
  return 1;
}
BOOL InvertRect(HDC dc, const RECT *rc) {
  std::lock_guard<wa::LayerMutex> g(mx);
  Target t;
  if (!rc || !target(dc, t)) return FALSE;
  BrushRec white;
  white.color = 0xFFFFFF;
  // XOR with white flips every colour bit, so a second call on the same rectangle restores it.
  fillbox(t, normrect(sx(t, rc->left), sy(t, rc->top), sx(t, rc->right), sy(t, rc->bottom)), &white, R2_XORPEN);
  return TRUE;
}
// Every other pixel of the border, XORed: drawn twice, the pixels are as before.
BOOL DrawFocusRect(HDC dc, const RECT *rc) {
  std::lock_guard<wa::LayerMutex> g(mx);
  Target t;
  if (!rc || !target(dc, t)) return FALSE;
  RECT r = normrect(sx(t, rc->left), sy(t, rc->top), sx(t, rc->right), sy(t, rc->bottom));
  if (r.right <= r.left || r.bottom <= r.top) return TRUE;
  // The pattern hangs on the surface's coordinates, not the rectangle's corner, so a second call
  // hits the same pixels.
  auto dot = [&](int x, int y) {
    if (((x + y) & 1) == 0) putpixel(t, x, y, 0xFFFFFF, R2_XORPEN);
  };
  for (int x = std::max(r.left, t.box.left - 1); x < std::min(r.right, t.box.right + 1); x++) {
    dot(x, r.top);
    // In a rectangle one row high both edges are the same row, and a second XOR would wipe out the
    // first.
    if (r.bottom - 1 != r.top) dot(x, r.bottom - 1);
  }
  // The corner rows were done above; visiting them again would undo their dots.
  for (int y = std::max(r.top + 1, t.box.top - 1); y < std::min(r.bottom - 1, t.box.bottom + 1); y++) {
    dot(r.left, y);
    if (r.right - 1 != r.left) dot(r.right - 1, y);
  }
  return TRUE;
}

BOOL DrawEdge(HDC dc, LPRECT rc, UINT edge, UINT flags) {
  if (!rc) return FALSE;
  std::lock_guard<wa::LayerMutex> g(mx);
  Target t;
  if (!target(dc, t)) return FALSE;
  RECT r = *rc;
  // Paints one side of r as it stands at the call, one logical unit thick, and maps it to the
  // surface last.
  auto line = [&](int side, int colour) {
    BrushRec b;
    b.color = GetSysColor(colour);
    RECT s = r;
    if (side == BF_LEFT) s.right = s.left + 1;
    if (side == BF_TOP) s.bottom = s.top + 1;
    if (side == BF_RIGHT) s.left = s.right - 1;
    if (side == BF_BOTTOM) s.top = s.bottom - 1;
    if (s.right <= s.left || s.bottom <= s.top) return;
    fillbox(t, RECT{sx(t, s.left), sy(t, s.top), sx(t, s.right), sy(t, s.bottom)}, &b, R2_COPYPEN);
  };
  // Outer then inner border: light and dark colour for top-left and bottom-right.
  struct Pass { UINT raised, sunken; int rl, rd, sl, sd; };
  const Pass passes[2] = {
      {BDR_RAISEDOUTER, BDR_SUNKENOUTER, COLOR_3DLIGHT, COLOR_3DDKSHADOW, COLOR_3DSHADOW, COLOR_3DHIGHLIGHT},
      {BDR_RAISEDINNER, BDR_SUNKENINNER, COLOR_3DHIGHLIGHT, COLOR_3DSHADOW, COLOR_3DDKSHADOW, COLOR_3DLIGHT}};
  for (const Pass &p : passes) {
    // A border that was not asked for is not drawn and takes no room from r.
    if (!(edge & (p.raised | p.sunken))) continue;
    int light = (edge & p.raised) ? p.rl : p.sl, dark = (edge & p.raised) ? p.rd : p.sd;
    if (flags & BF_MONO) light = dark = COLOR_WINDOWFRAME;
    else if (flags & BF_FLAT) light = dark = COLOR_3DSHADOW;
    // Bottom and right first, so the top-left colour owns the corners.
    if (flags & BF_BOTTOM) line(BF_BOTTOM, dark);
    if (flags & BF_RIGHT) line(BF_RIGHT, dark);
    if (flags & BF_TOP) line(BF_TOP, light);
    if (flags & BF_LEFT) line(BF_LEFT, light);
    // r shrinks on the sides that were drawn, so the second border fits inside the first and the
    // middle reaches up to an open side.
    if (flags & BF_LEFT) r.left++;
    if (flags & BF_TOP) r.top++;
    if (flags & BF_RIGHT) r.right--;
    if (flags & BF_BOTTOM) r.bottom--;
  }
  if ((flags & BF_MIDDLE) && r.right > r.left && r.bottom > r.top) {
    BrushRec b;
    b.color = GetSysColor((flags & BF_MONO) ? COLOR_WINDOW : COLOR_3DFACE);
    RECT s{sx(t, r.left), sy(t, r.top), sx(t, r.right), sy(t, r.bottom)};
    textremove(t, s);
    fillbox(t, s, &b, R2_COPYPEN);
  }
  // Hands the caller what is left inside the borders; without the flag *rc stays as it was.
  if (flags & BF_ADJUST) *rc = r;
  return TRUE;
}

BOOL PatBlt(HDC dc, int x, int y, int w, int h, DWORD rop) {
  std::lock_guard<wa::LayerMutex> g(mx);
  Target t;
  if (!target(dc, t)) return FALSE;
  // Maps the raster operations handled here to their pen counterparts; another code fails with
  // ERROR_INVALID_PARAMETER.
  int rop2;
  switch (rop) {
  case PATCOPY: rop2 = R2_COPYPEN; break;
  case PATINVERT: rop2 = R2_XORPEN; break;
  case DSTINVERT: rop2 = R2_NOT; break;
  case BLACKNESS: rop2 = R2_BLACK; break;
  case WHITENESS: rop2 = R2_WHITE; break;
  default: SetLastError(ERROR_INVALID_PARAMETER); return FALSE;
  }
  // Added in long long because x + w may not fit an int. A negative size reaches the other way: x
  // = 10 and w = -4 covers 6 to 9.
  long long x2 = (long long)x + w, y2 = (long long)y + h;
  RECT r = normrect(sx(t, x), sy(t, y), sx(t, clampc(x2)), sy(t, clampc(y2)));
  BrushRec solid;
  const BrushRec *b = brushof(t);
  // A stand-by brush is passed for the operations that ignore it, so a null brush in the DC does
  // not stop DSTINVERT, BLACKNESS or WHITENESS.
  if (rop2 != R2_COPYPEN && rop2 != R2_XORPEN) b = &solid;   // the brush plays no part
  if (!b) return TRUE;
  if (replacesrop2(rop2)) textremove(t, r);
  fillbox(t, r, b, rop2);
  return TRUE;
}

// Answers the colour read back from the surface, which is what was really stored there.
COLORREF SetPixel(HDC dc, int x, int y, COLORREF c) {
  std::lock_guard<wa::LayerMutex> g(mx);
  Target t;
  if (!target(dc, t)) return CLR_INVALID;
  int px = sx(t, x), py = sy(t, y);
  // The pixel is read by plain index below, so a point outside the clip has to leave here.
  if (!t.inclip(px, py)) return CLR_INVALID;
  putpixel(t, px, py, torgb(c), R2_COPYPEN);
  return tocolorref(t.s->px[(size_t)py * t.s->w + px]);
}
BOOL SetPixelV(HDC dc, int x, int y, COLORREF c) { return SetPixel(dc, x, y, c) != CLR_INVALID; }
COLORREF GetPixel(HDC dc, int x, int y) {
  std::lock_guard<wa::LayerMutex> g(mx);
  Target t;
  if (!target(dc, t)) return CLR_INVALID;
  int px = sx(t, x), py = sy(t, y);
  if (!t.inclip(px, py)) return CLR_INVALID;
  return tocolorref(t.s->px[(size_t)py * t.s->w + px]);
}
