// The windows of the source views: the main source window with one pane per
// core, the source and frame browsers and the events browser's pane; finding
// them, and keeping all of them in step with fonts, colours, events and the
// source path. Also the browsers of files and functions, "&Any Source" and
// the menus of the panes.
#include <cstdlib>
#include <cstring>
#include <string>

#include "command/events.h"
#include "command/messages.h"
#include "frame/config.h"
#include "frame/frame.h"
#include "frame/gui.h"
#include "frame/hosts.h"
#include "api/contract/tevapi.h"
#include "model/target.h"
#include "views/eventviews.h"
#include "views/memwin.h"
#include "views/srcfile.h"
#include "views/srcview.h"
#include "views/viewsvc.h"

namespace {

// Builds and looks after the MDI windows that show text panes. Each host window keeps its panes in
// two window slots, and each pane keeps a TextViewState and a menu bar in slots of its own. Most
// operations take the list from TextPanes, read the state through PaneState and choose panes by
// the bits in kind. A browser is opened by creating host and pane first, then loading the text and
// sending the pane messages that lay it out and position it. Handles shared with the rest of the
// program live in guiwnds and srcviews.
enum { PANEID = 1100 };
const DWORD HOSTSTYLE = WS_CHILD | WS_CLIPSIBLINGS | WS_CLIPCHILDREN | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME;

HWND hostpane(HWND host, int index) {
  return host ? (HWND)GetWindowLongPtr(host, index ? WW_HOST_PANE1 : WW_HOST_PANE0) : nullptr;
}

// Hosts of other kinds keep their panes in the same slots, the stack window for one, so the class
// is checked before a handle is treated as a text pane. A longer class name is cut to 15
// characters and still cannot match.
bool istextpane(HWND h) {
  char cls[16] = "";
  return h && GetClassName(h, cls, sizeof cls) && !strcmp(cls, "TEVWIN");
}

// The menu bar is a separate window whose handle is stored in the pane, so it has to be read and
// destroyed before the pane goes.
void destroypane(HWND pane) {
  if (!pane) return;
  if (HWND bar = (HWND)GetWindowLongPtr(pane, WW_PANE_MENUBAR)) DestroyWindow(bar);
  DestroyWindow(pane);
}

HFONT sourcefont() { return lookcfg.fonts[FONT_SRC].font; }
COLORREF sourcecolour() { return lookcfg.fonts[FONT_SRC].color; }

// A host frame as the views make it: an MDI child of the client.
HWND createhost(const char *cls, const char *title, int x, int y, int cx, int cy) {
  if (!guiwnds.mdiclient) return nullptr;
  MDICREATESTRUCT mc{cls, title, FrameInstance(), x, y, cx, cy, HOSTSTYLE, 0};
  return (HWND)SendMessage(guiwnds.mdiclient, WM_MDICREATE, 0, (LPARAM)&mc);
}

void activate(HWND host) {
  ShowWindow(host, SW_SHOWNOACTIVATE);
  UpdateWindow(host);
  if (guiwnds.mdiclient) SendMessage(guiwnds.mdiclient, WM_MDIACTIVATE, (WPARAM)host, 0);
}

}  // namespace

// Returns a snapshot, so a caller may destroy hosts or change their order while it walks the list.
// Only panes with a state are included, which is why callers use PaneState on the results without
// a null test.
std::vector<HWND> TextPanes(void) {
  std::vector<HWND> panes;
  if (!guiwnds.mdiclient) return panes;
  for (HWND h = GetWindow(guiwnds.mdiclient, GW_CHILD); h; h = GetWindow(h, GW_HWNDNEXT))
    for (int i = 0; i < 2; i++) {
      HWND p = hostpane(h, i);
      if (istextpane(p) && PaneState(p)) panes.push_back(p);
    }
  return panes;
}

