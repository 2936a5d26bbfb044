// What the demo's menu items and toolbar buttons do with the common dialogs,
// printing and the clipboard: the demo's frame hands each command here.
#pragma once
#include "winapi.h"

#include <functional>
#include <string>

namespace demo {

using Log = std::function<void(const std::string &line)>;

// Registers the demo's own save dialog template "DEMOSAVE" with inst.
void RegisterDialogs(HINSTANCE inst);
// Acts for 101 (open), 102 (save as), 103 (print), 201 (copy), 202 (paste),
// 301 (font), 302 (colour) and 303 (folder), logging the outcome; answers
// false for any other command.
bool Command(HWND frame, UINT id, const Log &log);
// The tooltip of a toolbar button, as the frame answers TTN_NEEDTEXT; null
// for another id.
const char *Tooltip(UINT id);

// The frame's toolbar (id 1100, along the top) and status bar (id 1101,
// along the bottom); a button sends its command as the menu item does.
struct Bars {
  HWND toolbar = nullptr, status = nullptr;
};
Bars MakeBars(HWND frame);
// On the frame's WM_SIZE: the bars follow its width, and client (the MDI
// client, when there is one) fills what lies between them.
void PlaceBars(HWND frame, const Bars &bars, HWND client);
// The frame's WM_NOTIFY: logs "notify <idFrom> <code>" and answers a
// button's TTN_NEEDTEXT with its tooltip.
LRESULT Notify(NMHDR *hdr, const Log &log);

}  // namespace demo
