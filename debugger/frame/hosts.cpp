// Host frames: the fifteen MDI child classes that hold the views' panes and
// their in-window menu bars, and the debugger's CHILDMENU class.
#include "frame/hosts.h"

#include <cstdint>
#include <cstring>
#include <strings.h>

#include "command/runstate.h"
#include "frame/childmenu.h"
#include "frame/config.h"
#include "frame/gui.h"
#include "frame/links.h"
#include "api/contract/tevapi.h"
#include "model/target.h"

// Runs the MDI child windows around the debugger's views and registers the CHILDMENU class for
// their menu bars. Each host class has a thin window procedure that passes its own core bit and
// flags to hostproc, which lays out bars and panes and forwards input to the panes. A host knows
// its panes only through its window words, and a pane its bar, so the handles must be stored there
// before layout or forwarding has any effect. Bits in tgtstate.corefeat decide whether a second
// pane takes the lower half. The hostkeys and regpanes hooks start null and are tested before each
// call.
HostKeyHandlers hostkeys = {nullptr, nullptr};
RegisterPaneQueries regpanes;

// ------------------------------------------------- the debugger's CHILDMENU
namespace {

ChildMenuClass tevbar;

// A window procedure receives no context argument, so this wrapper ties the shared control code to
// the debugger's own tevbar record.
LRESULT CALLBACK ChildMenuWndProc(HWND bar, UINT msg, WPARAM wp, LPARAM lp) {
  return ChildMenuProc(&tevbar, bar, msg, wp, lp);
}

int barheight() { return lookcfg.menuh > 0 ? lookcfg.menuh : GetSystemMetrics(SM_CYMENU); }

// Systems of the NT line have the default GUI font; older ones only the
// system font.
int ntclass() {
  // On NT the top bit of GetVersion is clear, the low byte is the major version and the next byte
  // the minor. Version 4.0 passes by its major number; 3.51 fails both tests and is left to the
  // directory name below.
  DWORD v = GetVersion();
  if (!(v & 0x80000000u)) {
    if ((v & 0xFF) > 3 || ((v >> 8) & 0xFF) > 94) return 1;
  }
  // The fallback looks for "winnt" in the Windows directory, lowered first because strstr is
  // case-sensitive. If the call fails, the string stays empty and the answer is 0.
  char dir[MAX_PATH] = "";
  GetWindowsDirectory(dir, sizeof dir);
  for (char *p = dir; *p; p++)
    if (*p >= 'A' && *p <= 'Z') *p = (char)(*p - 'A' + 'a');
  return strstr(dir, "winnt") != nullptr;
}

// The core tag shows while the second core is in use.
int secondcore(HWND) { return tgtstate.corefeat != 0; }

}  // namespace

int RegisterChildMenuClass(void) {
  int nt = ntclass();
  ChildMenuConfig cfg{};
  cfg.classname = "CHILDMENU";
  cfg.instance = FrameInstance();
  cfg.words = WW_CM_WORDS;
  cfg.twopanes = 1;
  cfg.paneslot = WW_HOST_PANE0;
  cfg.caption = 1;
  cfg.mousefilter = 1;
  cfg.font = (HFONT)GetStockObject(nt ? DEFAULT_GUI_FONT : SYSTEM_FONT);
  cfg.background = (HBRUSH)GetStockObject(nt ? LTGRAY_BRUSH : WHITE_BRUSH);
  // The colours and the bar height are read once, at registration, and kept in the configuration
  // record.
  cfg.text = GetSysColor(COLOR_MENUTEXT);
  cfg.hightext = GetSysColor(COLOR_HIGHLIGHTTEXT);
  cfg.highlight = GetSysColor(COLOR_ACTIVECAPTION);
  cfg.barh = barheight();
  cfg.secondcore = secondcore;
  cfg.frame = DrawFrame3D;
  return RegisterChildMenu(&tevbar, &cfg, ChildMenuWndProc);
}

void UnregisterChildMenuClass(void) { UnregisterChildMenu(&tevbar); }

HWND CreateChildMenuBar(HWND host, HMENU menu, int pane) { return CreateChildMenu(&tevbar, host, menu, pane); }

int ChildMenuMouseFilter(MSG *msg) { return ChildMenuFilter(&tevbar, msg); }

