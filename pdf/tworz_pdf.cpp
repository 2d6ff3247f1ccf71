/*
 * Writes the PDF in one forward pass: the header, a content stream and a page object per 60 report
 * lines, the objects that need the page count, and last the cross-reference section. PdfOut counts
 * the bytes and notes where objects start, so an object must be opened with beginObject to be
 * listed. TWORZ_PDF changes the printer settings before the first byte and flushes the buffer
 * before it changes them again.
 */
#include <cstdio>
#include <map>
#include <vector>

#include "core/dirmake.h"
#include "core/files.h"
#include "core/settings.h"
#include "core/text.h"
#include "pdf/koduj.h"
#include "pdf/pdf_zenta.h"
#include "runtime/proc.h"
#include "runtime/runtime.h"
#include "runtime/set.h"
#include "ui/okno.h"

namespace {

constexpr int kTopY = 820;
constexpr int kBottomLimit = 40;  // lines are set while y > 40: 60 per page
constexpr int kPagesWithFixedNumbers = 100;
constexpr int kViewerPrefsObject = 301;

// Page k and its content stream. The first hundred keep the numbers every
// earlier file had; later pages take pairs above the viewer preferences.
int pageObject(int k) {
  // Page 100 is object 200 and its stream 300, just below the viewer preferences at 301. Page 101
  // is object 302 with stream 303, page 102 is 304 with 305.
  return k <= kPagesWithFixedNumbers ? 100 + k : kViewerPrefsObject + 1 + 2 * (k - 101);
}
int contentObject(int k) {
  return k <= kPagesWithFixedNumbers ? 200 + k : kViewerPrefsObject + 2 + 2 * (k - 101);
}

// The PDF bytes go out through the printer channel; this keeps count of them
// so the cross-reference section can point at every object.
class PdfOut {
 public:
  explicit PdfOut(Runtime& rt) : rt_(rt) {}

  void raw(std::string_view s) {
    buf_ += s;
    if (buf_.size() >= 256 * 1024) flush();
  }
  void line(std::string_view s) {
    raw(s);
    raw("\n");
  }
  void lineCrLf(std::string_view s) {
    raw(s);
    raw("\r\n");
  }
  void beginObject(int number) {
    // The offset must be taken before the number is written, as it has to point at the first digit
    // of "n 0 obj".
    offsets_[number] = position();
    line(std::to_string(number) + " 0 obj");
  }
  // Bytes sent plus bytes still waiting, so a flush does not change the result. It counts from
  // zero at the first byte written here; anything else put into the same file would make the
  // offsets wrong.
  int64_t position() const { return written_ + int64_t(buf_.size()); }
  void flush() {
    if (buf_.empty()) return;
    rt_.out.write(rt_, buf_);
    written_ += int64_t(buf_.size());
    buf_.clear();
  }
  // The map is sorted by object number, which writeXrefAndTrailer needs, because objects are
  // written out of order (a page's stream before the page, 3 before 2).
  const std::map<int, int64_t>& offsets() const { return offsets_; }

