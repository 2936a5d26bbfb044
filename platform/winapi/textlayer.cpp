// The text layer: every surface records the characters that text calls drew
// there, so that tests and snapshots read windows as text. Read back as runs
// (what one call drew, still next to each other) and rows (runs by top y).
#include "gdi.h"

#include <algorithm>
#include <cstdio>

namespace wa {

static uint32_t runs;
uint32_t newrun() { return ++runs; }

static bool centrein(const TextCell &c, const RECT &r) {
  int cx = c.x + c.w / 2, cy = c.y + c.h / 2;
  return cx >= r.left && cx < r.right && cy >= r.top && cy < r.bottom;
}

void textremove(Target &t, RECT r) {
  auto &v = t.s->text;
  if (v.empty()) return;
  v.erase(std::remove_if(v.begin(), v.end(),
                         [&](const TextCell &c) {
                           return centrein(c, r) && t.inclip(c.x + c.w / 2, c.y + c.h / 2);
                         }),
          v.end());
}

void textrecord(Target &t, const TextCell &c, bool atorigin) {
  if (!atorigin && !t.inclip(c.x + c.w / 2, c.y + c.h / 2)) return;
  RECT cell{c.x, c.y, c.x + std::max(c.w, 1), c.y + std::max(c.h, 1)};
  auto &v = t.s->text;
  // A run's cells arrive left to right: the one just recorded is the usual neighbour.
  v.erase(std::remove_if(v.begin(), v.end(), [&](const TextCell &o) { return centrein(o, cell); }), v.end());
  v.push_back(c);
}

void textscroll(Surface &s, RECT area, int dx, int dy, const std::vector<RECT> &clip) {
  auto inside = [&](const TextCell &c) {
    if (!centrein(c, area)) return false;
    for (const RECT &r : clip)
      if (centrein(c, r)) return true;
    return false;
  };
  std::vector<TextCell> moved;
  auto &v = s.text;
  for (const TextCell &c : v)
    if (inside(c)) moved.push_back(c);
  v.erase(std::remove_if(v.begin(), v.end(), inside), v.end());
  for (TextCell c : moved) {
    c.x += dx;
    c.y += dy;
    if (inside(c)) v.push_back(c);
  }
}

std::vector<TextRun> textruns(HWND h) {
  std::vector<TextRun> out;
  std::lock_guard<std::recursive_mutex> g(mx);
  POINT co;
  Surface *s = windowsurface(h, &co);
  if (!s) return out;
  std::vector<const TextCell *> cells;
  cells.reserve(s->text.size());
  for (const TextCell &c : s->text) cells.push_back(&c);
  std::stable_sort(cells.begin(), cells.end(), [](const TextCell *a, const TextCell *b) {
    return a->y != b->y ? a->y < b->y : a->x < b->x;
  });
  const TextCell *prev = nullptr;
  for (const TextCell *c : cells) {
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
    int blanks = std::max(0, (r->x - pen + r->avgw / 2) / r->avgw);
    rows.back().text.append(blanks, ' ');
    rows.back().text += r->text;
    pen = r->x + r->width;
  }
  return rows;
}

std::string textescape(const std::string &in) {
  std::string out;
  out.reserve(in.size());
  for (unsigned char c : in) {
    switch (c) {
    case '\r': out += "\\r"; continue;
    case '\n': out += "\\n"; continue;
    case '\t': out += "\\t"; continue;
    case '\\': out += "\\\\"; continue;
    }
    unsigned u = cp1252uni(c);
    if (c < 0x20 || c == 0x7F || u == 0) {
      char b[8];
      snprintf(b, sizeof b, "\\x%02x", c);
      out += b;
    } else if (u < 0x80) {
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
  return out;
}

static std::string hexcolour(COLORREF c) {
  char b[8];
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
