// The main frame: its creation and layout, its window procedure and the menu
// commands, which mostly run command lines and otherwise call the part that
// owns the action.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "command/dispatch.h"
#include "command/engine.h"
#include "command/events.h"
#include "command/inspect.h"
#include "command/messages.h"
#include "command/runloop.h"
#include "command/runplan.h"
#include "command/runstate.h"
#include "frame/config.h"
#include "app/exthost.h"
#include "frame/frame.h"
#include "frame/gui.h"
#include "app/mainframe.h"
#include "api/contract/tevapi.h"
#include "model/hooks.h"
#include "model/valfmt.h"
#include "views/eventviews.h"
#include "views/listwin.h"
#include "views/loaddlg.h"
#include "views/memwin.h"
#include "views/monwin.h"
#include "views/popups.h"
#include "views/projwin.h"
#include "views/search.h"
#include "views/seldlg.h"
#include "views/session.h"
#include "views/srcview.h"
#include "views/srcfile.h"
#include "views/varviews.h"
#include "views/viewsvc.h"

VarFormat varformat = {634, 0, 1};

namespace {

HWND keytarget;   // the window under the mouse: keys go there

HMENU sub(HMENU m, int pos) { return m ? GetSubMenu(m, pos) : nullptr; }

void keepmenus(HMENU bar) {
  MainMenus &m = mainmenus;
  m.bar = bar;
  m.file = sub(bar, 0);
  m.events = sub(bar, 1);
  m.browse = sub(bar, 2);
  m.debug = sub(bar, 3);
  m.setup = sub(bar, 4);
  m.target = sub(bar, 5);
  m.show = sub(bar, 6);
  m.windows = sub(bar, 7);
  m.extensions = sub(bar, 8);
  m.help = sub(bar, 9);
  m.variables = sub(m.browse, 12);
  m.varformat = sub(m.variables, 3);
  m.symbols = sub(m.browse, 14);
  m.loadoption = sub(m.setup, 0);
  m.colors = sub(m.setup, 2);
  m.colorevents = sub(m.colors, 0);
  m.syntax = sub(m.colors, 6);
  m.fonts = sub(m.setup, 3);
  m.intformat = sub(m.setup, 8);
  m.srcinfo = sub(m.show, 12);
  m.coverage = sub(m.srcinfo, 1);
}

void check(HMENU m, int id, int on) {
  if (m) CheckMenuItem(m, id, MF_BYCOMMAND | (on ? MF_CHECKED : MF_UNCHECKED));
}

void radio(int first, int last, int id) {
  if (mainmenus.bar) CheckMenuRadioItem(mainmenus.bar, first, last, id, MF_BYCOMMAND);
}

void run(const char *line) { docmd(line, 1); }

HWND mdichildof(HWND h) {
  while (h && GetParent(h) && GetParent(h) != guiwnds.mdiclient) h = GetParent(h);
  return h;
}

void relabelloadoption(int code) {
  ModifyMenu(mainmenus.setup, 0, MF_BYPOSITION | MF_POPUP, (UINT_PTR)mainmenus.loadoption,
             code ? "Load &Options  (Code and Symbols)" : "Load &Options  (Symbols Only)");
  UINT state = GetMenuState(mainmenus.file, 101, MF_BYCOMMAND) & MF_GRAYED;
  ModifyMenu(mainmenus.file, 101, MF_BYCOMMAND | MF_STRING | state, 101,
             code ? "&Load (Code and Symbols)" : "&Load (Symbols Only)");
}

void arrange(int id) {
  lookcfg.tilestyle = id;
  if (guiwnds.mdiclient) {
    if (id == TILE_CASCADE) SendMessage(guiwnds.mdiclient, WM_MDICASCADE, 0, 0);
    if (id == TILE_HORIZONTAL) SendMessage(guiwnds.mdiclient, WM_MDITILE, MDITILE_HORIZONTAL, 0);
    if (id == TILE_VERTICAL) SendMessage(guiwnds.mdiclient, WM_MDITILE, MDITILE_VERTICAL, 0);
  }
  radio(190, 193, id);
}

// A view's menu item and button show the view first when it is open out
// of sight, and give it the activation as opening it does.
bool showhidden(HWND pane) {
  if (!BringHiddenViewForward(pane)) return false;
  if (guiwnds.mdiclient) SendMessage(guiwnds.mdiclient, WM_MDIACTIVATE, (WPARAM)GetParent(pane), 0);
  return true;
}

// The columns of the source views: the open ones show the choice at once,
// the ones opened later take it.
void coverage(int id) {
  HMENU m = mainmenus.srcinfo;
  lookcfg.addrcol = id == 10014;
  if (id == 10014) {
    check(m, 10014, 1);
    radio(10010, 10013, 10013);
    CheckMenuItem(m, 1, MF_BYPOSITION | MF_UNCHECKED);
    lookcfg.coverage = 0;
  } else {
    check(m, 10014, 0);
    lookcfg.coverage = id == 10013 ? 0 : id;
    CheckMenuItem(m, 1, MF_BYPOSITION | (id == 10013 ? MF_UNCHECKED : MF_CHECKED));
    radio(10010, 10013, id);
  }
  SetSourceColumns(id);
}

void helpfile(int id) {
  static const char *const files[] = {"TEVUSE.HLP", "CHELP.HLP", "CLIB.HLP"};
  std::string path = tevdir + files[id - 13001];
  WinHelp(guiwnds.mainwnd, path.c_str(), HELP_INDEX, 0);
}

// The usage help's topic of the focused window's view: 9 tells of the
// source windows, 10 of the other views of the debugger; -1 none.
int helptopic(void) {
  static const struct {
    const char *cls;
    int topic;
  } topics[] = {{"TEVCHOST", 9}, {"TEVHOST", 9},  {"ASMHOST", 10},  {"REGHOST", 10},  {"STACKHOST", 10}, {"MONHOST", 10},
                {"CMDHOST", 10}, {"MEMHOST", 10}, {"TEVOHOST", 10}, {"TEVGHOST", 10}};
  for (HWND h = GetFocus(); h && h != guiwnds.mainwnd; h = GetParent(h)) {
    char cls[32] = "";
    GetClassName(h, cls, sizeof cls);
    for (const auto &t : topics)
      if (!strcmp(cls, t.cls)) return t.topic;
  }
  return -1;
}

// Extensions open their panels, displays and boxes as windows of their own,
// owned by nobody: activated, the frame would cover them and nothing would
// bring them back. The frame takes them as its own, so they stay above it.
void AdoptTopLevelWindows(HWND frame) {
  struct Found {
    HWND frame;
    std::vector<HWND> windows;
  } found{frame, {}};
  EnumThreadWindows(
      GetCurrentThreadId(),
      [](HWND h, LPARAM lp) -> BOOL {
        Found *f = (Found *)lp;
        DWORD style = (DWORD)GetWindowLongPtr(h, GWL_STYLE);
        if (h != f->frame && !GetWindow(h, GW_OWNER) && (style & WS_CAPTION) == WS_CAPTION && !(style & WS_CHILD))
          f->windows.push_back(h);
        return TRUE;
      },
      (LPARAM)&found);
  for (HWND h : found.windows) SetWindowLongPtr(h, GWLP_HWNDPARENT, (LONG_PTR)frame);
}

}  // namespace

