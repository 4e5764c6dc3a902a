// UTF-8 and the layout of Japanese text in cells: decoding and encoding, how many cells a
// text takes, and breaking it into lines. The text screen and the forms toolkit share them.
#pragma once

#include <string>
#include <string_view>
#include <vector>

std::u32string DecodeUtf8(std::string_view text);  // a bad byte reads as U+FFFD
char32_t PrintableChar(char32_t ch);  // a tab as a blank, other control characters as U+FFFD
std::string EncodeUtf8(char32_t ch);
std::string EncodeUtf8(const std::u32string& text);
int TextCells(const std::u32string& text);
// Lines of the text broken at CR, LF or CR LF and wrapped at the width (cells); a trailing
// line break adds no empty line.
std::vector<std::u32string> WrapText(std::string_view text, int width);
