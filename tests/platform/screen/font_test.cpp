// The font read a glyph at a time from an index of the hex file: every glyph as the whole
// file holds it, only the glyphs asked for kept, and files of odd shapes read as when the
// whole file was read in order.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <fstream>
#include <map>
#include <string>

#include "platform/screen/font.h"

namespace {

const std::string DebianFont = "/usr/share/unifont/unifont_jp.hex";

// The rows of a hex line, as plainly as possible: the reference the index must agree with.
struct Expected {
  int Width = 0;
  std::array<uint16_t, 16> Rows{};
};
std::map<char32_t, Expected> ReadWholeHexFile(const std::string& path) {
  std::map<char32_t, Expected> glyphs;
  std::ifstream in(path);
  std::string line;
  while (std::getline(in, line)) {
    const size_t colon = line.find(':');
    const std::string hex = line.substr(colon + 1);
    Expected e;
    e.Width = hex.size() == 64 ? 16 : 8;
    const size_t per = hex.size() / 16;
    for (size_t r = 0; r < 16; ++r) {
      const unsigned v = static_cast<unsigned>(std::stoul(hex.substr(r * per, per), nullptr, 16));
      e.Rows[r] = static_cast<uint16_t>(e.Width == 16 ? v : v << 8);
    }
    glyphs[static_cast<char32_t>(std::stoul(line.substr(0, colon), nullptr, 16))] = e;
  }
  return glyphs;
}

void ExpectGlyph(char32_t ch, const Expected& e) {
  const uint16_t* rows = nullptr;
  int width = 0;
  ASSERT_TRUE(GlyphBits(ch, rows, width)) << std::hex << static_cast<uint32_t>(ch);
  EXPECT_EQ(width, e.Width) << std::hex << static_cast<uint32_t>(ch);
  for (int r = 0; r < 16; ++r) ASSERT_EQ(rows[r], e.Rows[static_cast<size_t>(r)]) << std::hex << static_cast<uint32_t>(ch) << " row " << r;
}

class FontTest : public testing::Test {
 protected:
  void TearDown() override {
    ASSERT_TRUE(LoadFontFile(DebianFont)) << LastFailure();
  }
};

TEST_F(FontTest, EveryGlyphOfTheDebianFontIsTheOneItsFileHolds) {
  const auto glyphs = ReadWholeHexFile(DebianFont);
  ASSERT_GT(glyphs.size(), 50000u);
  ASSERT_TRUE(LoadFontFile(DebianFont)) << LastFailure();
  for (const auto& [ch, e] : glyphs) ExpectGlyph(ch, e);
  EXPECT_EQ(KeptGlyphCount(), glyphs.size());
  // Code points between and beyond the file's have none.
  const uint16_t* rows = nullptr;
  int width = 0;
  for (const char32_t none : {char32_t{0xD800}, char32_t{0xE000}, char32_t{0x10FFFD}, char32_t{0x110000}})
    EXPECT_FALSE(GlyphBits(none, rows, width)) << std::hex << static_cast<uint32_t>(none);
}

TEST_F(FontTest, KeepsOnlyTheGlyphsAskedFor) {
  ASSERT_TRUE(LoadFontFile(DebianFont)) << LastFailure();
  EXPECT_EQ(KeptGlyphCount(), 0u);
  const uint16_t* a = nullptr;
  int width = 0;
  ASSERT_TRUE(GlyphBits(U'A', a, width));
  ASSERT_TRUE(GlyphBits(U'A', a, width));
  EXPECT_EQ(CharCells(U'温'), 2);
  EXPECT_FALSE(GlyphBits(0x10FFFD, a, width));
  EXPECT_EQ(KeptGlyphCount(), 2u);
  // A glyph's rows stay where they are while more are read.
  const uint16_t first = a[3];
  for (char32_t ch = 0x4E00; ch < 0x5E00; ++ch) CharCells(ch);
  ASSERT_TRUE(GlyphBits(U'A', a, width));
  const uint16_t* again = nullptr;
  ASSERT_TRUE(GlyphBits(U'A', again, width));
  EXPECT_EQ(a, again);
  EXPECT_EQ(a[3], first);
}

// Lines out of order, a code point given twice (the later line counts, also when its block
// comes again further on), a line across the 64 KiB the file is read in, CR LF, a line too
// long for a glyph, and a last line without its line end.
TEST_F(FontTest, FilesOfOddShapesReadAsInOrder) {
  const std::string path = std::string(MOMIRO_BINARY_DIR) + "/font_test_odd.hex";
  const auto glyph = [](char fill, int width) { return std::string(static_cast<size_t>(width * 4), fill); };
  std::string text;
  text += "0042:" + glyph('1', 8) + "\n";
  text += "0041:" + glyph('2', 8) + "\n";
  text += "6E29:" + glyph('3', 16) + "\r\n";
  text += "0043:" + glyph('4', 8) + "\n";
  text += "0041:" + glyph('5', 8) + "\n";  // A again, in the same run of lines
  while (text.size() < 65536 - 20) text += "# filler, no glyph\n";
  text += "0044:" + glyph('6', 8) + "\n";  // across the boundary
  text += "0045:" + std::string(300, '7') + "\n";  // too long
  text += "6E29:" + glyph('8', 16) + "\n";  // the block of 温 again, later in the file
  text += "0046:" + glyph('9', 8);  // no line end
  std::FILE* f = std::fopen(path.c_str(), "wb");
  ASSERT_TRUE(f);
  std::fwrite(text.data(), 1, text.size(), f);
  std::fclose(f);
  ASSERT_TRUE(LoadFontFile(path)) << LastFailure();
  const auto rows = [](char fill, int width) {
    Expected e;
    e.Width = width;
    const unsigned digit = static_cast<unsigned>(fill - '0');
    const unsigned v = width == 16 ? digit * 0x1111 : digit * 0x11 << 8;
    e.Rows.fill(static_cast<uint16_t>(v));
    return e;
  };
  const struct {
    char32_t Ch;
    char Fill;
    int Width;
  } cases[] = {{U'A', '5', 8}, {U'B', '1', 8}, {U'C', '4', 8}, {U'D', '6', 8}, {U'温', '8', 16}, {U'F', '9', 8}};
  for (const auto& c : cases) ExpectGlyph(c.Ch, rows(c.Fill, c.Width));
  const uint16_t* r = nullptr;
  int width = 0;
  EXPECT_FALSE(GlyphBits(U'E', r, width));
}

}  // namespace

// The Windows program's own table: the glyphs of the hex file it was made from, the
// program's texts and every character of code page 932 among them.
TEST_F(FontTest, TheBuiltInTableHoldsTheHexFilesGlyphs) {
  if (!LoadBuiltinFont()) GTEST_SKIP() << "no font built into this program";
  const auto glyphs = ReadWholeHexFile(DebianFont);
  for (const char32_t ch : {U'A', U'~', U'温', U'度', U'気', U'圧', U'ス', U'ー', U'℃', U'■', U'─', U'　', U'１', U'｡', U'\uFFFD'})
    ExpectGlyph(ch, glyphs.at(ch));
  size_t kept = 0;
  for (const auto& [ch, e] : glyphs) {
    const uint16_t* rows = nullptr;
    int width = 0;
    if (!GlyphBits(ch, rows, width)) continue;
    ++kept;
    ExpectGlyph(ch, e);
  }
  EXPECT_GT(kept, 7000u);  // JIS X 0208 and the extensions of code page 932
  EXPECT_LT(kept, 9000u);  // and not the whole font
}