void PrepareViewsForLoad(void) {
  if (!guiwnds.srcwnd && guiwnds.asmwnd) ShowWindow(mdichildof(guiwnds.asmwnd), SW_MINIMIZE);
  RedrawDisassemblyWindow();
  if (guiwnds.srcwnd) InvalidateRect(guiwnds.srcwnd, nullptr, FALSE);
}

namespace {

// What a menu command's handler is given.
struct MenuCall {
  HWND h;
  int id;
  WPARAM wp;
  LPARAM lp;
};

// Whether a command may act while the program runs, and beside a run in
// the worker thread (nothing else may run beside it).
enum : uint8_t { MC_REFUSED_RUNNING = 0x01, MC_BESIDE_WORKER = 0x02 };

struct MenuRoute {
  int first, last;   // the menu numbers it takes
  uint8_t flags;
  void (*fn)(const MenuCall &c);
};

// The Load dialogs prepare the views once the user chose a file: a cancel
// changes nothing. Escape in Start From cancels too. Load and Start, and
// Start From, run the program once it is loaded.
void loadprogram(const MenuCall &c) {
  startfrom.clear();
  if (c.id == 104 && !ShowStartFromDialog()) return;
  if (LoadProgramFile(c.id == 104 ? 103 : c.id, nullptr) && c.id != 101) run("go");
}

// Reload: the events and monitors come back on the program loaded anew.
void reload(const MenuCall &) {
  if (runstate.running) return;
  keepevents();
  keepmonitors();
  LoadRecentFile(180);
  remakeevents();
  remakemonitors();
}

void loadoption(const MenuCall &c) {
  lookcfg.loadcode = c.id == 109;
  check(mainmenus.loadoption, 109, c.id == 109);
  check(mainmenus.loadoption, 110, c.id == 110);
  relabelloadoption(lookcfg.loadcode);
  DrawMenuBar(c.h);
}

void savesettings(const MenuCall &c) {
  BeginSettingsBatch();
  SaveWindowLayout();
  if (!IsIconic(c.h)) GetWindowRect(c.h, &lookcfg.mainrect);
  SaveConfiguration();
  EndSettingsBatch();
}

// Edit commands go to the active view.
void toactive(const MenuCall &c) {
  HWND active = guiwnds.mdiclient ? (HWND)SendMessage(guiwnds.mdiclient, WM_MDIGETACTIVE, 0, 0) : nullptr;
  if (active) SendMessage(active, WM_COMMAND, c.wp, c.lp);
}

// The main panes load their files again along the path as it is now.
void pathdialog(const MenuCall &) {
  ShowPathDialog();
  ResetSourcePositions();
  UpdateViews();
}

void commandwindow(const MenuCall &) {
  HWND pane = guiwnds.cmdwnd ? nullptr : ShowCommandWindow(1);
  if (guiwnds.cmdwnd && !pane) ShowCommandWindow(0);
  check(mainmenus.show, 300, guiwnds.cmdwnd != nullptr);
}

void intformat(const MenuCall &c) {
  static const char *const names[] = {"Decimal", "Octal", "Hexadecimal", "Binary"};
  WriteSetting("Options", "DefIntFormat", names[c.id - 460]);
  radio(460, 463, c.id);
  setintradix(c.id);
}

void varformatitem(const MenuCall &c) {
  static const char *const names[] = {"BRIEF", "Standard", "Full"};
  WriteSetting("Options", "VarFormat", names[c.id - 633]);
  radio(633, 635, c.id);
  varformat.item = c.id;
  varformat.full = c.id == 635;
  varformat.standard = c.id != 633;
}

void syntaxcolor(const MenuCall &) {
  lookcfg.syntaxcolor = !lookcfg.syntaxcolor;
  check(mainmenus.show, 10000, lookcfg.syntaxcolor);
  RepaintSourceViews();
  RedrawDisassemblyWindow();
  CodeMemoryUpdate(0);
}

constexpr uint8_t R = MC_REFUSED_RUNNING, W = MC_BESIDE_WORKER;

// The main window's menu commands; a number no row takes goes to the frame.
const MenuRoute menuroutes[] = {
    {1, 1, W, [](const MenuCall &c) { SetFocus(c.h); breakin(); AskStop(STOPBY_BUTTON); }},
    {101, 101, R, loadprogram},
    {102, 102, R, [](const MenuCall &c) { startfrom.clear(); PrepareViewsForLoad(); LoadProgramFile(102, (const char *)c.lp); }},
    {103, 104, R, loadprogram},
    {107, 107, R, [](const MenuCall &) { CursorWait(); PrepareViewsForLoad(); run("zero"); CursorStd(); }},
    {109, 110, R, loadoption},
    {111, 111, 0, savesettings},
    {112, 112, W, [](const MenuCall &) {
       lookcfg.saveonexit = !lookcfg.saveonexit;
       check(mainmenus.setup, 112, lookcfg.saveonexit);
     }},
    {113, 113, W, [](const MenuCall &c) { ShowAboutBox(c.h); }},
    {117, 117, R, [](const MenuCall &c) { SendMessage(c.h, WM_CLOSE, 0, 0); }},
    {145, 145, 0, [](const MenuCall &c) { SendMessage(c.h, WM_CLOSE, 0, 0); }},
    {118, 121, 0, toactive},
    {126, 126, 0, [](const MenuCall &c) { CloseSearchDialog((HWND)c.lp); }},
    {130, 130, 0, [](const MenuCall &) { ShowApplicationMap(); }},
    {131, 131, R, [](const MenuCall &c) { SessionFileCommand(c.id, 1); }},
    {132, 132, 0, [](const MenuCall &c) { SessionFileCommand(c.id, 1); }},
    {133, 134, 0, [](const MenuCall &c) { SessionFileCommand(c.id, 0); }},
    {146, 146, R, [](const MenuCall &) { ShowSegmentList(); }},
    {180, 184, 0, [](const MenuCall &c) { LoadRecentFile(c.id); }},
    {189, 189, 0, reload},
    {190, 193, W, [](const MenuCall &c) { arrange(c.id); }},
    {201, 201, R, [](const MenuCall &) { run("go"); }},
    {202, 202, R, [](const MenuCall &c) { ShowExecutionEditor(c.id); }},
    {203, 203, R, [](const MenuCall &) { run("step"); }},
    {204, 204, R, [](const MenuCall &) { run("istep"); }},
    {205, 205, R, [](const MenuCall &) { run("ostep"); }},
    {206, 206, R, [](const MenuCall &c) { ShowExecutionEditor(c.id); }},
    {207, 207, R, [](const MenuCall &) { startfrom.clear(); PrepareViewsForLoad(); run("go"); }},
    {208, 208, R, [](const MenuCall &) { PrepareViewsForLoad(); run("zero /r"); run("go"); }},
    {209, 209, R, [](const MenuCall &) { PrepareViewsForLoad(); run("zero /r"); }},
    {210, 210, R, [](const MenuCall &) { RequestRun(RunKind::animate); }},
    {211, 211, R, [](const MenuCall &) { run("mstep"); }},
    {212, 213, R, [](const MenuCall &c) { ShowExecutionEditor(c.id); }},
    {216, 216, R, [](const MenuCall &) { run("mcstep"); }},
    {300, 300, W, commandwindow},
    {301, 301, 0, [](const MenuCall &) { ToggleProjectWindow(); }},
    {310, 310, 0, [](const MenuCall &) { if (!showhidden(guiwnds.regwnd)) RegistersDisplay(!viewflags.regwinon); }},
    {320, 320, 0, [](const MenuCall &) {
       if (!viewflags.asmwinon || !showhidden(guiwnds.asmwnd)) ToggleDisassemblyWindow();
     }},
    {330, 330, 0, [](const MenuCall &) { if (!showhidden(guiwnds.stackwnd)) cmd_wstack("", 0); }},
    {335, 335, 0, [](const MenuCall &) { ToggleLocalsWindow(); }},
    {336, 336, 0, [](const MenuCall &) { ToggleGlobalsWindow(); }},
    {340, 340, 0, [](const MenuCall &) { ShowMonitorWindow(!guiwnds.monwnd); }},
    {360, 360, 0, [](const MenuCall &) { OpenMemoryWindowDialog(guiwnds.mainwnd); }},
    {382, 384, 0, [](const MenuCall &c) { BrowseFunctionVariables(c.id); }},
    {390, 390, W, [](const MenuCall &) {
       lookcfg.statusbar = !lookcfg.statusbar;
       ShowStatusBar(lookcfg.statusbar);
       LayoutMainWindow(1);
     }},
    {392, 392, 0, [](const MenuCall &) { bars.buttonh = 28; LayoutMainWindow(1); CreateButtonBar(); }},
    {401, 409, 0, [](const MenuCall &c) { ChooseViewFont(c.id); }},
    {411, 426, 0, [](const MenuCall &c) { ChooseViewColour(c.id); }},
    {440, 440, 0, pathdialog},
    {460, 463, 0, intformat},
    // The selection dialogs, then the browser of what was chosen.
    {620, 620, 0, [](const MenuCall &c) {
       if (RunSelectionDialog("FILEBROWSER", c.h) && selectedname[0]) BrowseSourceFile(selectedname, 0);
     }},
    {621, 621, 0, [](const MenuCall &) { BrowseEvents(); }},
    {622, 622, 0, [](const MenuCall &c) {
       if (RunSelectionDialog("FUNCBROWSER", c.h) && selectedname[0]) BrowseSourceFunction(selectedname, nullptr, 0);
     }},
    {625, 625, 0, [](const MenuCall &) { ChooseSourceFile(); }},
    {626, 626, 0, [](const MenuCall &) { BuildProjectTrees(1); }},
    {630, 632, 0, [](const MenuCall &c) { OpenVariablesBrowser(c.id, varformat.standard, varformat.full); }},
    {633, 635, 0, varformatitem},
    {640, 640, 0, [](const MenuCall &) { OpenFileListWindow(); }},
    {650, 650, 0, [](const MenuCall &) { OpenFunctionListWindow(nullptr); }},
    {670, 670, 0, [](const MenuCall &) { ShowSymbolBrowser(); }},
    {671, 672, 0, [](const MenuCall &c) { ListSymbols(c.id); }},
    // The popups' commands that key bindings and menus may send here: the
    // picked event, the last clicked line, the source selection.
    {703, 703, 0, [](const MenuCall &) { MonitorSourceSelection(); }},
    {801, 804, 0, [](const MenuCall &c) { PopupCommand(nullptr, c.id); }},
    {805, 807, 0, [](const MenuCall &c) { EditEvent(c.h, c.id, nullptr); }},
    {808, 808, 0, [](const MenuCall &c) { PopupCommand(nullptr, c.id); }},
    {820, 820, 0, [](const MenuCall &c) { PopupCommand(nullptr, c.id); }},
    {1310, 1310, 0, [](const MenuCall &) { EditKeyBindings(); }},
    {1350, 1350, 0, [](const MenuCall &) { ShowAvailableExtensions(); }},
    {1351, 1351, 0, [](const MenuCall &) { ShowLoadedExtensions(); }},
    {1352, 1352, 0, [](const MenuCall &) { EditExtensionPath(); }},
    {9200, 9200, 0, [](const MenuCall &) { ConnectAnimation(); }},
    {9201, 9201, 0, [](const MenuCall &) { DisconnectAnimation(); }},
    {10000, 10000, 0, syntaxcolor},
    {10010, 10014, 0, [](const MenuCall &c) { coverage(c.id); }},
    {13001, 13003, 0, [](const MenuCall &c) { helpfile(c.id); }},
    {14000, 14000, 0, [](const MenuCall &) { ShowWebPage(); }},
};

const MenuRoute *menuroute(int id) {
  for (const MenuRoute &r : menuroutes)
    if (id >= r.first && id <= r.last) return &r;
  return nullptr;
}

}  // namespace