// On failure the result is null and v still belongs to the caller, who must delete it. On success
// the pane holds the pointer. The lower flag picks both the host slot and the place of the menu
// bar.
HWND CreatePane(HWND host, TextViewState *v, const char *menu, int lower) {
  HWND pane = CreateWindowEx(0, "TEVWIN", nullptr, WS_CHILD | WS_CLIPSIBLINGS, 0, 0, 0, 0, host,
                             (HMENU)(INT_PTR)PANEID, FrameInstance(), nullptr);
  if (!pane) return nullptr;
  HWND bar = CreateChildMenuBar(host, LoadMenu(FrameInstance(), menu), lower);
  SetWindowLongPtr(pane, WW_PANE_MENUBAR, (LONG_PTR)bar);
  SetWindowLongPtr(host, lower ? WW_HOST_PANE1 : WW_HOST_PANE0, (LONG_PTR)pane);
  v->countwidth = 5;
  if (v->kind & VIEW_SOURCE) {
    v->colmode = lookcfg.coverage;
    v->addrcol = lookcfg.addrcol != 0;
    CheckColumnMenu(pane, v);
  }
  // Stored last: until then TextPanes passes over the pane, so no refresh meets a half-prepared
  // view.
  SetWindowLongPtr(pane, WW_PANE_STATE, (LONG_PTR)v);
  return pane;
}

// The old buffer is released first, so null simply empties the view. The text must end in a zero:
// "ab\n" gives length 3 and capacity 4, with wpos on the final zero and no free space.
void SetPaneText(TextViewState *v, char *text) {
  FreeDisplayBuffer(&v->text);
  if (!text) return;
  uint32_t len = (uint32_t)strlen(text);
  v->text.text = text;
  v->text.wpos = text + len;
  v->text.length = len;
  v->text.capacity = len + 1;
  v->text.free = 0;
}

// ------------------------------------------------------------ creation
void CreateSourceWindow(HWND, const RECT *rect, HFONT, COLORREF) {
  if (!guiwnds.mdiclient) return;
  srcviews.guithread = GetCurrentThreadId();
  int x = CW_USEDEFAULT, y = CW_USEDEFAULT, cx = CW_USEDEFAULT, cy = CW_USEDEFAULT;
  if (rect) x = rect->left, y = rect->top, cx = rect->right - rect->left, cy = rect->bottom - rect->top;
  HWND host = createhost("TEVCHOST", "Source", x, y, cx, cy);
  if (!host) return;
  // CreateSourcePanes finds its host through this global, so it must be set before the call.
  guiwnds.srcwnd = host;
  CreateSourcePanes();
  activate(host);
}

// Can be called again on an existing window: the old panes are destroyed and their slots cleared
// before new ones are made. Bit 0x20 of corefeat decides between one pane and two, so the call is
// needed again when that bit changes.
void CreateSourcePanes(void) {
  HWND host = guiwnds.srcwnd;
  if (!host) return;
  for (int i = 0; i < 2; i++) {
    destroypane(hostpane(host, i));
    SetWindowLongPtr(host, i ? WW_HOST_PANE1 : WW_HOST_PANE0, 0);
    srcviews.mainpane[i] = nullptr;
  }
  int panes = tgtstate.corefeat & 0x20 ? 2 : 1;
  for (int core = 0; core < panes; core++) {
    TextViewState *v = new TextViewState{};
    v->kind = VIEW_SOURCE | VIEW_MAIN;
    v->core = (uint8_t)core;
    v->name = "Source";
    HWND pane = CreatePane(host, v, "CSRC_MENU", core);
    if (!pane) {
      delete v;
      // A pane that cannot be made leaves its entry null, and the other core still gets its own.
      continue;
    }
    srcviews.mainpane[core] = pane;
    SendMessage(pane, VM_SETFONT, (WPARAM)sourcefont(), (LPARAM)sourcecolour());
  }
  LayoutHost(host);
  for (HWND p : srcviews.mainpane)
    if (p) ShowWindow(p, SW_SHOWNOACTIVATE);
  srcviews.shown = 1;
  // The new panes hold no text yet, so neither core may count as already showing a file.
  shownfile[0] = shownfile[1] = nullptr;
}

// Makes an empty view; the caller supplies the text. Only source kinds record the name that
// FindTextView compares. If the host or the pane cannot be made, the state is deleted here and
// null is returned.
HWND CreateTextView(const char *name, int kind) {
  if (!name) name = "";
  std::string title = name;
  if (kind & VIEW_SOURCE) title = (kind == (VIEW_SOURCE | VIEW_FRAME) ? "Frame Browser: " : "Browser: ") + title;
  TextViewState *v = new TextViewState{};
  v->kind = (uint16_t)kind;
  if (kind & VIEW_SOURCE) v->name = name;
  HWND host = createhost("TEVHOST", title.c_str(), CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT);
  if (!host) {
    delete v;
    return nullptr;
  }
  MDIUpdate();
  HWND pane = CreatePane(host, v, kind & VIEW_SOURCE ? "CSRC_MENU" : "GENERIC_MENU2", 0);
  if (!pane) {
    delete v;
    // Without a pane the host would stay behind as an empty frame.
    SendMessage(guiwnds.mdiclient, WM_MDIDESTROY, (WPARAM)host, 0);
    return nullptr;
  }
  LayoutHost(host);
  ShowWindow(pane, SW_SHOWNOACTIVATE);
  SendMessage(pane, VM_SETFONT, (WPARAM)lookcfg.fonts[FONT_BROWSER].font, (LPARAM)lookcfg.fonts[FONT_BROWSER].color);
  activate(host);
  return pane;
}

