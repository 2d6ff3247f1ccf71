// The graphic printer object of the Windows printing path: a page device that
// places text at positions in device units (printer pixels, origin at the top
// left of the printable area) with a current font, and breaks lines and pages
// where it is told to.
//
// The geometry and the font rules live here, once; a backend only opens the
// device, realises fonts and draws. The real backend (printer_device_cairo.h)
// draws PDF pages for a CUPS queue; the recording one
// (printer_device_recording.h) keeps every call for tests.
//
// Method names are those of the printer class the print routines were written
// against (Create, StartDoc, TextOut, NewLine, NewPage, SetFont, ...).
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace os {

// What the device reports when it is opened.
struct DeviceCaps {
  int pageWidth = 0, pageHeight = 0;  // physical size of the sheet
  int offsetX = 0, offsetY = 0;       // physical offset of the printable area
  int dpiX = 0, dpiY = 0;             // device units per inch
};

// A font as it is asked of the device: height negative = character height
// (em), width = average character width (0: the face's own), weight 400 normal.
struct FontRequest {
  std::string face;
  int height = 0;
  int width = 0;
  int weight = 400;
  bool italic = false;
  bool underline = false;
  bool operator==(const FontRequest&) const = default;
};

// Text metrics of the selected font, in device units.
struct FontMetrics {
  int height = 0;   // ascent + descent
  int descent = 0;
};

class PrinterDevice {
 public:
  // `printerName` empty means the default printer.
  explicit PrinterDevice(std::string printerName);
  virtual ~PrinterDevice();
  PrinterDevice(const PrinterDevice&) = delete;
  PrinterDevice& operator=(const PrinterDevice&) = delete;

  const std::string& printerName() const { return printerName_; }

  // Remembered for Create (the sheet stays A4 portrait whatever is asked).
  bool landscape = false;
  int formType = 9;  // 9 = A4
  int copies = 1;

  // Opens the device, reads its caps and sets the geometry: line height =
  // dpiY / 6, margins from the physical offsets, right margin = page width -
  // left margin + 1, bottom margin = page height - top margin + 1. Selects
  // the default font (Courier New, 12 points, 10 characters per inch).
  // False when the device cannot be opened.
  bool Create();
  // Starts a document and its first page; false when it cannot be started.
  bool StartDoc(std::string_view docName);
  // Begins a page: position (left margin, top margin).
  void StartPage();
  // Draws the bytes (code page 852) with their bottom edge on the current
  // vertical position from the current horizontal one, and moves right by the
  // drawn width. An empty text draws nothing but counts as drawing.
  void TextOut(std::string_view text);
  // Horizontal position := left margin; vertical position += line height.
  void NewLine();
  // Ends the page and starts the next one.
  void NewPage();
  // Changes the attributes given (an absent one keeps its value) and creates
  // the font. `pitch` is characters per inch, 0 = the face's own width; a
  // point size of 0 or less or above kMostPoints keeps the current one.
  static constexpr double kMostPoints = 999.75;
  void SetFont(std::optional<std::string> face, std::optional<double> points = {},
               std::optional<double> pitch = {}, std::optional<int> weight = {},
               std::optional<bool> underline = {}, std::optional<bool> italic = {});
  void Bold(int weight);
  void Italic(bool on);
  void UnderLine(bool on);
  const std::string& FontName() const { return face_; }
  double FontPointSize() const { return points_; }
  double FontWidth() const { return pitch_; }
  int CharHeight() const { return metrics_.height; }
  // No lines are drawn by the print routines; the pen is only remembered.
  void SetPen(int style, int width, int color);
  // Ends the page and the document; a document in which nothing at all was
  // drawn is abandoned instead, so no blank sheet comes out. False when the
  // printer did not take the document (refusal() tells why).
  bool EndDoc();
  // Ends a running document as EndDoc does and closes the device; answers
  // as EndDoc.
  bool Destroy();
  // Why the last document was not taken ("" when it was, or none ended).
  const std::string& refusal() const { return refusal_; }

  // The font request that the current attributes make (for the backends
  // and for tests).
  FontRequest fontRequest() const;

  // Geometry in device units, as the print routines read and change it.
  int pageWidth = 0, pageHeight = 0;
  int leftMargin = 0, topMargin = 0, rightMargin = 0, bottomMargin = 0;
  int lineHeight = 0;
  int pixelsPerInchX = 0, pixelsPerInchY = 0;
  int posX = 0, posY = 0;

 protected:
  // Backend. Called only in the order the public operations allow: open
  // once, then documents made of pages.
  virtual bool openDevice(DeviceCaps& caps) = 0;
  virtual bool beginDocument(std::string_view docName) = 0;
  virtual void beginPage() = 0;
  virtual void endPage() = 0;
  virtual FontMetrics selectFont(const FontRequest& font) = 0;
  // Draws at (x, baseline) and answers the width drawn.
  virtual int drawText(int x, int baseline, std::string_view bytes) = 0;
  // Hands the document over; a backend whose printer or spooler does not
  // take it calls documentRefused() with the reason.
  virtual void endDocument() = 0;
  virtual void abortDocument() = 0;
  void documentRefused(std::string why) { refusal_ = why.empty() ? std::string("?") : std::move(why); }
  virtual void closeDevice() = 0;

 private:
  void createFont();

  std::string printerName_;
  bool open_ = false, inDoc_ = false, inPage_ = false, drawn_ = false;
  std::string face_ = "Courier New";
  double points_ = 12, pitch_ = 10;
  int weight_ = 0;
  bool italic_ = false, underline_ = false;
  FontMetrics metrics_;
  int penStyle_ = 0, penWidth_ = 1, penColor_ = 0;
  std::string refusal_;
};

}  // namespace os
