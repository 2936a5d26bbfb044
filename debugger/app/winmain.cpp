// The windowed debugger's start-up, message loop and shutdown, the options
// of its command line, and the message filter that turns F1 in menus and
// dialogs into a help request.
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include "command/commands.h"
#include "command/dispatch.h"
#include "command/engine.h"
#include "command/events.h"
#include "command/messages.h"
#include "command/script.h"
#include "command/runloop.h"
#include "command/runstate.h"
#include "frame/config.h"
#include "frame/customctl.h"
#include "app/exthost.h"
#include "frame/frame.h"
#include "desktop.h"
#include "frame/gui.h"
#include "frame/hosts.h"
#include "app/mainframe.h"
#include "api/contract/tevapi.h"
#include "model/debuginfo.h"
#include "sim/decode.h"
#include "model/monitors.h"
#include "model/target.h"
#include "views/listwin.h"
#include "views/memwin.h"
#include "views/aggwin.h"
#include "views/monwin.h"
#include "views/projwin.h"
#include "views/varviews.h"
#include "views/viewsvc.h"

std::string tevdir;
StartState startstate = {1, 1, SW_SHOWNORMAL, {}};

namespace {

HHOOK filterhook;
HMENU popupmenus[12];
HBITMAP coverbitmaps[2];

// ----------------------------------------------------------- registrations
void unregisterall(std::initializer_list<const char *> names) {
  for (const char *n : names) UnregisterClass(n, FrameInstance());
}

ATOM RegisterMainClass(void) {
  WNDCLASS wc{};
  wc.style = CS_DBLCLKS;
  wc.lpfnWndProc = MainWndProc;
  wc.hInstance = FrameInstance();
  wc.hIcon = LoadIcon(FrameInstance(), "AAAIcon");
  wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
  wc.hbrBackground = (HBRUSH)GetStockObject(WHITE_BRUSH);
  wc.lpszMenuName = "MDITEVMENU";
  wc.lpszClassName = "TEV";
  return RegisterClass(&wc);
}

ATOM RegisterHosts(void) { return (ATOM)RegisterHostClasses(); }
ATOM RegisterChildMenus(void) { return (ATOM)RegisterChildMenuClass(); }
ATOM RegisterMemoryWindows(void) {
  InitMemoryAddressDefaults();
  return (ATOM)AddMemoryWindowClass();
}
ATOM RegisterMonitorWindow(void) { return (ATOM)AddMonitorWindowClass(); }
ATOM RegisterSourceViews(void) { return (ATOM)RegisterSourceViewClass(); }
ATOM RegisterAggregateWindows(void) { return (ATOM)RegisterAggregateWindowClass(); }
ATOM RegisterVarsStandIn(void) {
  coverbitmaps[0] = LoadBitmap(FrameInstance(), "COVERONMAP");
  coverbitmaps[1] = LoadBitmap(FrameInstance(), "COVEROFFMAP");
  return (ATOM)RegisterVariablesWindowClass();
}
ATOM RegisterScopeWindows(void) { return (ATOM)RegisterLocalsGlobalsClasses(); }
ATOM RegisterProjectClasses(void) { return (ATOM)RegisterProjectWindowClass(); }

// The 25 registrations of start-up, in their order.
std::vector<ClassRegistration> registrations(void) {
  std::vector<ClassRegistration> r = {
      {"Can't Register TEV Class ", RegisterMainClass},
      {"Can't Register HOST Class ", RegisterHosts},
      {"Can't Register HOSTMENU Class ", RegisterChildMenus},
      {"Can't Register REGISTER Class ", []() { return (ATOM)RegisterRegistersWindowClass(); }},
      {"Can't Register COMMAND Class ", RegisterCommandWindowClass},
      {"Can't Register MEMORY Class ", RegisterMemoryWindows},
      {"Can't Register MONITOR Class ", RegisterMonitorWindow},
      {"Can't Register STACK Class ", []() { return (ATOM)RegisterStackWindowClass(); }},
      {"Can't Register ASM Class ", []() { return (ATOM)RegisterDisassemblyWindowClass(); }},
      {"Can't Register TEVWND Class ", RegisterSourceViews},
      {"Can't Register STRUCT Class ", RegisterAggregateWindows},
      {"Can't Register LIST Class ", []() { return (ATOM)RegisterListWindowClass(); }},
      {"Can't Register VARS Class ", RegisterVarsStandIn},
      {"Can't Register SCOPE Class ", RegisterScopeWindows},
  };
  r.insert(r.end(), customctlregs, customctlregs + NCUSTOMCTLS);
  r.push_back({"Can't Register SYMBOL Class ", []() { return (ATOM)RegisterSymbolWindowClass(); }});
  r.push_back(gaugereg);
  r.push_back({"Can't Register TREE Classes ", RegisterProjectClasses});
  return r;
}

// ---------------------------------------------------------------- options
bool blank(char c) { return (unsigned char)c <= ' ' || c == 0x7f; }

const char *skipspace(const char *p) {
  while (*p && blank(*p)) p++;
  return p;
}

// An argument: a word, or text in double quotes without them.
const char *argument(const char *p, std::string *out) {
  p = skipspace(p);
  std::string a;
  if (*p == '"') {
    const char *q = strchr(p + 1, '"');
    const char *end = q ? q : p + strlen(p);
    a.assign(p + 1, end);
    p = q ? q + 1 : end;
  } else {
    while (*p && !blank(*p)) a += *p++;
  }
  if (out) *out = a;
  return p;
}

bool takesargument(char letter) { return letter == 'i' || letter == 'p' || letter == 's'; }

std::string readoption(const char *section, const char *key, const char *def) {
  char v[510] = "";
  GetPrivateProfileString(section, key, def, v, sizeof v, INIFILE);
  return v;
}

char firstlower(const std::string &s) { return s.empty() ? 0 : (char)(s[0] | 0x20); }

void command(int id) { SendMessage(guiwnds.mainwnd, WM_COMMAND, id, 0); }

void loadpopups(void) {
  for (int i = 0; i < 12; i++) popupmenus[i] = LoadMenu(FrameInstance(), popupnames[i]);
  // The views show the first submenu of each.
  guiwnds.varpopup = GetSubMenu(popupmenus[9], 0);
  guiwnds.asmpopup = GetSubMenu(popupmenus[10], 0);
  guiwnds.lblpopup = GetSubMenu(popupmenus[11], 0);
  guiwnds.funcpopup = GetSubMenu(popupmenus[6], 0);
  guiwnds.bkptpopup = GetSubMenu(popupmenus[4], 0);
  guiwnds.clinepopup = GetSubMenu(popupmenus[5], 0);
  guiwnds.fmtpopup = GetSubMenu(popupmenus[7], 0);
}

void shutdown(void) {
  // A go that ran on the worker thread has ended (the frame closes only
  // while nothing runs); its thread is joined before the debugger goes.
  WaitRunThread();
  closeoutfile();
  setrecordfile("");
  closechannels();
  CloseExtensions();
  guiwnds.mainwnd = nullptr;
  guiwnds.cmdwnd = nullptr;
  guiwnds.cmdedit = nullptr;
  guiwnds.srcwnd = nullptr;
  guiwnds.stackwnd = nullptr;
  UnregisterStackWindowClass();
  UnregisterVariablesWindowClass();
  UnregisterLocalsGlobalsClasses();
  UnregisterRegistersWindowClass();
  UnregisterDisassemblyWindowClass();
  RemoveMonitorWindowClass();
  UnregisterAggregateWindowClass();
  unregisterall({"TEV"});
  UnregisterChildMenuClass();
  UnregisterHostClasses();
  RemoveMemoryWindowClass();
  UnregisterCustomControls();
  UnregisterSymbolWindowClass();
  UnregisterGaugeClass();
  for (HMENU &m : popupmenus) {
    if (m) DestroyMenu(m);
    m = nullptr;
  }
  guiwnds.varpopup = guiwnds.asmpopup = guiwnds.lblpopup = guiwnds.funcpopup = nullptr;
  BeginSettingsBatch();
  ReleaseConfiguration();
  WriteKeyBindings();
  EndSettingsBatch();
  memfileclose();
  freedebug(1);
  exitengine();
  rmevent(-1, 0);
  delmonitor(-1);
  unregisterall({"TEVVARS", "VARTREE", "TEVLOCS", "LOCSTREE", "TEVGLOBS", "GLOBSTREE"});
  UnregisterListWindowClass();
  UnregisterSourceViewClass();
  for (HBITMAP &b : coverbitmaps) {
    if (b) DeleteObject(b);
    b = nullptr;
  }
  UnregisterCommandWindowClass();
  UnregisterProjectWindowClass();
  unlink("TEV_TEMP.TEV");
  if (filterhook) UnhookWindowsHookEx(filterhook);
  filterhook = nullptr;
}

}  // namespace

