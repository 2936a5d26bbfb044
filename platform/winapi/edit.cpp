// The EDIT control: its text, selection, keys, mouse and painting. Line
// starts are kept with the text and mended at each change, so that a long
// text costs only what its visible lines cost to draw.
#include "internal.h"

#include <algorithm>
#include <cstring>
#include <mutex>

namespace wa {

// Read afresh at each use, so a style changed while the control lives, such as ES_READONLY, counts
// from the next message on.
static DWORD styleof(HWND h) { return (DWORD)GetWindowLongPtr(h, GWL_STYLE); }

// ----------------------------------------------------------------- EDIT
static EditState *editl(HWND h) {
  // Call it with mx held: the pointer leads into the window's record and is good only as long as
  // the lock is. Null means that the window is gone or has no edit state yet.
  WndRec *w = wndl(h);
  return w ? w->edit.get() : nullptr;
}

// Line starts of a multi-line text; lines break at "\r\n".
static std::vector<int> linestarts(const std::string &t) {
  // "ab\r\ncd" gives 0 and 4. The 0 is there even for an empty text, so a text has at least one
  // line, and one that ends in "\r\n" has an empty last line.
  std::vector<int> s{0};
  for (size_t i = 0; i + 1 < t.size(); i++)
    if (t[i] == '\r' && t[i + 1] == '\n') s.push_back((int)i + 2);
  return s;
}
static int lineof(const std::vector<int> &starts, int pos) {
  return (int)(std::upper_bound(starts.begin(), starts.end(), pos) - starts.begin()) - 1;
}
static int linelen(const std::string &t, const std::vector<int> &starts, int line) {
  int b = starts[line];
  int e = line + 1 < (int)starts.size() ? starts[line + 1] - 2 : (int)t.size();
  return e - b;
}
// The lines of an edit: a single-line edit has one, whatever its text holds.
static const std::vector<int> &lines(const EditState *e, bool multi) {
  static const std::vector<int> one{0};
  // For a multi-line edit this refers to the control's own vector, so use it under the lock and
  // not past the next change of the text.
  return multi ? e->starts : one;
}
// The text changed wholesale.
static void settext(EditState *e, std::string t) {
  // Text and line starts must change together. The selection, scroll position and undo record are
  // left to the caller, as they may point past the new end.
  e->text = std::move(t);
  e->starts = linestarts(e->text);
}
// Replaces n characters at a and mends the line starts: only starts that
// the change can touch are looked at again, the rest shift.
static void splice(EditState *e, int a, int n, const std::string &ins) {
  // In "ab\r\ncd\r\nef" the starts are 0, 4, 8. Removing 2 characters at 2 drops start 4 and
  // shifts 8 to 6, which fits "abcd\r\nef".
  e->text.replace(a, n, ins);
  std::vector<int> &s = e->starts;
  int delta = (int)ins.size() - n;
  // A start at p exists because of the characters p-2 and p-1, so the change can touch the starts
  // from a+1 to a+n+1. The extra 1 catches a "\r" or "\n" next to the change whose pair is split
  // or joined.
  auto lo = std::upper_bound(s.begin(), s.end(), a);
  auto hi = std::upper_bound(lo, s.end(), a + n + 1);
  // Kept as an index because the vector changes again before the insertion point is needed.
  size_t at = s.erase(lo, hi) - s.begin();
  for (size_t i = at; i < s.size(); i++) s[i] += delta;
  std::vector<int> add;
  // New breaks can begin a line from a+1 to one past the inserted text, where its last character
  // may pair with the one after it. p starts at 2 or more so that p-2 stays within the text.
  int last = std::min<int>(a + (int)ins.size() + 1, (int)e->text.size());
  for (int p = std::max(a + 1, 2); p <= last; p++)
    if (e->text[p - 2] == '\r' && e->text[p - 1] == '\n') add.push_back(p);
  // The added starts are in rising order and lie between their neighbours, so the vector stays
  // sorted, which lineof's binary search needs.
  s.insert(s.begin() + at, add.begin(), add.end());
}

// ------------------------------------------------------------ layout
// What drawing and hit testing need, measured with the control's font.
struct EditLook {
  // Width in pixels for each byte value.
  int cw[256];
  int lh = 15;        // line height
  int width = 0, height = 0;   // the client area
  int left = 1, top = 0;       // the text's margins
  bool wrap = false, password = false;
};
static HFONT editfont(HWND h) {
  std::lock_guard<wa::LayerMutex> g(mx);
  WndRec *w = wndl(h);
  return controlfont(w ? w->font : nullptr);
}
// The client area and the style's part of the look.
static void placelook(HWND h, EditLook &k) {
  // k.lh must be set before the call, because a single-line edit uses it to place its text.
  DWORD st = styleof(h);
  RECT cr;
  GetClientRect(h, &cr);
  k.width = cr.right;
  k.height = cr.bottom;
  bool multi = st & ES_MULTILINE;
  // A single-line text sits one pixel down when there is room to spare: height 20 with line height
  // 15 gives 1, height 16 gives 0.
  k.top = multi ? 0 : std::max(0, std::min(1, (k.height - k.lh) / 2));
  // Lines wrap only in a multi-line edit that has no way to scroll sideways.
  k.wrap = multi && !(st & (ES_AUTOHSCROLL | WS_HSCROLL));
  k.password = !multi && (st & ES_PASSWORD);
}
// dc has the control's font selected.
static void measure(HWND h, HDC dc, EditLook &k) {
  TEXTMETRIC tm{};
  GetTextMetrics(dc, &tm);
  // At least 1, since the row counts and hit testing divide by it.
  k.lh = std::max<int>(1, tm.tmHeight);
  GetCharWidth32(dc, 0, 255, k.cw);
  placelook(h, k);
}
// The look without drawing: the font is measured once, again only when
// the control gets another font (a font handle is never reused).
static bool lookof(HWND h, EditLook &k) {
  // Fills k from the kept widths when the font is the one last measured. Style and client size are
  // not kept but read anew, as they change without the font changing.
  HFONT font = editfont(h);
  {
    std::lock_guard<wa::LayerMutex> g(mx);
    EditState *e = editl(h);
    if (e && e->measured == font && e->charwidths.size() == 256) {
      k.lh = e->lineheight;
      std::copy(e->charwidths.begin(), e->charwidths.end(), k.cw);
      placelook(h, k);
      return true;
    }
  }
  // The lock is not held while a DC is fetched and measured.
  HDC dc = GetDC(h);
  if (!dc) return false;
  HGDIOBJ old = SelectObject(dc, font);
  measure(h, dc, k);
  SelectObject(dc, old);
  ReleaseDC(h, dc);
  std::lock_guard<wa::LayerMutex> g(mx);
  // Looked up again because the window may have gone while the lock was free. The measurements in
  // k are still good for the caller.
  if (EditState *e = editl(h)) {
    e->measured = font;
    e->lineheight = k.lh;
    e->charwidths.assign(k.cw, k.cw + 256);
  }
  return true;
}
// A password is measured as stars, so the caret and mouse clicks match the stars that are painted.
static int charw(const EditLook &k, unsigned char c) { return k.cw[k.password ? '*' : c]; }
static int textw(const EditLook &k, const char *p, int n) {
  int x = 0;
  for (int i = 0; i < n; i++) x += charw(k, (unsigned char)p[i]);
  return x;
}
// Where the rows of one line begin (offsets into it): a wrapped line breaks
// after the last blank that fits, or where nothing more fits.
static void rowsof(const EditLook &k, const char *p, int n, std::vector<int> &rows) {
  // Widths of 1 and a room of 5 split "ab cd ef" into rows at 0 and 3. The second blank at 5 no
  // longer fits, so the break goes after the blank at 2. An empty line still has its one row at 0.
  rows.assign(1, 0);
  if (!k.wrap) return;
  int room = std::max(k.width - 2 * k.left, 1);
  int x = 0, start = 0, blank = -1;
  for (int i = 0; i < n; i++) {
    int w = charw(k, (unsigned char)p[i]);
    // i > start lets a character wider than the room have a row to itself; without it an empty row
    // would come first.
    if (x + w > room && i > start) {
      // With no blank in the row the word itself is broken, at the character that did not fit.
      int at = blank >= start ? blank + 1 : i;
      rows.push_back(at);
      start = at;
      // The characters after the break move to the new row, so their width is counted again from
      // its start.
      x = textw(k, p + start, i - start);
      blank = -1;
    }
    if (p[i] == ' ') blank = i;
    x += w;
  }
}
// Counts whole rows, and at least one even when the control is lower than a line.
static int visiblerows(const EditLook &k) { return std::max(1, (k.height - k.top) / k.lh); }
// How many rows line l of a multi-line text takes; rows gets where they
// begin when it wraps. A text that does not wrap has a row a line.
static int rowcount(const EditLook &k, const EditState *e, int l, std::vector<int> &rows) {
  if (!k.wrap) return 1;
  rowsof(k, e->text.data() + e->starts[l], linelen(e->text, e->starts, l), rows);
  return (int)rows.size();
}

// The caret's place in the client area (x before scrolling), lock held.
static POINT caretplace(const EditState *e, bool multi, const EditLook &k, int *row, std::vector<int> &rows) {
  // The caret is the selend end of the selection. Its line is found first, then its row within the
  // line, and x is the width of the text before it in that row. Margins, scrolling and y are left
  // to showcaret.
  const std::vector<int> &s = lines(e, multi);
  int pos = std::min<int>(e->selend, (int)e->text.size());
  int line = lineof(s, pos);
  const char *p = e->text.data() + s[line];
  int n = multi ? linelen(e->text, s, line) : (int)e->text.size();
  rowsof(k, p, n, rows);
  int r = (int)(std::upper_bound(rows.begin(), rows.end(), pos - s[line]) - rows.begin()) - 1;
  // A wrap point shows the caret at the start of the next row.
  if (row) *row = r;
  return POINT{textw(k, p + rows[r], pos - s[line] - rows[r]), 0};
}

// Scrolls to keep the caret in view and places the caret; updates the scroll bar.
static void showcaret(HWND h) {
  // Works in two parts: under the lock it finds the caret, mends xoffset and firstline and notes
  // the results; after it, the window, scroll bar and system caret are brought up to date from
  // those notes. Call it after a change to the text, caret or size.
  EditLook k;
  if (!lookof(h, k)) return;
  DWORD st = styleof(h);
  bool multi = st & ES_MULTILINE;
  bool moved = false;
  POINT at{0, 0};
  int nlines = 1, first = 0;
  {
    std::lock_guard<wa::LayerMutex> g(mx);
    EditState *e = editl(h);
    if (!e) return;
    int row = 0;
    std::vector<int> rows;
    POINT c = caretplace(e, multi, k, &row, rows);
    int room = std::max(1, k.width - 2 * k.left);
    if (!k.wrap) {
      int x = e->xoffset;
      // Scrolls by a good part of the width, so that typing does not scroll at each character.
      // With room 90 and the caret at 200, the offset becomes 140 and the caret shows at 60;
      // leaving on the left shows it up to 30 from the edge.
      if (c.x - x > room - 1) x = c.x - room * 2 / 3;
      else if (c.x < x) x = std::max(0, c.x - room / 3);
      x = std::max(0, x);
      if (x != e->xoffset) {
        e->xoffset = x;
        moved = true;
      }
    }
    if (multi) {
      const std::vector<int> &s = e->starts;
      int line = lineof(s, std::min<int>(e->selend, (int)e->text.size()));
      int vis = visiblerows(k);
      // A caret above the view makes its line the first one.
      if (line < e->firstline) {
        e->firstline = line;
        moved = true;
      } else {
        // Rows from the first visible line down to the caret's.
        int used = row + 1;
        // Stops once the view is full, so a caret far below costs no more than a screenful of
        // lines.
        for (int l = line - 1; l >= e->firstline && used <= vis; l--) used += rowcount(k, e, l, rows);
        if (used > vis) {
          int f = line;
          used = row + 1;
          while (f > 0) {
            int n = rowcount(k, e, f - 1, rows);
            if (used + n > vis) break;
            used += n;
            f--;
          }
          if (f != e->firstline) {
            e->firstline = f;
            moved = true;
          }
        }
      }
      int y = 0;
      // Counts the rows above the caret's line. A wrapped line takes several, so the difference in
      // line numbers would not do.
      for (int l = e->firstline; l < line && y <= vis; l++) y += rowcount(k, e, l, rows);
      at.y = k.top + (y + row) * k.lh;
      nlines = (int)s.size();
      first = e->firstline;
    } else {
      at.y = k.top;
    }
    at.x = k.left + c.x - e->xoffset;
  }
  if (moved) InvalidateRect(h, nullptr, FALSE);
  if (multi && (st & WS_VSCROLL)) {
    SCROLLINFO si{};
    si.cbSize = sizeof si;
    // The bar stays, greyed while the text fits.
    si.fMask = SIF_RANGE | SIF_PAGE | SIF_POS | SIF_DISABLENOSCROLL;
    // A scroll bar's last position is nMax - nPage + 1. With 100 lines and 10 rows nMax is 108,
    // which gives 99: the last line can be scrolled to the top, as onvscroll allows.
    si.nMax = nlines - 1 + visiblerows(k) - 1;
    si.nPage = visiblerows(k);
    si.nPos = first;
    // The bar is drawn with the frame at the next paint: text that comes a
    // line at a time moves it for every line.
    SCROLLINFO was{};
    was.cbSize = sizeof was;
    was.fMask = SIF_RANGE | SIF_PAGE | SIF_POS;
    GetScrollInfo(h, SB_VERT, &was);
    SetScrollInfo(h, SB_VERT, &si, FALSE);
    // The bar's values are read back after the change and compared, so the frame is drawn again
    // only when the bar itself came out different.
    SCROLLINFO now = was;
    GetScrollInfo(h, SB_VERT, &now);
    if ((now.nMin != was.nMin || now.nMax != was.nMax || now.nPage != was.nPage || now.nPos != was.nPos) &&
        IsWindowVisible(h))
      ncinvalidate(h);
  }
  // Text written below the caret's line leaves the caret where it was.
  POINT was;
  if (GetFocus() == h && !(GetCaretPos(&was) && was.x == at.x && was.y == at.y)) SetCaretPos(at.x, at.y);
}

// The character position nearest a client point.
static int hitchar(HWND h, int x, int y) {
  EditLook k;
  if (!lookof(h, k)) return 0;
  // Walks down from the first visible line, using up rows until it meets the one under y, then
  // walks along that row to x.
  bool multi = styleof(h) & ES_MULTILINE;
  std::lock_guard<wa::LayerMutex> g(mx);
  EditState *e = editl(h);
  if (!e) return 0;
  const std::vector<int> &s = lines(e, multi);
  int line = multi ? e->firstline : 0, off = 0, n = 0;
  // A point above the text counts as the first visible row.
  int want = multi ? std::max(0, (y - k.top) / k.lh) : 0;
  std::vector<int> rows;
  for (;;) {
    n = multi ? linelen(e->text, s, line) : (int)e->text.size();
    rowsof(k, e->text.data() + s[line], n, rows);
    // Below the last line the search ends too, and the last row of the text is taken.
    if (want < (int)rows.size() || line + 1 >= (int)s.size()) {
      int r = std::min<int>(want, (int)rows.size() - 1);
      off = rows[r];
      int end = r + 1 < (int)rows.size() ? rows[r + 1] : n;
      const char *p = e->text.data() + s[line];
      int px = x - k.left + e->xoffset, cx = 0;
      while (off < end) {
        int w = charw(k, (unsigned char)p[off]);
        // The nearer side of a character wins: with a width of 8, a point 3 pixels in goes before
        // it and one 5 pixels in goes after it.
        if (cx + w / 2 >= px) break;
        cx += w;
        off++;
      }
      return s[line] + off;
    }
    // This line's rows are passed; what is left of want is looked for from the next line on.
    want -= (int)rows.size();
    line++;
  }
}

// ------------------------------------------------------------ painting
static void editpaint(HWND h) {
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(h, &ps);
  if (!dc) return;
  DWORD st = styleof(h);
  bool enabled = IsWindowEnabled(h);
  bool multi = st & ES_MULTILINE;
  // Read-only and disabled edits take the static colours.
  HBRUSH br = ctlcolor(h, dc, (st & ES_READONLY) || !enabled ? WM_CTLCOLORSTATIC : WM_CTLCOLOREDIT);
  RECT cr;
  GetClientRect(h, &cr);
  // The whole client area is filled here, which is why WM_ERASEBKGND is answered without doing
  // anything.
  FillRect(dc, &cr, br);
  // measure and TextOut both need the control's font in the DC, so it goes in before either and
  // comes out again before EndPaint.
  HGDIOBJ oldfont = SelectObject(dc, editfont(h));
  EditLook k;
  measure(h, dc, k);
  // Read after ctlcolor, so that colours set in the DC while answering that message are used. A
  // disabled control shows grey text all the same.
  COLORREF fg = enabled ? GetTextColor(dc) : GetSysColor(COLOR_GRAYTEXT), bg = GetBkColor(dc);
  COLORREF hfg = GetSysColor(COLOR_HIGHLIGHTTEXT), hbg = GetSysColor(COLOR_HIGHLIGHT);
  bool showsel = GetFocus() == h || (st & ES_NOHIDESEL);
  std::string stars;
  {
    std::lock_guard<wa::LayerMutex> g(mx);
    EditState *e = editl(h);
    if (e) {
      const std::vector<int> &s = lines(e, multi);
      int a = std::min(e->selstart, e->selend), b = std::max(e->selstart, e->selend);
      // An empty range paints every run as unselected without touching the real selection.
      if (!showsel) a = b = 0;
      // One row more than fits whole, so that a row cut off by the bottom edge is painted too.
      int vis = visiblerows(k) + 1;
      int y = k.top;
      std::vector<int> rows;
      for (int line = multi ? e->firstline : 0; line < (int)s.size() && vis > 0; line++) {
        int n = multi ? linelen(e->text, s, line) : (int)e->text.size();
        const char *p = e->text.data() + s[line];
        if (k.password) {
          // As many stars as characters, so the offsets of the selection and rows still hold.
          stars.assign(n, '*');
          p = stars.data();
        }
        rowsof(k, p, n, rows);
        for (size_t r = 0; r < rows.size() && vis > 0; r++, vis--, y += k.lh) {
          int from = rows[r], to = r + 1 < rows.size() ? rows[r + 1] : n;
          int x = k.left - e->xoffset;
          // Up to three runs: before, inside and after the selection.
          int cuts[4] = {from, std::max(from, std::min(to, a - s[line])), std::max(from, std::min(to, b - s[line])), to};
          // On a row from 0 to 10 with 3 to 6 selected, the cuts are 0, 3, 6, 10. A selection that
          // lies wholly on other rows is squeezed to nothing here, and its empty run is skipped.
          for (int c = 0; c < 3; c++) {
            int len = cuts[c + 1] - cuts[c];
            if (len <= 0) continue;
            int w = textw(k, p + cuts[c], len);
            // Runs outside the control are not drawn, but x still moves on past them.
            if (x + w > 0 && x < k.width) {
              SetTextColor(dc, c == 1 ? hfg : fg);
              SetBkColor(dc, c == 1 ? hbg : bg);
              TextOut(dc, x, y, p + cuts[c], len);
            }
            x += w;
          }
        }
      }
    }
  }
  SelectObject(dc, oldfont);
  EndPaint(h, &ps);
}

// Replaces the selection with text, within the limit. Answers false when
// the text was cut to fit.
static bool editreplace(HWND h, const std::string &text, bool notify, bool undoable) {
  // Typing, deleting and pasting come through here; an empty text deletes the selection. The state
  // is changed under the lock, and the parent is told after it is released, with the text already
  // in its new form.
  bool cut = false;
  {
    std::lock_guard<wa::LayerMutex> g(mx);
    EditState *e = editl(h);
    if (!e) return false;
    int a = std::min(e->selstart, e->selend), b = std::max(e->selstart, e->selend);
    std::string ins = text;
    // The selected characters make way, so they count as free: a limit of 10 with 8 characters, 3
    // of them selected, leaves room for 5.
    int room = e->limit - ((int)e->text.size() - (b - a));
    // The text may already be longer than a limit set later; then nothing goes in, though the
    // selection is still removed.
    if (room < 0) room = 0;
    if ((int)ins.size() > room) {
      // Never half of a line break.
      int keep = room;
      // With room 3, "ab\r\ncd" would end in a lone "\r", so 2 characters are kept.
      if (keep > 0 && ins[keep - 1] == '\r' && (size_t)keep < ins.size() && ins[keep] == '\n') keep--;
      ins.resize(keep);
      cut = true;
    }
    if (undoable) {
      // Recorded before the splice, while the old text is still there: where the change was, how
      // much went in after cutting, and what came out.
      e->undopos = a;
      e->undolen = (int)ins.size();
      e->undotext.assign(e->text, a, b - a);
      e->canundo = true;
    } else {
      // The recorded change no longer fits the text it would mend.
      e->canundo = false;
    }
    splice(e, a, b - a, ins);
    // The caret ends up behind the inserted text with nothing selected.
    e->selstart = e->selend = a + (int)ins.size();
    e->modified = true;
  }
  if (cut) {
    notifyparent(h, EN_MAXTEXT);
    if (styleof(h) & ES_MULTILINE) notifyparent(h, EN_ERRSPACE);
  }
  if (notify) {
    // EN_UPDATE comes before EN_CHANGE, and both before the repaint is asked for.
    notifyparent(h, EN_UPDATE);
    notifyparent(h, EN_CHANGE);
  }
  InvalidateRect(h, nullptr, FALSE);
  showcaret(h);
  return !cut;
}

// Anything but blanks and line ends belongs to a word, punctuation included.
static bool wordchar(char c) { return c != ' ' && c != '\t' && c != '\r' && c != '\n'; }

static void editkey(HWND h, WPARAM vk) {
  bool shift = GetKeyState(VK_SHIFT) < 0, ctrl = GetKeyState(VK_CONTROL) < 0;
  bool multi = styleof(h) & ES_MULTILINE;
  if (vk == VK_DELETE) {
    {
      std::lock_guard<wa::LayerMutex> g(mx);
      EditState *e = editl(h);
      if (!e || (styleof(h) & ES_READONLY)) return;
      // With nothing selected the next character is selected and then removed like a selection. A
      // "\r\n" goes as a whole, or a stray half would be left that is no line break. At the end of
      // the text nothing happens.
      if (e->selstart == e->selend) {
        if (e->selend >= (int)e->text.size()) return;
        int n = (e->text.compare(e->selend, 2, "\r\n") == 0) ? 2 : 1;
        e->selend += n;
      }
    }
    // Called with the lock released, since editreplace notifies the parent.
    editreplace(h, "", true, true);
    return;
  }
  {
    std::lock_guard<wa::LayerMutex> g(mx);
    EditState *e = editl(h);
    if (!e) return;
    // The caret is selend; selstart is the end that stays put while Shift extends the selection.
    int caret = std::min<int>(e->selend, (int)e->text.size());
    int len = (int)e->text.size();
    const std::string &t = e->text;
    const std::vector<int> &starts = lines(e, multi);
    int line = lineof(starts, caret);
    switch (vk) {
    case VK_LEFT:
      // Back over blanks, then over the word to its start: in "foo bar" from 7 to 4, then from 4
      // to 0.
      if (ctrl) {
        while (caret > 0 && !wordchar(t[caret - 1])) caret--;
        while (caret > 0 && wordchar(t[caret - 1])) caret--;
      } else if (caret > 0) {
        caret -= (caret >= 2 && t.compare(caret - 2, 2, "\r\n") == 0) ? 2 : 1;
      }
      break;
    case VK_RIGHT:
      // On over the rest of the word and the blanks after it, to the start of the next word: in
      // "foo bar" from 0 to 4.
      if (ctrl) {
        while (caret < len && wordchar(t[caret])) caret++;
        while (caret < len && !wordchar(t[caret])) caret++;
      } else if (caret < len) {
        // Both characters of a line break are passed at once, so the caret does not stop between
        // them.
        caret += (t.compare(caret, 2, "\r\n") == 0) ? 2 : 1;
      }
      break;
    case VK_HOME: caret = ctrl ? 0 : starts[line]; break;
    case VK_END: caret = ctrl ? len : starts[line] + linelen(t, starts, line); break;
    case VK_UP:
    case VK_DOWN: {
      // Up and down go by lines of the text, not by wrapped rows, and keep the column counted in
      // characters. On a shorter line the caret stops at its end. A single-line edit has no other
      // line to go to.
      int to = line + (vk == VK_UP ? -1 : 1);
      if (to < 0 || to >= (int)starts.size()) break;
      caret = starts[to] + std::min(caret - starts[line], linelen(t, starts, to));
      break;
    }
    // Other keys leave here, before the repaint.
    default: return;
    }
    e->selend = caret;
    // Without Shift both ends move together, which drops the selection.
    if (!shift) e->selstart = caret;
  }
  InvalidateRect(h, nullptr, FALSE);
  showcaret(h);
}

static void editchar(HWND h, int c) {
  DWORD st = styleof(h);
  if (st & ES_READONLY) {
    MessageBeep(MB_OK);
    return;
  }
  if (c == 8) {
    {
      std::lock_guard<wa::LayerMutex> g(mx);
      EditState *e = editl(h);
      if (!e) return;
      // Backspace with nothing selected takes in the character before the caret, or both
      // characters of a line break, and removes it like a selection.
      if (e->selstart == e->selend) {
        if (e->selend == 0) return;
        bool crlf = e->selend >= 2 && e->text.compare(e->selend - 2, 2, "\r\n") == 0;
        e->selstart = e->selend - (crlf ? 2 : 1);
      }
    }
    editreplace(h, "", true, true);
    return;
  }
  // Enter goes in as "\r\n" whichever code arrives, because line starts are found by that pair. A
  // single-line edit swallows it.
  if (c == '\r' || c == '\n') {
    if (st & ES_MULTILINE) editreplace(h, "\r\n", true, true);
    return;
  }
  if (c == '\t') {
    if (st & ES_MULTILINE) editreplace(h, "\t", true, true);
    return;
  }
  if (c == 1) {   // Ctrl+A selects everything
    {
      std::lock_guard<wa::LayerMutex> g(mx);
      if (EditState *e = editl(h)) {
        e->selstart = 0;
        e->selend = (int)e->text.size();
      }
    }
    InvalidateRect(h, nullptr, FALSE);
    showcaret(h);
    return;
  }
  // Control codes 3, 22, 24 and 26 are sent as messages rather than handled on the spot, so they
  // take the same way as a command from a menu.
  if (c == 3) { SendMessage(h, WM_COPY, 0, 0); return; }
  if (c == 22) { SendMessage(h, WM_PASTE, 0, 0); return; }
  if (c == 24) { SendMessage(h, WM_CUT, 0, 0); return; }
  if (c == 26) { SendMessage(h, WM_UNDO, 0, 0); return; }
  // What is left of the control codes does not go into the text.
  if (c < 32) return;
  // ES_NUMBER is checked here, on typed characters.
  if ((st & ES_NUMBER) && !(c >= '0' && c <= '9')) {
    MessageBeep(MB_OK);
    return;
  }
  if (st & ES_UPPERCASE) c = toupper(c);
  if (st & ES_LOWERCASE) c = tolower(c);
  editreplace(h, std::string(1, (char)c), true, true);
}

static std::string selected(HWND h) {
  std::lock_guard<wa::LayerMutex> g(mx);
  EditState *e = editl(h);
  if (!e) return {};
  int a = std::min(e->selstart, e->selend), b = std::max(e->selstart, e->selend);
  // A copy, so the caller can use it after the lock is released.
  return e->text.substr(a, b - a);
}

// ------------------------------------------------------------ messages
// Each message has a handler of its own, found through the table below.
typedef LRESULT (*EditHandler)(HWND h, UINT msg, WPARAM wp, LPARAM lp);

static bool ismulti(HWND h) { return styleof(h) & ES_MULTILINE; }

// Runs f on the control's state with the lock held; none when it has none.
template <class F>
static LRESULT withedit(HWND h, LRESULT none, F f) {
  // The state is looked up anew at each call and its pointer does not outlive f, so a handler that
  // calls this twice copes with a window that went away in between.
  std::lock_guard<wa::LayerMutex> g(mx);
  EditState *e = editl(h);
  return e ? f(e) : none;
}

static LRESULT onnccreate(HWND h, UINT, WPARAM, LPARAM lp) {
  std::lock_guard<wa::LayerMutex> g(mx);
  WndRec *w = wndl(h);
  // The state begins here; before this message editl answers null and the handlers give their
  // fallback answers.
  w->edit = std::make_unique<EditState>();
  const CREATESTRUCT *cs = (const CREATESTRUCT *)lp;
  // A resource identifier in place of a name is a number, not a pointer, and must not be read as a
  // string.
  if (cs && cs->lpszName && !IS_INTRESOURCE(cs->lpszName)) settext(w->edit.get(), cs->lpszName);
  // A single-line edit starts with a limit of 32766 characters; a multi-line one keeps the default
  // of EditState.
  if (!ismulti(h)) w->edit->limit = 0x7FFE;
  return TRUE;
}

static LRESULT onsettext(HWND h, UINT, WPARAM, LPARAM lp) {
  // Text over the limit is cut without a notification. Selection, scrolling and undo go back to
  // the start, because their positions belonged to the old text.
  bool had = withedit(h, FALSE, [lp](EditState *e) {
    std::string t = lp ? (const char *)lp : "";
    if ((int)t.size() > e->limit) t.resize(e->limit);
    settext(e, std::move(t));
    e->selstart = e->selend = 0;
    e->xoffset = 0;
    e->modified = false;
    e->canundo = false;
    e->firstline = 0;
    return TRUE;
  });
  if (!had) return FALSE;
  // A multi-line edit does not report text set this way.
  if (!ismulti(h)) {
    notifyparent(h, EN_UPDATE);
    notifyparent(h, EN_CHANGE);
  }
  InvalidateRect(h, nullptr, TRUE);
  return TRUE;
}

static LRESULT ongettext(HWND h, UINT, WPARAM wp, LPARAM lp) {
  return withedit(h, 0, [wp, lp](EditState *e) -> LRESULT {
    char *buf = (char *)lp;
    if (!buf || !wp) return 0;
    // wp counts the closing zero: with 5 characters and wp 4, 3 are copied and 3 is answered.
    size_t n = std::min(e->text.size(), (size_t)wp - 1);
    memcpy(buf, e->text.data(), n);
    buf[n] = 0;
    return (LRESULT)n;
  });
}

static LRESULT ongettextlength(HWND h, UINT, WPARAM, LPARAM) {
  return withedit(h, 0, [](EditState *e) { return (LRESULT)e->text.size(); });
}

static LRESULT ongetsel(HWND h, UINT, WPARAM wp, LPARAM lp) {
  return withedit(h, 0, [wp, lp](EditState *e) -> LRESULT {
    int a = std::min(e->selstart, e->selend), b = std::max(e->selstart, e->selend);
    // The full positions go out through the pointers; the packed answer below has 16 bits for each
    // and stops at 65535.
    if (wp) *(DWORD *)wp = a;
    if (lp) *(DWORD *)lp = b;
    return MAKELRESULT(std::min(a, 0xFFFF), std::min(b, 0xFFFF));
  });
}

static LRESULT onsetsel(HWND h, UINT, WPARAM wp, LPARAM lp) {
  std::lock_guard<wa::LayerMutex> g(mx);
  EditState *e = editl(h);
  if (!e) return 0;
  int len = (int)e->text.size();
  // a becomes the fixed end and b the caret. They are stored in the order given, so a may be the
  // larger; readers take the minimum and maximum.
  int a = (int)(INT_PTR)wp, b = (int)lp;
  if (a == -1) {
    // Drops the selection and leaves the caret where it is.
    e->selstart = e->selend;
    InvalidateRect(h, nullptr, FALSE);
    return 0;
  }
  // An end of -1 or past the text means its end: 0 and -1 on 12 characters selects 0 to 12.
  if (b == -1 || b > len) b = len;
  if (a < 0 || a > len) a = len;
  if (b < 0) b = len;
  e->selstart = a;
  e->selend = b;
  InvalidateRect(h, nullptr, FALSE);
  showcaret(h);
  return 0;
}

static LRESULT onreplacesel(HWND h, UINT, WPARAM wp, LPARAM lp) {
  // Read-only refuses the user, not the program.
  editreplace(h, lp ? (const char *)lp : "", true, wp != 0);
  return 0;
}

static LRESULT ongetlinecount(HWND h, UINT, WPARAM, LPARAM) {
  bool multi = ismulti(h);
  // An edit has at least one line, and that is also the answer without any state.
  return withedit(h, 1, [multi](EditState *e) { return multi ? (LRESULT)e->starts.size() : 1; });
}

static LRESULT onlineindex(HWND h, UINT, WPARAM wp, LPARAM) {
  bool multi = ismulti(h);
  return withedit(h, -1, [multi, wp](EditState *e) -> LRESULT {
    const std::vector<int> &s = lines(e, multi);
    int line = (int)(INT_PTR)wp;
    // -1 asks for the line with the caret; a line that does not exist is answered with -1.
    if (line == -1) line = lineof(s, e->selend);
    if (line < 0 || line >= (int)s.size()) return -1;
    return s[line];
  });
}

static LRESULT onlinefromchar(HWND h, UINT, WPARAM wp, LPARAM) {
  if (!ismulti(h)) return 0;
  return withedit(h, 0, [wp](EditState *e) -> LRESULT {
    int pos = (int)(INT_PTR)wp;
    if (pos == -1) pos = e->selend;
    // A position past the end counts as the end, on the last line.
    pos = std::min(pos, (int)e->text.size());
    return lineof(e->starts, pos);
  });
}

static LRESULT onlinelength(HWND h, UINT, WPARAM wp, LPARAM) {
  bool multi = ismulti(h);
  return withedit(h, 0, [multi, wp](EditState *e) -> LRESULT {
    if (!multi) return (LRESULT)e->text.size();
    const std::vector<int> &s = e->starts;
    // wp is a character position, not a line number: the answer is the length of the line holding
    // it, without its break.
    int pos = (int)(INT_PTR)wp;
    if (pos == -1) pos = e->selend;
    if (pos < 0 || pos > (int)e->text.size()) return 0;
    return linelen(e->text, s, lineof(s, pos));
  });
}

static LRESULT ongetline(HWND h, UINT, WPARAM wp, LPARAM lp) {
  bool multi = ismulti(h);
  return withedit(h, 0, [multi, wp, lp](EditState *e) -> LRESULT {
    char *buf = (char *)lp;
    if (!buf) return 0;
    WORD room;
    // Read before the text overwrites it, and by memcpy because the buffer need not be aligned for
    // a WORD.
    memcpy(&room, buf, sizeof room);   // the buffer's first word gives its size
    const std::vector<int> &s = lines(e, multi);
    int line = multi ? (int)wp : 0;
    if (line < 0 || line >= (int)s.size()) return 0;
    int n = std::min<int>(linelen(e->text, s, line), room);
    memcpy(buf, e->text.data() + s[line], n);
    // The closing zero is written only if there is room: a line of 5 into a room of 5 fills it,
    // and the caller must go by the answered length.
    if (n < room) buf[n] = 0;
    return n;
  });
}

static LRESULT onlimittext(HWND h, UINT, WPARAM wp, LPARAM) {
  return withedit(h, 0, [wp](EditState *e) {
    // 0 asks for the largest limit. Text already there is not cut; the limit counts when text is
    // next put in.
    e->limit = wp ? (int)std::min<WPARAM>(wp, 0x7FFFFFFE) : 0x7FFFFFFE;
    return 0;
  });
}

static LRESULT ongetlimittext(HWND h, UINT, WPARAM, LPARAM) {
  return withedit(h, 0, [](EditState *e) { return (LRESULT)e->limit; });
}

static LRESULT ongetmodify(HWND h, UINT, WPARAM, LPARAM) {
  return withedit(h, 0, [](EditState *e) { return (LRESULT)e->modified; });
}

static LRESULT onsetmodify(HWND h, UINT, WPARAM wp, LPARAM) {
  return withedit(h, 0, [wp](EditState *e) {
    e->modified = wp != 0;
    return 0;
  });
}

static LRESULT onsetreadonly(HWND h, UINT, WPARAM wp, LPARAM) {
  // The style bit is the whole state; key, paste and paint handling look it up there.
  SetWindowLongPtr(h, GWL_STYLE, wp ? (styleof(h) | ES_READONLY) : (styleof(h) & ~ES_READONLY));
  return TRUE;
}

static LRESULT oncanundo(HWND h, UINT, WPARAM, LPARAM) {
  return withedit(h, 0, [](EditState *e) { return (LRESULT)e->canundo; });
}

static LRESULT onemptyundo(HWND h, UINT, WPARAM, LPARAM) {
  return withedit(h, 0, [](EditState *e) {
    e->canundo = false;
    return 0;
  });
}

static LRESULT onundo(HWND h, UINT, WPARAM, LPARAM) {
  bool undone = withedit(h, FALSE, [](EditState *e) {
    if (!e->canundo) return FALSE;
    // Undo swaps the two sides of the record, so a second undo brings the change back. If "abc"
    // replaced "x", the record goes from length 3 and "x" to length 1 and "abc".
    std::string back(e->text, e->undopos, e->undolen);
    splice(e, e->undopos, e->undolen, e->undotext);
    e->undolen = (int)e->undotext.size();
    e->undotext = std::move(back);
    e->selstart = e->selend = e->undopos + e->undolen;
    e->modified = true;
    return TRUE;
  });
  if (!undone) return FALSE;
  notifyparent(h, EN_CHANGE);
  InvalidateRect(h, nullptr, FALSE);
  showcaret(h);
  return TRUE;
}

static LRESULT ongetfirstvisibleline(HWND h, UINT, WPARAM, LPARAM) {
  return withedit(h, 0, [](EditState *e) { return (LRESULT)e->firstline; });
}

static LRESULT onlinescroll(HWND h, UINT, WPARAM, LPARAM lp) {
  if (!ismulti(h)) return FALSE;
  return withedit(h, FALSE, [h, lp](EditState *e) {
    int n = (int)e->starts.size();
    // Held between the first and the last line, so firstline stays a valid index. The caret is
    // left where it is, even out of view.
    e->firstline = std::max(0, std::min(n - 1, e->firstline + (int)lp));
    InvalidateRect(h, nullptr, FALSE);
    return TRUE;
  });
}

static LRESULT onscrollcaret(HWND h, UINT, WPARAM, LPARAM) {
  showcaret(h);
  return TRUE;
}

static LRESULT answerzero(HWND, UINT, WPARAM, LPARAM) { return 0; }
static LRESULT answertrue(HWND, UINT, WPARAM, LPARAM) { return TRUE; }
// Says that the background is erased, as painting fills it.
static LRESULT answerone(HWND, UINT, WPARAM, LPARAM) { return 1; }

static LRESULT ongethandle(HWND h, UINT, WPARAM, LPARAM) {
  // The buffer holds the current text whenever the handle is asked for.
  return withedit(h, 0, [](EditState *e) {
    // The block is made at the first request and kept in the state, so later requests answer the
    // same handle as long as it is valid.
    if (!localblock(e->buffer)) e->buffer = LocalAlloc(LMEM_MOVEABLE, e->text.size() + 1);
    std::vector<char> *b = localblock(e->buffer);
    // Grows when the text and its closing zero no longer fit and is not shrunk again.
    if (b->size() < e->text.size() + 1) b->resize(e->text.size() + 1);
    std::copy(e->text.begin(), e->text.end(), b->begin());
    (*b)[e->text.size()] = 0;
    return (LRESULT)e->buffer;
  });
}

static LRESULT onsethandle(HWND h, UINT, WPARAM wp, LPARAM) {
  if (!ismulti(h)) return 0;
  return withedit(h, 0, [wp](EditState *e) {
    std::vector<char> *b = localblock((HLOCAL)wp);
    if (!b) return 0;
    e->buffer = (HLOCAL)wp;
    // Takes the text up to the first zero, or the whole block if it holds none.
    settext(e, std::string(b->data(), std::find(b->begin(), b->end(), '\0') - b->begin()));
    e->selstart = e->selend = 0;
    e->firstline = 0;
    e->modified = false;
    e->canundo = false;
    return 0;
  });
}

static LRESULT ongetrect(HWND h, UINT, WPARAM, LPARAM lp) {
  // The whole client area is the formatting rectangle; the small margins of the look are not taken
  // off.
  if (lp) GetClientRect(h, (LPRECT)lp);
  return 0;
}

static LRESULT onchar(HWND h, UINT, WPARAM wp, LPARAM) {
  // Through unsigned char, so that bytes above 127 stay positive and are not taken for control
  // codes.
  editchar(h, (int)(unsigned char)wp);
  return 0;
}

static LRESULT onkeydown(HWND h, UINT, WPARAM wp, LPARAM) {
  editkey(h, wp);
  return 0;
}

static LRESULT onclear(HWND h, UINT, WPARAM, LPARAM) {
  editreplace(h, "", true, true);
  return 0;
}

static LRESULT oncopy(HWND h, UINT, WPARAM, LPARAM) {
  // A password edit does not hand its text to the clipboard.
  if (!(styleof(h) & ES_PASSWORD)) setcliptext(h, selected(h));
  return 0;
}

static LRESULT oncut(HWND h, UINT, WPARAM, LPARAM) {
  if (styleof(h) & (ES_READONLY | ES_PASSWORD)) return 0;
  // The text is removed only once the clipboard has taken it, so a failed cut loses nothing.
  if (setcliptext(h, selected(h))) editreplace(h, "", true, true);
  return 0;
}

static LRESULT onpaste(HWND h, UINT, WPARAM, LPARAM) {
  std::string t;
  if ((styleof(h) & ES_READONLY) || !cliptext(t)) return 0;
  // A single-line edit takes the first line of what is pasted: "ab\r\ncd" becomes "ab".
  if (!ismulti(h)) t.resize(t.find_first_of("\r\n") == std::string::npos ? t.size() : t.find_first_of("\r\n"));
  editreplace(h, t, true, true);
  return 0;
}

static LRESULT onbuttondown(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
  // Focus comes first, before the position is taken and the selection changed, so the handlers it
  // sets off see the old selection.
  if (GetFocus() != h) SetFocus(h);
  int at = hitchar(h, GET_X_LPARAM(lp), GET_Y_LPARAM(lp));
  bool had = withedit(h, FALSE, [msg, wp, at](EditState *e) {
    if (msg == WM_LBUTTONDBLCLK) {
      // A double click selects the word under the mouse.
      int a = at, b = at, n = (int)e->text.size();
      while (a > 0 && wordchar(e->text[a - 1])) a--;
      while (b < n && wordchar(e->text[b])) b++;
      // selecting is not set here, so moving the mouse after a double click does not alter the
      // chosen word.
      e->selstart = a;
      e->selend = b;
    } else {
      e->selend = at;
      // With Shift held the old fixed end stays and the selection stretches to the click.
      if (!(wp & MK_SHIFT)) e->selstart = at;
      e->selecting = true;
    }
    return TRUE;
  });
  if (!had) return 0;
  // Captured, so that a drag leaving the control still reports its moves and its release.
  if (msg == WM_LBUTTONDOWN) SetCapture(h);
  InvalidateRect(h, nullptr, FALSE);
  showcaret(h);
  return 0;
}

// The mouse holding the selection moves its end; the release ends it there.
static LRESULT onmousedrag(HWND h, UINT msg, WPARAM, LPARAM lp) {
  // Mouse moves without a drag in progress end here. On release the drag and the capture are ended
  // first, yet true is answered so that the release point still sets the selection's end.
  bool holding = withedit(h, FALSE, [h, msg](EditState *e) {
    if (!e->selecting) return FALSE;
    if (msg == WM_LBUTTONUP) {
      e->selecting = false;
      if (capturewnd == h) capturewnd = nullptr;
    }
    return TRUE;
  });
  if (!holding) return 0;
  int at = hitchar(h, GET_X_LPARAM(lp), GET_Y_LPARAM(lp));
  withedit(h, 0, [at](EditState *e) {
    e->selend = at;
    return 0;
  });
  InvalidateRect(h, nullptr, FALSE);
  showcaret(h);
  return 0;
}

static LRESULT onsetfocus(HWND h, UINT, WPARAM, LPARAM) {
  EditLook k;
  // The caret is made as high as a line, then placed by showcaret, then shown, so it does not
  // appear at a stale place.
  if (lookof(h, k)) CreateCaret(h, nullptr, 1, k.lh);
  showcaret(h);
  ShowCaret(h);
  InvalidateRect(h, nullptr, FALSE);
  notifyparent(h, EN_SETFOCUS);
  return 0;
}

static LRESULT onkillfocus(HWND h, UINT, WPARAM, LPARAM) {
  DestroyCaret();
  // Repainted because the selection is hidden without the focus, unless ES_NOHIDESEL is set.
  InvalidateRect(h, nullptr, FALSE);
  notifyparent(h, EN_KILLFOCUS);
  return 0;
}

static LRESULT onpaint(HWND h, UINT, WPARAM, LPARAM) {
  editpaint(h);
  return 0;
}

static LRESULT onsize(HWND h, UINT, WPARAM, LPARAM) {
  // Another size changes the wrapping and the number of visible rows, so the caret may need
  // scrolling back into view.
  showcaret(h);
  return 0;
}

static LRESULT onenable(HWND h, UINT, WPARAM, LPARAM) {
  InvalidateRect(h, nullptr, FALSE);
  return 0;
}

static LRESULT onvscroll(HWND h, UINT, WPARAM wp, LPARAM) {
  EditLook k;
  if (!ismulti(h) || !lookof(h, k)) return 0;
  int vis = visiblerows(k);
  // Scrolling moves firstline alone. Positions are lines of the text, so a page is as many lines
  // as there are visible rows, even if some of them wrap.
  bool moved = withedit(h, FALSE, [h, wp, vis](EditState *e) {
    int f = e->firstline, n = (int)e->starts.size();
    switch (LOWORD(wp)) {
    case SB_LINEUP: f--; break;
    case SB_LINEDOWN: f++; break;
    case SB_PAGEUP: f -= vis; break;
    case SB_PAGEDOWN: f += vis; break;
    case SB_TOP: f = 0; break;
    case SB_BOTTOM: f = n - 1; break;
    case SB_THUMBTRACK:
    case SB_THUMBPOSITION: f = (short)HIWORD(wp); break;
    default: return FALSE;
    }
    // Page steps and thumb positions may go past either end and are brought back here before the
    // bar is set.
    e->firstline = std::max(0, std::min(n - 1, f));
    if (styleof(h) & WS_VSCROLL) SetScrollPos(h, SB_VERT, e->firstline, TRUE);
    return TRUE;
  });
  if (moved) InvalidateRect(h, nullptr, FALSE);
  return 0;
}

static LRESULT ongetdlgcode(HWND h, UINT, WPARAM, LPARAM) {
  LRESULT r = DLGC_WANTCHARS | DLGC_HASSETSEL | DLGC_WANTARROWS;
  // A multi-line edit asks for all keys, so that a dialog leaves it Enter and Tab.
  if (ismulti(h)) r |= DLGC_WANTALLKEYS;
  return r;
}

// Searched from the top, the first match being used. A handler may stand for several messages and
// tells them apart by msg, as the mouse handlers do.
static const struct {
  UINT msg;
  EditHandler handler;
} edithandlers[] = {
    {WM_NCCREATE, onnccreate},
    {WM_SETTEXT, onsettext},
    {WM_GETTEXT, ongettext},
    {WM_GETTEXTLENGTH, ongettextlength},
    {EM_GETSEL, ongetsel},
    {EM_SETSEL, onsetsel},
    {EM_REPLACESEL, onreplacesel},
    {EM_GETLINECOUNT, ongetlinecount},
    {EM_LINEINDEX, onlineindex},
    {EM_LINEFROMCHAR, onlinefromchar},
    {EM_LINELENGTH, onlinelength},
    {EM_GETLINE, ongetline},
    {EM_LIMITTEXT, onlimittext},
    {EM_GETLIMITTEXT, ongetlimittext},
    {EM_GETMODIFY, ongetmodify},
    {EM_SETMODIFY, onsetmodify},
    {EM_SETREADONLY, onsetreadonly},
    {EM_CANUNDO, oncanundo},
    {EM_EMPTYUNDOBUFFER, onemptyundo},
    {WM_UNDO, onundo},
    {EM_UNDO, onundo},
    {EM_GETFIRSTVISIBLELINE, ongetfirstvisibleline},
    {EM_LINESCROLL, onlinescroll},
    {EM_SCROLLCARET, onscrollcaret},
    {EM_SCROLL, answerzero},
    {EM_GETHANDLE, ongethandle},
    {EM_SETHANDLE, onsethandle},
    {EM_SETTABSTOPS, answertrue},
    {EM_GETRECT, ongetrect},
    {WM_CHAR, onchar},
    {WM_KEYDOWN, onkeydown},
    {WM_CLEAR, onclear},
    {WM_COPY, oncopy},
    {WM_CUT, oncut},
    {WM_PASTE, onpaste},
    {WM_LBUTTONDOWN, onbuttondown},
    {WM_LBUTTONDBLCLK, onbuttondown},
    {WM_MOUSEMOVE, onmousedrag},
    {WM_LBUTTONUP, onmousedrag},
    {WM_SETFOCUS, onsetfocus},
    {WM_KILLFOCUS, onkillfocus},
    {WM_PAINT, onpaint},
    {WM_ERASEBKGND, answerone},
    {WM_SIZE, onsize},
    {WM_ENABLE, onenable},
    {WM_VSCROLL, onvscroll},
    {WM_GETDLGCODE, ongetdlgcode},
};

LRESULT CALLBACK editproc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
  for (const auto &r : edithandlers)
    if (r.msg == msg) return r.handler(h, msg, wp, lp);
  // Only messages without an entry get here; those in the table are answered by their handler
  // alone.
  return DefWindowProc(h, msg, wp, lp);
}

}  // namespace wa
