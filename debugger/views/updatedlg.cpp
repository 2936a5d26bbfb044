// The two small update dialogs of the popups: WINAVARUPDATE writes a byte,
// halfword or word at an assembler symbol's value; WINCVARUPDATE updates a
// C variable through the "updat" command, showing its value first and
// re-evaluating it in another format on request.
#include <string>

#include "command/dispatch.h"
#include "frame/frame.h"
#include "frame/gui.h"
#include "api/contract/tevapi.h"
#include "model/target.h"
#include "model/util.h"
#include "model/valfmt.h"
#include "views/popups.h"
#include "views/viewsvc.h"

namespace {

// Both dialogs are modal and follow one pattern: a Show function puts the request in a struct on
// its own stack and passes its address through DialogBoxParam, and the dialog procedure keeps that
// pointer in DWLP_USER for later messages. The struct stays valid because the call returns only
// after the dialog has ended. Symbols are read and written directly in target memory, while
// variables go through debugger commands whose output is captured. The help value stored on
// opening is handed back on each closing path.
enum { ID_OK = 701, ID_CANCEL = 702, ID_EDIT = 704, ID_FORMAT = 705 };

struct SymbolUpdate {
  int id;
  const char *name;
  uint32_t value;
  WORD help;
};

struct VariableUpdate {
  const char *text;
  WORD help;
};

// The extra character holds the null that GetWindowText writes, and the last resize drops it. A
// missing control reads as an empty string.
std::string itemtext(HWND dlg, int id) {
  HWND h = GetDlgItem(dlg, id);
  int n = h ? GetWindowTextLength(h) : 0;
  std::string s((size_t)(n > 0 ? n : 0) + 1, '\0');
  if (h) GetWindowText(h, &s[0], n + 1);
  s.resize((size_t)(n > 0 ? n : 0));
  return s;
}

// The value part of a captured "eval": what follows the first '=', without
// the final line end; empty when there is none.
std::string evaluated(const std::string &line) {
  char *buf = WinitFakeIo();
  docmd(line.c_str(), 1);
  std::string out = buf ? buf : "";
  WinStopFakeIo();
  // Only the first '=' splits the text: "n=12\n" gives "12", and a space after the '=' would stay.
  size_t eq = out.find('=');
  if (eq == std::string::npos) return "";
  out.erase(0, eq + 1);
  if (!out.empty() && out.back() == '\n') out.pop_back();
  return out;
}

INT_PTR CALLBACK SymbolUpdateDlgProc(HWND dlg, UINT msg, WPARAM wp, LPARAM lp) {
  SymbolUpdate *u = (SymbolUpdate *)GetWindowLongPtr(dlg, DWLP_USER);
  switch (msg) {
  case WM_INITDIALOG: {
    u = (SymbolUpdate *)lp;
    SetWindowLongPtr(dlg, DWLP_USER, (LONG_PTR)u);
    u->help = EnterDialogHelp(3);
    SetWindowText(dlg, (std::string("Update  ") + u->name).c_str());
    // 924 is a byte, 925 a halfword and any other id a word; the write under OK has to choose the
    // same way.
    uint32_t v = u->id == 924 ? getbyte(u->value) : u->id == 925 ? getword(u->value) : getlong(u->value);
    SetDlgItemText(dlg, ID_EDIT, hexstr3(v));
    return TRUE;
  }
  case WM_COMMAND: {
    int id = LOWORD(wp);
    if (id == ID_OK) {
      std::string text = itemtext(dlg, ID_EDIT);
      if (!text.empty()) {
        int32_t value = 0;
        parselong(text.c_str(), (int)text.size(), &value, 1);
        // The casts keep the low bits: a parsed 0x1234 under 924 writes 0x34.
        if (u->id == 924) putbyte(u->value, (uint8_t)value);
        else if (u->id == 925) putword(u->value, (uint16_t)value);
        else putlong(u->value, (uint32_t)value);
        RefreshAfterTargetEdit(nullptr);
      }
    }
    if (id == ID_OK || id == ID_CANCEL || id == IDCANCEL) {
      LeaveDialogHelp(u->help);
      EndDialog(dlg, 0);
    }
    return TRUE;
  }
  }
  return FALSE;
}

INT_PTR CALLBACK VariableUpdateDlgProc(HWND dlg, UINT msg, WPARAM wp, LPARAM lp) {
  VariableUpdate *u = (VariableUpdate *)GetWindowLongPtr(dlg, DWLP_USER);
  switch (msg) {
  case WM_INITDIALOG: {
    u = (VariableUpdate *)lp;
    SetWindowLongPtr(dlg, DWLP_USER, (LONG_PTR)u);
    u->help = EnterDialogHelp(3);
    PlaceDialogBelow(dlg, popuppoint);
    SetWindowText(dlg, (std::string("Update  ") + u->text).c_str());
    SetDlgItemText(dlg, ID_EDIT, evaluated(std::string("eval ") + u->text).c_str());
    return TRUE;
  }
  case WM_COMMAND: {
    int id = LOWORD(wp);
    if (id == ID_FORMAT) {
      HMENU menu = guiwnds.fmtpopup;
      POINT p{60, 80};
      ClientToScreen(dlg, &p);
      // TPM_RETURNCMD returns the chosen id instead of sending a WM_COMMAND. A dismissed menu
      // gives 0, which matches no row below, so the field keeps its text; 714 for a variable n
      // runs "eval /x n".
      UINT choice = menu ? (UINT)TrackPopupMenu(menu, TPM_LEFTBUTTON | TPM_RETURNCMD, p.x, p.y, 0, dlg, nullptr) : 0;
      static const struct {
        UINT id;
        char letter;
      } formats[] = {{710, 'c'}, {717, 'b'}, {711, 'o'}, {712, 'd'}, {713, 'u'}, {714, 'x'}, {715, 's'}};
      for (const auto &f : formats)
        if (f.id == choice)
          SetDlgItemText(dlg, ID_EDIT, evaluated(std::string("eval /") + f.letter + " " + u->text).c_str());
      return TRUE;
    }
    if (id == ID_OK) {
      std::string text = itemtext(dlg, ID_EDIT);
      // An empty field keeps this dialog open, whereas the symbol dialog closes without writing.
      if (text.empty()) return TRUE;
      docmd((std::string("updat ") + u->text + "=" + text).c_str(), 1);
      LeaveDialogHelp(u->help);
      EndDialog(dlg, 1);
      return TRUE;
    }
    if (id == ID_CANCEL || id == IDCANCEL) {
      LeaveDialogHelp(u->help);
      EndDialog(dlg, 0);
    }
    return TRUE;
  }
  }
  return FALSE;
}

}  // namespace

