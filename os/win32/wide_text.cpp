/*
 * Converts text between the program's bytes and UTF-16 one unit at a time, so both directions keep
 * the length. entryName builds on narrow and its lossless flag to choose between a file's two
 * names.
 */
#include "os/win32/wide_text.h"

#include "os/portable/glyphs.h"

namespace os::win32 {

std::wstring widen(std::string_view bytes) {
  std::wstring out;
  out.reserve(bytes.size());
  for (char c : bytes) {
    const auto b = static_cast<unsigned char>(c);
    out.push_back(wchar_t(b < 128 ? char32_t(b) : cp852Glyph(b)));
  }
  return out;
}

std::string narrow(std::wstring_view text, bool* lossless) {
  std::string out;
  out.reserve(text.size());
  for (wchar_t w : text) {
    const auto u = static_cast<char32_t>(w);
    if (u < 128) {
      out.push_back(char(u));
      continue;
    }
    // Surrogate halves never map; each half becomes one '?'.
    const int b = cp852FromUnicode(u);
    // ASCII was handled above, so a result below 128 can only mean that no byte was found.
    if (b < 128) {
      out.push_back('?');
      if (lossless) *lossless = false;
    } else {
      out.push_back(char(b));
    }
  }
  return out;
}

bool entryName(std::wstring_view longName, std::wstring_view shortName, std::string& name) {
  bool lossless = true;
  name = narrow(longName, &lossless);
  if (lossless) return true;
  if (shortName.empty()) return false;
  // narrow never sets the flag back to true, so the long name's failure has to be cleared first.
  lossless = true;
  name = narrow(shortName, &lossless);
  return lossless;
}

}  // namespace os::win32
