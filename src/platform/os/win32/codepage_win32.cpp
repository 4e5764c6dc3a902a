// Code page 932 through the Windows code page tables, character by character, so that bad
// bytes are replaced exactly where iconv replaces them (codepage_iconv.cpp): a byte that
// starts no valid character becomes U+FFFD and the next byte starts afresh.
#include <windows.h>

#include "platform/os/codepage.h"
#include "platform/os/utf8.h"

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

bool IsLeadByte(uint8_t b) { return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC); }

// The character of one or two bytes, as Windows decodes it; false when they are none.
bool DecodeOne(const char* bytes, int length, char32_t& c) {
  wchar_t wide[2];
  if (MultiByteToWideChar(CodePage, MB_ERR_INVALID_CHARS, bytes, length, wide, 2) != 1) return false;
  c = wide[0];
  return true;
}

}  // namespace

std::string Cp932ToUtf8(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size() * 3 / 2 + 4);
  size_t i = 0;
  while (i < bytes.size()) {
    const uint8_t b = static_cast<uint8_t>(bytes[i]);
    char32_t c = 0;
    if (b < 0x80) {
      AppendUtf8(out, b);
      ++i;
    } else if (IsLeadByte(b) && i + 1 < bytes.size() && DecodeOne(bytes.data() + i, 2, c)) {
      AppendUtf8(out, c);
      i += 2;
    } else if (b >= 0xA1 && b <= 0xDF && DecodeOne(bytes.data() + i, 1, c)) {
      AppendUtf8(out, c);  // half-width katakana
      ++i;
    } else {
      out += "\xEF\xBF\xBD";
      ++i;
    }
  }
  return out;
}

std::string Utf8ToCp932(std::string_view utf8) {
  std::string out;
  out.reserve(utf8.size());
  size_t i = 0;
  while (i < utf8.size()) {
    char32_t c = 0;
    const size_t n = DecodeUtf8At(utf8, i, c);
    if (n == 0) {
      out += '?';
      ++i;
      continue;
    }
    if (c < 0x80) {
      out += static_cast<char>(c);
      i += n;
      continue;
    }
    const Exception* exception = nullptr;
    for (const Exception& e : EncodeExceptions)
      if (e.Char == c) exception = &e;
    if (exception) {
      if (exception->Bytes) out += exception->Bytes;
      else out.append(n, '?');
      i += n;
      continue;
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
    char bytes[4];
    BOOL usedDefault = FALSE;
    const int got =
        WideCharToMultiByte(CodePage, WC_NO_BEST_FIT_CHARS, wide, wideLength, bytes, sizeof bytes, nullptr, &usedDefault);
    if (got <= 0 || usedDefault) {
      out.append(n, '?');  // as iconv: one per byte of the character it could not take
    } else {
      out.append(bytes, static_cast<size_t>(got));
    }
    i += n;
  }
  return out;
}