// ------------------------------------------------------------ host frames
namespace {

enum {
  H_WHEEL = 1,     // the wheel scrolls pane 0
  H_MAINSRC = 2,   // the main source view: never closed, nothing torn down
  H_REGS = 4,      // the registers view: characters may go to pane 1, a minimum size
  H_STACK = 8,     // the stack view: at least two lines high, at most twice the screen wide
};

struct HostClass {
  const char *name;
  WNDPROC proc;
  const char *icon;
  uint32_t corebit;   // the bit of corefeat that shows a second pane; 0 never
};

// In the order of registration.
const HostClass hostclasses[] = {
    {"HOSTWIN", HostWndProc, "DATAIcon", 0},       {"STACKHOST", StackHostWndProc, "STACKIcon", 0x40},
    {"MONHOST", HostWndProc, "MONIcon", 0},        {"REGHOST", RegHostWndProc, "REGIcon", 0x10},
    {"LISTHOST", HostWndProc, "LISTIcon", 0},      {"MEMHOST", HostWndProc, "DATAIcon", 0},
    {"VUSEHOST", HostWndProc, "STATIcon", 0},      {"ASMHOST", DualHostWndProc, "DISAIcon", 0x01},
    {"TRACEHOST", HostWndProc, "STATIcon", 0},     {"CMDHOST", HostWndProc, "CMDIcon", 0},
    {"TEVHOST", HostWndProc, "VIEWIcon", 0},       {"TEVCHOST", SrcHostWndProc, "VIEWIcon", 0x20},
    {"TEVGHOST", GlobHostWndProc, "VIEWIcon", 0x02}, {"TEVOHOST", LocHostWndProc, "VIEWIcon", 0x04},
    {"TEVVHOST", VarHostWndProc, "VIEWIcon", 0x80},
};
const int NHOSTCLASSES = (int)(sizeof hostclasses / sizeof hostclasses[0]);
int hostsregistered;

HWND pane(HWND host, int index) { return (HWND)GetWindowLongPtr(host, index ? WW_HOST_PANE1 : WW_HOST_PANE0); }
HWND barof(HWND p) { return p ? (HWND)GetWindowLongPtr(p, WW_PANE_MENUBAR) : nullptr; }
// A core bit of 0 makes this false whatever corefeat holds, so such a host keeps the single-pane
// layout.
bool twopanes(uint32_t corebit) { return corebit && (tgtstate.corefeat & corebit); }

// Ignoring a null handle lets layout place bars and panes without testing whether each exists.
void place(HWND h, int x, int y, int w, int ht) {
  if (h) MoveWindow(h, x, y, w, ht, TRUE);
}

// Fits the bars and panes to the client area. With two panes, a height of 400 and bars of 20, the
// first bar is at 0 and its pane covers 20 to 200; the second bar is at 200 and its pane starts at
// 220.
void layout(HWND host, uint32_t corebit) {
  RECT cr;
  GetClientRect(host, &cr);
  int w = cr.right, h = cr.bottom, b = barheight();
  HWND p0 = pane(host, 0), bar0 = barof(p0);
  if (twopanes(corebit)) {
    place(bar0, 0, 0, w, b);
    place(p0, 0, b, w, (h - 2 * b) / 2);
    HWND p1 = pane(host, 1);
    place(barof(p1), 0, h / 2, w, b);
    // The extra pixel makes up for halving an odd height: at 401 with bars of 20, the pane starts
    // at 220, is 181 high and ends exactly at 401. At an even height it runs one pixel past the
    // client area, where it is clipped.
    place(p1, 0, h / 2 + b, w, h / 2 - b + 1);
  } else if (bar0) {
    place(bar0, 0, 0, w, b);
    place(p0, 0, b, w, h - b);
  } else {
    place(p0, 0, 0, w, h);
  }
}

// The registers view may not be made smaller than its text, unless a
// tiling or a cascade gives it its place: it scrolls then.
void registerminsize(HWND host, MINMAXINFO *mi) {
  HWND p0 = pane(host, 0);
  SIZE text{};
  if (lookcfg.tilestyle != TILE_FREE) return;
  // Without a pane or a known text size, the limits already in the structure stay as they are.
  if (!mi || !p0 || !regpanes.textsize || !regpanes.textsize(p0, &text)) return;
  int border = lookcfg.frameh > 0 ? lookcfg.frameh : GetSystemMetrics(SM_CYFRAME);
  int height = pane(host, 1) && twopanes(0x10) ? 2 * text.cy : text.cy;
  mi->ptMinTrackSize.x = text.cx;
  // For one pane with text 120 high, a bar of 20 and borders of 4, the minimum is 20 + 120 + 8 =
  // 148.
  mi->ptMinTrackSize.y = barheight() + height + 2 * border;
}

// The stack window keeps two lines of its font between the caption and the
// scroll arrow.
void stackminmax(MINMAXINFO *mi) {
  if (!mi) return;
  HDC dc = GetDC(nullptr);
  // With no stack font configured nothing is selected, and the metrics are those of the font
  // already in the screen DC. A selected font is swapped out again before the DC is released.
  HGDIOBJ old = lookcfg.fonts[FONT_STACK].font ? SelectObject(dc, lookcfg.fonts[FONT_STACK].font) : nullptr;
  TEXTMETRIC tm{};
  GetTextMetrics(dc, &tm);
  if (old) SelectObject(dc, old);
  ReleaseDC(nullptr, dc);
  int arrow = lookcfg.arrowh > 0 ? lookcfg.arrowh : GetSystemMetrics(SM_CYVSCROLL);
  int caption = lookcfg.captionh > 0 ? lookcfg.captionh : GetSystemMetrics(SM_CYCAPTION);
  // An arrow of 17, a text height of 16 and a caption of 20 give a minimum of 17 + 32 + 20 = 69.
  mi->ptMinTrackSize.y = arrow + 2 * tm.tmHeight + caption;
  mi->ptMaxTrackSize.x = 2 * GetSystemMetrics(SM_CXSCREEN);
}

void destroyhost(HWND host) {
  MDIUpdate();
  for (int i = 0; i < 2; i++) {
    HWND p = pane(host, i);
    if (!p) continue;
    // The bar goes first because its handle is read from the pane's window words, which are gone
    // once the pane is destroyed.
    if (HWND bar = barof(p)) DestroyWindow(bar);
    DestroyWindow(p);
    // Clearing the slot makes pane() answer null for messages that still reach the host.
    SetWindowLongPtr(host, i ? WW_HOST_PANE1 : WW_HOST_PANE0, 0);
  }
}

// The shared procedure of all host classes. A case that breaks goes on to DefMDIChildProc, which
// needs messages such as WM_SIZE for its MDI bookkeeping; a case that returns keeps the message
// from it.
LRESULT hostproc(HWND host, UINT msg, WPARAM wp, LPARAM lp, uint32_t corebit, int flags) {
  switch (msg) {
  case WM_SIZE:
    layout(host, corebit);
    break;
  case WM_KEYDOWN:
    if (wp >= VK_F1 && wp <= VK_F12) {
      if (hostkeys.functionkey) hostkeys.functionkey((int)wp);
    } else if (HWND p = pane(host, 0)) {
      SendMessage(p, WM_KEYDOWN, wp, lp);
    }
    return 0;
  case WM_CHAR: {
    HWND target = pane(host, 0);
    // Pane 1 may exist while its core bit is off, so twopanes is asked as well before characters
    // go there. Without a selection query they stay with pane 0.
    if ((flags & H_REGS) && pane(host, 1) && twopanes(corebit) && regpanes.selected && target &&
        !regpanes.selected(target))
      target = pane(host, 1);
    if (target) SendMessage(target, WM_CHAR, wp, lp);
    break;
  }
  case WM_SYSKEYDOWN:
    if (wp == VK_F10 && hostkeys.f10 && hostkeys.f10()) return 0;
    break;
  case WM_HSCROLL:
  case WM_VSCROLL:
    if (HWND p = pane(host, 0)) SendMessage(p, msg, wp, lp);
    return 0;
  case WM_KILLFOCUS:
    if (HWND bar = barof(pane(host, 0))) SendMessage(bar, WM_KILLFOCUS, wp, lp);
    break;
  case WM_CLOSE:
    if (flags & H_MAINSRC) return 0;
    break;
  case WM_ERASEBKGND:
    // Answering 1 reports the background as erased, so the white class brush is not painted under
    // the panes at each resize.
    return 1;
  case WM_SETCURSOR:
    // Only the client area and the caption show the wait cursor; borders keep their sizing
    // cursors. TRUE ends the cursor processing, so a child window that asked its parent first does
    // not set its own.
    if (runstate.running && (LOWORD(lp) == HTCLIENT || LOWORD(lp) == HTCAPTION)) {
      CursorWait();
      return TRUE;
    }
    break;
  case WM_MOUSEACTIVATE: {
    // The default handling runs first and its answer is returned; the focus then moves to the
    // command edit line if this host holds the command window.
    LRESULT r = DefMDIChildProc(host, msg, wp, lp);
    if (guiwnds.cmdwnd && pane(host, 0) == guiwnds.cmdwnd && guiwnds.cmdedit) SetFocus(guiwnds.cmdedit);
    return r;
  }
  case WM_GETMINMAXINFO:
    if (flags & (H_REGS | H_STACK)) {
      // The default handling fills in the MDI limits first, and the helpers then overwrite only
      // the fields they care about.
      LRESULT r = DefMDIChildProc(host, msg, wp, lp);
      if (flags & H_REGS) registerminsize(host, (MINMAXINFO *)lp);
      else stackminmax((MINMAXINFO *)lp);
      return r;
    }
    break;
  case WM_MOUSEWHEEL:
    if (flags & H_WHEEL) {
      // The main source window scrolls the pane last pressed.
      HWND p = pane(host, 0);
      if (flags & H_MAINSRC)
        if (HWND t = viewlinks.wheeltarget(); t && GetParent(t) == host) p = t;
      // One wheel notch is 120, so a delta of -240 gives -2 units and two line-down steps. A delta
      // smaller than one notch gives 0 and scrolls nothing.
      int units = GET_WHEEL_DELTA_WPARAM(wp) / WHEEL_DELTA;
      for (int i = units < 0 ? -units : units; p && i > 0; i--) {
        SendMessage(p, WM_VSCROLL, units > 0 ? SB_LINEUP : SB_LINEDOWN, 0);
        SendMessage(p, WM_VSCROLL, SB_ENDSCROLL, 0);
      }
      return 0;
    }
    break;
  case WM_DESTROY:
    if (!(flags & H_MAINSRC)) destroyhost(host);
    break;
  case WM_COMMAND:
    // Save, Refresh and Print of the main menu reach the active view.
    if (LOWORD(wp) >= 118 && LOWORD(wp) <= 121) {
      if (HWND p = pane(host, 0)) SendMessage(p, WM_COMMAND, wp, lp);
      return 0;
    }
    break;
  case VM_KEY:
    // The main frame sends typed characters as VM_KEY to the window under the mouse; when that is
    // a host, its pane gets them and supplies the answer.
    if (HWND p = pane(host, 0)) return SendMessage(p, VM_KEY, wp, lp);
    break;
  }
  return DefMDIChildProc(host, msg, wp, lp);
}

}  // namespace

