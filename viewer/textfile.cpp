#include "viewer/textfile.h"

#include "core/files.h"
#include "runtime/runtime.h"

namespace {

constexpr char CR = 13;
constexpr char LF = 10;

}  // namespace

std::string FREADLINE(Runtime& rt, int handle) {
  char buf[kLineBuffer];
  const int64_t pos = rt.files.seek(handle, 0, FS_RELATIVE);
  if (pos < 0) return {};
  const int64_t n = rt.files.read(handle, buf, kLineBuffer);
  if (n < 0) {
    rt.files.seek(handle, 0, FS_END);
    return {};
  }
  for (int64_t i = 0; i + 1 < n; ++i) {
    if (buf[i] == CR && buf[i + 1] == LF) {
      rt.files.seek(handle, pos + i + 2, FS_SET);
      return std::string(buf, size_t(i));
    }
  }
  // No CR LF in what was read. Fewer bytes than asked means the end of the
  // file: the rest is the last line, and the read already left the position
  // at the end.
  if (n < kLineBuffer) return std::string(buf, size_t(n));
  const int64_t take = buf[kLineBuffer - 1] == CR ? kLineBuffer - 1 : kLineBuffer;
  rt.files.seek(handle, pos + take, FS_SET);
  return std::string(buf, size_t(take));
}

int64_t REWIND(Runtime& rt, int handle, int count, int64_t from) {
  char buf[kLineBuffer];
  int64_t result = 0;
  if (count > 0 && from > 0) {
    // A line start q + 2 lies strictly before `from` when its LF (at q + 1)
    // lies at from - 2 or earlier: scan [0, from - 1) from the right. `next`
    // is the byte just right of the block being scanned (the first byte of
    // the block scanned before it), so a CR LF across two blocks is found.
    int64_t end = from - 1;
    int next = -1;
    int counted = 0;
    bool done = false;
    while (!done && end > 0) {
      const int64_t start = end > kLineBuffer ? end - kLineBuffer : 0;
      const int64_t n = rt.files.readAt(handle, start, buf, end - start).bytes;
      if (n != end - start) break;  // unreadable: treat as the top of the file
      for (int64_t i = n - 1; i >= 0; --i) {
        const int right = i + 1 < n ? static_cast<unsigned char>(buf[i + 1]) : next;
        if (buf[i] == CR && right == LF && ++counted == count) {
          result = start + i + 2;
          done = true;
          break;
        }
      }
      next = static_cast<unsigned char>(buf[0]);
      end = start;
    }
  }
  rt.files.seek(handle, result, FS_SET);
  return result;
}
