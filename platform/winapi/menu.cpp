// Menus: bars and popups, their items and states, and the menu loop that
// tracking a popup or choosing from a bar runs.
#include "internal.h"

#include <algorithm>
#include <cstring>

namespace wa {

// Holds the menus in one table from handle to MenuRec, with popups linked to their parents by
// handle. The public calls take mx, find the record with menu and the item with finditem, and read
// or change it there. CreateMenu, LoadMenu and buildmenu make menus; DestroyMenu removes one with
// its popups. Choosing runs through menuloop, or through TrackPopupMenu, which adds the owner's
// messages around it. Handles, ids and items are copied out under mx before the owner is messaged,
// because its handlers may change the menus.
static std::unordered_map<uintptr_t, std::unique_ptr<MenuRec>> menus;
// Set by EndMenu and polled by menuloop, which clears it on entry so that an earlier request does
// not close the next menu. Guarded by mx.
bool endmenu;

// Call with mx held. The record belongs to the table and the pointer is good until the menu is
// destroyed.
MenuRec *menu(HMENU m) {
  auto it = menus.find((uintptr_t)m);
  return it == menus.end() ? nullptr : it->second.get();
}

static HMENU newmenu(bool popup) {
  std::lock_guard<wa::LayerMutex> g(mx);
  HMENU h = (HMENU)newid();
  auto r = std::make_unique<MenuRec>();
  r->popup = popup;
  menus[(uintptr_t)h] = std::move(r);
  return h;
}

// Finds an item by command (searching popups too) or by position.
static MenuItem *finditem(HMENU m, UINT item, UINT flags, HMENU *owner = nullptr, int *pos = nullptr) {
  MenuRec *r = menu(m);
  if (!r) return nullptr;
  if (flags & MF_BYPOSITION) {
    if (item >= r->items.size()) return nullptr;
    if (owner) *owner = m;
    if (pos) *pos = (int)item;
    return &r->items[item];
  }
  for (size_t i = 0; i < r->items.size(); i++) {
    MenuItem &it = r->items[i];
    if (!(it.type & MF_POPUP) && it.id == item) {
      if (owner) *owner = m;
      if (pos) *pos = (int)i;
      return &it;
    }
    if (it.type & MF_POPUP) {
      // A popup is searched when it is reached, before the items after it, so with duplicate ids
      // the first in menu order is found.
      if (MenuItem *sub = finditem(it.sub, item, flags, owner, pos)) return sub;
    }
  }
  // A popup item may also be named by its submenu handle.
  for (size_t i = 0; i < r->items.size(); i++)
    if ((r->items[i].type & MF_POPUP) && (UINT)(uintptr_t)r->items[i].sub == item) {
      if (owner) *owner = m;
      if (pos) *pos = (int)i;
      return &r->items[i];
    }
  return nullptr;
}

// The type bits that the MENUITEMINFO calls accept from fType; other bits fall away.
static const UINT typebits = MF_SEPARATOR | MF_POPUP | MF_BITMAP | MF_OWNERDRAW | MF_MENUBREAK | MF_MENUBARBREAK |
                             MF_HELP | MFT_RADIOCHECK;
static const UINT statebits = MF_GRAYED | MF_DISABLED | MF_CHECKED | MF_HILITE | MF_DEFAULT;

// Builds a detached item from the flags, id and text of the classic menu calls. What id and text
// mean depends on the flags: for a popup id is the submenu handle, and for a bitmap text is a
// handle and not a string.
static MenuItem makeitem(UINT flags, UINT_PTR id, LPCSTR text) {
  MenuItem it;
  // MF_OWNERDRAW shares its bit with MF_APPEND, MFT_RADIOCHECK with MF_DELETE:
  // only the type and state bits that a plain item carries are kept.
  it.type = flags & (MF_SEPARATOR | MF_POPUP | MF_BITMAP | MF_MENUBREAK | MF_MENUBARBREAK | MF_HELP);
  it.state = flags & (MF_GRAYED | MF_DISABLED | MF_CHECKED | MF_HILITE | MF_DEFAULT);
  if (flags & MF_POPUP) {
    it.sub = (HMENU)id;
    // A popup has no command of its own; GetMenuItemID reports the same -1 for it.
    it.id = (UINT)-1;
  } else {
    it.id = (UINT)id;
  }
  if (!(flags & (MF_SEPARATOR | MF_BITMAP)) && text) it.text = text;
  if (flags & MF_BITMAP) it.data = (ULONG_PTR)text;
  // A separator gets id 0 whatever was passed in.
  if (!(flags & MF_POPUP) && (flags & MF_SEPARATOR)) it.id = 0;
  return it;
}

// Turns the flat array into a tree with a stack of open levels. Take File, with Open and Exit
// flagged MF_END, then Help flagged MF_END, with About flagged MF_END: Exit closes File, Help
// leaves null and Help on the stack, and About closes both, which ends the loop. A null array
// gives an empty menu.
HMENU buildmenu(const MENUITEMDEF *items) {
  // Each level ends with an item flagged MF_END.
  HMENU top = CreateMenu();
  std::vector<HMENU> stack{top};
  for (const MENUITEMDEF *d = items; d && !stack.empty(); d++) {
    // Not null here: the null marks of levels that have ended are popped together with the level
    // above them.
    HMENU cur = stack.back();
    // In the Windows headers MF_END has the same value as MF_HILITE, so left in place it would be
    // stored as a highlighted state.
    UINT f = d->flags & ~MF_END;
    if (f & MF_POPUP) {
      HMENU sub = CreatePopupMenu();
      AppendMenu(cur, f, (UINT_PTR)sub, d->text);
      if (d->flags & MF_END) {
        // A popup that ends its level still has its own items to come.
        stack.back() = nullptr;
      }
      stack.push_back(sub);
      continue;
    }
    AppendMenu(cur, f, d->id, d->text);
    if (d->flags & MF_END) {
      stack.pop_back();
      while (!stack.empty() && stack.back() == nullptr) stack.pop_back();
    }
  }
  return top;
}

// ----------------------------------------------------------- menu loop
static void sendmenuselect(HWND owner, HMENU m, int pos) {
  MenuItem it;
  {
    std::lock_guard<wa::LayerMutex> g(mx);
    MenuRec *r = menu(m);
    if (!r || pos < 0 || pos >= (int)r->items.size()) return;
    it = r->items[pos];
  }
  // The flags travel in the upper 16 bits of wParam, so higher bits are cut off.
  UINT flags = (it.type | it.state) & 0xFFFF;
  flags |= MF_HILITE;
  // By the rule of WM_MENUSELECT a popup is named by its position and a command by its id.
  UINT id = (it.type & MF_POPUP) ? (UINT)pos : it.id;
  SendMessage(owner, WM_MENUSELECT, MAKEWPARAM(id, flags), (LPARAM)m);
}

// The path of popups and positions down to the item with the command id.
static bool findpath(HMENU m, UINT id, std::vector<std::pair<HMENU, int>> &path) {
  MenuRec *r = menu(m);
  if (!r) return false;
  for (size_t i = 0; i < r->items.size(); i++) {
    MenuItem &it = r->items[i];
    path.push_back({m, (int)i});
    // Separators are left out because their id is 0 and they cannot be chosen.
    if (!(it.type & (MF_POPUP | MF_SEPARATOR)) && it.id == id) return true;
    if ((it.type & MF_POPUP) && findpath(it.sub, id, path)) return true;
    path.pop_back();
  }
  return false;
}

// Runs a menu whose choice is already known: it works off the waiting messages, then returns
// choice if the item exists and is enabled, otherwise 0. With notify off the caller sends the
// owner's menu messages itself, as TrackPopupMenu does.
UINT menuloop(HWND owner, HMENU m, bool popup, bool notify, UINT choice) {
  {
    std::lock_guard<wa::LayerMutex> g(mx);
    endmenu = false;
  }
  if (notify) {
    SendMessage(owner, WM_ENTERMENULOOP, popup, 0);
    if (popup) SendMessage(owner, WM_INITMENUPOPUP, (WPARAM)m, MAKELPARAM(0, FALSE));
    else SendMessage(owner, WM_INITMENU, (WPARAM)m, 0);
  }
  // What waits in the queue passes through the menu filter first; a button
  // press or EndMenu closes the menu without a choice.
  MSG msg;
  bool dismissed = false;
  // PeekMessage does not wait, so the loop ends as soon as the queue is empty.
  while (!dismissed && PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) {
    if (msg.message == WM_QUIT) {
      // The quit message has been taken from the queue and is posted again, so that the
      // application's own loop still gets it.
      PostQuitMessage((int)msg.wParam);
      dismissed = true;
      break;
    }
    if (CallMsgFilter(&msg, MSGF_MENU)) {
      std::lock_guard<wa::LayerMutex> g(mx);
      // A filter hook may have called EndMenu while it handled the message, and the continue would
      // skip the check at the end of the loop.
      if (endmenu) dismissed = true;
      continue;
    }
    if (msg.message == WM_LBUTTONDOWN || msg.message == WM_RBUTTONDOWN || msg.message == WM_MBUTTONDOWN) {
      // The press goes back to the front of the queue, so it is handled as an ordinary click once
      // the menu has closed.
      postfront(msg);
      dismissed = true;
      break;
    }
    TranslateMessage(&msg);
    DispatchMessage(&msg);
    std::lock_guard<wa::LayerMutex> g(mx);
    if (endmenu) dismissed = true;
  }
  UINT result = 0;
  if (!dismissed && choice) {
    std::vector<std::pair<HMENU, int>> path;
    bool enabled = false;
    {
      std::lock_guard<wa::LayerMutex> g(mx);
      if (findpath(m, choice, path)) {
        MenuItem &it = menu(path.back().first)->items[path.back().second];
        enabled = !(it.state & (MF_GRAYED | MF_DISABLED));
        // A command is out of reach if a popup on the way to it is grayed or disabled, even when
        // the item itself is enabled.
        for (auto &p : path) {
          MenuItem &step = menu(p.first)->items[p.second];
          if (&step != &it && (step.state & (MF_GRAYED | MF_DISABLED))) enabled = false;
        }
      }
    }
    if (notify) {
      // Replays the way down as a user would take it. For a command in a popup on a bar: select
      // the popup, announce its submenu with WM_INITMENUPOPUP, select the command. This happens
      // for a disabled item too, though the result is then 0.
      for (size_t i = 0; i < path.size(); i++) {
        sendmenuselect(owner, path[i].first, path[i].second);
        if (i + 1 < path.size()) {
          HMENU sub;
          {
            std::lock_guard<wa::LayerMutex> g(mx);
            sub = menu(path[i].first)->items[path[i].second].sub;
          }
          SendMessage(owner, WM_INITMENUPOPUP, (WPARAM)sub, MAKELPARAM(path[i].second, FALSE));
        }
      }
    }
    if (enabled) result = choice;
  }
  if (notify) {
    // Flags of 0xFFFF with a null menu are the standard sign that the menu has closed. It is sent
    // after a dismissal as well.
    SendMessage(owner, WM_MENUSELECT, MAKEWPARAM(0, 0xFFFF), 0);
    SendMessage(owner, WM_EXITMENULOOP, popup, 0);
  }
  return result;
}

void resetmenus() {
  std::lock_guard<wa::LayerMutex> g(mx);
  menus.clear();
  endmenu = false;
}

}  // namespace wa

