#include "pdf/pdf_zenta.h"

#include "console/console.h"
#include "core/text.h"
#include "runtime/proc.h"
#include "runtime/procs.h"
#include "runtime/runtime.h"
#include "ui/helpers.h"
#include "ui/okno.h"

std::string PDF_ZENTA(Runtime& rt, const Value&) {
  Proc p(rt, "PDF_ZENTA");
  const int row = ROW(rt), col = COL(rt);
  const std::string screen = SAVESCREEN(rt, 0, 0, 24, 79);
  auto restore = [&] {
    RESTSCREEN(rt, 0, 0, 24, 79, screen);
    SETPOS(rt, row, col);
  };

  const std::string plik = rt.var("PLIK").str();
  if (!FILE_X(rt, plik)) {
    _OKNO_(rt, "Brak " + plik);
    restore();
    return "";
  }
  // "rob\druk03.prn" gives druk03; "zdublowa.prn" gives lowa.
  const std::string namePart = plik.size() > 8 ? plik.substr(4, plik.size() - 8) : "";
  const std::string wydruk2 = TWORZ_PDF(rt, namePart);
  restore();
  return wydruk2;
}

void registerPdfProcs(Runtime& rt) {
  rt.procs.add("PDF_ZENTA", [](Runtime& r, ProcArgs& args) {
    return Value(PDF_ZENTA(r, args.empty() ? Value() : args[0]));
  });
}

namespace pdf {

std::string FREADLINE(Runtime& rt, int handle) {
  constexpr int64_t kChunk = 200;
  char buf[kChunk];
  const int64_t start = rt.files.seek(handle, 0, FS_RELATIVE);
  const int64_t n = rt.files.read(handle, buf, kChunk);
  if (start < 0 || n <= 0) return "";
  const std::string_view bytes(buf, size_t(n));
  // The first CR LF is found from the LFs, one byte compared for each: a
  // search for the pair compares two bytes at every CR, and a block of lone
  // CRs then costs a comparison per byte at every line read from it.
  for (size_t lf = bytes.find('\n', 1); lf != std::string_view::npos; lf = bytes.find('\n', lf + 1)) {
    if (bytes[lf - 1] != '\r') continue;
    rt.files.seek(handle, start + int64_t(lf) + 1, FS_SET);
    return std::string(bytes.substr(0, lf - 1));
  }
  if (size_t cr = bytes.find('\r'); cr != std::string_view::npos) {
    rt.files.seek(handle, start + int64_t(cr) + 1, FS_SET);
    return std::string(bytes.substr(0, cr));
  }
  // Fewer than 200 bytes and no CR: the last line of a report that does not
  // end with a line break.
  if (n < kChunk) return std::string(bytes);
  return "";
}

}  // namespace pdf
