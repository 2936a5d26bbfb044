// Dialogs from templates, their modal loops and keyboard handling, the
// dialog-item helpers, and message boxes.
#include "holdinput.h"
#include "internal.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>

namespace wa {

// Dialog units: a fixed base of 6 by 13 pixels per character (8-point text).
static const int baseX = 6, baseY = 13;

static DialogState *dlgl(HWND h) {
  WndRec *w = wndl(h);
  return w ? w->dlg.get() : nullptr;
}
bool isdialog(HWND h) {
  std::lock_guard<wa::LayerMutex> g(mx);
  return dlgl(h) != nullptr;
}
HWND dialogof(HWND h) {
  std::lock_guard<wa::LayerMutex> g(mx);
  for (WndRec *w = wndl(h); w; w = (w->style & WS_CHILD) ? wndl(w->parent) : nullptr)
    if (w->dlg) return w->h;
  return nullptr;
}

static LRESULT CALLBACK dlgwndproc(HWND h, UINT msg, WPARAM wp, LPARAM lp) { return DefDlgProc(h, msg, wp, lp); }
WNDPROC dialogproc() { return dlgwndproc; }

static DWORD styleof(HWND h) { return (DWORD)GetWindowLongPtr(h, GWL_STYLE); }

// Runs the harness's script for a modal dialog that has become idle, or,
// without one, cancels it: headless, nobody else could answer it.
static void idledialog(HWND dlg) {
  std::function<void(HWND)> fn;
  {
    std::lock_guard<wa::LayerMutex> g(mx);
    if (!script.dialogs.empty()) {
      fn = std::move(script.dialogs.front());
      script.dialogs.pop_front();
    }
  }
  if (fn) fn(dlg);
  else scriptdialogidle(dlg);
}

static bool ended(HWND dlg) {
  std::lock_guard<wa::LayerMutex> g(mx);
  DialogState *d = dlgl(dlg);
  return !d || d->ended;
}

namespace {
struct BoxButton {
  int id;
  const char *text;
};
std::vector<BoxButton> boxbuttons(UINT type) {
  switch (type & MB_TYPEMASK) {
  case MB_OKCANCEL: return {{IDOK, "OK"}, {IDCANCEL, "Cancel"}};
  case MB_ABORTRETRYIGNORE: return {{IDABORT, "&Abort"}, {IDRETRY, "&Retry"}, {IDIGNORE, "&Ignore"}};
  case MB_YESNOCANCEL: return {{IDYES, "&Yes"}, {IDNO, "&No"}, {IDCANCEL, "Cancel"}};
  case MB_YESNO: return {{IDYES, "&Yes"}, {IDNO, "&No"}};
  case MB_RETRYCANCEL: return {{IDRETRY, "&Retry"}, {IDCANCEL, "Cancel"}};
  }
  return {{IDOK, "OK"}};
}

struct BoxState {
  HWND owner;   // as the program gave it
  std::string caption, text;
  UINT type;
  std::vector<BoxButton> buttons;
  int defid;
  bool has(int id) const {
    for (const BoxButton &b : buttons)
      if (b.id == id) return true;
    return false;
  }
};

// The box's ids: the platform's for its text and icon.
constexpr int BOXTEXT = 0xFFFF, BOXICON = 20;

// Icon, text and a centred row of buttons, in pixels; the box is then
// sized around them and centred on its owner (or the screen).
void layoutbox(HWND dlg, const BoxState &b) {
  constexpr int M = 12, ICON = 32, BW = 75, BH = 23, GAP = 6;
  HFONT font = (HFONT)GetStockObject(DEFAULT_GUI_FONT);
  LPCSTR iconid = nullptr;
  switch (b.type & MB_ICONMASK) {
  case MB_ICONHAND: iconid = IDI_HAND; break;
  case MB_ICONQUESTION: iconid = IDI_QUESTION; break;
  case MB_ICONEXCLAMATION: iconid = IDI_EXCLAMATION; break;
  case MB_ICONASTERISK: iconid = IDI_ASTERISK; break;
  }
  int sw = GetSystemMetrics(SM_CXSCREEN), sh = GetSystemMetrics(SM_CYSCREEN);
  RECT tr{0, 0, std::max(200, sw * 5 / 8 - 2 * M - (iconid ? ICON + M : 0)), 0};
  int capw = 0;
  HDC dc = GetDC(dlg);
  HGDIOBJ old = SelectObject(dc, font);
  DrawText(dc, b.text.empty() ? " " : b.text.c_str(), -1, &tr, DT_CALCRECT | DT_WORDBREAK | DT_NOPREFIX | DT_EXPANDTABS);
  SelectObject(dc, captionfont());
  SIZE cs{};
  if (!b.caption.empty() && GetTextExtentPoint32(dc, b.caption.c_str(), (int)b.caption.size(), &cs)) capw = cs.cx;
  SelectObject(dc, old);
  ReleaseDC(dlg, dc);
  int tx = M + (iconid ? ICON + M : 0), th = (int)tr.bottom;
  int ty = M + (iconid && th < ICON ? (ICON - th) / 2 : 0);
  int by = std::max(ty + th, iconid ? M + ICON : 0) + M;
  int n = (int)b.buttons.size(), row = n * BW + (n - 1) * GAP;
  // Room for the caption's text and its close box too.
  int cw = std::max({tx + (int)tr.right + M, row + 2 * M, capw + 40}), ch = by + BH + M;

  HINSTANCE inst = (HINSTANCE)GetWindowLongPtr(dlg, GWLP_HINSTANCE);
  if (iconid) {
    HWND ic = CreateWindow("STATIC", "", WS_CHILD | WS_VISIBLE | SS_ICON, M, M, ICON, ICON, dlg, (HMENU)(INT_PTR)BOXICON,
                           inst, nullptr);
    if (ic) SendMessage(ic, STM_SETICON, (WPARAM)LoadIcon(nullptr, iconid), 0);
  }
  HWND text = CreateWindow("STATIC", b.text.c_str(), WS_CHILD | WS_VISIBLE | SS_LEFT | SS_NOPREFIX, tx, ty,
                           (int)tr.right, th, dlg, (HMENU)(INT_PTR)BOXTEXT, inst, nullptr);
  if (text) SendMessage(text, WM_SETFONT, (WPARAM)font, 0);
  HWND def = nullptr;
  int x = (cw - row) / 2;
  for (int i = 0; i < n; i++, x += BW + GAP) {
    const BoxButton &k = b.buttons[i];
    DWORD style = WS_CHILD | WS_VISIBLE | WS_TABSTOP | (i == 0 ? WS_GROUP : 0) |
                  (k.id == b.defid ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON);
    HWND btn = CreateWindow("BUTTON", k.text, style, x, by, BW, BH, dlg, (HMENU)(INT_PTR)k.id, inst, nullptr);
    if (!btn) continue;
    SendMessage(btn, WM_SETFONT, (WPARAM)font, 0);
    if (k.id == b.defid) def = btn;
  }
  SendMessage(dlg, DM_SETDEFID, (WPARAM)b.defid, 0);
  DWORD style = (DWORD)GetWindowLongPtr(dlg, GWL_STYLE), ex = (DWORD)GetWindowLongPtr(dlg, GWL_EXSTYLE);
  RECT r{0, 0, cw, ch};
  AdjustWindowRectEx(&r, style, FALSE, ex);
  int w = r.right - r.left, h = r.bottom - r.top;
  RECT area{0, 0, sw, sh};
  if (b.owner && IsWindow(b.owner)) GetWindowRect(GetAncestor(b.owner, GA_ROOT), &area);
  int px = area.left + ((area.right - area.left) - w) / 2, py = area.top + ((area.bottom - area.top) - h) / 2;
  px = std::max(0, std::min(px, sw - w));
  py = std::max(0, std::min(py, sh - h));
  SetWindowPos(dlg, nullptr, px, py, w, h, SWP_NOZORDER | SWP_NOACTIVATE);
  if (def) SetFocus(def);
}

INT_PTR CALLBACK boxproc(HWND dlg, UINT msg, WPARAM wp, LPARAM lp) {
  switch (msg) {
  case WM_INITDIALOG:
    SetWindowLongPtr(dlg, DWLP_USER, lp);
    layoutbox(dlg, *(const BoxState *)lp);
    return FALSE;   // the default button has the focus
  case WM_COMMAND: {
    const BoxState *b = (const BoxState *)GetWindowLongPtr(dlg, DWLP_USER);
    if (!b) return FALSE;
    int id = LOWORD(wp);
    // Escape and the close box cancel; a box of one OK button takes that,
    // and a box without Cancel (Yes/No, Abort/Retry/Ignore) stays.
    if (id == IDCANCEL && !b->has(IDCANCEL)) {
      if (b->buttons.size() != 1) return TRUE;
      id = b->buttons[0].id;
    }
    if (b->has(id)) EndDialog(dlg, id);
    return TRUE;
  }
  }
  return FALSE;
}

const BoxState *boxof(HWND dlg) {
  if ((DLGPROC)GetWindowLongPtr(dlg, DWLP_DLGPROC) != boxproc) return nullptr;
  return (const BoxState *)GetWindowLongPtr(dlg, DWLP_USER);
}

thread_local bool makingbox = false;
}  // namespace

bool creatingbox() { return makingbox; }

// A box's answer from the harness or the `box` script; false when neither
// has one.
static bool scriptedanswer(const BoxState &b, int &answer) {
  std::function<int(HWND, const std::string &, const std::string &, UINT)> fn;
  {
    std::lock_guard<wa::LayerMutex> g(mx);
    if (!script.boxes.empty()) {
      fn = std::move(script.boxes.front());
      script.boxes.pop_front();
    }
  }
  if (fn) {
    answer = fn(b.owner, b.caption, b.text, b.type);
    return true;
  }
  return scriptbox(b.caption, answer);
}

// Headless, nobody else could answer: the user still sees every box on
// standard error, and its default button answers.
static int headlessanswer(const BoxState &b) {
  fflush(stdout);   // what was printed before the box comes first
  fprintf(stderr, "%s: %s\n", b.caption.c_str(), b.text.c_str());
  fflush(stderr);
  scriptnobox(b.caption);
  return b.defid;
}

// A waiting box settled by a scripted answer; false when none waits.
static bool boxanswer(HWND dlg) {
  const BoxState *b = boxof(dlg);
  int answer = 0;
  if (!b || !scriptedanswer(*b, answer)) return false;
  if (IsWindow(dlg) && !ended(dlg)) EndDialog(dlg, answer);
  return true;
}

std::atomic<int> modalloops{0};

static INT_PTR modalloop(HWND dlg, HWND owner) {
  bool idlesent = false;
  MSG m;
  modalloops++;
  struct Leave {
    ~Leave() { modalloops--; }
  } leave;
  while (!ended(dlg)) {
    if (!PeekMessage(&m, nullptr, 0, 0, PM_REMOVE)) {
      if (!idlesent && owner) {
        SendMessage(owner, WM_ENTERIDLE, MSGF_DIALOGBOX, (LPARAM)dlg);
        idlesent = true;
        continue;
      }
      // A message box takes its scripted answer first; what the harness
      // queued for an idle moment comes before the dialog gives up. On a
      // display a box waits for the person; headless its default answers.
      if (boxanswer(dlg)) continue;
      if (runidle()) continue;
      if (const BoxState *b = boxof(dlg)) {
        if (!modalwait()) EndDialog(dlg, headlessanswer(*b));
      } else {
        idledialog(dlg);
      }
      idlesent = false;
      continue;
    }
    idlesent = false;
    if (m.message == WM_QUIT) {
      PostQuitMessage((int)m.wParam);
      break;
    }
    if (CallMsgFilter(&m, MSGF_DIALOGBOX)) continue;
    if (!IsDialogMessage(dlg, &m)) {
      TranslateMessage(&m);
      DispatchMessage(&m);
    }
  }
  std::lock_guard<wa::LayerMutex> g(mx);
  DialogState *d = dlgl(dlg);
  return d ? d->result : IDCANCEL;
}

// The dialog manager gives a control the focus: an edit that takes it so
// (a first control, Tab, a mnemonic, WM_NEXTDLGCTL) has its whole text
// selected, so that what a person types replaces a name put there first.
static void focusctl(HWND to) {
  SetFocus(to);
  if (SendMessage(to, WM_GETDLGCODE, 0, 0) & DLGC_HASSETSEL) SendMessage(to, EM_SETSEL, 0, -1);
}

static HWND firsttabstop(HWND dlg) {
  for (HWND k : children(dlg)) {
    DWORD st = styleof(k);
    if ((st & WS_TABSTOP) && (st & WS_VISIBLE) && !(st & WS_DISABLED)) return k;
  }
  return nullptr;
}

static std::string templatename(LPCSTR name) {
  if (!name) return "";
  return IS_INTRESOURCE(name) ? "#" + std::to_string((UINT)(ULONG_PTR)name) : std::string(name);
}

static HWND createdialog(HINSTANCE inst, const DLGTEMPLATE *t, HWND owner, DLGPROC proc, LPARAM param, bool modal,
                         LPCSTR name = nullptr, int kind = 0) {
  if (!t) {
    SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
    return nullptr;
  }
  RECT r{0, 0, t->cx * baseX / 4, t->cy * baseY / 8};
  DWORD style = t->style & ~WS_VISIBLE;
  DWORD ex = t->dwExtendedStyle | ((t->style & DS_MODALFRAME) ? WS_EX_DLGMODALFRAME : 0);
  AdjustWindowRectEx(&r, style, t->menu != nullptr, ex);
  int x = t->x * baseX / 4 + r.left, y = t->y * baseY / 8 + r.top;
  if (!(style & DS_ABSALIGN) && owner && !(style & WS_CHILD)) {
    POINT o{0, 0};
    ClientToScreen(owner, &o);
    x += o.x;
    y += o.y;
  }
  int sw = GetSystemMetrics(SM_CXSCREEN), sh = GetSystemMetrics(SM_CYSCREEN);
  if (!(style & WS_CHILD)) {
    // A dialog without a place of its own is centred on its owner; every
    // dialog stays on the screen.
    if ((style & DS_CENTER) || (t->x == 0 && t->y == 0)) {
      RECT area{0, 0, sw, sh};
      if (owner) GetWindowRect(GetAncestor(owner, GA_ROOT), &area);
      x = area.left + ((area.right - area.left) - (r.right - r.left)) / 2;
      y = area.top + ((area.bottom - area.top) - (r.bottom - r.top)) / 2;
    }
    x = std::max(0, std::min(x, sw - (int)(r.right - r.left)));
    y = std::max(0, std::min(y, sh - (int)(r.bottom - r.top)));
  }
  HMENU menu = t->menu ? LoadMenu(inst, t->menu) : nullptr;
  HWND h = CreateWindowEx(ex, t->cls ? t->cls : "#32770", t->caption ? t->caption : "", style, x, y,
                          r.right - r.left, r.bottom - r.top, owner, (style & WS_CHILD) ? nullptr : menu, inst,
                          nullptr);
  if (!h) return nullptr;
  {
    std::lock_guard<wa::LayerMutex> g(mx);
    WndRec *w = wndl(h);
    w->dlg = std::make_unique<DialogState>();
    w->dlg->modal = modal;
    w->dlg->owner = owner;
    w->dlg->inst = inst;
    w->dlg->name = templatename(name);
    w->dlg->kind = kind;
    // Dialog words follow the platform's layout even for dialogs of own classes.
    if ((int)w->extra.size() < DLGWINDOWEXTRA) w->extra.resize(DLGWINDOWEXTRA, 0);
    memcpy(&w->extra[DWLP_DLGPROC], &proc, sizeof proc);
  }
  for (int i = 0; i < t->cdit; i++) {
    const DLGITEMTEMPLATE &it = t->items[i];
    HWND c = CreateWindowEx(it.dwExtendedStyle, it.cls ? it.cls : "STATIC", it.text ? it.text : "",
                            it.style | WS_CHILD, it.x * baseX / 4, it.y * baseY / 8, it.cx * baseX / 4,
                            it.cy * baseY / 8, h, (HMENU)(INT_PTR)it.id, inst, nullptr);
    if (!c) {
      // A control that cannot be made fails the whole dialog.
      DestroyWindow(h);
      return nullptr;
    }
    if ((it.style & BS_TYPEMASK) == BS_DEFPUSHBUTTON && it.cls && ieq(it.cls, "BUTTON")) {
      std::lock_guard<wa::LayerMutex> g(mx);
      dlgl(h)->defid = it.id;
    }
  }
  HWND first = firsttabstop(h);
  if (SendMessage(h, WM_INITDIALOG, (WPARAM)first, param) && IsWindow(h)) {
    if (first) focusctl(first);
  }
  if (!IsWindow(h)) return nullptr;
  if (t->style & WS_VISIBLE) ShowWindow(h, SW_SHOW);
  return h;
}

INT_PTR runmodal(HINSTANCE inst, const DLGTEMPLATE *t, HWND owner, DLGPROC proc, LPARAM param, LPCSTR name,
                 int kind) {
  if (owner) owner = GetAncestor(owner, GA_ROOT);
  bool disabled = owner && IsWindowEnabled(owner);
  if (disabled) EnableWindow(owner, FALSE);
  HWND dlg = createdialog(inst, t, owner, proc, param, true, name, kind);
  if (!dlg) {
    if (disabled) EnableWindow(owner, TRUE);
    return -1;
  }
  if (!ended(dlg)) ShowWindow(dlg, SW_SHOW);
  INT_PTR r = modalloop(dlg, owner);
  if (disabled) EnableWindow(owner, TRUE);
  DestroyWindow(dlg);
  if (owner && IsWindow(owner)) SetActiveWindow(owner);
  return r;
}

}  // namespace wa

