// Clicks on the address column of a code memory window: a breakpoint or
// watchpoint at the line's address, or, where an event stands, its switch,
// its deletion or the breakpoint popup.
#include <string>

#include "command/dispatch.h"
#include "command/events.h"
#include "frame/gui.h"
#include "frame/tevapi.h"
#include "model/valfmt.h"
#include "views/memwin.h"

namespace {
EventRecord *memevent;   // the event of the last address click

EventRecord *eventat(uint32_t addr) {
  if (EventRecord *ev = findabsevent(addr)) return ev;
  for (EventRecord *ev = evstate.eventlist; ev; ev = ev->next)
    if (ev->kind == 's' && ev->address == addr) return ev;
  return nullptr;
}

bool listed(EventRecord *e) {
  for (EventRecord *ev = evstate.eventlist; ev; ev = ev->next)
    if (ev == e) return true;
  return false;
}

void run(const std::string &line) { docmd(line.c_str(), 1); }
}  // namespace

void MemoryAddressClick(HWND pane, uint32_t addr, int x, int y, WPARAM keys) {
  memevent = eventat(addr);
  if (!memevent) {
    run(std::string(GetKeyState('W') < 0 ? "watch @" : "break @") + hexstr(addr));
    return;
  }
  bool shift = keys & MK_SHIFT, ctrl = keys & MK_CONTROL;
  if (shift && !ctrl) {
    MemoryPopupCommand(pane, 801);
  } else if (ctrl && !shift) {
    MemoryPopupCommand(pane, 802);
  } else if (ctrl && shift) {
    MemoryPopupCommand(pane, 803);
  } else if (HMENU menu = LoadMenu(FrameInstance(), "BKPTPOPUP")) {
    HMENU popup = GetSubMenu(menu, 0);
    EnableMenuItem(popup, 808, MF_BYCOMMAND | (memevent->kind == 't' ? MF_ENABLED : MF_GRAYED));
    POINT p{x, y};
    ClientToScreen(pane, &p);
    TrackPopupMenu(popup, TPM_LEFTALIGN, p.x, p.y, 0, pane, nullptr);
    DestroyMenu(menu);
  }
}

void MemoryWordClick(HWND, const std::string &, int, int, WPARAM) {}

int MemoryPopupCommand(HWND, int id) {
  if (id < 801 || id > 808) return 0;
  if (!memevent || !listed(memevent)) return 1;
  std::string n = std::to_string(memevent->number);
  if (id == 801) run((memevent->enabled ? "break /s " : "break /a ") + n);
  if (id == 802) {
    run("del /e " + n);
    memevent = nullptr;
  }
  return 1;
}

void DumpMemoryWindow(HWND) {}
void WriteMemoryWindowSRecords(HWND) {}
