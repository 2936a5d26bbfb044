// TEVWIN, the text pane of the source views (the main source window, the
// source and frame browsers) and of the events browser: the view messages
// over the frame's text-view core, measuring and scroll bars, painting with
// line numbers, coverage icons and the extra columns, the PC highlight, the
// selection and the search match, scrolling, keys and the pane's commands.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "command/dispatch.h"
#include "command/events.h"
#include "command/lookups.h"
#include "command/runstate.h"
#include "frame/config.h"
#include "frame/gui.h"
#include "frame/hosts.h"
#include "api/contract/tevapi.h"
#include "model/scopes.h"
#include "model/target.h"
#include "views/eventviews.h"
#include "views/popups.h"
#include "views/search.h"
#include "views/srcview.h"
#include "views/viewsvc.h"
#include "views/viewwin.h"

// Shared by all panes: the main panes by slot, the frame snapshot of each core, the blanked pane
// and the class registration. destroy() takes a pane out of its slot.
SourceViews srcviews;

namespace {

const COLORREF WHITE = RGB(255, 255, 255), BLACK = RGB(0, 0, 0);
// Green for the figures of a line that has been executed, red for one whose count is 0.
const COLORREF FIGURE_ON = RGB(0, 128, 0), FIGURE_OFF = RGB(255, 0, 0);

struct Metrics {
  int lh, cw, mw;
};

Metrics metricsof(HWND pane, HFONT font) {
  TEXTMETRIC tm = PaneTextMetrics(pane, font);
  // No measure falls below 1, because the scrolling code divides by them.
  Metrics m{tm.tmHeight > 0 ? (int)tm.tmHeight : 1, tm.tmAveCharWidth > 0 ? (int)tm.tmAveCharWidth : 1,
            tm.tmMaxCharWidth > 0 ? (int)tm.tmMaxCharWidth : 1};
  return m;
}

// Slot 0 alone. A null pane is ruled out first, as it would equal an empty slot.
bool ismain(HWND pane) { return pane && pane == srcviews.mainpane[0]; }

int traitsof(const TextViewState *v) {
  return ((v->kind & VIEW_SOURCE) ? TV_LINENUMBERS : 0) | ((v->kind & VIEW_MAIN) ? TV_KEEPPLACE : 0);
}

// The core whose PC a pane shows: a main pane's own; a browser's by the kind
// of its file.
int coreof(const TextViewState *v) {
  if (v->kind & VIEW_MAIN) return v->core;
  FileRecord *f = v->name.empty() ? nullptr : findfile(v->name.c_str());
  // Bit 0 of the file kind picks the core: 0x8b gives 1, 0x8a gives 0. An unnamed view or an
  // unknown file counts as core 0.
  return f && (f->kind & 1) ? 1 : 0;
}

HBITMAP coverbitmap(int on) {
  static HBITMAP maps[2];
  // Loaded at first use and kept for later paints, so callers must not delete it. on is the array
  // index and has to be 0 or 1.
  if (!maps[on]) maps[on] = LoadBitmap(FrameInstance(), on ? "COVERONMAP" : "COVEROFFMAP");
  return maps[on];
}

// ---------------------------------------------------------------- painting
// Where the PC lies for a pane: its file, line and columns.
struct PcPos {
  // Points into a line record's text and is not owned. With endcol 0, col is the number of a
  // statement on the line; otherwise col to endcol is a column range, both ends included. Both 0
  // means the whole line.
  const char *file;
  int line, col, endcol;
};

// The frame snapshot of the core, replaced while the target is stopped.
// Without a frame the line record at or before the PC gives the position
// (the whole line): assembler programs have line records but no frames.
bool pcposition(int core, PcPos *pos) {
  FrameSnapshot &s = srcviews.snap[core];
  // While the target runs the last copy stays as it is, so the pane goes on showing the place of
  // the last stop.
  if (!runstate.running) {
    CallFrame *f = dbgmodel.curframe[core];
    s.valid = f != nullptr;
    if (f) s.frame = *f;
  }
  // Comes after the snapshot is renewed, so that the copy is up to date even when no position is
  // given.
  if (!PcHasLines(core)) return false;
  if (s.valid) {
    // A frame without a line gives no position; the line record lookup below is for the case
    // without a frame.
    if (!s.frame.line || !s.frame.line->text[0]) return false;
    *pos = PcPos{s.frame.line->text, (int)s.frame.curline, (int)s.frame.curcol, (int)s.frame.endcol};
    return true;
  }
  LineRecord *r = findline(corepc(core));
  if (!r || !r->text[0]) return false;
  *pos = PcPos{r->text, r->line1, 0, 0};
  return true;
}

// Draws the rows the update rectangle touches, one text line per turn: gutter, icon or blank,
// extra figures, then the text with PC highlight, selection and search match. p walks through the
// text and becomes null at its end, which stops the outer loop. Each way out has to call EndPaint.
void paint(HWND pane) {
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(pane, &ps);
  TextViewState *v = PaneState(pane);
  RECT client;
  GetClientRect(pane, &client);
  HBRUSH white = (HBRUSH)GetStockObject(WHITE_BRUSH);
  if (!v || !v->text.text) {
    FillRect(dc, &ps.rcPaint, white);
    EndPaint(pane, &ps);
    return;
  }
  v->flags |= VIEW_PAINTED;
  bool source = v->kind & VIEW_SOURCE;
  PcPos pc{};
  bool pcshown = false;
  if (source) {
    // pc.file is set only when pcposition succeeds, so the name must be compared second.
    pcshown = pcposition(coreof(v), &pc) && v->name == pc.file;
  }
  if ((v->kind & VIEW_MAIN) && !pcshown) {
    // A main pane shows its file only while the PC lies in it.
    FillRect(dc, &ps.rcPaint, white);
    EndPaint(pane, &ps);
    return;
  }
  HGDIOBJ oldfont = v->font ? SelectObject(dc, v->font) : nullptr;
  SetBkMode(dc, OPAQUE);
  TEXTMETRIC tm{};
  GetTextMetrics(dc, &tm);
  // At least 1, since the row is found by dividing by the line height.
  int lh = tm.tmHeight > 0 ? tm.tmHeight : 1, cw = tm.tmAveCharWidth > 0 ? tm.tmAveCharWidth : 1;
  int mw = tm.tmMaxCharWidth > 0 ? tm.tmMaxCharWidth : cw;
  FileRecord *file = source && !v->name.empty() ? findfile(v->name.c_str()) : nullptr;
  int tab = lookcfg.tabwidth > 0 ? lookcfg.tabwidth : 1;
  // The search match, none before the first find (column -1).
  const SearchRecord *match = FindViewSearch(pane);
  if (match && match->column < 0) match = nullptr;
  // Starts at the first row the update rectangle touches. With top 35 and height 16 this is row 2
  // at y = 32; if topline is 10, the line drawn there is 13.
  int row = ps.rcPaint.top / lh;
  int y = row * lh;
  int lineno = row + v->topline + 1;
  v->pcline = pcshown ? pc.line : 0;
  const unsigned char *p = (const unsigned char *)FindTextLine(v->text.text, lineno);
  TextRuns runs{dc, y, cw};
  // Made when the first icon is drawn, used for the rest of this paint and deleted at the end.
  HDC memdc = nullptr;
  // Widths of the figures with their blank: eight hex digits and one for an address, five and one
  // for cycles or counts. Both formats below must keep to them.
  int extra = v->addrcol ? 9 : (v->colmode == COLS_TIMING || v->colmode == COLS_EXECUTIONS) ? 6 : 0;
  for (; p && y < ps.rcPaint.bottom && y < client.bottom; lineno++) {
    runs.y = y;
    int x = 0;
    // Columns scrolled off to the left. The gutter, the icon column, the figures and the text use
    // it up in this order: with firstcol 7 and a five-digit gutter, the digits, the icon column
    // and one more column are dropped.
    int skip = v->firstcol;
    COLORREF txt = v->textcolor;
    COLORREF linebg = WHITE;   // an events browser line: its mark's colour to the right edge
    bool pcl = pcshown && lineno == pc.line;
    // The PC line's ';' count and raw length: a statement number or a column
    // range that names nothing on the line highlights the whole line.
    int semitotal = 0, rawlen = 0;
    unsigned char lastch = 0;   // the last character that is no blank
    if (pcl) {
      // Leaves out the same bytes as the drawing loop, so that rawlen and semitotal agree with raw
      // and semis there. A second byte of a pair must not be counted as a ';'.
      for (const unsigned char *q = p; *q && *q != '\n'; q++) {
        if (*q == DB_COLOR && q[1]) {
          q++;
        } else if (*q == DB_LINK && q[1]) {
          q++;
        } else if (*q != '\r' && *q != DB_EVENTON && *q != DB_EVENTOFF && (*q < DB_MARKFIRST || *q > DB_MARKLAST)) {
          rawlen++;
          if (*q == ';') semitotal++;
          if (*q != ' ' && *q != '\t') lastch = *q;
        }
      }
    }
    if (source) {
      LineRecord *rec = file ? GetLineMatch(file, lineno) : nullptr;
      char num[24];
      int nd = snprintf(num, sizeof num, "%*d", (int)GutterDigits(v), lineno);
      COLORREF nf = v->textcolor, nb = WHITE;
      // Without a line record the number is grey and no event is looked up, so an event covering
      // such a line shows on its code lines alone.
      if (!rec) {
        nf = GetSysColor(COLOR_GRAYTEXT);
      } else if (EventRecord *e = FindLineEvent(lineno, v->name.c_str())) {
        nf = WHITE;
        nb = e->enabled ? lookcfg.bkptoncolor : lookcfg.bkptoffcolor;
      }
      for (int i = 0; i < nd; i++)
        if (skip > 0) skip--;
        else runs.put(x, num[i], nf, nb), x += cw;
      if (skip > 0) {
        skip--;
      } else {
        if (v->colmode == COLS_ICONIC && !v->addrcol && rec) {
          // Characters gathered so far go out before the bitmap is drawn behind them.
          runs.flush();
          if (!memdc) memdc = CreateCompatibleDC(dc);
          HGDIOBJ old = SelectObject(memdc, coverbitmap(rec->count != 0));
          BITMAP bm{};
          GetObject(coverbitmap(rec->count != 0), sizeof bm, &bm);
          StretchBlt(dc, x, y, mw, lh, memdc, 0, 0, bm.bmWidth, bm.bmHeight, SRCCOPY);
          // The bitmap is shared, and a bitmap can be selected into just one DC at a time; the
          // next icon selects it afresh.
          SelectObject(memdc, old);
        } else {
          runs.put(x, ' ', txt, WHITE);
        }
        x += cw;
      }
      if (extra) {
        char fig[16];
        COLORREF ff = txt;
        if (rec) {
          uint32_t value = v->addrcol ? rec->addr : v->colmode == COLS_TIMING ? rec->cycles : rec->count;
          snprintf(fig, sizeof fig, v->addrcol ? "%08x " : "%05x ", (unsigned)value);
          // The colour follows the execution count even when the figure is an address or a cycle
          // count.
          ff = rec->count ? FIGURE_ON : FIGURE_OFF;
        } else {
          // No terminator is needed, because the loop below reads exactly extra characters.
          memset(fig, ' ', (size_t)extra);
        }
        for (int i = 0; i < extra; i++)
          if (skip > 0) skip--;
          else runs.put(x, fig[i], ff, WHITE), x += mw;
      }
    }
    // The text of the line.
    int disp = 0, raw = 0, semis = 0;
    bool sel = lineno == v->selline, selon = false;
    // Statements are counted from 0 by the ';' before them. In "a; b;" number 1 is " b;". Number 2
    // would start behind the last ';' where nothing follows, so the whole line is lit; in "a; b;
    // c" number 2 is " c". Number 0 lights the whole line as well.
    bool stmt = pcl && pc.endcol == 0 && pc.col > 0 &&
                (semitotal > pc.col || (semitotal == pc.col && lastch != ';'));
    bool range = pcl && pc.endcol != 0 && pc.col < rawlen && pc.col <= pc.endcol;
    bool whole = pcl && !stmt && !range;
    bool hlon = whole;
    bool sline = match && match->line == lineno;
    for (;;) {
      unsigned c = *p;
      if (!c) {
        p = nullptr;
        break;
      }
      if (c == '\n') {
        p++;
        // A line end that closes the text opens no further empty line.
        if (!*p) p = nullptr;
        break;
      }
      if (c == DB_COLOR) {
        // The number comes from the text and can be up to 255, so one outside the table takes
        // entry 1. A pair cut off by the end of the text ends the drawing.
        unsigned n = p[1];
        if (!n) {
          p = nullptr;
          break;
        }
        p += 2;
        // The highlight draws white; the colours go on beside it.
        if (!sel && lookcfg.syntaxcolor) txt = ColorTable[n < NCOLORS ? n : 1];
        continue;
      }
      if (c == DB_EVENTON || c == DB_EVENTOFF) {
        // The mark takes no column in any view, but it recolours the line only in an events view.
        if (v->kind & VIEW_EVENTS) {
          txt = WHITE;
          linebg = c == DB_EVENTON ? lookcfg.bkptoncolor : lookcfg.bkptoffcolor;
        }
        p++;
        continue;
      }
      if (c >= DB_MARKFIRST && c <= DB_MARKLAST) {
        // A link has a second byte, the other marks stand alone. The test of p[1] keeps p from
        // stepping over the terminator.
        p += c == DB_LINK && p[1] ? 2 : 1;
        continue;
      }
      p++;
      if (c == '\r') continue;
      if (sel) {
        // The selection includes selcol and excludes selend: 4 to 7 covers columns 4, 5 and 6.
        if (disp == v->selcol) selon = true;
        if (disp == v->selend) selon = false;
      }
      if (range) hlon = raw >= pc.col && raw <= pc.endcol;
      else if (stmt) hlon = semis == pc.col;
      // The selection wins over the PC highlight, and that over the line's own colours. The search
      // match below replaces the background alone.
      COLORREF fg = selon || hlon ? WHITE : txt;
      COLORREF bg = selon ? BLACK : hlon ? lookcfg.srccolor : linebg;
      // With tabs of 8, a tab at column 3 fills 5 columns and ends at 8.
      int cols = c == '\t' ? tab - disp % tab : 1;
      for (int i = 0; i < cols; i++, disp++) {
        COLORREF b = sline && disp >= match->column && disp < match->endcolumn ? ColorTable[18] : bg;
        if (skip > 0) {
          skip--;
          continue;
        }
        // Past the right edge nothing is put, but the loop goes on: p has to reach the line end to
        // find the next line.
        if (x < client.right) runs.put(x, c == '\t' ? ' ' : (char)c, fg, b);
        x += cw;
      }
      raw++;
      if (c == ';') semis++;
    }
    for (; linebg != WHITE && x < client.right; x += cw) runs.put(x, ' ', txt, linebg);
    runs.flush();
    y += lh;
  }
  if (memdc) DeleteDC(memdc);
  if (oldfont) SelectObject(dc, oldfont);
  EndPaint(pane, &ps);
  SetScrollPos(pane, SB_HORZ, v->firstcol, TRUE);
  SetScrollPos(pane, SB_VERT, v->topline, TRUE);
}

// A main pane that shows the PC keeps its line in view when it is tiled,
// cascaded or resized, as a step does.
void keeppcline(HWND pane, TextViewState *v) {
  PcPos pc{};
  // Without text or a measured height there is no place to scroll to.
  if (!(v->kind & VIEW_MAIN) || !srcviews.shown || !v->text.text || v->vislines <= 0) return;
  if (!pcposition(coreof(v), &pc) || v->name != pc.file) return;
  ShowViewLine(pane, pc.line);
}

// Typed characters: the run keys in the main source pane of core 0 only.
void typed(HWND pane, int ch) {
  if (!ismain(pane)) {
    ErrorBeep();
    return;
  }
  switch (ch) {
  case 'S': case 's': case 'I': case 'i': case 'O': case 'o': {
    if (runstate.running) {
      ErrorBeep();
      return;
    }
    // Setting this bit turns the upper-case letter into lower case, so one comparison serves both.
    int c = ch | 0x20;
    docmd(c == 's' ? "step" : c == 'i' ? "istep" : "ostep", 1);
    return;
  }
  case 'G': case 'g':
    docmd("go", 1);
    if (runstate.running) ErrorBeep();
    return;
  // These letters are taken without a beep and do nothing here.
  case 'A': case 'a': case 'D': case 'd': case 'R': case 'r': case 'W': case 'w': return;
  }
  ErrorBeep();
}

HMENU panemenu(HWND pane) {
  HWND bar = (HWND)GetWindowLongPtr(pane, WW_PANE_MENUBAR);
  return bar ? (HMENU)GetWindowLongPtr(bar, WW_CM_MENU) : nullptr;
}

void columns(HWND pane, TextViewState *v, int id) {
  v->addrcol = id == 10014;
  // The menu id itself is stored as the mode, except for the address column (10014), which has its
  // own flag, and the plain view (10013), which is 0. The menu marks and the layout read both
  // fields, so they are set first.
  v->colmode = id == 10014 ? COLS_NONE : id == 10013 ? 0 : id;
  CheckColumnMenu(pane, v);
  ApplyViewColumns(pane);
}

void destroy(HWND pane) {
  TextViewState *v = PaneState(pane);
  ForgetViewSearch(pane);
  // Cleared before the state is deleted, so a message that still arrives finds no state instead of
  // freed memory.
  SetWindowLongPtr(pane, WW_PANE_STATE, 0);
  for (HWND &m : srcviews.mainpane)
    if (m == pane) m = nullptr;
  ForgetPaneClicks(pane);
  if (v) {
    FreeDisplayBuffer(&v->text);
    delete v;
  }
}

LRESULT CALLBACK SourcePaneProc(HWND pane, UINT msg, WPARAM wp, LPARAM lp) {
  // Null until a state is attached and again after destroy(), which is why the cases below test
  // it.
  TextViewState *v = PaneState(pane);
  switch (msg) {
  case WM_CREATE:
    if (HWND host = GetParent(pane)) {
      SetScrollRange(host, SB_VERT, 0, 0, TRUE);
      SetScrollRange(host, SB_HORZ, 0, 0, TRUE);
    }
    break;
  case WM_DESTROY: destroy(pane); return 0;
  case WM_SIZE:
    if (v) {
      // A blanked main pane keeps its bars empty until it shows a place.
      if (srcviews.blankpane != pane) SendMessage(pane, VM_UPDATESCROLL, 0, 0);
      v->clienth = HIWORD(lp);
      v->clientw = LOWORD(lp);
      // Comes last: it relies on the number of visible lines, which the scroll bar update has just
      // measured.
      keeppcline(pane, v);
    }
    return 0;
  case WM_ERASEBKGND: {
    RECT r;
    GetClientRect(pane, &r);
    FillRect((HDC)wp, &r, (HBRUSH)GetStockObject(WHITE_BRUSH));
    return 1;
  }
  case WM_PAINT: paint(pane); return 0;
  case WM_CLOSE:
    // The main pane of core 0 cannot be closed this way; the others take the default and are
    // destroyed.
    if (ismain(pane)) return 0;
    break;
  case WM_KEYDOWN: ScrollTextKey(pane, (int)wp); return 0;
  case WM_CHAR: typed(pane, (int)wp); return 0;
  case VM_KEY: typed(pane, (int)wp); return 0;
  case WM_VSCROLL:
    // The pane carries its own scroll bars, so it is passed both as the text and as their owner.
    if (v) ScrollTextLines(pane, pane, v, LOWORD(wp), (int16_t)HIWORD(wp));
    return 0;
  case WM_HSCROLL:
    if (v) ScrollTextColumns(pane, pane, v, LOWORD(wp), (int16_t)HIWORD(wp));
    return 0;
  case WM_LBUTTONDOWN: case WM_LBUTTONUP: case WM_LBUTTONDBLCLK: case WM_RBUTTONDOWN: case WM_RBUTTONDBLCLK:
  case WM_MOUSEMOVE:
  case WM_NCHITTEST: {
    // Clicks, drags and the popups they open (srcclick.cpp).
    LRESULT r;
    // r counts only when the mouse code has handled the message; otherwise the default procedure
    // gets it.
    if (SourcePaneMouse(pane, msg, wp, lp, &r)) return r;
    break;
  }
  case SV_REFRESH: UpdateViews(); return 0;
  case VM_UPDATESCROLL:
    if (v) UpdateTextScrollBars(pane, v, pane, 1);
    return 0;
  case WM_COMMAND: {
    if (!v) break;
    int id = LOWORD(wp);
    switch (id) {
    case 118:
      if (v->kind & VIEW_EVENTS) SaveEventList(pane);
      return 0;
    case 121:
      if (v->kind & VIEW_SOURCE) PrintSourceView(pane);
      else if (v->kind & VIEW_EVENTS) PrintEventList(pane);
      return 0;
    case 127: case 128: case 129: ViewSearch(pane, id); return 0;
    case 10010: case 10011: case 10012: case 10013: case 10014: columns(pane, v, id); return 0;
    }
    // The pane's own commands go first; what is left may belong to a popup it opened.
    if (PopupCommand(pane, id)) return 0;
    break;
  }
  default:
    // The view messages form one block of numbers. With a state they end here, handled or not;
    // without one they fall to the default procedure.
    if (msg >= VM_CENTERLINE && msg <= VM_GETLINECOUNT && v) {
      LRESULT r = 0;
      if (TextViewMessage(pane, v, msg, wp, lp, traitsof(v), &r)) return r;
      return 0;
    }
  }
  return DefWindowProc(pane, msg, wp, lp);
}

// The printed lines: the view's lines without colour pairs, marks, links
// or line ends.
std::string printline;
// Number of the last line printed. It lives between the calls of SourceViewPrintLine, as does the
// line text, so one print job can run at a time.
int printcount;

}  // namespace

