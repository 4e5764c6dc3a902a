// What emscripten's libc++ (13) lacks of C++20 and the program uses: std::bit_cast and the
// floating-point std::to_chars and std::from_chars. The one place they are made up for,
// included before every source of the web host (cmake/web.cmake), so the other layers compile
// unchanged. Each gives the text or the value that the native library gives: the shortest
// form that reads back as the same number (fixed or scientific, whichever is shorter, fixed
// when both are as long), printf's %g with a precision, and a prefix read as strtod reads it
// in the C locale, without a plus sign, blanks or hexadecimal.
#pragma once

#include <cctype>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <system_error>

namespace momiro_compat {

inline std::to_chars_result Put(char* first, char* last, const char* text, size_t n) {
  if (static_cast<size_t>(last - first) < n) return {last, std::errc::value_too_large};
  std::memcpy(first, text, n);
  return {first + n, std::errc()};
}

inline bool SpecialText(double v, const char*& text) {
  if (std::isnan(v)) text = std::signbit(v) ? "-nan" : "nan";
  else if (std::isinf(v)) text = v < 0 ? "-inf" : "inf";
  else return false;
  return true;
}

// Shortest: the fewest significant digits that read back as the value (asFloat: as a float).
inline std::to_chars_result Shortest(char* first, char* last, double v, bool asFloat) {
  const char* special;
  if (SpecialText(v, special)) return Put(first, last, special, std::strlen(special));
  char sci[40];
  const int most = asFloat ? 9 : 17;
  for (int p = 1; p <= most; ++p) {
    std::snprintf(sci, sizeof sci, "%.*e", p - 1, v);
    if (asFloat ? std::strtof(sci, nullptr) == static_cast<float>(v) : std::strtod(sci, nullptr) == v) break;
  }
  // sci is [-]d[.ddd]e(+|-)XX: its digits and exponent.
  const char* s = sci;
  std::string_view sign = *s == '-' ? "-" : "";
  if (*s == '-') ++s;
  char digits[24];
  int n = 0;
  for (; *s != 'e'; ++s)
    if (*s != '.') digits[n++] = *s;
  const int exponent = std::atoi(s + 1);
  while (n > 1 && digits[n - 1] == '0') --n;
  // Scientific: d[.ddd]e+XX, at least two digits of exponent.
  char a[48], b[400];
  int la = 0, lb = 0;
  for (char c : sign) a[la++] = c;
  a[la++] = digits[0];
  if (n > 1) {
    a[la++] = '.';
    for (int i = 1; i < n; ++i) a[la++] = digits[i];
  }
  la += std::snprintf(a + la, sizeof a - la, "e%c%02d", exponent < 0 ? '-' : '+', std::abs(exponent));
  // Fixed.
  for (char c : sign) b[lb++] = c;
  if (exponent >= n - 1) {
    // A whole number: its exact digits, as long as the shortest ones padded with zeros and
    // nearer to the value (the rule of std::to_chars among representations of one length).
    lb = std::snprintf(b, sizeof b, "%.0f", v);
  } else if (exponent >= 0) {
    for (int i = 0; i < n; ++i) {
      if (i == exponent + 1) b[lb++] = '.';
      b[lb++] = digits[i];
    }
  } else {
    b[lb++] = '0';
    b[lb++] = '.';
    for (int i = 0; i < -exponent - 1; ++i) b[lb++] = '0';
    for (int i = 0; i < n; ++i) b[lb++] = digits[i];
  }
  return lb <= la ? Put(first, last, b, static_cast<size_t>(lb)) : Put(first, last, a, static_cast<size_t>(la));
}

// The longest prefix that is a decimal number: [-](digits[.digits]|.digits)[(e|E)[+|-]digits],
// or inf, infinity, nan, nan(chars).
inline size_t NumberPrefix(const char* first, const char* last) {
  const char* p = first;
  if (p != last && *p == '-') ++p;
  auto isDigit = [](char c) { return c >= '0' && c <= '9'; };
  auto word = [&](const char* w) {  // a word in any letter case
    const size_t k = std::strlen(w);
    if (static_cast<size_t>(last - p) < k) return false;
    for (size_t i = 0; i < k; ++i)
      if (std::tolower(static_cast<unsigned char>(p[i])) != w[i]) return false;
    p += k;
    return true;
  };
  if (word("infinity") || word("inf")) return static_cast<size_t>(p - first);
  if (word("nan")) {
    if (p != last && *p == '(') {
      const char* q = p + 1;
      while (q != last && (std::isalnum(static_cast<unsigned char>(*q)) || *q == '_')) ++q;
      if (q != last && *q == ')') p = q + 1;
    }
    return static_cast<size_t>(p - first);
  }
  bool any = false;
  while (p != last && isDigit(*p)) ++p, any = true;
  if (p != last && *p == '.') {
    const char* q = p + 1;
    bool fraction = false;
    while (q != last && isDigit(*q)) ++q, fraction = true;
    if (any || fraction) p = q, any = true;
  }
  if (!any) return 0;
  if (p != last && (*p == 'e' || *p == 'E')) {
    const char* q = p + 1;
    if (q != last && (*q == '+' || *q == '-')) ++q;
    if (q != last && isDigit(*q)) {
      while (q != last && isDigit(*q)) ++q;
      p = q;
    }
  }
  return static_cast<size_t>(p - first);
}

template <class T>
std::from_chars_result Read(const char* first, const char* last, T& value) {
  const size_t n = NumberPrefix(first, last);
  if (n == 0) return {first, std::errc::invalid_argument};
  char small[64];
  std::string big;
  char* text = small;
  if (n >= sizeof small) {
    big.assign(first, n);
    text = big.data();
  } else {
    std::memcpy(small, first, n);
    small[n] = '\0';
  }
  errno = 0;
  const T v = sizeof(T) == sizeof(float) ? std::strtof(text, nullptr) : std::strtod(text, nullptr);
  if (errno == ERANGE) return {first + n, std::errc::result_out_of_range};
  value = v;
  return {first + n, std::errc()};
}

}  // namespace momiro_compat

// The native build's test compares the functions above with its own library's
// (tests/platform/os/libcxx_compat_test.cpp): it takes them without the names below.
#ifndef MOMIRO_COMPAT_ONLY
namespace std {

template <class To, class From>
constexpr To bit_cast(const From& from) noexcept {
  return __builtin_bit_cast(To, from);
}

inline to_chars_result to_chars(char* first, char* last, float value) {
  return momiro_compat::Shortest(first, last, value, true);
}
inline to_chars_result to_chars(char* first, char* last, double value) {
  return momiro_compat::Shortest(first, last, value, false);
}
inline to_chars_result to_chars(char* first, char* last, double value, chars_format, int precision) {
  const char* special;
  if (momiro_compat::SpecialText(value, special)) return momiro_compat::Put(first, last, special, strlen(special));
  char text[400];
  const int n = snprintf(text, sizeof text, "%.*g", precision, value);
  return momiro_compat::Put(first, last, text, static_cast<size_t>(n));
}
inline from_chars_result from_chars(const char* first, const char* last, double& value,
                                    chars_format = chars_format::general) {
  return momiro_compat::Read(first, last, value);
}
inline from_chars_result from_chars(const char* first, const char* last, float& value,
                                    chars_format = chars_format::general) {
  return momiro_compat::Read(first, last, value);
}

}  // namespace std
#endif