 private:
  Runtime& rt_;
  std::string buf_;
  int64_t written_ = 0;
  std::map<int, int64_t> offsets_;
};

// One text object of a content stream.
void appendText(std::string& stream, const PdfLineState& st, std::string_view x, int y,
                std::string_view text) {
  // The text goes in as it is, so brackets and backslashes must already be escaped. KODUJ does
  // that, and overlays hold nothing but blanks and mark glyphs.
  stream += "\n  BT\n    ";
  stream += st.font;
  stream += ' ';
  stream += std::to_string(st.fontSize);
  stream += " Tf\n     ";
  stream += x;
  stream += ' ';
  stream += std::to_string(y);
  stream += " Td\n (";
  stream += text;
  stream += ") Tj\n  ET";
}

void writeHeader(PdfOut& out, const os::LocalDateTime& created) {
  out.line("%PDF-1.4");
  out.lineCrLf("%\xC0\xC8\xCC\xD2");
  out.beginObject(1);
  out.line("<<");
  out.line("/Title (Faktura w formacie PDF)");
  out.line("/Author (BELTORN)");
  out.line("/Creator (BELTORN)");
  out.line("/Producer (RACHO TO PDF)");
  out.line(creationDateText(created));
  out.line(">>");
  out.line("endobj");
}

// Content stream of one page: 60 lines and their overlays.
void writePage(Runtime& rt, PdfOut& out, int handle, int page) {
  PdfLineState st;
  std::string stream;
  stream.reserve(16 * 1024);
  // Runs 60 times, from y = 820 to 53, even when the report ends sooner: FREADLINE then answers ""
  // and the rest of the page is blank. A report of 61 short lines gives a second page with 59
  // empty ones. KODUJ resets the state for each line, so fonts and marks do not carry over.
  for (int y = kTopY; y > kBottomLimit; y -= st.step) {
    std::string text = KODUJ(st, pdf::FREADLINE(rt, handle));
    appendText(stream, st, "22", y, text);
    // Overlays use the line's own font and size, so column c of the marks falls on column c of the
    // text. The offsets shift the whole overlay: one point up for capitals, 1.5 points right for
    // the ogonek.
    static constexpr struct {
      int kind;
      const char* x;
      int dy;
    } kOverlays[] = {
        {MARK_CAPITAL_ACUTE, "22", 1}, {MARK_SMALL_ACUTE, "22", 0}, {MARK_OGONEK, "23.5", 0},
        {MARK_CAPITAL_DOT, "22", 1},   {MARK_SMALL_DOT, "22", 0},
    };
    for (const auto& o : kOverlays)
      if (st.any[o.kind]) appendText(stream, st, o.x, y + o.dy, overlayText(st, o.kind));
  }

  // The stream text begins with the LF that ends the "stream" line, so the
  // data proper is one byte shorter than the text; /Length counts the data.
  out.beginObject(contentObject(page));
  out.raw("<< /Length" + STR(double(stream.size() - 1), 10, 0) + ">>stream");
  out.raw(stream);
  // Ends the data with a line break that /Length leaves out.
  out.lineCrLf("");
  out.line("endstream");
  out.line("endobj");

  out.beginObject(pageObject(page));
  for (const char* l : {"<<", "/Type /Page", "/Parent 3 0 R", "/MediaBox [0 0 595 842]",
                        "/Resources", "<<", "/ProcSet [/PDF/Text]", "/Font", "<<", "/F1 7 0 R",
                        "/F2 9 0 R", ">>", ">>"})
    out.line(l);
  // The stream is already written, while parent object 3 follows in writeFixedObjects; references
  // go by number, so the order in the file does not matter.
  out.line("/Contents " + std::to_string(contentObject(page)) + " 0 R");
  out.line(">>");
  out.line("endobj");
}

void writeFont(PdfOut& out, int number, const char* name, int width, int descriptor) {
  out.beginObject(number);
  out.line("<<");
  out.line("/Type /Font");
  out.line("/Subtype /Type1");
  out.line(std::string("/Name ") + name);
  out.line("/BaseFont /CourierNew");
  out.line("/FirstChar 32");
  out.line("/LastChar 255");
  // 224 widths, codes 32 to 255: 14 lines of 16.
  const std::string w = std::to_string(width);
  // The line break between rows also separates the last width of one row from the first of the
  // next.
  for (int row = 0; row < 14; ++row) {
    std::string l = row == 0 ? "/Widths [" : "";
    for (int i = 0; i < 16; ++i) l += (i ? " " : "") + w;
    if (row == 13) l += "]";
    out.line(l);
  }
  out.line("/Encoding /StandardEncoding");
  out.line("/FontDescriptor " + std::to_string(descriptor) + " 0 R");
  out.line(">>");
  out.line("endobj");
}

void writeFontDescriptor(PdfOut& out, int number) {
  out.beginObject(number);
  for (const char* l : {"<<", "/Type /FontDescriptor", "/FontName /CourierNew", "/Flags 35",
                        "/FontBBox [0 -211 603 789]", "/StemV 301", "/ItalicAngle 0",
                        "/CapHeight 789", "/Ascent 789", "/Descent -211", ">>", "endobj"})
    out.line(l);
}

// Must run after the last page, since /Count and /Kids need the final number of pages. With no
// pages they become 0 and an empty list.
void writeFixedObjects(PdfOut& out, int pages) {
  out.beginObject(5);
  out.line("106");
  out.line("endobj");
  writeFont(out, 7, "/F1", 775, 8);
  writeFont(out, 9, "/F2", 467, 11);
  writeFontDescriptor(out, 8);
  writeFontDescriptor(out, 11);

  out.beginObject(3);
  out.line("<<");
  out.line("/Type /Pages");
  out.line("/Count " + std::to_string(pages));
  std::string kids = "/Kids [";
  for (int k = 1; k <= pages; ++k) {
    if (k > 1) kids += ' ';
    kids += std::to_string(pageObject(k)) + " 0 R";
  }
  out.line(kids + "]");
  out.line(">>");
  out.line("endobj");

  out.beginObject(2);
  for (const char* l : {"<<", "/Type /Catalog", "/Pages 3 0 R", "/ViewerPreferences 301 0 R",
                        ">>", "endobj"})
    out.line(l);
  out.beginObject(kViewerPrefsObject);
  for (const char* l : {"<<", "/Type /ViewerPreferences", ">>", "endobj"}) out.line(l);
}

// One subsection per run of consecutive object numbers, object 0 heading
// the free list.
void writeXrefAndTrailer(PdfOut& out) {
  // For one page the objects are 1, 2, 3, 5, 7, 8, 9, 11, 101, 201 and 301, which gives the runs
  // "0 4", "5 1", "7 3", "11 1", "101 1", "201 1" and "301 1". With 100 pages, 101 to 301 join
  // into "101 201".
  const std::vector<std::pair<int, int64_t>> objects(out.offsets().begin(), out.offsets().end());
  // Taken before the word "xref" goes out, because startxref must point at that word.
  const int64_t xref = out.position();
  out.line("xref");
  size_t i = 0;
  for (bool first = true; first || i < objects.size(); first = false) {
    const int start = first ? 0 : objects[i].first;
    // The first run counts object 0, which is not in the map, and so goes on with object 1.
    int expect = first ? 1 : start;
    size_t j = i;
    while (j < objects.size() && objects[j].first == expect) {
      ++j;
      ++expect;
    }
    out.line(std::to_string(start) + " " + std::to_string(expect - start));
    if (first) out.lineCrLf("0000000000 65535 f");
    for (; i < j; ++i) {
      char entry[32];
      // 18 characters, and CR LF makes 20: readers find an entry by multiplying, so its length
      // must not vary.
      std::snprintf(entry, sizeof entry, "%010lld 00000 n", static_cast<long long>(objects[i].second));
      out.lineCrLf(entry);
    }
  }
  // One more than the highest object number, not the count of objects: 302 for a one-page file.
  const int size = objects.empty() ? 1 : objects.rbegin()->first + 1;
  out.line("trailer");
  out.line("<<");
  out.line("/Size " + std::to_string(size));
  out.line("/Info 1 0 R");
  out.line("/Root 2 0 R");
  out.line("/ID [<60D5E4C31CFA81ACB478908C755CBA6A><60D5E4C31CFA81ACB478908C755CBA6A>]");
  out.line(">>");
  out.line("startxref");
  out.line(std::to_string(xref));
  out.line("%%EOF");
}

}  // namespace

