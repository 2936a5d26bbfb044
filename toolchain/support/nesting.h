// Depth limits of the recursive readers (expressions, statements, macro
// expansions, trees): input nested deeper than any real program is refused
// with a message instead of overflowing the stack. Each limit is far below
// what the default 8 MB stack holds at the reader's cost per level.
#pragma once

// One level of a recursive descent: counts on entry and back on leaving.
struct NestLevel {
  int &depth;
  explicit NestLevel(int &d) : depth(d) { ++depth; }
  ~NestLevel() { --depth; }
  NestLevel(const NestLevel &) = delete;
  NestLevel &operator=(const NestLevel &) = delete;
  bool over(int limit) const { return depth > limit; }
};
