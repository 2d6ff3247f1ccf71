/*
 * Draws a print job as an A4 PDF through cairo and hands the finished file to CUPS, or leaves it
 * at the output path given to the constructor. Opening the device settles the queue and page size,
 * starting a document creates the surface and context, and fonts and text then go to that context
 * until endDocument finishes the PDF. The surface, context and temporary path are shared state,
 * and dropDocument releases them when a document fails, is aborted or the object goes away.
 */
#include "os/posix/printer_device_cairo.h"

#include <cairo-pdf.h>
#include <cairo.h>
#include <stdlib.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>

#include "os/portable/glyphs.h"
#include "os/posix/print_queues_cups.h"

namespace os {

namespace {

constexpr double kUnitsPerInch = 600;
// 72 / 600 = 0.12 points per unit, so a width of 4961 units becomes 595.32 points.
constexpr double kPointsPerUnit = 72.0 / kUnitsPerInch;
constexpr const char* kFace = "Liberation Mono";

std::string toUtf8(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size() * 2);
  for (unsigned char b : bytes) appendUtf8(out, cp852Glyph(b));
  return out;
}

}  // namespace

CairoPrinterDevice::CairoPrinterDevice(std::string printerName, std::string outputFile)
    : PrinterDevice(std::move(printerName)), outputFile_(std::move(outputFile)) {}

CairoPrinterDevice::~CairoPrinterDevice() { dropDocument(); }

DeviceCaps CairoPrinterDevice::a4Caps() {
  DeviceCaps c;
  c.pageWidth = int(std::lround(210 / 25.4 * kUnitsPerInch));   // 4961
  c.pageHeight = int(std::lround(297 / 25.4 * kUnitsPerInch));  // 7016
  c.offsetX = 100;
  c.offsetY = 100;
  c.dpiX = c.dpiY = int(kUnitsPerInch);
  return c;
}

bool CairoPrinterDevice::openDevice(DeviceCaps& caps) {
  if (outputFile_.empty()) {
    // An unknown queue makes Create fail before anything is drawn.
    queue_ = printerName().empty() ? os::cups::defaultPrinter() : os::cups::findQueue(printerName());
    if (queue_.empty()) return false;
  }
  caps_ = a4Caps();
  caps = caps_;
  return true;
}

bool CairoPrinterDevice::beginDocument(std::string_view docName) {
  docName_ = docName;
  std::string path = outputFile_;
  if (path.empty()) {
    const char* tmp = std::getenv("TMPDIR");
    std::string tmpl = std::string(tmp && *tmp ? tmp : "/tmp") + "/mapkodprnXXXXXX";
    // mkstemp replaces the X's in place, so tmpl then holds the real name; cairo opens that path
    // itself and needs no descriptor.
    int fd = ::mkstemp(tmpl.data());
    if (fd < 0) return false;
    ::close(fd);
    tempPath_ = tmpl;
    path = tmpl;
  }
  surface_ = cairo_pdf_surface_create(path.c_str(), caps_.pageWidth * kPointsPerUnit,
                                      caps_.pageHeight * kPointsPerUnit);
  // cairo reports failure through an error surface, not a null pointer, so the status has to be
  // asked.
  if (cairo_surface_status(surface_) != CAIRO_STATUS_SUCCESS) {
    dropDocument();
    return false;
  }
  cairo_pdf_surface_set_metadata(surface_, CAIRO_PDF_METADATA_TITLE, docName_.c_str());
  cr_ = cairo_create(surface_);
  if (cairo_status(cr_) != CAIRO_STATUS_SUCCESS) {
    dropDocument();
    return false;
  }
  return true;
}

void CairoPrinterDevice::beginPage() {
  if (!cr_) return;
  // Device units from the top left of the printable area.
  cairo_identity_matrix(cr_);
  cairo_scale(cr_, kPointsPerUnit, kPointsPerUnit);
  // Coming after the scale, the offset counts in device units: 100 units move the origin 12
  // points.
  cairo_translate(cr_, caps_.offsetX, caps_.offsetY);
  cairo_set_source_rgb(cr_, 0, 0, 0);
}

