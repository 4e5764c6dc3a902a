// The recording log: its exact lines, the file it keeps while samples come and faults
// happen, and reading it back (including files cut by a crash or saved by a spreadsheet).
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "core/ondo.h"
#include "core/recording_log.h"
#include "core/sjis.h"
#include "core/dir_fixture.h"
#include "platform/os/appendfile.h"
#include "platform/os/clock.h"
#include "platform/os/paths.h"

namespace {

const std::string Header = "\xEF\xBB\xBF日時,経過(秒),温度(℃),気圧(hPa)\r\n";

TEST(LogLineTest, WritesEachModeExactly) {
  const double t = MakeDateTime(2026, 12, 21, 9, 5, 0);
  const double tenth = 0.1 / 86400;
  struct Case {
    double Time;
    int Index, Zikan;
    float Temp, Press;
    const char* Line;
  } cases[] = {
      {t, 0, 1, 22.5f, 1013.0f, "2026-12-21 09:05:00,0,22.5,1013\r\n"},
      {t + 125.0 / 1440, 125, 1, -3.25f, 998.5f, "2026-12-21 11:10:00,7500,-3.25,998.5\r\n"},
      // Rounded to the nearest second, as the time labels of the graph round it.
      {t + 59.7 / 86400, 1, 1, 0.5f, 1000.0f, "2026-12-21 09:06:00,60,0.5,1000\r\n"},
      {t, 0, 0, 22.0f, 1013.0f, "2026-12-21 09:05:00.0,0.0,22,1013\r\n"},
      {t + 15 * tenth, 15, 0, 21.75f, 1012.0f, "2026-12-21 09:05:01.5,1.5,21.75,1012\r\n"},
      {MakeDateTime(2026, 12, 31, 23, 59, 59) + 9.96 * tenth, 12000, 0, 100.0f, 1100.0f,
       "2027-01-01 00:00:00.0,1200.0,100,1100\r\n"},
  };
  for (const Case& c : cases) EXPECT_EQ(LogLine(c.Time, c.Index, c.Zikan, c.Temp, c.Press), c.Line);
  EXPECT_EQ(LogHeader(), Header);
  EXPECT_EQ(DateTimeStem(t + 59.7 / 86400), "20261221-090600");
  EXPECT_EQ(DateTimeStem(t + 59.4 / 86400), "20261221-090559");
}

TEST(ParseLogTest, ReadsBackWhatWasWritten) {
  const double t = MakeDateTime(2026, 12, 21, 9, 5, 0);
  for (int zikan : {1, 0}) {
    const double step = zikan == 1 ? 1.0 / 1440 : 0.1 / 86400;
    std::string file = Header;
    for (int i = 0; i < 5; ++i) file += LogLine(t + i * step, i, zikan, 20.0f + i * 0.25f, 1000.0f + i);
    LoadedLog log;
    ASSERT_EQ(ParseRecordingLog(file, log), "");
    EXPECT_EQ(log.Zikan, zikan);
    ASSERT_EQ(log.Times.size(), 5u);
    EXPECT_NEAR(log.Times[0], t, 1e-9);
    EXPECT_NEAR(log.Times[4], t + 4 * step, 1e-7);
    EXPECT_EQ(log.Temp[3], 20.75f);
    EXPECT_EQ(log.Press[4], 1004.0f);
    EXPECT_EQ(log.Skipped, 0);
    EXPECT_EQ(log.GoodBytes, static_cast<int64_t>(file.size()));
  }
}

TEST(ParseLogTest, TakesTheModeOfTheLastLine) {
  // The interval changed in the settings window during the recording.
  const double t = MakeDateTime(2026, 12, 21, 9, 5, 0);
  const std::string file = Header + LogLine(t, 0, 1, 20.0f, 1000.0f) + LogLine(t + 0.1 / 86400, 1, 0, 20.0f, 1000.0f);
  LoadedLog log;
  ASSERT_EQ(ParseRecordingLog(file, log), "");
  EXPECT_EQ(log.Zikan, 0);
  EXPECT_EQ(ParseRecordingLog(Header + LogLine(t, 0, 0, 20.0f, 1000.0f) + LogLine(t, 1, 1, 20.0f, 1000.0f), log), "");
  EXPECT_EQ(log.Zikan, 1);
}

TEST(ParseLogTest, SkipsBadAndTornLines) {
  struct Case {
    const char* Name;
    std::string Body;
    size_t Samples;
    int Skipped;
    int64_t CutFromEnd;  // bytes after the last whole line
  } cases[] = {
      {"torn value", "2026-12-21 09:05:00,0,22.5,1013\r\n2026-12-21 09:06:00,60,22.5,10", 1, 1, 30},
      {"torn date", "2026-12-21 09:05:00,0,22.5,1013\r\n2026-12", 1, 1, 7},
      {"bad lines", "2026-12-21 09:05:00,0,22.5,1013\r\nx,y\r\n2026-13-01 00:00:00,60,1,1\r\n"
                    "2026-12-21 09:07:00,120,abc,1013\r\n2026-12-21 09:08:00,180,22.5,1013\r\n",
       2, 3, 0},
      {"blank lines are no samples", "2026-12-21 09:05:00,0,22.5,1013\r\n\r\n\r\n", 1, 0, 0},
      {"out of range", "2026-12-21 09:05:00,0,1e9,1013\r\n2026-12-21 09:05:00,0,22,-5\r\n"
                       "2026-12-21 09:05:00,0,nan,1013\r\n2026-12-21 09:05:00,0,22,1013\r\n",
       1, 3, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    const std::string file = Header + c.Body;
    LoadedLog log;
    ASSERT_EQ(ParseRecordingLog(file, log), "");
    EXPECT_EQ(log.Times.size(), c.Samples);
    EXPECT_EQ(log.Skipped, c.Skipped);
    EXPECT_EQ(log.GoodBytes, static_cast<int64_t>(file.size()) - c.CutFromEnd);
  }
}

TEST(ParseLogTest, TakesFilesSavedAgainBySpreadsheets) {
  // Shift-JIS, LF line ends, quoted fields, slashes and no seconds in the date.
  const std::string file = Utf8ToSjis("日時,経過(秒),温度(℃),気圧(hPa)") + "\n" +
                           "\"2026/12/21 9:05\",0,22.5,1013\n2026/12/21 09:06,60,\"23\",1012\n";
  LoadedLog log;
  ASSERT_EQ(ParseRecordingLog(file, log), "");
  ASSERT_EQ(log.Times.size(), 2u);
  EXPECT_EQ(log.Zikan, 1);
  EXPECT_NEAR(log.Times[1], MakeDateTime(2026, 12, 21, 9, 6, 0), 1e-9);
  EXPECT_EQ(log.Temp[1], 23.0f);
}

TEST(ParseLogTest, RefusesWhatIsNoRecording) {
  struct Case {
    std::string File;
    const char* Error;
  } cases[] = {
      {"", "the file is empty"},
      {"\xEF\xBB\xBF", "the file is empty"},
      {"a,b,c,d\r\n1,2,3,4\r\n", "not a recording (its first line is not 日時,経過(秒),温度(℃),気圧(hPa))"},
      {"\x89PNG\r\n\x1a\n\0\0", "not a recording (its first line is not 日時,経過(秒),温度(℃),気圧(hPa))"},
      {Header, "no samples"},
      {Header + "garbage\r\n", "no samples"},
  };
  for (const Case& c : cases) {
    LoadedLog log;
    EXPECT_EQ(ParseRecordingLog(c.File, log), c.Error) << c.File;
  }
}

TEST(ParseLogTest, LinesBeyondTheLastSlotReplaceIt) {
  std::string file = Header;
  const double t = MakeDateTime(2026, 12, 21, 9, 0, 0);
  for (int i = 0; i <= SampleLimit; ++i) file += LogLine(t + i / 1440.0, i, 1, 20.0f, 1000.0f);
  file += LogLine(t + 12001 / 1440.0, SampleLimit, 1, 30.0f, 1001.0f);
  LoadedLog log;
  ASSERT_EQ(ParseRecordingLog(file, log), "");
  ASSERT_EQ(log.Times.size(), static_cast<size_t>(SampleSlots));
  EXPECT_EQ(log.Temp.back(), 30.0f);
  EXPECT_EQ(log.Temp[SampleLimit - 1], 20.0f);
}

class LogWriterTest : public coretest::EmptyDirTest {
 protected:
  LogWriterTest() : EmptyDirTest("momiro_log_") {}
  void SetUp() override {
    EmptyDirTest::SetUp();
    UseVirtualClock(MakeDateTime(2026, 12, 21, 9, 0, 0));
    State.Zikan = 1;
    ConfigureRecordingLog(true, "kiroku");
  }
  void TearDown() override {
    SetFileFault("");
    ConfigureRecordingLog(false, "");
    EmptyDirTest::TearDown();
  }
  static std::string Read(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
  }
  // One sample a minute, as the recording stores them.
  void Minutes(int from, int to) {
    for (int i = from; i < to; ++i) {
      LogSample(i, 20.0f + i, 1000.0f + i);
      AdvanceVirtualClock(60000);
    }
  }
  static std::string Lines(int from, int to, double start = MakeDateTime(2026, 12, 21, 9, 0, 0)) {
    std::string text;
    for (int i = from; i < to; ++i) text += LogLine(start + i / 1440.0, i, 1, 20.0f + i, 1000.0f + i);
    return text;
  }
};

TEST_F(LogWriterTest, OneFileARecordingWithItsMarkerUntilClosed) {
  Minutes(0, 3);
  EXPECT_EQ(RecordingLogPath(), "kiroku/20261221-090000.csv");
  EXPECT_EQ(Read("kiroku/20261221-090000.csv"), Header + Lines(0, 3));
  EXPECT_TRUE(std::filesystem::exists("kiroku/.20261221-090000.open"));
  CloseRecordingLog();
  EXPECT_EQ(RecordingLogPath(), "");
  EXPECT_FALSE(std::filesystem::exists("kiroku/.20261221-090000.open"));
  EXPECT_TRUE(UnendedLogs().empty());
  // A new recording in the same second gets a name of its own.
  UseVirtualClock(MakeDateTime(2026, 12, 21, 9, 0, 0));
  LogSample(0, 1.0f, 1000.0f);
  EXPECT_EQ(RecordingLogPath(), "kiroku/20261221-090000-2.csv");
}

TEST_F(LogWriterTest, AFailedWriteIsSaidOnceAndItsLinesFollowLater) {
  Minutes(0, 2);
  testing::internal::CaptureStderr();
  SetFileFault("full");
  Minutes(2, 5);
  const std::string said = testing::internal::GetCapturedStderr();
  // Shown with the host's separator (kiroku\\... on Windows).
  const std::string shown = NativePath("kiroku/20261221-090000.csv");
  EXPECT_EQ(said, "momiro: cannot write the recording log " + shown + ": No space left on device\n");
  EXPECT_EQ(RecordingLogError(), shown + ": No space left on device");
  SetFileFault("");
  testing::internal::CaptureStderr();
  Minutes(5, 6);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "momiro: the recording log " + shown + " is written again\n");
  EXPECT_EQ(RecordingLogError(), "");
  EXPECT_EQ(Read("kiroku/20261221-090000.csv"), Header + Lines(0, 6));
}

TEST_F(LogWriterTest, RealFaultsOfTheFileSystem) {
  // The folder's name taken by a file: no folder can be made; once it is gone the log
  // begins with every sample so far.
  { std::ofstream("kiroku") << "x"; }
  testing::internal::CaptureStderr();
  Minutes(0, 2);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "momiro: cannot write the recording log kiroku: Not a directory\n");
  std::filesystem::remove("kiroku");
  Minutes(2, 3);
  EXPECT_EQ(Read("kiroku/20261221-090000.csv"), Header + Lines(0, 3));
}

