// Text output: TextOut, ExtTextOut, TabbedTextOut and DrawText draw glyphs
// and record what they drew in the surface's text layer; the measuring calls.
#include "gdi.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace wa {
FontRec *dcfont(HDC dc);
}
using namespace wa;

namespace {

// Coordinates are held within 16,777,216 either side of zero, so that adding a text height or one
// more glyph offset in int arithmetic stays well short of overflow.
inline int clampc(long long v) { return (int)std::clamp<long long>(v, -(1LL << 24), 1LL << 24); }

// Mixes each colour channel by weights that sum to 255; the added 127 rounds to the nearest value.
// Coverage 128 of 255 over 0 gives (0 + 32640 + 127) / 255 = 128. Full coverage stores fg as it
// is.
inline void blend(DWORD &d, DWORD fg, unsigned a) {
  if (a >= 255) {
    d = fg;
    return;
  }
  unsigned na = 255 - a;
  unsigned r = (((d >> 16) & 0xFF) * na + ((fg >> 16) & 0xFF) * a + 127) / 255;
  unsigned g = (((d >> 8) & 0xFF) * na + ((fg >> 8) & 0xFF) * a + 127) / 255;
  unsigned b = ((d & 0xFF) * na + (fg & 0xFF) * a + 127) / 255;
  d = (r << 16) | (g << 8) | b;
}

// The colours of fg blended over bg at every coverage, for text on its own
// opaque background: the common case costs a lookup per pixel.
struct BlendTable {
  // Needed because fg and bg start at 0: without it, black text on black would match a table that
  // was never filled.
  bool valid = false;
  DWORD fg = 0, bg = 0;
  DWORD v[256];
};
thread_local BlendTable blendtab;
// Runs the 256 blends only when the colour pair differs from the last one on this thread. The
// pointer leads into blendtab, so a later call with another pair changes the values behind it.
const DWORD *blendtable(DWORD fg, DWORD bg) {
  if (!blendtab.valid || blendtab.fg != fg || blendtab.bg != bg) {
    blendtab.valid = true;
    blendtab.fg = fg;
    blendtab.bg = bg;
    for (unsigned a = 0; a < 256; a++) {
      DWORD d = bg;
      blend(d, fg, a);
      blendtab.v[a] = d;
    }
  }
  return blendtab.v;
}

void drawglyph(Target &t, const Glyph &g, int ox, int baseline, DWORD fg, const DWORD *table = nullptr,
               DWORD bg = 0) {
  if (g.w == 0 || g.h == 0) return;
  int x0 = ox + g.left, y0 = baseline - g.top;
  int ya = std::max(y0, (int)t.box.top), yb = std::min(y0 + g.h, (int)t.box.bottom);
  int xa = std::max(x0, (int)t.box.left), xb = std::min(x0 + g.w, (int)t.box.right);
  bool simple = t.clip->size() == 1;
  Surface &s = *t.s;
  for (int y = ya; y < yb; y++) {
    // The glyph row, indexed from the glyph's left edge: a pointer moved
    // back by x0 could point before the array.
    const uint8_t *cov = g.cov.data() + (size_t)(y - y0) * g.w;
    DWORD *row = &s.px[(size_t)y * s.w];
    for (int x = xa; x < xb; x++) {
      unsigned a = cov[x - x0];
      if (!a || (!simple && !t.inclip(x, y))) continue;
      if (s.mono) {
        // A mono surface has no shades, so a pixel is set from half coverage upwards and left
        // alone below that.
        if (a >= 128) row[x] = monoof(fg);
      } else if (table && row[x] == bg) {
        // The table holds fg over bg only, so it serves pixels that still hold bg. Where an
        // earlier glyph has already left ink, as when neighbours overlap, the blend below starts
        // from the pixel's real colour.
        row[x] = table[a];
      } else {
        blend(row[x], fg, a);
      }
    }
  }
}

thread_local std::vector<TextCell> cellbuf;
void recordcells(Target &t, const FontRec &f, int x, int top, const unsigned char *s, int n, const int *adv,
                 uint32_t run, bool atorigin, bool replaced) {
  const DCState &st = t.dc->st;
  // The buffer is kept per thread and resized for each stretch, so repeated calls can reuse its
  // storage.
  cellbuf.resize(n);
  for (int i = 0; i < n; i++) {
    cellbuf[i] = TextCell{x, top, adv[i], (int)f.tm.tmHeight, st.textcolor, st.bkcolor, st.bkmode == TRANSPARENT,
                          (int)f.tm.tmAveCharWidth, run, s[i]};
    // Cells follow one another by the same clamped advances the drawing pen uses, so recorded
    // positions agree with the drawn ones.
    x = clampc((long long)x + adv[i]);
  }
  textrecord(t, cellbuf.data(), n, atorigin, replaced);
}

// One stretch of text drawn at device (surface) position x (left) and top;
// advances given. Records its characters under run.
void drawstretch(Target &t, FontRec &f, int x, int top, const unsigned char *s, int n, const int *adv,
                 uint32_t run, int underline = -1) {
  const DCState &st = t.dc->st;
  DWORD fg = torgb(st.textcolor);
  int h = f.tm.tmHeight, base = top + f.tm.tmAscent;
  long long w = 0;
  for (int i = 0; i < n; i++) w += adv[i];
  RECT box{x, top, clampc(x + w), top + h};
  // The background of the whole stretch goes down before the first glyph. Filling it character by
  // character would wipe out ink that a glyph hangs over into its neighbour's space.
  if (st.bkmode == OPAQUE) {
    textremove(t, box);
    fillsolid(t, RECT{std::max(box.left, t.box.left), std::max(box.top, t.box.top),
                      std::min(box.right, t.box.right), std::min(box.bottom, t.box.bottom)},
              torgb(st.bkcolor));
  }
  DWORD bg = torgb(st.bkcolor);
  // Worth having only after the fill above, which leaves the pixels at bg. On a mono surface
  // drawglyph goes by the coverage threshold and would not look at it.
  const DWORD *table = st.bkmode == OPAQUE && !t.s->mono ? blendtable(fg, bg) : nullptr;
  int pen = x;
  for (int i = 0; i < n; i++) {
    if (pen >= t.box.right) break;
    if (pen + adv[i] + f.s >= t.box.left)
      if (const Glyph *g = glyphof(f, s[i])) drawglyph(t, *g, pen, base, fg, table, bg);
    // The pen moves even when the glyph was skipped as lying left of the box, so the first visible
    // one still lands in its right place.
    pen = clampc((long long)pen + adv[i]);
  }
  auto bar = [&](int y, int thick, int l, int r) {
    fillsolid(t, RECT{std::max(l, (int)t.box.left), std::max(y, (int)t.box.top), std::min(r, (int)t.box.right),
                      std::min(y + thick, (int)t.box.bottom)},
              fg);
  };
  // Centres the bar on ulpos, which counts downwards from the baseline: with ulpos 2 and thickness
  // 3 it covers rows base+1 to base+3. The strikeout below does the same with stpos, counted
  // upwards.
  int uly = base + f.ulpos - f.ulthick / 2;
  if (f.lf.lfUnderline) bar(uly, f.ulthick, box.left, box.right);
  if (f.lf.lfStrikeOut) bar(base - f.stpos - f.stthick / 2, f.stthick, box.left, box.right);
  // underline is an index into s, not a pixel position; -1 means none. The bar starts after the
  // advances of the characters before it and is as wide as that character's own advance.
  if (underline >= 0 && underline < n) {
    int ux = x;
    for (int i = 0; i < underline; i++) ux += adv[i];
    bar(uly, f.ulthick, ux, ux + adv[underline]);
  }
  // Recording comes after textremove has run on the same box, so the removal cannot touch the
  // cells of this stretch.
  recordcells(t, f, x, top, s, n, adv, run, false, st.bkmode == OPAQUE);
}

// Text turned by the font's escapement: glyphs along the turned baseline,
// recorded as one run at its origin.
void drawturned(Target &t, FontRec &f, int x, int top, const unsigned char *s, int n, const int *adv, uint32_t run) {
  const DCState &st = t.dc->st;
  double a = f.lf.lfEscapement * M_PI / 1800.0, ca = std::cos(a), sa = std::sin(a);
  DWORD fg = torgb(st.textcolor);
  double pen = 0;
  for (int i = 0; i < n; i++) {
    // Escapement is in tenths of a degree, and y grows downwards. At 900 the cosine is 0 and the
    // sine 1, so the baseline lies tmAscent to the right of x and the pen climbs from top. The pen
    // is kept unrounded and each glyph rounded separately, so rounding errors don't add up along
    // the text.
    double bx = x + pen * ca + f.tm.tmAscent * sa, by = top - pen * sa + f.tm.tmAscent * ca;
    Glyph g;
    if (turnedglyph(f, s[i], f.lf.lfEscapement, g)) drawglyph(t, g, (int)std::lround(bx), (int)std::lround(by), fg);
    pen += adv[i];
  }
  // The run counts as recorded only if its origin lies inside the clip. No background is filled on
  // this path, hence replaced is false.
  if (t.inclip(x, top)) recordcells(t, f, x, top, s, n, adv, run, true, false);
}

struct Placed {
  int x, top;    // device pixels of the text's top-left
  long long w;
};
// Where text of width w drawn at logical (x, y) goes, by the DC's alignment.
Placed place(const Target &t, const FontRec &f, int x, int y, long long w) {
  UINT al = t.dc->st.align;
  long long left = x;
  // TA_CENTER contains the TA_RIGHT bit, so it must be compared as a whole and tested first;
  // otherwise centred text would be set as right-aligned. With x 100 and w 41, centring gives left
  // = 80. TA_BASELINE and TA_BOTTOM below overlap in the same way.
  if ((al & TA_CENTER) == TA_CENTER) left = x - w / 2;
  else if (al & TA_RIGHT) left = x - w;
  long long top = y;
  if ((al & TA_BASELINE) == TA_BASELINE) top = y - f.tm.tmAscent;
  else if (al & TA_BOTTOM) top = y - f.tm.tmHeight;
  // Alignment is worked out in logical units first, and only the resulting corner goes through lx
  // and ly.
  return Placed{clampc((long long)lx(t.dc, clampc(left)) + t.ox), clampc((long long)ly(t.dc, clampc(top)) + t.oy), w};
}

// Shared by textout and DrawText on one thread. drawstretch and drawturned read it through a bare
// pointer, so it must not be resized until they return.
thread_local std::vector<int> advbuf;

BOOL textout(HDC dc, int x, int y, UINT opts, const RECT *rc, LPCSTR text, int n, const INT *dx) {
  // A null text is accepted when n is 0, so ExtTextOut can be called just to fill or clip a
  // rectangle.
  if (n < 0 || (!text && n > 0)) return FALSE;
  // TabbedTextOut and DrawText already hold mx when they reach this point, so the mutex has to let
  // the same thread lock it again.
  std::lock_guard<wa::LayerMutex> g(mx);
  Target t;
  FontRec *f = dcfont(dc);
  if (!f) return FALSE;
  bool prn = isprinter(dc);
  if (prn) {
    // Only the DC and offsets are set for a printer; the surface, box and clip are not, which is
    // why the drawing steps below are guarded by !prn.
    t.dc = dcrec(dc);   // placed on the page, not drawn
    t.ox = t.oy = 0;
  } else if (!target(dc, t)) {
    return FALSE;
  }
  DCState &st = t.dc->st;
  const unsigned char *s = (const unsigned char *)text;
  advbuf.resize(n);
  long long w = 0;
  // Caller-given spacing replaces the font's own advances. The sum w then decides both the
  // alignment and how far the current position moves.
  for (int i = 0; i < n; i++) w += advbuf[i] = dx ? dx[i] : f->adv[s[i]];
  // With TA_UPDATECP the x and y passed in are ignored and the text starts at the DC's current
  // position.
  if (st.align & TA_UPDATECP) {
    x = st.pos.x;
    y = st.pos.y;
  }
  Placed p = place(t, *f, x, y, w);
  if (prn) printtext(dc, *f, p.x, p.top, s, n, w);
  // tt.clip may point at this vector, so it has to outlive the drawing calls below. tt is a copy
  // that takes the narrowed clip, while t keeps the DC's own for the ETO_OPAQUE fill.
  std::vector<RECT> local;
  Target tt = t;
  if (!prn && rc && (opts & (ETO_OPAQUE | ETO_CLIPPED))) {
    RECT r{clampc((long long)lx(t.dc, rc->left) + t.ox), clampc((long long)ly(t.dc, rc->top) + t.oy),
           clampc((long long)lx(t.dc, rc->right) + t.ox), clampc((long long)ly(t.dc, rc->bottom) + t.oy)};
    if (opts & ETO_OPAQUE) {
      textremove(t, r);
      fillsolid(t, RECT{std::max(r.left, t.box.left), std::max(r.top, t.box.top), std::min(r.right, t.box.right),
                        std::min(r.bottom, t.box.bottom)},
                torgb(st.bkcolor));
    }
    if (opts & ETO_CLIPPED) {
      for (const RECT &c : *t.clip) {
        RECT i;
        if (IntersectRect(&i, &c, &r)) local.push_back(i);
      }
      tt.clip = &local;
      tt.box = local.empty() ? RECT{0, 0, 0, 0} : r;
      if (!local.empty()) IntersectRect(&tt.box, &tt.box, &t.box);
    }
  }
  if (n > 0 && !prn) {
    // 3600 tenths of a degree is a full turn, so 0 and 3600 take the straight path while 900 or
    // -900 is turned.
    if (f->lf.lfEscapement % 3600) drawturned(tt, *f, p.x, p.top, s, n, advbuf.data(), newrun());
    else drawstretch(tt, *f, p.x, p.top, s, n, advbuf.data(), newrun());
  }
  // Left-aligned text moves the position right by its width, right-aligned text moves it left, and
  // centred text leaves it where it was.
  if (st.align & TA_UPDATECP) {
    if ((st.align & TA_CENTER) == TA_CENTER) {
    } else if (st.align & TA_RIGHT) {
      st.pos.x = clampc((long long)st.pos.x - w);
    } else {
      st.pos.x = clampc((long long)st.pos.x + w);
    }
  }
  return TRUE;
}

// Tab stops: none, every 8 average widths; one, that distance; several, those positions.
long long nexttab(long long pen, int origin, int ntabs, const INT *tabs, int avg) {
  // Stops are measured from origin, and one must lie strictly beyond the pen, so a pen already on
  // a stop goes to the next. With stops 50 and 120 and origin 10, pen 60 goes to 130. Past the
  // last stop, the last gap (70) repeats in multiples counted from origin: pen 140 goes to 150.
  long long rel = pen - origin;
  if (ntabs > 1 && tabs) {
    for (int i = 0; i < ntabs; i++)
      if (tabs[i] > rel) return origin + tabs[i];
    int step = std::max(1, tabs[ntabs - 1] - (ntabs > 1 ? tabs[ntabs - 2] : 0));
    return origin + (rel / step + 1) * step;
  }
  int step = (ntabs == 1 && tabs && tabs[0] > 0) ? tabs[0] : 8 * std::max(1, avg);
  return origin + (rel / step + 1) * step;
}

}  // namespace