LRESULT MainCommand(UINT msg, HWND h, WPARAM wp, LPARAM lp) {
  int id = LOWORD(wp);
  const MenuRoute *r = menuroute(id);
  uint8_t flags = r ? r->flags : 0;
  // The window list's items (from 25000) only activate a view.
  if (RunThreadActive() && !(flags & MC_BESIDE_WORKER) && id < 25000) {
    ErrorBeep();
    return 0;
  }
  if (runstate.running && (flags & MC_REFUSED_RUNNING)) {
    ErrorBeep();
    return 0;
  }
  if (!r) return DefFrameProc(h, guiwnds.mdiclient, msg, wp, lp);
  r->fn(MenuCall{h, id, wp, lp});
  return 0;
}

namespace {

bool closeowed;

// A close while the target runs stops the run first, as the quit command
// does: nobody may be there to press Stop (a script's last step), and a
// refused close would leave the debugger waiting for ever. A worker's go is
// waited for here. A close that the pump of this thread's command, command
// file or go took (Alt+F4 pressed just after Go, before the run began) is
// owed until they have returned to the message loop: the frame must outlive
// them, and the run they run or are about to begin stops at once.
bool stoppedforclose(void) {
  if (runstate.running && RunThreadActive()) {
    static bool waiting;   // its messages are answered while it stops
    if (waiting) return false;
    waiting = true;
    StopRunAndWait(STOPBY_OTHER);
    waiting = false;
    if (runstate.running) return false;
  }
  if (!runstate.running && !CommandUnderWay() && !cmdstate.incmdfile) return true;
  AskStopBeforeRun();
  closeowed = true;
  return false;
}

}  // namespace

