// Key bytes, key comparison and the page geometry.
#include <gtest/gtest.h>

#include "storage/ntx_format.h"
#include "storage/ntx_keys.h"

namespace {

TEST(NtxGeometry, MaxKeysPerPage) {
  struct Case {
    int keyLength, maxKeys;
  } cases[] = {{14, 40}, {24, 28}, {1, 90}, {8, 54}, {10, 50}, {100, 8}, {246, 2}, {256, 2}, {0, 0}, {257, 0}};
  for (auto c : cases) {
    EXPECT_EQ(ntx::maxKeysFor(c.keyLength), c.maxKeys) << c.keyLength;
    if (c.maxKeys) {
      EXPECT_TRUE(ntx::geometryFits(c.keyLength, c.maxKeys)) << c.keyLength;
    }
  }
}

TEST(NtxKeys, BytesOfEveryType) {
  EXPECT_EQ(ntx::keyFromText("AB", 5), "AB   ");
  EXPECT_EQ(ntx::keyFromText("ABCDEFG", 5), "ABCDE");
  EXPECT_EQ(ntx::keyFromNumber(42, 6, 0), "000042");
  EXPECT_EQ(ntx::keyFromNumber(3.14159, 8, 2), "00003.14");
  // "-5" -> "00-5" -> "0005" -> each digit b to 92 - b.
  EXPECT_EQ(ntx::keyFromNumber(-5, 4, 0), ",,,'");
  EXPECT_EQ(ntx::keyFromNumber(-1.5, 6, 1), ",,,+.'");
  EXPECT_EQ(ntx::keyFromDate(Date::fromYmd(2024, 3, 7)), "20240307");
  EXPECT_EQ(ntx::keyFromLogical(true), "T");
  EXPECT_EQ(ntx::keyFromLogical(false), "F");
}

TEST(NtxKeys, NumberKeysSortLikeTheNumbers) {
  const double values[] = {-1000, -99.5, -10, -5, -0.5, 0, 0.25, 5, 10, 99.5, 1000};
  for (size_t i = 0; i + 1 < std::size(values); ++i) {
    std::string a = ntx::keyFromNumber(values[i], 8, 2), b = ntx::keyFromNumber(values[i + 1], 8, 2);
    EXPECT_LT(a, b) << values[i] << " vs " << values[i + 1];
  }
}

TEST(NtxKeys, DescriptionFromBlankRecordValue) {
  ntx::KeyDesc d;
  ASSERT_TRUE(ntx::keyDescOf(Value(std::string(14, ' ')), d));
  EXPECT_EQ(d.type, 'C');
  EXPECT_EQ(d.length, 14);
  ASSERT_TRUE(ntx::keyDescOf(Value::number(0, 5, 2), d));
  EXPECT_EQ(d.type, 'N');
  EXPECT_EQ(d.length, 8);
  EXPECT_EQ(d.decimals, 2);
  ASSERT_TRUE(ntx::keyDescOf(Value(Date{}), d));
  EXPECT_EQ(d.length, 8);
  ASSERT_TRUE(ntx::keyDescOf(Value(false), d));
  EXPECT_EQ(d.length, 1);
  ASSERT_TRUE(ntx::keyDescOf(Value(""), d));
  EXPECT_EQ(d.length, 0);  // the caller reports 34/1026
  EXPECT_FALSE(ntx::keyDescOf(Value(), d));  // 33/1026
  EXPECT_FALSE(ntx::keyDescOf(Value(Array{}), d));
}

TEST(NtxKeys, Comparison) {
  using ntx::compareKeys;
  // Partial C values match every key they begin; exact makes them smaller.
  EXPECT_EQ(compareKeys("AB", "ABCD", false, true, false), 0);
  EXPECT_LT(compareKeys("AB", "ABCD", true, true, false), 0);
  EXPECT_GT(compareKeys("ABCDE", "ABCD", false, true, false), 0);
  // Other types: shorter is smaller, longer greater.
  EXPECT_LT(compareKeys("12", "1234", false, false, false), 0);
  EXPECT_GT(compareKeys("12345", "1234", false, false, false), 0);
  // Unsigned bytes, no folding; descending reverses.
  EXPECT_GT(compareKeys("\xC5", "Z", true, true, false), 0);
  EXPECT_GT(compareKeys("a", "B", true, true, false), 0);
  EXPECT_LT(compareKeys("a", "B", true, true, true), 0);
  EXPECT_EQ(compareKeys("AB", "ABCD", false, true, true), 0);
}

// Keys are compared eight bytes at a time: a difference at any position of
// a long key, in either direction and with bytes above 127, must give the
// order of the first differing byte, and a later difference must not
// outweigh an earlier one.
TEST(NtxKeys, LongKeysCompareByTheirFirstDifferingByte) {
  using ntx::compareKeys;
  for (size_t length : {8u, 13u, 16u, 21u}) {
    for (size_t at = 0; at < length; ++at) {
      std::string low(length, 'M'), high(length, 'M');
      low[at] = '\x01';
      high[at] = '\xF0';
      if (at + 1 < length) low[at + 1] = '\xFF';  // a later byte pulling the other way
      SCOPED_TRACE("length " + std::to_string(length) + ", difference at " + std::to_string(at));
      EXPECT_LT(compareKeys(low, high, true, true, false), 0);
      EXPECT_GT(compareKeys(high, low, true, true, false), 0);
      EXPECT_GT(compareKeys(low, high, true, true, true), 0);
      EXPECT_EQ(compareKeys(high, high, true, true, false), 0);
      // A partial value stops at its own end.
      EXPECT_EQ(compareKeys(std::string_view(low).substr(0, at), high, false, true, false), 0);
    }
  }
}

TEST(NtxFormat, HeaderRoundTripAndRefusals) {
  ntx::Header h;
  h.signature = 7 | 0x20;
  h.counter = 3;
  h.root = 5120;
  h.freeHead = 2048;
  h.keyLength = 14;
  h.keyDecimals = 0;
  h.maxKeys = 40;
  h.keyText = "new_indeks+STR(RECNO(),4)";
  h.forText = "!DELETED()";
  h.tagName = "MAPKOD_";
  h.unique = true;
  h.custom = true;
  uint8_t b[1024];
  ntx::encodeHeader(h, b);
  EXPECT_EQ(b[0], 0x27);
  EXPECT_EQ(le::get16(b + 12), 22);
  EXPECT_EQ(le::get16(b + 20), 20);
  EXPECT_EQ(b[278], 1);
  EXPECT_EQ(b[280], 0);
  EXPECT_EQ(b[550], 1);
  ntx::Header r;
  EXPECT_EQ(ntx::decodeHeader(b, 1024, r), "");
  EXPECT_EQ(r.keyText, h.keyText);
  EXPECT_EQ(r.forText, h.forText);
  EXPECT_EQ(r.tagName, "MAPKOD_");
  EXPECT_TRUE(r.hasFor());
  EXPECT_TRUE(r.scheme4());
  EXPECT_EQ(r.root, 5120u);
  EXPECT_EQ(r.freeHead, 2048u);

  EXPECT_NE(ntx::decodeHeader(b, 1023, r), "");  // short
  uint8_t bad[1024];
  std::memcpy(bad, b, 1024);
  le::put16(bad, 64);
  EXPECT_NE(ntx::decodeHeader(bad, 1024, r), "");  // signature
  std::memcpy(bad, b, 1024);
  bad[22] = 31;
  EXPECT_NE(ntx::decodeHeader(bad, 1024, r), "");  // key text
  std::memcpy(bad, b, 1024);
  le::put16(bad + 18, 60);
  EXPECT_NE(ntx::decodeHeader(bad, 1024, r), "");  // M overflows the page
  std::memcpy(bad, b, 1024);
  le::put32(bad + 4, 100);
  EXPECT_NE(ntx::decodeHeader(bad, 1024, r), "");  // root not a page
}

TEST(NtxFormat, PageOffsetsStayAPermutation) {
  ntx::Geometry g{4, 4};
  uint8_t d[1024];
  ntx::Page p(d, g);
  p.format();
  EXPECT_EQ(p.slot(0), 2 * 4 + 4);
  EXPECT_EQ(p.slot(4), 12 + 4 * 12);
  EXPECT_TRUE(p.valid());
  auto k = [](const char* s) { return reinterpret_cast<const uint8_t*>(s); };
  p.insertAt(0, 0, 1, k("BBBB"));
  p.insertAt(0, 0, 2, k("AAAA"));
  p.insertAt(2, 0, 3, k("CCCC"));
  EXPECT_EQ(p.count(), 3);
  EXPECT_EQ(p.keyView(0), "AAAA");
  EXPECT_EQ(p.keyView(1), "BBBB");
  EXPECT_EQ(p.keyView(2), "CCCC");
  p.removeAt(1);
  EXPECT_EQ(p.keyView(1), "CCCC");
  EXPECT_EQ(p.recno(1), 3u);
  EXPECT_TRUE(p.valid());
  p.setSlot(3, p.slot(0));  // two indexes on one item
  EXPECT_FALSE(p.valid());
  p.format();
  p.setCount(5);
  EXPECT_FALSE(p.valid());
}

}  // namespace
