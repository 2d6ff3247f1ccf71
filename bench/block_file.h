// A table file read and written in large blocks at given positions, in plain
// C++ (unbuffered file stream), so every call is one system call and the
// floor's I/O is exactly what it asks for.
#pragma once

#include <cstdint>
#include <fstream>
#include <string>

namespace floorbench {

class BlockFile {
 public:
  // Opens for reading, and for writing too when `write`.
  bool open(const std::string& path, bool write) {
    f_.rdbuf()->pubsetbuf(nullptr, 0);
    f_.open(path, std::ios::binary | std::ios::in | (write ? std::ios::out : std::ios::openmode{}));
    return bool(f_);
  }
  // Whole `n` bytes at `pos`, or false.
  bool readAt(uint64_t pos, void* buf, size_t n) {
    f_.seekg(std::streamoff(pos));
    f_.read(static_cast<char*>(buf), std::streamsize(n));
    return bool(f_) && size_t(f_.gcount()) == n;
  }
  bool writeAt(uint64_t pos, const void* buf, size_t n) {
    f_.seekp(std::streamoff(pos));
    f_.write(static_cast<const char*>(buf), std::streamsize(n));
    return bool(f_);
  }
  // False when a write or the close failed.
  bool close() {
    f_.close();
    return !f_.fail();
  }

 private:
  std::fstream f_;
};

// Records per block of about 1 MiB (at least one).
inline uint32_t recordsPerBlock(uint32_t recordLength) {
  uint32_t n = (1u << 20) / recordLength;
  return n ? n : 1;
}

}  // namespace floorbench
