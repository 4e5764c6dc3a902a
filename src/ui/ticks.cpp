#include "ui/ticks.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <string>

#include "core/link.h"
#include "core/link_watch.h"
#include "core/numtext.h"
#include "core/ondo.h"
#include "core/recording.h"
#include "core/recording_log.h"
#include "core/sjis.h"
#include "display/gauges.h"
#include "display/graph.h"
#include "forms/forms.h"
#include "platform/os/serial.h"
#include "ui/intervals.h"
#include "ui/keeping.h"

namespace {

// The reading ticks run several times a second for days; the controls they write are looked
// up once, when the main window is created.
struct MainControls {
  ControlId Text1 = -1, Text2 = -1, Text3 = -1, Label3 = -1;
  ControlId Setumei = -1, Settei = -1, Timer2 = -1, Timer3 = -1;
};
MainControls C;

void FireAlarm(const AlarmEntry& alarm) {
  SetProperty(C.Setumei, Prop::Visible, 0);
  SetProperty(C.Settei, Prop::Visible, 0);
  SetProperty(C.Text2, Prop::Visible, -1);
  SetProperty(C.Text2, Prop::BackColor, alarm.Colour & 15);
  SetProperty(C.Text2, Prop::Text, SjisToUtf8(alarm.Message));
  SetProperty(C.Timer3, Prop::Interval, std::max<int32_t>(0, alarm.ShowSeconds) * 1000);
  SetProperty(C.Timer3, Prop::Enabled, -1);
}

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

// Inlined into both reading ticks: out of line it was a measurable share of a tick.
[[gnu::always_inline]] inline const std::string& ReadingText(ReadingTexts& memo, uint8_t reading, float value) {
  const uint32_t bits = std::bit_cast<uint32_t>(value);
  if (!memo.Known[reading] || memo.Bits[reading] != bits) {
    memo.Text[reading] = NumberToText(value);
    memo.Bits[reading] = bits;
    memo.Known[reading] = true;
  }
  return memo.Text[reading];
}

// Whether each display has shown a reading since the main window was created.
bool TempShown = false, PressShown = false;

void ClearNeverShown(ControlId display, bool shown) {
  if (!shown && !GetText(display, Prop::Text).empty()) SetProperty(display, Prop::Text, "");
}

}  // namespace

void WatchTheLine() {
  SetStrayBytesTakenByLoop(false);
  SetLoopWatch({[] {
                  // Asked only by a loop that waits on the port: it sees what comes between
                  // the exchanges.
                  SetStrayBytesTakenByLoop(true);
                  const SerialWaitable port = SerialWaitSource();
                  return WaitOn{port.Fd, port.Event, false};
                },
                TakeStrayBytesKeepingLink});
}

void BindSamplingControls() {
  TempShown = PressShown = false;
  C.Text1 = Ctl("Momiro", "Text1");
  C.Text2 = Ctl("Momiro", "Text2");
  C.Text3 = Ctl("Momiro", "Text3");
  C.Label3 = Ctl("Momiro", "Label3");
  C.Setumei = Ctl("Momiro", "Setumei");
  C.Settei = Ctl("Momiro", "Settei");
  C.Timer2 = Ctl("Momiro", "Timer2");
  C.Timer3 = Ctl("Momiro", "Timer3");
}

void ShowTemperature(float v) {
  bool rescaled = false;
  const float shown = TakeIntoTemperatureScale(v, rescaled);
  if (rescaled) DrawThermometer();
  DrawTemperatureColumn(shown);
}

void ShowPressure(float p) {
  bool rescaled = false;
  const float shown = TakeIntoPressureScale(p, rescaled);
  if (rescaled) DrawBarometer();
  DrawPressureColumn(shown);
}

