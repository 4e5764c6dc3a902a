// The sampling timers: elapsed-time line, fitting the scales, the alarm rules, reading ticks
// and the two-tick minute.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/numtext.h"
#include "core/ondo.h"
#include "core/recording.h"
#include "ui/ticks.h"
#include "ui/fixture.h"

namespace {

using uitest::UiTest;

// Count is in minutes when Zikan is 1 and in tenths of a second when it is 0. So 1500 gives 1 day
// 1 hour 0 minutes (1440 + 60), and 57 gives 5.7 seconds; whole seconds drop the decimal, as 600
// gives 60.
TEST(ElapsedText, MinuteAndTenthSecondForms) {
  const struct {
    float Count;
    int Zikan;
    const char* Text;
  } rows[] = {
      {0, 1, "0時間0分"},        {1, 1, "0時間1分"},       {59, 1, "0時間59分"},
      {125, 1, "2時間5分"},      {1439, 1, "23時間59分"},  {1440, 1, "1日0時間0分"},
      {1500, 1, "1日1時間0分"},  {12000, 1, "8日8時間0分"}, {0, 0, "    0秒"},
      {5, 0, "    0.5秒"},       {15, 0, "    1.5秒"},     {57, 0, "    5.7秒"},
      {600, 0, "    60秒"},      {12000, 0, "    1200秒"},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(std::to_string(r.Count) + " zikan " + std::to_string(r.Zikan));
    EXPECT_EQ(ElapsedText(r.Count, r.Zikan), r.Text);
  }
}

// Works on State directly with no window booted. Each test starts from a fresh ProgramState and an
// empty recording, so limits, tables or samples set by one test cannot reach the next.
class FitScales : public ::testing::Test {
 protected:
  void SetUp() override {
    State = ProgramState{};
    ResetRecording();
  }
};

// With no samples, the limits come from the table entries of the last readings: maximum (t + 12)
// and minimum (t - 3), for pressure (p + 20) and (p - 10), each rounded down to a ten. Rounding
// goes towards minus infinity, not zero: -13 gives -1, hence -10, and -16, hence -20.
TEST_F(FitScales, NothingRecordedFitsAroundTheLastReadings) {
  const struct {
    int16_t Temp, Press;
    float Max, Min, Max2, Min2;
  } rows[] = {
      {23, 1013, 30, 20, 1030, 1000},
      {-5, 1013, 0, -10, 1030, 1000},
      {18, 1000, 30, 10, 1020, 990},
      {-13, 700, -10, -20, 720, 690},
      {0, 1190, 10, -10, 1210, 1180},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(std::to_string(r.Temp) + " degC, " + std::to_string(r.Press) + " hPa");
    // A reading is an index into the active table, not a value, so the row's degrees and hPa are
    // placed at the entries these readings select.
    State.TempReading = 77;
    State.PressReading = 201;
    State.ActiveTempTable[77] = r.Temp;
    State.ActivePressTable[201] = r.Press;
    FitScalesToData();
    EXPECT_EQ(State.Max, r.Max);
    EXPECT_EQ(State.Min, r.Min);
    EXPECT_EQ(State.Max2, r.Max2);
    EXPECT_EQ(State.Min2, r.Min2);
  }
}

// During a pause SampleCount is the last stored sample: it counts, the slot after it not.
TEST_F(FitScales, RecordedSamplesUpToAndIncludingSampleCount) {
  // Samples are stored in hundredths of a degree and tenths of a hPa: 2550 is 25.5 degrees, 10205
  // is 1020.5 hPa. The last pair lies beyond SampleCount; if it counted, 90 degrees would lift the
  // maximum to 100.
  const float temps[] = {2000, 2550, 1800, 2100, 9000};
  const float presses[] = {10130, 10205, 9950, 10000, 15000};
  for (int i = 0; i < 5; ++i) {
    State.TempSamples[i] = temps[i];
    State.PressSamples[i] = presses[i];
  }
  State.SampleCount = 3;
  // Were this reading used, 60 + 12 would give a maximum of 70 instead of 30.
  State.ActiveTempTable[State.TempReading] = 60;  // readings do not count once samples exist
  FitScalesToData();
  EXPECT_EQ(State.Max, 30);    // 25.5 + 12 -> 30
  EXPECT_EQ(State.Min, 10);    // 18 - 3 -> 10
  EXPECT_EQ(State.Max2, 1040); // 1020.5 + 20 -> 1040
  EXPECT_EQ(State.Min2, 980);  // 995 - 10 -> 980
}

TEST_F(FitScales, PressureOnlyLeavesTheTemperatureLimits) {
  State.Max = 40;
  State.Min = 0;
  // The fresh state has both readings at 0, so entry 0 is the one in use. A temperature fit to 23
  // would give 30 and 20, so limits still at 40 and 0 show that the temperature scale was left
  // alone.
  State.ActiveTempTable[0] = 23;
  State.ActivePressTable[0] = 1013;
  FitPressureScaleToData();
  EXPECT_EQ(State.Max, 40);
  EXPECT_EQ(State.Min, 0);
  EXPECT_EQ(State.Max2, 1030);
  EXPECT_EQ(State.Min2, 1000);
}

// Pausing and resuming around dialogs and stops: a stored sample is never given up.
TEST_F(FitScales, StepBackOnlyOnceAndOnlyFromAStoredSample) {
  State.SampleCount = 0;
  StepSampleCountBack();
  EXPECT_EQ(State.SampleCount, 0);
  EXPECT_TRUE(NothingRecorded());
  StepSampleCountForward();
  EXPECT_EQ(State.SampleCount, 0);

  // Stepping back turns the count of samples into the index of the last one, so one stored sample
  // also gives 0. SampleCount alone therefore cannot tell an empty recording from a paused one;
  // NothingRecorded has to.
  State.SampleCount = 1;  // one sample stored at 0
  StepSampleCountBack();
  EXPECT_EQ(State.SampleCount, 0);
  EXPECT_FALSE(NothingRecorded());
  // Repeated steps back must collapse into one, because a single step forward has to restore the
  // full count.
  StepSampleCountBack();  // a second dialog while stopped
  EXPECT_EQ(State.SampleCount, 0);
  StepSampleCountForward();
  EXPECT_EQ(State.SampleCount, 1);

  State.SampleCount = SampleLimit;
  StepSampleCountBack();
  EXPECT_EQ(State.SampleCount, SampleLimit - 1);
  StepSampleCountForward();
  EXPECT_EQ(State.SampleCount, SampleLimit);

  // A reset during a pause must also cancel the pending step forward; otherwise the empty
  // recording would resume at 1, claiming a sample that was never stored.
  State.SampleCount = 7;
  StepSampleCountBack();
  ResetRecording();
  StepSampleCountForward();
  EXPECT_EQ(State.SampleCount, 0);
  EXPECT_TRUE(NothingRecorded());
}

// Direction -1 fires on rising and 0 on falling values. Threshold uses the units of the stored
// samples, so 2500 is 25 degrees and 10000 is 1000 hPa. ShowSeconds 0 keeps the message up, and
// Message holds Shift-JIS bytes.
struct AlarmDef {
  char Kind;  // 'T' temperature, 'P' pressure
  int16_t Direction, Threshold, ShowSeconds, Colour;
  const char* Message;
};

// Samples are taken by calling SampleTick directly, so the virtual clock stands still unless a
// test calls Run, and a message does not time out between samples.
class Alarms : public UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    Boot();
    State.Zikan = 0;  // every sampling tick records
  }
  static void Add(const AlarmDef& a) {
    AlarmEntry e;
    e.Direction = a.Direction;
    e.Threshold = a.Threshold;
    e.ShowSeconds = a.ShowSeconds;
    e.Colour = a.Colour;
    e.Message = a.Message;
    if (a.Kind == 'T') State.TempAlarms[State.TempAlarmCount++] = e;
    else State.PressAlarms[State.PressAlarmCount++] = e;
  }
  // One sampling tick with the displays showing these values.
  static void Sample(float temp, float press) {
    Show(temp, press);
    SampleTick();
  }
  static bool Shown() { return Get("Momiro", "Text2", Prop::Visible) != 0; }
};

