// What the program model reports through, and the services every layer of
// the debugger shares from here up: list nodes, the numbered message texts,
// the error box and the fatal end of the process.
//
// The layers above fill in modelsink at start: the command language takes
// the error reports (command files, error counts), the output sink the plain
// texts, the frame the error box. Until then errors and boxes go to the
// error output and plain texts to the standard output.
#pragma once
#include <cstddef>

#include "model/msgnum.h"

struct ModelSink {
  // An error report: texts ending with a null pointer.
  void (*error)(const char *const *texts);
  // Plain output.
  void (*write)(const char *text, int length);
  // The "Error" box of the texts (ending with a null pointer); a capturing
  // command execution of an extension takes the text first.
  void (*errorbox)(const char *const *texts);
};
extern ModelSink modelsink;

// Null-terminated lists of texts; each carries its own line end where wanted.
void puterr(const char *s1, ...);
void putmsg(const char *s1, ...);
// Formats with the debugger's dialect into the sink. With inl 1 the
// arguments follow; with 0 the one argument is a pointer to a va_list.
void putfmt(int inl, const char *format, ...);
// The "Error" box (the list ends with a null pointer).
void ErrorBox(const char *const *texts);

// A zeroed list node of size bytes whose first word is link. FreeNode frees a
// node (null allowed) and answers link.
void *AllocNode(size_t size, void *link);
void *FreeNode(void *node, void *link);

// Text n of the string table (1..99), or " **** Err n ****" when n has none.
// The text lies in one static buffer that the next call overwrites.
const char *GetErrorText(int n);   // n: an MSG_ number
// puterr of text n; answers 1.
int ReportError(int n);

// The fatal end of the debugger: ends the process with the code. Every fatal
// condition (including fatalerr) comes here; a replaced hook lets tests watch
// it without ending, and callers return when the hook does.
void ExitDebugger(int code);
typedef void (*ExitHook)(int code);
ExitHook SetExitHook(ExitHook hook);
