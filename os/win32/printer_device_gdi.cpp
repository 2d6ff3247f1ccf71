/*
 * Prints text pages on an installed printer through a GDI device context. openDevice creates the
 * context with adjusted printer settings and reports the page geometry; the document, page, font
 * and text methods then work on that one context until closeDevice deletes it. Text passes from
 * code page bytes to Unicode before it is drawn and measured. Without an open context the drawing
 * methods do nothing or return false, 0 or default metrics.
 */
#include "os/win32/printer_device_gdi.h"

#include <windows.h>

#include <vector>

#include "os/portable/glyphs.h"
#include "os/win32/print_spooler.h"
#include "os/win32/wide_text.h"

namespace os {

namespace {

std::wstring glyphs(std::string_view bytes) {
  std::wstring out;
  out.reserve(bytes.size());
  // The unsigned type keeps bytes from 128 up positive: byte 0xA5 reaches the lookup as 165, not
  // -91. Each byte gives exactly one character.
  for (unsigned char b : bytes) out.push_back(wchar_t(cp852Glyph(b)));
  return out;
}

// The printer's own settings with A4, portrait and the number of copies
// put in; empty when the printer has none to give (the device then keeps its
// defaults).
std::vector<BYTE> documentProperties(const std::wstring& printer, int copies) {
  HANDLE h = nullptr;
  if (!OpenPrinterW(const_cast<wchar_t*>(printer.c_str()), &h, nullptr)) return {};
  std::vector<BYTE> mode;
  // With mode 0 the call only returns the size needed, which can exceed sizeof(DEVMODEW) because
  // drivers append private data.
  const LONG size = DocumentPropertiesW(nullptr, h, const_cast<wchar_t*>(printer.c_str()), nullptr, nullptr, 0);
  if (size > 0) {
    mode.resize(size_t(size));
    auto* dm = reinterpret_cast<DEVMODEW*>(mode.data());
    if (DocumentPropertiesW(nullptr, h, const_cast<wchar_t*>(printer.c_str()), dm, nullptr, DM_OUT_BUFFER) == IDOK) {
      dm->dmPaperSize = DMPAPER_A4;
      dm->dmOrientation = DMORIENT_PORTRAIT;
      // Zero or negative counts become one copy: 0 gives 1, 3 stays 3.
      dm->dmCopies = short(copies > 0 ? copies : 1);
      dm->dmFields |= DM_PAPERSIZE | DM_ORIENTATION | DM_COPIES;
      // This second pass lets the driver merge the changed fields with its private data, reading
      // and writing the same buffer.
      if (DocumentPropertiesW(nullptr, h, const_cast<wchar_t*>(printer.c_str()), dm, dm,
                              DM_IN_BUFFER | DM_OUT_BUFFER) != IDOK)
        mode.clear();
    } else {
      mode.clear();
    }
  }
  ClosePrinter(h);
  return mode;
}

}  // namespace

GdiPrinterDevice::GdiPrinterDevice(std::string printerName) : PrinterDevice(std::move(printerName)) {}

GdiPrinterDevice::~GdiPrinterDevice() { closeDevice(); }

bool GdiPrinterDevice::openDevice(DeviceCaps& caps) {
  const std::string name = printerName().empty() ? os::spooler::defaultPrinter() : printerName();
  if (name.empty()) return false;
  const std::wstring wide = os::win32::widen(name);
  std::vector<BYTE> mode = documentProperties(wide, copies);
  dc_ = CreateDCW(L"WINSPOOL", wide.c_str(), nullptr,
                  mode.empty() ? nullptr : reinterpret_cast<const DEVMODEW*>(mode.data()));
  if (!dc_) return false;
  SetMapMode(dc_, MM_TEXT);
  // Sizes and offsets are in device pixels. GDI's origin is the corner of the printable area, so
  // the offsets say how far that lies from the paper's edge.
  caps.pageWidth = GetDeviceCaps(dc_, PHYSICALWIDTH);
  caps.pageHeight = GetDeviceCaps(dc_, PHYSICALHEIGHT);
  caps.offsetX = GetDeviceCaps(dc_, PHYSICALOFFSETX);
  caps.offsetY = GetDeviceCaps(dc_, PHYSICALOFFSETY);
  caps.dpiX = GetDeviceCaps(dc_, LOGPIXELSX);
  caps.dpiY = GetDeviceCaps(dc_, LOGPIXELSY);
  return true;
}

bool GdiPrinterDevice::beginDocument(std::string_view docName) {
  if (!dc_) return false;
  const std::wstring name = os::win32::widen(docName);
  DOCINFOW doc{};
  doc.cbSize = sizeof doc;
  doc.lpszDocName = name.c_str();
  return StartDocW(dc_, &doc) > 0;
}

void GdiPrinterDevice::beginPage() {
  if (!dc_) return;
  ::StartPage(dc_);
  // Some drivers start a page with fresh device-context attributes.
  SetMapMode(dc_, MM_TEXT);
  SetBkMode(dc_, TRANSPARENT);
  SetTextColor(dc_, RGB(0, 0, 0));
  // With baseline alignment, drawText's y is the line the letters stand on, so fonts of different
  // heights line up.
  SetTextAlign(dc_, TA_BASELINE | TA_LEFT | TA_NOUPDATECP);
}

void GdiPrinterDevice::endPage() {
  if (dc_) ::EndPage(dc_);
}

FontMetrics GdiPrinterDevice::selectFont(const FontRequest& font) {
  FontMetrics m;
  if (!dc_) return m;
  const std::wstring face = os::win32::widen(font.face);
  // Device fonts preferred, draft quality; a character set with the Polish
  // letters, which TextOutW then draws from Unicode.
  HFONT f = CreateFontW(font.height, font.width, 0, 0, font.weight, font.italic, font.underline, FALSE,
                        EASTEUROPE_CHARSET, OUT_DEVICE_PRECIS, CLIP_DEFAULT_PRECIS, DRAFT_QUALITY,
                        FIXED_PITCH | FF_MODERN, face.c_str());
  if (f) {
    // The new font is selected before the old one is deleted, since GDI must not delete a selected
    // font. If creation fails, the previous font stays and the metrics below describe it.
    SelectObject(dc_, f);
    if (font_) DeleteObject(font_);
    font_ = f;
  }
  TEXTMETRICW tm{};
  if (GetTextMetricsW(dc_, &tm)) {
    m.height = tm.tmHeight;
    m.descent = tm.tmDescent;
  }
  return m;
}

int GdiPrinterDevice::drawText(int x, int baseline, std::string_view bytes) {
  if (!dc_) return 0;
  const std::wstring text = glyphs(bytes);
  TextOutW(dc_, x, baseline, text.c_str(), int(text.size()));
  SIZE extent{};
  // The width is measured in the selected font and returned in pixels.
  GetTextExtentPoint32W(dc_, text.c_str(), int(text.size()), &extent);
  return extent.cx;
}

void GdiPrinterDevice::endDocument() {
  if (dc_) ::EndDoc(dc_);
}

void GdiPrinterDevice::abortDocument() {
  if (dc_) ::AbortDoc(dc_);
}

void GdiPrinterDevice::closeDevice() {
  if (dc_) {
    // The font goes only once the device no longer has it selected.
    SelectObject(dc_, GetStockObject(SYSTEM_FONT));
    DeleteDC(dc_);
    dc_ = nullptr;
  }
  if (font_) DeleteObject(font_);
  // Both members are null afterwards, so the destructor can call this again harmlessly.
  font_ = nullptr;
}

}  // namespace os
