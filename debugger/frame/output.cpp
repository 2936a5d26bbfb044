// The output sink, the error box and the numbered message texts.
#include <cstdio>
#include <cstring>
#include <string>

#include "command/messages.h"
#include "frame/frame.h"

static const char *const messagetexts[99] = {
#include "messages.inc"
};

const char *GetErrorText(int n) {
  static char text[255];
  if (n >= 1 && n <= 99 && messagetexts[n - 1])
    snprintf(text, sizeof text, "%s", messagetexts[n - 1]);
  else
    snprintf(text, sizeof text, " **** Err %d ****", n);
  return text;
}

int ReportError(int n) {
  puterr(GetErrorText(n), nullptr);
  return 1;
}

static OutputWindow outwindow;

OutputWindow SetOutputWindow(OutputWindow window) {
  OutputWindow old = outwindow;
  outwindow = window;
  return old;
}

OutState outstate;

// Captures are plain appends; text past the buffer's end is cut so the
// buffer always ends in a NUL.
static void capappend(Capture &c, const char *text, int length) {
  int room = CAPTURESIZE - 1 - c.pos;
  if (length > room) length = room > 0 ? room : 0;
  memcpy(c.buf + c.pos, text, length);
  c.pos += length;
  c.buf[c.pos] = 0;
}

static char *startcapture(Capture &c) {
  c.pos = 0;
  c.buf[0] = 0;
  c.on = 1;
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

void WriteOutput(const char *text, int length) {
  if (length <= 0) return;
  if (outstate.monitor.on) return capappend(outstate.monitor, text, length);
  if (outstate.stack.on) return capappend(outstate.stack, text, length);
  if (outstate.command.on) return capappend(outstate.command, text, length);
  // Without a command window the text is dropped, and the redirection file
  // gets no copy either.
  if (!outwindow) return;
  outwindow(text, length);
  if (cmdstate.redirout) putoutfile(text, length);
}

// Headless, a message box shows itself on the error output.
static void printbox(const char *caption, const char *text) {
  size_t len = strlen(text);
  while (len && text[len - 1] == '\n') len--;
  fprintf(stderr, "%s: %.*s\n", caption, (int)len, text);
  fflush(stderr);
}

static MessageBoxHook boxhook = printbox;

MessageBoxHook SetMessageBoxHook(MessageBoxHook hook) {
  MessageBoxHook old = boxhook;
  boxhook = hook ? hook : printbox;
  return old;
}

void ErrorBox(const char *const *texts) {
  std::string joined;
  for (; *texts; texts++) joined += *texts;
  boxhook("Error", joined.c_str());
}

void WarningBox(const char *text) { boxhook("Warning", text); }
