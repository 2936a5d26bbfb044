// The command window: a host frame "Command" with a pane (MAINCMD) that holds
// a multi-line edit control (WINCMD, a subclass of the standard edit) in
// which command lines are typed after the prompt and the output is shown.
#include <deque>
#include <string>
#include <vector>

#include "command/dispatch.h"
#include "command/messages.h"
#include "command/runloop.h"
#include "command/runstate.h"
#include "frame/config.h"
#include "frame/frame.h"
#include "frame/gui.h"
#include "frame/hosts.h"
#include "app/mainframe.h"
#include "api/contract/tevapi.h"
#include "views/viewsvc.h"

namespace {

// PAINTLINES: the lines written between two paints of the text while
// commands run (each line is one change of the edit's text).
enum { PANEID = 1100, EDITID = 1100, HISTORYMAX = 20, PROMPTLEN = 4, PAINTTIMER = 1, HELDTIMER = 2, PAINTLINES = 1000 };
const char kPrompt[] = "Tev>";

struct CmdWindow {
  HWND host;
  ATOM atom;       // WINCMD, while registered
  bool mainreg;    // MAINCMD is registered
  // The last command lines, newest first, and the one shown last (-1 none).
  std::deque<std::string> history;
  int cursor = -1;
  // Painting while commands write: at most one paint per PAINTGAP ms while
  // a command file or a typed command runs; a paint put off is owed.
  bool typedbusy;
  PaintGate gate;
  bool heldtimer;   // a piece of a line waits for its end, at most a frame
};
CmdWindow cmdwin;

HWND hostof(HWND pane) { return pane ? GetParent(pane) : nullptr; }

void fitedit(HWND pane) {
  if (!guiwnds.cmdedit) return;
  RECT r;
  GetClientRect(pane, &r);
  MoveWindow(guiwnds.cmdedit, 0, 0, r.right - r.left, r.bottom - r.top, TRUE);
}

LRESULT editproc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
  return CallWindowProc(guiwnds.cmdeditproc, h, msg, wp, lp);
}

void ShowHistoryLine(HWND edit, const std::string &text) {
  int start = (int)SendMessage(edit, EM_LINEINDEX, (WPARAM)-1, 0);
  int end = GetWindowTextLength(edit);
  SendMessage(edit, EM_SETSEL, start, end);
  std::string line = kPrompt + text;
  SendMessage(edit, EM_REPLACESEL, 0, (LPARAM)line.c_str());
}

// Where the caret stands in the last line, asked of the edit itself: a
// count kept here went wrong on keys that give no character (Escape) or
// more than one (a paste).
int caretcolumn(HWND edit) {
  DWORD start = 0, end = 0;
  SendMessage(edit, EM_GETSEL, (WPARAM)&start, (LPARAM)&end);
  int count = (int)SendMessage(edit, EM_GETLINECOUNT, 0, 0);
  int last = (int)SendMessage(edit, EM_LINEINDEX, count - 1, 0);
  return (int)start - last;
}

std::string rawlastline(HWND edit) {
  int count = (int)SendMessage(edit, EM_GETLINECOUNT, 0, 0);
  int index = (int)SendMessage(edit, EM_LINEINDEX, count - 1, 0);
  int length = (int)SendMessage(edit, EM_LINELENGTH, index, 0);
  // A line of any length runs whole.
  std::vector<char> buf((size_t)length + sizeof(WORD) + 1, 0);
  *(WORD *)buf.data() = (WORD)(length < 0xFFFF ? length + 1 : 0xFFFF);
  int got = (int)SendMessage(edit, EM_GETLINE, count - 1, (LPARAM)buf.data());
  if (got < 0) got = 0;
  if (got > length) got = length;
  return std::string(buf.data(), (size_t)got);
}

std::string lastline(HWND edit) {
  std::string text = rawlastline(edit);
  if (text.compare(0, PROMPTLEN, kPrompt) == 0) text.erase(0, PROMPTLEN);
  return text;
}

