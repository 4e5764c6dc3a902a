// The recording model on its own: the samples' units, SampleCount's step back, restoring a
// saved recording, the automatic and fixed scales, and alarm crossings.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "core/ondo.h"
#include "core/recording.h"
#include "platform/os/clock.h"

namespace {

// State is one global shared by the tests, so it is cleared both before and after a test.
// Otherwise samples, alarms or scale limits set by one test would still stand in the next.
class Recording : public ::testing::Test {
 protected:
  void SetUp() override {
    State = ProgramState{};
    ResetRecording();
  }
  void TearDown() override {
    State = ProgramState{};
    ResetRecording();
  }
  // Both samples go into the slot at the present SampleCount, so the count must move on last:
  // starting from 0, the pair lands in slot 0 and the count becomes 1.
  static void Store(float degC, float hPa) {
    StorePressureSample(hPa);
    StoreTemperatureSample(degC);
    AdvanceSampleCount();
  }
};

TEST_F(Recording, SamplesAreKeptInTheScalesUnitsAndReadBack) {
  Store(22.5f, 1013.2f);
  // Temperatures are stored times 100 and pressures times 10, so 22.5 becomes 2250 and 1013.2
  // becomes 10132.
  EXPECT_FLOAT_EQ(State.TempSamples[0], 2250.0f);
  EXPECT_FLOAT_EQ(State.PressSamples[0], 10132.0f);
  EXPECT_FLOAT_EQ(TempOfSample(State.TempSamples[0]), 22.5f);
  EXPECT_FLOAT_EQ(PressOfSample(State.PressSamples[0]), 1013.2f);
  EXPECT_EQ(State.SampleCount, 1);
}

TEST_F(Recording, SampleSlotKeepsEveryIndexInsideTheArrays) {
  // The fraction is cut off and the slot held within 0 to 12000. NAN compares false with both ends
  // of the range and has no defined conversion to int, so it needs its own answer, 0.
  struct Row {
    float Index;
    int Slot;
  } rows[] = {{-5, 0}, {0, 0}, {0.5f, 0}, {7.9f, 7}, {11999, 11999}, {12000, 12000}, {99999, 12000}, {NAN, 0}};
  for (const Row& r : rows) EXPECT_EQ(SampleSlot(r.Index), r.Slot) << r.Index;
}

TEST_F(Recording, AtTheLimitEveryLaterSampleReplacesTheLast) {
  State.SampleCount = SampleLimit;
  // The sample is written at index SampleLimit itself, so the arrays need SampleLimit + 1
  // elements.
  Store(30, 1000);
  EXPECT_EQ(State.SampleCount, SampleLimit);
  EXPECT_FLOAT_EQ(State.TempSamples[SampleLimit], 3000.0f);
}

TEST_F(Recording, TheStepBackIsTakenOnceAndOnlyFromAStoredSample) {
  StepSampleCountBack();  // nothing stored: no step
  EXPECT_EQ(State.SampleCount, 0);
  EXPECT_FALSE(SampleCountSteppedBack());
  EXPECT_TRUE(NothingRecorded());
  Store(20, 1010);
  Store(21, 1011);
  StepSampleCountBack();
  StepSampleCountBack();
  EXPECT_EQ(State.SampleCount, 1);
  EXPECT_TRUE(SampleCountSteppedBack());
  StepSampleCountForward();
  StepSampleCountForward();
  EXPECT_EQ(State.SampleCount, 2);
  // Stepped back onto sample 0, something is recorded all the same.
  ResetRecording();
  Store(20, 1010);
  StepSampleCountBack();
  EXPECT_EQ(State.SampleCount, 0);
  // SampleCount is 0 here just as in an empty recording, so the count alone cannot answer this
  // question.
  EXPECT_FALSE(NothingRecorded());
}

TEST_F(Recording, ARestoredRecordingStandsAsItsStopLeftIt) {
  std::vector<float> temp(450, 20.0f), press(450, 1000.0f);
  temp.back() = 25.0f;
  RestoreSamples(temp.data(), press.data(), static_cast<int>(temp.size()));
  EXPECT_EQ(State.SampleCount, 449);  // on the last stored sample
  EXPECT_TRUE(SampleCountSteppedBack());
  EXPECT_EQ(State.PageStart, 300);    // the page of the last sample
  EXPECT_FLOAT_EQ(State.TempSamples[449], 2500.0f);
  FitScalesToData();
  EXPECT_EQ(State.Max, 30);   // floor to tens of 25 + 12
  EXPECT_EQ(State.Min, 10);   // of 20 - 3
  EXPECT_EQ(State.Max2, 1020);
  EXPECT_EQ(State.Min2, 990);
}

// A restored recording opens on the page of its last sample, also when that sample ends a
// page exactly (300 samples are one full page, 301 begin the second).
TEST_F(Recording, ARestoredRecordingOpensOnThePageOfItsLastSample) {
  const struct {
    int Samples;
    float PageStart;
  } rows[] = {{1, 0}, {299, 0}, {300, 0}, {301, 300}, {600, 300}, {601, 600}, {SampleSlots, 12000}};
  for (const auto& row : rows) {
    std::vector<float> temp(static_cast<size_t>(row.Samples), 20.0f), press(temp.size(), 1000.0f);
    RestoreSamples(temp.data(), press.data(), row.Samples);
    EXPECT_EQ(State.PageStart, row.PageStart) << row.Samples << " samples";
    EXPECT_EQ(State.SampleCount, row.Samples - 1) << row.Samples << " samples";
  }
}

// The scales fitted to a stopped recording take in every stored sample: the first and the
// newest too, on which a stop leaves SampleCount.
TEST_F(Recording, FittedScalesTakeInTheFirstAndTheNewestSample) {
  const struct {
    int At;  // where the extremes stand
    float Max, Min, Max2, Min2;
  } rows[] = {{0, 50, -10, 1070, 940}, {449, 50, -10, 1070, 940}, {200, 50, -10, 1070, 940}};
  for (const auto& row : rows) {
    std::vector<float> temp(450, 20.0f), press(450, 1000.0f);
    temp[static_cast<size_t>(row.At)] = 40.0f;
    press[static_cast<size_t>(row.At)] = 1050.0f;
    temp[static_cast<size_t>(row.At == 0 ? 449 : 0)] = -5.0f;
    press[static_cast<size_t>(row.At == 0 ? 449 : 0)] = 950.0f;
    RestoreSamples(temp.data(), press.data(), 450);
    FitScalesToData();
    EXPECT_EQ(State.Max, row.Max) << "extremes at " << row.At;
    EXPECT_EQ(State.Min, row.Min) << "extremes at " << row.At;
    EXPECT_EQ(State.Max2, row.Max2) << "extremes at " << row.At;
    EXPECT_EQ(State.Min2, row.Min2) << "extremes at " << row.At;
  }
}

TEST_F(Recording, AutomaticLimitsMoveToTakeAValueInFixedOnesClampIt) {
  // With Zidou -1 the limits move and the value comes back unchanged; with 0 the limits stay and
  // 47 comes back as 40.
  struct Row {
    float Zidou, Value;
    float Shown, Min, Max;
    bool Rescaled;
  } rows[] = {
      {-1, 25, 25, 0, 40, false},
      {-1, 47, 47, 0, 50, true},   // floor((47 + 10) / 10) * 10
      {-1, -3, -3, -10, 40, true},  // floor((-3 - 5) / 10) * 10
      {0, 47, 40, 0, 40, false},
      {0, -3, 0, 0, 40, false},
  };
  for (const Row& r : rows) {
    State.Zidou = r.Zidou;
    State.Min = 0;
    State.Max = 40;
    bool rescaled = false;
    EXPECT_EQ(TakeIntoTemperatureScale(r.Value, rescaled), r.Shown) << r.Zidou << " " << r.Value;
    EXPECT_EQ(State.Min, r.Min) << r.Zidou << " " << r.Value;
    EXPECT_EQ(State.Max, r.Max) << r.Zidou << " " << r.Value;
    EXPECT_EQ(rescaled, r.Rescaled) << r.Zidou << " " << r.Value;
    EXPECT_EQ(AutoTempScale(), r.Zidou == -1);
  }
}

// Thresholds in the order of firing: the expected {2500, 10100} also fixes that temperature alarms
// come before pressure alarms.
std::vector<int> Fired;
void Fire(const AlarmEntry& alarm) { Fired.push_back(alarm.Threshold); }

TEST_F(Recording, AnAlarmFiresWhenTheNewestSampleCrossesItsThreshold) {
  State.TempAlarms[0] = AlarmEntry{-1, 2500, 0, 4, "up"};   // rising to 25 degC
  State.TempAlarms[1] = AlarmEntry{0, 2000, 0, 4, "down"};  // falling to 20 degC
  State.PressAlarms[0] = AlarmEntry{-1, 10100, 0, 4, "p"};  // rising to 1010 hPa
  State.TempAlarmCount = 2;
  State.PressAlarmCount = 1;
  // The rows are one continuous recording, so their order matters. Going from 24 to 25 reaches the
  // rising threshold and fires; 26 is already past it and does not. Pressure falling from 1011 to
  // 1000 passes 1010 the wrong way for a rising alarm.
  struct Row {
    float Temp, Press;
    std::vector<int> Fires;
  } rows[] = {
      {22, 1000, {}}, {24, 1005, {}}, {25, 1010, {2500, 10100}}, {26, 1011, {}}, {20, 1011, {2000}}, {19, 1000, {}},
  };
  for (const Row& r : rows) {
    Store(r.Temp, r.Press);
    Fired.clear();
    FindAlarmCrossings(Fire);
    EXPECT_EQ(Fired, r.Fires) << "at " << r.Temp << " degC";
  }
  EXPECT_TRUE(AlarmsDue());
}

}  // namespace

