// Extension API: command execution with its output and errors captured for
// the caller, the event check, the program load and the event mark.
#include <cstring>
#include <string>

#include "command/dispatch.h"
#include "command/events.h"
#include "command/output.h"
#include "frame/frame.h"
#include "frame/gui.h"
#include "api/contract/tevapi.h"

namespace {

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
  // A buffer with a negative size has no room even for the error text:
  // nothing runs.
  if (buffer && size < 0) return 0;
  if (!buffer || size == 0) {
    int textresults = outstate.textresults;
    docmd(line, 1);
    SetTextResults(textresults);
    return 1;
  }
  // A command of an extension may run while another captured command runs
  // (its extension calling this again): the scope keeps the outer one.
  CommandCapture capture;
  docmd(line, 1);
  buffer[0] = 0;
  capture.stop();
  if (capture.error) {
    copytext(buffer, size, capture.error);
    return 0;
  }
  // Output beyond what a capture holds is lost: an answer of success would
  // pass the beginning off as the whole.
  if (capture.cut) {
    const char *text =
        "output cut: the command printed more than a captured command holds (20 KB); print less or send it to "
        "a file (output FILE)\n";
    copytext(buffer, size, text);
    return 0;
  }
  if (*capture.text) copytext(buffer, size, capture.text);
  return 1;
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
