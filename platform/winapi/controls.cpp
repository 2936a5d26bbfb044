// The standard controls as window classes: BUTTON, STATIC and EDIT, and
// the colours controls take from their parents. Scroll bars live in
// scrollbar.cpp, list boxes in listbox.cpp and combo boxes in combobox.cpp.
#include "internal.h"

#include <algorithm>
#include <cstring>
#include <mutex>

namespace wa {
// Implements the button and static window procedures, supplies default control colours and
// registers the built-in window classes. Input messages reach buttonproc, which changes bits in
// the window record's button field through setbits; a visible change is drawn at once through
// redrawbutton, and a completed click goes through buttonclick to the parent. Painting copies
// text, font and image out of the record first, asks the parent for colours through ctlcolor, then
// draws without holding the lock. The record is shared state, so it is read and written under mx
// and looked up again each time, because a handler may have destroyed the window meanwhile.
// registersystemclasses ties the procedures to their class names and does its work once.
ATOM registersystem(const char *name, WNDPROC proc, int extra, UINT style);
LRESULT CALLBACK listboxproc(HWND, UINT, WPARAM, LPARAM);
LRESULT CALLBACK comboproc(HWND, UINT, WPARAM, LPARAM);
LRESULT CALLBACK mdiclientproc(HWND, UINT, WPARAM, LPARAM);
LRESULT CALLBACK scrollbarproc(HWND, UINT, WPARAM, LPARAM);
LRESULT CALLBACK editproc(HWND, UINT, WPARAM, LPARAM);

static DWORD styleof(HWND h) { return (DWORD)GetWindowLongPtr(h, GWL_STYLE); }

// --------------------------------------------------------------- BUTTON
// w->button holds the check state, BST_PUSHED and BST_FOCUS as BM_GETSTATE
// answers them, and above those bits what the button itself tracks.
constexpr int BTN_MOUSE = 0x1000;   // a mouse press holds the button (it has the capture)
constexpr int BTN_SPACE = 0x2000;   // Space is held down on it
constexpr int BTN_STATE = 0x0FFF;   // what BM_GETSTATE tells

// Returns a snapshot taken under the lock. A window that no longer exists reads as 0, that is
// unchecked, not pressed and without focus, so callers need no separate test.
static int getbutton(HWND h) {
  std::lock_guard<wa::LayerMutex> g(mx);
  WndRec *w = wndl(h);
  return w ? w->button : 0;
}
// Sets the bits of mask to those of value; answers whether anything changed.
static bool setbits(HWND h, int mask, int value) {
  // Bits outside mask survive. With button at 0x9 (focused, checked), mask 3 and value 2 give 0xA
  // and true; repeating the call gives false, which is how setcheck and setpushed avoid needless
  // redraws.
  std::lock_guard<wa::LayerMutex> g(mx);
  WndRec *w = wndl(h);
  if (!w) return false;
  int old = w->button;
  w->button = (old & ~mask) | (value & mask);
  return w->button != old;
}

// BS_PUSHLIKE is a flag beside the type, so a check box or radio button that carries it is drawn
// as a push button yet still keeps a check state.
static bool pushlike(DWORD st) {
  DWORD type = st & BS_TYPEMASK;
  return type == BS_PUSHBUTTON || type == BS_DEFPUSHBUTTON || type == BS_USERBUTTON || (st & BS_PUSHLIKE);
}
static bool radio(DWORD type) { return type == BS_RADIOBUTTON || type == BS_AUTORADIOBUTTON; }

// A small tick, 7 pixels wide and 3 thick, its top-left at x, y.
static void tick(HDC dc, int x, int y, COLORREF c) {
  for (int i = 0; i < 7; i++) {
    // The stroke falls for three columns and then rises for four: the tops are y+2, y+3, y+4, y+3,
    // y+2, y+1, y. With three pixels per column the mark covers rows y to y+6.
    int top = i < 3 ? y + 2 + i : y + 4 - (i - 2);
    for (int k = 0; k < 3; k++) SetPixelV(dc, x + i, top + k, c);
  }
}

// An image (BM_SETIMAGE, STM_SETIMAGE, icons) centred in rc; false when
// there is none to draw.
static bool drawimage(HDC dc, HANDLE image, bool icon, RECT rc, bool centre) {
  if (!image) return false;
  SIZE sz{};
  if (icon) {
    IconImage pic;
    if (!iconpicture((HICON)image, &pic)) return false;
    sz = SIZE{pic.cx, pic.cy};
  } else if (!GetBitmapSize((HBITMAP)image, &sz)) {
    return false;
  }
  // An image larger than rc gets a start left of or above it, so it overhangs both sides about
  // equally. In a rectangle 100 wide, a 32 pixel image starts at 34.
  int x = centre ? (rc.left + rc.right - sz.cx) / 2 : rc.left;
  int y = centre ? (rc.top + rc.bottom - sz.cy) / 2 : rc.top;
  if (icon) return DrawIconEx(dc, x, y, (HICON)image, sz.cx, sz.cy, 0, nullptr, DI_NORMAL);
  HDC mem = CreateCompatibleDC(dc);
  HGDIOBJ old = SelectObject(mem, image);
  BitBlt(dc, x, y, sz.cx, sz.cy, mem, 0, 0, SRCCOPY);
  // The bitmap must leave the memory DC before that DC is deleted; a bitmap can be selected into
  // only one DC at a time, and this one still belongs to whoever set it.
  SelectObject(mem, old);
  DeleteDC(mem);
  return true;
}

// What a button or static draws with: its text, font and image.
static bool drawnwith(HWND h, std::string &text, HFONT &font, HANDLE &image) {
  // Everything is copied in one locked step, so text, font and image belong to the same moment and
  // the drawing afterwards needs no lock. False means the window is gone and the out values are
  // unset.
  std::lock_guard<wa::LayerMutex> g(mx);
  WndRec *w = wndl(h);
  if (!w) return false;
  text = w->title;
  font = controlfont(w->font);
  image = w->image;
  return true;
}

// The owner draws: WM_DRAWITEM to the parent.
static void ownerdrawbutton(HWND h, HDC dc, UINT action) {
  int st = getbutton(h);
  DRAWITEMSTRUCT di{};
  di.CtlType = ODT_BUTTON;
  di.CtlID = (UINT)GetDlgCtrlID(h);
  di.itemAction = action;
  // Translates the button's own bits into owner-draw flags: pressed becomes ODS_SELECTED and focus
  // ODS_FOCUS, while the disabled flag comes from the window itself.
  di.itemState = ((st & BST_PUSHED) ? ODS_SELECTED : 0) | ((st & BST_FOCUS) ? ODS_FOCUS : 0) |
                 (IsWindowEnabled(h) ? 0 : ODS_DISABLED);
  di.hwndItem = h;
  di.hDC = dc;
  GetClientRect(h, &di.rcItem);
  if (HWND parent = GetParent(h)) SendMessage(parent, WM_DRAWITEM, di.CtlID, (LPARAM)&di);
}

// Handles three looks after the owner-drawn case has left: push-like, group box, and box with
// text. Style and state are read afresh here, so callers must store a change before they ask for a
// redraw.
static void drawbutton(HWND h, HDC dc, UINT action) {
  DWORD st = styleof(h);
  DWORD type = st & BS_TYPEMASK;
  if (type == BS_OWNERDRAW) {
    ownerdrawbutton(h, dc, action);
    return;
  }
  int state = getbutton(h);
  bool pushed = state & BST_PUSHED, focus = state & BST_FOCUS, enabled = IsWindowEnabled(h);
  int check = state & 3;
  std::string text;
  HFONT font;
  HANDLE image;
  if (!drawnwith(h, text, font, image)) return;
  RECT cr;
  GetClientRect(h, &cr);
  HGDIOBJ oldfont = SelectObject(dc, font);
  bool push = pushlike(st);
  // This must come before the text colour is read below: ctlcolor puts the default colours into
  // the DC and lets the parent replace them. A disabled button then overrides the parent's choice
  // with grey.
  HBRUSH br = ctlcolor(h, dc, push ? WM_CTLCOLORBTN : WM_CTLCOLORSTATIC);
  COLORREF fg = enabled ? GetTextColor(dc) : GetSysColor(COLOR_GRAYTEXT);
  SetTextColor(dc, fg);
  RECT textrc = cr;
  if (push) {
    // Raised; sunken while pressed (or checked, for a push-like box); the
    // default button inside a black frame.
    FillRect(dc, &cr, GetSysColorBrush(COLOR_3DFACE));
    // A push button keeps the face colour whatever brush the parent returned, so the text
    // background is set back to match the fill.
    SetBkColor(dc, GetSysColor(COLOR_3DFACE));
    RECT r = cr;
    if (type == BS_DEFPUSHBUTTON) {
      FrameRect(dc, &r, GetSysColorBrush(COLOR_WINDOWFRAME));
      InflateRect(&r, -1, -1);
    }
    bool down = pushed || ((st & BS_PUSHLIKE) && check);
    if (down) FrameRect(dc, &r, GetSysColorBrush(COLOR_3DSHADOW));
    else DrawEdge(dc, &r, EDGE_RAISED, BF_RECT);
    textrc = r;
    // The label moves one pixel down and right with the sunken look; the focus rectangle is
    // computed from r and stays where it is.
    if (down) OffsetRect(&textrc, 1, 1);
    // Text is the fallback: it is drawn when the style asks for no image, and also when an image
    // is asked for but none is set or it can't be read.
    bool drew = (st & (BS_ICON | BS_BITMAP)) && drawimage(dc, image, st & BS_ICON, textrc, true);
    if (!drew)
      DrawText(dc, text.c_str(), -1, &textrc, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    if (focus) {
      RECT f = r;
      InflateRect(&f, -3, -3);
      DrawFocusRect(dc, &f);
    }
  } else if (type == BS_GROUPBOX) {
    // An etched frame with the title over its top line.
    FillRect(dc, &cr, br);
    TEXTMETRIC tm{};
    GetTextMetrics(dc, &tm);
    RECT frame = cr;
    // Lowers the frame by half a text line so its top edge runs through the middle of the title:
    // with a text height of 16 the edge starts 8 pixels down.
    frame.top += tm.tmHeight / 2;
    DrawEdge(dc, &frame, EDGE_ETCHED, BF_RECT);
    if (!text.empty()) {
      RECT t{cr.left + 8, cr.top, cr.right - 8, cr.top + tm.tmHeight};
      RECT size = t;
      DrawText(dc, text.c_str(), -1, &size, DT_SINGLELINE | DT_CALCRECT);
      // The gap in the frame is the measured title plus 2 pixels on each side. A title 40 wide in
      // a box starting at 0 is measured as 8 to 48, clears 6 to 50 and is drawn from 8 again.
      t.right = std::min(t.right, size.right + 2);
      t.left -= 2;
      FillRect(dc, &t, br);
      t.left += 2;
      DrawText(dc, text.c_str(), -1, &t, DT_SINGLELINE | DT_LEFT);
    }
  } else {
    // Check boxes and radio buttons: the box, then the text beside it.
    FillRect(dc, &cr, br);
    const int box = 13;
    bool right = st & BS_LEFTTEXT;
    int bx = right ? cr.right - box : cr.left;
    // Centres the 13 pixel box vertically: in a control 21 high it starts 4 pixels down.
    int by = cr.top + (cr.bottom - cr.top - box) / 2;
    RECT b{bx, by, bx + box, by + box};
    COLORREF mark = enabled ? GetSysColor(COLOR_WINDOWTEXT) : GetSysColor(COLOR_GRAYTEXT);
    if (radio(type)) {
      HBRUSH inside = GetSysColorBrush(pushed || !enabled ? COLOR_3DFACE : COLOR_WINDOW);
      HGDIOBJ ob = SelectObject(dc, inside);
      HPEN pen = CreatePen(PS_SOLID, 1, GetSysColor(COLOR_3DSHADOW));
      HGDIOBJ op = SelectObject(dc, pen);
      Ellipse(dc, b.left, b.top, b.right - 1, b.bottom - 1);
      if (check) {
        HBRUSH dot = CreateSolidBrush(mark);
        SelectObject(dc, dot);
        HPEN dp = CreatePen(PS_SOLID, 1, mark);
        SelectObject(dc, dp);
        Ellipse(dc, b.left + 4, b.top + 4, b.left + 8, b.top + 8);
        // The original pen and brush go back before the dot's own are deleted, since a GDI object
        // must not be deleted while it is selected. The outline pen is deleted after the branch
        // for the same reason; the inside brush is a system one and is not deleted.
        SelectObject(dc, op);
        DeleteObject(dp);
        SelectObject(dc, ob);
        DeleteObject(dot);
      }
      SelectObject(dc, op);
      SelectObject(dc, ob);
      DeleteObject(pen);
    } else {
      // Indeterminate and pressed boxes are face-coloured inside.
      FillRect(dc, &b, GetSysColorBrush(pushed || check == BST_INDETERMINATE || !enabled ? COLOR_3DFACE : COLOR_WINDOW));
      DrawEdge(dc, &b, EDGE_SUNKEN, BF_RECT);
      if (check) tick(dc, b.left + 3, b.top + 2, check == BST_INDETERMINATE ? GetSysColor(COLOR_GRAYTEXT) : mark);
    }
    textrc = cr;
    // Leaves 4 pixels between box and text. With the box on the left, the text starts 17 pixels
    // in.
    if (right) textrc.right = bx - 4;
    else textrc.left = bx + box + 4;
    bool drew = (st & (BS_ICON | BS_BITMAP)) && drawimage(dc, image, st & BS_ICON, textrc, false);
    if (!drew) {
      RECT size = textrc;
      DrawText(dc, text.c_str(), -1, &size, DT_SINGLELINE | DT_CALCRECT);
      int hgt = size.bottom - size.top;
      // The measured rectangle sits at the top, while the text is drawn centred, so it is moved to
      // match: text 16 high in a control 20 high starts at 2. It serves only for the focus
      // rectangle, which is then clipped to the client area.
      size.top = textrc.top + (textrc.bottom - textrc.top - hgt) / 2;
      size.bottom = size.top + hgt;
      if (right) OffsetRect(&size, textrc.right - size.right, 0);
      DrawText(dc, text.c_str(), -1, &textrc, DT_SINGLELINE | DT_VCENTER | (right ? DT_RIGHT : DT_LEFT));
      if (focus && !text.empty()) {
        InflateRect(&size, 1, 1);
        IntersectRect(&size, &size, &cr);
        DrawFocusRect(dc, &size);
      }
    }
  }
  SelectObject(dc, oldfont);
}

// Draws at once what a state change altered.
static void redrawbutton(HWND h, UINT action) {
  // A hidden button is skipped; its new state is already stored, and WM_PAINT draws from that
  // state once it is shown.
  if (!IsWindowVisible(h)) return;
  HDC dc = GetDC(h);
  if (!dc) return;
  drawbutton(h, dc, action);
  ReleaseDC(h, dc);
}

// Only the low two bits of check count, because setbits masks with 3. The parent is not notified
// here; that is left to buttonclick.
static void setcheck(HWND h, int check) {
  if (setbits(h, 3, check)) redrawbutton(h, ODA_DRAWENTIRE);
}

// The check state changes before BN_CLICKED goes out, so a parent that asks BM_GETCHECK in its
// handler gets the new value. Types without an automatic state only notify.
static void buttonclick(HWND h) {
  DWORD type = styleof(h) & BS_TYPEMASK;
  int st = getbutton(h);
  switch (type) {
  case BS_AUTOCHECKBOX: setcheck(h, (st & 3) ? 0 : 1); break;
  // Cycles unchecked, checked, indeterminate: 0 to 1, 1 to 2, and 2 back to 0.
  case BS_AUTO3STATE: setcheck(h, ((st & 3) + 1) % 3); break;
  case BS_AUTORADIOBUTTON: {
    // Checking a radio button unchecks the other auto radio buttons of its group.
    HWND parent = GetParent(h);
    std::vector<HWND> kids = children(parent);
    auto at = std::find(kids.begin(), kids.end(), h);
    size_t first = at - kids.begin();
    while (first > 0 && !(styleof(kids[first]) & WS_GROUP)) first--;
    // A group runs from a child with WS_GROUP up to the next one that has it. For children A
    // (WS_GROUP), B and C (WS_GROUP), a click on B steps back to A, sets A to 0 and B to 1, and
    // stops at C.
    for (size_t i = first; i < kids.size(); i++) {
      if (i > first && (styleof(kids[i]) & WS_GROUP)) break;
      if ((styleof(kids[i]) & BS_TYPEMASK) == BS_AUTORADIOBUTTON) setcheck(kids[i], kids[i] == h);
    }
    break;
  }
  }
  notifyparent(h, BN_CLICKED);
}

// Redraws only when the pressed bit really changes, so a mouse moving inside a held button causes
// no drawing.
static void setpushed(HWND h, bool down) {
  if (setbits(h, BST_PUSHED, down ? BST_PUSHED : 0)) redrawbutton(h, ODA_SELECT);
}

// In a dialog a focused push button is its default button; focus on any
// other control gives the dialog's own default back its frame.
static void setdefaultlook(HWND h, bool isdefault) {
  DWORD st = styleof(h), type = st & BS_TYPEMASK;
  if (type != BS_PUSHBUTTON && type != BS_DEFPUSHBUTTON) return;
  DWORD want = isdefault ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON;
  // Goes through BM_SETSTYLE with a redraw flag, and only when the type differs, so buttons that
  // already look right are left alone.
  if (type != want) SendMessage(h, BM_SETSTYLE, want, TRUE);
}
// Called with the window that gains focus, or null. If that is a push button of the same dialog it
// alone gets the default frame; otherwise the button named by DM_GETDEFID gets it. With OK as
// default, focus on Cancel frames Cancel, and moving on to an edit frames OK again.
static void followfocus(HWND h, HWND to) {
  HWND dlg = dialogof(h);
  if (!dlg) return;
  LRESULT def = SendMessage(dlg, DM_GETDEFID, 0, 0);
  HWND defbtn = HIWORD(def) == DC_HASDEFID ? GetDlgItem(dlg, LOWORD(def)) : nullptr;
  // Asks the window by WM_GETDLGCODE instead of reading its style, because the same style bits
  // mean other things in other window classes.
  bool topush = to && dialogof(to) == dlg && (SendMessage(to, WM_GETDLGCODE, 0, 0) & (DLGC_DEFPUSHBUTTON | DLGC_UNDEFPUSHBUTTON));
  for (HWND k : children(dlg)) {
    if (SendMessage(k, WM_GETDLGCODE, 0, 0) & (DLGC_DEFPUSHBUTTON | DLGC_UNDEFPUSHBUTTON))
      setdefaultlook(k, topush ? k == to : k == defbtn);
  }
}

LRESULT CALLBACK buttonproc(HWND h, UINT msg, WPARAM wp, LPARAM lp);
// The style bits alone are not enough, as other classes use them differently, so the class
// procedure is compared too. The record is read directly, without taking the lock here.
bool isgroupbox(const WndRec *w) {
  return w && w->cls && (w->style & BS_TYPEMASK) == BS_GROUPBOX && w->cls->proc == buttonproc;
}

// Style and type are read once, before the message is handled. Code that must see a style changed
// during the message, such as drawbutton, reads it again itself.
LRESULT CALLBACK buttonproc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
  DWORD st = styleof(h);
  DWORD type = st & BS_TYPEMASK;
  switch (msg) {
  case BM_GETCHECK: return getbutton(h) & 3;
  case BM_SETCHECK:
    // Plain push buttons have no check state, but push-like check boxes and radio buttons do.
    // Group boxes and owner-drawn buttons ignore the message.
    if (!pushlike(st) || (st & BS_PUSHLIKE)) {
      if (type != BS_GROUPBOX && type != BS_OWNERDRAW) setcheck(h, (int)wp);
    }
    return 0;
  // Hides the tracking bits: a checked, focused button held by the mouse is 0x100D inside and
  // answers 0x00D.
  case BM_GETSTATE: return getbutton(h) & BTN_STATE;
  case BM_SETSTATE:
    setpushed(h, wp != 0);
    return 0;
  case BM_SETSTYLE:
    // Replaces only the low 16 bits, which hold the button styles; the window styles above them,
    // such as WS_VISIBLE, stay.
    SetWindowLongPtr(h, GWL_STYLE, (st & ~0xFFFF) | (wp & 0xFFFF));
    if (lp) redrawbutton(h, ODA_DRAWENTIRE);
    return 0;
  case BM_CLICK:
    if (IsWindowEnabled(h) && type != BS_GROUPBOX) buttonclick(h);
    return 0;
  case BM_GETIMAGE: {
    std::lock_guard<wa::LayerMutex> g(mx);
    WndRec *w = wndl(h);
    return w ? (LRESULT)w->image : 0;
  }
  case BM_SETIMAGE: {
    HANDLE old;
    {
      std::lock_guard<wa::LayerMutex> g(mx);
      WndRec *w = wndl(h);
      if (!w) return 0;
      old = w->image;
      w->image = (HANDLE)lp;
    }
    InvalidateRect(h, nullptr, FALSE);
    // The previous image goes back to the caller and is not deleted here.
    return (LRESULT)old;
  }
  case WM_LBUTTONDBLCLK:
    // Radio and owner-drawn buttons report a double click; the rest take it as a press.
    if (radio(type) || type == BS_OWNERDRAW || (st & BS_NOTIFY)) {
      if (IsWindowEnabled(h)) notifyparent(h, BN_DOUBLECLICKED);
      return 0;
    }
    [[fallthrough]];
  case WM_LBUTTONDOWN:
    if (type == BS_GROUPBOX || !IsWindowEnabled(h)) return 0;
    if (GetFocus() != h) SetFocus(h);
    // With the capture, the button still receives the moves and the release when the mouse has
    // left it, which the press tracking depends on.
    SetCapture(h);
    setbits(h, BTN_MOUSE, BTN_MOUSE);
    setpushed(h, true);
    return 0;
  case WM_MOUSEMOVE:
    // Held down, the button looks pressed only while the mouse is over it.
    if (getbutton(h) & BTN_MOUSE) {
      RECT cr;
      GetClientRect(h, &cr);
      POINT p{GET_X_LPARAM(lp), GET_Y_LPARAM(lp)};
      // BTN_MOUSE stays set while the mouse is outside, so moving back in shows the button pressed
      // again.
      setpushed(h, PtInRect(&cr, p));
    }
    return 0;
  case WM_LBUTTONUP: {
    if (!(getbutton(h) & BTN_MOUSE)) return 0;
    RECT cr;
    GetClientRect(h, &cr);
    POINT p{GET_X_LPARAM(lp), GET_Y_LPARAM(lp)};
    bool inside = PtInRect(&cr, p);
    // Cleared before ReleaseCapture, so that the WM_CAPTURECHANGED it causes finds no press left
    // to cancel.
    setbits(h, BTN_MOUSE, 0);
    ReleaseCapture();
    setpushed(h, false);
    // Releasing outside cancels the click. The window is tested again because the redraw just
    // before may have sent WM_DRAWITEM to the parent, whose handler can destroy the button.
    if (inside && IsWindow(h)) buttonclick(h);
    return 0;
  }
  case WM_CAPTURECHANGED:
    // Another window took the capture in mid-press: the press ends without a click.
    if ((HWND)lp != h && (getbutton(h) & BTN_MOUSE)) {
      setbits(h, BTN_MOUSE, 0);
      setpushed(h, false);
    }
    return 0;
  case WM_KEYDOWN:
    if (wp == VK_SPACE && type != BS_GROUPBOX && !(getbutton(h) & BTN_MOUSE)) {
      setbits(h, BTN_SPACE, BTN_SPACE);
      setpushed(h, true);
    }
    return 0;
  case WM_KEYUP:
    if (wp == VK_SPACE && (getbutton(h) & BTN_SPACE)) {
      setbits(h, BTN_SPACE, 0);
      // Read before the bit is cleared. If something else released the look while Space was down,
      // for example BM_SETSTATE with 0, no click follows.
      bool pushed = getbutton(h) & BST_PUSHED;
      setpushed(h, false);
      if (pushed) buttonclick(h);
    }
    return 0;
  case WM_SETFOCUS:
    setbits(h, BST_FOCUS, BST_FOCUS);
    // Comes before the redraw, so that the button is drawn with the default frame it may just have
    // gained.
    followfocus(h, h);
    redrawbutton(h, ODA_FOCUS);
    if (st & BS_NOTIFY) notifyparent(h, BN_SETFOCUS);
    return 0;
  case WM_KILLFOCUS: {
    int was = getbutton(h);
    // Dropping BTN_SPACE here means a Space released after the focus has gone can't click the
    // button.
    setbits(h, BST_FOCUS | BTN_SPACE, 0);
    if (was & BTN_MOUSE) {
      setbits(h, BTN_MOUSE, 0);
      if (GetCapture() == h) ReleaseCapture();
    }
    // Uses setbits rather than setpushed because the one redraw below shows the lost focus and the
    // released look together.
    setbits(h, BST_PUSHED, 0);
    // Null means that no window gains the focus, and the dialog's own default gets its frame back.
    // A handle that is no longer a window is skipped.
    if (IsWindow((HWND)wp) || !wp) followfocus(h, (HWND)wp);
    redrawbutton(h, ODA_FOCUS);
    if (st & BS_NOTIFY) notifyparent(h, BN_KILLFOCUS);
    return 0;
  }
  case WM_SETTEXT:
  case WM_SETFONT:
  case WM_ENABLE: {
    LRESULT r = DefWindowProc(h, msg, wp, lp);
    // Disabling ends a press in progress, so a later mouse or key release finds no press bit and
    // sends no click.
    if (msg == WM_ENABLE && !wp) setbits(h, BST_PUSHED | BTN_MOUSE | BTN_SPACE, 0);
    InvalidateRect(h, nullptr, FALSE);
    return msg == WM_SETTEXT ? r : 0;
  }
  case WM_PAINT: {
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(h, &ps);
    if (dc) drawbutton(h, dc, ODA_DRAWENTIRE);
    EndPaint(h, &ps);
    return 0;
  }
  case WM_ERASEBKGND:
    // Reports the background as done: drawbutton fills it for the kinds it draws, and an
    // owner-drawn button is left to its parent.
    return 1;
  case WM_NCHITTEST:
    // A group box is a frame around other controls: the mouse goes through it.
    if (type == BS_GROUPBOX) return HTTRANSPARENT;
    break;
  case WM_GETDLGCODE:
    // followfocus relies on these codes: only the two push button types answer with a
    // default-button flag, so the other types are passed over when the default frame moves.
    switch (type) {
    case BS_DEFPUSHBUTTON: return DLGC_BUTTON | DLGC_DEFPUSHBUTTON;
    case BS_PUSHBUTTON: return DLGC_BUTTON | DLGC_UNDEFPUSHBUTTON;
    case BS_RADIOBUTTON:
    case BS_AUTORADIOBUTTON: return DLGC_BUTTON | DLGC_RADIOBUTTON;
    case BS_GROUPBOX: return DLGC_STATIC;
    }
    return DLGC_BUTTON;
  }
  return DefWindowProc(h, msg, wp, lp);
}

// --------------------------------------------------------------- STATIC
static void drawstatic(HWND h, HDC dc) {
  // Owner-drawn statics leave first, before the parent is asked for colours. Solid, etched and
  // image kinds each return on their own, so only text kinds reach the end.
  DWORD st = styleof(h);
  DWORD type = st & SS_TYPEMASK;
  RECT cr;
  GetClientRect(h, &cr);
  if (type == SS_OWNERDRAW) {
    DRAWITEMSTRUCT di{};
    di.CtlType = ODT_STATIC;
    di.CtlID = (UINT)GetDlgCtrlID(h);
    di.itemAction = ODA_DRAWENTIRE;
    di.itemState = IsWindowEnabled(h) ? 0 : ODS_DISABLED;
    di.hwndItem = h;
    di.hDC = dc;
    di.rcItem = cr;
    if (HWND parent = GetParent(h)) SendMessage(parent, WM_DRAWITEM, di.CtlID, (LPARAM)&di);
    return;
  }
  std::string text;
  HFONT font;
  HANDLE image;
  if (!drawnwith(h, text, font, image)) return;
  // Every kind asks the parent, so that a parent that colours its statics
  // sees each of them.
  HBRUSH br = ctlcolor(h, dc, WM_CTLCOLORSTATIC);
  if (st & SS_SUNKEN) {
    DrawEdge(dc, &cr, BDR_SUNKENOUTER, BF_RECT);
    // Moves inside the sunken edge so that the fills below don't paint over it.
    InflateRect(&cr, -1, -1);
  }
  struct Solid {
    DWORD type;
    int colour;
    bool frame;
  };
  static const Solid solids[] = {
      {SS_BLACKRECT, COLOR_WINDOWFRAME, false}, {SS_GRAYRECT, COLOR_BACKGROUND, false},
      {SS_WHITERECT, COLOR_WINDOW, false},      {SS_BLACKFRAME, COLOR_WINDOWFRAME, true},
      {SS_GRAYFRAME, COLOR_BACKGROUND, true},   {SS_WHITEFRAME, COLOR_WINDOW, true},
  };
  for (const Solid &s : solids)
    if (s.type == type) {
      if (s.frame) FrameRect(dc, &cr, GetSysColorBrush(s.colour));
      else FillRect(dc, &cr, GetSysColorBrush(s.colour));
      return;
    }
  switch (type) {
  case SS_ETCHEDFRAME:
    DrawEdge(dc, &cr, EDGE_ETCHED, BF_RECT);
    return;
  case SS_ETCHEDHORZ:
    DrawEdge(dc, &cr, EDGE_ETCHED, BF_TOP);
    return;
  case SS_ETCHEDVERT:
    DrawEdge(dc, &cr, EDGE_ETCHED, BF_LEFT);
    return;
  case SS_ICON:
  case SS_BITMAP:
    FillRect(dc, &cr, br);
    drawimage(dc, image, type == SS_ICON, cr, st & SS_CENTERIMAGE);
    return;
  }
  FillRect(dc, &cr, br);
  // Set after the parent has been asked for colours, so grey wins on a disabled static.
  if (!IsWindowEnabled(h)) SetTextColor(dc, GetSysColor(COLOR_GRAYTEXT));
  HGDIOBJ oldfont = SelectObject(dc, font);
  UINT fmt = DT_EXPANDTABS | ((st & SS_NOPREFIX) ? DT_NOPREFIX : 0);
  switch (type) {
  case SS_CENTER: fmt |= DT_CENTER | DT_WORDBREAK; break;
  case SS_RIGHT: fmt |= DT_RIGHT | DT_WORDBREAK; break;
  case SS_SIMPLE:
  case SS_LEFTNOWORDWRAP: fmt |= DT_LEFT; break;
  default: fmt |= DT_LEFT | DT_WORDBREAK; break;
  }
  // DT_VCENTER works only on single-line text, so word breaking has to go. SS_CENTER with
  // SS_CENTERIMAGE ends as one line centred both ways.
  if ((st & SS_CENTERIMAGE) && type != SS_SIMPLE) fmt = (fmt & ~DT_WORDBREAK) | DT_SINGLELINE | DT_VCENTER;
  DrawText(dc, text.c_str(), -1, &cr, fmt);
  SelectObject(dc, oldfont);
}

LRESULT CALLBACK staticproc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
  switch (msg) {
  case WM_CREATE: {
    // An icon or bitmap static names its picture by its text.
    DWORD type = styleof(h) & SS_TYPEMASK;
    const CREATESTRUCT *cs = (const CREATESTRUCT *)lp;
    // The integer test must stand before the dereference: a resource number passed in place of a
    // name is not a readable address. An empty name loads nothing.
    if ((type == SS_ICON || type == SS_BITMAP) && cs && cs->lpszName && (IS_INTRESOURCE(cs->lpszName) || *cs->lpszName)) {
      HANDLE img = type == SS_ICON ? (HANDLE)LoadIcon(cs->hInstance, cs->lpszName)
                                   : (HANDLE)LoadBitmap(cs->hInstance, cs->lpszName);
      // The picture is loaded before the lock is taken, and the record is looked up only then, so
      // the lock covers just the store.
      std::lock_guard<wa::LayerMutex> g(mx);
      if (WndRec *w = wndl(h)) w->image = img;
    }
    return 0;
  }
  case STM_SETICON:
  case STM_SETIMAGE: {
    HANDLE old;
    {
      std::lock_guard<wa::LayerMutex> g(mx);
      WndRec *w = wndl(h);
      if (!w) return 0;
      old = w->image;
      // The two messages carry the handle in different parameters: STM_SETICON in wp, STM_SETIMAGE
      // in lp. Both fill the same field, so either get message returns what either set message
      // stored.
      w->image = (HANDLE)(msg == STM_SETICON ? wp : lp);
    }
    InvalidateRect(h, nullptr, FALSE);
    return (LRESULT)old;
  }
  case STM_GETICON:
  case STM_GETIMAGE: {
    std::lock_guard<wa::LayerMutex> g(mx);
    WndRec *w = wndl(h);
    return w ? (LRESULT)w->image : 0;
  }
  case WM_LBUTTONDOWN:
  case WM_LBUTTONDBLCLK:
    if ((styleof(h) & SS_NOTIFY) && IsWindowEnabled(h))
      notifyparent(h, msg == WM_LBUTTONDOWN ? STN_CLICKED : STN_DBLCLK);
    return 0;
  case WM_SETTEXT:
  case WM_SETFONT:
  case WM_ENABLE: {
    LRESULT r = DefWindowProc(h, msg, wp, lp);
    InvalidateRect(h, nullptr, FALSE);
    if (msg == WM_ENABLE && (styleof(h) & SS_NOTIFY)) notifyparent(h, wp ? STN_ENABLE : STN_DISABLE);
    return msg == WM_SETTEXT ? r : 0;
  }
  case WM_PAINT: {
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(h, &ps);
    if (dc) drawstatic(h, dc);
    EndPaint(h, &ps);
    return 0;
  }
  case WM_ERASEBKGND:
    return 1;
  case WM_GETDLGCODE:
    return DLGC_STATIC;
  case WM_NCHITTEST:
    // Without SS_NOTIFY the mouse passes through to the window beneath, so a label doesn't block
    // clicks meant for what it lies on.
    return (styleof(h) & SS_NOTIFY) ? HTCLIENT : HTTRANSPARENT;
  }
  return DefWindowProc(h, msg, wp, lp);
}

