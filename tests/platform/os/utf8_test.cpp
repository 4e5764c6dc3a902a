/*
 * Checks that UTF-8 decoding yields a character and its byte length, or length 0 for malformed
 * input, and that encoding a character and decoding it again gives the same one.
 */
#include <gtest/gtest.h>

#include <string>

#include "platform/os/utf8.h"

namespace {

TEST(DecodeUtf8At, TakesWholeCharactersAndRefusesWhatGlibcRefuses) {
  // For example, C2 A9 joins the low bits 00010 and 101001 into 0xA9, length 2. "\xE6" is split
  // from "A" because A is a hex digit and would join the escape.
  struct Row {
    std::string Bytes;
    size_t Length;  // 0: the first byte starts no character
    char32_t Char;
  } rows[] = {
      {"A", 1, U'A'},
      {"\xC2\xA9", 2, U'©'},
      {"\xE6\xB8\xA9", 3, U'温'},
      {"\xF0\x9F\x98\x80", 4, U'\U0001F600'},
      {"\xF4\x8F\xBF\xBF", 4, U'\U0010FFFF'},
      {"\xC0\xAF", 0, 0},          // overlong '/'
      {"\xE0\x80\xAF", 0, 0},      // overlong again
      {"\xED\xA0\x80", 0, 0},      // a surrogate
      {"\xF4\x90\x80\x80", 0, 0},  // above U+10FFFF
      {"\xE6\xB8", 0, 0},          // cut at the end
      {"\xE6" "A\xA9", 0, 0},      // a lead without its continuation
      {"\xA9", 0, 0},              // a continuation alone
      {"\xFF", 0, 0},
      {"", 0, 0},
  };
  for (const Row& r : rows) {
    char32_t ch = 0;
    EXPECT_EQ(DecodeUtf8At(r.Bytes, 0, ch), r.Length) << testing::PrintToString(r.Bytes);
    EXPECT_EQ(ch, r.Char) << testing::PrintToString(r.Bytes);
  }
}

TEST(AppendUtf8, IsTheInverseOfTheDecoderAtEveryLength) {
  // The values sit around the points where the length grows: U+0080 and U+07FF take two bytes,
  // U+0800 three, U+10000 four.
  for (char32_t ch : {U'\0', U'~', U'\u0080', U'\u07FF', U'\u0800', U'温', U'\uFFFD', U'\U00010000', U'\U0010FFFF'}) {
    std::string bytes;
    AppendUtf8(bytes, ch);
    char32_t back = 0;
    EXPECT_EQ(DecodeUtf8At(bytes, 0, back), bytes.size()) << static_cast<unsigned>(ch);
    EXPECT_EQ(back, ch);
  }
}

}  // namespace
