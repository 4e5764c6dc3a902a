// What a recording keeps of the moments and the settings it was taken with: each sample's
// date-time on the sampling timer's schedule however late its tick ran, and a recording
// shown again on exactly the scales its marker holds.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "core/ondo.h"
#include "core/recording_log.h"
#include "forms/forms.h"
#include "platform/os/clock.h"
#include "ui/fixture.h"
#include "ui/keeping.h"

namespace {

using uitest::UiTest;

class LogStamps : public UiTest {
 protected:
  void TearDown() override {
    ConfigureRecordingLog(false, DefaultLogFolder);
    UiTest::TearDown();
  }
  // Lets ms pass with every timer firing late by the next of the given delays in turn, as
  // ticks run on a loaded machine (the timer slack, a reply waited for, the scheduler).
  static void RunLate(int64_t ms, const std::vector<int64_t>& lateMs) {
    const int64_t end = NowMs() + ms;
    for (size_t k = 0;; ++k) {
      const int64_t next = MsUntilNextTimer();
      if (next < 0 || NowMs() + next > end) {
        AdvanceVirtualClock(end - NowMs());
        return;
      }
      AdvanceVirtualClock(next + lateMs[k % lateMs.size()]);
      FireDueTimers();
    }
  }
  // The date-time field of each sample line of the recording's log.
  static std::vector<std::string> Stamps() {
    SyncRecordingLog();
    std::ifstream in(RecordingLogPath(), std::ios::binary);
    std::vector<std::string> stamps;
    std::string line;
    std::getline(in, line);  // the header
    while (std::getline(in, line)) stamps.push_back(line.substr(0, line.find(',')));
    return stamps;
  }
  static double Seconds(const std::string& stamp) {  // of the day, from "YYYY-MM-DD HH:MM:SS[.T]"
    return std::stoi(stamp.substr(11, 2)) * 3600 + std::stoi(stamp.substr(14, 2)) * 60 + std::stod(stamp.substr(17));
  }
};

// Start clicked just before a rounding edge of the stamps (30 ms after a tenth, 480 ms after
// a second), and the ticks then 0 to 49 ms late, so a stamp taken when the tick ran would
// round now to one side, now to the other: the stamps still step by exactly a tenth (a
// minute), never twice the same.
TEST_F(LogStamps, StampsStepByTheIntervalHoweverLateTheTicksRun) {
  const struct {
    const char* Kiatu;
    int64_t PhaseMs, RunMs;
    double Step;
  } cases[] = {{"Zikan=0\r\n", 1030, 3000, 0.1}, {"Zikan=60\r\n", 1480, 5 * 60000, 60}};
  for (const auto& c : cases) {
    Boot(c.Kiatu);
    ConfigureRecordingLog(true, "kiroku");
    Run(c.PhaseMs - NowMs() % 1000);
    Click("Momiro", "Start");
    RunLate(c.RunMs, {45, 5, 40, 0, 30, 49});
    const std::vector<std::string> stamps = Stamps();
    ASSERT_GE(stamps.size(), 5u) << c.Kiatu;
    for (size_t i = 1; i < stamps.size(); ++i)
      EXPECT_NEAR(Seconds(stamps[i]) - Seconds(stamps[i - 1]), c.Step, 1e-3) << stamps[i - 1] << " then " << stamps[i];
    Click("Momiro", "Start");
    ConfigureRecordingLog(false, DefaultLogFolder);
  }
}

// After a pause the stamps follow the clock again: the first sample after the dialog is
// stamped on the timer's new schedule, not on the old one.
TEST_F(LogStamps, AfterAPauseTheStampsFollowTheClock) {
  Boot("Zikan=0\r\n");
  ConfigureRecordingLog(true, "kiroku");
  Click("Momiro", "Start");
  RunLate(1000, {0});
  AnswerAfter(1234);  // the explanation open for 1.234 s
  AnswerWith("MsgBox.OK");
  Click("Momiro", "Setumei");
  const double resumed = Seconds(Stamps().back());
  RunLate(500, {0});
  const std::vector<std::string> stamps = Stamps();
  const double clock = (NowDateTime() - MakeDateTime(2026, 5, 5, 0, 0, 0)) * 86400.0;
  EXPECT_NEAR(Seconds(stamps.back()), clock, 0.101) << "the last stamp is the clock's, to the tenth";
  EXPECT_GT(Seconds(stamps.back()) - resumed, 1.2);
}

// --- A recording shown again keeps its marker's scales --------------------------------------

TEST_F(LogStamps, OnlyAnAutomaticScaleIsFittedToTheData) {
  // Fixed pressure limits, automatic temperature limits; then the other way round.
  const struct {
    float Zidou, Zidou2;
    bool TempFitted, PressFitted;
  } cases[] = {{-1, 0, true, false}, {0, -1, false, true}, {0, 0, false, false}, {-1, -1, true, true}};
  for (const auto& c : cases) {
    Boot();
    LoadedLog log;
    log.Zikan = 1;
    for (int i = 0; i < 5; ++i) {
      log.Times.push_back(MakeDateTime(2026, 5, 5, 9, i, 0));
      log.Temp.push_back(21.0f);
      log.Press.push_back(1012.0f);
    }
    log.Lines = 5;
    log.Settings = CurrentRecordedSettings();
    log.Settings.Zidou = c.Zidou;
    log.Settings.Zidou2 = c.Zidou2;
    log.Settings.Max = 80;
    log.Settings.Min = -20;
    log.Settings.Max2 = 1100;
    log.Settings.Min2 = 950;
    ShowLoadedRecording(log);
    EXPECT_EQ(State.Max == 80 && State.Min == -20, !c.TempFitted) << c.Zidou << " " << c.Zidou2 << ": " << State.Max;
    EXPECT_EQ(State.Max2 == 1100 && State.Min2 == 950, !c.PressFitted) << c.Zidou << " " << c.Zidou2 << ": " << State.Max2;
    EXPECT_EQ(State.Zidou, c.Zidou);
    EXPECT_EQ(State.Zidou2, c.Zidou2);
  }
}

}  // namespace
