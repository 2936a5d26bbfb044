// The usage report windows (a VUSEWIN pane in a VUSEHOST frame) of one
// traced variable or of the traced variables of a source file, and their
// text as printed and saved (*.use).
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "sarnet.h"

namespace {

// Turns recorded accesses into report text, coloured for a window and plain for the printer or a
// file. A report opens in two steps: openreport makes the window and sets up its UsagePane, then
// fill() writes the sections into the pane's display buffer. Saving and printing do not read that
// buffer but build the text anew from the traces, so they can show more than the window does. A
// variable's report holds a pointer to its trace, which ForgetTrace must clear before the trace is
// freed; a file's report holds only the name and looks its traces up each time.
enum { KIND_FILE = 2, KIND_VARIABLE = 3 };

// A colour change is two bytes, 0x01 and the colour's number. The number must not be 0, since
// fill() passes the text on as a C string, which would end there.
void color(std::string &s, int n) {
  s += '\x01';
  s += (char)n;
}

std::string number(uint32_t n) { return std::to_string(n); }

// One trace's section; the window's form carries colour pairs, the file's
// none.
void section(std::string &s, const VarTrace *t, bool colours) {
  const char *name = t->var->name;
  std::string reads = number(t->reads), writes = number(t->writes), total = number(t->reads + t->writes);
  if (colours) {
    s += "\n\n        ";
    color(s, 3);
    s += "Usage for: ";
    color(s, 1);
    s += name;
    s += "\n       (";
    color(s, 4);
    s += "READS";
    color(s, 1);
    s += ": " + reads + ", ";
    color(s, 2);
    s += " WRITES: ";
    color(s, 1);
    s += writes + ", ";
    color(s, 3);
    s += "Total: ";
    color(s, 1);
    s += total + ") \n\n";
  } else {
    s += "\n\n        Usage for: ";
    s += name;
    s += "\n     (READS: " + reads + ", WRITES: " + writes + ", Total: " + total + ") \n\n";
  }
  for (const TraceBlock *b = t->first; b; b = b->next) {
    // Blocks before the current one are full; only the current one is counted by used. With blocks
    // of 20, hidden's 22 accesses give 20 entries from the first block and 2 from the second.
    uint32_t n = b == t->current ? t->used : (uint32_t)TRACE_ENTRIES;
    for (uint32_t i = 0; i < n; i++) {
      char at[64];
      snprintf(at, sizeof at, " at 0x%x %u Cycles ", b->pc[i], b->cycles[i]);
      s += at;
      bool read = b->kind[i] == 1;
      if (colours) {
        color(s, read ? 4 : 2);
        // Padded to the five letters of "WRITE" so that the columns after it line up.
        s += read ? "READ " : "WRITE";
        color(s, 1);
      } else {
        s += read ? " READ " : " WRITE";
      }
      if (const FunctionRecord *f = b->func[i]) {
        s += " Line: " + number(b->line[i]) + " in: ";
        // A name starting with '.' is left out and only the file is given; otherwise the two join
        // as in "main():m.c".
        if (f->name && f->name[0] != '.') s += std::string(f->name) + "():";
        if (f->file && f->file->name) s += f->file->name;
      }
      s += '\n';
    }
  }
}

bool accessed(const VarTrace *t) { return t->reads + t->writes > 0; }

// The traces a report holds: its trace, or those of its file (only the
// accessed ones when the window is first filled).
std::vector<const VarTrace *> sections(const UsagePane *p, bool first) {
  std::vector<const VarTrace *> out;
  if (p->kind == KIND_VARIABLE) {
    if (p->trace) out.push_back((const VarTrace *)p->trace);
    return out;
  }
  // With first set, a traced variable that was never accessed is skipped; without it, the variable
  // appears with "(READS: 0, WRITES: 0, Total: 0)".
  for (const VarTrace *t = sarnet.traces; t; t = t->next)
    if (p->name && strcmp(TraceFile(t), p->name) == 0 && (!first || accessed(t))) out.push_back(t);
  return out;
}

// A report of a variable whose trace is gone keeps its text and reads
// nothing of the freed trace.
bool gone(const UsagePane *p) {
  // A file's report is never gone: it keeps no trace pointer, and with no traces left its text is
  // simply empty.
  if (p->kind != KIND_VARIABLE || p->trace) return false;
  MessageBox(nullptr, "No Usage information ", "Variable Trace", MB_OK);
  return true;
}

void show(HWND pane) {
  SendMessage(pane, VM_LAYOUT, 0, 0);
  InvalidateRect(pane, nullptr, TRUE);
  ShowWindow(pane, SW_SHOW);
  UpdateWindow(pane);
}

// Fills the text anew; false when there is no text to show.
bool fill(HWND pane, UsagePane *p, bool first) {
  // A buffer that already has text is emptied and reused, so a refresh replaces the old report and
  // does not add to it.
  DisplayBuffer &b = p->view.buf;
  if (b.text) ClearDisplayBuffer(&b);
  else if (!InitDisplayBuffer(&b, 1024)) return false;
  for (const VarTrace *t : sections(p, first)) {
    std::string s;
    section(s, t, true);
    if (!AppendPieces(&b, s.c_str(), nullptr)) return false;
  }
  show(pane);
  return true;
}

// Takes every traced variable of a file, even those the window left out when it opened.
std::string filetext(const UsagePane *p) {
  std::string s;
  for (const VarTrace *t : sections(p, false)) section(s, t, false);
  return s;
}

void closehost(HWND pane) { SendMessage(tev.GetTevMDIWindow(), WM_MDIDESTROY, (WPARAM)GetParent(pane), 0); }

HWND openreport(const std::string &title, int kind, const char *file, VarTrace *t) {
  HWND host = OpenExtensionWindow(kitext.self, &usagekind, title.c_str());
  HWND pane = host ? (HWND)GetWindowLongPtr(host, WW_EXTHOST_PANE) : nullptr;
  UsagePane *p = pane ? UsageRecord(pane) : nullptr;
  if (!p) {
    // The frame may exist although its pane or record does not, so it is closed before the message
    // appears.
    if (host) SendMessage(tev.GetTevMDIWindow(), WM_MDIDESTROY, (WPARAM)host, 0);
    MessageBox(nullptr, "Can't create VARIABLE USE ", "Error", MB_OK);
    return nullptr;
  }
  p->kind = (uint16_t)kind;
  p->trace = t;
  // The record gets its own copy, as the caller's string may not outlive the window. A variable's
  // report leaves the name unset.
  if (file) p->name = strdup(file);
  RECT rc;
  GetClientRect(pane, &rc);
  p->view.clientw = rc.right;
  p->view.clienth = rc.bottom;
  // On success the pane goes back with a buffer ready, so fill() then only has to clear it.
  if (!p->view.buf.text && !InitDisplayBuffer(&p->view.buf, 1024)) {
    MessageBox(nullptr, "Not Enough memory Variable Usage report", "Error", MB_OK);
    closehost(pane);
    return nullptr;
  }
  return pane;
}

const char *printfile = "TEV_TEMP.TEV";
FILE *printing;

// TevPrintFile's line source: the lines of the temporary file, at most 511
// characters each, without their '\n'.
const char *printline(int first, void *, void *) {
  static char line[512];
  // A nonzero first starts over from the top, closing a file left open by a print that stopped
  // early. At the end the file is closed and printing set to null, so further calls keep returning
  // null.
  if (first) {
    if (printing) fclose(printing);
    printing = fopen(printfile, "r");
  }
  if (!printing) return nullptr;
  if (!fgets(line, sizeof line, printing)) {
    fclose(printing);
    printing = nullptr;
    return nullptr;
  }
  size_t n = strlen(line);
  if (n && line[n - 1] == '\n') line[n - 1] = 0;
  return line;
}

void print(const UsagePane *p) {
  FILE *f = fopen(printfile, "w+");
  if (!f) {
    MessageBox(nullptr, "Can't create temp file for Print ", "Error", MB_OK);
    return;
  }
  tev.CursorWait();
  std::string s = filetext(p);
  fwrite(s.data(), 1, s.size(), f);
  // Closed before printing starts, because printline opens the file again by name and must find
  // all of the text in it.
  fclose(f);
  tev.TevPrintFile("Variable Trace", printline, nullptr, nullptr);
  tev.CursorStd();
}

void save(const UsagePane *p) {
  char name[512] = "";
  OPENFILENAME of = {};
  of.lStructSize = sizeof of;
  of.hwndOwner = kitext.mainwnd;
  // Pairs of label and pattern, each ended by '\0'; the literal's own terminator supplies the
  // extra one that closes the list.
  of.lpstrFilter = "Usage Files(*.use)\0*.use\0All Files(*.*)\0*.*\0";
  of.nFilterIndex = 1;
  of.lpstrFile = name;
  of.nMaxFile = 510;
  of.lpstrTitle = "Save Variable Usage";
  of.lpstrDefExt = "use";
  // OFN_NOCHANGEDIR keeps the current directory, on which the relative name of the temporary print
  // file depends.
  of.Flags = OFN_HIDEREADONLY | OFN_NOCHANGEDIR | OFN_EXPLORER;
  if (GetSaveFileName(&of)) {
    if (FILE *f = fopen(name, "w+")) {
      tev.CursorWait();
      std::string s = filetext(p);
      fwrite(s.data(), 1, s.size(), f);
      fclose(f);
    } else {
      MessageBox(nullptr, name, "Can't write ", MB_OK);
    }
  }
  tev.CursorStd();
}

struct Panes {
  std::vector<HWND> found;
};

// EnumChildWindows also visits the children of children, so it reaches the panes inside their
// frames. TRUE keeps the search going after a match.
BOOL CALLBACK eachpane(HWND h, LPARAM lp) {
  char cls[16];
  if (GetClassName(h, cls, sizeof cls) > 0 && strcmp(cls, "VUSEWIN") == 0) ((Panes *)lp)->found.push_back(h);
  return TRUE;
}

}  // namespace

