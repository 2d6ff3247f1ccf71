// The key decoder on terminal bytes as they arrive: the input is a series of
// reads, each a control byte (low four bits: how many bytes follow; bit 4:
// the pause after Esc has passed when the keys are taken) and the bytes.
//
// Beyond sanitizer findings it checks the decoder's contract: every key it
// delivers is a key code some key has, and once the pause has passed no
// bytes are left waiting, so no sequence can swallow the keys behind it.
#include <cstdlib>

#include "fuzz/support/fuzz_runtime.h"
#include "os/portable/keydecode.h"

namespace {
// Lowest and highest code of any key: Alt+F12 -47, Alt+Del 419.
constexpr int kLowestKey = -47, kHighestKey = 419;
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  InputBytes in(data, size);
  os::KeyDecoder dec;
  while (in.left()) {
    uint8_t ctl = in.byte();
    dec.feed(in.take(ctl & 0x0F));
    const bool pauseOver = ctl & 0x10;
    // Each key takes at least one byte: no more keys than bytes fed.
    for (size_t keys = 0;; ++keys) {
      int key = dec.next(pauseOver);
      if (key == 0) break;
      if (key < kLowestKey || key > kHighestKey || keys >= size) std::abort();
    }
    if (pauseOver && dec.partial()) std::abort();
  }
  return 0;
}