using namespace wa;

INT_PTR DialogBoxParam(HINSTANCE inst, LPCSTR name, HWND owner, DLGPROC proc, LPARAM param) {
  const DLGTEMPLATE *t = finddialogres(inst, name);
  if (!t) {
    SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
    return -1;
  }
  return runmodal(inst, t, owner, proc, param, name);
}
INT_PTR DialogBox(HINSTANCE inst, LPCSTR name, HWND owner, DLGPROC proc) {
  return DialogBoxParam(inst, name, owner, proc, 0);
}
INT_PTR DialogBoxIndirectParam(HINSTANCE inst, LPCDLGTEMPLATE t, HWND owner, DLGPROC proc, LPARAM param) {
  if (!t) return -1;
  return runmodal(inst, t, owner, proc, param, nullptr);
}
HWND CreateDialogParam(HINSTANCE inst, LPCSTR name, HWND owner, DLGPROC proc, LPARAM param) {
  return createdialog(inst, finddialogres(inst, name), owner, proc, param, false);
}
HWND CreateDialog(HINSTANCE inst, LPCSTR name, HWND owner, DLGPROC proc) {
  return CreateDialogParam(inst, name, owner, proc, 0);
}
HWND CreateDialogIndirectParam(HINSTANCE inst, LPCDLGTEMPLATE t, HWND owner, DLGPROC proc, LPARAM param) {
  return createdialog(inst, t, owner, proc, param, false);
}
HWND CreateDialogIndirect(HINSTANCE inst, LPCDLGTEMPLATE t, HWND owner, DLGPROC proc) {
  return createdialog(inst, t, owner, proc, 0, false);
}

