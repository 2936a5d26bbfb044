// The registers window: a REGHOST frame with one REGWIN pane per core shown,
// drawing the register text with every character that changed since the
// text drawn before in blue, its double clicks and typed characters (the
// editors are in regedit.cpp), Refresh, Save and Print, and the refresh
// after the target was changed.
#include <cstring>
#include <string>

#include "command/commands.h"
#include "command/engine.h"
#include "command/lookups.h"
#include "command/runloop.h"
#include "command/runstate.h"
#include "frame/config.h"
#include "frame/gui.h"
#include "frame/hosts.h"
#include "frame/links.h"
#include "api/contract/tevapi.h"
#include "model/scopes.h"
#include "model/target.h"
#include "views/regview.h"
#include "views/srcview.h"
#include "views/viewsvc.h"
#include "views/viewwin.h"

// Keeps, for each core, the register text drawn last and a colour code per character, and paints
// the panes from that copy. New text comes in through DrawRegisterText or through a paint with the
// repaint flag set; both pass it to taketext, which compares it with the old text before replacing
// it. Clicks and typed characters are turned into cells and passed to the editors, which change
// the target and ask for a redraw. The window handles, the edit state and the closing count are
// shared here by both panes. The thread that opens the window is recorded, and calls from other
// threads are posted to it.
RegisterWindow regview;