// The kind must match exactly, so a search for VIEW_SOURCE passes over frame browsers and the main
// panes. Names are compared as they are written, case included. A hit is also brought to the
// front.
HWND FindTextView(const char *name, int kind) {
  if (!name) return nullptr;
  for (HWND pane : TextPanes()) {
    TextViewState *v = PaneState(pane);
    if (v->kind == kind && v->name == name) {
      if (guiwnds.mdiclient) SendMessage(guiwnds.mdiclient, WM_MDIACTIVATE, (WPARAM)GetParent(pane), 0);
      return pane;
    }
  }
  return nullptr;
}

// ------------------------------------------------------ all views of a kind
void CloseBrowserViews(int all) {
  for (HWND pane : TextPanes()) {
    if (PaneState(pane)->kind & VIEW_MAIN) continue;
    HWND host = GetParent(pane);
    destroypane(pane);
    // The pane is already destroyed, so its handle must not stay in the slot while the host is
    // taken down.
    SetWindowLongPtr(host, WW_HOST_PANE0, 0);
    if (guiwnds.mdiclient) SendMessage(guiwnds.mdiclient, WM_MDIDESTROY, (WPARAM)host, 0);
  }
  // The main source window goes only with the frame.
  if (all && guiwnds.srcwnd) {
    HWND host = guiwnds.srcwnd;
    for (int i = 0; i < 2; i++) {
      destroypane(hostpane(host, i));
      SetWindowLongPtr(host, i ? WW_HOST_PANE1 : WW_HOST_PANE0, 0);
    }
    // Cleared before the destroy message, so whatever runs during the teardown no longer finds a
    // source window.
    guiwnds.srcwnd = nullptr;
    if (guiwnds.mdiclient) SendMessage(guiwnds.mdiclient, WM_MDIDESTROY, (WPARAM)host, 0);
  }
}

void RepaintPanes(void) {
  for (HWND pane : TextPanes()) {
    TextViewState *v = PaneState(pane);
    if (!(v->kind & VIEW_SOURCE)) continue;
    // A blanked main pane shows no position and is left as it is.
    if ((v->kind & VIEW_MAIN) && !srcviews.shown) continue;
    InvalidateRect(pane, nullptr, FALSE);
  }
}

void RepaintSourceViews(void) {
  RepaintPanes();
  if (viewprobe) viewprobe("repaint", "source");
}

void RepaintBrowsers(void) { RepaintSourceViews(); }

// Gives text to source browsers that have none, for instance after the source path has changed.
// Views that already have text keep it, and the main panes are skipped.
void ReloadSourceViews(void) {
  for (HWND pane : TextPanes()) {
    TextViewState *v = PaneState(pane);
    if ((v->kind & VIEW_MAIN) || v->text.text || !(v->kind & VIEW_SOURCE)) continue;
    char *text = LoadSourceFile(v->name.c_str(), 0);
    // Set even when the load fails, and kept once it is known.
    if (!v->filekind) v->filekind = (uint16_t)SourceFileKind(v->name.c_str());
    if (!text) continue;
    SetPaneText(v, text);
    SendMessage(pane, VM_LAYOUT, 0, 0);
    InvalidateRect(pane, nullptr, TRUE);
  }
}

// Erases as well, because the area beyond the line ends is painted only by the erase. Events
// browsers are repainted too, except for id 411; the overload without an argument passes 0 and so
// includes them.
void RecolorSourceViews(int id) {
  for (HWND pane : TextPanes()) {
    TextViewState *v = PaneState(pane);
    bool events = (v->kind & VIEW_EVENTS) && id != 411;
    if ((v->kind & VIEW_SOURCE) || events) InvalidateRect(pane, nullptr, TRUE);
  }
  if (viewprobe) viewprobe("recolor", "source");
}
void RecolorSourceViews(void) { RecolorSourceViews(0); }

