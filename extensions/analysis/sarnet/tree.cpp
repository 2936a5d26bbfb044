// The "Variable Trace" tree browser: the program's source files with their
// traced variables; a right click offers a variable's or a file's report,
// or the removal of a variable.
#include <cstring>
#include <string>
#include <vector>

#include "sarnet.h"

namespace {

// Shows one MDI window with a tree of source files and, beneath each, its traced variables, and
// turns a right click into a report or a removal. Opening the window fills the tree from the
// global trace list; while it is open, TreeAddTrace and TreeRemoveTrace keep it in step, and with
// no window they do nothing. A node's lParam tells the two kinds apart: a variable's holds its
// VarTrace, a file's is 0. The right click stores the node and trace in a shared record, from
// which the menu command later reads them. RegisterTreeBrowser must succeed before the window can
// be opened.
enum { IMG_CLOSED = 0, IMG_OPEN = 1, IMG_VARIABLE = 8, NIMAGES = 9, IMGW = 18, IMGH = 15 };

const MENUITEMDEF varpopupdef[] = {
    {MF_POPUP | MF_END, 0, "VARPOPUP"}, {0, UM_SHOWVAR, "Show Trace"}, {MF_SEPARATOR, 0, nullptr},
    {MF_END, UM_REMOVE, "Remove Variable"}};
const MENUITEMDEF filepopupdef[] = {{MF_POPUP | MF_END, 0, "FILEPOPUP"}, {MF_END, UM_SHOWFILE, "Show Trace"}};

// State of the single browser window. The images, menus and treebase outlast the window;
// WM_DESTROY clears tree, clicked and clickedtrace.
struct TreeBrowser {
  WNDPROC treebase;     // the platform tree view's procedure
  POINT mouse;          // the last mouse position in the tree
  HIMAGELIST images;
  HMENU varpopup, filepopup;
  HWND tree;
  HTREEITEM clicked;
  // Null when the node clicked was a file. The trace may end before the menu command arrives, so
  // it goes through live() before use.
  VarTrace *clickedtrace;
};
TreeBrowser browser;

// The tree view, remembering where the mouse was.
LRESULT CALLBACK TreeProc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
  // The NM_RCLICK notification brings no position, so it is noted here before the tree view
  // handles the message. The range stops short of the wheel messages, whose coordinates are
  // relative to the screen and not to the window.
  if (msg >= WM_MOUSEFIRST && msg <= WM_MBUTTONDBLCLK) browser.mouse = {GET_X_LPARAM(lp), GET_Y_LPARAM(lp)};
  return CallWindowProc(browser.treebase, h, msg, wp, lp);
}

// The nine images: closed and open folders, the variable; the others are
// the list's own and unused here.
void registerbitmaps(HINSTANCE self) {
  static const DWORD tint[NIMAGES] = {0xc8a000, 0xf0d040, 0x808080, 0x808080, 0x808080,
                                      0x808080, 0x808080, 0x808080, 0x2060d0};
  std::vector<DWORD> px(IMGW * IMGH);
  for (int i = 0; i < NIMAGES; i++) {
    for (int y = 0; y < IMGH; y++)
      for (int x = 0; x < IMGW; x++) {
        // A filled block of 14 by 10 pixels (x 2 to 15, y 3 to 12) on a white ground.
        bool inside = x >= 2 && x < IMGW - 2 && y >= 3 && y < IMGH - 2;
        px[y * IMGW + x] = inside ? tint[i] : 0xffffff;
      }
    // Numbers 103 to 111, in the order of the IMG_ values; RegisterTreeBrowser loads them back by
    // the same sum, so an image's index in the list equals i.
    RegisterBitmapResource(self, MAKEINTRESOURCE(103 + i), IMGW, IMGH, px.data());
  }
}

std::string itemtext(HTREEITEM item) {
  char text[512] = "";
  TVITEM it = {};
  it.mask = TVIF_TEXT;
  it.hItem = item;
  it.pszText = text;
  it.cchTextMax = sizeof text;
  SendMessage(browser.tree, TVM_GETITEM, 0, (LPARAM)&it);
  return text;
}

// Gives 0 for a file's node and also when the query fails, so a nonzero result is a variable's
// trace.
LPARAM itemparam(HTREEITEM item) {
  TVITEM it = {};
  it.mask = TVIF_PARAM;
  it.hItem = item;
  return SendMessage(browser.tree, TVM_GETITEM, 0, (LPARAM)&it) ? it.lParam : 0;
}

