// Patterns that mix file-name wildcards (* ? [..] [!..]) with editor groups
// \( \), anchors ^ and $, and x^ for any repetition of x; compiled into a
// byte code and matched with backtracking.
#pragma once

struct PatMatch {
  const char *start[10];   // group 0 is the whole match
  int len[10];
};

// Compiles the pattern at *cursor up to delim (or the end of the text) into
// out, which holds size bytes. Answers the position of the delimiter (or the
// end), with *cursor moved there; null when a group was left open or closed
// without being opened, or when the code does not fit.
const char *patcompile(unsigned char *out, int size, int delim, const char **cursor);
// The position after a match that begins at start, or -1.
int pmatch(const char *text, int length, int start, const unsigned char *pat, PatMatch *m);
// 1 when the pattern matches somewhere in the text.
int patsearch(const char *text, int length, const unsigned char *pat);
