// haltor: a code break. It stops the simulated program when the program
// counter reaches one chosen address, through a per-step callback of its own
// that removes itself once it has fired; the debugger's breakpoints are not
// used. One break exists at a time.
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "kit.h"

namespace {

// Stops a simulated program at one address. CallExtension takes the address from the command line
// or from the dialog, then registers StepCheck as the per-step callback. StepCheck compares the
// program counter with the address and, on a match, stops the run, unregisters itself and clears
// the handle, which allows the next break. The address and the handle in haltor are shared between
// the command side and the callback. InitExtension has to run first, since it binds the debugger's
// functions and registers the dialog.
enum { IDC_ADDRESS = 10, IDC_FUNCTIONS = 11, IDC_FUNCTION = 1000, IDC_BYADDRESS = 1001 };

// The function list and the address field take the same place in the dialog, and showchoice()
// keeps just one of them visible.
const DLGITEMTEMPLATE haltoritems[] = {
    {"BUTTON", "Function", IDC_FUNCTION, 8, 8, 60, 10, WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_GROUP | BS_AUTORADIOBUTTON,
     0},
    {"BUTTON", "Address", IDC_BYADDRESS, 80, 8, 60, 10, WS_CHILD | WS_VISIBLE | BS_AUTORADIOBUTTON, 0},
    {"COMBOBOX", "", IDC_FUNCTIONS, 8, 24, 140, 90,
     WS_CHILD | WS_VISIBLE | WS_VSCROLL | WS_TABSTOP | CBS_DROPDOWNLIST | CBS_SORT, 0},
    {"EDIT", "0", IDC_ADDRESS, 8, 24, 140, 12, WS_CHILD | WS_BORDER | WS_TABSTOP | ES_AUTOHSCROLL, 0},
    {"BUTTON", "&Ok", IDOK, 50, 44, 50, 14, WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON, 0},
};
const DLGTEMPLATE haltordialog = {WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME, 0, 40, 40, 156, 66,
                                  "Extensions", nullptr, nullptr, "MS Sans Serif", 8,
                                  (int)(sizeof haltoritems / sizeof *haltoritems), haltoritems};

// The address and the handle are atomic because the command side writes them while the callback
// may read them on another thread. A null handle means that no break is armed.
struct HaltorState {
  HWND mainwnd;
  HINSTANCE tevmodule, self;
  std::atomic<uint32_t> address;
  // The per-step callback while a break is armed. The callback may run on
  // the debugger's worker thread.
  std::atomic<void *> handle;
};
HaltorState haltor;

// After every executed instruction: the break fires once, then goes.
void StepCheck(uint32_t) {
  void *h = haltor.handle.load();
  // A null handle ends the check before the register is read. Since the check follows an executed
  // instruction, a break set on the current address fires only when the program comes back to it.
  if (!h || tev.ReadNamedRegister("pc") != haltor.address.load()) return;
  tev.StopExecution();
  tev.UnRegisterCBFunction(h);
  // Clearing the handle comes last; from here on CallExtension accepts a new break.
  haltor.handle = nullptr;
}

// The number of the address field: octal after a leading 0, hexadecimal
// after 0x; text that is no number, or "0x" alone, reads as 0.
uint32_t fieldnumber(const std::string &text) {
  unsigned int u = 0;
  int d = 0;
  if (text.size() >= 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
    if (sscanf(text.c_str(), "%x", &u) != 1) u = 0;
    return u;
  }
  // Scanning ends at the first character that does not fit, so "010" gives 8 and "08" gives 0.
  if (text[0] == '0') {
    if (sscanf(text.c_str(), "%o", &u) != 1) u = 0;
    return u;
  }
  // Decimal text is read as signed and then converted, so "-4" becomes 0xfffffffc.
  if (sscanf(text.c_str(), "%d", &d) != 1) d = 0;
  return (uint32_t)d;
}

std::string controltext(HWND ctl) {
  int len = GetWindowTextLength(ctl);
  // The extra byte is room for the NUL that GetWindowText writes. The reported length can exceed
  // the real one, so the string is cut at the first NUL afterwards.
  std::string text(len > 0 ? (size_t)len + 1 : 1, '\0');
  GetWindowText(ctl, text.data(), (int)text.size());
  text.resize(strlen(text.c_str()));
  return text;
}

void showchoice(HWND dlg) {
  bool byaddress = IsDlgButtonChecked(dlg, IDC_BYADDRESS) == BST_CHECKED;
  ShowWindow(GetDlgItem(dlg, IDC_ADDRESS), byaddress ? SW_SHOW : SW_HIDE);
  ShowWindow(GetDlgItem(dlg, IDC_FUNCTIONS), byaddress ? SW_HIDE : SW_SHOW);
}

// Ends with 1 once an address is settled and with 0 on cancel; CallExtension arms a break only for
// a positive result.
INT_PTR CALLBACK HaltorDialogProc(HWND dlg, UINT msg, WPARAM wp, LPARAM) {
  switch (msg) {
    case WM_INITDIALOG: {
      CheckRadioButton(dlg, IDC_FUNCTION, IDC_BYADDRESS, IDC_FUNCTION);
      HWND list = GetDlgItem(dlg, IDC_FUNCTIONS);
      if (char *names = tev.GetFunctionList(nullptr)) {
        // The names lie one after another, each with its NUL, and an empty name ends the list.
        // "f", "main" is stored as f, NUL, main, NUL, NUL. The block is freed here once the list
        // box has been filled.
        for (char *n = names; *n; n += strlen(n) + 1) SendMessage(list, CB_ADDSTRING, 0, (LPARAM)n);
        free(names);
      }
      SetDlgItemText(dlg, IDC_ADDRESS, "0");
      showchoice(dlg);
      return TRUE;
    }
    case WM_COMMAND:
      switch (LOWORD(wp)) {
        case IDC_FUNCTION:
        case IDC_BYADDRESS: showchoice(dlg); return TRUE;
        case IDOK: {
          if (IsDlgButtonChecked(dlg, IDC_BYADDRESS) == BST_CHECKED) {
            HWND field = GetDlgItem(dlg, IDC_ADDRESS);
            std::string text = controltext(field);
            // An empty field leaves the dialog open and the earlier address untouched.
            if (text.empty()) return TRUE;
            SetWindowText(field, "");
            haltor.address = fieldnumber(text);
            EndDialog(dlg, 1);
            return TRUE;
          }
          HWND list = GetDlgItem(dlg, IDC_FUNCTIONS);
          // The list box sorts its entries, so the index is a place in the box and not in the
          // debugger's list; the name is therefore read back from the box.
          LRESULT at = SendMessage(list, CB_GETCURSEL, 0, 0);
          // With nothing selected the dialog stays open.
          if (at == CB_ERR) return TRUE;
          LRESULT len = SendMessage(list, CB_GETLBTEXTLEN, (WPARAM)at, 0);
          std::string name(len > 0 ? (size_t)len + 1 : 1, '\0');
          SendMessage(list, CB_GETLBTEXT, (WPARAM)at, (LPARAM)name.data());
          // A function the debugger cannot place keeps the earlier address.
          uint32_t addr = haltor.address;
          if (tev.GetFunctionStartAddress(name.c_str(), nullptr, &addr)) haltor.address = addr;
          EndDialog(dlg, 1);
          return TRUE;
        }
        case IDCANCEL: EndDialog(dlg, 0); return TRUE;
      }
      break;
  }
  return FALSE;
}

}  // namespace

