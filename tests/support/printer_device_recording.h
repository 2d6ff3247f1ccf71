// A printer device that draws nothing and records every call: the text with
// its position and font, page and document boundaries. Tests read the record
// to check what a print would have put on paper.
//
// Its caps are those of the real backend (A4 at 600 units per inch, offsets
// of 100 units) unless others are given; its font metrics follow Courier New
// (character height 1.133 em, descent 0.3 em, advance 0.6 em when the width
// is the face's own).
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "os/printer_device.h"

struct PrintEvent {
  enum Kind { Open, BeginDoc, BeginPage, EndPage, Font, Text, EndDoc, AbortDoc, Close };
  Kind kind = Open;
  std::string text;   // Text: the bytes; BeginDoc: the document name
  int x = 0, y = 0;   // Text: left edge and bottom edge (the vertical position)
  os::FontRequest font;   // Text and Font: the font in use
};

// What one device did, kept apart from the device so a test still has it
// after the print routine has destroyed the device.
struct PrintRecord {
  std::vector<PrintEvent> events;
  // Texts only, in order.
  std::vector<PrintEvent> texts() const;
  // Number of pages begun.
  int pages() const;
  bool finished() const;  // the document ended normally
  bool abandoned() const;
};

class RecordingPrinterDevice : public os::PrinterDevice {
 public:
  RecordingPrinterDevice(std::string printerName, std::shared_ptr<PrintRecord> record,
                         os::DeviceCaps caps = defaultCaps(), bool canOpen = true,
                         bool canStartDoc = true);
  ~RecordingPrinterDevice() override;

  static os::DeviceCaps defaultCaps();

  // When not empty, the document is refused with this reason when it ends
  // (a spooler queue that takes no jobs).
  std::string refuseDocument;

 protected:
  bool openDevice(os::DeviceCaps& caps) override;
  bool beginDocument(std::string_view docName) override;
  void beginPage() override;
  void endPage() override;
  os::FontMetrics selectFont(const os::FontRequest& font) override;
  int drawText(int x, int baseline, std::string_view bytes) override;
  void endDocument() override;
  void abortDocument() override;
  void closeDevice() override;

 private:
  std::shared_ptr<PrintRecord> record_;
  os::DeviceCaps caps_;
  bool canOpen_, canStartDoc_;
  os::FontRequest font_;
  os::FontMetrics metrics_;
};
