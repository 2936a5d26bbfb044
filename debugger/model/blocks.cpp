// Memory in large blocks (blocks.h).
#include "model/blocks.h"

#include <sys/mman.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>

#include "model/util.h"

namespace {

// Below this, the heap serves: a mapping of its own costs a system call.
const size_t MAPPED = 256 * 1024;
const size_t HUGEPAGE = 2 * 1024 * 1024;
const size_t PAGE = 4096;

size_t mappedsize(size_t bytes) { return (bytes + PAGE - 1) / PAGE * PAGE; }

// A leak checker scans the heap for pointers but not memory mapped apart:
// heap texts that only records of the blocks point to would be reported
// lost. Under the sanitizers the blocks are heap blocks.
#if defined(__SANITIZE_ADDRESS__)
const bool HEAPONLY = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
const bool HEAPONLY = true;
#else
const bool HEAPONLY = false;
#endif
#else
const bool HEAPONLY = false;
#endif

}  // namespace

void *bulkalloc(size_t bytes, bool populate) {
  if (bytes < MAPPED || HEAPONLY) return calloc(1, bytes ? bytes : 1);
  size_t size = mappedsize(bytes);
  // Huge pages need 2 MB alignment: map 2 MB more and trim both ends. The
  // part of the last 2 MB that the size does not fill has small pages.
  size_t span = size >= HUGEPAGE ? size + HUGEPAGE : size;
  void *m = mmap(nullptr, span, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (m == MAP_FAILED) return nullptr;
  uintptr_t base = (uintptr_t)m, at = base;
  if (size >= HUGEPAGE) {
    at = (base + HUGEPAGE - 1) & ~(uintptr_t)(HUGEPAGE - 1);
    if (at > base) munmap(m, at - base);
    if (base + span > at + size) munmap((void *)(at + size), base + span - (at + size));
    // Only advice: without huge pages the memory works the same.
    madvise((void *)at, size, MADV_HUGEPAGE);
  }
  // Memory that will all be written is mapped in one call rather than one
  // fault per page; a kernel without the call faults it in as before.
  if (populate) madvise((void *)at, size, MADV_POPULATE_WRITE);
  return (void *)at;
}

void bulkfree(void *p, size_t bytes) {
  if (!p) return;
  if (bytes < MAPPED || HEAPONLY) {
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
    // Each block twice the one before, up to 16 MB: a program of any size
    // takes a few blocks, a small one no more than it needs.
    size_t size = head ? std::min(head->size * 2, (size_t)16 << 20) : MAPPED;
    size = std::max({size, header + bytes, want});
    want = 0;
    // Not mapped ahead: the last block is rarely full.
    Block *b = (Block *)bulkalloc(size, false);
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

bool RecordBlocks::owns(const void *p) const {
  for (const Block *b = head; b; b = b->next)
    if ((const char *)p >= (const char *)b && (const char *)p < (const char *)b + b->size) return true;
  return false;
}

void RecordBlocks::release() {
  while (Block *b = head) {
    head = b->next;
    bulkfree(b, b->size);
  }
  want = 0;
}