TEXTMETRIC PaneTextMetrics(HWND pane, HFONT font) {
  HDC dc = GetDC(pane);
  HGDIOBJ old = font ? SelectObject(dc, font) : nullptr;
  // Zeroed so that a failed query gives 0, which metricsof raises to 1.
  TEXTMETRIC tm{};
  GetTextMetrics(dc, &tm);
  if (old) SelectObject(dc, old);
  ReleaseDC(pane, dc);
  return tm;
}

TextViewState *PaneState(HWND pane) { return pane ? (TextViewState *)GetWindowLongPtr(pane, WW_PANE_STATE) : nullptr; }

// ------------------------------------------------------------ scroll bars
void UpdateTextScrollBars(HWND pane, TextViewState *v, HWND bars, int show) {
  // Showing or hiding a bar resizes the pane, and its WM_SIZE asks for this update again. The flag
  // stops that inner call, so each return below has to clear it.
  if (v->scrolling) return;
  v->scrolling = 1;
  Metrics m = metricsof(pane, v->font);
  auto setbar = [&](int bar, int max, BOOL redraw) {
    // A maximum of 0 means there is nothing to scroll and hides the bar. Without show just the
    // ranges are set.
    SetScrollRange(bars, bar, 0, max, redraw);
    if (!show) return;
    // Showing or hiding a bar changes the client area; a host lays its
    // panes out again.
    ShowScrollBar(bars, bar, max > 0);
    if (bars != pane) LayoutHost(bars);
  };
  auto take = [&]() {
    // Called again after each change of the bars, since they take their room from the client area.
    // Lines and columns that fit in part are not counted.
    RECT r;
    GetClientRect(pane, &r);
    v->clienth = r.bottom;
    v->clientw = r.right;
    v->vislines = r.bottom / m.lh;
    v->viscols = r.right / m.cw;
  };
  if (!v->text.text) {
    setbar(SB_VERT, 0, TRUE);
    setbar(SB_HORZ, 0, TRUE);
    v->scrolling = 0;
    return;
  }
  take();
  // All of it fits: back to the origin, bars away, and a new measurement for the room they gave
  // back.
  if (v->totalcols <= v->viscols && v->linecount <= v->vislines) {
    v->topline = 0;
    v->firstcol = 0;
    setbar(SB_VERT, 0, TRUE);
    setbar(SB_HORZ, 0, TRUE);
    take();
    InvalidateRect(pane, nullptr, TRUE);
    v->scrolling = 0;
    return;
  }
  if (v->vislines < v->linecount) {
    // The range of 1 is provisional and just brings the bar up. The true ranges follow once both
    // bars have taken their room.
    setbar(SB_VERT, 1, FALSE);
    take();
  }
  if (v->viscols < v->totalcols) {
    setbar(SB_HORZ, 1, FALSE);
    take();
    // The horizontal bar may take the last line that fitted.
    if (v->vislines < v->linecount) {
      setbar(SB_VERT, 1, FALSE);
      take();
    }
  }
  bool repaint = false;
  if (v->totalcols && v->linecount) {
    // Keeps the last page full: with 100 lines, 30 visible and topline 80, topline goes back to
    // 70.
    if (v->linecount - v->topline < v->vislines) {
      v->topline = std::max(v->linecount - v->vislines, 0);
      repaint = true;
    }
    if (v->totalcols - v->firstcol < v->viscols) {
      v->firstcol = std::max(v->totalcols - v->viscols, 0);
      repaint = true;
    }
    setbar(SB_HORZ, std::max(v->totalcols - v->viscols, 0), TRUE);
    setbar(SB_VERT, std::max(v->linecount - v->vislines, 0), TRUE);
    SetScrollPos(bars, SB_HORZ, v->firstcol, TRUE);
    SetScrollPos(bars, SB_VERT, v->topline, TRUE);
    take();
  }
  if (repaint) InvalidateRect(pane, nullptr, TRUE);
  v->scrolling = 0;
}

