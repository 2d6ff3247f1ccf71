// A rollback journal's bytes taken apart into header and frames and put
// together again with fresh checksums, so that a test can make a journal
// that is whole and checksummed but says something else (another table
// name, a span past the end, a committed header).
#pragma once

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "storage/journal_format.h"

namespace journal_bytes {

struct Frame {
  uint8_t kind = 0;
  std::string payload;
};

struct Journal {
  std::string header;  // 32 bytes
  std::vector<Frame> frames;
  std::string rest;  // what follows the last valid frame

  uint64_t nonce() const { return le::get64(reinterpret_cast<const uint8_t*>(header.data()) + 16); }
};

inline Journal parse(const std::string& file) {
  Journal j;
  j.header = file.substr(0, journal::kHeaderSize);
  const uint64_t nonce = j.nonce();
  size_t pos = journal::kHeaderSize;
  while (pos + journal::kFrameHead + journal::kFrameTail <= file.size()) {
    const auto* f = reinterpret_cast<const uint8_t*>(file.data()) + pos;
    const size_t length = le::get32(f);
    const size_t whole = journal::kFrameHead + length + journal::kFrameTail;
    if (le::get64(f + 8) != nonce || pos + whole > file.size() ||
        le::get64(f + journal::kFrameHead + length) != journal::checksum(f, journal::kFrameHead + length))
      break;
    j.frames.push_back({f[4], file.substr(pos + journal::kFrameHead, length)});
    pos += whole;
  }
  j.rest = file.substr(pos);
  return j;
}

// One frame of `kind` with its checksum, for the journal of `nonce`.
inline std::string frame(uint8_t kind, const std::string& payload, uint64_t nonce) {
  std::vector<uint8_t> f(journal::kFrameHead + payload.size() + journal::kFrameTail, 0);
  le::put32(f.data(), uint32_t(payload.size()));
  f[4] = kind;
  le::put64(f.data() + 8, nonce);
  std::copy(payload.begin(), payload.end(), f.begin() + journal::kFrameHead);
  le::put64(f.data() + journal::kFrameHead + payload.size(),
                  journal::checksum(f.data(), journal::kFrameHead + payload.size()));
  return std::string(f.begin(), f.end());
}

inline std::string build(const Journal& j) {
  std::string out = j.header;
  for (const Frame& f : j.frames) out += frame(f.kind, f.payload, j.nonce());
  return out + j.rest;
}

// The header in `state` (journal::kOpen, kCommitted), checksum and all.
inline void setState(Journal& j, uint32_t state) {
  uint8_t h[journal::kHeaderSize];
  journal::putHeader(h, state, j.nonce());
  j.header.assign(reinterpret_cast<const char*>(h), sizeof h);
}

// A table frame's payload naming another file.
inline std::string renamed(const std::string& payload, const std::string& name) {
  const size_t oldLength = le::get16(reinterpret_cast<const uint8_t*>(payload.data()) + 40);
  std::string p = payload.substr(0, journal::kTablePayload) + name +
                  payload.substr(journal::kTablePayload + oldLength);
  le::put16(reinterpret_cast<uint8_t*>(p.data()) + 40, uint16_t(name.size()));
  return p;
}

}  // namespace journal_bytes
