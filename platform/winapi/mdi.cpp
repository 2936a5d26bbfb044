// The MDI client and frame: child creation, activation, the window menu,
// cascade and tile, and the default frame and child procedures.
#include "internal.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace wa {

// Keeps an MDI client's children in its MdiState: the list in creation order, the active child,
// the window menu and the first command id. mdichildcreated and mdichildgone change the list,
// activate moves the activation, and refreshwindowmenu then rebuilds the menu entries. Requests
// come to mdiclientproc as WM_MDI messages, many of them sent by DefFrameProc, DefMDIChildProc and
// TranslateMDISysAccel. State is read through mdil with mx held and copied out; the lock is let go
// before windows are messaged, since their procedures may call back in here.
static MdiState *mdil(HWND h) {
  WndRec *w = wndl(h);
  return w ? w->mdi.get() : nullptr;
}
bool ismdiclient(HWND h) {
  std::lock_guard<wa::LayerMutex> g(mx);
  return mdil(h) != nullptr;
}

// The window menu lists the children as "&1 title" after a separator: the
// first nine, then an entry that opens a list of them all.
constexpr size_t MENUKIDS = 9;

// Works on a copy of the state: the old block is taken out of the menu, a new one is appended, and
// menuadded records whether a block now stands there. Returns without a change when the client has
// no window menu or the menu is gone.
static void refreshwindowmenu(HWND client) {
  HMENU m;
  UINT first;
  std::vector<HWND> kids;
  HWND active;
  bool added;
  {
    std::lock_guard<wa::LayerMutex> g(mx);
    MdiState *s = mdil(client);
    if (!s || !s->windowmenu || !menu(s->windowmenu)) return;
    m = s->windowmenu;
    first = s->idfirst;
    kids = s->kids;
    active = s->active;
    added = s->menuadded;
  }
  // Only a block added earlier is removed. Without this test a separator that the application
  // itself put last in its menu would be deleted.
  if (added) {
    // Ten ids are cleared: nine children and the entry that opens the full list. With idfirst 100
    // these are 100 to 109. The inner loop repeats because DeleteMenu takes out one match per
    // call.
    for (UINT id = first; id < first + 10; id++)
      while (DeleteMenu(m, id, MF_BYCOMMAND)) {
      }
    // With its entries gone, the block's separator is the last item. The count is -1 for an
    // unknown menu, so the test for n > 0 covers that as well as an empty one.
    int n = GetMenuItemCount(m);
    if (n > 0 && (GetMenuState(m, n - 1, MF_BYPOSITION) & MF_SEPARATOR)) DeleteMenu(m, n - 1, MF_BYPOSITION);
  }
  added = false;
  if (!kids.empty()) {
    AppendMenu(m, MF_SEPARATOR, 0, nullptr);
    for (size_t i = 0; i < kids.size() && i < MENUKIDS; i++) {
      char title[256] = "";
      GetWindowText(kids[i], title, sizeof title);
      std::string label = "&" + std::to_string(i + 1) + " " + title;
      // The entry for place i carries idfirst + i, the same number as the child's own id, and
      // DefFrameProc turns it back into the place.
      AppendMenu(m, MF_STRING | (kids[i] == active ? MF_CHECKED : 0), first + i, label.c_str());
    }
    if (kids.size() > MENUKIDS) AppendMenu(m, MF_STRING, first + MENUKIDS, "&More Windows...");
    added = true;
  }
  std::lock_guard<wa::LayerMutex> g(mx);
  // The client is looked up again because it may have gone while the lock was free.
  if (MdiState *s = mdil(client)) s->menuadded = added;
}

