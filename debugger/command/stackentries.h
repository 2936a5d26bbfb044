// The entries of the stack window, kept with the call tracking: per core one
// for each tracked frame, newest first, whose text (the function's name with
// its parameter values, stackentrytext) is made when the frame is entered,
// so that it shows the values the call began with; the "stack" command
// prints the same texts. They are made only once
// the windows ask for them (KeepStackEntries, when the views start): a
// debugger without windows pays nothing per call. The stack window takes a
// copy at its refresh (CopyStackEntries); nothing goes up to it per call.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

struct CallFrame;

// One entry as the stack window takes it; the names and the frame are the
// program model's and the call tracking's, not owned.
struct StackEntryCopy {
  const char *function;
  const char *file;
  CallFrame *frame;
  uint32_t line;   // the frame's current line when the entry was made
  std::string text;
};

void KeepStackEntries(void);
// The call tracking pushed a frame of the core, or popped one.
void PushStackEntry(int core);
void PopStackEntry(int core);
// Drops every entry and tells the windows (the frames went, or go now).
void ClearStackEntries(void);
// A count that changes with every push, pop and clear: a copy taken at the
// same count is still the stack.
uint64_t StackEntriesChanges(void);
// The text of the frame's entry, the values its call began with; false
// when the frame has none (or the entries hold names only).
bool StackEntryText(int core, const CallFrame *frame, std::string *text);
// The entries of the core, newest first, with the count they were taken at.
uint64_t CopyStackEntries(int core, std::vector<StackEntryCopy> &out);