using namespace wa;

HMENU CreateMenu() { return newmenu(false); }
HMENU CreatePopupMenu() { return newmenu(true); }
BOOL IsMenu(HMENU m) {
  std::lock_guard<wa::LayerMutex> g(mx);
  return menu(m) != nullptr;
}

// Destroys the menu and the popups below it. The record is erased before the recursion, so a popup
// already gone just gives FALSE, and a menu that contains itself does not recurse without end.
BOOL DestroyMenu(HMENU m) {
  std::vector<HMENU> subs;
  {
    std::lock_guard<wa::LayerMutex> g(mx);
    auto it = menus.find((uintptr_t)m);
    if (it == menus.end()) return FALSE;
    for (auto &i : it->second->items)
      if (i.type & MF_POPUP) subs.push_back(i.sub);
    menus.erase(it);
  }
  for (HMENU s : subs) DestroyMenu(s);
  return TRUE;
}

// Each call builds a new menu from the resource, so changes to one copy do not show in another.
HMENU LoadMenu(HINSTANCE inst, LPCSTR name) {
  const MENUITEMDEF *d = findmenures(inst, name);
  if (!d) {
    SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
    return nullptr;
  }
  return buildmenu(d);
}

HMENU GetMenu(HWND h) {
  std::lock_guard<wa::LayerMutex> g(mx);
  WndRec *w = wndl(h);
  // A child window has a control id in place of a menu, so null is returned for it.
  return (w && !(w->style & WS_CHILD)) ? w->menu : nullptr;
}
// A null menu takes the bar away. The former menu is not destroyed and can be set again later.
BOOL SetMenu(HWND h, HMENU m) {
  {
    std::lock_guard<wa::LayerMutex> g(mx);
    WndRec *w = wndl(h);
    if (!w || (w->style & WS_CHILD)) return FALSE;
    if (m && !menu(m)) return FALSE;
    w->menu = m;
    noteframe(w);
  }
  // The client area shrinks or grows by the bar.
  ncinvalidate(h);
  RECT cr;
  GetClientRect(h, &cr);
  // The owner gets WM_SIZE with the client size as it now is, so that it lays out its contents
  // anew.
  SendMessage(h, WM_SIZE, SIZE_RESTORED, MAKELPARAM(cr.right, cr.bottom));
  return TRUE;
}

