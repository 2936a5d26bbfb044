// The dialogs around the memory windows: opening one (TEVMEM_CONF), the
// configuration of data windows (TEVDATA_CONF, TEVASMDATA_CONF, TEVDATA_FMT),
// a new start address (the registers' WINREGUPDATE as "Data Window
// Address") and filling memory (TEVDATA_FILL).
#include <cstring>
#include <string>

#include "command/engine.h"
#include "command/expr.h"
#include "command/inspect.h"
#include "command/messages.h"
#include "frame/gui.h"
#include "frame/links.h"
#include "api/contract/tevapi.h"
#include "model/util.h"
#include "model/valfmt.h"
#include "views/memwin.h"
#include "views/seldlg.h"
#include "views/viewsvc.h"

namespace {

// The order matters: 707 to 710, 711 to 713 and 715 to 716 are radio ranges, and 705 to 716 is
// enabled as a block. ID_SYMBOL and ID_FUNCTION reuse 707 and 708, which works because
// WINREGUPDATE has its own procedure. ID_OK and ID_CANCEL are not the system's ids, so Escape
// arrives as IDCANCEL and the procedures test for both.
enum {
  ID_OK = 701, ID_CANCEL = 702, ID_ADDRLABEL = 703, ID_ADDR = 704, ID_SIZE = 705, ID_FORMAT = 706,
  ID_BIN = 707, ID_OCT, ID_DEC, ID_HEX, ID_BYTE = 711, ID_WORD, ID_LONG, ID_ASCII = 714, ID_ASCIION, ID_ASCIIOFF,
  ID_CODE = 717, ID_DATA = 729, ID_ASMOK = 728,
  ID_FROMLABEL = 720, ID_FROM, ID_TOLABEL, ID_TO, ID_WITHLABEL, ID_WITH, ID_VERIFY, ID_RANDOM,
  ID_SYMBOL = 707, ID_FUNCTION = 708,   // of WINREGUPDATE
};

const DWORD kChild = WS_CHILD | WS_VISIBLE;
const DWORD kButton = kChild | WS_TABSTOP | BS_PUSHBUTTON;
const DWORD kRadio = kChild | BS_AUTORADIOBUTTON;
const DWORD kGroup = kChild | BS_GROUPBOX;
const DWORD kEdit = kChild | WS_BORDER | WS_TABSTOP | ES_AUTOHSCROLL;
const DWORD kDialog = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_CENTER;

// The Size, Format and Ascii groups, placed from x at the top y.
#define FORMAT_GROUPS(x, y)                                                                      \
  {"BUTTON", "Size", ID_SIZE, x, y, 56, 50, kGroup, 0},                                         \
      {"BUTTON", "Byte", ID_BYTE, x + 6, y + 10, 44, 10, kRadio | WS_GROUP | WS_TABSTOP, 0},    \
      {"BUTTON", "Word", ID_WORD, x + 6, y + 22, 44, 10, kRadio, 0},                            \
      {"BUTTON", "Long", ID_LONG, x + 6, y + 34, 44, 10, kRadio, 0},                            \
      {"BUTTON", "Format", ID_FORMAT, x + 62, y, 70, 62, kGroup, 0},                            \
      {"BUTTON", "Binary", ID_BIN, x + 68, y + 10, 58, 10, kRadio | WS_GROUP | WS_TABSTOP, 0},  \
      {"BUTTON", "Octal", ID_OCT, x + 68, y + 22, 58, 10, kRadio, 0},                           \
      {"BUTTON", "Decimal", ID_DEC, x + 68, y + 34, 58, 10, kRadio, 0},                         \
      {"BUTTON", "Hexadecimal", ID_HEX, x + 68, y + 46, 58, 10, kRadio, 0},                     \
      {"BUTTON", "Ascii", ID_ASCII, x + 138, y, 44, 38, kGroup, 0},                             \
      {"BUTTON", "On", ID_ASCIION, x + 144, y + 10, 32, 10, kRadio | WS_GROUP | WS_TABSTOP, 0}, \
      {"BUTTON", "Off", ID_ASCIIOFF, x + 144, y + 22, 32, 10, kRadio, 0}

// OK (its id given) and Cancel side by side at y.
#define OK_CANCEL(okid, y)                                                                        \
  {"BUTTON", "OK", okid, 40, y, 50, 14, kChild | WS_TABSTOP | WS_GROUP | BS_DEFPUSHBUTTON, 0}, \
      {"BUTTON", "Cancel", ID_CANCEL, 100, y, 50, 14, kButton, 0}
// The address field across the whole width of the configuration dialogs.
#define WIDE_ADDRESS                                                     \
  {"BUTTON", "Address", ID_ADDRLABEL, 6, 4, 182, 26, kGroup, 0}, \
      {"EDIT", "", ID_ADDR, 12, 14, 170, 12, kEdit, 0}

// Each WS_GROUP starts a new radio ring, and the one on OK ends the Ascii ring. Without them,
// choosing a format would clear the size, since automatic radio buttons clear the others of their
// group.
const DLGITEMTEMPLATE kMemConfItems[] = {
    {"BUTTON", "Address", ID_ADDRLABEL, 6, 4, 100, 26, kGroup, 0},
    {"EDIT", "", ID_ADDR, 12, 14, 88, 12, kEdit, 0},
    // Each choice as wide as its ring and its word.
    {"BUTTON", "Type", -1, 112, 4, 76, 26, kGroup, 0},
    {"BUTTON", "Code", ID_CODE, 118, 14, 32, 10, kRadio | WS_GROUP | WS_TABSTOP, 0},
    {"BUTTON", "Data", ID_DATA, 152, 14, 32, 10, kRadio, 0},
    FORMAT_GROUPS(6, 34),
    OK_CANCEL(ID_OK, 102),
};
const DLGTEMPLATE kMemConf = {kDialog, 0, 0, 0, 194, 122, "Dialog", nullptr, nullptr, "MS Sans Serif", 8,
                              (int)(sizeof kMemConfItems / sizeof *kMemConfItems), kMemConfItems};

// With x 6 and y 34 the Byte button lands at 12, 44, and the Format box, the tallest at 62, ends
// at 96, just above the buttons at 102.
const DLGITEMTEMPLATE kDataConfItems[] = {
    WIDE_ADDRESS,
    FORMAT_GROUPS(6, 34),
    OK_CANCEL(ID_OK, 102),
};
const DLGTEMPLATE kDataConf = {kDialog, 0, 0, 0, 194, 122, "Memory Window Configuration", nullptr, nullptr,
                               "MS Sans Serif", 8, (int)(sizeof kDataConfItems / sizeof *kDataConfItems),
                               kDataConfItems};

// Differs from TEVDATA_CONF only in the id of OK: ID_ASMOK makes formatdialog accept nothing but
// an engine symbol as the address.
const DLGITEMTEMPLATE kAsmDataConfItems[] = {
    WIDE_ADDRESS,
    FORMAT_GROUPS(6, 34),
    OK_CANCEL(ID_ASMOK, 102),
};
const DLGTEMPLATE kAsmDataConf = {kDialog, 0, 0, 0, 194, 122, "Memory Window Configuration", nullptr, nullptr,
                                  "MS Sans Serif", 8, (int)(sizeof kAsmDataConfItems / sizeof *kAsmDataConfItems),
                                  kAsmDataConfItems};

// Has no address field, and formatdialog takes that absence as the sign that only the format is
// being chosen.
const DLGITEMTEMPLATE kDataFmtItems[] = {
    FORMAT_GROUPS(6, 4),
    OK_CANCEL(ID_OK, 72),
};
const DLGTEMPLATE kDataFmt = {kDialog, 0, 0, 0, 194, 92, "Memory Window Configuration", nullptr, nullptr,
                              "MS Sans Serif", 8, (int)(sizeof kDataFmtItems / sizeof *kDataFmtItems),
                              kDataFmtItems};

// WS_GROUP on the With field closes the ring of the three size buttons. The two check boxes are
// independent of each other.
const DLGITEMTEMPLATE kFillItems[] = {
    {"BUTTON", "&Size", ID_SIZE, 6, 4, 56, 50, kGroup, 0},
    {"BUTTON", "&Byte", ID_BYTE, 12, 14, 44, 10, kRadio | WS_GROUP | WS_TABSTOP, 0},
    {"BUTTON", "&Word", ID_WORD, 12, 26, 44, 10, kRadio, 0},
    {"BUTTON", "&Long", ID_LONG, 12, 38, 44, 10, kRadio, 0},
    {"STATIC", "&With", ID_WITHLABEL, 70, 8, 24, 9, kChild | SS_LEFT, 0},
    {"EDIT", "", ID_WITH, 96, 6, 80, 12, kEdit | WS_GROUP, 0},
    {"STATIC", "&From", ID_FROMLABEL, 70, 24, 24, 9, kChild | SS_LEFT, 0},
    {"EDIT", "", ID_FROM, 96, 22, 80, 12, kEdit, 0},
    {"STATIC", "&To", ID_TOLABEL, 70, 40, 24, 9, kChild | SS_LEFT, 0},
    {"EDIT", "", ID_TO, 96, 38, 80, 12, kEdit, 0},
    {"BUTTON", "&Random", ID_RANDOM, 12, 60, 50, 10, kChild | WS_TABSTOP | BS_AUTOCHECKBOX, 0},
    {"BUTTON", "&Verify", ID_VERIFY, 70, 60, 50, 10, kChild | WS_TABSTOP | BS_AUTOCHECKBOX, 0},
    {"BUTTON", "&Ok", ID_OK, 40, 78, 50, 14, kChild | WS_TABSTOP | BS_DEFPUSHBUTTON, 0},
    {"BUTTON", "&Cancel", ID_CANCEL, 100, 78, 50, 14, kButton, 0},
};
const DLGTEMPLATE kFill = {kDialog, 0, 0, 0, 184, 98, "Memory Fill", nullptr, nullptr, "MS Sans Serif", 8,
                           (int)(sizeof kFillItems / sizeof *kFillItems), kFillItems};

// Returns an empty string for a missing control. The buffer has room for the terminator, which is
// cut off again: "12" is read into three characters and resized to two. Measuring with strlen also
// covers a text shorter than the length Windows reported.
std::string itemtext(HWND dlg, int id) {
  HWND h = GetDlgItem(dlg, id);
  int n = h ? GetWindowTextLength(h) : 0;
  std::string s(n + 1, '\0');
  if (h) GetWindowText(h, s.data(), n + 1);
  s.resize(strlen(s.c_str()));
  return s;
}

// A whole number with automatic base; false when characters are left.
bool wholenumber(const std::string &text, uint32_t *value) {
  // Empty text must be refused here, because zero characters read would equal its length and pass
  // the next test.
  if (text.empty()) return false;
  int32_t v = 0;
  // The count of characters read must equal the length, so "12x" fails with two of three. The
  // caller's value is written only on success.
  if (parselong(text.c_str(), (int)text.size(), &v, 1) != (int)text.size()) return false;
  *value = (uint32_t)v;
  return true;
}

// A number, else a C expression, else an engine symbol; "Can't evaluate "
// and the text otherwise.
bool addressof(const std::string &text, uint32_t *value, bool symbolonly) {
  // With symbolonly set, numbers and expressions are skipped, so "100" is then looked up as a
  // symbol name. Otherwise it is taken as a number before any symbol is tried. On failure the
  // value is left as it was.
  if (!symbolonly) {
    if (wholenumber(text, value)) return true;
    int error = 0;
    int32_t v = EvaluateAddressText(text.c_str(), &error);
    if (!error) {
      *value = (uint32_t)v;
      return true;
    }
  }
  if (EngineSymbol *sym = rensym(text.c_str())) {
    *value = sym->value;
    return true;
  }
  puterr("Can't evaluate ", text.c_str(), nullptr);
  return false;
}

// The private choices of one dialog while it is open.
struct FormatChoice {
  // The unit is 1, 2 or 4 bytes. The format runs from 1 for binary to 4 for hexadecimal, in the
  // order of the button ids.
  int ascii, unit, format;
};

// Turns the choice into checked buttons: format 3 checks 707 + 3 - 1 = 709, Decimal. A unit other
// than 1 or 4 is shown as Word.
void checkformat(HWND dlg, const FormatChoice &c) {
  CheckRadioButton(dlg, ID_BYTE, ID_LONG, c.unit == 1 ? ID_BYTE : c.unit == 4 ? ID_LONG : ID_WORD);
  CheckRadioButton(dlg, ID_BIN, ID_HEX, ID_BIN + c.format - 1);
  CheckRadioButton(dlg, ID_ASCIION, ID_ASCIIOFF, c.ascii ? ID_ASCIION : ID_ASCIIOFF);
}

// The reverse of checkformat: 709 gives format 3. The result says whether the id was one of these
// buttons, so the caller can go on testing the others.
bool formatbutton(FormatChoice &c, int id) {
  if (id >= ID_BIN && id <= ID_HEX) c.format = id - ID_BIN + 1;
  else if (id >= ID_BYTE && id <= ID_LONG) c.unit = id == ID_BYTE ? 1 : id == ID_WORD ? 2 : 4;
  else if (id == ID_ASCIION || id == ID_ASCIIOFF) c.ascii = id == ID_ASCIION;
  else return false;
  return true;
}

// Runs over the group boxes as well as their buttons, so a whole group is greyed together; ids the
// dialog lacks are skipped.
void enableformat(HWND dlg, bool on) {
  for (int id = ID_SIZE; id <= ID_ASCIIOFF; id++)
    if (HWND h = GetDlgItem(dlg, id)) EnableWindow(h, on);
}

// compare returns 0 on a match, so the text is cut only when it starts with the prefix:
// "data:main" becomes "main". A text shorter than five characters never matches and comes back
// whole.
std::string withoutdata(const std::string &text) { return text.compare(0, 5, "data:") ? text : text.substr(5); }

// Lives on the caller's stack, which is enough because the dialog is modal and the call returns
// only after it has ended. A null name keeps the address text of the last use.
struct DialogRun {
  FormatChoice choice;
  WORD savedhelp;
  const char *name;
};

// TEVMEM_CONF (newwindow: with the Code and Data choice) and the
// configuration dialogs share their Size, Format and Ascii groups, the help
// context they set and their ends.
INT_PTR formatdialog(HWND dlg, UINT msg, WPARAM wp, LPARAM lp, bool newwindow) {
  // Null until WM_INITDIALOG has stored it. The lambda below captures r by reference and is called
  // only from the command branch, after that.
  DialogRun *r = (DialogRun *)GetWindowLongPtr(dlg, DWLP_USER);
  auto end = [&](int result) {
    dlghelpid = r->savedhelp;
    EndDialog(dlg, result);
    return TRUE;
  };
  switch (msg) {
  case WM_INITDIALOG:
    r = (DialogRun *)lp;
    SetWindowLongPtr(dlg, DWLP_USER, (LONG_PTR)r);
    r->savedhelp = dlghelpid;
    // Help context 4 for a new window, 5 for the configuration dialogs; the former one is put back
    // by the end lambda on every way out.
    dlghelpid = newwindow ? 4 : 5;
    if (newwindow) {
      // The type is kept as the button's control id, so ID_CODE and ID_DATA must stay equal to the
      // MEMWIN values it is compared with.
      CheckRadioButton(dlg, ID_CODE, ID_DATA, memsettings.type);
      enableformat(dlg, memsettings.type != MEMWIN_CODE);
    }
    // The choice is a copy, so clicking size, format or Ascii and then cancelling leaves the
    // shared settings unchanged.
    r->choice = FormatChoice{memsettings.ascii, memsettings.unit, memsettings.format};
    checkformat(dlg, r->choice);
    if (r->name) memsettings.datatext = std::string("data:") + r->name;
    // The prefix is taken off for editing because OK adds it again; otherwise it would pile up
    // with each use.
    if (GetDlgItem(dlg, ID_ADDR)) SetDlgItemText(dlg, ID_ADDR, withoutdata(memsettings.datatext).c_str());
    return TRUE;
  case WM_COMMAND: {
    int id = LOWORD(wp);
    if (formatbutton(r->choice, id)) return TRUE;
    if (newwindow && (id == ID_CODE || id == ID_DATA)) {
      memsettings.type = (int16_t)id;
      // The groups apply to data windows only, so they are greyed while Code is chosen.
      enableformat(dlg, id == ID_DATA);
      return TRUE;
    }
    if (id == ID_OK || id == ID_ASMOK) {
      memsettings.ascii = r->choice.ascii;
      memsettings.unit = r->choice.unit;
      memsettings.format = r->choice.format;
      // The format-only dialog is finished here, since it has no address to resolve.
      if (!GetDlgItem(dlg, ID_ADDR)) return end(1);
      std::string text = itemtext(dlg, ID_ADDR);
      uint32_t addr = 0;
      // The dialog stays open for another try. An empty field does so silently, while a text that
      // cannot be resolved has been reported by addressof.
      if (text.empty() || !addressof(text, &addr, id == ID_ASMOK)) return TRUE;
      // Both tests are needed: the type may still say code from an earlier new-window dialog, yet
      // a configuration dialog always sets a data address.
      if (newwindow && memsettings.type == MEMWIN_CODE) {
        memsettings.codestart = addr;
        memsettings.codetext = "code:" + text;
      } else {
        memsettings.datastart = addr;
        memsettings.datatext = "data:" + text;
      }
      return end(1);
    }
    if (id == ID_CANCEL || id == IDCANCEL) return end(0);
    return FALSE;
  }
  }
  return FALSE;
}

// A dialog procedure has no room for an extra argument, so this wrapper and the next one supply
// the newwindow flag.
INT_PTR CALLBACK NewMemoryWindowDlgProc(HWND dlg, UINT msg, WPARAM wp, LPARAM lp) {
  return formatdialog(dlg, msg, wp, lp, true);
}
INT_PTR CALLBACK MemoryConfigDialogProc(HWND dlg, UINT msg, WPARAM wp, LPARAM lp) {
  return formatdialog(dlg, msg, wp, lp, false);
}

// The fill dialog's result and the defaults it remembers.
struct FillRequest {
  // The unit is in bytes. The two flags are passed on to FillTargetMemory as they are.
  uint8_t unit = 1, verify = 0, random = 0;
  uint32_t from = 0, to = 0;
  int32_t value = 0;
};
FillRequest filldefaults;

// Reads all fields into a local request and copies it to the caller and to the defaults only when
// every check has passed, so a wrong entry or Cancel changes neither.
INT_PTR CALLBACK MemoryFillDlgProc(HWND dlg, UINT msg, WPARAM wp, LPARAM lp) {
  FillRequest *req = (FillRequest *)GetWindowLongPtr(dlg, DWLP_USER);
  switch (msg) {
  case WM_INITDIALOG: {
    req = (FillRequest *)lp;
    SetWindowLongPtr(dlg, DWLP_USER, (LONG_PTR)req);
    const FillRequest &d = filldefaults;
    CheckRadioButton(dlg, ID_BYTE, ID_LONG, d.unit == 1 ? ID_BYTE : d.unit == 4 ? ID_LONG : ID_WORD);
    CheckDlgButton(dlg, ID_VERIFY, d.verify ? BST_CHECKED : BST_UNCHECKED);
    CheckDlgButton(dlg, ID_RANDOM, d.random ? BST_CHECKED : BST_UNCHECKED);
    // Both addresses being 0 counts as nothing remembered, and the three fields then stay empty.
    if (d.from || d.to) {
      SetDlgItemText(dlg, ID_FROM, hexstr3(d.from));
      SetDlgItemText(dlg, ID_TO, hexstr3(d.to));
      SetDlgItemText(dlg, ID_WITH, hexstr3((uint32_t)d.value));
    }
    return TRUE;
  }
  case WM_COMMAND: {
    int id = LOWORD(wp);
    if (id == ID_OK) {
      FillRequest f;
      f.unit = IsDlgButtonChecked(dlg, ID_BYTE) ? 1 : IsDlgButtonChecked(dlg, ID_WORD) ? 2 : 4;
      f.verify = IsDlgButtonChecked(dlg, ID_VERIFY) == BST_CHECKED;
      f.random = IsDlgButtonChecked(dlg, ID_RANDOM) == BST_CHECKED;
      const char *wrong = nullptr;
      // Stays 0 when Random is checked, as the With field is then neither read nor checked.
      uint32_t v = 0;
      // The chain stops at the first bad field, so one message is shown at a time: a wrong start
      // hides a wrong end until it is corrected.
      if (!wholenumber(itemtext(dlg, ID_FROM), &f.from))
        wrong = "Wrong Start Address";
      else if (!wholenumber(itemtext(dlg, ID_TO), &f.to))
        wrong = "Wrong End Address";
      else if (!f.random && !wholenumber(itemtext(dlg, ID_WITH), &v))
        wrong = "Wrong value";
      if (wrong) {
        puterr(wrong, nullptr);
        MessageBeep(0);
        return TRUE;
      }
      // The field is read as unsigned and kept as signed: 0xFFFFFFFF is stored as -1, and the cast
      // when the dialog next opens shows it as entered.
      f.value = (int32_t)v;
      filldefaults = f;
      *req = f;
      EndDialog(dlg, 1);
      return TRUE;
    }
    if (id == ID_CANCEL || id == IDCANCEL) {
      EndDialog(dlg, 0);
      return TRUE;
    }
    return FALSE;
  }
  }
  return FALSE;
}

struct AddressRun {
  // Points to the caller's variable: it supplies the address shown at the start and is written
  // only when a new one is accepted.
  uint32_t *address;
  std::string taken;   // the text the dialog took
  WORD savedhelp;
};

// Takes an address typed in or picked from a list. On success the address goes to the caller and
// its text to taken, which becomes the window's title. There is no expression evaluation here,
// unlike in addressof.
INT_PTR CALLBACK MemoryAddressDialogProc(HWND dlg, UINT msg, WPARAM wp, LPARAM lp) {
  AddressRun *r = (AddressRun *)GetWindowLongPtr(dlg, DWLP_USER);
  switch (msg) {
  case WM_INITDIALOG:
    r = (AddressRun *)lp;
    SetWindowLongPtr(dlg, DWLP_USER, (LONG_PTR)r);
    r->savedhelp = dlghelpid;
    dlghelpid = 18;
    // The template belongs to the register dialog, so the title is replaced each time it opens.
    SetWindowText(dlg, "Data Window Address");
    SetDlgItemText(dlg, ID_ADDR, hexstr3(*r->address));
    return TRUE;
  case WM_PAINT: {
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(dlg, &ps);
    RECT rc;
    GetClientRect(dlg, &rc);
    // Draws two nested frames. In a client area of 200 by 60 the outer one spans 3, 3 to 197, 57
    // and the inner one 7, 7 to 192, 52.
    InflateRect(&rc, -3, -3);
    DrawFrame3D(dc, &rc, 1);
    rc.left += 4, rc.top += 4, rc.right -= 5, rc.bottom -= 5;
    DrawFrame3D(dc, &rc, 0);
    EndPaint(dlg, &ps);
    return TRUE;
  }
  case WM_COMMAND: {
    int id = LOWORD(wp);
    if (id == ID_OK) {
      std::string text = itemtext(dlg, ID_ADDR);
      uint32_t addr = 0;
      if (text.empty()) {
        ErrorBeep();
        return TRUE;
      }
      // The symbol is tried before the number, the opposite of addressof, so a symbol whose name
      // reads like a number wins here.
      if (EngineSymbol *sym = rensym(text.c_str())) {
        addr = sym->value;
      } else if (!wholenumber(text, &addr)) {
        ErrorBeep();
        return TRUE;
      }
      *r->address = addr;
      r->taken = text;
      dlghelpid = r->savedhelp;
      EndDialog(dlg, 1);
      return TRUE;
    }
    if (id == ID_CANCEL || id == IDCANCEL) {
      dlghelpid = r->savedhelp;
      EndDialog(dlg, 0);
      return TRUE;
    }
    if (id == ID_SYMBOL || id == ID_FUNCTION) {
      uint32_t addr = 0;
      // Leaving the chooser without a pick returns to this dialog with nothing changed.
      if (!ChooseAddress(dlg, id == ID_FUNCTION, &addr)) return TRUE;
      *r->address = addr;
      // The chosen name, not the number, becomes the title text.
      r->taken = selectedname;
      dlghelpid = r->savedhelp;
      EndDialog(dlg, 1);
      return TRUE;
    }
    return FALSE;
  }
  }
  return FALSE;
}

// Registers the templates before each run so the name can be found. Windows itself returns 0 or -1
// when the dialog cannot be created, so callers compare with 1 and treat failure like Cancel.
int rundialog(const char *name, DLGPROC proc, LPARAM param) {
  RegisterMemoryDialogs(FrameInstance());
  return (int)DialogBoxParam(FrameInstance(), name, guiwnds.mainwnd, proc, param);
}

}  // namespace

