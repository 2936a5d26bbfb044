// The stack window: per core the entries that mirror the tracked call stack
// (the function's name with its arguments, made when the call is entered by
// the call tracking, command/stackentries.h), copied at each refresh that
// finds the stack changed, and the STACKHOST frame whose STACKWIN panes draw
// them as a stack, the oldest call at the bottom; scrolling, keys, the double
// click that opens a frame browser, Save and Print.
//
// The copy is taken and drawn on the GUI thread; a clear may come from the
// worker thread of "start": the copies are taken under a lock, and nothing
// is painted or created from the worker.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "command/runstate.h"
#include "command/stackentries.h"
#include "frame/config.h"
#include "frame/gui.h"
#include "frame/hosts.h"
#include "api/contract/tevapi.h"
#include "model/hooks.h"
#include "frame/links.h"
#include "model/program.h"
#include "model/target.h"
#include "views/srcview.h"
#include "views/viewsvc.h"
#include "views/viewwin.h"

typedef StackEntryCopy StackEntry;

struct StackViewState {
  int open;
  std::vector<StackEntry> entries[2];   // per core, newest first
  int selected[2] = {-1, -1};   // per core the index of the entry drawn at the top, -1 for none
  uint64_t taken;            // the call tracking's count of changes the copies were taken at
  HWND host;
  HWND pane1;
  int32_t offset[2];         // lines scrolled down from the bottom-aligned place
  int32_t maximum[2];        // lines that do not fit, as the last paint found
  int registered;
  int rebuilding;            // CreateStackPanes replaces the panes: no close
  DWORD guithread;
};
static StackViewState stackview;