// POSIX only: on Windows a folder cannot be removed while a file in it is open.
TEST_F(LogWriterTest, AFolderRemovedUnderTheOpenLogIsMadeAgain) {
  Minutes(0, 3);
  std::filesystem::remove_all("kiroku");
  Minutes(3, 4);
  EXPECT_EQ(Read("kiroku/20261221-090000.csv"), Header + Lines(0, 4));
  EXPECT_TRUE(std::filesystem::exists("kiroku/.20261221-090000.open"));
}

TEST_F(LogWriterTest, ADiskThatIsFull) {
  if (access("/dev/full", W_OK) != 0) GTEST_SKIP() << "no /dev/full";
  std::filesystem::create_directory("kiroku");
  std::filesystem::create_symlink("/dev/full", "kiroku/20261221-090000.csv");
  testing::internal::CaptureStderr();
  Minutes(0, 2);
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "momiro: cannot write the recording log kiroku/20261221-090000.csv: No space left on device\n");
}

TEST_F(LogWriterTest, ARecoveredLogGoesOnAfterItsLastWholeLine) {
  Minutes(0, 3);
  AbandonRecordingLog();
  { std::ofstream("kiroku/20261221-090000.csv", std::ios::app | std::ios::binary) << "2026-12-21 09:03:00,18"; }
  LoadedLog log;
  ASSERT_EQ(ReadRecordingLog("kiroku/20261221-090000.csv", log), "");
  EXPECT_EQ(log.Skipped, 1);
  AdoptLoadedLog(log, "kiroku/20261221-090000.csv");
  Minutes(3, 5);
  EXPECT_EQ(Read("kiroku/20261221-090000.csv"), Header + Lines(0, 5));
  // Declined logs stay as they are and are not offered again.
  AbandonRecordingLog();
  EXPECT_EQ(UnendedLogs().size(), 1u);
  MarkLogSeen("kiroku/20261221-090000.csv");
  EXPECT_TRUE(UnendedLogs().empty());
  EXPECT_TRUE(std::filesystem::exists("kiroku/20261221-090000.csv"));
}