// One prompt a line: a prompt that already waits (written while a box of
// the command was up, say) is not written again, or the next line would run
// with a prompt in front of it.
void writeprompt(void) {
  SetPromptWaiting(0);
  if (!guiwnds.cmdedit || rawlastline(guiwnds.cmdedit) != kPrompt) WriteCommandWindow(kPrompt);
  SetPromptWaiting(1);
}

// The MDI children above the command window, top first.
std::vector<HWND> viewsabove(void) {
  std::vector<HWND> above;
  if (!cmdwin.host || !IsWindow(cmdwin.host)) return above;
  for (HWND h = GetWindow(cmdwin.host, GW_HWNDPREV); h; h = GetWindow(h, GW_HWNDPREV))
    above.insert(above.begin(), h);
  return above;
}

// The command window takes the focus back after a typed command without
// covering the views above it: those the command opened or brought to the
// front (the user asked to see them) and those that were there before.
void keepabove(const std::vector<HWND> &above) {
  for (auto h = above.rbegin(); h != above.rend(); ++h)
    if (IsWindow(*h)) SetWindowPos(*h, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
}

// Enter: the last line runs when it was typed; a forwarded Enter only ends
// the line.
void enter(HWND edit, bool typed) {
  SetPromptWaiting(0);
  std::string text = lastline(edit);
  int end = GetWindowTextLength(edit);
  SendMessage(edit, EM_SETSEL, end, end);
  editproc(edit, WM_CHAR, '\r', 0);
  if (!typed) return;
  std::vector<HWND> above;
  if (!text.empty()) {
    if (runstate.running && !RunThreadActive()) {
      // A run of this thread is pumping its messages: nothing runs inside it.
      puterr("target running: ", text.c_str(), "\n", nullptr);
    } else {
      SetTextResults(1);
      cmdwin.typedbusy = true;
      doblock(text.c_str(), 1);
      cmdwin.typedbusy = false;
      SetTextResults(0);
    }
    AddCommandHistory(text.c_str());
    cmdwin.cursor = -1;
    FlushCommandWindow();
    above = viewsabove();
  }
  // The command may have closed the window or ended the program.
  if (!guiwnds.cmdedit || guiwnds.cmdedit != edit) return;
  if (guiwnds.mdiclient && cmdwin.host) SendMessage(guiwnds.mdiclient, WM_MDIACTIVATE, (WPARAM)cmdwin.host, 0);
  keepabove(above);
  SetFocus(edit);
  writeprompt();
}

LRESULT character(HWND h, WPARAM ch, LPARAM lp, bool typed) {
  if (ch == '\b' && caretcolumn(h) <= PROMPTLEN) {
    ErrorBeep();
    return 0;
  }
  if (ch == '\r') {
    enter(h, typed);
    return 0;
  }
  return editproc(h, WM_CHAR, ch, lp);
}

// A long command file prints faster than anyone reads: the window (its
// text, and its frame with the scroll bars that every line moves) is
// painted at most every PAINTGAP ms while commands run, and the paint put
// off follows on a timer or when the commands end.
LRESULT paint(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
  if (PutOffPaint(cmdwin.gate, h, msg, cmdstate.incmdfile > 0 || cmdwin.typedbusy, PAINTTIMER)) return 0;
  return editproc(h, msg, wp, lp);
}

void repaintowed(HWND edit, UINT now) { RepaintOwed(cmdwin.gate, edit, PAINTTIMER, now); }

LRESULT CALLBACK WinCmdProc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
  // Whatever reads, changes or paints the text finds the pieces of a line
  // not yet ended in it.
  FlushCommandText();
  switch (msg) {
    case WM_PAINT:
    case WM_NCPAINT: return paint(h, msg, wp, lp);
    case WM_TIMER:
      if (wp == HELDTIMER) {
        KillTimer(h, HELDTIMER);
        cmdwin.heldtimer = false;
        return 0;
      }
      if (wp != PAINTTIMER) break;
      if (OwedPaintDue(cmdwin.gate)) repaintowed(h, 0);
      return 0;
    case EM_REPLACESEL:
    case WM_SETTEXT:
      PaintWork(cmdwin.gate);
      break;
    case WM_LBUTTONDOWN: return 0;   // the caret stays behind the prompt
    case WM_SYSKEYDOWN:
      if (wp == VK_F10 && FunctionKeyF10()) return 0;
      break;
    case WM_KEYDOWN:
    case WM_KEYUP: {
      bool down = msg == WM_KEYDOWN;
      if (wp >= VK_F1 && wp <= VK_F12) {
        if (down) FunctionKey((int)wp);
        return 0;
      }
      switch (wp) {
        case VK_PRIOR: case VK_NEXT: case VK_END: case VK_HOME:
          if (down) ErrorBeep();
          return 0;
        case VK_LEFT:
          if (down && caretcolumn(h) <= PROMPTLEN) {
            ErrorBeep();
            return 0;
          }
          break;
        case VK_UP:
          if (down && !cmdwin.history.empty() && cmdwin.cursor + 1 < (int)cmdwin.history.size()) {
            cmdwin.cursor++;
            ShowHistoryLine(h, cmdwin.history[cmdwin.cursor]);
          }
          return 0;
        case VK_DOWN:
          if (down && cmdwin.cursor > 0) {
            cmdwin.cursor--;
            ShowHistoryLine(h, cmdwin.history[cmdwin.cursor]);
          }
          return 0;
      }
      break;
    }
    case WM_CHAR: return character(h, wp, lp, true);
    case VM_KEY: return character(h, wp, lp, false);
  }
  return editproc(h, msg, wp, lp);
}