// The menu is built on the first request and kept in the window record, so what the application
// changes in it stays. With revert set the kept menu is dropped and null returned; the next plain
// call builds a new one.
HMENU GetSystemMenu(HWND h, BOOL revert) {
  HMENU old;
  {
    std::lock_guard<wa::LayerMutex> g(mx);
    WndRec *w = wndl(h);
    if (!w) return nullptr;
    old = w->sysmenu;
    // Detached under the lock first, so the record no longer holds the handle when the menu is
    // destroyed.
    if (revert) w->sysmenu = nullptr;
  }
  if (revert) {
    if (old) DestroyMenu(old);
    return nullptr;
  }
  if (old) return old;
  HMENU m = CreatePopupMenu();
  AppendMenu(m, MF_STRING, SC_RESTORE, "&Restore");
  AppendMenu(m, MF_STRING, SC_MOVE, "&Move");
  AppendMenu(m, MF_STRING, SC_SIZE, "&Size");
  AppendMenu(m, MF_STRING, SC_MINIMIZE, "Mi&nimize");
  AppendMenu(m, MF_STRING, SC_MAXIMIZE, "Ma&ximize");
  AppendMenu(m, MF_SEPARATOR, 0, nullptr);
  AppendMenu(m, MF_STRING, SC_CLOSE, "&Close\tAlt+F4");
  std::lock_guard<wa::LayerMutex> g(mx);
  if (WndRec *w = wndl(h)) w->sysmenu = m;
  return m;
}

