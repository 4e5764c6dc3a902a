#include "ui/ticks.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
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
#include "platform/os/clock.h"
#include "platform/os/serial.h"
#include "ui/intervals.h"
#include "ui/keeping.h"
#include "ui/notes.h"
#include "platform/os/clock.h"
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

// What the ticks keep through a run (ResetSamplingTicks at start-up; the main window's creation
// looks up C).
struct SamplingTicks {
  MainControls C;
  ReadingTexts TempTexts, PressTexts;
  bool TempShown = false, PressShown = false;  // each display has shown a reading
  // The reading under way: what shows it, and what runs after that.
  bool (*ShowAwaited)(int reading) = nullptr;
  AfterReading ThenAwaited = nullptr;
  void (*ThenConnected)() = nullptr;  // after the box's identification
  // Whether the port waits for the first Start (a recording opened to be looked at). Set by
  // start-up before the main window exists, so its creation keeps it, as it keeps the two
  // below.
  bool LinkDeferred = false;
  // The samples' date-times: the sampling timer's grid tied to the date-time (SampleDateTime).
  bool StampsTied = false;
  int64_t LastDueMs = 0;
  double StampOffset = 0;  // date-time at NowMs 0
  int64_t LinkSinceMs = 0;  // when the link was opened: a box silent since then is absent
  bool Absent = false;      // the box is shown as not connected
};
SamplingTicks Ticks;

constexpr double MsPerDay = 86400.0 * 1000.0;

// A sample's date-time: when its tick was due on the sampling timer's grid, not when it ran
// (a tick runs up to the timer slack, or a reply's wait, late, and a stamp taken then
// repeated a tenth and skipped the next). The grid is tied to the date-time once while the
// timer runs on it, so the stamps step by exactly the interval; after a pause or a stop
// (the timer starts a new grid), or a clock set by more than a second, they follow the clock
// again.
[[gnu::hot]] double SampleDateTime() {
  const double now = NowDateTime();
  const int64_t due = TickDueMs();
  if (due < 0) return now;
  const double offset = now - static_cast<double>(NowMs()) / MsPerDay;
  const int64_t interval = GetProperty(Ticks.C.Timer2, Prop::Interval);
  const bool sameGrid = Ticks.StampsTied && interval > 0 && due > Ticks.LastDueMs && (due - Ticks.LastDueMs) % interval == 0 &&
                        std::abs(offset - Ticks.StampOffset) * MsPerDay < 1000;
  if (!sameGrid) Ticks.StampOffset = offset;
  Ticks.StampsTied = true;
  Ticks.LastDueMs = due;
  return Ticks.StampOffset + static_cast<double>(due) / MsPerDay;
}

void FireAlarm(const AlarmEntry& alarm) {
  SetProperty(Ticks.C.Setumei, Prop::Visible, 0);
  SetProperty(Ticks.C.Settei, Prop::Visible, 0);
  SetProperty(Ticks.C.Text2, Prop::Visible, -1);
  SetProperty(Ticks.C.Text2, Prop::BackColor, alarm.Colour & 15);
  SetProperty(Ticks.C.Text2, Prop::Text, SjisToUtf8(alarm.Message));
  SetProperty(Ticks.C.Timer3, Prop::Interval, std::max<int32_t>(0, alarm.ShowSeconds) * 1000);
  SetProperty(Ticks.C.Timer3, Prop::Enabled, -1);
}

void ClearNeverShown(ControlId display, bool shown) {
  if (!shown && !GetText(display, Prop::Text).empty()) SetProperty(display, Prop::Text, "");
}

}  // namespace

void WatchTheLine() {
  AddLoopSource({[] {
                   // Asked only by a loop that waits on the port: it sees what comes between
                   // the exchanges, except while the line must stay quiet after noise.
                   if (!LoopWatchesForStrayBytes()) return WaitOn{};
                   const SerialWaitable port = SerialWaitSource();
                   return WaitOn{port.Fd, port.Event, false};
                 },
                 TakeStrayBytesKeepingLink});
}

void ResetSamplingTicks() { Ticks = SamplingTicks{}; }

std::string BindSamplingControls() {
  Ticks.C = {};
  return LookUpControls("Momiro", MainControlNames, Ticks.C);
}

[[gnu::hot]] void ShowTemperature(float v) {
  bool rescaled = false;
  const float shown = TakeIntoTemperatureScale(v, rescaled);
  if (rescaled) DrawThermometer();
  DrawTemperatureColumn(shown);
}

[[gnu::hot]] void ShowPressure(float p) {
  bool rescaled = false;
  const float shown = TakeIntoPressureScale(p, rescaled);
  if (rescaled) DrawBarometer();
  DrawPressureColumn(shown);
}