BOOL TextOut(HDC dc, int x, int y, LPCSTR text, int n) { return textout(dc, x, y, 0, nullptr, text, n, nullptr); }
BOOL ExtTextOut(HDC dc, int x, int y, UINT opts, const RECT *rc, LPCSTR text, UINT n, const INT *dx) {
  // n is unsigned here; without the cap a huge count would turn negative as an int.
  return textout(dc, x, y, opts, rc, text, (int)std::min<UINT>(n, 0x7FFFFFFF), dx);
}

BOOL GetTextExtentPoint32(HDC dc, LPCSTR text, int n, SIZE *size) {
  std::lock_guard<wa::LayerMutex> g(mx);
  FontRec *f = dcfont(dc);
  if (!f || !size || n < 0 || (!text && n)) return FALSE;
  // Adds up the same font advances textout uses when no dx is given, so the measured width agrees
  // with the drawn one.
  long long w = 0;
  for (int i = 0; i < n; i++) w += f->adv[(unsigned char)text[i]];
  *size = SIZE{clampc(w), f->tm.tmHeight};
  return TRUE;
}
BOOL GetTextExtentPoint(HDC dc, LPCSTR text, int n, SIZE *size) { return GetTextExtentPoint32(dc, text, n, size); }

// Lays out text with tabs from logical x; draws each stretch between tabs
// as its own run when draw is set. Answers the width.
static long long tabbed(HDC dc, int x, int y, const char *text, int n, int ntabs, const INT *tabs, int origin,
                        bool draw) {
  FontRec *f = dcfont(dc);
  // The negative answer marks a missing font, which both callers turn into 0; a real width of 0
  // stays distinct from it.
  if (!f) return -1;
  long long pen = x;
  int i = 0;
  // i may equal n, so text that ends in a tab gets one last, empty round: "ab" plus a tab sets i
  // to 3 after the tab, finds nothing more and leaves with the tab's width counted.
  while (i <= n) {
    int j = i;
    while (j < n && text[j] != '\t') j++;
    if (j > i || j == n) {
      long long w = 0;
      for (int k = i; k < j; k++) w += f->adv[(unsigned char)text[k]];
      if (draw && j > i) {
        if (DCRec *d = dcrec(dc)) {
          UINT al = d->st.align;
          // Stretches must start exactly at pen, so centre, right (a bit within TA_CENTER) and
          // current-position alignment are switched off for the call. Vertical alignment stays in
          // force, and the caller's flags are put back straight after.
          d->st.align = al & ~(TA_CENTER | TA_UPDATECP);
          textout(dc, clampc(pen), y, 0, nullptr, text + i, j - i, nullptr);
          d->st.align = al;
        }
      }
      pen += w;
    }
    if (j >= n) break;
    long long next = nexttab(pen, origin, ntabs, tabs, f->tm.tmAveCharWidth);
    if (draw) {
      Target t;
      if (target(dc, t) && t.dc->st.bkmode == OPAQUE) {
        // The gap a tab leaves is filled with the background, as the text is.
        int top = clampc((long long)ly(t.dc, y) + t.oy);
        RECT r{clampc((long long)lx(t.dc, clampc(pen)) + t.ox), top, clampc((long long)lx(t.dc, clampc(next)) + t.ox),
               top + f->tm.tmHeight};
        textremove(t, r);
        fillsolid(t, RECT{std::max(r.left, t.box.left), std::max(r.top, t.box.top), std::min(r.right, t.box.right),
                          std::min(r.bottom, t.box.bottom)},
                  torgb(t.dc->st.bkcolor));
      }
    }
    pen = next;
    i = j + 1;
  }
  return pen - x;
}
LONG TabbedTextOut(HDC dc, int x, int y, LPCSTR text, int n, int ntabs, const INT *tabs, int origin) {
  if (n < 0 || (!text && n)) return 0;
  std::lock_guard<wa::LayerMutex> g(mx);
  long long w = tabbed(dc, x, y, text, n, ntabs, tabs, origin, true);
  FontRec *f = dcfont(dc);
  if (w < 0 || !f) return 0;
  // The width goes in the low word and is capped at 65535, so that it cannot wrap round to a small
  // number; the height goes in the high word.
  return MAKELONG(std::min<long long>(w, 0xFFFF), f->tm.tmHeight);
}
DWORD GetTabbedTextExtent(HDC dc, LPCSTR text, int n, int ntabs, const INT *tabs) {
  if (n < 0 || (!text && n)) return 0;
  std::lock_guard<wa::LayerMutex> g(mx);
  // Measures from x 0 with origin 0. TabbedTextOut can answer differently for the same text: with
  // stops every 64, a lone tab is 64 wide here but 54 when drawn at x 10 with origin 0.
  long long w = tabbed(dc, 0, 0, text, n, ntabs, tabs, 0, false);
  FontRec *f = dcfont(dc);
  if (w < 0 || !f) return 0;
  return (DWORD)MAKELONG(std::min<long long>(w, 0xFFFF), f->tm.tmHeight);
}

