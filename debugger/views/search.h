// The search of the source and browser views: the search records, the
// modeless dialog SEARCH_DLG and the down and up search over a view's lines.
// A view takes part by answering the view messages VM_GETLINECOUNT,
// VM_GETPLAINLINE and VM_SHOWLINE and by keeping its TextViewState in the
// pane word WW_PANE_STATE (for the horizontal move to a match).
#pragma once
#include <cstdint>

#include "winapi.h"

// The commands of the views' "Search" popup.
enum { SEARCH_FIND = 127, SEARCH_NEXT = 128, SEARCH_RESET = 129 };
// The controls of SEARCH_DLG.
enum {
  SEARCH_CANCEL = 100, SEARCH_FINDNEXT = 101, SEARCH_UP = 102, SEARCH_DOWN = 103, SEARCH_LABEL = 104,
  SEARCH_TEXT = 105, SEARCH_GROUP = 106
};
// The main frame's command that destroys a search dialog (lparam: the dialog).
enum { SEARCH_CLOSECMD = 126 };

// One per view that was ever searched, newest first.
struct SearchRecord {
  SearchRecord *next;
  uint8_t changed;     // the dialog's text changed since it was last taken
  uint8_t direction;   // SEARCH_UP or SEARCH_DOWN
  int32_t line;        // line of the last match (1-based); 1 after a reset
  int32_t column;      // its first column in the plain line; -1: no match yet
  int32_t endcolumn;   // column plus the length of the text
  HWND dialog;         // the open search dialog, or null
  HWND view;
  char *text;          // heap copy of the search text, or null
};
extern SearchRecord *searchlist;

// The view's menu commands 127 (open the dialog), 128 (find next) and 129
// (the next down search starts at line 1 again).
void ViewSearch(HWND view, int command);
// The view's record when it has a search text, else null. A view paints
// columns column to endcolumn of line as the match (nothing while column
// is -1).
SearchRecord *FindViewSearch(HWND view);
// The main frame's command 126: destroys the dialog and clears its record's
// dialog.
void CloseSearchDialog(HWND dialog);
// A view that goes away drops its record (and closes its dialog), so that a
// later window with the same handle starts without a search.
void ForgetViewSearch(HWND view);
// Drops every record (at exit).
void FreeViewSearches(void);