BOOL EndDialog(HWND dlg, INT_PTR result) {
  HWND owner;
  bool modal;
  {
    std::lock_guard<wa::LayerMutex> g(mx);
    DialogState *d = dlgl(dlg);
    if (!d) return FALSE;
    d->ended = true;
    d->result = result;
    owner = d->owner;
    modal = d->modal;
  }
  if (modal && owner) EnableWindow(owner, TRUE);
  ShowWindow(dlg, SW_HIDE);
  return TRUE;
}

// Messages the dialog procedure answers with TRUE keep their own return
// value; for all others the answer lies in the DWLP_MSGRESULT word.
static bool directresult(UINT msg) {
  return msg == WM_INITDIALOG || msg == WM_CTLCOLORMSGBOX || msg == WM_CTLCOLOREDIT || msg == WM_CTLCOLORLISTBOX ||
         msg == WM_CTLCOLORBTN || msg == WM_CTLCOLORDLG || msg == WM_CTLCOLORSCROLLBAR || msg == WM_CTLCOLORSTATIC;
}

LRESULT DefDlgProc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
  DLGPROC proc = nullptr;
  {
    std::lock_guard<wa::LayerMutex> g(mx);
    WndRec *w = wndl(h);
    if (w && (int)w->extra.size() >= DLGWINDOWEXTRA) memcpy(&proc, &w->extra[DWLP_DLGPROC], sizeof proc);
  }
  if (proc) {
    SetWindowLongPtr(h, DWLP_MSGRESULT, 0);
    INT_PTR r = proc(h, msg, wp, lp);
    if (r) return directresult(msg) ? r : GetWindowLongPtr(h, DWLP_MSGRESULT);
    if (directresult(msg) && msg != WM_INITDIALOG) return 0;
    if (msg == WM_INITDIALOG) return TRUE;
  }
  switch (msg) {
  case WM_INITDIALOG:
    return TRUE;
  case WM_CLOSE: {
    HWND cancel = GetDlgItem(h, IDCANCEL);
    if (!cancel || IsWindowEnabled(cancel))
      PostMessage(h, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), (LPARAM)cancel);
    return 0;
  }
  case DM_GETDEFID: {
    std::lock_guard<wa::LayerMutex> g(mx);
    DialogState *d = dlgl(h);
    return d ? MAKELRESULT(d->defid, DC_HASDEFID) : 0;
  }
  case DM_SETDEFID: {
    std::lock_guard<wa::LayerMutex> g(mx);
    if (DialogState *d = dlgl(h)) d->defid = (int)wp;
    return TRUE;
  }
  case WM_NEXTDLGCTL: {
    HWND to = lp ? (HWND)wp : GetNextDlgTabItem(h, GetFocus(), wp != 0);
    if (to) focusctl(to);
    return 0;
  }
  case WM_ACTIVATE:
    if (LOWORD(wp) == WA_INACTIVE) {
      std::lock_guard<wa::LayerMutex> g(mx);
      if (DialogState *d = dlgl(h)) d->lastfocus = focuswnd;
    } else {
      HWND f;
      {
        std::lock_guard<wa::LayerMutex> g(mx);
        DialogState *d = dlgl(h);
        f = d ? d->lastfocus : nullptr;
      }
      if (f && IsChild(h, f)) SetFocus(f);
      else if (HWND first = firsttabstop(h)) SetFocus(first);
    }
    return 0;
  case WM_SETFOCUS:
    if (HWND first = firsttabstop(h)) SetFocus(first);
    return 0;
  case WM_COMMAND:
  case WM_NOTIFY:
  case WM_VSCROLL:
  case WM_HSCROLL:
    return 0;
  }
  return DefWindowProc(h, msg, wp, lp);
}