// An alarm fires when the previous sample was strictly on the near side of the threshold and the
// new one reaches or passes it. Staying at the threshold does not fire, and neither does a
// crossing between samples 0 and 1: the third sample is the earliest that can.
TEST_F(Alarms, FiringRules) {
  const struct {
    const char* Name;
    AlarmDef Alarm;
    std::vector<float> Temps, Presses;
    const char* Fired;  // per sample: F fired, . not
  } rows[] = {
      {"rising 24 to 25", {'T', -1, 2500, 3, 12, "a"}, {23, 24, 25}, {}, "..F"},
      {"crossing between samples 0 and 1", {'T', -1, 2500, 3, 12, "a"}, {24, 25, 25, 25}, {}, "...."},
      {"again after dipping", {'T', -1, 2500, 3, 12, "a"}, {23, 24, 25, 24, 25, 26}, {}, "..F.F."},
      {"staying at the threshold", {'T', -1, 2500, 3, 12, "a"}, {25, 25, 25, 25}, {}, "...."},
      {"rising past the threshold", {'T', -1, 2500, 3, 12, "a"}, {20, 20, 30}, {}, "..F"},
      {"falling to 10", {'T', 0, 1000, 3, 12, "a"}, {12, 11, 10, 9, 10, 9}, {}, "..F..."},
      {"falling from below", {'T', 0, 1000, 3, 12, "a"}, {10, 9, 8, 10}, {}, "...."},
      {"negative threshold", {'T', 0, -500, 3, 12, "a"}, {0, -4, -5}, {}, "..F"},
      {"pressure only, rising", {'P', -1, 10000, 3, 12, "a"}, {}, {990, 995, 1000}, "..F"},
      {"pressure only, falling", {'P', 0, 9900, 3, 12, "a"}, {}, {1000, 995, 985, 985}, "..F."},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.Name);
    // Setting the counts to 0 lets Add overwrite the previous row's alarm, and the reset keeps
    // that row's samples from forming a crossing with this row's first ones.
    State.TempAlarmCount = State.PressAlarmCount = 0;
    ResetRecording();
    EndAlarmMessage();
    Add(r.Alarm);
    const size_t n = std::max(r.Temps.size(), r.Presses.size());
    std::string fired;
    for (size_t i = 0; i < n; ++i) {
      // The quantity a row leaves out is held constant, so it cannot cross anything itself.
      Sample(i < r.Temps.size() ? r.Temps[i] : 20, i < r.Presses.size() ? r.Presses[i] : 1000);
      fired += Shown() ? 'F' : '.';
      // The message would otherwise stay visible and mark the following samples as fired too.
      if (Shown()) EndAlarmMessage();
    }
    EXPECT_EQ(fired, r.Fired);
  }
}