// ----------------------------------------------------- control colours
HBRUSH defctlcolor(UINT msg, HDC dc) {
  // Edits and list boxes are white with window text; the rest face-coloured.
  bool window = msg == WM_CTLCOLOREDIT || msg == WM_CTLCOLORLISTBOX;
  // Sets both DC colours as well as returning a brush. The brushes belong to the system, so
  // callers must not delete them.
  SetTextColor(dc, GetSysColor(window ? COLOR_WINDOWTEXT : COLOR_BTNTEXT));
  SetBkColor(dc, GetSysColor(window ? COLOR_WINDOW : COLOR_3DFACE));
  if (msg == WM_CTLCOLORSCROLLBAR) return GetSysColorBrush(COLOR_SCROLLBAR);
  return GetSysColorBrush(window ? COLOR_WINDOW : COLOR_3DFACE);
}

HBRUSH ctlcolor(HWND ctl, HDC dc, UINT msg) {
  // The defaults go in first, so a parent that answers 0 leaves a usable brush, and any colour it
  // set in the DC still holds. A control without a parent simply keeps the defaults.
  HBRUSH b = defctlcolor(msg, dc);
  HWND parent = GetParent(ctl);
  if (!parent) return b;
  HBRUSH got = (HBRUSH)SendMessage(parent, msg, (WPARAM)dc, (LPARAM)ctl);
  return got ? got : b;
}