void SetBrowserViewsFont(void) {
  for (HWND pane : TextPanes()) SendMessage(pane, VM_SETFONT, (WPARAM)lookcfg.fonts[FONT_BROWSER].font, (LPARAM)lookcfg.fonts[FONT_BROWSER].color);
  if (viewprobe) viewprobe("font", "browser");
}

void SetSourceViewsFont(void) {
  for (HWND pane : srcviews.mainpane)
    if (pane) SendMessage(pane, VM_SETFONT, (WPARAM)sourcefont(), (LPARAM)sourcecolour());
  if (viewprobe) viewprobe("font", "source");
}

void FreeMainSourceText(void) {
  for (HWND pane : srcviews.mainpane)
    if (TextViewState *v = PaneState(pane)) SetPaneText(v, nullptr);
}

void ResetSourcePositions(void) {
  for (int core = 0; core < 2; core++) {
    pcfile[core] = nullptr;
    pcfunction[core] = nullptr;
  }
}

void ShowViewLine(HWND pane, int line) {
  if (pane) SendMessage(pane, VM_SHOWLINE, 0, line);
}

// The line-number strip of an event's lines in one view.
static void eventmarks(HWND pane, TextViewState *v, EventRecord *e) {
  if (v->kind & VIEW_EVENTS) {
    // Every change of any event: the browser lists them all.
    RebuildEventsBrowser(pane);
    return;
  }
  // Only for kind 't' is object read as a FileRecord, so this test must come before the cast.
  if (!(v->kind & VIEW_SOURCE) || !e || e->kind != 't' || !e->object) return;
  FileRecord *f = (FileRecord *)e->object;
  if (!f->name || v->name != f->name) return;
  // A last of 0 means a single line. A first of 0 stands for the whole file, and the visible range
  // is used instead: with topline 10 and 20 visible lines, that is 11 to 31.
  int first = (int)e->first, last = (int)(e->last ? e->last : e->first);
  if (!e->first) first = v->topline + 1, last = v->topline + v->vislines + 1;
  int top = v->topline + 1, bottom = v->topline + v->vislines + 1;
  if ((first < top || first > bottom) && (last < top || last > bottom)) return;
  TEXTMETRIC tm = PaneTextMetrics(pane, v->font);
  // Scrolling right moves the gutter out of view. Once firstcol reaches its width, there is
  // nothing left to repaint.
  int cells = GutterDigits(v) - v->firstcol;
  if (cells < 1) return;
  RECT strip{0, (first - top) * tm.tmHeight, cells * tm.tmAveCharWidth, (last - top + 1) * tm.tmHeight};
  InvalidateRect(pane, &strip, FALSE);
}

// With a null event, only the events browsers and the code memory marks are brought up to date.
// Kinds 'a' and 's' also redraw the marks in the disassembly.
void UpdateEventMarks(void *event) {
  EventRecord *e = (EventRecord *)event;
  for (HWND pane : TextPanes()) {
    TextViewState *v = PaneState(pane);
    if ((v->kind & VIEW_MAIN) && !srcviews.shown) continue;
    eventmarks(pane, v, e);
  }
  if (e && (e->kind == 'a' || e->kind == 's')) RedrawDisassemblyMarks();
  MarkCodeMemoryEvents();
}

// ---------------------------------------------------------------- browsers
static HWND loadbrowser(HWND pane, const char *file) {
  TextViewState *v = PaneState(pane);
  char *text = LoadSourceFile(file, 1);
  if (!text) {
    // Takes the whole browser window down again, so after a null result the caller must not use
    // its pane handle.
    SendMessage(guiwnds.mdiclient, WM_MDIDESTROY, (WPARAM)GetParent(pane), 0);
    return nullptr;
  }
  SetPaneText(v, text);
  v->filekind = (uint16_t)SourceFileKind(file);
  SendMessage(pane, VM_LAYOUT, 0, 0);
  return pane;
}

HWND BrowseSourceFile(const char *file, int line) {
  if (!file) return nullptr;
  // A browser that is already open comes to the front where it was last scrolled; line is used
  // only for a new one.
  if (HWND open = FindTextView(file, VIEW_SOURCE)) return open;
  HWND pane = CreateTextView(file, VIEW_SOURCE);
  if (!pane) {
    puterr("Can't create window for: ", file, nullptr);
    return nullptr;
  }
  if (!loadbrowser(pane, file)) return nullptr;
  if (line) SendMessage(pane, VM_CENTERLINE, 0, line);
  InvalidateRect(pane, nullptr, TRUE);
  ShowWindow(pane, SW_SHOWNOACTIVATE);
  UpdateWindow(pane);
  return pane;
}