static LRESULT dlgcode(HWND ctl, MSG *m) { return ctl ? SendMessage(ctl, WM_GETDLGCODE, m ? m->wParam : 0, (LPARAM)m) : 0; }

// The control whose text marks ch with '&' (without regard to case), among
// the dialog's visible and enabled children; null when none.
static HWND mnemonicof(HWND dlg, int ch) {
  ch = tolower(ch & 0xFF);
  for (HWND k : children(dlg)) {
    DWORD st = styleof(k);
    if (!(st & WS_VISIBLE) || (st & WS_DISABLED)) continue;
    if ((dlgcode(k, nullptr) & DLGC_STATIC) && (st & SS_NOPREFIX)) continue;
    int n = GetWindowTextLength(k);
    if (n <= 0) continue;
    std::string t(n + 1, '\0');
    GetWindowText(k, t.data(), n + 1);
    for (size_t i = 0; i + 1 < t.size() && t[i]; i++) {
      if (t[i] != '&') continue;
      if (t[i + 1] == '&') {
        i++;
        continue;
      }
      if (tolower((unsigned char)t[i + 1]) == ch) return k;
      break;
    }
  }
  return nullptr;
}

// A mnemonic pressed: a button is clicked, a label gives the focus to the
// control after it. Answers false when no control has it.
static bool mnemonic(HWND dlg, int ch) {
  HWND k = mnemonicof(dlg, ch);
  if (!k) return false;
  LRESULT code = dlgcode(k, nullptr);
  if (code & DLGC_STATIC) {
    if (HWND next = GetNextDlgTabItem(dlg, k, FALSE)) focusctl(next);
    return true;
  }
  if (code & DLGC_BUTTON) {
    SetFocus(k);
    SendMessage(k, BM_CLICK, 0, 0);
    return true;
  }
  SetFocus(k);
  return true;
}

