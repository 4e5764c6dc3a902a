// The font: where its glyphs come from, and the few the program draws, kept once read.
//
// The whole of unifont_jp.hex (57,389 glyphs) took 2 MiB held in memory, and a screen of
// this program shows a few hundred of them. Loading the font now reads the file once to
// note where each run of 64 code points stands in it; a glyph is read from there when it is
// first asked for and kept from then on.
#include "platform/screen/font.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <deque>
#include <memory>
#include <utility>
#include <vector>

#include "platform/os/paths.h"
#include "platform/screen/text.h"
#include "platform/screen/textplane.h"
#ifdef MOMIRO_BUILTIN_FONT
#include "platform/screen/font_builtin.h"
#endif

namespace {

// Looked up beside the executable first, so an unpacked package runs anywhere, then in the
// system's Unifont folder.
constexpr const char* FontName = "unifont_jp.hex";

using Glyph = std::array<uint16_t, 16>;  // bit 15 leftmost; an 8-wide glyph uses the high byte

// What a code point is known to be: not looked up yet, without a glyph, or the kept glyph
// (index + 1) * 2, plus 1 for a 16-wide glyph.
constexpr uint32_t NotLookedUp = 0, NoGlyph = 1;
using Page = std::array<uint32_t, 256>;

// The lines of the code points Block * 64 ... Block * 64 + 63, at bytes [Begin, End) of the
// file. A file whose lines are out of order has several spans of one block.
struct Span {
  uint32_t Block, Begin, End;
};
constexpr int BlockBits = 6;

struct FileCloser {
  void operator()(std::FILE* f) const { std::fclose(f); }
};

struct Font {
  bool Tried = false;
  bool Loaded = false;
  std::string Error;
  // The hex file, held open while the program runs so that its glyphs can be read when first
  // drawn (a package upgrade that replaces the file leaves this one readable).
  std::unique_ptr<std::FILE, FileCloser> File;
  std::vector<Span> Spans;  // sorted by block, in file order within a block
  bool Builtin = false;     // the glyphs come from the table compiled in
  std::array<std::unique_ptr<Page>, 256> Pages;         // code points below 0x10000
  std::vector<std::pair<char32_t, uint32_t>> Higher;    // the others looked up, sorted
  std::deque<Glyph> Glyphs;  // a glyph's rows stay where they are while more are added
};
Font TheFont;

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// Parses one "XXXX:hex" line; false for a line of any other form (such lines are skipped).
bool ParseHexLine(std::string_view line, char32_t& cp, Glyph& glyph, bool& wide) {
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  const size_t colon = line.find(':');
  if (colon == std::string_view::npos || colon == 0 || colon > 6) return false;
  uint32_t code = 0;
  for (size_t i = 0; i < colon; ++i) {
    const int d = HexDigit(line[i]);
    if (d < 0) return false;
    code = code * 16 + static_cast<uint32_t>(d);
  }
  const size_t digits = line.size() - colon - 1;
  if (code > 0x10FFFF || (digits != 32 && digits != 64)) return false;
  wide = digits == 64;
  const int per = wide ? 4 : 2;
  for (int r = 0; r < 16; ++r) {
    uint32_t v = 0;
    for (int k = 0; k < per; ++k) {
      const int d = HexDigit(line[colon + 1 + static_cast<size_t>(r * per + k)]);
      if (d < 0) return false;
      v = v * 16 + static_cast<uint32_t>(d);
    }
    glyph[static_cast<size_t>(r)] = static_cast<uint16_t>(wide ? v : v << 8);
  }
  cp = static_cast<char32_t>(code);
  return true;
}

// Calls line(text, offset) for every line of the file, read a block at a time. Lines longer
// than any glyph line come as an empty text.
template <typename OnLine>
void ForEachLine(std::FILE* f, OnLine line) {
  char buffer[1 << 16];
  std::string carry;
  uint32_t offset = 0, lineStart = 0;
  size_t got;
  bool tooLong = false;
  while ((got = std::fread(buffer, 1, sizeof buffer, f)) > 0) {
    size_t at = 0;
    while (at < got) {
      const char* end = static_cast<const char*>(std::memchr(buffer + at, '\n', got - at));
      const size_t n = end ? static_cast<size_t>(end - (buffer + at)) : got - at;
      if (!tooLong) carry.append(buffer + at, std::min<size_t>(n, 201));
      if (carry.size() > 200) {
        tooLong = true;
        carry.clear();
      }
      if (!end) break;
      line(std::string_view(carry), lineStart);
      carry.clear();
      tooLong = false;
      at += n + 1;
      lineStart = offset + static_cast<uint32_t>(at);
    }
    offset += static_cast<uint32_t>(got);
  }
  if (!carry.empty()) line(std::string_view(carry), lineStart);
}

// Notes where each block's lines stand. Returns the number of glyph lines.
size_t IndexHexFile(std::FILE* f, std::vector<Span>& spans) {
  size_t glyphs = 0;
  ForEachLine(f, [&](std::string_view text, uint32_t offset) {
    char32_t cp;
    Glyph glyph;
    bool wide;
    if (!ParseHexLine(text, cp, glyph, wide)) return;
    ++glyphs;
    const uint32_t block = static_cast<uint32_t>(cp) >> BlockBits;
    const uint32_t end = offset + static_cast<uint32_t>(text.size()) + 1;
    if (!spans.empty() && spans.back().Block == block) spans.back().End = end;
    else spans.push_back(Span{block, offset, end});
  });
  std::stable_sort(spans.begin(), spans.end(), [](const Span& a, const Span& b) { return a.Block < b.Block; });
  return glyphs;
}

// Reads a glyph from the hex file; the last of its lines counts, as when the whole file was
// read in order.
bool ReadHexGlyph(char32_t ch, Glyph& glyph, bool& wide) {
  bool found = false;
  const uint32_t block = static_cast<uint32_t>(ch) >> BlockBits;
  const auto [first, last] = std::equal_range(TheFont.Spans.begin(), TheFont.Spans.end(), Span{block, 0, 0},
                                              [](const Span& a, const Span& b) { return a.Block < b.Block; });
  std::string bytes;
  for (auto span = first; span != last; ++span) {
    bytes.resize(span->End - span->Begin);
    std::FILE* f = TheFont.File.get();
    if (std::fseek(f, static_cast<long>(span->Begin), SEEK_SET) != 0) continue;
    bytes.resize(std::fread(bytes.data(), 1, bytes.size(), f));
    std::string_view rest(bytes);
    while (!rest.empty()) {
      const size_t end = std::min(rest.find('\n'), rest.size());
      char32_t cp;
      Glyph g;
      bool w;
      if (ParseHexLine(rest.substr(0, end), cp, g, w) && cp == ch) {
        glyph = g;
        wide = w;
        found = true;
      }
      rest.remove_prefix(std::min(end + 1, rest.size()));
    }
  }
  return found;
}

#ifdef MOMIRO_BUILTIN_FONT
bool ReadBuiltinGlyph(char32_t ch, Glyph& glyph, bool& wide) {
  const uint16_t* codes = BuiltinFont.Codes;
  const uint16_t* end = codes + BuiltinFont.Count;
  const uint16_t* at = std::lower_bound(codes, end, ch);
  if (ch > 0xFFFF || at == end || *at != ch) return false;
  const size_t index = static_cast<size_t>(at - codes);
  std::copy_n(BuiltinFont.Rows + index * 16, 16, glyph.begin());
  wide = BuiltinFont.Wide[index] != 0;
  return true;
}
#endif

// The entry of a code point, read from the font's source on its first use.
[[gnu::hot]] uint32_t& Slot(char32_t ch) {
  if (ch < 0x10000) {
    std::unique_ptr<Page>& page = TheFont.Pages[ch >> 8];
    if (!page) page = std::make_unique<Page>();  // zero: nothing looked up
    return (*page)[ch & 0xFF];
  }
  auto& higher = TheFont.Higher;
  auto it = std::lower_bound(higher.begin(), higher.end(), std::make_pair(ch, uint32_t{0}));
  if (it == higher.end() || it->first != ch) it = higher.insert(it, {ch, NotLookedUp});
  return it->second;
}

[[gnu::hot]] uint32_t EntryOf(char32_t ch) {
  if (!TheFont.Tried) LoadFont();
  if (!TheFont.Loaded || ch > 0x10FFFF) return 0;
  uint32_t& slot = Slot(ch);
  if (slot == NotLookedUp) {
    Glyph glyph;
    bool wide = false, found = false;
#ifdef MOMIRO_BUILTIN_FONT
    if (TheFont.Builtin) found = ReadBuiltinGlyph(ch, glyph, wide);
#endif
    if (TheFont.File) found = ReadHexGlyph(ch, glyph, wide);
    if (found) {
      TheFont.Glyphs.push_back(glyph);
      slot = static_cast<uint32_t>(TheFont.Glyphs.size()) * 2 + (wide ? 1 : 0);
    } else {
      slot = NoGlyph;
    }
  }
  return slot == NoGlyph ? 0 : slot;
}

[[gnu::hot]] const uint16_t* RowsOf(uint32_t entry) { return TheFont.Glyphs[entry / 2 - 1].data(); }

// Without the font: the usual full-width blocks, so layouts stay the same.
bool WideWithoutFont(char32_t ch) {
  return (ch >= 0x1100 && ch <= 0x115F) || (ch >= 0x2E80 && ch <= 0xA4CF && ch != 0x303F) ||
         (ch >= 0xAC00 && ch <= 0xD7A3) || (ch >= 0xF900 && ch <= 0xFAFF) || (ch >= 0xFE30 && ch <= 0xFE4F) ||
         (ch >= 0xFF00 && ch <= 0xFF60) || (ch >= 0xFFE0 && ch <= 0xFFE6) || (ch >= 0x20000 && ch <= 0x3FFFD);
}

bool BuiltinFontAvailable() {
#ifdef MOMIRO_BUILTIN_FONT
  return BuiltinFont.Count > 0;
#else
  return false;
#endif
}

}  // namespace

