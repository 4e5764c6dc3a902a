#include "display/glyphs.h"

#include <cstdio>
#include <iterator>
#include <string_view>

#include "platform/screen/graphics.h"

// Each glyph starts at the pen on its baseline row and ends, with a blind move, on the same
// row where the next glyph starts; the advance is that move to the right. The unit symbols
// "S", "C", "M" and "H" ink a little beyond their advance, so they only ever end a label.
const GlyphRow GlyphTable[17] = {
    {'0', {"BR3U4E2R4F2D11G2L4H2U7BR8", nullptr, nullptr}, 11},
    {'1', {"BU4BR3E2D15L2R4BU9BR2", nullptr, nullptr}, 9},
    {'2', {"BU3BR2UE2R4F2D3G8D2R8BU9", nullptr, nullptr}, 10},
    {'3', {"BU3BR2UE2R4F2D3G2L3BR3F2D4G2L4H2BU7BR8", nullptr, nullptr}, 10},
    {'4', {"BD5BRR9BL9EUEUEUEUEDEUED15BU9BR2", nullptr, nullptr}, 10},
    {'5', {"BD2BR3U8R7BL7BD8E2R4F2D5G2L4H2BU7BR8", nullptr, nullptr}, 11},
    {'6', {"BD2BR3U6E2R4F1BL7BD7D4BU4E2R4F2D5G2L4H2BU7BR8", nullptr, nullptr}, 11},
    {'7', {"BU3BR2U3R8D4G2D2G2D5BU9BR4", nullptr, nullptr}, 10},
    {'8', {"BR3BU2U2E2R4F2D2G2L4H2BD2BR6F2D5G2L4H2U5E2BR6", nullptr, nullptr}, 11},
    {'9', {"BR3U4E2R4F2D4G2L4H2 BDBR8D6G2L4H2BU7BR8", nullptr, nullptr}, 11},
    {' ', {"BR6", nullptr, nullptr}, 6},
    {'-', {"BR2R6U1L6BR6BDBR2", nullptr, nullptr}, 10},
    {'S',
     {"BU8BR9G5BD3R6BL3U5D14BU9G2D4G2BR4BU8F3", "BU3BR2EU3BR3BU4D10BU6BR3D2FBD3D3G3LGLBU9BR2",
      nullptr},
     16},
    {'C',
     {"BR8U4E2R4F2D2BD7D2G2L4H2U7", "BR2U4E2R3F2D2BD7D2G2L3H2U7BR9", "BU7BL16ERFDGLHBD6BR11"},
     14},
    {'M', {"BR3E7BR3F7BU2BL2L12BR11D6GD3G2H1", "BL3BU11D4GD2G2DG2BU10BR11", nullptr}, 16},
    {'H',
     {"BR5BDU7R4D14L4U7R4BR2BU2R10BL5U6BD2L3R6", "BD7BR2L10BR7U1D8HBH2BLH2BU4BR5", nullptr},
     17},
    {'D', {"BR6BDU7R10D15L10U8R10BU", nullptr, nullptr}, 16},
};
static_assert(std::size(GlyphTable) == 17, "digits 0-9, blank, minus and the five unit symbols");

const GlyphRow* FindGlyph(char c) {
  for (const GlyphRow& row : GlyphTable)
    if (row.Character == c) return &row;
  return nullptr;
}

namespace {

void DrawGlyph(const GlyphRow& glyph) {
  for (const char* strokes : glyph.Strings)
    if (strokes != nullptr) DrawStrokes(strokes);
}

// "C", a blank and the colour's digits: the colour command every glyph label starts with.
void SetGlyphColour(int colour) {
  char command[8];
  std::snprintf(command, sizeof command, "C %d", colour & 15);
  DrawStrokes(command);
}

}  // namespace

void DrawNumberGlyphs(int16_t value, int colour) {
  SetGlyphColour(colour);
  // The magnitude of -32768 does not fit an int16_t, so the text is made in int.
  char text[8];
  const int v = value;
  std::snprintf(text, sizeof text, "%c%d", v >= 0 ? ' ' : '-', v >= 0 ? v : -v);
  for (const char* p = text; *p != '\0'; ++p)
    if (const GlyphRow* glyph = FindGlyph(*p)) DrawGlyph(*glyph);
}

void DrawSymbolGlyphs(std::string_view symbols, int colour) {
  SetGlyphColour(colour);
  for (char c : symbols) {
    // Only the unit symbols: a digit, blank or minus in a symbol text is not a unit.
    if (c != 'S' && c != 'C' && c != 'M' && c != 'H' && c != 'D') continue;
    DrawGlyph(*FindGlyph(c));
  }
}