bool TakeOwedClose(void) {
  if (!closeowed || runstate.running) return false;
  closeowed = false;
  return true;
}

LRESULT CALLBACK MainWndProc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
  switch (msg) {
    case WM_CREATE: {
      CLIENTCREATESTRUCT cc{sub(GetMenu(h), 7), 25000};
      guiwnds.mdiclient = CreateWindowEx(0, "MDICLIENT", nullptr,
                                         WS_CHILD | WS_CLIPCHILDREN | WS_CLIPSIBLINGS | WS_BORDER | WS_VSCROLL |
                                             WS_HSCROLL | WS_VISIBLE,
                                         0, 0, 0, 0, h, nullptr, FrameInstance(), &cc);
      return guiwnds.mdiclient ? 0 : -1;
    }
    case WM_CLOSE: {
      if (!stoppedforclose()) return 0;
      FlushCommandWindow();
      // Ended after the last settings of the exit (WinMain).
      BeginSettingsBatch();
      SaveWindowLayout();
      if (guiwnds.srcwnd && guiwnds.mdiclient) {
        RECT c, s;
        GetWindowRect(guiwnds.mdiclient, &c);
        GetWindowRect(mdichildof(guiwnds.srcwnd), &s);
        lookcfg.srcrect = RECT{s.left - c.left - 1, s.top - c.top - 1, s.right - c.left - 1, s.bottom - c.top - 1};
      }
      char endfile[510] = "";
      GetPrivateProfileString("OPTIONS", "ENDFILE", "", endfile, sizeof endfile, INIFILE);
      if (endfile[0]) docmdfile(endfile);
      CloseBrowserViews(1);
      break;
    }
    case WM_DESTROY:
      if (!IsIconic(h)) GetWindowRect(h, &lookcfg.mainrect);
      PostQuitMessage(0);
      return 0;
    case WM_SIZE:
      if (lp) {
        LayoutMainWindow(1);
        // Tiled, the windows follow the frame to its new size (a restore, a
        // maximise, a drag of its border): else they are cut, or leave the
        // client half empty.
        if (wp != SIZE_MINIMIZED && (lookcfg.tilestyle == TILE_HORIZONTAL || lookcfg.tilestyle == TILE_VERTICAL))
          arrange(lookcfg.tilestyle);
        return 0;
      }
      break;
    case WM_ACTIVATE:
      SetCursor(runstate.running ? lookcfg.wait : lookcfg.arrow);
      if (LOWORD(wp) != WA_INACTIVE) AdoptTopLevelWindows(h);
      break;
    case WM_ERASEBKGND: return 0;
    case WM_SETCURSOR:
      keytarget = (HWND)wp;
      if (runstate.running && (LOWORD(lp) == HTCLIENT || LOWORD(lp) == HTCAPTION)) {
        SetCursor(lookcfg.wait);
        return 1;
      }
      break;
    case WM_GETMINMAXINFO: {
      LRESULT r = DefFrameProc(h, guiwnds.mdiclient, msg, wp, lp);
      MINMAXINFO *mm = (MINMAXINFO *)lp;
      mm->ptMinTrackSize.x = lookcfg.screenw / 2;
      mm->ptMinTrackSize.y = lookcfg.screenh / 2 + bars.statush;
      return r;
    }
    case WM_NOTIFY: ButtonBarTooltip(lp); break;
    case WM_KEYDOWN:
      if (wp >= VK_F1 && wp <= VK_F12)
        FunctionKey((int)wp);
      else if (keytarget && keytarget != h)
        SendMessage(keytarget, msg, wp, lp);
      return 0;
    case WM_CHAR:
      if (keytarget && keytarget != h)
        SendMessage(keytarget, VM_KEY, wp, lp);
      else
        ErrorBeep();
      return 0;
    case WM_SYSKEYDOWN:
      if (wp == VK_F10 && FunctionKeyF10()) return 0;
      break;
    case WM_MOUSEWHEEL:
      if (keytarget && keytarget != h) return SendMessage(keytarget, msg, wp, lp);
      break;
    case WM_MENUSELECT:
      // The File popup gets its recent files the first time it opens.
      if ((HMENU)lp == mainmenus.bar && LOWORD(wp) == 0 && HIWORD(wp) != 0xFFFF && (HIWORD(wp) & MF_POPUP))
        FillRecentFilesMenu();
      MenuSelectHelp(h, wp, (HMENU)lp);
      break;
    case WM_COMMAND: return MainCommand(msg, h, wp, lp);
    case MAINMSG_F1HELP:
      if (wp == MSGF_MENU)
        tgthostmsg(0);
      else
        tgthostmsg2(dlghelpid, 0);
      return 0;
    case MAINMSG_RUNSTATE: ApplyRunState((int)wp); return 0;
  }
  return DefFrameProc(h, guiwnds.mdiclient, msg, wp, lp);
}

