// The analyzer's shell: entries, the "&Metrics" menu and its commands, the
// window classes, and the load callback.
#include <cstdarg>
#include <cstring>

#include "analyzer.h"

// Connects the analyzer's panes and reports to the debugger through a menu, a command switch and a
// load callback. InitExtension prepares the drawing objects, registers the menu resources and
// hands the kit a skeleton that holds command(), load() and initmenu(). command() turns a menu
// offset into a pane, a report or a change of state, asking first for a file or function where the
// choice needs one. The recording flags, the source toggle and the file chain live in the analyzer
// record between calls. WriteReport saves a built text under a name the user picks, and
// ShowBuiltText lays out a filled pane and paints it.
AnalyzerState analyzer;

namespace {

// The nesting is carried by the flags alone: MF_POPUP opens a level that the following items fill,
// and MF_END marks the last item of a level. "&Reports" under Chronology has both, so it is the
// last item of Chronology and also opens a level of its own, which CMD_CHRONOFUNC closes. Moving
// or adding a last item means moving its MF_END too.
const MENUITEMDEF metrics[] = {
    {MF_POPUP | MF_GRAYED | MF_END, 0, "&Metrics"},
    {MF_POPUP, 0, "Chronology"},
    {0, CMD_CHRONOSTART, "&Start"},
    {MF_GRAYED, CMD_CHRONOSTOP, "S&top"},
    {MF_SEPARATOR, 0, nullptr},
    {0, CMD_CHRONOSHOW, "&Show"},
    {MF_POPUP | MF_END, 0, "&Reports"},
    {0, CMD_CHRONOFULL, "&Full"},
    {0, CMD_CHRONOFILE, "F&ile"},
    {MF_END, CMD_CHRONOFUNC, "F&ucntion"},
    {MF_POPUP, 0, "Code Coverage"},
    {MF_POPUP, 0, "&View"},
    {0, 11, "&Full"},
    {0, 12, "F&ile"},
    {0, 13, "F&unction"},
    {MF_POPUP | MF_END, 0, "U&ncovered Code"},
    {0, 14, "&Full"},
    {0, 15, "F&ile"},
    {MF_END, 16, "F&unction"},
    {MF_POPUP | MF_END, 0, "&Reports"},
    {0, CMD_ADDSOURCE, "&Add Source"},
    {MF_SEPARATOR, 0, nullptr},
    {0, 17, "&Full"},
    {0, 18, "F&ile"},
    {0, 19, "F&unction"},
    {MF_POPUP | MF_END, 0, "U&ncovered Code"},
    {0, 20, "&Full"},
    {0, 21, "F&ile"},
    {MF_END, 22, "F&unction"},
    {MF_POPUP | MF_END, 0, "Performance"},
    {0, CMD_PERFVIEW, "View"},
    {0, CMD_PERFZERO, "Zero"},
    {MF_POPUP | MF_END, 0, "&Reports"},
    {MF_POPUP, 0, "&Full"},
    {0, CMD_PERFFILE, "Sort by &File"},
    {0, CMD_PERFCALLS, "Sort by &Calls"},
    {MF_END, CMD_PERFTIME, "Sort by &Time"},
    {MF_POPUP | MF_END, 0, "F&ile"},
    {0, CMD_PERFFILECALLS, "Sort by &Calls"},
    {MF_END, CMD_PERFFILETIME, "Sort by &Time"},
};
const MENUITEMDEF perfmenu[] = {
    {0, PM_REFRESH, "&Refresh"}, {0, PM_FILESORT, "&File Sort"}, {0, PM_CALLSORT, "&Call Sort"},
    {0, PM_TIMESORT, "&Time Sort"}, {MF_END, PM_SAVE, "&Save"},
};
const MENUITEMDEF chronomenu[] = {{0, PM_REFRESH, "&Refresh"}, {MF_END, PM_SAVE, "&Save"}};
const MENUITEMDEF covermenu[] = {
    {0, CM_REFRESH, "&Refresh"}, {0, CM_SAVE, "&Save"}, {MF_END, CM_PRINT, "&Print"}};

// The order follows the command offsets: entry 11, "Show Full Code Coverage", belongs to menu item
// 11, and entry 22, "Report Function Non Covered Code", to item 22. A new command needs its text
// at the matching index.
const char *const help[NCOMMANDS] = {
    "View Chronology", "Write Full Chronolgy", "Write File Chronology", "Write Function Chronology",
    "View Performance", "Zero Performance Data", "Write File Performance Report",
    "Write Performance sorted by Calls", "Write Performance Sorted by Time",
    "Write File performance data sorted by Calls", "Write File performance data sorted by Time",
    "Show Full Code Coverage", "Show File Code Coverage", "Show Function Code Coverage",
    "Show Full Non Covered Code", "Show File Non Covered Code", "Show Function Non Covered Code",
    "Report Full Coverage Code", "Report File Coverage Code", "Report Function Coverage Code",
    "Report Full Non Covered Code", "Report File Non Covered Code", "Report Function Non Covered Code",
    "Toggle Source Inclusion for Reports", "Start Chronology", "Stop Chronology",
};

// "&Start" and "S&top": items 0 and 1 of the Chronology popup, the first
// item of "&Metrics".
void chronology(int on) {
  // chronoon follows the switch, while chronoever stays 1 after a stop, so it still tells that a
  // chronology was started since the last load.
  analyzer.chronoon = on;
  if (on) analyzer.chronoever = 1;
  // The popup is found by position, from the main menu through the kit's two indexes to its first
  // item. When it is not there, just the graying is skipped; the flags and the debugger's
  // recording still change.
  HMENU own = GetSubMenu(GetSubMenu(GetMenu(kitext.mainwnd), kitext.menupos), kitext.itemindex);
  if (HMENU chrono = GetSubMenu(own, 0)) {
    EnableMenuItem(chrono, 0, MF_BYPOSITION | (on ? MF_GRAYED : MF_ENABLED));
    EnableMenuItem(chrono, 1, MF_BYPOSITION | (on ? MF_ENABLED : MF_GRAYED));
  }
  tev.SetChronology(on);
}

// Brings the flag, the two menu items and the debugger to the same stopped state.
void initmenu(void) { chronology(0); }

void load(const char *, int phase) {
  // Phase 1 takes over the new file chain. A chronology still running at that moment counts for
  // the new program, so chronoever restarts from chronoon and not from 0.
  if (phase == 1) {
    analyzer.files = tev.GetFileChain();
    analyzer.chronoever = analyzer.chronoon;
    return;
  }
  // In any other phase the coverage and performance windows are closed before the file chain is
  // dropped.
  CloseExtensionWindows("COVERWIN");
  CloseExtensionWindows("PERFWIN");
  analyzer.files = nullptr;
}

const char *choosefile() { return tev.SelectSourceFile(); }
const char *choosefunction() { return tev.SelectSourceFunction(); }

void command(int offset) {
  const char *name = nullptr;
  switch (offset) {
    case CMD_CHRONOSHOW: OpenChronology(); return;
    case CMD_CHRONOFULL: WriteChronologyReport(1, nullptr); return;
    case CMD_CHRONOFILE:
      // A null name means no file was chosen, and nothing is written. The name is copied into a
      // string that lives until the report call returns, so the report does not depend on the
      // debugger's own buffer.
      if ((name = choosefile())) WriteChronologyReport(2, std::string(name).c_str());
      return;
    case CMD_CHRONOFUNC:
      if ((name = choosefunction())) WriteChronologyReport(3, std::string(name).c_str());
      return;
    case CMD_PERFVIEW: OpenPerformance(PK_WHOLE, nullptr); return;
    case CMD_PERFZERO: ZeroPerformance(); return;
    case CMD_PERFFILE: WritePerformanceReport(nullptr, PM_FILESORT); return;
    case CMD_PERFCALLS: WritePerformanceReport(nullptr, PM_CALLSORT); return;
    case CMD_PERFTIME: WritePerformanceReport(nullptr, PM_TIMESORT); return;
    case CMD_PERFFILECALLS:
    case CMD_PERFFILETIME:
      if ((name = choosefile()))
        WritePerformanceReport(std::string(name).c_str(), offset == CMD_PERFFILECALLS ? PM_CALLSORT : PM_TIMESORT);
      return;
    case CMD_ADDSOURCE:
      analyzer.addsource = !analyzer.addsource;
      // The installed menu's ids are the command offsets raised by kitext.base, so the base is
      // added before the item is looked up by command.
      CheckMenuItem(GetMenu(kitext.mainwnd), kitext.base + CMD_ADDSOURCE,
                    MF_BYCOMMAND | (analyzer.addsource ? MF_CHECKED : MF_UNCHECKED));
      return;
    case CMD_CHRONOSTART: chronology(1); return;
    case CMD_CHRONOSTOP: chronology(0); return;
  }
  // The twelve coverage commands are two runs of six, views and reports, each ordered full, file,
  // function for covered code and then the same for uncovered code. The fifth view has kind 5 and
  // scope (5 - 1) % 3 = 1, so it asks for a file.
  if (offset >= CMD_COVERVIEW && offset < CMD_COVERREPORT + 6) {
    bool report = offset >= CMD_COVERREPORT;
    int kind = offset - (report ? CMD_COVERREPORT : CMD_COVERVIEW) + 1;
    int scope = (kind - 1) % 3;   // 0 full, 1 file, 2 function
    std::string chosen;
    if (scope) {
      name = scope == 1 ? choosefile() : choosefunction();
      if (!name) return;
      chosen = name;
    }
    // A full listing passes null as its selection. The string chosen outlives both calls below,
    // which keeps sel valid.
    const char *sel = scope ? chosen.c_str() : nullptr;
    // The report gets the raw command offset, while the pane gets the kind from 1 to 6.
    if (report) WriteCoverageReport(offset, sel);
    else OpenCoverage(kind, sel);
  }
}

// The 2 is the number of entries in analyzerkinds and must change with that table.
const ExtSkeleton skeleton = {KIT_BIND_DEBUG | KIT_BIND_CYCLE,
                              "&Analyzer",
                              MAKEINTRESOURCE(101),
                              NCOMMANDS,
                              command,
                              help,
                              analyzerkinds,
                              2,
                              load,
                              initmenu};

}  // namespace