namespace {

enum { PANEID = 1300 };
// Private message of a pane: a refresh that another thread asked for.
enum { SW_UPDATE = WM_USER + 62 };

std::mutex stackmx;

bool twocores() { return (tgtstate.corefeat & 0x40) != 0; }
bool hidden(const StackEntry *e) { return e->text[0] == '.'; }
StackEntry *selectedentry(int core) {
  int i = stackview.selected[core];
  return i >= 0 && i < (int)stackview.entries[core].size() ? &stackview.entries[core][(size_t)i] : nullptr;
}
int coreof(HWND pane) { return pane && pane != guiwnds.stackwnd && pane == stackview.pane1 ? 1 : 0; }
HWND paneof(int core) { return core ? stackview.pane1 : guiwnds.stackwnd; }
bool onguithread() { return !stackview.guithread || GetCurrentThreadId() == stackview.guithread; }

int lineheight(HWND pane) {
  TEXTMETRIC tm = PaneTextMetrics(pane, lookcfg.fonts[FONT_STACK].font);
  return tm.tmHeight > 0 ? tm.tmHeight : 1;
}

int clientheight(HWND pane) {
  RECT r;
  GetClientRect(pane, &r);
  return r.bottom;
}

// The entries a pane draws, top first.
std::vector<StackEntry *> drawn(int core) {
  std::vector<StackEntry *> list;
  if (!selectedentry(core)) return list;
  for (size_t i = (size_t)stackview.selected[core]; i < stackview.entries[core].size(); i++)
    if (!hidden(&stackview.entries[core][i])) list.push_back(&stackview.entries[core][i]);
  return list;
}

void paint(HWND pane) {
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(pane, &ps);
  int core = coreof(pane);
  bool iconic = IsIconic(GetParent(pane)) || (guiwnds.mainwnd && IsIconic(guiwnds.mainwnd));
  std::lock_guard<std::mutex> g(stackmx);
  if (!selectedentry(core) || iconic) {
    EndPaint(pane, &ps);
    return;
  }
  HFONT font = lookcfg.fonts[FONT_STACK].font;
  HGDIOBJ old = font ? SelectObject(dc, font) : nullptr;
  int h = lineheight(pane), ch = clientheight(pane);
  std::vector<StackEntry *> list = drawn(core);
  int n = (int)list.size();
  int maximum = n - ch / h;
  if (maximum < 0) maximum = 0;
  stackview.maximum[core] = maximum;
  if (stackview.offset[core] > maximum) stackview.offset[core] = maximum;
  SetScrollRange(pane, SB_VERT, 0, maximum, FALSE);
  SetScrollPos(pane, SB_VERT, maximum - stackview.offset[core], TRUE);
  SetBkMode(dc, OPAQUE);
  SetBkColor(dc, RGB(255, 255, 255));
  SetTextColor(dc, lookcfg.fonts[FONT_STACK].color);
  int y = ch - n * h + stackview.offset[core] * h;
  for (StackEntry *e : list) {
    if (y + h > ps.rcPaint.top && y < ps.rcPaint.bottom) TextOut(dc, 0, y, e->text.c_str(), (int)e->text.size());
    y += h;
  }
  if (old) SelectObject(dc, old);
  EndPaint(pane, &ps);
}

void vscroll(HWND pane, int code, int thumb) {
  int core = coreof(pane);
  int h = lineheight(pane), page = clientheight(pane) / h;
  int32_t &offset = stackview.offset[core];
  int maximum = stackview.maximum[core], old = offset;
  switch (code) {
  case SB_LINEUP: if (offset < maximum) offset++; break;
  case SB_LINEDOWN: if (offset > 0) offset--; break;
  case SB_PAGEUP: if (offset < maximum) offset += std::min(page, maximum - offset); break;
  case SB_PAGEDOWN: if (offset > 0) offset -= std::min(page, (int)offset); break;
  case SB_THUMBPOSITION:
    offset = maximum - thumb;
    if (offset < 0) offset = 0;
    InvalidateRect(pane, nullptr, TRUE);
    break;
  case SB_TOP: if (offset < maximum) offset = maximum, InvalidateRect(pane, nullptr, TRUE); break;
  case SB_BOTTOM: if (offset > 0) offset = 0, InvalidateRect(pane, nullptr, TRUE); break;
  case SB_ENDSCROLL: UpdateWindow(pane); return;
  default: return;
  }
  if (offset != old && code != SB_THUMBPOSITION && code != SB_TOP && code != SB_BOTTOM)
    ScrollWindow(pane, 0, (offset - old) * h, nullptr, nullptr);
  SetScrollPos(pane, SB_VERT, maximum - offset, TRUE);
}

void keydown(HWND pane, int vk) {
  int code;
  switch (vk) {
  case VK_PRIOR: code = SB_PAGEUP; break;
  case VK_NEXT: code = SB_PAGEDOWN; break;
  case VK_END: code = SB_BOTTOM; break;
  case VK_HOME: code = SB_TOP; break;
  case VK_UP: code = SB_LINEUP; break;
  case VK_DOWN: code = SB_LINEDOWN; break;
  case VK_LEFT: case VK_RIGHT: return;
  default:
    if (vk >= VK_F1 && vk <= VK_F12) return;
    ErrorBeep();
    return;
  }
  SendMessage(pane, WM_VSCROLL, code, 0);
  SendMessage(pane, WM_VSCROLL, SB_ENDSCROLL, 0);
}

// The frame browser of the clicked entry's frame at its current line.
void click(HWND pane, int y) {
  if (runstate.running) {
    ErrorBeep();
    return;
  }
  int core = coreof(pane);
  std::string function, file;
  uint32_t line = 0;
  {
    std::lock_guard<std::mutex> g(stackmx);
    std::vector<StackEntry *> list = drawn(core);
    int h = lineheight(pane);
    int bottom = clientheight(pane) - (int)list.size() * h + stackview.offset[core] * h;
    StackEntry *hit = nullptr;
    for (StackEntry *e : list) {
      bottom += h;
      if (bottom >= y) {
        hit = e;
        break;
      }
    }
    if (!hit) return;
    function = hit->function ? hit->function : "";
    file = hit->file ? hit->file : "";
    line = hit->line;
    // The frame's line now, while the frame is still on the call stack.
    for (CallFrame *c = dbgmodel.callstack[core]; c; c = c->next)
      if (c == hit->frame) line = c->curline;
  }
  BrowseSourceFunction(function.c_str(), file.empty() ? nullptr : file.c_str(), (int)line);
}

std::string savetext(int core) {
  std::lock_guard<std::mutex> g(stackmx);
  std::string text = "\n\t\tStack Layout\n\n";
  for (const StackEntry &e : stackview.entries[core])
    if (!hidden(&e)) text += "\t" + e.text + "\n";
  return text;
}

void print(void) {
  std::vector<std::string> lines;
  {
    std::lock_guard<std::mutex> g(stackmx);
    for (const StackEntry &e : stackview.entries[0])
      if (!hidden(&e)) lines.push_back(e.text + "\n");
  }
  PrintViewLines("STACK LAYOUT", lines);
}

void panegone(HWND pane) {
  if (pane == guiwnds.stackwnd) guiwnds.stackwnd = nullptr;
  if (pane == stackview.pane1) stackview.pane1 = nullptr;
  if (stackview.rebuilding) return;
  // The host goes with its panes, whoever closes it.
  HWND host = stackview.host;
  stackview.host = nullptr;
  if (!stackview.open) return;
  if (HMENU bar = guiwnds.mainwnd ? GetMenu(guiwnds.mainwnd) : nullptr) CheckMenuItem(bar, 330, MF_BYCOMMAND | MF_UNCHECKED);
  KeepHostRect(host, &lookcfg.stackrect);
  mainlink.checkbutton(330, 0);
  stackview.open = 0;
  stackview.offset[0] = stackview.offset[1] = 0;
  stackview.maximum[0] = stackview.maximum[1] = 0;
}

LRESULT CALLBACK StackWndProc(HWND pane, UINT msg, WPARAM wp, LPARAM lp) {
  switch (msg) {
  case WM_PAINT: paint(pane); return 0;
  case WM_SIZE: stackview.offset[coreof(pane)] = 0; break;
  case WM_VSCROLL: vscroll(pane, LOWORD(wp), (int16_t)HIWORD(wp)); return 0;
  case WM_KEYDOWN: keydown(pane, (int)wp); return 0;
  case WM_CHAR: return 0;
  case WM_LBUTTONDOWN: SetFocus(pane); return 0;
  case WM_LBUTTONDBLCLK:
  case WM_RBUTTONDOWN: click(pane, (int16_t)HIWORD(lp)); return 0;
  case SW_UPDATE: UpdateStackWindow((int)wp); return 0;
  case WM_COMMAND:
    switch (LOWORD(wp)) {
    case 118:
      SaveViewText(guiwnds.stackwnd, "Stack Files(*.mon)\0*.stk\0All Files(*.*)\0*.*\0", "Save Stack",
                   savetext(coreof(pane)));
      return 0;
    case 121: print(); return 0;
    }
    break;
  case WM_DESTROY: panegone(pane); return 0;
  }
  return DefWindowProc(pane, msg, wp, lp);
}

HWND makepane(HWND host, int core) {
  HWND pane = CreateWindowEx(0, "STACKWIN", nullptr, WS_CHILD | WS_CLIPSIBLINGS | WS_VSCROLL, 0, 0, 0, 0, host,
                             (HMENU)(INT_PTR)(PANEID + core), FrameInstance(), nullptr);
  if (!pane) return nullptr;
  HWND bar = CreateChildMenuBar(host, LoadMenu(FrameInstance(), "GENERIC_MENU2"), core);
  SetWindowLongPtr(pane, WW_PANE_MENUBAR, (LONG_PTR)bar);
  SetWindowLongPtr(host, core ? WW_HOST_PANE1 : WW_HOST_PANE0, (LONG_PTR)pane);
  return pane;
}

void destroypanes(HWND host) {
  stackview.rebuilding = 1;
  DestroyHostPanes(host);
  stackview.rebuilding = 0;
}

}  // namespace

