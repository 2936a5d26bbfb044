// Clicks in the TEVWIN panes: dragging with the inverted rectangle, the
// source click analysis (line-number actions, the line popup, word
// selection with its context prefix), the event pick of the events browser,
// the picked event and the source selection that the popups work on.
#include <cstdio>
#include <cstring>
#include <string>

#include "command/dispatch.h"
#include "command/events.h"
#include "command/messages.h"
#include "command/lookups.h"
#include "frame/config.h"
#include "frame/gui.h"
#include "api/contract/tevapi.h"
#include "model/program.h"
#include "views/popups.h"
#include "views/srcview.h"
#include "views/viewsvc.h"

EventRecord *selectedevent;

namespace {

// The drag: the rectangle drawn inverted, the pane and the start point.
struct DragState {
  RECT rect;
  int dragging, moved;
  HWND pane;
  POINT start;
};
DragState drag;

// The source selection: the expression text and where its word starts.
struct Selection {
  std::string text;
  size_t word;
  int set;
};
Selection selection;

int clickedline;    // the line of the last line click, for every pane
HWND clickedpane;   // the pane of that click: the main frame's line commands act on it

struct Cell {
  int lh, cw;
};

Cell cellof(HWND pane, const TextViewState *v) {
  TEXTMETRIC tm = PaneTextMetrics(pane, v->font);
  return Cell{tm.tmHeight > 0 ? (int)tm.tmHeight : 1, tm.tmAveCharWidth > 0 ? (int)tm.tmAveCharWidth : 1};
}

void invert(HWND pane, const RECT &r) {
  if (r.left >= r.right || r.top >= r.bottom) return;
  HDC dc = GetDC(pane);
  InvertRect(dc, &r);
  ReleaseDC(pane, dc);
}

void enddrag(void) {
  if (drag.dragging && IsWindow(drag.pane)) invert(drag.pane, drag.rect);
  drag.dragging = 0;
  drag.pane = nullptr;
  drag.rect = RECT{1, 1, 0, 0};
}

bool tokenbyte(unsigned char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '$' ||
         c == '.' || c == ']' || c == '[';
}

void enable(HMENU m, int id, bool on) {
  if (m) EnableMenuItem(m, id, MF_BYCOMMAND | (on ? MF_ENABLED : MF_GRAYED));
}

// Shift runs On/Off, Ctrl Delete, both Edit; answers false when no key was
// held (the popup opens then).
bool eventkeys(HWND pane, int keys) {
  bool shift = keys & MK_SHIFT, ctrl = keys & MK_CONTROL;
  if (!shift && !ctrl) return false;
  EventPopupCommand(pane, shift && ctrl ? 803 : shift ? 801 : 802);
  return true;
}

void track(HMENU menu, HWND pane, POINT screen) {
  if (menu) TrackPopupMenu(menu, TPM_LEFTBUTTON, screen.x, screen.y, 0, pane, nullptr);
}

// The click on a line number: break, watch or go there, the line's event,
// or the line popup.
void lineaction(HWND pane, TextViewState *v, int line, int x1, int y1, int keys, UINT msg, Cell c) {
  v->clickline = line;
  clickedline = line;
  clickedpane = pane;
  selectedevent = FindLineEvent(line, v->name.c_str());
  uint32_t addr;
  if (!GetLineAddress(v->name.c_str(), (uint32_t)line, &addr)) return;
  if (msg == WM_LBUTTONDBLCLK) {
    if (selectedevent) {
      EventPopupCommand(pane, 801);
    } else if (keys & MK_SHIFT) {
      showlineaddr(pane, line, findfile(v->name.c_str()));
    } else {
      const char *verb = keys & MK_CONTROL ? "go " : GetKeyState('W') < 0 ? "watch " : "break ";
      docmd((verb + v->name + ":" + std::to_string(line)).c_str(), 1);
    }
    return;
  }
  if (msg != WM_RBUTTONDOWN) return;
  POINT at{(x1 / c.cw + 1) * c.cw, y1};
  ClientToScreen(pane, &at);
  SetCursorPos(at.x, at.y);
  HMENU menu = guiwnds.clinepopup;
  if (selectedevent) {
    HighlightEventLines(selectedevent, pane);
    if (eventkeys(pane, keys)) return;
  }
  bool event = selectedevent != nullptr;
  enable(menu, 804, !event);
  for (int id : {801, 802, 803}) enable(menu, id, event);
  track(menu, pane, at);
}

// The word that the click or drag selected: its context prefix, then the
// word popup of the file's kind.
void selectword(HWND pane, TextViewState *v, int line, const std::string &word, int x1, int y1, int keys) {
  FileRecord *file = findfile(v->name.c_str());
  std::string prefix;
  // The variable a word names is its leading identifier ("s" of "s.a[2]").
  std::string root = LeadingName(word.c_str());
  FunctionRecord *in = nullptr;
  for (FunctionRecord *f = file ? file->functions : nullptr; f; f = f->next) {
    if (!f->name || f->name[0] == '.') continue;
    if ((uint32_t)line >= f->firstline && (uint32_t)line <= f->lastline) {
      in = f;
      break;
    }
  }
  if (in && !findfunc(word.c_str(), nullptr) && IsFunctionLocal(in, root.c_str()))
    prefix = std::string(in->name) + "():";
  else if (file && pane != srcviews.mainpane[0] && IsFileScopeVariable(file, root.c_str()))
    prefix = v->name + ":";
  SetSourceSelection(prefix, word);
  SourceWordPopup(pane, x1, y1, keys);
}

void sourceclick(HWND pane, TextViewState *v, POINT p1, POINT p2, int keys, UINT msg) {
  int x1 = p1.x < p2.x ? p1.x : p2.x, x2 = p1.x < p2.x ? p2.x : p1.x;
  int y1 = p1.y < p2.y ? p1.y : p2.y, y2 = p1.y < p2.y ? p2.y : p1.y;
  if (v->filekind == SRC_TEXT || !v->text.text) return;
  Cell c = cellof(pane, v);
  int line1 = v->topline + 1 + y1 / c.lh, line2 = v->topline + 1 + y2 / c.lh;
  if (line1 > v->linecount) return;
  int nd = GutterDigits(v);
  bool counts = v->colmode == COLS_TIMING || v->colmode == COLS_EXECUTIONS;
  if (msg && (v->addrcol || v->colmode == COLS_ICONIC || counts)) {
    int col = x2 / c.cw + v->firstcol;
    bool inside = v->addrcol ? col >= nd + 1 && col <= nd + 8 : counts ? col >= nd + 1 && col <= nd + 5 : col == nd;
    if (inside) {
      if (!v->addrcol) {
        FileRecord *file = findfile(v->name.c_str());
        if (LineRecord *r = file ? GetLineMatch(file, line1) : nullptr) ShowLineCounts(pane, r);
      }
      return;
    }
  }
  // The analysis line: the number, its cell, the extra columns, the text.
  std::string number = std::to_string(line1);
  std::string text = std::string(nd > (int)number.size() ? nd - number.size() : 0, ' ') + number + " ";
  text.append(v->addrcol ? 9 : counts ? 6 : 0, ' ');
  int64_t n = CopyTextLine(v->text.text, line1, LINE_TABS, lookcfg.tabwidth, nullptr);
  size_t at = text.size();
  text.resize(at + (size_t)(n > 0 ? n : 0));
  if (n > 0) CopyTextLine(v->text.text, line1, LINE_TABS, lookcfg.tabwidth, &text[at]);
  const unsigned char *s = (const unsigned char *)text.c_str();
  // Scan with the pixel position of each byte; a click takes the token
  // under the point (on to its end, but not on into a member after it), a
  // drag every byte from the one whose right edge passes x1.
  int pos = -v->firstcol * c.cw;
  bool inside = false, found = false;
  size_t start = 0, end = 0;
  int endedge = 0;
  for (size_t i = 0; s[i];) {
    bool arrow = s[i] == '-' && s[i + 1] == '>';
    bool pair = s[i] == DB_COLOR && s[i + 1];
    if (pos > x2) {
      if (!msg || !inside) break;
      if (s[i] == '.' || arrow) break;
    }
    bool tok = !msg || pair || arrow || tokenbyte(s[i]);
    if (tok && !pair) {
      if (!inside && (msg || x1 < pos + c.cw)) {
        inside = found = true;
        start = i;
      }
    } else if (!tok) {
      if (pos > x2) break;
      inside = false;
    }
    size_t width = pair || arrow ? 2 : 1;
    int cells = pair ? 0 : arrow ? 2 : 1;
    if (inside) {
      end = i + width;
      endedge = pos + cells * c.cw;
    }
    pos += cells * c.cw;
    i += width;
  }
  if (!found || endedge <= x1) return;
  size_t numend = (size_t)nd;
  if (start < numend && end <= numend) {
    lineaction(pane, v, line1, x1, y1, keys, msg, c);
    return;
  }
  if (line1 == line2 && start >= numend) {
    std::string word;
    for (size_t i = start; i < end; i++) {
      if (s[i] == DB_COLOR && i + 1 < end) {
        i++;
        continue;
      }
      word += (char)s[i];
    }
    selectword(pane, v, line1, word, x1, y1, keys);
    return;
  }
  puterr("Illegal Selection", nullptr);
}

// The events browser: the n-th user event listed is on row n.
void eventpick(HWND pane, TextViewState *v, POINT p, int keys, UINT msg) {
  if (!msg) return;
  selectedevent = nullptr;
  Cell c = cellof(pane, v);
  int row = p.y / c.lh + v->topline;
  int n = 0;
  for (EventRecord *e = evstate.eventlist; e; e = e->next) {
    if (!e->user) continue;
    if (n++ == row) {
      selectedevent = e;
      break;
    }
  }
  if (!selectedevent) return;
  HMENU menu = guiwnds.bkptpopup;
  enable(menu, 808, selectedevent->kind == 't');
  if (eventkeys(pane, keys)) return;
  POINT at = p;
  ClientToScreen(pane, &at);
  track(menu, pane, at);
}

POINT pointof(LPARAM lp) { return POINT{(int16_t)LOWORD(lp), (int16_t)HIWORD(lp)}; }

}  // namespace

