// The viewer's line reader on a report file made of the input: the first
// byte's low four bits say how many of the next bytes are viewer keys; the
// rest is the file.
//
// Beyond sanitizer findings it checks the reader's contract (textfile.h)
// against line starts found here independently (offset 0 and every offset
// just behind a CR LF): reading forwards always moves and never hands out
// more than one buffer; a line that fits the buffer is read whole, up to its
// CR LF, from its start; one line back from a line start is the line start
// before it. Then the viewer moves over the file with the keys, each move
// refilling its window from the file.
#include <cstdlib>
#include <vector>

#include "console/keyboard.h"
#include "core/files.h"
#include "fuzz/support/fuzz_runtime.h"
#include "viewer/readtext.h"
#include "viewer/textfile.h"

namespace {
constexpr int kKeys[] = {K_DOWN, K_UP, K_PGDN, K_PGUP, K_CTRL_PGDN, K_CTRL_PGUP,
                         K_RIGHT, K_LEFT, K_END, K_HOME, K_ENTER};
constexpr size_t kKeyCount = sizeof(kKeys) / sizeof(kKeys[0]);
// The checks against each line start stop here: enough for every shape of
// line, and a file of many short lines stays cheap.
constexpr size_t kCheckedStarts = 64;

void check(bool ok) {
  if (!ok) std::abort();
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  InputBytes in(data, size);
  const std::string_view keys = in.take(in.byte() & 0x0F);
  const std::string file(in.rest());
  const int64_t fileSize = int64_t(file.size());
  FuzzRuntime f;
  Runtime& rt = f.rt;
  f.fs.put("r.prn", file);

  std::vector<int64_t> starts{0};
  for (size_t i = 0; i + 1 < file.size() && starts.size() < kCheckedStarts; ++i)
    if (file[i] == '\r' && file[i + 1] == '\n') starts.push_back(int64_t(i) + 2);

  untilProgramEnd([&] {
    const int h = rt.files.open("r.prn", FO_READ).handle;
    check(h >= 0);
    // Forwards to the end: every read moves.
    int64_t pos = 0;
    for (int64_t reads = 0; pos < fileSize; ++reads) {
      check(reads <= fileSize);
      const std::string line = FREADLINE(rt, h);
      const int64_t now = rt.files.seek(h, 0, FS_RELATIVE);
      check(now > pos && now <= fileSize && int64_t(line.size()) <= kLineBuffer);
      pos = now;
    }
    check(FREADLINE(rt, h).empty());
    // Each line start: the line read from it, and the line start before it.
    for (size_t k = 0; k < starts.size(); ++k) {
      const int64_t s = starts[k];
      const size_t crlf = file.find("\r\n", size_t(s));
      if (crlf != std::string::npos && int64_t(crlf) + 2 - s <= kLineBuffer) {
        rt.files.seek(h, s, FS_SET);
        check(FREADLINE(rt, h) == file.substr(size_t(s), crlf - size_t(s)));
        check(rt.files.seek(h, 0, FS_RELATIVE) == int64_t(crlf) + 2);
      }
      if (k > 0) check(REWIND(rt, h, 1, s) == starts[k - 1]);
    }
    // Backwards from the end by two lines at a time reaches the top.
    int64_t from = fileSize;
    for (int64_t steps = 0; from > 0; ++steps) {
      check(steps <= fileSize);
      const int64_t back = REWIND(rt, h, 2, from);
      check(back >= 0 && back < from);
      from = back;
    }
    rt.files.close(h);

    TextViewer v(rt, "r.prn");
    if (!v.open()) return;
    FILL_ARRAY(v);
    for (char k : keys) {
      v.applyKey(kKeys[static_cast<unsigned char>(k) % kKeyCount]);
      FILL_ARRAY(v);
      check(v.readPos() >= 0 && v.readPos() <= fileSize);
      for (int r = 1; r < kViewRows; ++r) check(v.tex1[size_t(r)] >= v.tex1[size_t(r - 1)]);
    }
    DISP_ARRAY(v);
    v.close();
  });
  return 0;
}
