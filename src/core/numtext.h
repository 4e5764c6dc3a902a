// Numbers to text and back, and real-to-int conversion, as every Part of the system uses
// them. Kept in one place so the displays, the recording and the settings window agree.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// The number-to-text form of captions and text boxes: a leading blank for values of 0 and
// above, a minus sign otherwise, at most 7 significant digits, trailing zeros and a trailing
// point dropped, and a 0 before the point for values between -1 and 1.
// 1013 -> " 1013", 5.7 -> " 5.7", -10 -> "-10", 0.5 -> " 0.5", -0.25 -> "-0.25", 0 -> " 0".
std::string NumberToText(float value);

// Reads a number from text: leading blanks (ASCII spaces and tabs) skipped, then the longest
// prefix that is a decimal number (optional sign, digits, optional point and digits, optional
// exponent E or D with optional sign and digits). A text with no leading number reads as 0.
double TextToNumber(std::string_view text);

// Length of the longest prefix of text that is a decimal number as TextToNumber reads it
// (no blanks skipped), 0 if none. The mantissa needs at least one digit; an exponent counts
// only with at least one digit of its own.
size_t NumberPrefixLength(std::string_view text);

inline bool IsAsciiDigit(char c) { return c >= '0' && c <= '9'; }

// Nearest whole number, halves to the even neighbour, saturated to the 16-bit int range.
int16_t RoundToInt(double value);

// Writes a number in the shortest decimal form that reads back as the same float, for the
// scripts' print command ("25", "-10", "0.825", "1013.5").
std::string ShortestText(double value);