const ExtWindowKind usagekind = {"VUSEWIN", "VUSEHOST", UsageWndProc, MAKEINTRESOURCE(118), sizeof(UsagePane)};

void OpenFileReport(const char *file) {
  bool any = false;
  // Checked before any window is made, so a file whose traced variables were never accessed opens
  // no empty report.
  for (const VarTrace *t = sarnet.traces; t && !any; t = t->next) any = strcmp(TraceFile(t), file) == 0 && accessed(t);
  if (!any) return;
  std::string name = file;
  HWND pane = openreport("Variable Usage for: " + name, KIND_FILE, name.c_str(), nullptr);
  if (pane && !fill(pane, UsageRecord(pane), true)) closehost(pane);
}

void OpenVariableReport(VarTrace *t) {
  // A trace without a first block has no entries to list, so no window opens.
  if (!t || !t->first) return;
  HWND pane = openreport(std::string(" Usage for: ") + t->var->name, KIND_VARIABLE, nullptr, t);
  if (pane && !fill(pane, UsageRecord(pane), true)) {
    MessageBox(nullptr, "No Usage information ", "Variable Trace", MB_OK);
    closehost(pane);
  }
}

// Clears the pointer in each open report of this trace; the window keeps its text, and gone() then
// answers its commands. t is only compared, never read.
void ForgetTrace(const VarTrace *t) {
  HWND mdi = tev.GetTevMDIWindow();
  if (!mdi) return;
  Panes all;
  EnumChildWindows(mdi, eachpane, (LPARAM)&all);
  for (HWND pane : all.found)
    if (UsagePane *p = UsageRecord(pane))
      if (p->trace == t) p->trace = nullptr;
}

// Returns 1 for a command it handled, even if gone() refused it, and 0 for anything else.
LRESULT UsageCommand(HWND pane, UINT msg, WPARAM wp, LPARAM) {
  UsagePane *p = UsageRecord(pane);
  if (msg != WM_COMMAND || !p) return 0;
  switch (LOWORD(wp)) {
    case UM_REFRESH:
      // Passing false adds the variables not accessed so far, so refreshing a file's report can
      // lengthen it.
      if (!gone(p)) fill(pane, p, false);
      return 1;
    case UM_SAVE:
      if (!gone(p)) save(p);
      return 1;
    case UM_PRINT:
      if (!gone(p)) print(p);
      return 1;
  }
  return 0;
}