namespace {

const COLORREF BLACK = RGB(0, 0, 0), CHANGED = RGB(0, 0, 255), FIXEDRED = RGB(255, 0, 0), FIXEDBLUE = RGB(0, 0, 255);
// TEXTSIZE is the room for one core's text with its terminator; a buffer for both cores takes
// twice that. The rows and columns set the scroll ranges.
enum { PANEID = 1200, TEXTSIZE = 1000, TEXTROWS = 13, TEXTCOLS = 57 };

bool twopanes() { return (tgtstate.corefeat & 0x10) != 0; }
HFONT regfont() { return lookcfg.fonts[FONT_REG].font; }

// Either the panes' host or the main window being an icon is enough.
bool minimised() {
  HWND p0 = guiwnds.regwnd;
  return (p0 && IsIconic(GetParent(p0))) || (guiwnds.mainwnd && IsIconic(guiwnds.mainwnd));
}

// Before any window was opened the recorded thread is 0, and every caller counts as the right one.
bool onguithread() { return !regview.guithread || GetCurrentThreadId() == regview.guithread; }

HWND paneof(int core) { return core ? regview.pane1 : guiwnds.regwnd; }

// Takes a core's new text: compares it with the text drawn before (unless
// forced and equal texts stay as they are) and keeps the colour of each
// character. Answers whether the pane must be drawn again.
bool taketext(int core, const char *text, int force) {
  std::string &old = regview.drawn[core];
  // A forced call goes on even with equal text; the comparison then finds no difference, which
  // takes the change colour off again.
  if (!force && old == text) return false;
  CompareRegisterText(old, text, &regview.changed[core]);
  old = text;
  return true;
}

// Draws a core's kept text, one run of characters per colour.
void drawtext(HWND pane, HDC dc, int core) {
  // The index i runs over all characters, because the colours are stored by it, while x and y
  // advance only for what takes a cell. Neighbours of one colour are collected and drawn by one
  // TextOut; a colour change or a line end flushes them first.
  int w, h;
  RegisterCellSize(pane, &w, &h);
  const std::string &text = regview.drawn[core];
  const std::vector<uint8_t> &colour = regview.changed[core];
  SetBkMode(dc, OPAQUE);
  SetBkColor(dc, RGB(255, 255, 255));
  std::string run;
  int x = 0, y = 0, runx = 0;
  COLORREF runfg = BLACK;
  auto flush = [&]() {
    if (run.empty()) return;
    SetTextColor(dc, runfg);
    TextOut(dc, runx, y, run.data(), (int)run.size());
    run.clear();
  };
  for (size_t i = 0; i < text.size(); i++) {
    char c = text[i];
    // A colour pair is two bytes without a cell, so both are passed over.
    if (c == 1 && i + 1 < text.size()) {
      i++;
      continue;
    }
    if (c == '\n') {
      flush();
      x = 0;
      y += h;
      continue;
    }
    static const COLORREF colours[] = {BLACK, CHANGED, FIXEDRED, FIXEDBLUE};
    COLORREF fg = colours[i < colour.size() ? colour[i] : (uint8_t)C_PLAIN];
    if (!run.empty() && fg != runfg) flush();
    if (run.empty()) runx = x, runfg = fg;
    run += c;
    x += w;
  }
  flush();
}

void invertcell(HWND pane, HDC dc, int col, int row) {
  int w, h;
  RegisterCellSize(pane, &w, &h);
  RECT r{col * w, row * h, col * w + w, row * h + h};
  InvertRect(dc, &r);
}

// The text of both cores as refreshregs builds it.
void formatall(char *buf) {
  // The buffer receives core 0's text, its terminator, then core 1's text. DrawRegisterText and
  // paint find the second text by that layout, and it is there only with two panes.
  FormatRegisterText(buf);
  if (twopanes()) FormatCoreRegisterText(buf + strlen(buf) + 1, 1);
}

// The text's first shown cell: the scroll bars' positions.
POINT scrolled(HWND pane) { return POINT{GetScrollPos(pane, SB_HORZ), GetScrollPos(pane, SB_VERT)}; }

// A pane smaller than its text (as a tiling makes it) scrolls: the bars
// show while there is something to scroll.
void fitscroll(HWND pane) {
  int w, h;
  RegisterCellSize(pane, &w, &h);
  RECT r;
  GetClientRect(pane, &r);
  // Windows hides a bar whose page covers the whole range. With 13 rows and room for 10, nMax is
  // 12 and the page 10, so the bar shows.
  SCROLLINFO si{sizeof si, SIF_RANGE | SIF_PAGE, 0, TEXTROWS - 1, (UINT)(r.bottom / h), 0, 0};
  SetScrollInfo(pane, SB_VERT, &si, TRUE);
  si.nMax = TEXTCOLS - 1;
  si.nPage = (UINT)(r.right / w);
  SetScrollInfo(pane, SB_HORZ, &si, TRUE);
}

void scroll(HWND pane, int bar, int code) {
  SCROLLINFO si{sizeof si, SIF_ALL, 0, 0, 0, 0, 0};
  GetScrollInfo(pane, bar, &si);
  // The last position puts the final row at the bottom edge: 12 - 10 + 1 = 3, which shows rows 3
  // to 12.
  int pos = si.nPos, last = si.nMax - (int)si.nPage + 1;
  switch (code) {
  case SB_LINEUP: pos--; break;
  case SB_LINEDOWN: pos++; break;
  case SB_PAGEUP: pos -= (int)si.nPage; break;
  case SB_PAGEDOWN: pos += (int)si.nPage; break;
  case SB_THUMBTRACK: case SB_THUMBPOSITION: pos = si.nTrackPos; break;
  case SB_TOP: pos = 0; break;
  case SB_BOTTOM: pos = last; break;
  default: return;
  }
  if (pos > last) pos = last;
  if (pos < 0) pos = 0;
  // At either end nothing moves, so no redraw is caused.
  if (pos == si.nPos) return;
  SetScrollPos(pane, bar, pos, TRUE);
  InvalidateRect(pane, nullptr, TRUE);
}

void paint(HWND pane) {
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(pane, &ps);
  RegisterPaneState *s = RegisterPane(pane);
  HGDIOBJ old = regfont() ? SelectObject(dc, regfont()) : nullptr;
  int w, h;
  RegisterCellSize(pane, &w, &h);
  POINT first = scrolled(pane);
  // Moving the origin lets the drawing and the caret use text coordinates whatever the scroll
  // position is.
  SetWindowOrgEx(dc, first.x * w, first.y * h, nullptr);
  // One pane's rebuild renews the kept text of both cores, so the other pane is invalidated too.
  // That one draws from the kept text unless its own flag is set, and since the flag is cleared
  // below, the panes do not go on invalidating each other.
  if (s && s->repaint) {
    char buf[2 * TEXTSIZE];
    formatall(buf);
    taketext(0, buf, 1);
    if (twopanes()) taketext(1, buf + strlen(buf) + 1, 1);
    // The other pane shows its new colours too.
    if (HWND other = paneof(!RegisterPaneCore(pane))) InvalidateRect(other, nullptr, FALSE);
  }
  // Drawing is skipped for an icon, but BeginPaint and EndPaint still run, as otherwise Windows
  // would keep sending WM_PAINT.
  if (!minimised()) drawtext(pane, dc, RegisterPaneCore(pane));
  if (s) {
    s->repaint = 0;
    // A register edit is marked in the pane's own record, but counteredit is shared by both panes,
    // so the selected one shows the caret.
    if (s->editing || (regview.counteredit && s->selected)) invertcell(pane, dc, s->curcol, s->currow);
  }
  if (old) SelectObject(dc, old);
  EndPaint(pane, &ps);
}

void endedits(HWND pane) {
  // One branch is enough, because starting the counter edit closes the pane's register edit first.
  // As counteredit is shared, either pane can end the counter edit here.
  RegisterPaneState *s = RegisterPane(pane);
  if (s && s->editing)
    EndRegisterEdit(pane, s);
  else if (regview.counteredit)
    EndCounterEdit(pane);
}

void refresh(HWND pane) {
  endedits(pane);
  char buf[2 * TEXTSIZE];
  formatall(buf);
  // Forced, so a second Refresh with unchanged registers turns the changed characters plain.
  DrawRegisterText(buf, 1);
}

std::string savetext(HWND pane) {
  char buf[TEXTSIZE];
  // The text is formatted anew for this pane's core alone, not taken from what was drawn last.
  FormatCoreRegisterText(buf, RegisterPaneCore(pane));
  return std::string(buf) + "\n";
}

void print(HWND pane) {
  std::string text = savetext(pane);
  // Drops the line end added by savetext; the loop then gives each line its own, and an empty line
  // within the text is kept.
  text.pop_back();
  std::vector<std::string> lines;
  for (size_t at = 0; at < text.size();) {
    size_t nl = text.find('\n', at);
    size_t end = nl == std::string::npos ? text.size() : nl;
    lines.push_back(text.substr(at, end - at) + "\n");
    at = end + 1;
  }
  PrintViewLines("Registers", lines);
}

void doubleclick(HWND pane, int x, int y) {
  if (runstate.running) {
    ErrorBeep();
    return;
  }
  int w, h;
  RegisterCellSize(pane, &w, &h);
  POINT first = scrolled(pane);
  // Pixels become cells of the whole text by adding the scroll position: with cells 13 high and
  // two rows scrolled off, y = 130 is row 10 + 2 = 12.
  int row = y / h + first.y, col = x / w + first.x;
  if (row >= 15) return;
  // Typed characters go to the pane last clicked.
  for (int core = 0; core < 2; core++)
    if (RegisterPaneState *s = RegisterPane(paneof(core))) s->selected = paneof(core) == pane;
  // An open counter edit is closed first, as it would otherwise take the characters meant for a
  // register.
  if (regview.counteredit) EndCounterEdit(pane);
  // The pane losing the focus gets WM_KILLFOCUS during this call and ends its edit. That has to
  // happen before a new edit starts, since the field and the counter flag are shared.
  SetFocus(pane);
  if (row == 12) {
    if (col >= 22 && col <= 31)
      EditCycleCounter(pane, col, row, nullptr);
    else
      ErrorBeep();
    return;
  }
  RegisterWindowClick(pane, col, row, nullptr);
}

// Once per close: the place, the flags, the texts drawn and the marks.
void panegone(HWND pane) {
  RegisterPaneState *s = RegisterPane(pane);
  // The window word is cleared before the record is freed, so that RegisterPane answers null from
  // here on.
  SetWindowLongPtr(pane, WW_PANE_STATE, 0);
  delete s;
  if (pane == guiwnds.regwnd) guiwnds.regwnd = nullptr;
  if (pane == regview.pane1) regview.pane1 = nullptr;
  // Each pane passes here when the host is destroyed, but only the first goes on to the shared
  // part. ShowRegistersWindow sets the count back to 0 when it opens the window.
  if (regview.closing++) return;
  KeepHostRect(GetParent(pane), &lookcfg.regrect);
  viewflags.regwinon = 0;
  regview.counteredit = 0;
  regview.field = nullptr;
  for (int core = 0; core < 2; core++) {
    regview.drawn[core].clear();
    regview.changed[core].clear();
  }
  if (HMENU bar = guiwnds.mainwnd ? GetMenu(guiwnds.mainwnd) : nullptr) CheckMenuItem(bar, 310, MF_BYCOMMAND | MF_UNCHECKED);
  mainlink.checkbutton(310, 0);
}

LRESULT CALLBACK RegistersWndProc(HWND pane, UINT msg, WPARAM wp, LPARAM lp) {
  switch (msg) {
  case WM_PAINT: paint(pane); return 0;
  case WM_ERASEBKGND: {
    RECT r;
    GetClientRect(pane, &r);
    FillRect((HDC)wp, &r, (HBRUSH)GetStockObject(WHITE_BRUSH));
    return 1;
  }
  // The casts keep the sign of coordinates, which may be negative.
  case WM_LBUTTONDBLCLK: doubleclick(pane, (int16_t)LOWORD(lp), (int16_t)HIWORD(lp)); return 0;
  case WM_SIZE: fitscroll(pane); return 0;
  case WM_VSCROLL: scroll(pane, SB_VERT, LOWORD(wp)); return 0;
  case WM_HSCROLL: scroll(pane, SB_HORZ, LOWORD(wp)); return 0;
  // The shared counter flag decides which editor gets the character, so both edits must not be
  // active at once.
  case WM_CHAR:
    if (regview.counteredit)
      CounterEditChar(pane, (int)wp);
    else
      RegisterWindowChar(pane, (int)wp);
    return 0;
  case WM_KILLFOCUS: endedits(pane); return 0;
  case RV_REFRESH:
    refreshregs();
    return 0;
  case WM_COMMAND:
    switch (LOWORD(wp)) {
    case 119: refresh(pane); return 0;
    case 118:
      SaveViewText(guiwnds.mainwnd, "Register Files(*.reg)\0*.reg\0All Files(*.*)\0*.*\0", "Save Variable Usage",
                   savetext(pane));
      return 0;
    case 121: print(pane); return 0;
    case 13005: return 0;
    }
    break;
  case WM_DESTROY: panegone(pane); return 0;
  }
  return DefWindowProc(pane, msg, wp, lp);
}

int paneselected(HWND pane) {
  // A pane without a record counts as selected.
  RegisterPaneState *s = RegisterPane(pane);
  return !s || s->selected;
}

int textsize(HWND pane, SIZE *size) {
  int w, h;
  RegisterCellSize(pane, &w, &h);
  size->cx = 57 * w;
  // Adds one row beyond the 13 of the scroll range and a caption, whose height comes from the
  // system when none is configured.
  size->cy = 14 * h + (lookcfg.captionh > 0 ? lookcfg.captionh : GetSystemMetrics(SM_CYCAPTION));
  return 1;
}

HWND makepane(HWND host, int core) {
  HWND pane = CreateWindowEx(0, "REGWIN", nullptr, WS_CHILD | WS_CLIPSIBLINGS, 0, 0, 0, 0, host,
                             (HMENU)(INT_PTR)(PANEID + core), FrameInstance(), nullptr);
  if (!pane) return nullptr;
  // The pane owns this record until panegone deletes it. Messages sent during CreateWindowEx
  // arrive before it is attached, so the handlers must cope with a null record.
  RegisterPaneState *s = new RegisterPaneState{};
  // No text is kept for a new pane yet, so its first paint has to build one.
  s->repaint = 1;
  s->selected = core == 0;
  SetWindowLongPtr(pane, WW_PANE_STATE, (LONG_PTR)s);
  HWND bar = CreateChildMenuBar(host, LoadMenu(FrameInstance(), "GENERIC_MENU1"), core);
  SetWindowLongPtr(pane, WW_PANE_MENUBAR, (LONG_PTR)bar);
  SetWindowLongPtr(host, core ? WW_HOST_PANE1 : WW_HOST_PANE0, (LONG_PTR)pane);
  return pane;
}

}  // namespace

