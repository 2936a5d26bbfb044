// Dialogs from templates, their modal loops and keyboard handling, the
// dialog-item helpers, and message boxes.
#include "internal.h"

#include <algorithm>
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
  std::lock_guard<std::recursive_mutex> g(mx);
  return dlgl(h) != nullptr;
}
HWND dialogof(HWND h) {
  std::lock_guard<std::recursive_mutex> g(mx);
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
    std::lock_guard<std::recursive_mutex> g(mx);
    if (!script.dialogs.empty()) {
      fn = std::move(script.dialogs.front());
      script.dialogs.pop_front();
    }
  }
  if (fn) fn(dlg);
  else scriptdialogidle(dlg);
}

static bool ended(HWND dlg) {
  std::lock_guard<std::recursive_mutex> g(mx);
  DialogState *d = dlgl(dlg);
  return !d || d->ended;
}

static INT_PTR modalloop(HWND dlg, HWND owner) {
  bool idlesent = false;
  MSG m;
  while (!ended(dlg)) {
    if (!PeekMessage(&m, nullptr, 0, 0, PM_REMOVE)) {
      if (!idlesent && owner) {
        SendMessage(owner, WM_ENTERIDLE, MSGF_DIALOGBOX, (LPARAM)dlg);
        idlesent = true;
        continue;
      }
      // What the harness queued for an idle moment comes before the dialog gives up.
      if (runidle()) continue;
      idledialog(dlg);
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
  std::lock_guard<std::recursive_mutex> g(mx);
  DialogState *d = dlgl(dlg);
  return d ? d->result : IDCANCEL;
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
  if (style & DS_CENTER) {
    RECT area{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
    if (owner) GetWindowRect(GetAncestor(owner, GA_ROOT), &area);
    x = area.left + ((area.right - area.left) - (r.right - r.left)) / 2;
    y = area.top + ((area.bottom - area.top) - (r.bottom - r.top)) / 2;
  }
  HMENU menu = t->menu ? LoadMenu(inst, t->menu) : nullptr;
  HWND h = CreateWindowEx(ex, t->cls ? t->cls : "#32770", t->caption ? t->caption : "", style, x, y,
                          r.right - r.left, r.bottom - r.top, owner, (style & WS_CHILD) ? nullptr : menu, inst,
                          nullptr);
  if (!h) return nullptr;
  {
    std::lock_guard<std::recursive_mutex> g(mx);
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
      std::lock_guard<std::recursive_mutex> g(mx);
      dlgl(h)->defid = it.id;
    }
  }
  HWND first = firsttabstop(h);
  if (SendMessage(h, WM_INITDIALOG, (WPARAM)first, param) && IsWindow(h)) {
    if (first) SetFocus(first);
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
    std::lock_guard<std::recursive_mutex> g(mx);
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
    std::lock_guard<std::recursive_mutex> g(mx);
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
    std::lock_guard<std::recursive_mutex> g(mx);
    DialogState *d = dlgl(h);
    return d ? MAKELRESULT(d->defid, DC_HASDEFID) : 0;
  }
  case DM_SETDEFID: {
    std::lock_guard<std::recursive_mutex> g(mx);
    if (DialogState *d = dlgl(h)) d->defid = (int)wp;
    return TRUE;
  }
  case WM_NEXTDLGCTL: {
    HWND to = lp ? (HWND)wp : GetNextDlgTabItem(h, GetFocus(), wp != 0);
    if (to) SetFocus(to);
    return 0;
  }
  case WM_ACTIVATE:
    if (LOWORD(wp) == WA_INACTIVE) {
      std::lock_guard<std::recursive_mutex> g(mx);
      if (DialogState *d = dlgl(h)) d->lastfocus = focuswnd;
    } else {
      HWND f;
      {
        std::lock_guard<std::recursive_mutex> g(mx);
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
static std::vector<int> boxbuttons(UINT type) {
  switch (type & MB_TYPEMASK) {
  case MB_OKCANCEL: return {IDOK, IDCANCEL};
  case MB_ABORTRETRYIGNORE: return {IDABORT, IDRETRY, IDIGNORE};
  case MB_YESNOCANCEL: return {IDYES, IDNO, IDCANCEL};
  case MB_YESNO: return {IDYES, IDNO};
  case MB_RETRYCANCEL: return {IDRETRY, IDCANCEL};
  }
  return {IDOK};
}

int MessageBox(HWND owner, LPCSTR text, LPCSTR caption, UINT type) {
  std::string t = text ? text : "", c = caption ? caption : "Error";
  std::function<int(HWND, const std::string &, const std::string &, UINT)> fn;
  auto takefn = [&fn] {
    std::lock_guard<std::recursive_mutex> g(mx);
    if (!script.boxes.empty()) {
      fn = std::move(script.boxes.front());
      script.boxes.pop_front();
    }
    return fn != nullptr;
  };
  std::vector<int> buttons = boxbuttons(type);
  int answer = 0;
  bool scripted = false;
  // The box waits as a modal loop would: what the harness queued for an idle
  // moment runs, one at a time, before the box gives up for want of an answer.
  while (!takefn() && !(scripted = scriptbox(c, answer)) && runidle()) {
  }
  if (fn) {
    answer = fn(owner, c, t, type);
  } else if (scripted) {
  } else {
    // Headless: the user still sees every box, and its default button answers.
    size_t def = (type & MB_DEFMASK) >> 8;
    answer = buttons[def < buttons.size() ? def : 0];
    fprintf(stderr, "%s: %s\n", c.c_str(), t.c_str());
    fflush(stderr);
    scriptnobox(c);
  }
  std::lock_guard<std::recursive_mutex> g(mx);
  rec.boxes.push_back(Record::Box{owner, c, t, type, answer});
  return answer;
}