// The core bit passed here and in the procedures below must equal the one in hostclasses: hostproc
// lays out with this value on WM_SIZE, LayoutHost with the table's.
LRESULT CALLBACK HostWndProc(HWND h, UINT msg, WPARAM wp, LPARAM lp) { return hostproc(h, msg, wp, lp, 0, H_WHEEL); }
LRESULT CALLBACK DualHostWndProc(HWND h, UINT msg, WPARAM wp, LPARAM lp) { return hostproc(h, msg, wp, lp, 0x01, 0); }
LRESULT CALLBACK StackHostWndProc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
  return hostproc(h, msg, wp, lp, 0x40, H_STACK);
}
LRESULT CALLBACK RegHostWndProc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
  return hostproc(h, msg, wp, lp, 0x10, H_REGS);
}
LRESULT CALLBACK SrcHostWndProc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
  return hostproc(h, msg, wp, lp, 0x20, H_WHEEL | H_MAINSRC);
}
LRESULT CALLBACK GlobHostWndProc(HWND h, UINT msg, WPARAM wp, LPARAM lp) { return hostproc(h, msg, wp, lp, 0x02, 0); }
LRESULT CALLBACK LocHostWndProc(HWND h, UINT msg, WPARAM wp, LPARAM lp) { return hostproc(h, msg, wp, lp, 0x04, 0); }
LRESULT CALLBACK VarHostWndProc(HWND h, UINT msg, WPARAM wp, LPARAM lp) { return hostproc(h, msg, wp, lp, 0x80, 0); }