// The step from 20 to 26 crosses 25 and 24 but not 30, and the pressure falls to 1000 at the same
// tick. Three alarms fire together, and the pressure alarm's text, colour and 7 s replace those of
// the temperature alarms.
TEST_F(Alarms, TheLastOneThatFiresIsShownWithItsColourAndDuration) {
  Add({'T', -1, 2500, 3, 12, "first"});
  Add({'T', -1, 2400, 4, 13, "second"});
  Add({'T', -1, 3000, 9, 14, "never"});
  Add({'P', 0, 10000, 7, 10, "\x89\xb7\x93\x78"});  // 温度 in Shift-JIS
  // Two equal samples come first because a crossing counts from the third sample on.
  Sample(20, 1010);
  Sample(20, 1010);
  Sample(26, 1000);
  ASSERT_TRUE(Shown());
  EXPECT_EQ(Text("Momiro", "Text2", Prop::Text), "温度");
  EXPECT_EQ(Get("Momiro", "Text2", Prop::BackColor), 10);
  EXPECT_EQ(Get("Momiro", "Timer3", Prop::Interval), 7000);
  EXPECT_NE(Get("Momiro", "Timer3", Prop::Enabled), 0);
  EXPECT_EQ(Get("Momiro", "Setumei", Prop::Visible), 0);
  EXPECT_EQ(Get("Momiro", "Settei", Prop::Visible), 0);
}

