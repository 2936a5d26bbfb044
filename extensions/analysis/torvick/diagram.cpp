// The cross-reference diagrams: callers left of the function and callees
// right of it, or the users of a variable left of it, as links in an XREFWIN
// pane, joined by connector lines; one window per name and kind.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "torvick.h"

namespace {

const char blanks[256] =
    "                                                                                                                "
    "                                                                                                                "
    "                               ";

// Runs of blanks go in pieces of at most 255.
int pad(DisplayBuffer *b, long n) {
  // Each turn takes up to 255 blanks, so 300 goes as 255 and then 45. A zero or negative count
  // adds nothing and still succeeds, which lets callers pass a width difference unchecked.
  for (; n > 0; n -= 255)
    if (!AppendBytes(b, (uint32_t)std::min(n, 255L), blanks)) return 0;
  return 1;
}

int noreferences(const char *name) {
  MessageBox(nullptr, name, "No Cross References for ", MB_OK);
  // Tells OpenFunctionDiagram that the user has already had a message, so that it doesn't also
  // report a lack of memory.
  torvick.noref = 1;
  return 0;
}

// A caller or user as a link in colour 4, then its brackets in colour 1.
int functionlink(DisplayBuffer *b, const char *name, const char *after) {
  // The colour pairs and the link marks take no column, so a link is as wide as its name plus the
  // text after it.
  return AppendPieces(b, "\x01\x04\x15" "E", name, "\x1a\x01\x01", after, nullptr);
}

}  // namespace

// Builds the text in the pane's own buffer and returns a pointer into it, or null. Null has two
// meanings: without references torvick.noref is 1, after a failed allocation it stays 0.
const char *BuildFunctionDiagram(XrefPane *p, const char *name) {
  torvick.noref = 0;
  FunctionRecord *f = tev.GetFunctionInfo(name, nullptr);
  uint32_t wc = 0, wd = 0;
  int c, d = 0;
  // A name with a function record gives both sides. Without one only callers can be counted, and d
  // stays 0.
  if (f) {
    c = CachedCallers(f, &wc);
    d = (int)f->xrefcount1;
    wd = f->xreflongest;
  } else {
    c = CountCallers(name, &wc);
  }
  if (c == 0 && d == 0) {
    noreferences(name);
    return nullptr;
  }
  DisplayBuffer *b = &p->view.buf;
  if (!InitDisplayBuffer(b, 1024)) return nullptr;
  p->leftcount = (uint16_t)c;
  p->rightcount = (uint16_t)d;
  // The 2 is for the brackets after each name. DrawConnectors works out its columns from these
  // widths, so they must match what the rows below really hold.
  p->leftwidth = (uint16_t)(wc + 2);
  p->rightwidth = (uint16_t)(wd ? wd + 2 : 0);
  // The longer side fills all h rows and the shorter is centred against it. With 2 callers and 5
  // callees, h is 5, cstart 2 and dstart 0, so the callers stand in rows 2 and 3 and the name in
  // row 2. DrawConnectors repeats this formula; change both together.
  int h = std::max(c, d), cstart = (h - c + 1) / 2, dstart = (h - d + 1) / 2;
  long len = (long)strlen(name);
  XrefWalk walk = {};
  const uint8_t *callee = f ? f->xref1 : nullptr;
  int ci = 0, di = 0;
  bool ok = true;
  for (int r = 0; r < h && ok; r++) {
    ok = pad(b, 1);
    // The walk moves on one caller per call, so it is asked only in rows that show one.
    const char *caller = r >= cstart && ci < c ? NextCaller(name, &walk) : nullptr;
    if (caller) {
      ci++;
      // Fills the caller up to wc + 2 columns, the same as a row without a caller, so that the
      // middle starts in one column throughout.
      ok = ok && functionlink(b, caller, "()") && pad(b, (long)wc - (long)strlen(caller));
    } else {
      ok = ok && pad(b, (long)wc + 2);
    }
    // Five blanks, the name, two brackets and five blanks make len + 12 columns, 16 for "main".
    // The other rows pad by as much to keep the callees aligned.
    if (r == h / 2) ok = ok && AppendPieces(b, "     ", name, "()     ", nullptr);
    else ok = ok && pad(b, len + 12);
    if (r >= dstart && di < d && callee && *callee) {
      // An entry is a length byte, the name and one more byte, so a name of 4 letters moves the
      // pointer by 6. A zero length ends the list.
      std::string m((const char *)callee + 1, *callee);
      callee += *callee + 2;
      di++;
      // A callee without a function record is still a link, but keeps the pane's own colour.
      if (tev.GetFunctionInfo(m.c_str(), nullptr)) ok = ok && functionlink(b, m.c_str(), "()");
      else ok = ok && AppendPieces(b, "\x15" "E", m.c_str(), "\x1a()", nullptr);
    }
    ok = ok && AppendPieces(b, "\n", nullptr);
  }
  return ok ? b->text : nullptr;
}

