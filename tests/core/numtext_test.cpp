/*
 * Pins down how numbers become text and text becomes numbers, mostly with tables of inputs and
 * exact expected results. One group checks the caption text of a single, by hand-picked rows,
 * against printf over a large set of values, and by reading the text back. The rest covers reading
 * a number from the start of a text, rounding to a 16-bit integer, and the shortest text of a
 * double. The tests share no state, so they can run in any order.
 */
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "core/numtext.h"

namespace {

TEST(NumberToText, WritesTheCaptionForm) {
  struct Row {
    float In;
    const char* Out;
  } rows[] = {
      {1013, " 1013"},  {5.7f, " 5.7"},     {-10, "-10"},        {0.5f, " 0.5"},
      {-0.25f, "-0.25"}, {0, " 0"},        {-0.0f, " 0"},       {25.5f, " 25.5"},
      {1.5f, " 1.5"},   {0.1f, " 0.1"},    {1234567, " 1234567"}, {-40, "-40"},
      {120, " 120"},    {1000.1f, " 1000.1"}, {32767, " 32767"}, {12000, " 12000"},
      {2.2f, " 2.2"},   {1e10f, " 1E+10"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.Out);
    EXPECT_EQ(NumberToText(row.In), row.Out);
  }
}

TEST(NumberToText, KeepsSevenSignificantDigits) {
  // A single carries about seven digits; more would show float noise (0.1f is 0.100000001...).
  EXPECT_EQ(NumberToText(1.0f / 3.0f), " 0.3333333");
  EXPECT_EQ(NumberToText(123.456789f), " 123.4568");
  EXPECT_EQ(NumberToText(-1013.25f), "-1013.25");
}

// The caption is printf's "%.7g" of the single, with a blank for the sign of a positive
// number and a capital E. Checked against printf itself on values of every kind: the ones
// the readings and samples take, and random bit patterns (subnormals, infinities, NaNs).
TEST(NumberToText, IsPrintfsSevenDigitGeneralForm) {
  // Zero returns early because printf would write "-0" for negative zero, where the caption has "
  // 0". Swapping each 'e' touches only the exponent, since "inf" and "nan" contain none: 1e10f
  // goes from "1e+10" to " 1E+10".
  const auto printfForm = [](float v) {
    if (v == 0.0f) return std::string(" 0");
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.7g", static_cast<double>(v));
    std::string text = buf[0] == '-' ? "" : " ";
    for (const char* p = buf; *p; ++p) text += *p == 'e' ? 'E' : *p;
    return text;
  };
  std::vector<float> values;
  for (int i = -200000; i <= 200000; ++i) {
    values.push_back(static_cast<float>(i) / 10.0f);   // tenth-second times, table entries
    values.push_back(static_cast<float>(i) / 100.0f);  // degC of a sample
  }
  // The fixed seed gives the same bit patterns on every run, so a failure can be repeated.
  std::mt19937 random(20261221);
  // The generator's result type may be wider than 32 bits, and bit_cast needs equal sizes, hence
  // the inner cast.
  for (int i = 0; i < 400000; ++i) values.push_back(std::bit_cast<float>(static_cast<uint32_t>(random())));
  for (float v : {std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity(),
                  std::numeric_limits<float>::quiet_NaN(), -std::numeric_limits<float>::quiet_NaN(),
                  std::numeric_limits<float>::max(), std::numeric_limits<float>::lowest(),
                  std::numeric_limits<float>::min(), std::numeric_limits<float>::denorm_min(), 9999999.5f,
                  0.00009999999f, 0.0001f, 1e-5f, 9999999.0f, 10000000.0f,
                  // ties in the seventh digit, and values that round up to a power of ten
                  1048576.5f, 1048577.5f, -1048577.5f, 8388607.5f, 9999998.5f, 999999.94f, 9.9999996f,
                  99.999996f, 1.0f, 0.99999994f})
    values.push_back(v);
  size_t wrong = 0;
  for (float v : values) {
    if (NumberToText(v) == printfForm(v)) continue;
    // All mismatches are counted but only five printed, so a broken formatter doesn't flood the
    // output. The bit pattern identifies the value even where two texts look alike.
    if (++wrong <= 5) ADD_FAILURE() << std::bit_cast<uint32_t>(v) << ": " << NumberToText(v) << " vs " << printfForm(v);
  }
  EXPECT_EQ(wrong, 0u);
}

TEST(NumberToText, ReadsBackToTheSameValue) {
  const float values[] = {1013, 5.7f, -10, 0.5f, -0.25f, 25.5f, 1.5f, 99.9f, -39.5f, 1100};
  for (float v : values) {
    SCOPED_TRACE(v);
    // The cast back to a single is needed: "5.7" reads as the double 5.7, which differs from 5.7f
    // widened. These values have at most four significant digits, so seven are enough; an
    // arbitrary single can need nine.
    EXPECT_EQ(static_cast<float>(TextToNumber(NumberToText(v))), v);
  }
}

TEST(TextToNumber, TakesTheLongestLeadingNumber) {
  // An exponent counts only when digits follow it, so "1e+" is 1, and D works like E: "2D3" is
  // 2000. Leading blanks and tabs are skipped, but a blank after the sign or between digits ends
  // the number.
  struct Row {
    const char* In;
    double Out;
  } rows[] = {
      {" 1013", 1013},    {"-10", -10},      {"  5.7", 5.7},     {"\t 12", 12},
      {"12-3", 12},       {"1e", 1},         {"1e+", 1},          {"1e2", 100},
      {"1E-2", 0.01},     {"2D3", 2000},     {"2d+1", 20},        {".", 0},
      {"-", 0},           {"", 0},           {"abc", 0},          {".5", 0.5},
      {"-.5", -0.5},      {"5.", 5},         {"+7", 7},           {"7 8", 7},
      {"3.25kg", 3.25},   {"1.2.3", 1.2},    {"--5", 0},          {"- 5", 0},
      {"0x10", 0},        {"12e5x", 1.2e6},  {" 1 2", 1},         {"\xE3\x80\x80" "5", 0},
      {"1e400", std::numeric_limits<double>::infinity()},
      {"-1e400", -std::numeric_limits<double>::infinity()},
      {"1e-400", 0},      {"0.0000e999", 0},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.In);
    EXPECT_EQ(TextToNumber(row.In), row.Out);
  }
}