TEST_F(Alarms, MessageEndsAfterItsSecondsOrStaysWithZero) {
  Add({'T', -1, 2500, 5, 12, "hot"});
  Sample(20, 1000);
  Sample(20, 1000);
  Sample(25, 1000);
  ASSERT_TRUE(Shown());
  Run(4999);
  EXPECT_TRUE(Shown());
  Run(1);
  EXPECT_FALSE(Shown());
  EXPECT_NE(Get("Momiro", "Setumei", Prop::Visible), 0);
  EXPECT_NE(Get("Momiro", "Settei", Prop::Visible), 0);
  EXPECT_EQ(Get("Momiro", "Timer3", Prop::Enabled), 0);

  State.TempAlarms[0].ShowSeconds = 0;
  // The last stored sample is 25, so the value has to dip below the threshold before it can cross
  // again.
  Sample(20, 1000);
  Sample(25, 1000);
  ASSERT_TRUE(Shown());
  Run(3600 * 1000);
  EXPECT_TRUE(Shown());
}

TEST_F(Alarms, DamagedShiftJisShowsReplacementCharacters) {
  Add({'T', -1, 2500, 5, 12, "ok\x89"});  // a lead byte with nothing after it
  Sample(20, 1000);
  Sample(20, 1000);
  Sample(25, 1000);
  ASSERT_TRUE(Shown());
  EXPECT_EQ(Text("Momiro", "Text2", Prop::Text), "ok\xEF\xBF\xBD");
}

// The palette has 16 entries, so 28 becomes 28 - 16 = 12.
TEST_F(Alarms, ColourOutsideThePaletteIsFolded) {
  Add({'T', -1, 2500, 5, 28, "x"});
  Sample(20, 1000);
  Sample(20, 1000);
  Sample(25, 1000);
  EXPECT_EQ(Get("Momiro", "Text2", Prop::BackColor), 12);
}

// At the limit the two samples below index 12000 no longer change: nothing more fires.
TEST_F(Alarms, NothingFiresOnceTheBufferIsFull) {
  Add({'T', -1, 2500, 5, 12, "x"});
  // A full buffer compares indices 11998 and 11999, preset equal here, while new samples go to
  // index 12000. The sample arrays therefore need an element at SampleLimit itself, and 30 degrees
  // overwrites the 25 stored there a tick earlier.
  State.SampleCount = SampleLimit;
  State.TempSamples[SampleLimit - 2] = 2000;
  State.TempSamples[SampleLimit - 1] = 2000;
  Sample(25, 1000);
  Sample(30, 1000);
  EXPECT_FALSE(Shown());
  EXPECT_EQ(State.SampleCount, SampleLimit);
  EXPECT_EQ(State.TempSamples[SampleLimit], 3000);
}

class Ticks : public UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    Boot();
  }
  // The box's next readings are these table entries; both reading ticks run.
  static void ReadingsOf(int16_t temp, int16_t press) {
    ASSERT_TRUE(SimBoxCommand("temp 120")) << LastFailure();
    ASSERT_TRUE(SimBoxCommand("press 200")) << LastFailure();
    // The raw values 120 and 200 are what the box sends; changing the entries they select gives
    // the wanted display without changing the reading.
    State.ActiveTempTable[120] = temp;
    State.ActivePressTable[200] = press;
    ReadTemperatureTick();
    ReadPressureTick();
  }
};

TEST_F(Ticks, ReadingConvertsThroughTheActiveTable) {
  ASSERT_TRUE(SimBoxCommand("temp 120")) << LastFailure();
  ASSERT_TRUE(SimBoxCommand("press 200")) << LastFailure();
  State.ActiveTempTable[120] = -7;
  State.ActivePressTable[200] = 1013;
  ReadTemperatureTick();
  ReadPressureTick();
  EXPECT_EQ(State.TempReading, 120);
  EXPECT_EQ(State.PressReading, 200);
  EXPECT_EQ(Text("Momiro", "Text1", Prop::Text), "-7");
  // Numbers of zero or more are shown with a leading space in the place of the minus sign.
  EXPECT_EQ(Text("Momiro", "Text3", Prop::Text), " 1013");
}

// The same reading after its table entry changed (another table chosen, a file loaded)
// shows the new entry.
TEST_F(Ticks, SameReadingShowsTheEntryOfTheTableNowActive) {
  ASSERT_TRUE(SimBoxCommand("temp 120")) << LastFailure();
  ASSERT_TRUE(SimBoxCommand("press 200")) << LastFailure();
  struct Case {
    float Temp, Press;
    const char *TempText, *PressText;
  };
  const Case cases[] = {{21, 1013, " 21", " 1013"},
                        {-3, 990, "-3", " 990"},
                        {0, 0, " 0", " 0"},
                        {21, 1013, " 21", " 1013"}};
  // The raw readings stay 120 and 200 throughout, so a tick that skipped unchanged readings would
  // keep the old text.
  for (const Case& c : cases) {
    State.ActiveTempTable[120] = c.Temp;
    State.ActivePressTable[200] = c.Press;
    ReadTemperatureTick();
    ReadPressureTick();
    EXPECT_EQ(Text("Momiro", "Text1", Prop::Text), c.TempText) << c.Temp;
    EXPECT_EQ(Text("Momiro", "Text3", Prop::Text), c.PressText) << c.Press;
  }
}

