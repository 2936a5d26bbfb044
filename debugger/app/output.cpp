// The output sink and the command window's text. The numbered message texts
// lie with target memory (model/msgtext.cpp).
#include <cstdio>
#include <cstring>
#include <string>

#include "command/messages.h"
#include "command/runstate.h"
#include "frame/frame.h"
#include "frame/gui.h"
#include "app/mainframe.h"
#include "views/viewsvc.h"


// While the prompt waits: where its line starts, and where the text written
// meanwhile goes (-1: nothing written yet) with whether its line is done.
static struct {
  int promptline = -1;
  int at = -1;
  bool linedone;
} waiting;

static int lastlinestart(HWND edit) {
  int count = (int)SendMessage(edit, EM_GETLINECOUNT, 0, 0);
  return (int)SendMessage(edit, EM_LINEINDEX, count - 1, 0);
}

void SetPromptWaiting(int on) {
  FlushCommandText();
  HWND edit = guiwnds.cmdedit;
  waiting.promptline = on && edit ? lastlinestart(edit) : -1;
  waiting.at = -1;
}

// Puts text at a position of the edit text in one change (a line at a time
// would move the caret and the scroll bars for each); its line breaks go in
// as the edit's own.
static void insertat(HWND edit, int pos, const std::string &text) {
  if (text.empty()) return;
  SendMessage(edit, EM_SETSEL, pos, pos);
  SendMessage(edit, EM_REPLACESEL, 0, (LPARAM)text.c_str());
}

// Text that comes while the prompt waits (a stop message of a run started
// from a menu) goes on its own lines above the prompt's line, which keeps
// what was typed on it and the caret.
static void writebeforeprompt(HWND edit, const char *text, size_t length) {
  int total = GetWindowTextLength(edit);
  DWORD selstart = 0, selend = 0;
  SendMessage(edit, EM_GETSEL, (WPARAM)&selstart, (LPARAM)&selend);
  int fromend = total - (int)selend;
  if (outstate.cmdcount > CMDWINDOWLIMIT) {
    // The edit control never fills up: its text starts again at the prompt.
    std::string all((size_t)total + 1, 0);
    GetWindowText(edit, all.data(), total + 1);
    all.resize((size_t)total);
    std::string kept = all.substr((size_t)lastlinestart(edit));
    SetWindowText(edit, kept.c_str());
    total = (int)kept.size();
    outstate.cmdcount = 0;
    waiting.promptline = 0;
    waiting.at = -1;
  }
  if (length == 0) return;
  // The first text since the prompt was written starts a line of its own,
  // and the prompt's line moves one down; later text goes on where the last
  // ended.
  bool first = waiting.at < 0;
  int at = first ? waiting.promptline : waiting.at;
  bool linedone = !first && waiting.linedone;
  std::string ins;
  const char *end = text + length;
  while (text < end) {
    const char *nl = (const char *)memchr(text, '\n', end - text);
    const char *stop = nl ? nl : end;
    if (linedone) ins += "\r\n";
    ins.append(text, stop);
    outstate.cmdcount += stop - text;
    linedone = nl != nullptr;
    text = nl ? nl + 1 : end;
  }
  waiting.at = at + (int)ins.size();
  waiting.linedone = linedone;
  if (first) ins += "\r\n";
  // The caret goes to the text's place and back behind the prompt: hidden
  // meanwhile, it is shown (and its place on the screen worked out) once.
  HideCaret(edit);
  insertat(edit, at, ins);
  // Text inserted whole moves the prompt's line by its length; only a text
  // cut at the edit's limit has its lines counted again.
  int after = GetWindowTextLength(edit);
  waiting.promptline = after == total + (int)ins.size() ? waiting.promptline + (int)ins.size() : lastlinestart(edit);
  int now = after - fromend;
  SendMessage(edit, EM_SETSEL, now, now);
  ShowCaret(edit);
}

