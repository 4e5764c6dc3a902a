/*
 * Keeps the sample record in State: readings noted for the display, samples stored by slot, page
 * turns, scale limits and alarm crossings. A new sample is written at the slot SampleCount names,
 * and AdvanceSampleCount then moves on, so both channels must be stored before the advance.
 * Pausing steps the count back onto the last stored sample and resuming steps it forward again,
 * with SteppedBack keeping the two paired. Alarm checks look at the two samples below SampleCount
 * and so expect the advanced, running count.
 */
#include "core/recording.h"

#include <algorithm>
#include <cmath>

#include "core/numtext.h"
#include "platform/os/clock.h"

namespace {

// Set when a pause, start or stop took SampleCount back from a stored sample (see the
// header): the next resume or start gives the step back.
bool SteppedBack = false;

struct DataRange {
  float THigh, TLow, PHigh, PLow;  // degC, hPa
};

// With nothing counted, the latest reading bytes go through the active tables and serve as both
// high and low. Otherwise the scan includes slot SampleCount itself, which during a pause holds
// the last stored sample.
DataRange RangeOfData() {
  if (State.SampleCount == 0) {
    const float t = State.ActiveTempTable[State.TempReading & 255];
    const float p = State.ActivePressTable[State.PressReading & 255];
    return {t, t, p, p};
  }
  // Seeds are in sample units, so they stand for -40 and 120 degC and for 700 and 1200 hPa. A high
  // below its seed or a low above it is reported as the seed.
  float tHigh = -4000, tLow = 12000, pHigh = 7000, pLow = 12000;
  const int last = std::min(static_cast<int>(State.SampleCount), SampleLimit);
  for (int i = 0; i <= last; ++i) {
    tHigh = std::max(tHigh, State.TempSamples[i]);
    tLow = std::min(tLow, State.TempSamples[i]);
    pHigh = std::max(pHigh, State.PressSamples[i]);
    pLow = std::min(pLow, State.PressSamples[i]);
  }
  return {TempOfSample(tHigh), TempOfSample(tLow), PressOfSample(pHigh), PressOfSample(pLow)};
}

// Rounds towards minus infinity, so -3 gives -10, not 0.
float FloorTens(float v) { return std::floor(v / 10.0f) * 10.0f; }

// New limits that take in a value outside the scale, on whole tens with a margin.
float RescaledMin(float v) { return std::floor((v - 5.0f) / 10.0f) * 10.0f; }
// The margin above v is more than 0 and at most 10: 41 gives 50, and so does 49.9. RescaledMin
// leaves at least 5 below: -2 gives -10.
float RescaledMax(float v) { return std::floor((v + 10.0f) / 10.0f) * 10.0f; }

// With automatic limits v comes back unchanged and the limit it passed moves; with fixed limits v
// is clamped and rescaled stays false.
[[gnu::hot]] float TakeIntoScale(float v, float& min, float& max, float zidou, bool& rescaled) {
  rescaled = false;
  if (v < min) {
    if (AutoScale(zidou)) {
      min = RescaledMin(v);
      rescaled = true;
    } else {
      v = min;
    }
  }
  if (v > max) {
    if (AutoScale(zidou)) {
      max = RescaledMax(v);
      rescaled = true;
    } else {
      v = max;
    }
  }
  return v;
}

// Records the limits as it compares them, so a change is reported once and a second call returns
// false. Both limits are checked even if the first has moved, otherwise the other would be
// reported again later.
bool TakeDrawnLimits(float max, float min, float& drawnMax, float& drawnMin) {
  bool moved = false;
  if (max != drawnMax) drawnMax = max, moved = true;
  if (min != drawnMin) drawnMin = min, moved = true;
  return moved;
}

// The strict test on the previous sample makes an alarm fire once per crossing: with a rising
// threshold of 2500, 2490 then 2500 fires, but 2500 then 2510 does not.
bool Crossed(const AlarmEntry& alarm, float previous, float newest) {
  const float threshold = alarm.Threshold;
  if (alarm.Direction == -1) return previous < threshold && newest >= threshold;
  return previous > threshold && newest <= threshold;
}

// Reads samples[newest - 1], so newest must be at least 1. Several alarms can fire in one call, in
// slot order.
void CheckList(const std::array<AlarmEntry, AlarmSlots>& alarms, int count,
               const std::array<float, SampleSlots>& samples, int newest,
               void (*fire)(const AlarmEntry&)) {
  count = std::clamp(count, 0, AlarmSlots);
  for (int i = 0; i < count; ++i) {
    if (Crossed(alarms[i], samples[newest - 1], samples[newest])) fire(alarms[i]);
  }
}

}  // namespace

