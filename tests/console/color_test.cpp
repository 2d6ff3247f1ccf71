/*
 * Checks how a colour text becomes one attribute byte and how SETCOLOR keeps, answers and restores
 * a list of such entries. The first test calls the parser directly; the second goes through a
 * Runtime and reads back its slots.
 */
#include <gtest/gtest.h>

#include "console/color.h"
#include "console/console.h"
#include "runtime/runtime.h"

namespace {

// The foreground is the low half and the background the high half; + adds 8 and * adds 0x80, so
// W*+/B is 0x0F + 0x10 + 0x80 = 0x9F.
TEST(Color, EntriesBecomeAttributes) {
  struct Case {
    const char* colors;
    int attr;
  } cases[] = {
      {"W/N", 0x07},  {"N/W", 0x70},  {"W+/R", 0x4F}, {"0/7", 0x70},   {"7+/0", 0x0F},
      {"RG/N", 0x06}, {"GR/N", 0x06}, {"BG/N", 0x03}, {"GB+/N", 0x0B}, {"W+/B", 0x1F},
      {"W+", 0x0F},   {"N/W*", 0xF0}, {"w+/rb", 0x5F}, {"15/1", 0x1F},  {" W / R ", 0x47},
      {"W*+/B", 0x9F}, {"I", 0x70},
  };
  for (const Case& c : cases) {
    uint8_t a = 0;
    ASSERT_TRUE(parseColorEntry(c.colors, a)) << c.colors;
    EXPECT_EQ(a, c.attr) << c.colors;
  }
  // A marker value: a refused entry must leave the output as it was.
  uint8_t a = 0x33;
  EXPECT_FALSE(parseColorEntry("", a));
  EXPECT_FALSE(parseColorEntry("Q/N", a));
  EXPECT_EQ(a, 0x33);
  EXPECT_EQ(colorAttr("W+/R,N/W"), 0x4F);
}

TEST(Color, SetcolorAnswersTheOldSettingAndEmptyResets) {
  Runtime rt;
  EXPECT_EQ(SETCOLOR(rt), "W/N,N/W,N/N,N/N,N/W");
  EXPECT_EQ(SETCOLOR(rt, "W+/R,GR+/B"), "W/N,N/W,N/N,N/N,N/W");
  EXPECT_EQ(SETCOLOR(rt), "W+/R,GR+/B,N/N,N/N,N/W");
  EXPECT_EQ(standardAttr(rt), 0x4F);
  EXPECT_EQ(enhancedAttr(rt), 0x1E);
  EXPECT_EQ(rt.screen.attr(), 0x4F);  // writes and clears use the standard slot
  SETCOLOR(rt, ",N/W*");              // an empty entry leaves its slot alone
  EXPECT_EQ(SETCOLOR(rt), "W+/R,N/W*,N/N,N/N,N/W");
  std::string saved = SETCOLOR(rt, "");
  EXPECT_EQ(SETCOLOR(rt), "W/N,N/W,N/N,N/N,N/W");
  SETCOLOR(rt, saved);
  EXPECT_EQ(SETCOLOR(rt), saved);
}

}  // namespace
