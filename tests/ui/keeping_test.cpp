// What the main window keeps beyond the original program: the title's parts and its short
// notes, a recording shown again from its log, and F12's picture.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>

#include "core/ondo.h"
#include "core/recording.h"
#include "core/recording_log.h"
#include "platform/window/display.h"
#include "ui/fixture.h"
#include "ui/keeping.h"

namespace {

using uitest::UiTest;

// Checks the window title's short notes, the display of a loaded recording and the saving of
// screen pictures by calling the functions behind them directly, without key presses or dialogs.
// Recordings are built in memory by TenthLog() and handed to ShowLoadedRecording(), whose effect
// is read from State and the main window's controls. Each test boots first; the picture scale and
// the log folder are set after that and put back in TearDown().
constexpr double TenthOfASecond = 0.1 / 86400.0;  // in the days of a date-time

class Keeping : public UiTest {
 protected:
  // The picture scale survives ResetKeeping(), so without this a later test in the same process
  // would start with pictures switched on. The base class comes last and removes the temporary
  // folder that the pictures went to.
  void TearDown() override {
    SetPictureScale(0);
    ConfigureRecordingLog(false, DefaultLogFolder);
    UiTest::TearDown();
  }
  // A recording of n samples a tenth of a second apart, from 9:00 on 5 May.
  static LoadedLog TenthLog(int n) {
    LoadedLog log;
    log.Zikan = 0;
    // Times, temperatures and pressures grow together, so index i means the same sample in all
    // three. For n = 30 the last one lies 2.9 seconds after 9:00 and reads about 22.9 degrees.
    for (int i = 0; i < n; ++i) {
      log.Times.push_back(MakeDateTime(2026, 5, 5, 9, 0, 0) + i * TenthOfASecond);
      log.Temp.push_back(20.0f + 0.1f * static_cast<float>(i));
      log.Press.push_back(1013.0f);
    }
    log.Lines = n;
    return log;
  }
  static bool Running(const char* timer) { return Get("Momiro", timer, Prop::Enabled) != 0; }
};

// --- The title --------------------------------------------------------------------------

TEST_F(Keeping, ANoteStandsInTheTitleForItsFiveSecondsThenGoes) {
  Boot();
  RefreshWindowTitle();
  const std::string base = WindowTitle();
  EXPECT_EQ(base, BaseWindowTitle);
  ShowTitleNotice("画像を保存しました");
  EXPECT_EQ(WindowTitle(), base + " - 画像を保存しました");
  // Stops one second before the note's end; the next run reaches one second past it, because the
  // title changes only when a tick comes.
  Run(TitleNoticeMs - 1000);
  EXPECT_EQ(WindowTitle(), base + " - 画像を保存しました") << "still within its time";
  Run(2000);  // a keeping tick comes within a second of the reading ticks
  EXPECT_EQ(WindowTitle(), base);
}

TEST_F(Keeping, ANoteDoesNotOutliveTheProgramsRestart) {
  Boot();
  ShowTitleNotice("x");
  ASSERT_NE(WindowTitle().find(" - x"), std::string::npos);
  // With the bare title set by hand and the note's time not yet run out, " - x" could only come
  // back from a note that survived the second Boot().
  SetWindowTitle(BaseWindowTitle);  // as the crash emulation leaves the window
  Boot();
  RefreshWindowTitle();
  EXPECT_EQ(WindowTitle(), BaseWindowTitle);
}

// --- A recording shown again --------------------------------------------------------------

TEST_F(Keeping, ALoadedTenthRecordingSetsTheModesIntervalsAndLeavesTheTimersRunning) {
  Boot();  // minute mode
  ASSERT_TRUE(MinuteMode());
  ASSERT_TRUE(Running("Timer1"));
  ASSERT_TRUE(Running("Timer4"));
  ShowLoadedRecording(TenthLog(30));
  EXPECT_FALSE(MinuteMode());
  EXPECT_EQ(Get("Momiro", "Timer1", Prop::Interval), 64);
  EXPECT_EQ(Get("Momiro", "Timer4", Prop::Interval), 64);
  EXPECT_TRUE(Running("Timer1")) << "the readings go on as before the load";
  EXPECT_TRUE(Running("Timer4"));
  EXPECT_FALSE(Running("Timer2")) << "no sampling until Start";
  EXPECT_NE(Get("Momiro", "DataReset", Prop::Visible), 0);
  // Thirty samples end at index 29, or 2.9 seconds. The count is 29 as well, as after a stop, so
  // the next start can append.
  EXPECT_EQ(Text("Momiro", "Label3"), ElapsedText(29.0f, 0));
  EXPECT_EQ(State.SampleCount, 29);
}

TEST_F(Keeping, ALoadedRecordingLeavesStoppedTimersStopped) {
  Boot();
  // Interval and Enabled are separate properties: loading must give the timers the recording's
  // interval without starting those that were off.
  Set("Momiro", "Timer1", Prop::Enabled, 0);
  Set("Momiro", "Timer4", Prop::Enabled, 0);
  ShowLoadedRecording(TenthLog(3));
  EXPECT_EQ(Get("Momiro", "Timer1", Prop::Interval), 64);
  EXPECT_FALSE(Running("Timer1"));
  EXPECT_FALSE(Running("Timer4"));
}

TEST_F(Keeping, AMinuteRecordingOfOneSampleShowsTheModeAndItsStartTime) {
  Boot();
  LoadedLog log = TenthLog(1);
  log.Zikan = 1;
  ShowLoadedRecording(log);
  EXPECT_EQ(Text("Momiro", "Label3"), "１分ごとに測定") << "one sample: the start wrote no elapsed line";
  // The start time comes from the log, 9:00, and not from the clock, which stands at 10:37.
  EXPECT_EQ(State.StartTime, log.Times[0]);
  EXPECT_EQ(Get("Momiro", "Timer1", Prop::Interval), 200);
}

TEST_F(Keeping, AnEmptyRecordingChangesNothing) {
  Boot();
  const std::string label = Text("Momiro", "Label3");
  // A recording without samples has no last index or start time to show, so the label stays and
  // the reset button remains hidden.
  ShowLoadedRecording(LoadedLog{});
  EXPECT_EQ(Text("Momiro", "Label3"), label);
  EXPECT_EQ(Get("Momiro", "DataReset", Prop::Visible), 0);
}

// --- F12 -----------------------------------------------------------------------------------

TEST_F(Keeping, PicturesTakeTheMomentsNameAndTheNextFreeOne) {
  Boot();
  // Pictures go to the log's folder even though the first argument is false. The folder does not
  // exist yet; saving has to create it.
  ConfigureRecordingLog(false, (dir_ / "kiroku").generic_string());
  SetPictureScale(1);
  SaveScreenPicture();
  // The virtual clock stands still between the two calls, so both want the name 20260505-103700
  // and the second takes "-2" and must not overwrite the first.
  SaveScreenPicture();  // the same second
  EXPECT_TRUE(std::filesystem::is_regular_file(dir_ / "kiroku" / "20260505-103700.png"));
  EXPECT_TRUE(std::filesystem::is_regular_file(dir_ / "kiroku" / "20260505-103700-2.png"));
  EXPECT_NE(WindowTitle().find("画像を保存しました"), std::string::npos) << WindowTitle();
}

TEST_F(Keeping, NoPictureUntilAScaleIsSetAndTheScaleOutlivesAReset) {
  Boot();
  ConfigureRecordingLog(false, (dir_ / "kiroku").generic_string());
  SaveScreenPicture();
  // With the scale at 0 not even the folder may appear.
  EXPECT_FALSE(std::filesystem::exists(dir_ / "kiroku"));
  SetPictureScale(1);
  ResetKeeping();
  SaveScreenPicture();
  EXPECT_TRUE(std::filesystem::is_regular_file(dir_ / "kiroku" / "20260505-103700.png"));
}

TEST_F(Keeping, APictureThatCannotBeWrittenIsSaidInTheTitle) {
  Boot();
  // The temporary stream closes at the end of the statement, so the file is already there when the
  // save tries to use its path as a folder.
  std::ofstream(dir_ / "taken") << "a file where the folder should be";
  ConfigureRecordingLog(false, (dir_ / "taken").generic_string());
  SetPictureScale(1);
  SaveScreenPicture();
  // The failure must show in the title alone: a message box would find no queued answer and fail
  // the test.
  EXPECT_NE(WindowTitle().find("画像を保存できません"), std::string::npos) << WindowTitle();
}

}  // namespace