// Like the function diagram with a left side only, where each row links both the using function
// and its file. The text is again in the pane's buffer.
const char *BuildVariableDiagram(XrefPane *p, const char *name) {
  torvick.noref = 0;
  uint32_t wu = 0;
  int u = CountUsers(name, &wu);
  if (u == 0) {
    noreferences(name);
    return nullptr;
  }
  DisplayBuffer *b = &p->view.buf;
  if (!InitDisplayBuffer(b, 1024)) return nullptr;
  p->leftcount = (uint16_t)u;
  p->rightcount = 0;
  p->leftwidth = (uint16_t)(wu ? wu + 2 : 0);
  p->rightwidth = 0;
  long len = (long)strlen(name);
  XrefWalk walk = {};
  bool ok = true;
  for (int r = 0; r < u && ok; r++) {
    const char *fn = NextUser(name, &walk);
    ok = pad(b, 1);
    if (fn) {
      const char *file = walk.file->name;
      // The marks "():" add 3 columns and wu already counts 1 of them, so each row comes to wu +
      // 2. With "main", "a.c" and a wu of 10, that is 7 + 3 drawn columns and 2 blanks.
      ok = ok && functionlink(b, fn, "():") && AppendPieces(b, "\x15" "F", file, "\x1a", nullptr) &&
           pad(b, (long)wu - (long)(strlen(fn) + strlen(file) + 1));
    } else {
      ok = ok && pad(b, (long)wu + 2);
    }
    // A variable has no brackets, hence 10 extra columns here against 12 for a function.
    if (r == u / 2) ok = ok && AppendPieces(b, "     ", name, "     ", nullptr);
    else ok = ok && pad(b, len + 10);
    ok = ok && AppendPieces(b, "\n", nullptr);
  }
  return ok ? b->text : nullptr;
}

const ExtWindowKind XrefWindowKind = {"XREFWIN", "XREFHOST", XrefWndProc, MAKEINTRESOURCE(104), sizeof(XrefPane)};

// ---- connector lines

void DrawConnectors(HWND, HDC dc, XrefPane *p) {
  const PaneView &v = p->view;
  int cw = v.charw > 0 ? v.charw : 8, lh = v.lineh > 0 ? v.lineh : 15;
  int h = std::max(p->leftcount, p->rightcount);
  if (!h || !p->name) return;
  // The middle of a row in pixels, relative to the first visible line: row 5 with top 2 and a line
  // height of 15 gives 3 * 15 + 7 = 52.
  auto rowy = [&](int row) { return (row - v.top) * lh + lh / 2; };
  auto line = [&](int x1, int y1, int x2, int y2) {
    MoveToEx(dc, x1, y1, nullptr);
    LineTo(dc, x2, y2);
  };
  HGDIOBJ oldpen = SelectObject(dc, GetStockObject(BLACK_PEN));
  int item = rowy(h / 2);
  // One side: the item's stub towards the column, the column over the rows
  // of the names, and a tick towards the first and the last name.
  auto side = [&](int x, int count, int dir) {
    // The same centring as in the builders, so the column spans exactly the rows that hold names.
    int first = rowy((h - count + 1) / 2), last = rowy((h - count + 1) / 2 + count - 1);
    line(x, item, x - dir * 3 * cw, item);
    // LineTo leaves out its end point, so one more pixel closes the corner with the last tick.
    line(x, first, x, last + 1);
    line(x, first, x + dir * cw / 2, first);
    line(x, last, x + dir * cw / 2, last);
  };
  if (p->leftcount) {
    // Names end at column leftwidth + 1, after the leading blank, which leaves one free column
    // before the line. A column scrolled off to the left is not drawn.
    int x = (p->leftwidth + 2 - v.hoff) * cw;
    if (x > 0) side(x, p->leftcount, -1);
  }
  if (p->rightcount) {
    // One column before the callees, which start at leftwidth + len + 13. Only function diagrams
    // have a right side, so the 12 can count the brackets.
    int x = (p->leftwidth + (int)strlen(p->name) + 12 - v.hoff) * cw;
    if (x > 0) side(x, p->rightcount, 1);
  }
  SelectObject(dc, oldpen);
}

