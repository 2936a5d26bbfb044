// winprobe demo: a small MDI program of the layer, for the display backend
// and the answer scripts. Its windows, menus and log lines are fixed: checks
// rely on them.
#include "demo_dialogs.h"
#include "internal.h"
#include "winapi.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Builds a frame with an MDI client, a log child and a child full of controls, pumps their
// messages, and can end by writing the screen to a PNG. rundemo calls build, turns logging on,
// runs the loop and tears the windows down. The window procedures turn what reaches them into text
// for logline, which prints it and has the log child repaint. They share demost, so order counts:
// the menu must exist before the frame, the frame's WM_CREATE makes the MDI client and the bars,
// and the controls need their parent. Menu commands the frame does not handle itself go on to
// demo::Command.
struct DemoState {
  // frame turns null again in WM_DESTROY, which is how runidle and rundemo learn that the window
  // is gone. client is set inside WM_CREATE, before CreateWindow has returned the frame.
  HWND frame = nullptr, client = nullptr, logwnd = nullptr, controls = nullptr;
  bool logging = false;            // from the moment the windows are shown
  std::vector<std::string> lines;  // the log, oldest first
  HFONT courier = nullptr;
  HMENU windowmenu = nullptr;
  demo::Bars bars;                 // the toolbar and status bar around the MDI client
};
DemoState demost;

// MDI children take command ids from here upwards, so Log gets 50000 and Controls 50001. The range
// must stay clear of the menu's own ids, or picking a child would run a command.
constexpr UINT FIRSTCHILD = 50000;
// Pixels from one log line to the next; logproc uses it both to count the lines that fit and to
// place them, so the two agree.
constexpr int LINEH = 15;

// Flushes after each line so that a reader on a pipe sees it at once. Lines that arrive while
// logging is off are dropped, not kept for later.
void logline(const std::string &line) {
  if (!demost.logging) return;
  fputs((line + "\n").c_str(), stdout);
  fflush(stdout);
  demost.lines.push_back(line);
  // Trims in blocks rather than one line at a time: the 1001st line removes the oldest 500 and
  // leaves 501.
  if (demost.lines.size() > 1000) demost.lines.erase(demost.lines.begin(), demost.lines.begin() + 500);
  if (demost.logwnd) InvalidateRect(demost.logwnd, nullptr, TRUE);
}

// Pads to at least two digits, so 13 gives "0x0d"; larger values simply grow, and a 32-bit one
// still fits the buffer.
std::string hex(unsigned v) {
  char b[16];
  snprintf(b, sizeof b, "0x%02x", v);
  return b;
}
// GetKeyState sets the high bit of its short for a key that is down, hence the test for a negative
// value. Each name brings its own leading blank, so the result can be appended as it is, and it is
// empty with no modifier held.
std::string modifiers() {
  std::string s;
  if (GetKeyState(VK_SHIFT) < 0) s += " shift";
  if (GetKeyState(VK_CONTROL) < 0) s += " ctrl";
  if (GetKeyState(VK_MENU) < 0) s += " alt";
  return s;
}

// MessageBox runs its own message loop and returns the id of the button pressed, so the line
// appears after the box has closed: "box 6" for Yes, "box 7" for No, "box 2" for Cancel.
void box(const char *text, const char *caption, UINT type) {
  int r = MessageBox(demost.frame, text, caption, type);
  logline("box " + std::to_string(r));
}

