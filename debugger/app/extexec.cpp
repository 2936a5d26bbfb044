// Extension API: command execution with its output and errors captured for
// the caller, the event check, the program load and the event mark.
#include <cstdlib>
#include <cstring>
#include <string>

#include "command/dispatch.h"
#include "command/events.h"
#include "frame/frame.h"
#include "frame/gui.h"
#include "api/contract/tevapi.h"

namespace {

// Takes the error texts while a captured command runs: the last one wins.
int takeerror(const char *text) {
  if (!outstate.capmsgon) return 0;
  free(outstate.capmsg);
  outstate.capmsg = strdup(text ? text : "");
  return 1;
}

void copytext(char *buffer, int size, const char *text) {
  size_t n = strlen(text);
  if (n > (size_t)size - 1) n = (size_t)size - 1;
  memcpy(buffer, text, n);
  buffer[n] = 0;
}

}  // namespace

extern "C" {

int ExecTevCommand(const char *line, char *buffer, int size) {
  if (!line) line = "";
  int textresults = outstate.textresults;
  if (!buffer || size <= 0) {
    docmd(line, 1);
    outstate.textresults = textresults;
    return 1;
  }
  // A command of an extension that runs while another captured command
  // runs (its extension calling this again): the outer capture goes on
  // afterwards where it stood, with its own error text.
  Capture &c = outstate.command;
  int outeron = c.on, outerpos = c.pos;
  int outercapon = outstate.capmsgon;
  char *outermsg = outstate.capmsg;
  outstate.capmsgon = 1;
  outstate.capmsg = nullptr;
  ErrorCapture hook = SetErrorCapture(takeerror);
  const char *start = WinitFakeIo();
  outstate.textresults = 1;
  docmd(line, 1);
  buffer[0] = 0;
  WinStopFakeIo();
  outstate.capmsgon = 0;
  SetErrorCapture(hook);
  int result = 1;
  if (outstate.capmsg) {
    copytext(buffer, size, outstate.capmsg);
    free(outstate.capmsg);
    result = 0;
  } else if (*start) {
    copytext(buffer, size, start);
  }
  if (outeron) {
    c.pos = outerpos;
    c.buf[c.pos] = 0;
    c.on = 1;
  }
  outstate.capmsgon = outercapon;
  outstate.capmsg = outermsg;
  outstate.textresults = textresults;
  return result;
}

int CheckEvent(void) { return checkevents(nullptr, nullptr) ? 1 : 0; }

void LoadTargetFile(const char *file) {
  if (!file) return;
  // The load command owns its copy of the name until it returns.
  char *copy = strdup(file);
  if (!copy) return;
  if (guiwnds.mainwnd)
    SendMessage(guiwnds.mainwnd, WM_COMMAND, 102, (LPARAM)copy);
  else
    docmd(("load " + std::string(copy)).c_str(), 1);
  free(copy);
}

void NotifyBkptChanged(void) { MarkEventsChanged(); }

}  // extern "C"
