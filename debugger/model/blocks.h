// Memory in large blocks for the many small records of a loaded program and
// for the large arrays built over them. A large program has a hundred
// thousand line records: one heap node each costs an allocator call, a
// header and, above all, a page fault per 4 KB touched. Blocks of 2 MB or
// more are aligned to 2 MB and offered to the kernel for huge pages, so that
// one fault maps 2 MB and the walks over the records miss the TLB less.
#pragma once
#include <cstddef>
#include <new>
#include <vector>

// Zeroed memory of at least bytes bytes from the system, or null; bulkfree
// gives it back (bytes as asked). With populate, the pages are mapped at
// once, for memory that is written whole.
void *bulkalloc(size_t bytes, bool populate = true);
void bulkfree(void *p, size_t bytes);

// Records that live and die together: allocate zeroed space one record at a
// time, free all of it at once. A record is never freed alone.
class RecordBlocks {
 public:
  RecordBlocks() = default;
  RecordBlocks(const RecordBlocks &) = delete;
  RecordBlocks &operator=(const RecordBlocks &) = delete;
  ~RecordBlocks() { release(); }

  // Makes the next block at least bytes large: a caller that knows what is
  // coming gets it in one block.
  void expect(size_t bytes) { want = bytes; }
  // Zeroed space for one record, aligned for any record; fatal when the
  // system has no memory left.
  void *alloc(size_t bytes);
  // Gives back the space of the last record allocated, when r is that one
  // (a record read in part and dropped); otherwise it stays until release.
  void unalloc(void *r);
  // Frees every record at once.
  void release();
  bool empty() const { return head == nullptr; }
  // Whether p lies in one of the blocks: for lists that mix records of the
  // blocks with heap nodes added later.
  bool owns(const void *p) const;

 private:
  struct Block {
    Block *next;
    size_t size, used, last;
  };
  Block *head = nullptr;
  size_t want = 0;
};

// An allocator for std::vector that takes large arrays from bulkalloc.
template <class T>
struct BulkAllocator {
  using value_type = T;
  BulkAllocator() = default;
  template <class U>
  BulkAllocator(const BulkAllocator<U> &) {}
  T *allocate(size_t n) {
    if (void *p = bulkalloc(n * sizeof(T))) return static_cast<T *>(p);
    throw std::bad_alloc();
  }
  void deallocate(T *p, size_t n) { bulkfree(p, n * sizeof(T)); }
  template <class U>
  bool operator==(const BulkAllocator<U> &) const {
    return true;
  }
};
template <class T>
using BulkVector = std::vector<T, BulkAllocator<T>>;
