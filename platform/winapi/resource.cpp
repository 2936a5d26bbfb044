// Resources registered per module: menus, dialog templates, strings,
// accelerators, icons, bitmaps and raw data; the Load* lookups over them.
#include "internal.h"

#include <algorithm>
#include <cstring>
#include <list>

namespace wa {

struct MenuRes {
  // A flat list in template order: a popup's entries follow it directly. findmenures hands out the
  // address of the first item without a count, so a reader finds the end by the MF_END flags.
  std::vector<MENUITEMDEF> items;
};
struct DialogRes {
  // tmpl.items points into the vector below, so the two must be stored and replaced together.
  DLGTEMPLATE tmpl;
  std::vector<DLGITEMTEMPLATE> items;
};
struct IconRec {
  std::vector<IconImage> images;   // one per size
};
struct BitmapRec {
  int cx = 0, cy = 0;
  std::vector<DWORD> pixels;
};
struct DataRes {
  std::vector<uint8_t> bytes;
};
struct ModuleRes {
  std::map<ResName, MenuRes> menus;
  std::map<ResName, DialogRes> dialogs;
  std::map<UINT, std::string> strings;
  std::map<ResName, std::vector<ACCEL>> accels;
  std::map<ResName, IconRec> icons;
  std::map<ResName, BitmapRec> bitmaps;
  // Keyed by type first, then name; FindResource builds its key in the same order.
  std::map<std::pair<ResName, ResName>, DataRes> data;
};

// Guarded by mx, like the other tables here. Map nodes do not move when others are added, so the
// addresses handed out by the find calls survive further registrations under other names.
static std::map<HINSTANCE, ModuleRes> res;
// A list rather than a vector: short strings keep their characters inside the string object, so
// moving it would break the pointers keep() gave out. Entries stay even after resetresources.
static std::list<std::string> texts;   // owned copies of registered texts; stable addresses
static std::unordered_map<uintptr_t, std::vector<ACCEL>> acceltables;
static std::unordered_map<uintptr_t, const DataRes *> found;   // HRSRC handles

// Null stands for the main module. Registration and lookup both go through here, so a resource
// registered with null is also found by the main module's handle.
static HINSTANCE key(HINSTANCE i) { return i ? i : mainmodule(); }
// Null and integer ids pass through unchanged, since an integer id is not an address to read from.
// Call with mx held, because it adds to texts.
static LPCSTR keep(LPCSTR s) {
  if (!s || IS_INTRESOURCE(s)) return s;
  texts.emplace_back(s);
  return texts.back().c_str();
}

// The result points into the stored menu, not to a copy: registering the same name again or
// resetting the resources ends its life.
const MENUITEMDEF *findmenures(HINSTANCE inst, LPCSTR name) {
  if (!name) return nullptr;
  std::lock_guard<wa::LayerMutex> g(mx);
  auto m = res.find(key(inst));
  if (m == res.end()) return nullptr;
  auto it = m->second.menus.find(resname(name));
  return it == m->second.menus.end() ? nullptr : it->second.items.data();
}
const DLGTEMPLATE *finddialogres(HINSTANCE inst, LPCSTR name) {
  if (!name) return nullptr;
  std::lock_guard<wa::LayerMutex> g(mx);
  auto m = res.find(key(inst));
  if (m == res.end()) return nullptr;
  auto it = m->second.dialogs.find(resname(name));
  return it == m->second.dialogs.end() ? nullptr : &it->second.tmpl;
}

// Stock cursors and icons have fixed handles derived from their ids, so
// that tests and callers can compare them.
HCURSOR stockcursor(UINT id) { return (HCURSOR)(uintptr_t)(0x100000 + id * 4); }

void resetresources() {
  std::lock_guard<wa::LayerMutex> g(mx);
  res.clear();
  acceltables.clear();
  found.clear();
}
// Accelerator tables already loaded from the module are copies under their own handles and keep
// working.
void dropmoduleresources(HINSTANCE inst) {
  std::lock_guard<wa::LayerMutex> g(mx);
  res.erase(inst);
}

}  // namespace wa

using namespace wa;

BOOL RegisterMenuResource(HINSTANCE inst, LPCSTR name, const MENUITEMDEF *items) {
  if (!name || !items) return FALSE;
  std::lock_guard<wa::LayerMutex> g(mx);
  MenuRes m;
  // Copy up to the MF_END that closes the top level.
  int depth = 1;
  // No count is given, so the caller's array must close each level with MF_END. Example: a popup
  // flagged MF_POPUP and MF_END leaves depth at 1, then its only item with MF_END brings it to 0,
  // and the copy stops after two entries.
  for (const MENUITEMDEF *d = items; depth > 0; d++) {
    m.items.push_back(MENUITEMDEF{d->flags, d->id, keep(d->text)});
    if (d->flags & MF_POPUP) {
      depth++;
      if (d->flags & MF_END) depth--;   // its level ends once the popup's items end
      continue;
    }
    if (d->flags & MF_END) depth--;
  }
  res[key(inst)].menus[resname(name)] = std::move(m);
  return TRUE;
}

