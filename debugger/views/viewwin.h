// What the single-instance windows of the views (registers, stack) share:
// their MDI host at the remembered place, the place kept when they close,
// saving a text through the save dialog and printing lines.
#pragma once
#include <string>
#include <vector>

#include "winapi.h"

// A host frame (MDI child of the client) at the saved rectangle when the
// arrangement is free and one was saved, else at the default place; null
// without an MDI client or when it cannot be made.
HWND CreateViewHost(const char *cls, const char *title, const RECT *saved);
// Destroys the host's panes (words WW_HOST_PANE0 and 1) with their menu
// bars and clears the words.
void DestroyHostPanes(HWND host);
// The host's rectangle relative to the MDI client, as the next opening in
// the free arrangement takes it.
void KeepHostRect(HWND host, RECT *saved);
// The save dialog (owner, filter pairs ending in an empty name, title);
// the text is written to the file chosen. Answers 0 on cancel; an
// unwritable file is reported with "Can't write " and its name. A name
// without an extension takes defext (no dot) when one is given.
int SaveViewText(HWND owner, const char *filter, const char *title, const std::string &text,
                 const char *defext = nullptr);
// Writes the text to the file; "Can't write " and the name when it cannot
// be written whole (nothing is left then). 1 when written.
int WriteViewText(const char *name, const std::string &text);
// A window class a view cannot do without is missing: the text in an
// "Error" box, then the debugger ends with the code.
void ViewClassFatal(const char *text, int code);
// A pane class of this module: window words for the pane's menu bar and
// record, the icon resource, the arrow cursor and a white background;
// double clicks always, with the extra style bits. Answers the class atom,
// 0 when it is not registered.
ATOM RegisterPaneClass(const char *name, WNDPROC proc, const char *icon, UINT style = 0);
// TevPrintFile of the lines under the title.
void PrintViewLines(const char *title, const std::vector<std::string> &lines);
