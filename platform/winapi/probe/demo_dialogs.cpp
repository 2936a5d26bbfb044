// The demo's dialogs, printing and clipboard commands.
#include "demo_dialogs.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

namespace demo {

namespace {

// Carries out the demo's open, save, print, clipboard, font, colour and folder commands and builds
// the bars around its MDI client. Command picks the action by id and sets current for its
// duration, so that the actions, the save dialog's hook and the folder callback can all log
// through say. Each dialog is modal, and its outcome is logged after it closes. The save dialog
// uses the template below, whose extra edit field 721 is checked by SaveHook. MakeBars and
// PlaceBars create and arrange the toolbar and status bar, and Notify supplies the tooltips.
const DLGITEMTEMPLATE kSaveItems[] = {
    {"STATIC", "", stc1, 6, 4, 268, 10, SS_LEFTNOWORDWRAP | WS_VISIBLE, 0},
    {"LISTBOX", "", lst1, 6, 16, 130, 70, LBS_NOTIFY | WS_VSCROLL | WS_BORDER | WS_VISIBLE | WS_TABSTOP, 0},
    {"LISTBOX", "", lst2, 144, 16, 130, 70, LBS_NOTIFY | WS_VSCROLL | WS_BORDER | WS_VISIBLE | WS_TABSTOP, 0},
    {"STATIC", "File &name:", stc3, 6, 92, 60, 10, SS_LEFT | WS_VISIBLE, 0},
    {"EDIT", "", edt1, 70, 90, 140, 12, ES_AUTOHSCROLL | WS_BORDER | WS_VISIBLE | WS_TABSTOP, 0},
    {"STATIC", "Files of &type:", stc2, 6, 108, 60, 10, SS_LEFT | WS_VISIBLE, 0},
    {"COMBOBOX", "", cmb1, 70, 106, 140, 60, CBS_DROPDOWNLIST | WS_VSCROLL | WS_VISIBLE | WS_TABSTOP, 0},
    {"STATIC", "&Look in:", stc4, 6, 124, 60, 10, SS_LEFT | WS_VISIBLE, 0},
    {"COMBOBOX", "", cmb2, 70, 122, 140, 60, CBS_DROPDOWNLIST | WS_VSCROLL | WS_VISIBLE | WS_TABSTOP, 0},
    {"BUTTON", "&Read only", chx1, 70, 138, 80, 10, BS_AUTOCHECKBOX | WS_VISIBLE | WS_TABSTOP, 0},
    {"STATIC", "&From", 720, 6, 154, 60, 10, SS_LEFT | WS_VISIBLE, 0},
    {"EDIT", "", 721, 70, 152, 60, 12, ES_AUTOHSCROLL | WS_BORDER | WS_VISIBLE | WS_TABSTOP, 0},
    {"BUTTON", "OK", IDOK, 220, 90, 54, 14, BS_DEFPUSHBUTTON | WS_VISIBLE | WS_TABSTOP, 0},
    {"BUTTON", "Cancel", IDCANCEL, 220, 108, 54, 14, BS_PUSHBUTTON | WS_VISIBLE | WS_TABSTOP, 0},
};
// The item count is computed from the array, so an added control needs no second change here.
const DLGTEMPLATE kSave = {DS_MODALFRAME | WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_VISIBLE, 0, 20, 20, 280, 172,
                           "Save As", nullptr, nullptr, "MS Sans Serif", 8,
                           (int)(sizeof kSaveItems / sizeof kSaveItems[0]), kSaveItems};

// The hook and the folder callback log through the command running now.
const Log *current;
// Set while filecommand has a dialog open and null otherwise; SaveHook compares it with the
// pointer it is given.
OPENFILENAME *saving;

// Outside a running command current is null and the line is dropped.
void say(const std::string &line) {
  if (current) (*current)(line);
}

// A nonzero result tells the dialog that the message is dealt with. OK with an empty field 721 is
// thus swallowed and the dialog stays open; 0 lets it carry on as usual.
UINT_PTR CALLBACK SaveHook(HWND dlg, UINT msg, WPARAM wp, LPARAM lp) {
  // At WM_INITDIALOG lp points to the OPENFILENAME of the call; the line ends in 1 when it is the
  // very structure that filecommand passed.
  if (msg == WM_INITDIALOG) say(std::string("hook initdialog ") + (lp == (LPARAM)saving ? "1" : "0"));
  if (msg == WM_COMMAND && LOWORD(wp) == IDOK && GetWindowTextLength(GetDlgItem(dlg, 721)) == 0) {
    MessageBeep(0);
    say("hook refused");
    return 1;
  }
  return 0;
}

// Returning 0 after BFFM_VALIDATEFAILED lets the dialog close although the typed name is not
// valid; a nonzero value would keep it open.
int CALLBACK BrowseProc(HWND, UINT msg, LPARAM lp, LPARAM) {
  if (msg == BFFM_INITIALIZED) say("bffm initialized");
  if (msg == BFFM_VALIDATEFAILED) say(std::string("bffm validatefailed ") + (const char *)lp);
  return 0;
}

// A COLORREF holds red in its lowest byte, so pure red prints as 0x0000ff. The mask drops the top
// byte, which is no part of the colour.
std::string hex6(COLORREF c) {
  char buf[16];
  snprintf(buf, sizeof buf, "0x%06x", (unsigned)(c & 0xFFFFFF));
  return buf;
}

// Logs "open" or "save", then 1 and the path, or 0 and the extended error. Cancelling is not an
// error, so it gives "save 0 0".
void filecommand(HWND frame, bool save) {
  // Holds the dialog's starting name on entry and the chosen path afterwards; empty means no name
  // is suggested.
  char buf[260] = "";
  OPENFILENAME o{};
  o.lStructSize = sizeof o;
  o.hwndOwner = frame;
  o.lpstrFile = buf;
  o.nMaxFile = sizeof buf;
  if (save) {
    o.hInstance = GetModuleHandle(nullptr);
    // A filter is a list of description and pattern pairs closed by an empty string; the literal's
    // own terminator supplies that second null.
    o.lpstrFilter = "Text files\0*.txt\0";
    // Added to a name typed without an extension, so "notes" comes back as "notes.txt".
    o.lpstrDefExt = "txt";
    o.lpTemplateName = "DEMOSAVE";
    o.lpfnHook = SaveHook;
    // The hook and the template name above take effect only with their two enable flags.
    o.Flags = OFN_ENABLEHOOK | OFN_ENABLETEMPLATE | OFN_HIDEREADONLY | OFN_NOCHANGEDIR | OFN_OVERWRITEPROMPT;
  } else {
    o.lpstrFilter = "All files\0*.*\0Text files\0*.txt\0";
    o.Flags = OFN_FILEMUSTEXIST | OFN_HIDEREADONLY;
  }
  // Filters count from 1.
  o.nFilterIndex = 1;
  saving = &o;
  BOOL ok = save ? GetSaveFileName(&o) : GetOpenFileName(&o);
  // o is about to go out of scope, so the pointer must not outlive the call.
  saving = nullptr;
  say(std::string(save ? "save " : "open ") + (ok ? "1 " + std::string(buf) : "0 " + std::to_string(CommDlgExtendedError())));
}

// The demo's document: "line 1" to "line 100" in the printer's own font.
void printcommand(HWND frame) {
  // PD_RETURNDC asks PrintDlg for a device context of the chosen printer. Cancel and failure are
  // logged alike as "print 0".
  PRINTDLG pd{};
  pd.lStructSize = sizeof pd;
  pd.hwndOwner = frame;
  pd.Flags = PD_RETURNDC | PD_DISABLEPRINTTOFILE;
  if (!PrintDlg(&pd) || !pd.hDC) {
    say("print 0");
    return;
  }
  HDC dc = pd.hDC;
  TEXTMETRIC tm;
  GetTextMetrics(dc, &tm);
  // With 3000 pixels of height and a step of 50, a page takes 60 lines: i = 0 and i = 60 start
  // pages, i = 59 and i = 99 end them.
  int step = tm.tmHeight + tm.tmExternalLeading, perpage = GetDeviceCaps(dc, VERTRES) / step;
  DOCINFO di{sizeof di, " Printing demo", nullptr, nullptr, 0};
  bool ok = StartDoc(dc, &di) > 0;
  // ok carries the first failure onwards: it stops the loop and keeps EndDoc from being called.
  for (int i = 0; ok && i < 100; i++) {
    if (i % perpage == 0) ok = StartPage(dc) > 0;
    std::string line = "line " + std::to_string(i + 1);
    TextOut(dc, 0, (i % perpage) * step, line.c_str(), (int)line.size());
    // The last line closes its page even when that page is not full.
    if (ok && (i % perpage == perpage - 1 || i == 99)) ok = EndPage(dc) > 0;
  }
  ok = ok && EndDoc(dc) > 0;
  // The DC came from PrintDlg and is the caller's to delete, whether or not the printing worked.
  DeleteDC(dc);
  say(ok ? "print 1" : "print 0");
}

void copycommand(HWND frame) {
  const char text[] = "winprobe demo";
  if (!OpenClipboard(frame)) return;
  // Clears the old contents and makes the frame the owner, which is needed before new data can be
  // set.
  EmptyClipboard();
  // CF_TEXT wants movable memory and a closing null; sizeof counts that null, 14 bytes for 13
  // characters.
  HGLOBAL m = GlobalAlloc(GHND, sizeof text);
  memcpy(GlobalLock(m), text, sizeof text);
  GlobalUnlock(m);
  // On success the clipboard owns the block and it must not be freed here; on failure it is still
  // ours.
  if (!SetClipboardData(CF_TEXT, m)) GlobalFree(m);
  CloseClipboard();
}

// Logs "paste" and the text, or "-" when the clipboard cannot be opened or holds no text.
void pastecommand(HWND frame) {
  std::string text;
  bool got = false;
  if (OpenClipboard(frame)) {
    if (HANDLE h = GetClipboardData(CF_TEXT)) {
      // Copied while the clipboard is open, because the handle stays the clipboard's and may go
      // away after it closes.
      text = (const char *)GlobalLock(h);
      GlobalUnlock(h);
      got = true;
    }
    CloseClipboard();
  }
  say("paste " + (got ? text : std::string("-")));
}

// lf works both ways: CF_INITTOLOGFONTSTRUCT makes the dialog start from Courier at -13, and the
// choice is written back into it. The colour comes from cf, as part of the effects.
void fontcommand(HWND frame) {
  LOGFONT lf{};
  lf.lfHeight = -13;
  strcpy(lf.lfFaceName, "Courier");
  CHOOSEFONT cf{};
  cf.lStructSize = sizeof cf;
  cf.hwndOwner = frame;
  cf.lpLogFont = &lf;
  cf.Flags = CF_SCREENFONTS | CF_EFFECTS | CF_INITTOLOGFONTSTRUCT;
  if (!ChooseFont(&cf)) {
    say("font 0");
    return;
  }
  say("font 1 " + std::string(lf.lfFaceName) + " " + std::to_string(lf.lfHeight) + " " + std::to_string(lf.lfWeight) +
      " " + std::to_string(lf.lfItalic) + " " + hex6(cf.rgbColors));
}

void colorcommand(HWND frame) {
  // Static, so custom colours mixed in one call are there in the next; they start out white,
  // filled once.
  static COLORREF custom[16];
  static bool filled = false;
  if (!filled) {
    for (COLORREF &c : custom) c = RGB(255, 255, 255);
    filled = true;
  }
  CHOOSECOLOR cc{};
  cc.lStructSize = sizeof cc;
  cc.hwndOwner = frame;
  cc.rgbResult = 0;
  cc.lpCustColors = custom;
  // Makes the dialog start from rgbResult, here black.
  cc.Flags = CC_RGBINIT;
  say(ChooseColor(&cc) ? "color 1 " + hex6(cc.rgbResult) : std::string("color 0"));
}

void foldercommand(HWND frame) {
  char name[MAX_PATH] = "";
  BROWSEINFO bi{};
  bi.hwndOwner = frame;
  bi.pszDisplayName = name;
  bi.lpszTitle = "Choose a folder";
  // The edit box lets a name be typed, and BIF_VALIDATE sends a bad one to BrowseProc.
  bi.ulFlags = BIF_RETURNONLYFSDIRS | BIF_EDITBOX | BIF_VALIDATE;
  bi.lpfn = BrowseProc;
  LPITEMIDLIST l = SHBrowseForFolder(&bi);
  char path[MAX_PATH];
  // An item list need not stand for a place in the file system, so the conversion may fail even
  // after a choice; that logs "folder 0" like a cancel.
  if (l && SHGetPathFromIDList(l, path)) say(std::string("folder 1 ") + path);
  else say("folder 0");
  // The item list belongs to the caller; freeing null after a cancel does nothing.
  CoTaskMemFree(l);
}

}  // namespace

void RegisterDialogs(HINSTANCE inst) { RegisterDialogResource(inst, "DEMOSAVE", &kSave); }

bool Command(HWND frame, UINT id, const Log &log) {
  // A dialog runs its own message loop, so one command can start inside another; the outer log is
  // put back at the end instead of null.
  const Log *outer = current;
  current = &log;
  bool known = true;
  switch (id) {
  case 101: filecommand(frame, false); break;
  case 102: filecommand(frame, true); break;
  case 103: printcommand(frame); break;
  case 201: copycommand(frame); break;
  case 202: pastecommand(frame); break;
  case 301: fontcommand(frame); break;
  case 302: colorcommand(frame); break;
  case 303: foldercommand(frame); break;
  default: known = false;
  }
  current = outer;
  return known;
}

// Returns string literals, so Notify can hand the pointer on without a copy.
const char *Tooltip(UINT id) {
  switch (id) {
  case 101: return "Open";
  case 102: return "Save As";
  case 103: return "Print";
  case 201: return "Copy";
  case 202: return "Paste";
  case 203: return "Greyed";
  case 204: return "Checked";
  }
  return nullptr;
}

// The ids match the menu's, so a button press reaches the frame as the same command. Button 203
// has no enabled state and 204 starts checked, like their menu items.
Bars MakeBars(HWND frame) {
  static const TBBUTTON buttons[] = {
      {0, 0, TBSTATE_ENABLED, TBSTYLE_SEP, {}, 0, 0},
      {STD_FILEOPEN, 101, TBSTATE_ENABLED, TBSTYLE_BUTTON, {}, 0, 0},
      {STD_FILESAVE, 102, TBSTATE_ENABLED, TBSTYLE_BUTTON, {}, 0, 0},
      {STD_PRINT, 103, TBSTATE_ENABLED, TBSTYLE_BUTTON, {}, 0, 0},
      {0, 0, TBSTATE_ENABLED, TBSTYLE_SEP, {}, 0, 0},
      {STD_COPY, 201, TBSTATE_ENABLED, TBSTYLE_BUTTON, {}, 0, 0},
      {STD_PASTE, 202, TBSTATE_ENABLED, TBSTYLE_BUTTON, {}, 0, 0},
      {0, 0, TBSTATE_ENABLED, TBSTYLE_SEP, {}, 0, 0},
      {STD_DELETE, 203, 0, TBSTYLE_BUTTON, {}, 0, 0},
      {STD_PROPERTIES, 204, TBSTATE_ENABLED | TBSTATE_CHECKED, TBSTYLE_CHECK, {}, 0, 0},
  };
  Bars b;
  b.toolbar = CreateToolbarEx(frame, WS_CHILD | WS_VISIBLE | TBSTYLE_TOOLTIPS | TBSTYLE_FLAT, 1100, 15,
                              HINST_COMMCTRL, IDB_STD_SMALL_COLOR, buttons, (int)(sizeof buttons / sizeof buttons[0]),
                              0, 0, 16, 16, sizeof(TBBUTTON));
  b.status = CreateStatusWindow(WS_CHILD | WS_VISIBLE, "", frame, 1101);
  // These are right edges, not widths: the parts cover 0 to 200, 200 to 400, and from 400 to the
  // end of the bar.
  int rights[] = {200, 400, -1};
  SendMessage(b.status, SB_SETPARTS, 3, (LPARAM)rights);
  SendMessage(b.status, SB_SETTEXT, 0, (LPARAM) "Ready");
  SendMessage(b.status, SB_SETTEXT, 2, (LPARAM) "winprobe demo");
  return b;
}

// Both bars settle their own size first, and only then are they measured for the space between
// them.
void PlaceBars(HWND frame, const Bars &bars, HWND client) {
  SendMessage(bars.toolbar, TB_AUTOSIZE, 0, 0);
  RECT rc;
  GetClientRect(frame, &rc);
  SendMessage(bars.status, WM_SIZE, SIZE_RESTORED, MAKELPARAM(rc.right, rc.bottom));
  if (!client) return;
  RECT tb{}, sb{};
  GetWindowRect(bars.toolbar, &tb);
  GetWindowRect(bars.status, &sb);
  // Window rectangles are in screen coordinates, so just their heights are used. With a client
  // height of 560, a toolbar of 28 and a status bar of 20, the MDI client starts at 28 and is 512
  // high.
  int top = tb.bottom - tb.top, bottom = rc.bottom - (sb.bottom - sb.top);
  // A frame too low for both bars would give a negative height, hence the floor of 0.
  MoveWindow(client, 0, top, rc.right, std::max(0, bottom - top), TRUE);
}

LRESULT Notify(NMHDR *hdr, const Log &log) {
  // The code is unsigned in the header, but the notification codes are defined as negative
  // numbers, so it is logged as an int.
  log("notify " + std::to_string((long long)(INT_PTR)hdr->idFrom) + " " + std::to_string((int)hdr->code));
  // The header is the start of a larger structure for this code alone, so the cast must stay
  // behind the test. idFrom is then the button's command id.
  if (hdr->code == TTN_NEEDTEXT)
    if (const char *tip = Tooltip((UINT)hdr->idFrom)) ((NMTTDISPINFO *)hdr)->lpszText = (LPSTR)tip;
  return 0;
}

}  // namespace demo
