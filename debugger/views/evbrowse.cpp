// The events browser: its text, its painted line, Save and Print.
#include <string>
#include <vector>

#include "command/events.h"
#include "command/messages.h"
#include "frame/config.h"
#include "frame/frame.h"
#include "frame/gui.h"
#include "model/msgnum.h"
#include "api/contract/tevapi.h"
#include "model/program.h"
#include "model/valfmt.h"
#include "views/eventviews.h"
#include "views/listwin.h"
#include "views/srcview.h"
#include "views/viewsvc.h"
#include "views/viewwin.h"

namespace {

// Turns the records of evstate.eventlist into text for the BREAKPOINTS view, into a coloured line
// drawn on a device context, and into saved or printed text. The list and the painted line both
// come from eventline, so their wording stays in step. Browsing checks for a user event, creates
// the pane, fills the buffer in its TextViewState and shows it; a rebuild frees and refills that
// same buffer. Save and Print read the lines back from the pane, not from the event list.
const char kTitle[] = "BREAKPOINTS";
const char kHeading[] = "\n\tEvents\n\n";

// The line of an event without its mark and line end. The painted line
// names an absolute address with a capital.
std::string eventline(const EventRecord *e, bool painted) {
  std::string s = "(" + std::to_string(e->number) + ") ";
  s += e->watch ? " W " : " B ";
  if (e->cls == 'D') {
    s += " ";
    s += nodetext((const ValueNode *)e->object);
    s += e->kind == 'W' ? " (write) " : e->kind == 'R' ? " (read) " : " (access) ";
  } else if (e->kind == 't') {
    const FileRecord *f = (const FileRecord *)e->object;
    s += " ";
    s += f && f->name ? f->name : "";
    if (e->func && e->func->name) s += std::string(" ") + e->func->name + "()";
    // A first line of 0 stands for any line. A last line equal to the first is left out: 12 to 12
    // reads ":12", 12 to 15 reads ":12:15".
    if (!e->first) {
      s += ":anyline";
    } else {
      s += ":" + std::to_string(e->first);
      if (e->last != e->first) s += ":" + std::to_string(e->last);
    }
  } else if (e->kind == 's') {
    s += "at: ";
    s += e->object ? (const char *)e->object : "";
    s += std::string(" (") + hexstr3(e->address) + ")";
  } else if (e->kind == 'a') {
    s += painted ? "At Absolute address: " : "at Absolute address: ";
    s += hexstr(e->address);
  } else {
    s += e->object ? nodetext((const ValueNode *)e->object) : "";
    s += " ";
  }
  s += "  {";
  s += e->action ? e->action : "";
  s += "} ";
  s += e->user ? "(user)" : "(internal)";
  s += " (count = " + std::to_string(e->count) + ", left = " + std::to_string(e->left) + ") ";
  s += e->enabled ? "(on) " : "(off)";
  return s;
}

bool anyuserevent(void) {
  for (EventRecord *e = evstate.eventlist; e; e = e->next)
    if (e->user) return true;
  return false;
}

// The pane's lines as written and printed: no colour pairs, marks or links.
std::vector<std::string> cleanlines(HWND pane) {
  std::vector<std::string> lines;
  int count = (int)SendMessage(pane, VM_GETLINECOUNT, 0, 0);
  std::string raw;
  for (int n = 1; n <= count; n++) {
    // The width is asked for first because VM_GETLINE writes straight into raw. A width of 0 or
    // less still yields an empty line, so the line count is kept.
    LRESULT width = SendMessage(pane, VM_LINEWIDTH, (WPARAM)n, 0);
    raw.assign(width > 0 ? (size_t)width : 0, '\0');
    if (width > 0) SendMessage(pane, VM_GETLINE, (WPARAM)n, (LPARAM)raw.data());
    std::string line;
    for (size_t i = 0; i < raw.size(); i++) {
      unsigned char c = (unsigned char)raw[i];
      // DB_COLOR and DB_LINK are followed by an argument byte, which the extra step skips; the
      // event marks stand alone.
      if (c == DB_COLOR || c == DB_LINK) i++;
      else if (c != DB_EVENTOFF && c != DB_EVENTON && c != DB_MARKLAST) line += (char)c;
    }
    lines.push_back(line);
  }
  return lines;
}

}  // namespace

