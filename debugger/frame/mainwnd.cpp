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
#include "frame/exthost.h"
#include "frame/frame.h"
#include "frame/gui.h"
#include "frame/mainframe.h"
#include "frame/tevapi.h"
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
#include "views/srcfile.h"
#include "views/varviews.h"
#include "views/viewsvc.h"

MainMenus mainmenus;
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
  m.srcinfo = sub(m.show, 11);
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

void coverage(int id) {
  HMENU m = mainmenus.srcinfo;
  if (id == 10014) {
    check(m, 10014, 1);
    radio(10010, 10013, 10013);
    CheckMenuItem(m, 1, MF_BYPOSITION | MF_UNCHECKED);
    lookcfg.coverage = 0;
    return;
  }
  check(m, 10014, 0);
  lookcfg.coverage = id == 10013 ? 0 : id;
  CheckMenuItem(m, 1, MF_BYPOSITION | (id == 10013 ? MF_UNCHECKED : MF_CHECKED));
  radio(10010, 10013, id);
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

// Commands refused while the program runs.
bool refusedwhilerunning(int id) {
  switch (id) {
    case 101: case 102: case 103: case 104: case 107: case 109: case 110: case 117: case 131: case 146:
    case 201: case 202: case 203: case 204: case 205: case 206: case 207: case 208: case 209:
    case 210: case 211: case 212: case 213: case 216:
      return true;
  }
  return false;
}

// While a run goes on in the worker thread only these may act: nothing else
// may run beside it.
bool allowedbesideworker(int id) {
  return id == 1 || id == 112 || id == 113 || (id >= 190 && id <= 193) || id == 300 || id == 390 || id >= 25000;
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

LRESULT MainCommand(UINT msg, HWND h, WPARAM wp, LPARAM lp) {
  int id = LOWORD(wp);
  if (RunThreadActive() && !allowedbesideworker(id)) {
    ErrorBeep();
    return 0;
  }
  if (runstate.running && refusedwhilerunning(id)) {
    ErrorBeep();
    return 0;
  }
  switch (id) {
    case 1:
      SetFocus(h);
      breakin();
      AskStop(STOPBY_BUTTON);
      return 0;
    // The Load dialogs prepare the views once the user chose a file: a
    // cancel changes nothing. Escape in Start From cancels too.
    case 101: case 103: case 104:
      startfrom.clear();
      if (id == 104 && !ShowStartFromDialog()) return 0;
      LoadProgramFile(id == 104 ? 103 : id, nullptr);
      return 0;
    case 102:
      startfrom.clear();
      PrepareViewsForLoad();
      LoadProgramFile(102, (const char *)lp);
      return 0;
    case 146: ShowSegmentList(); return 0;
    case 180: case 181: case 182: case 183: case 184: LoadRecentFile(id); return 0;
    case 189:
      // Reload: the events and monitors come back on the program loaded anew.
      if (runstate.running) return 0;
      keepevents();
      keepmonitors();
      LoadRecentFile(180);
      remakeevents();
      remakemonitors();
      return 0;
    case 107:
      CursorWait();
      PrepareViewsForLoad();
      run("zero");
      CursorStd();
      return 0;
    case 109:
    case 110:
      lookcfg.loadcode = id == 109;
      check(mainmenus.loadoption, 109, id == 109);
      check(mainmenus.loadoption, 110, id == 110);
      relabelloadoption(lookcfg.loadcode);
      DrawMenuBar(h);
      return 0;
    case 111: {
      BeginSettingsBatch();
      SaveWindowLayout();
      if (!IsIconic(h)) GetWindowRect(h, &lookcfg.mainrect);
      SaveConfiguration();
      EndSettingsBatch();
      return 0;
    }
    case 112:
      lookcfg.saveonexit = !lookcfg.saveonexit;
      check(mainmenus.setup, 112, lookcfg.saveonexit);
      return 0;
    case 113: ShowAboutBox(h); return 0;
    case 117:
    case 145: SendMessage(h, WM_CLOSE, 0, 0); return 0;
    case 118: case 119: case 120: case 121: {
      HWND active = guiwnds.mdiclient ? (HWND)SendMessage(guiwnds.mdiclient, WM_MDIGETACTIVE, 0, 0) : nullptr;
      if (active) SendMessage(active, WM_COMMAND, wp, lp);
      return 0;
    }
    case 126: CloseSearchDialog((HWND)lp); return 0;
    case 131: case 132: SessionFileCommand(id, 1); return 0;
    case 133: case 134: SessionFileCommand(id, 0); return 0;
    case 310:
      if (!showhidden(guiwnds.regwnd)) RegistersDisplay(!runstate.regwinon);
      return 0;
    case 330:
      if (!showhidden(guiwnds.stackwnd)) cmd_wstack("", 0);
      return 0;
    case 320:
      if (!runstate.asmwinon || !showhidden(guiwnds.asmwnd)) ToggleDisassemblyWindow();
      return 0;
    case 301: ToggleProjectWindow(); return 0;
    case 626: BuildProjectTrees(1); return 0;
    case 202: case 206: case 212: case 213: ShowExecutionEditor(id); return 0;
    case 340: ShowMonitorWindow(!guiwnds.monwnd); return 0;
    case 335: ToggleLocalsWindow(); return 0;
    case 336: ToggleGlobalsWindow(); return 0;
    case 630: case 631: case 632: OpenVariablesBrowser(id, varformat.standard, varformat.full); return 0;
    case 382: case 383: case 384: BrowseFunctionVariables(id); return 0;
    case 440:
      // The main panes load their files again along the path as it is now.
      ShowPathDialog();
      ResetSourcePositions();
      UpdateViews();
      return 0;
    case 190: case 191: case 192: case 193: arrange(id); return 0;
    case 201: run("go"); return 0;
    case 203: run("step"); return 0;
    case 204: run("istep"); return 0;
    case 205: run("ostep"); return 0;
    case 207:
      startfrom.clear();
      PrepareViewsForLoad();
      run("go");
      return 0;
    case 208: PrepareViewsForLoad(); run("zero /r"); run("go"); return 0;
    case 209: PrepareViewsForLoad(); run("zero /r"); return 0;
    case 210: RequestRun(RunKind::animate); return 0;
    case 211: run("mstep"); return 0;
    case 216: run("mcstep"); return 0;
    case 360: OpenMemoryWindowDialog(guiwnds.mainwnd); return 0;
    case 300: {
      HWND pane = guiwnds.cmdwnd ? nullptr : ShowCommandWindow(1);
      if (guiwnds.cmdwnd && !pane) ShowCommandWindow(0);
      check(mainmenus.show, 300, guiwnds.cmdwnd != nullptr);
      return 0;
    }
    case 390:
      lookcfg.statusbar = !lookcfg.statusbar;
      ShowStatusBar(lookcfg.statusbar);
      LayoutMainWindow(1);
      return 0;
    case 392:
      bars.buttonh = 28;
      LayoutMainWindow(1);
      CreateButtonBar();
      return 0;
    case 460: case 461: case 462: case 463: {
      static const char *const names[] = {"Decimal", "Octal", "Hexadecimal", "Binary"};
      WriteSetting("Options", "DefIntFormat", names[id - 460]);
      radio(460, 463, id);
      setintradix(id);
      return 0;
    }
    case 633: case 634: case 635: {
      static const char *const names[] = {"BRIEF", "Standard", "Full"};
      WriteSetting("Options", "VarFormat", names[id - 633]);
      radio(633, 635, id);
      varformat.item = id;
      varformat.full = id == 635;
      varformat.standard = id != 633;
      return 0;
    }
    case 1310: EditKeyBindings(); return 0;
    case 1350: ShowAvailableExtensions(); return 0;
    case 1352: EditExtensionPath(); return 0;
    case 1351: ShowLoadedExtensions(); return 0;
    case 9200: ConnectAnimation(); return 0;
    case 9201: DisconnectAnimation(); return 0;
    case 10000:
      lookcfg.syntaxcolor = !lookcfg.syntaxcolor;
      check(mainmenus.show, 10000, lookcfg.syntaxcolor);
      RepaintSourceViews();
      RedrawDisassemblyWindow();
      CodeMemoryUpdate(0);
      return 0;
    case 10010: case 10011: case 10012: case 10013: case 10014: coverage(id); return 0;
    case 625: ChooseSourceFile(); return 0;
    case 621: BrowseEvents(); return 0;
    case 805: case 806: case 807: EditEvent(h, id, nullptr); return 0;
    // The selection dialogs, then the browser of what was chosen.
    case 620:
      if (RunSelectionDialog("FILEBROWSER", h) && selectedname[0]) BrowseSourceFile(selectedname, 0);
      return 0;
    case 622:
      if (RunSelectionDialog("FUNCBROWSER", h) && selectedname[0]) BrowseSourceFunction(selectedname, nullptr, 0);
      return 0;
    case 130: ShowApplicationMap(); return 0;
    case 640: OpenFileListWindow(); return 0;
    case 650: OpenFunctionListWindow(nullptr); return 0;
    case 671: case 672: ListSymbols(id); return 0;
    case 670: ShowSymbolBrowser(); return 0;
    // The popups' commands that key bindings and menus may send here: the
    // picked event, the last clicked line, the source selection.
    case 703: MonitorSourceSelection(); return 0;
    case 801: case 802: case 803: case 804: case 808: case 820: PopupCommand(nullptr, id); return 0;
    case 13001: case 13002: case 13003: helpfile(id); return 0;
    case 14000: ShowWebPage(); return 0;
  }
  if (id >= 401 && id <= 409) {
    ChooseViewFont(id);
    return 0;
  }
  if (id >= 411 && id <= 426) {
    ChooseViewColour(id);
    return 0;
  }
  return DefFrameProc(h, guiwnds.mdiclient, msg, wp, lp);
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
      if (runstate.running) return 0;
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
    case WM_SYSCOMMAND:
      if ((wp & 0xFFF0) == SC_CLOSE && runstate.running) return 0;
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
