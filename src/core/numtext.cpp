#include "core/numtext.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <system_error>

namespace {

// "%.7g" of a value from 1 up to 10^7 (not reached), in whole numbers: there the value times
// 10^(6 - its decimal exponent) is exact in a double (a single's 24 bits times at most 10^6),
// so rounding that to a whole number, a tie to the even one, gives the seven digits exactly
// as the general conversion rounds them. The elapsed seconds are such a text at every sample,
// and the general conversion's tables were most of its cost. False outside that range.
[[gnu::hot]] bool PlainGeneral7(float value, char* buf, const char*& end) {
  const double a = std::fabs(static_cast<double>(value));
  if (!(a >= 1.0 && a < 1e7)) return false;
  constexpr double Powers[] = {1, 10, 100, 1e3, 1e4, 1e5, 1e6, 1e7};
  int exponent = 0;
  while (a >= Powers[exponent + 1]) ++exponent;
  const double scaled = a * Powers[6 - exponent];
  double whole = std::floor(scaled);
  const double rest = scaled - whole;
  if (rest > 0.5 || (rest == 0.5 && std::fmod(whole, 2.0) != 0.0)) whole += 1.0;
  uint32_t digits = static_cast<uint32_t>(whole);
  if (digits >= 10000000) {  // rounded up to the next power of ten
    if (exponent == 6) return false;  // which the general form writes with an exponent
    ++exponent;
    digits = 1000000;
  }
  char d[7];
  for (int i = 6; i >= 0; --i, digits /= 10) d[i] = static_cast<char>('0' + digits % 10);
  int last = 6;  // the last digit written: trailing zeros after the point go
  while (last > exponent && d[last] == '0') --last;
  char* p = buf;
  if (value < 0) *p++ = '-';
  for (int i = 0; i <= last; ++i) {
    if (i == exponent + 1) *p++ = '.';
    *p++ = d[i];
  }
  end = p;
  return true;
}

}  // namespace

[[gnu::hot]] std::string NumberToText(float value) {
  if (value == 0.0f) return " 0";  // also -0: a minus sign before nothing would mislead
  char buf[48];
  // Seven significant digits is what a single holds; the general form drops trailing zeros
  // and the point. The text is printf's "%.7g", without printf's locale and stream work,
  // which had been the dearest step of a sample.
  const char* end = nullptr;
  if (!PlainGeneral7(value, buf, end))
    end = std::to_chars(buf, buf + sizeof buf, static_cast<double>(value), std::chars_format::general, 7).ptr;
  std::string text;
  text.reserve(static_cast<size_t>(end - buf) + 1);
  if (buf[0] != '-') text += ' ';
  for (const char* p = buf; p != end; ++p) text += (*p == 'e') ? 'E' : *p;
  return text;
}

namespace {

size_t PrefixLength(std::string_view text, bool& hasExponent) {
  size_t i = 0, n = text.size();
  hasExponent = false;
  if (i < n && (text[i] == '+' || text[i] == '-')) ++i;
  size_t digits = 0;
  while (i < n && IsAsciiDigit(text[i])) ++i, ++digits;
  if (i < n && text[i] == '.') {
    ++i;
    while (i < n && IsAsciiDigit(text[i])) ++i, ++digits;
  }
  if (digits == 0) return 0;
  if (i < n && (text[i] == 'E' || text[i] == 'e' || text[i] == 'D' || text[i] == 'd')) {
    size_t j = i + 1;
    if (j < n && (text[j] == '+' || text[j] == '-')) ++j;
    if (j < n && IsAsciiDigit(text[j])) {
      while (j < n && IsAsciiDigit(text[j])) ++j;
      hasExponent = true;
      i = j;
    }
  }
  return i;
}

// Decimal exponent of the first significant digit of a mantissa-and-exponent text, roughly;
// only used to tell an overflow from an underflow, which are hundreds of decades apart.
double RoughMagnitude(std::string_view number) {
  size_t i = 0;
  if (number[i] == '+' || number[i] == '-') ++i;
  long long lead = 0;  // digits before the point, or minus the zeros after it
  bool seenNonZero = false, afterPoint = false;
  for (; i < number.size() && (IsAsciiDigit(number[i]) || number[i] == '.'); ++i) {
    if (number[i] == '.') { afterPoint = true; continue; }
    if (!seenNonZero && number[i] == '0') {
      if (afterPoint) --lead;
      continue;
    }
    seenNonZero = true;
    if (!afterPoint) ++lead;
    else break;
  }
  if (!seenNonZero) return -1e30;
  double exponent = 0;
  i = number.find('E');
  if (i != std::string_view::npos) {
    // Digits past a few hundred cannot change which way the number left the range.
    bool negative = false;
    ++i;
    if (i < number.size() && (number[i] == '+' || number[i] == '-')) negative = number[i++] == '-';
    for (; i < number.size() && exponent < 1e6; ++i) exponent = exponent * 10 + (number[i] - '0');
    if (negative) exponent = -exponent;
  }
  return static_cast<double>(lead) + exponent;
}

}  // namespace

size_t NumberPrefixLength(std::string_view text) {
  bool hasExponent = false;
  return PrefixLength(text, hasExponent);
}

double TextToNumber(std::string_view text) {
  size_t start = 0;
  while (start < text.size() && (text[start] == ' ' || text[start] == '\t')) ++start;
  text.remove_prefix(start);
  bool hasExponent = false;
  size_t length = PrefixLength(text, hasExponent);
  if (length == 0) return 0;
  std::string number(text.substr(0, length));
  for (char& c : number) {
    if (c == 'D' || c == 'd' || c == 'e') c = 'E';
  }
  // from_chars takes no plus sign, and is free of the locale's decimal point.
  const char* first = number.data();
  const char* last = number.data() + number.size();
  bool negative = false;
  if (*first == '+' || *first == '-') negative = *first++ == '-';
  double value = 0;
  auto [ptr, ec] = std::from_chars(first, last, value, std::chars_format::general);
  if (ec == std::errc::result_out_of_range) {
    value = RoughMagnitude(number) > 0 ? std::numeric_limits<double>::infinity() : 0.0;
  } else if (ec != std::errc()) {
    value = 0;
  }
  (void)ptr;
  return negative ? -value : value;
}

int16_t RoundToInt(double value) {
  if (std::isnan(value)) return 0;
  if (value >= 32767.0) return 32767;
  if (value <= -32768.0) return -32768;
  double whole = std::floor(value);
  double rest = value - whole;  // exact for values in this range
  if (rest > 0.5 || (rest == 0.5 && std::fmod(whole, 2.0) != 0.0)) whole += 1.0;
  if (whole > 32767.0) whole = 32767.0;
  return static_cast<int16_t>(whole);
}

std::string ShortestText(double value) {
  if (value == 0) return "0";  // -0 reads back equal, and "-0" only puzzles a reader
  char buf[64];
  std::to_chars_result result;
  float single = static_cast<float>(value);
  if (std::isfinite(value) && static_cast<double>(single) == value) {
    result = std::to_chars(buf, buf + sizeof buf, single);
  } else {
    result = std::to_chars(buf, buf + sizeof buf, value);
  }
  return std::string(buf, result.ptr);
}