BOOL IsDialogMessage(HWND dlg, LPMSG m) {
  if (!m || !IsWindow(dlg)) return FALSE;
  if (m->hwnd != dlg && !IsChild(dlg, m->hwnd)) return FALSE;
  HWND ctl = m->hwnd;
  if (m->message == WM_KEYDOWN) {
    LRESULT code = dlgcode(ctl, m);
    switch (m->wParam) {
    case VK_TAB:
      if (code & (DLGC_WANTTAB | DLGC_WANTALLKEYS)) break;
      SendMessage(dlg, WM_NEXTDLGCTL, GetKeyState(VK_SHIFT) < 0, 0);
      return TRUE;
    case VK_RETURN: {
      if (code & DLGC_WANTALLKEYS) break;
      LRESULT def = SendMessage(dlg, DM_GETDEFID, 0, 0);
      int id = HIWORD(def) == DC_HASDEFID ? LOWORD(def) : IDOK;
      if (code & DLGC_DEFPUSHBUTTON) id = GetDlgCtrlID(ctl);
      if (code & DLGC_UNDEFPUSHBUTTON) id = GetDlgCtrlID(ctl);
      HWND b = GetDlgItem(dlg, id);
      if (!b || IsWindowEnabled(b)) SendMessage(dlg, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), (LPARAM)b);
      return TRUE;
    }
    case VK_ESCAPE: {
      if (code & DLGC_WANTALLKEYS) break;
      HWND b = GetDlgItem(dlg, IDCANCEL);
      if (!b || IsWindowEnabled(b)) SendMessage(dlg, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), (LPARAM)b);
      return TRUE;
    }
    case VK_UP:
    case VK_DOWN:
    case VK_LEFT:
    case VK_RIGHT:
      if (code & DLGC_WANTARROWS) break;
      if (HWND to = GetNextDlgGroupItem(dlg, ctl, m->wParam == VK_UP || m->wParam == VK_LEFT)) {
        SetFocus(to);
        if (dlgcode(to, nullptr) & DLGC_RADIOBUTTON) SendMessage(to, BM_CLICK, 0, 0);
      }
      return TRUE;
    }
  }
  if (m->message == WM_CHAR && (m->wParam == '\r' || m->wParam == 27 || m->wParam == '\t')) {
    // The key already acted as a dialog key unless the control wants it.
    LRESULT code = dlgcode(ctl, m);
    if (!(code & DLGC_WANTALLKEYS) && !(m->wParam == '\t' && (code & DLGC_WANTTAB))) return TRUE;
  }
  // A letter chooses the control that marks it with '&': with Alt, or
  // alone when the focus control takes no characters.
  if ((m->message == WM_SYSCHAR || m->message == WM_CHAR) && m->wParam > ' ') {
    LRESULT code = m->message == WM_CHAR ? dlgcode(ctl, m) : 0;
    if (!(code & (DLGC_WANTCHARS | DLGC_WANTALLKEYS)) && mnemonic(dlg, (int)m->wParam)) return TRUE;
  }
  TranslateMessage(m);
  DispatchMessage(m);
  return TRUE;
}