// "--" alone ends the options: a program whose name begins with '-' follows.
static bool endofoptions(const char *p) { return p[0] == '-' && p[1] == '-' && (!p[2] || blank(p[2])); }

std::string JoinCommandLine(int argc, char **argv) {
  std::string line;
  for (int i = 1; i < argc; i++) {
    if (!line.empty()) line += ' ';
    const char *a = argv[i];
    bool quote = !*a;
    for (const char *p = a; *p; p++)
      if (blank(*p)) quote = true;
    line += quote ? "\"" + std::string(a) + "\"" : std::string(a);
  }
  return line;
}

void ScanEarlyOptions(const char *cmdline) {
  for (const char *p = skipspace(cmdline); *p == '-'; p = skipspace(p)) {
    if (endofoptions(p)) return;
    char letter = p[1];
    p += letter ? 2 : 1;
    switch (letter) {
      case 'b': startstate.splash = 0; break;
      case 'm':
        startstate.splash = 0;
        startstate.visible = 0;
        startstate.showcmd = SW_SHOWMINIMIZED;
        break;
      case 'v': cmdstate.quietmode = 1; break;
      case 'r': break;
      default:
        if (!takesargument(letter)) return;
        p = argument(p, nullptr);
    }
  }
}

std::string ApplyOptions(const char *cmdline) {
  const char *p = skipspace(cmdline);
  while (*p == '-') {
    if (endofoptions(p)) {
      p = skipspace(p + 2);
      break;
    }
    const char *option = p;
    char letter = p[1];
    p += letter ? 2 : 1;
    std::string arg;
    if (takesargument(letter)) p = argument(p, &arg);
    switch (letter) {
      case 'b': case 'm': case 'v': break;
      case 'i': startstate.startfile = arg; break;
      case 'p': SetSourcePath(arg.c_str(), (int)arg.size()); break;
      case 'r': docmd("remote", 1); break;
      case 's': docmd(("session /l " + arg).c_str(), 1); break;
      default: {
        std::string rest = option;
        while (!rest.empty() && blank(rest.back())) rest.pop_back();
        puterr("Illegal Option: ", rest.c_str(), nullptr);
        return {};
      }
    }
    p = skipspace(p);
  }
  std::string rest = p;
  while (!rest.empty() && blank(rest.back())) rest.pop_back();
  return rest;
}

