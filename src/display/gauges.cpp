#include "display/gauges.h"

#include <cmath>
#include <iterator>

#include "core/numtext.h"
#include "core/ondo.h"
#include "display/geometry.h"
#include "display/glyphs.h"
#include "platform/screen/graphics.h"

namespace {

constexpr float ScaleLengthPx = ScaleBottomY - ScaleTopY;  // 330 px
constexpr float NumberPenBase = 347.0f;  // pen row of a number at the minimum, 3 above its mark
constexpr float ColumnBottom = 365.0f;   // bottom row of both liquid columns

// One family of scale marks: the loop step, the mark's columns, and the range below which
// the family is drawn at all and below which it carries numbers.
struct MarkFamily {
  int Step;
  float X1, X2;
  float DrawnBelow;   // range limit for the marks; infinite = always
  float NumberBelow;  // range limit for the numbers; infinite = always
};

constexpr float Always = INFINITY;

// Major, middle and unit marks in drawing order: each later family is shorter, so the ends
// of a longer mark at the same value stay visible.
constexpr MarkFamily ThermoMarks[] = {
    {10, 3, 27, Always, Always},
    {5, 5, 25, Always, 60},
    {1, 5, 25, 50, 20},
};
static_assert(std::size(ThermoMarks) == 3, "major, middle and unit marks");

constexpr MarkFamily BaroMarks[] = {
    {50, 453, 492, Always, Always},
    {10, 455, 489, Always, 200},
    {1, 460, 485, 50, 20},
};
static_assert(std::size(BaroMarks) == 3, "major, middle and unit marks");

// What distinguishes the two instruments; the drawing and the column logic are shared.
struct Instrument {
  float& Min;
  float& Max;
  float& Factor;
  int16_t& LiquidTop;
  float& ShownValue;
  float (*ToY)(float);
  const MarkFamily (&Marks)[3];
  float NumberX;
  float TubeX1, TubeX2;  // inside of the tube, where the column is painted
  int16_t& MarkColour;
  int16_t& NumberColour;
  int16_t& LiquidColour;
  int16_t& GlassColour;
  float LowShownValue;  // below it the column is repainted from the bottom row
};

[[gnu::hot]] Instrument Thermometer() {
  return {.Min = State.Min, .Max = State.Max,
          .Factor = State.TempPixelsPerDegree, .LiquidTop = State.ThermoLiquidTop,
          .ShownValue = State.ThermoShownValue, .ToY = TempToY, .Marks = ThermoMarks,
          .NumberX = 27, .TubeX1 = 11, .TubeX2 = 19, .MarkColour = State.OndokeiMemori,
          .NumberColour = State.OndokeiMozi, .LiquidColour = State.OndokeiEki,
          .GlassColour = State.OndokeiGlass, .LowShownValue = -30};
}

[[gnu::hot]] Instrument Barometer() {
  return {.Min = State.Min2, .Max = State.Max2,
          .Factor = State.PressPixelsPerHpa, .LiquidTop = State.BaroLiquidTop,
          .ShownValue = State.BaroShownValue, .ToY = PressToY, .Marks = BaroMarks,
          .NumberX = 402, .TubeX1 = 466, .TubeX2 = 479, .MarkColour = State.KiatukeiMemori,
          .NumberColour = State.KiatukeiMozi, .LiquidColour = State.KiatukeiEki,
          .GlassColour = State.KiatukeiGlass, .LowShownValue = 700};
}

// The scale factor of a range. Limits are made sound when they are loaded and when the
// settings window closes, so a range of zero or less should never arrive; if it does, every
// value maps to the bottom row instead of to infinity.
float FactorFor(float range) {
  if (!(range > 0)) return 0;
  const float factor = ScaleLengthPx / range;
  return std::isfinite(factor) ? factor : 0;
}

// Marks and numbers of one instrument, on whole values from the rounded minimum to the
// rounded maximum; each placed with the real-valued minimum. The loop runs in int over the
// saturated 16-bit bounds, so it always ends.
void DrawScale(const Instrument& in) {
  const float range = in.Max - in.Min;
  const int from = RoundToInt(in.Min);
  const int to = RoundToInt(in.Max);
  for (const MarkFamily& family : in.Marks) {
    if (!(range < family.DrawnBelow)) continue;
    const bool numbered = range < family.NumberBelow;
    for (int v = from; v <= to; v += family.Step) {
      const float value = static_cast<float>(v);
      const float y = in.ToY(value);
      DrawLine(family.X1, y, family.X2, y, in.MarkColour);
      if (!numbered) continue;
      MovePen(in.NumberX, NumberPenBase - (value - in.Min) * in.Factor);
      DrawNumberGlyphs(static_cast<int16_t>(v), in.NumberColour);
    }
  }
}

// The column moves to v, which the scale already holds (the model took it in or clamped it).
[[gnu::hot]] void DrawColumn(const Instrument& in, float v) {
  const float y = in.ToY(v);
  if (in.LiquidTop == 0) {
    // Nothing shown since the redraw: the whole column from the bottom.
    FillBox(in.TubeX1, y, in.TubeX2, ColumnBottom, in.LiquidColour);
  } else if (v > in.ShownValue) {
    // A column at a very low value is repainted from the bottom as it rises.
    if (in.ShownValue < in.LowShownValue) in.LiquidTop = static_cast<int16_t>(ColumnBottom);
    FillBox(in.TubeX1, y, in.TubeX2, in.LiquidTop, in.LiquidColour);
  } else if (v < in.ShownValue) {
    // Only the strip the liquid left is emptied, at low values too: the column below the
    // new level still holds liquid.
    FillBox(in.TubeX1, y, in.TubeX2, in.LiquidTop, in.GlassColour);
  }
  in.LiquidTop = RoundToInt(y);
  in.ShownValue = v;
}

}  // namespace

void DrawThermometer() {
  State.ThermoLiquidTop = 0;
  State.ThermoShownValue = 0;
  FillBox(0, 0, 69, 399, State.GrphBack);
  DrawCircle(15, 370, 8, State.OndokeiGlassWaku);
  FloodFill(15, 370, State.OndokeiEki, State.OndokeiGlassWaku);
  State.ScaleLength = ScaleLengthPx;
  State.TempPixelsPerDegree = FactorFor(State.Max - State.Min);
  DrawScale(Thermometer());
  // The tube goes over the middle of the marks, leaving a tick on each side.
  DrawBox(10, 7, 20, 365, State.OndokeiGlassWaku);
  FillBox(11, 8, 19, 365, State.OndokeiGlass);
  // The strip that joins the column to the bulb, up to the minimum mark.
  FillBox(11, 350, 19, 365, State.OndokeiEki);
}

[[gnu::hot]] void DrawTemperatureColumn(float v) { DrawColumn(Thermometer(), v); }

void DrawBarometer() {
  State.BaroLiquidTop = 0;
  State.BaroShownValue = 0;
  FillBox(401, 0, 500, 399, State.GrphBack);
  State.ScaleLength = ScaleLengthPx;
  State.PressPixelsPerHpa = FactorFor(State.Max2 - State.Min2);
  DrawScale(Barometer());
  DrawBox(465, 7, 480, 365, State.KiatukeiGlassWaku);
  FillBox(466, 8, 479, 364, State.KiatukeiGlass);
}

[[gnu::hot]] void DrawPressureColumn(float p) { DrawColumn(Barometer(), p); }
