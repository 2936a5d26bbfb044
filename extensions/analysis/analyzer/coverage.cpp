// Coverage: which lines ran, how often and with how many cycles, as a
// window, a printed listing or a report file (*.cvg).
#include <cstdlib>
#include <cstring>

#include "analyzer.h"

namespace {

// VIEW rows carry colour pairs for the window, REPORT rows go to the file and may show source
// text, LISTING rows go to the printer.
enum Style { VIEW, REPORT, LISTING };

// Where rows go: a window's text or a file's text.
struct Sink {
  // One of the two is set: buf for a window, str for a file or the printer. With buf null, str
  // must point to a string.
  DisplayBuffer *buf;
  std::string *str;
  void put(const std::string &s) {
    if (buf) AppendBytes(buf, (uint32_t)s.size(), s.data());
    else str->append(s);
  }
  // A display buffer without text has run out of memory. The loops test this to stop early; a
  // string target never reports it.
  bool lost() const { return buf && !buf->text; }
};

int digits() { return tev.GetTargetAddressSize(); }

// Walks the source lines from first to last, both included, and writes at most one row for each.
// With uncovered set, lines that ran are left out.
void rows(Sink &out, FileRecord *file, int first, int last, bool uncovered, Style style, bool source) {
  for (int line = first; line <= last && !out.lost(); line++) {
    LineRecord *r = tev.GetLineMatch(file, line);
    // Lines without a record pass this test on purpose: a report with source still prints their
    // text, so the code around an unreached line can be read.
    if (r && uncovered && r->count) continue;
    long long count = r ? r->count : 0, cycles = r ? r->cycles : 0;
    uint32_t addr = r ? r->addr : 0;
    if (style == REPORT && source) {
      // A source line that cannot be had prints as an empty text, and the row keeps its numbers.
      const char *src = tev.GetSrcLine(file->name, line, 0);
      std::string text = src ? src : "";
      if (!r) out.put(Format("                                    % .5i: %s \n\r", line, text.c_str()));
      else if (count)
        out.put(Format("  0x%.*x    % .10lli % .10lli % .5i: %s \n\r", digits(), addr, count, cycles, line, text.c_str()));
      else out.put(Format("  0x%.*x             %s  % .5i: %s \n\r", digits(), addr, " NOT REACHED ", line, text.c_str()));
      continue;
    }
    // Without source text, a line that has no record gives no row.
    if (!r) continue;
    switch (style) {
      case VIEW:
        // The precision pads the counters with zeros to ten digits, so 42 prints as 0000000042
        // after a blank and the columns stay aligned. The pair 01 03 colours the count and 01 01
        // switches the colour again for the cycles.
        if (count) out.put(Format("  0x%.*x    % .5i     %s% .10lli    %s% .10lli \n\r", digits(), addr, line, "\x01\x03", count, "\x01\x01", cycles));
        else out.put(Format("  0x%.*x    % .5i   %s%s%s   % .10lli \n\r", digits(), addr, line, "\x01\x02", "  NOT REACHED ", "\x01\x01", cycles));
        break;
      case REPORT:
        if (count) out.put(Format("  0x%.*x    % .5i % .10lli % .10lli \n\r", digits(), addr, line, count, cycles));
        else out.put(Format("  0x%.*x    % .5i    %s \n\r", digits(), addr, line, " NOT REACHED"));
        break;
      case LISTING:
        if (count) out.put(Format("  0x%.*x    % .5i     % .10lli    % .10lli \n\r", digits(), addr, line, count, cycles));
        else out.put(Format("  0x%.*x    % .5i   %s   % .10lli \n\r", digits(), addr, line, " NOT REACHED ", cycles));
        break;
    }
  }
}

// kind 1..6: scope (kind - 1) % 3, uncovered from 4 on.
void buildview(DisplayBuffer *buf, int kind, const char *name) {
  Sink out{buf, nullptr};
  // Kind 5, for example, gives scope 1 (one file) and is above 3, so it shows the unreached lines
  // of that file.
  int scope = (kind - 1) % 3;
  bool uncovered = kind > 3;
  if (scope == 0) {
    for (FileRecord *f = tev.GetFileChain(); f && !out.lost(); f = f->next) {
      if (!FileTakenForLines(f)) continue;
      out.put(std::string("\x01\x03\n\r Source File: \x01\x04") + f->name + "\x01\x01:\n\r");
      rows(out, f, (int)f->firstline, (int)f->lastline, uncovered, VIEW, false);
    }
  } else if (scope == 1) {
    if (FileRecord *f = name ? tev.GetFileInfo(name) : nullptr)
      rows(out, f, (int)f->firstline, (int)f->lastline, uncovered, VIEW, false);
  } else {
    FunctionRecord *fn = name ? tev.GetFunctionInfo(name, nullptr) : nullptr;
    // The function's line range counts in its own file, so the rows are looked up there.
    if (fn && fn->file) rows(out, fn->file, (int)fn->firstline, (int)fn->lastline, uncovered, VIEW, false);
  }
}

// The report's or listing's text of a selection (offsets 17..22).
std::string buildreport(int offset, const char *name, Style style, bool source) {
  std::string text;
  Sink out{nullptr, &text};
  // Turns the command offset back into a kind: 21 - 17 + 1 = 5, which is one file, unreached
  // lines.
  int kind = offset - CMD_COVERREPORT + 1, scope = (kind - 1) % 3;
  bool uncovered = kind > 3;
  FunctionRecord *fn = nullptr;
  // An unknown function gives an empty text, without any heading.
  if (scope == 2 && !(fn = name ? tev.GetFunctionInfo(name, nullptr) : nullptr)) return text;
  const char *columns = style == LISTING ? "\n\r Address  SRC Line    Executions        Timing\n\r\n\r"
                        : source         ? "\n\r Address    Executions     Timing\n\r\n\r"
                                         : "\n\r Address  SRC Line Executions    Timing\n\r\n\r";
  for (FileRecord *f = tev.GetFileChain(); f; f = f->next) {
    if (!FileTakenForLines(f)) continue;
    int first = (int)f->firstline, last = (int)f->lastline;
    if (scope == 2) {
      // fn is set whenever the scope is 2. Its file is still looked for in the chain, so a file
      // that FileTakenForLines refuses gives no rows for its functions either.
      if (f != fn->file) continue;
      text += std::string("\n\r Function: ") + fn->name + "()" + " in Source File: " + f->name + "\n\r";
      first = (int)fn->firstline;
      last = (int)fn->lastline;
    } else {
      if (scope == 1 && (!name || strcmp(f->name, name) != 0)) continue;
      text += std::string("\n\r Source File: ") + f->name + "\n\r";
    }
    text += columns;
    rows(out, f, first, last, uncovered, style, source);
    // One file or function is served by a single file of the chain; the whole program goes on to
    // the next.
    if (scope) break;
  }
  return text;
}

// Takes over fp and closes it even when the text is empty, so the caller must not use it
// afterwards.
void writefile(FILE *fp, const std::string &text) {
  if (!text.empty()) fwrite(text.data(), 1, text.size(), fp);
  fclose(fp);
}

// Empties the window's text and builds it again; false when memory ran out
// (the text is gone).
bool rebuild(HWND pane, CoverPane *p) {
  // After a lost build the text pointer is null, so a later refresh starts with a fresh buffer.
  if (!p->view.buf.text && !InitDisplayBuffer(&p->view.buf, 1024)) return false;
  ClearDisplayBuffer(&p->view.buf);
  buildview(&p->view.buf, p->kind, p->name);
  SendMessage(pane, VM_LAYOUT, 0, 0);
  return p->view.buf.text != nullptr;
}

void paintcover(HWND pane, HDC dc, PaneView *v, const RECT &update) {
  // The fixed header above the text, shifted with the text's columns.
  static const char *const header[3] = {"", " Address  SRC Line    Executions        Timing", ""};
  HGDIOBJ old = v->font ? SelectObject(dc, v->font) : nullptr;
  SetTextColor(dc, v->color);
  SetBkColor(dc, RGB(255, 255, 255));
  SetBkMode(dc, OPAQUE);
  // Three text lines high, matching the header count set in the pane's view.
  RECT band = {update.left, 0, update.right, 3 * v->lineh};
  FillRect(dc, &band, (HBRUSH)GetStockObject(WHITE_BRUSH));
  int len = (int)strlen(header[1]);
  // Drops the first hoff characters to follow the horizontal scroll. Once hoff reaches the
  // header's length nothing is left to draw.
  if (v->hoff < len) TextOut(dc, 0, v->lineh, header[1] + v->hoff, len - v->hoff);
  if (old) SelectObject(dc, old);
  PaneDrawText(pane, dc, v, update, 4, false);
}

LRESULT covercommand(HWND pane, UINT msg, WPARAM wp, LPARAM) {
  CoverPane *p = (CoverPane *)PaneRecord(pane);
  if (msg != WM_COMMAND || !p) return msg == WM_LBUTTONDBLCLK || msg == WM_RBUTTONDOWN;
  // Saving and printing keep the window's selection: kind 4 gives 17 + 4 - 1 = 20, the fourth
  // report.
  int report = CMD_COVERREPORT + p->kind - 1;
  switch (LOWORD(wp)) {
    case CM_REFRESH:
      rebuild(pane, p);
      // The scroll bars are brought up to date after the new text is in place, and the repaint
      // comes last.
      SendMessage(pane, VM_UPDATESCROLL, 0, 0);
      InvalidateRect(pane, nullptr, TRUE);
      UpdateWindow(pane);
      return 1;
    case CM_SAVE: WriteCoverageReport(report, p->name); return 1;
    case CM_PRINT: PrintCoverage(report, p->name); return 1;
  }
  return 0;
}

const PaneStyle coverstyle = {false, 4, false, covercommand, paintcover};

// The print line source: "TEV-TEMP.TEV" line by line.
FILE *printing;
// Static because nextline hands out a pointer to it; the next call overwrites the line.
char printline[1024];
const char *nextline(int first, void *, void *) {
  // A nonzero first starts over from the top of the file and closes a handle left from a print
  // that stopped midway.
  if (first) {
    if (printing) fclose(printing);
    printing = fopen("TEV-TEMP.TEV", "r+");
  }
  if (!printing) return nullptr;
  // Takes at most 511 characters at a time, so a longer line arrives in several pieces.
  if (!fgets(printline, 512, printing)) {
    fclose(printing);
    // Cleared at the end of the file, so further calls answer null instead of reading a closed
    // handle.
    printing = nullptr;
    return nullptr;
  }
  return printline;
}

}  // namespace