HTREEITEM next(HTREEITEM item, UINT how) {
  return (HTREEITEM)SendMessage(browser.tree, TVM_GETNEXTITEM, how, (LPARAM)item);
}

HTREEITEM insert(HTREEITEM parent, HTREEITEM after, const char *text, int image, LPARAM param) {
  TVINSERTSTRUCT is = {};
  is.hParent = parent;
  is.hInsertAfter = after;
  is.item.mask = TVIF_TEXT | TVIF_IMAGE | TVIF_SELECTEDIMAGE | TVIF_PARAM;
  is.item.pszText = (LPSTR)text;
  is.item.iImage = is.item.iSelectedImage = image;
  is.item.lParam = param;
  return (HTREEITEM)SendMessage(browser.tree, TVM_INSERTITEM, 0, (LPARAM)&is);
}

// Finds a file's node by comparing its label, so the label must remain exactly the file name that
// fill() gave it.
HTREEITEM fileitem(const char *file) {
  for (HTREEITEM f = next(nullptr, TVGN_ROOT); f; f = next(f, TVGN_NEXT))
    if (itemtext(f) == file) return f;
  return nullptr;
}

void addvariable(HTREEITEM file, VarTrace *t) {
  // In name order, after the variables of an equal name.
  HTREEITEM after = TVI_FIRST;
  // Compares the variables' names, not the labels, since a label starts with the declaration, as
  // in "extern int total". Adding hidden to count and total passes count, stops at total and
  // inserts after count; if the first child already sorts later, TVI_FIRST stands.
  for (HTREEITEM c = next(file, TVGN_CHILD); c; c = next(c, TVGN_NEXT)) {
    const VarTrace *o = (const VarTrace *)itemparam(c);
    if (o && strcmp(o->var->name, t->var->name) > 0) break;
    after = c;
  }
  const char *decl = tev.GetVariableDescription(t->var);
  insert(file, after, decl ? decl : t->var->name, IMG_VARIABLE, (LPARAM)t);
}

void fill() {
  for (FileRecord *f = tev.GetFileChain(); f; f = f->next) {
    // A file with this bit set gets no node, so fileitem() finds none for its traces and
    // TreeAddTrace leaves them out as well.
    if (f->flags & 1) continue;
    // The parameter 0 marks the node as a file. Files without traces are listed too, so that a
    // later trace finds its parent.
    HTREEITEM item = insert(TVI_ROOT, TVI_LAST, f->name, IMG_CLOSED, 0);
    for (VarTrace *t = sarnet.traces; t; t = t->next)
      if (strcmp(TraceFile(t), f->name) == 0) {
        const char *decl = tev.GetVariableDescription(t->var);
        insert(item, TVI_LAST, decl ? decl : t->var->name, IMG_VARIABLE, (LPARAM)t);
      }
  }
}

void rightclick(HWND host) {
  TVHITTESTINFO ht = {};
  ht.pt = browser.mouse;
  HTREEITEM item = (HTREEITEM)SendMessage(browser.tree, TVM_HITTEST, 0, (LPARAM)&ht);
  if (!item) return;
  RECT rc;
  // TVM_GETITEMRECT expects the item's handle in the first bytes of the rectangle it is about to
  // fill; TRUE asks for the bounds of the text only.
  memcpy(&rc, &item, sizeof item);
  if (!SendMessage(browser.tree, TVM_GETITEMRECT, TRUE, (LPARAM)&rc)) return;
  browser.clicked = item;
  browser.clickedtrace = (VarTrace *)itemparam(item);
  // The menu opens at the mouse's column but at the top of the row, wherever in the row the click
  // fell.
  POINT at = {browser.mouse.x, rc.top};
  ClientToScreen(browser.tree, &at);
  // A loaded menu is a bar with one popup in it, and TrackPopupMenu needs that popup, hence
  // submenu 0.
  HMENU popup = GetSubMenu(browser.clickedtrace ? browser.varpopup : browser.filepopup, 0);
  TrackPopupMenu(popup, TPM_LEFTBUTTON, at.x, at.y, 0, host, nullptr);
}