// PERFWIN and COVERWIN are also the names load() closes windows by, so a rename has to be made in
// both places. The last field is the size of the pane's record.
const ExtWindowKind analyzerkinds[2] = {
    {"PERFWIN", "PERFHOST", PerfWndProc, MAKEINTRESOURCE(102), sizeof(PerfPane)},
    {"COVERWIN", "COVERHOST", CoverWndProc, MAKEINTRESOURCE(105), sizeof(CoverPane)},
};

// Bit 0 rules a file out whatever else is set; otherwise bit 1 or bit 2 is enough. Flags 4 are
// taken, flags 5 are not.
bool FileTakenForLines(const FileRecord *f) { return !(f->flags & 1) && (f->flags & 6); }
bool FileTakenForFunctions(const FileRecord *f) { return !(f->flags & 1) && (f->flags & 8); }
// A record with no successor is not taken, so the last one of a chain is left out, as are records
// without a name and names that start with a dot.
bool FunctionTaken(const FunctionRecord *fn) { return fn->next && fn->name && fn->name[0] != '.'; }

std::string Format(const char *fmt, ...) {
  va_list ap;
  va_start(ap, fmt);
  char small[256];
  int n = vsnprintf(small, sizeof small, fmt, ap);
  va_end(ap);
  // vsnprintf answers the full length without the NUL, so 255 characters still fit here and 256
  // take the second pass. A negative answer, a formatting error, gives an empty string.
  if (n < (int)sizeof small) return std::string(small, n > 0 ? n : 0);
  std::string s((size_t)n + 1, '\0');
  // The first pass has used up the argument list, so it is started again before the second.
  va_start(ap, fmt);
  vsnprintf(s.data(), s.size(), fmt, ap);
  va_end(ap);
  s.resize((size_t)n);
  return s;
}

