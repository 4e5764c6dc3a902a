// UTF-8, decoded and encoded in one place for every layer: the text screen and the toolkit's
// text boxes (platform/screen/text.h builds whole texts on these), the code page
// conversion of Windows, the recording log's reader.
//
// Strict, as glibc's decoder is: no overlong forms, no surrogates, nothing above U+10FFFF.
// A byte that starts no character is one bad byte; the next byte starts afresh.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// The character at text[i] and its length in bytes; 0 (ch unchanged) when the byte at i
// starts no valid character, or i is past the end.
inline size_t DecodeUtf8At(std::string_view text, size_t i, char32_t& ch) {
  if (i >= text.size()) return 0;
  const auto at = [&](size_t k) { return static_cast<unsigned char>(text[k]); };
  const unsigned char lead = at(i);
  if (lead < 0x80) {
    ch = lead;
    return 1;
  }
  size_t length;
  char32_t c, least;
  if ((lead & 0xE0) == 0xC0) {
    length = 2, c = lead & 0x1F, least = 0x80;
  } else if ((lead & 0xF0) == 0xE0) {
    length = 3, c = lead & 0x0F, least = 0x800;
  } else if ((lead & 0xF8) == 0xF0) {
    length = 4, c = lead & 0x07, least = 0x10000;
  } else {
    return 0;
  }
  if (length > text.size() - i) return 0;
  for (size_t k = 1; k < length; ++k) {
    if ((at(i + k) & 0xC0) != 0x80) return 0;
    c = (c << 6) | (at(i + k) & 0x3F);
  }
  if (c < least || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return 0;
  ch = c;
  return length;
}

// Whether the whole text is UTF-8 (the log's reader tells its own header from a spreadsheet's
// Shift-JIS one by it).
inline bool ValidUtf8(std::string_view text) {
  char32_t ch;
  for (size_t i = 0, n; i < text.size(); i += n)
    if ((n = DecodeUtf8At(text, i, ch)) == 0) return false;
  return true;
}

// Appends the UTF-8 form of a character (at most U+10FFFF).
inline void AppendUtf8(std::string& out, char32_t ch) {
  if (ch < 0x80) {
    out += static_cast<char>(ch);
  } else if (ch < 0x800) {
    out += static_cast<char>(0xC0 | (ch >> 6));
    out += static_cast<char>(0x80 | (ch & 0x3F));
  } else if (ch < 0x10000) {
    out += static_cast<char>(0xE0 | (ch >> 12));
    out += static_cast<char>(0x80 | ((ch >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (ch & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (ch >> 18));
    out += static_cast<char>(0x80 | ((ch >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((ch >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (ch & 0x3F));
  }
}
