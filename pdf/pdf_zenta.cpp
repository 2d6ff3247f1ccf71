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
  if (size_t crlf = bytes.find("\r\n"); crlf != std::string_view::npos) {
    rt.files.seek(handle, start + int64_t(crlf) + 2, FS_SET);
    return std::string(bytes.substr(0, crlf));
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