// The names must match those passed to rundialog. WINREGUPDATE is not among them, although
// ChangeMemoryWindowAddress runs it from here.
void RegisterMemoryDialogs(HINSTANCE inst) {
  RegisterDialogResource(inst, "TEVMEM_CONF", &kMemConf);
  RegisterDialogResource(inst, "TEVDATA_CONF", &kDataConf);
  RegisterDialogResource(inst, "TEVASMDATA_CONF", &kAsmDataConf);
  RegisterDialogResource(inst, "TEVDATA_FMT", &kDataFmt);
  RegisterDialogResource(inst, "TEVDATA_FILL", &kFill);
}

// Evaluates the text and returns the value even after an error, so the caller has to look at the
// error first; a null error pointer is allowed.
int32_t EvaluateAddressText(const char *text, int *error) {
  const char *q = text;
  int err = 0;
  ValueNode *node = xexpr(&q, &err, 1);
  // The value is copied out before the node is freed in the next line.
  int32_t v = (int32_t)node->value.u;
  xfree(node);
  while (*q == ' ' || *q == '\t') q++;
  // Text left after the expression is an error too: in "a+1 )" the parser stops before the
  // bracket, which gives -1. An error the parser reported itself is kept.
  if (!err && *q) err = -1;
  if (error) *error = err;
  return v;
}

