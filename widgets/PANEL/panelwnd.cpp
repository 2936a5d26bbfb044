// The panel window: its menus, the selection with its focus rectangle,
// dragging and arrow keys, cut, copy and paste, activation, destruction,
// and the handlers of the extension's hooks.
#include <cstdlib>

#include "panel.h"

namespace {

// The refusal path in panel.cpp unregisters the class by this same name, so the two must change
// together.
const char kPanelClass[] = "PANEL";

// Null while CreateWindowEx is still running and again once destroy() has cleared it; PanelWndProc
// then leaves messages to DefWindowProc.
PanelState *stateof(HWND panel) { return (PanelState *)GetWindowLongPtr(panel, WW_PANEL_STATE); }
int isactive(HWND panel) { return (int)GetWindowLongPtr(panel, WW_PANEL_ACTIVE); }
void sethead(HWND panel, PanelItemNode *head) { SetWindowLongPtr(panel, WW_PANEL_ITEMS, (LONG_PTR)head); }

// Doubles as the test whether a window is an item of this panel. It compares top item windows
// only, so a control inside an item gives null.
PanelItemNode *nodeof(HWND panel, HWND item) {
  for (PanelItemNode *n = PanelItems(panel); n; n = n->next)
    if (n->item == item) return n;
  return nullptr;
}

// Drawing it twice erases it (an XOR drawing).
void drawfocus(PanelState *ps) {
  HDC dc = GetDC(ps->panel);
  DrawFocusRect(dc, &ps->focus);
  ReleaseDC(ps->panel, dc);
}

// Leaves selwnd alone, and rightbutton still looks at it: a click on the bare panel does not by
// itself grey Paste.
void dropselection(PanelState *ps) {
  if (!ps->selected) return;
  ps->selected = 0;
  drawfocus(ps);
}

// The item's window rectangle in panel client coordinates, grown by 1.
void focusaround(PanelState *ps, HWND item) {
  GetWindowRect(item, &ps->focus);
  MapWindowPoints(nullptr, ps->panel, (POINT *)&ps->focus, 2);
  InflateRect(&ps->focus, 1, 1);
}

// A child without a node, or a kind without ItemMoveable, counts as moveable; only a library's
// zero forbids it.
int moveable(HWND panel, HWND item) {
  PanelItemNode *n = nodeof(panel, item);
  if (!n || !n->type->ItemMoveable) return 1;
  return n->type->ItemMoveable(item) != 0;
}

// The selected window onto the focus rectangle shrunk by 1.
void placeselected(PanelState *ps) {
  const RECT &f = ps->focus;
  MoveWindow(ps->selwnd, f.left + 1, f.top + 1, f.right - f.left - 2, f.bottom - f.top - 2, TRUE);
}

// Reached through WM_PARENTNOTIFY, with pt in panel coordinates. The old selection goes first, so
// a click on an item that may not move still ends it.
void select(PanelState *ps, POINT pt) {
  if (ps->selected) {
    drawfocus(ps);
    ps->selected = 0;
    ps->selwnd = nullptr;
  }
  // The starting point for drag, which works with differences between mouse points.
  ps->last = pt;
  HWND item = ChildWindowFromPoint(ps->panel, pt);
  if (!item || item == ps->panel) return;
  // Raised before the moveable test, so fixed items come to the front as well.
  SetWindowPos(item, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  if (!moveable(ps->panel, item)) return;
  ps->selwnd = item;
  focusaround(ps, item);
  drawfocus(ps);
  ps->selected = 1;
}

// Moves the outline alone; the window stays put until drop. From last point (30, 30) to (37, 28)
// the outline shifts by 7 and -2. While the item's own frame moves it, nothing is done here.
void drag(PanelState *ps, POINT pt) {
  if (!ps->selected || ps->moving) return;
  drawfocus(ps);
  OffsetRect(&ps->focus, pt.x - ps->last.x, pt.y - ps->last.y);
  drawfocus(ps);
  ps->last = pt;
}

void drop(PanelState *ps) {
  if (!ps->selected || ps->moving) return;
  drawfocus(ps);
  placeselected(ps);
  // RDW_UPDATENOW finishes the repaint before the outline is drawn again; a later paint would wipe
  // it out. A click without a drag comes through here too and puts the item back where it was.
  RedrawWindow(ps->panel, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW | RDW_ALLCHILDREN);
  drawfocus(ps);
}

// One pixel per key press. Other keys give a shift of 0,0 and leave the item in place. The library
// is asked again, since its answer may have changed since the selection.
void arrow(PanelState *ps, int key) {
  if (!ps->selected || !moveable(ps->panel, ps->selwnd)) return;
  drawfocus(ps);
  int dx = key == VK_LEFT ? -1 : key == VK_RIGHT ? 1 : 0;
  int dy = key == VK_UP ? -1 : key == VK_DOWN ? 1 : 0;
  OffsetRect(&ps->focus, dx, dy);
  placeselected(ps);
  drawfocus(ps);
}

void cut(PanelState *ps) {
  if (!ps->selected) return;
  PanelItemNode *n = nodeof(ps->panel, ps->selwnd);
  // The node is not removed here: the library destroys the window, and the hook's
  // PanelItemDestroyed then drops the selection and unlinks the node. Do not use n after this
  // call.
  if (n && n->type->ItemDelete) n->type->ItemDelete(n->item);
}

void copy(PanelState *ps) {
  if (!ps->selected) return;
  PanelItemNode *n = nodeof(ps->panel, ps->selwnd);
  if (!n || !n->type->ItemCopy) return;
  // The new block is fetched before the old one is freed, so a refused copy keeps the previous
  // block for Paste.
  void *block = n->type->ItemCopy(n->item);
  if (!block) return;
  free(ps->copyblock);
  ps->copyblock = block;
  ps->copytype = n->type;
  ps->copyheld = 1;
}

// copyheld guarantees that copytype is set. The block stays with the panel, so it can be pasted
// repeatedly, at the point of the last right click.
void paste(PanelState *ps) {
  if (!ps->copyheld || !ps->copytype->ItemPaste) return;
  HWND item = ps->copytype->ItemPaste(ps->panel, ps->copyblock, panelext.pastept.x, panelext.pastept.y);
  if (item) AddPanelItem(ps->panel, ps->copytype, item);
}

// Flips the state and puts the opposite action on the menus. Both the bar and the popup are
// changed by position, so the Activate entry must stay first in each.
void activate(HWND panel) {
  int active = !isactive(panel);
  SetWindowLongPtr(panel, WW_PANEL_ACTIVE, active);
  const char *label = active ? "&Suspend" : "&Activate";
  for (HMENU m : {panelext.popup, GetMenu(panel)})
    ModifyMenu(m, 0, MF_BYPOSITION | MF_STRING, IDM_ACTIVATE, label);
  DrawMenuBar(panel);
  for (PanelItemNode *n = PanelItems(panel); n; n = n->next) {
    if (active && n->type->ItemActivate) n->type->ItemActivate(n->item);
    if (!active && n->type->ItemSuspend) n->type->ItemSuspend(n->item);
  }
}

// Cut, Copy and Paste as the panel's state allows them, then the popup.
void rightbutton(PanelState *ps, POINT pt) {
  // Kept in client coordinates for ItemPaste, so it must be stored before ClientToScreen changes
  // pt for the popup.
  panelext.pastept = pt;
  int suspended = !isactive(ps->panel);
  auto both = [&](HWND item) {
    PanelItemNode *n = nodeof(ps->panel, item);
    return n && n->type->ItemCopy && n->type->ItemPaste;
  };
  int cut = suspended && ps->selected;
  int copy = suspended && ps->selected && both(ps->selwnd);
  int paste = suspended && ps->copyheld && both(ps->selwnd);
  EnableMenuItem(panelext.popup, IDM_CUT, MF_BYCOMMAND | (cut ? MF_ENABLED : MF_GRAYED));
  EnableMenuItem(panelext.popup, IDM_COPY, MF_BYCOMMAND | (copy ? MF_ENABLED : MF_GRAYED));
  EnableMenuItem(panelext.popup, IDM_PASTE, MF_BYCOMMAND | (paste ? MF_ENABLED : MF_GRAYED));
  ClientToScreen(ps->panel, &pt);
  // The choice comes back to the panel as WM_COMMAND and ends up in command().
  TrackPopupMenu(panelext.popup, TPM_LEFTBUTTON, pt.x, pt.y, 0, ps->panel, nullptr);
}

void command(PanelState *ps, int id) {
  HWND panel = ps->panel;
  // With three kinds the ids 1004 to 1006 mean registry positions 0 to 2. The range has room for
  // 996 kinds before it would reach IDM_CUT at 2000.
  if (id >= IDM_ADDITEM && id < IDM_ADDITEM + panelext.nkinds) {
    AddNewItem(panel, ItemTypeAt(id - IDM_ADDITEM));
    return;
  }
  switch (id) {
    case IDM_ACTIVATE: activate(panel); break;
    case IDM_RENAME: RenamePanel(panel); break;
    case IDM_SAVE: SavePanelFile(panel); break;
    case IDM_SHOWITEMS: ShowItemsDialog(panel); break;
    case IDM_CUT: cut(ps); break;
    case IDM_COPY: copy(ps); break;
    case IDM_PASTE: paste(ps); break;
  }
}

// Works on a local head and writes it back, so removing the first node needs no special case. The
// item's window is not touched; an unknown node changes nothing.
void unlinknode(HWND panel, PanelItemNode *node) {
  PanelItemNode *head = PanelItems(panel);
  for (PanelItemNode **p = &head; *p; p = &(*p)->next)
    if (*p == node) {
      *p = node->next;
      free(node);
      sethead(panel, head);
      return;
    }
}

void unlinkstate(PanelState *ps) {
  for (PanelState **p = &panelext.panels; *p; p = &(*p)->next)
    if (*p == ps) {
      *p = ps->next;
      return;
    }
}

// Runs on WM_DESTROY, while the item windows still exist. Items go before the state, because
// PanelItemDestroyed finds the panel through the list of states.
void destroy(HWND panel) {
  int active = isactive(panel);
  PanelState *ps = stateof(panel);
  // The head is read afresh each round, since ItemDelete normally gets the node unlinked and freed
  // through the hook. That is also why the item's handle is copied first.
  while (PanelItemNode *n = PanelItems(panel)) {
    HWND item = n->item;
    if (active && n->type->ItemSuspend) n->type->ItemSuspend(item);
    if (n->type->ItemDelete) n->type->ItemDelete(item);
    // A library that left its window (and so the node) in place must not
    // hold the loop: the panel unlinks the node and ends the window itself.
    if (PanelItemNode *left = nodeof(panel, item)) {
      unlinknode(panel, left);
      if (IsWindow(item)) DestroyWindow(item);
    }
  }
  if (ps) {
    unlinkstate(ps);
    free(ps->copyblock);
    free(ps);
  }
  // Messages that follow WM_DESTROY must not find the freed state.
  SetWindowLongPtr(panel, WW_PANEL_STATE, 0);
}

// The "Add &Item" popup: one entry per kind, each inserted at the top.
HMENU additems(void) {
  HMENU m = CreatePopupMenu();
  int i = 0;
  for (ItemType *t = panelext.types; t; t = t->next, i++)
    InsertMenu(m, 0, MF_BYPOSITION | MF_STRING, IDM_ADDITEM + i, t->name);
  return m;
}

HMENU panelbar(void) {
  HMENU bar = CreateMenu();
  AppendMenu(bar, MF_STRING, IDM_ACTIVATE, "&Activate");
  AppendMenu(bar, MF_STRING, IDM_RENAME, "&Rename");
  AppendMenu(bar, MF_STRING, IDM_SAVE, "&Save");
  AppendMenu(bar, MF_POPUP, (UINT_PTR)additems(), "Add &Item");
  HMENU items = CreatePopupMenu();
  AppendMenu(items, MF_STRING, IDM_SHOWITEMS, "&Show");
  AppendMenu(bar, MF_POPUP, (UINT_PTR)items, "I&tems");
  return bar;
}

// Built with the first panel. Its "Add &Item" popup is its own copy: the
// first panel's bar goes with that panel.
void sharedpopup(void) {
  if (panelext.popup) return;
  HMENU p = CreatePopupMenu();
  AppendMenu(p, MF_STRING, IDM_ACTIVATE, "&Activate");
  AppendMenu(p, MF_STRING, IDM_RENAME, "&Rename");
  AppendMenu(p, MF_STRING, IDM_SAVE, "&Save");
  AppendMenu(p, MF_SEPARATOR, 0, nullptr);
  AppendMenu(p, MF_POPUP, (UINT_PTR)additems(), "Add &Item");
  AppendMenu(p, MF_SEPARATOR, 0, nullptr);
  AppendMenu(p, MF_STRING, IDM_CUT, "C&ut");
  AppendMenu(p, MF_STRING, IDM_COPY, "C&opy");
  AppendMenu(p, MF_STRING, IDM_PASTE, "P&aste");
  panelext.popup = p;
  panelext.tevicon = LoadIcon(kitext.tevmodule, "TEVIcon");
}

LRESULT CALLBACK PanelWndProc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
  PanelState *ps = stateof(h);
  if (ps) {
    // Signed coordinates, since a drag can leave the panel to the left or top. The value has
    // meaning only for the mouse cases and WM_PARENTNOTIFY.
    POINT pt = {GET_X_LPARAM(lp), GET_Y_LPARAM(lp)};
    switch (msg) {
      // A press on an item goes to the item's window, and the panel learns of it only by this
      // notice. WM_LBUTTONDOWN therefore means the bare panel and drops the selection.
      case WM_PARENTNOTIFY:
        if (LOWORD(wp) == WM_LBUTTONDOWN) select(ps, pt);
        break;
      case WM_LBUTTONDOWN: dropselection(ps); break;
      case WM_MOUSEMOVE:
        if (wp & MK_LBUTTON) drag(ps, pt);
        break;
      case WM_LBUTTONUP: drop(ps); break;
      case WM_KEYDOWN:
        if (ps->selected) arrow(ps, (int)wp);
        break;
      case WM_CHAR:
        // The characters of Ctrl+C, Ctrl+X and Ctrl+V.
        if (wp == 3) copy(ps);
        else if (wp == 24) cut(ps);
        else if (wp == 22) paste(ps);
        break;
      case WM_RBUTTONDOWN: rightbutton(ps, pt); break;
      case WM_COMMAND: command(ps, LOWORD(wp)); break;
      case WM_ITEMREPLACED:
        // Sent before the old window is destroyed: with the node already on the new one,
        // PanelItemDestroyed finds nothing to unlink for the old handle.
        if (PanelItemNode *n = nodeof(h, (HWND)wp)) n->item = (HWND)lp;
        ps->selwnd = (HWND)lp;
        break;
      case WM_ACTIVATE:
      case WM_ENTERSIZEMOVE:
      case WM_EXITSIZEMOVE:
        if (ps->selected) drawfocus(ps);
        break;
      case WM_DESTROY: destroy(h); break;
    }
  }
  return DefWindowProc(h, msg, wp, lp);
}

}  // namespace

