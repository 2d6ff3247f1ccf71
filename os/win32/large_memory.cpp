// Large regions on Windows: committed virtual memory. Large pages there need
// the "Lock pages in memory" privilege, which a user program cannot count
// on, so the region takes ordinary pages.
#include <windows.h>

#include "os/large_memory.h"

namespace os {

LargeRegion::LargeRegion(size_t bytes) {
  if (bytes == 0) return;
  void* base = ::VirtualAlloc(nullptr, bytes, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE);
  if (!base) return;
  base_ = base;
  mapped_ = bytes;
  data_ = static_cast<uint8_t*>(base);
  size_ = bytes;
}

void LargeRegion::release() {
  if (base_) ::VirtualFree(base_, 0, MEM_RELEASE);
  base_ = nullptr;
  data_ = nullptr;
  size_ = mapped_ = 0;
}

}  // namespace os
