// The path editor PATHEDIT and the source path's use of it.
#include "views/pathedit.h"

#include <cstdlib>
#include <cstring>
#include <string_view>

#include "frame/gui.h"
#include "views/srcfile.h"
#include "views/viewdlgs.h"

namespace {

// Runs a modal dialog whose list box is the working copy of a '|'-separated path. EditPathList
// passes PathEditProc a pointer to this state, which lives on its stack and stays valid because
// DialogBoxParam returns only after the dialog has ended. At start fill splits the path into
// entries, the buttons then change the list, and OK joins it into the state's result. EditPathList
// copies that result to its caller only when the dialog ended with 1, so Cancel has nothing to
// undo. ShowPathDialog applies the same editor to the configured source path.
struct PathEdit {
  const std::string *path;
  std::string *out;
};

bool isdirectory(const std::string &path) {
  DWORD a = GetFileAttributes(path.c_str());
  // INVALID_FILE_ATTRIBUTES has every bit set, so without the first test a missing path would pass
  // as a directory.
  return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY);
}

std::string itemtext(HWND dlg, int id) {
  HWND h = GetDlgItem(dlg, id);
  // The extra character takes the terminating null that GetWindowText writes; the resize then cuts
  // the string to the count really copied.
  std::string s((size_t)GetWindowTextLength(h) + 1, '\0');
  s.resize((size_t)GetWindowText(h, s.data(), (int)s.size()));
  return s;
}

std::string listentry(HWND list, LRESULT at) {
  LRESULT n = SendMessage(list, LB_GETTEXTLEN, (WPARAM)at, 0);
  // LB_ERR is negative: an index outside the list reads as an empty entry.
  if (n < 0) return {};
  std::string s((size_t)n + 1, '\0');
  n = SendMessage(list, LB_GETTEXT, (WPARAM)at, (LPARAM)s.data());
  s.resize(n < 0 ? 0 : (size_t)n);
  return s;
}

void enable(HWND dlg, int id, bool on) { EnableWindow(GetDlgItem(dlg, id), on); }

// The edit field or the selection changed: Append wants a text, the Add
// buttons a text and a selected entry.
void followfield(HWND dlg) {
  bool text = GetWindowTextLength(GetDlgItem(dlg, PATH_EDIT)) > 0;
  bool selected = SendDlgItemMessage(dlg, PATH_LIST, LB_GETCURSEL, 0, 0) >= 0;
  enable(dlg, PATH_APPEND, text);
  enable(dlg, PATH_BEFORE, text && selected);
  enable(dlg, PATH_AFTER, text && selected);
}

// Puts the field's directory into the list at index (-1: the end): a
// directory already listed beeps, one that does not exist is refused.
void adddirectory(HWND dlg, int button) {
  HWND list = GetDlgItem(dlg, PATH_LIST);
  LRESULT sel = SendMessage(list, LB_GETCURSEL, 0, 0);
  // Before and After are placed relative to the selected entry; Append needs no selection.
  if (button != PATH_APPEND && sel < 0) return;
  std::string dir = itemtext(dlg, PATH_EDIT);
  if (dir.empty()) return;
  LRESULT count = SendMessage(list, LB_GETCOUNT, 0, 0);
  for (LRESULT i = 0; i < count; i++)
    if (listentry(list, i) == dir) {
      MessageBeep((UINT)-1);
      return;
    }
  if (!isdirectory(dir)) {
    MessageBox(dlg, dir.c_str(), "Not a directory", MB_OK | MB_ICONEXCLAMATION);
    return;
  }
  // With three entries and the second selected (sel 1), Before inserts at 1 and After at 2. After
  // on the last entry gives 3, which equals the count and becomes -1, the end.
  LRESULT at = button == PATH_APPEND ? -1 : button == PATH_BEFORE ? sel : sel + 1;
  if (at >= count) at = -1;
  SendMessage(list, LB_INSERTSTRING, (WPARAM)at, (LPARAM)dir.c_str());
  UpdateListBoxExtent(dlg, PATH_LIST, dir.c_str());
}

