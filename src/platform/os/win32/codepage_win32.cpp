// Code page 932 through the Windows code page tables, character by character
// (codepage_chars.h walks the bytes as iconv does).
#include <windows.h>

#include "platform/os/codepage.h"
#include "platform/os/codepage_chars.h"

namespace {

constexpr UINT CodePage = 932;

// Where the two tables differ from UTF-8 to the code page, iconv's is taken: glibc also
// writes a few look-alikes of Shift-JIS characters (the yen sign as 0x5C, the wave dash as
// the full-width tilde), and has no form for U+0080 and the four private-use characters that
// Windows gives the single bytes 0x80, 0xA0, 0xFD, 0xFE and 0xFF.
struct Exception {
  char32_t Char;
  const char* Bytes;  // nullptr: no form
};
constexpr Exception EncodeExceptions[] = {
    {0x0080, nullptr},    {0x00A2, "\x81\x91"}, {0x00A3, "\x81\x92"}, {0x00A5, "\x5C"},   {0x00AC, "\x81\xCA"},
    {0x2014, "\x81\x5C"}, {0x2016, "\x81\x61"}, {0x203E, "\x7E"},     {0x2212, "\x81\x7C"}, {0x301C, "\x81\x60"},
    {0xF8F0, nullptr},    {0xF8F1, nullptr},    {0xF8F2, nullptr},    {0xF8F3, nullptr},
};

char32_t CharOf(const uint8_t* bytes, int length) {
  const uint8_t b = bytes[0];
  const bool lead = (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC);
  if (length == 2 ? !lead : !(b >= 0xA1 && b <= 0xDF)) return 0;  // the one-byte ones: half-width katakana
  wchar_t wide[2];
  if (MultiByteToWideChar(CodePage, MB_ERR_INVALID_CHARS, reinterpret_cast<const char*>(bytes), length, wide, 2) != 1)
    return 0;
  return wide[0];
}

int BytesOf(char32_t c, char bytes[2]) {
  for (const Exception& e : EncodeExceptions) {
    if (e.Char != c) continue;
    if (!e.Bytes) return 0;
    const int n = e.Bytes[1] ? 2 : 1;
    bytes[0] = e.Bytes[0];
    if (n == 2) bytes[1] = e.Bytes[1];
    return n;
  }
  wchar_t wide[2];
  int wideLength = 1;
  if (c >= 0x10000) {
    wide[0] = static_cast<wchar_t>(0xD800 + ((c - 0x10000) >> 10));
    wide[1] = static_cast<wchar_t>(0xDC00 + ((c - 0x10000) & 0x3FF));
    wideLength = 2;
  } else {
    wide[0] = static_cast<wchar_t>(c);
  }
  BOOL usedDefault = FALSE;
  const int got = WideCharToMultiByte(CodePage, WC_NO_BEST_FIT_CHARS, wide, wideLength, bytes, 2, nullptr, &usedDefault);
  return got > 0 && !usedDefault ? got : 0;
}

}  // namespace

std::string Cp932ToUtf8(std::string_view bytes) { return Cp932ToUtf8By(bytes, CharOf); }

std::string Utf8ToCp932(std::string_view utf8) { return Utf8ToCp932By(utf8, BytesOf); }
