// The output sink, the error box and the numbered message texts.
#include <cstdio>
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

void WriteOutput(const char *text, int length) {
  if (length <= 0 || !outwindow) return;
  outwindow(text, length);
}

// Headless, a message box shows itself on the error output.
static void printbox(const char *caption, const char *text) {
  fprintf(stderr, "%s: %s\n", caption, text);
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