// --------------------------------------------------------------- scrolling
void ScrollTextLines(HWND pane, HWND bars, TextViewState *v, int code, int thumb) {
  Metrics m = metricsof(pane, v->font);
  int old = v->topline, top = old;
  int maxtop = std::max(v->linecount - v->vislines, 0);
  switch (code) {
  case SB_LINEUP: if (top > 0) top--; break;
  case SB_LINEDOWN: if (top < v->linecount - v->vislines) top++; break;
  case SB_PAGEUP: top -= std::min(top, v->clienth / m.lh); break;
  // Stops at the last full page: with 100 lines, 30 visible and top 60, the step is 10, not 30.
  // The outer max keeps the step from turning negative when top is already beyond it.
  case SB_PAGEDOWN: top += std::max(std::min(v->clienth / m.lh, v->linecount - v->vislines - top), 0); break;
  case SB_THUMBPOSITION: top = thumb; break;
  case SB_TOP: top = 0; break;
  case SB_BOTTOM: if (top < maxtop) top = maxtop; break;
  case SB_ENDSCROLL: UpdateWindow(pane); return;
  // Includes the tracking messages of a dragged thumb: the text moves when the thumb is let go.
  default: return;
  }
  if (top == old && code != SB_THUMBPOSITION) return;
  v->topline = top;
  if (code == SB_THUMBPOSITION || code == SB_TOP || code == SB_BOTTOM) {
    InvalidateRect(pane, nullptr, TRUE);
  } else {
    // Moves the pixels already drawn and leaves the uncovered strip to be painted: one line down
    // shifts the picture up by one line height. Jumps repaint the whole pane instead.
    ScrollWindow(pane, 0, (old - top) * m.lh, nullptr, nullptr);
  }
  SetScrollPos(bars, SB_VERT, v->topline, TRUE);
}

