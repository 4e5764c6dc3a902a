/*
 * Checks the recording graph in its two views: a page of 300 samples that grows as readings
 * arrive, and an overview that fits the whole recording into the same width. Readings go into the
 * sample arrays of the shared State, and SampleCount, PageStart and the last plotted points decide
 * where the next segment goes. Each screen element gets its own colour number, so a test can tell
 * from a snapshot what painted a pixel. Time labels are compared with the same glyphs drawn on an
 * emptied screen, which overwrites the graph, so the snapshot has to be taken first.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "core/ondo.h"
#include "display/gauges.h"
#include "display/glyphs.h"
#include "display/graph.h"
#include "ui/ticks.h"
#include "platform/os/clock.h"
#include "platform/screen/graphics.h"
#include "display/screen.h"

namespace {

// Every role its own colour number, so a pixel tells which element painted it.
constexpr int TempCurve = 4, PressCurve = 9, Back = 6, Grid = 13, Lettering = 14;
constexpr int Untouched = 12;  // the screen before the graph is drawn
// None of the roles above or in SetUp uses this number. Expected labels are drawn in it, and only
// their shape is compared with the Lettering pixels.
constexpr int Ink = 15;

using gaugetest::At;
using gaugetest::RowsOfColour;
using gaugetest::Screen;
using gaugetest::ShowsInk;
using gaugetest::Snapshot;

// A time label: a number and/or a unit symbol drawn from a pen position.
struct Label {
  // With both parts present, the symbol starts where the number leaves the pen, so X and Y place
  // the number and the symbol follows on the same row.
  int X, Y;
  bool HasNumber;
  int16_t Number;
  const char* Symbol;  // nullptr: none
};
Label Number(int x, int y, int16_t n) { return {x, y, true, n, nullptr}; }
Label NumberAndSymbol(int x, int y, int16_t n, const char* s) { return {x, y, true, n, s}; }
Label Symbol(int x, int y, const char* s) { return {x, y, false, 0, s}; }

// Day over "D" and hour over "H", as a per-minute label at x.
void AddDayHour(std::vector<Label>& labels, int x, int day, int hour) {
  labels.push_back(NumberAndSymbol(x, 366, static_cast<int16_t>(day), "D"));
  labels.push_back(NumberAndSymbol(x, 386, static_cast<int16_t>(hour), "H"));
}

// The ink the labels leave on an empty screen: what the time axis must look like.
Screen InkOf(const std::vector<Label>& labels) {
  // This wipes the real screen, so anything still to be checked there must already be in a
  // snapshot.
  FillBox(0, 0, ScreenWidth - 1, ScreenHeight - 1, 0);
  for (const Label& l : labels) {
    PlotPoint(static_cast<float>(l.X), static_cast<float>(l.Y), 0);
    if (l.HasNumber) DrawNumberGlyphs(l.Number, Ink);
    if (l.Symbol != nullptr) DrawSymbolGlyphs(l.Symbol, Ink);
  }
  Screen ink = Snapshot();
  // Reduces the snapshot to a mask of 1 for ink and 0 for the rest, independent of the colour the
  // graph uses for its labels.
  for (uint8_t& p : ink) p = p == Ink;
  return ink;
}


// One row is enough to find vertical lines, provided the row itself carries no horizontal line;
// the tests use row 21, just below the top grid line.
std::set<int> ColumnsOfColour(const Screen& s, int y, int colour) {
  std::set<int> columns;
  for (int x = 0; x < ScreenWidth; ++x)
    if (At(s, x, y) == colour) columns.insert(x);
  return columns;
}
// Both corners are included, so a box with y0 equal to y1 examines a single row.
int CountInBox(const Screen& s, int colour, int x0, int y0, int x1, int y1) {
  int n = 0;
  for (int y = y0; y <= y1; ++y)
    for (int x = x0; x <= x1; ++x) n += At(s, x, y) == colour;
  return n;
}

class GraphTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SetGraphicsMode();
    // Filling with a colour the graph does not use makes visible which areas a drawing clears and
    // which it leaves alone.
    FillBox(0, 0, ScreenWidth - 1, ScreenHeight - 1, Untouched);
    State = ProgramState{};
    State.OndokeiEki = TempCurve;
    State.KiatukeiEki = PressCurve;
    State.GrphBack = Back;
    State.GrphMemori = Grid;
    State.GrphYokoMozi = Lettering;
    // The gauge colours differ from the graph's as well, so a gauge redrawn during a test cannot
    // be mistaken for a curve.
    State.OndokeiMemori = 1, State.OndokeiGlass = 2, State.OndokeiGlassWaku = 3;
    State.OndokeiMozi = 5, State.KiatukeiMemori = 7, State.KiatukeiGlass = 8;
    State.KiatukeiGlassWaku = 10, State.KiatukeiMozi = 11;
    // The drawn limits start equal to the current ones. A difference between them is what makes a
    // recording redraw the page, so a test that wants this changes one side.
    State.Min = State.DrawnMin = -10;
    State.Max = State.DrawnMax = 100;
    State.Min2 = State.DrawnMin2 = 800;
    State.Max2 = State.DrawnMax2 = 1200;
    State.TempPixelsPerDegree = 330.0f / 110;  // 3: 20 degC at y 260
    State.PressPixelsPerHpa = 330.0f / 400;    // 0.825: 1013 hPa at y 174.275
    State.Zikan = 0;
    State.StartTime = MakeDateTime(2024, 3, 5, 10, 37, 0);
  }

  // The two calls together make one sample: after one pair SampleCount has grown by 1, and both
  // readings share an index and a column.
  static void Record(float p, float v) {
    RecordPressure(p);
    RecordTemperature(v);
  }

  // Samples 0..count-1 at a constant pair, as a recording leaves them.
  static void FillSamples(int count, float p, float v) {
    // Writes the stored form, pressure times 10 and temperature times 100, so 1013 becomes 10130
    // and 20 becomes 2000. SampleCount is left alone; the tests set it to choose how much of the
    // data is in use.
    for (int i = 0; i < count; ++i) {
      State.PressSamples[i] = p * 10;
      State.TempSamples[i] = v * 100;
    }
  }
};

// ---- Recording and the page view ------------------------------------------------------

TEST_F(GraphTest, FirstSampleIsStoredAndPlottedAsTwoPointsAtX70) {
  DrawGraphPage();
  // Empties the rectangle that drawing the page left behind, so the next one holds the sample
  // alone.
  TakeDirtyRect();
  Record(1013, 20);
  EXPECT_EQ(State.PressSamples[0], 10130.0f);
  EXPECT_EQ(State.TempSamples[0], 2000.0f);
  EXPECT_EQ(State.SampleCount, 1.0f);
  EXPECT_EQ(State.PageStart, 0.0f);
  EXPECT_EQ(PixelAt(70, 260), TempCurve);
  EXPECT_EQ(PixelAt(70, 174), PressCurve);
  // The rectangle spans exactly one column, from the pressure point to the temperature point. A
  // first sample is thus two single pixels, without the doubling that segments get.
  const DirtyRect d = TakeDirtyRect();
  EXPECT_EQ(d.X0, 70);
  EXPECT_EQ(d.X1, 70);
  EXPECT_EQ(d.Y0, 174);
  EXPECT_EQ(d.Y1, 260);
  // The last point keeps the unrounded position (174.275, not 174), because the next segment
  // starts from it.
  EXPECT_FLOAT_EQ(State.PageLastPoint.X, 70);
  EXPECT_FLOAT_EQ(State.PageLastPoint.TempY, 260);
  EXPECT_FLOAT_EQ(State.PageLastPoint.PressY, 174.275f);
}

// 20.12 degC lies at y 259.64 and 1012.9 hPa at y 174.3575: the page doubles the temperature
// by +0.9 (row 261) and the pressure by -0.8 (still row 174); the overview doubles them by
// +0.8 (still row 260) and -0.9 (row 173).
TEST_F(GraphTest, EachViewDoublesItsCurvesByItsOwnOffsets) {
  DrawGraphPage();
  // Two samples are needed because the doubling belongs to segments. The second lies at 71.1, so
  // column 71 holds the end of the first segment.
  Record(1012.9f, 20.12f);
  Record(1012.9f, 20.12f);
  Screen shown = Snapshot();
  EXPECT_EQ(RowsOfColour(shown, 71, TempCurve), (std::set<int>{260, 261}));
  EXPECT_EQ(RowsOfColour(shown, 71, PressCurve), (std::set<int>{174}));

  // With 10 samples, samples 0 and 1 lie at columns 70 and 103, so column 80 is inside the first
  // segment.
  FillSamples(11, 1012.9f, 20.12f);
  State.SampleCount = 10;
  DrawOverview();
  shown = Snapshot();
  EXPECT_EQ(RowsOfColour(shown, 80, TempCurve), (std::set<int>{260}));
  EXPECT_EQ(RowsOfColour(shown, 80, PressCurve), (std::set<int>{173, 174}));
}

TEST_F(GraphTest, RecordingASampleDrawsOnlyItsSegment) {
  DrawGraphPage();
  // These are samples 0 to 4; the last of them lies at 70 + 4 * 1.1 = 74.4.
  for (int i = 0; i < 5; ++i) Record(1013, 20);
  TakeDirtyRect();
  Record(1013, 25);  // from x 74.4 to x 75.5, temperature rows 260 to 245
  const DirtyRect d = TakeDirtyRect();
  ASSERT_FALSE(d.Empty());
  // The bounds allow for rounding and for the doubled lines: 75.5 rounds to column 76, the
  // temperature doubles down to row 261 and the pressure up to row 173.
  EXPECT_GE(d.X0, 74);
  EXPECT_LE(d.X1, 76);
  EXPECT_GE(d.Y0, 173);
  EXPECT_LE(d.Y1, 261);
  EXPECT_EQ(PixelAt(76, 245), TempCurve);
}

TEST_F(GraphTest, PageFillsToColumn399AndSample300StartsTheNextPage) {
  DrawGraphPage();
  for (int i = 0; i < 300; ++i) Record(1013, 20);
  EXPECT_EQ(State.SampleCount, 300.0f);
  EXPECT_EQ(State.PageStart, 0.0f);
  // Sample 299 lies at 70 + 299 * 1.1 = 398.9, which rounds to column 399. One more step would
  // pass the right edge at 400.
  EXPECT_FLOAT_EQ(State.PageLastPoint.X, 398.9f);
  EXPECT_EQ(PixelAt(399, 260), TempCurve);
  EXPECT_EQ(PixelAt(399, 174), PressCurve);

  Record(1013, 25);
  EXPECT_EQ(State.PageStart, 300.0f);
  EXPECT_EQ(State.SampleCount, 301.0f);
  EXPECT_EQ(PixelAt(70, 245), TempCurve);
  EXPECT_EQ(PixelAt(70, 174), PressCurve);
  const Screen shown = Snapshot();
  // One pixel per curve shows two things: the old page was cleared, and the new page's first
  // sample is not joined to the last sample of the old one.
  EXPECT_EQ(CountInBox(shown, TempCurve, 0, 0, 639, 399), 1);
  EXPECT_EQ(CountInBox(shown, PressCurve, 0, 0, 639, 399), 1);

  // The new page's labels count from the page start.
  std::vector<Label> labels = {Number(55, 365, 30), Number(165, 365, 40), Number(275, 365, 50),
                               Number(385, 365, 60), Symbol(370, 386, "S")};
  EXPECT_TRUE(ShowsInk(shown, InkOf(labels), Lettering, 49, 358, 440, 399));
}

TEST_F(GraphTest, PageLabelsOfBothModes) {
  // The minute cases start with empty label lists because theirs follow a pattern and are filled
  // in below.
  struct Case {
    const char* Name;
    int16_t Zikan;
    float PageStart;
    double StartTime;
    std::vector<Label> Labels;
  };
  const double fifth = MakeDateTime(2024, 3, 5, 10, 37, 0);
  // Three hours after 21:10 is past midnight, so the labels must turn from the 31st to the 1st.
  const double lastOfMarch = MakeDateTime(2024, 3, 31, 21, 10, 0);
  std::vector<Case> cases = {
      {"tenths, first page", 0, 0, fifth,
       {Number(55, 365, 0), Number(165, 365, 10), Number(275, 365, 20), Number(385, 365, 30),
        Symbol(370, 386, "S")}},
      {"tenths, last page", 0, 11700, fifth,
       {Number(55, 365, 1170), Number(165, 365, 1180), Number(275, 365, 1190),
        Number(385, 365, 1200), Symbol(370, 386, "S")}},
      {"minutes, 10:37 on the 5th, first page", 1, 0, fifth, {}},
      {"minutes, 10:37 on the 5th, second page", 1, 300, fifth, {}},
      {"minutes, across the end of the month", 1, 0, lastOfMarch, {}},
  };
  // The labels stand 60 samples apart: at one sample a minute that is an hour, or 66 pixels. They
  // show the hour without its minutes, so 10:37 reads 10.
  const int xs[] = {50, 116, 182, 248, 314, 380};
  for (int k = 0; k < 6; ++k) {
    AddDayHour(cases[2].Labels, xs[k], 5, 10 + k);
    // The second page starts at sample 300, five hours after the first.
    AddDayHour(cases[3].Labels, xs[k], 5, 15 + k);
    AddDayHour(cases[4].Labels, xs[k], k < 3 ? 31 : 1, (21 + k) % 24);
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    // The cases share one State and one screen, so each starts again from the fixture's setup.
    SetUp();
    State.Zikan = c.Zikan;
    State.PageStart = c.PageStart;
    State.SampleCount = c.PageStart;
    State.StartTime = c.StartTime;
    DrawGraphPage();
    const Screen shown = Snapshot();
    EXPECT_TRUE(ShowsInk(shown, InkOf(c.Labels), Lettering, 49, 358, 440, 399));
  }
}

TEST_F(GraphTest, PageGridAndClearedRegions) {
  // The narrower range gets the finer grid: a range of 40 has 8.25 pixels per degree and a line on
  // each one, while a range of 50 has 6.6 and keeps to steps of 5.
  const struct {
    const char* Name;
    float Min, Max;
    int FinestStep;
  } cases[] = {{"defaults: lines every 5 degC", -10, 100, 5},
               {"range 40: lines every degree", 0, 40, 1},
               {"range 50: still every 5 degC", -10, 40, 5}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    SetUp();
    State.Min = c.Min;
    State.Max = c.Max;
    State.TempPixelsPerDegree = 330.0f / (c.Max - c.Min);
    DrawGraphPage();
    const Screen shown = Snapshot();
    // The expected rows use the same rounding as the pen, with ties to even. Column 75 lies
    // between the vertical lines at 70 and 92, so what it shows in the grid colour are horizontal
    // lines.
    std::set<int> rows;
    for (int v = static_cast<int>(c.Min); v <= c.Max; v += c.FinestStep)
      rows.insert(static_cast<int>(std::nearbyint(350.0f - (v - c.Min) * State.TempPixelsPerDegree)));
    EXPECT_EQ(RowsOfColour(shown, 75, Grid), rows);

    // A vertical line stands every 20 samples, which is 22 pixels.
    const std::set<int> columns = {70,  92,  114, 136, 158, 180, 202, 224,
                                   246, 268, 290, 312, 334, 356, 378, 400};
    EXPECT_EQ(ColumnsOfColour(shown, 21, Grid), columns);
    std::set<int> full;
    for (int y = 20; y <= 350; ++y) full.insert(y);
    EXPECT_EQ(RowsOfColour(shown, 92, Grid), full);

    // Two areas are cleared: columns 70 to 400 for the plot, and from row 358 down the wider strip
    // of columns 49 to 440, since labels reach past both sides of the plot. The points sit on
    // either side of these borders.
    const struct {
      int X, Y, Colour;
    } pixels[] = {{70, 0, Back},        {400, 399, Back},      {69, 357, Untouched},
                  {401, 357, Untouched}, {49, 358, Back},       {48, 358, Untouched},
                  {440, 399, Back},      {441, 399, Untouched}, {69, 0, Untouched}};
    for (const auto& p : pixels)
      EXPECT_EQ(At(shown, p.X, p.Y), p.Colour) << "at (" << p.X << "," << p.Y << ")";
  }
}

TEST_F(GraphTest, ChangedLimitsRedrawThePageWithTheNewScale) {
  DrawGraphPage();
  for (int i = 0; i < 10; ++i) Record(1013, 20);
  // An automatic rescale of the thermometer between two samples.
  State.Max = 110;
  // The order matters: the gauge brings the pixel factor up to date with the new maximum, and the
  // recording then redraws the page with that factor.
  DrawThermometer();  // factor 2.75: 20 degC now at y 267.5, row 268
  Record(1013, 20);
  EXPECT_EQ(State.DrawnMax, 110.0f);
  Screen shown = Snapshot();
  // Column 75 belongs to samples recorded before the change, so finding them on the new row proves
  // that the whole page was redrawn and not just the new segment. Both strokes of the doubled
  // line, at 267.5 and 268.4, round to row 268.
  EXPECT_EQ(RowsOfColour(shown, 75, TempCurve), (std::set<int>{268}));
  EXPECT_EQ(RowsOfColour(shown, 81, TempCurve), (std::set<int>{268}));
  EXPECT_NE(PixelAt(82, 268), TempCurve);  // nothing past the newest sample at x 81

  // The same for the barometer's minimum, through RecordPressure.
  State.Min2 = 900;
  DrawBarometer();  // factor 1.1: 1013 hPa at y 225.7, doubled to row 225
  Record(1013, 20);
  // The recording has taken over the new limit, so the next sample does not cause another redraw.
  EXPECT_EQ(State.DrawnMin2, 900.0f);
  shown = Snapshot();
  EXPECT_EQ(RowsOfColour(shown, 75, PressCurve), (std::set<int>{225, 226}));
  // Ten samples and one after each change: a redraw must not count as a sample.
  EXPECT_EQ(State.SampleCount, 12.0f);
}

// During a pause SampleCount is the index of the last stored sample, and a redraw plots the
// page up to and including it.
TEST_F(GraphTest, RedrawPlotsThePageUpToAndIncludingSampleCount) {
  FillSamples(6, 1013, 20);
  State.TempSamples[5] = 9000;  // 90 degC, y 50
  // Sample 4 lies at 74.4, so nothing may appear from column 75 on. The spike in slot 5 would show
  // up there if the redraw went one sample too far.
  State.SampleCount = 4;
  RedrawGraphPage();
  Screen shown = Snapshot();
  EXPECT_EQ(At(shown, 74, 260), TempCurve);
  EXPECT_EQ(CountInBox(shown, TempCurve, 75, 0, 400, 399), 0);

  // Now the spike is the last sample in range, and its row 50 must be reached.
  State.SampleCount = 5;
  RedrawGraphPage();
  shown = Snapshot();
  EXPECT_GT(CountInBox(shown, TempCurve, 70, 50, 400, 50), 0);

  // A later page starts its curves at its own first sample.
  FillSamples(320, 1013, 20);
  // Sample 310 is the tenth after the page start and lies at 70 + 11 = 81, so column 82 onwards
  // stays free of the curve.
  State.PageStart = 300;
  State.SampleCount = 310;
  RedrawGraphPage();
  shown = Snapshot();
  EXPECT_EQ(At(shown, 70, 260), TempCurve);
  EXPECT_EQ(At(shown, 81, 260), TempCurve);
  EXPECT_EQ(CountInBox(shown, TempCurve, 82, 0, 400, 399), 0);
}

TEST_F(GraphTest, SampleCountNeverPassesTheLimit) {
  DrawGraphPage();
  // The values change with k, so a slot tells which record wrote it. They stay inside the limits
  // of both gauges.
  for (int k = 0; k < 12050; ++k) {
    Record(1000 + static_cast<float>(k % 7), static_cast<float>(k % 50));
    ASSERT_LE(State.SampleCount, 12000.0f) << "after record " << k;
  }
  EXPECT_EQ(State.SampleCount, 12000.0f);
  // The limit falls on a page boundary: the last page begins at 12000 and its samples are
  // points at x 70.
  EXPECT_EQ(State.PageStart, 12000.0f);
  // Slot 11999 keeps its own record. The 50 records from k = 12000 on all go into slot 12000,
  // which ends with the last one, k = 12049.
  EXPECT_EQ(State.TempSamples[11999], 100.0f * (11999 % 50));
  EXPECT_EQ(State.TempSamples[12000], 100.0f * (12049 % 50));
  EXPECT_EQ(State.PressSamples[12000], 10.0f * (1000 + 12049 % 7));
  const Screen shown = Snapshot();
  EXPECT_EQ(CountInBox(shown, TempCurve, 71, 0, 400, 399), 0);
  EXPECT_EQ(CountInBox(shown, PressCurve, 71, 0, 400, 399), 0);
}

TEST_F(GraphTest, AtTheLimitMidPageTheCurveGrowsAVerticalLine) {
  FillSamples(11950, 1013, 20);
  // This start is not a multiple of 300, on purpose: the page would next turn at 12100, past the
  // limit, so recording stops advancing in the middle of the page.
  State.PageStart = 11800;
  State.SampleCount = 11950;
  RedrawGraphPage();
  while (State.SampleCount < 12000) Record(1013, 20);
  // The index stays at 12000, column 70 + 200 * 1.1 = 290. Going from 20 to 50 degrees and back
  // therefore draws straight up to row 170 and down again.
  Record(1013, 50);
  Record(1013, 20);
  EXPECT_EQ(State.SampleCount, 12000.0f);
  EXPECT_EQ(State.PageStart, 11800.0f);
  // Rows 170 to 261 at x 290, except where the pressure curve (rows 173, 174) crosses it.
  for (int y = 170; y <= 261; ++y) {
    if (y == 173 || y == 174) continue;
    ASSERT_EQ(PixelAt(290, y), TempCurve) << "row " << y;
  }
}

TEST_F(GraphTest, CorruptIndicesStayInsideTheSampleSlots) {
  DrawGraphPage();
  // The count is far beyond the limit; the reading must land in the last slot, 12000, and the
  // count must come back to the limit.
  State.SampleCount = 20000;
  State.PageStart = 11900;
  Record(1013, 20);
  EXPECT_EQ(State.TempSamples[12000], 2000.0f);
  EXPECT_EQ(State.SampleCount, 12000.0f);
  // These calls have no result to compare. The test asks that an index just outside either end of
  // the arrays is accepted without harm.
  PlotPageSample(-1);
  PlotPageSample(12001);
  PlotOverviewSample(-5);
  PlotOverviewSample(SampleSlots);
}

// ---- Overview -------------------------------------------------------------------------

TEST_F(GraphTest, OverviewStepsByRecordingLength) {
  // Most bands are given by their first and last count, so a threshold moved by one fails. Grid
  // and label steps change together, while the plot step has thresholds of its own: 330 to 331
  // changes only the plot step, 1209 to 1210 only the other two. Up to 330 samples each has at
  // least one pixel, and none is skipped.
  const struct {
    float Count;
    int Grid, Label, Plot;
  } rows[] = {
      {0, 1, 5, 1},          {14, 1, 5, 1},         {15, 5, 10, 1},        {30, 5, 10, 1},
      {31, 5, 20, 1},        {60, 5, 20, 1},        {61, 10, 30, 1},       {120, 10, 30, 1},
      {121, 20, 60, 1},      {179, 20, 60, 1},      {180, 30, 100, 1},     {309, 30, 100, 1},
      {310, 60, 200, 1},     {330, 60, 200, 1},     {331, 60, 200, 2},     {609, 60, 200, 2},
      {610, 200, 500, 2},    {660, 200, 500, 2},    {661, 200, 500, 3},    {1000, 200, 500, 3},
      {1001, 200, 500, 4},   {1209, 200, 500, 4},   {1210, 500, 1000, 4},  {1660, 500, 1000, 4},
      {1661, 500, 1000, 5},  {2000, 500, 1000, 5},  {2001, 500, 1000, 7},  {4999, 500, 1000, 7},
      {5000, 1000, 2000, 7}, {5001, 1000, 2000, 10}, {12000, 1000, 2000, 10},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.Count);
    const OverviewSteps s = OverviewStepsFor(r.Count);
    EXPECT_EQ(s.Grid, r.Grid);
    EXPECT_EQ(s.Label, r.Label);
    EXPECT_EQ(s.Plot, r.Plot);
  }
}

TEST_F(GraphTest, OverviewGridAndLabels) {
  // The axis covers at least 10 samples, so a count of 0 or 5 gives the same one. Its labels fall
  // on samples 0, 5 and 10 and show whole seconds, which is why half a second reads 0. At 5000
  // samples the label step of 2000 spans 132 pixels, hence 58, 190 and 322.
  struct Case {
    const char* Name;
    int16_t Zikan;
    float Count;
    std::set<int> GridColumns;
    std::vector<Label> Labels;
  };
  std::set<int> everySample;  // N = 10: a line every 33 pixels
  for (int x = 70; x <= 400; x += 33) everySample.insert(x);
  const std::set<int> fifths = {70, 136, 202, 268, 334, 400};
  std::vector<Case> cases = {
      {"5 samples, tenths: N is 10", 0, 5, everySample,
       {Number(58, 365, 0), Number(223, 365, 0), Number(388, 365, 1), Symbol(370, 386, "S")}},
      {"no samples, tenths: the same axis", 0, 0, everySample,
       {Number(58, 365, 0), Number(223, 365, 0), Number(388, 365, 1), Symbol(370, 386, "S")}},
      {"1000 samples, tenths", 0, 1000, fifths,
       {Number(58, 365, 0), Number(223, 365, 50), Number(388, 365, 100), Symbol(370, 386, "S")}},
      {"5000 samples, tenths", 0, 5000, fifths,
       {Number(58, 365, 0), Number(190, 365, 200), Number(322, 365, 400), Symbol(370, 386, "S")}},
      {"5 samples, minutes", 1, 5, everySample, {}},
      {"12000 samples, minutes", 1, 12000, {}, {}},
  };
  // Samples 0, 5 and 10 are the minutes 10:37, 10:42 and 10:47, which share a day and an hour.
  for (int x : {50, 215, 380}) AddDayHour(cases[4].Labels, x, 5, 10);
  // Every 2000 minutes from 10:37 on the 5th: 33, 66, 100, 133, 166 and 200 hours on.
  const struct {
    // Only whole hours are added to the start: 4000 minutes count as 66 hours, which leads from
    // 10:37 on the 5th to hour 4 on the 8th. A step of 2000 samples in 12000 is 55 pixels.
    int X, Day, Hour;
  } long_labels[] = {{50, 5, 10},  {105, 6, 19},  {160, 8, 4},  {215, 9, 14},
                     {270, 10, 23}, {325, 12, 8}, {380, 13, 18}};
  for (const auto& l : long_labels) AddDayHour(cases[5].Labels, l.X, l.Day, l.Hour);
  // A line every 1000 of 12000 samples: every 27.5 pixels, ties rounded to even.
  cases[5].GridColumns = {70, 98, 125, 152, 180, 208, 235, 262, 290, 318, 345, 372, 400};

  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    SetUp();
    // Constant readings keep both curves at rows near 260 and 174, so they cannot hide a grid line
    // in row 21. SetUp has just cleared the samples, so they are filled in again for each case.
    FillSamples(12001, 1013, 20);
    State.Zikan = c.Zikan;
    State.SampleCount = c.Count;
    DrawOverview();
    const Screen shown = Snapshot();
    EXPECT_EQ(ColumnsOfColour(shown, 21, Grid), c.GridColumns);
    EXPECT_TRUE(ShowsInk(shown, InkOf(c.Labels), Lettering, 49, 358, 440, 399));
  }
}

TEST_F(GraphTest, OverviewClearsItsRegionsAndWithoutSamplesDrawsNoCurves) {
  FillSamples(12001, 1013, 20);
  // The slots hold readings, but none belongs to the recording. The overview goes by SampleCount
  // and must leave even sample 0 undrawn.
  State.SampleCount = 0;
  DrawOverview();
  const Screen shown = Snapshot();
  EXPECT_EQ(CountInBox(shown, TempCurve, 0, 0, 639, 399), 0);
  EXPECT_EQ(CountInBox(shown, PressCurve, 0, 0, 639, 399), 0);
  EXPECT_EQ(At(shown, 70, 0), Back);
  EXPECT_EQ(At(shown, 400, 360), Back);
  EXPECT_EQ(At(shown, 69, 0), Untouched);
  EXPECT_EQ(At(shown, 401, 357), Untouched);
  EXPECT_EQ(At(shown, 49, 399), Back);
  EXPECT_EQ(At(shown, 48, 399), Untouched);
  EXPECT_EQ(At(shown, 440, 358), Back);
  EXPECT_EQ(At(shown, 441, 358), Untouched);
}

// Samples off the plotting step are spikes to 90 degC (y 50), which must never show; the
// first sample on the step dips to 0 degC (y 320) and the last one on it rises to 50 degC
// (y 170), both of which must show.
TEST_F(GraphTest, OverviewPlotsEveryFthSampleUpToSampleCount) {
  // Step is the plot step for that count. Where it does not divide the count, the last plotted
  // sample lies before the end: for 1000 it is 1000 / 3 * 3 = 999.
  const struct {
    int Count, Step;
  } cases[] = {{1000, 3}, {2000, 5}, {5000, 7}, {12000, 10}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Count);
    SetUp();
    FillSamples(12001, 1013, 20);
    for (int r = 0; r <= c.Count; ++r)
      if (r % c.Step != 0) State.TempSamples[r] = 9000;
    // Set after the spikes and on multiples of the step, so these two samples are among the
    // plotted ones.
    State.TempSamples[c.Step] = 0;
    State.TempSamples[c.Count / c.Step * c.Step] = 5000;
    State.SampleCount = static_cast<float>(c.Count);
    DrawOverview();
    const Screen shown = Snapshot();
    // The highest plotted reading is 50 degrees at row 170. A single spike would draw its line up
    // through the rows above, down to 165, which must stay empty of this colour.
    EXPECT_EQ(CountInBox(shown, TempCurve, 0, 0, 639, 165), 0);
    EXPECT_GT(CountInBox(shown, TempCurve, 70, 320, 80, 320), 0);
    EXPECT_GT(CountInBox(shown, TempCurve, 390, 170, 400, 170), 0);
    EXPECT_EQ(At(shown, 70, 260), TempCurve);  // the first sample
  }
}

TEST_F(GraphTest, OverviewPointsFollowTheRecordingWidth) {
  FillSamples(6, 1013, 20);
  State.TempSamples[5] = 5000;  // 50 degC, y 170
  State.SampleCount = 5;        // N is 10: sample 5 lies at x 235
  DrawOverview();
  const Screen shown = Snapshot();
  // Sample 5 equals SampleCount here, so the overview includes the sample at that index, as the
  // page redraw does. It lies at 70 + 5 / 10 * 330 = 235, and the right half of the plot stays
  // empty.
  EXPECT_EQ(At(shown, 235, 170), TempCurve);
  EXPECT_EQ(CountInBox(shown, TempCurve, 236, 0, 400, 399), 0);
  EXPECT_FLOAT_EQ(State.OverviewLastPoint.X, 235);
  EXPECT_FLOAT_EQ(State.OverviewLastPoint.TempY, 170);
  // The stored point is the true position, without the offset that doubles the line.
  EXPECT_FLOAT_EQ(State.OverviewLastPoint.PressY, 174.275f);
}

}  // namespace
