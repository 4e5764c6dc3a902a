// The frame as the user sees it: the graphics through the palette, the text plane over it.
// The window backend presents it and the scripts' screenshot saves it, so what a test sees
// is what a pupil sees.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/screen/graphics.h"

// Writes the pixels of rect (640 x 400 coordinates) into frame, a 640 x 400 buffer of
// 0x00RRGGBB values. A 4-bit intensity k shows as 17 x k.
void ComposeFrame(uint32_t* frame, const DirtyRect& rect);
// Composes the whole screen and writes it as a 640 x 400 PNG. Returns false on failure.
bool SaveScreenshot(const std::string& path);

// Loads GNU Unifont's Japanese hex file. Returns false with a message naming the package
// when it is missing. Safe to call more than once.
bool LoadFont(std::string& error);
// As LoadFont, from another file (tests). A failure keeps the font already loaded.
bool LoadFontFile(const std::string& path, std::string& error);
// 16 rows of glyph bits (bit 15 = leftmost pixel); width 8 or 16; false when no glyph.
bool GlyphBits(char32_t ch, const uint16_t*& rows, int& width);
// The first character of the UTF-8 text (control characters aside) that the loaded font has
// no glyph for, or 0 when it holds them all.
char32_t FirstMissingGlyph(std::string_view text);
// Cells a character takes on the text plane: 2 for a full-width (16-pixel) glyph, else 1.
// Loads the font on first use when LoadFont has not been called.
int CharCells(char32_t ch);