void setimage(HTREEITEM item, int image) {
  TVITEM it = {};
  it.mask = TVIF_IMAGE | TVIF_SELECTEDIMAGE;
  it.hItem = item;
  it.iImage = it.iSelectedImage = image;
  SendMessage(browser.tree, TVM_SETITEM, 0, (LPARAM)&it);
}

// A trace the popup named that has gone since (removed from the dialog)
// is not used.
bool live(const VarTrace *t) {
  // Compares addresses only and never reads through t, so a pointer to a freed trace may be
  // passed. Null matches nothing and gives false.
  for (const VarTrace *o = sarnet.traces; o; o = o->next)
    if (o == t) return true;
  return false;
}

LRESULT CALLBACK HostProc(HWND host, UINT msg, WPARAM wp, LPARAM lp) {
  switch (msg) {
    case WM_SIZE: {
      LRESULT r = DefMDIChildProc(host, msg, wp, lp);
      RECT rc;
      GetClientRect(host, &rc);
      // The host gets its first WM_SIZE while it is being created, before the tree exists.
      if (browser.tree) MoveWindow(browser.tree, 0, 0, rc.right, rc.bottom, TRUE);
      return r;
    }
    case WM_NOTIFY: {
      const NMHDR *n = (const NMHDR *)lp;
      if (!n || n->hwndFrom != browser.tree) break;
      if (n->code == TVN_ITEMEXPANDING) {
        const NMTREEVIEW *tv = (const NMTREEVIEW *)lp;
        HTREEITEM item = tv->itemNew.hItem;
        // Only a file's node changes between the open and closed folder; a variable keeps its
        // image. Returning FALSE lets the expansion go on.
        if (!itemparam(item)) setimage(item, (tv->action & TVE_EXPAND) ? IMG_OPEN : IMG_CLOSED);
        return FALSE;
      }
      if (n->code == NM_RCLICK) {
        rightclick(host);
        return TRUE;
      }
      break;
    }
    case WM_COMMAND:
      switch (LOWORD(wp)) {
        case UM_SHOWVAR:
          if (live(browser.clickedtrace)) OpenVariableReport(browser.clickedtrace);
          return 0;
        case UM_SHOWFILE:
          // A file with no traced variable beneath it opens no report.
          if (browser.clicked && next(browser.clicked, TVGN_CHILD)) OpenFileReport(itemtext(browser.clicked).c_str());
          return 0;
        case UM_REMOVE:
          if (live(browser.clickedtrace)) StopTrace(browser.clickedtrace);
          browser.clickedtrace = nullptr;
          browser.clicked = nullptr;
          return 0;
      }
      break;
    case WM_DESTROY:
      // Clearing the handles here lets OpenTreeBrowser build a new window next time and makes
      // TreeAddTrace and TreeRemoveTrace return at once.
      if (browser.tree) DestroyWindow(browser.tree);
      browser.tree = nullptr;
      browser.clicked = nullptr;
      browser.clickedtrace = nullptr;
      sarnet.treehost = nullptr;
      tev.MDIUpdate();
      break;
  }
  return DefMDIChildProc(host, msg, wp, lp);
}

}  // namespace

