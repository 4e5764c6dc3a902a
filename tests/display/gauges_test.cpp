/*
 * Draws the thermometer and barometer on the screen and checks single pixels, whole tube columns
 * and sets of marked rows against positions worked out here. An instrument is drawn before a value
 * is shown on it: DrawThermometer and DrawBarometer set the pixels per unit and reset the shown
 * level in the global State, and ShowTemperature and ShowPressure then repaint the strip between
 * the old and the new level. Both scales put the minimum at row 350 and the maximum at row 20, 330
 * rows apart, with rows counted downwards.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "core/ondo.h"
#include "display/gauges.h"
#include "ui/ticks.h"
#include "display/glyphs.h"
#include "platform/screen/graphics.h"
#include "display/screen.h"

namespace {

// Every role its own colour number, so a pixel tells which element painted it.
constexpr int ThermoMark = 1, ThermoGlass = 2, ThermoWaku = 3, ThermoEki = 4, ThermoMozi = 5;
constexpr int Back = 6;
constexpr int BaroMark = 7, BaroGlass = 8, BaroEki = 9, BaroWaku = 10, BaroMozi = 11;
constexpr int Untouched = 12;  // the screen before the instrument is drawn
constexpr int Marker = 15;     // painted into a column to see what a call repaints

using gaugetest::At;
using gaugetest::RowsOfColour;
using gaugetest::Screen;
using gaugetest::ShowsInk;
using gaugetest::Snapshot;

// The ink of numbers drawn from the given pens, on an otherwise empty screen: what the
// scale numbers must look like, independent of how the instrument places them.
struct NumberAt {
  int X, Y;
  int16_t Value;
};
// Wipes the screen, so a test must take its snapshot of the instrument before calling this.
// Returned pixels are 1 for ink and 0 elsewhere.
Screen InkOf(const std::vector<NumberAt>& numbers) {
  FillBox(0, 0, ScreenWidth - 1, ScreenHeight - 1, 0);
  for (const NumberAt& n : numbers) {
    // Sets the pen for DrawNumberGlyphs, which takes no position; colour 0 keeps the point itself
    // invisible on the cleared screen.
    PlotPoint(static_cast<float>(n.X), static_cast<float>(n.Y), 0);
    DrawNumberGlyphs(n.Value, Marker);
  }
  Screen ink = Snapshot();
  for (uint8_t& p : ink) p = p == Marker;
  return ink;
}



class GaugeTest : public ::testing::Test {
 protected:
  // Tests that loop over cases call this again by hand, so limits, shown levels and pixels of one
  // case cannot leak into the next.
  void SetUp() override {
    SetGraphicsMode();
    FillBox(0, 0, ScreenWidth - 1, ScreenHeight - 1, Untouched);
    State = ProgramState{};
    State.OndokeiMemori = ThermoMark;
    State.OndokeiGlass = ThermoGlass;
    State.OndokeiGlassWaku = ThermoWaku;
    State.OndokeiEki = ThermoEki;
    State.OndokeiMozi = ThermoMozi;
    State.KiatukeiMemori = BaroMark;
    State.KiatukeiGlass = BaroGlass;
    State.KiatukeiGlassWaku = BaroWaku;
    State.KiatukeiEki = BaroEki;
    State.KiatukeiMozi = BaroMozi;
    State.GrphBack = Back;
    // These limits give 330 / 110 = 3 pixels per degC and 330 / 400 = 0.825 pixels per hPa, the
    // factors behind the expected rows wherever a test keeps them.
    State.Min = -10;
    State.Max = 100;
    State.Min2 = 800;
    State.Max2 = 1200;
  }

  // Paints the inside of a tube in the marker colour between two rows.
  static void Mark(int x0, int x1, int y0, int y1) {
    FillBox(static_cast<float>(x0), static_cast<float>(y0), static_cast<float>(x1),
            static_cast<float>(y1), Marker);
  }

  // Expects the tube columns x0..x1 to show the colour on rows y0..y1.
  static void ExpectColumn(int x0, int x1, int y0, int y1, int colour) {
    for (int y = y0; y <= y1; ++y)
      for (int x = x0; x <= x1; ++x)
        ASSERT_EQ(PixelAt(x, y), colour) << "at (" << x << "," << y << ")";
  }
};

// ---- Scales ---------------------------------------------------------------------------

// Limits, and the expected marks: majors, middles and (when drawn) units run from the
// rounded minimum; numbers stand on every NumberStep from it.
struct ScaleCase {
  const char* Name;
  float Min, Max;
  int NumberStep;
  bool UnitMarks;
};

// Rows and number pens computed from the real-valued limits the way the scale is defined.
int MarkRow(float v, float min, float max) {
  // With limits -10 to 100, the value -5 lies at 350 - 5 * 3 = 335. nearbyint sends halves to the
  // even row, so 168.5 becomes 168 and 333.5 becomes 334.
  return static_cast<int>(std::nearbyint(350.0f - (v - min) * (330.0f / (max - min))));
}
int NumberRow(float v, float min, float max) {
  return static_cast<int>(std::nearbyint(347.0f - (v - min) * (330.0f / (max - min))));
}
// Steps start at the rounded minimum, not at multiples of the step: Min -7 with step 10 gives -7,
// 3, 13 and so on. Rows still use the unrounded limits, so for -10.4 to 99.6 the first mark, -10,
// is at 348.8, row 349, and the last, 100, is at 18.8, row 19, just above the usual top row.
std::set<int> RowsEvery(int step, const ScaleCase& c) {
  std::set<int> rows;
  const int from = static_cast<int>(std::nearbyint(c.Min));
  const int to = static_cast<int>(std::nearbyint(c.Max));
  for (int v = from; v <= to; v += step) rows.insert(MarkRow(static_cast<float>(v), c.Min, c.Max));
  return rows;
}

TEST_F(GaugeTest, ThermometerMarksAndNumbersFollowTheRange) {
  const ScaleCase cases[] = {
      {"defaults, range 110", -10, 100, 10, false},
      {"range 60: middle marks lose their numbers", 0, 60, 10, false},
      {"range 50: middle numbers, no unit marks yet", -10, 40, 5, false},
      {"range 40: unit marks without numbers", 0, 40, 5, true},
      {"range 20: unit marks still without numbers", 0, 20, 5, true},
      {"range 15: a number at every degree", 10, 25, 1, true},
      {"steps count from the rounded minimum", -7, 100, 10, false},
      {"marks placed with the real-valued limits", -10.4f, 99.6f, 10, false},
  };
  for (const ScaleCase& c : cases) {
    SCOPED_TRACE(c.Name);
    SetUp();
    State.Min = c.Min;
    State.Max = c.Max;
    DrawThermometer();
    EXPECT_FLOAT_EQ(State.TempPixelsPerDegree, 330.0f / (c.Max - c.Min));
    const Screen shown = Snapshot();

    std::set<int> all = RowsEvery(10, c);
    const std::set<int> middles = RowsEvery(5, c);
    all.insert(middles.begin(), middles.end());
    if (c.UnitMarks) {
      const std::set<int> units = RowsEvery(1, c);
      all.insert(units.begin(), units.end());
    }
    // Majors reach x 3 and x 27, the shorter marks only x 5 to 25; the tube covers 10-20.
    EXPECT_EQ(RowsOfColour(shown, 3, ThermoMark), RowsEvery(10, c));
    EXPECT_EQ(RowsOfColour(shown, 27, ThermoMark), RowsEvery(10, c));
    EXPECT_EQ(RowsOfColour(shown, 5, ThermoMark), all);
    EXPECT_EQ(RowsOfColour(shown, 25, ThermoMark), all);
    // x 15 is inside the tube, whose glass is painted over the marks, so none may show there.
    EXPECT_TRUE(RowsOfColour(shown, 15, ThermoMark).empty());

    std::vector<NumberAt> numbers;
    for (int v = static_cast<int>(std::nearbyint(c.Min)); v <= std::nearbyint(c.Max);
         v += c.NumberStep)
      numbers.push_back({27, NumberRow(static_cast<float>(v), c.Min, c.Max),
                         static_cast<int16_t>(v)});
    EXPECT_TRUE(ShowsInk(shown, InkOf(numbers), ThermoMozi, 28, 0, 69, 399));
  }
}

TEST_F(GaugeTest, MinusFiveIsAMinusBarAndADigit) {
  State.Min = -10;
  State.Max = 40;  // range 50: numbers every 5 degC; -5 sits at y 317, its pen at row 314
  DrawThermometer();
  // Runs from the pen at x 27 to x 39, just before the digit's first ink. The minus bar must fill
  // x 29 to 35 on rows 313 and 314 and leave the rows directly above and below free.
  for (int x = 27; x <= 39; ++x) {
    SCOPED_TRACE(x);
    const bool bar = x >= 29 && x <= 35;
    EXPECT_EQ(PixelAt(x, 313) == ThermoMozi, bar);
    EXPECT_EQ(PixelAt(x, 314) == ThermoMozi, bar);
    EXPECT_NE(PixelAt(x, 312), ThermoMozi);
    EXPECT_NE(PixelAt(x, 315), ThermoMozi);
  }
  // The digit follows the 10-pixel minus glyph: the 5 inks from x 40 on.
  bool digit = false;
  for (int y = 308; y <= 323; ++y) digit |= PixelAt(40, y) == ThermoMozi;
  EXPECT_TRUE(digit);
}

TEST_F(GaugeTest, BarometerMarksAndNumbersFollowTheRange) {
  const ScaleCase cases[] = {
      {"defaults, range 400", 800, 1200, 50, false},
      {"range 200: middle marks lose their numbers", 800, 1000, 50, false},
      {"range 150: numbers every 10 hPa", 900, 1050, 10, false},
      {"range 40: unit marks without numbers", 1000, 1040, 10, true},
      {"range 20: unit marks still without numbers", 1000, 1020, 10, true},
      {"range 15: a number at every hPa", 1000, 1015, 1, true},
  };
  for (const ScaleCase& c : cases) {
    SCOPED_TRACE(c.Name);
    SetUp();
    State.Min2 = c.Min;
    State.Max2 = c.Max;
    DrawBarometer();
    EXPECT_FLOAT_EQ(State.PressPixelsPerHpa, 330.0f / (c.Max - c.Min));
    const Screen shown = Snapshot();

    // Majors every 50 hPa, middles every 10, units every 1.
    std::set<int> majors = RowsEvery(50, c);
    // The marks nest: with 1000 to 1015 the only major is 1000, the middles add 1010 and the units
    // add the rest. Each sampled column nearer the tube is therefore crossed by one more kind: x
    // 453 by majors, x 455 by middles too, x 460 by units too. On the right, x 492, 489 and 485 do
    // the same.
    std::set<int> majorsAndMiddles = majors;
    const std::set<int> middles = RowsEvery(10, c);
    majorsAndMiddles.insert(middles.begin(), middles.end());
    std::set<int> all = majorsAndMiddles;
    if (c.UnitMarks) {
      const std::set<int> units = RowsEvery(1, c);
      all.insert(units.begin(), units.end());
    }
    EXPECT_EQ(RowsOfColour(shown, 453, BaroMark), majors);
    EXPECT_EQ(RowsOfColour(shown, 492, BaroMark), majors);
    EXPECT_EQ(RowsOfColour(shown, 455, BaroMark), majorsAndMiddles);
    EXPECT_EQ(RowsOfColour(shown, 489, BaroMark), majorsAndMiddles);
    EXPECT_EQ(RowsOfColour(shown, 460, BaroMark), all);
    EXPECT_EQ(RowsOfColour(shown, 485, BaroMark), all);

    std::vector<NumberAt> numbers;
    for (int v = static_cast<int>(c.Min); v <= c.Max; v += c.NumberStep)
      numbers.push_back({402, NumberRow(static_cast<float>(v), c.Min, c.Max),
                         static_cast<int16_t>(v)});
    EXPECT_TRUE(ShowsInk(shown, InkOf(numbers), BaroMozi, 402, 0, 452, 399));
  }
}

// ---- Tube, bulb and areas -------------------------------------------------------------

TEST_F(GaugeTest, InstrumentsPaintTubesBulbAndClearOnlyTheirAreas) {
  DrawThermometer();
  DrawBarometer();
  // Edges are tested in pairs where two areas meet: x 69 is cleared and x 70 is not, x 400 is not
  // and x 401 is. The bulb has its centre at (15, 370) and radius 8, which puts its outline at x 7
  // and 23 and at y 378. Only the thermometer starts with liquid in its tube, a fixed strip from
  // row 350 down.
  const struct {
    const char* What;
    int X, Y, Colour;
  } rows[] = {
      {"thermometer area cleared", 0, 0, Back},
      {"thermometer area cleared to the bottom", 69, 399, Back},
      {"graph left untouched", 70, 0, Untouched},
      {"graph left untouched", 400, 399, Untouched},
      {"barometer area cleared", 401, 0, Back},
      {"barometer area cleared to the bottom", 500, 399, Back},
      {"right of the barometer untouched", 501, 0, Untouched},
      {"thermometer tube outline, left", 10, 100, ThermoWaku},
      {"thermometer tube outline, right", 20, 100, ThermoWaku},
      {"thermometer tube outline, top", 15, 7, ThermoWaku},
      {"thermometer tube outline, bottom corner", 10, 365, ThermoWaku},
      {"thermometer tube inside covers the mark of 100", 15, 20, ThermoGlass},
      {"thermometer tube inside, top", 11, 8, ThermoGlass},
      {"thermometer tube inside, above the strip", 19, 349, ThermoGlass},
      {"liquid strip at the minimum mark", 11, 350, ThermoEki},
      {"liquid strip to the tube bottom", 19, 365, ThermoEki},
      {"bulb filled at its centre", 15, 370, ThermoEki},
      {"bulb filled below the tube", 15, 366, ThermoEki},
      {"bulb outline, bottom", 15, 378, ThermoWaku},
      {"bulb outline, left", 7, 370, ThermoWaku},
      {"bulb outline, right", 23, 370, ThermoWaku},
      {"bulb filled inside its left edge", 8, 370, ThermoEki},
      {"outside the bulb", 15, 379, Back},
      {"outside the bulb", 6, 370, Back},
      {"barometer tube outline, left", 465, 100, BaroWaku},
      {"barometer tube outline, right", 480, 100, BaroWaku},
      {"barometer tube outline, top", 472, 7, BaroWaku},
      {"barometer tube outline, bottom", 472, 365, BaroWaku},
      {"barometer tube inside, top", 466, 8, BaroGlass},
      {"barometer tube inside, bottom row 364, no liquid", 479, 364, BaroGlass},
      {"barometer tube inside covers the mark of 1200", 472, 20, BaroGlass},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(std::string(r.What) + " (" + std::to_string(r.X) + "," + std::to_string(r.Y) + ")");
    EXPECT_EQ(PixelAt(r.X, r.Y), r.Colour);
  }
  // 0 stands for no column shown yet; the next value then paints the whole column rather than a
  // strip.
  EXPECT_EQ(State.ThermoLiquidTop, 0);
  EXPECT_EQ(State.BaroLiquidTop, 0);
  EXPECT_EQ(State.ScaleLength, 330.0f);
}

TEST_F(GaugeTest, RedrawForgetsTheShownColumn) {
  DrawThermometer();
  ShowTemperature(20);
  DrawThermometer();
  EXPECT_EQ(State.ThermoLiquidTop, 0);
  EXPECT_EQ(State.ThermoShownValue, 0);
  // Ends at 349 because rows 350 and below hold the fixed liquid strip. The barometer has none, so
  // its glass is checked down to row 364, just above the outline.
  ExpectColumn(11, 19, 8, 349, ThermoGlass);
  DrawBarometer();
  ShowPressure(1013);
  DrawBarometer();
  EXPECT_EQ(State.BaroLiquidTop, 0);
  EXPECT_EQ(State.BaroShownValue, 0);
  ExpectColumn(466, 479, 8, 364, BaroGlass);
}

// ---- The liquid column ----------------------------------------------------------------

TEST_F(GaugeTest, FirstValueAfterRedrawFillsTheWholeColumn) {
  DrawThermometer();
  ShowTemperature(-5);  // y 335
  ExpectColumn(11, 19, 8, 334, ThermoGlass);
  ExpectColumn(11, 19, 335, 365, ThermoEki);
  EXPECT_EQ(State.ThermoLiquidTop, 335);
  EXPECT_EQ(State.ThermoShownValue, -5.0f);

  DrawBarometer();
  ShowPressure(1013);  // y 174.275, row 174; the column covers the outline's bottom row
  ExpectColumn(466, 479, 8, 173, BaroGlass);
  ExpectColumn(466, 479, 174, 365, BaroEki);
  EXPECT_EQ(State.BaroLiquidTop, 174);
  EXPECT_EQ(PixelAt(465, 365), BaroWaku);
}

TEST_F(GaugeTest, OnlyTheStripBetweenOldAndNewLevelIsPainted) {
  DrawThermometer();
  ShowTemperature(20);  // top at row 260
  EXPECT_EQ(State.ThermoLiquidTop, 260);

  // The marker covers far more than the expected strip, so a pixel still in that colour was not
  // repainted by the next call.
  Mark(11, 19, 200, 300);
  ShowTemperature(25);  // y 245: rows 245 to 260 in liquid
  ExpectColumn(11, 19, 200, 244, Marker);
  ExpectColumn(11, 19, 245, 260, ThermoEki);
  ExpectColumn(11, 19, 261, 300, Marker);
  EXPECT_EQ(State.ThermoLiquidTop, 245);

  Mark(11, 19, 200, 300);
  ShowTemperature(20);  // back down: rows 245 to 260 in the tube colour
  ExpectColumn(11, 19, 200, 244, Marker);
  // A falling column empties both end rows of the strip. Row 260 becomes glass although
  // ThermoLiquidTop is 260, so the liquid begins one row below the stored top.
  ExpectColumn(11, 19, 245, 260, ThermoGlass);
  ExpectColumn(11, 19, 261, 300, Marker);
  EXPECT_EQ(State.ThermoLiquidTop, 260);

  Mark(11, 19, 8, 365);
  // Discards the dirty area that Mark has just produced, which would otherwise be reported by the
  // check after ShowTemperature.
  TakeDirtyRect();
  ShowTemperature(20);  // unchanged: nothing drawn
  EXPECT_TRUE(TakeDirtyRect().Empty());
  ExpectColumn(11, 19, 8, 365, Marker);
}

TEST_F(GaugeTest, BarometerColumnMovesByStrips) {
  DrawBarometer();
  ShowPressure(1000);  // y 185
  Mark(466, 479, 150, 200);
  ShowPressure(1020);  // y 168.5, row 168 (halves to even)
  ExpectColumn(466, 479, 150, 167, Marker);
  ExpectColumn(466, 479, 168, 185, BaroEki);
  ExpectColumn(466, 479, 186, 200, Marker);
  EXPECT_EQ(State.BaroLiquidTop, 168);
  Mark(466, 479, 150, 200);
  ShowPressure(1000);
  ExpectColumn(466, 479, 168, 185, BaroGlass);
  ExpectColumn(466, 479, 186, 200, Marker);
}

TEST_F(GaugeTest, FixedScaleClampsTheColumnButKeepsTheLimits) {
  // 0 fixes the scale: 104.5 is shown as 100, top row 20, and the shown value is stored after
  // clamping while Max stays.
  State.Zidou = 0;
  DrawThermometer();
  ShowTemperature(104.5f);
  ExpectColumn(11, 19, 8, 19, ThermoGlass);
  ExpectColumn(11, 19, 20, 365, ThermoEki);
  EXPECT_EQ(State.Max, 100.0f);
  EXPECT_EQ(State.ThermoShownValue, 100.0f);

  ShowTemperature(-40);  // clamped to the minimum, y 350: the falling strip includes row 350
  ExpectColumn(11, 19, 8, 350, ThermoGlass);
  ExpectColumn(11, 19, 351, 365, ThermoEki);
  EXPECT_EQ(State.Min, -10.0f);

  State.Zidou2 = 0;
  DrawBarometer();
  ShowPressure(1250);
  ExpectColumn(466, 479, 20, 365, BaroEki);
  EXPECT_EQ(State.Max2, 1200.0f);
}

TEST_F(GaugeTest, AutomaticScaleGrowsToTheValueAndRedraws) {
  // The new maximum is the value plus 10, rounded down to a ten: 104.5 gives 114.5 and so 110,
  // while 110 gives 120. The new minimum is the value rounded down to a ten: -12.3 gives -20. The
  // other limit stays. Top uses the new factor: for 104.5 that is 330 / 120 = 2.75, and 350 -
  // 114.5 * 2.75 = 35.1, row 35.
  const struct {
    const char* Name;
    bool Pressure;
    float Value, NewMin, NewMax;
    int Top;  // column top after the redraw
  } cases[] = {
      {"104.5 degC: Max 110", false, 104.5f, -10, 110, 35},
      {"110 degC: Max 120", false, 110, -10, 120, 45},
      {"106 degC: Max 110, the next ten above the value plus 10, rounded down", false, 106, -10,
       110, 31},
      {"-12.3 degC: Min -20 (rounds towards minus infinity)", false, -12.3f, -20, 100, 329},
      {"-15 degC: Min -20", false, -15, -20, 100, 336},
      {"a value on the limit changes nothing", false, 100, -10, 100, 20},
      {"1203 hPa: Max2 1210", true, 1203, 800, 1210, 26},
      {"795 hPa: Min2 790", true, 795, 790, 1200, 346},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    SetUp();
    State.Zidou = -1;
    State.Zidou2 = -1;
    DrawThermometer();
    DrawBarometer();
    if (c.Pressure) {
      // Shows a value inside the limits first, so that the growing scale has an old column to
      // forget.
      ShowPressure(900);
      ShowPressure(c.Value);
      EXPECT_EQ(State.Min2, c.NewMin);
      EXPECT_EQ(State.Max2, c.NewMax);
      EXPECT_FLOAT_EQ(State.PressPixelsPerHpa, 330.0f / (c.NewMax - c.NewMin));
      EXPECT_EQ(State.BaroLiquidTop, c.Top);
      ExpectColumn(466, 479, 8, c.Top - 1, BaroGlass);
      ExpectColumn(466, 479, c.Top, 365, BaroEki);
      // Majors go up in steps of 50 from the minimum, so 800 to 1210 has none at its top row and
      // only the bottom one is checked. Both temperature limits lie on the 10 degC steps, so there
      // both ends are.
      EXPECT_EQ(PixelAt(453, 350), BaroMark);  // the redrawn scale's minimum mark
    } else {
      ShowTemperature(30);
      ShowTemperature(c.Value);
      EXPECT_EQ(State.Min, c.NewMin);
      EXPECT_EQ(State.Max, c.NewMax);
      EXPECT_FLOAT_EQ(State.TempPixelsPerDegree, 330.0f / (c.NewMax - c.NewMin));
      EXPECT_EQ(State.ThermoLiquidTop, c.Top);
      ExpectColumn(11, 19, 8, c.Top - 1, ThermoGlass);
      ExpectColumn(11, 19, c.Top, 365, ThermoEki);
      // The redrawn scale: the major marks of the new limits.
      EXPECT_EQ(PixelAt(3, 20), ThermoMark);
      EXPECT_EQ(PixelAt(3, 350), ThermoMark);
    }
  }
}

// Below -30 degC (700 hPa) a rising column is repainted from the bottom row; a falling one
// empties only the strip it left, so the liquid under the new level stays.
TEST_F(GaugeTest, LowValuesRepaintFromTheBottomAndKeepTheLiquidWhenFalling) {
  State.Min = -40;
  State.Max = 60;  // factor 3.3
  DrawThermometer();
  ShowTemperature(-35);  // y 333.5, row 334
  // Rows below the old top are marked as well, so the rise to -34 must repaint them all down to
  // 365 and not just the strip from 330 to 334.
  Mark(11, 19, 300, 365);
  ShowTemperature(-34);  // y 330.2: rising, painted down to the bottom row
  ExpectColumn(11, 19, 300, 329, Marker);
  ExpectColumn(11, 19, 330, 365, ThermoEki);
  ShowTemperature(-36);  // y 336.8, row 337: falling, only rows 330 to 337 emptied
  ExpectColumn(11, 19, 330, 337, ThermoGlass);
  ExpectColumn(11, 19, 338, 365, ThermoEki);

  State.Min2 = 600;
  State.Max2 = 1000;  // factor 0.825
  DrawBarometer();
  ShowPressure(650);  // y 308.75, row 309
  ShowPressure(640);  // y 317, falling
  ExpectColumn(466, 479, 309, 317, BaroGlass);
  ExpectColumn(466, 479, 318, 365, BaroEki);
}

// ---- Unsound limits -------------------------------------------------------------------

TEST_F(GaugeTest, ZeroOrReversedRangeDrawsWithinTheAreaAndEnds) {
  // A range of zero would divide by zero and a reversed one would give a negative factor; the
  // expected factor for both is 0.
  const struct {
    float Min, Max;
  } cases[] = {{20, 20}, {40, 20}, {1200, 800}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.Min) + " to " + std::to_string(c.Max));
    SetUp();
    State.Min = State.Min2 = c.Min;
    State.Max = State.Max2 = c.Max;
    DrawThermometer();
    DrawBarometer();
    EXPECT_EQ(State.TempPixelsPerDegree, 0.0f);
    EXPECT_EQ(State.PressPixelsPerHpa, 0.0f);
    ShowTemperature(25);
    ShowPressure(1000);
    const Screen shown = Snapshot();
    // Columns 70 to 400 lie between the two instruments and must keep the colour painted in SetUp.
    for (int y = 0; y < ScreenHeight; ++y)
      for (int x = 70; x <= 400; ++x) ASSERT_EQ(At(shown, x, y), Untouched) << x << "," << y;
  }
}

}  // namespace
