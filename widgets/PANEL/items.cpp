// The registry of item kinds: discovery of the item libraries in
// "panels/items" under the debugger's folder, and their lazy binding.
#include <cstdlib>
#include <cstring>
#include <string>

#include "panel.h"

PanelExt panelext;

namespace {

char *dup(const char *text) { return strdup(text ? text : ""); }

const char *const required[] = {"ItemName", "ItemInit", "ItemAdd", "ItemDelete", "ItemProperties"};

}  // namespace

int ScanItemTypes(void) {
  std::string pattern = std::string(tev.GetTevDir()) + "panels/items/*" MODULE_SUFFIX;
  WIN32_FIND_DATA fd;
  HANDLE find = FindFirstFile(pattern.c_str(), &fd);
  if (find == INVALID_HANDLE_VALUE) return 0;
  const DWORD temporary = 0x100;   // the platform's value
  const DWORD skip = FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | temporary;
  int count = 0;
  do {
    if (!(fd.dwFileAttributes & skip)) count += QualifyItemDll(pattern.c_str(), fd.cFileName);
  } while (FindNextFile(find, &fd));
  FindClose(find);
  return count;
}

int QualifyItemDll(const char *pattern, const char *file) {
  std::string path = pattern;
  path = path.substr(0, path.rfind('/') + 1) + file;
  HMODULE mod = LoadLibrary(path.c_str());
  if (!mod) return 0;
  for (const char *name : required)
    if (!GetProcAddress(mod, name)) {
      FreeLibrary(mod);
      return 0;
    }
  auto *type = (ItemType *)calloc(1, sizeof(ItemType));
  if (!type) {
    FreeLibrary(mod);
    return 0;
  }
  type->path = dup(path.c_str());
  type->name = dup(((ItemNameProc)GetProcAddress(mod, "ItemName"))());
  auto version = (ItemVersionProc)GetProcAddress(mod, "ItemVersion");
  type->version = dup(version ? version() : "Unknown");
  auto help = (ItemHelpProc)GetProcAddress(mod, "ItemHelp");
  type->help = dup(help ? help() : "");
  // A copy: the library's own resources go when it is unloaded below.
  if (HICON icon = LoadIcon(mod, "ICONDEF")) type->icon = CopyIcon(icon);
  ItemType **tail = &panelext.types;
  while (*tail) tail = &(*tail)->next;
  *tail = type;
  FreeLibrary(mod);
  return 1;
}

int BindItemType(ItemType *type) {
  if (type->module) return 1;
  HMODULE mod = LoadLibrary(type->path);
  if (!mod) return 0;
  auto init = (ItemInitProc)GetProcAddress(mod, "ItemInit");
  if (!init || !init(kitext.tevmodule, mod)) {
    // Tried again at the kind's next use.
    FreeLibrary(mod);
    return 0;
  }
  type->module = mod;
  type->ItemInit = init;
#define BIND(name) type->name = (name##Proc)GetProcAddress(mod, #name)
  BIND(ItemName);
  BIND(ItemAdd);
  BIND(ItemCopy);
  BIND(ItemDelete);
  BIND(ItemPaste);
  BIND(ItemProperties);
  BIND(ItemActivate);
  BIND(ItemSuspend);
  BIND(ItemLoad);
  BIND(ItemSave);
  BIND(ItemMoveable);
#undef BIND
  return 1;
}

ItemType *ItemTypeAt(int index) {
  ItemType *t = panelext.types;
  for (int i = 0; t && i < index; i++) t = t->next;
  return index < 0 ? nullptr : t;
}

ItemType *FindItemType(const char *name) {
  for (ItemType *t = panelext.types; t; t = t->next)
    if (strcmp(t->name, name) == 0) return t;
  return nullptr;
}
