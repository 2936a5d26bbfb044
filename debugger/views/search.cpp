// The view search: a record per searched view, its modeless dialog and the
// line-by-line search over the view's plain lines.
#include "views/search.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "command/messages.h"
#include "frame/frame.h"
#include "frame/gui.h"
#include "api/contract/tevapi.h"
#include "frame/textview.h"
#include "views/viewdlgs.h"

SearchRecord *searchlist;

namespace {

SearchRecord *recordof(HWND view) {
  for (SearchRecord *r = searchlist; r; r = r->next)
    if (r->view == view) return r;
  return nullptr;
}

SearchRecord *dialogrecord(HWND dialog) {
  for (SearchRecord *r = searchlist; r; r = r->next)
    if (r->dialog == dialog) return r;
  return nullptr;
}

void settext(SearchRecord *r, const std::string &text) {
  free(r->text);
  r->text = text.empty() ? nullptr : strdup(text.c_str());
}

std::string fieldtext(HWND dlg) {
  HWND field = GetDlgItem(dlg, SEARCH_TEXT);
  std::string s((size_t)GetWindowTextLength(field) + 1, '\0');
  s.resize((size_t)GetWindowText(field, s.data(), (int)s.size()));
  return s;
}

// A view line as plain text (no colour pairs, TABs expanded), into a buffer
// that is reused from line to line.
std::string_view plainline(HWND view, int32_t line, std::string &buf) {
  // The width with TABs expanded is never below the plain count.
  LRESULT room = SendMessage(view, VM_LINEWIDTHTABS, (WPARAM)line, 0);
  if (room <= 0) return {};
  if (buf.size() < (size_t)room + 1) buf.resize((size_t)room + 1);
  LRESULT n = SendMessage(view, VM_GETPLAINLINE, (WPARAM)line, (LPARAM)buf.data());
  if (n <= 0) return {};
  return std::string_view(buf.data(), (size_t)std::min<LRESULT>(n, room));
}

// The columns in front of a source view's text: the line number and a blank
// (or the coverage icon), then the address or else a coverage figure.
int32_t textstart(const TextViewState *v) {
  if (!(v->kind & VIEW_SOURCE)) return 0;
  int32_t field = v->addrcol ? 9 : (v->colmode == COLS_TIMING || v->colmode == COLS_EXECUTIONS) ? v->countwidth + 1 : 0;
  return GutterDigits(v) + 1 + field;
}

// The metrics of the view's font.
TEXTMETRIC viewmetrics(HWND view, const TextViewState *v) {
  HDC dc = GetDC(view);
  HGDIOBJ old = v->font ? SelectObject(dc, v->font) : nullptr;
  TEXTMETRIC tm{};
  GetTextMetrics(dc, &tm);
  if (old) SelectObject(dc, old);
  ReleaseDC(view, dc);
  return tm;
}

// Brings columns start..end of the view's text into the visible columns.
void showcolumns(HWND view, int32_t column, int32_t endcolumn, bool up) {
  auto *v = (TextViewState *)GetWindowLongPtr(view, WW_PANE_STATE);
  if (!v) return;
  TEXTMETRIC tm = viewmetrics(view, v);
  int charw = up ? tm.tmMaxCharWidth : tm.tmAveCharWidth;
  if (charw < 1) charw = 1;
  RECT rc;
  GetClientRect(view, &rc);
  int32_t visible = (rc.right - rc.left) / charw;
  int32_t start = textstart(v) + column, end = textstart(v) + endcolumn;
  if (start >= v->firstcol && end <= v->firstcol + visible) return;
  v->firstcol = start >= 4 ? start - 3 : start;
  SetScrollPos(view, SB_HORZ, v->firstcol, TRUE);
}

// The dialog leaves the line of the match free: it goes below the line, or
// above it where the screen ends.
void uncover(const SearchRecord *r) {
  auto *v = (TextViewState *)GetWindowLongPtr(r->view, WW_PANE_STATE);
  if (!v || !r->dialog || !IsWindow(r->dialog)) return;
  int h = viewmetrics(r->view, v).tmHeight;
  int row = r->line - 1 - v->topline;
  RECT client;
  GetClientRect(r->view, &client);
  POINT at{0, row * h};
  ClientToScreen(r->view, &at);
  RECT line{at.x, at.y, at.x + client.right, at.y + h}, d, both;
  GetWindowRect(r->dialog, &d);
  if (!IntersectRect(&both, &line, &d)) return;
  int dh = d.bottom - d.top, sh = GetSystemMetrics(SM_CYSCREEN);
  int y = line.bottom + h + dh <= sh ? line.bottom + h : std::max<int>(0, line.top - h - dh);
  SetWindowPos(r->dialog, nullptr, d.left, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

// Searches the record's text from its last match in its direction; a match
// moves the view to it, nothing found says so and moves nothing.
void searchview(SearchRecord *r) {
  if (!r->text || !IsWindow(r->view)) return;
  HCURSOR oldcursor = SetCursor(LoadCursor(nullptr, IDC_WAIT));
  std::string_view what = r->text;
  int32_t count = (int32_t)SendMessage(r->view, VM_GETLINECOUNT, 0, 0);
  std::string buf;
  int32_t foundline = 0;
  size_t foundcol = 0;
  bool up = r->direction == SEARCH_UP;
  if (!up) {
    size_t from = (size_t)(r->column + 1);
    for (int32_t line = r->line < 1 ? 1 : r->line; line <= count; line++, from = 0) {
      std::string_view text = plainline(r->view, line, buf);
      size_t at = from <= text.size() ? text.find(what, from) : std::string_view::npos;
      if (at != std::string_view::npos) {
        foundline = line, foundcol = at;
        break;
      }
    }
  } else {
    // A match begins before the last one's column; from the line above, anywhere.
    int32_t line = r->line > count ? count : r->line;
    int64_t before = r->line > count ? -1 : r->column;
    if (before <= 0) line--, before = -1;
    for (; line >= 1; line--, before = -1) {
      std::string_view text = plainline(r->view, line, buf);
      size_t at = before < 0 ? text.rfind(what) : text.rfind(what, (size_t)(before - 1));
      if (at != std::string_view::npos) {
        foundline = line, foundcol = at;
        break;
      }
    }
  }
  SetCursor(oldcursor);
  if (!foundline) {
    InfoBox(" MATCH NOT FOUND ", nullptr);
    return;
  }
  r->line = foundline;
  r->column = (int32_t)foundcol;
  r->endcolumn = (int32_t)(foundcol + what.size());
  showcolumns(r->view, r->column, r->endcolumn, up);
  SendMessage(r->view, VM_SHOWLINE, 0, (LPARAM)r->line);
  InvalidateRect(r->view, nullptr, TRUE);
  uncover(r);
}

// Takes the dialog's text into the record: an empty field keeps the old text
// and beeps (findnext) or clears it (closing).
void taketext(HWND dlg, SearchRecord *r, bool findnext) {
  if (!r->changed) return;
  std::string text = fieldtext(dlg);
  if (text.empty() && findnext) {
    MessageBeep((UINT)-1);
    return;
  }
  settext(r, text);
  r->changed = 0;
}

void closedialog(HWND dlg, SearchRecord *r) {
  if (r) taketext(dlg, r, false);
  // The frame destroys the dialog once its message has been handled; without
  // a frame it goes at once.
  if (guiwnds.mainwnd && IsWindow(guiwnds.mainwnd))
    PostMessage(guiwnds.mainwnd, WM_COMMAND, SEARCH_CLOSECMD, (LPARAM)dlg);
  else
    CloseSearchDialog(dlg);
}

// The text field takes Enter as Find Next and Escape as Cancel: the frame's
// message loop gives a modeless dialog no keyboard handling of its own.
WNDPROC editproc;
LRESULT CALLBACK SearchFieldProc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
  if ((msg == WM_KEYDOWN && (wp == VK_RETURN || wp == VK_ESCAPE)) || (msg == WM_CHAR && (wp == '\r' || wp == 27))) {
    if (msg == WM_KEYDOWN) PostMessage(GetParent(h), WM_COMMAND, wp == VK_RETURN ? IDOK : IDCANCEL, 0);
    return 0;
  }
  return CallWindowProc(editproc, h, msg, wp, lp);
}

INT_PTR CALLBACK SearchDlgProc(HWND dlg, UINT msg, WPARAM wp, LPARAM lp) {
  SearchRecord *r = msg == WM_INITDIALOG ? (SearchRecord *)lp : dialogrecord(dlg);
  switch (msg) {
  case WM_INITDIALOG:
    r->dialog = dlg;
    CheckRadioButton(dlg, SEARCH_UP, SEARCH_DOWN, r->direction);
    SetDlgItemText(dlg, SEARCH_TEXT, r->text ? r->text : "");
    EnableWindow(GetDlgItem(dlg, SEARCH_FINDNEXT), r->text != nullptr);
    if (HWND field = GetDlgItem(dlg, SEARCH_TEXT)) {
      WNDPROC old = (WNDPROC)SetWindowLongPtr(field, GWLP_WNDPROC, (LONG_PTR)SearchFieldProc);
      if (old != SearchFieldProc) editproc = old;
      SetFocus(field);
    }
    return FALSE;
  case WM_CLOSE:
    closedialog(dlg, r);
    return TRUE;
  case WM_DESTROY:
    // Its view may take it along.
    if (r) r->dialog = nullptr;
    return FALSE;
  case WM_COMMAND: {
    if (!r) return FALSE;
    int id = LOWORD(wp), code = HIWORD(wp);
    switch (id) {
    case SEARCH_TEXT:
      if (code == EN_CHANGE) {
        r->changed = 1;
        EnableWindow(GetDlgItem(dlg, SEARCH_FINDNEXT), GetWindowTextLength(GetDlgItem(dlg, SEARCH_TEXT)) > 0);
      }
      return TRUE;
    case SEARCH_UP:
    case SEARCH_DOWN: r->direction = (uint8_t)id; return TRUE;
    case SEARCH_FINDNEXT:
    case IDOK:
      taketext(dlg, r, true);
      if (r->text) searchview(r);
      return TRUE;
    case SEARCH_CANCEL:
    case IDCANCEL: closedialog(dlg, r); return TRUE;
    }
    return FALSE;
  }
  }
  return FALSE;
}

}  // namespace

void ViewSearch(HWND view, int command) {
  SearchRecord *r = recordof(view);
  switch (command) {
  case SEARCH_FIND:
    if (!r) {
      r = (SearchRecord *)AllocNode(sizeof *r, searchlist);
      if (!r) return;
      r->changed = 1;
      r->direction = SEARCH_DOWN;
      r->line = 1;
      r->column = -1;
      r->view = view;
      searchlist = r;
    }
    // One dialog per view: asking again brings the open one forward.
    if (r->dialog && IsWindow(r->dialog)) {
      SetActiveWindow(r->dialog);
      SetFocus(GetDlgItem(r->dialog, SEARCH_TEXT));
      return;
    }
    RegisterViewDialogs(FrameInstance());
    if (!CreateDialogParam(FrameInstance(), "SEARCH_DLG", view, SearchDlgProc, (LPARAM)r)) r->dialog = nullptr;
    return;
  case SEARCH_NEXT:
    if (!r) return;
    if (r->text)
      searchview(r);
    else
      puterr("NO defined String ", nullptr);
    return;
  case SEARCH_RESET:
    if (!r) return;
    r->line = 1;
    r->column = -1;
    if (IsWindow(view)) InvalidateRect(view, nullptr, TRUE);
    return;
  }
}

SearchRecord *FindViewSearch(HWND view) {
  SearchRecord *r = recordof(view);
  return r && r->text ? r : nullptr;
}

void CloseSearchDialog(HWND dialog) {
  SearchRecord *r = dialog ? dialogrecord(dialog) : nullptr;
  if (!r) return;
  r->dialog = nullptr;
  if (IsWindow(dialog)) DestroyWindow(dialog);
}

void ForgetViewSearch(HWND view) {
  for (SearchRecord **at = &searchlist; *at; at = &(*at)->next) {
    SearchRecord *r = *at;
    if (r->view != view) continue;
    if (r->dialog && IsWindow(r->dialog)) DestroyWindow(r->dialog);
    *at = r->next;
    free(r->text);
    FreeNode(r, nullptr);
    return;
  }
}

void FreeViewSearches(void) {
  while (searchlist) ForgetViewSearch(searchlist->view);
}