// Makes child the active one, or leaves none active when child is null. The old child is told
// first, then the new one, and the window menu is redrawn last so that its check mark fits the new
// state.
static void activate(HWND client, HWND child) {
  HWND prev;
  {
    std::lock_guard<wa::LayerMutex> g(mx);
    MdiState *s = mdil(client);
    if (!s || s->active == child) return;
    prev = s->active;
    // The new state is stored before a message goes out. Raising or focusing the child can lead
    // back here through DefMDIChildProc, and the test above then finds the child already active
    // and ends the recursion.
    s->active = child;
  }
  // Read before the messages below, whose handlers could change the old child's state.
  bool maxprev = prev && IsZoomed(prev);
  if (child) BringWindowToTop(child);
  if (prev && IsWindow(prev)) {
    // Both children get the same WM_MDIACTIVATE pair, the one losing the activation in wParam and
    // the one gaining it in lParam, so a child compares its own handle with lParam to learn which
    // it is.
    SendMessage(prev, WM_NCACTIVATE, FALSE, 0);
    SendMessage(prev, WM_MDIACTIVATE, (WPARAM)prev, (LPARAM)child);
  }
  if (child) {
    // A maximised child hands its state on to the child that takes over.
    if (maxprev && IsWindow(prev)) {
      ShowWindow(prev, SW_RESTORE);
      ShowWindow(child, SW_SHOWMAXIMIZED);
    }
    SendMessage(child, WM_NCACTIVATE, TRUE, 0);
    SendMessage(child, WM_MDIACTIVATE, (WPARAM)prev, (LPARAM)child);
    HWND f = GetFocus();
    HWND top = GetAncestor(client, GA_ROOT);
    // The focus moves only if nobody has it, the client has it, or it lies under the same
    // top-level window. Activating a child thus does not pull the focus out of another top-level
    // window.
    if (!f || f == client || GetAncestor(f, GA_ROOT) == top) {
      // If a control inside the child already has the focus, it keeps it.
      if (!f || !IsChild(child, f)) SetFocus(child);
    }
  }
  refreshwindowmenu(client);
}

// Enters a new child in the client's list and activates it. Does nothing if client has no MDI
// state.
void mdichildcreated(HWND client, HWND child) {
  {
    std::lock_guard<wa::LayerMutex> g(mx);
    MdiState *s = mdil(client);
    if (!s) return;
    WndRec *w = wndl(child);
    // The id is taken before the child joins the list, so it equals idfirst plus the child's
    // place: with idfirst 100 and two children present, the new one gets 102 at place 2.
    w->id = s->idfirst + (UINT)s->kids.size();
    s->kids.push_back(child);
    w->style |= WS_VISIBLE;
  }
  HWND prev;
  {
    std::lock_guard<wa::LayerMutex> g(mx);
    prev = mdil(client)->active;
  }
  if (prev && IsZoomed(prev)) {
    // The old child is restored before activate runs, so activate sees no maximised predecessor
    // and the new child is maximised once, below.
    ShowWindow(prev, SW_RESTORE);
    activate(client, child);
    ShowWindow(child, SW_SHOWMAXIMIZED);
  } else {
    activate(client, child);
  }
  InvalidateRect(child, nullptr, TRUE);
}

// Takes a child off the list and, if it was active, passes the activation to the next one. A child
// that is not on the list is ignored, so a second call for it has no effect.
void mdichildgone(HWND client, HWND child) {
  HWND next = nullptr;
  bool wasactive;
  {
    std::lock_guard<wa::LayerMutex> g(mx);
    MdiState *s = mdil(client);
    if (!s) return;
    auto it = std::find(s->kids.begin(), s->kids.end(), child);
    if (it == s->kids.end()) return;
    s->kids.erase(it);
    // Ids stay contiguous: each child takes the id of its place.
    for (size_t i = 0; i < s->kids.size(); i++)
      if (WndRec *k = wndl(s->kids[i])) k->id = s->idfirst + (UINT)i;
    wasactive = s->active == child;
    if (wasactive) {
      // Clearing active first means that activate, called below, finds no previous child. The one
      // that leaves gets its WM_MDIACTIVATE from this method alone.
      s->active = nullptr;
      WndRec *c = wndl(client);
      // The successor comes from the client record's kids, which are in z-order, and not from the
      // MDI list, which is in creation order. Windows being destroyed and child windows that are
      // not MDI children are passed over.
      for (HWND k : c->kids) {
        WndRec *kw = wndl(k);
        if (k != child && kw && !kw->destroying && std::find(s->kids.begin(), s->kids.end(), k) != s->kids.end()) {
          next = k;
          break;
        }
      }
    }
  }
  if (wasactive) {
    SendMessage(child, WM_MDIACTIVATE, (WPARAM)child, (LPARAM)next);
    if (next) activate(client, next);
  }
  // Needed even if an inactive child went, because the children after it have moved up one id and
  // one menu number.
  refreshwindowmenu(client);
}