HWND GetDlgItem(HWND dlg, int id) {
  for (HWND k : children(dlg))
    if (GetDlgCtrlID(k) == id) return k;
  return nullptr;
}
BOOL SetDlgItemText(HWND dlg, int id, LPCSTR text) {
  HWND c = GetDlgItem(dlg, id);
  return c ? SetWindowText(c, text) : FALSE;
}
UINT GetDlgItemText(HWND dlg, int id, LPSTR buf, int size) {
  HWND c = GetDlgItem(dlg, id);
  if (!c) {
    if (buf && size > 0) buf[0] = 0;
    return 0;
  }
  return (UINT)GetWindowText(c, buf, size);
}
BOOL SetDlgItemInt(HWND dlg, int id, UINT value, BOOL sign) {
  char buf[16];
  snprintf(buf, sizeof buf, sign ? "%d" : "%u", value);
  return SetDlgItemText(dlg, id, buf);
}
UINT GetDlgItemInt(HWND dlg, int id, BOOL *ok, BOOL sign) {
  if (ok) *ok = FALSE;
  HWND c = GetDlgItem(dlg, id);
  if (!c) return 0;
  int n = GetWindowTextLength(c);
  std::string t(n + 1, '\0');
  GetWindowText(c, t.data(), n + 1);
  t.resize(strlen(t.c_str()));
  size_t i = 0;
  while (i < t.size() && (t[i] == ' ' || t[i] == '\t')) i++;
  bool neg = false;
  if (sign && i < t.size() && (t[i] == '-' || t[i] == '+')) neg = t[i++] == '-';
  if (i >= t.size() || t[i] < '0' || t[i] > '9') return 0;
  unsigned long long v = 0;
  for (; i < t.size() && t[i] >= '0' && t[i] <= '9'; i++) {
    v = v * 10 + (t[i] - '0');
    if (v > (sign ? 0x80000000ULL : 0xFFFFFFFFULL)) return 0;   // out of range: not a number
  }
  while (i < t.size() && (t[i] == ' ' || t[i] == '\t')) i++;
  if (i != t.size()) return 0;
  if (sign && !neg && v > 0x7FFFFFFF) return 0;
  if (ok) *ok = TRUE;
  return neg ? (UINT)(-(long long)v) : (UINT)v;
}
LRESULT SendDlgItemMessage(HWND dlg, int id, UINT msg, WPARAM wp, LPARAM lp) {
  HWND c = GetDlgItem(dlg, id);
  return c ? SendMessage(c, msg, wp, lp) : 0;
}
BOOL CheckDlgButton(HWND dlg, int id, UINT check) {
  HWND c = GetDlgItem(dlg, id);
  if (!c) return FALSE;
  SendMessage(c, BM_SETCHECK, check, 0);
  return TRUE;
}
BOOL CheckRadioButton(HWND dlg, int first, int last, int check) {
  bool found = false;
  for (int id = first; id <= last; id++) {
    HWND c = GetDlgItem(dlg, id);
    if (!c) continue;
    SendMessage(c, BM_SETCHECK, id == check ? BST_CHECKED : BST_UNCHECKED, 0);
    found = found || id == check;
  }
  return found;
}
UINT IsDlgButtonChecked(HWND dlg, int id) {
  HWND c = GetDlgItem(dlg, id);
  return c ? (UINT)SendMessage(c, BM_GETCHECK, 0, 0) : 0;
}