// Finds the core bit by the window's class name, ignoring case. A window of another class is left
// untouched.
void LayoutHost(HWND host) {
  char name[32] = "";
  GetClassName(host, name, sizeof name);
  for (const HostClass &c : hostclasses)
    if (!strcasecmp(c.name, name)) {
      layout(host, c.corebit);
      return;
    }
}

int RegisterHostClasses(void) {
  HINSTANCE inst = FrameInstance();
  // The icons come first because LoadIcon below looks them up by name in the same module.
  RegisterHostIcons(inst);
  for (int i = 0; i < NHOSTCLASSES; i++) {
    const HostClass &c = hostclasses[i];
    WNDCLASS wc{};
    wc.style = CS_DBLCLKS | (!strcmp(c.name, "TRACEHOST") ? CS_HREDRAW | CS_VREDRAW : 0);
    wc.lpfnWndProc = c.proc;
    // Windows zeroes these extra bytes when it creates a window, so a new host has null panes
    // until its creator stores them.
    wc.cbWndExtra = WW_HOST_WORDS;
    wc.hInstance = inst;
    wc.hIcon = LoadIcon(inst, c.icon);
    wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
    wc.hbrBackground = (HBRUSH)GetStockObject(WHITE_BRUSH);
    wc.lpszClassName = c.name;
    // On a failure the classes before this one are removed in reverse: failing at index 3
    // unregisters 2, 1 and 0.
    if (!RegisterClass(&wc)) {
      while (i-- > 0) UnregisterClass(hostclasses[i].name, inst);
      return 0;
    }
  }
  hostsregistered = 1;
  return 1;
}

void UnregisterHostClasses(void) {
  // The flag is set only after every class registered, so a call after a failed start or a second
  // call does nothing.
  if (!hostsregistered) return;
  for (const HostClass &c : hostclasses) UnregisterClass(c.name, FrameInstance());
  hostsregistered = 0;
}