std::string LeadingName(const char *word) {
  while (*word == '*') word++;
  const char *e = word;
  while ((*e >= 'a' && *e <= 'z') || (*e >= 'A' && *e <= 'Z') || (*e >= '0' && *e <= '9') || *e == '_' || *e == '$') e++;
  return std::string(word, e);
}

EventRecord *PickedEvent(void) {
  for (EventRecord *e = evstate.eventlist; e; e = e->next)
    if (e == selectedevent) return e;
  selectedevent = nullptr;
  return nullptr;
}

void SetSourceSelection(const std::string &prefix, const std::string &word) {
  selection.text = prefix + word;
  selection.word = prefix.size();
  selection.set = 1;
}

const char *SelectionText(void) { return selection.set ? selection.text.c_str() : nullptr; }
const char *SelectionWord(void) { return selection.set ? selection.text.c_str() + selection.word : nullptr; }

// Nothing is stored unless there is a selection to give.
int GetSourceSelection(void *, const char **text, const char **word) {
  if (!selection.set || !text || !word) return 0;
  *text = SelectionText();
  *word = SelectionWord();
  return 1;
}

void TextViewClick(HWND pane, POINT p1, POINT p2, int keys, UINT msg) {
  TextViewState *v = PaneState(pane);
  if (!v) return;
  if (v->kind & VIEW_SOURCE) {
    selectedevent = nullptr;
    sourceclick(pane, v, p1, p2, keys, msg);
  } else if (v->kind & VIEW_EVENTS) {
    eventpick(pane, v, p2, keys, msg);
  }
}

