// The real graphic printer on Windows: a GDI device context on an installed
// printer, A4 portrait, in the text mapping mode (one unit per printer
// pixel). Text is drawn with TextOutW, code page 852 bytes as their Unicode
// characters, so the Polish letters print whatever the system's code pages.
#pragma once

#include <string>

#include "os/printer_device.h"

struct HDC__;
struct HFONT__;

namespace os {

class GdiPrinterDevice : public PrinterDevice {
 public:
  // `printerName` is an installed printer, "" for the default printer.
  explicit GdiPrinterDevice(std::string printerName);
  ~GdiPrinterDevice() override;

 protected:
  bool openDevice(DeviceCaps& caps) override;
  bool beginDocument(std::string_view docName) override;
  void beginPage() override;
  void endPage() override;
  FontMetrics selectFont(const FontRequest& font) override;
  int drawText(int x, int baseline, std::string_view bytes) override;
  void endDocument() override;
  void abortDocument() override;
  void closeDevice() override;

 private:
  HDC__* dc_ = nullptr;
  HFONT__* font_ = nullptr;
};

}  // namespace os