void DestroyPanels(void) {
  while (PanelState *ps = panelext.panels) {
    // Normally WM_DESTROY makes destroy() unlink and free ps, so afterwards the pointer may only
    // be compared, not followed.
    if (IsWindow(ps->panel)) DestroyWindow(ps->panel);
    // A panel whose window was already gone is dropped by hand.
    if (panelext.panels == ps) {
      unlinkstate(ps);
      free(ps->copyblock);
      free(ps);
    }
  }
}

PanelItemNode *PanelItems(HWND panel) { return (PanelItemNode *)GetWindowLongPtr(panel, WW_PANEL_ITEMS); }

int RegisterPanelClass(void) {
  WNDCLASS wc = {};
  wc.style = CS_DBLCLKS;
  wc.lpfnWndProc = PanelWndProc;
  // Windows zeroes these extra words, so a new window has a null state and an empty item list.
  wc.cbWndExtra = WW_PANEL_WORDS;
  wc.hInstance = kitext.self;
  wc.hIcon = LoadIcon(kitext.self, MAKEINTRESOURCE(102));
  wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
  wc.hbrBackground = (HBRUSH)GetStockObject(LTGRAY_BRUSH);
  wc.lpszClassName = kPanelClass;
  return RegisterClass(&wc) != 0;
}