HWND GetNextDlgTabItem(HWND dlg, HWND ctl, BOOL prev) {
  std::vector<HWND> kids = children(dlg);
  std::vector<HWND> stops;
  for (HWND k : kids) {
    DWORD st = styleof(k);
    if ((st & WS_TABSTOP) && (st & WS_VISIBLE) && !(st & WS_DISABLED)) stops.push_back(k);
  }
  if (stops.empty()) return ctl;
  auto it = std::find(stops.begin(), stops.end(), ctl);
  if (it == stops.end()) return prev ? stops.back() : stops.front();
  size_t i = it - stops.begin(), n = stops.size();
  return stops[prev ? (i + n - 1) % n : (i + 1) % n];
}

HWND GetNextDlgGroupItem(HWND dlg, HWND ctl, BOOL prev) {
  std::vector<HWND> kids = children(dlg);
  auto it = std::find(kids.begin(), kids.end(), ctl);
  if (it == kids.end()) return nullptr;
  size_t at = it - kids.begin();
  size_t first = at;
  while (first > 0 && !(styleof(kids[first]) & WS_GROUP)) first--;
  size_t last = at + 1;
  while (last < kids.size() && !(styleof(kids[last]) & WS_GROUP)) last++;
  size_t n = last - first;
  for (size_t k = 1; k < n; k++) {
    size_t i = first + (prev ? (at - first + n - k) % n : (at - first + k) % n);
    DWORD st = styleof(kids[i]);
    if ((st & WS_VISIBLE) && !(st & WS_DISABLED)) return kids[i];
  }
  return ctl;
}

