// The font, the composed frame (graphics through the palette, the text plane over it) and the
// screenshot.
#include "platform/screen/compose.h"
#include "platform/screen/text.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/screen/textplane.h"
#include "platform/screen/graphics.h"
#include "platform/os/paths.h"

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wunused-parameter"
#pragma GCC diagnostic ignored "-Wsign-compare"
#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb/stb_image_write.h>
#pragma GCC diagnostic pop

namespace {

// Looked up beside the executable first, so an unpacked package runs anywhere, then in the
// system's Unifont folder.
constexpr const char* FontName = "unifont_jp.hex";

// Glyphs as 16 rows of 16 bits each (bit 15 leftmost; an 8-wide glyph uses the high byte).
// A code point maps to its entry: (glyph index + 1) * 2, plus 1 for a 16-wide glyph.
struct Font {
  bool Tried = false;
  bool Loaded = false;
  std::string Error;
  std::vector<uint16_t> Rows;
  std::vector<uint32_t> Basic;                        // code points below 0x10000
  std::vector<std::pair<char32_t, uint32_t>> Higher;  // sorted by code point
};
Font TheFont;

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// Parses one "XXXX:hex" line; lines of any other form are skipped.
void ParseHexLine(std::string_view line, Font& font) {
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  const size_t colon = line.find(':');
  if (colon == std::string_view::npos || colon == 0 || colon > 6) return;
  uint32_t cp = 0;
  for (size_t i = 0; i < colon; ++i) {
    const int d = HexDigit(line[i]);
    if (d < 0) return;
    cp = cp * 16 + static_cast<uint32_t>(d);
  }
  const size_t digits = line.size() - colon - 1;
  if (cp > 0x10FFFF || (digits != 32 && digits != 64)) return;
  const bool wide = digits == 64;
  const int per = wide ? 4 : 2;
  uint16_t rows[16];
  for (int r = 0; r < 16; ++r) {
    uint32_t v = 0;
    for (int k = 0; k < per; ++k) {
      const int d = HexDigit(line[colon + 1 + static_cast<size_t>(r * per + k)]);
      if (d < 0) return;
      v = v * 16 + static_cast<uint32_t>(d);
    }
    rows[r] = static_cast<uint16_t>(wide ? v : v << 8);
  }
  const uint32_t index = static_cast<uint32_t>(font.Rows.size() / 16);
  font.Rows.insert(font.Rows.end(), rows, rows + 16);
  const uint32_t entry = (index + 1) * 2 + (wide ? 1 : 0);
  if (cp < 0x10000) font.Basic[cp] = entry;
  else font.Higher.emplace_back(static_cast<char32_t>(cp), entry);
}

// Reads the hex file a block at a time: the whole file held in memory, and the glyph rows
// growing by doubling, made the font cost twice what it keeps (the peak memory counts).
bool ParseHexFile(std::FILE* f, Font& font) {
  char buffer[1 << 16];
  size_t lines = 0, got;
  while ((got = std::fread(buffer, 1, sizeof buffer, f)) > 0)
    lines += static_cast<size_t>(std::count(buffer, buffer + got, '\n')) + 1;
  if (std::fseek(f, 0, SEEK_SET) != 0) return false;
  font.Basic.assign(0x10000, 0);
  font.Rows.reserve(lines * 16);
  std::string line;
  while ((got = std::fread(buffer, 1, sizeof buffer, f)) > 0) {
    size_t at = 0;
    while (at < got) {
      const char* end = static_cast<const char*>(std::memchr(buffer + at, '\n', got - at));
      if (!end) {
        line.append(buffer + at, got - at);
        break;
      }
      line.append(buffer + at, static_cast<size_t>(end - (buffer + at)));
      if (line.size() <= 200) ParseHexLine(line, font);
      line.clear();
      at = static_cast<size_t>(end - buffer) + 1;
    }
    if (line.size() > 200) line.clear();  // no glyph line is that long
  }
  if (!line.empty()) ParseHexLine(line, font);
  font.Rows.shrink_to_fit();
  std::sort(font.Higher.begin(), font.Higher.end());
  return true;
}

uint32_t EntryOf(char32_t ch) {
  if (!TheFont.Tried) {
    std::string ignored;
    LoadFont(ignored);
  }
  if (!TheFont.Loaded) return 0;
  if (ch < 0x10000) return TheFont.Basic[ch];
  const auto it = std::lower_bound(TheFont.Higher.begin(), TheFont.Higher.end(), std::make_pair(ch, uint32_t{0}));
  return it != TheFont.Higher.end() && it->first == ch ? it->second : 0;
}

// Without the font: the usual full-width blocks, so layouts stay the same.
bool WideWithoutFont(char32_t ch) {
  return (ch >= 0x1100 && ch <= 0x115F) || (ch >= 0x2E80 && ch <= 0xA4CF && ch != 0x303F) ||
         (ch >= 0xAC00 && ch <= 0xD7A3) || (ch >= 0xF900 && ch <= 0xFAFF) || (ch >= 0xFE30 && ch <= 0xFE4F) ||
         (ch >= 0xFF00 && ch <= 0xFF60) || (ch >= 0xFFE0 && ch <= 0xFFE6) || (ch >= 0x20000 && ch <= 0x3FFFD);
}

// The glyph drawn for a character: its own, else the replacement character's.
const uint16_t* GlyphRows(char32_t ch) {
  uint32_t entry = EntryOf(ch);
  if (entry == 0) entry = EntryOf(0xFFFD);
  if (entry == 0) return nullptr;
  return &TheFont.Rows[static_cast<size_t>(entry / 2 - 1) * 16];
}

uint32_t Rgb(int code) {
  const uint32_t r = static_cast<uint32_t>((code >> 8) & 15) * 17, g = static_cast<uint32_t>((code >> 4) & 15) * 17,
                 b = static_cast<uint32_t>(code & 15) * 17;
  return (r << 16) | (g << 8) | b;
}

// The toolkit's colours: the normal palette, fixed.
constexpr int UnderlineRow = 14;

}  // namespace