// A rect is in screen coordinates: left 100, right 500, top 50, bottom 350 gives a window 400 wide
// and 300 high at (100, 50). Without one, Windows chooses place and size.
HWND CreatePanel(const RECT *rect, const char *title) {
  sharedpopup();
  HMENU bar = panelbar();
  int x = CW_USEDEFAULT, y = CW_USEDEFAULT, w = CW_USEDEFAULT, hgt = CW_USEDEFAULT;
  if (rect) {
    x = rect->left;
    y = rect->top;
    w = rect->right - rect->left;
    hgt = rect->bottom - rect->top;
  }
  HWND h = CreateWindowEx(0, kPanelClass, title ? title : "Panel", WS_OVERLAPPEDWINDOW, x, y, w, hgt, nullptr, bar,
                          kitext.self, nullptr);
  if (!h) {
    // The bar belongs to the window once that exists, so only a failed creation destroys it here;
    // further down DestroyWindow takes it along.
    DestroyMenu(bar);
    return nullptr;
  }
  auto *ps = (PanelState *)calloc(1, sizeof(PanelState));
  if (!ps) {
    DestroyWindow(h);
    return nullptr;
  }
  ps->panel = h;
  ps->next = panelext.panels;
  panelext.panels = ps;
  // Stored before the window is shown, so that the messages of showing it already reach the
  // panel's own handling.
  SetWindowLongPtr(h, WW_PANEL_STATE, (LONG_PTR)ps);
  SetWindowLongPtr(h, WW_PANEL_ACTIVE, 0);
  sethead(h, nullptr);
  ShowWindow(h, SW_SHOW);
  UpdateWindow(h);
  return h;
}

