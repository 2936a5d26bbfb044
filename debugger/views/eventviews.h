// The events browser (a "BREAKPOINTS" text view with one line per user
// event) and the event editors: the Code, Data and Time Event Editors, which
// build an event command and run it as if it had been typed.
#pragma once
#include "frame/displaybuf.h"
#include "winapi.h"

struct EventRecord;

// Browse > Events: a new events browser, or "NO DEFINED EVENTS".
void BrowseEvents(void);
// The lines of every user event, each after its mark byte, appended to the
// buffer; the text, or null when the buffer could not grow.
char *BuildEventListText(DisplayBuffer *buffer);
// Rebuilds an events browser's text from the event list (any change).
void RebuildEventsBrowser(HWND pane);
// Paints one event line at (x, y) on its mark's colour up to the right edge.
void DrawEventLine(EventRecord *event, HDC dc, int x, int y, int right);
// Save and Print of an events browser pane.
void SaveEventList(HWND pane);
void PrintEventList(HWND pane);

// Registers BKPTEDIT, BKPTDEDIT and BKPTTEDIT with the module (tev's).
void RegisterEventDialogs(HINSTANCE inst);
// EditEvent (viewsvc.h) opens them: 805 the code editor, 806 the data
// editor, 807 the time editor, 0 by the event's class; 803 (the popups'
// Edit) edits the event in place.
