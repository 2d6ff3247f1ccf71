/*
 * Turns the table header and the field descriptors into their 32-byte stored images and back. Each
 * decode reads the offsets its encode writes, so the two must change together.
 */
#include "storage/dbf_format.h"

namespace dbf {

void Header::encode(uint8_t out[kHeaderSize]) const {
  // Clears the reserved bytes, which nothing below sets.
  std::memset(out, 0, kHeaderSize);
  out[0] = version;
  out[1] = year;
  out[2] = month;
  out[3] = day;
  le::put32(out + 4, recordCount);
  le::put16(out + 8, headerLength);
  le::put16(out + 10, recordLength);
  out[28] = flags;
  out[29] = codePage;
}

Header Header::decode(const uint8_t in[kHeaderSize]) {
  Header h;
  h.version = in[0];
  h.year = in[1];
  h.month = in[2];
  h.day = in[3];
  h.recordCount = le::get32(in + 4);
  h.headerLength = le::get16(in + 8);
  h.recordLength = le::get16(in + 10);
  h.flags = in[28];
  h.codePage = in[29];
  return h;
}

void Descriptor::encode(uint8_t out[kDescriptorSize]) const {
  std::memset(out, 0, kDescriptorSize);
  // Ten bytes at most, so byte 10 keeps the zero set above and a longer name is cut short.
  std::memcpy(out, name.data(), name.size() < 10 ? name.size() : 10);
  out[11] = uint8_t(type);
  out[16] = length;
  out[17] = decimals;
}

Descriptor Descriptor::decode(const uint8_t in[kDescriptorSize]) {
  Descriptor d;
  size_t n = 0;
  while (n < 10 && in[n] != 0) ++n;  // byte 10 is forced to 0x00
  d.name.assign(reinterpret_cast<const char*>(in), n);
  d.type = char(in[11]);
  d.length = in[16];
  d.decimals = in[17];
  return d;
}

}  // namespace dbf