// Walks both texts by position, i in the new and j in the old. Old "R1 0000" against new "R1 0010"
// marks index 5 alone. Characters beyond the end of the old text stay plain, so a first drawing
// shows no changes. As nothing is realigned, an inserted character makes those behind it compare
// with their neighbours.
void CompareRegisterText(const std::string &old, const char *text, std::vector<uint8_t> *colour) {
  colour->assign(strlen(text), C_PLAIN);
  size_t j = 0;
  uint8_t fixed = 0;
  for (size_t i = 0; text[i]; i++) {
    // A colour pair takes no cell; one at the same place of the old text
    // is passed over with it.
    if (text[i] == 1 && text[i + 1]) {
      // A fixed colour holds until the next pair and overrides the change colour; a pair with any
      // other second byte ends it.
      fixed = (uint8_t)(text[i + 1] == 2 ? C_RED : text[i + 1] == 3 ? C_BLUE : C_PLAIN);
      i++;
      if (j + 1 < old.size() && old[j] == 1) j += 2;
      continue;
    }
    // The old text may have a pair where the new one has none; skipping it keeps the cells in
    // step.
    if (j + 1 < old.size() && old[j] == 1) j += 2;
    if (text[i] != '\n') (*colour)[i] = fixed ? fixed : (uint8_t)(j < old.size() && old[j] != text[i] ? C_CHANGED : C_PLAIN);
    if (j < old.size()) j++;
  }
}

