// The output sink of the commands and its captures. Text that none of them
// takes goes up to the windows (command/notify.h).
#pragma once
#include <cstddef>

// The output sink of every command: an active capture (monitor, stack, or
// the command capture of extensions), else the batch sink or the windows
// (uinotify.output), with a copy to the redirection file.
void WriteOutput(const char *text, int length);
// True when the last text that went to the window or the batch sink did not
// end its line: a message that interrupts it starts a line of its own.
bool OutputLineOpen(void);

enum { CAPTURESIZE = 20480 };
struct Capture {
  char buf[CAPTURESIZE];
  int pos;   // write position; buf[pos] is always NUL
  int on;
  int cut;   // text was dropped at the end of the buffer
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
// put into the command window. Null (the start) hands it to the windows.
typedef void (*OutputWindow)(const char *text, int length);
OutputWindow SetOutputWindow(OutputWindow window);
// The batch sink writes whole lines; FlushOutput hands on what it holds of a
// line not yet ended: before a run, a pause, the next command line read, a
// child process and the end. Null (the start) has nothing to flush.
typedef void (*OutputFlush)(void);
void SetOutputFlush(OutputFlush flush);
void FlushOutput(void);
// The taker of error texts while an extension's command execution captures
// them: answers 1 when it took the text (no box is shown then).
typedef int (*ErrorCapture)(const char *text);
ErrorCapture SetErrorCapture(ErrorCapture capture);
int CaptureErrorText(const char *text);

// Structures and arrays print as text (1) or open their windows (0): the
// command window and batch runs ask for text. Answers the setting before.
int SetTextResults(int on);

// Commands run for a caller who gets what they print and the error they
// report (an extension's ExecTevCommand): while the scope lasts, their
// output goes into the command capture as a new text after any outer
// capture's, their error texts are taken instead of shown (the last one
// kept), and structures and arrays print as text. stop ends the capture;
// the end of the scope puts back the output state as it found it: an outer
// capture goes on where it stood, with its own error text.
struct CommandCapture {
  CommandCapture();
  ~CommandCapture();
  CommandCapture(const CommandCapture &) = delete;
  CommandCapture &operator=(const CommandCapture &) = delete;
  void stop();
  // After stop, until the end of the scope: the text printed, and the last
  // error text or null.
  const char *text = nullptr;
  const char *error = nullptr;
  // The output did not fit the capture: text holds its beginning.
  bool cut = false;

  // What the scope found, to put back.
  int outeron, outerpos, outercapon, outercut, textresults;
  char *outermsg;
  ErrorCapture outerhook;
  const char *start;
  bool stopped = false;
};