// The folder browser's OK is there only for an existing directory.
int CALLBACK browsecallback(HWND browser, UINT msg, LPARAM lp, LPARAM) {
  if (msg == BFFM_SELCHANGED) {
    char path[MAX_PATH];
    // A virtual folder has no file system path, so the conversion fails and OK goes grey; a plain
    // file converts but fails the directory test.
    bool ok = lp && SHGetPathFromIDList((LPCITEMIDLIST)lp, path) && isdirectory(path);
    SendMessage(browser, BFFM_ENABLEOK, 0, ok);
  } else if (msg == BFFM_VALIDATEFAILED) {
    SendMessage(browser, BFFM_ENABLEOK, 0, 0);
    return 1;   // the browser stays open
  }
  return 0;
}

void selectfolder(HWND dlg) {
  BROWSEINFO bi{};
  char name[MAX_PATH] = "";
  bi.hwndOwner = guiwnds.mainwnd ? guiwnds.mainwnd : dlg;
  bi.pszDisplayName = name;
  bi.ulFlags = BIF_RETURNONLYFSDIRS | BIF_BROWSEINCLUDEFILES | BIF_EDITBOX | BIF_VALIDATE;
  bi.lpfn = browsecallback;
  LPITEMIDLIST chosen = SHBrowseForFolder(&bi);
  if (!chosen) return;
  char path[MAX_PATH];
  // The folder goes only into the edit field; Append, Before or After has to put it into the list.
  if (SHGetPathFromIDList(chosen, path)) SetDlgItemText(dlg, PATH_EDIT, path);
  LPMALLOC shell = nullptr;
  if (SUCCEEDED(SHGetMalloc(&shell)) && shell) {
    // The item list was allocated by the shell and belongs to the caller, so it is released
    // through the shell's allocator, after the path has been read from it.
    shell->Free(chosen);
    shell->Release();
  }
}

void fill(HWND dlg, const std::string &path) {
  std::string_view rest = path;
  while (!rest.empty()) {
    size_t bar = rest.find('|');
    // Entries go in as the user wrote them, an empty one (which ends every
    // search) included, so that OK gives the same path back.
    std::string entry(rest.substr(0, bar));
    SendDlgItemMessage(dlg, PATH_LIST, LB_ADDSTRING, 0, (LPARAM)entry.c_str());
    UpdateListBoxExtent(dlg, PATH_LIST, entry.c_str());
    // This must leave the loop: npos + 1 wraps to 0, so the last entry would never be removed from
    // rest and would be added for ever.
    if (bar == std::string_view::npos) break;
    rest.remove_prefix(bar + 1);
    // For "a|" nothing is left after the bar and the loop would end with one entry; the empty one
    // is added here, so that joined gives "a|" again. An empty path adds no entry.
    if (rest.empty()) SendDlgItemMessage(dlg, PATH_LIST, LB_ADDSTRING, 0, (LPARAM) "");
  }
}

std::string joined(HWND dlg) {
  HWND list = GetDlgItem(dlg, PATH_LIST);
  LRESULT count = SendMessage(list, LB_GETCOUNT, 0, 0);
  std::string path;
  for (LRESULT i = 0; i < count; i++) {
    // The bar goes in front of each entry but the first, so "a", "" and "b" give "a||b".
    if (i) path += '|';
    path += listentry(list, i);
  }
  return path;
}