RegisterPaneState *RegisterPane(HWND pane) {
  return pane ? (RegisterPaneState *)GetWindowLongPtr(pane, WW_PANE_STATE) : nullptr;
}

int RegisterPaneCore(HWND pane) { return pane && pane != guiwnds.regwnd && pane == regview.pane1 ? 1 : 0; }

void RegisterCellSize(HWND pane, int *w, int *h) {
  // Both sizes are kept at 1 or more because callers divide by them.
  TEXTMETRIC tm = PaneTextMetrics(pane, regfont());
  *w = tm.tmAveCharWidth > 0 ? tm.tmAveCharWidth : 1;
  *h = tm.tmHeight > 0 ? tm.tmHeight : 1;
}

void RedrawRegisterPane(HWND pane) {
  if (!pane) return;
  // No erase is asked for, as the text is drawn with an opaque background.
  InvalidateRect(pane, nullptr, FALSE);
  if (RunPaintDue()) UpdateWindow(pane);
}

void DrawRegisterText(const char *text, int force) {
  if (!guiwnds.regwnd || !text) return;
  // A run on another thread: the GUI thread builds and draws the text.
  if (!onguithread()) {
    PostMessage(guiwnds.regwnd, RV_REFRESH, 0, 0);
    return;
  }
  // The kept texts are updated even while minimised, so a later paint has the current ones. The
  // second text is read only when two panes exist, because otherwise no string follows the first.
  bool draw0 = taketext(0, text, force);
  bool draw1 = twopanes() && regview.pane1 && taketext(1, text + strlen(text) + 1, force);
  if (minimised()) return;
  if (draw0) RedrawRegisterPane(guiwnds.regwnd);
  if (draw1) RedrawRegisterPane(regview.pane1);
}

