// Stroke glyphs: every number and unit symbol on the graphics screen is drawn as strokes
// from the pen.
#pragma once

#include <cstdint>
#include <string_view>

struct GlyphRow {
  char Character;
  const char* Strings[3];  // interpreted in order; unused entries are nullptr
  int Advance;
};
extern const GlyphRow GlyphTable[17];
const GlyphRow* FindGlyph(char c);  // nullptr when c has no glyph

void DrawNumberGlyphs(int16_t value, int colour);
void DrawSymbolGlyphs(std::string_view symbols, int colour);
