#include "core/sampling.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <string>

#include "core/link.h"
#include "core/numtext.h"
#include "core/ondo.h"
#include "core/sjis.h"
#include "display/gauges.h"
#include "display/graph.h"
#include "forms/forms.h"

namespace {

// Set when a pause, start or stop took SampleCount back from a stored sample (see the
// header): the next resume or start gives the step back.
bool SteppedBack = false;

// The reading ticks run several times a second for days; the controls they write are looked
// up once, when the main window is created.
struct MainControls {
  ControlId Text1 = -1, Text2 = -1, Text3 = -1, Label3 = -1;
  ControlId Setumei = -1, Settei = -1, Timer2 = -1, Timer3 = -1;
};
MainControls C;

constexpr int MinuteSamplingMs = 30000;  // two ticks make one sampling minute
constexpr int TenthSamplingMs = 100;

void FireAlarm(const AlarmEntry& alarm) {
  SetProperty(C.Setumei, Prop::Visible, 0);
  SetProperty(C.Settei, Prop::Visible, 0);
  SetProperty(C.Text2, Prop::Visible, -1);
  SetProperty(C.Text2, Prop::BackColor, alarm.Colour & 15);
  SetProperty(C.Text2, Prop::Text, SjisToUtf8(alarm.Message));
  SetProperty(C.Timer3, Prop::Interval, std::max<int32_t>(0, alarm.ShowSeconds) * 1000);
  SetProperty(C.Timer3, Prop::Enabled, -1);
}

bool Crossed(const AlarmEntry& alarm, float previous, float newest) {
  const float threshold = alarm.Threshold;
  if (alarm.Direction == -1) return previous < threshold && newest >= threshold;
  return previous > threshold && newest <= threshold;
}

void CheckList(const std::array<AlarmEntry, AlarmSlots>& alarms, int count,
               const std::array<float, SampleSlots>& samples, int newest) {
  count = std::clamp(count, 0, AlarmSlots);
  for (int i = 0; i < count; ++i) {
    if (Crossed(alarms[i], samples[newest - 1], samples[newest])) FireAlarm(alarms[i]);
  }
}

struct DataRange {
  float THigh, TLow, PHigh, PLow;  // degC, hPa
};

DataRange RangeOfData() {
  if (State.SampleCount == 0) {
    const float t = State.ActiveTempTable[State.TempReading & 255];
    const float p = State.ActivePressTable[State.PressReading & 255];
    return {t, t, p, p};
  }
  float tHigh = -4000, tLow = 12000, pHigh = 7000, pLow = 12000;
  const int last = std::min(static_cast<int>(State.SampleCount), SampleLimit);
  for (int i = 0; i <= last; ++i) {
    tHigh = std::max(tHigh, State.TempSamples[i]);
    tLow = std::min(tLow, State.TempSamples[i]);
    pHigh = std::max(pHigh, State.PressSamples[i]);
    pLow = std::min(pLow, State.PressSamples[i]);
  }
  return {tHigh / 100.0f, tLow / 100.0f, pHigh / 10.0f, pLow / 10.0f};
}

float FloorTens(float v) { return std::floor(v / 10.0f) * 10.0f; }

// The texts of the table entries shown so far, by reading. A reading repeats the same few
// entries tick after tick, and turning a single into text was the dearest step of a tick.
// Each text is checked against the value it was made from, so a table loaded or switched
// needs no notice.
struct ReadingTexts {
  std::array<uint32_t, 256> Bits{};
  std::array<bool, 256> Known{};
  std::array<std::string, 256> Text;
};
ReadingTexts TempTexts, PressTexts;

const std::string& ReadingText(ReadingTexts& memo, uint8_t reading, float value) {
  const uint32_t bits = std::bit_cast<uint32_t>(value);
  if (!memo.Known[reading] || memo.Bits[reading] != bits) {
    memo.Text[reading] = NumberToText(value);
    memo.Bits[reading] = bits;
    memo.Known[reading] = true;
  }
  return memo.Text[reading];
}

}  // namespace

void BindSamplingControls() {
  C.Text1 = Ctl("Momiro", "Text1");
  C.Text2 = Ctl("Momiro", "Text2");
  C.Text3 = Ctl("Momiro", "Text3");
  C.Label3 = Ctl("Momiro", "Label3");
  C.Setumei = Ctl("Momiro", "Setumei");
  C.Settei = Ctl("Momiro", "Settei");
  C.Timer2 = Ctl("Momiro", "Timer2");
  C.Timer3 = Ctl("Momiro", "Timer3");
}

