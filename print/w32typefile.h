// Printing a report file on a graphic printer: the byte stream made for
// character printers (line breaks, form feeds, PCL escape sequences, Polish
// letters as overstrike pairs) becomes positioned text on pages.
//
// The routines share the state of one print (W32Print) as the procedures of
// one module share their memory variables; positions in the chunk are
// 1-based, as the scan was designed.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "core/value.h"
#include "os/printer_device.h"

class Runtime;

using PrinterFactory = std::function<std::unique_ptr<os::PrinterDevice>(const std::string&)>;

// Size of one read of the report file.
inline constexpr int64_t kW32Chunk = 20000;

// The escape code being decoded (P_ACODE).
struct EscCode {
  std::string code;        // one or two bytes
  long number = 0;
  std::string terminator;  // one byte; "" when the chunk ended first
};

// The remembered font (ASTACK): face, size and pitch as SAVEFONT took them,
// then weight, italic and underline as the escape sequences set them.
struct FontStack {
  std::optional<std::string> face;
  std::optional<double> points;
  std::optional<double> pitch;
  int weight = 0;
  bool italic = false;
  bool underline = false;
};

struct W32Print {
  W32Print(Runtime& r, os::PrinterDevice& prn, int h) : rt(r), printer(prn), handle(h) {}

  Runtime& rt;
  os::PrinterDevice& printer;     // P_OPRINTER
  int handle = -1;            // NHANDLE
  std::string stream;         // P_CSTREAM: the bytes of the last read
  int64_t nact = 1;           // P_NACT
  int64_t nline = 1;          // P_NLINE
  int64_t segment = 1;        // first byte not yet printed
  EscCode acode;              // P_ACODE
  FontStack astack;           // ASTACK

  // The byte at a 1-based position; 0 outside the chunk.
  unsigned char at(int64_t pos) const {
    return pos >= 1 && pos <= int64_t(stream.size()) ? static_cast<unsigned char>(stream[size_t(pos - 1)])
                                                     : 0;
  }
};

// W32TYPEFILE(report file, printer name, margin, first line, last line).
// `newDevice` makes the printer object for the name.
void W32TYPEFILE(Runtime& rt, const Value& fileName, const std::string& printerName, int margin,
                 long first, long last, const PrinterFactory& newDevice);

// One chunk; false once the last line has been passed.
bool PARSESTREAM(W32Print& p, long first, long last);
// Prints the chunk bytes from..to, every byte below 32 as a blank.
void OUTPRINTER(W32Print& p, int64_t from, int64_t to);
// Reads the escape sequence after the escape byte at P_NACT into P_ACODE;
// answers the terminator's position.
int64_t ESCREAD(W32Print& p);
// Applies P_ACODE when it is a sequence the printer path knows.
bool ESCDECODE(W32Print& p);
// The text to print for an overstrike pair: letter, backspace, mark.
std::string POLSKIE(unsigned char letter, unsigned char mark);
void SAVEFONT(W32Print& p);
void RESTFONT(W32Print& p);
