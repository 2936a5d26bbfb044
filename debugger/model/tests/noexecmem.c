/* Preloaded into a tool by a test: a system that lets no memory be mapped or
   made executable, as some hardened ones do. Every other mapping goes to
   the kernel as usual. */
#include <errno.h>
#include <sys/mman.h>
#include <sys/syscall.h>
#include <unistd.h>

void *mmap(void *addr, size_t length, int prot, int flags, int fd, off_t offset) {
  if (prot & PROT_EXEC) {
    errno = EACCES;
    return MAP_FAILED;
  }
  return (void *)syscall(SYS_mmap, addr, length, prot, flags, fd, offset);
}

int mprotect(void *addr, size_t length, int prot) {
  if (prot & PROT_EXEC) {
    errno = EACCES;
    return -1;
  }
  return (int)syscall(SYS_mprotect, addr, length, prot);
}
