/*
 * Keeps a print job as a list of events in a record shared with the caller. Each device call
 * appends one event, except that a refused open or document start adds none. The font chosen last
 * and the metrics computed from it stay in the device, and drawText uses both, so a font must be
 * selected before text is drawn. The record's queries scan the events afresh on each call.
 */
#include "tests/support/printer_device_recording.h"

#include <cmath>
#include <cstdlib>

std::vector<PrintEvent> PrintRecord::texts() const {
  std::vector<PrintEvent> out;
  for (const auto& e : events)
    if (e.kind == PrintEvent::Text) out.push_back(e);
  return out;
}

int PrintRecord::pages() const {
  int n = 0;
  // Adds 1 for each page begun, so a page that was never ended counts too.
  for (const auto& e : events) n += e.kind == PrintEvent::BeginPage;
  return n;
}

bool PrintRecord::finished() const {
  for (const auto& e : events)
    if (e.kind == PrintEvent::EndDoc) return true;
  return false;
}

bool PrintRecord::abandoned() const {
  for (const auto& e : events)
    if (e.kind == PrintEvent::AbortDoc) return true;
  return false;
}

RecordingPrinterDevice::RecordingPrinterDevice(std::string printerName,
                                               std::shared_ptr<PrintRecord> record,
                                               os::DeviceCaps caps, bool canOpen, bool canStartDoc)
    : os::PrinterDevice(std::move(printerName)),
      record_(std::move(record)),
      caps_(caps),
      canOpen_(canOpen),
      canStartDoc_(canStartDoc) {}

RecordingPrinterDevice::~RecordingPrinterDevice() = default;

os::DeviceCaps RecordingPrinterDevice::defaultCaps() {
  os::DeviceCaps c;
  // An inch is 25.4 mm, so 210 / 25.4 * 600 = 4960.6, rounded to 4961; the height comes to 7016 in
  // the same way.
  c.pageWidth = 4961;   // 210 mm at 600 units per inch
  c.pageHeight = 7016;  // 297 mm
  c.offsetX = 100;
  c.offsetY = 100;
  c.dpiX = c.dpiY = 600;
  return c;
}

bool RecordingPrinterDevice::openDevice(os::DeviceCaps& caps) {
  if (!canOpen_) return false;
  caps = caps_;
  record_->events.push_back({PrintEvent::Open, printerName(), 0, 0, {}});
  return true;
}

bool RecordingPrinterDevice::beginDocument(std::string_view docName) {
  if (!canStartDoc_) return false;
  record_->events.push_back({PrintEvent::BeginDoc, std::string(docName), 0, 0, {}});
  return true;
}

void RecordingPrinterDevice::beginPage() { record_->events.push_back({PrintEvent::BeginPage, "", 0, 0, {}}); }

void RecordingPrinterDevice::endPage() { record_->events.push_back({PrintEvent::EndPage, "", 0, 0, {}}); }

os::FontMetrics RecordingPrinterDevice::selectFont(const os::FontRequest& font) {
  font_ = font;
  // The sign of the height is dropped: 100 and -100 both give a height of 113 and a descent of 30.
  const double em = std::abs(font.height);
  metrics_.height = int(std::lround(em * 1.133));
  metrics_.descent = int(std::lround(em * 0.3));
  record_->events.push_back({PrintEvent::Font, "", 0, 0, font});
  return metrics_;
}

int RecordingPrinterDevice::drawText(int x, int baseline, std::string_view bytes) {
  // Adding the descent turns the baseline into the bottom edge: baseline 500 with a descent of 30
  // is recorded as 530.
  record_->events.push_back({PrintEvent::Text, std::string(bytes), x, baseline + metrics_.descent, font_});
  // The advance is the same for each byte: at height 100 with no width given it is 60, so 5 bytes
  // answer 300.
  const int advance = font_.width > 0 ? font_.width : int(std::lround(std::abs(font_.height) * 0.6));
  return advance * int(bytes.size());
}

void RecordingPrinterDevice::endDocument() {
  record_->events.push_back({PrintEvent::EndDoc, "", 0, 0, {}});
  // The end is recorded before the refusal is reported, so finished() answers true for a refused
  // document as well.
  if (!refuseDocument.empty()) documentRefused(refuseDocument);
}

void RecordingPrinterDevice::abortDocument() { record_->events.push_back({PrintEvent::AbortDoc, "", 0, 0, {}}); }

void RecordingPrinterDevice::closeDevice() { record_->events.push_back({PrintEvent::Close, "", 0, 0, {}}); }