void ShowLastTemperatureWhileAbsent() {
  if (State.TempOnDisplay && BoxAbsent()) ShowTemperature(State.ShownTemp);
}

void ShowLastPressureWhileAbsent() {
  if (State.PressOnDisplay && BoxAbsent()) ShowPressure(State.ShownPress);
}

namespace {

[[gnu::hot]] WaitOn PortSource() {
  const SerialWaitable port = SerialWaitSource();
  return WaitOn{port.Fd, port.Event, false};
}

// The screen says so while the box is not connected, and a moment when it is back. Asked
// after a reading that did not come (a box gone or silent gives no other) and while the box
// is shown absent: a reading tick of a box that answers pays nothing for it.
[[gnu::hot]] void KeepBoxNotes(int reading) {
  if (reading >= 0 && !Ticks.Absent) return;
  if (const bool absent = BoxAbsent(); absent != Ticks.Absent) {
    if (Ticks.Absent) ShowScreenNote(BoxBackNote);
    Ticks.Absent = absent;
    ShowBoxAbsence(absent);
    RefreshWindowTitle();
  }
}

// A reading that did not come leaves the reading, the display and the instrument as they
// were: the box being slow for a moment must not show as a jump to the table's first entry.
// A display that has never shown a reading shows nothing rather than its initial text.
[[gnu::hot]] bool ShowTemperatureReading(int reading) {
  KeepBoxNotes(reading);
  if (reading < 0) {
    ClearNeverShown(Ticks.C.Text1, Ticks.TempShown);
    RefreshWindowTitle();  // the box may be gone
    return false;
  }
  Ticks.TempShown = true;
  State.TempReading = static_cast<int16_t>(reading & 255);
  const float v = State.ActiveTempTable[State.TempReading];
  SetProperty(Ticks.C.Text1, Prop::Text, ReadingText(Ticks.TempTexts, static_cast<uint8_t>(State.TempReading), v));
  NoteShownTemperature(v);
  ShowTemperature(v);
  return true;
}

[[gnu::hot]] bool ShowPressureReading(int reading) {
  KeepBoxNotes(reading);
  if (reading < 0) {
    ClearNeverShown(Ticks.C.Text3, Ticks.PressShown);
    RefreshWindowTitle();
    return false;
  }
  Ticks.PressShown = true;
  State.PressReading = static_cast<int16_t>(reading & 255);
  const float p = State.ActivePressTable[State.PressReading];
  SetProperty(Ticks.C.Text3, Prop::Text, ReadingText(Ticks.PressTexts, static_cast<uint8_t>(State.PressReading), p));
  NoteShownPressure(p);
  ShowPressure(p);
  return true;
}

[[gnu::hot]] void Shown(bool (*show)(int), int reading, AfterReading then) {
  const bool read = show(reading);
  if (then) then(read);
}

// The reading's exchange: the command goes out here, and the loop completes it once the
// reply has come or its wait is over. The reading, or ReadingPending when the loop has it.
[[gnu::hot]] int Reading(int channel, bool (*show)(int), AfterReading then) {
  const int reading = Ticks.LinkDeferred ? -1 : StartReadingKeepingLink(channel);
  if (reading != ReadingPending) return reading;
  Ticks.ShowAwaited = show;
  Ticks.ThenAwaited = then;
  AwaitExchange({PortSource, ReadingReplyDueMs, ReadingDeadlineMs, [] {
                   const int reading = LookForReadingKeepingLink();
                   if (reading == ReadingPending) return false;
                   Shown(Ticks.ShowAwaited, reading, Ticks.ThenAwaited);
                   return true;
                 }});
  return ReadingPending;
}

}  // namespace

// Gone, not identified, or silent: a box that has given no reading of a channel for
// SilentAfterMs is no more connected than one whose cable is out, however long it gave
// readings before. A recording looked at with the port still closed has no box to miss.
[[gnu::hot]] bool BoxAbsent() {
  if (Ticks.LinkDeferred) return false;
  if (LinkLost() || State.NotConnected != 0) return true;
  const int64_t now = NowMs();
  return now - std::max(Ticks.LinkSinceMs, State.TempReadMs) > SilentAfterMs ||
         now - std::max(Ticks.LinkSinceMs, State.PressReadMs) > SilentAfterMs;
}

// A reply that is there at once is shown here, without the exchange's indirection: the
// reading ticks run several times a second for days.
[[gnu::hot]] void ReadTemperatureTick(AfterReading then) {
  const int reading = Reading(1, ShowTemperatureReading, then);
  if (reading == ReadingPending) return;
  const bool read = ShowTemperatureReading(reading);
  if (then) then(read);
}