// ---- windows

namespace {

struct Found {
  int kind;
  const char *name;
  HWND pane;
};

BOOL CALLBACK findpane(HWND child, LPARAM lp) {
  Found *f = (Found *)lp;
  char cls[10];
  // A longer class name is cut to 9 characters and still can't equal "XREFWIN".
  if (GetClassName(child, cls, sizeof cls) <= 0 || strcmp(cls, "XREFWIN") != 0) return TRUE;
  XrefPane *p = XrefRecord(child);
  // Kind and name must both match, as a function and a variable of one name have separate windows.
  if (p && p->kind == f->kind && p->name && strcmp(p->name, f->name) == 0) {
    f->pane = child;
    return FALSE;
  }
  return TRUE;
}

HWND openpane(int kind, const char *name) {
  Found f = {kind, name, nullptr};
  // The enumeration also visits children of children, so it reaches panes inside their host
  // windows.
  EnumChildWindows(torvick.mdi, findpane, (LPARAM)&f);
  return f.pane;
}

void closehost(HWND host) { SendMessage(torvick.mdi, WM_MDIDESTROY, (WPARAM)host, 0); }

// A new window of the kind for the name: its pane, or null (the host closed).
HWND createwindow(int kind, const char *name) {
  std::string title = std::string("Cross Reference for: ") + name + (kind == XK_FUNCTION ? "()" : "");
  HWND host = OpenExtensionWindow(torvick.self, &XrefWindowKind, title.c_str());
  if (!host) return nullptr;
  HWND pane = (HWND)GetWindowLongPtr(host, WW_EXTHOST_PANE);
  XrefPane *p = pane ? XrefRecord(pane) : nullptr;
  // The pane keeps its own copy, because the caller's string may be gone while the window is still
  // open.
  if (!p || !(p->name = strdup(name))) {
    closehost(host);
    return nullptr;
  }
  p->kind = (uint16_t)kind;
  RECT rc;
  GetClientRect(pane, &rc);
  p->view.clientw = rc.right;
  p->view.clienth = rc.bottom;
  return pane;
}

// Lays out and shows a pane whose text is built.
void showbuilt(HWND pane) {
  // The layout goes first: the scroll bars depend on the line count and width it measures.
  SendMessage(pane, VM_LAYOUT, 0, 0);
  SendMessage(pane, VM_UPDATESCROLL, 0, 0);
  InvalidateRect(pane, nullptr, TRUE);
  ShowWindow(pane, SW_SHOWNOACTIVATE);
  UpdateWindow(pane);
}

}  // namespace

void OpenFunctionDiagram(const char *name) {
  if (HWND pane = openpane(XK_FUNCTION, name)) {
    // The host is the MDI child, so the activation goes to the pane's parent.
    SendMessage(torvick.mdi, WM_MDIACTIVATE, (WPARAM)GetParent(pane), 0);
    return;
  }
  HWND pane = createwindow(XK_FUNCTION, name);
  if (!pane) {
    MessageBox(nullptr, "Can't create window Cross Reference", "Cross Reference", MB_OK);
    return;
  }
  if (BuildFunctionDiagram(XrefRecord(pane), name)) return showbuilt(pane);
  if (!torvick.noref) MessageBox(nullptr, "Not Enough Memory for Cross Reference", "Cross Reference", MB_OK);
  closehost(GetParent(pane));
}