HMENU GetSubMenu(HMENU m, int pos) {
  std::lock_guard<wa::LayerMutex> g(mx);
  MenuRec *r = menu(m);
  if (!r || pos < 0 || pos >= (int)r->items.size()) return nullptr;
  return (r->items[pos].type & MF_POPUP) ? r->items[pos].sub : nullptr;
}

BOOL InsertMenu(HMENU m, UINT pos, UINT flags, UINT_PTR id, LPCSTR text) {
  std::lock_guard<wa::LayerMutex> g(mx);
  MenuRec *r = menu(m);
  if (!r) {
    SetLastError(ERROR_INVALID_MENU_HANDLE);
    return FALSE;
  }
  // Bits that say where or how to insert are taken off; some of them share values with type bits
  // and would end up in the item.
  MenuItem it = makeitem(flags & ~(MF_BYPOSITION | MF_APPEND | MF_CHANGE | MF_DELETE | MF_REMOVE), id, text);
  if ((flags & MF_BYPOSITION) || pos == (UINT)-1) {
    // A position past the end appends: in a menu of three items, 1 inserts before the second and 7
    // adds a fourth. The position -1 also appends when MF_BYPOSITION is missing.
    if (pos >= r->items.size()) r->items.push_back(it);
    else r->items.insert(r->items.begin() + pos, it);
    return TRUE;
  }
  HMENU owner;
  int at;
  if (!finditem(m, pos, MF_BYCOMMAND, &owner, &at)) {
    // No such command: the platform appends at the end.
    r->items.push_back(it);
    return TRUE;
  }
  // The command may lie in a popup, and the new item then goes into that popup, in front of it.
  MenuRec *o = menu(owner);
  o->items.insert(o->items.begin() + at, it);
  return TRUE;
}