TEST(TextToNumber, HandlesVeryLongDigitRuns) {
  // About a million nines exceed the largest double, roughly 1.8e308, so infinity is expected.
  std::string digits(1 << 20, '9');
  EXPECT_EQ(TextToNumber(digits), std::numeric_limits<double>::infinity());
  std::string small = "0." + std::string(1 << 20, '0') + "1";
  EXPECT_EQ(TextToNumber(small), 0.0);
  // 301 digits still fit a double, so a long run alone must not overflow or lose accuracy.
  std::string exact = "1" + std::string(300, '0');
  EXPECT_EQ(TextToNumber(exact), 1e300);
}

TEST(RoundToInt, RoundsHalvesToEvenAndSaturates) {
  // 32767.5 would go to the even 32768, which an int16_t can't hold, so it stays at 32767. NaN
  // gives 0.
  struct Row {
    double In;
    int16_t Out;
  } rows[] = {
      {12.5, 12},        {13.5, 14},          {-12.5, -12},      {-13.5, -14},
      {0.5, 0},          {1.5, 2},            {2.4999, 2},       {-0.4, 0},
      {-0.6, -1},        {32767.4, 32767},    {32767.5, 32767},  {40000, 32767},
      {-32768.5, -32768}, {-40000, -32768},   {1e300, 32767},    {-1e300, -32768},
      {std::numeric_limits<double>::infinity(), 32767},
      {-std::numeric_limits<double>::infinity(), -32768},
      {std::nan(""), 0},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.In);
    EXPECT_EQ(RoundToInt(row.In), row.Out);
  }
}

TEST(ShortestText, WritesTheShortestFormThatReadsBack) {
  // 0.825f widened to double is about 0.824999988, yet "0.825" is expected: a double that is
  // exactly a single gets the digits that single needs. 1.0 / 3.0 is no single and takes sixteen
  // digits.
  struct Row {
    double In;
    const char* Out;
  } rows[] = {
      {25, "25"},        {-10, "-10"},      {0.825f, "0.825"},    {1013.5, "1013.5"},
      {0, "0"},          {-0.0, "0"},       {5.7f, "5.7"},        {0.1, "0.1"},
      {12000, "12000"},  {-32768, "-32768"}, {1.0 / 3.0, "0.3333333333333333"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.Out);
    EXPECT_EQ(ShortestText(row.In), row.Out);
  }
}

}  // namespace
