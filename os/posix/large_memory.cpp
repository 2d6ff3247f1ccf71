// Large regions on POSIX: an anonymous mapping, aligned to the large-page
// size by mapping one page more and using the aligned part, with
// madvise(MADV_HUGEPAGE) where the system has it (Linux's transparent huge
// pages in "madvise" mode back only regions that ask).
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>

#include "os/large_memory.h"

namespace os {

LargeRegion::LargeRegion(size_t bytes) {
  if (bytes == 0) return;
  const size_t page = size_t(::sysconf(_SC_PAGESIZE));
  const size_t length = (bytes + page - 1) / page * page;
  const size_t mapped = length + kLargePageBytes;
  void* base = ::mmap(nullptr, mapped, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (base == MAP_FAILED) return;
  const uintptr_t start = uintptr_t(base);
  const uintptr_t aligned = (start + kLargePageBytes - 1) / kLargePageBytes * kLargePageBytes;
#ifdef MADV_HUGEPAGE
  // Only whole large pages: a large page over the tail would take memory the
  // region's user never touches. A hint; failure changes nothing.
  const size_t large = length / kLargePageBytes * kLargePageBytes;
  if (large != 0) ::madvise(reinterpret_cast<void*>(aligned), large, MADV_HUGEPAGE);
#endif
  base_ = base;
  mapped_ = mapped;
  data_ = reinterpret_cast<uint8_t*>(aligned);
  size_ = length;
}

void LargeRegion::release() {
  if (base_) ::munmap(base_, mapped_);
  base_ = nullptr;
  data_ = nullptr;
  size_ = mapped_ = 0;
}

}  // namespace os
