// Code page 932 by tables made at build time from glibc's iconv (tools/gen/cp932_table.py), since
// the browser's C library has no CP932: the page reads and writes a teacher's KIATU.TXT exactly
// as the Linux program does. A byte that starts no character becomes U+FFFD and the next byte
// starts afresh; a character without a form becomes one "?" per byte of its UTF-8 form.
#include <algorithm>
#include <cstdint>

#include "platform/os/codepage.h"
#include "platform/os/utf8.h"

namespace cp932 {
extern const uint8_t Leads[];
extern const int LeadCount;
extern const int TrailLow, TrailHigh;
extern const uint16_t Singles[128];
extern const uint16_t Pairs[];
extern const int EncodeCount;
extern const uint32_t EncodeChars[];
extern const uint16_t EncodeBytes[];
}  // namespace cp932

namespace {

// The character of the pair, or 0.
char32_t PairChar(uint8_t lead, uint8_t trail) {
  const uint8_t* end = cp932::Leads + cp932::LeadCount;
  const uint8_t* at = std::lower_bound(cp932::Leads, end, lead);
  if (at == end || *at != lead || trail < cp932::TrailLow || trail > cp932::TrailHigh) return 0;
  const int row = static_cast<int>(at - cp932::Leads);
  return cp932::Pairs[row * (cp932::TrailHigh - cp932::TrailLow + 1) + (trail - cp932::TrailLow)];
}

}  // namespace

std::string Cp932ToUtf8(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size() * 3 / 2 + 4);
  size_t i = 0;
  while (i < bytes.size()) {
    const uint8_t b = static_cast<uint8_t>(bytes[i]);
    if (b < 0x80) {
      out += static_cast<char>(b);
      ++i;
      continue;
    }
    if (i + 1 < bytes.size()) {
      if (const char32_t c = PairChar(b, static_cast<uint8_t>(bytes[i + 1]))) {
        AppendUtf8(out, c);
        i += 2;
        continue;
      }
    }
    if (const char32_t c = cp932::Singles[b - 0x80]) AppendUtf8(out, c);
    else out += "\xEF\xBF\xBD";
    ++i;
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
    i += n;
    if (c < 0x80) {
      out += static_cast<char>(c);
      continue;
    }
    const uint32_t* end = cp932::EncodeChars + cp932::EncodeCount;
    const uint32_t* at = std::lower_bound(cp932::EncodeChars, end, static_cast<uint32_t>(c));
    if (at == end || *at != c) {
      out.append(n, '?');
      continue;
    }
    const uint16_t code = cp932::EncodeBytes[at - cp932::EncodeChars];
    if (code >= 0x100) out += static_cast<char>(code >> 8);
    out += static_cast<char>(code & 0xFF);
  }
  return out;
}
