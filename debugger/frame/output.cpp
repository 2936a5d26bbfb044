// The output sink and the command window's text. The numbered message texts
// lie with target memory (model/msgtext.cpp).
#include <cstdio>
#include <cstring>
#include <string>

#include "command/messages.h"
#include "frame/frame.h"
#include "frame/gui.h"

static OutputWindow outwindow;

OutputWindow SetOutputWindow(OutputWindow window) {
  OutputWindow old = outwindow;
  outwindow = window;
  return old;
}

OutState outstate;

// Line by line: the Enter that ends a line goes to the edit control's own
// procedure, so that it breaks the line and runs no command.
static void writecmdwindow(const char *text, size_t length) {
  HWND edit = guiwnds.cmdedit;
  if (!edit) return;
  WNDPROC proc = guiwnds.cmdeditproc ? guiwnds.cmdeditproc : (WNDPROC)GetWindowLongPtr(edit, GWLP_WNDPROC);
  static std::string line;
  const char *end = text + length;
  while (text < end) {
    const char *nl = (const char *)memchr(text, '\n', end - text);
    const char *stop = nl ? nl : end;
    line.assign(text, stop);
    if (outstate.cmdcount > CMDWINDOWLIMIT) {
      // The edit control never fills up: its text starts again.
      SetWindowText(edit, line.c_str());
      SendMessage(edit, EM_SETSEL, line.size(), line.size());
      outstate.cmdcount = 0;
    } else {
      SendMessage(edit, EM_SETSEL, (WPARAM)-1, 0);
      SendMessage(edit, EM_REPLACESEL, 0, (LPARAM)line.c_str());
    }
    if (nl) CallWindowProc(proc, edit, WM_CHAR, '\r', 0);
    outstate.cmdcount += line.size();
    text = nl ? nl + 1 : end;
  }
}

void WriteCommandWindow(const char *text) {
  if (text) writecmdwindow(text, strlen(text));
}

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
  if (outwindow) {
    outwindow(text, length);
  } else {
    // Without a command window the text is dropped, and the redirection
    // file gets no copy either, unless AUTOCMD opens the window.
    if (!guiwnds.cmdwnd) {
      if (!outstate.autocmd) return;
      if (guiwnds.mainwnd) SendMessage(guiwnds.mainwnd, WM_COMMAND, 300, 0);
    }
    writecmdwindow(text, (size_t)length);
  }
  if (cmdstate.redirout) putoutfile(text, length);
}