// What somebody typed over the shown reading is replaced at the next tick, even when the
// reading itself stayed the same.
TEST_F(Ticks, TypedOverReadingIsReplacedAtTheNextTick) {
  ASSERT_TRUE(SimBoxCommand("temp 120")) << LastFailure();
  State.ActiveTempTable[120] = 18;
  ReadTemperatureTick();
  // This changes the display but not the reading or its table entry, so the tick cannot rely on
  // either having changed to decide whether to write.
  SetText("Momiro", "Text1", "99");
  ReadTemperatureTick();
  EXPECT_EQ(Text("Momiro", "Text1", Prop::Text), " 18");
}

// A reading that does not come leaves the reading, the display and the instrument as they
// were.
TEST_F(Ticks, MissingReadingChangesNothing) {
  ASSERT_TRUE(SimBoxCommand("temp 120")) << LastFailure();
  ASSERT_TRUE(SimBoxCommand("press 200")) << LastFailure();
  ReadTemperatureTick();
  ReadPressureTick();
  const std::string shownT = Text("Momiro", "Text1", Prop::Text);
  const std::string shownP = Text("Momiro", "Text3", Prop::Text);
  const float thermo = State.ThermoShownValue, baro = State.BaroShownValue;
  ASSERT_TRUE(SimBoxCommand("silent on")) << LastFailure();
  // Set to differ from 120, so a reading that still got through would show up in TempReading.
  ASSERT_TRUE(SimBoxCommand("temp 10")) << LastFailure();
  ReadTemperatureTick();
  ReadPressureTick();
  EXPECT_EQ(State.TempReading, 120);
  EXPECT_EQ(State.PressReading, 200);
  EXPECT_EQ(Text("Momiro", "Text1", Prop::Text), shownT);
  EXPECT_EQ(Text("Momiro", "Text3", Prop::Text), shownP);
  EXPECT_EQ(State.ThermoShownValue, thermo);
  EXPECT_EQ(State.BaroShownValue, baro);
}

// The minute consists of two 30 s ticks: the first just sets HalfTick, the second stores the
// sample and clears it. The first sample is labelled 0 minutes although SampleCount is already 1,
// since the elapsed time follows the sample's index.
TEST_F(Ticks, MinuteModeRecordsAtEverySecondTick) {
  State.Zikan = 1;
  State.HalfTick = 0;
  ReadingsOf(21, 1009);
  ASSERT_EQ(Text("Momiro", "Text1", Prop::Text), " 21");
  SampleTick();
  EXPECT_EQ(State.SampleCount, 0);
  EXPECT_EQ(State.HalfTick, 1);
  SampleTick();
  EXPECT_EQ(State.SampleCount, 1);
  EXPECT_EQ(State.HalfTick, 0);
  EXPECT_EQ(State.TempSamples[0], 2100);
  EXPECT_EQ(State.PressSamples[0], 10090);
  EXPECT_EQ(Text("Momiro", "Label3"), "0時間0分");
}

// Displays that never received a reading record 0, as their placeholder text read back did.
TEST_F(Ticks, DisplaysWithoutAReadingRecordZero) {
  // Booted again with the box silent from the start, because the fixture's own boot may already
  // have put readings on the displays.
  Boot("", {"silent on"});
  ReadTemperatureTick();
  ReadPressureTick();
  State.Zikan = 0;
  // Non-zero beforehand, so the zeros below must have been written by the tick.
  State.TempSamples[0] = 99;
  State.PressSamples[0] = 99;
  SampleTick();
  EXPECT_EQ(State.TempSamples[0], 0);
  EXPECT_EQ(State.PressSamples[0], 0);
  EXPECT_EQ(Text("Momiro", "Label3"), "    0秒");
}

}  // namespace