bool LoadFontFile(const std::string& path, std::string& error) {
  std::FILE* f = OpenFileForReading(path);
  if (!f) {
    error = "cannot read the font " + path + ": install the Debian package unifont (apt-get install unifont)";
    return false;
  }
  Font font;
  ParseHexFile(f, font);
  std::fclose(f);
  if (font.Rows.empty()) {
    error = "the font " + path + " holds no glyphs: reinstall the Debian package unifont";
    return false;
  }
  font.Tried = font.Loaded = true;
  TheFont = std::move(font);
  InvalidateTextPlane();
  return true;
}

bool LoadFont(std::string& error) {
  if (TheFont.Loaded) return true;
  if (TheFont.Tried) {
    error = TheFont.Error;
    return false;
  }
  TheFont.Tried = true;
  std::string places;
  for (const std::string& folder : {ExecutableFolder(), SystemFontFolder()}) {
    if (folder.empty()) continue;
    const std::string path = folder + FontName;
    if (std::FILE* f = OpenFileForReading(path)) {
      std::fclose(f);
      if (LoadFontFile(path, error)) return true;
      TheFont.Error = error;  // there, but no font
      return false;
    }
    places += (places.empty() ? "" : " or ") + folder;
  }
  // Windows has no system folder for it: the font comes in the program's package.
  error = std::string("cannot find the font ") + FontName + " in " + places +
          (SystemFontFolder().empty() ? ": unpack the whole package, the font belongs beside the program"
                                      : ": install the Debian package unifont (apt-get install unifont)");
  TheFont.Error = error;
  return false;
}

bool GlyphBits(char32_t ch, const uint16_t*& rows, int& width) {
  const uint32_t entry = EntryOf(ch);
  if (entry == 0) return false;
  rows = &TheFont.Rows[static_cast<size_t>(entry / 2 - 1) * 16];
  width = (entry & 1) ? 16 : 8;
  return true;
}