void ShowRegistersWindow(int on) {
  if (!on) {
    // Copied first, because panegone clears the shared handles while the host is being destroyed.
    HWND p0 = guiwnds.regwnd, p1 = regview.pane1;
    HWND host = p0 ? GetParent(p0) : p1 ? GetParent(p1) : nullptr;
    if (!host) return;
    if (guiwnds.mdiclient)
      SendMessage(guiwnds.mdiclient, WM_MDIDESTROY, (WPARAM)host, 0);
    else
      DestroyWindow(host);
    MDIUpdate();
    guiwnds.regwnd = regview.pane1 = nullptr;
    return;
  }
  if (guiwnds.regwnd) return;
  regview.guithread = GetCurrentThreadId();
  // Set back for each opening, or panegone would skip its shared cleanup at the next close.
  regview.closing = 0;
  regpanes.selected = paneselected;
  regpanes.textsize = textsize;
  HWND host = CreateViewHost("REGHOST", "Registers", &lookcfg.regrect);
  if (!host) {
    viewflags.regwinon = 0;
    return;
  }
  MDIUpdate();
  HWND p0 = makepane(host, 0);
  HWND p1 = p0 && twopanes() ? makepane(host, 1) : nullptr;
  if (!p0 || (twopanes() && !p1)) {
    // The closing path finds the host through these handles, so they are stored before it is
    // called: if only the second pane failed, the first leads it to the host.
    guiwnds.regwnd = p0;
    regview.pane1 = p1;
    ShowRegistersWindow(0);
    viewflags.regwinon = 0;
    return;
  }
  guiwnds.regwnd = p0;
  regview.pane1 = p1;
  viewflags.regwinon = 1;
  if (HMENU bar = guiwnds.mainwnd ? GetMenu(guiwnds.mainwnd) : nullptr) CheckMenuItem(bar, 310, MF_BYCOMMAND | MF_CHECKED);
  mainlink.checkbutton(310, 1);
  // With free placement and a stored place, only the left and top are reused; the size is worked
  // out from the text. Two panes of height 200 with a frame of 4 and a menu of 20 give 400 + 20 +
  // 2 + 8 = 430.
  if (lookcfg.tilestyle == TILE_FREE && lookcfg.regrect.left != RECT_UNSET) {
    SIZE min{};
    textsize(p0, &min);
    int fw = lookcfg.framew > 0 ? lookcfg.framew : GetSystemMetrics(SM_CXFRAME);
    int fh = lookcfg.frameh > 0 ? lookcfg.frameh : GetSystemMetrics(SM_CYFRAME);
    int bar = lookcfg.menuh > 0 ? lookcfg.menuh : GetSystemMetrics(SM_CYMENU);
    int height = (p1 ? 2 : 1) * min.cy;
    MoveWindow(host, lookcfg.regrect.left, lookcfg.regrect.top, min.cx + 2 * fw, height + bar + 2 + 2 * fh, TRUE);
  }
  LayoutHost(host);
  ShowWindow(host, SW_SHOW);
  ShowWindow(p0, SW_SHOW);
  if (p1) ShowWindow(p1, SW_SHOW);
  UpdateWindow(host);
  if (guiwnds.mdiclient) SendMessage(guiwnds.mdiclient, WM_MDIACTIVATE, (WPARAM)host, 0);
}