void ScrollTextColumns(HWND pane, HWND bars, TextViewState *v, int code, int thumb) {
  Metrics m = metricsof(pane, v->font);
  int old = v->firstcol, col = old;
  int maxcol = std::max(v->totalcols - v->viscols, 0);
  switch (code) {
  case SB_LINELEFT: if (col > 0) col--; break;
  case SB_LINERIGHT: if (col < v->totalcols - v->viscols) col++; break;
  case SB_PAGELEFT: col -= std::min(col, v->clientw / m.cw); break;
  case SB_PAGERIGHT: col += std::max(std::min(v->clientw / m.cw, v->totalcols - v->viscols - col), 0); break;
  case SB_THUMBPOSITION: col = thumb; break;
  case SB_LEFT: col = 0; break;
  case SB_RIGHT: col = maxcol; break;
  case SB_ENDSCROLL: UpdateWindow(pane); return;
  default: return;
  }
  if (col == old && code != SB_THUMBPOSITION) return;
  v->firstcol = col;
  if (code == SB_THUMBPOSITION || code == SB_LEFT || code == SB_RIGHT) {
    InvalidateRect(pane, nullptr, TRUE);
  } else {
    ScrollWindow(pane, (old - col) * m.cw, 0, nullptr, nullptr);
    // The partial column at the right edge is drawn again.
    if (v->clientw % m.cw) {
      // With width 805 and characters of 8, 5 pixels are left over; the strip starts at 792, with
      // the last full column, and runs to 805.
      RECT edge{(v->clientw / m.cw - 1) * m.cw, 0, v->clientw, v->clienth};
      InvalidateRect(pane, &edge, FALSE);
    }
  }
  SetScrollPos(bars, SB_HORZ, v->firstcol, TRUE);
}