// The call tracking's entries as they are now, when they changed since the
// copies were taken. An entry that stays keeps its selection; where the
// selected one went, the one that took its place from the bottom (the
// caller of the frames that returned) is selected.
static void takeentries(void) {
  if (StackEntriesChanges() == stackview.taken) return;
  std::vector<StackEntry> now[2];
  uint64_t taken = CopyStackEntries(0, now[0]);
  if (CopyStackEntries(1, now[1]) != taken) return;   // changing under a run: the next refresh takes them
  std::lock_guard<std::mutex> g(stackmx);
  for (int core = 0; core < 2; core++) {
    std::vector<StackEntry> &old = stackview.entries[core];
    int sel = -1;
    if (StackEntry *s = selectedentry(core)) {
      for (size_t i = 0; i < now[core].size() && sel < 0; i++)
        if (now[core][i].frame == s->frame) sel = (int)i;
      if (sel < 0) {
        long frombottom = (long)old.size() - 1 - stackview.selected[core];
        sel = (int)std::max(0L, (long)now[core].size() - 1 - frombottom);
      }
    }
    old.swap(now[core]);
    stackview.selected[core] = old.empty() ? -1 : sel;
  }
  stackview.taken = taken;
}

void RefreshStackWindow(void) {
  if (StackEntriesChanges() != stackview.taken) UpdateStackWindow(1);
}