char32_t FirstMissingGlyph(std::string_view text) {
  for (const char32_t ch : DecodeUtf8(text))
    if (ch >= 0x20 && EntryOf(ch) == 0) return ch;
  return 0;
}

int CharCells(char32_t ch) {
  const uint32_t entry = EntryOf(ch);
  if (entry != 0) return (entry & 1) ? 2 : 1;
  return !TheFont.Loaded && WideWithoutFont(ch) ? 2 : 1;
}

void ComposeFrame(uint32_t* frame, const DirtyRect& rect) {
  UpdateTextPlane();
  const int x0 = std::max(0, rect.X0), y0 = std::max(0, rect.Y0);
  const int x1 = std::min(ScreenWidth - 1, rect.X1), y1 = std::min(ScreenHeight - 1, rect.Y1);
  if (x1 < x0 || y1 < y0) return;
  const TextPlaneCells& plane = TextPlane();
  uint32_t palette[16], toolkit[16];
  for (int k = 0; k < 16; ++k) {
    palette[k] = Rgb(PaletteEntry(k));
    toolkit[k] = Rgb(StandardPalette[k]);
  }
  const uint32_t white = toolkit[15];
  const uint8_t* graphics = GraphicsPixels();
  for (int row = y0 / CellHeight; row <= y1 / CellHeight; ++row) {
    const int py0 = std::max(y0, row * CellHeight), py1 = std::min(y1, row * CellHeight + CellHeight - 1);
    for (int col = x0 / CellWidth; col <= x1 / CellWidth; ++col) {
      const int px0 = std::max(x0, col * CellWidth), px1 = std::min(x1, col * CellWidth + CellWidth - 1);
      const TextCell& cell = plane[row][col];
      // A right half shows the right 8 columns of its left neighbour's glyph.
      const char32_t ch = cell.RightHalf ? plane[row][col - 1].Char : cell.Char;
      const int shift = cell.RightHalf ? CellWidth : 0;
      const uint16_t* glyph = (ch != 0 && ch != ' ') ? GlyphRows(ch) : nullptr;
      for (int y = py0; y <= py1; ++y) {
        const int gy = y - row * CellHeight;
        uint32_t* out = frame + static_cast<size_t>(y) * ScreenWidth;
        const uint8_t* under = graphics + static_cast<size_t>(y) * ScreenWidth;
        const uint16_t bits = static_cast<uint16_t>((glyph ? glyph[gy] : 0) << shift);
        if (cell.Window) {
          const uint32_t fg = toolkit[cell.Fore & 15], bg = toolkit[cell.Back & 15];
          const uint16_t line = (cell.Underline && gy == UnderlineRow) ? 0xFFFF : bits;
          for (int x = px0; x <= px1; ++x) out[x] = (line << (x - col * CellWidth)) & 0x8000 ? fg : bg;
        } else if (glyph) {
          for (int x = px0; x <= px1; ++x)
            out[x] = (bits << (x - col * CellWidth)) & 0x8000 ? white : palette[under[x] & 15];
        } else {
          for (int x = px0; x <= px1; ++x) out[x] = palette[under[x] & 15];
        }
      }
    }
  }
}

bool SaveScreenshot(const std::string& path) {
  std::vector<uint32_t> frame(static_cast<size_t>(ScreenWidth) * ScreenHeight);
  ComposeFrame(frame.data(), DirtyRect{0, 0, ScreenWidth - 1, ScreenHeight - 1});
  std::vector<uint8_t> rgb(frame.size() * 3);
  for (size_t i = 0; i < frame.size(); ++i) {
    rgb[i * 3] = static_cast<uint8_t>(frame[i] >> 16);
    rgb[i * 3 + 1] = static_cast<uint8_t>(frame[i] >> 8);
    rgb[i * 3 + 2] = static_cast<uint8_t>(frame[i]);
  }
  return stbi_write_png(path.c_str(), ScreenWidth, ScreenHeight, 3, rgb.data(), ScreenWidth * 3) != 0;
}