void ScrollTextKey(HWND pane, int vk) {
  int msg = WM_VSCROLL, code;
  switch (vk) {
  case VK_PRIOR: code = SB_PAGEUP; break;
  case VK_NEXT: code = SB_PAGEDOWN; break;
  case VK_END: code = SB_BOTTOM; break;
  case VK_HOME: code = SB_TOP; break;
  case VK_LEFT: msg = WM_HSCROLL, code = SB_LINELEFT; break;
  case VK_UP: code = SB_LINEUP; break;
  case VK_DOWN: code = SB_LINEDOWN; break;
  case VK_RIGHT:
    // Here the pending paint is done before the shift; the other keys do it after.
    SendMessage(pane, WM_VSCROLL, SB_ENDSCROLL, 0);
    SendMessage(pane, WM_HSCROLL, SB_LINERIGHT, 0);
    return;
  default: return;
  }
  SendMessage(pane, msg, code, 0);
  SendMessage(pane, WM_VSCROLL, SB_ENDSCROLL, 0);
}


int RegisterSourceViewClass(void) {
  // The menus are registered only once the class exists.
  srcviews.registered = RegisterPaneClass("TEVWIN", SourcePaneProc, "VIEWIcon") != 0;
  if (srcviews.registered) RegisterViewMenus(FrameInstance());
  return srcviews.registered;
}