bool LoadFontFile(const std::string& path) {
  std::unique_ptr<std::FILE, FileCloser> f(OpenFileForReading(path));
  if (!f) return Failed("cannot read the font " + path + ": install the Debian package unifont (apt-get install unifont)");
  Font font;
  if (IndexHexFile(f.get(), font.Spans) == 0) return Failed("the font " + path + " holds no glyphs: reinstall the Debian package unifont");
  font.File = std::move(f);
  font.Tried = font.Loaded = true;
  TheFont = std::move(font);
  InvalidateTextPlane();
  return true;
}

bool LoadFont() {
  if (TheFont.Loaded) return true;
  if (TheFont.Tried) return Failed(TheFont.Error);
  TheFont.Tried = true;
  std::string places;
  for (const std::string& folder : {ExecutableFolder(), SystemFontFolder()}) {
    if (folder.empty()) continue;
    const std::string path = folder + FontName;
    if (std::FILE* f = OpenFileForReading(path)) {
      std::fclose(f);
      if (LoadFontFile(path)) return true;
      TheFont.Error = LastFailure();  // there, but no font
      return false;
    }
    places += (places.empty() ? "" : " or ") + folder;
  }
  if (LoadBuiltinFont()) return true;
  // Windows has no system folder for it: the font comes in the program's package.
  TheFont.Error = std::string("cannot find the font ") + FontName + " in " + places +
                  (SystemFontFolder().empty() ? ": unpack the whole package, the font belongs beside the program"
                                              : ": install the Debian package unifont (apt-get install unifont)");
  return Failed(TheFont.Error);
}

