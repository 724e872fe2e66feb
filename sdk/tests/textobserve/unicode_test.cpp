/*
 * Checks strict UTF-8 decoding into code points, the trimming of white space at both ends of a
 * string, and the range tables behind the digit and alphanumeric tests. Malformed input must raise
 * std::runtime_error, in trimming as well as in decoding.
 */
#include <gtest/gtest.h>

#include <iterator>
#include <stdexcept>
#include <string>

#include "bookscan/native/observations/native_unicode.h"
#include "bookscan/native/observations/unicode_tables.h"

using namespace native_unicode;
using Points = std::vector<std::uint32_t>;

TEST(NativeUnicode, DecodesStrictUtf8) {
  // Three bytes give 0x4 << 12 | 0x38 << 6 | 0x00 = 0x4E00.
  EXPECT_EQ(decode("a\xE4\xB8\x80z"), (Points{0x61, 0x4E00, 0x7A}));
  EXPECT_EQ(decode("\xF0\x9F\x98\x80"), (Points{0x1F600}));
  EXPECT_EQ(decode("\xC0\x80"), (Points{0}));  // over-long forms decode as they stand
  EXPECT_EQ(decode(""), Points{});

  // ED A0 80 works out to 0xD800, a surrogate, and F4 90 80 80 to 0x110000, one past the last code
  // point, so both are well-formed sequences refused for their value.
  const struct {
    std::string bytes;
    const char* error;
  } bad[] = {
      {"\xC3\x28", "Invalid UTF-8 continuation"},
      {"ab\xE4\xB8", "Truncated UTF-8 character"},
      {"\xED\xA0\x80", "Invalid Unicode point"},
      {"\xF4\x90\x80\x80", "Invalid Unicode point"},
      {"\x80", "Invalid UTF-8 character"},
      {"x\xBF", "Invalid UTF-8 character"},
  };
  for (const auto& c : bad) {
    try {
      decode(c.bytes);
      ADD_FAILURE() << "accepted " << c.error;
    } catch (const std::runtime_error& e) {
      EXPECT_STREQ(e.what(), c.error);
    }
  }
}

TEST(NativeUnicode, TrimsWhiteSpace) {
  // The literal is split because a hex escape takes every hex digit after it: unsplit, \x80 would
  // swallow "abc".
  EXPECT_EQ(native_observation::trimmed("\xE3\x80\x80" "abc\xC2\xA0"), (Points{'a', 'b', 'c'}));
  EXPECT_EQ(native_observation::trimmed(" a b\t"), (Points{'a', ' ', 'b'}));
  EXPECT_TRUE(native_observation::trimmed(" \t\xE3\x80\x80\n").empty());
  // Bad bytes between the spaces still throw.
  EXPECT_THROW(native_observation::trimmed(" \xC3\x28 "), std::runtime_error);
}

TEST(NativeUnicode, ClassTables) {
  EXPECT_EQ(std::size(kDigitRanges), 81u);
  EXPECT_EQ(std::size(kAlnumRanges), 733u);
  EXPECT_EQ(kDigitRanges[0].first, 0x30u);
  EXPECT_EQ(kDigitRanges[0].last, 0x39u);
  // Size and both end ranges are pinned, so a truncated table fails here.
  EXPECT_EQ(std::rbegin(kDigitRanges)->first, 0x1FBF0u);
  EXPECT_EQ(std::rbegin(kDigitRanges)->last, 0x1FBF9u);
  EXPECT_EQ(std::rbegin(kAlnumRanges)->first, 0x30000u);
  EXPECT_EQ(std::rbegin(kAlnumRanges)->last, 0x3134Au);

  // Several rows sit on either side of a range end, such as 0x1FBF9 and 0x1FBFA; 0xB2 counts as a
  // digit, 0x2160 only as alphanumeric.
  const struct {
    std::uint32_t cp;
    bool space, digit, alnum;
  } cases[] = {
      {0x30, false, true, true},     {0x41, false, false, true},    {0x4E00, false, false, true},
      {0x3000, true, false, false},  {0x20, true, false, false},    {0x2F, false, false, false},
      {0x3A, false, false, false},   {0xB2, false, true, true},     {0x2160, false, false, true},
      {0x0660, false, true, true},   {0x1FBF9, false, true, true},  {0x1FBFA, false, false, false},
      {0x3134A, false, false, true}, {0x3134B, false, false, false}, {0x10FFFF, false, false, false},
      {0x9, true, false, false},     {0xE, false, false, false},    {0x200B, false, false, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(space(c.cp), c.space) << std::hex << c.cp;
    EXPECT_EQ(digit(c.cp), c.digit) << std::hex << c.cp;
    EXPECT_EQ(alnum(c.cp), c.alnum) << std::hex << c.cp;
  }
}