// Collects the children to be laid out, then hands them to TileWindows or CascadeWindows with the
// client area as the space to fill.
static void arrange(HWND client, UINT how, bool tile) {
  std::vector<HWND> kids;
  {
    std::lock_guard<wa::LayerMutex> g(mx);
    MdiState *s = mdil(client);
    if (!s) return;
    // In z-order, topmost first, skipping hidden and minimised children.
    for (HWND k : wndl(client)->kids) {
      WndRec *w = wndl(k);
      if (!w || std::find(s->kids.begin(), s->kids.end(), k) == s->kids.end()) continue;
      if (!(w->style & WS_VISIBLE) || (w->style & WS_MINIMIZE)) continue;
      if ((how & MDITILE_SKIPDISABLED) && (w->style & WS_DISABLED)) continue;
      kids.push_back(k);
    }
  }
  // Maximised children go back to normal before they are given new rectangles. The list is
  // complete by now, so changes made by ShowWindow do not disturb it.
  for (HWND k : kids)
    if (IsZoomed(k)) ShowWindow(k, SW_RESTORE);
  RECT cr;
  GetClientRect(client, &cr);
  int n = (int)kids.size();
  if (n == 0) return;
  if (tile) TileWindows(client, how, &cr, n, kids.data());
  else CascadeWindows(client, how, &cr, n, kids.data());
}

