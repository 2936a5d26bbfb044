// kernavo: the kernel upper layer. A "Kernel" popup with "Select" lists the
// kernel descriptions (*.krn) beside this module; the chosen one names a
// kernel awareness library, which is loaded and started through its
// KernelEntries and then adds its own items to the popup.
#include <cstring>
#include <string>
#include <vector>

#include "aware.h"
#include "kit.h"

namespace {

// One kernel description found in the folder of this module.
struct KernelChoice {
  std::string name;     // NAME, shown in the dialog
  std::string path;     // the .krn file
  std::string folder;   // where it was found, with its separator
};

typedef int (*KernelRegisterProc)(void);
typedef int (*KernelInitProc)(HINSTANCE tevmodule, HINSTANCE kernel, HWND mainwnd, HWND mdi, int menupos,
                              int firstid);

// The ids a kernel library numbers from kernelMenuId + 10: kept inside our
// reservation for up to 256 object types.
enum { KERNEL_IDS = 267, KERNEL_FIRST = 10 };

struct KernavoState {
  HWND mainwnd, mdi;
  HINSTANCE tevmodule, self;
  int kernelMenuId;
  int menupos;
  HINSTANCE kernel;
  KernelChoice chosen;
  int haschoice;
  KernelRegisterProc kernelregister;
  KernelInitProc kernelinit;
  HHOOK hook;
  int initialised;
  std::vector<KernelChoice> found;   // this opening's descriptions, in the order found
};
KernavoState kernavo;

const MENUITEMDEF rtkmenu[] = {{MF_END, 0, "Select"}};

enum { IDC_KERNELS = 120, IDC_LABEL = 121 };
const DLGITEMTEMPLATE krnitems[] = {
    {"STATIC", "Kernels", IDC_LABEL, 8, 8, 60, 8, WS_CHILD | WS_VISIBLE | SS_LEFT, 0},
    {"COMBOBOX", "", IDC_KERNELS, 8, 20, 150, 80, WS_CHILD | WS_VISIBLE | WS_VSCROLL | WS_TABSTOP | CBS_DROPDOWNLIST, 0},
    {"BUTTON", "&Ok", IDOK, 28, 44, 50, 14, WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON, 0},
    {"BUTTON", "&Cancel", IDCANCEL, 88, 44, 50, 14, WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON, 0},
};
const DLGTEMPLATE krnselect = {WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME, 0, 40, 40, 166, 66,
                               "Select Kernel", nullptr, nullptr, "MS Sans Serif", 8,
                               (int)(sizeof krnitems / sizeof *krnitems), krnitems};

std::string profile(const std::string &file, const char *key) {
  char buf[250] = "";
  GetPrivateProfileString("KERNEL", key, "", buf, sizeof buf, file.c_str());
  return buf;
}

void ListKernelDescriptions(HWND combo) {
  char own[1024] = "";
  GetModuleFileName(kernavo.self, own, sizeof own);
  std::string folder = FolderOf(own);
  kernavo.found.clear();
  for (const std::string &name : ListDescriptionFiles(folder, ".krn")) {
    std::string path = folder + name;
    if (profile(path, "DLL").empty()) continue;
    std::string shown = profile(path, "NAME");
    if (shown.empty()) continue;
    SendMessage(combo, CB_ADDSTRING, 0, (LPARAM)shown.c_str());
    kernavo.found.push_back(KernelChoice{shown, path, folder});
  }
}

INT_PTR CALLBACK SelectProc(HWND dlg, UINT msg, WPARAM wp, LPARAM) {
  switch (msg) {
    case WM_INITDIALOG: ListKernelDescriptions(GetDlgItem(dlg, IDC_KERNELS)); return TRUE;
    case WM_COMMAND:
      if (LOWORD(wp) == IDOK) {
        HWND combo = GetDlgItem(dlg, IDC_KERNELS);
        LRESULT at = SendMessage(combo, CB_GETCURSEL, 0, 0);
        if (at != CB_ERR) {
          LRESULT len = SendMessage(combo, CB_GETLBTEXTLEN, (WPARAM)at, 0);
          std::string text(len > 0 ? (size_t)len + 1 : 1, '\0');
          SendMessage(combo, CB_GETLBTEXT, (WPARAM)at, (LPARAM)text.data());
          text.resize(strlen(text.c_str()));
          if (text.size() > 119) text.resize(119);
          // The description found last heads the list: it wins among equals.
          for (auto it = kernavo.found.rbegin(); it != kernavo.found.rend(); ++it)
            if (it->name == text) {
              kernavo.chosen = *it;
              kernavo.haschoice = 1;
              break;
            }
        }
        EndDialog(dlg, 1);
        return TRUE;
      }
      if (LOWORD(wp) == IDCANCEL) {
        EndDialog(dlg, 0);
        return TRUE;
      }
      break;
  }
  return FALSE;
}

int SelectKernel() {
  INT_PTR r = DialogBox(GetModuleHandle("KERNAVO.DLL"), "KRNSELECT", kernavo.mainwnd, SelectProc);
  // No choice, or no dialog at all, is a Cancel: there is no path to build.
  if (r != 1 || !kernavo.haschoice) return 0;
  std::string path = kernavo.chosen.folder + profile(kernavo.chosen.path, "DLL");
  HINSTANCE lib = LoadLibrary(path.c_str());
  if (!lib) {
    AwareBox(("Can't Load DLL: " + path).c_str());
    return 0;
  }
  kernavo.kernel = lib;
  kernavo.kernelinit = (KernelInitProc)GetProcAddress(lib, "KernelInit");
  kernavo.kernelregister = (KernelRegisterProc)GetProcAddress(lib, "KernelRegister");
  if (!kernavo.kernelinit || !kernavo.kernelregister) {
    AwareBox(("Missing Entry in DLL: " + path).c_str());
    return 0;
  }
  return kernavo.kernelregister() ? 1 : 0;
}

int StartKernel() {
  if (!kernavo.kernelinit(kernavo.tevmodule, kernavo.kernel, kernavo.mainwnd, kernavo.mdi, kernavo.menupos,
                          kernavo.kernelMenuId + KERNEL_FIRST)) {
    AwareBox("Error in KERNEL Interface ");
    return 0;
  }
  HMENU popup = GetSubMenu(GetMenu(kernavo.mainwnd), kernavo.menupos);
  if (popup) EnableMenuItem(popup, 0, MF_BYPOSITION | MF_GRAYED);
  DrawMenuBar(kernavo.mainwnd);
  return 1;
}

LRESULT CALLBACK KernelMenuHook(int code, WPARAM wp, LPARAM lp) {
  const MSG *m = (const MSG *)lp;
  // Only a message being removed: a look at the queue runs nothing.
  if (code == HC_ACTION && (wp & PM_REMOVE) && m && m->message == WM_COMMAND &&
      m->wParam == (WPARAM)kernavo.kernelMenuId && SelectKernel())
    StartKernel();
  return CallNextHookEx(kernavo.hook, code, wp, lp);
}

}  // namespace