BOOL AppendMenu(HMENU m, UINT flags, UINT_PTR id, LPCSTR text) {
  // As a position, -1 is the largest UINT, which lies past the end of the items.
  return InsertMenu(m, (UINT)-1, flags | MF_BYPOSITION, id, text);
}

// Replaces the whole item: state bits not in flags and the old item data are lost. A submenu the
// item had is destroyed, unless the new item names the same one.
BOOL ModifyMenu(HMENU m, UINT pos, UINT flags, UINT_PTR id, LPCSTR text) {
  HMENU drop = nullptr;
  {
    std::lock_guard<wa::LayerMutex> g(mx);
    MenuItem *it = finditem(m, pos, flags & MF_BYPOSITION);
    if (!it) return FALSE;
    MenuItem n = makeitem(flags & ~(MF_BYPOSITION | MF_CHANGE), id, text);
    if ((it->type & MF_POPUP) && it->sub != n.sub) drop = it->sub;
    *it = n;
  }
  if (drop) DestroyMenu(drop);
  return TRUE;
}

// DeleteMenu destroys the popup of the removed item as well; RemoveMenu leaves it alive, so that
// its handle can be inserted elsewhere.
static BOOL removeitem(HMENU m, UINT pos, UINT flags, bool destroy) {
  HMENU sub = nullptr;
  {
    std::lock_guard<wa::LayerMutex> g(mx);
    HMENU owner;
    int at;
    MenuItem *it = finditem(m, pos, flags & MF_BYPOSITION, &owner, &at);
    if (!it) return FALSE;
    // Read before the erase, after which the item pointer is no longer valid.
    if (it->type & MF_POPUP) sub = it->sub;
    MenuRec *o = menu(owner);
    o->items.erase(o->items.begin() + at);
  }
  if (destroy && sub) DestroyMenu(sub);
  return TRUE;
}
BOOL DeleteMenu(HMENU m, UINT pos, UINT flags) { return removeitem(m, pos, flags, true); }
BOOL RemoveMenu(HMENU m, UINT pos, UINT flags) { return removeitem(m, pos, flags, false); }

DWORD EnableMenuItem(HMENU m, UINT item, UINT flags) {
  std::lock_guard<wa::LayerMutex> g(mx);
  MenuItem *it = finditem(m, item, flags & MF_BYPOSITION);
  if (!it) return (DWORD)-1;
  DWORD old = it->state & (MF_GRAYED | MF_DISABLED);
  // MF_ENABLED is zero, so flags with neither bit set enable the item. The return value is the
  // earlier state, or -1 if there is no such item.
  it->state = (it->state & ~(MF_GRAYED | MF_DISABLED)) | (flags & (MF_GRAYED | MF_DISABLED));
  return old;
}
DWORD CheckMenuItem(HMENU m, UINT item, UINT flags) {
  std::lock_guard<wa::LayerMutex> g(mx);
  MenuItem *it = finditem(m, item, flags & MF_BYPOSITION);
  if (!it) return (DWORD)-1;
  DWORD old = it->state & MF_CHECKED;
  // MF_UNCHECKED is zero, so leaving MF_CHECKED out removes the mark.
  it->state = (it->state & ~MF_CHECKED) | (flags & MF_CHECKED);
  return old;
}
// Checks one item of a range and clears the others. With first 200, last 203 and check 202, the
// items 200, 201 and 203 lose their mark. Returns whether the item to check was found.
BOOL CheckMenuRadioItem(HMENU m, UINT first, UINT last, UINT check, UINT flags) {
  std::lock_guard<wa::LayerMutex> g(mx);
  // By command the group is looked for in the popups too, as the other
  // by-command calls do: the group lies in the menu holding its first item.
  if (!(flags & MF_BYPOSITION)) {
    HMENU owner = nullptr;
    if (!finditem(m, first, flags, &owner) || !owner) return FALSE;
    m = owner;
  }
  MenuRec *r = menu(m);
  if (!r) return FALSE;
  bool found = false;
  for (size_t i = 0; i < r->items.size(); i++) {
    MenuItem &it = r->items[i];
    // By command, popups are passed over, as their id is no command.
    if (!(flags & MF_BYPOSITION) && (it.type & MF_POPUP)) continue;
    UINT key = (flags & MF_BYPOSITION) ? (UINT)i : it.id;
    if (key < first || key > last) continue;
    if (key == check) {
      it.state |= MF_CHECKED;
      it.type |= MFT_RADIOCHECK;
      found = true;
    } else {
      it.state &= ~MF_CHECKED;
    }
  }
  return found;
}