// Two momiro in one folder: the log one of them writes is no other's to offer or to write.
TEST_F(LogWriterTest, ALogBeingWrittenIsNobodyElses) {
  Minutes(0, 2);
  const std::string path = RecordingLogPath();
  EXPECT_TRUE(FileInUse(path));
  EXPECT_TRUE(UnendedLogs().empty());
  AppendFile other;
  std::string error;
  EXPECT_FALSE(OpenAppend(other, path, -1, error));
  EXPECT_EQ(error, InUseText);
  AbandonRecordingLog();  // the program holding it died
  EXPECT_FALSE(FileInUse(path));
  EXPECT_EQ(UnendedLogs(), std::vector<std::string>{path});
}

TEST_F(LogWriterTest, AnOpenedRecordingBeginsANewFileWithItsSamples) {
  const std::string file = Header + Lines(0, 2, MakeDateTime(2026, 12, 20, 8, 0, 0));
  LoadedLog log;
  ASSERT_EQ(ParseRecordingLog(file, log), "");
  AdoptLoadedLog(log, "");
  LogSample(2, 22.0f, 1002.0f);
  EXPECT_EQ(RecordingLogPath(), "kiroku/20261220-080000.csv");
  EXPECT_EQ(Read(RecordingLogPath()), file + LogLine(NowDateTime(), 2, 1, 22.0f, 1002.0f));
}

TEST_F(LogWriterTest, NothingIsWrittenWhenOff) {
  ConfigureRecordingLog(false, "kiroku");
  Minutes(0, 2);
  EXPECT_FALSE(std::filesystem::exists("kiroku"));
}

}  // namespace
