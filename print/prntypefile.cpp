#include "print/prntypefile.h"

#include <algorithm>
#include <string>
#include <string_view>

#include "core/files.h"
#include "core/settings.h"
#include "print/typefile.h"
#include "runtime/proc.h"
#include "runtime/runtime.h"
#include "runtime/set.h"

namespace {

constexpr char kCarriageReturn = 13;

struct RawPrint {
  Runtime& rt;
  int margin;
  // A line longer than the buffer is written in pieces; only its first
  // piece gets the margin.
  bool midLine = false;

  void emit(std::string_view bytes) {
    if (!midLine && margin > 0) rt.out.write(rt, std::string(size_t(margin), ' '));
    rt.out.write(rt, bytes);
  }
};

}  // namespace

void PRNTYPEFILE(Runtime& rt, const Value& fileName, int margin, long first, long last) {
  Proc proc(rt, "PRNTYPEFILE");
  proc.at(__LINE__);
  FileHandle file(rt.files, openTypeFile(rt, fileName));
  if (!file.ok()) return;
  const int handle = file.get();

  const Value oldDevice = SET(rt, SET_DEVICE, Value("PRINTER"));
  const Value oldPrinter = SET(rt, SET_PRINTER, Value(true));
  // Every raw print begins with an empty line.
  rt.out.qout(rt, {});

  RawPrint out{rt, std::max(margin, 0)};
  long line = 1;
  std::string buf(size_t(kRawChunk), '\0');
  bool done = false;
  while (!done) {
    const int64_t n = rt.files.read(handle, buf.data(), kRawChunk);
    if (n <= 0) break;
    const std::string_view chunk(buf.data(), size_t(n));
    const bool full = n == kRawChunk;
    size_t pos = 0, seg = 0;
    while (pos < chunk.size()) {
      if (chunk[pos] != kCarriageReturn) {
        ++pos;
        continue;
      }
      // A CR that ends a full chunk waits for the byte after it.
      if (pos + 1 >= chunk.size() && full) break;
      const size_t end = std::min(pos + 2, chunk.size());  // through the LF
      if (line >= first) out.emit(chunk.substr(seg, end - seg));
      out.midLine = false;
      ++line;
      seg = pos = end;
      if (line > last) {
        done = true;
        break;
      }
    }
    if (done || seg >= chunk.size()) continue;
    if (!full) {
      // The file's last line, which has no line break of its own.
      if (line >= first && line <= last) out.emit(chunk.substr(seg));
      break;
    }
    if (seg > 0) {
      // An unfinished line: read again from its start.
      rt.files.seek(handle, -int64_t(chunk.size() - seg), FS_RELATIVE);
    } else {
      // A line longer than the buffer goes out in pieces.
      if (line >= first && line <= last) out.emit(chunk.substr(0, pos));
      out.midLine = true;
      if (pos < chunk.size()) rt.files.seek(handle, -int64_t(chunk.size() - pos), FS_RELATIVE);
    }
  }

  file.close();
  SET(rt, SET_DEVICE, oldDevice);
  SET(rt, SET_PRINTER, oldPrinter);
}