// Each command is logged before it is acted on, so a dialog's own lines follow the command that
// opened it. Cases that break out of the switch still get the default MDI frame handling.
LRESULT CALLBACK frameproc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
  switch (msg) {
  case WM_COMMAND: {
    UINT id = LOWORD(wp);
    logline("command " + std::to_string(id) + " " + std::to_string(HIWORD(wp)));
    switch (id) {
    // DestroyWindow sends WM_DESTROY before it returns, and that posts the quit message that ends
    // runidle.
    case 109: DestroyWindow(h); return 0;
    case 304: box("Continue?", "Message box", MB_YESNOCANCEL | MB_ICONQUESTION); return 0;
    case 901: box("winprobe demo", "About", MB_OK | MB_ICONINFORMATION); return 0;
    case 401: SendMessage(demost.client, WM_MDICASCADE, 0, 0); return 0;
    case 402: SendMessage(demost.client, WM_MDITILE, MDITILE_VERTICAL, 0); return 0;
    }
    // Ids unknown to demo::Command must reach DefFrameProc: it activates the child window picked
    // from the Window menu, ids 50000 and up.
    if (demo::Command(h, id, logline)) return 0;
    break;
  }
  case WM_CREATE: {
    // The MDI client comes with the frame, so that the frame's first WM_SIZE fits it.
    CLIENTCREATESTRUCT cc{demost.windowmenu, FIRSTCHILD};
    // Made with no size, because the WM_SIZE that follows lets PlaceBars fit it between the bars.
    demost.client = CreateWindow("MDICLIENT", nullptr, WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN, 0, 0, 0, 0, h, nullptr,
                                 GetModuleHandle(nullptr), &cc);
    // Answering -1 to WM_CREATE makes CreateWindow return null, which build reports as a failure.
    if (!demost.client) return -1;
    demost.bars = demo::MakeBars(h);
    return demost.bars.toolbar && demost.bars.status ? 0 : -1;
  }
  case WM_SIZE:
    logline("size " + std::to_string(LOWORD(lp)) + " " + std::to_string(HIWORD(lp)));
    // The bars take their bands; the MDI client gets what lies between them.
    if (demost.bars.toolbar) demo::PlaceBars(h, demost.bars, demost.client);
    // Returns without DefFrameProc, which would stretch the MDI client over the whole client area
    // and under the bars.
    return 0;
  case WM_DISPLAYCHANGE:
    logline("displaychange " + std::to_string(LOWORD(lp)) + " " + std::to_string(HIWORD(lp)));
    break;
  case WM_NOTIFY:
    return demo::Notify((NMHDR *)lp, logline);
  case WM_DESTROY:
    demost.frame = nullptr;
    PostQuitMessage(0);
    return 0;
  }
  return DefFrameProc(h, demost.client, msg, wp, lp);
}

// Logs keyboard and mouse input, then mostly breaks on to DefMDIChildProc so that the usual MDI
// handling still happens. The second argument of mouse picks the button name: 0 left, 1 right, 2
// middle. A double click logs down, up, dbl, up.
LRESULT CALLBACK logproc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
  static const char *buttons[] = {"0", "1", "2"};
  auto mouse = [&](const char *what, int b) {
    // The coordinate macros yield signed values, so a point left of or above the client area is
    // logged as negative.
    logline(std::string("mouse ") + what + " " + buttons[b] + " " + std::to_string(GET_X_LPARAM(lp)) + " " +
            std::to_string(GET_Y_LPARAM(lp)));
  };
  switch (msg) {
  case WM_KEYDOWN: logline("keydown " + hex((unsigned)wp) + modifiers()); break;
  case WM_SYSKEYDOWN: logline("syskeydown " + hex((unsigned)wp) + modifiers()); break;
  case WM_CHAR: logline("char " + hex((unsigned)wp & 0xFF)); break;
  case WM_LBUTTONDOWN: mouse("down", 0); break;
  case WM_LBUTTONUP: mouse("up", 0); break;
  case WM_LBUTTONDBLCLK: mouse("dbl", 0); break;
  case WM_RBUTTONDOWN: mouse("down", 1); break;
  case WM_RBUTTONUP: mouse("up", 1); break;
  case WM_RBUTTONDBLCLK: mouse("dbl", 1); break;
  case WM_MBUTTONDOWN: mouse("down", 2); break;
  case WM_MBUTTONUP: mouse("up", 2); break;
  case WM_MBUTTONDBLCLK: mouse("dbl", 2); break;
  // The cast to short keeps the sign: one notch towards the user is -120, not 65416.
  case WM_MOUSEWHEEL: logline("wheel " + std::to_string((short)HIWORD(wp))); return 0;
  case WM_PAINT: {
    PAINTSTRUCT ps;
    // BeginPaint also marks the window as painted; without it WM_PAINT would keep coming and
    // runidle would never find the queue empty.
    HDC dc = BeginPaint(h, &ps);
    RECT r;
    GetClientRect(h, &r);
    FillRect(dc, &r, (HBRUSH)GetStockObject(WHITE_BRUSH));
    HGDIOBJ old = SelectObject(dc, demost.courier);
    SetTextColor(dc, RGB(0, 0, 0));
    SetBkMode(dc, TRANSPARENT);
    // The last lines that fit, the newest at the bottom once the window is full.
    size_t fit = (size_t)std::max<LONG>(1, r.bottom / LINEH);
    // Index of the topmost line shown. With a client height of 200, 200 / 15 gives 13 lines, so of
    // 20 lines the first drawn is number 7, counted from 0.
    size_t first = demost.lines.size() > fit ? demost.lines.size() - fit : 0;
    // The bar shows once lines have gone above the top, and stays at the
    // bottom: its range is set while painting, as the debugger's views do.
    SetScrollRange(h, SB_VERT, 0, (int)first, FALSE);
    // Redraws the bar once for both calls, since the range was set with redraw off.
    SetScrollPos(h, SB_VERT, (int)first, TRUE);
    for (size_t i = first; i < demost.lines.size(); i++)
      TextOut(dc, 0, (int)(i - first) * LINEH, demost.lines[i].c_str(), (int)demost.lines[i].size());
    // The shared font has to leave the DC here, because rundemo deletes it at the end and a font
    // must not be deleted while selected.
    SelectObject(dc, old);
    EndPaint(h, &ps);
    return 0;
  }
  case WM_ERASEBKGND:
    // Claims the erasing is done, as WM_PAINT fills the background itself; a second fill before it
    // would flicker.
    return 1;
  }
  return DefMDIChildProc(h, msg, wp, lp);
}

