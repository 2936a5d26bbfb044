// The toolbar: a row of picture buttons along the top of its parent, which
// send WM_COMMAND to the owner when clicked, and the 15 standard pictures.
#include "internal.h"

#include <algorithm>
#include <cstring>
#include <unordered_map>

namespace wa {

namespace {

// Keeps one record for each toolbar window and answers the window's messages through the routes
// table. Changes to buttons or sizes pass through place, which gives each button its rectangle;
// hit testing, painting and the tooltip's tools read those rectangles, so place has to run before
// them. A click goes through press, drag and release, which ends in WM_COMMAND to the owner. The
// records are shared under the lock mx: release, paint and synctools copy what they need while
// holding it and do their sending or drawing afterwards.
struct TbButton {
  int image;
  int id;
  BYTE state, style;
  DWORD_PTR data;   // the program's, handed back untouched
  INT_PTR str;
  RECT rc;          // in client pixels; empty while hidden
};
// The state of one toolbar. The list in own is created by addbitmap and destroyed with the window;
// the one in set is only borrowed and is not destroyed here. When both exist, set is the one
// drawn.
struct ToolbarRec {
  std::vector<TbButton> buttons;
  // The distance between buttons in the program's array, so it has to be right before readbuttons
  // runs.
  UINT structsize = sizeof(TBBUTTON);
  SIZE button{24, 22}, bitmap{16, 15};
  HIMAGELIST own = nullptr;   // what TB_ADDBITMAP fills
  HIMAGELIST set = nullptr;   // a program's list from TB_SETIMAGELIST
  HWND owner = nullptr, tip = nullptr;
  HFONT font = nullptr;
  int pressed = -1;           // the button the mouse holds down
  // Written by place, and 1 even for a bar without buttons, so that barheight still leaves room
  // for a row.
  int rows = 1;
};
std::unordered_map<HWND, ToolbarRec> toolbars;
const int TOPGAP = 2, BOTTOMGAP = 4, SEPWIDTH = 8;
const COLORREF MASKCOLOUR = RGB(255, 0, 255);

// Call with mx held, and look the record up again after each unlock: the window may have lost it,
// which is why callers test for null.
ToolbarRec *tbrec(HWND h) { return controlrec(toolbars, h); }

// With duplicate ids the first button wins, and separators take part in the search like the rest.
int indexof(const ToolbarRec &r, int id) {
  for (int i = 0; i < (int)r.buttons.size(); i++)
    if (r.buttons[i].id == id) return i;
  return -1;
}

// Places the buttons left to right (in rows when wrapable); lock held.
void place(HWND h, ToolbarRec &r) {
  RECT c;
  GetClientRect(h, &c);
  bool wrap = (GetWindowLongPtr(h, GWL_STYLE) & TBSTYLE_WRAPABLE) != 0;
  int x = 0, y = TOPGAP;
  bool breakrow = false;   // the button before asked for a new row (TBSTATE_WRAP)
  r.rows = 1;
  for (TbButton &b : r.buttons) {
    if (b.state & TBSTATE_HIDDEN) {
      // The empty rectangle keeps a hidden button out of hit tests and painting. Skipping the rest
      // leaves breakrow as it was, so a row break asked for by the last visible button still
      // reaches the next visible one, while the hidden button's own is ignored.
      b.rc = RECT{0, 0, 0, 0};
      continue;
    }
    int w = (b.style & TBSTYLE_SEP) ? SEPWIDTH : r.button.cx;
    // With 24 pixel buttons in a bar 60 wide, the third would end at 72 and starts row two. The
    // test for x > 0 keeps a button wider than the whole bar from leaving an empty row above it.
    if (breakrow || (wrap && x > 0 && x + w > c.right)) {
      x = 0;
      y += r.button.cy;
      r.rows++;
    }
    b.rc = RECT{x, y, x + w, y + r.button.cy};
    x += w;
    breakrow = (b.state & TBSTATE_WRAP) != 0;
  }
}

// Reads the row count, so place has to come first. One row of the default 22 pixel buttons gives
// 22 + 2 + 4 = 28, two rows give 50.
int barheight(const ToolbarRec &r) { return r.rows * r.button.cy + TOPGAP + BOTTOMGAP; }

void layout(HWND h) {
  int height;
  {
    std::lock_guard<wa::LayerMutex> g(mx);
    ToolbarRec *r = tbrec(h);
    if (!r) return;
    place(h, *r);
    height = barheight(*r);
  }
  // Called with the lock released; only the height is carried out of the locked block.
  placebar(h, height, true);
}

// The tooltip's tools follow the visible buttons.
void synctools(HWND h) {
  HWND tip;
  std::vector<std::pair<UINT_PTR, RECT>> tools;
  {
    std::lock_guard<wa::LayerMutex> g(mx);
    ToolbarRec *r = tbrec(h);
    if (!r || !r->tip) return;
    tip = r->tip;
    // The cast through UINT keeps a negative id from being sign-extended to 64 bits: -1 becomes
    // 0xFFFFFFFF. The rectangles are those place set last, so callers lay the bar out first.
    for (const TbButton &b : r->buttons)
      if (!(b.style & TBSTYLE_SEP) && !(b.state & TBSTATE_HIDDEN)) tools.push_back({(UINT_PTR)(UINT)b.id, b.rc});
  }
  tipsettools(tip, h, tools);
}

// After buttons came, went or were hidden: everything moves.
void rebuild(HWND h) {
  int rows = 0;
  {
    std::lock_guard<wa::LayerMutex> g(mx);
    ToolbarRec *r = tbrec(h);
    if (!r) return;
    rows = r->rows;
    place(h, *r);
    // -1 marks that the number of rows changed and the bar needs another height. Otherwise place
    // has already done all the moving, and layout is not needed.
    if (r->rows != rows) rows = -1;
  }
  if (rows < 0) layout(h);
  synctools(h);
  InvalidateRect(h, nullptr, TRUE);
}

void invalidatebutton(HWND h, int i) {
  RECT rc;
  {
    std::lock_guard<wa::LayerMutex> g(mx);
    ToolbarRec *r = tbrec(h);
    // The index was found under an earlier lock, and buttons may have gone since, so its range is
    // tested again.
    if (!r || i < 0 || i >= (int)r->buttons.size()) return;
    rc = r->buttons[i].rc;
  }
  InvalidateRect(h, &rc, TRUE);
}

// ------------------------------------------------------------ the standard pictures
// Drawn on a 16 x 16 grid scaled to the cell, over the mask colour.
struct Pic {
  HDC dc;
  int ox, cx, cy;
  // Maps a grid position to a pixel of the strip. In a cell 24 wide that starts at 48, grid 8
  // lands on 48 + 8 * 24 / 16 = 60.
  int X(int v) const { return ox + v * cx / 16; }
  int Y(int v) const { return v * cy / 16; }
  // Only the fill is chosen here; the outline comes from the pen already selected into dc. The old
  // brush goes back before the new one is deleted, because GDI objects must not be deleted while
  // selected.
  void box(int l, int t, int r, int b, COLORREF fill) const {
    HBRUSH br = CreateSolidBrush(fill);
    HGDIOBJ ob = SelectObject(dc, br);
    Rectangle(dc, X(l), Y(t), X(r), Y(b));
    SelectObject(dc, ob);
    DeleteObject(br);
  }
  void oval(int l, int t, int r, int b, COLORREF fill) const {
    HBRUSH br = CreateSolidBrush(fill);
    HGDIOBJ ob = SelectObject(dc, br);
    Ellipse(dc, X(l), Y(t), X(r), Y(b));
    SelectObject(dc, ob);
    DeleteObject(br);
  }
  void poly(std::initializer_list<POINT> pts, COLORREF fill) const {
    std::vector<POINT> p;
    for (POINT q : pts) p.push_back(POINT{X(q.x), Y(q.y)});
    HBRUSH br = CreateSolidBrush(fill);
    HGDIOBJ ob = SelectObject(dc, br);
    Polygon(dc, p.data(), (int)p.size());
    SelectObject(dc, ob);
    DeleteObject(br);
  }
  // The width is in pixels and does not grow with the cell, unlike the points. LineTo leaves out
  // its end point, so the last pixel of a path stays unpainted.
  void line(std::initializer_list<POINT> pts, COLORREF colour, int width = 1) const {
    HPEN pen = CreatePen(PS_SOLID, width, colour);
    HGDIOBJ op = SelectObject(dc, pen);
    bool first = true;
    for (POINT q : pts) {
      if (first) MoveToEx(dc, X(q.x), Y(q.y), nullptr);
      else LineTo(dc, X(q.x), Y(q.y));
      first = false;
    }
    SelectObject(dc, op);
    DeleteObject(pen);
  }
};

const COLORREF BLACK = RGB(0, 0, 0), WHITE = RGB(255, 255, 255), GREY = RGB(160, 160, 160),
               BLUE = RGB(0, 64, 192), YELLOW = RGB(240, 200, 64), RED = RGB(208, 0, 0), BROWN = RGB(160, 96, 32);

// Shapes are painted in order and later ones cover earlier ones, so the order is part of each
// picture: the handles of STD_CUT hide the ends of its blades, and the front sheet of STD_COPY
// hides a corner of the back one. A number without a case leaves its cell in the mask colour, and
// so transparent.
void drawstandard(const Pic &p, int which) {
  switch (which) {
  case STD_CUT:
    p.line({{5, 10}, {11, 1}}, BLACK);
    p.line({{11, 10}, {5, 1}}, BLACK);
    p.oval(2, 9, 7, 15, WHITE);
    p.oval(9, 9, 14, 15, WHITE);
    break;
  case STD_COPY:
    p.box(1, 1, 10, 11, WHITE);
    p.box(6, 5, 15, 15, WHITE);
    break;
  case STD_PASTE:
    p.box(2, 2, 12, 15, BROWN);
    p.box(5, 1, 9, 4, GREY);
    p.box(7, 6, 15, 15, WHITE);
    break;
  case STD_UNDO:
    p.line({{13, 12}, {13, 6}, {5, 6}}, BLUE, 2);
    p.poly({{1, 6}, {5, 2}, {5, 10}}, BLUE);
    break;
  case STD_REDOW:
    p.line({{3, 12}, {3, 6}, {11, 6}}, BLUE, 2);
    p.poly({{15, 6}, {11, 2}, {11, 10}}, BLUE);
    break;
  case STD_DELETE:
    p.line({{3, 3}, {13, 13}}, RED, 2);
    p.line({{13, 3}, {3, 13}}, RED, 2);
    break;
  case STD_FILENEW:
    p.poly({{3, 1}, {10, 1}, {13, 4}, {13, 15}, {3, 15}}, WHITE);
    p.line({{10, 1}, {10, 4}, {13, 4}}, BLACK);
    break;
  case STD_FILEOPEN:
    p.poly({{1, 3}, {6, 3}, {7, 5}, {13, 5}, {13, 14}, {1, 14}}, YELLOW);
    p.poly({{1, 14}, {4, 8}, {15, 8}, {13, 14}}, BROWN);
    break;
  case STD_FILESAVE:
    p.box(1, 1, 15, 15, BLUE);
    p.box(4, 1, 12, 7, WHITE);
    p.box(5, 10, 11, 15, GREY);
    break;
  case STD_PRINTPRE:
    p.box(2, 1, 11, 15, WHITE);
    p.line({{12, 11}, {15, 15}}, BLACK, 2);
    p.oval(6, 5, 13, 12, GREY);
    break;
  case STD_PROPERTIES:
    p.box(2, 1, 14, 15, WHITE);
    p.line({{4, 4}, {12, 4}}, BLUE);
    p.line({{4, 7}, {12, 7}}, BLUE);
    p.line({{4, 10}, {10, 10}}, BLUE);
    break;
  case STD_HELP:
    p.oval(1, 1, 15, 15, BLUE);
    p.line({{5, 5}, {6, 3}, {10, 3}, {11, 5}, {8, 8}, {8, 10}}, WHITE, 2);
    p.box(7, 12, 9, 14, WHITE);
    break;
  case STD_FIND:
    p.box(5, 4, 11, 9, GREY);
    p.oval(1, 7, 8, 14, BLACK);
    p.oval(8, 7, 15, 14, BLACK);
    break;
  case STD_REPLACE:
    p.box(1, 1, 7, 7, WHITE);
    p.box(9, 9, 15, 15, WHITE);
    p.line({{5, 11}, {11, 5}}, BLUE, 2);
    p.poly({{8, 4}, {12, 4}, {12, 8}}, BLUE);
    break;
  case STD_PRINT:
    p.box(4, 1, 12, 8, WHITE);
    p.box(1, 7, 15, 13, GREY);
    p.box(4, 11, 12, 15, WHITE);
    break;
  }
}

// The 15 standard pictures at the list's size, added as one masked strip.
int addstandard(HIMAGELIST il) {
  int cx, cy;
  if (!ImageList_GetIconSize(il, &cx, &cy)) return -1;
  // The pictures go in by their STD_ numbers, from 0 to STD_PRINT, so a button's image is the
  // returned index plus the STD_ number.
  const int n = STD_PRINT + 1;
  // Whatever the pictures leave unpainted stays in this colour and becomes transparent. Red and
  // blue are equal in it, so the pixel value matches MASKCOLOUR although the two store their bytes
  // in opposite order.
  std::vector<DWORD> px((size_t)cx * n * cy, 0xFF00FF);
  HBITMAP bmp = CreateBitmap(cx * n, cy, 1, 32, px.data());
  if (!bmp) return -1;
  HDC dc = CreateCompatibleDC(nullptr);
  HGDIOBJ ob = SelectObject(dc, bmp);
  HPEN outline = CreatePen(PS_SOLID, 1, BLACK);
  HGDIOBJ op = SelectObject(dc, outline);
  // Picture i starts at i * cx: at 16 pixels STD_PRINT, number 14, starts at 224.
  for (int i = 0; i < n; i++) drawstandard(Pic{dc, i * cx, cx, cy}, i);
  SelectObject(dc, op);
  DeleteObject(outline);
  // The bitmap has to leave this DC before ImageList_AddMasked, since a bitmap can be selected
  // into only one DC at a time.
  SelectObject(dc, ob);
  DeleteDC(dc);
  int first = ImageList_AddMasked(il, bmp, MASKCOLOUR);
  DeleteObject(bmp);
  return first;
}

// TB_ADDBITMAP: the standard pictures, a module's bitmap or a bitmap handle.
int addbitmap(HWND h, const TBADDBITMAP *ab) {
  if (!ab) return -1;
  HIMAGELIST il;
  {
    std::lock_guard<wa::LayerMutex> g(mx);
    ToolbarRec *r = tbrec(h);
    if (!r) return -1;
    // Created on first use and at the picture size of that moment, which is why the size has to be
    // set before the first bitmap is added.
    if (!r->own) r->own = ImageList_Create(r->bitmap.cx, r->bitmap.cy, ILC_COLOR32 | ILC_MASK, 16, 16);
    il = r->own;
  }
  // Both ids lead to the same drawings, scaled to the list's picture size; the id does not choose
  // the size. Other ids are refused with -1.
  if (ab->hInst == HINST_COMMCTRL)
    return ab->nID == IDB_STD_SMALL_COLOR || ab->nID == IDB_STD_LARGE_COLOR ? addstandard(il) : -1;
  // Without a module nID is itself a bitmap handle, and the bitmap stays the caller's. The one
  // loaded below belongs to this function, which deletes it once the list has its copy.
  if (!ab->hInst) return ImageList_Add(il, (HBITMAP)ab->nID, nullptr);
  HBITMAP b = LoadBitmap(ab->hInst, MAKEINTRESOURCE(ab->nID));
  if (!b) return -1;
  int first = ImageList_Add(il, b, nullptr);
  DeleteObject(b);
  return first;
}

// Reads n buttons of the program's structure size.
std::vector<TbButton> readbuttons(const ToolbarRec &r, const BYTE *p, int n) {
  std::vector<TbButton> out;
  // At least up to and including fsStyle, so that image, id, state and style are read even if the
  // program gave a size of 0.
  size_t stride = std::max<size_t>(r.structsize, offsetof(TBBUTTON, fsStyle) + 1);
  for (int i = 0; i < n; i++, p += stride) {
    TBBUTTON b{};
    // A shorter structure leaves the missing fields at zero. Of a longer one only the known part
    // is copied, while p still moves on by the full stride.
    memcpy(&b, p, std::min(stride, sizeof b));
    out.push_back(TbButton{b.iBitmap, b.idCommand, b.fsState, b.fsStyle, b.dwData, b.iString, RECT{}});
  }
  return out;
}

// A check group is the run of TBSTYLE_GROUP buttons around i.
void uncheckgroup(ToolbarRec &r, int i, std::vector<int> &changed) {
  // TBSTYLE_CHECKGROUP is made of two bits, check and group, so a plain test for nonzero would
  // also accept ordinary check buttons.
  auto ingroup = [&](int k) { return (r.buttons[k].style & TBSTYLE_CHECKGROUP) == TBSTYLE_CHECKGROUP; };
  // Walks left from i, then right, each time up to the first button outside the group; i itself is
  // left alone. With a group at 2..4 and i = 3 it looks at 2 and stops at 1, then looks at 4 and
  // stops at 5.
  for (int dir = -1; dir <= 1; dir += 2)
    for (int k = i + dir; k >= 0 && k < (int)r.buttons.size() && ingroup(k); k += dir)
      if (r.buttons[k].state & TBSTATE_CHECKED) {
        r.buttons[k].state &= ~TBSTATE_CHECKED;
        changed.push_back(k);
      }
}

// Sets or clears state bits of the button with the command id; repaints only what changed.
LRESULT setbits(HWND h, int id, BYTE bits, bool on) {
  std::vector<int> changed;
  bool moved = false;
  {
    std::lock_guard<wa::LayerMutex> g(mx);
    ToolbarRec *r = tbrec(h);
    int i = r ? indexof(*r, id) : -1;
    if (i < 0) return FALSE;
    TbButton &b = r->buttons[i];
    BYTE old = b.state;
    b.state = on ? (BYTE)(b.state | bits) : (BYTE)(b.state & ~bits);
    // Nothing changed, so nothing is repainted; the id was found, which is what TRUE reports.
    if (old == b.state) return TRUE;
    changed.push_back(i);
    // Checking one button of a group clears the others. Unchecking it checks no other, so a group
    // can end up with none checked.
    if ((bits & TBSTATE_CHECKED) && on && (b.style & TBSTYLE_CHECKGROUP) == TBSTYLE_CHECKGROUP)
      uncheckgroup(*r, i, changed);
    // The exclusive or leaves just the bits that flipped. Hiding and row breaks shift the buttons
    // that follow and need a rebuild, which repaints the whole bar; for other bits the buttons in
    // changed are enough.
    moved = ((old ^ b.state) & (TBSTATE_HIDDEN | TBSTATE_WRAP)) != 0;
  }
  if (moved) rebuild(h);
  else
    for (int k : changed) invalidatebutton(h, k);
  return TRUE;
}

// PtInRect leaves out the right and bottom edges, so neighbours never both match. A separator can
// be hit; press turns it down through usable.
int hittest(const ToolbarRec &r, POINT p) {
  for (int i = 0; i < (int)r.buttons.size(); i++)
    if (PtInRect(&r.buttons[i].rc, p)) return i;
  return -1;
}

// An indeterminate button refuses clicks even when enabled.
bool usable(const TbButton &b) {
  return !(b.style & TBSTYLE_SEP) && (b.state & TBSTATE_ENABLED) &&
         !(b.state & (TBSTATE_HIDDEN | TBSTATE_INDETERMINATE));
}

void press(HWND h, POINT p) {
  int i;
  {
    std::lock_guard<wa::LayerMutex> g(mx);
    ToolbarRec *r = tbrec(h);
    if (!r) return;
    i = hittest(*r, p);
    if (i < 0 || !usable(r->buttons[i])) return;
    r->pressed = i;
    r->buttons[i].state |= TBSTATE_PRESSED;
  }
  // Capture brings the moves and the button's release here even from outside the window. Without
  // it, letting go elsewhere would leave the button looking pushed.
  SetCapture(h);
  invalidatebutton(h, i);
}

// While held, the button looks pushed only with the mouse over it.
void drag(HWND h, POINT p) {
  int i;
  {
    std::lock_guard<wa::LayerMutex> g(mx);
    ToolbarRec *r = tbrec(h);
    // Moves without a held button end here.
    if (!r || r->pressed < 0) return;
    i = r->pressed;
    TbButton &b = r->buttons[i];
    BYTE old = b.state;
    if (PtInRect(&b.rc, p)) b.state |= TBSTATE_PRESSED;
    else b.state &= ~TBSTATE_PRESSED;
    // Moves that neither enter nor leave the button cause no repaint.
    if (old == b.state) return;
  }
  invalidatebutton(h, i);
}

void release(HWND h, POINT p, bool cancel) {
  int i, id = 0;
  bool hit = false;
  HWND owner = nullptr;
  std::vector<int> changed;
  {
    std::lock_guard<wa::LayerMutex> g(mx);
    ToolbarRec *r = tbrec(h);
    if (!r || r->pressed < 0) return;
    i = r->pressed;
    // Cleared before capture is given up and the owner is told, since both can lead back into this
    // window; a second release then returns at the test above.
    r->pressed = -1;
    TbButton &b = r->buttons[i];
    b.state &= ~TBSTATE_PRESSED;
    changed.push_back(i);
    // Tested again because the program may have disabled or hidden the button while it was held.
    hit = !cancel && PtInRect(&b.rc, p) && usable(b);
    if (hit) {
      if ((b.style & TBSTYLE_CHECKGROUP) == TBSTYLE_CHECKGROUP) {
        // Clicking a group button that is already checked leaves it checked, while a plain check
        // button flips with each click.
        b.state |= TBSTATE_CHECKED;
        uncheckgroup(*r, i, changed);
      } else if (b.style & TBSTYLE_CHECK) {
        b.state ^= TBSTATE_CHECKED;
      }
      id = b.id;
      // Copied out under the lock, as the message is sent after the record has been let go.
      owner = r->owner;
    }
  }
  if (GetCapture() == h) ReleaseCapture();
  for (int k : changed) invalidatebutton(h, k);
  // Last of all: the program's handler may change the buttons or destroy the toolbar, and nothing
  // here touches the record afterwards.
  if (hit && owner) SendMessage(owner, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), (LPARAM)h);
}

void paint(HWND h) {
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(h, &ps);
  RECT c;
  GetClientRect(h, &c);
  DWORD st = (DWORD)GetWindowLongPtr(h, GWL_STYLE);
  bool flat = (st & TBSTYLE_FLAT) != 0;
  // The background is painted here because WM_ERASEBKGND is routed to noerase. Only the part to be
  // updated is filled.
  FillRect(dc, &ps.rcPaint, GetSysColorBrush(COLOR_BTNFACE));
  HPEN shadow = CreatePen(PS_SOLID, 1, GetSysColor(COLOR_BTNSHADOW));
  HPEN light = CreatePen(PS_SOLID, 1, GetSysColor(COLOR_BTNHIGHLIGHT));
  HGDIOBJ oldpen = SelectObject(dc, shadow);
  // The divider takes pixel rows 0 and 1, dark above light, which is the space TOPGAP keeps free
  // above the buttons.
  if (!(st & CCS_NODIVIDER)) {
    MoveToEx(dc, 0, 0, nullptr);
    LineTo(dc, c.right, 0);
    SelectObject(dc, light);
    MoveToEx(dc, 0, 1, nullptr);
    LineTo(dc, c.right, 1);
  }
  std::vector<TbButton> todo;
  HIMAGELIST il = nullptr;
  SIZE bm{16, 15};
  {
    std::lock_guard<wa::LayerMutex> g(mx);
    ToolbarRec *r = tbrec(h);
    if (r) {
      for (const TbButton &b : r->buttons) {
        RECT x;
        // Copies of the buttons that need painting, so that the drawing below runs without the
        // lock. Hidden ones drop out by their empty rectangle.
        if (!IsRectEmpty(&b.rc) && IntersectRect(&x, &b.rc, &ps.rcPaint)) todo.push_back(b);
      }
      il = r->set ? r->set : r->own;
      bm = r->bitmap;
    }
  }
  int bmw = bm.cx, bmh = bm.cy;
  // Pictures are centred by the real size in the list, which can differ from the record's: a
  // program's own list has its own size, and a filled list keeps its old one.
  if (il) ImageList_GetIconSize(il, &bmw, &bmh);
  for (const TbButton &b : todo) {
    RECT rc = b.rc;
    if (b.style & TBSTYLE_SEP) {
      if (flat) {
        // The groove is two pixels wide in the middle: for a separator from 48 to 56 the lines
        // stand at 51 and 52.
        int x = (rc.left + rc.right) / 2 - 1;
        SelectObject(dc, shadow);
        MoveToEx(dc, x, rc.top + 2, nullptr);
        LineTo(dc, x, rc.bottom - 2);
        SelectObject(dc, light);
        MoveToEx(dc, x + 1, rc.top + 2, nullptr);
        LineTo(dc, x + 1, rc.bottom - 2);
      }
      continue;
    }
    bool sunken = (b.state & (TBSTATE_CHECKED | TBSTATE_PRESSED)) != 0;
    // Checked but not held gets a lighter face, set in by 2 pixels so that the sunken edge has
    // room around it.
    if ((b.state & TBSTATE_CHECKED) && !(b.state & TBSTATE_PRESSED)) {
      RECT in = rc;
      InflateRect(&in, -2, -2);
      FillRect(dc, &in, GetSysColorBrush(COLOR_3DLIGHT));
    }
    // A flat bar draws an edge only around checked or held buttons.
    if (sunken) DrawEdge(dc, &rc, EDGE_SUNKEN, BF_RECT);
    else if (!flat) DrawEdge(dc, &rc, EDGE_RAISED, BF_RECT);
    // A button without a picture still has its face and edge by now.
    if (!il || b.image < 0) continue;
    // A sunken button's picture moves one pixel right and down. Otherwise a 16 x 15 picture in a
    // 24 x 22 button sits 4 pixels in and 3 down.
    int off = sunken ? 1 : 0;
    int x = rc.left + (rc.right - rc.left - bmw) / 2 + off, y = rc.top + (rc.bottom - rc.top - bmh) / 2 + off;
    bool grey = !(b.state & TBSTATE_ENABLED) || (b.state & TBSTATE_INDETERMINATE);
    ImageList_Draw(il, b.image, dc, x, y, grey ? ILD_GREYED : ILD_TRANSPARENT);
  }
  // The first pen goes back before shadow and light are deleted, and both before EndPaint gives up
  // the DC.
  SelectObject(dc, oldpen);
  DeleteObject(shadow);
  DeleteObject(light);
  EndPaint(h, &ps);
}

LRESULT buttonquery(HWND h, int id, BYTE bits) {
  std::lock_guard<wa::LayerMutex> g(mx);
  ToolbarRec *r = tbrec(h);
  int i = r ? indexof(*r, id) : -1;
  // An unknown id answers FALSE, the same as a bit that is clear.
  return i >= 0 && (r->buttons[i].state & bits) ? TRUE : FALSE;
}

// ------------------------------------------------------------ handlers
// The toolbar's owner is its parent until TB_SETPARENT.
LRESULT oncreate(HWND h, UINT, WPARAM, LPARAM) {
  opencontrol(h, toolbars, TBSTYLE_TOOLTIPS, [h](ToolbarRec &r) { r.owner = GetParent(h); });
  layout(h);
  return 0;
}

LRESULT ondestroy(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
  closecontroltip(h, toolbars);
  return DefWindowProc(h, msg, wp, lp);
}

LRESULT onncdestroy(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
  {
    std::lock_guard<wa::LayerMutex> g(mx);
    // Only the list the toolbar made itself is destroyed, and before closecontrol, while the
    // record can still be found.
    if (ToolbarRec *r = tbrec(h)) ImageList_Destroy(r->own);
  }
  return closecontrol(toolbars, h, msg, wp, lp);
}

// WM_SIZE, TB_AUTOSIZE.
LRESULT onsize(HWND h, UINT, WPARAM, LPARAM) {
  // layout first, because synctools hands on the rectangles it sets.
  layout(h);
  synctools(h);
  return 0;
}

LRESULT onpaint(HWND h, UINT, WPARAM, LPARAM) {
  paint(h);
  return 0;
}

// WM_SETFONT, WM_GETFONT.
LRESULT onfont(HWND h, UINT msg, WPARAM wp, LPARAM) {
  std::lock_guard<wa::LayerMutex> g(mx);
  ToolbarRec *r = tbrec(h);
  if (!r) return 0;
  if (msg == WM_SETFONT) r->font = (HFONT)wp;
  // The font is kept just to be given back: paint draws no text.
  return msg == WM_GETFONT ? (LRESULT)controlfont(r->font) : 0;
}

// What the tooltip asks goes to the toolbar's owner.
LRESULT onnotify(HWND h, UINT, WPARAM wp, LPARAM lp) {
  HWND owner;
  {
    std::lock_guard<wa::LayerMutex> g(mx);
    ToolbarRec *r = tbrec(h);
    owner = r ? r->owner : nullptr;
  }
  // Sent on unchanged and with the lock released; the owner's answer goes back to whoever asked.
  return owner ? SendMessage(owner, WM_NOTIFY, wp, lp) : 0;
}

// The mouse: the tooltip hears it all, the left button presses buttons.
LRESULT onmouse(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
  HWND tip;
  {
    std::lock_guard<wa::LayerMutex> g(mx);
    ToolbarRec *r = tbrec(h);
    tip = r ? r->tip : nullptr;
  }
  relaytotip(tip, h, msg, wp, lp);
  // Read as signed numbers: with the mouse captured, positions left of or above the window are
  // negative.
  POINT p{GET_X_LPARAM(lp), GET_Y_LPARAM(lp)};
  // The second press of a double click arrives as WM_LBUTTONDBLCLK, so it has to count as a press
  // or fast clicking would lose every other one.
  if (msg == WM_LBUTTONDOWN || msg == WM_LBUTTONDBLCLK) press(h, p);
  else if (msg == WM_MOUSEMOVE) drag(h, p);
  else if (msg == WM_LBUTTONUP) release(h, p, false);
  return 0;
}

LRESULT oncancelmode(HWND h, UINT, WPARAM, LPARAM) {
  // Ends a held press without a command: cancel rules out a hit, whatever the point.
  release(h, POINT{-1, -1}, true);
  return 0;
}

LRESULT onbuttonstructsize(HWND h, UINT, WPARAM wp, LPARAM) {
  std::lock_guard<wa::LayerMutex> g(mx);
  if (ToolbarRec *r = tbrec(h)) r->structsize = (UINT)wp;
  return 0;
}

LRESULT onaddbitmap(HWND h, UINT, WPARAM, LPARAM lp) { return addbitmap(h, (const TBADDBITMAP *)lp); }

// TB_ADDBUTTONS, TB_INSERTBUTTON.
LRESULT onaddbuttons(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
  if (!lp) return FALSE;
  {
    std::lock_guard<wa::LayerMutex> g(mx);
    ToolbarRec *r = tbrec(h);
    if (!r) return FALSE;
    int n = msg == TB_ADDBUTTONS ? (int)wp : 1;
    if (n < 0) return FALSE;
    auto add = readbuttons(*r, (const BYTE *)lp, n);
    int at = msg == TB_ADDBUTTONS ? (int)r->buttons.size() : (int)wp;
    // A position out of range means the end: with 5 buttons, both 9 and -1 insert at 5.
    if (at < 0 || at > (int)r->buttons.size()) at = (int)r->buttons.size();
    // The held button keeps its identity: held at 3, one button inserted at 2 makes it 4. With
    // nothing held, -1 is below any position and stays.
    if (r->pressed >= at) r->pressed += n;
    r->buttons.insert(r->buttons.begin() + at, add.begin(), add.end());
  }
  rebuild(h);
  return TRUE;
}

LRESULT ondeletebutton(HWND h, UINT, WPARAM wp, LPARAM) {
  {
    std::lock_guard<wa::LayerMutex> g(mx);
    ToolbarRec *r = tbrec(h);
    int i = (int)wp;
    if (!r || i < 0 || i >= (int)r->buttons.size()) return FALSE;
    r->buttons.erase(r->buttons.begin() + i);
    // Deleting the held button forgets the press, so no command follows. Deleting one before it
    // moves the index down: held at 4, deleting 2 makes it 3.
    if (r->pressed == i) r->pressed = -1;
    else if (r->pressed > i) r->pressed--;
  }
  rebuild(h);
  return TRUE;
}

LRESULT onbuttoncount(HWND h, UINT, WPARAM, LPARAM) {
  std::lock_guard<wa::LayerMutex> g(mx);
  ToolbarRec *r = tbrec(h);
  return r ? (LRESULT)r->buttons.size() : 0;
}

LRESULT ongetbutton(HWND h, UINT, WPARAM wp, LPARAM lp) {
  std::lock_guard<wa::LayerMutex> g(mx);
  ToolbarRec *r = tbrec(h);
  int i = (int)wp;
  TBBUTTON *out = (TBBUTTON *)lp;
  if (!r || !out || i < 0 || i >= (int)r->buttons.size()) return FALSE;
  const TbButton &b = r->buttons[i];
  *out = TBBUTTON{};
  out->iBitmap = b.image;
  out->idCommand = b.id;
  out->fsState = b.state;
  out->fsStyle = b.style;
  out->dwData = b.data;
  out->iString = b.str;
  return TRUE;
}

LRESULT oncommandtoindex(HWND h, UINT, WPARAM wp, LPARAM) {
  std::lock_guard<wa::LayerMutex> g(mx);
  ToolbarRec *r = tbrec(h);
  return r ? indexof(*r, (int)wp) : -1;
}

// TB_GETITEMRECT (by index), TB_GETRECT (by command id).
LRESULT ongetrect(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
  std::lock_guard<wa::LayerMutex> g(mx);
  ToolbarRec *r = tbrec(h);
  // Both messages end in an index with the same range test. A hidden button succeeds too and gives
  // its empty rectangle.
  int i = !r ? -1 : msg == TB_GETRECT ? indexof(*r, (int)wp) : (int)wp;
  if (!r || !lp || i < 0 || i >= (int)r->buttons.size()) return FALSE;
  *(RECT *)lp = r->buttons[i].rc;
  return TRUE;
}

LRESULT onsetstate(HWND h, UINT, WPARAM wp, LPARAM lp) {
  int i;
  BYTE old;
  {
    std::lock_guard<wa::LayerMutex> g(mx);
    ToolbarRec *r = tbrec(h);
    i = r ? indexof(*r, (int)wp) : -1;
    if (i < 0) return FALSE;
    old = r->buttons[i].state;
    // Replaces the whole state byte, where setbits changes chosen bits. The other buttons of a
    // check group are left as they are.
    r->buttons[i].state = (BYTE)LOWORD(lp);
    if (old == r->buttons[i].state) return TRUE;
  }
  // Compares old and new, so a button that was hidden and stays hidden causes no rebuild.
  if ((old ^ (BYTE)LOWORD(lp)) & (TBSTATE_HIDDEN | TBSTATE_WRAP)) rebuild(h);
  else invalidatebutton(h, i);
  return TRUE;
}

LRESULT ongetstate(HWND h, UINT, WPARAM wp, LPARAM) {
  std::lock_guard<wa::LayerMutex> g(mx);
  ToolbarRec *r = tbrec(h);
  int i = r ? indexof(*r, (int)wp) : -1;
  // -1 for an unknown id, to tell it from a button whose state is 0.
  return i < 0 ? -1 : r->buttons[i].state;
}

// A button's state bits, each with the message that sets it and the one
// that asks for it.
struct StateBit {
  UINT set, ask;
  BYTE bit;
};
// onsetbit and onaskbit find their bit here by message. A new bit needs a row in this table and
// both of its messages in routes.
const StateBit statebits[] = {
    {TB_CHECKBUTTON, TB_ISBUTTONCHECKED, TBSTATE_CHECKED},
    {TB_ENABLEBUTTON, TB_ISBUTTONENABLED, TBSTATE_ENABLED},
    {TB_PRESSBUTTON, TB_ISBUTTONPRESSED, TBSTATE_PRESSED},
    {TB_HIDEBUTTON, TB_ISBUTTONHIDDEN, TBSTATE_HIDDEN},
    {TB_INDETERMINATE, TB_ISBUTTONINDETERMINATE, TBSTATE_INDETERMINATE},
};

// TB_CHECKBUTTON, TB_ENABLEBUTTON, ...: one bit of button wp on or off.
LRESULT onsetbit(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
  for (const StateBit &s : statebits)
    if (s.set == msg) return setbits(h, (int)wp, s.bit, LOWORD(lp) != 0);
  return FALSE;
}

// TB_ISBUTTONCHECKED, TB_ISBUTTONENABLED, ...
LRESULT onaskbit(HWND h, UINT msg, WPARAM wp, LPARAM) {
  for (const StateBit &s : statebits)
    if (s.ask == msg) return buttonquery(h, (int)wp, s.bit);
  return FALSE;
}

// TB_SETBUTTONSIZE, TB_SETBITMAPSIZE.
LRESULT onsetsize(HWND h, UINT msg, WPARAM, LPARAM lp) {
  int cx = LOWORD(lp), cy = HIWORD(lp);
  // Both sizes have to be above zero, so a request for just one of them is refused and changes
  // nothing.
  if (cx <= 0 || cy <= 0) return FALSE;
  {
    std::lock_guard<wa::LayerMutex> g(mx);
    ToolbarRec *r = tbrec(h);
    if (!r) return FALSE;
    if (msg == TB_SETBUTTONSIZE) r->button = SIZE{cx, cy};
    else {
      r->bitmap = SIZE{cx, cy};
      // Pictures already added keep their size; an empty list takes the new one.
      if (r->own && ImageList_GetImageCount(r->own) == 0) {
        // Dropped so that the next addbitmap creates the list again at the new size.
        ImageList_Destroy(r->own);
        r->own = nullptr;
      }
    }
  }
  // Only the button size moves buttons; the picture size alone needs no new layout.
  if (msg == TB_SETBUTTONSIZE) {
    layout(h);
    synctools(h);
    InvalidateRect(h, nullptr, TRUE);
  }
  return TRUE;
}

// TB_GETTOOLTIPS, TB_SETTOOLTIPS, TB_SETPARENT, TB_SETIMAGELIST,
// TB_GETIMAGELIST: the windows and pictures the toolbar works with.
LRESULT onparts(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
  std::lock_guard<wa::LayerMutex> g(mx);
  ToolbarRec *r = tbrec(h);
  if (!r) return 0;
  LRESULT old = 0;
  switch (msg) {
  case TB_GETTOOLTIPS: return (LRESULT)r->tip;
  case TB_SETTOOLTIPS: r->tip = (HWND)wp; return 0;
  case TB_SETPARENT: old = (LRESULT)r->owner; r->owner = (HWND)wp; return old;
  // Answers with the list in use until now, which is the toolbar's own if the program had set
  // none. This is the one case that goes on to the repaint below; the others return at once.
  // Setting null goes back to the toolbar's own list.
  case TB_SETIMAGELIST: old = (LRESULT)(r->set ? r->set : r->own); r->set = (HIMAGELIST)lp; break;
  case TB_GETIMAGELIST: return (LRESULT)(r->set ? r->set : r->own);
  }
  InvalidateRect(h, nullptr, TRUE);
  return old;
}

// Ties each message to its handler. Where several messages share one, as with onfont or onparts,
// the handler tells them apart by msg, so a message added to such a handler needs a branch there
// as well.
const MsgRoute routes[] = {
    {WM_CREATE, oncreate},
    {WM_DESTROY, ondestroy},
    {WM_NCDESTROY, onncdestroy},
    {WM_SIZE, onsize},
    {TB_AUTOSIZE, onsize},
    {WM_PAINT, onpaint},
    {WM_ERASEBKGND, noerase},
    {WM_SETFONT, onfont},
    {WM_GETFONT, onfont},
    {WM_NOTIFY, onnotify},
    {WM_MOUSEMOVE, onmouse},
    {WM_LBUTTONDOWN, onmouse},
    {WM_LBUTTONDBLCLK, onmouse},
    {WM_LBUTTONUP, onmouse},
    {WM_RBUTTONDOWN, onmouse},
    {WM_RBUTTONUP, onmouse},
    {WM_CANCELMODE, oncancelmode},
    {TB_BUTTONSTRUCTSIZE, onbuttonstructsize},
    {TB_ADDBITMAP, onaddbitmap},
    {TB_ADDBUTTONS, onaddbuttons},
    {TB_INSERTBUTTON, onaddbuttons},
    {TB_DELETEBUTTON, ondeletebutton},
    {TB_BUTTONCOUNT, onbuttoncount},
    {TB_GETBUTTON, ongetbutton},
    {TB_COMMANDTOINDEX, oncommandtoindex},
    {TB_GETITEMRECT, ongetrect},
    {TB_GETRECT, ongetrect},
    {TB_SETSTATE, onsetstate},
    {TB_GETSTATE, ongetstate},
    {TB_CHECKBUTTON, onsetbit},
    {TB_ENABLEBUTTON, onsetbit},
    {TB_PRESSBUTTON, onsetbit},
    {TB_HIDEBUTTON, onsetbit},
    {TB_INDETERMINATE, onsetbit},
    {TB_ISBUTTONCHECKED, onaskbit},
    {TB_ISBUTTONENABLED, onaskbit},
    {TB_ISBUTTONPRESSED, onaskbit},
    {TB_ISBUTTONHIDDEN, onaskbit},
    {TB_ISBUTTONINDETERMINATE, onaskbit},
    {TB_SETBUTTONSIZE, onsetsize},
    {TB_SETBITMAPSIZE, onsetsize},
    {TB_GETTOOLTIPS, onparts},
    {TB_SETTOOLTIPS, onparts},
    {TB_SETPARENT, onparts},
    {TB_SETIMAGELIST, onparts},
    {TB_GETIMAGELIST, onparts},
};

}  // namespace

