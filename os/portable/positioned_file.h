// A file that keeps its own position and reads and writes at it through
// readAt/writeAt: for files whose system handle keeps no position we use
// (the in-memory file; a Windows handle, read and written at offsets).
#pragma once

#include "os/file_system.h"

namespace os {

class PositionedFile : public File {
 public:
  IoResult read(void* buf, int64_t n) final {
    IoResult r = readAt(pos_, buf, n);
    pos_ += r.bytes;
    return r;
  }
  IoResult write(const void* buf, int64_t n) final {
    IoResult r = writeAt(pos_, buf, n);
    pos_ += r.bytes;
    return r;
  }

 protected:
  int64_t pos_ = 0;  // where read() and write() go; seek() moves it
};

}  // namespace os
