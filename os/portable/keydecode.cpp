// Key decoding. The special keys come in three shapes: CSI sequences
// (ESC [ params final), SS3 sequences (ESC O final) and Esc before a key for
// Alt. A special sequence is reduced to its plain form and looked up in one
// table; its modifier parameter (2 shift, 3 alt, 5 ctrl, ...) then picks the
// column of the key-code table (os/portable/keytable.h). An Esc before a special sequence is Alt, as
// rxvt sends it (Alt+F5 is ESC ESC [15~).
#include "os/portable/keydecode.h"

#include <cctype>

#include "os/portable/glyphs.h"
#include "os/portable/keytable.h"

namespace os {

namespace {

enum Key { UP, DOWN, RIGHT, LEFT, HOME, END, INS, DEL, PGUP, PGDN, BACKTAB,
           F1, F2, F3, F4, F5, F6, F7, F8, F9, F10, F11, F12, NKEYS };
// In the order of SpecialKey (os/portable/keytable.h), whose codes they give.
static_assert(int(BACKTAB) == int(SpecialKey::BackTab) && NKEYS == int(SpecialKey::F12) + 1);

// The special keys as terminals send them without modifiers, after the ESC:
// CSI forms (xterm, tmux, rxvt, the Linux console) and SS3 forms (keypad in
// application mode). A sequence with a modifier parameter is looked up in
// its plain form: ESC [ 1 ; 5 D as "[D", ESC [ 15 ; 3 ~ as "[15~".
struct Sequence {
  std::string_view plain;
  Key key;
};
constexpr Sequence kSequences[] = {
    {"[A", UP},     {"OA", UP},     {"[B", DOWN},   {"OB", DOWN},   {"[C", RIGHT},
    {"OC", RIGHT},  {"[D", LEFT},   {"OD", LEFT},   {"[H", HOME},   {"OH", HOME},
    {"[1~", HOME},  {"[7~", HOME},  {"[F", END},    {"OF", END},    {"[4~", END},
    {"[8~", END},   {"[2~", INS},   {"[3~", DEL},   {"[5~", PGUP},  {"[6~", PGDN},
    {"[Z", BACKTAB},
    {"OP", F1},     {"[P", F1},     {"[11~", F1},   {"[[A", F1},
    {"OQ", F2},     {"[Q", F2},     {"[12~", F2},   {"[[B", F2},
    {"OR", F3},     {"[R", F3},     {"[13~", F3},   {"[[C", F3},
    {"OS", F4},     {"[S", F4},     {"[14~", F4},   {"[[D", F4},
    {"[15~", F5},   {"[[E", F5},    {"[17~", F6},   {"[18~", F7},   {"[19~", F8},
    {"[20~", F9},   {"[21~", F10},  {"[23~", F11},  {"[24~", F12},
};

int lookup(std::string_view plain) {
  for (const Sequence& s : kSequences)
    if (s.plain == plain) return s.key;
  return -1;
}

// The xterm modifier parameter: 1 + (1 shift, 2 alt, 4 ctrl); the codes come
// from the key table both terminals share.
int withModifier(int key, int mod) {
  const int bits = mod > 1 ? mod - 1 : 0;
  return specialKeyCode(SpecialKey(key), bits & 1, bits & 4, bits & 2);
}

// The modifier parameter with the Alt bit added.
int withAlt(int mod) { return ((mod > 1 ? mod - 1 : 0) | 2) + 1; }

// Plain bytes: Backspace arrives as DEL (127) or Ctrl+H.
int plainKey(unsigned char b) {
  if (b == 127 || b == 8) return 8;
  return b;
}

}  // namespace

int altKey(char ch) {
  // PC scan codes of the letter keys, a to z.
  static constexpr int kScan[26] = {30, 48, 46, 32, 18, 33, 34, 35, 23, 36, 37, 38, 50,
                                    49, 24, 25, 16, 19, 31, 20, 22, 47, 17, 45, 21, 44};
  unsigned char c = static_cast<unsigned char>(std::tolower(static_cast<unsigned char>(ch)));
  if (c >= 'a' && c <= 'z') return 256 + kScan[c - 'a'];
  if (c >= '1' && c <= '9') return 376 + (c - '1');
  if (c == '0') return 385;
  return 0;
}

namespace {

// A key typed as text: ASCII, or a UTF-8 character that becomes its code page
// byte (dropped when the code page has none).
size_t decodeText(std::string_view b, bool pauseOver, int& key) {
  unsigned char c0 = static_cast<unsigned char>(b[0]);
  if (c0 < 0x80) {
    key = c0 == 0 ? 0 : plainKey(c0);
    return 1;
  }
  size_t len = c0 >= 0xF0 ? 4 : c0 >= 0xE0 ? 3 : c0 >= 0xC0 ? 2 : 1;
  if (len == 1) return 1;  // a stray continuation byte
  if (b.size() < len) return pauseOver ? b.size() : 0;
  char32_t cp = c0 & (0x3F >> (len - 1));
  for (size_t i = 1; i < len; ++i) {
    unsigned char cc = static_cast<unsigned char>(b[i]);
    if ((cc & 0xC0) != 0x80) return i;  // broken: drop what was read
    cp = (cp << 6) | (cc & 0x3F);
  }
  int byte = cp852FromUnicode(cp);
  key = byte < 0 ? 0 : byte;
  return len;
}

// A CSI or SS3 sequence starting at b[0] ('[' or 'O', the ESC before it
// already taken). Answers the bytes used (0: incomplete; npos: not a
// sequence), the key's row in the table (-1: unknown, dropped whole) and the
// modifier parameter.
constexpr size_t kNotASequence = std::string_view::npos;

size_t parseSequence(std::string_view b, int& row, int& mod) {
  row = -1;
  mod = 1;
  const char intro = b[0];
  // The Linux console's F1-F5: [ [ A..E
  if (intro == '[' && b.size() >= 2 && b[1] == '[') {
    if (b.size() < 3) return 0;
    row = lookup(b.substr(0, 3));
    return 3;
  }
  size_t i = 1;
  int params[4] = {0, 0, 0, 0};
  int np = 0;
  for (; i < b.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(b[i]);
    if (c >= '0' && c <= '9') {
      if (np == 0) np = 1;
      if (np <= 4 && params[np - 1] < 10000) params[np - 1] = params[np - 1] * 10 + (c - '0');
    } else if (c == ';') {
      np = np == 0 ? 2 : np + 1;
    } else if (c < 0x20 || c > 0x3F) {
      break;  // other parameter and intermediate bytes are kept out of the meaning
    }
  }
  if (i >= b.size()) return 0;
  const unsigned char fin = static_cast<unsigned char>(b[i]);
  if (fin < 0x40 || fin > 0x7E) return kNotASequence;
  if (np >= 2) mod = params[1];
  if (intro == 'O' && np == 1) mod = params[0];  // ESC O 5 P
  std::string plain(1, intro);
  if (fin == '~' || fin == '^' || fin == '@') {
    // rxvt marks Ctrl with "^", Ctrl+Shift with "@".
    if (fin == '^') mod = 5;
    if (fin == '@') mod = 6;
    plain += std::to_string(params[0]);
    plain += '~';
  } else {
    plain += char(fin);
  }
  row = lookup(plain);
  return i + 1;
}

}  // namespace

size_t KeyDecoder::decode(bool pauseOver, int& key) const {
  key = 0;
  const std::string_view b = buf_;
  if (b[0] != 27) return decodeText(b, pauseOver, key);
  if (b.size() == 1) {
    if (!pauseOver) return 0;
    key = 27;
    return 1;
  }
  // Esc before a special sequence adds Alt; before anything else the first
  // Esc is the Esc key.
  size_t at = 1;
  bool alt = false;
  if (b[1] == 27) {
    if (b.size() == 2) {
      if (!pauseOver) return 0;
      key = 27;
      return 1;
    }
    if (b[2] != '[' && b[2] != 'O') {
      key = 27;
      return 1;
    }
    at = 2;
    alt = true;
  }
  const unsigned char c1 = static_cast<unsigned char>(b[at]);
  if (c1 == '[' || c1 == 'O') {
    int row, mod;
    size_t used = parseSequence(b.substr(at), row, mod);
    if (used == 0 && !pauseOver) return 0;
    if (used == 0 || used == kNotASequence) {
      // Esc typed alone just before other keys: give Esc, keep the rest.
      key = 27;
      return 1;
    }
    if (row >= 0) key = withModifier(row, alt ? withAlt(mod) : mod);
    return at + used;
  }
  // Alt + key: Esc before the key.
  if (int a = altKey(char(c1))) {
    key = a;
    return 2;
  }
  if (c1 < 0x80) {
    key = c1 == 0 ? 0 : plainKey(c1);
    return 2;
  }
  // Alt with a non-ASCII character: take the character alone.
  key = 27;
  return 1;
}

int KeyDecoder::next(bool pauseOver) {
  while (!buf_.empty()) {
    int key;
    size_t used = decode(pauseOver, key);
    if (used == 0) return 0;
    buf_.erase(0, used);
    if (key != 0) return key;
  }
  return 0;
}

}  // namespace os