void resettoolbars() { forgetcontrols(toolbars); }

LRESULT CALLBACK toolbarproc(HWND h, UINT msg, WPARAM wp, LPARAM lp) { return routemessage(routes, h, msg, wp, lp); }

}  // namespace wa

HWND CreateToolbarEx(HWND parent, DWORD style, UINT id, int bitmaps, HINSTANCE bminst, UINT_PTR bmid,
                     LPCTBBUTTON buttons, int nbuttons, int dxbutton, int dybutton, int dxbitmap, int dybitmap,
                     UINT structsize) {
  // Created with no size; layout works out the height from the rows.
  HWND h = CreateWindowEx(0, TOOLBARCLASSNAME, nullptr, WS_CHILD | style, 0, 0, 0, 0, parent,
                          (HMENU)(UINT_PTR)id, nullptr, nullptr);
  if (!h) return nullptr;
  // The order of these messages matters: the structure size before the buttons are read by it, and
  // the picture size before the bitmap, whose list is created at that size.
  SendMessage(h, TB_BUTTONSTRUCTSIZE, structsize, 0);
  // Unless both measures are positive the default of 16 x 15 stays; likewise 24 x 22 for the
  // buttons below.
  if (dxbitmap > 0 && dybitmap > 0) SendMessage(h, TB_SETBITMAPSIZE, 0, MAKELONG(dxbitmap, dybitmap));
  if (dxbutton > 0 && dybutton > 0) SendMessage(h, TB_SETBUTTONSIZE, 0, MAKELONG(dxbutton, dybutton));
  // A null module with a nonzero bmid is valid: bmid is then a bitmap handle. The result of adding
  // is not looked at, so the toolbar is returned even if its pictures fail to load.
  if (bitmaps > 0 && (bminst || bmid)) {
    TBADDBITMAP ab{bminst, bmid};
    SendMessage(h, TB_ADDBITMAP, (WPARAM)bitmaps, (LPARAM)&ab);
  }
  if (buttons && nbuttons > 0) SendMessage(h, TB_ADDBUTTONS, (WPARAM)nbuttons, (LPARAM)buttons);
  return h;
}