BOOL RegisterDialogResource(HINSTANCE inst, LPCSTR name, const DLGTEMPLATE *t) {
  if (!name || !t || t->cdit < 0) return FALSE;
  std::lock_guard<wa::LayerMutex> g(mx);
  DialogRes d;
  // This also copies the pointer to the caller's item array, which stands until the last step
  // replaces it.
  d.tmpl = *t;
  d.tmpl.caption = keep(t->caption);
  d.tmpl.menu = keep(t->menu);
  d.tmpl.cls = keep(t->cls);
  d.tmpl.font = keep(t->font);
  for (int i = 0; i < t->cdit; i++) {
    DLGITEMTEMPLATE it = t->items[i];
    it.cls = keep(it.cls);
    it.text = keep(it.text);
    d.items.push_back(it);
  }
  auto &slot = res[key(inst)].dialogs[resname(name)];
  slot = std::move(d);
  // Set only after the move, so that it refers to the vector in its final place and no longer to
  // the caller's array.
  slot.tmpl.items = slot.items.data();
  return TRUE;
}

BOOL RegisterStringResources(HINSTANCE inst, const STRINGDEF *strings, int count) {
  if (!strings || count < 0) return FALSE;
  std::lock_guard<wa::LayerMutex> g(mx);
  auto &m = res[key(inst)].strings;
  // Strings merge into those the module already has, and a repeated id takes the later text. A
  // null text is stored as empty, which LoadString finds, unlike a missing id.
  for (int i = 0; i < count; i++) m[strings[i].id] = strings[i].text ? strings[i].text : "";
  return TRUE;
}

BOOL RegisterAcceleratorResource(HINSTANCE inst, LPCSTR name, const ACCEL *table, int count) {
  // Refusing an empty table here means LoadAccelerators has at least one entry to pass to
  // CreateAcceleratorTable, which rejects a count of zero.
  if (!name || !table || count <= 0) return FALSE;
  std::lock_guard<wa::LayerMutex> g(mx);
  res[key(inst)].accels[resname(name)] = std::vector<ACCEL>(table, table + count);
  return TRUE;
}

BOOL RegisterIconResource(HINSTANCE inst, LPCSTR name, int cx, int cy, const DWORD *pixels) {
  if (!name || cx <= 0 || cy <= 0 || cx > 1024 || cy > 1024) return FALSE;
  std::lock_guard<wa::LayerMutex> g(mx);
  // The caller must supply cx * cy pixels; null gives an image of zeros. The cast makes the
  // product a size_t before it can overflow an int.
  IconImage img{cx, cy, pixels ? std::vector<DWORD>(pixels, pixels + (size_t)cx * cy) : std::vector<DWORD>((size_t)cx * cy, 0)};
  auto &images = res[key(inst)].icons[resname(name)].images;
  // Registering a size again replaces that size; another size is added.
  auto same = std::find_if(images.begin(), images.end(), [&](const IconImage &i) { return i.cx == cx && i.cy == cy; });
  if (same != images.end()) *same = std::move(img);
  else images.push_back(std::move(img));
  return TRUE;
}

BOOL RegisterBitmapResource(HINSTANCE inst, LPCSTR name, int cx, int cy, const DWORD *pixels) {
  if (!name || cx <= 0 || cy <= 0) return FALSE;
  std::lock_guard<wa::LayerMutex> g(mx);
  BitmapRec b;
  b.cx = cx;
  b.cy = cy;
  if (pixels) b.pixels.assign(pixels, pixels + (size_t)cx * cy);
  else b.pixels.assign((size_t)cx * cy, 0);
  res[key(inst)].bitmaps[resname(name)] = std::move(b);
  return TRUE;
}

BOOL RegisterDataResource(HINSTANCE inst, LPCSTR name, LPCSTR type, const void *data, DWORD size) {
  // Null data is accepted only with size 0, which stores an empty resource.
  if (!name || !type || (!data && size)) return FALSE;
  std::lock_guard<wa::LayerMutex> g(mx);
  DataRes d;
  d.bytes.assign((const uint8_t *)data, (const uint8_t *)data + size);
  res[key(inst)].data[{resname(type), resname(name)}] = std::move(d);
  return TRUE;
}