// The browser of a function's file, opened or moved to the function; the
// view, or null when the function or its file is unknown.
HWND BrowseFunctionView(const char *function, const char *file, int line) {
  FunctionRecord *f = findfunc(function, file);
  if (!f) return nullptr;
  // Without a file from the caller, the function's own record supplies it. The lookup above has to
  // run first.
  if (!file) file = f->file ? f->file->name : nullptr;
  if (!file) return nullptr;
  int top = f->firstline < 4 ? (int)f->firstline : (int)f->firstline - 2;
  // Only a plain browser of the file is reused, and it moves to the function's start even when a
  // line was given.
  if (HWND open = FindTextView(file, VIEW_SOURCE)) {
    SendMessage(open, VM_SETTOPLINE, 0, top);
    return open;
  }
  // Any nonzero line makes this a frame browser. That is decided on the full value, before it is
  // cut to its low 16 bits below.
  HWND pane = CreateTextView(file, line ? VIEW_SOURCE | VIEW_FRAME : VIEW_SOURCE);
  if (!pane) {
    puterr("Can't create window for: ", function, nullptr);
    return nullptr;
  }
  if (!loadbrowser(pane, file)) return nullptr;
  line &= 0xffff;
  if (line)
    SendMessage(pane, VM_CENTERLINE, 0, line);
  else
    SendMessage(pane, VM_SETTOPLINE, 0, top);
  ShowWindow(pane, SW_SHOWNOACTIVATE);
  InvalidateRect(pane, nullptr, TRUE);
  UpdateWindow(pane);
  SetFocus(pane);
  // This message carries the line in wparam, while the positioning messages above carry it in
  // lparam.
  if (line) SendMessage(pane, VM_SELECTLINE, line, 0);
  return pane;
}

int BrowseSourceFunction(const char *function, const char *file, int line) {
  return BrowseFunctionView(function, file, line) != nullptr;
}

// The dialog must leave the current directory alone, since ReadPathSettings falls back on it when
// no path is configured. The name buffer starts empty so that no file is preselected. Cancelling
// opens nothing.
void ChooseSourceFile(void) {
  char name[512] = "";
  OPENFILENAME ofn{};
  ofn.lStructSize = sizeof ofn;
  ofn.hwndOwner = guiwnds.mainwnd;
  ofn.lpstrFilter = "Source Files\0*.c;*.h;*.s\0";
  ofn.nFilterIndex = 1;
  ofn.lpstrFile = name;
  ofn.nMaxFile = 510;
  ofn.lpstrTitle = "Source Browser";
  ofn.Flags = OFN_FILEMUSTEXIST | OFN_HIDEREADONLY | OFN_NOCHANGEDIR;
  if (GetOpenFileName(&ofn)) BrowseSourceFile(name, 0);
}

// ------------------------------------------------------------------ menus
void RegisterViewMenus(HINSTANCE inst) {
  // The table is a flattened tree: the items after an MF_POPUP entry belong to it until one
  // carries MF_END. "Cancel" closes Search, and "Timing" closes the coverage menu. "Show" and
  // "&Code Coverage" carry both flags, being the last items of their own levels. An item added at
  // the end of a level must take over MF_END.
  static const MENUITEMDEF csrc[] = {
      {0, 121, "Print"},
      {MF_POPUP, 0, "Search"},
      {0, 127, "Find"},
      {0, 128, "Find Next"},
      {MF_SEPARATOR, 0, ""},
      {MF_END, 129, "Cancel"},
      {MF_POPUP | MF_END, 0, "Show"},
      {0, 10014, "Address"},
      {MF_POPUP | MF_END, 0, "&Code Coverage"},
      {0, 10013, "None"},
      {MF_SEPARATOR, 0, ""},
      {0, 10010, "Iconic"},
      {0, 10012, "Executions"},
      {MF_END, 10011, "Timing"},
  };
  static const MENUITEMDEF generic[] = {{0, 118, "Save"}, {MF_END, 121, "Print"}};
  // CreatePane loads these menus by name, so they must be registered under the same names before
  // the first pane is made. The stack window loads GENERIC_MENU2 as well.
  RegisterMenuResource(inst, "CSRC_MENU", csrc);
  RegisterMenuResource(inst, "GENERIC_MENU2", generic);
}
