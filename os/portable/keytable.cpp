#include "os/portable/keytable.h"

namespace os {

namespace {

struct KeyRow {
  int plain, shift, ctrl, alt;
};

// In the order of SpecialKey.
constexpr KeyRow kKeys[] = {
    {5, 5, 397, 408},      // Up
    {24, 24, 401, 416},    // Down
    {4, 4, 2, 413},        // Right
    {19, 19, 26, 411},     // Left
    {1, 1, 29, 407},       // Home
    {6, 6, 23, 415},       // End
    {22, 22, 402, 418},    // Ins
    {7, 7, 403, 419},      // Del
    {18, 18, 31, 409},     // PgUp
    {3, 3, 30, 417},       // PgDn
    {271, 271, 271, 271},  // Shift+Tab
    {28, -10, -20, -30},   // F1
    {-1, -11, -21, -31},   // F2
    {-2, -12, -22, -32},   // F3
    {-3, -13, -23, -33},   // F4
    {-4, -14, -24, -34},   // F5
    {-5, -15, -25, -35},   // F6
    {-6, -16, -26, -36},   // F7
    {-7, -17, -27, -37},   // F8
    {-8, -18, -28, -38},   // F9
    {-9, -19, -29, -39},   // F10
    {-40, -42, -44, -46},  // F11
    {-41, -43, -45, -47},  // F12
};
static_assert(sizeof kKeys / sizeof kKeys[0] == int(SpecialKey::F12) + 1);

}  // namespace

int specialKeyCode(SpecialKey key, bool shift, bool ctrl, bool alt) {
  const KeyRow& r = kKeys[int(key)];
  if (ctrl) return r.ctrl;
  if (alt) return r.alt;
  if (shift) return r.shift;
  return r.plain;
}

}  // namespace os
