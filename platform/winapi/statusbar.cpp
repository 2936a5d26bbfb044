// The status bar: a row of sunken parts along the bottom (or top) of its
// parent, each with a text or drawn by the owner.
#include "internal.h"

#include <algorithm>
#include <cstring>
#include <unordered_map>

namespace wa {

namespace {

// Keeps one record per status bar window, in a map keyed by its handle, and answers the bar's
// messages through the routes table. A setter changes the record under the lock mx and, where the
// picture changes, invalidates the window once the lock is dropped. WM_PAINT then copies out what
// is to be shown, works out its rectangles under the same lock and draws from the copy without it.
// Size and place come from layout, which runs on creation, on WM_SIZE and on a font change that
// asks for a redraw.
struct StatusPart {
  std::string text;
  UINT type = 0;      // SBT_NOBORDERS, SBT_POPOUT, SBT_OWNERDRAW
  LPARAM data = 0;    // an owner-drawn part's value, handed back untouched
};
// rights and parts have the same length: paint walks rights and indexes parts with the same i, so
// both must be resized under one lock.
struct StatusRec {
  std::vector<int> rights{-1};   // right edges in client pixels, -1 to the end
  std::vector<StatusPart> parts{StatusPart{}};
  // Held apart from parts, so leaving simple mode shows the parts as they were.
  StatusPart simple;
  bool simplemode = false;
  int minheight = 0;
  HFONT font = nullptr;
};
std::unordered_map<HWND, StatusRec> statusbars;
const int maxparts = 256;
const int gap = 2;   // between parts, and above them

// The callers hold mx for as long as they use the pointer, and test it for null.
StatusRec *sbrec(HWND h) { return controlrec(statusbars, h); }

// Takes its place along the parent's bottom or top, the parent's width.
void layout(HWND h) {
  int minh;
  HFONT f;
  {
    std::lock_guard<wa::LayerMutex> g(mx);
    StatusRec *r = sbrec(h);
    if (!r) return;
    minh = r->minheight;
    f = r->font;
  }
  // Font height plus 7, or the set minimum if larger: a font height of 16 gives 23, and with a
  // minimum of 30 it gives 30.
  placebar(h, std::max(fontheightof(h, f) + 7, minh), false);
}

// The rectangle of part i in client pixels, lock held.
bool partrect(HWND h, const StatusRec &r, int i, RECT *out) {
  RECT c;
  GetClientRect(h, &c);
  if (r.simplemode) {
    // Simple mode has a single rectangle, so a text set on a hidden part other than 0 has none and
    // invalidates nothing.
    if (i != 0 && i != SB_SIMPLEID) return false;
    *out = RECT{0, gap, c.right, c.bottom};
    return true;
  }
  if (i < 0 || i >= (int)r.rights.size()) return false;
  // With edges {100, 200, -1} in a client 300 wide the parts span 0-100, 102-200 and 202-300. A
  // part after a -1 edge starts at the right end and comes out empty, and edges that run backwards
  // also give zero width, not a negative one.
  int left = i == 0 ? 0 : (r.rights[i - 1] < 0 ? c.right : r.rights[i - 1] + gap);
  int right = r.rights[i] < 0 ? c.right : r.rights[i];
  *out = RECT{left, gap, std::max(left, right), c.bottom};
  return true;
}

// A text at the left; '\t' centres what follows it, a second '\t' right-aligns.
void drawparttext(HDC dc, RECT rc, const std::string &t) {
  InflateRect(&rc, -3, 0);
  // For "a\tb\tc" a is 1 and b is 3, which gives "a", "b" and "c". Without a tab both are npos and
  // the whole text goes to the left.
  size_t a = t.find('\t'), b = a == std::string::npos ? a : t.find('\t', a + 1);
  const UINT fmt = DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX;
  std::string left = t.substr(0, a);
  DrawText(dc, left.c_str(), (int)left.size(), &rc, fmt | DT_LEFT);
  if (a == std::string::npos) return;
  std::string mid = t.substr(a + 1, b == std::string::npos ? std::string::npos : b - a - 1);
  DrawText(dc, mid.c_str(), (int)mid.size(), &rc, fmt | DT_CENTER);
  if (b == std::string::npos) return;
  std::string right = t.substr(b + 1);
  DrawText(dc, right.c_str(), (int)right.size(), &rc, fmt | DT_RIGHT);
}

void paint(HWND h) {
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(h, &ps);
  RECT c;
  GetClientRect(h, &c);
  FillRect(dc, &c, GetSysColorBrush(COLOR_BTNFACE));
  // A copy of the part with its place, so that a parent which changes the parts while it handles
  // WM_DRAWITEM doesn't disturb the loop.
  struct Drawn {
    RECT rc;
    StatusPart part;
    int index;
  };
  std::vector<Drawn> todo;
  HFONT f;
  bool grip = (GetWindowLongPtr(h, GWL_STYLE) & SBARS_SIZEGRIP) != 0;
  {
    std::lock_guard<wa::LayerMutex> g(mx);
    StatusRec *r = sbrec(h);
    if (!r) {
      // BeginPaint needs its EndPaint on this early way out too.
      EndPaint(h, &ps);
      return;
    }
    f = r->font;
    // An owner-drawn simple part reports SB_SIMPLEID as its itemID, so the owner can tell it from
    // part 0.
    if (r->simplemode) todo.push_back({RECT{}, r->simple, SB_SIMPLEID});
    else
      for (int i = 0; i < (int)r->rights.size(); i++) todo.push_back({RECT{}, r->parts[i], i});
    for (Drawn &d : todo) partrect(h, *r, d.index, &d.rc);
  }
  HGDIOBJ oldf = SelectObject(dc, controlfont(f));
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, GetSysColor(COLOR_BTNTEXT));
  for (Drawn &d : todo) {
    RECT rc = d.rc;
    // SBT_NOBORDERS drops only the edge; the content is inset by one pixel either way, so texts
    // stay aligned.
    if (!(d.part.type & SBT_NOBORDERS))
      DrawEdge(dc, &rc, (d.part.type & SBT_POPOUT) ? BDR_RAISEDINNER : BDR_SUNKENOUTER, BF_RECT);
    RECT inner = rc;
    InflateRect(&inner, -1, -1);
    if (d.part.type & SBT_OWNERDRAW) {
      DRAWITEMSTRUCT di{};
      di.CtlID = (UINT)GetDlgCtrlID(h);
      di.itemID = (UINT)d.index;
      di.itemAction = 1;   // the whole item
      di.hwndItem = h;
      di.hDC = dc;
      di.rcItem = inner;
      di.itemData = (ULONG_PTR)d.part.data;
      // SendMessage returns only when the parent has drawn, so the local struct and the DC stay
      // valid for the whole call.
      SendMessage(GetParent(h), WM_DRAWITEM, di.CtlID, (LPARAM)&di);
    } else {
      drawparttext(dc, inner, d.part.text);
    }
  }
  if (grip) {
    // The size grip: three diagonal ridges in the bottom right corner.
    HPEN light = CreatePen(PS_SOLID, 1, GetSysColor(COLOR_BTNHIGHLIGHT));
    HPEN dark = CreatePen(PS_SOLID, 1, GetSysColor(COLOR_BTNSHADOW));
    HGDIOBJ oldp = SelectObject(dc, dark);
    // k takes 3, 7 and 11. In a client of 200 x 20, k = 3 draws the dark line from (197, 19)
    // towards (200, 16) and the light one a pixel up and left of it.
    for (int k = 3; k <= 11; k += 4) {
      SelectObject(dc, dark);
      MoveToEx(dc, c.right - k, c.bottom - 1, nullptr);
      LineTo(dc, c.right, c.bottom - 1 - k);
      SelectObject(dc, light);
      MoveToEx(dc, c.right - k - 1, c.bottom - 1, nullptr);
      LineTo(dc, c.right, c.bottom - 2 - k);
    }
    // The old pen goes back first, since a pen must not be deleted while it is selected into a DC.
    SelectObject(dc, oldp);
    DeleteObject(light);
    DeleteObject(dark);
  }
  SelectObject(dc, oldf);
  EndPaint(h, &ps);
}

// Finds the rectangle under the lock and invalidates after it. A part with no rectangle in the
// present mode is passed over.
void invalidatepart(HWND h, int i) {
  RECT rc;
  bool ok;
  {
    std::lock_guard<wa::LayerMutex> g(mx);
    StatusRec *r = sbrec(h);
    ok = r && partrect(h, *r, i, &rc);
  }
  if (ok) InvalidateRect(h, &rc, TRUE);
}

// An owner-drawn part answers with its value and leaves buf alone. Otherwise buf must have room
// for the text and its closing zero, as the message carries no size.
LRESULT textof(const StatusPart &p, char *buf) {
  if (p.type & SBT_OWNERDRAW) return p.data;
  if (buf) {
    memcpy(buf, p.text.data(), p.text.size());
    buf[p.text.size()] = 0;
  }
  // Length in the low word, capped at 65535, and type in the high word: "Ready" with SBT_NOBORDERS
  // (0x100) gives 0x01000005.
  return MAKELONG(std::min<size_t>(p.text.size(), 0xFFFF), p.type);
}

// ------------------------------------------------------------ handlers
// The window text is the first part's.
LRESULT oncreate(HWND h, UINT, WPARAM, LPARAM lp) {
  const CREATESTRUCT *cs = (const CREATESTRUCT *)lp;
  opencontrol(h, statusbars, 0, [cs](StatusRec &r) {
    if (cs && cs->lpszName) r.parts[0].text = cs->lpszName;
  });
  // Comes after opencontrol because layout does nothing without a record.
  layout(h);
  return 0;
}

LRESULT onncdestroy(HWND h, UINT msg, WPARAM wp, LPARAM lp) { return closecontrol(statusbars, h, msg, wp, lp); }

// The size given from outside doesn't stand: layout works out the bar's place again.
LRESULT onsize(HWND h, UINT, WPARAM, LPARAM) {
  layout(h);
  return 0;
}

LRESULT onpaint(HWND h, UINT, WPARAM, LPARAM) {
  paint(h);
  return 0;
}

LRESULT onsetfont(HWND h, UINT, WPARAM wp, LPARAM lp) {
  {
    std::lock_guard<wa::LayerMutex> g(mx);
    StatusRec *r = sbrec(h);
    if (!r) return 0;
    r->font = (HFONT)wp;
  }
  // The bar's height depends on the font, so it is laid out before it is redrawn. Without the
  // redraw flag the new height waits for the next layout.
  if (LOWORD(lp)) {
    layout(h);
    InvalidateRect(h, nullptr, TRUE);
  }
  return 0;
}

LRESULT ongetfont(HWND h, UINT, WPARAM, LPARAM) {
  std::lock_guard<wa::LayerMutex> g(mx);
  StatusRec *r = sbrec(h);
  return (LRESULT)controlfont(r ? r->font : nullptr);
}

LRESULT onsettext(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
  // Part 0 with type 0, so a former SBT_ type of that part is lost. DefWindowProc then stores the
  // same text as the window's own.
  SendMessage(h, SB_SETTEXT, 0, lp);
  return DefWindowProc(h, msg, wp, lp);
}

LRESULT onsetparts(HWND h, UINT, WPARAM wp, LPARAM lp) {
  int n = (int)wp;
  const int *edges = (const int *)lp;
  if (n < 1 || n > maxparts || !edges) return FALSE;
  {
    std::lock_guard<wa::LayerMutex> g(mx);
    StatusRec *r = sbrec(h);
    if (!r) return FALSE;
    // Parts that remain keep their text, new ones start empty and those past n are dropped. Going
    // from 3 parts to 2 loses the third's text.
    r->rights.assign(edges, edges + n);
    r->parts.resize(n);
  }
  InvalidateRect(h, nullptr, TRUE);
  return TRUE;
}

LRESULT ongetparts(HWND h, UINT, WPARAM wp, LPARAM lp) {
  std::lock_guard<wa::LayerMutex> g(mx);
  StatusRec *r = sbrec(h);
  if (!r) return 0;
  // Copies no more edges than the caller has room for, yet the answer is the full count, so a null
  // array just asks how many parts there are.
  if (int *out = (int *)lp)
    for (int i = 0; i < (int)wp && i < (int)r->rights.size(); i++) out[i] = r->rights[i];
  return (LRESULT)r->rights.size();
}

LRESULT onsbsettext(HWND h, UINT, WPARAM wp, LPARAM lp) {
  // The low byte picks the part and the next one holds the type: 0x0201 is part 1 with SBT_POPOUT.
  int i = (int)(wp & 0xFF);
  StatusPart p;
  p.type = (UINT)(wp & 0xFF00);
  // For an owner-drawn part lp is a plain value and must not be read as a string.
  if (p.type & SBT_OWNERDRAW) p.data = lp;
  else if (lp) p.text = (const char *)lp;
  {
    std::lock_guard<wa::LayerMutex> g(mx);
    StatusRec *r = sbrec(h);
    if (!r) return FALSE;
    // Tested before the part range, so the simple text can be set while the parts are showing.
    if (i == SB_SIMPLEID) r->simple = std::move(p);
    else if (i < (int)r->parts.size()) r->parts[i] = std::move(p);
    else return FALSE;
  }
  invalidatepart(h, i);
  return TRUE;
}

// SB_GETTEXT, SB_GETTEXTLENGTH.
LRESULT onsbgettext(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
  std::lock_guard<wa::LayerMutex> g(mx);
  StatusRec *r = sbrec(h);
  int i = (int)(wp & 0xFF);
  if (!r) return 0;
  const StatusPart *p = i == SB_SIMPLEID ? &r->simple : i < (int)r->parts.size() ? &r->parts[i] : nullptr;
  if (!p) return 0;
  // Unlike textof, this gives length and type for an owner-drawn part too; its text is empty, so
  // the length is 0.
  if (msg == SB_GETTEXTLENGTH) return MAKELONG(std::min<size_t>(p->text.size(), 0xFFFF), p->type);
  return textof(*p, (char *)lp);
}

LRESULT ongetrect(HWND h, UINT, WPARAM wp, LPARAM lp) {
  std::lock_guard<wa::LayerMutex> g(mx);
  StatusRec *r = sbrec(h);
  return r && lp && partrect(h, *r, (int)wp, (RECT *)lp);
}

LRESULT ongetborders(HWND, UINT, WPARAM, LPARAM lp) {
  // Three ints: the border beside the parts, the one above them and the space between them,
  // matching what partrect uses.
  if (int *b = (int *)lp) {
    b[0] = 0;
    b[1] = gap;
    b[2] = gap;
    return TRUE;
  }
  return FALSE;
}

LRESULT onsetminheight(HWND h, UINT, WPARAM wp, LPARAM) {
  std::lock_guard<wa::LayerMutex> g(mx);
  // Only stored here; it takes effect at the next layout, such as a WM_SIZE sent after it.
  if (StatusRec *r = sbrec(h)) r->minheight = std::clamp((int)wp, 0, 4096);
  return 0;
}

LRESULT onsimple(HWND h, UINT, WPARAM wp, LPARAM) {
  {
    std::lock_guard<wa::LayerMutex> g(mx);
    StatusRec *r = sbrec(h);
    if (!r) return 0;
    r->simplemode = wp != 0;
  }
  InvalidateRect(h, nullptr, TRUE);
  return 0;
}

LRESULT onissimple(HWND h, UINT, WPARAM, LPARAM) {
  std::lock_guard<wa::LayerMutex> g(mx);
  StatusRec *r = sbrec(h);
  return r && r->simplemode;
}

// WM_LBUTTONUP, WM_RBUTTONUP, WM_LBUTTONDBLCLK: the parent hears of the click.
LRESULT onclick(HWND h, UINT msg, WPARAM, LPARAM) {
  NMHDR n{};
  notifycontrol(h, nullptr, msg == WM_LBUTTONUP ? (int)NM_CLICK : msg == WM_RBUTTONUP ? (int)NM_RCLICK : (int)NM_DBLCLK, &n);
  return 0;
}

const MsgRoute routes[] = {
    {WM_CREATE, oncreate},
    {WM_NCDESTROY, onncdestroy},
    {WM_SIZE, onsize},
    {WM_PAINT, onpaint},
    {WM_ERASEBKGND, noerase},
    {WM_SETFONT, onsetfont},
    {WM_GETFONT, ongetfont},
    {WM_SETTEXT, onsettext},
    {SB_SETPARTS, onsetparts},
    {SB_GETPARTS, ongetparts},
    {SB_SETTEXT, onsbsettext},
    {SB_GETTEXT, onsbgettext},
    {SB_GETTEXTLENGTH, onsbgettext},
    {SB_GETRECT, ongetrect},
    {SB_GETBORDERS, ongetborders},
    {SB_SETMINHEIGHT, onsetminheight},
    {SB_SIMPLE, onsimple},
    {SB_ISSIMPLE, onissimple},
    {WM_LBUTTONUP, onclick},
    {WM_RBUTTONUP, onclick},
    {WM_LBUTTONDBLCLK, onclick},
};

}  // namespace

void resetstatusbars() { forgetcontrols(statusbars); }

LRESULT CALLBACK statusbarproc(HWND h, UINT msg, WPARAM wp, LPARAM lp) { return routemessage(routes, h, msg, wp, lp); }

}  // namespace wa

// Position and size are zero because layout sets them during WM_CREATE. The id travels in the menu
// argument, which is read as a child id when style has WS_CHILD.
HWND CreateStatusWindow(LONG style, LPCSTR text, HWND parent, UINT id) {
  return CreateWindowEx(0, STATUSCLASSNAME, text, (DWORD)style, 0, 0, 0, 0, parent, (HMENU)(UINT_PTR)id,
                        nullptr, nullptr);
}
