// The standard controls as window classes: BUTTON, STATIC and EDIT, and
// the colours controls take from their parents. Scroll bars live in
// scrollbar.cpp, list boxes and combo boxes in listbox.cpp.
#include "internal.h"

#include <algorithm>
#include <cstring>
#include <mutex>

namespace wa {
ATOM registersystem(const char *name, WNDPROC proc, int extra, UINT style);
LRESULT CALLBACK listboxproc(HWND, UINT, WPARAM, LPARAM);
LRESULT CALLBACK comboproc(HWND, UINT, WPARAM, LPARAM);
LRESULT CALLBACK mdiclientproc(HWND, UINT, WPARAM, LPARAM);
LRESULT CALLBACK scrollbarproc(HWND, UINT, WPARAM, LPARAM);

static DWORD styleof(HWND h) { return (DWORD)GetWindowLongPtr(h, GWL_STYLE); }

// --------------------------------------------------------------- BUTTON
static void setcheck(HWND h, int check) {
  std::lock_guard<std::recursive_mutex> g(mx);
  if (WndRec *w = wndl(h)) w->button = (w->button & ~3) | (check & 3);
}
static int getbutton(HWND h) {
  std::lock_guard<std::recursive_mutex> g(mx);
  WndRec *w = wndl(h);
  return w ? w->button : 0;
}

static void buttonclick(HWND h) {
  DWORD type = styleof(h) & BS_TYPEMASK;
  int st = getbutton(h);
  switch (type) {
  case BS_AUTOCHECKBOX: setcheck(h, (st & 3) ? 0 : 1); break;
  case BS_AUTO3STATE: setcheck(h, ((st & 3) + 1) % 3); break;
  case BS_AUTORADIOBUTTON: {
    // Checking a radio button unchecks the other auto radio buttons of its group.
    HWND parent = GetParent(h);
    std::vector<HWND> kids = children(parent);
    auto at = std::find(kids.begin(), kids.end(), h);
    size_t first = at - kids.begin();
    while (first > 0 && !(styleof(kids[first]) & WS_GROUP)) first--;
    for (size_t i = first; i < kids.size(); i++) {
      if (i > first && (styleof(kids[i]) & WS_GROUP)) break;
      if ((styleof(kids[i]) & BS_TYPEMASK) == BS_AUTORADIOBUTTON) setcheck(kids[i], kids[i] == h);
    }
    break;
  }
  }
  notifyparent(h, BN_CLICKED);
}

LRESULT CALLBACK buttonproc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
  DWORD type = styleof(h) & BS_TYPEMASK;
  switch (msg) {
  case BM_GETCHECK: return getbutton(h) & 3;
  case BM_SETCHECK:
    if (type != BS_PUSHBUTTON && type != BS_DEFPUSHBUTTON && type != BS_GROUPBOX) setcheck(h, (int)wp);
    InvalidateRect(h, nullptr, FALSE);
    return 0;
  case BM_GETSTATE: return getbutton(h);
  case BM_SETSTATE: {
    std::lock_guard<std::recursive_mutex> g(mx);
    if (WndRec *w = wndl(h)) w->button = wp ? (w->button | BST_PUSHED) : (w->button & ~BST_PUSHED);
    return 0;
  }
  case BM_SETSTYLE:
    SetWindowLongPtr(h, GWL_STYLE, (styleof(h) & ~0xFFFF) | (wp & 0xFFFF));
    if (lp) InvalidateRect(h, nullptr, TRUE);
    return 0;
  case BM_CLICK:
    if (IsWindowEnabled(h) && type != BS_GROUPBOX) buttonclick(h);
    return 0;
  case BM_GETIMAGE: {
    std::lock_guard<std::recursive_mutex> g(mx);
    WndRec *w = wndl(h);
    return w ? (LRESULT)w->image : 0;
  }
  case BM_SETIMAGE: {
    std::lock_guard<std::recursive_mutex> g(mx);
    WndRec *w = wndl(h);
    HANDLE old = w ? w->image : nullptr;
    if (w) w->image = (HANDLE)lp;
    return (LRESULT)old;
  }
  case WM_LBUTTONDOWN:
  case WM_LBUTTONDBLCLK:
    if (type == BS_GROUPBOX) return 0;
    SetFocus(h);
    SetCapture(h);
    buttonproc(h, BM_SETSTATE, TRUE, 0);
    return 0;
  case WM_LBUTTONUP: {
    bool pushed = getbutton(h) & BST_PUSHED;
    ReleaseCapture();
    buttonproc(h, BM_SETSTATE, FALSE, 0);
    if (pushed && IsWindow(h)) buttonclick(h);
    return 0;
  }
  case WM_KEYDOWN:
    if (wp == VK_SPACE) buttonproc(h, BM_SETSTATE, TRUE, 0);
    return 0;
  case WM_KEYUP:
    if (wp == VK_SPACE && (getbutton(h) & BST_PUSHED)) {
      buttonproc(h, BM_SETSTATE, FALSE, 0);
      buttonclick(h);
    }
    return 0;
  case WM_SETFOCUS: {
    std::lock_guard<std::recursive_mutex> g(mx);
    if (WndRec *w = wndl(h)) w->button |= BST_FOCUS;
    return 0;
  }
  case WM_KILLFOCUS: {
    std::lock_guard<std::recursive_mutex> g(mx);
    if (WndRec *w = wndl(h)) w->button &= ~(BST_FOCUS | BST_PUSHED);
    return 0;
  }
  case WM_GETDLGCODE:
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
LRESULT CALLBACK staticproc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
  switch (msg) {
  case STM_SETICON:
  case STM_SETIMAGE: {
    std::lock_guard<std::recursive_mutex> g(mx);
    WndRec *w = wndl(h);
    if (!w) return 0;
    HANDLE old = w->image;
    w->image = (HANDLE)(msg == STM_SETICON ? wp : lp);
    return (LRESULT)old;
  }
  case STM_GETICON:
  case STM_GETIMAGE: {
    std::lock_guard<std::recursive_mutex> g(mx);
    WndRec *w = wndl(h);
    return w ? (LRESULT)w->image : 0;
  }
  case WM_LBUTTONDOWN:
  case WM_LBUTTONDBLCLK:
    if (styleof(h) & SS_NOTIFY) notifyparent(h, msg == WM_LBUTTONDOWN ? STN_CLICKED : STN_DBLCLK);
    return 0;
  case WM_GETDLGCODE:
    return DLGC_STATIC;
  case WM_NCHITTEST:
    return (styleof(h) & SS_NOTIFY) ? HTCLIENT : -1;
  }
  return DefWindowProc(h, msg, wp, lp);
}

// ----------------------------------------------------- control colours
HBRUSH defctlcolor(UINT msg, HDC dc) {
  // Edits and list boxes are white with window text; the rest face-coloured.
  bool window = msg == WM_CTLCOLOREDIT || msg == WM_CTLCOLORLISTBOX;
  SetTextColor(dc, GetSysColor(window ? COLOR_WINDOWTEXT : COLOR_BTNTEXT));
  SetBkColor(dc, GetSysColor(window ? COLOR_WINDOW : COLOR_3DFACE));
  if (msg == WM_CTLCOLORSCROLLBAR) return GetSysColorBrush(COLOR_SCROLLBAR);
  return GetSysColorBrush(window ? COLOR_WINDOW : COLOR_3DFACE);
}

HBRUSH ctlcolor(HWND ctl, HDC dc, UINT msg) {
  HBRUSH b = defctlcolor(msg, dc);
  HWND parent = GetParent(ctl);
  if (!parent) return b;
  HBRUSH got = (HBRUSH)SendMessage(parent, msg, (WPARAM)dc, (LPARAM)ctl);
  return got ? got : b;
}

// ----------------------------------------------------------------- EDIT
static EditState *editl(HWND h) {
  WndRec *w = wndl(h);
  return w ? w->edit.get() : nullptr;
}

// Line starts of a multi-line text; lines break at "\r\n".
static std::vector<int> linestarts(const std::string &t) {
  std::vector<int> s{0};
  for (size_t i = 0; i + 1 < t.size(); i++)
    if (t[i] == '\r' && t[i + 1] == '\n') s.push_back((int)i + 2);
  return s;
}
static int lineof(const std::vector<int> &starts, int pos) {
  return (int)(std::upper_bound(starts.begin(), starts.end(), pos) - starts.begin()) - 1;
}
static int linelen(const std::string &t, const std::vector<int> &starts, int line) {
  int b = starts[line];
  int e = line + 1 < (int)starts.size() ? starts[line + 1] - 2 : (int)t.size();
  return e - b;
}

// Replaces the selection with text, within the limit. Answers false when
// the text was cut to fit.
static bool editreplace(HWND h, const std::string &text, bool notify, bool undoable) {
  bool cut = false;
  {
    std::lock_guard<std::recursive_mutex> g(mx);
    EditState *e = editl(h);
    if (!e) return false;
    int a = std::min(e->selstart, e->selend), b = std::max(e->selstart, e->selend);
    std::string ins = text;
    int room = e->limit - ((int)e->text.size() - (b - a));
    if (room < 0) room = 0;
    if ((int)ins.size() > room) {
      ins.resize(room);
      cut = true;
    }
    if (undoable) {
      e->undo = e->text;
      e->canundo = true;
    }
    e->text.replace(a, b - a, ins);
    e->selstart = e->selend = a + (int)ins.size();
    e->modified = true;
  }
  if (cut) notifyparent(h, EN_MAXTEXT);
  if (notify) {
    notifyparent(h, EN_UPDATE);
    notifyparent(h, EN_CHANGE);
  }
  InvalidateRect(h, nullptr, FALSE);
  return !cut;
}

static void editkey(HWND h, WPARAM vk) {
  bool shift = GetKeyState(VK_SHIFT) < 0;
  bool multi = styleof(h) & ES_MULTILINE;
  if (vk == VK_DELETE) {
    {
      std::lock_guard<std::recursive_mutex> g(mx);
      EditState *e = editl(h);
      if (!e || (styleof(h) & ES_READONLY)) return;
      if (e->selstart == e->selend) {
        if (e->selend >= (int)e->text.size()) return;
        int n = (e->text.compare(e->selend, 2, "\r\n") == 0) ? 2 : 1;
        e->selend += n;
      }
    }
    editreplace(h, "", true, true);
    return;
  }
  std::lock_guard<std::recursive_mutex> g(mx);
  EditState *e = editl(h);
  if (!e) return;
  int caret = e->selend;
  int len = (int)e->text.size();
  std::vector<int> starts = multi ? linestarts(e->text) : std::vector<int>{0};
  int line = lineof(starts, caret);
  switch (vk) {
  case VK_LEFT:
    if (caret > 0) caret -= (caret >= 2 && e->text.compare(caret - 2, 2, "\r\n") == 0) ? 2 : 1;
    break;
  case VK_RIGHT:
    if (caret < len) caret += (e->text.compare(caret, 2, "\r\n") == 0) ? 2 : 1;
    break;
  case VK_HOME: caret = starts[line]; break;
  case VK_END: caret = starts[line] + linelen(e->text, starts, line); break;
  case VK_UP:
  case VK_DOWN: {
    int to = line + (vk == VK_UP ? -1 : 1);
    if (to < 0 || to >= (int)starts.size()) break;
    caret = starts[to] + std::min(caret - starts[line], linelen(e->text, starts, to));
    break;
  }
  default: return;
  }
  e->selend = caret;
  if (!shift) e->selstart = caret;
}

static void editchar(HWND h, int c) {
  DWORD st = styleof(h);
  if (st & ES_READONLY) {
    MessageBeep(MB_OK);
    return;
  }
  if (c == 8) {
    {
      std::lock_guard<std::recursive_mutex> g(mx);
      EditState *e = editl(h);
      if (!e) return;
      if (e->selstart == e->selend) {
        if (e->selend == 0) return;
        bool crlf = e->selend >= 2 && e->text.compare(e->selend - 2, 2, "\r\n") == 0;
        e->selstart = e->selend - (crlf ? 2 : 1);
      }
    }
    editreplace(h, "", true, true);
    return;
  }
  if (c == '\r' || c == '\n') {
    if (st & ES_MULTILINE) editreplace(h, "\r\n", true, true);
    return;
  }
  if (c == '\t') {
    if (st & ES_MULTILINE) editreplace(h, "\t", true, true);
    return;
  }
  if (c == 1) {   // Ctrl+A selects everything
    std::lock_guard<std::recursive_mutex> g(mx);
    if (EditState *e = editl(h)) {
      e->selstart = 0;
      e->selend = (int)e->text.size();
    }
    return;
  }
  if (c == 3) { SendMessage(h, WM_COPY, 0, 0); return; }
  if (c == 22) { SendMessage(h, WM_PASTE, 0, 0); return; }
  if (c == 24) { SendMessage(h, WM_CUT, 0, 0); return; }
  if (c == 26) { SendMessage(h, WM_UNDO, 0, 0); return; }
  if (c < 32) return;
  if ((st & ES_NUMBER) && !(c >= '0' && c <= '9')) {
    MessageBeep(MB_OK);
    return;
  }
  if (st & ES_UPPERCASE) c = toupper(c);
  if (st & ES_LOWERCASE) c = tolower(c);
  editreplace(h, std::string(1, (char)c), true, true);
}

static std::string selected(HWND h) {
  std::lock_guard<std::recursive_mutex> g(mx);
  EditState *e = editl(h);
  if (!e) return {};
  int a = std::min(e->selstart, e->selend), b = std::max(e->selstart, e->selend);
  return e->text.substr(a, b - a);
}

LRESULT CALLBACK editproc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
  bool multi = styleof(h) & ES_MULTILINE;
  switch (msg) {
  case WM_NCCREATE: {
    std::lock_guard<std::recursive_mutex> g(mx);
    WndRec *w = wndl(h);
    w->edit = std::make_unique<EditState>();
    const CREATESTRUCT *cs = (const CREATESTRUCT *)lp;
    if (cs && cs->lpszName && !IS_INTRESOURCE(cs->lpszName)) w->edit->text = cs->lpszName;
    if (!multi) w->edit->limit = 0x7FFE;
    return TRUE;
  }
  case WM_SETTEXT: {
    {
      std::lock_guard<std::recursive_mutex> g(mx);
      EditState *e = editl(h);
      if (!e) return FALSE;
      e->text = lp ? (const char *)lp : "";
      if ((int)e->text.size() > e->limit) e->text.resize(e->limit);
      e->selstart = e->selend = 0;
      e->modified = false;
      e->canundo = false;
      e->firstline = 0;
    }
    // A multi-line edit does not report text set this way.
    if (!multi) {
      notifyparent(h, EN_UPDATE);
      notifyparent(h, EN_CHANGE);
    }
    InvalidateRect(h, nullptr, TRUE);
    return TRUE;
  }
  case WM_GETTEXT: {
    std::lock_guard<std::recursive_mutex> g(mx);
    EditState *e = editl(h);
    char *buf = (char *)lp;
    if (!e || !buf || !wp) return 0;
    size_t n = std::min(e->text.size(), (size_t)wp - 1);
    memcpy(buf, e->text.data(), n);
    buf[n] = 0;
    return (LRESULT)n;
  }
  case WM_GETTEXTLENGTH: {
    std::lock_guard<std::recursive_mutex> g(mx);
    EditState *e = editl(h);
    return e ? (LRESULT)e->text.size() : 0;
  }
  case EM_GETSEL: {
    std::lock_guard<std::recursive_mutex> g(mx);
    EditState *e = editl(h);
    if (!e) return 0;
    int a = std::min(e->selstart, e->selend), b = std::max(e->selstart, e->selend);
    if (wp) *(DWORD *)wp = a;
    if (lp) *(DWORD *)lp = b;
    return MAKELRESULT(std::min(a, 0xFFFF), std::min(b, 0xFFFF));
  }
  case EM_SETSEL: {
    std::lock_guard<std::recursive_mutex> g(mx);
    EditState *e = editl(h);
    if (!e) return 0;
    int len = (int)e->text.size();
    int a = (int)(INT_PTR)wp, b = (int)lp;
    if (a == -1) {
      // Drops the selection and leaves the caret where it is.
      e->selstart = e->selend;
      return 0;
    }
    if (b == -1 || b > len) b = len;
    if (a < 0 || a > len) a = len;
    if (b < 0) b = len;
    e->selstart = a;
    e->selend = b;
    return 0;
  }
  case EM_REPLACESEL:
    // Read-only refuses the user, not the program.
    editreplace(h, lp ? (const char *)lp : "", true, wp != 0);
    return 0;
  case EM_GETLINECOUNT: {
    std::lock_guard<std::recursive_mutex> g(mx);
    EditState *e = editl(h);
    if (!e) return 1;
    return multi ? (LRESULT)linestarts(e->text).size() : 1;
  }
  case EM_LINEINDEX: {
    std::lock_guard<std::recursive_mutex> g(mx);
    EditState *e = editl(h);
    if (!e) return -1;
    std::vector<int> s = multi ? linestarts(e->text) : std::vector<int>{0};
    int line = (int)(INT_PTR)wp;
    if (line == -1) line = lineof(s, e->selend);
    if (line < 0 || line >= (int)s.size()) return -1;
    return s[line];
  }
  case EM_LINEFROMCHAR: {
    std::lock_guard<std::recursive_mutex> g(mx);
    EditState *e = editl(h);
    if (!e || !multi) return 0;
    std::vector<int> s = linestarts(e->text);
    int pos = (int)(INT_PTR)wp;
    if (pos == -1) pos = e->selend;
    pos = std::min(pos, (int)e->text.size());
    return lineof(s, pos);
  }
  case EM_LINELENGTH: {
    std::lock_guard<std::recursive_mutex> g(mx);
    EditState *e = editl(h);
    if (!e) return 0;
    if (!multi) return (LRESULT)e->text.size();
    std::vector<int> s = linestarts(e->text);
    int pos = (int)(INT_PTR)wp;
    if (pos == -1) pos = e->selend;
    if (pos < 0 || pos > (int)e->text.size()) return 0;
    return linelen(e->text, s, lineof(s, pos));
  }
  case EM_GETLINE: {
    std::lock_guard<std::recursive_mutex> g(mx);
    EditState *e = editl(h);
    char *buf = (char *)lp;
    if (!e || !buf) return 0;
    WORD room;
    memcpy(&room, buf, sizeof room);   // the buffer's first word gives its size
    std::vector<int> s = multi ? linestarts(e->text) : std::vector<int>{0};
    int line = multi ? (int)wp : 0;
    if (line < 0 || line >= (int)s.size()) return 0;
    int n = std::min<int>(linelen(e->text, s, line), room);
    memcpy(buf, e->text.data() + s[line], n);
    if (n < room) buf[n] = 0;
    return n;
  }
  case EM_LIMITTEXT: {
    std::lock_guard<std::recursive_mutex> g(mx);
    EditState *e = editl(h);
    if (e) e->limit = wp ? (int)std::min<WPARAM>(wp, 0x7FFFFFFE) : (multi ? 0x7FFFFFFE : 0x7FFFFFFE);
    return 0;
  }
  case EM_GETLIMITTEXT: {
    std::lock_guard<std::recursive_mutex> g(mx);
    EditState *e = editl(h);
    return e ? e->limit : 0;
  }
  case EM_GETMODIFY: {
    std::lock_guard<std::recursive_mutex> g(mx);
    EditState *e = editl(h);
    return e && e->modified;
  }
  case EM_SETMODIFY: {
    std::lock_guard<std::recursive_mutex> g(mx);
    if (EditState *e = editl(h)) e->modified = wp != 0;
    return 0;
  }
  case EM_SETREADONLY:
    SetWindowLongPtr(h, GWL_STYLE, wp ? (styleof(h) | ES_READONLY) : (styleof(h) & ~ES_READONLY));
    return TRUE;
  case EM_CANUNDO: {
    std::lock_guard<std::recursive_mutex> g(mx);
    EditState *e = editl(h);
    return e && e->canundo;
  }
  case EM_EMPTYUNDOBUFFER: {
    std::lock_guard<std::recursive_mutex> g(mx);
    if (EditState *e = editl(h)) e->canundo = false;
    return 0;
  }
  case WM_UNDO:
  case EM_UNDO: {
    {
      std::lock_guard<std::recursive_mutex> g(mx);
      EditState *e = editl(h);
      if (!e || !e->canundo) return FALSE;
      std::swap(e->text, e->undo);
      e->selstart = e->selend = std::min(e->selend, (int)e->text.size());
    }
    notifyparent(h, EN_CHANGE);
    return TRUE;
  }
  case EM_GETFIRSTVISIBLELINE: {
    std::lock_guard<std::recursive_mutex> g(mx);
    EditState *e = editl(h);
    return e ? e->firstline : 0;
  }
  case EM_LINESCROLL: {
    std::lock_guard<std::recursive_mutex> g(mx);
    EditState *e = editl(h);
    if (!e || !multi) return FALSE;
    int n = (int)linestarts(e->text).size();
    e->firstline = std::max(0, std::min(n - 1, e->firstline + (int)lp));
    return TRUE;
  }
  case EM_SCROLLCARET: {
    std::lock_guard<std::recursive_mutex> g(mx);
    EditState *e = editl(h);
    WndRec *w = wndl(h);
    if (!e || !w || !multi) return TRUE;
    int line = lineof(linestarts(e->text), e->selend);
    int rows = std::max<int>(1, clientrect_of(w).bottom / 16);
    if (line < e->firstline) e->firstline = line;
    else if (line >= e->firstline + rows) e->firstline = line - rows + 1;
    return TRUE;
  }
  case EM_SCROLL:
    return 0;
  case EM_GETHANDLE: {
    // The buffer holds the current text whenever the handle is asked for.
    std::lock_guard<std::recursive_mutex> g(mx);
    EditState *e = editl(h);
    if (!e) return 0;
    if (!localblock(e->buffer)) e->buffer = LocalAlloc(LMEM_MOVEABLE, e->text.size() + 1);
    std::vector<char> *b = localblock(e->buffer);
    if (b->size() < e->text.size() + 1) b->resize(e->text.size() + 1);
    std::copy(e->text.begin(), e->text.end(), b->begin());
    (*b)[e->text.size()] = 0;
    return (LRESULT)e->buffer;
  }
  case EM_SETHANDLE: {
    std::lock_guard<std::recursive_mutex> g(mx);
    EditState *e = editl(h);
    std::vector<char> *b = localblock((HLOCAL)wp);
    if (!e || !b || !multi) return 0;
    e->buffer = (HLOCAL)wp;
    e->text.assign(b->data(), std::find(b->begin(), b->end(), '\0') - b->begin());
    e->selstart = e->selend = 0;
    e->firstline = 0;
    e->modified = false;
    e->canundo = false;
    return 0;
  }
  case EM_SETTABSTOPS:
    return TRUE;
  case EM_GETRECT:
    if (lp) GetClientRect(h, (LPRECT)lp);
    return 0;
  case WM_CHAR:
    editchar(h, (int)(unsigned char)wp);
    return 0;
  case WM_KEYDOWN:
    editkey(h, wp);
    return 0;
  case WM_CLEAR:
    editreplace(h, "", true, true);
    return 0;
  case WM_COPY:
    if (!(styleof(h) & ES_PASSWORD)) setcliptext(h, selected(h));
    return 0;
  case WM_CUT:
    if (styleof(h) & (ES_READONLY | ES_PASSWORD)) return 0;
    if (setcliptext(h, selected(h))) editreplace(h, "", true, true);
    return 0;
  case WM_PASTE: {
    std::string t;
    if ((styleof(h) & ES_READONLY) || !cliptext(t)) return 0;
    if (!multi) t.resize(t.find_first_of("\r\n") == std::string::npos ? t.size() : t.find_first_of("\r\n"));
    editreplace(h, t, true, true);
    return 0;
  }
  case WM_LBUTTONDOWN:
    SetFocus(h);
    return 0;
  case WM_SETFOCUS:
    notifyparent(h, EN_SETFOCUS);
    return 0;
  case WM_KILLFOCUS:
    notifyparent(h, EN_KILLFOCUS);
    return 0;
  case WM_GETDLGCODE: {
    LRESULT r = DLGC_WANTCHARS | DLGC_HASSETSEL | DLGC_WANTARROWS;
    if (multi) r |= DLGC_WANTALLKEYS;
    return r;
  }
  }
  return DefWindowProc(h, msg, wp, lp);
}

void registersystemclasses() {
  static std::once_flag once;
  std::call_once(once, [] {
    registersystem("BUTTON", buttonproc, 0, CS_DBLCLKS);
    registersystem("STATIC", staticproc, 0, 0);
    registersystem("SCROLLBAR", scrollbarproc, 0, CS_DBLCLKS);
    registersystem("EDIT", editproc, 0, CS_DBLCLKS);
    registersystem("LISTBOX", listboxproc, 0, CS_DBLCLKS);
    registersystem("COMBOBOX", comboproc, 0, CS_DBLCLKS);
    registersystem("MDICLIENT", mdiclientproc, 0, 0);
    registersystem("#32770", dialogproc(), DLGWINDOWEXTRA, CS_DBLCLKS | CS_SAVEBITS);
    registercommoncontrols();
  });
}

}  // namespace wa
