// The growable display text of the report panes.
#include <cstdarg>
#include <cstdlib>
#include <cstring>

#include "panes.h"

namespace {

// Keeps a NUL-terminated text in a heap block that grows by doubling. While there is a text, wpos
// points at its NUL and free equals capacity - length - 1; room() makes space and put() relies on
// it having done so. A failed growth frees the text, and later appends then answer 0 until
// InitDisplayBuffer is called again.
PaneRealloc growfn = realloc;

void lost(DisplayBuffer *b) {
  MessageBox(nullptr, "Out of memory for Window Display", "Error", MB_OK);
  free(b->text);
  *b = DisplayBuffer{};
}

// Room for n more bytes and the NUL; 0 (text dropped) when it cannot be had.
int room(DisplayBuffer *b, uint64_t n) {
  if (n <= b->free) return 1;
  uint64_t need = (uint64_t)b->length + n + 1;
  // With capacity 16, length 10 and n 20 the need is 31, so the capacity becomes 32 and 21 bytes
  // are free.
  uint64_t cap = b->capacity ? b->capacity : 1;
  while (cap < need) cap *= 2;
  if (cap > 0xffffffffu) {
    lost(b);
    return 0;
  }
  char *t = (char *)growfn(b->text, (size_t)cap);
  if (!t) {
    lost(b);
    return 0;
  }
  b->text = t;
  b->capacity = (uint32_t)cap;
  // The block may have moved, so wpos is set anew from the length.
  b->wpos = t + b->length;
  b->free = b->capacity - b->length - 1;
  return 1;
}

void put(DisplayBuffer *b, const char *s, uint32_t n) {
  memcpy(b->wpos, s, n);
  b->wpos += n;
  b->length += n;
  b->free -= n;
  *b->wpos = 0;
}

}  // namespace

// Blocks from a replacement are still released with free(), so it must hand out memory that free()
// accepts.
PaneRealloc SetPaneRealloc(PaneRealloc fn) {
  PaneRealloc old = growfn;
  growfn = fn ? fn : realloc;
  return old;
}

int InitDisplayBuffer(DisplayBuffer *b, uint32_t capacity) {
  *b = DisplayBuffer{};
  if (capacity < 1) capacity = 1;
  char *t = (char *)growfn(nullptr, capacity);
  if (!t) {
    MessageBox(nullptr, "Out of memory for Window Display", "Error", MB_OK);
    return 0;
  }
  memset(t, 0, capacity);
  b->text = b->wpos = t;
  b->capacity = capacity;
  b->free = capacity - 1;
  return 1;
}

void FreeDisplayBuffer(DisplayBuffer *b) {
  free(b->text);
  *b = DisplayBuffer{};
}

void ClearDisplayBuffer(DisplayBuffer *b) {
  if (!b->text) return;
  b->wpos = b->text;
  *b->wpos = 0;
  b->length = 0;
  b->free = b->capacity - 1;
}

// One pass adds up the lengths and a second copies, so growth happens at most once. A piece must
// not point into this buffer, because growing may move the block.
int AppendPieces(DisplayBuffer *b, ...) {
  if (!b->text) return 0;
  va_list ap;
  va_start(ap, b);
  uint64_t n = 0;
  while (const char *s = va_arg(ap, const char *)) n += strlen(s);
  va_end(ap);
  if (!room(b, n)) return 0;
  va_start(ap, b);
  while (const char *s = va_arg(ap, const char *)) put(b, s, (uint32_t)strlen(s));
  va_end(ap);
  return 1;
}

int AppendBytes(DisplayBuffer *b, uint32_t count, const char *text) {
  if (!b->text || !room(b, count)) return 0;
  put(b, text, count);
  return 1;
}