void AddPanelItem(HWND panel, ItemType *type, HWND item) {
  auto *node = (PanelItemNode *)calloc(1, sizeof(PanelItemNode));
  if (!node) return;
  node->type = type;
  node->item = item;
  PanelItemNode *head = PanelItems(panel);
  // Pointing at the link instead of the node lets an empty list take the same path; sethead then
  // stores the head, changed or not.
  PanelItemNode **tail = &head;
  while (*tail) tail = &(*tail)->next;
  *tail = node;
  sethead(panel, head);
}

// A null kind, one that cannot be bound, or a library that returns no window adds nothing.
void AddNewItem(HWND panel, ItemType *type) {
  if (!type || !BindItemType(type)) return;
  if (HWND item = type->ItemAdd(panel)) AddPanelItem(panel, type, item);
}

// Called for each WM_DESTROY the hook sees, so most windows may match no panel. The selection is
// dropped before the node goes, to take the outline off the panel.
void PanelItemDestroyed(HWND h) {
  for (PanelState *ps = panelext.panels; ps; ps = ps->next) {
    PanelItemNode *n = nodeof(ps->panel, h);
    if (!n) continue;
    if (ps->selected && ps->selwnd == h) dropselection(ps);
    unlinknode(ps->panel, n);
    return;
  }
}