void ShowContextHelp(void) {
  int topic = helptopic();
  if (topic < 0) return helpfile(13001);
  WinHelp(guiwnds.mainwnd, (tevdir + "TEVUSE.HLP").c_str(), HELP_CONTEXT, (ULONG_PTR)topic);
}

void LayoutMainWindow(int withbars) {
  HWND h = guiwnds.mainwnd;
  if (!h) return;
  // The panel's WM_SIZE lays the frame out again (a drag of its border
  // moves the MDI client): a size this layout gave it must not start
  // another layout, or a frame too narrow for the panel resizes it forever.
  static bool laying;
  if (laying) return;
  laying = true;
  struct Done {
    ~Done() { laying = false; }
  } done;
  InvalidateRect(h, nullptr, FALSE);
  RECT c;
  GetClientRect(h, &c);
  int w = c.right - c.left;
  int top = bars.buttonh;
  int usable = c.bottom - c.top - bars.buttonh - bars.statush;
  if (usable < 0) usable = 0;
  // The project browser keeps its own width at the left; the MDI client
  // takes the rest.
  int left = 0;
  if (guiwnds.projwnd && !guiwnds.projhidden) {
    RECT p;
    GetWindowRect(guiwnds.projwnd, &p);
    left = p.right - p.left < w ? p.right - p.left : w;
    MoveWindow(guiwnds.projwnd, 0, top, left, usable + 1, TRUE);
  }
  if (guiwnds.mdiclient) MoveWindow(guiwnds.mdiclient, left, top, w - left, usable + 1, TRUE);
  if (withbars) {
    if (bars.statusbar) {
      MoveWindow(bars.statusbar, 0, c.bottom - bars.statush, w, bars.statush, TRUE);
      SetStatusParts();
    }
    if (bars.buttonbar) MoveWindow(bars.buttonbar, 0, 0, w, bars.buttonh, TRUE);
  }
}

