// Code page 932 by tables made at build time from glibc's iconv (tools/gen/cp932_table.py), since
// the browser's C library has no CP932: the page reads and writes a teacher's KIATU.TXT exactly
// as the Linux program does.
#include <algorithm>
#include <cstdint>

#include "platform/os/codepage.h"
#include "platform/os/codepage_chars.h"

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

char32_t CharOf(const uint8_t* bytes, int length) {
  if (length == 1) return cp932::Singles[bytes[0] - 0x80];
  const uint8_t lead = bytes[0], trail = bytes[1];
  const uint8_t* end = cp932::Leads + cp932::LeadCount;
  const uint8_t* at = std::lower_bound(cp932::Leads, end, lead);
  if (at == end || *at != lead || trail < cp932::TrailLow || trail > cp932::TrailHigh) return 0;
  const int row = static_cast<int>(at - cp932::Leads);
  return cp932::Pairs[row * (cp932::TrailHigh - cp932::TrailLow + 1) + (trail - cp932::TrailLow)];
}

int BytesOf(char32_t c, char bytes[2]) {
  const uint32_t* end = cp932::EncodeChars + cp932::EncodeCount;
  const uint32_t* at = std::lower_bound(cp932::EncodeChars, end, static_cast<uint32_t>(c));
  if (at == end || *at != c) return 0;
  const uint16_t code = cp932::EncodeBytes[at - cp932::EncodeChars];
  if (code < 0x100) {
    bytes[0] = static_cast<char>(code);
    return 1;
  }
  bytes[0] = static_cast<char>(code >> 8);
  bytes[1] = static_cast<char>(code & 0xFF);
  return 2;
}

}  // namespace

std::string Cp932ToUtf8(std::string_view bytes) { return Cp932ToUtf8By(bytes, CharOf); }

std::string Utf8ToCp932(std::string_view utf8) { return Utf8ToCp932By(utf8, BytesOf); }