void SetProgramDir(void) {
  char buf[4096] = "";
  DWORD n = GetModuleFileName(nullptr, buf, sizeof buf);
  std::string path(buf, n < sizeof buf ? n : 0);
  size_t cut = path.find_last_of("/\\");
  tevdir = cut == std::string::npos ? std::string() : path.substr(0, cut + 1);
}

// Keys for a modeless dialog (the search dialogs) move between its controls
// and press its buttons, as in a modal one.
static bool modelessdialogmessage(MSG *msg) {
  HWND root = msg->hwnd ? GetAncestor(msg->hwnd, GA_ROOT) : nullptr;
  if (!root || root == guiwnds.mainwnd) return false;
  char cls[16] = "";
  GetClassName(root, cls, sizeof cls);
  return strcmp(cls, "#32770") == 0 && IsDialogMessage(root, msg);
}

int PumpMDIMessages(void) {
  MSG msg;
  while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) {
    if (modelessdialogmessage(&msg)) continue;
    if (guiwnds.mdiclient && TranslateMDISysAccel(guiwnds.mdiclient, &msg)) continue;
    TranslateMessage(&msg);
    DispatchMessage(&msg);
  }
  return 0;
}

LRESULT CALLBACK MsgFilterHook(int code, WPARAM wp, LPARAM lp) {
  MSG *msg = (MSG *)lp;
  // Moving along an in-window menu bar while one of its popups is open
  // closes that popup and opens the one under the mouse.
  if (msg && code == MSGF_MENU && ChildMenuMouseFilter(msg)) {
    LRESULT r = CallNextHookEx(filterhook, code, wp, lp);
    SendMessage(msg->hwnd, WM_LBUTTONDOWN, msg->wParam, msg->lParam);
    return r;
  }
  if (msg && (code == MSGF_DIALOGBOX || code == MSGF_MENU) && msg->message == WM_KEYDOWN && msg->wParam == VK_F1 &&
      guiwnds.mainwnd)
    PostMessage(guiwnds.mainwnd, MAINMSG_F1HELP, code, 0);
  return CallNextHookEx(filterhook, code, wp, lp);
}