[[gnu::hot]] void ReadPressureTick(AfterReading then) {
  const int reading = Reading(2, ShowPressureReading, then);
  if (reading == ReadingPending) return;
  const bool read = ShowPressureReading(reading);
  if (then) then(read);
}

[[gnu::hot]] void RecordPressure(float p) {
  StorePressureSample(p);
  if (PressureLimitsMoved()) RedrawGraphPage();
}

[[gnu::hot]] void RecordTemperature(float v) {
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
namespace {

[[gnu::hot]] void RecordShownValuesAt(double dateTime) {
  const int index = SampleSlot(State.SampleCount);
  const float p = ShownPressure(), v = ShownTemperature();
  RecordPressure(p);
  RecordTemperature(v);
  // A minute's sample takes two sampling ticks; a reading is fresh for three of its ticks.
  const TimerIntervals& every = IntervalsFor(State.Zikan);
  const int64_t sampleMs = every.SampleMs * (MinuteMode() ? 2 : 1);
  const float tempC = LoggedTemperature(sampleMs, 3 * every.TempReadMs);
  const float pressHpa = LoggedPressure(sampleMs, 3 * every.PressReadMs);
  LogSample(index, dateTime, tempC, pressHpa);
  ShareSample(index, dateTime, tempC, pressHpa);
  NoteSampleLogged();
  RefreshWindowTitle();
}

}  // namespace

void RecordShownValues() { RecordShownValuesAt(NowDateTime()); }

[[gnu::hot]] void SampleTick() {
  if (MinuteMode()) {
    if (State.HalfTick != 1) {
      State.HalfTick = 1;
      return;
    }
    State.HalfTick = 0;
  }
  SetProperty(Ticks.C.Label3, Prop::Caption, ElapsedText(State.SampleCount, State.Zikan));
  RecordShownValuesAt(SampleDateTime());
  CheckAlarmsWhenDue();
}

[[gnu::hot]] void CheckAlarmsWhenDue() {
  if (AlarmsDue()) CheckAlarms();
}

// Every alarm that fires takes over the message box, so the last one (pressure after
// temperature, higher slot after lower) is the one shown and its duration counts.
void CheckAlarms() { FindAlarmCrossings(FireAlarm); }

void EndAlarmMessage() {
  SetProperty(Ticks.C.Text2, Prop::Visible, 0);
  SetProperty(Ticks.C.Timer3, Prop::Enabled, 0);
  SetProperty(Ticks.C.Setumei, Prop::Visible, -1);
  SetProperty(Ticks.C.Settei, Prop::Visible, -1);
}

namespace {

void SayWhetherConnected() {
  Ticks.LinkSinceMs = NowMs();
  Ticks.Absent = State.NotConnected != 0;
  if (Ticks.Absent) PrintStatusLine(NotConnectedLine);
  NoteStartupAbsence(Ticks.Absent);
  if (Ticks.ThenConnected) Ticks.ThenConnected();
}

}  // namespace

void ConnectSensorLink(void (*then)()) {
  Ticks.LinkDeferred = false;
  Ticks.ThenConnected = then;
  OpenSensorLink();
  EndPortFailure();
  Ticks.LinkSinceMs = NowMs();
  if (!OpeningUnderWay()) {
    SayWhetherConnected();
    return;
  }
  // Clear-to-send and the box's identification are awaited in an exchange the loop completes.
  AwaitExchange({PortSource, ReadingReplyDueMs, ReadingDeadlineMs, [] {
                   if (!LookForOpening()) return false;
                   SayWhetherConnected();
                   return true;
                 }});
}

void DeferSensorLink() { Ticks.LinkDeferred = true; }

void ConnectDeferredSensorLink() {
  if (!Ticks.LinkDeferred) return;
  ConnectSensorLink([] { ReadTemperatureTick([](bool) { ReadPressureTick(); }); });
}

void PauseSampling() {
  SetProperty(Ticks.C.Timer2, Prop::Enabled, 0);
  Ticks.StampsTied = false;  // after the dialog the stamps follow the clock again
  SyncRecordingLog();  // no sample follows while the dialog is open
  StepSampleCountBack();
}

// HalfTick stays: a pause keeps the phase of the sampling minute.
void ResumeSampling() {
  StepSampleCountForward();
  SetProperty(Ticks.C.Timer2, Prop::Interval, IntervalsFor(State.Zikan).SampleMs);
  SetProperty(Ticks.C.Timer2, Prop::Enabled, -1);
}