LRESULT CALLBACK mdiclientproc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
  switch (msg) {
  case WM_NCCREATE: {
    std::lock_guard<wa::LayerMutex> g(mx);
    WndRec *w = wndl(h);
    // From here on ismdiclient answers true for this window. Without creation parameters the
    // window menu and the first id keep their defaults.
    w->mdi = std::make_unique<MdiState>();
    // The client shows scroll bars only for children outside its area, and
    // it does not scroll them: the bars its style asks for would stand there
    // empty and inert, so they are not drawn.
    w->style &= ~(DWORD)(WS_VSCROLL | WS_HSCROLL);
    const CREATESTRUCT *cs = (const CREATESTRUCT *)lp;
    if (cs && cs->lpCreateParams) {
      const CLIENTCREATESTRUCT *cc = (const CLIENTCREATESTRUCT *)cs->lpCreateParams;
      w->mdi->windowmenu = cc->hWindowMenu;
      w->mdi->idfirst = cc->idFirstChild;
    }
    return TRUE;
  }
  case WM_MDICREATE: {
    const MDICREATESTRUCT *mc = (const MDICREATESTRUCT *)lp;
    if (!mc) return 0;
    DWORD style = mc->style | WS_CHILD | WS_CLIPSIBLINGS;
    // Unless the client has MDIS_ALLCHILDSTYLES, a child gets the usual caption, system menu,
    // sizing border and buttons whatever style was asked for.
    if (!(GetWindowLongPtr(h, GWL_STYLE) & MDIS_ALLCHILDSTYLES))
      style |= WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | WS_MINIMIZEBOX | WS_MAXIMIZEBOX;
    int x = mc->x, y = mc->y, cx = mc->cx, cy = mc->cy;
    RECT cr;
    GetClientRect(h, &cr);
    int n;
    {
      std::lock_guard<wa::LayerMutex> g(mx);
      n = (int)mdil(h)->kids.size();
    }
    int step = GetSystemMetrics(SM_CYCAPTION) + GetSystemMetrics(SM_CYFRAME);
    if (x == CW_USEDEFAULT) {
      // A default x sets y too, and y as passed is then ignored. Places step down and right and
      // start over after eight: with a step of 24 the third child lies at 48, 48 and the ninth at
      // 0, 0.
      x = y = (n % 8) * step;
    }
    if (cx == CW_USEDEFAULT) {
      // A default width sets the height too: a client of 800 by 600 gives a child of 600 by 450.
      cx = cr.right * 3 / 4;
      cy = cr.bottom * 3 / 4;
    }
    // The last argument is the MDICREATESTRUCT itself, so the child's WM_CREATE finds it in
    // lpCreateParams and reads its own lParam from there. WS_MAXIMIZE is masked out, so the child
    // starts with the rectangle worked out above.
    return (LRESULT)CreateWindowEx(WS_EX_MDICHILD, mc->szClass, mc->szTitle, style & ~WS_MAXIMIZE, x, y, cx, cy, h,
                                   nullptr, mc->hOwner, (LPVOID)mc);
  }
  case WM_MDIDESTROY:
    DestroyWindow((HWND)wp);
    return 0;
  case WM_MDIACTIVATE:
    activate(h, (HWND)wp);
    return 0;
  case WM_MDIGETACTIVE: {
    std::lock_guard<wa::LayerMutex> g(mx);
    MdiState *s = mdil(h);
    HWND a = s ? s->active : nullptr;
    // lParam may point to a BOOL that receives whether the active child is maximised; callers here
    // pass 0.
    if (lp) {
      WndRec *aw = wndl(a);
      *(BOOL *)lp = aw && (aw->style & WS_MAXIMIZE);
    }
    return (LRESULT)a;
  }
  case WM_MDINEXT: {
    std::vector<HWND> order;
    HWND cur;
    {
      std::lock_guard<wa::LayerMutex> g(mx);
      MdiState *s = mdil(h);
      if (!s || s->kids.empty()) return 0;
      // A null wParam means the active child.
      cur = wp ? (HWND)wp : s->active;
      for (HWND k : wndl(h)->kids)
        if (std::find(s->kids.begin(), s->kids.end(), k) != s->kids.end()) order.push_back(k);
    }
    // With a single child there is nothing to change to.
    if (order.size() < 2) return 0;
    // Next: the bottom child comes up and the current one goes down.
    HWND to = lp ? order[1] : order.back();
    if (!lp && cur) SetWindowPos(cur, HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    activate(h, to);
    return 0;
  }
  case WM_MDIMAXIMIZE:
    ShowWindow((HWND)wp, SW_SHOWMAXIMIZED);
    // If another child was maximised, activate restores it, which leaves this one as the maximised
    // child.
    activate(h, (HWND)wp);
    return 0;
  case WM_MDIRESTORE:
    ShowWindow((HWND)wp, SW_RESTORE);
    return 0;
  case WM_MDITILE:
    arrange(h, (UINT)wp, true);
    return TRUE;
  case WM_MDICASCADE:
    arrange(h, (UINT)wp, false);
    return TRUE;
  case WM_MDIICONARRANGE: {
    int n = 0;
    RECT cr;
    GetClientRect(h, &cr);
    // Minimised children stand in one row along the bottom edge, 160 wide each. With a client
    // height of 600 and cy 30, the second gets 160, 570, 320, 600.
    int cx = 160, cy = GetSystemMetrics(SM_CYCAPTION) + 2 * GetSystemMetrics(SM_CYFRAME);
    for (HWND k : children(h))
      if (IsIconic(k)) {
        setrect(k, RECT{n * cx, cr.bottom - cy, n * cx + cx, cr.bottom}, false);
        n++;
      }
    return 0;
  }
  case WM_MDISETMENU: {
    HMENU frame = (HMENU)wp, win = (HMENU)lp;
    // Read before SetMenu below, since the message returns the menu the frame had until now.
    HMENU old = GetMenu(GetParent(h));
    if (win) {
      {
        std::lock_guard<wa::LayerMutex> g(mx);
        MdiState *s = mdil(h);
        if (s && s->windowmenu != win) {
          s->windowmenu = win;
          // A different menu holds no block yet; with the flag left on, the refresh would take the
          // new menu's own last separator for ours.
          s->menuadded = false;
        }
      }
    }
    if (frame) SetMenu(GetParent(h), frame);
    refreshwindowmenu(h);
    return (LRESULT)old;
  }
  case WM_MDIREFRESHMENU:
    refreshwindowmenu(h);
    return (LRESULT)GetMenu(GetParent(h));
  case WM_ERASEBKGND: {
    // The MDI client's background is the application workspace colour.
    RECT r;
    GetClientRect(h, &r);
    FillRect((HDC)wp, &r, GetSysColorBrush(COLOR_APPWORKSPACE));
    return 1;
  }
  case WM_SETFOCUS: {
    HWND a;
    {
      std::lock_guard<wa::LayerMutex> g(mx);
      MdiState *s = mdil(h);
      a = s ? s->active : nullptr;
    }
    // The client passes the focus on to its active child, but keeps it when that child is
    // minimised.
    if (a && !IsIconic(a)) SetFocus(a);
    return 0;
  }
  case WM_SIZE: {
    // A maximised child follows the client's size.
    HWND a;
    {
      std::lock_guard<wa::LayerMutex> g(mx);
      MdiState *s = mdil(h);
      a = s ? s->active : nullptr;
    }
    if (a && IsZoomed(a)) {
      RECT cr{0, 0, LOWORD(lp), HIWORD(lp)};
      RECT in;
      nonclient((DWORD)GetWindowLongPtr(a, GWL_STYLE), (DWORD)GetWindowLongPtr(a, GWL_EXSTYLE), false, in);
      // The rectangle is larger than the client by the child's borders and caption, so these fall
      // outside and the child's inner area fills the client. With insets of 4, 24, 4, 4 and a
      // client of 800 by 600 it is -4, -24, 804, 604.
      setrect(a, RECT{cr.left - in.left, cr.top - in.top, cr.right + in.right, cr.bottom + in.bottom}, false);
    }
    return 0;
  }
  }
  return DefWindowProc(h, msg, wp, lp);
}

}  // namespace wa