int RegisterTreeBrowser(HINSTANCE self) {
  InitCommonControls();
  registerbitmaps(self);
  RegisterIconResource(self, MAKEINTRESOURCE(114), 32, 32);
  RegisterMenuResource(self, MAKEINTRESOURCE(115), varpopupdef);
  RegisterMenuResource(self, MAKEINTRESOURCE(116), filepopupdef);
  // Made once and kept, so a later call reuses the list and does not add the nine images again.
  if (!browser.images) {
    browser.images = ImageList_Create(IMGW, IMGH, ILC_COLOR24, NIMAGES, 0);
    if (!browser.images) return 0;
    for (int i = 0; i < NIMAGES; i++) {
      HBITMAP b = LoadBitmap(self, MAKEINTRESOURCE(103 + i));
      int at = b ? ImageList_Add(browser.images, b, nullptr) : -1;
      // ImageList_Add copies the pixels, so the bitmap is released whether or not the call
      // succeeded.
      if (b) DeleteObject(b);
      if (at < 0) return 0;
    }
  }
  if (!browser.varpopup) browser.varpopup = LoadMenu(self, MAKEINTRESOURCE(115));
  if (!browser.filepopup) browser.filepopup = LoadMenu(self, MAKEINTRESOURCE(116));
  if (!browser.varpopup || !browser.filepopup) return 0;
  WNDCLASS tree = {};
  // The tree view class exists only after InitCommonControls. Its description is copied and
  // registered as VUSETREE with TreeProc in front; treebase must be set before such a window is
  // created, as TreeProc passes every message to it.
  if (!GetClassInfo(nullptr, WC_TREEVIEW, &tree)) return 0;
  browser.treebase = tree.lpfnWndProc;
  tree.lpfnWndProc = TreeProc;
  tree.hInstance = self;
  tree.lpszClassName = "VUSETREE";
  if (!RegisterClass(&tree)) return 0;
  WNDCLASS host = {};
  host.style = CS_HREDRAW | CS_VREDRAW | CS_DBLCLKS;
  host.lpfnWndProc = HostProc;
  host.hInstance = self;
  host.hIcon = LoadIcon(self, MAKEINTRESOURCE(114));
  host.hCursor = LoadCursor(nullptr, IDC_ARROW);
  host.hbrBackground = (HBRUSH)GetStockObject(WHITE_BRUSH);
  host.lpszClassName = "THOSTWIN";
  return RegisterClass(&host) ? 1 : 0;
}

void UnregisterTreeBrowser(HINSTANCE self) {
  UnregisterClass("THOSTWIN", self);
  UnregisterClass("VUSETREE", self);
}

void OpenTreeBrowser(void) {
  HWND mdi = tev.GetTevMDIWindow();
  // There is at most one browser: a second call brings the existing window to the front.
  if (sarnet.treehost) {
    SendMessage(mdi, WM_MDIACTIVATE, (WPARAM)sarnet.treehost, 0);
    return;
  }
  MDICREATESTRUCT mc = {};
  mc.szClass = "THOSTWIN";
  mc.szTitle = "Variable Trace";
  mc.hOwner = kitext.self;
  mc.x = mc.y = mc.cx = mc.cy = CW_USEDEFAULT;
  HWND host = (HWND)SendMessage(mdi, WM_MDICREATE, 0, (LPARAM)&mc);
  if (!host) return;
  // Set before the tree is created; from here on WM_DESTROY in HostProc is what resets it.
  sarnet.treehost = host;
  tev.MDIUpdate();
  RECT rc;
  GetClientRect(host, &rc);
  browser.tree = CreateWindowEx(0, "VUSETREE", "Tree View",
                                WS_CHILD | WS_VISIBLE | TVS_HASBUTTONS | TVS_HASLINES | TVS_LINESATROOT, 0, 0, rc.right,
                                rc.bottom, host, (HMENU)(INT_PTR)1000, kitext.self, nullptr);
  if (browser.tree) {
    SendMessage(browser.tree, TVM_SETIMAGELIST, TVSIL_NORMAL, (LPARAM)browser.images);
    fill();
    ShowWindow(browser.tree, SW_SHOW);
  }
  ShowWindow(host, SW_SHOW);
  UpdateWindow(host);
}

void CloseTreeBrowser(void) {
  // Destroying the host runs its WM_DESTROY, which clears the handles, so a second call does
  // nothing.
  if (sarnet.treehost) SendMessage(tev.GetTevMDIWindow(), WM_MDIDESTROY, (WPARAM)sarnet.treehost, 0);
}

// With no window open nothing is lost: fill() reads the whole trace list at the next opening.
void TreeAddTrace(VarTrace *t) {
  if (!browser.tree) return;
  if (HTREEITEM file = fileitem(TraceFile(t))) addvariable(file, t);
  InvalidateRect(browser.tree, nullptr, TRUE);
}

// Must be called while t can still be read, because TraceFile looks into it to find the parent
// node.
void TreeRemoveTrace(VarTrace *t) {
  if (!browser.tree) return;
  HTREEITEM file = fileitem(TraceFile(t));
  for (HTREEITEM c = file ? next(file, TVGN_CHILD) : nullptr; c; c = next(c, TVGN_NEXT))
    if ((VarTrace *)itemparam(c) == t) {
      // The loop ends here because c is no longer a valid item to step on from.
      SendMessage(browser.tree, TVM_DELETEITEM, 0, (LPARAM)c);
      break;
    }
}