KIT_EXPORT int InitExtension(HWND mainwnd, HINSTANCE tevmodule, HINSTANCE self) {
  haltor.mainwnd = mainwnd;
  haltor.tevmodule = tevmodule;
  haltor.self = self;
  // The binding must succeed before any call through tev, the execution type check below included.
  if (!BindTevFuncs(tevmodule)) return 0;
  if (tev.GetExecutionType() != 1) {
    MessageBox(nullptr, "Extension Requires a SIMULATION TEV", "HALTOR EXTENSION", MB_OK);
    return 0;
  }
  RegisterDialogResource(self, "HALTOR", &haltordialog);
  return 1;
}

KIT_EXPORT int CheckExtension(const char *, int exectype) { return exectype == 1; }
KIT_EXPORT const char *GetCommandName(void) { return "haltor"; }
KIT_EXPORT const char *GetExtensionDescription(void) { return "Set a CODE BREAK"; }
KIT_EXPORT int GetExtensionLoadType(void) { return 0; }
KIT_EXPORT const char *GetExtensionHelp(void) {
  return "Watches the value of the PC, and when matching a uinque selected address, stops the code execution\r\n";
}

KIT_EXPORT int CallExtension(const char *line) {
  // While a break is armed a further command only reports its address; neither the address nor the
  // callback changes.
  if (haltor.handle.load()) {
    char text[64];
    snprintf(text, sizeof text, "BreakPoint already Defined at 0x%x", haltor.address.load());
    MessageBox(nullptr, text, text, MB_OK);
    return 1;
  }
  const char *p = line ? line : "";
  while (*p && *p != ' ') p++;   // the command word
  while (*p == ' ') p++;
  if (*p && *p != '\r' && *p != '\n') {
    // Base 0 follows the same prefixes as the dialog's field: "4096" and "0x1000" both give
    // 0x1000, and "010" gives 8.
    haltor.address = (uint32_t)strtol(p, nullptr, 0);
  } else if (DialogBox(haltor.self, "HALTOR", haltor.mainwnd, HaltorDialogProc) <= 0) {
    return 0;
  }
  // The address is stored before the callback is registered, so the callback cannot compare
  // against an earlier one.
  haltor.handle = tev.RegisterCBFunction(StepCheck);
  return 1;
}