// Without a buffer the result is the full length. Otherwise the text is cut to fit and ended with
// a zero that is not counted: "Close" with size 4 gives "Clo" and 3.
int GetMenuString(HMENU m, UINT item, LPSTR buf, int size, UINT flags) {
  std::lock_guard<wa::LayerMutex> g(mx);
  MenuItem *it = finditem(m, item, flags & MF_BYPOSITION);
  if (!it) return 0;
  if (!buf || size <= 0) return (int)it->text.size();
  int n = std::min((int)it->text.size(), size - 1);
  memcpy(buf, it->text.data(), n);
  buf[n] = 0;
  return n;
}

int GetMenuItemCount(HMENU m) {
  std::lock_guard<wa::LayerMutex> g(mx);
  MenuRec *r = menu(m);
  return r ? (int)r->items.size() : -1;
}

UINT GetMenuItemID(HMENU m, int pos) {
  std::lock_guard<wa::LayerMutex> g(mx);
  MenuRec *r = menu(m);
  // -1 stands for a bad position as well as for a popup; GetSubMenu tells the two apart.
  if (!r || pos < 0 || pos >= (int)r->items.size()) return (UINT)-1;
  const MenuItem &it = r->items[pos];
  return (it.type & MF_POPUP) ? (UINT)-1 : it.id;
}

UINT GetMenuState(HMENU m, UINT item, UINT flags) {
  std::lock_guard<wa::LayerMutex> g(mx);
  MenuItem *it = finditem(m, item, flags & MF_BYPOSITION);
  if (!it) return (UINT)-1;
  UINT f = (it->type & (MF_SEPARATOR | MF_POPUP | MF_BITMAP | MF_MENUBREAK | MF_MENUBARBREAK | MF_HELP)) | it->state;
  if (it->type & MF_POPUP) {
    MenuRec *s = menu(it->sub);
    // For a popup the item count of its submenu goes above the low byte and the flags into it:
    // three items with MF_POPUP alone give 0x0310.
    return ((s ? (UINT)s->items.size() : 0) << 8) | (f & 0xFF);
  }
  return f;
}

BOOL GetMenuItemInfo(HMENU m, UINT item, BOOL bypos, LPMENUITEMINFO mi) {
  std::lock_guard<wa::LayerMutex> g(mx);
  MenuItem *it = finditem(m, item, bypos ? MF_BYPOSITION : MF_BYCOMMAND);
  if (!it || !mi) return FALSE;
  if (mi->fMask & (MIIM_FTYPE | MIIM_TYPE)) mi->fType = it->type & ~MF_POPUP;
  if (mi->fMask & MIIM_STATE) mi->fState = it->state;
  // A popup is named by its submenu handle here, the same value by which finditem can find it.
  if (mi->fMask & MIIM_ID) mi->wID = (it->type & MF_POPUP) ? (UINT)(uintptr_t)it->sub : it->id;
  if (mi->fMask & MIIM_SUBMENU) mi->hSubMenu = (it->type & MF_POPUP) ? it->sub : nullptr;
  if (mi->fMask & MIIM_DATA) mi->dwItemData = it->data;
  if (mi->fMask & (MIIM_STRING | MIIM_TYPE)) {
    if (!mi->dwTypeData || mi->cch == 0) {
      // Without a buffer only the length is reported. A caller can ask for it first, then call
      // again with a buffer one longer and cch set to that size.
      mi->cch = (UINT)it->text.size();
    } else {
      UINT n = std::min<UINT>((UINT)it->text.size(), mi->cch - 1);
      memcpy(mi->dwTypeData, it->text.data(), n);
      mi->dwTypeData[n] = 0;
      mi->cch = n;
    }
  }
  return TRUE;
}

