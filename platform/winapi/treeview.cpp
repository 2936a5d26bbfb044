// The tree view common control: items, expanding, selection, drawing,
// mouse and keys, label editing.
#include "internal.h"

#include <algorithm>
#include <cstring>
#include <unordered_map>

namespace wa {

namespace {

// Keeps the items of a tree view, lays out the open ones as rows, and paints, scrolls, selects and
// edits them. The items map owns the nodes by handle, while kids and vis hold plain pointers into
// it. Changes mark the rows stale, and visible rebuilds them when somebody next needs them;
// appendrow and textchanged are shortcuts around that. treeproc finds a handler in a table, and
// the handlers work on the TreeState in the window's extra bytes. The parent's notification
// handlers may delete items, so after a notification a node is looked up again by handle before
// further use.
struct TvNode {
  HTREEITEM h = nullptr;
  TvNode *parent = nullptr;
  std::vector<TvNode *> kids;
  int pos = 0;             // index in parent->kids, valid below parent->posvalid
  int posvalid = 0;        // kids[i]->pos is right for i < posvalid
  bool kidssorted = true;  // kids are in TVI_SORT order
  std::string text;
  bool textcb = false;
  int image = 0, selimage = 0, children = 0;
  UINT state = 0;
  LPARAM data = 0;         // handed back, never looked into
  int level = 0;
  int textw = -1;          // the text box's width, -1 until measured
  unsigned visgen = 0;     // row is valid when this equals the tree's visgen
  int row = 0;
};

// root is no item: it has no handle and is missing from items, but as the parent of the top level
// it spares most code a special case. caret, drop, editing and lastpress are handles, not
// pointers, so that a deleted item is found missing by node.
struct TreeState {
  TvNode root;
  std::unordered_map<HTREEITEM, std::unique_ptr<TvNode>> items;
  uintptr_t nextid = 1;
  HTREEITEM caret = nullptr, drop = nullptr;
  int top = 0;             // first row shown
  int left = 0;            // pixels scrolled to the right
  int extent = 0;          // the widest visible row's right edge, unscrolled
  int indent = 19, itemheight = 0;   // 0: from the font
  COLORREF bk = CLR_INVALID, fg = CLR_INVALID;
  HIMAGELIST normal = nullptr, stateil = nullptr;
  std::vector<TvNode *> vis;
  bool visdirty = true;
  bool extentstale = false;   // the widest row grew narrower: measure again
  unsigned visgen = 1;
  HWND edit = nullptr;
  HTREEITEM editing = nullptr;
  WNDPROC editproc = nullptr;
  HTREEITEM lastpress = nullptr;
  DWORD lastpresstime = 0;
  HFONT bold = nullptr, boldof = nullptr;
  // The row height from the font and image lists, measured again only
  // after a new font or image list: asking for the font at every insert
  // cost more than the insert.
  int rowh = 0;
};

TreeState *tv(HWND h) { return (TreeState *)GetWindowLongPtr(h, 0); }
DWORD styleof(HWND h) { return (DWORD)GetWindowLongPtr(h, GWL_STYLE); }

// Null, TVI_ROOT and handles of deleted items give null, which makes this the test whether an item
// still exists.
TvNode *node(TreeState *t, HTREEITEM it) {
  if (!t || !it) return nullptr;
  auto f = t->items.find(it);
  return f == t->items.end() ? nullptr : f->second.get();
}
TvNode *parentnode(TreeState *t, HTREEITEM it) {   // null and TVI_ROOT: the root
  if (!it || it == TVI_ROOT) return &t->root;
  return node(t, it);
}

// Positions are repaired on demand. An insert at 3 among ten kids merely lowers posvalid to 3, and
// the next posof writes the numbers from 3 on, so a series of inserts does not renumber the list
// each time.
void fixpos(TvNode *p) {
  for (int i = p->posvalid; i < (int)p->kids.size(); i++) p->kids[i]->pos = i;
  p->posvalid = (int)p->kids.size();
}
// n must be a real item; the root has no parent to ask.
int posof(TvNode *n) {
  fixpos(n->parent);
  return n->pos;
}

// ASCII letters folded, every other byte by its value.
int cmptext(const std::string &a, const std::string &b) {
  size_t n = std::min(a.size(), b.size());
  for (size_t i = 0; i < n; i++) {
    // Bytes are compared unsigned, so those above 127 come after ASCII. "Abc" stands before "abd",
    // and a text that is the beginning of another one comes first.
    unsigned char x = (unsigned char)a[i], y = (unsigned char)b[i];
    if (x >= 'A' && x <= 'Z') x += 32;
    if (y >= 'A' && y <= 'Z') y += 32;
    if (x != y) return x < y ? -1 : 1;
  }
  return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

HFONT fontof(HWND h) { return controlfont((HFONT)SendMessage(h, WM_GETFONT, 0, 0)); }
int rowheight(HWND h, TreeState *t) {
  // A height set by TVM_SETITEMHEIGHT wins over the measured one. Code that changes the font or an
  // image list has to set rowh to 0, or the old height stays in use.
  if (t->itemheight > 0) return t->itemheight;
  if (t->rowh > 0) return t->rowh;
  HFONT font = fontof(h);
  HDC dc = GetDC(h);
  HGDIOBJ old = SelectObject(dc, font);
  TEXTMETRIC tm{};
  GetTextMetrics(dc, &tm);
  SelectObject(dc, old);
  ReleaseDC(h, dc);
  int ih = tm.tmHeight + 3;
  int cx, cy;
  // An image taller than the text sets the height of the rows, which is the same for all of them.
  if (t->normal && ImageList_GetIconSize(t->normal, &cx, &cy)) ih = std::max(ih, cy);
  if (t->stateil && ImageList_GetIconSize(t->stateil, &cx, &cy)) ih = std::max(ih, cy);
  return t->rowh = std::max(ih, 1);
}

LRESULT notify(HWND h, UINT code, NMHDR *hdr) { return notifycontrol(h, nullptr, (int)code, hdr); }
// Without an item the structure gets a null handle and zeros, as when nothing was selected before.
void describe(TvNode *n, TVITEM &it) {
  it.mask = TVIF_HANDLE | TVIF_STATE | TVIF_PARAM;
  it.hItem = n ? n->h : nullptr;
  it.state = n ? n->state : 0;
  it.stateMask = 0xFFFF;
  it.lParam = n ? n->data : 0;
}
// Answers what the parent replied; for the notices sent before a change, a reply other than 0
// forbids it.
LRESULT notifytree(HWND h, UINT code, UINT action, TvNode *oldn, TvNode *newn) {
  NMTREEVIEW nm{};
  nm.action = action;
  describe(oldn, nm.itemOld);
  describe(newn, nm.itemNew);
  return notify(h, code, &nm.hdr);
}

// The item's text, asked of the parent for LPSTR_TEXTCALLBACK.
std::string textof(HWND h, TvNode *n) {
  if (!n->textcb) return n->text;
  char buf[260] = "";
  NMTVDISPINFO di{};
  di.item.mask = TVIF_TEXT;
  di.item.hItem = n->h;
  di.item.state = n->state;
  di.item.lParam = n->data;
  di.item.pszText = buf;
  di.item.cchTextMax = sizeof buf;
  notify(h, TVN_GETDISPINFO, &di.hdr);
  if (!di.item.pszText || di.item.pszText == LPSTR_TEXTCALLBACK) return "";
  // The parent may fill buf or point to a text of its own. Reading stops at the end of buf in the
  // first case and after 4096 bytes in the second, should the closing zero be absent.
  return std::string(di.item.pszText, strnlen(di.item.pszText, di.item.pszText == buf ? sizeof buf : 4096));
}
int imageof(HWND h, TvNode *n, bool sel) {
  int i = sel ? n->selimage : n->image;
  if (i != I_IMAGECALLBACK) return i;
  NMTVDISPINFO di{};
  di.item.mask = sel ? TVIF_SELECTEDIMAGE : TVIF_IMAGE;
  di.item.hItem = n->h;
  di.item.lParam = n->data;
  notify(h, TVN_GETDISPINFO, &di.hdr);
  return sel ? di.item.iSelectedImage : di.item.iImage;
}
bool haschildren(HWND h, TvNode *n) {
  // Real kids settle the question without asking. Without them the stored count decides, so a
  // parent can show a button now and add the kids when the item is expanded.
  if (!n->kids.empty()) return true;
  if (n->children != I_CHILDRENCALLBACK) return n->children != 0;
  NMTVDISPINFO di{};
  di.item.mask = TVIF_CHILDREN;
  di.item.hItem = n->h;
  di.item.lParam = n->data;
  notify(h, TVN_GETDISPINFO, &di.hdr);
  return di.item.cChildren != 0;
}

// Walks the open items from top to bottom, a parent before its kids, and stamps them with the
// current visgen. visible has to raise visgen and empty vis first.
void addvisible(TreeState *t, TvNode *p, int level) {
  for (TvNode *k : p->kids) {
    k->level = level;
    k->visgen = t->visgen;
    k->row = (int)t->vis.size();
    t->vis.push_back(k);
    if ((k->state & TVIS_EXPANDED) && !k->kids.empty()) addvisible(t, k, level + 1);
  }
}
void updatescroll(HWND h, TreeState *t, bool sideways = true);
int textwidth(HWND h, TvNode *n, HDC dc);
// What every row's right edge is made of besides its level and text.
struct RowParts {
  int base = 0, images = 0, states = 0;
  RowParts(HWND h, TreeState *t) {
    int cx = 0, cy = 0;
    if (t->normal && ImageList_GetIconSize(t->normal, &cx, &cy)) images = cx;
    if (t->stateil && ImageList_GetIconSize(t->stateil, &cx, &cy)) states = cx;
    base = (styleof(h) & TVS_LINESATROOT) ? t->indent : 0;
  }
  // Texts the parent hands out count once they have been drawn; dc, when
  // given, has the font selected.
  int rightedge(HWND h, TreeState *t, TvNode *n, HDC dc) const {
    // Measuring here does not ask the parent for texts: a callback text counts with its last drawn
    // width, or as 0 while textw is still -1.
    int w = n->textcb ? std::max(0, n->textw) : textwidth(h, n, dc);
    return lead(t, n) + w;
  }
  // Where the row's text begins, unscrolled.
  int lead(TreeState *t, TvNode *n) const {
    // The state image takes room just on rows that have one, whereas the normal image's room is
    // kept on every row.
    int st = (n->state & TVIS_STATEIMAGEMASK) ? states : 0;
    return base + n->level * t->indent + st + images;
  }
};
// The right edge of the widest visible row, for the horizontal scroll bar.
void measure(HWND h, TreeState *t) {
  RowParts parts(h, t);
  HDC dc = GetDC(h);
  HGDIOBJ old = SelectObject(dc, fontof(h));
  t->extent = 0;
  t->extentstale = false;
  // Reads vis directly, since visible calls this function while it lays out the rows.
  for (TvNode *n : t->vis) t->extent = std::max(t->extent, parts.rightedge(h, t, n, dc));
  SelectObject(dc, old);
  ReleaseDC(h, dc);
}
std::vector<TvNode *> &visible(HWND h, TreeState *t) {
  if (t->visdirty) {
    // The flag is cleared before the work, so that a call coming back in through the scroll bars
    // finds nothing left to do.
    t->visdirty = false;
    // Raising the number makes every old row mark invalid at once, without visiting the items that
    // are no longer shown.
    t->visgen++;
    t->vis.clear();
    addvisible(t, &t->root, 0);
    measure(h, t);
    updatescroll(h, t);
  } else if (t->extentstale) {
    measure(h, t);
    updatescroll(h, t);
  }
  return t->vis;
}
bool isvisible(HWND h, TreeState *t, TvNode *n) {
  visible(h, t);
  // Rows must be current before the numbers are compared, hence the call to visible first; n->row
  // may be used once this answers true.
  return n && n->visgen == t->visgen;
}
int pagerows(HWND h, TreeState *t) {
  RECT rc;
  GetClientRect(h, &rc);
  // Counts whole rows, and at least 1, so that paging moves even in a window lower than a row.
  return std::max(1, (int)(rc.bottom / rowheight(h, t)));
}
void settop(HWND h, TreeState *t, int top) {
  int n = (int)visible(h, t).size();
  // With 100 rows and 10 to a page the last top is 90; when the rows fit, the difference is
  // negative and top becomes 0.
  top = std::max(0, std::min(top, n - pagerows(h, t)));
  if (top != t->top) {
    t->top = top;
    InvalidateRect(h, nullptr, TRUE);
  }
  SetScrollPos(h, SB_VERT, t->top, TRUE);
}
// Sets a bar; a change is drawn with the frame at the next paint, so that
// a tree filled an item at a time is not drawn at every item.
void setbar(HWND h, int bar, const SCROLLINFO &si) {
  SCROLLINFO was{}, now{};
  was.cbSize = now.cbSize = sizeof was;
  was.fMask = now.fMask = SIF_RANGE | SIF_PAGE | SIF_POS;
  // The bar is read back before and after, because SetScrollInfo may adjust the values; comparing
  // what it really holds avoids a needless repaint of the frame.
  GetScrollInfo(h, bar, &was);
  SetScrollInfo(h, bar, &si, FALSE);
  GetScrollInfo(h, bar, &now);
  if ((now.nMin != was.nMin || now.nMax != was.nMax || now.nPage != was.nPage || now.nPos != was.nPos) &&
      IsWindowVisible(h))
    ncinvalidate(h);
}
// The bars for the rows as laid out; sideways false: the sideways bar
// needs no change (neither the widest row nor the upright bar changed).
void updatescroll(HWND h, TreeState *t, bool sideways) {
  int n = (int)t->vis.size(), page = pagerows(h, t);
  // Fewer rows than before may leave top past the last page, so it is drawn back here. The
  // function uses vis as it stands, as visible itself calls it.
  if (t->top > std::max(0, n - page)) t->top = std::max(0, n - page);
  SCROLLINFO si{};
  si.cbSize = sizeof si;
  si.fMask = SIF_RANGE | SIF_PAGE | SIF_POS;
  si.nMin = 0;
  si.nMax = std::max(0, n - 1);
  si.nPage = (UINT)page;
  si.nPos = t->top;
  setbar(h, SB_VERT, si);
  ShowScrollBar(h, SB_VERT, n > page);
  if (!sideways) return;
  RECT rc;
  // The width is taken after the upright bar was shown or hidden, since that bar takes its space
  // from the client area.
  GetClientRect(h, &rc);
  int maxleft = std::max(0, t->extent - (int)rc.right);
  if (t->left > maxleft) {
    t->left = maxleft;
    InvalidateRect(h, nullptr, TRUE);
  }
  si.nMax = std::max(0, t->extent - 1);
  si.nPage = (UINT)std::max(0, (int)rc.right);
  si.nPos = t->left;
  setbar(h, SB_HORZ, si);
  ShowScrollBar(h, SB_HORZ, t->extent > rc.right);
}
void setleft(HWND h, TreeState *t, int left) {
  // extent may be out of date until the rows are laid out, and the limit below depends on it.
  visible(h, t);
  RECT rc;
  GetClientRect(h, &rc);
  left = std::max(0, std::min(left, t->extent - (int)rc.right));
  if (left != t->left) {
    t->left = left;
    InvalidateRect(h, nullptr, TRUE);
  }
  SetScrollPos(h, SB_HORZ, t->left, TRUE);
}
// Merely marks the rows: many changes in a row cost one layout, made at the next paint or the next
// question about rows.
void changed(HWND h, TreeState *t) {
  t->visdirty = true;
  InvalidateRect(h, nullptr, TRUE);
}

// The width of an item's text box; a text the parent hands out is measured
// each time, a stored one once. dc, when given, has the font selected.
int textwidth(HWND h, TvNode *n, HDC dc) {
  if (n->textw >= 0 && !n->textcb) return n->textw;
  std::string s = textof(h, n);
  HDC own = dc ? nullptr : GetDC(h);
  HGDIOBJ old = own ? SelectObject(own, fontof(h)) : nullptr;
  SIZE sz{};
  GetTextExtentPoint32(dc ? dc : own, s.c_str(), (int)s.size(), &sz);
  if (own) {
    SelectObject(own, old);
    ReleaseDC(h, own);
  }
  // The 4 extra pixels leave 2 at either side of the text, which paint draws from tx + 2.
  return n->textw = sz.cx + 4;
}

// Where an item's parts lie on its row.
struct Layout {
  int x0;        // where the item begins (after its indent)
  int stx, stw;  // state image
  int imx, imw;  // image
  int tx, tw;    // text box
};
Layout layout(HWND h, TreeState *t, TvNode *n) {
  Layout l{};
  // At level 2 with an indent of 19 and TVS_LINESATROOT an item begins at 2 * 19 + 19 = 57, less
  // what is scrolled away. RowParts::lead computes the same place unscrolled and has to change
  // with this.
  l.x0 = n->level * t->indent + ((styleof(h) & TVS_LINESATROOT) ? t->indent : 0) - t->left;
  int x = l.x0, cx = 0, cy = 0;
  l.stx = x;
  if (t->stateil && (n->state & TVIS_STATEIMAGEMASK) && ImageList_GetIconSize(t->stateil, &cx, &cy)) l.stw = cx;
  x += l.stw;
  l.imx = x;
  if (t->normal && ImageList_GetIconSize(t->normal, &cx, &cy)) l.imw = cx;
  x += l.imw;
  l.tx = x;
  l.tw = textwidth(h, n, nullptr);
  return l;
}
bool hasbutton(HWND h, TvNode *n) {
  DWORD st = styleof(h);
  if (!(st & TVS_HASBUTTONS)) return false;
  // Without TVS_LINESATROOT the top level has no column to the left in which a button could stand.
  if (n->level == 0 && !(st & TVS_LINESATROOT)) return false;
  return haschildren(h, n);
}

HTREEITEM hittest(HWND h, TreeState *t, POINT pt, UINT *flags) {
  RECT rc;
  GetClientRect(h, &rc);
  UINT f = 0;
  if (pt.y < 0) f |= TVHT_ABOVE;
  if (pt.y >= rc.bottom) f |= TVHT_BELOW;
  if (pt.x < 0) f |= TVHT_TOLEFT;
  if (pt.x >= rc.right) f |= TVHT_TORIGHT;
  if (f) {
    *flags = f;
    return nullptr;
  }
  auto &vis = visible(h, t);
  // Points outside the client area were answered above, so pt.y is not negative and the row is at
  // least top.
  int row = t->top + pt.y / rowheight(h, t);
  if (row >= (int)vis.size()) {
    *flags = TVHT_NOWHERE;
    return nullptr;
  }
  TvNode *n = vis[row];
  Layout l = layout(h, t, n);
  // The whole indent column before the item counts as the button when there is one, not just the
  // small box that is drawn. From here on the tests go left to right, so each needs to check its
  // right edge alone.
  if (pt.x < l.x0) f = (pt.x >= l.x0 - t->indent && hasbutton(h, n)) ? TVHT_ONITEMBUTTON : TVHT_ONITEMINDENT;
  else if (pt.x < l.stx + l.stw) f = TVHT_ONITEMSTATEICON;
  else if (pt.x < l.imx + l.imw) f = TVHT_ONITEMICON;
  else if (pt.x < l.tx + l.tw) f = TVHT_ONITEMLABEL;
  else f = TVHT_ONITEMRIGHT;
  *flags = f;
  return n->h;
}

BOOL select(HWND h, HTREEITEM it, UINT action);
BOOL expand(HWND h, HTREEITEM it, UINT code, UINT action);

void ensurevisible(HWND h, HTREEITEM it) {
  TreeState *t = tv(h);
  TvNode *n = node(t, it);
  if (!n) return;
  std::vector<HTREEITEM> up;
  // Handles are gathered instead of pointers, because expand notifies the parent, which may delete
  // items on the way. They are opened from the outermost inwards.
  for (TvNode *p = n->parent; p && p != &t->root; p = p->parent) up.push_back(p->h);
  for (auto i = up.rbegin(); i != up.rend(); ++i)
    if (TvNode *p = node(t, *i); p && !(p->state & TVIS_EXPANDED)) expand(h, *i, TVE_EXPAND, TVC_UNKNOWN);
  n = node(t, it);
  if (!isvisible(h, t, n)) return;
  int page = pagerows(h, t);
  // Scrolls no further than needed. With 10 rows to a page and top at 0, row 25 becomes the last
  // one shown, with top at 25 - 10 + 1 = 16.
  if (n->row < t->top) settop(h, t, n->row);
  else if (n->row >= t->top + page) settop(h, t, n->row - page + 1);
}

BOOL select(HWND h, HTREEITEM it, UINT action) {
  TreeState *t = tv(h);
  if (!t) return FALSE;
  TvNode *n = node(t, it);
  if (it && !n) return FALSE;
  // Choosing the selected item again brings it into view and sends no notices.
  if (it == t->caret) {
    if (n) ensurevisible(h, it);
    return TRUE;
  }
  // The parent may refuse the change by a reply other than 0; nothing has been altered up to here.
  if (notifytree(h, TVN_SELCHANGING, action, node(t, t->caret), n)) return FALSE;
  n = node(t, it);
  if (it && !n) return FALSE;   // the handler deleted it
  HTREEITEM oldh = t->caret;
  // The state bits and caret are changed before TVN_SELCHANGED goes out, so its handler finds the
  // new selection when it asks the tree. A null item passes through here too and leaves nothing
  // selected.
  if (TvNode *o = node(t, oldh)) o->state &= ~TVIS_SELECTED;
  t->caret = it;
  if (n) {
    n->state |= TVIS_SELECTED;
    ensurevisible(h, it);
  }
  InvalidateRect(h, nullptr, TRUE);
  TvNode *o = node(t, oldh);
  TVITEM olditem{};
  describe(o, olditem);
  if (!o) olditem.hItem = oldh;   // gone: its handle still tells which it was
  NMTREEVIEW nm{};
  nm.action = action;
  nm.itemOld = olditem;
  describe(node(t, it), nm.itemNew);
  notify(h, TVN_SELCHANGED, &nm.hdr);
  return TRUE;
}

void deletenode(HWND h, TreeState *t, TvNode *n);

BOOL expand(HWND h, HTREEITEM it, UINT code, UINT action) {
  TreeState *t = tv(h);
  TvNode *n = node(t, it);
  if (!n) return FALSE;
  bool open = n->state & TVIS_EXPANDED;
  // The low two bits hold the action; TVE_COLLAPSERESET is a flag beside it, looked at separately.
  UINT what = code & 3;
  if (what == TVE_TOGGLE) what = open ? TVE_COLLAPSE : TVE_EXPAND;
  if (what == TVE_EXPAND) {
    if (open) return TRUE;
    // An item that merely claims to have kids passes, which gives the parent the chance to add
    // them during TVN_ITEMEXPANDING.
    if (!haschildren(h, n)) return FALSE;
  } else if (what == TVE_COLLAPSE) {
    if (!open && !(code & TVE_COLLAPSERESET)) return FALSE;
  } else {
    return FALSE;
  }
  if (notifytree(h, TVN_ITEMEXPANDING, what, nullptr, n)) return FALSE;
  n = node(t, it);
  if (!n) return FALSE;
  if (what == TVE_EXPAND) {
    n->state |= TVIS_EXPANDED | TVIS_EXPANDEDONCE;
  } else {
    n->state &= ~TVIS_EXPANDED;
    // The selection may not hide inside a collapsed item.
    for (TvNode *c = node(t, t->caret); c; c = c->parent)
      if (c->parent == n) {
        // The rows must be marked stale before select, which asks for them to bring the item into
        // view and would otherwise work with the kids still shown.
        changed(h, t);
        select(h, it, action);
        break;
      }
    n = node(t, it);
    if (!n) return FALSE;
    if (code & TVE_COLLAPSERESET) {
      n->state &= ~TVIS_EXPANDEDONCE;
      while (!n->kids.empty()) {
        // Taken from the back, so that the kids before it keep their positions. Each deletion
        // notifies the parent, which may remove the item itself; hence the lookup after it.
        deletenode(h, t, n->kids.back());
        if (!(n = node(t, it))) return FALSE;
      }
    }
  }
  changed(h, t);
  notifytree(h, TVN_ITEMEXPANDED, what, nullptr, node(t, it));
  return TRUE;
}

void collect(TvNode *n, std::vector<HTREEITEM> &out) {
  // Descendants come before the item, and deletenode sends its notices in this order.
  for (TvNode *k : n->kids) collect(k, out);
  out.push_back(n->h);
}
// Unlinks the item and its descendants, tells the parent of each, frees them.
void deletenode(HWND h, TreeState *t, TvNode *n) {
  std::vector<HTREEITEM> gone;
  collect(n, gone);
  TvNode *p = n->parent;
  int at = posof(n);
  p->kids.erase(p->kids.begin() + at);
  // Kids from this place on have moved down by one; those before it still have the right pos.
  p->posvalid = std::min(p->posvalid, at);
  changed(h, t);
  for (HTREEITEM g : gone) {
    // Handles held by the tree are cleared before the parent hears of the deletion. A lost
    // selection becomes null without a selection notice.
    if (t->caret == g) t->caret = nullptr;
    if (t->drop == g) t->drop = nullptr;
    if (t->lastpress == g) t->lastpress = nullptr;
  }
  std::vector<std::unique_ptr<TvNode>> owned;
  for (HTREEITEM g : gone) {
    auto f = t->items.find(g);
    // The nodes leave the map first, so during the notices their handles lead nowhere, yet they
    // stay alive in owned until the loop below has read their data. After the return n is gone.
    owned.push_back(std::move(f->second));
    t->items.erase(f);
  }
  for (auto &o : owned) {
    NMTREEVIEW nm{};
    describe(o.get(), nm.itemOld);
    notify(h, TVN_DELETEITEM, &nm.hdr);
  }
}

void sortkids(TvNode *p, const std::function<bool(TvNode *, TvNode *)> &less) {
  std::stable_sort(p->kids.begin(), p->kids.end(), less);
  p->posvalid = 0;
}

// The last visible row of n's subtree: n, or the last of its open kids'.
TvNode *lastrow(TvNode *n) {
  while ((n->state & TVIS_EXPANDED) && !n->kids.empty()) n = n->kids.back();
  return n;
}

// An item that lands after every visible row (a list filled in order)
// joins the rows as it is, without laying them all out again; the picture
// changes only when the row shows. Answers false when the rows must be
// laid out again.
bool appendrow(HWND h, TreeState *t, TvNode *n) {
  TvNode *p = n->parent;
  // Rows that are stale anyway gain nothing from the shortcut.
  if (t->visdirty || !n->kids.empty()) return false;
  // The parent must be open and itself have a row in the present layout; an open item under a
  // closed one has none.
  bool shown = p == &t->root || ((p->state & TVIS_EXPANDED) && p->visgen == t->visgen);
  if (!shown) return false;
  int at = posof(n);
  // The new row may go to the end only if the row before it is the last one. With A open over A1,
  // a new B follows A1 and is appended; if B is there already, a new A2 has A1 before it while the
  // last row is B, so a layout is needed.
  TvNode *before = at > 0 ? lastrow(p->kids[at - 1]) : p;
  if (before == &t->root ? !t->vis.empty() : (t->vis.empty() || t->vis.back() != before)) return false;
  // The parent had no kids: its button appears.
  if (p != &t->root && p->kids.size() == 1) InvalidateRect(h, nullptr, TRUE);
  n->level = p == &t->root ? 0 : p->level + 1;
  n->visgen = t->visgen;
  n->row = (int)t->vis.size();
  t->vis.push_back(n);
  int edge = RowParts(h, t).rightedge(h, t, n, nullptr);
  bool wider = edge > t->extent;
  t->extent = std::max(t->extent, edge);
  // The sideways bar is touched when the tree grew wider, or at the one row that first overflows
  // the page: the upright bar then appears and narrows the window.
  updatescroll(h, t, wider || (int)t->vis.size() == pagerows(h, t) + 1);
  int ih = rowheight(h, t);
  RECT rc;
  GetClientRect(h, &rc);
  int y = (n->row - t->top) * ih;
  if (at > 0 && before != p->kids[at - 1]) {
    // The open sibling's line now goes on down past its rows.
    InvalidateRect(h, nullptr, TRUE);
  } else if (y < rc.bottom) {
    // The row and the one above it (its lines and the last row's end).
    RECT row{0, std::max(0, y - ih), rc.right, y + ih};
    InvalidateRect(h, &row, TRUE);
  }
  return true;
}

HTREEITEM insert(HWND h, TreeState *t, const TVINSERTSTRUCT *is) {
  if (!is) return nullptr;
  TvNode *p = parentnode(t, is->hParent);
  if (!p) return nullptr;
  auto own = std::make_unique<TvNode>();
  TvNode *n = own.get();
  // Handles are running numbers from 1, so they are not null, and the handle of a deleted item is
  // not given out again.
  n->h = (HTREEITEM)t->nextid++;
  n->parent = p;
  const TVITEM &it = is->item;
  if (it.mask & TVIF_TEXT) {
    if (it.pszText == LPSTR_TEXTCALLBACK) n->textcb = true;
    else if (it.pszText) n->text = it.pszText;
  }
  if (it.mask & TVIF_IMAGE) n->image = it.iImage;
  if (it.mask & TVIF_SELECTEDIMAGE) n->selimage = it.iSelectedImage;
  // The selected bit is left out, as it has to agree with caret, which select alone sets.
  if (it.mask & TVIF_STATE) n->state = it.state & it.stateMask & ~TVIS_SELECTED;
  if (it.mask & TVIF_PARAM) n->data = it.lParam;
  if (it.mask & TVIF_CHILDREN) n->children = it.cChildren;
  auto &k = p->kids;
  int at;
  HTREEITEM after = is->hInsertAfter;
  auto greater = [](TvNode *a, TvNode *b) { return cmptext(a->text, b->text) > 0; };
  if (after == TVI_FIRST) at = 0;
  else if (after == TVI_SORT) {
    // In a sorted list the place is found by halving, after entries with an equal text. In a list
    // that lost its order the search goes back from the end past greater texts.
    if (p->kidssorted)
      at = (int)(std::upper_bound(k.begin(), k.end(), n, [](TvNode *a, TvNode *b) { return cmptext(a->text, b->text) < 0; }) - k.begin());
    else {
      at = (int)k.size();
      while (at > 0 && greater(k[at - 1], n)) at--;
    }
  } else if (after == TVI_LAST || !after) at = (int)k.size();
  else {
    TvNode *s = node(t, after);
    // Nothing has been linked in yet, so leaving here just frees the new node.
    if (!s) return nullptr;
    at = s->parent == p ? posof(s) + 1 : (int)k.size();
  }
  // Comparing with the two neighbours is enough to know whether a sorted list stays sorted,
  // whichever way the place was chosen.
  if (p->kidssorted && ((at > 0 && greater(k[at - 1], n)) || (at < (int)k.size() && greater(n, k[at]))))
    p->kidssorted = false;
  k.insert(k.begin() + at, n);
  p->posvalid = std::min(p->posvalid, at);
  HTREEITEM r = n->h;
  // The map takes ownership; n stays valid because the map moves the owning pointer, not the node.
  t->items.emplace(r, std::move(own));
  if (appendrow(h, t, n)) return r;
  // A closed parent has no rows for its kids, so no layout is needed there.
  if (p == &t->root || (p->state & TVIS_EXPANDED)) changed(h, t);
  else if (p->kids.size() == 1) InvalidateRect(h, nullptr, TRUE);   // its button appears
  return r;
}

BOOL getitem(HWND h, TreeState *t, TVITEM *it) {
  TvNode *n = it ? node(t, it->hItem) : nullptr;
  if (!n) return FALSE;
  if (it->mask & TVIF_TEXT) {
    // The caller gets the marker instead of a text, and the parent is not asked.
    if (n->textcb) it->pszText = LPSTR_TEXTCALLBACK;
    else if (it->pszText && it->cchTextMax > 0) {
      // With room for 10 bytes, 9 of the text and the closing zero are copied.
      size_t c = std::min(n->text.size(), (size_t)it->cchTextMax - 1);
      memcpy(it->pszText, n->text.data(), c);
      it->pszText[c] = 0;
    }
  }
  if (it->mask & TVIF_IMAGE) it->iImage = n->image;
  if (it->mask & TVIF_SELECTEDIMAGE) it->iSelectedImage = n->selimage;
  if (it->mask & TVIF_STATE) it->state = n->state & it->stateMask;
  if (it->mask & TVIF_PARAM) it->lParam = n->data;
  if (it->mask & TVIF_CHILDREN)
    it->cChildren = n->children == I_CHILDRENCALLBACK ? I_CHILDRENCALLBACK : (!n->kids.empty() || n->children ? 1 : 0);
  (void)h;
  return TRUE;
}
// Only an item's text changed: its row is drawn again and the width of the
// rows follows it, without laying every row out again (a window that sets
// the texts of thousands of items after every step stays cheap).
void textchanged(HWND h, TreeState *t, TvNode *n, int oldw) {
  if (t->visdirty) {
    InvalidateRect(h, nullptr, TRUE);
    return;
  }
  if (n->visgen != t->visgen) return;   // in no row: under a closed item
  RowParts parts(h, t);
  // The old edge is worked out from the width before the change, which setitem saved before it
  // reset textw.
  int neww = parts.rightedge(h, t, n, nullptr), oldedge = parts.lead(t, n) + std::max(0, oldw);
  if (neww > t->extent) {
    t->extent = neww;
    // A wider row can raise extent directly, without looking at the others. A narrower one cannot
    // lower it: if rows end at 200 and 180 and the first shrinks to 150, the answer is 180, which
    // takes a full measure.
    updatescroll(h, t);
  } else if (neww < oldedge && oldedge >= t->extent) {
    // It may have been the widest: the next paint measures them all.
    t->extentstale = true;
    InvalidateRect(h, nullptr, TRUE);
    return;
  }
  int ih = rowheight(h, t);
  RECT rc;
  GetClientRect(h, &rc);
  int y = (n->row - t->top) * ih;
  if (y + ih > 0 && y < rc.bottom) {
    RECT row{0, y, rc.right, y + ih};
    InvalidateRect(h, &row, TRUE);
  }
}

BOOL setitem(HWND h, TreeState *t, const TVITEM *it) {
  TvNode *n = it ? node(t, it->hItem) : nullptr;
  if (!n) return FALSE;
  bool text = false, other = false;
  int oldw = n->textw;
  if (it->mask & TVIF_TEXT) {
    bool cb = it->pszText == LPSTR_TEXTCALLBACK;
    const char *s = (!cb && it->pszText) ? it->pszText : "";
    // A text the parent hands out may have changed behind the same value.
    if (cb || n->textcb || n->text != s) {
      text = true;
      n->textcb = cb;
      n->text = s;
      n->textw = -1;
      // The new text may break the order among its siblings, so TVI_SORT must not search by
      // halving until they are sorted again.
      n->parent->kidssorted = false;
    }
  }
  auto set = [&other](auto &field, auto value) {
    if (field != value) other = true;
    field = value;
  };
  if (it->mask & TVIF_IMAGE) set(n->image, it->iImage);
  if (it->mask & TVIF_SELECTEDIMAGE) set(n->selimage, it->iSelectedImage);
  if (it->mask & TVIF_STATE) {
    UINT m = it->stateMask & ~TVIS_SELECTED;   // the selection moves with TVM_SELECTITEM only
    set(n->state, (n->state & ~m) | (it->state & m));
  }
  if (it->mask & TVIF_PARAM) n->data = it->lParam;
  if (it->mask & TVIF_CHILDREN) set(n->children, it->cChildren);
  // Image, state and child count can change rows or widths, so they cost a layout; data alone
  // changes nothing on the screen.
  if (other) changed(h, t);
  else if (text) textchanged(h, t, n, oldw);
  return TRUE;
}

HTREEITEM nextitem(HWND h, TreeState *t, UINT code, HTREEITEM it) {
  if (code == TVGN_ROOT) return t->root.kids.empty() ? nullptr : t->root.kids[0]->h;
  if (code == TVGN_CARET) return t->caret;
  if (code == TVGN_DROPHILITE) return t->drop;
  if (code == TVGN_FIRSTVISIBLE) {
    auto &v = visible(h, t);
    return t->top < (int)v.size() ? v[t->top]->h : nullptr;
  }
  if (code == TVGN_LASTVISIBLE) {
    auto &v = visible(h, t);
    return v.empty() ? nullptr : v.back()->h;
  }
  if (code == TVGN_CHILD) {
    // Null and TVI_ROOT mean the root here, which gives the first item of the top level.
    TvNode *p = parentnode(t, it);
    return p && !p->kids.empty() ? p->kids[0]->h : nullptr;
  }
  TvNode *n = node(t, it);
  if (!n) return nullptr;
  switch (code) {
  case TVGN_NEXT: {
    int i = posof(n) + 1;
    return i < (int)n->parent->kids.size() ? n->parent->kids[i]->h : nullptr;
  }
  case TVGN_PREVIOUS: {
    int i = posof(n);
    return i > 0 ? n->parent->kids[i - 1]->h : nullptr;
  }
  case TVGN_PARENT: return n->parent == &t->root ? nullptr : n->parent->h;
  case TVGN_NEXTVISIBLE:
  case TVGN_PREVIOUSVISIBLE: {
    // isvisible has brought the rows up to date, which is why vis can be read directly in the next
    // lines.
    if (!isvisible(h, t, n)) return nullptr;
    int r = n->row + (code == TVGN_NEXTVISIBLE ? 1 : -1);
    return r >= 0 && r < (int)t->vis.size() ? t->vis[r]->h : nullptr;
  }
  }
  return nullptr;
}

BOOL itemrect(HWND h, TreeState *t, RECT *rc, bool textonly) {
  if (!rc) return FALSE;
  HTREEITEM it;
  // The caller passes the handle in the first bytes of the rectangle that receives the answer, so
  // it is copied out before anything is written there.
  memcpy(&it, rc, sizeof it);
  TvNode *n = node(t, it);
  if (!n || !isvisible(h, t, n)) return FALSE;
  int ih = rowheight(h, t);
  RECT cr;
  GetClientRect(h, &cr);
  // Rows above the window get a negative top; an item counts as visible when it has a row,
  // scrolled into view or not.
  rc->top = (n->row - t->top) * ih;
  rc->bottom = rc->top + ih;
  if (textonly) {
    Layout l = layout(h, t, n);
    rc->left = l.tx;
    rc->right = l.tx + l.tw;
  } else {
    rc->left = 0;
    rc->right = cr.right;
  }
  return TRUE;
}

// ------------------------------------------------------------- editing
void endedit(HWND h, bool cancel);

LRESULT CALLBACK editsub(HWND e, UINT msg, WPARAM wp, LPARAM lp) {
  HWND h = GetParent(e);
  TreeState *t = tv(h);
  WNDPROC base = t && t->editproc ? t->editproc : nullptr;
  if (!base) return DefWindowProc(e, msg, wp, lp);
  switch (msg) {
  // In a dialog, Return and Escape would otherwise go to its buttons and not reach the edit box.
  case WM_GETDLGCODE: return DLGC_WANTALLKEYS | CallWindowProc(base, e, msg, wp, lp);
  case WM_KEYDOWN:
    if (wp == VK_RETURN || wp == VK_ESCAPE) {
      endedit(h, wp == VK_ESCAPE);
      return 0;
    }
    break;
  case WM_CHAR:
    // The characters that follow the two keys handled above are swallowed too.
    if (wp == '\r' || wp == 27) return 0;
    break;
  case WM_KILLFOCUS: {
    LRESULT r = CallWindowProc(base, e, msg, wp, lp);
    // endedit clears t->edit before it moves the focus away, so the loss of focus it causes itself
    // does not end the edit a second time.
    if (t->edit == e) endedit(h, false);
    return r;
  }
  }
  return CallWindowProc(base, e, msg, wp, lp);
}

HWND beginedit(HWND h, HTREEITEM it) {
  TreeState *t = tv(h);
  TvNode *n = node(t, it);
  if (!n) return nullptr;
  // A running edit is finished and its text offered to the parent before a new one starts; that
  // notice may delete items, hence the new lookup.
  if (t->edit) endedit(h, false);
  n = node(t, it);
  if (!n) return nullptr;
  ensurevisible(h, it);
  std::string text = textof(h, n);
  NMTVDISPINFO di{};
  describe(n, di.item);
  di.item.mask |= TVIF_TEXT;
  di.item.pszText = text.data();
  di.item.cchTextMax = (int)text.size() + 1;
  if (notify(h, TVN_BEGINLABELEDIT, &di.hdr)) return nullptr;
  n = node(t, it);
  if (!n) return nullptr;
  RECT rc;
  // itemrect reads the handle from the rectangle it is given.
  memcpy(&rc, &it, sizeof it);
  if (!itemrect(h, t, &rc, true)) return nullptr;
  RECT cr;
  GetClientRect(h, &cr);
  // The box reaches to the window's right edge, or 40 pixels past the text if that is more. With a
  // client width of 200 and a text from 60 to 110 it gets max(140, 90) = 140.
  HWND e = CreateWindowEx(0, "EDIT", text.c_str(), WS_CHILD | WS_VISIBLE | WS_BORDER | ES_AUTOHSCROLL, rc.left,
                          rc.top, std::max(cr.right - rc.left, (LONG)(rc.right - rc.left + 40)), rc.bottom - rc.top,
                          h, nullptr, (HINSTANCE)GetWindowLongPtr(h, GWLP_HINSTANCE), nullptr);
  if (!e) return nullptr;
  SendMessage(e, WM_SETFONT, (WPARAM)fontof(h), FALSE);
  // editsub passes messages on through editproc, and endedit puts it back before the box is
  // destroyed.
  t->editproc = (WNDPROC)SetWindowLongPtr(e, GWLP_WNDPROC, (LONG_PTR)editsub);
  t->edit = e;
  t->editing = it;
  SendMessage(e, EM_SETSEL, 0, -1);
  SetFocus(e);
  return e;
}

void endedit(HWND h, bool cancel) {
  TreeState *t = tv(h);
  if (!t || !t->edit) return;
  HWND e = t->edit;
  HTREEITEM it = t->editing;
  // Cleared before anything else happens, so that calls coming in during the notice or the change
  // of focus find no edit running.
  t->edit = nullptr;
  t->editing = nullptr;
  int len = GetWindowTextLength(e);
  std::string text(len + 1, '\0');
  GetWindowText(e, text.data(), len + 1);
  text.resize(strnlen(text.c_str(), len));
  TvNode *n = node(t, it);
  if (n) {
    NMTVDISPINFO di{};
    describe(n, di.item);
    di.item.mask |= TVIF_TEXT;
    // A null text tells the parent that the edit was cancelled.
    di.item.pszText = cancel ? nullptr : text.data();
    di.item.cchTextMax = (int)text.size() + 1;
    LRESULT keep = notify(h, TVN_ENDLABELEDIT, &di.hdr);
    n = node(t, it);
    // The text is taken over when the parent agrees with a reply other than 0 and the item still
    // exists. It is then a stored text, even if the parent handed it out before.
    if (keep && !cancel && n) {
      n->textcb = false;
      n->text = text;
      n->textw = -1;
      n->parent->kidssorted = false;
    }
  }
  if (GetFocus() == e) SetFocus(h);
  SetWindowLongPtr(e, GWLP_WNDPROC, (LONG_PTR)t->editproc);
  DestroyWindow(e);
  InvalidateRect(h, nullptr, TRUE);
}

// ------------------------------------------------------------- drawing
void dotline(HDC dc, int x0, int y0, int x1, int y1, COLORREF c) {
  // Dots are set where x + y is even, whatever the starting point, so lines drawn row by row join
  // without a break in the pattern. The end point is not drawn.
  if (x0 == x1)
    for (int y = y0 + ((y0 ^ x0) & 1); y < y1; y += 2) SetPixelV(dc, x0, y, c);
  else
    for (int x = x0 + ((x0 ^ y0) & 1); x < x1; x += 2) SetPixelV(dc, x, y0, c);
}

void paint(HWND h, TreeState *t) {
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(h, &ps);
  RECT cr;
  GetClientRect(h, &cr);
  COLORREF bk = t->bk != CLR_INVALID ? t->bk : GetSysColor(COLOR_WINDOW);
  COLORREF fg = t->fg != CLR_INVALID ? t->fg : GetSysColor(COLOR_WINDOWTEXT);
  HBRUSH bb = CreateSolidBrush(bk);
  FillRect(dc, &cr, bb);
  DeleteObject(bb);
  HFONT font = fontof(h);
  HGDIOBJ oldfont = SelectObject(dc, font);
  DWORD st = styleof(h);
  bool focus = GetFocus() == h;
  auto &vis = visible(h, t);
  int ih = rowheight(h, t);
  int ind = t->indent;
  COLORREF linec = GetSysColor(COLOR_GRAYTEXT);
  int first = t->top, last = std::min((int)vis.size(), t->top + cr.bottom / ih + 1);
  // Just the rows touched by the damaged area are drawn. With rows of 16, top at 10 and damage
  // from 32 to 48, first is 12 and last is 10 + 63 / 16 = 13, which leaves row 12.
  if (ps.rcPaint.top > 0) first = std::max(first, t->top + (int)ps.rcPaint.top / ih);
  last = std::min(last, t->top + (int)(ps.rcPaint.bottom + ih - 1) / ih);
  SetBkMode(dc, OPAQUE);
  int widest = 0;
  for (int r = first; r < last; r++) {
    TvNode *n = vis[r];
    int y = (r - t->top) * ih, mid = y + ih / 2;
    Layout l = layout(h, t, n);
    bool rootline = n->level > 0 || (st & TVS_LINESATROOT);
    if ((st & TVS_HASLINES) && rootline) {
      int lx = l.x0 - ind / 2;
      bool lastkid = posof(n) + 1 == (int)n->parent->kids.size();
      // Under the last kid the line ends at the row's middle; otherwise it runs on to the next
      // sibling.
      dotline(dc, lx, y, lx, lastkid ? mid : y + ih, linec);
      dotline(dc, lx, mid, l.x0, mid, linec);
      for (TvNode *a = n->parent; a != &t->root; a = a->parent) {   // the ancestors' lines go on
        if (a->level == 0 && !(st & TVS_LINESATROOT)) break;
        // An ancestor's line passes this row just when the ancestor has a later sibling to lead
        // to.
        if (posof(a) + 1 < (int)a->parent->kids.size()) {
          int ax = a->level * ind + ((st & TVS_LINESATROOT) ? ind : 0) - ind / 2 - t->left;
          dotline(dc, ax, y, ax, y + ih, linec);
        }
      }
    }
    if (hasbutton(h, n)) {
      int bx = l.x0 - ind / 2;
      RECT b{bx - 4, mid - 4, bx + 5, mid + 5};
      HBRUSH wb = CreateSolidBrush(bk);
      FillRect(dc, &b, wb);
      DeleteObject(wb);
      HBRUSH fb = CreateSolidBrush(linec);
      FrameRect(dc, &b, fb);
      DeleteObject(fb);
      for (int x = bx - 2; x <= bx + 2; x++) SetPixelV(dc, x, mid, fg);
      // The upright stroke turns the minus into a plus for a closed item.
      if (!(n->state & TVIS_EXPANDED))
        for (int yy = mid - 2; yy <= mid + 2; yy++) SetPixelV(dc, bx, yy, fg);
    }
    bool sel = t->caret == n->h;
    // The image number sits in bits 12 to 15 of the state: 0x2000 stands for image 2. Number 0
    // means none, and layout gives it no width.
    if (l.stw) ImageList_Draw(t->stateil, (n->state & TVIS_STATEIMAGEMASK) >> 12, dc, l.stx, y, ILD_NORMAL);
    if (l.imw) ImageList_Draw(t->normal, imageof(h, n, sel), dc, l.imx, y, ILD_NORMAL);
    // A selection without the focus is not highlighted; it gets a grey face if TVS_SHOWSELALWAYS
    // is set and looks like other rows if not.
    bool hi = (sel && focus) || (n->state & TVIS_DROPHILITED);
    bool face = sel && !hi && (st & TVS_SHOWSELALWAYS);
    COLORREF tb = hi ? GetSysColor(COLOR_HIGHLIGHT) : face ? GetSysColor(COLOR_3DFACE) : bk;
    SetTextColor(dc, hi ? GetSysColor(COLOR_HIGHLIGHTTEXT) : fg);
    SetBkColor(dc, tb);
    if (n->state & TVIS_BOLD) {
      // The bold font is kept between paints and made again when the control's font has changed.
      // It is not selected into dc at this point, so the old one can be deleted.
      if (t->boldof != font) {
        if (t->bold) DeleteObject(t->bold);
        LOGFONT lf{};
        GetObject(font, sizeof lf, &lf);
        lf.lfWeight = FW_BOLD;
        t->bold = CreateFontIndirect(&lf);
        t->boldof = font;
      }
      SelectObject(dc, t->bold);
    }
    RECT trc{l.tx, y, l.tx + l.tw, y + ih};
    widest = std::max(widest, trc.right + t->left);
    std::string s = textof(h, n);
    // The text of the item being edited is left out, because the edit box lies over it.
    if (t->editing != n->h) ExtTextOut(dc, l.tx + 2, y + 1, ETO_OPAQUE, &trc, s.c_str(), (UINT)s.size(), nullptr);
    if (n->state & TVIS_BOLD) SelectObject(dc, font);
    if (sel && focus) DrawFocusRect(dc, &trc);
  }
  SelectObject(dc, oldfont);
  EndPaint(h, &ps);
  // Wait for EndPaint before changing the bars, as this can ask for another paint.
  if (widest > t->extent) {   // a text the parent hands out grew
    t->extent = widest;
    updatescroll(h, t);
  }
}

// ------------------------------------------------------------ the input
void keydown(HWND h, TreeState *t, WPARAM vk) {
  NMTVKEYDOWN kd{};
  kd.wVKey = (WORD)vk;
  notify(h, TVN_KEYDOWN, &kd.hdr);
  // The rows are read after the notice, whose handler may have changed the tree.
  auto &vis = visible(h, t);
  if (vis.empty()) return;
  TvNode *c = node(t, t->caret);
  int row = c && isvisible(h, t, c) ? c->row : -1;
  int n = (int)vis.size(), page = pagerows(h, t);
  auto go = [&](int r) {
    // The target is held within the rows, so keys past either end stop at the first or last item.
    // With no selected row, row is -1 and the down key lands on 0.
    r = std::max(0, std::min(r, n - 1));
    select(h, visible(h, t)[r]->h, TVC_BYKEYBOARD);
  };
  switch (vk) {
  case VK_UP: go(row < 0 ? 0 : row - 1); break;
  case VK_DOWN: go(row + 1); break;
  case VK_HOME: go(0); break;
  case VK_END: go(n - 1); break;
  // Paging keeps one row in common: from row 5 with 10 rows to a page, page down goes to 14.
  case VK_PRIOR: go(row < 0 ? 0 : row - page + 1); break;
  case VK_NEXT: go(row < 0 ? 0 : row + page - 1); break;
  case VK_RIGHT:
    if (!c) break;
    // The right key opens a closed item and, once it is open, moves to its first kid; the left key
    // does the reverse.
    if (!(c->state & TVIS_EXPANDED)) expand(h, c->h, TVE_EXPAND, TVC_BYKEYBOARD);
    else if (!c->kids.empty()) select(h, c->kids[0]->h, TVC_BYKEYBOARD);
    break;
  case VK_LEFT:
    if (!c) break;
    if (c->state & TVIS_EXPANDED) expand(h, c->h, TVE_COLLAPSE, TVC_BYKEYBOARD);
    else if (c->parent != &t->root) select(h, c->parent->h, TVC_BYKEYBOARD);
    break;
  case VK_ADD:
    if (c) expand(h, c->h, TVE_EXPAND, TVC_BYKEYBOARD);
    break;
  case VK_SUBTRACT:
    if (c) expand(h, c->h, TVE_COLLAPSE, TVC_BYKEYBOARD);
    break;
  case VK_MULTIPLY: {
    if (!c) break;
    // A list of handles replaces recursion, since a handler may add or delete items while the
    // subtree is being opened.
    std::vector<HTREEITEM> todo{c->h};
    while (!todo.empty()) {   // expanding may fill items: look again after each
      HTREEITEM x = todo.back();
      todo.pop_back();
      expand(h, x, TVE_EXPAND, TVC_BYKEYBOARD);
      if (TvNode *xn = node(t, x))
        for (TvNode *k : xn->kids) todo.push_back(k->h);
    }
    break;
  }
  case VK_RETURN: {
    NMHDR hdr{};
    notify(h, NM_RETURN, &hdr);
    break;
  }
  case VK_F2:
    if (c && (styleof(h) & TVS_EDITLABELS)) beginedit(h, c->h);
    break;
  }
}

void typed(HWND h, TreeState *t, char ch) {
  auto &vis = visible(h, t);
  int n = (int)vis.size();
  if (!n) return;
  TvNode *c = node(t, t->caret);
  int from = c && isvisible(h, t, c) ? c->row : -1;
  auto fold = [](unsigned char x) { return (x >= 'A' && x <= 'Z') ? x + 32 : x; };
  for (int k = 1; k <= n; k++) {
    // The search begins below the selection and wraps round, reaching the selected row last. With
    // 5 rows and row 2 selected the order is 3, 4, 0, 1, 2; without a selection it begins at row
    // 0.
    TvNode *x = vis[(from + k + n) % n];
    std::string s = textof(h, x);
    if (!s.empty() && fold(s[0]) == fold(ch)) {
      select(h, x->h, TVC_BYKEYBOARD);
      return;
    }
  }
}

void press(HWND h, TreeState *t, LPARAM lp, bool dbl) {
  // Noted before SetFocus below changes it: a click that merely brings the focus must not start an
  // edit.
  bool hadfocus = GetFocus() == h;
  if (t->edit) endedit(h, false);
  if (!hadfocus) SetFocus(h);
  POINT pt{GET_X_LPARAM(lp), GET_Y_LPARAM(lp)};
  UINT f = 0;
  HTREEITEM it = hittest(h, t, pt, &f);
  NMHDR hdr{};
  if (dbl) {
    if (it && (f & (TVHT_ONITEM | TVHT_ONITEMBUTTON))) {
      if (f & TVHT_ONITEMBUTTON) expand(h, it, TVE_TOGGLE, TVC_BYMOUSE);
      else if (!notify(h, NM_DBLCLK, &hdr)) expand(h, it, TVE_TOGGLE, TVC_BYMOUSE);
    } else {
      notify(h, NM_DBLCLK, &hdr);
    }
    // Forgetting the press keeps the next single click from being taken as the second, slow one
    // that starts an edit.
    t->lastpress = nullptr;
    return;
  }
  if (it && (f & TVHT_ONITEMBUTTON)) {
    expand(h, it, TVE_TOGGLE, TVC_BYMOUSE);
  } else if (it && (f & TVHT_ONITEM)) {
    DWORD now = GetMessageTime();
    // A label edit begins with a second click on the label of the selected item, later than a
    // double click would be. The subtraction is unsigned, so it also holds when the message clock
    // wraps round.
    bool again = it == t->caret && t->lastpress == it && hadfocus && (f & TVHT_ONITEMLABEL) &&
                 now - t->lastpresstime > GetDoubleClickTime();
    t->lastpress = it;
    t->lastpresstime = now;
    if (again && (styleof(h) & TVS_EDITLABELS)) {
      beginedit(h, it);
      return;
    }
    select(h, it, TVC_BYMOUSE);
  }
  notify(h, NM_CLICK, &hdr);
}

// ------------------------------------------------------------ messages
// Each message has a handler of its own, found through the table below;
// they run only on a tree that has its state.
typedef LRESULT (*TreeHandler)(HWND h, TreeState *t, UINT msg, WPARAM wp, LPARAM lp);

LRESULT ondestroy(HWND h, TreeState *t, UINT, WPARAM, LPARAM) {
  while (!t->root.kids.empty()) deletenode(h, t, t->root.kids.back());
  return 0;
}

LRESULT oninsertitem(HWND h, TreeState *t, UINT, WPARAM, LPARAM lp) {
  return (LRESULT)insert(h, t, (const TVINSERTSTRUCT *)lp);
}

LRESULT ondeleteitem(HWND h, TreeState *t, UINT, WPARAM, LPARAM lp) {
  HTREEITEM it = (HTREEITEM)lp;
  if (it == TVI_ROOT || !it) {
    while (!t->root.kids.empty()) deletenode(h, t, t->root.kids.back());
    t->top = 0;
    return TRUE;
  }
  TvNode *n = node(t, it);
  if (!n) return FALSE;
  // An edit on this item is cancelled before the item goes. That sends a notice, after which the
  // item may be gone already.
  if (t->editing == it) endedit(h, true);
  if ((n = node(t, it))) deletenode(h, t, n);
  return TRUE;
}

LRESULT onexpand(HWND h, TreeState *, UINT, WPARAM wp, LPARAM lp) {
  return expand(h, (HTREEITEM)lp, (UINT)wp, TVC_UNKNOWN);
}
LRESULT ongetnextitem(HWND h, TreeState *t, UINT, WPARAM wp, LPARAM lp) {
  return (LRESULT)nextitem(h, t, (UINT)wp, (HTREEITEM)lp);
}
LRESULT ongetitem(HWND h, TreeState *t, UINT, WPARAM, LPARAM lp) { return getitem(h, t, (TVITEM *)lp); }
LRESULT onsetitem(HWND h, TreeState *t, UINT, WPARAM, LPARAM lp) { return setitem(h, t, (const TVITEM *)lp); }
LRESULT ongetcount(HWND, TreeState *t, UINT, WPARAM, LPARAM) { return (LRESULT)t->items.size(); }

LRESULT ongetvisiblecount(HWND h, TreeState *t, UINT, WPARAM, LPARAM) {
  RECT rc;
  GetClientRect(h, &rc);
  // Unlike pagerows this can be 0, in a window lower than one row.
  return rc.bottom / rowheight(h, t);
}

LRESULT ongetindent(HWND, TreeState *t, UINT, WPARAM, LPARAM) { return t->indent; }

LRESULT onsetindent(HWND h, TreeState *t, UINT, WPARAM wp, LPARAM) {
  t->indent = std::max(0, (int)wp);
  InvalidateRect(h, nullptr, TRUE);
  return 0;
}

LRESULT ongetitemheight(HWND h, TreeState *t, UINT, WPARAM, LPARAM) { return rowheight(h, t); }

LRESULT onsetitemheight(HWND h, TreeState *t, UINT, WPARAM wp, LPARAM) {
  int old = rowheight(h, t);
  // -1 goes back to the height taken from font and images; other values are held to at least 1, as
  // rowheight is used as a divisor.
  t->itemheight = (int)wp == -1 ? 0 : std::max(1, (int)wp);
  changed(h, t);
  return old;
}

LRESULT ongetitemrect(HWND h, TreeState *t, UINT, WPARAM wp, LPARAM lp) {
  return itemrect(h, t, (RECT *)lp, wp != 0);
}

LRESULT onhittest(HWND h, TreeState *t, UINT, WPARAM, LPARAM lp) {
  auto *hi = (TVHITTESTINFO *)lp;
  if (!hi) return 0;
  hi->hItem = hittest(h, t, hi->pt, &hi->flags);
  return (LRESULT)hi->hItem;
}

LRESULT onselectitem(HWND h, TreeState *t, UINT, WPARAM wp, LPARAM lp) {
  HTREEITEM it = (HTREEITEM)lp;
  if (wp == TVGN_CARET) return select(h, it, TVC_UNKNOWN);
  if (it && !node(t, it)) return FALSE;
  if (wp == TVGN_FIRSTVISIBLE) {
    ensurevisible(h, it);
    TvNode *n = node(t, it);
    // ensurevisible has opened the ancestors, so the item has a row. settop may still place it
    // lower when fewer rows than a page follow it.
    if (n && isvisible(h, t, n)) settop(h, t, n->row);
    return n != nullptr;
  }
  if (wp == TVGN_DROPHILITE) {
    // The highlight bit is moved from the old target to the new one; a null item just takes it
    // away.
    if (TvNode *o = node(t, t->drop)) o->state &= ~TVIS_DROPHILITED;
    t->drop = it;
    if (TvNode *n = node(t, it)) n->state |= TVIS_DROPHILITED;
    InvalidateRect(h, nullptr, TRUE);
    return TRUE;
  }
  return FALSE;
}

LRESULT onensurevisible(HWND h, TreeState *t, UINT, WPARAM, LPARAM lp) {
  if (!node(t, (HTREEITEM)lp)) return FALSE;
  ensurevisible(h, (HTREEITEM)lp);
  return TRUE;
}

LRESULT onsortchildren(HWND h, TreeState *t, UINT msg, WPARAM, LPARAM lp) {
  const TVSORTCB *cb = msg == TVM_SORTCHILDRENCB ? (const TVSORTCB *)lp : nullptr;
  if (msg == TVM_SORTCHILDRENCB && (!cb || !cb->lpfnCompare)) return FALSE;
  HTREEITEM ph = cb ? cb->hParent : (HTREEITEM)lp;
  TvNode *p = parentnode(t, ph);
  if (!p) return FALSE;
  if (cb) {
    sortkids(p, [cb](TvNode *a, TvNode *b) { return cb->lpfnCompare(a->data, b->data, cb->lParam) < 0; });
    // The caller's order says nothing about the texts, so TVI_SORT may not rely on it.
    p->kidssorted = false;
  } else {
    std::vector<std::pair<TvNode *, std::string>> keyed;   // callback texts asked once each
    for (TvNode *k : p->kids) keyed.emplace_back(k, textof(h, k));
    std::stable_sort(keyed.begin(), keyed.end(),
                     [](const auto &a, const auto &b) { return cmptext(a.second, b.second) < 0; });
    // Asking for the texts may have run the parent's handler, so the item is looked up again. The
    // sort is dropped if the number of kids no longer fits.
    p = parentnode(t, ph);
    if (!p || keyed.size() != p->kids.size()) return FALSE;   // changed under us
    for (size_t i = 0; i < keyed.size(); i++) p->kids[i] = keyed[i].first;
    p->posvalid = 0;
    p->kidssorted = true;
    for (TvNode *k : p->kids)
      if (k->textcb) p->kidssorted = false;
  }
  changed(h, t);
  return TRUE;
}

LRESULT onsetimagelist(HWND h, TreeState *t, UINT, WPARAM wp, LPARAM lp) {
  HIMAGELIST &slot = wp == TVSIL_STATE ? t->stateil : t->normal;
  HIMAGELIST old = slot;
  // The old list goes back to the caller; the tree does not destroy image lists, not even at its
  // end.
  if (wp == TVSIL_STATE || wp == TVSIL_NORMAL) slot = (HIMAGELIST)lp;
  t->rowh = 0;
  changed(h, t);
  return (LRESULT)old;
}

LRESULT ongetimagelist(HWND, TreeState *t, UINT, WPARAM wp, LPARAM) {
  return (LRESULT)(wp == TVSIL_STATE ? t->stateil : wp == TVSIL_NORMAL ? t->normal : nullptr);
}

LRESULT oneditlabel(HWND h, TreeState *, UINT, WPARAM, LPARAM lp) { return (LRESULT)beginedit(h, (HTREEITEM)lp); }
LRESULT ongeteditcontrol(HWND, TreeState *t, UINT, WPARAM, LPARAM) { return (LRESULT)t->edit; }

LRESULT onendeditlabelnow(HWND h, TreeState *t, UINT, WPARAM wp, LPARAM) {
  bool was = t->edit != nullptr;
  endedit(h, wp != 0);
  return was;
}

LRESULT answerzero(HWND, TreeState *, UINT, WPARAM, LPARAM) { return 0; }
LRESULT answerone(HWND, TreeState *, UINT, WPARAM, LPARAM) { return 1; }

LRESULT onsetcolor(HWND h, TreeState *t, UINT msg, WPARAM, LPARAM lp) {
  COLORREF &c = msg == TVM_SETBKCOLOR ? t->bk : t->fg;
  COLORREF old = c;
  c = (COLORREF)lp;
  InvalidateRect(h, nullptr, TRUE);
  // Going through LONG keeps CLR_INVALID, the mark for the system colour, at -1 in a 64 bit
  // result.
  return (LRESULT)(LONG)old;
}

LRESULT onpaint(HWND h, TreeState *t, UINT, WPARAM, LPARAM) {
  paint(h, t);
  return 0;
}

LRESULT ongetfont(HWND h, TreeState *, UINT msg, WPARAM wp, LPARAM lp) {
  return (LRESULT)controlfont((HFONT)DefWindowProc(h, msg, wp, lp));
}

LRESULT onsetfont(HWND h, TreeState *t, UINT msg, WPARAM wp, LPARAM lp) {
  DefWindowProc(h, msg, wp, lp);
  t->rowh = 0;
  // Stored widths belong to the old font. The bold font needs nothing here, since paint compares
  // boldof with the font in use.
  for (auto &i : t->items) i.second->textw = -1;
  changed(h, t);
  return 0;
}

LRESULT onsize(HWND h, TreeState *t, UINT, WPARAM, LPARAM) {
  // The rows do not depend on the window's size, but the page, the bars and the scroll limits do.
  updatescroll(h, t);
  return 0;
}

LRESULT onvscroll(HWND h, TreeState *t, UINT, WPARAM wp, LPARAM) {
  int page = pagerows(h, t), top = t->top;
  switch (LOWORD(wp)) {
  case SB_LINEUP: top--; break;
  case SB_LINEDOWN: top++; break;
  case SB_PAGEUP: top -= page; break;
  case SB_PAGEDOWN: top += page; break;
  case SB_THUMBTRACK:
  case SB_THUMBPOSITION: top = HIWORD(wp); break;
  case SB_TOP: top = 0; break;
  // One past the last possible top; settop brings it back to the last page.
  case SB_BOTTOM: top = (int)visible(h, t).size(); break;
  }
  settop(h, t, top);
  return 0;
}

LRESULT onhscroll(HWND h, TreeState *t, UINT, WPARAM wp, LPARAM) {
  RECT rc;
  GetClientRect(h, &rc);
  int left = t->left, line = 8;
  switch (LOWORD(wp)) {
  case SB_LINELEFT: left -= line; break;
  case SB_LINERIGHT: left += line; break;
  case SB_PAGELEFT: left -= rc.right; break;
  case SB_PAGERIGHT: left += rc.right; break;
  case SB_THUMBTRACK:
  case SB_THUMBPOSITION: left = HIWORD(wp); break;
  case SB_LEFT: left = 0; break;
  // visible is called first for its effect on extent, which may be stale; setleft then limits the
  // value.
  case SB_RIGHT: left = (visible(h, t), t->extent); break;
  }
  setleft(h, t, left);
  return 0;
}

LRESULT onmousewheel(HWND h, TreeState *t, UINT, WPARAM wp, LPARAM) {
  // A full notch of 120 moves three rows: 3 * 120 / 120. A half notch gives 180 / 120, cut to one
  // row.
  settop(h, t, t->top - 3 * (short)HIWORD(wp) / WHEEL_DELTA);
  return 0;
}

LRESULT ongetdlgcode(HWND, TreeState *, UINT, WPARAM, LPARAM) { return DLGC_WANTARROWS | DLGC_WANTCHARS; }

LRESULT onkeydown(HWND h, TreeState *t, UINT, WPARAM wp, LPARAM) {
  keydown(h, t, wp);
  return 0;
}

LRESULT onchar(HWND h, TreeState *t, UINT, WPARAM wp, LPARAM) {
  // Plus, minus and star open and close items as keys in keydown, so their characters must not
  // also start a search; blanks and control characters are left out as well.
  if (wp > ' ' && wp != '+' && wp != '-' && wp != '*') typed(h, t, (char)wp);
  return 0;
}

LRESULT onbuttondown(HWND h, TreeState *t, UINT msg, WPARAM, LPARAM lp) {
  press(h, t, lp, msg == WM_LBUTTONDBLCLK);
  return 0;
}

LRESULT onrbuttondown(HWND h, TreeState *t, UINT, WPARAM, LPARAM lp) {
  if (t->edit) endedit(h, false);
  SetFocus(h);
  NMHDR hdr{};
  // When the parent does not claim the click, it becomes a context menu request, whose point has
  // to be in screen pixels.
  if (!notify(h, NM_RCLICK, &hdr)) {
    POINT p{GET_X_LPARAM(lp), GET_Y_LPARAM(lp)};
    ClientToScreen(h, &p);
    SendMessage(h, WM_CONTEXTMENU, (WPARAM)h, MAKELPARAM(p.x, p.y));
  }
  return 0;
}

LRESULT onfocus(HWND h, TreeState *, UINT msg, WPARAM, LPARAM) {
  NMHDR hdr{};
  notify(h, msg == WM_SETFOCUS ? NM_SETFOCUS : NM_KILLFOCUS, &hdr);
  // The selection's colours depend on the focus, so they are drawn anew at both changes.
  InvalidateRect(h, nullptr, TRUE);
  return 0;
}

// Searched from the top, and the first match is used. Where a handler serves two messages it tells
// them apart by msg if they differ in effect, as onsetcolor and onsortchildren do.
const struct {
  UINT msg;
  TreeHandler handler;
} treehandlers[] = {
    {WM_DESTROY, ondestroy},
    {TVM_INSERTITEM, oninsertitem},
    {TVM_DELETEITEM, ondeleteitem},
    {TVM_EXPAND, onexpand},
    {TVM_GETNEXTITEM, ongetnextitem},
    {TVM_GETITEM, ongetitem},
    {TVM_SETITEM, onsetitem},
    {TVM_GETCOUNT, ongetcount},
    {TVM_GETVISIBLECOUNT, ongetvisiblecount},
    {TVM_GETINDENT, ongetindent},
    {TVM_SETINDENT, onsetindent},
    {TVM_GETITEMHEIGHT, ongetitemheight},
    {TVM_SETITEMHEIGHT, onsetitemheight},
    {TVM_GETITEMRECT, ongetitemrect},
    {TVM_HITTEST, onhittest},
    {TVM_SELECTITEM, onselectitem},
    {TVM_ENSUREVISIBLE, onensurevisible},
    {TVM_SORTCHILDREN, onsortchildren},
    {TVM_SORTCHILDRENCB, onsortchildren},
    {TVM_SETIMAGELIST, onsetimagelist},
    {TVM_GETIMAGELIST, ongetimagelist},
    {TVM_EDITLABEL, oneditlabel},
    {TVM_GETEDITCONTROL, ongeteditcontrol},
    {TVM_ENDEDITLABELNOW, onendeditlabelnow},
    {TVM_GETTOOLTIPS, answerzero},
    {TVM_SETBKCOLOR, onsetcolor},
    {TVM_SETTEXTCOLOR, onsetcolor},
    {WM_PAINT, onpaint},
    {WM_ERASEBKGND, answerone},
    {WM_GETFONT, ongetfont},
    {WM_SETFONT, onsetfont},
    {WM_SIZE, onsize},
    {WM_VSCROLL, onvscroll},
    {WM_HSCROLL, onhscroll},
    {WM_MOUSEWHEEL, onmousewheel},
    {WM_GETDLGCODE, ongetdlgcode},
    {WM_KEYDOWN, onkeydown},
    {WM_CHAR, onchar},
    {WM_LBUTTONDOWN, onbuttondown},
    {WM_LBUTTONDBLCLK, onbuttondown},
    {WM_RBUTTONDOWN, onrbuttondown},
    {WM_SETFOCUS, onfocus},
    {WM_KILLFOCUS, onfocus},
};

LRESULT CALLBACK treeproc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
  TreeState *t = tv(h);
  switch (msg) {
  case WM_NCCREATE:
    // The state lives from WM_NCCREATE to WM_NCDESTROY. By then ondestroy has deleted the items at
    // WM_DESTROY, and clearing the slot sends later messages to the default procedure.
    SetWindowLongPtr(h, 0, (LONG_PTR) new TreeState);
    SetProp(h, TREEVIEW_PROP, (HANDLE)1);
    return DefWindowProc(h, msg, wp, lp);
  case WM_NCDESTROY:
    if (t) {
      if (t->bold) DeleteObject(t->bold);
      delete t;
      SetWindowLongPtr(h, 0, 0);
    }
    return DefWindowProc(h, msg, wp, lp);
  }
  if (t)
    for (const auto &r : treehandlers)
      if (r.msg == msg) return r.handler(h, t, msg, wp, lp);
  return DefWindowProc(h, msg, wp, lp);
}

}  // namespace

// The extra bytes hold the TreeState pointer that tv reads, and without CS_DBLCLKS the window
// would get no WM_LBUTTONDBLCLK.
void registertreeview() { registersystem(WC_TREEVIEW, treeproc, sizeof(void *), CS_DBLCLKS); }

}  // namespace wa
