// Display buffers: the texts of the views, appended to as they are built.
#include "frame/displaybuf.h"

#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "command/messages.h"

namespace {

// Blocks from growfn are released with free(), so a replacement must return memory that free()
// accepts.
void *plainrealloc(void *block, size_t size) { return realloc(block, size); }
DisplayRealloc growfn = plainrealloc;

// The growth failed: the text is given up until the view rebuilds it.
void giveup(DisplayBuffer *b) {
  // Capacity 0 means the text is null or the static empty byte, neither of which is heap memory. A
  // failed realloc leaves the old block allocated, so it is released here.
  if (b->capacity) free(b->text);
  b->text = b->wpos = nullptr;
  b->capacity = b->free = b->length = 0;
  puterr("Out of memory for Window Display", nullptr);
}

}  // namespace

DisplayRealloc SetDisplayRealloc(DisplayRealloc fn) {
  DisplayRealloc old = growfn;
  growfn = fn ? fn : plainrealloc;
  return old;
}

int InitDisplayBuffer(DisplayBuffer *b, uint32_t capacity) {
  *b = DisplayBuffer{};
  if (capacity == 0) {
    // Nothing allocated yet, but a text that appends take.
    static char empty[1];
    // Zero-capacity buffers share this byte. Nothing writes to it, because free is 0 and any
    // non-empty append grows first.
    b->text = b->wpos = empty;
    return 1;
  }
  char *text = (char *)growfn(nullptr, capacity);
  if (!text) {
    puterr("Out of memory for Window Display", nullptr);
    return 0;
  }
  text[0] = 0;
  b->text = b->wpos = text;
  b->capacity = capacity;
  b->free = capacity - 1;
  return 1;
}

void FreeDisplayBuffer(DisplayBuffer *b) {
  if (b->capacity) free(b->text);
  *b = DisplayBuffer{};
}

// Measures everything before copying, so it grows at most once and a failure appends nothing. The
// texts must not point into the buffer, which may move.
int AppendDisplayTexts(DisplayBuffer *b, const char *const *texts) {
  if (!b->text) return 0;
  uint64_t total = 0;
  for (const char *const *t = texts; *t; t++) total += strlen(*t);
  if (total == 0) return 1;
  // With capacity 16, length 10 and 30 new bytes, need is 41 and the capacity goes 16, 32, 64.
  // That leaves 53 free, and 23 after the copy.
  if (total > b->free) {
    uint64_t need = (uint64_t)b->length + total + 1;
    if (need > UINT32_MAX) {
      giveup(b);
      return 0;
    }
    // Doubling from 0 would never end: an empty buffer takes what it needs.
    uint64_t cap = b->capacity ? b->capacity : need;
    while (cap < need) cap *= 2;
    // Doubling can overshoot 32 bits although need still fits.
    if (cap > UINT32_MAX) cap = need;
    char *old = b->capacity ? b->text : nullptr;
    char *text = (char *)growfn(old, (size_t)cap);
    if (!text) {
      giveup(b);
      return 0;
    }
    if (!old) text[0] = 0;
    b->text = text;
    b->capacity = (uint32_t)cap;
    // The block may have moved, so the write position is rebuilt from the length.
    b->wpos = text + b->length;
    b->free = b->capacity - b->length - 1;
  }
  for (const char *const *t = texts; *t; t++) {
    size_t n = strlen(*t);
    memcpy(b->wpos, *t, n);
    b->wpos += n;
  }
  b->length += (uint32_t)total;
  b->free -= (uint32_t)total;
  *b->wpos = 0;
  return 1;
}

int AppendDisplayText(DisplayBuffer *b, const char *text, ...) {
  std::vector<const char *> texts;
  va_list ap;
  va_start(ap, text);
  // The list must end with a null pointer, or va_arg reads past the arguments.
  for (const char *t = text; t; t = va_arg(ap, const char *)) texts.push_back(t);
  va_end(ap);
  texts.push_back(nullptr);
  return AppendDisplayTexts(b, texts.data());
}
