// LISTWIN, the read-only window of the generated lists: making and closing
// list windows, the view messages over the frame's text-view core, scroll
// bars, painting with colour pairs and links, scrolling and keys, the Save
// and Print of a list by its kind, the popup commands, and clicks on links
// and words.
#include "views/listwin.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "command/engine.h"
#include "frame/config.h"
#include "frame/frame.h"
#include "frame/gui.h"
#include "frame/hosts.h"
#include "api/contract/tevapi.h"
#include "model/hooks.h"
#include "help/helptables.h"
#include "frame/links.h"
#include "model/program.h"
#include "views/popups.h"
#include "views/srcfile.h"
#include "views/srcview.h"
#include "views/viewwin.h"

namespace {

// The flag is 1 between a successful RegisterListWindowClass and UnregisterListWindowClass, so
// that UnregisterClass is called only for a class that was registered.
struct ListWindows {
  int registered;
};
ListWindows listwins;

const COLORREF WHITE = RGB(255, 255, 255);
const DWORD HOSTSTYLE = WS_CHILD | WS_CLIPSIBLINGS | WS_CLIPCHILDREN | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME;

bool isclass(HWND h, const char *name) {
  // GetClassName cuts a longer name to 15 characters. The names compared here are shorter than
  // that, so a cut name cannot match one of them by accident.
  char cls[16] = "";
  return h && GetClassName(h, cls, sizeof cls) && !strcmp(cls, name);
}
// ListState relies on this test: the pane state is read only from a window of this class, and
// other windows answer null.
bool islistwin(HWND h) { return isclass(h, "LISTWIN"); }

// A named list sits in a LISTHOST frame, which shows its scroll bars; the
// other lists are MDI children themselves.
bool named(const TextViewState *v) { return v->kind == LIST_NAMED; }
HWND barsof(HWND list, const TextViewState *v) { return named(v) ? GetParent(list) : list; }
bool mdichild(HWND list) { return guiwnds.mdiclient && GetParent(list) == guiwnds.mdiclient; }

// A direct child of the MDI client must pass its unhandled messages to DefMDIChildProc, which does
// the activation, sizing and menu work of MDI. A named list has its host as parent and takes the
// plain default.
LRESULT defproc(HWND list, UINT msg, WPARAM wp, LPARAM lp) {
  return mdichild(list) ? DefMDIChildProc(list, msg, wp, lp) : DefWindowProc(list, msg, wp, lp);
}

struct Cell {
  int h, w;
};
// Both sizes are at least 1 because paint and click divide by them.
Cell cellof(HWND list, HFONT font) {
  TEXTMETRIC tm = PaneTextMetrics(list, font);
  return Cell{tm.tmHeight > 0 ? (int)tm.tmHeight : 1, tm.tmAveCharWidth > 0 ? (int)tm.tmAveCharWidth : 1};
}

// At least 1, since the tab arithmetic takes a column modulo this width.
int tabwidth() { return lookcfg.tabwidth > 0 ? lookcfg.tabwidth : 1; }
// The index comes from a byte of the text, so one outside the table falls back to entry 1 instead
// of reading past the end.
COLORREF colour(unsigned n) { return ColorTable[n < NCOLORS ? n : 1]; }

// ---------------------------------------------------------------- painting
// Colour pairs switch the colour, marks and link letters draw nothing; what
// lies right of a line's text is background.
void paint(HWND list) {
  PAINTSTRUCT ps;
  // BeginPaint comes before the check for a state or text: it validates the update region, and
  // without it an empty list would get WM_PAINT again and again.
  HDC dc = BeginPaint(list, &ps);
  TextViewState *v = ListState(list);
  FillRect(dc, &ps.rcPaint, (HBRUSH)GetStockObject(WHITE_BRUSH));
  if (!v || !v->text.text) {
    EndPaint(list, &ps);
    return;
  }
  HGDIOBJ oldfont = v->font ? SelectObject(dc, v->font) : nullptr;
  SetBkMode(dc, OPAQUE);
  Cell c = cellof(list, v->font);
  int tab = tabwidth();
  int row = ps.rcPaint.top / c.h;
  const unsigned char *p = (const unsigned char *)FindTextLine(v->text.text, (int64_t)row + v->topline + 1);
  TextRuns runs{dc, row * c.h, c.w};
  for (int y = row * c.h; p && y < ps.rcPaint.bottom; y += c.h) {
    runs.y = y;
    COLORREF fg = v->textcolor;
    // col counts the cells from the start of the line, those scrolled off included, so tab stops
    // stay put under horizontal scrolling. x is the pixel position and moves only from firstcol
    // on.
    int col = 0, x = 0;
    for (;;) {
      unsigned ch = *p;
      if (!ch) {
        // A null p ends the row loop as well, but only after the flush below has drawn what this
        // last line collected.
        p = nullptr;
        break;
      }
      p++;
      if (ch == '\n') break;
      if (ch == DB_COLOR) {
        // A colour mark that ends the text has no colour byte; reading on would pass the
        // terminator.
        if (!*p) {
          p = nullptr;
          break;
        }
        fg = colour(*p++);
        continue;
      }
      // The link letter is skipped only if there is one. A newline or terminator after the mark is
      // left for the loop, which needs it to end the line.
      if (ch == DB_LINK && *p && *p != '\n') {
        p++;
        continue;
      }
      if (ch == '\r' || ch == DB_EVENTON || ch == DB_EVENTOFF || (ch >= DB_MARKFIRST && ch <= DB_MARKLAST)) continue;
      // A tab fills up to the next stop: at column 5 with width 8 it takes 3 cells. Each cell is
      // tested against firstcol by itself, so a tab cut by the left edge still draws its visible
      // part.
      int cells = ch == '\t' ? tab - col % tab : 1;
      for (int i = 0; i < cells; i++, col++) {
        if (col < v->firstcol) continue;
        // Cells right of the update rectangle are not drawn, yet the line is read to its newline,
        // because that is how p reaches the next line.
        if (x < ps.rcPaint.right) runs.put(x, ch == '\t' ? ' ' : (char)ch, fg, WHITE);
        x += c.w;
      }
    }
    runs.flush();
  }
  if (oldfont) SelectObject(dc, oldfont);
  EndPaint(list, &ps);
  // For a named list the bars belong to the host, so the positions are set there.
  HWND bars = barsof(list, v);
  SetScrollPos(bars, SB_HORZ, v->firstcol, TRUE);
  SetScrollPos(bars, SB_VERT, v->topline, TRUE);
  v->flags |= VIEW_PAINTED;
}

// ------------------------------------------------------------------ clicks
bool wordchar(unsigned char c) { return isalnum(c) || c == '_' || c == '$'; }

// The bytes of the in-band item at i (a colour pair, a link mark with its
// letter, a hidden field, a mark), or 0 for a byte that is shown.
size_t inband(const std::string &s, size_t i) {
  // The length may reach past the end of a line cut inside an item. The loops that add it test the
  // index against the size before they read again.
  unsigned char c = (unsigned char)s[i];
  if (c == DB_COLOR || c == DB_LINK) return 2;
  if (c == DB_HIDDEN) return i + 1 < s.size() && s[i + 1] == 'H' ? 10 : 6;
  if (c == '\r' || c == DB_EVENTON || c == DB_EVENTOFF || (c >= DB_MARKFIRST && c <= DB_MARKLAST)) return 1;
  return 0;
}

// What lies under a column of a line: the link that holds it (its type
// letter and target), else the identifier there.
struct Hit {
  // At most one of the two is filled; both stay empty for a blank, punctuation or a column outside
  // the text.
  std::string link, word;
};

// Walks the bytes while counting display columns until one covers target, then tries the open link
// and after it the word. In "int foo", column 5 is the first 'o': the shown bytes before it give
// "f", the bytes from it on give "oo", and the word is "foo". A negative target matches nothing.
Hit hitat(const std::string &s, int64_t target, int tab) {
  Hit hit;
  // The displayed bytes with their columns; in-band bytes take none.
  struct Shown {
    size_t at;
    int64_t col;
  };
  std::vector<Shown> shown;
  int64_t col = 0;
  size_t linkstart = std::string::npos;   // the type letter of the open link
  size_t wordfrom = std::string::npos;
  for (size_t i = 0; i < s.size();) {
    unsigned char c = (unsigned char)s[i];
    if (size_t n = inband(s, i)) {
      // The open link is kept as the index of its type letter, not of the mark, so the substring
      // taken later starts with the letter, as OpenLink expects. A mark at the very end of the
      // line opens nothing.
      if (c == DB_LINK) linkstart = i + 1 < s.size() ? i + 1 : std::string::npos;
      else if (c == DB_MARKLAST) linkstart = std::string::npos;
      i += n;
      continue;
    }
    // A tab answers for all its columns: at column 5 with width 8 it covers 5 to 7.
    int64_t width = c == '\t' ? tab - col % tab : 1;
    if (target >= col && target < col + width) {
      if (linkstart != std::string::npos) {
        char type = s[linkstart];
        // A blank ends the clickable part of a link, except in file names.
        bool inlink = true;
        // For types other than F and L, a blank between the letter and the clicked byte means the
        // click is past the clickable part. In a link showing "foo bar", a click on "foo" gives
        // the whole link text, and one on "bar" falls through to the word search.
        if (type != 'F' && type != 'L')
          for (size_t k = linkstart + 1; k <= i; k++)
            if (s[k] == ' ') inlink = false;
        if (inlink) {
          size_t end = s.find('\x1a', linkstart);
          hit.link = s.substr(linkstart, end == std::string::npos ? std::string::npos : end - linkstart);
          return hit;
        }
      }
      if (!wordchar(c)) return hit;
      wordfrom = i;
      break;
    }
    shown.push_back({i, col});
    col += width;
    i++;
  }
  if (wordfrom == std::string::npos) return hit;
  // The identifier around the byte: back over the shown bytes before it,
  // forward over the bytes after it, in-band bytes skipped.
  std::string before;
  // Walks the shown bytes backwards, so the characters arrive in reverse order and are turned
  // round below. Using shown instead of s keeps a colour change inside an identifier from
  // splitting it.
  for (auto it = shown.rbegin(); it != shown.rend() && wordchar((unsigned char)s[it->at]); ++it) before += s[it->at];
  std::reverse(before.begin(), before.end());
  std::string after;
  for (size_t i = wordfrom; i < s.size();) {
    if (size_t n = inband(s, i)) {
      i += n;
      continue;
    }
    if (!wordchar((unsigned char)s[i])) break;
    after += s[i++];
  }
  hit.word = before + after;
  return hit;
}

// Turns the client point into a line and column, then tries in turn the link, the symbol in a
// symbol list, the help for the word, and the define popup. The first that applies ends the click;
// the define popup also needs the list's name to be a known file.
void click(HWND list, TextViewState *v, int x, int y, int keys) {
  Cell c = cellof(list, v->font);
  int64_t line = (int64_t)v->topline + y / c.h + 1;
  std::string s = ListLine(list, line);
  if (s.empty()) return;
  int64_t col = (int64_t)v->firstcol + (x >= 0 ? x / c.w : -1);
  Hit hit = hitat(s, col, tabwidth());
  if (!hit.link.empty()) {
    if (v->kind & (0x01 | 0x04)) OpenLink(hit.link.c_str(), list, x, y, keys);
    return;
  }
  if (hit.word.empty()) return;
  if (v->kind & VIEW_SYMBOLS) {
    if (EngineSymbol *sym = rensym(hit.word.c_str())) ShowAsmPopup(list, x, y, sym);
    return;
  }
  const char *w = hit.word.c_str();
  if (cwordhelp(w, list, 1) || clibhelp(w, list, 1, keys)) return;
  if (FileRecord *file = v->name.empty() ? nullptr : findfile(v->name.c_str())) ShowDefinePopup(file, w, list, 1);
}

// --------------------------------------------------------------- commands
void command(HWND list, TextViewState *v, int id) {
  // 118 saves and 121 prints. The list flags given at creation choose the routine; a list with
  // neither flag does nothing.
  if (id == 118 || id == 121) {
    bool save = id == 118;
    if (v->filekind == LISTF_FILES) save ? SaveFileList() : PrintFileList();
    else if (v->filekind == LISTF_FUNCTIONS) save ? SaveFunctionList() : PrintFunctionList();
    return;
  }
  if (id >= 920 && id <= 943) PopupCommand(list, id);
}

void destroy(HWND list) {
  TextViewState *v = ListState(list);
  MDIUpdate();
  // The pointer is cleared before the record is freed, so a message that still reaches the window
  // finds a null state.
  SetWindowLongPtr(list, WW_PANE_STATE, 0);
  if (v) {
    FreeDisplayBuffer(&v->text);
    delete v;
  }
}

// The state is null until CreateListWindow stores it and again after WM_DESTROY, so messages sent
// during creation and teardown arrive without one. Cases that use v test it first.
LRESULT CALLBACK ListWndProc(HWND list, UINT msg, WPARAM wp, LPARAM lp) {
  TextViewState *v = ListState(list);
  switch (msg) {
  case WM_CREATE:
    SetScrollRange(list, SB_VERT, 0, 0, TRUE);
    SetScrollRange(list, SB_HORZ, 0, 0, TRUE);
    break;
  case WM_DESTROY: destroy(list); break;
  case WM_SIZE:
    // Sizes sent while the window is being created are skipped here; CreateListWindow reads the
    // client size itself once the state is stored.
    if (v) {
      v->clienth = HIWORD(lp);
      v->clientw = LOWORD(lp);
      SendMessage(list, VM_UPDATESCROLL, 0, 0);
    }
    break;
  case WM_ERASEBKGND: {
    RECT r;
    GetClientRect(list, &r);
    FillRect((HDC)wp, &r, (HBRUSH)GetStockObject(WHITE_BRUSH));
    return 1;
  }
  case WM_PAINT: paint(list); return 0;
  case WM_KEYDOWN:
    if (wp >= VK_F1 && wp <= VK_F12) mainlink.functionkey((int)wp);
    else ScrollTextKey(list, (int)wp);
    return 0;
  case WM_VSCROLL:
    if (v) ScrollTextLines(list, barsof(list, v), v, LOWORD(wp), (int16_t)HIWORD(wp));
    return 0;
  case WM_HSCROLL:
    if (v) ScrollTextColumns(list, barsof(list, v), v, LOWORD(wp), (int16_t)HIWORD(wp));
    return 0;
  case WM_MOUSEWHEEL: {
    // Whole notches only: a delta of -240 gives -2, which sends two line-down scrolls, each closed
    // by SB_ENDSCROLL as a scroll bar would do.
    int units = GET_WHEEL_DELTA_WPARAM(wp) / WHEEL_DELTA;
    for (int i = units < 0 ? -units : units; i > 0; i--) {
      SendMessage(list, WM_VSCROLL, units > 0 ? SB_LINEUP : SB_LINEDOWN, 0);
      SendMessage(list, WM_VSCROLL, SB_ENDSCROLL, 0);
    }
    return 0;
  }
  case WM_LBUTTONDBLCLK:
  case WM_RBUTTONDOWN:
    // The signed casts keep a point left of or above the client area negative instead of turning
    // it into a large positive number.
    if (v) click(list, v, (int16_t)LOWORD(lp), (int16_t)HIWORD(lp), (int)(wp & (MK_SHIFT | MK_CONTROL)));
    break;
  case WM_COMMAND:
    if (LOWORD(wp) == 13005) return 0;
    // These ids must match the ones command handles; any other command goes on to the default
    // procedure.
    if (v && (LOWORD(wp) == 118 || LOWORD(wp) == 121 || (LOWORD(wp) >= 920 && LOWORD(wp) <= 943))) {
      command(list, v, LOWORD(wp));
      return 0;
    }
    break;
  case VM_UPDATESCROLL:
    if (v) UpdateTextScrollBars(list, v, barsof(list, v), 1);
    return 0;
  case VM_REPAINT:
    InvalidateRect(list, nullptr, TRUE);
    // UpdateWindow sends the paint at once instead of leaving it to the message queue.
    UpdateWindow(list);
    return 0;
  case VM_LINEWIDTH: case VM_GETLINE: case VM_LAYOUT: case VM_RELAYOUT: case VM_SETTOPLINE: case VM_SETFONT:
  case VM_PATCHLINE: {
    LRESULT r = 0;
    if (v) TextViewMessage(list, v, msg, wp, lp, 0, &r);
    return r;
  }
  }
  return defproc(list, msg, wp, lp);
}

}  // namespace