LRESULT CALLBACK MainCmdProc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
  switch (msg) {
    case WM_CHAR:
      if (guiwnds.cmdedit) {
        SetFocus(guiwnds.cmdedit);
        SendMessage(guiwnds.cmdedit, WM_CHAR, wp, lp);
      }
      return 0;
    case WM_KEYDOWN:
      if (wp >= VK_F1 && wp <= VK_F12) FunctionKey((int)wp);
      return 0;
    case WM_SYSKEYDOWN:
      if (wp == VK_F10 && FunctionKeyF10()) return 0;
      break;
    case WM_SIZE:
    case WM_WINDOWPOSCHANGED: fitedit(h); break;
    case WM_COMMAND:
      if (LOWORD(wp) == 139 || LOWORD(wp) == 140) {
        ChooseCommandFile(h, LOWORD(wp) == 139);
        return 0;
      }
      break;
    case WM_DESTROY: {
      CheckBarButton(300, 0);
      if (guiwnds.cmdedit) DestroyWindow(guiwnds.cmdedit);
      guiwnds.cmdedit = nullptr;
      HWND host = hostof(h);
      if (host && guiwnds.mdiclient) {
        RECT m, r;
        GetWindowRect(guiwnds.mdiclient, &m);
        GetWindowRect(host, &r);
        lookcfg.cmdrect = RECT{r.left - m.left - 1, r.top - m.top - 1, r.right - m.left - 1, r.bottom - m.top - 1};
      }
      MDIUpdate();
      guiwnds.cmdwnd = nullptr;
      cmdwin.host = nullptr;
      if (guiwnds.mainwnd && GetMenu(guiwnds.mainwnd))
        CheckMenuItem(GetMenu(guiwnds.mainwnd), 300, MF_BYCOMMAND | MF_UNCHECKED);
      break;
    }
  }
  return DefWindowProc(h, msg, wp, lp);
}

std::string readcmdfile(const char *key) {
  char v[4096] = "";
  GetPrivateProfileString("CommandFile", key, "", v, sizeof v, INIFILE);
  return v;
}

}  // namespace

void FlushCommandWindow(void) {
  HWND edit = guiwnds.cmdedit;
  if (!edit || !(cmdwin.gate.owed || cmdwin.gate.owedframe)) return;
  repaintowed(edit, RDW_UPDATENOW);
}

void SetCommandFont(void) {
  if (viewprobe) viewprobe("font", "command");
  if (guiwnds.cmdedit) SendMessage(guiwnds.cmdedit, WM_SETFONT, (WPARAM)lookcfg.fonts[FONT_CMD].font, TRUE);
}

