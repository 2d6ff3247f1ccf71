/*
 * Translates names between code page 852 and UTF-8 and wraps another file system so that callers
 * see only the code page side. On the way in, stored() picks the spelling of each path level by
 * asking the inner file system what exists; on the way out, names from listings and createTemp
 * pass through cp852FromUtf8. The two fit together: a name that cannot be converted is handed out
 * byte for byte, and stored() can find it again by those bytes. No state is kept, so each call
 * resolves its path afresh.
 */
#include "os/portable/utf8_names.h"

#include <algorithm>

#include "os/portable/glyphs.h"

namespace os {
namespace {

bool isAscii(std::string_view s) {
  return std::all_of(s.begin(), s.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

// The code point of a well-formed UTF-8 sequence at s[i], moving i behind
// it; -1 (i unchanged) when there is none.
long nextCodePoint(std::string_view s, size_t& i) {
  const unsigned char c0 = static_cast<unsigned char>(s[i]);
  // The lead byte gives the length; a continuation byte or one from 0xF8 up gives 0 and is
  // refused, as is a sequence cut off by the end.
  const size_t len = c0 < 0x80 ? 1 : (c0 & 0xE0) == 0xC0 ? 2 : (c0 & 0xF0) == 0xE0 ? 3 : (c0 & 0xF8) == 0xF0 ? 4 : 0;
  if (len == 0 || i + len > s.size()) return -1;
  // The mask strips the length bits, leaving 0x1F for two bytes. C5 82 gives 5, then 5 * 64 + 2 =
  // 0x142.
  long cp = len == 1 ? c0 : c0 & (0x7F >> len);
  for (size_t k = 1; k < len; ++k) {
    const unsigned char c = static_cast<unsigned char>(s[i + k]);
    if ((c & 0xC0) != 0x80) return -1;
    cp = (cp << 6) | (c & 0x3F);
  }
  // Overlong forms would give a second spelling of the same name.
  static constexpr long kLeast[5] = {0, 0, 0x80, 0x800, 0x10000};
  // C0 AF would decode to 0x2F, a slash, but lies below the 0x80 that two bytes must reach.
  if (cp < kLeast[len] || cp > 0x10FFFF) return -1;
  i += len;
  return cp;
}

}  // namespace

std::string utf8FromCp852(std::string_view name) {
  if (isAscii(name)) return std::string(name);
  std::string out;
  out.reserve(name.size() * 2);
  for (char c : name) {
    const unsigned char b = static_cast<unsigned char>(c);
    if (b < 0x80) out.push_back(c);
    else appendUtf8(out, cp852Glyph(b));
  }
  return out;
}

std::string cp852FromUtf8(std::string_view name) {
  if (isAscii(name)) return std::string(name);
  std::string out;
  out.reserve(name.size());
  for (size_t i = 0; i < name.size();) {
    const long cp = nextCodePoint(name, i);
    // One bad sequence gives back the whole name, dropping what was converted so far; a
    // half-converted name would match neither spelling in stored().
    if (cp < 0) return std::string(name);
    if (cp < 0x80) {
      out.push_back(char(cp));
      continue;
    }
    const int b = cp852FromUnicode(char32_t(cp));
    if (b < 0) return std::string(name);
    out.push_back(char(b));
  }
  return out;
}

std::string Utf8NameFileSystem::stored(const std::string& path) const {
  if (isAscii(path)) return path;
  std::string out;
  size_t start = 0;
  for (;;) {
    // Code page 852 is a single-byte code, so a slash byte is always a separator and never part of
    // a letter.
    const size_t slash = path.find('/', start);
    const std::string_view part =
        std::string_view(path).substr(start, slash == std::string::npos ? std::string::npos : slash - start);
    if (isAscii(part)) {
      out += part;
    } else {
      // The UTF-8 form wins; the bytes as given only when they alone exist.
      std::string utf8 = out + utf8FromCp852(part);
      // Both candidates start with the levels already resolved, so the status calls look inside
      // the directory really used. If neither exists, UTF-8 is taken; that is how new names get
      // it.
      std::string asGiven = out + std::string(part);
      FileInfo info;
      out = inner_.status(utf8, info) != OS_OK && inner_.status(asGiven, info) == OS_OK ? std::move(asGiven)
                                                                                      : std::move(utf8);
    }
    // The last level ends the loop; a trailing slash leaves an empty last part and so stays in the
    // result.
    if (slash == std::string::npos) return out;
    out += '/';
    start = slash + 1;
  }
}

int Utf8NameFileSystem::open(const std::string& path, Access access, Share share, std::unique_ptr<File>& file) {
  return inner_.open(stored(path), access, share, file);
}

int Utf8NameFileSystem::create(const std::string& path, Share share, std::unique_ptr<File>& file) {
  return inner_.create(stored(path), share, file);
}

int Utf8NameFileSystem::createNew(const std::string& path, Share share, std::unique_ptr<File>& file) {
  return inner_.createNew(stored(path), share, file);
}

int Utf8NameFileSystem::syncDirectory(const std::string& dir) { return inner_.syncDirectory(stored(dir)); }

int Utf8NameFileSystem::createTemp(std::string& path, std::unique_ptr<File>& file) {
  std::string made;
  const int code = inner_.createTemp(made, file);
  // The caller's path is set only on success, in code page form like any other name it holds.
  if (code == OS_OK) path = cp852FromUtf8(made);
  return code;
}

int Utf8NameFileSystem::remove(const std::string& path) { return inner_.remove(stored(path)); }

int Utf8NameFileSystem::rename(const std::string& from, const std::string& to) {
  // Each side is resolved by itself, so a file found under its code page bytes moves to a UTF-8
  // name when the target is new.
  return inner_.rename(stored(from), stored(to));
}

int Utf8NameFileSystem::status(const std::string& path, FileInfo& info) { return inner_.status(stored(path), info); }

int Utf8NameFileSystem::entryKind(const std::string& path, EntryKind& kind) {
  return inner_.entryKind(stored(path), kind);
}

int Utf8NameFileSystem::list(const std::string& dir, std::vector<DirEntry>& entries) {
  const size_t first = entries.size();
  const int code = inner_.list(stored(dir), entries);
  // Converted so that the caller can join a name to the directory and pass it back to open or
  // remove.
  for (size_t i = first; i < entries.size(); ++i) entries[i].name = cp852FromUtf8(entries[i].name);
  return code;
}

int Utf8NameFileSystem::listNames(const std::string& dir, std::vector<std::string>& names) {
  const size_t first = names.size();
  const int code = inner_.listNames(stored(dir), names);
  for (size_t i = first; i < names.size(); ++i) names[i] = cp852FromUtf8(names[i]);
  return code;
}

int Utf8NameFileSystem::makeDirectory(const std::string& path) { return inner_.makeDirectory(stored(path)); }

}  // namespace os
