// The help word tables: C keywords, preprocessor directives, the C library
// and the assembler's directives. The source views look words up in them and
// the help file generator writes the C help files from them.
#pragma once
#include <cstddef>

struct HelpWord {
  int context;        // topic of the keyword popups, 0 for none
  const char *word;
  const char *text;   // category, a blank line, the description
};

struct LibWord {
  int context;        // topic of the library help file
  const char *ret;    // return type text, colour codes around type words
  const char *name;
  const char *args;
  const char *text;
};

struct DirWord {
  const char *word;
  const char *syntax;   // null when the directive takes nothing
  const char *text;
};

extern const HelpWord ckeywords[];
extern const size_t nckeywords;
extern const HelpWord ppwords[];
extern const size_t nppwords;
extern const LibWord clib[];
extern const size_t nclib;
extern const DirWord asmdirs[];
extern const size_t nasmdirs;

// Help words of the source views: each answers the word's length when found.
// The coloured message box (the frame installs it) shows library and
// directive help, with a More button when more is set; it answers 0 for OK,
// 1 for More or the close box. Without it the help answers 0 unseen.
extern int (*helpmessage)(void *owner, int more, const char *caption, const char *const *texts);
int cwordhelp(const char *word, void *window, int show);
int ppwordhelp(const char *word, void *window, int show);
int clibhelp(const char *word, void *window, int show, int flags);
int asmdirhelp(const char *word, void *window, int show);
int mnemhelp(const char *word);