std::string creationDateText(const os::LocalDateTime& t) {
  char buf[64];
  // The remainders keep an oversized field from widening the date; values in their normal range
  // pass unchanged.
  std::snprintf(buf, sizeof buf, "/CreationDate (D:%04d%02d%02d%02d%02d%02d+01'00')",
                t.year % 10000, t.month % 100, t.day % 100, t.hour % 100, t.minute % 100,
                t.second % 100);
  return buf;
}

std::string TWORZ_PDF(Runtime& rt, std::string_view namePart) {
  Proc p(rt, "TWORZ_PDF");
  DIRMAKE(rt, "PDF");
  const std::string wydruk2 = "PDF\\" + std::string(namePart) + ".PDF";
  _OKNO_(rt, "Tworze " + wydruk2);

  const std::string report = rt.var("PLIK").str();
  FileHandle file(rt.files, rt.files.open(report, FO_READ));
  const int h = file.get();
  // When the report cannot be opened, size is 0 and the page loop is skipped, but a PDF without
  // pages is still written.
  const int64_t size = h >= 0 ? sizeOrNone(rt.files.size(h)) : 0;
  if (h >= 0) rt.files.seek(h, 0, FS_SET);

  SET(rt, SET_CONSOLE, Value(false));
  SET(rt, SET_PRINTER, Value(true));
  // A left margin would shift every byte after a line break and break the
  // offsets of the cross-reference section.
  Value margin = SET(rt, SET_MARGIN, Value(0));
  SET(rt, SET_PRINTFILE, Value(wydruk2), false);

  PdfOut out(rt);
  writeHeader(out, rt.clock.now());
  int pages = 0;
  // FREADLINE moves the file position, and that position alone decides whether another page
  // follows. An empty report gets no page.
  while (h >= 0 && rt.files.seek(h, 0, FS_RELATIVE) < size) {
    ++pages;
    writePage(rt, out, h, pages);
  }
  writeFixedObjects(out, pages);
  writeXrefAndTrailer(out);
  // PdfOut does not flush when destroyed. The tail, with the cross-reference section, has to go
  // out while wydruk2 is still the printer file.
  out.flush();

  file.close();
  SET(rt, SET_PRINTFILE, Value(""));
  SET(rt, SET_MARGIN, margin);
  SET(rt, SET_PRINTER, Value(false));
  SET(rt, SET_CONSOLE, Value(true));
  return wydruk2;
}
