// The text layer: every surface records the characters that text calls drew
// there, so that tests and snapshots read windows as text. Read back as runs
// (what one call drew, still next to each other) and rows (runs by top y).
#include "gdi.h"

#include <algorithm>
#include <cstdio>

namespace wa {

// Keeps the text cells of a surface in step with what is drawn there, and turns them back into
// lines of text. A cell counts as inside a rectangle when its centre is, a rule that textremove,
// textrecord and textscroll share through centrein. For reading, textruns sorts the client area's
// cells and joins neighbours into runs, textrows pads runs into rows, and textlines prints both,
// escaped. textruns takes the lock mx itself; the functions that change cells take no lock of
// their own.
static uint32_t runs;
uint32_t newrun() { return ++runs; }

// Left and top count as inside, right and bottom do not, so of two rectangles that share an edge
// only one claims a cell. A cell at x 10, 8 wide, has its centre at 14: it belongs to 14..20, not
// to 10..14.
static bool centrein(const TextCell &c, const RECT &r) {
  int cx = c.x + c.w / 2, cy = c.y + c.h / 2;
  return cx >= r.left && cx < r.right && cy >= r.top && cy < r.bottom;
}

void textremove(Target &t, RECT r) {
  if (t.s->text.empty()) return;
  t.s->text.eraseif(r.top, r.bottom,
                    [&](const TextCell &c) { return centrein(c, r) && t.inclip(c.x + c.w / 2, c.y + c.h / 2); });
}

void textrecord(Target &t, const TextCell *cells, int n, bool atorigin, bool replaced) {
  // Kept between calls to reuse its memory, hence the clear on entry.
  thread_local std::vector<TextCell> keep;
  keep.clear();
  for (int i = 0; i < n; i++) {
    const TextCell &c = cells[i];
    if (atorigin || t.inclip(c.x + c.w / 2, c.y + c.h / 2)) keep.push_back(c);
  }
  // With every cell clipped away nothing is erased either, and keep[0] below would not exist.
  if (keep.empty()) return;
  RECT box{keep[0].x, keep[0].y, keep[0].x, keep[0].y};
  bool ordered = true;   // left to right without overlap: found by a binary search
  for (size_t i = 0; i < keep.size(); i++) {
    const TextCell &c = keep[i];
    box.left = std::min(box.left, (LONG)c.x);
    box.top = std::min(box.top, (LONG)c.y);
    box.right = std::max(box.right, (LONG)c.x + std::max(c.w, 1));
    box.bottom = std::max(box.bottom, (LONG)c.y + std::max(c.h, 1));
    // Widths below 1 count as 1. Cells 8 wide at 0, 8 and 16 stay ordered; a second one at 7
    // overlaps the first and forces the slow search.
    if (i && c.x < keep[i - 1].x + std::max(keep[i - 1].w, 1)) ordered = false;
  }
  auto cellof = [](const TextCell &c) { return RECT{c.x, c.y, c.x + std::max(c.w, 1), c.y + std::max(c.h, 1)}; };
  auto covered = [&](const TextCell &o) {
    if (!centrein(o, box)) return false;
    int cx = o.x + o.w / 2;
    if (ordered) {
      // Finds the first new cell that starts right of the centre; the one before it is the only
      // candidate. With starts 0, 8, 16 and centre 10 that is the cell at 8.
      auto it = std::upper_bound(keep.begin(), keep.end(), cx, [](int x, const TextCell &c) { return x < c.x; });
      return it != keep.begin() && centrein(o, cellof(*(it - 1)));
    }
    for (const TextCell &c : keep)
      if (centrein(o, cellof(c))) return true;
    return false;
  };
  // Old cells go before the new ones are added, or the new ones would count as covered by
  // themselves.
  if (!replaced) t.s->text.eraseif(box.top, box.bottom, covered);
  for (const TextCell &c : keep) t.s->text.add(c);
}

void textscroll(Surface &s, RECT area, int dx, int dy, const std::vector<RECT> &clip) {
  auto inside = [&](const TextCell &c) {
    if (!centrein(c, area)) return false;
    for (const RECT &r : clip)
      if (centrein(c, r)) return true;
    return false;
  };
  std::vector<TextCell> moved;
  s.text.each([&](const TextCell &c) {
    if (inside(c)) moved.push_back(c);
  });
  // The moved cells are copies, taken before this erase. Adding them shifted before it would erase
  // them too.
  s.text.eraseif(area.top, area.bottom, inside);
  for (TextCell c : moved) {
    c.x += dx;
    c.y += dy;
    // A cell whose centre leaves the area or the clip by the move is dropped.
    if (inside(c)) s.text.add(c);
  }
}

std::vector<TextRun> textruns(HWND h) {
  std::vector<TextRun> out;
  // Held to the end, because cells points into the surface's own text.
  std::lock_guard<wa::LayerMutex> g(mx);
  POINT co;
  RECT crc;
  Surface *s = windowsurface(h, &co, &crc);
  if (!s) return out;
  // The client area's text only: captions and menu bars are the screen's.
  std::vector<const TextCell *> cells;
  s->text.each([&](const TextCell &c) {
    auto in = [&](int x, int y) { return x >= crc.left && x < crc.right && y >= crc.top && y < crc.bottom; };
    if (in(c.x + c.w / 2, c.y + c.h / 2) || in(c.x, c.y)) cells.push_back(&c);
  });
  std::stable_sort(cells.begin(), cells.end(), [](const TextCell *a, const TextCell *b) {
    return a->y != b->y ? a->y < b->y : a->x < b->x;
  });
  const TextCell *prev = nullptr;
  for (const TextCell *c : cells) {
    // A cell 8 wide at x 10 is continued by one at 18 of the same run and row; one at 19 starts a
    // new run. The average width is raised to at least 1, since textrows divides by it.
    if (!prev || c->run != prev->run || c->y != prev->y || c->x != prev->x + prev->w)
      out.push_back(TextRun{c->x - co.x, c->y - co.y, c->fg, c->bg, c->transparent, "", 0, std::max(1, c->avgw)});
    out.back().text += (char)c->ch;
    out.back().width += c->w;
    prev = c;
  }
  return out;
}

// Runs of one row are laid out from x = 0 with blanks of each run's average
// character width before it.
std::vector<TextRow> textrows(const std::vector<TextRun> &runs) {
  std::vector<TextRow> rows;
  std::vector<const TextRun *> sorted;
  for (const TextRun &r : runs) sorted.push_back(&r);
  std::stable_sort(sorted.begin(), sorted.end(), [](const TextRun *a, const TextRun *b) {
    return a->y != b->y ? a->y < b->y : a->x < b->x;
  });
  int pen = 0;
  for (const TextRun *r : sorted) {
    if (rows.empty() || rows.back().y != r->y) {
      rows.push_back(TextRow{r->y, ""});
      pen = 0;
    }
    // Rounds the gap to whole blanks: from pen 40 to x 60 at width 8 gives (20 + 4) / 8 = 3. Runs
    // that overlap get none.
    int blanks = std::max(0, (r->x - pen + r->avgw / 2) / r->avgw);
    rows.back().text.append(blanks, ' ');
    rows.back().text += r->text;
    pen = r->x + r->width;
  }
  return rows;
}

void pututf8(std::string &out, unsigned u) {
  // One to three bytes, for values up to 0xFFFF: 0x20AC becomes E2 82 AC.
  if (u < 0x80) {
    out += (char)u;
  } else if (u < 0x800) {
    out += (char)(0xC0 | (u >> 6));
    out += (char)(0x80 | (u & 0x3F));
  } else {
    out += (char)(0xE0 | (u >> 12));
    out += (char)(0x80 | ((u >> 6) & 0x3F));
    out += (char)(0x80 | (u & 0x3F));
  }
}

std::string textescape(const std::string &in) {
  std::string out;
  out.reserve(in.size());
  for (unsigned char c : in) {
    switch (c) {
    case '\r': out += "\\r"; continue;
    case '\n': out += "\\n"; continue;
    case '\t': out += "\\t"; continue;
    // Doubled, so that a backslash in the text can't be taken for the start of an escape.
    case '\\': out += "\\\\"; continue;
    }
    unsigned u = cp1252uni(c);
    if (c < 0x20 || c == 0x7F || u == 0) {
      char b[8];
      snprintf(b, sizeof b, "\\x%02x", c);
      out += b;
    } else {
      pututf8(out, u);
    }
  }
  return out;
}

static std::string hexcolour(COLORREF c) {
  char b[8];
  // A COLORREF has red in its low byte, so this order prints rrggbb: RGB(160, 96, 32) gives
  // a06020.
  snprintf(b, sizeof b, "%02x%02x%02x", (unsigned)(c & 0xFF), (unsigned)((c >> 8) & 0xFF), (unsigned)((c >> 16) & 0xFF));
  return b;
}

std::string textlines(HWND h) {
  std::vector<TextRun> runs = textruns(h);
  std::string out;
  for (const TextRow &r : textrows(runs)) out += "row " + std::to_string(r.y) + " " + textescape(r.text) + "\n";
  for (const TextRun &r : runs)
    out += "run " + std::to_string(r.x) + " " + std::to_string(r.y) + " " + hexcolour(r.fg) + " " +
           (r.transparent ? std::string("-") : hexcolour(r.bg)) + " " + textescape(r.text) + "\n";
  return out;
}

}  // namespace wa
