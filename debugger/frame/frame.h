// Services of the debugger's frame that the engine and the command language
// use: the output sink and the message boxes. List nodes, the numbered
// message texts, the error box and the fatal end lie below (model/sink.h).
#pragma once
#include <cstddef>

#include "model/sink.h"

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
  size_t cmdcount;   // characters put into the command window since its text was replaced
  // An extension's captured command takes its error texts: the last one.
  int capmsgon;
  char *capmsg;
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

// The batch mode's command window: receives the text that the sink would
// put into the command window. Null (the start) uses the real window.
typedef void (*OutputWindow)(const char *text, int length);
OutputWindow SetOutputWindow(OutputWindow window);
// Appends text to the command window, line by line; nothing when it is not
// open. Once more than CMDWINDOWLIMIT characters went in since the text was
// last replaced, the next line replaces the whole text.
enum { CMDWINDOWLIMIT = 53248 };
void WriteCommandWindow(const char *text);
// The prompt just written waits for a command (1), or a command began (0):
// text written while it waits goes on lines of its own before the prompt's.
void SetPromptWaiting(int waiting);
// The messages of a run while the command window is closed (its stop
// message): StartRunMessages forgets the last; RunEndStatus answers the
// left status text at the run's end, the last message line when there was
// one, else "Command"; CommandStatus puts "Command" back for the next
// command.
void StartRunMessages(void);
const char *RunEndStatus(void);
void CommandStatus(void);

// The message boxes. Texts are joined whole. Without a display a box prints
// its caption and text on the error output and takes its default button.
// ErrorBox (model/sink.h) shows the "Error" box through the frame's.
// Caption "Info"; answers 0.
int InfoBox(const char *text, ...);
// Caption "Error" with Yes and No: 1 for Yes, else 0.
int ErrorYesNoBox(const char *text, ...);
void WarningBox(const char *text);
// Replaces the presentation of these boxes (engine tests read them); the
// default button answers.
typedef void (*MessageBoxHook)(const char *caption, const char *text);
MessageBoxHook SetMessageBoxHook(MessageBoxHook hook);
// The taker of error texts while an extension's command execution captures
// them: answers 1 when it took the text (no box is shown then).
typedef int (*ErrorCapture)(const char *text);
ErrorCapture SetErrorCapture(ErrorCapture capture);
int CaptureErrorText(const char *text);

// Hands the line to a loaded extension whose command word begins it: answers
// 1 when one took it.
int CallExtensionCommand(const char *line);