// Changes only the fields named in fMask.
BOOL SetMenuItemInfo(HMENU m, UINT item, BOOL bypos, LPCMENUITEMINFO mi) {
  std::lock_guard<wa::LayerMutex> g(mx);
  MenuItem *it = finditem(m, item, bypos ? MF_BYPOSITION : MF_BYCOMMAND);
  if (!it || !mi) return FALSE;
  // Whether the item is a popup is kept as it was; only MIIM_SUBMENU below changes that bit.
  if (mi->fMask & (MIIM_FTYPE | MIIM_TYPE)) it->type = (it->type & MF_POPUP) | (mi->fType & typebits & ~MF_POPUP);
  if (mi->fMask & MIIM_STATE) it->state = mi->fState & statebits;
  if (mi->fMask & MIIM_ID) it->id = mi->wID;
  if (mi->fMask & MIIM_SUBMENU) {
    it->sub = mi->hSubMenu;
    if (mi->hSubMenu) it->type |= MF_POPUP;
    else it->type &= ~MF_POPUP;
  }
  if (mi->fMask & MIIM_DATA) it->data = mi->dwItemData;
  // Tested against the type as updated above, so an item that becomes a separator in this same
  // call takes no text.
  if ((mi->fMask & (MIIM_STRING | MIIM_TYPE)) && mi->dwTypeData && !(it->type & (MF_SEPARATOR | MF_BITMAP)))
    it->text = mi->dwTypeData;
  return TRUE;
}

// Translates the structure into the flags and id of InsertMenu. For a popup the submenu handle
// takes the place of the id, as makeitem expects.
BOOL InsertMenuItem(HMENU m, UINT item, BOOL bypos, LPCMENUITEMINFO mi) {
  if (!mi) return FALSE;
  UINT flags = (mi->fMask & (MIIM_FTYPE | MIIM_TYPE)) ? (mi->fType & typebits) : 0;
  if (mi->fMask & MIIM_STATE) flags |= mi->fState & statebits;
  UINT_PTR id = (mi->fMask & MIIM_ID) ? mi->wID : 0;
  if ((mi->fMask & MIIM_SUBMENU) && mi->hSubMenu) {
    flags |= MF_POPUP;
    id = (UINT_PTR)mi->hSubMenu;
  }
  LPCSTR text = (mi->fMask & (MIIM_STRING | MIIM_TYPE)) ? mi->dwTypeData : "";
  if (!InsertMenu(m, item, flags | (bypos ? MF_BYPOSITION : 0), id, text)) return FALSE;
  // InsertMenu has no argument for item data, so the new item is looked up afterwards and the data
  // stored in it.
  if (mi->fMask & MIIM_DATA) {
    std::lock_guard<wa::LayerMutex> g(mx);
    MenuRec *r = menu(m);
    // The new item lies where it was inserted, or last.
    size_t at = bypos && item < r->items.size() ? item : r->items.size() - 1;
    if (!bypos) {
      HMENU owner;
      int pos;
      if (MenuItem *x = finditem(m, (UINT)id, MF_BYCOMMAND, &owner, &pos)) {
        x->data = mi->dwItemData;
        return TRUE;
      }
    }
    r->items[at].data = mi->dwItemData;
  }
  return TRUE;
}

BOOL SetMenuDefaultItem(HMENU m, UINT item, UINT bypos) {
  std::lock_guard<wa::LayerMutex> g(mx);
  MenuRec *r = menu(m);
  if (!r) return FALSE;
  // The old default goes first, so it is lost even if the new item is not found. An item of -1
  // leaves this menu without a default.
  for (auto &i : r->items) i.state &= ~MF_DEFAULT;
  if (item == (UINT)-1) return TRUE;
  MenuItem *it = finditem(m, item, bypos ? MF_BYPOSITION : MF_BYCOMMAND);
  if (!it) return FALSE;
  it->state |= MF_DEFAULT;
  return TRUE;
}

