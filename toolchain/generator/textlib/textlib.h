// Small text-building helpers shared by the code generator and the
// assembly optimizer: number texts and the concatenation of line pieces into
// a growable string.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

// Text of a 32-bit value in a base; a negative base means signed (a "-" for
// negative values), base 0 means 10; digits above 9 are lower-case letters.
// The text lies in a static buffer that the next call overwrites.
const char *numtext(int32_t value, int base);
// The same on the low 16 bits of the value.
const char *shorttext(int32_t value, int base);

// Appends the texts, up to a null one, to the destination; returns the new
// length (the end of the destination).
size_t catstr(std::string &dst, const char *text, ...);
// Appends text, the signed decimal of the low 16 bits of number, and tail.
size_t catshort(std::string &dst, const char *text, int32_t number, const char *tail);
// The same with all 32 bits of the number.
size_t catlong(std::string &dst, const char *text, int32_t number, const char *tail);

// Line records only for statements that made code. A ".dline" line that
// reaches the next ".dline" with nothing in between but labels, blank and
// comment lines, ".dentry" and ".source" marks a statement without code of
// its own (a "break" that falls through to the end of its switch, a store the
// optimizer removed): its record would share its address with the next
// statement's, and the debugger would report a line that never ran where the
// next one's code runs. Such a line is dropped, and the next ".dline" takes
// its place ahead of a ".dentry" between them, the order the generator writes
// a function's first line and its entry in. Every other line passes on
// unchanged and in order to the sink.
class CodelessLineFilter {
 public:
  using Sink = void (*)(const char *text, size_t n, void *context);
  CodelessLineFilter(Sink sink, void *context) : sink_(sink), context_(context) {}
  // One whole line, its line end included when it has one.
  void line(const char *text, size_t n);
  // Writes the lines held back: at the end of the text, or where what
  // follows is not seen by the filter.
  void flush();

 private:
  Sink sink_;
  void *context_;
  // A ".dline" line and the lines around it that make no code, in order.
  std::vector<std::string> held_;
  size_t dline_ = 0;   // where in held_ the ".dline" stands
};
