// Whole texts: decoding with one replacement per bad byte, encoding, the cells a text takes
// and breaking it into lines as Japanese text breaks.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/screen/font.h"
#include "platform/screen/compose.h"
#include "platform/screen/text.h"

namespace {

class TextLayout : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(LoadFont()) << LastFailure();
  }
};

TEST(DecodeUtf8, EachBadByteIsOneReplacementAndTheNextStartsAfresh) {
  struct Row {
    std::string In;
    std::u32string Out;
  } rows[] = {
      {"", U""},
      {"温度", U"温度"},
      {"a\xFF" "b", U"a\uFFFD" "b"},
      {"\xE6\xB8", U"\uFFFD\uFFFD"},      // a character cut at the end: both bytes bad
      {"\xE6" "A", U"\uFFFD" "A"},         // the byte after a broken lead is read again
      {"\xC0\xAF/", U"\uFFFD\uFFFD/"},     // overlong
      {"\xED\xA0\x80", U"\uFFFD\uFFFD\uFFFD"},  // a surrogate
  };
  for (const Row& r : rows) EXPECT_EQ(DecodeUtf8(r.In), r.Out) << testing::PrintToString(r.In);
}

TEST(EncodeUtf8, WritesWhatCannotBeEncodedAsTheReplacement) {
  EXPECT_EQ(EncodeUtf8(U"温度と気圧"), "温度と気圧");
  EXPECT_EQ(EncodeUtf8(char32_t{0xD800}), "\xEF\xBF\xBD");
  EXPECT_EQ(EncodeUtf8(char32_t{0x110000}), "\xEF\xBF\xBD");
  EXPECT_EQ(DecodeUtf8(EncodeUtf8(U"a©温\U0001F600")), U"a©温\U0001F600");
}

TEST(PrintableChar, ATabIsABlankAndOtherControlsAreReplaced) {
  EXPECT_EQ(PrintableChar(U'\t'), U' ');
  EXPECT_EQ(PrintableChar(U'\x01'), U'\uFFFD');
  EXPECT_EQ(PrintableChar(U'\x7F'), U'\uFFFD');
  EXPECT_EQ(PrintableChar(U'\x85'), U'\uFFFD');
  EXPECT_EQ(PrintableChar(U'温'), U'温');
}

TEST_F(TextLayout, FullWidthCharactersTakeTwoCells) {
  EXPECT_EQ(TextCells(U"abc"), 3);
  EXPECT_EQ(TextCells(U"温度"), 4);
  EXPECT_EQ(TextCells(U"a温\t"), 4);
}

TEST_F(TextLayout, WrapsAtLineEndsBlanksAndPunctuation) {
  using Lines = std::vector<std::u32string>;
  struct Row {
    std::string In;
    int Width;
    Lines Out;
  } rows[] = {
      {"", 10, {U""}},
      {"a\r\nb\nc\rd", 10, {U"a", U"b", U"c", U"d"}},
      {"a\n", 10, {U"a"}},                              // a trailing break adds no line
      {"abcdefgh", 3, {U"abc", U"def", U"gh"}},          // no break: at the width
      {"ab cdefgh", 4, {U"ab ", U"cdef", U"gh"}},        // after the blank
      {"温度です。はい", 10, {U"温度です。", U"はい"}},  // after the full stop
      {"温度です。", 8, {U"温度で", U"す。"}},           // a full stop never starts a line
      {"abcdef", 0, {U"abcdef"}},                        // width 0: no wrapping
  };
  for (const Row& r : rows) EXPECT_EQ(WrapText(r.In, r.Width), r.Out) << r.In << " at " << r.Width;
}

}  // namespace