using namespace wa;

HWND CreateMDIWindow(LPCSTR cls, LPCSTR title, DWORD style, int x, int y, int cx, int cy, HWND client, HINSTANCE inst,
                     LPARAM param) {
  // The structure can live on the stack because SendMessage returns only after the client has
  // handled the creation.
  MDICREATESTRUCT mc{cls, title, inst, x, y, cx, cy, style, param};
  return (HWND)SendMessage(client, WM_MDICREATE, 0, (LPARAM)&mc);
}

// Cascade: each window one caption lower and to the right of the one above
// it, the topmost window last, all of one size.
WORD CascadeWindows(HWND parent, UINT, const RECT *rc, UINT count, const HWND *kids) {
  if (!kids || !count) return 0;
  RECT area;
  if (rc) area = *rc;
  else GetClientRect(parent, &area);
  // One step is a caption plus a sizing border, which keeps the caption of the window behind in
  // view.
  int step = GetSystemMetrics(SM_CYCAPTION) + GetSystemMetrics(SM_CYFRAME);
  int n = (int)count;
  // All windows share one size, chosen so that the last ends at the area's edge: 800 wide, three
  // windows and a step of 24 give 752, and the last runs from 48 to 800. Below the system minimum
  // the minimum is used, and the windows may then reach past the edge.
  int cx = std::max(GetSystemMetrics(SM_CXMIN), (int)(area.right - area.left) - step * (n - 1));
  int cy = std::max(GetSystemMetrics(SM_CYMIN), (int)(area.bottom - area.top) - step * (n - 1));
  for (int i = 0; i < n; i++) {
    // kids runs from the topmost down, so it is read backwards: the bottom window takes the first
    // place.
    HWND k = kids[n - 1 - i];
    int x = area.left + step * i, y = area.top + step * i;
    setrect(k, RECT{x, y, x + cx, y + cy}, false);
  }
  // Raised from the bottom one up, so that kids[0] is raised last and the given z-order holds.
  for (int i = n - 1; i >= 0; i--) BringWindowToTop(kids[i]);
  return (WORD)n;
}

