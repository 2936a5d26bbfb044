// Clicks on a code memory window: on a line's address a breakpoint or
// watchpoint there, or, where an event stands, its switch, its deletion,
// its editor or the breakpoint popup; on a word of the instruction the
// assembler word popup. Their commands go through the views' one popup
// dispatcher.
#include <string>

#include "command/dispatch.h"
#include "command/events.h"
#include "frame/gui.h"
#include "model/valfmt.h"
#include "views/memwin.h"
#include "views/popups.h"

namespace {
EventRecord *eventat(uint32_t addr) {
  if (EventRecord *ev = findabsevent(addr)) return ev;
  for (EventRecord *ev = evstate.eventlist; ev; ev = ev->next)
    if (ev->kind == 's' && ev->address == addr) return ev;
  return nullptr;
}
}  // namespace

void MemoryAddressClick(HWND pane, uint32_t addr, int x, int y, WPARAM keys) {
  selectedevent = eventat(addr);
  if (!selectedevent) {
    std::string line = std::string(GetKeyState('W') < 0 ? "watch @" : "break @") + hexstr(addr);
    docmd(line.c_str(), 1);
    return;
  }
  bool shift = keys & MK_SHIFT, ctrl = keys & MK_CONTROL;
  if (shift || ctrl) {
    EventPopupCommand(pane, shift && ctrl ? 803 : shift ? 801 : 802);
    return;
  }
  if (HMENU popup = guiwnds.bkptpopup) {
    EnableMenuItem(popup, 808, MF_BYCOMMAND | (selectedevent->kind == 't' ? MF_ENABLED : MF_GRAYED));
    POINT p{x, y};
    ClientToScreen(pane, &p);
    TrackPopupMenu(popup, TPM_LEFTALIGN, p.x, p.y, 0, pane, nullptr);
  }
}

void MemoryWordClick(HWND pane, const std::string &word, int x, int y, WPARAM keys) {
  SetSourceSelection("", word);
  ShowWordPopup(pane, x, y, (int)keys, 0);
}

int MemoryPopupCommand(HWND pane, int id) { return PopupCommand(pane, id); }
