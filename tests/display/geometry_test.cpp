/*
 * Checks the switch between the normal and dimmed palettes and the mapping from readings and
 * sample numbers to screen positions. The transforms read their limits and pixel factors from the
 * shared State, so the fixture resets State and a test sets the fields its transform needs before
 * calling it. On the value axis the minimum lies at row 350 and the maximum at row 20, 330 pixels
 * apart; on the time axis samples start at column 70. Rows and columns are read back from the pen
 * after MovePen, so they include the rounding that drawing applies.
 */
#include <gtest/gtest.h>

#include "core/ondo.h"
#include "display/geometry.h"
#include "platform/screen/graphics.h"

namespace {

class Geometry : public ::testing::Test {
 protected:
  void SetUp() override {
    // State is global and still holds what the previous test left, so it is replaced whole before
    // the few fields needed here are set.
    State = ProgramState{};
    State.ScaleLength = 330;
    State.GrphBack = 6;
    SetGraphicsMode();
  }
  // What an instrument redraw leaves for the transforms.
  static void TempScale(float min, float max) {
    State.Min = min;
    State.Max = max;
    // The limits must differ for the division to give a usable factor. With -10 and 100 it is 330
    // / 110 = 3 pixels per degree.
    State.TempPixelsPerDegree = State.ScaleLength / (State.Max - State.Min);
  }
  static void PressScale(float min, float max) {
    State.Min2 = min;
    State.Max2 = max;
    State.PressPixelsPerHpa = State.ScaleLength / (State.Max2 - State.Min2);
  }
  // The pixel row or column a drawing operation puts a real coordinate on.
  static int PixelRow(float y) {
    // Only the rounded row is wanted, so x is fixed at 0. The move also plots a pixel in the
    // background colour.
    MovePen(0, y);
    return PenY();
  }
  static int PixelColumn(float x) {
    MovePen(x, 0);
    return PenX();
  }
};

// ---- Palettes -------------------------------------------------------------------------

TEST_F(Geometry, NormalTableIsTheGraphicsModePalette) {
  for (int i = 0; i < 16; ++i) EXPECT_EQ(NormalPaletteTable[i], PaletteEntry(i)) << i;
}

TEST_F(Geometry, DimmedTableKeepsEachHueDarker) {
  for (int i = 0; i < 16; ++i) {
    SCOPED_TRACE(i);
    // The three 4-bit channels are compared one by one: a zero must stay zero, and anything else
    // must get smaller without vanishing.
    for (int shift : {8, 4, 0}) {
      const int normal = (NormalPaletteTable[i] >> shift) & 15;
      const int dimmed = (DimmedPaletteTable[i] >> shift) & 15;
      EXPECT_EQ(normal == 0, dimmed == 0) << "channel " << shift;
      if (normal != 0) {
        EXPECT_LT(dimmed, normal) << "channel " << shift;
      }
    }
  }
  EXPECT_EQ(DimmedPaletteTable[15], 0x666);
  EXPECT_EQ(DimmedPaletteTable[8], 0x222);
  EXPECT_EQ(DimmedPaletteTable[12], 0x600);
}

TEST_F(Geometry, DimAndNormalLoadTheirTablesWithoutNesting) {
  DimPalette();
  for (int i = 0; i < 16; ++i) EXPECT_EQ(PaletteEntry(i), DimmedPaletteTable[i]) << i;
  DimPalette();
  // By now the palette has been dimmed three times, and a single NormalPalette must still undo it;
  // counted nesting would leave it dimmed.
  DimPalette();
  NormalPalette();
  for (int i = 0; i < 16; ++i) EXPECT_EQ(PaletteEntry(i), NormalPaletteTable[i]) << i;
}

TEST_F(Geometry, PaletteChangeRepaintsTheWholeScreen) {
  // Taking the rectangle also empties it, so the next one holds the palette change alone.
  TakeDirtyRect();
  DimPalette();
  const DirtyRect d = TakeDirtyRect();
  EXPECT_EQ(d.X0, 0);
  EXPECT_EQ(d.Y0, 0);
  EXPECT_EQ(d.X1, ScreenWidth - 1);
  EXPECT_EQ(d.Y1, ScreenHeight - 1);
}

// ---- Transforms -----------------------------------------------------------------------

TEST_F(Geometry, DefaultTemperatureScale) {
  TempScale(-10, 100);
  EXPECT_EQ(State.TempPixelsPerDegree, 3.0f);
  // 350 - (20 + 10) * 3 = 260. The factor is a whole number, so the results can be compared
  // exactly.
  EXPECT_EQ(TempToY(20), 260.0f);
  EXPECT_EQ(TempToY(-10), 350.0f);
  EXPECT_EQ(TempToY(100), 20.0f);
  EXPECT_EQ(TempToY(-20), 380.0f);  // outside the limits: where it falls
  EXPECT_EQ(TempToY(110), -10.0f);
}

TEST_F(Geometry, LimitsMapToTheScaleEndsWhateverTheRange) {
  struct Row {
    float Min, Max;
  } rows[] = {{-10, 100}, {0, 10}, {-3.7f, 41.2f}, {15.5f, 27.25f}, {-40, 130}};
  for (const Row& r : rows) {
    SCOPED_TRACE(testing::Message() << r.Min << ".." << r.Max);
    TempScale(r.Min, r.Max);
    // A range such as -3.7 to 41.2 gives a factor that a float cannot hold exactly, hence the
    // tolerances; the pixel rows below must still match exactly.
    EXPECT_NEAR(TempToY(r.Min), 350.0f, 1e-4f);
    EXPECT_NEAR(TempToY(r.Max), 20.0f, 1e-3f);
    EXPECT_EQ(PixelRow(TempToY(r.Min)), 350);
    EXPECT_EQ(PixelRow(TempToY(r.Max)), 20);
    EXPECT_GT(TempToY(r.Min - 1), 350.0f);
    EXPECT_LT(TempToY(r.Max + 1), 20.0f);
  }
  struct PressRow {
    float Min2, Max2;
  } press[] = {{800, 1200}, {950, 1050}, {1000.5f, 1100.5f}};
  for (const PressRow& r : press) {
    SCOPED_TRACE(testing::Message() << r.Min2 << ".." << r.Max2);
    PressScale(r.Min2, r.Max2);
    EXPECT_EQ(PixelRow(PressToY(r.Min2)), 350);
    EXPECT_EQ(PixelRow(PressToY(r.Max2)), 20);
  }
}

TEST_F(Geometry, DefaultPressureScale) {
  PressScale(800, 1200);
  EXPECT_EQ(State.PressPixelsPerHpa, 0.825f);
  // 350 - (1013 - 800) * 0.825 = 174.275.
  EXPECT_NEAR(PressToY(1013), 174.275f, 1e-4f);
  EXPECT_EQ(PixelRow(PressToY(1013)), 174);
  EXPECT_EQ(PressToY(800), 350.0f);
  EXPECT_EQ(PixelRow(PressToY(1200)), 20);
}

TEST_F(Geometry, PageView) {
  // A sample takes 1.1 pixels, counted from PageStart: sample 299 of the first page lies at 70 +
  // 328.9 = 398.9. The tie at 75.5 goes to the even column 76.
  struct Row {
    float PageStart, Index, X;
    int Column;
  } rows[] = {
      {0, 0, 70.0f, 70},        {0, 299, 398.9f, 399},     {600, 600, 70.0f, 70},
      {600, 899, 398.9f, 399},  {11700, 11999, 398.9f, 399}, {300, 301, 71.1f, 71},
      {0, 5, 75.5f, 76},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(testing::Message() << "start " << r.PageStart << " index " << r.Index);
    State.PageStart = r.PageStart;
    EXPECT_NEAR(PageX(r.Index), r.X, 1e-4f);
    EXPECT_EQ(PixelColumn(PageX(r.Index)), r.Column);
  }
}

TEST_F(Geometry, Overview) {
  // The samples share 330 pixels, but the divisor never drops below 10: with a count of 0, index 5
  // lies at 70 + 5 / 10 * 330 = 235, while 11 of 11 reaches 400.
  struct Row {
    float SampleCount, Index, X;
  } rows[] = {
      {0, 0, 70},      {0, 5, 235},      {9, 9, 367},         {10, 10, 400},
      {10, 5, 235},    {12000, 0, 70},   {12000, 12000, 400}, {12000, 6000, 235},
      {300, 150, 235}, {11, 11, 400},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(testing::Message() << "count " << r.SampleCount << " index " << r.Index);
    State.SampleCount = r.SampleCount;
    EXPECT_NEAR(OverviewX(r.Index), r.X, 1e-3f);
  }
}

// The quotient is taken first and in single precision: here it lands just below or above
// a half, where a double or a reordered product would round to the other column.
TEST_F(Geometry, OverviewRoundsAsSinglePrecision) {
  // Worked exactly, both indices end in a half, and ties to even would give columns 244 and 246
  // instead.
  State.SampleCount = 660;
  EXPECT_EQ(PixelColumn(OverviewX(347)), 243);  // 243.499985, not 243.5
  EXPECT_EQ(PixelColumn(OverviewX(353)), 247);  // 246.500015, not 246.5
}

// ---- Pen ------------------------------------------------------------------------------

TEST_F(Geometry, MovePenPlotsInTheBackgroundColour) {
  // Both are ties and go to the even neighbour, 10 and 20.
  MovePen(10.5f, 20.5f);
  EXPECT_EQ(PenX(), 10);
  EXPECT_EQ(PenY(), 20);
  EXPECT_EQ(PixelAt(10, 20), 6);
  State.GrphBack = 22;  // a colour from an edited file folds like any other
  MovePen(700, -3);
  // The pen keeps a position off the screen unclamped. No pixel there can show the folded colour
  // (22 - 16 = 6), so a second move plots on the screen.
  EXPECT_EQ(PenX(), 700);
  EXPECT_EQ(PenY(), -3);
  MovePen(1, 1);
  EXPECT_EQ(PixelAt(1, 1), 6);
}

TEST_F(Geometry, MovePenOnTheBackgroundChangesNothingVisible) {
  // With the area already in the background colour, the pixel that MovePen plots equals the one
  // beneath it and must not count as a change.
  FillBox(0, 0, 500, 399, State.GrphBack);
  TakeDirtyRect();
  MovePen(100, 200);
  EXPECT_TRUE(TakeDirtyRect().Empty());
}

}  // namespace