void ReopenRegistersWindow(void) {
  // Opening returns at once while a window exists, so it is closed first; the number of panes is
  // then chosen anew from the target's features.
  if (guiwnds.regwnd) ShowRegistersWindow(0);
  ShowRegistersWindow(1);
  viewflags.regwinon = 1;
}

// A nonzero recompute means that the PC moved: whether it lies in a known function, the call
// tracking and the views are then worked out again. The closing refresh runs in both cases, since
// a changed register can alter displayed values without moving the PC.
void RefreshAfterTargetChange(int recompute) {
  if (recompute) {
    uint32_t pc = getpc();
    viewflags.pcoutside = !infuncaddr(pc);
    ResyncCallTracking();
    if (dbgmodel.linelist)
      if (LineRecord *r = lineat(pc)) trackcalls(r);
    UpdateViews();
  }
  // Variables kept in registers and monitors of registers show the change.
  RefreshAfterTargetEdit(nullptr);
}

int RegisterRegistersWindowClass(void) {
  regview.registered = RegisterPaneClass("REGWIN", RegistersWndProc, "REGIcon") != 0;
  return regview.registered;
}

void UnregisterRegistersWindowClass(void) {
  if (!regview.registered) return;
  // Windows refuses to unregister a class while a window of it exists, so the panes are closed
  // first.
  ShowRegistersWindow(0);
  UnregisterClass("REGWIN", FrameInstance());
  regview.registered = 0;
}