void SetMainTitle(const char *text) {
  if (!guiwnds.mainwnd) return;
  // The refresh after every step sets the same title again: an unchanged
  // title repaints no frame.
  const char *t = text ? text : "";
  char now[1024];
  int n = GetWindowText(guiwnds.mainwnd, now, sizeof now);
  if (n < (int)sizeof now - 1 && !strcmp(now, t)) return;
  SetWindowText(guiwnds.mainwnd, t);
}

void CreateMainSourceView(int create, int atstart) {
  if (!create) {
    if (guiwnds.srcwnd) CloseBrowserViews(1);
    return;
  }
  if (guiwnds.srcwnd) return;
  // At start it fills the MDI client (the frame's client area between the
  // bars); in the free arrangement it then goes to its saved place.
  RECT r{0, 0, 0, 0};
  if (atstart && guiwnds.mdiclient) GetClientRect(guiwnds.mdiclient, &r);
  const RECT *place = atstart && r.right > 0 && r.bottom > 0 ? &r : nullptr;
  CreateSourceWindow(guiwnds.mainwnd, place, lookcfg.fonts[FONT_SRC].font, lookcfg.fonts[FONT_SRC].color);
  const RECT &s = lookcfg.srcrect;
  if (guiwnds.srcwnd && lookcfg.tilestyle == TILE_FREE && s.left != RECT_UNSET)
    MoveWindow(guiwnds.srcwnd, s.left, s.top, s.right - s.left, s.bottom - s.top, TRUE);
}

