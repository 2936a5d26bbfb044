// The growable text of a view: one NUL-terminated heap block with in-band
// bytes for colours and marks, grown by doubling as texts are appended.
#pragma once
#include <cstddef>
#include <cstdint>

struct DisplayBuffer {
  char *text;       // the heap text, NUL-terminated; null after a failed growth
  char *wpos;       // text + length (the NUL)
  uint32_t capacity;   // bytes allocated
  uint32_t free;       // capacity - length - 1
  uint32_t length;     // bytes of text
};

// In-band bytes of a display text.
enum : unsigned char {
  DB_COLOR = 0x01,      // followed by a colour index: the text after it takes ColorTable[n]
  DB_EVENTOFF = 0x0e,   // the line's event is suspended
  DB_EVENTON = 0x0f,    // the line's event is active
  DB_MARKFIRST = 0x13,  // 0x13..0x1a: marks of the views, no column, not drawn
  DB_LINK = 0x15,       // a mark followed by one data byte
  DB_HIDDEN = 0x16,
  DB_MARKLAST = 0x1a,
};

// Makes an empty text of the given capacity (0 allowed: the first append
// allocates what it needs). Answers 0, with the text null and the error
// reported, when the memory cannot be had.
int InitDisplayBuffer(DisplayBuffer *buffer, uint32_t capacity);
// Frees the text; the buffer is empty and null afterwards.
void FreeDisplayBuffer(DisplayBuffer *buffer);

// Appends the texts, a list ended by a null pointer. A buffer whose text is
// null takes nothing. When the texts do not fit, the capacity doubles until
// they do (a capacity of 0 becomes what they need); when that memory cannot
// be had, or the length would pass 4 GB, "Out of memory for Window Display"
// is reported once, the text is freed and set to null, and nothing is
// appended. Answers 1 when the texts were appended.
int AppendDisplayText(DisplayBuffer *buffer, const char *text, ...);
// The same with the texts in an array ended by a null pointer.
int AppendDisplayTexts(DisplayBuffer *buffer, const char *const *texts);

// The reallocation the buffers grow with; tests replace it to make growth
// fail. Answers the previous one.
typedef void *(*DisplayRealloc)(void *block, size_t size);
DisplayRealloc SetDisplayRealloc(DisplayRealloc fn);
