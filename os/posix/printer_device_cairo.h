// The real graphic printer: cairo draws each page into a PDF document, A4
// portrait at 600 device units per inch, in Liberation Mono (the metrics of
// Courier New), code page 852 bytes shown as their characters. When the
// document ends it goes to the CUPS queue as one PDF job, or, when an output
// file was named, into that file.
#pragma once

#include <string>

#include "os/printer_device.h"

struct _cairo;
struct _cairo_surface;

namespace os {

class CairoPrinterDevice : public PrinterDevice {
 public:
  // `printerName` is a CUPS queue (letter case ignored), "" for the default
  // destination. With `outputFile` the document is written there instead and
  // no queue is needed.
  explicit CairoPrinterDevice(std::string printerName, std::string outputFile = {});
  ~CairoPrinterDevice() override;

  // 210 x 297 mm at 600 units per inch; a printable area inset by 100 units
  // (1/6 inch), as laser printers have it.
  static DeviceCaps a4Caps();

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
  void dropDocument();

  std::string outputFile_;
  std::string queue_;
  std::string tempPath_;
  std::string docName_;
  DeviceCaps caps_;
  _cairo_surface* surface_ = nullptr;
  _cairo* cr_ = nullptr;
  FontRequest font_;
  double em_ = 0;
};

}  // namespace os
