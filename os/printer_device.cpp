#include "os/printer_device.h"

#include <cmath>

namespace os {

PrinterDevice::PrinterDevice(std::string printerName) : printerName_(std::move(printerName)) {}

// Backends close what they hold in their own destructors; the base cannot
// call virtual functions here.
PrinterDevice::~PrinterDevice() = default;

bool PrinterDevice::Create() {
  if (open_) return true;
  DeviceCaps caps;
  if (!openDevice(caps)) return false;
  open_ = true;
  pageWidth = caps.pageWidth;
  pageHeight = caps.pageHeight;
  leftMargin = caps.offsetX;
  topMargin = caps.offsetY;
  pixelsPerInchX = caps.dpiX;
  pixelsPerInchY = caps.dpiY;
  lineHeight = pixelsPerInchY / 6;
  rightMargin = pageWidth - leftMargin + 1;
  bottomMargin = pageHeight - topMargin + 1;
  face_ = "Courier New";
  points_ = 12;
  pitch_ = 10;
  weight_ = 0;
  italic_ = underline_ = false;
  createFont();
  return true;
}

FontRequest PrinterDevice::fontRequest() const {
  FontRequest f;
  f.face = face_;
  f.height = -int(std::lround(points_ * pixelsPerInchY / 72.0));
  f.width = pitch_ > 0 ? int(std::lround(pixelsPerInchX / pitch_)) : 0;
  f.weight = weight_ > 0 ? weight_ : 400;
  f.italic = italic_;
  f.underline = underline_;
  return f;
}

void PrinterDevice::createFont() {
  if (!open_) return;
  metrics_ = selectFont(fontRequest());
}

bool PrinterDevice::StartDoc(std::string_view docName) {
  if (!open_ || inDoc_) return false;
  if (!beginDocument(docName)) return false;
  inDoc_ = true;
  drawn_ = false;
  StartPage();
  return true;
}

void PrinterDevice::StartPage() {
  if (!inDoc_ || inPage_) return;
  beginPage();
  inPage_ = true;
  // A backend's new page may begin without a font; the current one is
  // selected again so the text goes on in it.
  createFont();
  posX = leftMargin;
  posY = topMargin;
}

void PrinterDevice::TextOut(std::string_view text) {
  if (!inPage_) return;
  drawn_ = true;
  if (text.empty()) return;
  posX += drawText(posX, posY - metrics_.descent, text);
}

void PrinterDevice::NewLine() {
  posX = leftMargin;
  posY += lineHeight;
}

void PrinterDevice::NewPage() {
  if (!inDoc_) return;
  if (inPage_) endPage();
  inPage_ = false;
  StartPage();
}

void PrinterDevice::SetFont(std::optional<std::string> face, std::optional<double> points,
                            std::optional<double> pitch, std::optional<int> weight,
                            std::optional<bool> underline, std::optional<bool> italic) {
  if (face && !face->empty()) face_ = *face;
  // A size no printer prints (PCL stops at 999.75 points) is ignored like a
  // size of 0: a report's "(s99999999V" would otherwise make characters
  // hundreds of millions of device units wide, past what a position holds.
  if (points && *points > 0 && *points <= kMostPoints) points_ = *points;
  if (pitch) pitch_ = *pitch < 0 ? 0 : *pitch;
  if (weight) weight_ = *weight;
  if (underline) underline_ = *underline;
  if (italic) italic_ = *italic;
  createFont();
}

void PrinterDevice::Bold(int weight) {
  weight_ = weight;
  createFont();
}

void PrinterDevice::Italic(bool on) {
  italic_ = on;
  createFont();
}

void PrinterDevice::UnderLine(bool on) {
  underline_ = on;
  createFont();
}

void PrinterDevice::SetPen(int style, int width, int color) {
  penStyle_ = style;
  penWidth_ = width;
  penColor_ = color;
}

bool PrinterDevice::EndDoc() {
  if (!inDoc_) return refusal_.empty();
  if (inPage_) endPage();
  inPage_ = false;
  inDoc_ = false;
  refusal_.clear();
  if (drawn_) {
    endDocument();
  } else {
    abortDocument();
  }
  return refusal_.empty();
}

bool PrinterDevice::Destroy() {
  bool taken = EndDoc();
  if (open_) closeDevice();
  open_ = false;
  return taken;
}

}  // namespace os
