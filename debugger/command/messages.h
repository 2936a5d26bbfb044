// The three output routines of the command language: errors, plain text and
// formatted text, all through the output sink.
#pragma once

// Command-language state that the output routines read.
struct CmdState {
  int incmdfile;   // 1 while a command file runs: errors become "#error: " lines
};
extern CmdState cmdstate;

// Null-terminated lists of texts; each carries its own line end where wanted.
void puterr(const char *s1, ...);
void putmsg(const char *s1, ...);
// Formats with the debugger's dialect into the sink. With inl 1 the
// arguments follow; with 0 the one argument is a pointer to a va_list.
void putfmt(int inl, const char *format, ...);