// Tile: a grid of about the square root of n columns (vertical tiling) or
// rows (horizontal tiling); the last column or row takes the windows left.
WORD TileWindows(HWND parent, UINT how, const RECT *rc, UINT count, const HWND *kids) {
  if (!kids || !count) return 0;
  RECT area;
  if (rc) area = *rc;
  else GetClientRect(parent, &area);
  int n = (int)count;
  int lines = std::max(1, (int)std::sqrt((double)n));   // per column (vertical) or per row (horizontal)
  int groups = n / lines;                                // columns (vertical) or rows (horizontal)
  int w = area.right - area.left, hgt = area.bottom - area.top;
  bool horizontal = how & MDITILE_HORIZONTAL;
  int k = 0;
  for (int gi = 0; gi < groups; gi++) {
    int inthis = gi == groups - 1 ? n - k : lines;
    if (!horizontal) {
      // Both edges come from the full width, so neighbours share an edge and no pixels are lost to
      // rounding: 800 in three columns splits at 0, 266, 533 and 800.
      int x0 = area.left + w * gi / groups, x1 = area.left + w * (gi + 1) / groups;
      for (int j = 0; j < inthis; j++, k++) {
        int y0 = area.top + hgt * j / inthis, y1 = area.top + hgt * (j + 1) / inthis;
        setrect(kids[k], RECT{x0, y0, x1, y1}, false);
      }
    } else {
      int y0 = area.top + hgt * gi / groups, y1 = area.top + hgt * (gi + 1) / groups;
      for (int j = 0; j < inthis; j++, k++) {
        int x0 = area.left + w * j / inthis, x1 = area.left + w * (j + 1) / inthis;
        setrect(kids[k], RECT{x0, y0, x1, y1}, false);
      }
    }
  }
  return (WORD)n;
}

// "Select Window": every child by its title, the active one chosen.
namespace {
constexpr int SELECTLIST = 100;
// The list box has no LBS_SORT, so a row's index is the child's index in Select::kids, which
// selectwindow depends on. LBS_NOTIFY is what makes it report the double click that selectproc
// takes as OK.
const DLGITEMTEMPLATE kSelectItems[] = {
    {"STATIC", "Select &window:", -1, 6, 6, 160, 9, WS_CHILD | WS_VISIBLE | SS_LEFT, 0},
    {"LISTBOX", "", SELECTLIST, 6, 16, 160, 92,
     WS_CHILD | WS_VISIBLE | WS_BORDER | WS_VSCROLL | WS_TABSTOP | LBS_NOTIFY | LBS_NOINTEGRALHEIGHT, 0},
    {"BUTTON", "OK", IDOK, 28, 114, 50, 14, WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON, 0},
    {"BUTTON", "Cancel", IDCANCEL, 94, 114, 50, 14, WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON, 0},
};
const DLGTEMPLATE kSelect = {WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_CENTER, 0, 0, 0, 172, 134,
                             "Select Window", nullptr, nullptr, "MS Sans Serif", 8,
                             (int)(sizeof kSelectItems / sizeof *kSelectItems), kSelectItems};
// A snapshot of the client's children, held by selectwindow while the dialog runs and reached
// through DWLP_USER.
struct Select {
  std::vector<HWND> kids;
  HWND active;
};
INT_PTR CALLBACK selectproc(HWND dlg, UINT msg, WPARAM wp, LPARAM lp) {
  auto *s = (Select *)GetWindowLongPtr(dlg, DWLP_USER);
  switch (msg) {
  case WM_INITDIALOG: {
    SetWindowLongPtr(dlg, DWLP_USER, lp);
    s = (Select *)lp;
    HWND list = GetDlgItem(dlg, SELECTLIST);
    for (size_t i = 0; i < s->kids.size(); i++) {
      char title[256] = "";
      GetWindowText(s->kids[i], title, sizeof title);
      // A child with an empty title still gets its row, which keeps rows and kids in step.
      SendMessage(list, LB_ADDSTRING, 0, (LPARAM)title);
      if (s->kids[i] == s->active) SendMessage(list, LB_SETCURSEL, i, 0);
    }
    SetFocus(list);
    // FALSE tells the dialog manager that the focus has been set here and is to stay.
    return FALSE;
  }
  case WM_COMMAND: {
    int id = LOWORD(wp);
    if (id == SELECTLIST && HIWORD(wp) == LBN_DBLCLK) id = IDOK;
    // The result is the row plus one. LB_GETCURSEL gives -1 when nothing is selected, which
    // becomes 0, the same as Cancel.
    if (id == IDOK) EndDialog(dlg, 1 + SendDlgItemMessage(dlg, SELECTLIST, LB_GETCURSEL, 0, 0));
    else if (id == IDCANCEL) EndDialog(dlg, 0);
    return TRUE;
  }
  }
  return FALSE;
}
}  // namespace