[[gnu::hot]] void NoteShownTemperature(float v) {
  State.ShownTemp = v;
  State.TempOnDisplay = true;
  State.TempReadMs = NowMs();
  ++State.TempReadings;
}
[[gnu::hot]] void NoteShownPressure(float p) {
  State.ShownPress = p;
  State.PressOnDisplay = true;
  State.PressReadMs = NowMs();
  ++State.PressReadings;
}
[[gnu::hot]] float ShownTemperature() { return State.ShownTemp; }
[[gnu::hot]] float ShownPressure() { return State.ShownPress; }
// The time and count of the last reading stay; the cleared flag alone makes LoggedTemperature give
// NaN.
void NoteNoTemperatureShown() {
  State.ShownTemp = 0;
  State.TempOnDisplay = false;
}
void NoteNoPressureShown() {
  State.ShownPress = 0;
  State.PressOnDisplay = false;
}
namespace {

// A reading older than freshMs still counts if no sample has been logged since it arrived. With
// sampleMs 60000 and freshMs 5000, a 40 s old reading passes once, then fails after
// NoteSampleLogged.
bool ReadingFresh(int64_t readMs, uint32_t readings, uint32_t atLastSample, int64_t sampleMs, int64_t freshMs) {
  const int64_t age = NowMs() - readMs;
  return age <= freshMs || (readings != atLastSample && age <= sampleMs + freshMs);
}

}  // namespace

[[gnu::hot]] float LoggedTemperature(int64_t sampleMs, int64_t freshMs) {
  const bool fresh = ReadingFresh(State.TempReadMs, State.TempReadings, State.TempReadingsLogged, sampleMs, freshMs);
  return State.TempOnDisplay && fresh ? State.ShownTemp : std::nanf("");
}
[[gnu::hot]] float LoggedPressure(int64_t sampleMs, int64_t freshMs) {
  const bool fresh = ReadingFresh(State.PressReadMs, State.PressReadings, State.PressReadingsLogged, sampleMs, freshMs);
  return State.PressOnDisplay && fresh ? State.ShownPress : std::nanf("");
}
// Call after both Logged functions for a sample; earlier, the counts would already match and
// slower readings would be logged as NaN.
[[gnu::hot]] void NoteSampleLogged() {
  State.TempReadingsLogged = State.TempReadings;
  State.PressReadingsLogged = State.PressReadings;
}

// The negated test also sends NaN to slot 0, since converting NaN to int is undefined.
[[gnu::hot]] int SampleSlot(float index) {
  if (!(index > 0)) return 0;
  if (index >= static_cast<float>(SampleLimit)) return SampleLimit;
  return static_cast<int>(index);
}

[[gnu::hot]] void StorePressureSample(float p) { State.PressSamples[SampleSlot(State.SampleCount)] = PressSampleOf(p); }

[[gnu::hot]] void StoreTemperatureSample(float v) { State.TempSamples[SampleSlot(State.SampleCount)] = TempSampleOf(v); }

// Leaves the recording as a pause would, ready for StepSampleCountForward. NaN marks an empty
// field and repeats the value before it.
void RestoreSamples(const float* tempC, const float* pressHpa, int n) {
  n = std::clamp(n, 0, SampleSlots);
  ResetRecording();
  if (n == 0) return;
  // What the recording stored for an empty field: the value its display kept showing, or
  // the original's 0 before the display showed any.
  float temp = 0, press = 0;
  for (int i = 0; i < n; ++i) {
    if (!std::isnan(tempC[i])) temp = tempC[i];
    if (!std::isnan(pressHpa[i])) press = pressHpa[i];
    State.TempSamples[i] = TempSampleOf(temp);
    State.PressSamples[i] = PressSampleOf(press);
  }
  const int last = n - 1;
  // Integer division finds the page holding the last sample: with 300 samples a page, 650 samples
  // give last 649 and page start 600.
  State.PageStart = static_cast<float>(last / PageSamples * PageSamples);
  // May briefly be 12001 when every slot is filled; the step back brings it to 12000.
  State.SampleCount = static_cast<float>(n);
  StepSampleCountBack();
}

[[gnu::hot]] bool PressureLimitsMoved() { return TakeDrawnLimits(State.Max2, State.Min2, State.DrawnMax2, State.DrawnMin2); }

