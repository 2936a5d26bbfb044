// analyzer: coverage, performance and chronology views and reports over the
// counters the debugger keeps while it simulates.
#pragma once
#include <cstdio>
#include <functional>
#include <string>

#include "panes.h"

// Command offsets of the "&Metrics" menu.
enum {
  CMD_CHRONOSHOW = 0, CMD_CHRONOFULL = 1, CMD_CHRONOFILE = 2, CMD_CHRONOFUNC = 3,
  CMD_PERFVIEW = 4, CMD_PERFZERO = 5, CMD_PERFFILE = 6, CMD_PERFCALLS = 7, CMD_PERFTIME = 8,
  CMD_PERFFILECALLS = 9, CMD_PERFFILETIME = 10,
  CMD_COVERVIEW = 11,     // 11..16: views of kinds 1..6
  CMD_COVERREPORT = 17,   // 17..22: reports of the same selections
  CMD_ADDSOURCE = 23, CMD_CHRONOSTART = 24, CMD_CHRONOSTOP = 25,
  NCOMMANDS = 26,
};
// Pane commands of the local menus.
enum {
  PM_REFRESH = 40001, PM_FILESORT = 40002, PM_CALLSORT = 40003, PM_TIMESORT = 40004, PM_SAVE = 40005,
  CM_REFRESH = 40009, CM_SAVE = 40010, CM_PRINT = 40011,
};
// Performance window kinds.
enum { PK_WHOLE = 1, PK_FILE = 2, PK_CHRONO = 16 };

// The extension's state besides the kit's.
struct AnalyzerState {
  FileRecord *files;      // the program's file chain, null while none is loaded
  int chronoon;           // the chronology is switched on
  int chronoever;         // it was on since this program was loaded
  int addsource;          // coverage reports carry the source text
  int screenw, menuh;
  HBRUSH red;
  HPEN dotted;
  int defsort;            // new performance windows: by file
};
extern AnalyzerState analyzer;

// A coverage window's pane record.
struct CoverPane {
  PaneView view;
  int kind;               // 1..6
  char *name;             // the selection's file or function (heap)
};
// A performance or chronology window's pane record.
struct PerfPane {
  PaneView view;
  int kind, sort;
  int barw;               // pixels: a quarter of the screen in whole characters
  int namecol;            // characters
  uint64_t totalcalls, totalcycles;   // 64 bits: sums of 32-bit counters
  uint32_t endstamp, minstamp;
  FileRecord *file;       // kind 2
};

extern const ExtWindowKind analyzerkinds[2];   // PERFWIN, COVERWIN

// Helpers shared by the views and reports.
bool FileTakenForLines(const FileRecord *f);
bool FileTakenForFunctions(const FileRecord *f);
bool FunctionTaken(const FunctionRecord *fn);   // not the file scope, not '.'
// Asks for a report file with the save dialog and writes the text that
// build gives into it, under the wait cursor. Nothing happens when the dialog
// is cancelled; a file that cannot be created gives the box "Can't write "
// with the path, and nothing is written.
struct ReportFile {
  const char *filter, *ext, *title;
  bool explorer;
};
void WriteReport(const ReportFile &kind, const std::function<std::string()> &build);
// printf into a string.
std::string Format(const char *fmt, ...) __attribute__((format(printf, 1, 2)));
// Sends a newly built text to its pane and shows it.
void ShowBuiltText(HWND host, HWND pane, UINT layout);

// Coverage (kind 1..6; name for file and function scopes).
void OpenCoverage(int kind, const char *name);
void WriteCoverageReport(int offset, const char *name);
void PrintCoverage(int offset, const char *name);
LRESULT CALLBACK CoverWndProc(HWND pane, UINT msg, WPARAM wp, LPARAM lp);

// Performance.
void OpenPerformance(int kind, FileRecord *file);
void WritePerformanceReport(const char *file, int sort);
void ZeroPerformance(void);
LRESULT CALLBACK PerfWndProc(HWND pane, UINT msg, WPARAM wp, LPARAM lp);

// Chronology.
void OpenChronology(void);
void BuildChronologyText(HWND pane, PerfPane *p);
void WriteChronologyReport(int scope, const char *name);   // 1 full, 2 file, 3 function
