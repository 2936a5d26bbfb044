// Combo boxes: the field (an edit line, or the chosen item of a drop-down
// list), the button, and the list: a "ComboLBox" list box that holds the
// items, a topmost popup below the field while it is open, or a child
// below the field for CBS_SIMPLE. The combo window is only its field high;
// the height it was made with is the height of field and open list.
#include "internal.h"

#include <algorithm>
#include <cstring>

namespace wa {

namespace {

DWORD styleof(HWND h) { return (DWORD)GetWindowLongPtr(h, GWL_STYLE); }
ListState *combol(HWND h) {
  WndRec *w = wndl(h);
  return w ? w->list.get() : nullptr;
}
// The type sits in the low two bits as a number, not as flags: CBS_SIMPLE is 1, CBS_DROPDOWN 2 and
// CBS_DROPDOWNLIST 3. A test such as st & CBS_SIMPLE would match a drop-down list too, so compare
// through this.
int kind(DWORD st) { return st & 3; }
bool hasedit(DWORD st) { return kind(st) != CBS_DROPDOWNLIST; }
bool simple(DWORD st) { return kind(st) == CBS_SIMPLE; }

constexpr int EDGE = 3;   // the field's sunken edge and the room inside it, each side

// Holds the lock only to read the handle, so callers can send the list messages without it. The
// result is null until oncreate has stored the list, and callers must allow for that.
HWND listof(HWND h) {
  std::lock_guard<wa::LayerMutex> g(mx);
  ListState *l = combol(h);
  return l ? l->list : nullptr;
}
int fieldheight(HWND h) {
  std::lock_guard<wa::LayerMutex> g(mx);
  ListState *l = combol(h);
  return l ? l->fieldheight : 0;
}
// The combo window's own height when closed.
int closedheight(HWND h) { return fieldheight(h) + 2 * EDGE; }

// Needs a buffer one longer than the reported length, for the NUL that LB_GETTEXT writes: "Red"
// gives n = 3, a 4-byte string, then a cut back to 3. A bad index makes the length negative and
// yields an empty string.
std::string itemtext(HWND list, int i) {
  LRESULT n = SendMessage(list, LB_GETTEXTLEN, i, 0);
  if (n < 0) return {};
  std::string t((size_t)n + 1, '\0');
  SendMessage(list, LB_GETTEXT, i, (LPARAM)t.data());
  t.resize(strlen(t.c_str()));
  return t;
}

// The field shows item i (or nothing for -1); the selection is taken.
// Items without strings show only as their owner draws them.
void setfield(HWND h, int i) {
  HWND list = listof(h);
  DWORD ls = list ? (DWORD)GetWindowLongPtr(list, GWL_STYLE) : 0;
  // An owner-drawn list without LBS_HASSTRINGS keeps a data value in place of text, so asking it
  // for an item's text would put raw bytes in the field.
  bool strings = !(ls & (LBS_OWNERDRAWFIXED | LBS_OWNERDRAWVARIABLE)) || (ls & LBS_HASSTRINGS);
  std::string t = i >= 0 && list && strings ? itemtext(list, i) : std::string();
  {
    std::lock_guard<wa::LayerMutex> g(mx);
    ListState *l = combol(h);
    if (!l) return;
    // startsel is the item the field stands for. The list's own selection is not touched here, so
    // a caller that picks an item must set that as well. The whole new text ends up selected.
    l->startsel = i;
    l->edit = t;
    l->editselstart = 0;
    l->editselend = (int)t.size();
  }
  InvalidateRect(h, nullptr, FALSE);
}

// ------------------------------------------------------------ the list
void opencombo(HWND h) {
  DWORD st = styleof(h);
  if (simple(st)) return;
  HWND list = listof(h);
  if (!list || IsWindowVisible(list)) return;
  notifyparent(h, CBN_DROPDOWN);   // the parent may fill the list now
  // The parent's handler runs inside the notification and may have destroyed the combo box. The
  // items are counted only after this, so those it added are included.
  if (!IsWindow(h)) return;
  RECT wr;
  GetWindowRect(h, &wr);
  int n = (int)SendMessage(list, LB_GETCOUNT, 0, 0);
  int droph, startsel;
  {
    std::lock_guard<wa::LayerMutex> g(mx);
    ListState *l = combol(h);
    if (!l) return;
    // droppedheight covers the field and the open list together, which is why the window's own
    // height is taken off it further down.
    droph = l->droppedheight;
    startsel = l->startsel;
    l->dropped = true;
  }
  // As high as the creation asked, but no higher than its items need.
  int need = 2;
  // need starts at 2 for the list's one-pixel border above and below, and each item adds its own
  // height, since owner-drawn items may differ.
  for (int i = 0; i < n; i++) need += (int)SendMessage(list, LB_GETITEMHEIGHT, i, 0);
  int ih = (int)SendMessage(list, LB_GETITEMHEIGHT, 0, 0);
  // With a window 22 high and droppedheight 200, the list may take 178. Five items of 16 need 82
  // and get 82; twenty need 322 and get 178. An empty list still gets one row and its border.
  int height = std::max(ih + 2, std::min(need, droph - (wr.bottom - wr.top)));
  int y = wr.bottom;
  if (y + height > screenheight() && wr.top - height >= 0) y = wr.top - height;   // above, when there is no room below
  MoveWindow(list, wr.left, y, wr.right - wr.left, height, FALSE);
  SendMessage(list, LB_SETCURSEL, startsel, 0);
  // Shown without being activated, so the focus stays on the combo box; losing it would close the
  // list again through onkillfocus.
  ShowWindow(list, SW_SHOWNA);
  // With the capture, mouse clicks outside the popup reach the list too.
  SetCapture(list);
  InvalidateRect(h, nullptr, FALSE);
}

}  // namespace

// how: 1 the user chose, 0 the user left, 2 the program or the focus closed it.
static void closecombo(HWND h, int how) {
  HWND list;
  int chosen, was;
  {
    std::lock_guard<wa::LayerMutex> g(mx);
    ListState *l = combol(h);
    if (!l || !l->dropped) return;
    // Cleared before any message goes out: hiding the list or notifying the parent can lead back
    // here, for instance through a lost focus, and the nested call then returns at once.
    l->dropped = false;
    list = l->list;
    was = l->startsel;
  }
  chosen = (int)SendMessage(list, LB_GETCURSEL, 0, 0);
  if (how != 1) {
    SendMessage(list, LB_SETCURSEL, was, 0);   // the highlight goes back to the field's item
    chosen = was;
  }
  if (GetCapture() == list) ReleaseCapture();
  ShowWindow(list, SW_HIDE);
  InvalidateRect(h, nullptr, FALSE);
  if (how == 1) notifyparent(h, CBN_SELENDOK);
  else if (how == 0) notifyparent(h, CBN_SELENDCANCEL);
  // Each notification may destroy the window, so it is tested again before the next step.
  if (!IsWindow(h)) return;
  notifyparent(h, CBN_CLOSEUP);
  // Picking the item already in the field sends CBN_SELENDOK and CBN_CLOSEUP but no CBN_SELCHANGE.
  // When the item is new, the field changes only after those two, so a parent reading the text
  // during them still gets the old one.
  if (how == 1 && chosen != was && IsWindow(h)) {
    setfield(h, chosen);
    notifyparent(h, CBN_SELCHANGE);
  }
}

// Closing on the user's behalf: true keeps the highlighted item, false goes back to the field's.
// The silent close, how 2, is used only within this unit.
void comboclose(HWND combo, bool ok) { closecombo(combo, ok ? 1 : 0); }

// Updates the field before notifying, so that a parent which reads the text in its CBN_SELCHANGE
// handler gets the new item.
void combolistsel(HWND combo, int item) {
  setfield(combo, item);
  // A simple combo box confirms each choice as it is made.
  if (simple(styleof(combo))) notifyparent(combo, CBN_SELENDOK);
  notifyparent(combo, CBN_SELCHANGE);
}

namespace {

// ------------------------------------------------------------ painting
RECT buttonrect(HWND h) {
  RECT cr;
  GetClientRect(h, &cr);
  int fh = closedheight(h);
  // A simple combo box has no button: left equals right here, an empty rectangle that no point can
  // hit.
  if (simple(styleof(h))) return RECT{cr.right - EDGE + 1, EDGE - 1, cr.right - EDGE + 1, fh - EDGE + 1};
  int bw = GetSystemMetrics(SM_CXVSCROLL);
  // With a client width of 120, a scroll bar width of 17 and a closed height of 22 this gives 101,
  // 2, 118, 20: inside the two-pixel sunken edge on all sides.
  return RECT{cr.right - 2 - bw, 2, cr.right - 2, fh - 2};
}

void drawbutton(HDC dc, RECT b, bool pressed) {
  FillRect(dc, &b, GetSysColorBrush(COLOR_3DFACE));
  if (pressed) FrameRect(dc, &b, GetSysColorBrush(COLOR_3DSHADOW));
  else DrawEdge(dc, &b, EDGE_RAISED, BF_RECT);
  // A small triangle pointing down.
  int cx = (b.left + b.right) / 2 + (pressed ? 1 : 0), cy = (b.top + b.bottom) / 2 - 1 + (pressed ? 1 : 0);
  COLORREF c = GetSysColor(COLOR_BTNTEXT);
  // Four rows, each a pixel shorter at both ends: 7, 5, 3 and 1 pixels wide.
  for (int i = 0; i < 4; i++)
    for (int j = -3 + i; j <= 3 - i; j++) SetPixelV(dc, cx + j, cy + i, c);
}

void combopaint(HWND h) {
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(h, &ps);
  if (!dc) return;
  DWORD st = styleof(h);
  RECT cr;
  GetClientRect(h, &cr);
  int fh = closedheight(h);
  RECT field{0, 0, cr.right, fh};
  bool enabled = IsWindowEnabled(h), focus = GetFocus() == h;
  std::string text;
  int a = 0, b = 0, cursel = -1;
  bool dropped = false, pressed = false;
  HFONT font;
  {
    std::lock_guard<wa::LayerMutex> g(mx);
    ListState *l = combol(h);
    WndRec *w = wndl(h);
    if (!l || !w) {
      // BeginPaint has already succeeded, so this way out must end the paint too.
      EndPaint(h, &ps);
      return;
    }
    // The state is copied under the lock and drawn from the copies, because the drawing below
    // sends messages to the parent, whose handlers may call back into the combo box.
    text = l->edit;
    // editselstart is the fixed end of the selection and editselend the moving one, where the
    // caret is. After Shift+Left the end is the smaller, so they are put in order for drawing.
    a = std::min(l->editselstart, l->editselend);
    b = std::max(l->editselstart, l->editselend);
    dropped = l->dropped;
    pressed = l->pressed || dropped;
    cursel = l->startsel;
    font = controlfont(w->font);
  }
  // Around the field: the parent's background (a simple combo's list sits below).
  HBRUSH back = ctlcolor(h, dc, WM_CTLCOLORSTATIC);
  // Only a simple combo box is taller than its field; a closed drop-down is exactly fh high.
  if (cr.bottom > fh) {
    RECT below{0, fh, cr.right, cr.bottom};
    FillRect(dc, &below, back);
  }
  // Sent before the colours are read from the DC, since the parent may set text and background
  // colours there while handling it. A disabled edit line asks as a list box does.
  HBRUSH br = ctlcolor(h, dc, (hasedit(st) && enabled) ? WM_CTLCOLOREDIT : WM_CTLCOLORLISTBOX);
  COLORREF fg = enabled ? GetTextColor(dc) : GetSysColor(COLOR_GRAYTEXT), bg = GetBkColor(dc);
  FillRect(dc, &field, br);
  DrawEdge(dc, &field, EDGE_SUNKEN, BF_RECT);
  RECT btn = buttonrect(h);
  if (!simple(st)) drawbutton(dc, btn, pressed);
  RECT in{EDGE, EDGE, btn.left - 1, fh - EDGE};
  if (simple(st)) in.right = cr.right - EDGE;
  HGDIOBJ oldfont = SelectObject(dc, font);
  COLORREF hfg = GetSysColor(COLOR_HIGHLIGHTTEXT), hbg = GetSysColor(COLOR_HIGHLIGHT);
  if (st & (CBS_OWNERDRAWFIXED | CBS_OWNERDRAWVARIABLE)) {
    // The owner draws the field's item too.
    DRAWITEMSTRUCT di{};
    di.CtlType = ODT_COMBOBOX;
    di.CtlID = (UINT)GetDlgCtrlID(h);
    // With nothing chosen, cursel is -1 and the owner receives it as the largest UINT, with item
    // data 0. The message is still sent, so the owner can draw an empty field.
    di.itemID = (UINT)cursel;
    di.itemAction = ODA_DRAWENTIRE;
    di.itemState = ODS_COMBOBOXEDIT | (focus && !dropped ? ODS_SELECTED | ODS_FOCUS : 0) | (enabled ? 0 : ODS_DISABLED);
    di.hwndItem = h;
    di.hDC = dc;
    di.rcItem = in;
    HWND list = listof(h);
    di.itemData = cursel >= 0 && list ? (ULONG_PTR)SendMessage(list, LB_GETITEMDATA, cursel, 0) : 0;
    if (HWND parent = GetParent(h)) SendMessage(parent, WM_DRAWITEM, di.CtlID, (LPARAM)&di);
  } else if (!hasedit(st)) {
    // The chosen item; highlighted while the combo box has the focus and is closed.
    bool hot = focus && !dropped;
    if (hot) FillRect(dc, &in, GetSysColorBrush(COLOR_HIGHLIGHT));
    SetTextColor(dc, hot ? hfg : fg);
    SetBkColor(dc, hot ? hbg : bg);
    TEXTMETRIC tm{};
    GetTextMetrics(dc, &tm);
    // Keeps a long text from running over the button and the edge.
    IntersectClipRect(dc, in.left, in.top, in.right, in.bottom);
    TextOut(dc, in.left + 2, in.top + (in.bottom - in.top - tm.tmHeight) / 2, text.data(), (int)text.size());
    if (hot) DrawFocusRect(dc, &in);
  } else {
    // An edit line: the selection highlighted while focused.
    TEXTMETRIC tm{};
    GetTextMetrics(dc, &tm);
    IntersectClipRect(dc, in.left, in.top, in.right, in.bottom);
    int y = in.top + (in.bottom - in.top - tm.tmHeight) / 2, x = in.left + 1;
    // Without the focus the selection is not shown, though it stays stored; the text is then drawn
    // as one plain run.
    if (!focus) a = b = 0;
    a = std::min(a, (int)text.size());
    b = std::min(b, (int)text.size());
    // Three runs: before, inside and after the selection. "Hello" with 1 to 3 selected is cut at
    // 0, 1, 3, 5 into "H", "el" and "lo", the middle one highlighted. With no selection at 0 the
    // first two are empty and skipped.
    int cuts[4] = {0, a, b, (int)text.size()};
    for (int c = 0; c < 3; c++) {
      int len = cuts[c + 1] - cuts[c];
      if (len <= 0) continue;
      SetTextColor(dc, c == 1 ? hfg : fg);
      SetBkColor(dc, c == 1 ? hbg : bg);
      SIZE sz{};
      GetTextExtentPoint32(dc, text.data() + cuts[c], len, &sz);
      TextOut(dc, x, y, text.data() + cuts[c], len);
      x += sz.cx;
    }
  }
  SelectObject(dc, oldfont);
  EndPaint(h, &ps);
}

// Places the caret of an edit field after the selection's end.
void placecaret(HWND h) {
  // The caret belongs to the thread, not to this window: without the focus test, SetCaretPos would
  // move the caret of whichever control has it now.
  if (GetFocus() != h || !hasedit(styleof(h))) return;
  std::string t;
  int end;
  HFONT font;
  {
    std::lock_guard<wa::LayerMutex> g(mx);
    ListState *l = combol(h);
    WndRec *w = wndl(h);
    if (!l || !w) return;
    t = l->edit;
    end = std::min<int>(l->editselend, (int)t.size());
    font = controlfont(w->font);
  }
  HDC dc = GetDC(h);
  HGDIOBJ old = SelectObject(dc, font);
  SIZE sz{};
  GetTextExtentPoint32(dc, t.data(), end, &sz);
  SelectObject(dc, old);
  ReleaseDC(h, dc);
  // The offset must match the x at which combopaint starts the text, EDGE + 1. If the text before
  // the caret is 21 pixels wide, the caret goes to 3 + 1 + 21 = 25.
  SetCaretPos(EDGE + 1 + sz.cx, EDGE);
}

// -------------------------------------------------------------- editing
void editchar(HWND h, int c) {
  // Puts one character in place of the selection, or erases for 8, the backspace. editkey uses the
  // same path for Delete. Changes to the text are made under the lock; the beep, repaint and
  // notifications come after it is released.
  DWORD st = styleof(h);
  bool full = false;
  {
    std::lock_guard<wa::LayerMutex> g(mx);
    ListState *l = combol(h);
    if (!l) return;
    int a = std::min(l->editselstart, l->editselend), b = std::max(l->editselstart, l->editselend);
    a = std::min(a, (int)l->edit.size());
    b = std::min(b, (int)l->edit.size());
    if (c == 8) {
      // With nothing selected, backspace takes the character before the caret. At the start of the
      // text it does nothing, and the parent is not told.
      if (a == b) {
        if (a == 0) return;
        a--;
      }
      l->edit.erase(a, b - a);
      l->editselstart = l->editselend = a;
    } else if (c >= 32) {
      // The selected characters do not count, as they are about to go. With a limit of 5, "Hello"
      // refuses another character, but with two of its letters selected 3 remain and the new one
      // fits.
      full = (int)l->edit.size() - (b - a) >= l->editlimit;
      if (st & CBS_UPPERCASE) c = toupper(c);
      if (st & CBS_LOWERCASE) c = tolower(c);
      if (!full) {
        l->edit.replace(a, b - a, 1, (char)c);
        l->editselstart = l->editselend = a + 1;
      }
    } else {
      // Other control characters, such as Tab, Return and Escape, leave the text and the parent
      // alone.
      return;
    }
  }
  if (full) {
    MessageBeep(MB_OK);
    return;
  }
  InvalidateRect(h, nullptr, FALSE);
  placecaret(h);
  notifyparent(h, CBN_EDITUPDATE);
  notifyparent(h, CBN_EDITCHANGE);
}

// Left, Right, Home and End in an edit field.
bool editkey(HWND h, WPARAM vk) {
  // Returns whether the key was used; on false combokey may hand it to the list. Movement starts
  // from the selection's moving end.
  bool shift = GetKeyState(VK_SHIFT) < 0;
  {
    std::lock_guard<wa::LayerMutex> g(mx);
    ListState *l = combol(h);
    if (!l) return false;
    int n = (int)l->edit.size(), at = std::min(l->editselend, n);
    switch (vk) {
    case VK_LEFT: at = std::max(0, at - 1); break;
    case VK_RIGHT: at = std::min(n, at + 1); break;
    case VK_HOME: at = 0; break;
    case VK_END: at = n; break;
    case VK_DELETE:
      // Delete is turned into a backspace: with no selection the character after the caret is
      // selected first, then editchar erases the selection. At the end of the text the key is used
      // up without effect.
      if (l->editselstart == l->editselend) {
        if (at >= n) return true;
        l->editselend = at + 1;
      }
      break;
    default: return false;
    }
    if (vk != VK_DELETE) {
      l->editselend = at;
      // Shift leaves the fixed end in place, which extends or shrinks the selection; otherwise
      // both ends meet at the caret. With "abc" fully selected, Left puts both at 2.
      if (!shift) l->editselstart = at;
    }
  }
  if (vk == VK_DELETE) {
    editchar(h, 8);
    return true;
  }
  InvalidateRect(h, nullptr, FALSE);
  placecaret(h);
  return true;
}

void combokey(HWND h, WPARAM vk, bool alt) {
  DWORD st = styleof(h);
  bool dropped, extended;
  {
    std::lock_guard<wa::LayerMutex> g(mx);
    ListState *l = combol(h);
    if (!l) return;
    dropped = l->dropped;
    extended = l->extendedui;
  }
  // F4, Alt+Down and Alt+Up open and close the list; with the extended
  // interface Down opens it too.
  if ((vk == VK_F4 && !alt) || (alt && (vk == VK_DOWN || vk == VK_UP)) ||
      (!dropped && extended && vk == VK_DOWN && !simple(st))) {
    // Closing by key accepts the highlighted item, as Return does. F4 counts only without Alt, so
    // Alt+F4 goes on to the default handling.
    if (dropped) closecombo(h, 1);
    else opencombo(h);
    return;
  }
  if (alt) return;
  if (dropped && (vk == VK_RETURN || vk == VK_ESCAPE)) {
    closecombo(h, vk == VK_RETURN ? 1 : 0);
    return;
  }
  // The edit line has first claim on Left, Right, Home, End and Delete. So Home and End reach the
  // list only in a drop-down list, while Up, Down and the page keys reach it in all three types.
  if (hasedit(st) && editkey(h, vk)) return;
  switch (vk) {
  case VK_UP:
  case VK_DOWN:
  case VK_PRIOR:
  case VK_NEXT:
  case VK_HOME:
  case VK_END:
    if (HWND list = listof(h)) SendMessage(list, WM_KEYDOWN, vk, 0);
    break;
  }
}

// ------------------------------------------------------ window messages
LRESULT onnccreate(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
  {
    std::lock_guard<wa::LayerMutex> g(mx);
    WndRec *w = wndl(h);
    // The state is made at WM_NCCREATE, before WM_CREATE, because oncreate and the messages sent
    // during creation look it up through combol.
    w->list = std::make_unique<ListState>();
    // Scroll bar styles are the list's: the field has none.
    w->style &= ~(WS_VSCROLL | WS_HSCROLL);
  }
  return DefWindowProc(h, msg, wp, lp);
}

// The field's height, and the list: a child below the field for a simple
// combo box, else a hidden topmost popup.
LRESULT oncreate(HWND h, UINT, WPARAM, LPARAM lp) {
  DWORD st = styleof(h);
  const CREATESTRUCT *cs = (const CREATESTRUCT *)lp;
  HFONT f;
  {
    std::lock_guard<wa::LayerMutex> g(mx);
    WndRec *w = wndl(h);
    f = w ? w->font : nullptr;
  }
  int fh = fontheightof(h, f) + 2;
  // The list's styles are derived from the combo box's, so that sorting, strings and owner drawing
  // happen in the list. WS_VSCROLL is given regardless of what the program asked for.
  DWORD lbs = WS_VSCROLL | WS_BORDER | ((st & CBS_SORT) ? LBS_SORT : 0) | ((st & CBS_HASSTRINGS) ? LBS_HASSTRINGS : 0) |
              ((st & CBS_OWNERDRAWFIXED) ? LBS_OWNERDRAWFIXED : 0) |
              ((st & CBS_OWNERDRAWVARIABLE) ? LBS_OWNERDRAWVARIABLE : 0) |
              ((st & CBS_DISABLENOSCROLL) ? LBS_DISABLENOSCROLL : 0);
  if (st & (CBS_OWNERDRAWFIXED | CBS_OWNERDRAWVARIABLE)) {
    // The owner says how high the field is: WM_MEASUREITEM for item -1.
    MEASUREITEMSTRUCT mi{ODT_COMBOBOX, (UINT)GetDlgCtrlID(h), (UINT)-1, (UINT)cs->cx, (UINT)fh, 0};
    if (HWND parent = GetParent(h)) SendMessage(parent, WM_MEASUREITEM, mi.CtlID, (LPARAM)&mi);
    // The parent may have changed itemHeight; it is kept within 1 to 255, the range
    // CB_SETITEMHEIGHT accepts as well.
    fh = std::max<int>(1, std::min<int>(mi.itemHeight, 255));
  }
  {
    std::lock_guard<wa::LayerMutex> g(mx);
    ListState *l = combol(h);
    l->fieldheight = fh;
    // The height from creation is saved now, before the window is shrunk to its field at the end.
    l->droppedheight = cs->cy;
  }
  HWND list;
  if (simple(st)) {
    int top = fh + 2 * EDGE;
    list = CreateWindowEx(0, "ComboLBox", "", WS_CHILD | WS_VISIBLE | lbs, 0, top, cs->cx, std::max(0, cs->cy - top), h,
                          (HMENU)1000, cs->hInstance, h);
  } else {
    // A popup's owner is the top-level window rather than the combo box, so the combo box's handle
    // is passed as the creation parameter.
    list = CreateWindowEx(WS_EX_TOPMOST | WS_EX_TOOLWINDOW, "ComboLBox", "", WS_POPUP | lbs, 0, 0, cs->cx, cs->cy,
                          GetAncestor(h, GA_ROOT), nullptr, cs->hInstance, h);
  }
  // Returning -1 from WM_CREATE makes the creation of the combo box fail.
  if (!list) return -1;
  if (f) SendMessage(list, WM_SETFONT, (WPARAM)f, FALSE);
  {
    std::lock_guard<wa::LayerMutex> g(mx);
    // Until this is stored, CB_ messages are answered with CB_ERR and onwindowposchanging lets
    // sizes through unchanged.
    combol(h)->list = list;
  }
  if (!simple(st)) SetWindowPos(h, nullptr, 0, 0, cs->cx, fh + 2 * EDGE, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  return 0;
}

// A drop-down combo box stays its field high; the height asked is the open list's.
LRESULT onwindowposchanging(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
  WINDOWPOS *pos = (WINDOWPOS *)lp;
  if (pos && !(pos->flags & SWP_NOSIZE) && !simple(styleof(h)) && listof(h)) {
    int closed = closedheight(h);
    // The closed height itself is not taken as a new list height, since the combo box passes it
    // when it sizes itself. With a closed height of 22, a request for 200 stores 200 and leaves
    // the window 22 high.
    if (pos->cy != closed) {
      std::lock_guard<wa::LayerMutex> g(mx);
      if (ListState *l = combol(h)) l->droppedheight = pos->cy;
      pos->cy = closed;
    }
  }
  return DefWindowProc(h, msg, wp, lp);
}

LRESULT onsize(HWND h, UINT, WPARAM, LPARAM lp) {
  if (simple(styleof(h))) {
    if (HWND list = listof(h)) {
      int top = closedheight(h);
      // The list gets what is left below the field, and a height of 0 when the window is lower
      // than the field.
      MoveWindow(list, 0, top, LOWORD(lp), std::max(0, HIWORD(lp) - top), TRUE);
    }
  }
  return 0;
}

// The popup list is no child: it goes with the combo box.
LRESULT ondestroy(HWND h, UINT, WPARAM, LPARAM) {
  if (HWND list = listof(h)) {
    // A simple combo box's list is a child window, which the system destroys with its parent.
    if (!simple(styleof(h))) DestroyWindow(list);
  }
  return 0;
}

LRESULT onsetfont(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
  DefWindowProc(h, msg, wp, lp);
  if (HWND list = listof(h)) SendMessage(list, WM_SETFONT, wp, lp);
  if (lp) InvalidateRect(h, nullptr, FALSE);
  return 0;
}

LRESULT onpaint(HWND h, UINT, WPARAM, LPARAM) {
  combopaint(h);
  return 0;
}

LRESULT onenable(HWND h, UINT, WPARAM wp, LPARAM) {
  InvalidateRect(h, nullptr, FALSE);
  // The list follows the combo box's state, so that a disabled simple combo box takes no clicks in
  // its list either.
  if (HWND list = listof(h)) EnableWindow(list, (BOOL)wp);
  return 0;
}

LRESULT onsettext(HWND h, UINT, WPARAM, LPARAM lp) {
  const char *t = lp ? (const char *)lp : "";
  if (!hasedit(styleof(h))) {
    // Without an edit field the text must be one of the items.
    HWND list = listof(h);
    // Starting at -1 searches from the first item. When no item matches, the field stays as it was
    // and the caller gets CB_ERR.
    int at = list ? (int)SendMessage(list, LB_FINDSTRINGEXACT, (WPARAM)-1, (LPARAM)t) : -1;
    if (at < 0) return CB_ERR;
    SendMessage(list, LB_SETCURSEL, at, 0);
    setfield(h, at);
    return TRUE;
  }
  {
    std::lock_guard<wa::LayerMutex> g(mx);
    ListState *l = combol(h);
    if (!l) return CB_ERR;
    // Text beyond the limit is cut off. The list's selection and startsel are left alone, so the
    // text of an edit line need not match any item.
    l->edit = std::string(t).substr(0, l->editlimit);
    l->editselstart = l->editselend = 0;
  }
  InvalidateRect(h, nullptr, FALSE);
  return TRUE;
}

LRESULT ongettext(HWND h, UINT, WPARAM wp, LPARAM lp) {
  std::lock_guard<wa::LayerMutex> g(mx);
  ListState *l = combol(h);
  char *buf = (char *)lp;
  if (!l || !buf || !wp) return 0;
  // wp counts the NUL: with room for 4, "Hello" gives "Hel" and returns 3. A room of 0 was turned
  // away above, as wp - 1 would wrap round to a huge size.
  size_t n = std::min(l->edit.size(), (size_t)wp - 1);
  memcpy(buf, l->edit.data(), n);
  buf[n] = 0;
  return (LRESULT)n;
}

LRESULT ongettextlength(HWND h, UINT, WPARAM, LPARAM) {
  std::lock_guard<wa::LayerMutex> g(mx);
  ListState *l = combol(h);
  return l ? (LRESULT)l->edit.size() : 0;
}

LRESULT onchar(HWND h, UINT, WPARAM wp, LPARAM lp) {
  // The cast to unsigned char keeps characters from 128 up positive, so editchar does not drop
  // them as control codes.
  if (hasedit(styleof(h))) editchar(h, (int)(unsigned char)wp);
  else if (HWND list = listof(h)) SendMessage(list, WM_CHAR, wp, lp);
  return 0;
}

// WM_KEYDOWN, WM_SYSKEYDOWN: Alt with other keys than the arrows is the default's too.
LRESULT onkeydown(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
  combokey(h, wp, msg == WM_SYSKEYDOWN);
  if (msg == WM_SYSKEYDOWN && wp != VK_DOWN && wp != VK_UP) return DefWindowProc(h, msg, wp, lp);
  return 0;
}

// The wheel comes to the focus, the combo box: an open list scrolls.
LRESULT onmousewheel(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
  if (SendMessage(h, CB_GETDROPPEDSTATE, 0, 0)) {
    if (HWND list = listof(h)) SendMessage(list, WM_MOUSEWHEEL, wp, lp);
    return 0;
  }
  return DefWindowProc(h, msg, wp, lp);
}

// WM_LBUTTONDOWN, WM_LBUTTONDBLCLK.
LRESULT onbuttondown(HWND h, UINT, WPARAM, LPARAM lp) {
  DWORD st = styleof(h);
  if (!IsWindowEnabled(h)) return 0;
  // The focus is taken before the list opens, so that a later loss of focus closes it.
  if (GetFocus() != h) SetFocus(h);
  if (simple(st)) return 0;
  POINT p{GET_X_LPARAM(lp), GET_Y_LPARAM(lp)};
  RECT b = buttonrect(h);
  // A drop-down list opens from anywhere on it, an edit field from its button.
  if (!hasedit(st) || PtInRect(&b, p)) opencombo(h);
  return 0;
}

// The edit field takes the caret and selects its text.
LRESULT onsetfocus(HWND h, UINT, WPARAM, LPARAM) {
  if (hasedit(styleof(h))) {
    // Replaces any caret the thread had. A new caret is hidden, so it is placed first and then
    // shown, and does not flash at the old spot.
    CreateCaret(h, nullptr, 1, fieldheight(h));
    {
      std::lock_guard<wa::LayerMutex> g(mx);
      if (ListState *l = combol(h)) {
        l->editselstart = 0;
        l->editselend = (int)l->edit.size();
      }
    }
    placecaret(h);
    ShowCaret(h);
  }
  InvalidateRect(h, nullptr, FALSE);
  notifyparent(h, CBN_SETFOCUS);
  return 0;
}

LRESULT onkillfocus(HWND h, UINT, WPARAM, LPARAM) {
  DWORD st = styleof(h);
  // The list closes first, going back to the field's item, so the parent gets CBN_CLOSEUP before
  // CBN_KILLFOCUS and neither of the CBN_SELEND notifications.
  closecombo(h, 2);
  if (hasedit(st)) DestroyCaret();
  InvalidateRect(h, nullptr, FALSE);
  notifyparent(h, CBN_KILLFOCUS);
  return 0;
}

// The simple combo's list reports a double click.
LRESULT oncommand(HWND h, UINT, WPARAM wp, LPARAM lp) {
  if ((HWND)lp == listof(h) && HIWORD(wp) == LBN_DBLCLK) notifyparent(h, CBN_DBLCLK);
  return 0;
}

// WM_DRAWITEM, WM_MEASUREITEM from the list go on to the owner.
LRESULT onowneritem(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
  return GetParent(h) ? SendMessage(GetParent(h), msg, wp, lp) : 0;
}

// An open list takes Return and Escape from the dialog.
LRESULT ongetdlgcode(HWND h, UINT, WPARAM, LPARAM) {
  bool dropped;
  {
    std::lock_guard<wa::LayerMutex> g(mx);
    ListState *l = combol(h);
    dropped = l && l->dropped;
  }
  // DLGC_WANTALLKEYS is asked for only while the list is open; when it is closed, Return and
  // Escape still work the dialog's default and cancel buttons.
  return DLGC_WANTCHARS | DLGC_WANTARROWS | (hasedit(styleof(h)) ? DLGC_HASSETSEL : 0) | (dropped ? DLGC_WANTALLKEYS : 0);
}

const MsgRoute routes[] = {
    {WM_NCCREATE, onnccreate},
    {WM_CREATE, oncreate},
    {WM_WINDOWPOSCHANGING, onwindowposchanging},
    {WM_SIZE, onsize},
    {WM_DESTROY, ondestroy},
    {WM_SETFONT, onsetfont},
    {WM_PAINT, onpaint},
    {WM_ERASEBKGND, noerase},
    {WM_ENABLE, onenable},
    {WM_SETTEXT, onsettext},
    {WM_GETTEXT, ongettext},
    {WM_GETTEXTLENGTH, ongettextlength},
    {WM_CHAR, onchar},
    {WM_KEYDOWN, onkeydown},
    {WM_SYSKEYDOWN, onkeydown},
    {WM_MOUSEWHEEL, onmousewheel},
    {WM_LBUTTONDOWN, onbuttondown},
    {WM_LBUTTONDBLCLK, onbuttondown},
    {WM_SETFOCUS, onsetfocus},
    {WM_KILLFOCUS, onkillfocus},
    {WM_COMMAND, oncommand},
    {WM_DRAWITEM, onowneritem},
    {WM_MEASUREITEM, onowneritem},
    {WM_GETDLGCODE, ongetdlgcode},
};

// ------------------------------------------------------- combo messages
// A CB_ message's handler is given the list, which every one of them needs.
using ComboHandler = LRESULT (*)(HWND h, HWND list, UINT msg, WPARAM wp, LPARAM lp);
struct ComboRoute {
  UINT msg;
  ComboHandler fn;
};

// The list holds the items: most messages are its own.
struct Pass {
  UINT cb, lb;
};
// Each message here also needs its onpass entry in comboroutes. A route without a pair here would
// send the list message 0.
const Pass passes[] = {
    {CB_ADDSTRING, LB_ADDSTRING},         {CB_INSERTSTRING, LB_INSERTSTRING},     {CB_DELETESTRING, LB_DELETESTRING},
    {CB_GETCOUNT, LB_GETCOUNT},           {CB_GETLBTEXT, LB_GETTEXT},             {CB_GETLBTEXTLEN, LB_GETTEXTLEN},
    {CB_FINDSTRING, LB_FINDSTRING},       {CB_FINDSTRINGEXACT, LB_FINDSTRINGEXACT}, {CB_GETITEMDATA, LB_GETITEMDATA},
    {CB_GETCURSEL, LB_GETCURSEL},         {CB_GETHORIZONTALEXTENT, LB_GETHORIZONTALEXTENT},
    {CB_SETHORIZONTALEXTENT, LB_SETHORIZONTALEXTENT},
};

LRESULT onpass(HWND h, HWND list, UINT msg, WPARAM wp, LPARAM lp) {
  UINT lb = 0;
  for (const Pass &p : passes)
    if (p.cb == msg) lb = p.lb;
  // The result can be returned as it is, because CB_ERR and CB_ERRSPACE have the same values as
  // LB_ERR and LB_ERRSPACE.
  LRESULT r = SendMessage(list, lb, wp, lp);
  if (msg == CB_DELETESTRING || msg == CB_INSERTSTRING || msg == CB_ADDSTRING) {
    // The field's item may have moved.
    std::lock_guard<wa::LayerMutex> g(mx);
    // Without this, closecombo would compare the user's choice with an outdated index, and send or
    // leave out CBN_SELCHANGE wrongly.
    if (ListState *l = combol(h)) l->startsel = (int)SendMessage(list, LB_GETCURSEL, 0, 0);
  }
  return r;
}

LRESULT onsetitemdata(HWND, HWND list, UINT, WPARAM wp, LPARAM lp) {
  return SendMessage(list, LB_SETITEMDATA, wp, lp) == LB_ERR ? CB_ERR : CB_OKAY;
}

LRESULT onresetcontent(HWND h, HWND list, UINT, WPARAM, LPARAM) {
  SendMessage(list, LB_RESETCONTENT, 0, 0);
  {
    std::lock_guard<wa::LayerMutex> g(mx);
    if (ListState *l = combol(h)) {
      l->startsel = -1;
      // A drop-down list can show only an item, and none is left; an edit line keeps what was
      // typed.
      if (!hasedit(styleof(h))) l->edit.clear();
    }
  }
  InvalidateRect(h, nullptr, FALSE);
  return CB_OKAY;
}

LRESULT onsetcursel(HWND h, HWND list, UINT, WPARAM wp, LPARAM) {
  LRESULT r = SendMessage(list, LB_SETCURSEL, wp, 0);
  // An index of -1 clears the selection, for which a list box also returns LB_ERR, so clearing and
  // a bad index both empty the field and return CB_ERR. The parent is not notified of a choice the
  // program makes.
  setfield(h, r == LB_ERR ? -1 : (int)(INT_PTR)wp);
  return r == LB_ERR ? CB_ERR : r;
}

LRESULT onselectstring(HWND h, HWND list, UINT, WPARAM wp, LPARAM lp) {
  LRESULT r = SendMessage(list, LB_SELECTSTRING, wp, lp);
  // When nothing matches, the field and its item stay as they were.
  if (r >= 0) setfield(h, (int)r);
  return r;
}

LRESULT onshowdropdown(HWND h, HWND, UINT, WPARAM wp, LPARAM) {
  if (wp) opencombo(h);
  else closecombo(h, 2);
  return TRUE;
}

LRESULT ongetdroppedstate(HWND h, HWND, UINT, WPARAM, LPARAM) {
  std::lock_guard<wa::LayerMutex> g(mx);
  ListState *l = combol(h);
  return l && l->dropped;
}

// Item -1 is the field: its height, and the window's with it.
LRESULT onsetitemheight(HWND h, HWND list, UINT, WPARAM wp, LPARAM lp) {
  if (LOWORD(lp) == 0 || LOWORD(lp) > 255) return CB_ERR;
  if ((int)(INT_PTR)wp != -1) return SendMessage(list, LB_SETITEMHEIGHT, wp, lp) == LB_ERR ? CB_ERR : 0;
  {
    std::lock_guard<wa::LayerMutex> g(mx);
    // Stored before the window is resized: closedheight then gives the new size, and
    // onwindowposchanging does not mistake it for a list height. A height of 20 makes the window
    // 26 high.
    if (ListState *l = combol(h)) l->fieldheight = LOWORD(lp);
  }
  RECT wr;
  GetWindowRect(h, &wr);
  if (!simple(styleof(h))) SetWindowPos(h, nullptr, 0, 0, wr.right - wr.left, closedheight(h), SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  else SendMessage(h, WM_SIZE, 0, MAKELPARAM(wr.right - wr.left, wr.bottom - wr.top));
  InvalidateRect(h, nullptr, FALSE);
  return 0;
}

LRESULT ongetitemheight(HWND h, HWND list, UINT, WPARAM wp, LPARAM) {
  if ((int)(INT_PTR)wp == -1) return fieldheight(h);
  return SendMessage(list, LB_GETITEMHEIGHT, wp, 0);
}

LRESULT ongetdroppedcontrolrect(HWND h, HWND, UINT, WPARAM, LPARAM lp) {
  if (!lp) return FALSE;
  RECT wr;
  GetWindowRect(h, &wr);
  std::lock_guard<wa::LayerMutex> g(mx);
  ListState *l = combol(h);
  // Extends the window's rectangle downwards to the full dropped height, whether or not the list
  // is open, and never makes it smaller than the window.
  if (l && !simple(styleof(h))) wr.bottom = wr.top + std::max<int>(l->droppedheight, wr.bottom - wr.top);
  *(RECT *)lp = wr;
  return TRUE;
}

// CB_LIMITTEXT, CB_GETEDITSEL, CB_SETEDITSEL, CB_SETEXTENDEDUI,
// CB_GETEXTENDEDUI: the field's own state.
LRESULT onfield(HWND h, HWND, UINT msg, WPARAM wp, LPARAM lp) {
  bool edit = hasedit(styleof(h));
  std::lock_guard<wa::LayerMutex> g(mx);
  ListState *l = combol(h);
  if (!l) return CB_ERR;
  switch (msg) {
  case CB_LIMITTEXT:
    // Zero or a negative value lifts the limit to a number no text will reach.
    l->editlimit = (int)(INT_PTR)wp > 0 ? (int)(INT_PTR)wp : 0x7FFFFFFE;
    return TRUE;
  case CB_GETEDITSEL:
    if (!edit) return CB_ERR;
    if (wp) *(DWORD *)wp = l->editselstart;
    if (lp) *(DWORD *)lp = l->editselend;
    // The packed result holds only 16 bits for each end; the pointers receive the full values.
    return MAKELRESULT(l->editselstart, l->editselend);
  case CB_SETEDITSEL: {
    if (!edit) return CB_ERR;
    // The halves are read as signed so that 0xFFFF becomes -1. A start of -1 drops the selection
    // at its moving end; an end of -1 means the end of the text, so 0 and -1 select all of it.
    int a = (short)LOWORD(lp), b = (short)HIWORD(lp), len = (int)l->edit.size();
    if (a == -1) {
      l->editselstart = l->editselend;
      return TRUE;
    }
    l->editselstart = std::min(a, len);
    l->editselend = (b == -1 || b > len) ? len : b;
    return TRUE;
  }
  case CB_SETEXTENDEDUI: l->extendedui = wp != 0; return CB_OKAY;
  case CB_GETEXTENDEDUI: return l->extendedui;
  }
  return CB_ERR;
}

const ComboRoute comboroutes[] = {
    {CB_ADDSTRING, onpass},
    {CB_INSERTSTRING, onpass},
    {CB_DELETESTRING, onpass},
    {CB_GETCOUNT, onpass},
    {CB_GETLBTEXT, onpass},
    {CB_GETLBTEXTLEN, onpass},
    {CB_FINDSTRING, onpass},
    {CB_FINDSTRINGEXACT, onpass},
    {CB_GETITEMDATA, onpass},
    {CB_GETCURSEL, onpass},
    {CB_GETHORIZONTALEXTENT, onpass},
    {CB_SETHORIZONTALEXTENT, onpass},
    {CB_SETITEMDATA, onsetitemdata},
    {CB_RESETCONTENT, onresetcontent},
    {CB_SETCURSEL, onsetcursel},
    {CB_SELECTSTRING, onselectstring},
    {CB_SHOWDROPDOWN, onshowdropdown},
    {CB_GETDROPPEDSTATE, ongetdroppedstate},
    {CB_SETITEMHEIGHT, onsetitemheight},
    {CB_GETITEMHEIGHT, ongetitemheight},
    {CB_GETDROPPEDCONTROLRECT, ongetdroppedcontrolrect},
    {CB_LIMITTEXT, onfield},
    {CB_GETEDITSEL, onfield},
    {CB_SETEDITSEL, onfield},
    {CB_SETEXTENDEDUI, onfield},
    {CB_GETEXTENDEDUI, onfield},
};

}  // namespace

// Messages between CB_GETEDITSEL and CB_SETHORIZONTALEXTENT go through comboroutes, the others
// through routes. One in that range with no handler returns CB_ERR and does not reach the default
// procedure.
LRESULT CALLBACK comboproc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
  if (msg < CB_GETEDITSEL || msg > CB_SETHORIZONTALEXTENT) return routemessage(routes, h, msg, wp, lp);
  // Without its list a combo box answers no CB_ message.
  HWND list = listof(h);
  const ComboRoute *r = list ? findroute(comboroutes, msg) : nullptr;
  return r ? r->fn(h, list, msg, wp, lp) : CB_ERR;
}

}  // namespace wa