// Receives what the controls made by control report to their parent, and moves the scroll bar,
// which does not change its own position.
LRESULT CALLBACK controlsproc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
  switch (msg) {
  case WM_COMMAND:
    logline("command " + std::to_string(LOWORD(wp)) + " " + std::to_string(HIWORD(wp)));
    return 0;
  case WM_VSCROLL:
  case WM_HSCROLL: {
    int code = LOWORD(wp), pos = (short)HIWORD(wp);
    HWND bar = (HWND)lp;
    // lp holds the handle of a scroll bar control, or null for a bar that belongs to the window
    // itself. The calls below need the matching window and bar type.
    int bartype = bar ? SB_CTL : (msg == WM_VSCROLL ? SB_VERT : SB_HORZ);
    HWND owner = bar ? bar : h;
    int now = GetScrollPos(owner, bartype), lo = 0, hi = 0;
    GetScrollRange(owner, bartype, &lo, &hi);
    logline(std::string("scroll ") + (msg == WM_VSCROLL ? "v" : "h") + " " + std::to_string(code) + " " +
            std::to_string(pos));
    // The program sets the position; the bar only shows it.
    switch (code) {
    // The left and right codes share their values with the up and down ones, so this switch serves
    // both directions. A code not listed, such as SB_ENDSCROLL, leaves the position as it was.
    case SB_LINEUP: now--; break;
    case SB_LINEDOWN: now++; break;
    case SB_PAGEUP: now -= 3; break;
    case SB_PAGEDOWN: now += 3; break;
    case SB_TOP: now = lo; break;
    case SB_BOTTOM: now = hi; break;
    case SB_THUMBTRACK:
    case SB_THUMBPOSITION: now = pos; break;
    }
    // No clamping is needed above, since SetScrollPos keeps to the range: in 0 to 10, a page down
    // from 9 asks for 12 and ends at 10.
    SetScrollPos(owner, bartype, now, TRUE);
    return 0;
  }
  }
  return DefMDIChildProc(h, msg, wp, lp);
}

// The ids tie each item to its action in frameproc or demo::Command and to the toolbar buttons, so
// they must change together. The Window popup is handed back separately because the MDI client
// appends its list of children to it. The popups belong to the bar once attached, and the bar to
// the frame.
HMENU demomenu(HMENU *windowmenu) {
  HMENU bar = CreateMenu();
  HMENU file = CreatePopupMenu(), edit = CreatePopupMenu(), view = CreatePopupMenu(), window = CreatePopupMenu(),
        help = CreatePopupMenu();
  AppendMenu(file, MF_STRING, 101, "&Open...");
  AppendMenu(file, MF_STRING, 102, "&Save As...");
  AppendMenu(file, MF_STRING, 103, "&Print...");
  AppendMenu(file, MF_SEPARATOR, 0, nullptr);
  AppendMenu(file, MF_STRING, 109, "E&xit");
  AppendMenu(edit, MF_STRING, 201, "&Copy");
  AppendMenu(edit, MF_STRING, 202, "&Paste");
  AppendMenu(edit, MF_SEPARATOR, 0, nullptr);
  // A greyed item sends no command when picked.
  AppendMenu(edit, MF_STRING | MF_GRAYED, 203, "&Greyed");
  AppendMenu(edit, MF_STRING | MF_CHECKED, 204, "C&hecked");
  AppendMenu(view, MF_STRING, 301, "&Font...");
  AppendMenu(view, MF_STRING, 302, "&Colour...");
  AppendMenu(view, MF_STRING, 303, "Fol&der...");
  AppendMenu(view, MF_STRING, 304, "&Message box");
  AppendMenu(window, MF_STRING, 401, "&Cascade");
  AppendMenu(window, MF_STRING, 402, "&Tile");
  AppendMenu(help, MF_STRING, 901, "&About");
  AppendMenu(bar, MF_POPUP, (UINT_PTR)file, "&File");
  AppendMenu(bar, MF_POPUP, (UINT_PTR)edit, "&Edit");
  AppendMenu(bar, MF_POPUP, (UINT_PTR)view, "&View");
  AppendMenu(bar, MF_POPUP, (UINT_PTR)window, "&Window");
  AppendMenu(bar, MF_POPUP, (UINT_PTR)help, "&Help");
  *windowmenu = window;
  return bar;
}