// ------------------------------------------------------------- DrawText
namespace {
struct DtLine {
  std::string text;
  int underline = -1;   // the character a '&' marks
};
int linewidth(const FontRec &f, const std::string &s, UINT fmt, int tabw) {
  long long w = 0;
  for (unsigned char c : s) {
    // A tab moves to the next multiple of tabw from the line's start, so 64 with tabw 64 becomes
    // 128. tabw must be above zero, which DrawText ensures. Without DT_EXPANDTABS the tab counts
    // as an ordinary character.
    if (c == '\t' && (fmt & DT_EXPANDTABS)) w = (w / tabw + 1) * tabw;
    else w += f.adv[c];
  }
  return clampc(w);
}
}  // namespace

int DrawText(HDC dc, LPCSTR text, int n, LPRECT rc, UINT fmt) {
  if (!rc || !text) return 0;
  std::lock_guard<wa::LayerMutex> g(mx);
  FontRec *f = dcfont(dc);
  if (!f) return 0;
  std::string src = n < 0 ? std::string(text) : std::string(text, (size_t)n);
  int tabchars = (fmt & DT_TABSTOP) ? std::max(1, (int)((fmt >> 8) & 0xFF)) : 8;
  // The tab size sits in bits 8 to 15, where other flags live too. They are cleared once read, or
  // a tab size of 4 would pass for DT_CALCRECT and nothing would be drawn.
  if (fmt & DT_TABSTOP) fmt &= 0xFFFF00FF | DT_TABSTOP;
  int tabw = tabchars * std::max(1, (int)f->tm.tmAveCharWidth);
  // Prefix characters first: "&&" is one '&', '&' underlines the next one.
  std::vector<DtLine> lines(1);
  bool prefix = !(fmt & DT_NOPREFIX) && !(fmt & DT_TABSTOP && false);
  for (size_t i = 0; i < src.size(); i++) {
    char c = src[i];
    if (!(fmt & DT_SINGLELINE) && (c == '\r' || c == '\n')) {
      // A carriage return and line feed together make one break; either alone makes one as well.
      if (c == '\r' && i + 1 < src.size() && src[i + 1] == '\n') i++;
      lines.emplace_back();
      continue;
    }
    if (prefix && c == '&' && i + 1 < src.size()) {
      // The index is where the next character will land: "E&xit" becomes "Exit" with underline 1.
      // If a line has several marks, the last one wins.
      if (src[i + 1] != '&') lines.back().underline = (int)lines.back().text.size();
      c = src[++i];
    }
    lines.back().text += c;
  }
  if (fmt & DT_SINGLELINE)
    for (char &c : lines[0].text)
      if (c == '\r' || c == '\n') c = ' ';
  int width = rc->right - rc->left;
  if ((fmt & DT_WORDBREAK) && !(fmt & DT_SINGLELINE)) {
    std::vector<DtLine> out;
    for (DtLine &l : lines) {
      std::string rest = l.text;
      int ul = l.underline;
      // The test comes last so that an empty line still yields one empty piece and keeps its
      // height.
      do {
        size_t cut = rest.size();
        if (linewidth(*f, rest, fmt, tabw) > width) {
          // The last blank that lets the line fit; a word too long alone is cut.
          size_t best = std::string::npos;
          // Starting at 1 keeps the cut above zero, so the loop makes progress. With 10-pixel
          // characters and width 50, "ab cd ef" breaks at index 5, giving "ab cd" and then "ef".
          for (size_t k = 1; k < rest.size(); k++)
            if (rest[k] == ' ' && linewidth(*f, rest.substr(0, k), fmt, tabw) <= width) best = k;
          if (best != std::string::npos) cut = best;
          else {
            size_t k = rest.find(' ');
            // No blank fits, so the piece runs up to the first blank even though it is wider than
            // the rectangle; the word itself is not split.
            cut = k == std::string::npos ? rest.size() : std::max<size_t>(k, 1);
          }
        }
        DtLine piece{rest.substr(0, cut), (ul >= 0 && ul < (int)cut) ? ul : -1};
        out.push_back(piece);
        size_t skip = cut;
        while (skip < rest.size() && rest[skip] == ' ') skip++;
        rest = rest.substr(skip);
        // Blanks at the break are dropped, so the underline index shifts by everything consumed: 6
        // becomes 0 after skipping 6. If it fell within the consumed part it becomes -1.
        ul = ul >= (int)skip ? ul - (int)skip : -1;
      } while (!rest.empty());
    }
    lines.swap(out);
  }
  int lh = f->tm.tmHeight;
  int total = lh * (int)lines.size();
  // Measures only: the rectangle gets the widest line and the total height, and the DC is left as
  // it was.
  if (fmt & DT_CALCRECT) {
    int maxw = 0;
    for (const DtLine &l : lines) maxw = std::max(maxw, linewidth(*f, l.text, fmt, tabw));
    rc->right = rc->left + maxw;
    rc->bottom = rc->top + total;
    return total;
  }
  int y = rc->top;
  if (fmt & DT_SINGLELINE) {
    // A 30-high rectangle and a 16-high line leave 14 over, so the text starts 7 down.
    if (fmt & DT_VCENTER) y = rc->top + (rc->bottom - rc->top - lh) / 2;
    else if (fmt & DT_BOTTOM) y = rc->bottom - lh;
  }
  // RestoreDC at the end undoes both the alignment and the clip set here. Alignment is reset
  // because x and y are worked out below for each line's top-left corner.
  int saved = SaveDC(dc);
  SetTextAlign(dc, TA_LEFT | TA_TOP);
  if (!(fmt & DT_NOCLIP)) IntersectClipRect(dc, rc->left, rc->top, rc->right, rc->bottom);
  Target t;
  bool prn = isprinter(dc);
  // The target is fetched after IntersectClipRect, so that it can take in the narrowed clip.
  if (prn || target(dc, t)) {
    for (const DtLine &l : lines) {
      int w = linewidth(*f, l.text, fmt, tabw);
      int x = rc->left;
      // A line wider than the rectangle starts left of it: width 100 and w 120 give an offset of
      // -10, spilling equally on both sides.
      if (fmt & DT_CENTER) x = rc->left + (width - w) / 2;
      else if (fmt & DT_RIGHT) x = rc->right - w;
      if ((fmt & DT_EXPANDTABS) && l.text.find('\t') != std::string::npos) {
        INT step = tabw;
        // Passing x as origin with a single step makes the stops fall where linewidth counted
        // them, so alignment and drawing agree.
        tabbed(dc, x, y, l.text.data(), (int)l.text.size(), 1, &step, x, true);
      } else if (prn && !l.text.empty()) {
        textout(dc, x, y, 0, nullptr, l.text.data(), (int)l.text.size(), nullptr);
      } else if (!l.text.empty()) {
        target(dc, t);
        // Advances are filled in here and drawstretch is called directly, because textout has no
        // way to pass on the underlined character.
        advbuf.resize(l.text.size());
        for (size_t i = 0; i < l.text.size(); i++) advbuf[i] = f->adv[(unsigned char)l.text[i]];
        Placed p = place(t, *f, x, y, w);
        drawstretch(t, *f, p.x, p.top, (const unsigned char *)l.text.data(), (int)l.text.size(), advbuf.data(),
                    newrun(), l.underline);
      }
      y += lh;
    }
  }
  RestoreDC(dc, saved);
  return total;
}
