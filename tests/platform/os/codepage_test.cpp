// Code page 932 <-> UTF-8 gives the same text on every platform: iconv on POSIX, the Windows
// code page tables on Windows. The cases below state the expected text outright, and the
// digests cover every one- and two-byte sequence and every character of the BMP, so a
// difference between the two realisations anywhere shows on the platform that has it.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "platform/os/codepage.h"

namespace {

const std::string Bad = "\xEF\xBF\xBD";  // U+FFFD

struct Case {
  const char* Name;
  std::string In, Out;
};

TEST(CodePage932, DecodesCharactersAndReplacesEachBadByte) {
  const Case cases[] = {
      {"ASCII keeps backslash and tilde", "a\\~\r\n", "a\\~\r\n"},
      {"kanji", "\x89\xB7\x93\x78", "温度"},
      {"half-width katakana", "\xB1\xDF", "ｱﾟ"},
      {"vendor characters of the code page", "\x81\x60\x81\x5F\x87\x40\xFA\x40\xED\x40", "～＼①ⅰ纊"},
      {"user-defined area as private use", "\xF0\x40\xF9\xFC", "\xEE\x80\x80\xEE\x9D\x97"},
      {"bytes that start nothing", std::string("\x80\xA0\xFD\xFE\xFF", 5), Bad + Bad + Bad + Bad + Bad},
      {"lead byte at the end", "a\x89", "a" + Bad},
      {"lead byte before a byte that ends nothing", "\x81\x20z", Bad + " z"},
      {"lead byte before a line end", "\x81\r\n", Bad + "\r\n"},
      {"lead byte before DEL", "\x81\x7F", Bad + "\x7F"},
      {"NUL bytes pass", std::string("a\0b", 3), std::string("a\0b", 3)},
  };
  for (const Case& c : cases) EXPECT_EQ(Cp932ToUtf8(c.In), c.Out) << c.Name;
}

TEST(CodePage932, EncodesCharactersAndMarksEachByteItCannotTake) {
  const Case cases[] = {
      {"kanji and kana", "温度ｱ", "\x89\xB7\x93\x78\xB1"},
      {"look-alikes written as iconv writes them", "¥〜—", "\x5C\x81\x60\x81\x5C"},
      {"no form: one mark per UTF-8 byte", "é€", "?????"},
      {"outside the BMP", "\xF0\x9F\x98\x80", "????"},
      {"overlong, surrogate, above U+10FFFF", "\xC0\x80\xED\xA0\x80\xF4\x90\x80\x80", "?????????"},
      {"cut short", "a\xE3\x81", "a??"},
  };
  for (const Case& c : cases) EXPECT_EQ(Utf8ToCp932(c.In), c.Out) << c.Name;
}

uint64_t Fnv(uint64_t h, const std::string& s) {
  for (const unsigned char c : s) h = (h ^ c) * 0x100000001B3ull;
  return (h ^ 0xFF) * 0x100000001B3ull;  // a separator that no conversion ends with
}

std::string Utf8Of(char32_t c) {
  std::string u;
  if (c < 0x80) {
    u += static_cast<char>(c);
  } else if (c < 0x800) {
    u += static_cast<char>(0xC0 | (c >> 6));
    u += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    u += static_cast<char>(0xE0 | (c >> 12));
    u += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    u += static_cast<char>(0x80 | (c & 0x3F));
  }
  return u;
}

// The digests are those of glibc's iconv, the reference both realisations follow.
TEST(CodePage932, EveryShortSequenceDecodesAsIconvDecodesIt) {
  uint64_t h = 0xCBF29CE484222325ull;
  for (int a = 0; a < 256; ++a) h = Fnv(h, Cp932ToUtf8(std::string(1, static_cast<char>(a))));
  for (int a = 0x80; a < 256; ++a)
    for (int b = 0; b < 256; ++b) h = Fnv(h, Cp932ToUtf8(std::string{static_cast<char>(a), static_cast<char>(b)}));
  EXPECT_EQ(h, 0x9F05C31AA68AE652ull);
}

TEST(CodePage932, EveryBmpCharacterEncodesAsIconvEncodesIt) {
  uint64_t h = 0xCBF29CE484222325ull;
  for (char32_t c = 0; c < 0x10000; ++c)
    if (c < 0xD800 || c > 0xDFFF) h = Fnv(h, Utf8ToCp932(Utf8Of(c)));
  EXPECT_EQ(h, 0x204EE6AFBEFCE721ull);
}

}  // namespace
