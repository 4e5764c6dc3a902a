// Code page 932 a character at a time, for the hosts whose conversion takes one character
// (Windows' code page tables, the page's own tables) rather than a whole text as iconv does:
// the walk over the bytes is this one, so that each host replaces bad bytes exactly where
// iconv replaces them (codepage.h says how).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/os/utf8.h"

// The character of `length` bytes (two: a lead and a trail byte; one: a byte from 0x80 on),
// or 0 when they are no character of the code page.
using Cp932CharOf = char32_t (*)(const uint8_t* bytes, int length);
// The code page's one or two bytes of a character from U+0080 on, into bytes; their number,
// or 0 when it has no form there.
using Cp932BytesOf = int (*)(char32_t c, char bytes[2]);

inline std::string Cp932ToUtf8By(std::string_view bytes, Cp932CharOf charOf) {
  std::string out;
  out.reserve(bytes.size() * 3 / 2 + 4);
  const auto* data = reinterpret_cast<const uint8_t*>(bytes.data());
  size_t i = 0;
  while (i < bytes.size()) {
    char32_t c = data[i];
    if (c < 0x80) {
      out += static_cast<char>(c);
      ++i;
    } else if (i + 1 < bytes.size() && (c = charOf(data + i, 2)) != 0) {
      AppendUtf8(out, c);
      i += 2;
    } else if ((c = charOf(data + i, 1)) != 0) {
      AppendUtf8(out, c);
      ++i;
    } else {
      out += "\xEF\xBF\xBD";  // starts no character: U+FFFD, and the next byte starts afresh
      ++i;
    }
  }
  return out;
}

inline std::string Utf8ToCp932By(std::string_view utf8, Cp932BytesOf bytesOf) {
  std::string out;
  out.reserve(utf8.size());
  size_t i = 0;
  while (i < utf8.size()) {
    char32_t c = 0;
    const size_t n = DecodeUtf8At(utf8, i, c);
    if (n == 0) {
      out += '?';  // a byte that is not UTF-8
      ++i;
      continue;
    }
    i += n;
    char bytes[2];
    const int got = c < 0x80 ? (bytes[0] = static_cast<char>(c), 1) : bytesOf(c, bytes);
    if (got > 0) out.append(bytes, static_cast<size_t>(got));
    else out.append(n, '?');  // as iconv: one per byte of the character it could not take
  }
  return out;
}