// The child chosen from the list of all, or null.
static HWND selectwindow(HWND frame, HWND client) {
  Select s;
  {
    std::lock_guard<wa::LayerMutex> g(mx);
    MdiState *m = mdil(client);
    if (!m) return nullptr;
    s.kids = m->kids;
    s.active = m->active;
  }
  INT_PTR at = runmodal(nullptr, &kSelect, frame, selectproc, (LPARAM)&s, nullptr);
  // The result is turned back into an index, 1 meaning kids[0]. The child may have been closed
  // while the dialog was up, so its handle is tested again.
  return at >= 1 && at <= (INT_PTR)s.kids.size() && IsWindow(s.kids[at - 1]) ? s.kids[at - 1] : nullptr;
}

static HWND clientof(HWND frame) {
  for (HWND k : children(frame))
    if (ismdiclient(k)) return k;
  return nullptr;
}

LRESULT DefFrameProc(HWND frame, HWND client, UINT msg, WPARAM wp, LPARAM lp) {
  if (!client) client = clientof(frame);
  switch (msg) {
  case WM_COMMAND: {
    UINT id = LOWORD(wp);
    HWND pick = nullptr, active = nullptr;
    bool more = false;
    {
      std::lock_guard<wa::LayerMutex> g(mx);
      MdiState *s = mdil(client);
      if (s) {
        // The inverse of the numbering in mdichildcreated: with idfirst 100, command 102 picks
        // place 2.
        if (id >= s->idfirst && id < s->idfirst + s->kids.size()) pick = s->kids[id - s->idfirst];
        active = s->active;
        // From ten children on, idfirst + 9 is both the tenth child's id and the id of the list
        // entry. The list wins, as its answer replaces pick below.
        more = id == s->idfirst + MENUKIDS && s->kids.size() > MENUKIDS;
      }
    }
    if (more) pick = selectwindow(frame, client);
    if (pick) {
      if (IsIconic(pick)) ShowWindow(pick, SW_RESTORE);
      // Sent as a message, not as a direct call to activate, so a client whose window procedure
      // has been replaced sees it too.
      SendMessage(client, WM_MDIACTIVATE, (WPARAM)pick, 0);
      return 0;
    }
    // Commands of the active child's system menu go to it.
    if (active && id >= 0xF000) return SendMessage(active, WM_SYSCOMMAND, wp, lp);
    return 0;
  }
  case WM_SIZE:
    if (client) {
      RECT cr;
      GetClientRect(frame, &cr);
      // The client fills the frame's whole client area. A frame that keeps room for other bars has
      // to place the client itself and not pass WM_SIZE on to here.
      MoveWindow(client, 0, 0, cr.right, cr.bottom, TRUE);
    }
    return 0;
  case WM_SETFOCUS:
    if (client) SetFocus(client);
    return 0;
  case WM_SETTEXT:
    return DefWindowProc(frame, msg, wp, lp);
  case WM_NEXTDLGCTL:
    return 0;
  }
  return DefWindowProc(frame, msg, wp, lp);
}

