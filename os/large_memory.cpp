/*
 * Move assignment and destruction of a region, both giving up held memory through release().
 */
#include "os/large_memory.h"

namespace os {

LargeRegion& LargeRegion::operator=(LargeRegion&& o) noexcept {
  if (this != &o) {
    release();
    data_ = o.data_;
    size_ = o.size_;
    base_ = o.base_;
    mapped_ = o.mapped_;
    // Without this reset both objects' destructors would release the same memory.
    o.data_ = nullptr;
    o.size_ = o.mapped_ = 0;
    o.base_ = nullptr;
  }
  return *this;
}

LargeRegion::~LargeRegion() { release(); }

}  // namespace os