RECT FitMainRect(RECT r) {
  const DebuggerConfig &c = lookcfg;
  if (r.right < r.left) std::swap(r.left, r.right);
  if (r.bottom < r.top) std::swap(r.top, r.bottom);
  // Sizes as the frame's limits allow, borders outside the screen at most.
  int fx = GetSystemMetrics(SM_CXFRAME), fy = GetSystemMetrics(SM_CYFRAME);
  int minw = c.screenw / 2, minh = c.screenh / 2 + bars.statush;
  int maxw = std::max(minw, (int)c.screenw + 2 * fx), maxh = std::max(minh, (int)c.screenh + 2 * fy);
  int w = std::clamp((int)std::min<long>(r.right - (long)r.left, maxw), minw, maxw);
  int h = std::clamp((int)std::min<long>(r.bottom - (long)r.top, maxh), minh, maxh);
  int x = std::clamp((int)r.left, -fx, std::max(-fx, (int)c.screenw + fx - w));
  int y = std::clamp((int)r.top, -fy, std::max(-fy, (int)c.screenh + fy - h));
  return RECT{x, y, x + w, y + h};
}

void PlaceMainWindow(RECT r) {
  HWND h = guiwnds.mainwnd;
  if (!h) return;
  r = FitMainRect(r);
  RECT now;
  GetWindowRect(h, &now);
  if (EqualRect(&now, &r) && !IsIconic(h)) return;
  // A place in a file is a restored frame's place.
  if (IsZoomed(h) || IsIconic(h)) ShowWindow(h, SW_RESTORE);
  MoveWindow(h, r.left, r.top, r.right - r.left, r.bottom - r.top, TRUE);
}