// The call frames themselves are the call tracking's: it frees them, and
// its entries with them (command/stackentries.h).
void ClearCallFrames(void) {
  bool freed = false;
  {
    std::lock_guard<std::mutex> g(stackmx);
    for (int core = 0; core < 2; core++) {
      if (stackview.entries[core].empty()) continue;
      stackview.entries[core].clear();
      stackview.selected[core] = -1;
      freed = true;
    }
  }
  if (!freed || !stackview.open || !onguithread()) return;
  for (int core = 0; core < 2; core++)
    if (HWND p = paneof(core)) InvalidateRect(p, nullptr, TRUE);
}

void UpdateStackWindow(int selecttop) {
  if (!stackview.open || !stackview.host || runstate.running) return;
  if (!onguithread()) {
    if (HWND p = guiwnds.stackwnd) PostMessage(p, SW_UPDATE, (WPARAM)selecttop, 0);
    return;
  }
  takeentries();
  for (int core = 0; core < 2; core++) {
    if (core == 1 && !(twocores() && tgthascore(1))) break;
    stackview.offset[core] = 0;
    {
      std::lock_guard<std::mutex> g(stackmx);
      std::vector<StackEntry> &list = stackview.entries[core];
      if (selecttop) {
        stackview.selected[core] = list.empty() ? -1 : 0;
      } else {
        for (size_t i = 0; i < list.size(); i++)
          if (list[i].frame == dbgmodel.curframe[core]) {
            stackview.selected[core] = (int)i;
            break;
          }
      }
    }
    if (HWND p = (HWND)GetWindowLongPtr(stackview.host, core ? WW_HOST_PANE1 : WW_HOST_PANE0))
      InvalidateRect(p, nullptr, TRUE);
  }
}

void ShowStackWindow(int on) {
  if (!on) {
    HWND host = stackview.host;
    guiwnds.stackwnd = nullptr;
    stackview.host = nullptr;
    if (!host || !IsWindow(host)) return;
    if (guiwnds.mdiclient)
      SendMessage(guiwnds.mdiclient, WM_MDIDESTROY, (WPARAM)host, 0);
    else
      DestroyWindow(host);
    stackview.open = 0;
    stackview.pane1 = nullptr;
    return;
  }
  if (stackview.host) return;
  stackview.guithread = GetCurrentThreadId();
  HWND host = CreateViewHost("STACKHOST", "Stack", &lookcfg.stackrect);
  if (!host) return;
  stackview.host = host;
  CreateStackPanes();
  MDIUpdate();
  ShowWindow(host, SW_SHOW);
  if (guiwnds.mdiclient) SendMessage(guiwnds.mdiclient, WM_MDIACTIVATE, (WPARAM)host, 0);
}

void CreateStackPanes(void) {
  HWND host = stackview.host;
  if (!host) return;
  destroypanes(host);
  guiwnds.stackwnd = stackview.pane1 = nullptr;
  if (twocores()) stackview.pane1 = makepane(host, 1);
  guiwnds.stackwnd = makepane(host, 0);
  LayoutHost(host);
  for (HWND p : {guiwnds.stackwnd, stackview.pane1})
    if (p) {
      ShowWindow(p, SW_SHOW);
      UpdateWindow(p);
    }
  stackview.open = guiwnds.stackwnd != nullptr;
  if (HMENU bar = guiwnds.mainwnd ? GetMenu(guiwnds.mainwnd) : nullptr)
    CheckMenuItem(bar, 330, MF_BYCOMMAND | (stackview.open ? MF_CHECKED : MF_UNCHECKED));
  mainlink.checkbutton(330, stackview.open);
}

int StackWindowShown(void) { return stackview.open; }

int RegisterStackWindowClass(void) {
  stackview.registered = RegisterPaneClass("STACKWIN", StackWndProc, "STACKIcon", CS_HREDRAW | CS_VREDRAW) != 0;
  return stackview.registered;
}

void UnregisterStackWindowClass(void) {
  if (!stackview.registered) return;
  ShowStackWindow(0);
  UnregisterClass("STACKWIN", FrameInstance());
  stackview.registered = 0;
}