// A reading that did not come leaves the reading, the display and the instrument as they
// were: the box being slow for a moment must not show as a jump to the table's first entry.
// A display that has never shown a reading shows nothing rather than its initial text.
namespace {

// The reading's exchange: the command goes out here, and the loop waits for the reply.
int Reading(int channel) {
  int reading = StartReadingKeepingLink(channel);
  if (reading != ReadingPending) return reading;
  static int result;
  result = ReadingPending;
  AwaitInLoop({ReadingDeadlineMs(), [](int64_t waitMs) {
                 result = LookForReadingKeepingLink(waitMs);
                 return result != ReadingPending;
               }});
  return result;
}

}  // namespace

bool ReadTemperatureTick() {
  const int reading = Reading(1);
  if (reading < 0) {
    ClearNeverShown(C.Text1, TempShown);
    RefreshWindowTitle();  // the box may be gone
    return false;
  }
  TempShown = true;
  State.TempReading = static_cast<int16_t>(reading & 255);
  const float v = State.ActiveTempTable[State.TempReading];
  SetProperty(C.Text1, Prop::Text, ReadingText(TempTexts, static_cast<uint8_t>(State.TempReading), v));
  NoteShownTemperature(v);
  ShowTemperature(v);
  return true;
}

bool ReadPressureTick() {
  const int reading = Reading(2);
  if (reading < 0) {
    ClearNeverShown(C.Text3, PressShown);
    RefreshWindowTitle();
    return false;
  }
  PressShown = true;
  State.PressReading = static_cast<int16_t>(reading & 255);
  const float p = State.ActivePressTable[State.PressReading];
  SetProperty(C.Text3, Prop::Text, ReadingText(PressTexts, static_cast<uint8_t>(State.PressReading), p));
  NoteShownPressure(p);
  ShowPressure(p);
  return true;
}

void RecordPressure(float p) {
  StorePressureSample(p);
  if (PressureLimitsMoved()) RedrawGraphPage();
}

void RecordTemperature(float v) {
  StoreTemperatureSample(v);
  if (TemperatureLimitsMoved()) RedrawGraphPage();
  if (PageFull()) {
    TurnPage();
    DrawGraphPage();
  }
  PlotPageSample(SampleSlot(State.SampleCount));
  AdvanceSampleCount();
}

// The displays are the current readings of the system: the sample is what they show.
// Each sample goes into the recording log the moment it is stored.
void RecordShownValues() {
  const int index = SampleSlot(State.SampleCount);
  const float p = ShownPressure(), v = ShownTemperature();
  RecordPressure(p);
  RecordTemperature(v);
  LogSample(index, v, p);
  RefreshWindowTitle();
}

void SampleTick() {
  if (State.Zikan == 1) {
    if (State.HalfTick != 1) {
      State.HalfTick = 1;
      return;
    }
    State.HalfTick = 0;
  }
  SetProperty(C.Label3, Prop::Caption, ElapsedText(State.SampleCount, State.Zikan));
  RecordShownValues();
  CheckAlarmsWhenDue();
}

void CheckAlarmsWhenDue() {
  if (AlarmsDue()) CheckAlarms();
}

// Every alarm that fires takes over the message box, so the last one (pressure after
// temperature, higher slot after lower) is the one shown and its duration counts.
void CheckAlarms() { FindAlarmCrossings(FireAlarm); }

void EndAlarmMessage() {
  SetProperty(C.Text2, Prop::Visible, 0);
  SetProperty(C.Timer3, Prop::Enabled, 0);
  SetProperty(C.Setumei, Prop::Visible, -1);
  SetProperty(C.Settei, Prop::Visible, -1);
}

void PauseSampling() {
  SetProperty(C.Timer2, Prop::Enabled, 0);
  SyncRecordingLog();  // no sample follows while the dialog is open
  StepSampleCountBack();
}

// HalfTick stays: a pause keeps the phase of the sampling minute.
void ResumeSampling() {
  StepSampleCountForward();
  SetProperty(C.Timer2, Prop::Interval, IntervalsFor(State.Zikan).SampleMs);
  SetProperty(C.Timer2, Prop::Enabled, -1);
}