void WriteReport(const ReportFile &kind, const std::function<std::string()> &build) {
  char name[512] = "";
  OPENFILENAME of = {};
  of.lStructSize = sizeof of;
  of.hwndOwner = kitext.mainwnd;
  of.lpstrFilter = kind.filter;
  of.nFilterIndex = 1;
  of.lpstrFile = name;
  of.nMaxFile = 510;
  of.lpstrTitle = kind.title;
  of.lpstrDefExt = kind.ext;
  of.Flags = OFN_HIDEREADONLY | OFN_NOCHANGEDIR | (kind.explorer ? OFN_EXPLORER : 0);
  if (!GetSaveFileName(&of)) return;
  FILE *fp = fopen(name, "w+");
  if (!fp) {
    MessageBox(nullptr, name, "Can't write ", MB_OK);
    return;
  }
  tev.CursorWait();
  // The text is built only after a file name was chosen and the file opened, so a cancelled dialog
  // or a failed open costs no build. An existing file is already emptied by then.
  std::string text = build();
  fwrite(text.data(), 1, text.size(), fp);
  fclose(fp);
  tev.CursorStd();
}

void ShowBuiltText(HWND host, HWND pane, UINT layout) {
  // The layout message goes first so that the scroll update works on the new text's measures.
  // SendMessage returns only once the pane has handled each one.
  SendMessage(pane, layout, 0, 0);
  SendMessage(pane, VM_UPDATESCROLL, 0, 0);
  InvalidateRect(pane, nullptr, TRUE);
  ShowWindow(host, SW_SHOW);
  UpdateWindow(host);
  UpdateWindow(pane);
}