void CairoPrinterDevice::endPage() {
  if (cr_) cairo_show_page(cr_);
}

FontMetrics CairoPrinterDevice::selectFont(const FontRequest& font) {
  font_ = font;
  FontMetrics m;
  if (!cr_) {
    // Before a document there is no surface to measure on; the metrics of
    // Courier New are known.
    const double em = std::abs(font.height);
    // At 12 points em is 100, giving height 113 and descent 30. StartPage selects the font again
    // once a context exists, and em_ is set then.
    m.height = int(std::lround(em * 1.1328));
    m.descent = int(std::lround(em * 0.3));
    return m;
  }
  em_ = std::abs(font.height);
  cairo_select_font_face(cr_, kFace, font.italic ? CAIRO_FONT_SLANT_ITALIC : CAIRO_FONT_SLANT_NORMAL,
                         font.weight >= 550 ? CAIRO_FONT_WEIGHT_BOLD : CAIRO_FONT_WEIGHT_NORMAL);
  cairo_matrix_t fm;
  cairo_matrix_init_scale(&fm, em_, em_);
  cairo_set_font_matrix(cr_, &fm);
  if (font.width > 0) {
    // A pitch squeezes or widens the characters, as the printer's font
    // mapper does for a requested average width.
    cairo_text_extents_t te;
    cairo_text_extents(cr_, "0", &te);
    if (te.x_advance > 0) {
      // Only the horizontal scale changes: with em 100 and a "0" advancing 60, a requested width
      // of 30 gives 50 across and 100 down.
      cairo_matrix_init_scale(&fm, em_ * font.width / te.x_advance, em_);
      cairo_set_font_matrix(cr_, &fm);
    }
  }
  cairo_font_extents_t fe;
  cairo_font_extents(cr_, &fe);
  m.height = int(std::lround(fe.ascent + fe.descent));
  m.descent = int(std::lround(fe.descent));
  return m;
}

int CairoPrinterDevice::drawText(int x, int baseline, std::string_view bytes) {
  if (!cr_) return 0;
  const std::string text = toUtf8(bytes);
  cairo_text_extents_t te;
  // The advance, unlike the ink width, counts trailing spaces, so the underline and the returned
  // width include them.
  cairo_text_extents(cr_, text.c_str(), &te);
  cairo_move_to(cr_, x, baseline);
  cairo_show_text(cr_, text.c_str());
  if (font_.underline) {
    cairo_rectangle(cr_, x, baseline + em_ * 0.1, te.x_advance, std::max(1.0, em_ * 0.05));
    cairo_fill(cr_);
  }
  return int(std::lround(te.x_advance));
}

void CairoPrinterDevice::endDocument() {
  if (!surface_) return;
  cairo_destroy(cr_);
  cr_ = nullptr;
  // Finishing writes out the rest of the PDF, so the status is read after it to catch write
  // errors, and before the surface is destroyed.
  cairo_surface_finish(surface_);
  const cairo_status_t status = cairo_surface_status(surface_);
  const bool ok = status == CAIRO_STATUS_SUCCESS;
  cairo_surface_destroy(surface_);
  surface_ = nullptr;
  if (!ok) documentRefused(cairo_status_to_string(status));
  if (!tempPath_.empty()) {
    std::string error;
    if (ok && !os::cups::submitFile(queue_, tempPath_, docName_, os::cups::JobFormat::Pdf, error)) documentRefused(error);
    ::unlink(tempPath_.c_str());
    tempPath_.clear();
  }
}

void CairoPrinterDevice::abortDocument() {
  dropDocument();
  if (!outputFile_.empty()) ::unlink(outputFile_.c_str());
}

void CairoPrinterDevice::closeDevice() {}

// Can run repeatedly, since pointers and path are cleared after release.
void CairoPrinterDevice::dropDocument() {
  if (cr_) cairo_destroy(cr_);
  cr_ = nullptr;
  if (surface_) {
    cairo_surface_finish(surface_);
    cairo_surface_destroy(surface_);
  }
  surface_ = nullptr;
  if (!tempPath_.empty()) ::unlink(tempPath_.c_str());
  tempPath_.clear();
}

}  // namespace os