[[gnu::hot]] bool TemperatureLimitsMoved() { return TakeDrawnLimits(State.Max, State.Min, State.DrawnMax, State.DrawnMin); }

// The 301st sample of a page opens the next one at x 70.
[[gnu::hot]] bool PageFull() { return State.SampleCount - State.PageStart >= PageSamples; }

void TurnPage() { State.PageStart = State.SampleCount; }

// Stops at SampleLimit, after which new samples overwrite the last slot.
[[gnu::hot]] void AdvanceSampleCount() { State.SampleCount = static_cast<float>(SampleSlot(State.SampleCount + 1)); }

// A second call before the step forward does nothing, so repeated pauses lose no sample. At count
// 0 the flag stays clear and the next step forward adds nothing.
void StepSampleCountBack() {
  if (SteppedBack || State.SampleCount <= 0) return;
  State.SampleCount -= 1;
  if (State.SampleCount < 0) State.SampleCount = 0;
  SteppedBack = true;
}

void StepSampleCountForward() {
  if (!SteppedBack) return;
  State.SampleCount = std::min<float>(State.SampleCount + 1, SampleLimit);
  SteppedBack = false;
}

bool SampleCountSteppedBack() { return SteppedBack; }

// A count of 0 is ambiguous: one stored sample followed by a pause also gives 0, and the flag
// tells the two apart.
bool NothingRecorded() { return State.SampleCount == 0 && !SteppedBack; }

// Old values stay in the sample arrays; the count decides which are valid.
void ResetRecording() {
  State.SampleCount = 0;
  State.PageStart = 0;
  SteppedBack = false;
}

// Highs of 23.4 degC and 1013.2 hPa give tops of 30 and 1030; lows of 18 and 1008 give bottoms of
// 10 and 990.
void FitScalesToData() {
  const DataRange r = RangeOfData();
  State.Max = FloorTens(r.THigh + 12.0f);
  State.Min = FloorTens(r.TLow - 3.0f);
  State.Max2 = FloorTens(r.PHigh + 20.0f);
  State.Min2 = FloorTens(r.PLow - 10.0f);
}

void FitTemperatureScaleToData() {
  const DataRange r = RangeOfData();
  State.Max = FloorTens(r.THigh + 12.0f);
  State.Min = FloorTens(r.TLow - 3.0f);
}

void FitPressureScaleToData() {
  const DataRange r = RangeOfData();
  State.Max2 = FloorTens(r.PHigh + 20.0f);
  State.Min2 = FloorTens(r.PLow - 10.0f);
}

[[gnu::hot]] float TakeIntoTemperatureScale(float v, bool& rescaled) {
  return TakeIntoScale(v, State.Min, State.Max, State.Zidou, rescaled);
}

[[gnu::hot]] float TakeIntoPressureScale(float p, bool& rescaled) {
  return TakeIntoScale(p, State.Min2, State.Max2, State.Zidou2, rescaled);
}

// Pressure alarms count as alarms of their own: a settings file with only pressure alarms
// gets working alarms.
[[gnu::hot]] bool AlarmsDue() { return (State.TempAlarmCount > 0 || State.PressAlarmCount > 0) && State.SampleCount > 2; }

void FindAlarmCrossings(void (*fire)(const AlarmEntry& alarm)) {
  const int newest = std::min(static_cast<int>(State.SampleCount), SampleLimit) - 1;
  // A crossing needs two stored samples.
  if (newest < 1) return;
  CheckList(State.TempAlarms, State.TempAlarmCount, State.TempSamples, newest, fire);
  CheckList(State.PressAlarms, State.PressAlarmCount, State.PressSamples, newest, fire);
}

// In tenth-second mode 57 samples read as 5.7 seconds. In minute mode 1500 samples are 25 hours,
// shown as 1 day, 1 hour, 0 minutes; the day part is left out while it is 0.
[[gnu::hot]] std::string ElapsedText(float sampleCount, int zikan) {
  if (!MinuteMode(zikan)) return "   " + NumberToText(sampleCount / 10.0f) + "秒";
  const int n = static_cast<int>(std::floor(sampleCount));
  const int hours = n / 60;
  const int d = hours / 24;
  const int h = hours - 24 * d;
  const int m = n - (1440 * d + 60 * h);
  std::string text;
  if (d > 0) text += std::to_string(d) + "日";
  text += std::to_string(h) + "時間" + std::to_string(m) + "分";
  return text;
}