void OpenMemoryWindowDialog(HWND) {
  DialogRun r{};
  if (rundialog("TEVMEM_CONF", NewMemoryWindowDlgProc, (LPARAM)&r) != 1) return;
  // The dialog has already stored the type, address and text in memsettings, so its result only
  // says whether to go on.
  if (memsettings.type == MEMWIN_CODE) {
    memsettings.codetitle = memsettings.codetext + " ";
    CreateMemoryWindow(MEMWIN_CODE, 4, 0, 0, 0, memsettings.codestart, memsettings.codetitle.c_str());
  } else {
    // Binary gets 4 bytes a line and the other formats 8, because one byte takes eight binary
    // digits. ChangeMemoryWindowFormat applies the same rule and must be kept in step.
    CreateMemoryWindow(MEMWIN_DATA, memsettings.format == MEMFMT_BIN ? 4 : 8, memsettings.ascii, memsettings.unit,
                       memsettings.format, memsettings.datastart, memsettings.datatext.c_str());
  }
}

// Always opens a data window, whatever type was last chosen for a new one. Returns null when the
// dialog was cancelled or could not be shown.
static HWND datadialog(const char *name, const char *address) {
  DialogRun r{};
  r.name = address;
  if (rundialog(name, MemoryConfigDialogProc, (LPARAM)&r) != 1) return nullptr;
  return CreateMemoryWindow(MEMWIN_DATA, memsettings.format == MEMFMT_BIN ? 4 : 8, memsettings.ascii,
                            memsettings.unit, memsettings.format, memsettings.datastart, memsettings.datatext.c_str());
}
HWND ShowDataDialogForCode(const char *address) { return datadialog("TEVASMDATA_CONF", address); }
HWND ShowDataDialog(const char *address) { return datadialog("TEVDATA_CONF", address); }

