#include "display/graph.h"

#include <cmath>
#include <iterator>

#include "core/numtext.h"
#include "core/ondo.h"
#include "core/recording.h"
#include "display/geometry.h"
#include "display/glyphs.h"
#include "platform/os/clock.h"
#include "platform/screen/graphics.h"

namespace {

constexpr int PageGridStep = 20;  // samples between vertical grid lines of a page

// Offsets that double each curve into a line about two pixels thick: the temperature
// downwards, the pressure upwards, by different amounts in the two views.
constexpr float PageTempOffset = 0.9f;
constexpr float PagePressOffset = 0.8f;
constexpr float OverviewTempOffset = 0.8f;
constexpr float OverviewPressOffset = 0.9f;

// Overview grid step c and label step b, by sample count.
struct OverviewGridRow {
  float Below;  // SampleCount below this
  int Grid, Label;
};
constexpr OverviewGridRow OverviewGridTable[] = {
    {15, 1, 5},       {31, 5, 10},      {61, 5, 20},      {121, 10, 30},    {180, 20, 60},
    {310, 30, 100},   {610, 60, 200},   {1210, 200, 500}, {5000, 500, 1000}, {INFINITY, 1000, 2000},
};
static_assert(std::size(OverviewGridTable) == 10, "ten ranges of sample counts");

// Overview plotting step f, by sample count: the curves thin out as the recording grows.
struct OverviewPlotRow {
  float UpTo;  // SampleCount up to and including this
  int Plot;
};
constexpr OverviewPlotRow OverviewPlotTable[] = {
    {330, 1}, {660, 2}, {1000, 3}, {1660, 4}, {2000, 5}, {5000, 7}, {INFINITY, 10},
};
static_assert(std::size(OverviewPlotTable) == 7, "seven ranges of sample counts");

bool IsSlot(int i) { return i >= 0 && i <= SampleLimit; }

// Horizontal grid on the temperature scale, common to both views.
void DrawTemperatureGrid() {
  const int from = RoundToInt(State.Min);
  const int to = RoundToInt(State.Max);
  auto lines = [&](int step) {
    for (int v = from; v <= to; v += step) {
      const float y = TempToY(static_cast<float>(v));
      DrawLine(GraphLeftX, y, GraphRightX, y, State.GrphMemori);
    }
  };
  lines(10);
  lines(5);
  if (State.Max - State.Min < 50) lines(1);
}

void VerticalGridLine(float x) { DrawLine(x, ScaleTopY, x, ScaleBottomY, State.GrphMemori); }

// Day of the month over "D" on the upper row and hour over "H" on the lower, from x.
void DayHourLabel(float x, double t) {
  MovePen(x, 366);
  DrawNumberGlyphs(static_cast<int16_t>(DayOfMonth(t)), State.GrphYokoMozi);
  DrawSymbolGlyphs("D", State.GrphYokoMozi);
  MovePen(x, 386);
  DrawNumberGlyphs(static_cast<int16_t>(HourOf(t)), State.GrphYokoMozi);
  DrawSymbolGlyphs("H", State.GrphYokoMozi);
}

void SecondsUnitLabel() {
  MovePen(370, 386);
  DrawSymbolGlyphs("S", State.GrphYokoMozi);
}

void ClearLabelStrip() { FillBox(49, 358, 440, 399, State.GrphBack); }

struct Curves {
  float X, TempY, PressY;
};

Curves SampleAt(int i, float x) {
  const float t = TempOfSample(State.TempSamples[i]);
  const float p = PressOfSample(State.PressSamples[i]);
  return {x, TempToY(t), PressToY(p)};
}

void PlotFirstPoints(const Curves& c) {
  PlotPoint(c.X, c.TempY, State.OndokeiEki);
  PlotPoint(c.X, c.PressY, State.KiatukeiEki);
}

}  // namespace

OverviewSteps OverviewStepsFor(float sampleCount) {
  OverviewSteps steps{1, 5, 1};
  for (const OverviewGridRow& row : OverviewGridTable) {
    if (sampleCount < row.Below) {
      steps.Grid = row.Grid;
      steps.Label = row.Label;
      break;
    }
  }
  for (const OverviewPlotRow& row : OverviewPlotTable) {
    if (sampleCount <= row.UpTo) {
      steps.Plot = row.Plot;
      break;
    }
  }
  return steps;
}

