// The user's side of loading a program: the Load dialog, the recent files
// of the File menu, Start From, Reload Segment, and the progress dialogs the
// loader and the debug-information reader update while they work.
#pragma once
#include <cstdint>
#include <string>

#include "winapi.h"

// The templates TEVFROM, SEGLOAD, FILELOAD and DEBUGLOAD, as resources of
// the given module (tev's).
void RegisterLoadDialogs(HINSTANCE inst);

// Control ids of the dialogs.
enum {
  FROM_TEXT = 105, FROM_OK = 106,
  SEG_LIST = 300, SEG_ALL = 304, SEG_OK = 305, SEG_CANCEL = 306,
  PROG_FILE = 101, PROG_FUNCLABEL = 102, PROG_FUNCTION = 103, PROG_SEGLABEL = 104, PROG_SEGMENT = 105,
  PROG_ADDRLABEL = 106, PROG_ADDRESS = 107, PROG_SIZELABEL = 108, PROG_SIZE = 109, PROG_BAR = 150,
};

// The Start From text lies with the load command (command/commands.h).
#include "command/commands.h"

// mode 101: the Load dialog, 103: the same titled "Load and Start", 102:
// the given file. The old program's views close only once a file is chosen.
// Answers whether a program was loaded.
bool LoadProgramFile(int mode, const char *file);
// 180-184: [Files] "1"-"5" loaded as 102.
void LoadRecentFile(int id);
// The file goes to the head of [Files], without duplicates, five at most.
void AddRecentFile(const char *file);
// The separator and the items 180-184 at the end of the File menu, once
// (the menu is opened, or a load refreshes them).
void FillRecentFilesMenu(void);
void RefreshRecentFilesMenu(void);
// A name split at its last '/' or '\' into [Load] Directory and File.
void SplitLoadName(const std::string &name, std::string &dir, std::string &file);

// TEVFROM: answers 1 when the user confirmed, 0 for Escape.
int ShowStartFromDialog(void);
// "&Reload Segment": SEGLOAD over the program's sections.
void ShowSegmentList(void);

// The progress dialogs: FILELOAD ("File Load", the file in field 101) and
// DEBUGLOAD ("Building Debug Data"), one at a time, opened (1) and closed
// (0) by the load sequence. The setters do nothing while none is open; the
// loader reaches them through its progress seam while one is.
void ShowFileLoadProgress(int on, const char *name);
void ShowDebugLoadProgress(int on, uint32_t total);
void SetProgressFileText(const char *text);
void SetProgressFunctionText(const char *text);
void ClearLoadProgressTexts(void);
void StartSegmentProgress(const char *name, uint32_t address, uint32_t size);
void ClearSegmentProgressTexts(void);
// Adds n to the count done, lets Cancel and Escape act, and paints the bar.
void AdvanceLoadProgress(uint32_t n);
void SetVerifyProgressMode(void);
// The open progress dialog, or null.
HWND LoadProgressDialog(void);
// The width in pixels of the done part of a bar of the given width.
int ProgressWidth(int width, uint64_t done, uint64_t total);