// The dialog's top-left at the point, 18 pixels lower, kept 5 pixels inside
// the right and bottom edges of the screen.
void PlaceDialogBelow(HWND dlg, POINT at) {
  RECT r;
  GetWindowRect(dlg, &r);
  int w = r.right - r.left, h = r.bottom - r.top;
  int x = at.x, y = at.y + 18;
  int sw = GetSystemMetrics(SM_CXSCREEN), sh = GetSystemMetrics(SM_CYSCREEN);
  // On a screen 1024 wide, a dialog 200 wide at x 900 would end at 1100, past 1019, so x becomes
  // 819.
  if (x + w > sw - 5) x = sw - 5 - w;
  if (y + h > sh - 5) y = sh - 5 - h;
  MoveWindow(dlg, x, y, w, h, TRUE);
}

// Gives 1 only when OK was pressed with some text; a null text, a cancel and a dialog that could
// not be created all give 0.
int ShowVariableUpdateDialog(HWND owner, const char *text) {
  if (!text) return 0;
  VariableUpdate u{text, 0};
  return DialogBoxParam(FrameInstance(), "WINCVARUPDATE", owner, VariableUpdateDlgProc, (LPARAM)&u) == 1;
}

// A null name becomes "" because the procedure builds a std::string from it. OK and Cancel both
// end with 0, so the result does not tell whether anything was written.
int ShowSymbolUpdateDialog(HWND owner, int id, const char *name, uint32_t value) {
  SymbolUpdate u{id, name ? name : "", value, 0};
  return (int)DialogBoxParam(FrameInstance(), "WINAVARUPDATE", owner, SymbolUpdateDlgProc, (LPARAM)&u);
}