void UnregisterSourceViewClass(void) {
  if (srcviews.registered) UnregisterClass("TEVWIN", FrameInstance());
  srcviews.registered = 0;
}

void CheckColumnMenu(HWND pane, TextViewState *v) {
  HMENU m = panemenu(pane);
  if (!m) return;
  int mode = v->colmode;
  auto check = [&](int id, bool on) { CheckMenuItem(m, id, MF_BYCOMMAND | (on ? MF_CHECKED : MF_UNCHECKED)); };
  check(10014, v->addrcol);
  // The plain entry is also marked beside the address column, which leaves the three modes
  // unmarked.
  check(10013, v->addrcol || mode == 0 || mode == COLS_NONE);
  for (int id : {10010, 10011, 10012}) check(id, !v->addrcol && mode == id);
  // "&Code Coverage" is the second item of Show, the third popup of the bar.
  if (HMENU show = GetSubMenu(m, 2))
    CheckMenuItem(show, 1, MF_BYPOSITION | (!v->addrcol && mode && mode != COLS_NONE ? MF_CHECKED : MF_UNCHECKED));
}

void SetSourceColumns(int id) {
  // Each source pane keeps its own column state, so all of them are switched one by one.
  for (HWND pane : TextPanes())
    if (TextViewState *v = PaneState(pane); v && (v->kind & VIEW_SOURCE)) columns(pane, v, id);
}