int TevWinMain(const char *cmdline, int showcmd) {
  if (!cmdline) cmdline = "";
  startstate = StartState{1, 1, showcmd, {}};
  bars = BarState{};
  mainmenus = MainMenus{};
  ResetKeyBindings();
  ClearCommandHistory();
  hostkeys.f10 = FunctionKeyF10;
  // 1-3: the program's folder, the arrangement, the version texts.
  SetProgramDir();
  InitCommonControls();
  // Such a file reads as empty: the settings start from their defaults.
  if (ProfileFileRefused(INIFILE))
    puterr("Settings file ", INIFILE, " is larger than 4 MB or no regular file: not read\n", nullptr);
  std::string tile = readoption("Options", "Tile", "Cascade");
  char t = firstlower(tile);
  lookcfg.tilestyle = t == 'h' ? TILE_HORIZONTAL : t == 'v' ? TILE_VERTICAL : t == 'f' ? TILE_FREE : TILE_CASCADE;
  BuildVersionTexts();
  // 4-6: the engine, the settings, the window classes.
  initengine();
  ReadConfiguration();
  RegisterTevResources(FrameInstance());
  std::vector<ClassRegistration> regs = registrations();
  if (!RegisterClassTable(regs.data(), (int)regs.size())) {
    // Nothing else was built; only the engine's memory image goes.
    memfileclose();
    return 0;
  }
  // 7-8: the first pass over the options, the splash.
  ScanEarlyOptions(cmdline);
  HICON icon = LoadIcon(FrameInstance(), "TEVIcon");
  if (startstate.splash) {
    ShowSplash(icon, "Tev for PPC SIMULATION");
    WaitSplash(2000);
  }
  // 9-13: the frame, the message boxes, the paths, the popups. What a
  // person types or clicks meanwhile waits until the program is loaded and
  // the start-up file has run: a menu chosen now would act on an empty frame.
  HoldDesktopInput(TRUE);
  if (!CreateMainWindow()) {
    HoldDesktopInput(FALSE);
    CloseSplash();
    memfileclose();
    return 0;
  }
  InitMessageBoxes();
  ReadPathSettings();
  loadpopups();
  RememberMenuPopups();
  CloseSplash();
  PumpMDIMessages();
  // 14-17: key bindings, layout, arrangement, formats and load option.
  ReadKeyBindings();
  WriteMenuKeyTexts();
  ApplyWindowLayout();
  command(lookcfg.tilestyle);
  char f = firstlower(readoption("Options", "DefIntFormat", "D"));
  command(f == 'o' ? 461 : f == 'h' ? 462 : f == 'b' ? 463 : 460);
  f = firstlower(readoption("Options", "VarFormat", ""));
  if (f == 'f') command(635);
  if (f == 'b') command(633);
  if (firstlower(readoption("Options", "LOAD_SYMB_ONLY", "N")) == 'y') command(110);
  // 18-21: the F1 filter, the instruction set, the status, the extensions.
  filterhook = SetWindowsHookEx(WH_MSGFILTER, MsgFilterHook, nullptr, GetCurrentThreadId());
  vlesetup(0);
  InitAnimationLink();
  LeftStatus("Command");
  if (firstlower(readoption("OPTIONS", "AUTOCMD", "NO")) == 'y') outstate.autocmd = 1;
  SearchExtensions();
  // 22-24: the command line, the start-up command file, the File menu.
  std::string program = ApplyOptions(cmdline);
  if (!program.empty() && guiwnds.mainwnd) SendMessage(guiwnds.mainwnd, WM_COMMAND, 102, (LPARAM)program.c_str());
  std::string startfile = startstate.startfile;
  if (startfile.empty()) startfile = readoption("OPTIONS", "STARTFILE", "");
  if (!startfile.empty() && !cmdstate.quitting) docmdfile(startfile.c_str());
  FlushCommandWindow();
  if (guiwnds.mainwnd) {
    EnableMenuItem(GetMenu(guiwnds.mainwnd), 0, MF_BYPOSITION | MF_ENABLED);
    DrawMenuBar(guiwnds.mainwnd);
  }
  HoldDesktopInput(FALSE);
  // 25: the message loop, until the frame is gone.
  MSG msg{};
  int code = 0;
  bool interruptseen = false;
  while (guiwnds.mainwnd) {
    // A Ctrl-C outside a run ends the debugger as Exit does.
    if (stopreq.interrupted && !runstate.running && !interruptseen) {
      interruptseen = true;
      SendMessage(guiwnds.mainwnd, WM_COMMAND, 117, 0);
      continue;
    }
    if (TakeOwedClose()) {
      SendMessage(guiwnds.mainwnd, WM_CLOSE, 0, 0);
      continue;
    }
    int r = GetMessage(&msg, nullptr, 0, 0);
    if (r <= 0) {
      code = r == 0 ? (int)msg.wParam : 0;
      break;
    }
    WinSetFakeIo();
    if (modelessdialogmessage(&msg)) continue;
    if (guiwnds.mdiclient && TranslateMDISysAccel(guiwnds.mdiclient, &msg)) continue;
    TranslateMessage(&msg);
    DispatchMessage(&msg);
  }
  shutdown();
  return code;
}