std::string ListLine(HWND list, int64_t line) {
  LRESULT width = SendMessage(list, VM_LINEWIDTH, (WPARAM)line, 0);
  // VM_GETLINE writes straight into the string, so it must have its full size first; the resize
  // then cuts it to the count returned.
  std::string s((size_t)std::max<LRESULT>(width, 0), '\0');
  if (width > 0) s.resize((size_t)SendMessage(list, VM_GETLINE, (WPARAM)line, (LPARAM)s.data()));
  return s;
}

TextViewState *ListState(HWND list) { return islistwin(list) ? PaneState(list) : nullptr; }

HWND CreateListWindow(const char *title, int kind, int listflags, const char *name) {
  if (!guiwnds.mdiclient) return nullptr;
  // This function owns the record until it is stored in the window below. From then on the window
  // owns it, and destroy frees it.
  TextViewState *v = new TextViewState{};
  v->kind = (uint16_t)kind;
  v->filekind = (uint16_t)listflags;
  HWND list = nullptr, host = nullptr;
  if (kind == LIST_NAMED) {
    v->name = name ? name : "";
    MDICREATESTRUCT mc{"LISTHOST", title,         FrameInstance(), CW_USEDEFAULT, CW_USEDEFAULT,
                       CW_USEDEFAULT, CW_USEDEFAULT, HOSTSTYLE,     WS_EX_CLIENTEDGE};
    host = (HWND)SendMessage(guiwnds.mdiclient, WM_MDICREATE, 0, (LPARAM)&mc);
    if (host)
      list = CreateWindowEx(0, "LISTWIN", nullptr, WS_CHILD | WS_CLIPSIBLINGS, 0, 0, 0, 0, host, nullptr,
                            FrameInstance(), nullptr);
    // A host without its list would stay behind as an empty frame, so it is destroyed before the
    // failure is reported.
    if (host && !list) SendMessage(guiwnds.mdiclient, WM_MDIDESTROY, (WPARAM)host, 0);
    if (list) {
      HWND bar = CreateChildMenuBar(host, LoadMenu(FrameInstance(), "GENERIC_MENU2"), 0);
      SetWindowLongPtr(list, WW_PANE_MENUBAR, (LONG_PTR)bar);
      // CloseListWindows finds a named list through this slot of its host.
      SetWindowLongPtr(host, WW_HOST_PANE0, (LONG_PTR)list);
    }
  } else {
    MDICREATESTRUCT mc{"LISTWIN", title, FrameInstance(), CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT,
                       HOSTSTYLE | WS_MINIMIZEBOX | WS_MAXIMIZEBOX, WS_EX_CLIENTEDGE};
    list = (HWND)SendMessage(guiwnds.mdiclient, WM_MDICREATE, 0, (LPARAM)&mc);
  }
  if (!list) {
    delete v;
    return nullptr;
  }
  // Stored before VM_SETFONT and LayoutHost, because the window procedure ignores the font and
  // size messages while the state is null.
  SetWindowLongPtr(list, WW_PANE_STATE, (LONG_PTR)v);
  RECT r;
  GetClientRect(list, &r);
  v->clienth = r.bottom;
  v->clientw = r.right;
  SendMessage(list, VM_SETFONT, (WPARAM)lookcfg.fonts[FONT_BROWSER].font, (LPARAM)lookcfg.fonts[FONT_BROWSER].color);
  if (host) {
    LayoutHost(host);
    ShowWindow(list, SW_SHOWNOACTIVATE);
    ShowWindow(host, SW_SHOW);
    SendMessage(guiwnds.mdiclient, WM_MDIACTIVATE, (WPARAM)host, 0);
  }
  return list;
}