KIT_EXPORT int InitExtension(HWND mainwnd, HINSTANCE tevmodule, HINSTANCE self) {
  kernavo.mainwnd = mainwnd;
  kernavo.tevmodule = tevmodule;
  kernavo.self = self;
  if (!BindTevFuncsShort(tevmodule)) return 0;
  if (kernavo.initialised) return 1;
  kernavo.mdi = tev.GetTevMDIWindow();
  RegisterMenuResource(self, "RTKMENU", rtkmenu);
  RegisterDialogResource(self, "KRNSELECT", &krnselect);
  HMENU menu = LoadMenu(self, "RTKMENU");
  if (!menu) return 0;
  kernavo.kernelMenuId = tev.AllocateMenuIDs(KERNEL_IDS);
  kernavo.menupos = tev.GetMenuInsertPos();
  for (int i = 0, n = GetMenuItemCount(menu); i < n; i++) {
    if (GetMenuString(menu, i, nullptr, 0, MF_BYPOSITION) <= 0) continue;
    MENUITEMINFO mi = {};
    mi.cbSize = sizeof mi;
    mi.fMask = MIIM_ID;
    if (!GetMenuItemInfo(menu, i, TRUE, &mi)) continue;
    mi.wID += kernavo.kernelMenuId;
    SetMenuItemInfo(menu, i, TRUE, &mi);
  }
  InsertMenu(GetMenu(mainwnd), kernavo.menupos, MF_BYPOSITION | MF_POPUP, (UINT_PTR)menu, "Kernel");
  DrawMenuBar(mainwnd);
  kernavo.hook = SetWindowsHookEx(WH_GETMESSAGE, KernelMenuHook, self, GetCurrentThreadId());
  kernavo.initialised = 1;
  return 1;
}
KIT_EXPORT int CheckExtension(const char *, int) { return 1; }
KIT_EXPORT const char *GetExtensionDescription(void) { return "Kernel (RTOS) Interface"; }
KIT_EXPORT int GetExtensionLoadType(void) { return 4; }
KIT_EXPORT const char *GetExtensionHelp(void) { return "KERNEL Interface Upper layer\r\n"; }
KIT_EXPORT const char *GetExtensionVersion(void) { return "V1.00a (10 JUL 2002)"; }