// On entry the outline is erased and moving stops drag and drop from acting on it. On exit it is
// rebuilt from the window's new rectangle, as the old one no longer fits.
void PanelItemSizeMove(HWND h, int entering) {
  for (PanelState *ps = panelext.panels; ps; ps = ps->next) {
    if (!ps->selected || ps->selwnd != h) continue;
    if (entering) {
      drawfocus(ps);
      ps->moving = 1;
    } else {
      focusaround(ps, h);
      drawfocus(ps);
      ps->moving = 0;
    }
    return;
  }
}

void PanelItemMenuLoop(HWND h) {
  for (PanelState *ps = panelext.panels; ps; ps = ps->next)
    if (ps->selected && nodeof(ps->panel, h)) {
      dropselection(ps);
      return;
    }
}

void PanelForwardMouse(const MSG *m) {
  for (PanelState *ps = panelext.panels; ps; ps = ps->next) {
    // A panel gets its own mouse messages directly; forwarding them would handle each one twice.
    if (m->hwnd == ps->panel) return;
    if (!ps->selected || !nodeof(ps->panel, m->hwnd)) continue;
    POINT pt = {GET_X_LPARAM(m->lParam), GET_Y_LPARAM(m->lParam)};
    // A point (5, 6) in an item whose client area starts at (100, 40) becomes (105, 46). The
    // buttons in wParam go along unchanged, as PanelWndProc tests MK_LBUTTON before dragging.
    MapWindowPoints(m->hwnd, ps->panel, &pt, 1);
    SendMessage(ps->panel, m->message, m->wParam, MAKELPARAM(pt.x, pt.y));
    return;
  }
}