// What a sample's log line keeps of a reading: one the box gave since the sample before
// (a minute ago at most, or a tenth of a second), or within the last few reading ticks.
// Anything older is an empty field: a box that is gone or silent is not measured.
TEST(LoggedReadings, AReadingCountsOnlyForTheSampleItCameBefore) {
  struct Row {
    const char* What;
    int64_t SampleMs, FreshMs;
    int64_t ReadAgoMs;       // the reading came this long before the sample
    bool SinceLastSample;    // ... after the sample before
    bool Logged;
  } rows[] = {
      {"minute: read in the minute", 60000, 900, 59000, true, true},
      {"minute: read a moment ago", 60000, 900, 200, true, true},
      {"minute: last read before the sample before", 60000, 900, 61000, false, false},
      {"minute: the start's sample, a reading just now", 60000, 900, 300, false, true},
      {"minute: the start's sample, the box gone 2 s", 60000, 900, 2000, false, false},
      {"minute: read since, but longer ago than a minute", 60000, 900, 70000, true, false},
      {"tenth: read in the tenth", 100, 192, 40, true, true},
      {"tenth: one tick let slip", 100, 192, 130, false, true},
      {"tenth: gone since a quarter second", 100, 192, 250, false, false},
  };
  for (const Row& row : rows) {
    State = ProgramState{};
    UseVirtualClock(46000.0);
    AdvanceVirtualClock(100000);
    if (!row.SinceLastSample) {
      NoteShownTemperature(22);
      NoteShownPressure(1013);
    }
    NoteSampleLogged();  // the sample before (or the start)
    if (row.SinceLastSample) {
      NoteShownTemperature(22);
      NoteShownPressure(1013);
    } else {
      State.TempReadMs = State.PressReadMs = NowMs();
    }
    AdvanceVirtualClock(row.ReadAgoMs);
    const float t = LoggedTemperature(row.SampleMs, row.FreshMs), p = LoggedPressure(row.SampleMs, row.FreshMs);
    EXPECT_EQ(!std::isnan(t), row.Logged) << row.What;
    EXPECT_EQ(!std::isnan(p), row.Logged) << row.What;
  }
  State = ProgramState{};
  UseRealClock();
}

TEST(LoggedReadings, ADisplayThatNeverShowedAReadingIsAnEmptyField) {
  State = ProgramState{};
  EXPECT_TRUE(std::isnan(LoggedTemperature(60000, 900)));
  EXPECT_TRUE(std::isnan(LoggedPressure(100, 192)));
}