BOOL MapDialogRect(HWND, LPRECT rc) {
  if (!rc) return FALSE;
  rc->left = rc->left * baseX / 4;
  rc->right = rc->right * baseX / 4;
  rc->top = rc->top * baseY / 8;
  rc->bottom = rc->bottom * baseY / 8;
  return TRUE;
}
LONG GetDialogBaseUnits() { return MAKELONG(baseX, baseY); }

// ---------------------------------------------------------- message boxes
// A message box is a modal "#32770" dialog of the layer: its icon, its text
// and the buttons of its type, the default one focused. It waits like any
// dialog; at an idle moment a harness function or a `box` answer settles
// it, and headless, with neither and no idle function left, it prints
// "Caption: text" and takes its default button.

int MessageBox(HWND owner, LPCSTR text, LPCSTR caption, UINT type) {
  BoxState b{owner, caption ? caption : "Error", text ? text : "", type, boxbuttons(type), IDOK};
  size_t def = (type & MB_DEFMASK) >> 8;
  b.defid = b.buttons[def < b.buttons.size() ? def : 0].id;
  // The box belongs to the calling thread: an owner of another thread is
  // neither disabled nor waited for (that thread may be waiting for this one).
  HWND parent = owner && IsWindow(owner) && GetWindowThreadProcessId(owner, nullptr) == GetCurrentThreadId() ? owner
                                                                                                                : nullptr;
  HWND focus = GetFocus();
  DLGTEMPLATE t{WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | WS_VISIBLE,
                (DWORD)((type & (MB_TOPMOST | MB_SYSTEMMODAL)) ? WS_EX_TOPMOST : 0),
                0,
                0,
                100,
                40,
                b.caption.c_str(),
                nullptr,
                nullptr,
                "MS Sans Serif",
                8,
                0,
                nullptr};
  // A task-modal box holds every other top-level window of the thread while
  // it is up, not only its owner.
  std::vector<HWND> held;
  if (type & MB_TASKMODAL) {
    HWND root = parent ? GetAncestor(parent, GA_ROOT) : nullptr;
    std::vector<HWND> all;
    {
      std::lock_guard<wa::LayerMutex> g(mx);
      all = toplevel;
    }
    for (HWND t : all)
      if (t != root && IsWindowVisible(t) && IsWindowEnabled(t) &&
          GetWindowThreadProcessId(t, nullptr) == GetCurrentThreadId())
        held.push_back(t);
    for (HWND t : held) EnableWindow(t, FALSE);
  }
  makingbox = true;
  INT_PTR r = runmodal(GetModuleHandle(nullptr), &t, parent, boxproc, (LPARAM)&b, nullptr);
  makingbox = false;
  for (HWND t : held)
    if (IsWindow(t)) EnableWindow(t, TRUE);
  int answer = (int)r;
  if (r == -1) {
    // No window could be made for it: still seen, still answered.
    if (!scriptedanswer(b, answer)) answer = headlessanswer(b);
  } else if (focus && IsWindow(focus) && GetWindowThreadProcessId(focus, nullptr) == GetCurrentThreadId() &&
             GetActiveWindow() == GetAncestor(focus, GA_ROOT)) {
    // The keyboard goes back where it was, as when the owner is activated again.
    SetFocus(focus);
  }
  std::lock_guard<wa::LayerMutex> g(mx);
  rec.boxes.push_back(Record::Box{owner, b.caption, b.text, type, answer});
  return answer;
}
