// Memory for data read at random addresses (index pages, table records held
// in blocks): one region, asked to be backed by the system's large pages
// where it has them. A random read then rarely misses the processor's
// address translations, which with 4 KiB pages (and more so in a virtual
// machine) cost as much as the read itself.
//
// The request is a hint: a system without large pages, or without them to
// spare, backs the region with ordinary pages and nothing else changes.
// Memory is taken from the system only as it is first touched.
#pragma once

#include <cstddef>
#include <cstdint>

namespace os {

// Regions this large or larger are worth the request (one large page on
// x86-64); smaller data gains nothing from it.
constexpr size_t kLargePageBytes = 2u * 1024 * 1024;

class LargeRegion {
 public:
  LargeRegion() = default;
  // At least `bytes` bytes, zero-filled, aligned to kLargePageBytes where
  // the system has large pages, which back its whole large pages (the tail
  // takes ordinary ones); empty (data() null) when the system refuses the
  // memory.
  explicit LargeRegion(size_t bytes);
  ~LargeRegion();
  LargeRegion(LargeRegion&& o) noexcept : data_(o.data_), size_(o.size_), base_(o.base_), mapped_(o.mapped_) {
    o.data_ = nullptr;
    o.size_ = o.mapped_ = 0;
    o.base_ = nullptr;
  }
  LargeRegion& operator=(LargeRegion&& o) noexcept;
  LargeRegion(const LargeRegion&) = delete;
  LargeRegion& operator=(const LargeRegion&) = delete;

  uint8_t* data() const { return data_; }
  size_t size() const { return size_; }

 private:
  void release();

  uint8_t* data_ = nullptr;
  size_t size_ = 0;
  void* base_ = nullptr;  // what the system handed out, and its length
  size_t mapped_ = 0;
};

}  // namespace os