int LoadString(HINSTANCE inst, UINT id, LPSTR buf, int size) {
  std::lock_guard<wa::LayerMutex> g(mx);
  auto m = res.find(key(inst));
  const std::string *s = nullptr;
  if (m != res.end()) {
    auto it = m->second.strings.find(id);
    if (it != m->second.strings.end()) s = &it->second;
  }
  if (!s) {
    if (buf && size > 0) buf[0] = 0;
    SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
    return 0;
  }
  // The string exists but there is nowhere to put it: 0 is returned and the last error is left
  // alone.
  if (!buf) return 0;
  if (size == 0) {
    // The platform hands out a read-only pointer to the text itself.
    *(const char **)buf = s->c_str();
    return (int)s->size();
  }
  // size counts the closing zero. "Cancel" with size 5 copies min(6, 4) = 4 characters, so buf
  // holds "Canc" and 4 is returned.
  int n = std::min((int)s->size(), size - 1);
  memcpy(buf, s->data(), n);
  buf[n] = 0;
  return n;
}

namespace wa {
// Copies the images out while the lock is held, so the caller's set does not change with later
// registrations. On failure *images is left untouched.
bool findiconres(HINSTANCE inst, LPCSTR name, std::vector<IconImage> *images) {
  if (!name) return false;
  std::lock_guard<wa::LayerMutex> g(mx);
  auto m = res.find(key(inst));
  if (m == res.end()) return false;
  auto it = m->second.icons.find(resname(name));
  if (it == m->second.icons.end()) return false;
  *images = it->second.images;
  return true;
}
bool findbitmapres(HINSTANCE inst, LPCSTR name, int *cx, int *cy, std::vector<DWORD> *pixels) {
  if (!name) return false;
  std::lock_guard<wa::LayerMutex> g(mx);
  auto m = res.find(key(inst));
  if (m == res.end()) return false;
  auto it = m->second.bitmaps.find(resname(name));
  if (it == m->second.bitmaps.end()) return false;
  *cx = it->second.cx;
  *cy = it->second.cy;
  *pixels = it->second.pixels;
  return true;
}
// A different base from stockcursor keeps the two handle ranges apart for ids below 0x40000: id
// 32512 gives 0x21FC00 here and 0x11FC00 there.
HICON stockicon(UINT id) { return (HICON)(uintptr_t)(0x200000 + id * 4); }
}  // namespace wa

HACCEL CreateAcceleratorTable(const ACCEL *table, int count) {
  if (!table || count <= 0) return nullptr;
  std::lock_guard<wa::LayerMutex> g(mx);
  HACCEL h = (HACCEL)newid();
  acceltables[(uintptr_t)h] = std::vector<ACCEL>(table, table + count);
  return h;
}
// Each call makes a new handle with its own copy of the entries, so registering the resource again
// does not alter tables already loaded.
HACCEL LoadAccelerators(HINSTANCE inst, LPCSTR name) {
  std::vector<ACCEL> t;
  {
    std::lock_guard<wa::LayerMutex> g(mx);
    auto m = res.find(key(inst));
    if (m == res.end() || !name) return nullptr;
    auto it = m->second.accels.find(resname(name));
    if (it == m->second.accels.end()) {
      SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
      return nullptr;
    }
    t = it->second;
  }
  return CreateAcceleratorTable(t.data(), (int)t.size());
}
BOOL DestroyAcceleratorTable(HACCEL a) {
  std::lock_guard<wa::LayerMutex> g(mx);
  return acceltables.erase((uintptr_t)a) > 0;
}
int CopyAcceleratorTable(HACCEL a, LPACCEL out, int count) {
  std::lock_guard<wa::LayerMutex> g(mx);
  auto it = acceltables.find((uintptr_t)a);
  if (it == acceltables.end()) return 0;
  // A null buffer asks for the number of entries, so a caller can size its array first.
  if (!out) return (int)it->second.size();
  int n = std::min(count, (int)it->second.size());
  std::copy(it->second.begin(), it->second.begin() + n, out);
  return n;
}