// Needs demost.controls to exist, as it is the parent. For a child window the menu argument
// carries the control's id. WM_SETFONT replaces the default system font with a stock one, which
// needs no deleting.
HWND control(const char *cls, const char *text, DWORD style, int x, int y, int cx, int cy, int id) {
  HWND h = CreateWindowEx(0, cls, text, WS_CHILD | WS_VISIBLE | style, x, y, cx, cy, demost.controls,
                          (HMENU)(UINT_PTR)id, GetModuleHandle(nullptr), nullptr);
  SendMessage(h, WM_SETFONT, (WPARAM)GetStockObject(DEFAULT_GUI_FONT), 0);
  return h;
}

// Makes everything in dependency order and returns false at the first window or class that fails.
// Logging is still off, so the sizes and notifications of the start-up leave no lines.
bool build() {
  HINSTANCE inst = GetModuleHandle(nullptr);
  demo::RegisterDialogs(inst);
  // One structure serves the three classes: fields not set again, such as the cursor and icon,
  // carry over from one RegisterClass to the next.
  WNDCLASS wc{};
  wc.hInstance = inst;
  wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
  wc.hIcon = LoadIcon(nullptr, IDI_APPLICATION);
  wc.lpfnWndProc = frameproc;
  // A system colour used as a class brush is passed as its index plus one, so that index 0 does
  // not look like no brush.
  wc.hbrBackground = (HBRUSH)(COLOR_APPWORKSPACE + 1);
  wc.lpszClassName = "DEMOFRAME";
  if (!RegisterClass(&wc)) return false;
  wc.lpfnWndProc = logproc;
  // Without this style the second press of a double click would arrive as a plain button down.
  wc.style = CS_DBLCLKS;
  wc.hbrBackground = (HBRUSH)GetStockObject(WHITE_BRUSH);
  wc.lpszClassName = "DEMOLOG";
  if (!RegisterClass(&wc)) return false;
  wc.lpfnWndProc = controlsproc;
  // Cleared again, or the controls window would inherit the double click style of the log.
  wc.style = 0;
  wc.hbrBackground = (HBRUSH)(COLOR_3DFACE + 1);
  wc.lpszClassName = "DEMOCTLS";
  if (!RegisterClass(&wc)) return false;
  // A negative height asks for the character height rather than the cell height, which includes
  // internal leading.
  demost.courier = CreateFont(-13, 0, 0, 0, FW_NORMAL, 0, 0, 0, ANSI_CHARSET, 0, 0, 0, FIXED_PITCH | FF_MODERN, "Courier");

  // Has to come before the frame, whose WM_CREATE reads demost.windowmenu.
  HMENU bar = demomenu(&demost.windowmenu);
  demost.frame = CreateWindow("DEMOFRAME", "winprobe demo", WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN, 0, 0, 800, 600,
                              nullptr, bar, inst, nullptr);
  // WM_CREATE has already run inside CreateWindow, so the MDI client can be checked here.
  if (!demost.frame || !demost.client) return false;
  ShowWindow(demost.frame, SW_SHOW);
  MDICREATESTRUCT lm{"DEMOLOG", "Log", inst, 0, 0, 380, 240, WS_VISIBLE | WS_VSCROLL, 0};
  demost.logwnd = (HWND)SendMessage(demost.client, WM_MDICREATE, 0, (LPARAM)&lm);
  MDICREATESTRUCT cm{"DEMOCTLS", "Controls", inst, 380, 0, 380, 240, WS_VISIBLE, 0};
  demost.controls = (HWND)SendMessage(demost.client, WM_MDICREATE, 0, (LPARAM)&cm);
  if (!demost.logwnd || !demost.controls) return false;
  control("BUTTON", "&Push", BS_PUSHBUTTON | WS_TABSTOP, 10, 10, 80, 24, 1001);
  control("BUTTON", "&Check", BS_AUTOCHECKBOX | WS_TABSTOP, 10, 40, 80, 20, 1002);
  control("STATIC", "Label:", SS_LEFT, 10, 70, 80, 20, 1007);
  control("EDIT", "edit", WS_BORDER | ES_AUTOHSCROLL | WS_TABSTOP, 100, 10, 120, 22, 1003);
  HWND list = control("LISTBOX", "", LBS_NOTIFY | WS_VSCROLL | WS_BORDER | WS_TABSTOP, 100, 40, 120, 80, 1004);
  for (const char *s : {"alpha", "beta", "gamma", "delta", "epsilon", "zeta", "eta", "theta"})
    SendMessage(list, LB_ADDSTRING, 0, (LPARAM)s);
  HWND combo = control("COMBOBOX", "", CBS_DROPDOWNLIST | WS_TABSTOP, 230, 10, 100, 120, 1005);
  // More entries than its list shows at once: the list scrolls.
  for (const char *s : {"one", "two", "three", "four", "five", "six", "seven", "eight", "nine", "ten", "eleven", "twelve"})
    SendMessage(combo, CB_ADDSTRING, 0, (LPARAM)s);
  HWND sb = control("SCROLLBAR", "", SBS_VERT, 230, 40, 16, 80, 1006);
  // A scroll bar control starts with an empty range, 0 to 0, and would have nowhere to move.
  SetScrollRange(sb, SB_CTL, 0, 10, TRUE);
  // Log takes the keyboard: it is the active child with the focus.
  SendMessage(demost.client, WM_MDIACTIVATE, (WPARAM)demost.logwnd, 0);
  SetFocus(demost.logwnd);
  UpdateWindow(demost.frame);
  return true;
}