// At the end of the text: the lines go in together, each ended as the
// edit's own Enter ends it, until the text must start again.
static void writecmdwindow(const char *text, size_t length) {
  HWND edit = guiwnds.cmdedit;
  if (!edit) return;
  if (waiting.promptline >= 0) return writebeforeprompt(edit, text, length);
  std::string ins;
  auto flush = [&]() {
    if (ins.empty()) return;
    SendMessage(edit, EM_SETSEL, (WPARAM)-1, 0);
    SendMessage(edit, EM_REPLACESEL, 0, (LPARAM)ins.c_str());
    ins.clear();
  };
  const char *end = text + length;
  while (text < end) {
    const char *nl = (const char *)memchr(text, '\n', end - text);
    const char *stop = nl ? nl : end;
    if (outstate.cmdcount > CMDWINDOWLIMIT) {
      // The edit control never fills up: its text starts again.
      flush();
      std::string line(text, stop);
      SetWindowText(edit, line.c_str());
      SendMessage(edit, EM_SETSEL, line.size(), line.size());
      outstate.cmdcount = 0;
    } else {
      ins.append(text, stop);
    }
    if (nl) ins += "\r\n";
    outstate.cmdcount += stop - text;
    text = nl ? nl + 1 : end;
  }
  flush();
}

// A line printed in pieces (the indent, the name, " = ", the value, the line
// end) goes into the window whole: each change of the edit's text moves its
// caret, its scroll bars and its place on the screen. What a line not yet
// ended holds goes in at FlushCommandText.
// Only the window's own thread holds text: a run's worker writes its lines
// as they come.
static std::string heldline;

static bool windowthread(void) {
  return guiwnds.cmdedit && GetWindowThreadProcessId(guiwnds.cmdedit, nullptr) == GetCurrentThreadId();
}

void FlushCommandText(void) {
  if (heldline.empty() || !windowthread()) return;
  std::string text;
  text.swap(heldline);
  writecmdwindow(text.data(), text.size());
}

static void holdorwrite(const char *text, size_t length) {
  if (text[length - 1] != '\n') {
    if (heldline.empty()) HoldCommandText();
    heldline.append(text, length);
  } else if (!heldline.empty()) {
    heldline.append(text, length);
    FlushCommandText();
  } else {
    writecmdwindow(text, length);
  }
}

void WriteCommandWindow(const char *text) {
  // Text after a held piece (the prompt) goes in with it, in one change.
  if (text && !heldline.empty() && windowthread()) {
    heldline += text;
    FlushCommandText();
    return;
  }
  FlushCommandText();
  if (text) writecmdwindow(text, strlen(text));
}


static struct {
  std::string line, partial;   // the last whole line, the line being written
  bool shown;                  // the status bar shows it
} runmessage;

void StartRunMessages(void) {
  runmessage.line.clear();
  runmessage.partial.clear();
}

const char *RunEndStatus(void) {
  if (runmessage.line.empty() || guiwnds.cmdwnd) return "Command";
  runmessage.shown = true;
  return runmessage.line.c_str();
}

void CommandStatus(void) {
  if (!runmessage.shown) return;
  runmessage.shown = false;
  SetStatusText("Command");
}

// A run's text that no window takes: its last line is kept.
static void keeprunmessage(const char *text, int length) {
  for (const char *end = text + length; text < end; text++) {
    if (*text != '\n') {
      runmessage.partial += *text;
      continue;
    }
    size_t from = runmessage.partial.find_first_not_of(' ');
    if (from != std::string::npos) runmessage.line = runmessage.partial.substr(from);
    runmessage.partial.clear();
  }
}

// Text that no capture took: the command window shows it (AUTOCMD opens a
// closed one for it), else a run keeps its last line for the status bar.
void ShowOutput(const char *text, int length) {
  if (guiwnds.cmdwnd || outstate.autocmd) {
    if (!guiwnds.cmdwnd && guiwnds.mainwnd) SendMessage(guiwnds.mainwnd, WM_COMMAND, 300, 0);
    if (length <= 0) return;
    if (windowthread()) holdorwrite(text, (size_t)length);
    else writecmdwindow(text, (size_t)length);
  } else if (runstate.inrun) {
    // No window shows the text; the status bar shows a run's last line.
    keeprunmessage(text, length);
  }
}