char *BuildEventListText(DisplayBuffer *buffer) {
  // Text already in the buffer is kept and appended to, so a caller that wants a fresh list frees
  // the buffer and sets its capacity first.
  if (!buffer->text && !InitDisplayBuffer(buffer, buffer->capacity)) return nullptr;
  for (EventRecord *e = evstate.eventlist; e; e = e->next) {
    if (!e->user) continue;
    const char mark[2] = {(char)(e->enabled ? DB_EVENTON : DB_EVENTOFF), 0};
    std::string line = eventline(e, false);
    if (!AppendDisplayText(buffer, mark, line.c_str(), "\n", nullptr)) return nullptr;
  }
  return buffer->text;
}

void BrowseEvents(void) {
  if (!anyuserevent()) {
    MessageBox(guiwnds.mainwnd, "NO DEFINED EVENTS", "Info", MB_OK | MB_ICONINFORMATION | MB_TASKMODAL);
    return;
  }
  HWND pane = CreateTextView(kTitle, VIEW_EVENTS);
  TextViewState *v = PaneState(pane);
  if (!v) {
    puterr("Can't create window for BREAKPOINTS", nullptr);
    return;
  }
  FreeDisplayBuffer(&v->text);
  v->text.capacity = 1024;
  if (!BuildEventListText(&v->text)) {
    puterr("Not Enough Memory for Breakpoint Browsing", nullptr);
    // The pane exists by now, so its MDI host is destroyed instead of staying open empty.
    SendMessage(guiwnds.mdiclient, WM_MDIDESTROY, (WPARAM)PaneHost(pane), 0);
    return;
  }
  ShowListText(pane);
}

void RebuildEventsBrowser(HWND pane) {
  TextViewState *v = PaneState(pane);
  if (!v || !(v->kind & VIEW_EVENTS)) return;
  FreeDisplayBuffer(&v->text);
  v->text.capacity = 1024;
  // A failed growth was reported; the view then shows nothing.
  BuildEventListText(&v->text);
  SendMessage(pane, VM_RELAYOUT, 0, v->topline + 3);
  InvalidateRect(pane, nullptr, TRUE);
}

void DrawEventLine(EventRecord *event, HDC dc, int x, int y, int right) {
  if (!event || !dc) return;
  // With TA_UPDATECP, TextOut ignores its coordinates and writes at the current position, which
  // MoveToEx sets and each call advances. That is why the calls below pass 0, 0.
  UINT align = SetTextAlign(dc, TA_UPDATECP);
  COLORREF bk = SetBkColor(dc, event->enabled ? lookcfg.bkptoncolor : lookcfg.bkptoffcolor);
  SetTextColor(dc, RGB(255, 255, 255));
  MoveToEx(dc, x, y, nullptr);
  std::string line = eventline(event, true);
  TextOut(dc, 0, 0, line.data(), (int)line.size());
  POINT at{};
  // Spaces carry the background colour on to the right edge. If the text ends at 100, right is 120
  // and a space is 8 wide, three are drawn and the bar ends at 124.
  for (GetCurrentPositionEx(dc, &at); at.x < right;) {
    TextOut(dc, 0, 0, " ", 1);
    POINT next{};
    GetCurrentPositionEx(dc, &next);
    if (next.x <= at.x) break;   // a font without width would never get there
    at = next;
  }
  SetBkColor(dc, bk);
  SetTextAlign(dc, align);
}

void SaveEventList(HWND pane) {
  std::string text = kHeading;
  for (const std::string &line : cleanlines(pane)) text += line + "\n";
  SaveViewText(guiwnds.mainwnd, "Breakpoint Files(*.bkp)\0*.bkp\0All Files(*.*)\0*.*\0\0", "Save Cross Reference Data",
               text);
}

void PrintEventList(HWND pane) {
  std::vector<std::string> lines = cleanlines(pane);
  lines.insert(lines.begin(), kHeading);
  PrintViewLines(kTitle, lines);
}
