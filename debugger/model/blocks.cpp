// Memory in large blocks (blocks.h).
#include "model/blocks.h"

#include <sys/mman.h>

#include <cstdint>
#include <cstdlib>

#include "model/util.h"

namespace {

// Below this, the heap serves: a mapping of its own costs a system call.
const size_t MAPPED = 256 * 1024;
const size_t HUGE = 2 * 1024 * 1024;
const size_t PAGE = 4096;

size_t mappedsize(size_t bytes) {
  size_t unit = bytes >= HUGE ? HUGE : PAGE;
  return (bytes + unit - 1) / unit * unit;
}

}  // namespace

void *bulkalloc(size_t bytes) {
  if (bytes < MAPPED) return calloc(1, bytes ? bytes : 1);
  size_t size = mappedsize(bytes);
  if (size < HUGE) {
    void *p = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    return p == MAP_FAILED ? nullptr : p;
  }
  // Huge pages need 2 MB alignment: map 2 MB more and trim both ends.
  size_t span = size + HUGE;
  void *m = mmap(nullptr, span, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (m == MAP_FAILED) return nullptr;
  uintptr_t base = (uintptr_t)m, at = (base + HUGE - 1) & ~(uintptr_t)(HUGE - 1);
  if (at > base) munmap(m, at - base);
  if (base + span > at + size) munmap((void *)(at + size), base + span - (at + size));
  // Only advice: without huge pages the memory works the same.
  madvise((void *)at, size, MADV_HUGEPAGE);
  return (void *)at;
}

void bulkfree(void *p, size_t bytes) {
  if (!p) return;
  if (bytes < MAPPED) {
    free(p);
    return;
  }
  munmap(p, mappedsize(bytes));
}

// Every record starts at a multiple of 8: records hold pointers and 32-bit
// words, nothing wider.
static size_t rounded(size_t n) { return (n + 7) & ~(size_t)7; }

void *RecordBlocks::alloc(size_t bytes) {
  bytes = rounded(bytes ? bytes : 1);
  const size_t header = rounded(sizeof(Block));
  if (!head || head->size - head->used < bytes) {
    size_t size = header + bytes;
    if (size < want) size = want;
    if (size < MAPPED) size = MAPPED;
    want = 0;
    Block *b = (Block *)bulkalloc(size);
    if (!b) {
      // Callers use the record at once: running out of memory is fatal.
      fatalerr("out of memory", nullptr);
      return nullptr;
    }
    b->next = head;
    b->size = size;
    b->used = b->last = header;
    head = b;
  }
  char *r = (char *)head + head->used;
  head->last = head->used;
  head->used += bytes;
  return r;
}

void RecordBlocks::unalloc(void *r) {
  if (!head || (char *)r != (char *)head + head->last || head->last == head->used) return;
  char *p = (char *)r;
  // The space goes back zeroed, as the next record expects it.
  for (size_t i = 0, n = head->used - head->last; i < n; i++) p[i] = 0;
  head->used = head->last;
}

void RecordBlocks::release() {
  while (Block *b = head) {
    head = b->next;
    bulkfree(b, b->size);
  }
  want = 0;
}
