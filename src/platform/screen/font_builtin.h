// The glyphs a program carries inside it (the Windows build, which has no system font to
// read): a table that tools/gen/font_table.py makes from unifont_jp.hex at build time, holding
// ASCII, Latin-1, every character that code page 932 encodes (all that a Shift-JIS settings
// file can hold), and the arrows, box drawing and shapes the toolkit draws.
#pragma once

#include <cstddef>
#include <cstdint>

struct BuiltinGlyphs {
  size_t Count;
  const uint16_t* Codes;  // ascending code points
  const uint8_t* Wide;    // 1 for a 16-wide glyph
  const uint16_t* Rows;   // 16 rows a glyph, as GlyphBits gives them
};
extern const BuiltinGlyphs BuiltinFont;