int TranslateAccelerator(HWND h, HACCEL a, LPMSG m) {
  if (!m || !h) return 0;
  bool virt = m->message == WM_KEYDOWN || m->message == WM_SYSKEYDOWN;
  bool chr = m->message == WM_CHAR || m->message == WM_SYSCHAR;
  if (!virt && !chr) return 0;
  std::vector<ACCEL> t;
  {
    std::lock_guard<wa::LayerMutex> g(mx);
    auto it = acceltables.find((uintptr_t)a);
    if (it == acceltables.end()) return 0;
    // Works on a copy so that the lock is free while messages are sent below; the window procedure
    // may even destroy this table.
    t = it->second;
  }
  // A negative key state means the key is down. The WM_SYS messages count as Alt by themselves,
  // whatever the key state says.
  BYTE mods = (GetKeyState(VK_SHIFT) < 0 ? FSHIFT : 0) | (GetKeyState(VK_CONTROL) < 0 ? FCONTROL : 0) |
              (GetKeyState(VK_MENU) < 0 || m->message == WM_SYSKEYDOWN || m->message == WM_SYSCHAR ? FALT : 0);
  for (const ACCEL &e : t) {
    bool match;
    // Key entries need exactly the same modifiers: one with FCONTROL alone does not fire while
    // Shift is down too. Character entries compare only Alt, because Shift and Ctrl have already
    // shaped the character.
    if (e.fVirt & FVIRTKEY) match = virt && e.key == m->wParam && (e.fVirt & (FSHIFT | FCONTROL | FALT)) == mods;
    else match = chr && e.key == m->wParam && ((e.fVirt & FALT) != 0) == ((mods & FALT) != 0);
    if (!match) continue;
    // A command whose menu item is greyed is not sent, as on the platform.
    HMENU menu = GetMenu(h);
    if (menu) {
      UINT st = GetMenuState(menu, e.cmd, MF_BYCOMMAND);
      // A state of -1 means the menu has no such command, and the command is still sent. For a
      // greyed one the answer is 1, so the key counts as used up and no later entry is tried.
      if (st != (UINT)-1 && (st & (MF_GRAYED | MF_DISABLED))) return 1;
      SendMessage(h, WM_INITMENU, (WPARAM)menu, 0);
    }
    // The high word 1 tells the window that the command came from an accelerator; a menu choice
    // gives 0.
    SendMessage(h, WM_COMMAND, MAKEWPARAM(e.cmd, 1), 0);
    return 1;
  }
  return 0;
}

HRSRC FindResource(HINSTANCE inst, LPCSTR name, LPCSTR type) {
  if (!name || !type) return nullptr;
  std::lock_guard<wa::LayerMutex> g(mx);
  auto m = res.find(key(inst));
  if (m == res.end()) {
    SetLastError(ERROR_RESOURCE_TYPE_NOT_FOUND);
    return nullptr;
  }
  ResName n = resname(name), t = resname(type);
  auto it = m->second.data.find({t, n});
  if (it == m->second.data.end()) {
    // Typed resources registered through their own calls are found too, as
    // empty data: callers only test for their presence.
    static const DataRes empty;
    bool present = false;
    // Only integer types are compared, so a type given as text is matched against registered data
    // alone.
    if (t.isint && t.id == 4) present = m->second.menus.count(n);
    if (t.isint && t.id == 5) present = m->second.dialogs.count(n);
    if (t.isint && t.id == 9) present = m->second.accels.count(n);
    if (t.isint && t.id == 3) present = m->second.icons.count(n);
    if (t.isint && t.id == 2) present = m->second.bitmaps.count(n);
    if (!present) {
      SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
      return nullptr;
    }
    HRSRC h = (HRSRC)newid();
    // The shared record is static, so its address stays good; SizeofResource reports 0 for it and
    // LockResource still answers non-null.
    found[(uintptr_t)h] = &empty;
    return h;
  }
  HRSRC h = (HRSRC)newid();
  // Every lookup adds a handle, so finding the same resource twice gives two handles to one
  // record.
  found[(uintptr_t)h] = &it->second;
  return h;
}
HGLOBAL LoadResource(HINSTANCE, HRSRC r) {
  std::lock_guard<wa::LayerMutex> g(mx);
  auto it = found.find((uintptr_t)r);
  // The result is the address of the record itself, not another id, which lets LockResource cast
  // it back without a lookup or the lock.
  return it == found.end() ? nullptr : (HGLOBAL)it->second;
}
LPVOID LockResource(HGLOBAL r) {
  if (!r) return nullptr;
  auto *d = (const DataRes *)r;
  // An empty vector may have a null data pointer, which would look like a failure. The record's
  // own address stands in; it only shows presence and must not be read as resource bytes.
  return (LPVOID)(d->bytes.empty() ? (const void *)d : (const void *)d->bytes.data());
}
DWORD SizeofResource(HINSTANCE, HRSRC r) {
  std::lock_guard<wa::LayerMutex> g(mx);
  auto it = found.find((uintptr_t)r);
  return it == found.end() ? 0 : (DWORD)it->second->bytes.size();
}
// Nothing is released, since the bytes belong to the module's table. FALSE is what the platform's
// call returns for success.
BOOL FreeResource(HGLOBAL) { return FALSE; }