void DrawGraphPage() {
  FillBox(70, 0, 400, 399, State.GrphBack);
  ClearLabelStrip();
  DrawTemperatureGrid();
  for (int q = 0; q <= PageSamples; q += PageGridStep)
    VerticalGridLine(static_cast<float>(q) * PageStep + GraphLeftX);

  if (MinuteMode()) {
    // A page lasts five hours; a label every hour.
    const double base = State.StartTime + 5 * OneHour() * std::floor(State.PageStart / 300.0f);
    for (int q = 0; q <= PageSamples; q += 60)
      DayHourLabel(static_cast<float>(q) * PageStep + 50.0f, base + OneHour() * (q / 60));
  } else {
    // Seconds since the first sample, every ten seconds.
    for (int q = 0; q <= PageSamples; q += 100) {
      MovePen(static_cast<float>(q) * PageStep + 55.0f, 365);
      DrawNumberGlyphs(RoundToInt((static_cast<float>(q) + State.PageStart) / 10.0f),
                       State.GrphYokoMozi);
    }
    SecondsUnitLabel();
  }
}

void RedrawGraphPage() {
  DrawGraphPage();
  const int last = SampleSlot(State.SampleCount);
  for (int i = SampleSlot(State.PageStart); i <= last; ++i) PlotPageSample(i);
}

[[gnu::hot]] void PlotPageSample(int i) {
  if (!IsSlot(i)) return;
  const Curves now = SampleAt(i, PageX(static_cast<float>(i)));
  if (static_cast<float>(i) == State.PageStart) {
    PlotFirstPoints(now);
  } else {
    const LastPoint& last = State.PageLastPoint;
    DrawLine(last.X, last.TempY + PageTempOffset, now.X, now.TempY + PageTempOffset,
             State.OndokeiEki);
    DrawLine(last.X, last.TempY, now.X, now.TempY, State.OndokeiEki);
    DrawLine(last.X, last.PressY, now.X, now.PressY, State.KiatukeiEki);
    DrawLine(last.X, last.PressY - PagePressOffset, now.X, now.PressY - PagePressOffset,
             State.KiatukeiEki);
  }
  State.PageLastPoint = {now.X, now.TempY, now.PressY};
}

void DrawOverview() {
  FillBox(70, 0, 400, 360, State.GrphBack);
  ClearLabelStrip();
  DrawTemperatureGrid();

  const OverviewSteps steps = OverviewStepsFor(State.SampleCount);
  const float n = OverviewDivisor();
  const int last = SampleSlot(n);  // the divisor as a whole index, so the loops are bounded
  auto xOf = [&](int r) { return static_cast<float>(r) / n * OverviewWidth; };

  for (int r = 0; r <= last; r += steps.Grid) VerticalGridLine(xOf(r) + GraphLeftX);

  for (int r = 0; r <= last; r += steps.Label) {
    if (MinuteMode()) {
      DayHourLabel(xOf(r) + 50.0f, State.StartTime + OneHour() * (r / 60));
    } else {
      MovePen(xOf(r) + 58.0f, 365);
      DrawNumberGlyphs(RoundToInt(static_cast<float>(r) / 10.0f), State.GrphYokoMozi);
    }
  }
  if (!MinuteMode()) SecondsUnitLabel();

  if (State.SampleCount == 0) return;
  const int count = SampleSlot(State.SampleCount);
  for (int r = 0; r <= count; r += steps.Plot) PlotOverviewSample(r);
}

void PlotOverviewSample(int r) {
  if (!IsSlot(r)) return;
  const Curves now = SampleAt(r, OverviewX(static_cast<float>(r)));
  if (r == 0) {
    PlotFirstPoints(now);
  } else {
    const LastPoint& last = State.OverviewLastPoint;
    DrawLine(last.X, last.TempY, now.X, now.TempY, State.OndokeiEki);
    DrawLine(last.X, last.TempY + OverviewTempOffset, now.X, now.TempY + OverviewTempOffset,
             State.OndokeiEki);
    DrawLine(last.X, last.PressY, now.X, now.PressY, State.KiatukeiEki);
    DrawLine(last.X, last.PressY - OverviewPressOffset, now.X, now.PressY - OverviewPressOffset,
             State.KiatukeiEki);
  }
  State.OverviewLastPoint = {now.X, now.TempY, now.PressY};
}
