#include <gtest/gtest.h>

#include <vector>

#include "os/portable/keydecode.h"

namespace {

std::vector<int> decodeAll(std::string_view bytes, bool pauseOver = true) {
  os::KeyDecoder d;
  d.feed(bytes);
  std::vector<int> keys;
  while (int k = d.next(pauseOver)) keys.push_back(k);
  return keys;
}

TEST(KeyDecoder, SequencesOfXtermAndTmux) {
  struct Case {
    const char* bytes;
    int key;
  } cases[] = {
      {"\x1b[A", 5},       {"\x1b[B", 24},      {"\x1b[C", 4},        {"\x1b[D", 19},
      {"\x1bOA", 5},       {"\x1bOD", 19},      {"\x1b[H", 1},        {"\x1b[F", 6},
      {"\x1b[1~", 1},      {"\x1b[4~", 6},      {"\x1b[7~", 1},       {"\x1b[8~", 6},
      {"\x1bOH", 1},       {"\x1bOF", 6},       {"\x1b[5~", 18},      {"\x1b[6~", 3},
      {"\x1b[5;5~", 31},   {"\x1b[6;5~", 30},   {"\x1b[5^", 31},      {"\x1b[6^", 30},
      {"\x1b[15~", -4},    {"\x1b[15;5~", -24}, {"\x1b[15;3~", -34},  {"\x1b[15;2~", -14},
      {"\x1b[[E", -4},     {"\x1bOP", 28},      {"\x1b[1;5P", -20},   {"\x1b[24~", -41},
      {"\x1b[2~", 22},     {"\x1b[3~", 7},      {"\x1b[1;5D", 26},    {"\x1b[1;5C", 2},
      {"\x1b[1;2A", 5},    {"\x1b[Z", 271},     {"\x1b[1;3B", 416},   {"\x1b[1;5H", 29},
      {"\x1bk", 293},      {"\x1bK", 293},      {"\x1bw", 273},       {"\x1b" "b", 304},
      {"\x1bp", 281},      {"\x1b" "e", 274},   {"\x1b" "c", 302},    {"\x1bq", 272},
      {"\x1bz", 300},      {"\x1b" "1", 376},   {"\x1b" "0", 385},    {"\x7f", 8},
      {"\x08", 8},         {"\t", 9},           {"\r", 13},           {"\x1b", 27},
      {"a", 'a'},          {"\x0e", 14},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(decodeAll(c.bytes), std::vector<int>{c.key}) << testing::PrintToString(c.bytes);
  }
}

TEST(KeyDecoder, EscWaitsForThePauseBeforeItCountsAlone) {
  os::KeyDecoder d;
  d.feed("\x1b");
  EXPECT_EQ(d.next(false), 0);
  EXPECT_TRUE(d.partial());
  d.feed("[");
  EXPECT_EQ(d.next(false), 0);
  d.feed("6;5~");
  EXPECT_EQ(d.next(false), 30);
  d.feed("\x1b");
  EXPECT_EQ(d.next(true), 27);
  EXPECT_FALSE(d.partial());
  // Esc Esc before anything but a sequence: the first is the Esc key.
  EXPECT_EQ(decodeAll("\x1b\x1bk"), (std::vector<int>{27, 293}));
  EXPECT_EQ(decodeAll("\x1b\x1b"), (std::vector<int>{27, 27}));
}

// rxvt and urxvt send Alt with a special key as Esc before the key's own
// sequence.
TEST(KeyDecoder, EscBeforeASpecialKeyIsItsAltForm) {
  struct Case {
    const char* bytes;
    int key;
  } cases[] = {
      {"\x1b\x1b[15~", -34},   // Alt+F5, the range print
      {"\x1b\x1b[11~", -30},   // Alt+F1
      {"\x1b\x1bOP", -30},     // Alt+F1, SS3 form
      {"\x1b\x1b[24~", -47},   // Alt+F12
      {"\x1b\x1b[A", 408},     // Alt+Up
      {"\x1b\x1bOD", 411},     // Alt+Left
      {"\x1b\x1b[5~", 409},    // Alt+PgUp
      {"\x1b\x1b[6~", 417},    // Alt+PgDn
      {"\x1b\x1b[15;3~", -34}, // Alt given twice is still Alt
      {"\x1b\x1b[15^", -24},   // Ctrl wins, as on the PC keyboard
  };
  for (const Case& c : cases) {
    EXPECT_EQ(decodeAll(c.bytes), std::vector<int>{c.key}) << testing::PrintToString(c.bytes);
  }
  // Arriving in pieces: nothing is decided before the sequence is whole.
  os::KeyDecoder d;
  d.feed("\x1b\x1b");
  EXPECT_EQ(d.next(false), 0);
  d.feed("[15");
  EXPECT_EQ(d.next(false), 0);
  d.feed("~x");
  EXPECT_EQ(d.next(false), -34);
  EXPECT_EQ(d.next(false), 'x');
  EXPECT_FALSE(d.partial());
}

TEST(KeyDecoder, TypedTextArrivesAsCodePageBytes) {
  // Polish letters typed in UTF-8: a-ogonek, L-stroke, z-dot above; a
  // character outside the code page is dropped.
  EXPECT_EQ(decodeAll("\xc4\x85\xc5\x81\xc5\xbcx\xe2\x82\xac" "y"),
            (std::vector<int>{0xA5, 0x9D, 0xBE, 'x', 'y'}));
  // A character cut between two reads waits for its rest.
  os::KeyDecoder d;
  d.feed("\xc5");
  EXPECT_EQ(d.next(false), 0);
  d.feed("\x9b");
  EXPECT_EQ(d.next(false), 0x98);  // s-acute
}

TEST(KeyDecoder, UnknownSequencesAreDroppedWhole) {
  EXPECT_EQ(decodeAll("\x1b[99~x\x1b[I\x1b[200~y"), (std::vector<int>{'x', 'y'}));
}

TEST(KeyDecoder, AltLettersFollowThePcScanCodes) {
  const char* letters = "qwertyuiopasdfghjklzxcvbnm";
  const int codes[] = {272, 273, 274, 275, 276, 277, 278, 279, 280, 281, 286, 287, 288,
                       289, 290, 291, 292, 293, 294, 300, 301, 302, 303, 304, 305, 306};
  for (int i = 0; i < 26; ++i) EXPECT_EQ(os::altKey(letters[i]), codes[i]) << letters[i];
  EXPECT_EQ(os::altKey('-'), 0);
}

}  // namespace