int CreateMainWindow(void) {
  DebuggerConfig &c = lookcfg;
  RECT fit = FitMainRect(c.mainrect);
  int w = fit.right - fit.left, hgt = fit.bottom - fit.top;
  int x = fit.left, y = fit.top;
  bool full = w >= c.screenw && hgt >= c.screenh;
  if (full) {
    w -= 20;
    hgt -= 20;
    x += 10;
    y += 10;
  }
  HWND h = CreateWindowEx(0, "TEV", "Tev", WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN, x, y, w, hgt, nullptr, nullptr,
                          FrameInstance(), nullptr);
  if (!h) return 0;
  guiwnds.mainwnd = h;
  keepmenus(GetMenu(h));
  lookcfg.statusbar = 1;
  ShowStatusBar(1);
  LayoutMainWindow(1);
  SendMessage(h, WM_COMMAND, 392, 0);
  ReadViewRectangles();
  // A frame that covered the screen opens maximised, unless it starts
  // minimised.
  int show = startstate.showcmd;
  if (full && startstate.visible) show = SW_SHOWMAXIMIZED;
  ShowWindow(h, show);
  CreateProjectWindow();
  LayoutMainWindow(1);
  PumpMDIMessages();
  if (startstate.visible)
    MDIUpdate();
  else
    ShowWindow(h, SW_MINIMIZE);
  CreateMainSourceView(1, 1);
  return 1;
}
