// panel: the extension that builds interactive panels of item windows. Its
// "&Panel" menu opens new panels and loads panel files; three thread hooks
// catch its commands, forward drags over items and follow the items'
// windows; the status and load callbacks grey "&New Panel".
#include "panel.h"

namespace {

const char *const help[] = {"Create New Panel", "Load Panel", "", ""};

void run(int offset) {
  if (offset == 0) CreatePanel(nullptr, "Panel");
  if (offset == 1) LoadPanelFile();
}

// Ids base .. base + 3 carry a help text (the last two empty); base + 4 is
// taken by the menu hook too.
const ExtSkeleton skeleton = {KIT_BIND_SHORT | KIT_BIND_DEBUG | KIT_SIMULATION_ONLY,
                              "&Panel", nullptr, 4, run, help, nullptr, 0, nullptr, nullptr};

// Only messages being removed from the queue: a loop that merely looks at
// the queue must neither open two panels for one command nor forward one
// move twice.
LRESULT CALLBACK GetMsgProc(int code, WPARAM wp, LPARAM lp) {
  const MSG *m = (const MSG *)lp;
  if (code == HC_ACTION && (wp & PM_REMOVE) && m && (m->message == WM_MOUSEMOVE || m->message == WM_LBUTTONUP))
    PanelForwardMouse(m);
  // The commands of the "&Panel" menu, then the next hook.
  return KitGetMsgProc(code, wp, lp);
}

LRESULT CALLBACK CallWndProc(int code, WPARAM wp, LPARAM lp) {
  const CWPSTRUCT *c = (const CWPSTRUCT *)lp;
  if (code == HC_ACTION && c) {
    switch (c->message) {
      case WM_ENTERSIZEMOVE: PanelItemSizeMove(c->hwnd, 1); break;
      case WM_EXITSIZEMOVE: PanelItemSizeMove(c->hwnd, 0); break;
      case WM_DESTROY: PanelItemDestroyed(c->hwnd); break;
      case WM_ENTERMENULOOP: PanelItemMenuLoop(c->hwnd); break;
    }
  }
  return CallNextHookEx(panelext.wndhook, code, wp, lp);
}

// A refusal after the class was registered: the library is unloaded, so
// its class must not stay behind with a procedure that is gone.
int refuse(HMENU menu) {
  tev.LeftStatus("");
  tev.CursorStd();
  if (menu) DestroyMenu(menu);
  UnregisterClass("PANEL", kitext.self);
  return 0;
}

}  // namespace

KIT_EXPORT int InitExtension(HWND mainwnd, HINSTANCE tevmodule, HINSTANCE self) {
  kitext.tevmodule = tevmodule;
  kitext.self = self;
  InitCommonControls();
  if (!BindTevFuncsShort(tevmodule) || !BindTevDebugFuncs(tevmodule)) return 0;
  if (tev.GetExecutionType() != 1) {
    MessageBox(nullptr, "Extension Requires a SIMULATION TEV", "EXTENSION", MB_OK);
    return 0;
  }
  if (kitext.initialised) return 1;
  kitext.mainwnd = mainwnd;
  kitext.params = &skeleton;
  RegisterPanelResources(self);
  if (!RegisterPanelClass()) return 0;
  tev.LeftStatus("Loading PANEL Please Wait....");
  tev.CursorWait();
  HMENU menu = LoadMenu(self, MAKEINTRESOURCE(101));
  if (!menu) return refuse(nullptr);
  panelext.nkinds = ScanItemTypes();
  if (!panelext.nkinds) {
    MessageBox(nullptr, "NO defined ITEMS", "PANEL", MB_OK);
    return refuse(menu);
  }
  kitext.base = tev.AllocateMenuIDs(panelext.nkinds + 5);
  kitext.last = kitext.base + 4;
  KitRenumberMenu(menu, kitext.base);
  kitext.menupos = tev.GetMenuInsertPos();
  kitext.itemindex = 0;
  InsertMenu(GetMenu(mainwnd), kitext.menupos, MF_BYPOSITION | MF_POPUP, (UINT_PTR)menu, "&Panel");
  DrawMenuBar(mainwnd);
  DWORD thread = GetCurrentThreadId();
  kitext.msghook = SetWindowsHookEx(WH_GETMESSAGE, GetMsgProc, self, thread);
  panelext.wndhook = SetWindowsHookEx(WH_CALLWNDPROC, CallWndProc, self, thread);
  kitext.filterhook = SetWindowsHookEx(WH_MSGFILTER, KitHookMenuProc, self, thread);
  kitext.statuscb = tev.RegisterStatusFunction(KitStatusCallback);
  kitext.loadcb = tev.RegisterLoadFunction(KitLoadCallback);
  kitext.initialised = 1;
  tev.LeftStatus("");
  tev.CursorStd();
  return 1;
}

KIT_EXPORT int CheckExtension(const char *, int exectype) { return exectype == 1; }
KIT_EXPORT const char *GetExtensionDescription(void) { return "Interactive Panel creation"; }
KIT_EXPORT int GetExtensionLoadType(void) { return 0; }
KIT_EXPORT const char *GetExtensionHelp(void) { return "Interactive Panel for TEV\r\n"; }
KIT_EXPORT const char *GetCommandName(void) { return "panel"; }
KIT_EXPORT const char *GetCommandOptions(void) { return ""; }
KIT_EXPORT const char *GetExtensionVersion(void) { return "V1.00a (01 AUG 2002)"; }
// The command word is accepted and changes nothing.
KIT_EXPORT int CallExtension(const char *) { return 1; }

// Only the callbacks go: the menu, hooks and class stay until tev exits.
KIT_EXPORT int CloseExtension(void) {
  if (!kitext.initialised) return 0;
  // The panels' windows run this library's code: they go before it does.
  DestroyPanels();
  tev.UnRegisterLoadFunction(kitext.loadcb);
  tev.UnRegisterStatusFunction(kitext.statuscb);
  kitext.loadcb = kitext.statuscb = nullptr;
  return 1;
}

KIT_EXPORT LRESULT CALLBACK HookMenuProc(int code, WPARAM wp, LPARAM lp) { return KitHookMenuProc(code, wp, lp); }
KIT_EXPORT void MenuSelect(int id) { KitMenuSelect(id); }