LRESULT CALLBACK CoverWndProc(HWND pane, UINT msg, WPARAM wp, LPARAM lp) {
  CoverPane *p = (CoverPane *)PaneRecord(pane);
  // The record owns its name. It is freed while the record can still be reached, and cleared so
  // that no later message sees the old pointer.
  if (msg == WM_DESTROY && p) {
    free(p->name);
    p->name = nullptr;
  }
  // Set on each message because the pane gets some before OpenCoverage has filled in its record.
  if (p) p->view.header = 3;
  return PaneProc(pane, msg, wp, lp, p ? &p->view : nullptr, coverstyle);
}

void OpenCoverage(int kind, const char *name) {
  int scope = (kind - 1) % 3;
  const char *title = "Code Coverage";
  // The function is checked before a window is made, so an unknown one opens nothing.
  if (scope == 2) {
    FunctionRecord *fn = name ? tev.GetFunctionInfo(name, nullptr) : nullptr;
    if (!fn || !fn->file) return;
  }
  if (scope) title = name;
  HWND host = OpenExtensionWindow(kitext.self, &analyzerkinds[1], title);
  HWND pane = host ? (HWND)GetWindowLongPtr(host, WW_EXTHOST_PANE) : nullptr;
  CoverPane *p = pane ? (CoverPane *)PaneRecord(pane) : nullptr;
  if (!p) {
    // A host whose pane has no record is of no use and is taken down through the MDI client.
    if (host) SendMessage(tev.GetTevMDIWindow(), WM_MDIDESTROY, (WPARAM)host, 0);
    if (scope == 0) MessageBox(nullptr, "Can't create FULL COVERAGE ", "Error", MB_OK);
    else if (scope == 1) MessageBox(nullptr, name, "Can't create COVERAGE for: ", MB_OK);
    else MessageBox(nullptr, name, "Can't create COVERAGE window for: ", MB_OK);
    return;
  }
  p->kind = kind;
  p->view.header = 3;
  // The pane keeps its own copy, freed at WM_DESTROY, so the caller's string need not outlive this
  // call.
  if (name) p->name = strdup(name);
  if (!InitDisplayBuffer(&p->view.buf, 1024)) {
    MessageBox(nullptr, "Not Enough memory File Coverage Report", "Error", MB_OK);
    SendMessage(tev.GetTevMDIWindow(), WM_MDIDESTROY, (WPARAM)host, 0);
    return;
  }
  if (!rebuild(pane, p)) {
    // Destroying the host also destroys the pane, whose WM_DESTROY frees the name copied above.
    SendMessage(tev.GetTevMDIWindow(), WM_MDIDESTROY, (WPARAM)host, 0);
    return;
  }
  ShowBuiltText(host, pane, VM_LAYOUT);
}

void WriteCoverageReport(int offset, const char *name) {
  static const ReportFile cvg = {"Cover Files(*.cvg)\0*.cvg\0All Files(*.*)\0*.*\0", "cvg", "Save Coverage Data", false};
  WriteReport(cvg, [&] { return buildreport(offset, name, REPORT, analyzer.addsource); });
}

void PrintCoverage(int offset, const char *name) {
  FILE *fp = fopen("TEV-TEMP.TEV", "w+");
  if (!fp) {
    MessageBox(nullptr, "Can't PRINT", "Error", MB_OK);
    return;
  }
  tev.CursorWait();
  // The file has to be written and closed before the print starts, because nextline opens it again
  // by its name.
  writefile(fp, buildreport(offset, name, LISTING, false));
  tev.TevPrintFile("Code Coverage", nextline, nullptr, nullptr);
  tev.CursorStd();
}
