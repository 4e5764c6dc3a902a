// The web build's stand-ins for what emscripten's libc++ lacks (platform/os/web/libcxx_compat.h)
// against the native library: the same text for a float or double in shortest and %g form,
// the same value and the same end and error for a number read back.
#define MOMIRO_COMPAT_ONLY
#include "platform/os/web/libcxx_compat.h"

#include <gtest/gtest.h>

#include <bit>
#include <charconv>
#include <cstdint>
#include <limits>
#include <random>
#include <string>

namespace {

// The text's end comes from the returned pointer, since to_chars writes no terminating NUL. The
// longest shortest form of a double, such as -1.7976931348623157e+308, takes 24 characters, so 64
// are enough.
template <class T>
std::string Native(T v) {
  char buf[64];
  return std::string(buf, std::to_chars(buf, buf + sizeof buf, v).ptr);
}

template <class T>
std::string Compat(T v) {
  char buf[64];
  // The last argument says whether the digits need only tell floats apart: 0.1f is 0.1 as a float,
  // but 0.10000000149011612 once widened to double.
  return std::string(buf, momiro_compat::Shortest(buf, buf + sizeof buf, v, sizeof(T) == sizeof(float)).ptr);
}

TEST(LibcxxCompat, ShortestTextOfFloatsAndDoublesIsTheNativeLibrarys) {
  const double doubles[] = {0.0, -0.0, 1.0, 0.1, 100.0, 1e20, 1e21, 123456789012345680.0, 1e-5, 0.0001, 5e-324,
                            1.7976931348623157e308, 1013.25, -22.5, 46147.44236111111,
                            std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity()};
  for (double v : doubles) EXPECT_EQ(Compat(v), Native(v)) << v;
  const float floats[] = {0.0f, 1.0f, 0.1f, 22.5f, 1013.0f, 3.4028235e38f, 1e-45f, 16777216.0f, 1e7f, 1234567.0f};
  for (float v : floats) EXPECT_EQ(Compat(v), Native(v)) << v;
  // The fixed seed draws the same bits on every run, so a mismatch can be repeated. Random bit
  // patterns, unlike random values from a range, reach all exponents, subnormals included.
  std::mt19937_64 random(30);
  for (int i = 0; i < 20000; ++i) {
    const double d = std::bit_cast<double>(random());
    const float f = std::bit_cast<float>(static_cast<uint32_t>(random()));
    if (std::isfinite(d)) {
      EXPECT_EQ(Compat(d), Native(d)) << std::hexfloat << d;
    }
    if (std::isfinite(f)) {
      EXPECT_EQ(Compat(f), Native(f)) << std::hexfloat << f;
    }
  }
}

template <class T>
void ExpectSameRead(const std::string& text) {
  T native = 7, compat = 7;
  const auto a = std::from_chars(text.data(), text.data() + text.size(), native);
  const auto b = momiro_compat::Read(text.data(), text.data() + text.size(), compat);
  EXPECT_EQ(a.ec, b.ec) << text;
  EXPECT_EQ(a.ptr - text.data(), b.ptr - text.data()) << text;
  // The values are compared only after a successful read, and a NaN is left out because it never
  // equals itself.
  if (a.ec == std::errc() && !std::isnan(native)) {
    EXPECT_EQ(native, compat) << text;
  }
}

TEST(LibcxxCompat, ReadingANumberEndsAndFailsAsTheNativeLibrary) {
  // Several texts end early or fail: "1e+" reads as 1 and stops at offset 1, "1013,25" stops at
  // the comma, and "+1" and " 1" are refused, as from_chars skips neither plus nor space.
  const char* texts[] = {"22.5", "-3", "1013,25", ".5", "5.", "1e5", "1e", "1e+", "1E-3x", "+1", " 1", "", "-",
                         ".", "abc", "inf", "-Infinity", "nan", "nan(123)", "1e400", "1e-400", "0x10",
                         "00012.50", "123456789012345678901234567890"};
  for (const char* t : texts) {
    ExpectSameRead<double>(t);
    ExpectSameRead<float>(t);
  }
}

}  // namespace