void ApplyViewColumns(HWND pane) {
  TextViewState *v = PaneState(pane);
  if (!v) return;
  // Must be set before the update message, which computes the horizontal range from it. The view
  // goes back to column 0 because the extra columns shift the text.
  v->totalcols = v->widest + ExtraColumns(v);
  v->firstcol = 0;
  SendMessage(pane, VM_UPDATESCROLL, 0, 0);
  InvalidateRect(pane, nullptr, TRUE);
}

EventRecord *FindLineEvent(int line, const char *file) {
  if (!file) return nullptr;
  for (EventRecord *e = evstate.eventlist; e; e = e->next) {
    // object is taken as a file record for kind 't' only; the cast below depends on this test.
    if (e->kind != 't' || !e->object) continue;
    FileRecord *f = (FileRecord *)e->object;
    if (!f->name || strcmp(f->name, file)) continue;
    if (!e->first) return e;
    uint32_t last = e->last ? e->last : e->first;
    if ((uint32_t)line >= e->first && (uint32_t)line <= last) return e;
  }
  return nullptr;
}

void HighlightEventLines(EventRecord *e, HWND pane) {
  TextViewState *v = PaneState(pane);
  // Draws directly into the pane, outside WM_PAINT, for an event with a line range; one for a
  // whole file is left alone.
  if (!e || !v || !(v->kind & VIEW_SOURCE) || !e->first) return;
  FileRecord *file = findfile(v->name.c_str());
  HDC dc = GetDC(pane);
  HGDIOBJ old = v->font ? SelectObject(dc, v->font) : nullptr;
  TEXTMETRIC tm{};
  GetTextMetrics(dc, &tm);
  int lh = tm.tmHeight > 0 ? tm.tmHeight : 1;
  SetBkMode(dc, OPAQUE);
  SetBkColor(dc, WHITE);
  uint32_t last = e->last ? e->last : e->first;
  for (uint32_t line = e->first; line <= last; line++) {
    int row = (int)line - 1 - v->topline;
    if (row < 0) continue;
    // Row vislines is still drawn, since it can be partly visible at the bottom.
    if (row > v->vislines) break;
    char num[24];
    int nd = snprintf(num, sizeof num, "%*u", (int)GutterDigits(v), line);
    // The number is scrolled off to the left. If only part of it is, the TextOut below starts at
    // the first visible digit.
    if (v->firstcol >= nd) continue;
    SetTextColor(dc, !file || !hascode(file, (int)line) ? GetSysColor(COLOR_GRAYTEXT)
                     : e->enabled                       ? lookcfg.bkptoncolor
                                                        : lookcfg.bkptoffcolor);
    TextOut(dc, 0, row * lh, num + v->firstcol, nd - v->firstcol);
  }
  if (old) SelectObject(dc, old);
  ReleaseDC(pane, dc);
}

const char *SourceViewPrintLine(int restart, void *pane, void *) {
  if (restart) printcount = 0;
  TextViewState *v = PaneState((HWND)pane);
  if (!v || !v->text.text) return nullptr;
  const unsigned char *p = (const unsigned char *)FindTextLine(v->text.text, ++printcount);
  if (!p) return nullptr;
  printline.clear();
  for (; *p && *p != '\n'; p++) {
    unsigned c = *p;
    if (c == DB_COLOR) {
      if (!p[1]) break;
      p++;
    } else if (c == DB_LINK) {
      // The link's second byte is dropped with it, but a line end is left for the loop to stop at.
      if (p[1] && p[1] != '\n') p++;
    } else if (c == DB_EVENTON || c == DB_EVENTOFF || c == 0x1a || c == '\r') {
    } else {
      printline += (char)c;
    }
  }
  // An empty line gives "", while null ends the printing. The text is valid until the next call.
  return printline.c_str();
}

void PrintSourceView(HWND pane) { TevPrintFile("Source File", SourceViewPrintLine, pane, nullptr); }
