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
#include "ui/controls.h"
#include "platform/screen/textplane.h"
#include "platform/os/serial.h"
#include "ui/intervals.h"
#include "ui/keeping.h"
#include "ui/share.h"

namespace {

// The reading ticks run several times a second for days; the controls they write are looked
// up once, when the main window is created.
struct MainControls {
  ControlId Text1 = -1, Text2 = -1, Text3 = -1, Label3 = -1;
  ControlId Setumei = -1, Settei = -1, Timer2 = -1, Timer3 = -1;
};
constexpr NamedControl<MainControls> MainControlNames[] = {
    {"Text1", &MainControls::Text1},     {"Text2", &MainControls::Text2},
    {"Text3", &MainControls::Text3},     {"Label3", &MainControls::Label3},
    {"Setumei", &MainControls::Setumei}, {"Settei", &MainControls::Settei},
    {"Timer2", &MainControls::Timer2},   {"Timer3", &MainControls::Timer3},
};

// The texts of the table entries shown so far, by reading. A reading repeats the same few
// entries tick after tick, and turning a single into text was the dearest step of a tick.
// Each text is checked against the value it was made from, so a table loaded or switched
// needs no notice.
struct ReadingTexts {
  std::array<uint32_t, 256> Bits{};
  std::array<bool, 256> Known{};
  std::array<std::string, 256> Text;
};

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

// What the ticks keep, from the main window's creation (BindSamplingControls assigns it {}).
struct SamplingTicks {
  MainControls C;
  ReadingTexts TempTexts, PressTexts;
  bool TempShown = false, PressShown = false;  // each display has shown a reading
  int AwaitedReading = 0;  // the reading the loop's wait has brought (ReadingPending until then)
  // Whether the port waits for the first Start (a recording opened to be looked at). Set by
  // start-up before the main window exists, so its creation keeps it.
  bool LinkDeferred = false;
};
SamplingTicks T;

void FireAlarm(const AlarmEntry& alarm) {
  SetProperty(T.C.Setumei, Prop::Visible, 0);
  SetProperty(T.C.Settei, Prop::Visible, 0);
  SetProperty(T.C.Text2, Prop::Visible, -1);
  SetProperty(T.C.Text2, Prop::BackColor, alarm.Colour & 15);
  SetProperty(T.C.Text2, Prop::Text, SjisToUtf8(alarm.Message));
  SetProperty(T.C.Timer3, Prop::Interval, std::max<int32_t>(0, alarm.ShowSeconds) * 1000);
  SetProperty(T.C.Timer3, Prop::Enabled, -1);
}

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

std::string BindSamplingControls() {
  const bool deferred = T.LinkDeferred;
  T = SamplingTicks{};
  T.LinkDeferred = deferred;
  return LookUpControls("Momiro", MainControlNames, T.C);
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
  T.AwaitedReading = ReadingPending;
  AwaitInLoop({ReadingDeadlineMs(), [](int64_t waitMs) {
                 T.AwaitedReading = LookForReadingKeepingLink(waitMs);
                 return T.AwaitedReading != ReadingPending;
               }});
  return T.AwaitedReading;
}

}  // namespace

bool ReadTemperatureTick() {
  const int reading = T.LinkDeferred ? -1 : Reading(1);
  if (reading < 0) {
    ClearNeverShown(T.C.Text1, T.TempShown);
    RefreshWindowTitle();  // the box may be gone
    return false;
  }
  T.TempShown = true;
  State.TempReading = static_cast<int16_t>(reading & 255);
  const float v = State.ActiveTempTable[State.TempReading];
  SetProperty(T.C.Text1, Prop::Text, ReadingText(T.TempTexts, static_cast<uint8_t>(State.TempReading), v));
  NoteShownTemperature(v);
  ShowTemperature(v);
  return true;
}

bool ReadPressureTick() {
  const int reading = T.LinkDeferred ? -1 : Reading(2);
  if (reading < 0) {
    ClearNeverShown(T.C.Text3, T.PressShown);
    RefreshWindowTitle();
    return false;
  }
  T.PressShown = true;
  State.PressReading = static_cast<int16_t>(reading & 255);
  const float p = State.ActivePressTable[State.PressReading];
  SetProperty(T.C.Text3, Prop::Text, ReadingText(T.PressTexts, static_cast<uint8_t>(State.PressReading), p));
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
  LogSample(index, LoggedTemperature(), LoggedPressure());
  ShareSample(index, LoggedTemperature(), LoggedPressure());
  RefreshWindowTitle();
}

void SampleTick() {
  if (MinuteMode()) {
    if (State.HalfTick != 1) {
      State.HalfTick = 1;
      return;
    }
    State.HalfTick = 0;
  }
  SetProperty(T.C.Label3, Prop::Caption, ElapsedText(State.SampleCount, State.Zikan));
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
  SetProperty(T.C.Text2, Prop::Visible, 0);
  SetProperty(T.C.Timer3, Prop::Enabled, 0);
  SetProperty(T.C.Setumei, Prop::Visible, -1);
  SetProperty(T.C.Settei, Prop::Visible, -1);
}

void ConnectSensorLink() {
  T.LinkDeferred = false;
  OpenSensorLink();
  if (State.NotConnected != 0) PrintStatusLine("もみろが接続されていません!");
}

void DeferSensorLink() { T.LinkDeferred = true; }

void ConnectDeferredSensorLink() {
  if (!T.LinkDeferred) return;
  ConnectSensorLink();
  ReadTemperatureTick();
  ReadPressureTick();
}

void PauseSampling() {
  SetProperty(T.C.Timer2, Prop::Enabled, 0);
  SyncRecordingLog();  // no sample follows while the dialog is open
  StepSampleCountBack();
}

// HalfTick stays: a pause keeps the phase of the sampling minute.
void ResumeSampling() {
  StepSampleCountForward();
  SetProperty(T.C.Timer2, Prop::Interval, IntervalsFor(State.Zikan).SampleMs);
  SetProperty(T.C.Timer2, Prop::Enabled, -1);
}