int SourcePaneMouse(HWND pane, UINT msg, WPARAM wp, LPARAM lp, LRESULT *result) {
  TextViewState *v = PaneState(pane);
  *result = 0;
  switch (msg) {
  case WM_LBUTTONDOWN:
    enddrag();
    drag.rect = RECT{1, 1, 0, 0};
    drag.dragging = 1;
    drag.moved = 0;
    drag.pane = pane;
    drag.start = pointof(lp);
    if (GetParent(pane) == guiwnds.srcwnd) srcviews.wheeltarget = pane;
    return 1;
  case WM_MOUSEMOVE: {
    if (wp != MK_LBUTTON || !drag.dragging || drag.pane != pane || !v) return 1;
    drag.moved = 1;
    POINT p = pointof(lp);
    Cell c = cellof(pane, v);
    int lx = p.x < drag.start.x ? p.x : drag.start.x, hx = p.x < drag.start.x ? drag.start.x : p.x;
    int ly = p.y < drag.start.y ? p.y : drag.start.y, hy = p.y < drag.start.y ? drag.start.y : p.y;
    RECT r{lx / c.cw * c.cw, ly / c.lh * c.lh, (hx + c.cw) / c.cw * c.cw, (hy + c.lh) / c.lh * c.lh};
    if (!EqualRect(&r, &drag.rect)) {
      invert(pane, drag.rect);
      drag.rect = r;
      invert(pane, drag.rect);
    }
    return 1;
  }
  case WM_LBUTTONUP: {
    if (!drag.dragging || drag.pane != pane) return 1;
    bool moved = drag.moved;
    POINT start = drag.start, end = pointof(lp);
    enddrag();
    if (moved && (end.x != start.x || end.y != start.y)) TextViewClick(pane, start, end, (int)wp, 0);
    return 1;
  }
  case WM_LBUTTONDBLCLK:
  case WM_RBUTTONDOWN:
  case WM_RBUTTONDBLCLK: {
    // A quick second right press is a right press as well.
    POINT p = pointof(lp);
    TextViewClick(pane, p, p, (int)wp, msg == WM_RBUTTONDBLCLK ? WM_RBUTTONDOWN : msg);
    return 1;
  }
  case WM_NCHITTEST: {
    *result = DefWindowProc(pane, msg, wp, lp);
    if (drag.dragging && drag.pane == pane && *result != HTCLIENT) enddrag();
    return 1;
  }
  }
  return 0;
}

