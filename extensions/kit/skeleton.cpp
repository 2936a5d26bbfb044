// The common InitExtension steps, the menu hooks, the status and load
// callbacks and CloseExtension of an extension.
#include <string>

#include "kit.h"

KitState kitext;

// Ids of the items with text move up by the base; separators (no text) keep
// theirs. Texts are only measured, never copied.
void KitRenumberMenu(HMENU menu, int base) {
  int n = GetMenuItemCount(menu);
  for (int i = 0; i < n; i++) {
    if (HMENU sub = GetSubMenu(menu, i)) {
      KitRenumberMenu(sub, base);
      continue;
    }
    if (GetMenuString(menu, i, nullptr, 0, MF_BYPOSITION) <= 0) continue;
    MENUITEMINFO mi = {};
    mi.cbSize = sizeof mi;
    mi.fMask = MIIM_ID;
    if (!GetMenuItemInfo(menu, i, TRUE, &mi)) continue;
    mi.wID += base;
    SetMenuItemInfo(menu, i, TRUE, &mi);
  }
}

namespace {

void setstate(int grayed) {
  HMENU popup = GetSubMenu(GetMenu(kitext.mainwnd), kitext.menupos);
  if (popup) EnableMenuItem(popup, kitext.itemindex, MF_BYPOSITION | (grayed ? MF_GRAYED : MF_ENABLED));
}

}  // namespace

// Only sets a menu state: it may come from the worker thread of a run.
void KitStatusCallback(int running) { setstate(running == 1); }

void KitLoadCallback(const char *file, int phase) {
  if (kitext.params->load) kitext.params->load(file, phase);
  setstate(phase == 0);
}

LRESULT CALLBACK KitGetMsgProc(int code, WPARAM wp, LPARAM lp) {
  // Only a message being removed: a loop that merely looks at the queue must
  // not run a command twice.
  const MSG *m = (const MSG *)lp;
  if (code == HC_ACTION && (wp & PM_REMOVE) && m && m->message == WM_COMMAND && kitext.params) {
    unsigned offset = (unsigned)(LOWORD(m->wParam) - kitext.base);
    if (offset <= (unsigned)(kitext.params->ncommands - 1) && kitext.params->command)
      kitext.params->command((int)offset);
  }
  return CallNextHookEx(kitext.msghook, code, wp, lp);
}

LRESULT CALLBACK KitHookMenuProc(int code, WPARAM wp, LPARAM lp) {
  const MSG *m = (const MSG *)lp;
  if (code == MSGF_MENU && m && m->message == WM_MENUSELECT) {
    int id = LOWORD(m->wParam);
    if (id >= kitext.base && id <= kitext.last) {
      KitMenuSelect(id);
      return 1;
    }
  }
  return CallNextHookEx(kitext.filterhook, code, wp, lp);
}

void KitMenuSelect(int id) {
  const ExtSkeleton *p = kitext.params;
  if (!p || !p->help) return;
  unsigned offset = (unsigned)((id & 0xffff) - kitext.base);
  if (offset < (unsigned)p->ncommands && p->help[offset]) tev.LeftStatus(p->help[offset]);
}

int KitInitExtension(const ExtSkeleton *p, HWND mainwnd, HINSTANCE tevmodule, HINSTANCE self) {
  kitext.tevmodule = tevmodule;
  kitext.self = self;
  int bound = (p->flags & KIT_BIND_SHORT) ? BindTevFuncsShort(tevmodule) : BindTevFuncs(tevmodule);
  if (bound && (p->flags & KIT_BIND_DEBUG)) bound = BindTevDebugFuncs(tevmodule);
  if (bound && (p->flags & KIT_BIND_CYCLE)) bound = BindTevCycleFuncs(tevmodule);
  if (!bound) return 0;
  if ((p->flags & KIT_SIMULATION_ONLY) && tev.GetExecutionType() != 1) {
    MessageBox(nullptr, "Extension Requires a SIMULATION TEV", "EXTENSION", MB_OK);
    return 0;
  }
  if (kitext.initialised) return 1;
  kitext.params = p;
  kitext.mainwnd = mainwnd;
  kitext.mdi = tev.GetTevMDIWindow();
  if (!RegisterExtensionClasses(self, p->kinds, p->nkinds)) return 0;
  kitext.base = tev.AllocateMenuIDs(p->ncommands);
  kitext.last = kitext.base + p->ncommands - 1;
  HMENU loaded = LoadMenu(self, p->menu);
  if (!loaded) return 0;
  HMENU mainmenu = GetMenu(mainwnd);
  int pos = tev.GetMenuPosition(p->sharedtitle);
  if (pos == -1) {
    KitRenumberMenu(loaded, kitext.base);
    kitext.itemindex = 0;
    kitext.menupos = tev.GetMenuInsertPos();
    InsertMenu(mainmenu, kitext.menupos, MF_BYPOSITION | MF_POPUP, (UINT_PTR)loaded, p->sharedtitle);
  } else {
    HMENU own = GetSubMenu(loaded, 0);
    KitRenumberMenu(own, kitext.base);
    int len = GetMenuString(loaded, 0, nullptr, 0, MF_BYPOSITION);
    std::string title(len > 0 ? len : 0, '\0');
    if (len > 0) GetMenuString(loaded, 0, title.data(), len + 1, MF_BYPOSITION);
    // The submenu moves into the shared popup; the empty bar it came in goes.
    RemoveMenu(loaded, 0, MF_BYPOSITION);
    DestroyMenu(loaded);
    HMENU shared = GetSubMenu(mainmenu, pos);
    int count = GetMenuItemCount(shared);
    InsertMenu(shared, count, MF_BYPOSITION | MF_SEPARATOR, 0, nullptr);
    InsertMenu(shared, count + 1, MF_BYPOSITION | MF_POPUP | MF_GRAYED, (UINT_PTR)own, title.c_str());
    kitext.menupos = pos;
    kitext.itemindex = count + 1;
  }
  DrawMenuBar(mainwnd);
  DWORD thread = GetCurrentThreadId();
  if (!kitext.msghook) kitext.msghook = SetWindowsHookEx(WH_GETMESSAGE, KitGetMsgProc, self, thread);
  if (!kitext.filterhook) kitext.filterhook = SetWindowsHookEx(WH_MSGFILTER, KitHookMenuProc, self, thread);
  kitext.statuscb = tev.RegisterStatusFunction(KitStatusCallback);
  kitext.loadcb = tev.RegisterLoadFunction(KitLoadCallback);
  if (p->initmenu) p->initmenu();
  kitext.initialised = 1;
  return 1;
}

int KitCloseExtension(void) {
  const ExtSkeleton *p = kitext.params;
  if (!p) return 0;
  tev.UnRegisterLoadFunction(kitext.loadcb);
  tev.UnRegisterStatusFunction(kitext.statuscb);
  kitext.loadcb = kitext.statuscb = nullptr;
  UnregisterExtensionClasses(kitext.self, p->kinds, p->nkinds);
  UnregisterChildMenuClass();
  // The hooks stay installed: the library stays loaded until tev exits.
  kitext.initialised = 0;
  return 1;
}