bool LoadBuiltinFont() {
  if (!BuiltinFontAvailable()) return false;
  TheFont = Font{};
  TheFont.Builtin = TheFont.Tried = TheFont.Loaded = true;
  InvalidateTextPlane();
  return true;
}

bool GlyphBits(char32_t ch, const uint16_t*& rows, int& width) {
  const uint32_t entry = EntryOf(ch);
  if (entry == 0) return false;
  rows = RowsOf(entry);
  width = (entry & 1) ? 16 : 8;
  return true;
}

[[gnu::hot]] const uint16_t* DrawnGlyph(char32_t ch) {
  uint32_t entry = EntryOf(ch);
  if (entry == 0) entry = EntryOf(0xFFFD);
  return entry == 0 ? nullptr : RowsOf(entry);
}

char32_t FirstMissingGlyph(std::string_view text) {
  for (const char32_t ch : DecodeUtf8(text))
    if (ch >= 0x20 && EntryOf(ch) == 0) return ch;
  return 0;
}

[[gnu::hot]] int CharCells(char32_t ch) {
  const uint32_t entry = EntryOf(ch);
  if (entry != 0) return (entry & 1) ? 2 : 1;
  return !TheFont.Loaded && WideWithoutFont(ch) ? 2 : 1;
}

size_t KeptGlyphCount() { return TheFont.Glyphs.size(); }
