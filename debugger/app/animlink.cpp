// The animation link: when the outside modelling tool's link library is
// installed, it is told when the target starts and stops running and which
// event fired, and the user connects and disconnects the tool from the
// MODELLER popup. Every failure of the library is silent.
#include <dlfcn.h>
#include <link.h>

#include <cstdlib>
#include <string>

#include "app/exthost.h"
#include "frame/gui.h"
#include "app/mainframe.h"

AnimLink animlink;

namespace {

#define ANIMLIB "tevamc" MODULE_SUFFIX

// The program's folder first, then the system's library search path (the
// current folder is no place to take code from).
HMODULE loadlink(void) {
  std::string beside = tevdir + ANIMLIB;
  if (GetFileAttributes(beside.c_str()) != INVALID_FILE_ATTRIBUTES) return LoadLibrary(beside.c_str());
  void *dl = dlopen(ANIMLIB, RTLD_LAZY | RTLD_LOCAL);
  if (!dl) return nullptr;
  std::string path;
  struct link_map *map = nullptr;
  if (dlinfo(dl, RTLD_DI_LINKMAP, &map) == 0 && map && map->l_name) path = map->l_name;
  HMODULE mod = path.empty() ? nullptr : LoadLibrary(path.c_str());
  dlclose(dl);
  return mod;
}

void forget(void) {
  HMODULE mod = animlink.module;
  HMENU menu = animlink.menu;
  animlink = AnimLink{};
  animlink.menu = menu;
  if (mod) FreeLibrary(mod);
}

void onexit(void) {
  if (animlink.module) FreeLibrary(animlink.module);
  animlink.module = nullptr;
}

template <typename T>
bool bind(T *slot, const char *name) {
  *slot = (T)GetProcAddress(animlink.module, name);
  return *slot != nullptr;
}

}  // namespace

void InitAnimationLink(void) {
  animlink = AnimLink{};
  animlink.module = loadlink();
  if (!animlink.module) return;
  // The popup stays, even when the library turns out unusable.
  HMENU bar = guiwnds.mainwnd ? GetMenu(guiwnds.mainwnd) : nullptr;
  HMENU loaded = LoadMenu(FrameInstance(), "MODELLINK");
  animlink.menu = loaded ? GetSubMenu(loaded, 0) : nullptr;
  if (bar && animlink.menu) {
    // The popup moves into the menu bar; the bar it came in goes.
    RemoveMenu(loaded, 0, MF_BYPOSITION);
    AppendMenu(bar, MF_POPUP, (UINT_PTR)animlink.menu, "MODELLER");
    DrawMenuBar(guiwnds.mainwnd);
  }
  if (loaded) DestroyMenu(loaded);
  bool usable = bind(&animlink.init, "_AMC_Init") &&
                animlink.init(GetModuleHandle(nullptr), animlink.module, guiwnds.mainwnd) &&
                bind(&animlink.close, "_AMC_Close") && bind(&animlink.running, "_AMC_Running") &&
                bind(&animlink.stopped, "_AMC_Stopped") && bind(&animlink.comminit, "_AMC_CommInit") &&
                bind(&animlink.bkptcheck, "_AMC_BkptCheck");
  if (!usable) {
    forget();
    return;
  }
  static bool registered;
  if (!registered) registered = atexit(onexit) == 0;
}

void ConnectAnimation(void) {
  if (!animlink.connected && animlink.comminit) animlink.connected = animlink.comminit() ? 1 : 0;
}

void DisconnectAnimation(void) {
  if (animlink.close) animlink.close();
  animlink.connected = 0;
}

void AnimationRunning(void) {
  if (animlink.running) animlink.running();
}

void AnimationStopped(void) {
  if (animlink.stopped) animlink.stopped();
}

void AnimationBkptCheck(int event) {
  if (animlink.bkptcheck) animlink.bkptcheck(event);
}
