// Decoding of the byte sequences a terminal sends for keys (xterm and tmux,
// with the common variants of the Linux console and rxvt) into the key codes
// the procedures compare.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace os {

class KeyDecoder {
 public:
  // Appends bytes as read from the terminal.
  void feed(std::string_view bytes) { buf_.append(bytes); }
  // The next complete key, or 0. With `pauseOver` set no more bytes of a
  // started sequence are coming (the short pause after Esc has passed): a lone
  // Esc then answers 27 and a cut-off sequence is dropped.
  int next(bool pauseOver = false);
  // Bytes wait that may be the start of a longer sequence.
  bool partial() const { return !buf_.empty(); }

 private:
  // Decodes from the front of the buffer. Answers the number of bytes used
  // (0: incomplete) and the key in `key` (0: nothing to deliver).
  size_t decode(bool pauseOver, int& key) const;
  std::string buf_;
};

// Alt with a letter or digit (256 + the PC scan code: Alt+K 293); 0 if none.
int altKey(char ch);

}  // namespace os