KIT_EXPORT int InitExtension(HWND mainwnd, HINSTANCE tevmodule, HINSTANCE self) {
  // The brush doubles as the mark that the setup was done, so a repeated call creates no second
  // brush or pen and keeps the current sort order.
  if (!analyzer.red) {
    analyzer.screenw = GetSystemMetrics(SM_CXSCREEN);
    analyzer.menuh = GetSystemMetrics(SM_CYMENU);
    analyzer.red = CreateSolidBrush(RGB(255, 0, 0));
    analyzer.dotted = CreatePen(PS_DOT, 1, RGB(255, 0, 0));
    analyzer.defsort = PM_FILESORT;
  }
  // The menus are registered before the kit starts, because the skeleton and the window kinds
  // refer to them by these numbers.
  RegisterMenuResource(self, MAKEINTRESOURCE(101), metrics);
  RegisterMenuResource(self, MAKEINTRESOURCE(102), perfmenu);
  RegisterMenuResource(self, MAKEINTRESOURCE(103), chronomenu);
  RegisterMenuResource(self, MAKEINTRESOURCE(105), covermenu);
  return KitInitExtension(&skeleton, mainwnd, tevmodule, self);
}
KIT_EXPORT int CheckExtension(const char *, int exectype) { return exectype == 1; }
KIT_EXPORT const char *GetCommandName(void) { return "Performance"; }
KIT_EXPORT const char *GetExtensionDescription(void) { return "Performance Analysis"; }
KIT_EXPORT const char *GetExtensionHelp(void) { return "Performance Interface\r\n"; }
KIT_EXPORT const char *GetExtensionVersion(void) { return "V1.00a (01 AUG 2002)"; }
KIT_EXPORT int GetExtensionLoadType(void) { return 4; }
KIT_EXPORT int CloseExtension(void) { return KitCloseExtension(); }
KIT_EXPORT LRESULT CALLBACK HookMenuProc(int code, WPARAM wp, LPARAM lp) { return KitHookMenuProc(code, wp, lp); }
KIT_EXPORT void MenuSelect(int id) { KitMenuSelect(id); }
