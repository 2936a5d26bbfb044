// The output sink of the commands: the captures, the batch sink, the windows
// through uinotify, and the copy to the redirection file.
#include "command/output.h"

#include <cstdlib>
#include <cstring>

#include "command/messages.h"
#include "command/notify.h"

OutState outstate;

static OutputWindow outwindow;

OutputWindow SetOutputWindow(OutputWindow window) {
  OutputWindow old = outwindow;
  outwindow = window;
  return old;
}

static OutputFlush outflush;

void SetOutputFlush(OutputFlush flush) { outflush = flush; }

void FlushOutput(void) {
  if (outflush) outflush();
}

static ErrorCapture errcapture;

ErrorCapture SetErrorCapture(ErrorCapture capture) {
  ErrorCapture old = errcapture;
  errcapture = capture;
  return old;
}

int CaptureErrorText(const char *text) { return errcapture ? errcapture(text) : 0; }

int SetTextResults(int on) {
  int old = outstate.textresults;
  outstate.textresults = on;
  return old;
}

// Captures are plain appends; text past the buffer's end is cut so the
// buffer always ends in a NUL.
static void capappend(Capture &c, const char *text, int length) {
  int room = CAPTURESIZE - 1 - c.pos;
  if (length > room) {
    length = room > 0 ? room : 0;
    c.cut = 1;
  }
  memcpy(c.buf + c.pos, text, length);
  c.pos += length;
  c.buf[c.pos] = 0;
}

static char *startcapture(Capture &c) {
  c.pos = 0;
  c.buf[0] = 0;
  c.on = 1;
  c.cut = 0;
  return c.buf;
}

char *StartMonitorCapture(void) { return startcapture(outstate.monitor); }
void StopMonitorCapture(void) { outstate.monitor.on = 0; }
char *StartStackCapture(void) { return startcapture(outstate.stack); }
void StopStackCapture(void) { outstate.stack.on = 0; }

char *WinitFakeIo(void) {
  Capture &c = outstate.command;
  if (c.pos > CAPTURESIZE - 2) c.pos = CAPTURESIZE - 2;
  c.buf[c.pos++] = 0;
  c.buf[c.pos] = 0;
  c.on = 1;
  return c.buf + c.pos;
}

void WinSetFakeIo(void) {
  outstate.command.pos = 0;
  outstate.command.buf[0] = 0;
}

void WinStopFakeIo(void) { outstate.command.on = 0; }

static bool lineopen;

bool OutputLineOpen(void) { return lineopen; }

void WriteOutput(const char *text, int length) {
  if (length <= 0) return;
  if (outstate.monitor.on) return capappend(outstate.monitor, text, length);
  if (outstate.stack.on) return capappend(outstate.stack, text, length);
  if (outstate.command.on) return capappend(outstate.command, text, length);
  if (outwindow)
    outwindow(text, length);
  else
    uinotify.output(text, length);
  lineopen = text[length - 1] != '\n';
  // The file asked for gets the output whether or not a window shows it:
  // a redirection that stayed empty while the window was closed lost it.
  if (cmdstate.redirout) putoutfile(text, length);
}

// Takes the error texts while a command capture runs: the last one wins.
static int takeerror(const char *text) {
  if (!outstate.capmsgon) return 0;
  free(outstate.capmsg);
  outstate.capmsg = strdup(text ? text : "");
  return 1;
}

CommandCapture::CommandCapture() {
  textresults = outstate.textresults;
  outeron = outstate.command.on;
  outerpos = outstate.command.pos;
  outercut = outstate.command.cut;
  outercapon = outstate.capmsgon;
  outermsg = outstate.capmsg;
  outstate.capmsgon = 1;
  outstate.capmsg = nullptr;
  outerhook = SetErrorCapture(takeerror);
  // Without an outer capture the buffer is all this one's: a text left by
  // an earlier command (one that filled it) would leave no room.
  if (!outeron) WinSetFakeIo();
  start = WinitFakeIo();
  outstate.command.cut = 0;
  outstate.textresults = 1;
}

void CommandCapture::stop() {
  if (stopped) return;
  stopped = true;
  WinStopFakeIo();
  outstate.capmsgon = 0;
  SetErrorCapture(outerhook);
  text = start;
  error = outstate.capmsg;
  cut = outstate.command.cut != 0;
}

CommandCapture::~CommandCapture() {
  stop();
  free(outstate.capmsg);
  if (outeron) {
    Capture &c = outstate.command;
    c.pos = outerpos;
    c.buf[c.pos] = 0;
    c.on = 1;
  }
  outstate.command.cut = outercut;
  outstate.capmsgon = outercapon;
  outstate.capmsg = outermsg;
  outstate.textresults = textresults;
}
