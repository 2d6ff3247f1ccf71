// The PDF writer on a report file made of the input (its name as the job
// gives it, zdublowa.prn). Lines of any length and bytes of any value,
// printer set-up sequences, overstrike pairs and code page 852 letters all
// go through the line reader, the text coding and the page layout.
//
// Beyond sanitizer findings it checks the document's structure, which a PDF
// reader relies on to find anything in it: the cross-reference section lies
// where startxref says, and each of its entries points at the start of the
// object it numbers.
#include <cstdlib>
#include <string>
#include <vector>

#include "fuzz/support/fuzz_runtime.h"
#include "pdf/pdf_zenta.h"

namespace {
void check(bool ok) {
  if (!ok) std::abort();
}

void checkStructure(const std::string& pdf) {
  check(pdf.rfind("%PDF-", 0) == 0);
  const size_t sx = pdf.rfind("startxref\n");
  check(sx != std::string::npos);
  const size_t xref = std::stoul(pdf.substr(sx + 10, 20));
  check(pdf.compare(xref, 5, "xref\n") == 0);
  size_t at = xref + 5;
  while (at < sx && pdf.compare(at, 7, "trailer") != 0) {
    const size_t eol = pdf.find('\n', at);
    check(eol != std::string::npos);
    const std::string head = pdf.substr(at, eol - at);
    const size_t blank = head.find(' ');
    check(blank != std::string::npos);
    const int start = std::stoi(head.substr(0, blank)), count = std::stoi(head.substr(blank + 1));
    at = eol + 1;
    for (int k = 0; k < count; ++k, at += 20) {
      check(at + 20 <= pdf.size() && pdf.compare(at + 18, 2, "\r\n") == 0);
      if (pdf[at + 17] != 'n') continue;
      const size_t offset = std::stoul(pdf.substr(at, 10));
      const std::string obj = std::to_string(start + k) + " 0 obj";
      check(pdf.compare(offset, obj.size(), obj) == 0);
    }
  }
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzRuntime f;
  Runtime& rt = f.rt;
  f.fs.put("zdublowa.prn", std::string(reinterpret_cast<const char*>(data), size));
  rt.memvars.declarePublic("PLIK", Value("zdublowa.prn"));
  std::string path;
  untilProgramEnd([&] { path = PDF_ZENTA(rt); });
  if (path.empty()) return 0;
  std::vector<std::string> names;
  check(f.fs.listNames("PDF", names) == 0 && names.size() == 1);
  checkStructure(f.fs.get("PDF/" + names[0]));
  return 0;
}