HWND ShowCommandWindow(int show) {
  if (!show) {
    if (!guiwnds.cmdwnd) return nullptr;
    HWND host = cmdwin.host;
    if (guiwnds.cmdedit) DestroyWindow(guiwnds.cmdedit);
    if (host && guiwnds.mdiclient)
      SendMessage(guiwnds.mdiclient, WM_MDIDESTROY, (WPARAM)host, 0);
    else if (guiwnds.cmdwnd)
      DestroyWindow(guiwnds.cmdwnd);
    guiwnds.cmdwnd = nullptr;
    cmdwin.host = nullptr;
    return nullptr;
  }
  if (guiwnds.cmdwnd) return guiwnds.cmdwnd;
  if (!guiwnds.mdiclient) return nullptr;
  MDICREATESTRUCT mc{"CMDHOST", "Command", FrameInstance(), (int)CW_USEDEFAULT, (int)CW_USEDEFAULT,
                     (int)CW_USEDEFAULT, (int)CW_USEDEFAULT, WS_CLIPCHILDREN, 0};
  if (lookcfg.tilestyle == TILE_FREE) {
    const RECT &r = lookcfg.cmdrect;
    mc.x = r.left;
    mc.y = r.top;
    mc.cx = r.right - r.left;
    mc.cy = r.bottom - r.top;
  }
  HWND host = (HWND)SendMessage(guiwnds.mdiclient, WM_MDICREATE, 0, (LPARAM)&mc);
  if (!host) return nullptr;
  MDIUpdate();
  RECT c;
  GetClientRect(host, &c);
  HWND pane = CreateWindowEx(0, "MAINCMD", nullptr, WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN, 0, 0, c.right,
                             c.bottom, host, (HMENU)(INT_PTR)PANEID, FrameInstance(), nullptr);
  if (!pane) {
    SendMessage(guiwnds.mdiclient, WM_MDIDESTROY, (WPARAM)host, 0);
    return nullptr;
  }
  HWND bar = CreateChildMenuBar(host, LoadMenu(FrameInstance(), "CMD_MENU"), 0);
  SetWindowLongPtr(pane, WW_PANE_MENUBAR, (LONG_PTR)bar);
  SetWindowLongPtr(host, WW_HOST_PANE0, (LONG_PTR)pane);
  LayoutHost(host);
  cmdwin.gate = PaintGate{};
  cmdwin.gate.workmin = PAINTLINES;
  cmdwin.heldtimer = false;
  cmdwin.host = host;
  guiwnds.cmdwnd = pane;
  CheckBarButton(300, 1);
  GetClientRect(pane, &c);
  HWND edit = CreateWindowEx(0, "WINCMD", nullptr, WS_CHILD | WS_VSCROLL | WS_HSCROLL | ES_MULTILINE, 0, 0,
                             c.right, c.bottom, pane, (HMENU)(INT_PTR)EDITID, FrameInstance(), nullptr);
  if (!edit) return nullptr;
  guiwnds.cmdedit = edit;
  SetCommandFont();
  ShowWindow(pane, SW_SHOW);
  ShowWindow(edit, SW_SHOW);
  UpdateWindow(pane);
  UpdateWindow(edit);
  SetFocus(edit);
  SendMessage(edit, EM_LIMITTEXT, 65536, 0);
  outstate.cmdcount = 0;
  writeprompt();
  if (guiwnds.mainwnd && GetMenu(guiwnds.mainwnd))
    CheckMenuItem(GetMenu(guiwnds.mainwnd), 300, MF_BYCOMMAND | MF_CHECKED);
  return pane;
}

void HoldCommandText(void) {
  if (cmdwin.heldtimer || !guiwnds.cmdedit) return;
  cmdwin.heldtimer = SetTimer(guiwnds.cmdedit, HELDTIMER, PAINTGAP, nullptr) != 0;
}