void ShowListText(HWND list) {
  SendMessage(list, VM_LAYOUT, 0, 0);
  InvalidateRect(list, nullptr, TRUE);
  ShowWindow(list, SW_SHOWNOACTIVATE);
  UpdateWindow(list);
}

void DestroyListWindow(HWND list) {
  TextViewState *v = ListState(list);
  if (!v || !guiwnds.mdiclient) return;
  // Destroying the host takes the list inside it along. Either way the list's WM_DESTROY frees v,
  // which must not be used after this call.
  HWND child = named(v) ? GetParent(list) : list;
  SendMessage(guiwnds.mdiclient, WM_MDIDESTROY, (WPARAM)child, 0);
}

void CloseListWindows(void) {
  if (!guiwnds.mdiclient) return;
  // The windows are collected first and destroyed afterwards, since destroying one during the walk
  // would invalidate the handle from which GetWindow takes the next.
  std::vector<HWND> lists;
  for (HWND h = GetWindow(guiwnds.mdiclient, GW_CHILD); h; h = GetWindow(h, GW_HWNDNEXT)) {
    if (islistwin(h)) lists.push_back(h);
    else if (isclass(h, "LISTHOST"))
      if (HWND pane = (HWND)GetWindowLongPtr(h, WW_HOST_PANE0); islistwin(pane)) lists.push_back(pane);
  }
  for (HWND list : lists) DestroyListWindow(list);
}

int RegisterListWindowClass(void) {
  if (!RegisterPaneClass("LISTWIN", ListWndProc, "LISTIcon")) return 0;
  listwins.registered = 1;
  return 1;
}

void UnregisterListWindowClass(void) {
  // The windows go first: UnregisterClass fails while a window of the class still exists.
  CloseListWindows();
  if (listwins.registered) UnregisterClass("LISTWIN", FrameInstance());
  listwins.registered = 0;
}