INT_PTR CALLBACK PathEditProc(HWND dlg, UINT msg, WPARAM wp, LPARAM lp) {
  // Null until WM_INITDIALOG has stored it, since some messages reach a dialog before that one.
  auto *state = (PathEdit *)GetWindowLongPtr(dlg, DWLP_USER);
  switch (msg) {
  case WM_INITDIALOG:
    state = (PathEdit *)lp;
    SetWindowLongPtr(dlg, DWLP_USER, (LONG_PTR)state);
    enable(dlg, PATH_APPEND, false);
    enable(dlg, PATH_BEFORE, false);
    enable(dlg, PATH_AFTER, false);
    fill(dlg, *state->path);
    return TRUE;
  case WM_COMMAND: {
    int id = LOWORD(wp), code = HIWORD(wp);
    switch (id) {
    case PATH_LIST:
      if (code == LBN_SELCHANGE) {
        // The notification follows a choice in the list, so the text alone decides here.
        bool text = GetWindowTextLength(GetDlgItem(dlg, PATH_EDIT)) > 0;
        enable(dlg, PATH_BEFORE, text);
        enable(dlg, PATH_AFTER, text);
      }
      return TRUE;
    case PATH_EDIT: followfield(dlg); return TRUE;
    case PATH_APPEND:
    case PATH_BEFORE:
    case PATH_AFTER: adddirectory(dlg, id); return TRUE;
    case PATH_REMOVE: {
      LRESULT sel = SendDlgItemMessage(dlg, PATH_LIST, LB_GETCURSEL, 0, 0);
      if (sel >= 0) SendDlgItemMessage(dlg, PATH_LIST, LB_DELETESTRING, (WPARAM)sel, 0);
      // Deleting the selected entry leaves no selection and sends no LBN_SELCHANGE, so the two
      // buttons are switched off by hand.
      enable(dlg, PATH_BEFORE, false);
      enable(dlg, PATH_AFTER, false);
      return TRUE;
    }
    case PATH_SELECT: selectfolder(dlg); return TRUE;
    case PATH_OK:
    case IDOK:
      if (state) *state->out = joined(dlg);
      EndDialog(dlg, 1);
      return TRUE;
    case PATH_CANCEL:
    case IDCANCEL: EndDialog(dlg, 0); return TRUE;
    }
    return FALSE;
  }
  case WM_CLOSE: EndDialog(dlg, 0); return TRUE;
  }
  return FALSE;
}

}  // namespace

void UpdateListBoxExtent(HWND dialog, int listid, const char *text) {
  HWND list = GetDlgItem(dialog, listid);
  if (!list || !text) return;
  HDC dc = GetDC(list);
  HFONT font = (HFONT)SendMessage(list, WM_GETFONT, 0, 0);
  // A fresh DC has the system font; the width is right only with the list's own font selected. The
  // old font goes back before the DC is released.
  HGDIOBJ old = font ? SelectObject(dc, font) : nullptr;
  SIZE size{};
  GetTextExtentPoint32(dc, text, (int)strlen(text), &size);
  if (old) SelectObject(dc, old);
  ReleaseDC(list, dc);
  RECT rc;
  GetClientRect(list, &rc);
  LRESULT extent = SendMessage(list, LB_GETHORIZONTALEXTENT, 0, 0);
  // The extent only grows: in a 200 pixel list a 260 pixel text sets 260, and a later one of 240
  // leaves it.
  if (size.cx > rc.right - rc.left && size.cx > extent) SendMessage(list, LB_SETHORIZONTALEXTENT, (WPARAM)size.cx, 0);
}

int EditPathList(HWND owner, const std::string &path, std::string &out) {
  RegisterViewDialogs(FrameInstance());
  std::string result;
  PathEdit state{&path, &result};
  // A dialog that could not be created (0 or -1) counts as cancelled. Because out is written only
  // after the dialog, it may be the same string as path.
  if (DialogBoxParam(FrameInstance(), "PATHEDIT", owner, PathEditProc, (LPARAM)&state) != 1) return 0;
  out = result;
  return 1;
}

int ShowPathDialog(void) {
  std::string path = pathcfg.srcpath ? pathcfg.srcpath : "", edited;
  if (!EditPathList(guiwnds.mainwnd, path, edited)) return 0;
  // srcpath is a malloc'd string or null, hence free and strdup. An emptied list is stored as an
  // empty string, not as null.
  free(pathcfg.srcpath);
  pathcfg.srcpath = strdup(edited.c_str());
  return 1;
}
