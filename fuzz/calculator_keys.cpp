// The pop-up calculator driven by keys: the first byte chooses its column
// (LX_KALK, also out of range), each further byte one key. Bytes below 0xE0
// pick from the keys the calculator knows (digits, point and comma,
// operators, =, Enter, Backspace, C, M, N); the others pass their low bits
// as a raw key code, which is how Left (19) and Right (4) come. A move and C
// repaint the whole screen, the calculator's dearest work: past the first
// few in an input they are left out, since more of them reach nothing new
// (the starting column already reaches both edges) and would only slow the
// campaign. The calculator ends on the Esc the headless terminal answers
// when the keys run out.
//
// Beyond sanitizer findings it checks what the calculator promises its
// caller: the screen is as it was when it returns.
#include <cstdlib>
#include <string>
#include <vector>

#include "calc/kalkulator.h"
#include "console/keyboard.h"
#include "fuzz/support/fuzz_runtime.h"

namespace {
std::vector<os::Cell> cells(const Screen& s) {
  std::vector<os::Cell> out;
  for (int r = 0; r < s.rows(); ++r) out.insert(out.end(), s.rowCells(r), s.rowCells(r) + s.cols());
  return out;
}

constexpr int kKeys[] = {'0', '1', '2', '3', '4', '5', '6', '7', '8', '9', '.', ',', '+', '-', '*', '/',
                         '=', K_ENTER, K_BS, 'c', 'C', 'm', 'M', 'n', 'N'};
constexpr size_t kKeyCount = sizeof(kKeys) / sizeof(kKeys[0]);
constexpr int kRepaints = 4;

bool repaints(int key) { return key == K_LEFT || key == K_RIGHT || key == 'c' || key == 'C'; }
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  InputBytes in(data, size);
  FuzzRuntime f;
  Runtime& rt = f.rt;
  rt.memvars.declarePublic("LX_KALK", Value(int(in.byte()) - 64));
  int repainted = 0;
  while (in.left()) {
    const uint8_t b = in.byte();
    const int key = b < 0xE0 ? kKeys[b % kKeyCount] : int(b & 0x1F);
    if (repaints(key) && ++repainted > kRepaints) continue;
    f.terminal->pushKey(key);
  }
  // Something on the screen for the calculator to cover and give back.
  for (int r = 0; r < rt.screen.rows(); ++r)
    rt.screen.put(r, 0, std::string(size_t(rt.screen.cols()), char('A' + r)), uint8_t(r));
  const std::vector<os::Cell> before = cells(rt.screen);
  untilProgramEnd([&] {
    KALKULATOR(rt);
    if (cells(rt.screen) != before) std::abort();
  });
  return 0;
}
