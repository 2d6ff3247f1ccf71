// What every fuzz target builds per input: a fresh runtime on a memory file
// system and the headless terminal, so no input sees another's files, screen
// or settings, and nothing reaches the disk.
//
// The error service answers Default wherever a report allows it and ends the
// program (ProgramEnd{1}, as Quit in the standard error report) where it does
// not; it never answers Retry, which would repeat the failing operation
// forever. An error report or a program end is the sound answer to a bad
// input; a crash, a sanitizer report, an uncaught exception, a hang or a
// huge allocation is a finding.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "console/headless_terminal.h"
#include "core/errors.h"
#include "os/portable/memory_file_system.h"
#include "runtime/runtime.h"

class FuzzErrors : public ErrorHandler {
 public:
  ErrorAction handle(const ErrorReport& r) override;
  int reports = 0;
};

struct FuzzRuntime {
  FuzzRuntime();
  os::MemoryFileSystem fs;
  HeadlessTerminal* terminal;  // owned by rt
  Runtime rt;
  FuzzErrors* errors;          // owned by rt
};

// Runs `body`; a program end is a clean stop.
template <class Body>
void untilProgramEnd(Body&& body) {
  try {
    body();
  } catch (const ProgramEnd&) {
  }
}

// Takes an input apart: small numbers from the front, the rest as bytes.
class InputBytes {
 public:
  InputBytes(const uint8_t* data, size_t size) : p_(reinterpret_cast<const char*>(data)), n_(size) {}
  // The next byte, 0 once the input is used up.
  uint8_t byte() {
    if (!n_) return 0;
    --n_;
    return uint8_t(*p_++);
  }
  uint16_t u16() { return uint16_t(byte() | (byte() << 8)); }
  // Up to `n` bytes.
  std::string_view take(size_t n) {
    n = n < n_ ? n : n_;
    std::string_view s(p_, n);
    p_ += n;
    n_ -= n;
    return s;
  }
  std::string_view rest() { return take(n_); }
  size_t left() const { return n_; }

 private:
  const char* p_;
  size_t n_;
};

// Every target defines this; libFuzzer or the replay driver calls it.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);