// A reading that did not come leaves the reading, the display and the instrument as they
// were: the box being slow for a moment must not show as a jump to the table's first entry.
void ReadTemperatureTick() {
  const int reading = ReadChannel(1);
  if (reading < 0) return;
  State.TempReading = static_cast<int16_t>(reading & 255);
  const float v = State.ActiveTempTable[State.TempReading];
  SetProperty(C.Text1, Prop::Text, ReadingText(TempTexts, static_cast<uint8_t>(State.TempReading), v));
  ShowTemperature(v);
}

void ReadPressureTick() {
  const int reading = ReadChannel(2);
  if (reading < 0) return;
  State.PressReading = static_cast<int16_t>(reading & 255);
  const float p = State.ActivePressTable[State.PressReading];
  SetProperty(C.Text3, Prop::Text, ReadingText(PressTexts, static_cast<uint8_t>(State.PressReading), p));
  ShowPressure(p);
}

// The displays are the current readings of the system: the sample is what they show.
void SampleTick() {
  if (State.Zikan == 1) {
    if (State.HalfTick != 1) {
      State.HalfTick = 1;
      return;
    }
    State.HalfTick = 0;
  }
  SetProperty(C.Label3, Prop::Caption, ElapsedText(State.SampleCount, State.Zikan));
  RecordPressure(static_cast<float>(TextToNumber(GetText(C.Text3, Prop::Text))));
  RecordTemperature(static_cast<float>(TextToNumber(GetText(C.Text1, Prop::Text))));
  CheckAlarmsWhenDue();
}

// Pressure alarms count as alarms of their own: a settings file with only pressure alarms
// gets working alarms.
void CheckAlarmsWhenDue() {
  if ((State.TempAlarmCount > 0 || State.PressAlarmCount > 0) && State.SampleCount > 2) CheckAlarms();
}

// Every alarm that fires takes over the message box, so the last one (pressure after
// temperature, higher slot after lower) is the one shown and its duration counts.
void CheckAlarms() {
  const int newest = std::min(static_cast<int>(State.SampleCount), SampleLimit) - 1;
  if (newest < 1) return;
  CheckList(State.TempAlarms, State.TempAlarmCount, State.TempSamples, newest);
  CheckList(State.PressAlarms, State.PressAlarmCount, State.PressSamples, newest);
}

void EndAlarmMessage() {
  SetProperty(C.Text2, Prop::Visible, 0);
  SetProperty(C.Timer3, Prop::Enabled, 0);
  SetProperty(C.Setumei, Prop::Visible, -1);
  SetProperty(C.Settei, Prop::Visible, -1);
}

// Called while sampling is paused or has not begun, so indices 0..SampleCount are exactly
// the stored samples.
void FitScalesToData() {
  const DataRange r = RangeOfData();
  State.Max = FloorTens(r.THigh + 12.0f);
  State.Min = FloorTens(r.TLow - 3.0f);
  State.Max2 = FloorTens(r.PHigh + 20.0f);
  State.Min2 = FloorTens(r.PLow - 10.0f);
}

void FitPressureScaleToData() {
  const DataRange r = RangeOfData();
  State.Max2 = FloorTens(r.PHigh + 20.0f);
  State.Min2 = FloorTens(r.PLow - 10.0f);
}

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

bool NothingRecorded() { return State.SampleCount == 0 && !SteppedBack; }

void ResetRecording() {
  State.SampleCount = 0;
  State.PageStart = 0;
  SteppedBack = false;
}

void PauseSampling() {
  SetProperty(C.Timer2, Prop::Enabled, 0);
  StepSampleCountBack();
}

// HalfTick stays: a pause keeps the phase of the sampling minute.
void ResumeSampling() {
  StepSampleCountForward();
  SetProperty(C.Timer2, Prop::Interval, State.Zikan == 1 ? MinuteSamplingMs : TenthSamplingMs);
  SetProperty(C.Timer2, Prop::Enabled, -1);
}

std::string ElapsedText(float sampleCount, int zikan) {
  if (zikan != 1) return "   " + NumberToText(sampleCount / 10.0f) + "秒";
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