LRESULT DefMDIChildProc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
  HWND client = GetParent(h);
  switch (msg) {
  case WM_SETTEXT: {
    // The new title has to be stored first, since the menu refresh reads it back.
    LRESULT r = DefWindowProc(h, msg, wp, lp);
    refreshwindowmenu(client);
    return r;
  }
  case WM_CHILDACTIVATE:
    activate(client, h);
    return 0;
  case WM_SETFOCUS: {
    HWND a = (HWND)SendMessage(client, WM_MDIGETACTIVE, 0, 0);
    // Focus that arrives by another way, such as a SetFocus from the application, makes the child
    // active as well.
    if (a != h) activate(client, h);
    return 0;
  }
  case WM_CLOSE:
    // Closing goes through the client, whose WM_MDIDESTROY destroys the window.
    SendMessage(client, WM_MDIDESTROY, (WPARAM)h, 0);
    return 0;
  case WM_SYSCOMMAND:
    // The low four bits of a WM_SYSCOMMAND wParam are used by the system and must be masked off
    // before comparing.
    switch (wp & 0xFFF0) {
    case SC_MAXIMIZE: SendMessage(client, WM_MDIMAXIMIZE, (WPARAM)h, 0); return 0;
    case SC_RESTORE: SendMessage(client, WM_MDIRESTORE, (WPARAM)h, 0); return 0;
    case SC_MINIMIZE: ShowWindow(h, SW_MINIMIZE); return 0;
    case SC_CLOSE: SendMessage(h, WM_CLOSE, 0, 0); return 0;
    case SC_NEXTWINDOW: SendMessage(client, WM_MDINEXT, (WPARAM)h, 0); return 0;
    case SC_PREVWINDOW: SendMessage(client, WM_MDINEXT, (WPARAM)h, 1); return 0;
    }
    return DefWindowProc(h, msg, wp, lp);
  case WM_LBUTTONDOWN:
  case WM_RBUTTONDOWN:
  case WM_MOUSEACTIVATE:
    activate(client, h);
    // The active child too comes up: a child put in front of it without
    // the activation may cover it.
    if (GetWindow(h, GW_HWNDPREV)) BringWindowToTop(h);
    // For WM_MOUSEACTIVATE, 1 is MA_ACTIVATE: the click activates and is still delivered.
    return msg == WM_MOUSEACTIVATE ? 1 : 0;
  case WM_MENUCHAR:
  case WM_NEXTMENU:
    return 0;
  }
  return DefWindowProc(h, msg, wp, lp);
}

// Turns Ctrl+F4 into closing the active child, and Ctrl+F6 or Ctrl+Tab into moving to another,
// backwards with Shift. TRUE means the key has been used, and the message loop should not dispatch
// it again.
BOOL TranslateMDISysAccel(HWND client, LPMSG m) {
  if (!m || (m->message != WM_KEYDOWN && m->message != WM_SYSKEYDOWN)) return FALSE;
  // GetKeyState sets the top bit of its result while the key is down, so a value of zero or more
  // means Ctrl is up.
  if (GetKeyState(VK_CONTROL) >= 0) return FALSE;
  HWND active = (HWND)SendMessage(client, WM_MDIGETACTIVE, 0, 0);
  if (!active || IsWindowEnabled(active) == FALSE) return FALSE;
  WPARAM cmd;
  switch (m->wParam) {
  case VK_F4: cmd = SC_CLOSE; break;
  case VK_F6:
  case VK_TAB: cmd = GetKeyState(VK_SHIFT) < 0 ? SC_PREVWINDOW : SC_NEXTWINDOW; break;
  default: return FALSE;
  }
  SendMessage(active, WM_SYSCOMMAND, cmd, 0);
  return TRUE;
}
