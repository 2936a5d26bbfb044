// The stack window's entries, kept with the call tracking (stackentries.h).
// A run of "start" pushes and pops them on its worker thread while the
// window may take its copy on the GUI thread: the lists are taken under a
// lock.
#include "command/stackentries.h"

#include <cstdlib>
#include <cstring>
#include <mutex>

#include "command/inspect.h"
#include "command/notify.h"
#include "model/program.h"

namespace {

enum { MAXTEXT = 511 };

struct Entry {
  Entry *link;
  const char *function;
  const char *file;
  CallFrame *frame;
  uint32_t line;
  char text[];
};

struct {
  int kept;
  Entry *entries[2];
  uint64_t changes;
} stack;

std::mutex stackmx;

// Benchmarks compare the run with entries that hold only the function's
// name ("TQ_STACK_TEXT=0").
bool withparameters() {
  static int on = -1;
  if (on < 0) {
    const char *v = getenv("TQ_STACK_TEXT");
    on = !(v && !strcmp(v, "0"));
  }
  return on;
}

}  // namespace

void KeepStackEntries(void) { stack.kept = 1; }

void PushStackEntry(int core) {
  if (!stack.kept) return;
  core = core ? 1 : 0;
  CallFrame *frame = dbgmodel.callstack[core];
  if (!frame || !frame->func) return;
  FunctionRecord *f = frame->func;
  const char *text = withparameters() ? stackentrytext(frame, core) : f->name;
  size_t len = strnlen(text, MAXTEXT);
  Entry *e = (Entry *)malloc(sizeof(Entry) + len + 1);
  if (!e) return;
  memcpy(e->text, text, len);
  e->text[len] = 0;
  e->function = f->name;
  e->file = f->file ? f->file->name : nullptr;
  e->frame = frame;
  e->line = frame->curline;
  std::lock_guard<std::mutex> g(stackmx);
  e->link = stack.entries[core];
  stack.entries[core] = e;
  stack.changes++;
}

void PopStackEntry(int core) {
  core = core ? 1 : 0;
  std::lock_guard<std::mutex> g(stackmx);
  Entry *e = stack.entries[core];
  if (!e) return;
  stack.entries[core] = e->link;
  stack.changes++;
  free(e);
}

void ClearStackEntries(void) {
  {
    std::lock_guard<std::mutex> g(stackmx);
    for (Entry *&head : stack.entries)
      while (Entry *e = head) {
        head = e->link;
        free(e);
      }
    stack.changes++;
  }
  uinotify.callstack(STACK_CLEARED, 0);
}

uint64_t StackEntriesChanges(void) {
  std::lock_guard<std::mutex> g(stackmx);
  return stack.changes;
}

bool StackEntryText(int core, const CallFrame *frame, std::string *text) {
  if (!withparameters() || !frame || !frame->func) return false;
  std::lock_guard<std::mutex> g(stackmx);
  for (Entry *e = stack.entries[core ? 1 : 0]; e; e = e->link)
    if (e->frame == frame && e->function == frame->func->name) {
      *text = e->text;
      return true;
    }
  return false;
}

uint64_t CopyStackEntries(int core, std::vector<StackEntryCopy> &out) {
  out.clear();
  std::lock_guard<std::mutex> g(stackmx);
  for (Entry *e = stack.entries[core ? 1 : 0]; e; e = e->link)
    out.push_back({e->function, e->file, e->frame, e->line, e->text});
  return stack.changes;
}