void OpenVariableDiagram(const char *name) {
  if (HWND pane = openpane(XK_VARIABLE, name)) {
    SetFocus(pane);
    return;
  }
  HWND pane = createwindow(XK_VARIABLE, name);
  if (!pane) {
    MessageBox(nullptr, "Can't create window Cross Reference", "Error", MB_OK);
    return;
  }
  if (BuildVariableDiagram(XrefRecord(pane), name)) return showbuilt(pane);
  closehost(GetParent(pane));
}

void CloseXrefWindows(void) {
  if (torvick.mdi) CloseExtensionWindows("XREFWIN");
}

// ---- the pane's menu and clicks

namespace {

// The link under a click at x on a line: its kind letter and name, or 0.
char linkat(const std::string &line, int x, int hoff, int cw, std::string *name) {
  // Starts left of the pane by the scrolled columns. The loop stops once pos passes x, so inlink
  // tells the state at the clicked byte: with 8 pixel columns and hoff 2, a click at 3 stops after
  // the third drawn byte.
  int pos = -hoff * cw;
  size_t start = std::string::npos;
  char kind = 0;
  bool inlink = false;
  for (size_t i = 0; i < line.size() && x >= pos; i++) {
    unsigned char c = (unsigned char)line[i];
    if (c == PB_LINK) {
      if (i + 1 >= line.size()) break;
      kind = line[++i];
      start = i + 1;
      inlink = true;
    } else if (c == PB_LINKEND) {
      inlink = false;
    } else if (c == PB_COLOR) {
      i++;
    } else {
      // A blank ends a link, and like every drawn byte takes a column.
      if (c == ' ') inlink = false;
      pos += cw;
    }
  }
  if (!inlink) return 0;
  size_t end = line.find_first_of(" \x1a", start);
  *name = line.substr(start, end == std::string::npos ? std::string::npos : end - start);
  return name->empty() ? 0 : kind;
}

void follow(HWND pane, int x, int y, WPARAM keys) {
  XrefPane *p = XrefRecord(pane);
  if (!p || !p->view.buf.text) return;
  int lh = p->view.lineh > 0 ? p->view.lineh : 15, cw = p->view.charw > 0 ? p->view.charw : 8;
  int n = p->view.top + y / lh + 1;
  int bytes = (int)SendMessage(pane, VM_LINEWIDTH, (WPARAM)n, 0);
  if (bytes <= 0) return;
  std::string line((size_t)bytes + 1, '\0');
  line.resize((size_t)SendMessage(pane, VM_GETLINE, (WPARAM)n, (LPARAM)line.data()));
  std::string name;
  char kind = linkat(line, x, p->view.hoff, cw, &name);
  if (kind == 'E') {
    // In a function window a plain click opens the next diagram. With Shift, or in a variable
    // window, the function is browsed instead.
    if (p->kind == XK_FUNCTION && !(keys & MK_SHIFT)) OpenFunctionDiagram(name.c_str());
    else tev.BrowseFunction(name.c_str(), nullptr, 0);
  } else if (kind == 'F') {
    tev.BrowseFile(name.c_str(), 0);
  }
}

}  // namespace

LRESULT XrefPaneHandler(HWND pane, UINT msg, WPARAM wp, LPARAM lp) {
  XrefPane *p = XrefRecord(pane);
  if (!p || !p->name) return 0;
  if (msg == WM_COMMAND) {
    int id = LOWORD(wp);
    if (id != XP_SAVE && id != XP_PRINT) return 0;
    // The name is copied: a report may run the message loop, and the window
    // may close under it.
    std::string name = p->name;
    int kind = p->kind;
    if (id == XP_SAVE) SaveReport(kind, name.c_str());
    else PrintReport(kind, name.c_str());
    return 1;
  }
  // The casts to short keep the sign of coordinates outside the pane.
  follow(pane, (short)LOWORD(lp), (short)HIWORD(lp), wp);
  return 1;
}