// Runs what waits; answers once nothing is queued and no script action is
// left, or, with stay on a display, once the person has closed the frame.
void runidle(bool stay) {
  MSG m;
  for (;;) {
    if (PeekMessage(&m, nullptr, 0, 0, PM_REMOVE)) {
      if (m.message == WM_QUIT) return;
      // Comes before TranslateMessage so that MDI keys such as Ctrl+F4 are used up here and
      // produce no characters. The client may already be destroyed while messages still wait,
      // hence IsWindow.
      if (demost.client && IsWindow(demost.client) && TranslateMDISysAccel(demost.client, &m)) continue;
      TranslateMessage(&m);
      DispatchMessage(&m);
      continue;
    }
    if (!demost.frame) return;
    // Idle work may have queued new messages, so the loop goes back to the queue before it decides
    // to wait or to end.
    if (wa::runidle()) continue;
    if (wa::scriptactionsleft() || (stay && wa::displayready())) {
      // Sleeps until something new arrives instead of spinning.
      WaitMessage();
      continue;
    }
    return;
  }
}

}  // namespace

int rundemo(int argc, char **argv) {
  std::string out;
  // Index 0 is the program and 1 the verb. Returning 2 leaves it to main to print the usage.
  for (int i = 2; i < argc; i++) {
    if (!strcmp(argv[i], "-o") && i + 1 < argc) out = argv[++i];
    else return 2;
  }
  if (!build()) {
    fputs("winprobe: the demo's windows could not be made\n", stderr);
    return 1;
  }
  demost.logging = true;
  // Without -o a person may be looking, so the loop stays while there is a display; with -o it
  // ends when idle so that the picture can be written.
  runidle(out.empty());
  int rc = 0;
  // The frame is null when it was closed during the run; then there is nothing left to capture,
  // and the result is 0.
  if (demost.frame) {
    if (!out.empty() && !wa::writescreenpng(out)) {
      fprintf(stderr, "winprobe: cannot write %s\n", out.c_str());
      rc = 1;
    }
    // Switched off first, so that messages sent while the windows go down add no lines to the
    // output.
    demost.logging = false;
    DestroyWindow(demost.frame);
  }
  // Takes out what the teardown left behind, including the quit message posted by WM_DESTROY.
  MSG m;
  while (PeekMessage(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessage(&m);
  if (demost.courier) DeleteObject(demost.courier);
  return rc;
}
