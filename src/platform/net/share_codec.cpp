// The stream's frames and the requests' routes: no sockets here, so the tests and the fuzzer
// take them as they are.
#include <cstring>

#include "platform/net/share.h"

namespace {

// Packs rectangles of a one-byte-per-pixel screen, 640 wide, into run-length coded bytes, unpacks
// a whole frame of them with every length checked, and picks the route for an HTTP request.
// AppendSharedRect writes one rectangle's header and packs it row by row through AppendPackedRun;
// the frame's kind, flags, palette and rectangle count are left to the caller. ApplySharedFrame
// reads the complete frame back through Reader, whose position moves only when enough bytes are
// left. All numbers go low byte first. Nothing here keeps state between calls.
constexpr int Width = 640, Height = 400;

void PutU16(std::string& out, int v) {
  out += static_cast<char>(v & 255);
  out += static_cast<char>((v >> 8) & 255);
}

struct Reader {
  std::string_view In;
  size_t At = 0;
  bool Take(size_t n) {
    // At never passes In.size(), so the subtraction cannot wrap, whereas At + n could for a huge
    // n. A refused take leaves At where it was.
    if (In.size() - At < n) return false;
    At += n;
    return true;
  }
  // The last byte taken, not the next one: a Take must have succeeded before. Calling it again
  // gives the same byte.
  int Byte() { return static_cast<uint8_t>(In[At - 1]); }
  bool U16(int& v) {
    if (!Take(2)) return false;
    // Low byte first: the bytes 128, 2 give 128 + 2 * 256 = 640.
    v = static_cast<uint8_t>(In[At - 2]) | static_cast<uint8_t>(In[At - 1]) << 8;
    return true;
  }
  bool U32(uint32_t& v) {
    if (!Take(4)) return false;
    v = 0;
    // Widened to unsigned before the shift, since a byte of 128 or more moved up by 24 would not
    // fit a signed int.
    for (int i = 0; i < 4; ++i) v |= uint32_t{static_cast<uint8_t>(In[At - 4 + i])} << (8 * i);
    return true;
  }
};

}  // namespace

void AppendPackedRun(std::string& out, const uint8_t* pixels, int count) {
  int i = 0;
  while (i < count) {
    int run = 1;
    while (i + run < count && run < 129 && pixels[i + run] == pixels[i]) ++run;
    if (run >= 2) {
      // Runs of 2 to 129 take the codes 128 to 255: five pixels of colour 7 become the bytes 131,
      // 7.
      out += static_cast<char>(run + 126);
      out += static_cast<char>(pixels[i]);
      i += run;
      continue;
    }
    // Literals until a run of two begins (or 128 of them).
    int n = 1;
    while (i + n < count && n < 128 && !(i + n + 1 < count && pixels[i + n] == pixels[i + n + 1])) ++n;
    // Codes 0 to 127 stand for 1 to 128 literals. The pixels 1 2 3 3 give 1, 1, 2 for the two
    // literals, then 128, 3 for the pair.
    out += static_cast<char>(n - 1);
    out.append(reinterpret_cast<const char*>(pixels + i), static_cast<size_t>(n));
    i += n;
  }
}

void AppendSharedRect(std::string& out, const uint8_t* screen, int x, int y, int w, int h) {
  PutU16(out, x);
  PutU16(out, y);
  PutU16(out, w);
  PutU16(out, h);
  // Kept as an offset, not a pointer, because the appends below may move the string's storage. The
  // length is known only once the rows are packed.
  const size_t lengthAt = out.size();
  out.append(4, '\0');
  const size_t start = out.size();
  // Each row is packed by itself, so a run written here ends at its row's edge even if the next
  // row goes on in the same colour.
  for (int row = y; row < y + h; ++row) AppendPackedRun(out, screen + static_cast<size_t>(row) * Width + x, w);
  const uint32_t n = static_cast<uint32_t>(out.size() - start);
  for (int i = 0; i < 4; ++i) out[lengthAt + i] = static_cast<char>((n >> (8 * i)) & 255);
}

// False means the frame was refused, but the palette and the rectangles read before the fault have
// already been written by then.
bool ApplySharedFrame(std::string_view frame, uint8_t* screen, uint32_t* palette) {
  Reader r{frame};
  if (!r.Take(2) || static_cast<uint8_t>(frame[0]) != 1) return false;
  const int flags = r.Byte();
  if (flags & 1) {
    if (!r.Take(32 * 3)) return false;
    for (int k = 0; k < 32; ++k) {
      // The 96 bytes are already taken, so the palette begins 96 back: with At at 98, colour 0 is
      // at byte 2, right after the two header bytes.
      const size_t at = r.At - 96 + 3 * k;
      palette[k] = uint32_t{static_cast<uint8_t>(frame[at])} << 16 | uint32_t{static_cast<uint8_t>(frame[at + 1])} << 8 |
                   static_cast<uint8_t>(frame[at + 2]);
    }
  }
  int count = 0;
  if (!r.U16(count)) return false;
  for (int k = 0; k < count; ++k) {
    int x = 0, y = 0, w = 0, h = 0;
    uint32_t n = 0;
    if (!r.U16(x) || !r.U16(y) || !r.U16(w) || !r.U16(h) || !r.U32(n)) return false;
    // Checked before any pixel is written. Each value is at most 65535, so the sums fit an int.
    if (x + w > Width || y + h > Height || !r.Take(n)) return false;
    // A reader over this rectangle's n bytes alone, so its runs cannot eat into the next
    // rectangle.
    Reader run{frame.substr(r.At - n, n)};
    // With a zero width or height the total is 0 and the loop is skipped, so i / w never divides
    // by zero; such a rectangle passes only if n is 0 too.
    const int64_t total = int64_t{w} * h;
    for (int64_t i = 0; i < total;) {
      if (!run.Take(1)) return false;
      const int c = run.Byte();
      const int len = c < 128 ? c + 1 : c - 126;
      // A run may cross from one row to the next, but not the rectangle's end.
      if (i + len > total) return false;
      for (int j = 0; j < len; ++j, ++i) {
        if (c < 128 && !run.Take(1)) return false;
        // A repeated run takes its one colour byte on the first turn; the later turns read that
        // byte again through Byte().
        if (c >= 128 && j == 0 && !run.Take(1)) return false;
        // i counts pixels across the rectangle: with w = 10, i = 23 is row y + 2, column x + 3.
        // The mask keeps the number inside the 32 palette entries.
        screen[static_cast<size_t>(y + i / w) * Width + x + i % w] = static_cast<uint8_t>(run.Byte() & 31);
      }
    }
    // Bytes left after the last pixel refuse the frame, as do bytes after the last rectangle
    // below.
    if (run.At != run.In.size()) return false;
  }
  return r.At == frame.size();
}

ShareRoute RouteShareRequest(std::string_view method, std::string_view target, bool upgrade) {
  const bool get = method == "GET", head = method == "HEAD";
  if (!get && !head) return ShareRoute::BadMethod;
  // The stream needs both GET and an upgrade; HEAD or a plain GET on its path is a bad request.
  // Targets are compared whole, so a query string after a path ends in NotFound.
  if (target == ShareStreamPath) return get && upgrade ? ShareRoute::Stream : ShareRoute::BadRequest;
  if (target == SharePagePath) return ShareRoute::Page;
  if (target == ShareCsvPath) return ShareRoute::Csv;
  return ShareRoute::NotFound;
}