void ForgetPaneClicks(HWND pane) {
  if (clickedpane == pane) clickedpane = nullptr;
  if (drag.pane == pane) {
    drag.dragging = 0;
    drag.pane = nullptr;
  }
  if (srcviews.wheeltarget == pane) srcviews.wheeltarget = nullptr;
}

HWND SourceWheelTarget(void) {
  HWND t = srcviews.wheeltarget;
  if (t && IsWindow(t) && GetParent(t) == guiwnds.srcwnd) return t;
  return srcviews.mainpane[0];
}

void ShowLineCounts(HWND pane, LineRecord *r) {
  TextViewState *v = PaneState(pane);
  if (!v || !r) return;
  std::string where = v->name + ":" + std::to_string(r->line1) + " ";
  std::string counts = std::to_string(r->count) + " Execution(s) " + std::to_string(r->cycles) + " Cycle(s)";
  MyMultMessShow(pane, 0, 0, "Line Counts", where.c_str(), counts.c_str(), nullptr);
}

// Ids of the line popup that belong to the pane: the clicked line's
// breakpoint and its address.
int LinePopupCommand(HWND pane, int id) {
  char cls[16] = "";
  if (!pane || !GetClassName(pane, cls, sizeof cls) || strcmp(cls, "TEVWIN")) pane = clickedpane;
  TextViewState *v = PaneState(pane);
  if (!v || !(v->kind & VIEW_SOURCE)) return 0;
  int line = v->clickline ? v->clickline : clickedline;
  if (id == 804) {
    char buf[32];
    snprintf(buf, sizeof buf, ":%i", line);
    docmd(("break " + v->name + buf).c_str(), 1);
    return 1;
  }
  if (id == 820) {
    showlineaddr(pane, line, findfile(v->name.c_str()));
    if (EventRecord *e = PickedEvent()) UpdateEventMarks(e);
    return 1;
  }
  return 0;
}
