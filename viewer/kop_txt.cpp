#include "viewer/kop_txt.h"

#include <string>

#include "console/console.h"
#include "core/files.h"
#include "runtime/lineout.h"
#include "runtime/proc.h"
#include "runtime/runtime.h"
#include "runtime/set.h"
#include "viewer/textfile.h"

namespace {

// Lines are gathered and written in blocks of about this size, so a long
// report costs few writes and the memory used stays small.
constexpr size_t kWriteBlock = 64 * 1024;

}  // namespace

bool KOP_TXT(Runtime& rt, std::string_view source, std::string_view target) {
  Proc p(rt, "KOP_TXT");
  p.at(__LINE__);
  // Created anew and empty first, then written through a second open; the
  // exclusive create also refuses a file another open holds (the viewer's
  // own report among them), which then stays as it was.
  const Opened created = rt.files.create(target);
  if (!created) return false;
  rt.files.close(created.handle);
  FileHandle out(rt.files, rt.files.open(target, FO_READWRITE));
  if (!out.ok()) return false;
  rt.files.seek(out.get(), 0, FS_END);

  p.at(__LINE__);
  FileHandle in(rt.files, rt.files.open(source, FO_READ | FO_SHARED));
  if (!in.ok()) return false;
  const int64_t size = sizeOrNone(rt.files.size(in.get()));
  bool complete = size >= 0;
  std::string block;
  auto flush = [&] {
    if (!block.empty() && rt.files.write(out.get(), block.data(), int64_t(block.size())) != int64_t(block.size()))
      complete = false;
    block.clear();
  };
  // FREADLINE always moves forward, so this ends on any file.
  while (rt.files.seek(in.get(), 0, FS_RELATIVE) < size) {
    block += FREADLINE(rt, in.get());
    block += '\n';
    if (block.size() >= kWriteBlock) flush();
  }
  flush();
  return complete;
}

namespace {

// The printer channel pointed at a file for the time of one write, and put
// back (screen on, printer off, no printer file) however the write ends.
class Redirect {
 public:
  Redirect(Runtime& rt, std::string_view file) : rt_(rt) {
    SET(rt_, SET_PRINTFILE, Value(std::string(file)), false);
    SET(rt_, SET_CONSOLE, Value(false));
    SET(rt_, SET_PRINTER, Value(true));
  }
  // Puts the channels back; a failure to write the file is reported by the
  // printer channel.
  void end() {
    if (ended_) return;
    ended_ = true;
    SET(rt_, SET_PRINTER, Value(false));
    SET(rt_, SET_PRINTFILE, Value(""));
    SET(rt_, SET_CONSOLE, Value(true));
    SETCURSOR(rt_, 1);
  }
  // The way out when the write did not finish: nobody is asked about a
  // failed close, it goes to error.log.
  ~Redirect() {
    WithheldReports withheld(rt_);
    try {
      end();
    } catch (...) {
    }
  }
  Redirect(const Redirect&) = delete;
  Redirect& operator=(const Redirect&) = delete;

 private:
  Runtime& rt_;
  bool ended_ = false;
};

}  // namespace

void TWORZ_TXT(Runtime& rt, std::string_view text, std::string_view fileName) {
  Proc p(rt, "TWORZ_TXT");
  p.at(__LINE__);
  Redirect to(rt, fileName);
  p.at(__LINE__);
  rt.out.qqout(rt, {Value(std::string(text))});
  rt.out.qout(rt, {});
  to.end();
}
