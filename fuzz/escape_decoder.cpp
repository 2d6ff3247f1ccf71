// The graphic printer path (escape decoding, overstrike pairs, line and page
// breaks, chunk borders) on a report file made of the input, printed to a
// device that records what it is asked to draw. The first byte gives the
// left margin, the next two the line range (first line 0 prints everything;
// last line counted from the first); the rest is the file.
//
// Beyond sanitizer findings it checks what reaches the paper: no byte below
// 32 is ever drawn (control bytes print as blanks), and a document that
// began ends, normally or abandoned.
#include <cstdlib>
#include <memory>

#include "fuzz/support/fuzz_runtime.h"
#include "print/w32typefile.h"
#include "tests/support/printer_device_recording.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  InputBytes in(data, size);
  const int margin = int(in.byte() % 24) - 2;
  const long first = in.byte() % 6;
  const long last = first == 0 ? 999999 : first + in.byte() % 8;
  FuzzRuntime f;
  Runtime& rt = f.rt;
  f.fs.put("r.prn", std::string(in.rest()));
  auto record = std::make_shared<PrintRecord>();
  untilProgramEnd([&] {
    W32TYPEFILE(rt, Value("r.prn"), "fuzzq", margin, first, last, [&](const std::string& name) {
      return std::make_unique<RecordingPrinterDevice>(name, record);
    });
  });
  bool begun = false, ended = false;
  for (const PrintEvent& e : record->events) {
    if (e.kind == PrintEvent::BeginDoc) begun = true;
    if (e.kind == PrintEvent::EndDoc || e.kind == PrintEvent::AbortDoc) ended = true;
    if (e.kind == PrintEvent::Text)
      for (char c : e.text)
        if (static_cast<unsigned char>(c) < 32) std::abort();
  }
  if (begun && !ended) std::abort();
  return 0;
}
