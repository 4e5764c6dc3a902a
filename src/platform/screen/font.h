// The font of the text plane: GNU Unifont's 8 x 16 and 16 x 16 glyphs. Only the glyphs the
// program asks for are kept, each read on its first use: from an index of the hex file
// (Debian's unifont package, or a file beside the program), or, where the program carries
// its own (the Windows build), from the table compiled into it.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/os/errors.h"

// Finds the font: unifont_jp.hex beside the executable, then in the system's Unifont
// folder, then the table built into the program. Returns false with a message naming the
// package (LastFailure) when there is none. Safe to call more than once.
bool LoadFont();
// As LoadFont, from another file (tests). A failure keeps the font already loaded.
bool LoadFontFile(const std::string& path);
// Uses the table built into the program (tests); false where there is none (Linux).
bool LoadBuiltinFont();
// 16 rows of glyph bits (bit 15 = leftmost pixel); width 8 or 16; false when no glyph.
bool GlyphBits(char32_t ch, const uint16_t*& rows, int& width);
// The rows drawn for a character: its own glyph, else the replacement character's; nullptr
// when the font has neither.
const uint16_t* DrawnGlyph(char32_t ch);
// The first character of the UTF-8 text (control characters aside) that the loaded font has
// no glyph for, or 0 when it holds them all.
char32_t FirstMissingGlyph(std::string_view text);
// Cells a character takes on the text plane: 2 for a full-width (16-pixel) glyph, else 1.
// Loads the font on first use when LoadFont has not been called.
int CharCells(char32_t ch);
// How many glyphs are kept so far (the memory they take is this times 32 bytes).
size_t KeptGlyphCount();