// The accepted format is copied from memsettings into this pane, and it also stays there as the
// starting choice of the next dialog.
void ChangeMemoryWindowFormat(HWND pane) {
  MemoryViewState *s = MemoryState(pane);
  if (!s) return;
  DialogRun r{};
  if (rundialog("TEVDATA_FMT", MemoryConfigDialogProc, (LPARAM)&r) != 1) return;
  s->ascii = memsettings.ascii;
  s->unit = memsettings.unit;
  s->format = memsettings.format;
  s->bpl = s->format == MEMFMT_BIN ? 4 : 8;
  // The column widths follow from the format and bytes per line just set, so they come before the
  // measuring, and both come before the repaint.
  SetMemoryColumnWidths(s);
  MeasureMemoryWindow(pane, s);
  s->rebuild = 1;
  InvalidateRect(pane, nullptr, TRUE);
  UpdateWindow(pane);
}

void ChangeMemoryWindowAddress(HWND pane) {
  MemoryViewState *s = MemoryState(pane);
  if (!s) return;
  uint32_t addr = s->start;
  // The dialog works on a local copy of the start address, so Cancel leaves the pane where it was.
  AddressRun r{&addr, {}, 0};
  if (rundialog("WINREGUPDATE", MemoryAddressDialogProc, (LPARAM)&r) != 1) return;
  s->rebuild = 1;
  s->start = addr;
  // Ends an edit in progress, since its position belongs to the lines shown from the old address.
  s->editmode = MEMEDIT_NONE;
  std::string title = (s->kind == MEMKIND_CODE ? "code:" : "data:") + r.taken;
  // The title belongs to the host window, the pane's parent.
  SetWindowText(GetParent(pane), title.c_str());
  InvalidateRect(pane, nullptr, FALSE);
  UpdateWindow(pane);
}

void FillMemoryWindow(HWND pane) {
  // Stops before any dialog appears when the window has no memory state.
  if (!MemoryState(pane)) return;
  FillRequest req;
  if (rundialog("TEVDATA_FILL", MemoryFillDlgProc, (LPARAM)&req) != 1) return;
  HCURSOR old = SetCursor(CursorWait());
  mainlink.status("Filling Memory");
  // Runs to its end before returning, so the wait cursor and status text stay up meanwhile. The
  // memory windows are updated only afterwards, to show the new contents.
  FillTargetMemory(req.from, req.to, req.unit, req.verify, req.value, req.random);
  UpdateMemoryWindows(1);
  mainlink.status("Command");
  SetCursor(old);
}