// Gets its choice from one of three sources: a function queued in script.menus, the answer of
// scriptpopup, or trackpopup. Returns the command with TPM_RETURNCMD; otherwise posts WM_COMMAND
// and returns whether something was chosen. A call while another menu is being tracked is refused.
BOOL TrackPopupMenu(HMENU m, UINT flags, int x, int y, int, HWND owner, const RECT *) {
  if (!IsMenu(m) || !IsWindow(owner) || menutracking()) return FALSE;
  UINT choice = 0;
  std::function<UINT(HMENU, HWND)> answer;
  {
    std::lock_guard<wa::LayerMutex> g(mx);
    if (!script.menus.empty()) {
      // Moved out of the queue under the lock, so each answer serves one popup, and called later
      // without the lock.
      answer = std::move(script.menus.front());
      script.menus.pop_front();
    }
  }
  bool notify = !(flags & TPM_NONOTIFY);
  if (notify) {
    // The owner prepares the popup before the user sees it.
    SendMessage(owner, WM_ENTERMENULOOP, TRUE, 0);
    SendMessage(owner, WM_INITMENUPOPUP, (WPARAM)m, MAKELPARAM(0, FALSE));
  }
  bool answered = true;
  HWND shown = nullptr;
  if (answer) {
    // The popup shows at its real place while the harness answers it.
    shown = showpopup(m, flags, x, y, owner);
    choice = answer(m, owner);
  } else {
    answered = scriptpopup(choice, owner);
  }
  UINT got;
  if (answered) {
    if (!shown) shown = showpopup(m, flags, x, y, owner);
    // notify is off because this method has already sent the opening messages and sends the
    // closing ones itself.
    got = menuloop(owner, m, true, false, choice);
    // The popup window may have gone while messages were handled in the loop.
    if (IsWindow(shown)) DestroyWindow(shown);
  } else {
    // No answer waits: the user tracks it, or headless it is dismissed.
    got = trackpopup(m, flags, x, y, owner);
    if (notify && got) {
      SendMessage(owner, WM_MENUSELECT, MAKEWPARAM(0, 0xFFFF), 0);
      SendMessage(owner, WM_EXITMENULOOP, TRUE, 0);
      notify = false;
      // Posted and not sent, so the owner handles the command after this call has returned.
      if (!(flags & TPM_RETURNCMD)) PostMessage(owner, WM_COMMAND, MAKEWPARAM(got, 0), 0);
      return (flags & TPM_RETURNCMD) ? (BOOL)got : TRUE;
    }
  }
  if (notify) {
    if (got) {
      std::vector<std::pair<HMENU, int>> path;
      {
        std::lock_guard<wa::LayerMutex> g(mx);
        findpath(m, got, path);
      }
      for (size_t i = 0; i < path.size(); i++) {
        // The first popup had its WM_INITMENUPOPUP before it was shown, so only the submenus
        // further down the path get one here.
        if (i > 0) {
          HMENU sub;
          {
            std::lock_guard<wa::LayerMutex> g(mx);
            sub = menu(path[i - 1].first)->items[path[i - 1].second].sub;
          }
          SendMessage(owner, WM_INITMENUPOPUP, (WPARAM)sub, MAKELPARAM(path[i - 1].second, FALSE));
        }
        sendmenuselect(owner, path[i].first, path[i].second);
      }
    }
    SendMessage(owner, WM_MENUSELECT, MAKEWPARAM(0, 0xFFFF), 0);
    SendMessage(owner, WM_EXITMENULOOP, TRUE, 0);
  }
  if (flags & TPM_RETURNCMD) return (BOOL)got;
  if (got && notify) PostMessage(owner, WM_COMMAND, MAKEWPARAM(got, 0), 0);
  return got ? TRUE : FALSE;   // dismissed: 0
}

BOOL DrawMenuBar(HWND h) {
  if (!IsWindow(h)) return FALSE;
  ncinvalidate(h);
  return TRUE;
}

// Answers only for the menu that is the window's own bar, not for popups. The item's rectangle is
// shifted by the window's origin before it is returned.
BOOL GetMenuItemRect(HWND h, HMENU m, UINT item, LPRECT rc) {
  std::lock_guard<wa::LayerMutex> g(mx);
  WndRec *w = wndl(h);
  if (!w || !rc || !m || w->menu != m) return FALSE;
  if (!menubaritem(w, (int)item, rc)) return FALSE;
  POINT o = windoworigin_l(w);
  OffsetRect(rc, o.x, o.y);
  return TRUE;
}

int MenuItemFromPoint(HWND h, HMENU m, POINT pt) {
  // The count is -1 for an unknown menu, so the loop does not run and the answer is -1, as for a
  // point on no item.
  int n = GetMenuItemCount(m);
  for (int i = 0; i < n; i++) {
    RECT r;
    if (GetMenuItemRect(h, m, (UINT)i, &r) && PtInRect(&r, pt)) return i;
  }
  return -1;
}
// Only raises the flag. menuloop looks at it after each message that it has filtered or
// dispatched, so the message in hand is finished first.
BOOL EndMenu() {
  std::lock_guard<wa::LayerMutex> g(mx);
  endmenu = true;
  return TRUE;
}