void registersystemclasses() {
  static std::once_flag once;
  // Later calls do nothing, and a thread arriving during the first call waits until every class is
  // registered. Nothing called inside may call registersystemclasses again, since re-entering the
  // same once_flag would deadlock.
  std::call_once(once, [] {
    registersystem("BUTTON", buttonproc, 0, CS_DBLCLKS);
    registersystem("STATIC", staticproc, 0, 0);
    registersystem("SCROLLBAR", scrollbarproc, 0, CS_DBLCLKS);
    registersystem("EDIT", editproc, 0, CS_DBLCLKS);
    registersystem("LISTBOX", listboxproc, 0, CS_DBLCLKS);
    registersystem("COMBOBOX", comboproc, 0, CS_DBLCLKS);
    // The combo box's drop-down list shares the list box procedure under its own class name;
    // CS_SAVEBITS suits a window shown briefly over others.
    registersystem("ComboLBox", listboxproc, 0, CS_DBLCLKS | CS_SAVEBITS);
    registersystem("MDICLIENT", mdiclientproc, 0, 0);
    // DLGWINDOWEXTRA reserves the extra window bytes in which a dialog keeps its own values.
    registersystem("#32770", dialogproc(), DLGWINDOWEXTRA, CS_DBLCLKS | CS_SAVEBITS);
    registercommoncontrols();
  });
}

}  // namespace wa