ATOM RegisterCommandWindowClass(void) {
  WNDCLASS wc{};
  wc.style = CS_DBLCLKS;
  wc.lpfnWndProc = MainCmdProc;
  wc.cbWndExtra = 2 * (int)sizeof(LONG_PTR);
  wc.hInstance = FrameInstance();
  wc.hIcon = LoadIcon(FrameInstance(), "CMDIcon");
  wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
  wc.hbrBackground = (HBRUSH)GetStockObject(WHITE_BRUSH);
  wc.lpszClassName = "MAINCMD";
  cmdwin.mainreg = RegisterClass(&wc) != 0;
  if (!cmdwin.mainreg) return 0;
  WNDCLASS edit{};
  if (!GetClassInfo(nullptr, "EDIT", &edit)) return 0;
  guiwnds.cmdeditproc = edit.lpfnWndProc;
  edit.hInstance = FrameInstance();
  edit.lpszMenuName = nullptr;
  edit.lpfnWndProc = WinCmdProc;
  edit.lpszClassName = "WINCMD";
  cmdwin.atom = RegisterClass(&edit);
  return cmdwin.atom;
}

void UnregisterCommandWindowClass(void) {
  if (cmdwin.atom) UnregisterClass("WINCMD", FrameInstance());
  if (cmdwin.mainreg) UnregisterClass("MAINCMD", FrameInstance());
  cmdwin.atom = 0;
  cmdwin.mainreg = false;
}

void AddCommandHistory(const char *text) {
  if ((int)cmdwin.history.size() >= HISTORYMAX) cmdwin.history.pop_back();
  cmdwin.history.push_front(text ? text : "");
}

int CommandHistoryCount(void) { return (int)cmdwin.history.size(); }

void ClearCommandHistory(void) {
  cmdwin.history.clear();
  cmdwin.cursor = -1;
}

void ChooseCommandFile(HWND pane, int input) {
  const char *dirkey = input ? "InDir" : "OutDir";
  const char *filekey = input ? "InFile" : "OutFile";
  std::string dir = readcmdfile(dirkey);
  if (!dir.empty() && dir.back() != '/' && dir.back() != '\\') dir += '/';
  std::string file = readcmdfile(filekey);
  std::vector<char> name(4096, 0);
  file.copy(name.data(), name.size() - 1);
  static const char infilter[] = "Command Files(*.in)\0*.in\0All Files(*.*)\0*.*\0";
  static const char outfilter[] = "Output Files(*.out)\0*.out\0All Files(*.*)\0*.*\0";
  OPENFILENAME ofn{};
  ofn.lStructSize = sizeof ofn;
  ofn.hwndOwner = pane;
  ofn.lpstrFilter = input ? infilter : outfilter;
  ofn.nFilterIndex = 1;
  ofn.lpstrFile = name.data();
  ofn.nMaxFile = (DWORD)name.size();
  ofn.lpstrInitialDir = dir.empty() ? nullptr : dir.c_str();
  ofn.lpstrTitle = input ? "Command Input" : "Command Output";
  ofn.Flags = OFN_EXPLORER | OFN_NOCHANGEDIR | OFN_HIDEREADONLY;
  BOOL ok = GetOpenFileName(&ofn);
  // Typing goes on in the command line.
  if (guiwnds.cmdedit) SetFocus(guiwnds.cmdedit);
  if (!ok) return;
  std::string chosen = name.data();
  if (input) {
    docmdfile(chosen.c_str());
    FlushCommandWindow();
  } else
    setoutfile(chosen.c_str(), 0);
  // File names may hold ':': only a folder separator splits the path.
  size_t cut = chosen.find_last_of("/\\");
  std::string folder = cut == std::string::npos ? std::string() : chosen.substr(0, cut);
  std::string base = cut == std::string::npos ? chosen : chosen.substr(cut + 1);
  WriteSetting("CommandFile", filekey, base.c_str());
  WriteSetting("CommandFile", dirkey, folder.c_str());
}

extern "C" void CommandDisplay(int show) {
  if (show && !guiwnds.cmdwnd)
    ShowCommandWindow(1);
  else if (!show && guiwnds.cmdwnd)
    ShowCommandWindow(0);
}
