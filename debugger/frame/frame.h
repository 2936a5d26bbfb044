// Services of the debugger's frame that the engine and the command language
// use: list nodes, the numbered message texts, the output sink, the error box
// and the fatal end of the process.
#pragma once
#include <cstddef>

// A zeroed list node of size bytes whose first word is link. FreeNode frees a
// node (null allowed) and answers link.
void *AllocNode(size_t size, void *link);
void *FreeNode(void *node, void *link);

// Text n of the string table (1..99), or " **** Err n ****" when n has none.
// The text lies in one static buffer that the next call overwrites.
const char *GetErrorText(int n);
// puterr of text n; answers 1.
int ReportError(int n);

// The output sink of every command: an active capture (monitor, stack, or
// the command capture of extensions), else the command window with a copy to
// the redirection file, else nowhere.
void WriteOutput(const char *text, int length);

enum { CAPTURESIZE = 20480 };
struct Capture {
  char buf[CAPTURESIZE];
  int pos;   // write position; buf[pos] is always NUL
  int on;
};
struct OutState {
  Capture monitor, stack, command;
  int autocmd;   // output opens a closed command window
  int textresults;   // structures and arrays print as text, not in a window
};
extern OutState outstate;

char *StartMonitorCapture(void);
void StopMonitorCapture(void);
char *StartStackCapture(void);
void StopStackCapture(void);
// The command capture of extensions: each WinitFakeIo starts a new text one
// byte after the last; WinSetFakeIo empties the buffer (before every
// message); WinStopFakeIo ends the capture, keeping the text.
extern "C" char *WinitFakeIo(void);
extern "C" void WinSetFakeIo(void);
extern "C" void WinStopFakeIo(void);

// The command window's stand-in until the window exists: receives the text
// that the sink does not drop. Null (the start) drops it.
typedef void (*OutputWindow)(const char *text, int length);
OutputWindow SetOutputWindow(OutputWindow window);

// The "Error" box of puterr: the null-terminated list of texts is joined and
// shown. Without a display the box prints its caption and text on the error
// output; SetMessageBoxHook replaces that presentation (tests read it).
void ErrorBox(const char *const *texts);
// The "Warning" box, presented the same way.
void WarningBox(const char *text);
typedef void (*MessageBoxHook)(const char *caption, const char *text);
MessageBoxHook SetMessageBoxHook(MessageBoxHook hook);

// The fatal end of the debugger: ends the process with the code. Every fatal
// condition (including fatalerr) comes here; a replaced hook lets tests watch
// it without ending, and callers return when the hook does.
void ExitDebugger(int code);
typedef void (*ExitHook)(int code);
ExitHook SetExitHook(ExitHook hook);

// Hands the line to a loaded extension whose command word begins it: answers
// 1 when one took it.
int CallExtensionCommand(const char *line);
