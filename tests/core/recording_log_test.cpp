// The recording log: its exact lines, the file it keeps while samples come and faults
// happen, and reading it back (including files cut by a crash or saved by a spreadsheet).
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "core/ondo.h"
#include "core/recording.h"
#include "core/recording_log.h"
#include "platform/os/errors.h"
#include "core/sjis.h"
#include "core/log_writer_fixture.h"
#include "platform/os/appendfile.h"
#include "platform/os/clock.h"
#include "platform/os/paths.h"

namespace {

const std::string& Header = coretest::LogFileHeader;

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
  // The second the time falls in, to the tenth the lines are written with: a first sample
  // at 09:05:59.7 is in 090559, one at 09:05:59.96 is written 09:06:00.0.
  EXPECT_EQ(DateTimeStem(t + 59.7 / 86400), "20261221-090559");
  EXPECT_EQ(DateTimeStem(t + 59.4 / 86400), "20261221-090559");
  EXPECT_EQ(DateTimeStem(t + 59.96 / 86400), "20261221-090600");
  // A display that shows no reading is an empty field.
  EXPECT_EQ(LogLine(t, 1, 0, std::nanf(""), 1013.0f), "2026-12-21 09:05:00.0,0.1,,1013\r\n");
  EXPECT_EQ(LogLine(t, 1, 0, std::nanf(""), std::nanf("")), "2026-12-21 09:05:00.0,0.1,,\r\n");
}

// The fields are written without printf; each must be what printf's %04d and %02d make, at
// the edges of their widths too.
TEST(LogLineTest, FieldsArePaddedAsPrintfPadsThem) {
  struct Case {
    double Time;
    int Index, Zikan;
    const char* Start;
  } cases[] = {
      {MakeDateTime(1, 1, 1, 0, 0, 0), 0, 1, "0001-01-01 00:00:00,0,"},
      {MakeDateTime(999, 10, 9, 1, 2, 3), 9, 0, "0999-10-09 01:02:03.0,0.9,"},
      {MakeDateTime(9999, 12, 31, 23, 59, 59), 12000, 1, "9999-12-31 23:59:59,720000,"},
      {MakeDateTime(2026, 1, 2, 3, 4, 5) + 0.7 / 86400, 10, 0, "2026-01-02 03:04:05.7,1.0,"},
  };
  for (const Case& c : cases) {
    const std::string line = LogLine(c.Time, c.Index, c.Zikan, 1.0f, 2.0f);
    EXPECT_EQ(line, std::string(c.Start) + "1,2\r\n") << c.Start;
  }
  // A negative number keeps its zeros after the sign, as printf's do.
  char expected[64];
  std::snprintf(expected, sizeof expected, "2026-01-02 03:04:05.0,%d.%d,1,2\r\n", -15 / 10, -15 % 10);
  EXPECT_EQ(LogLine(MakeDateTime(2026, 1, 2, 3, 4, 5), -15, 0, 1.0f, 2.0f), expected);
}

TEST(ParseLogTest, ReadsBackWhatWasWritten) {
  const double t = MakeDateTime(2026, 12, 21, 9, 5, 0);
  for (int zikan : {1, 0}) {
    const double step = zikan == 1 ? 1.0 / 1440 : 0.1 / 86400;
    std::string file = Header;
    for (int i = 0; i < 5; ++i) file += LogLine(t + i * step, i, zikan, 20.0f + i * 0.25f, 1000.0f + i);
    LoadedLog log;
    ASSERT_TRUE(ParseRecordingLog(file, log)) << LastFailure();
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
  ASSERT_TRUE(ParseRecordingLog(file, log)) << LastFailure();
  EXPECT_EQ(log.Zikan, 0);
  EXPECT_TRUE(ParseRecordingLog(Header + LogLine(t, 0, 0, 20.0f, 1000.0f) + LogLine(t, 1, 1, 20.0f, 1000.0f), log)) << LastFailure();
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
    ASSERT_TRUE(ParseRecordingLog(file, log)) << LastFailure();
    EXPECT_EQ(log.Times.size(), c.Samples);
    EXPECT_EQ(log.Skipped, c.Skipped);
    EXPECT_EQ(log.GoodBytes, static_cast<int64_t>(file.size()) - c.CutFromEnd);
  }
}

// A date is a day of the calendar, a time one of the day: the 31st of a long month and the 29th of February in a
// leap year are samples; a day its month does not have is a bad line, never another day.
TEST(ParseLogTest, TakesEveryDayOfTheCalendarAndNoOther) {
  const struct {
    const char* DateTime;
    bool Sample;
  } rows[] = {
      {"2026-12-31 23:59:00", true},  {"2026-01-31 00:00:00", true},  {"2026-03-31 12:00:00", true},
      {"2028-02-29 08:00:00", true},  {"2000-02-29 08:00:00", true},  {"2026/08/31 9:05", true},
      {"2026-02-31 10:00:00", false}, {"2026-02-29 10:00:00", false}, {"2100-02-29 10:00:00", false},
      {"2026-04-31 10:00:00", false}, {"2026-06-31 10:00:00", false}, {"2026-11-31 10:00:00", false},
      {"2026-12-32 10:00:00", false}, {"2026-12-00 10:00:00", false},
      {"2026-12-21 24:00:00", false}, {"2026-12-21 23:60:00", false}, {"2026-12-21 23:59:60", false},
  };
  for (const auto& row : rows) {
    LoadedLog log;
    const std::string file = Header + "2026-12-21 09:05:00,0,22.5,1013\r\n" + row.DateTime + ",60,23,1012\r\n";
    ASSERT_TRUE(ParseRecordingLog(file, log)) << LastFailure() << row.DateTime;
    EXPECT_EQ(log.Times.size(), row.Sample ? 2u : 1u) << row.DateTime;
    EXPECT_EQ(log.Skipped, row.Sample ? 0 : 1) << row.DateTime;
  }
  LoadedLog log;
  ASSERT_TRUE(ParseRecordingLog(Header + "2026-12-31 23:59:00,0,22.5,1013\r\n", log)) << LastFailure();
  EXPECT_NEAR(log.Times[0], MakeDateTime(2026, 12, 31, 23, 59, 0), 1e-9);
}

// The four columns and only those: a fifth is no line of a recording (another program's
// CSV, a column added by hand), an empty field, quoted or not, is a display without a reading.
TEST(ParseLogTest, FourFieldsEachEmptyOrANumber) {
  const struct {
    const char* Line;
    bool Sample;
    bool TempShown, PressShown;
  } rows[] = {
      {"2026-12-21 09:06:00,60,23,1012", true, true, true},
      {"2026-12-21 09:06:00,60,23,1012,", false, false, false},
      {"2026-12-21 09:06:00,60,23,1012,5", false, false, false},
      {"2026-12-21 09:06:00,60,23", false, false, false},
      {"2026-12-21 09:06:00,60,,", true, false, false},
      {"\"2026-12-21 09:06:00\",\"60\",\"\",\"1012\"", true, false, true},
      {"2026-12-21 09:06:00,60,\"23\",\"\"", true, true, false},
      {"2026-12-21 09:06:00,60, \"\" ,1012", true, false, true},
  };
  for (const auto& row : rows) {
    LoadedLog log;
    ASSERT_TRUE(ParseRecordingLog(Header + "2026-12-21 09:05:00,0,22.5,1013\r\n" + row.Line + "\r\n", log)) << LastFailure() << row.Line;
    ASSERT_EQ(log.Times.size(), row.Sample ? 2u : 1u) << row.Line;
    if (!row.Sample) continue;
    EXPECT_EQ(!std::isnan(log.Temp[1]), row.TempShown) << row.Line;
    EXPECT_EQ(!std::isnan(log.Press[1]), row.PressShown) << row.Line;
  }
}

// A tenth-second log saved again by a spreadsheet loses the tenths of its date-times (the
// cell shows whole seconds), not those of its elapsed seconds: it opens in tenth seconds.
TEST(ParseLogTest, ATenthSecondLogSavedAgainBySpreadsheetsKeepsItsMode) {
  const std::string file = Utf8ToSjis("日時,経過(秒),温度(℃),気圧(hPa)") + "\n" +
                           "2026/12/21 9:05:00,0.0,22.5,1013\n2026/12/21 9:05:00,0.1,22.5,1013\n"
                           "2026/12/21 9:05:00,0.2,22.5,1013\n";
  LoadedLog log;
  ASSERT_TRUE(ParseRecordingLog(file, log)) << LastFailure();
  EXPECT_EQ(log.Times.size(), 3u);
  EXPECT_EQ(log.Zikan, 0);
  // Whole elapsed seconds and whole date-times: per minute.
  ASSERT_TRUE(ParseRecordingLog(Utf8ToSjis("日時,経過(秒),温度(℃),気圧(hPa)") + "\n2026/12/21 9:05,0,22.5,1013\n", log)) << LastFailure();
  EXPECT_EQ(log.Zikan, 1);
}

TEST(ParseLogTest, TakesFilesSavedAgainBySpreadsheets) {
  // Shift-JIS, LF line ends, quoted fields, slashes and no seconds in the date.
  const std::string file = Utf8ToSjis("日時,経過(秒),温度(℃),気圧(hPa)") + "\n" +
                           "\"2026/12/21 9:05\",0,22.5,1013\n2026/12/21 09:06,60,\"23\",1012\n";
  LoadedLog log;
  ASSERT_TRUE(ParseRecordingLog(file, log)) << LastFailure();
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
    EXPECT_FALSE(ParseRecordingLog(c.File, log)) << c.File;
    EXPECT_EQ(LastFailure(), c.Error) << c.File;
  }
}

TEST(ParseLogTest, LinesBeyondTheLastSlotReplaceIt) {
  std::string file = Header;
  const double t = MakeDateTime(2026, 12, 21, 9, 0, 0);
  for (int i = 0; i <= SampleLimit; ++i) file += LogLine(t + i / 1440.0, i, 1, 20.0f, 1000.0f);
  file += LogLine(t + 12001 / 1440.0, SampleLimit, 1, 30.0f, 1001.0f);
  LoadedLog log;
  ASSERT_TRUE(ParseRecordingLog(file, log)) << LastFailure();
  ASSERT_EQ(log.Times.size(), static_cast<size_t>(SampleSlots));
  EXPECT_EQ(log.Temp.back(), 30.0f);
  EXPECT_EQ(log.Temp[SampleLimit - 1], 20.0f);
}

using coretest::LogWriterTest;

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
  EXPECT_FALSE(RecordingLogWrites());
  EXPECT_EQ(LastFailure(), shown + ": No space left on device");
  SetFileFault("");
  testing::internal::CaptureStderr();
  Minutes(5, 6);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "momiro: the recording log " + shown + " is written again\n");
  EXPECT_TRUE(RecordingLogWrites()) << LastFailure();
  EXPECT_EQ(Read("kiroku/20261221-090000.csv"), Header + Lines(0, 6));
}

// A write or a sync that fails on its own, in the middle of a recording whose writes have
// worked so far (an I/O error of a USB stick, a quota): said once, and the lines not on the
// disk are written with the next ones that can be.
TEST_F(LogWriterTest, AWriteOrASyncFailingAloneMidRecordingIsSaidAndMadeGood) {
  const std::string shown = NativePath("kiroku/20261221-090000.csv");
  for (FileStep step : {FileStep::Write, FileStep::Sync}) {
    SCOPED_TRACE(step == FileStep::Write ? "write" : "sync");
    AbandonRecordingLog();
    std::filesystem::remove_all("kiroku");
    UseVirtualClock(MakeDateTime(2026, 12, 21, 9, 0, 0));
    Minutes(0, 2);
    SetStepFault(step, EIO, 1);  // the next works, the one after fails
    testing::internal::CaptureStderr();
    Minutes(2, 5);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "momiro: cannot write the recording log " + shown + ": " + std::strerror(EIO) + "\n");
    EXPECT_FALSE(RecordingLogWrites());
    EXPECT_EQ(LastFailure(), shown + ": " + std::strerror(EIO));
    SetStepFault(step, 0);
    testing::internal::CaptureStderr();
    Minutes(5, 6);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "momiro: the recording log " + shown + " is written again\n");
    EXPECT_EQ(Read("kiroku/20261221-090000.csv"), Header + Lines(0, 6));
  }
}

// Every line is put on the disk as it is written: a per-minute sample is synced with it.
TEST_F(LogWriterTest, EveryPerMinuteSampleIsSynced) {
  Minutes(0, 1);
  for (int i = 1; i < 4; ++i) {
    const int syncs = StepCalls(FileStep::Sync);
    Minutes(i, i + 1);
    EXPECT_EQ(StepCalls(FileStep::Sync), syncs + 1) << "sample " << i;
  }
}

// Where the folder cannot be synced (EINVAL: some network and FUSE file systems) the log is
// made and written all the same.
TEST_F(LogWriterTest, AFolderThatCannotBeSyncedKeepsItsLog) {
  SetStepFault(FileStep::FolderSync, EINVAL);
  testing::internal::CaptureStderr();
  Minutes(0, 3);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  EXPECT_TRUE(RecordingLogWrites()) << LastFailure();
  EXPECT_EQ(Read("kiroku/20261221-090000.csv"), Header + Lines(0, 3));
  EXPECT_TRUE(std::filesystem::exists("kiroku/.20261221-090000.open"));
}

// A marker rewrite cut by a crash leaves its temporary file: the next program's rewrites of
// the marker go on all the same.
TEST_F(LogWriterTest, ATemporaryLeftByACrashBlocksNoLaterMarkerWrite) {
  Minutes(0, 2);
  const std::string marker = MarkerOf(RecordingLogPath());
  Write(marker + ".tmp", "momiro-settings 1\ntemp_t");
  State.Max = 77;
  testing::internal::CaptureStderr();
  Minutes(2, 3);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  EXPECT_TRUE(RecordingLogWrites()) << LastFailure();
  RecordedSettings read;
  ASSERT_TRUE(ParseRecordedSettings(Read(marker), read));
  EXPECT_EQ(read.Max, 77);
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

// A link at a name of the folder is never followed: the log takes the next name, and the
// file the link points at stays as it was.
TEST_F(LogWriterTest, ALinkPlantedAtTheNextNamesIsSkipped) {
#ifdef _WIN32
  GTEST_SKIP() << "links are the POSIX test's";
#endif
  std::filesystem::create_directory("kiroku");
  Write("outside.csv", "keep me");
  Write("outside.open", "keep me too");
  std::filesystem::create_symlink(Dir / "outside.csv", "kiroku/20261221-090000.csv");
  std::filesystem::create_symlink(Dir / "outside.open", "kiroku/.20261221-090000-2.open");
  std::filesystem::create_symlink("/nowhere/at/all", "kiroku/20261221-090000-3.csv");
  testing::internal::CaptureStderr();
  Minutes(0, 2);
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "momiro: kiroku/20261221-090000.csv: a symbolic link there, not followed; the log takes another name\n"
            "momiro: kiroku/.20261221-090000-2.open: a symbolic link there, not followed; the log takes another name\n"
            "momiro: kiroku/20261221-090000-3.csv: a symbolic link there, not followed; the log takes another name\n");
  EXPECT_EQ(RecordingLogPath(), "kiroku/20261221-090000-4.csv");
  EXPECT_EQ(Read("kiroku/20261221-090000-4.csv"), Header + Lines(0, 2));
  EXPECT_EQ(Read("outside.csv"), "keep me");
  EXPECT_EQ(Read("outside.open"), "keep me too");
  EXPECT_FALSE(std::filesystem::exists("/nowhere/at/all"));
}

// The open log, or its marker, swapped for a link: nothing is written through it.
TEST_F(LogWriterTest, ALinkSwappedInIsNeverWrittenThrough) {
#ifdef _WIN32
  GTEST_SKIP() << "links are the POSIX test's";
#endif
  Write("outside.txt", "keep me");
  Minutes(0, 2);
  const std::string log = RecordingLogPath(), marker = MarkerOf(log);
  // The marker: a changed setting rewrites it, replacing the link, not writing through it.
  std::filesystem::remove(marker);
  std::filesystem::create_symlink(Dir / "outside.txt", marker);
  State.Max = 77;
  Minutes(2, 3);
  EXPECT_FALSE(std::filesystem::is_symlink(marker));
  EXPECT_NE(Read(marker).find("max=77\n"), std::string::npos);
  // The log (and its marker) taken away and a link put in its place: made again under the
  // next name, with every sample so far.
  std::filesystem::remove(log);
  std::filesystem::remove(marker);
  std::filesystem::create_symlink(Dir / "outside.txt", log);
  testing::internal::CaptureStderr();
  Minutes(3, 4);
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "momiro: " + log + ": a symbolic link there, not followed; the log takes another name\n");
  EXPECT_EQ(RecordingLogPath(), "kiroku/20261221-090000-2.csv");
  EXPECT_EQ(Read(RecordingLogPath()), Header + Lines(0, 4));
  EXPECT_EQ(Read("outside.txt"), "keep me");
  EXPECT_TRUE(std::filesystem::is_symlink(log));
}

// A name taken by a finished log (or anything else) is never opened: the log moves on.
TEST_F(LogWriterTest, ATakenNameIsNeverWrittenInto) {
  std::filesystem::create_directory("kiroku");
  Write("kiroku/20261221-090000.csv", "finished");
  std::filesystem::create_directory("kiroku/20261221-090000-2.csv");
  Minutes(0, 2);
  EXPECT_EQ(RecordingLogPath(), "kiroku/20261221-090000-3.csv");
  EXPECT_EQ(Read("kiroku/20261221-090000.csv"), "finished");
  EXPECT_EQ(Read(RecordingLogPath()), Header + Lines(0, 2));
}

// The settings the recording runs with, in its marker; changed ones follow within a second.
TEST_F(LogWriterTest, TheMarkerKeepsTheSettings) {
  State.AirTempTable[5] = 7;
  State.ActiveTempTable = State.AirTempTable;
  State.PressTable2[5] = 9;
  State.ActivePressTable = State.PressTable2;
  State.Kion = -1;
  State.Kiatu = 2;
  State.Max = 50;
  State.Min = 0;
  State.Max2 = 1120.5f;
  State.Min2 = 900;
  State.Zidou2 = -1;
  Minutes(0, 1);
  const std::string marker = "kiroku/.20261221-090000.open";
  EXPECT_EQ(Read(marker),
            "momiro-settings 1\ntemp_table=air\npress_table=2\nkion=-1\nzidou=0\nmax=50\nmin=0\n"
            "kiatu=2\nzidou2=-1\nmax2=1120.5\nmin2=900\nzikan=1\n");
  State.Max = 40;
  SyncRecordingLogWhenDue();
  RecordedSettings read;
  ASSERT_TRUE(ParseRecordedSettings(Read(marker), read));
  EXPECT_EQ(read.Max, 40);
  EXPECT_TRUE(read.AirTable);
  EXPECT_TRUE(read.PressTable2);
  EXPECT_EQ(read.Max2, 1120.5f);
  // Read back with the log, and into the state as the recording had them.
  AbandonRecordingLog();
  LoadedLog log;
  ASSERT_TRUE(ReadRecordingLog("kiroku/20261221-090000.csv", log, true)) << LastFailure();
  EXPECT_TRUE(log.Settings == read);
  const ProgramState before = State;
  State.ActiveTempTable = State.LiquidTempTable;
  State.ActivePressTable = State.PressTable1;
  State.Max = 100;
  State.Max2 = 1050;
  ApplyRecordedSettings(log.Settings);
  EXPECT_EQ(State.ActiveTempTable, before.ActiveTempTable);
  EXPECT_EQ(State.ActivePressTable, before.ActivePressTable);
  EXPECT_EQ(State.Max, 40);
  EXPECT_EQ(State.Max2, 1120.5f);
  // Texts that are no record change nothing.
  RecordedSettings untouched;
  for (const char* text : {"", "momiro-settings 1\n", "max=5\n", "momiro-settings 1\ntemp_table=air\n"})
    EXPECT_FALSE(ParseRecordedSettings(text, untouched)) << text;
  EXPECT_FALSE(untouched.Present);
}

// Missing readings are empty fields, read back as missing and stored as the recording stored
// them: the original's 0 before any reading, the value the display kept showing after one.
TEST_F(LogWriterTest, AMissingReadingIsAnEmptyField) {
  LogSample(0, std::nanf(""), std::nanf(""));
  AdvanceVirtualClock(60000);
  LogSample(1, 21.0f, std::nanf(""));
  EXPECT_EQ(Read(RecordingLogPath()), Header + "2026-12-21 09:00:00,0,,\r\n2026-12-21 09:01:00,60,21,\r\n");
  LoadedLog log;
  ASSERT_TRUE(ReadRecordingLog(RecordingLogPath(), log)) << LastFailure();
  ASSERT_EQ(log.Times.size(), 2u);
  EXPECT_TRUE(std::isnan(log.Temp[0]) && std::isnan(log.Press[0]) && std::isnan(log.Press[1]));
  EXPECT_EQ(log.Temp[1], 21.0f);
  RestoreSamples(log.Temp.data(), log.Press.data(), 2);
  EXPECT_EQ(State.TempSamples[0], 0.0f);
  EXPECT_EQ(State.PressSamples[1], 0.0f);
  EXPECT_EQ(State.TempSamples[1], 2100.0f);
}

TEST(RestoredGap, AGapOfEmptyFieldsIsRestoredAsTheDisplayKeptIt) {
  const float nan = std::nanf("");
  const float temp[] = {nan, 22, nan, nan, 25}, press[] = {1013, nan, nan, 1012, nan};
  RestoreSamples(temp, press, 5);
  const float storedTemp[] = {0, 2200, 2200, 2200, 2500}, storedPress[] = {10130, 10130, 10130, 10120, 10120};
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(State.TempSamples[i], storedTemp[i]) << i;
    EXPECT_EQ(State.PressSamples[i], storedPress[i]) << i;
  }
  State = ProgramState{};
  ResetRecording();
}

// In the tenth-second mode the lines of a second go in one write with the sync, and a
// second without a new line syncs nothing.
TEST_F(LogWriterTest, TenthSecondsAreWrittenOnceASecond) {
  State.Zikan = 0;
  const std::string path = "kiroku/20261221-090000.csv";
  for (int i = 0; i < 15; ++i) {
    LogSample(i, 20.0f, 1000.0f);
    AdvanceVirtualClock(100);
  }
  // The first line at once (the file is made with it), then the ten of the next second.
  std::string expected = Header;
  for (int i = 0; i <= 10; ++i) expected += LogLine(MakeDateTime(2026, 12, 21, 9, 0, 0) + i / 864000.0, i, 0, 20.0f, 1000.0f);
  EXPECT_EQ(Read(path), expected);
  SyncRecordingLog();  // a pause: every line so far
  const std::string all = Read(path);
  EXPECT_EQ(std::count(all.begin(), all.end(), '\n'), 16);
}

TEST_F(LogWriterTest, ARecoveredLogGoesOnAfterItsLastWholeLine) {
  Minutes(0, 3);
  AbandonRecordingLog();
  { std::ofstream("kiroku/20261221-090000.csv", std::ios::app | std::ios::binary) << "2026-12-21 09:03:00,18"; }
  LoadedLog log;
  ASSERT_TRUE(ReadRecordingLog("kiroku/20261221-090000.csv", log)) << LastFailure();
  EXPECT_EQ(log.Skipped, 1);
  AdoptLoadedLog(log, "kiroku/20261221-090000.csv");
  Minutes(3, 5);
  EXPECT_EQ(Read("kiroku/20261221-090000.csv"), Header + Lines(0, 5));
  // Declined logs stay as they are and are not offered again.
  AbandonRecordingLog();
  EXPECT_EQ(UnendedLogs().size(), 1u);
  EXPECT_TRUE(MarkLogSeen("kiroku/20261221-090000.csv")) << LastFailure();
  EXPECT_TRUE(UnendedLogs().empty());
  EXPECT_TRUE(std::filesystem::exists("kiroku/20261221-090000.csv"));
}

// A recovered log is the program's at once: locked, so no other momiro offers or writes it
// while the question's answer is shown, and cut after its last whole line before any
// sample comes.
TEST_F(LogWriterTest, AnAdoptedLogIsTakenAndCutAtOnce) {
  const std::string path = "kiroku/20261221-090000.csv";
  for (const char* torn : {"2026-12-21 09:03:00,18", "2"}) {
    SCOPED_TRACE(torn);
    std::filesystem::remove_all("kiroku");
    UseVirtualClock(MakeDateTime(2026, 12, 21, 9, 0, 0));
    Minutes(0, 3);
    AbandonRecordingLog();
    { std::ofstream(path, std::ios::app | std::ios::binary) << torn; }
    LoadedLog log;
    ASSERT_TRUE(ReadRecordingLog(path, log, true)) << LastFailure();
    EXPECT_FALSE(FileInUse(path));
    AdoptLoadedLog(log, path);
    EXPECT_TRUE(FileInUse(path));
    EXPECT_TRUE(UnendedLogs().empty());
    EXPECT_EQ(Read(path), Header + Lines(0, 3));
    AbandonRecordingLog();
  }
}

// Markers that are no record of this program's settings are refused whole, and change
// nothing; CR LF line ends (a marker opened and saved by an editor) are read as LF.
TEST_F(LogWriterTest, AMarkerIsReadWholeOrNotAtAll) {
  const std::string good = RecordedSettingsText(CurrentRecordedSettings());
  auto crlf = [](std::string text) {
    for (size_t i = 0; (i = text.find('\n', i)) != std::string::npos; i += 2) text.insert(i, "\r");
    return text;
  };
  auto without = [&](const std::string& key) {
    const size_t at = good.find("\n" + key + "=");
    return good.substr(0, at + 1) + good.substr(good.find('\n', at + 1) + 1);
  };
  const struct {
    const char* Name;
    std::string Text;
    bool Read;
  } rows[] = {
      {"as written", good, true},
      {"CR LF", crlf(good), true},
      {"no version line", good.substr(good.find('\n') + 1), false},
      {"another version", "momiro-settings 2" + good.substr(good.find('\n')), false},
      {"a key missing", without("max2"), false},
      {"a key twice", good + "max=50\n", false},
      {"an unknown key", good + "colour=3\n", false},
      {"a value of another kind", without("zikan") + "zikan=2\n", false},
      {"no number", without("max") + "max=hot\n", false},
  };
  for (const auto& row : rows) {
    RecordedSettings read;
    read.Max = 12345;
    EXPECT_EQ(ParseRecordedSettings(row.Text, read), row.Read) << row.Name;
    if (!row.Read) {
      EXPECT_EQ(read.Max, 12345) << row.Name << ": a refused marker changes nothing";
    }
  }
}

// A marker whose log is gone (deleted by hand, moved away) offers nothing and is removed.
TEST_F(LogWriterTest, AMarkerWhoseLogIsGoneIsRemoved) {
  Minutes(0, 2);
  const std::string path = RecordingLogPath();
  AbandonRecordingLog();
  std::filesystem::remove(path);
  EXPECT_TRUE(UnendedLogs().empty());
  EXPECT_FALSE(std::filesystem::exists(MarkerOf(path)));
  // Declining a log whose marker is already gone is no failure either.
  Write(path, Header + Lines(0, 1));
  EXPECT_TRUE(MarkLogSeen(path)) << LastFailure();
}

// The newest unended log comes first, also among the logs of one second.
TEST_F(LogWriterTest, UnendedLogsNewestFirst) {
  std::filesystem::create_directory("kiroku");
  for (const char* stem : {"20261221-090000", "20261221-090000-2", "20261221-090000-10", "20261221-090000-9",
                           "20261220-235959"}) {
    Write("kiroku/" + std::string(stem) + ".csv", Header + Lines(0, 1));
    Write("kiroku/." + std::string(stem) + ".open", "");
  }
  EXPECT_EQ(UnendedLogs(), (std::vector<std::string>{"kiroku/20261221-090000-10.csv", "kiroku/20261221-090000-9.csv",
                                                     "kiroku/20261221-090000-2.csv", "kiroku/20261221-090000.csv",
                                                     "kiroku/20261220-235959.csv"}));
}

// Two momiro in one folder: the log one of them writes is no other's to offer or to write.
TEST_F(LogWriterTest, ALogBeingWrittenIsNobodyElses) {
  Minutes(0, 2);
  const std::string path = RecordingLogPath();
  EXPECT_TRUE(FileInUse(path));
  EXPECT_TRUE(UnendedLogs().empty());
  AppendFile other;
  EXPECT_FALSE(OpenAppend(other, path, -1));
  EXPECT_EQ(LastFailure(), InUseText);
  AbandonRecordingLog();  // the program holding it died
  EXPECT_FALSE(FileInUse(path));
  EXPECT_EQ(UnendedLogs(), std::vector<std::string>{path});
}

TEST_F(LogWriterTest, AnOpenedRecordingBeginsANewFileWithItsSamples) {
  const std::string file = Header + Lines(0, 2, MakeDateTime(2026, 12, 20, 8, 0, 0));
  LoadedLog log;
  ASSERT_TRUE(ParseRecordingLog(file, log)) << LastFailure();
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

// A tenth-second recording left running for three days: the reader streams its 2.6 million
// lines (some 100 MB), restores the first 12000 samples and the last, and the recording goes
// on after its last line.
TEST_F(LogWriterTest, AThreeDayTenthSecondRecordingIsRecovered) {
  State.Zikan = 0;
  const double start = MakeDateTime(2026, 12, 18, 9, 0, 0);
  const int64_t lines = 3LL * 86400 * 10;
  std::filesystem::create_directory("kiroku");
  const std::string path = "kiroku/20261218-090000.csv";
  {
    std::ofstream out(path, std::ios::binary);
    out << Header;
    std::string chunk;
    for (int64_t i = 0; i < lines; ++i) {
      const int index = static_cast<int>(std::min<int64_t>(i, SampleLimit));
      chunk += LogLine(start + static_cast<double>(i) / 864000.0, index, 0, 20.0f + static_cast<float>(i % 7), 1000.0f);
      if (chunk.size() > (1 << 20)) {
        out << chunk;
        chunk.clear();
      }
    }
    out << chunk;
  }
  Write("kiroku/.20261218-090000.open", "");
  const int64_t size = static_cast<int64_t>(std::filesystem::file_size(path));
  ASSERT_GT(size, ForeignLogLimit);
  EXPECT_EQ(UnendedLogs(), std::vector<std::string>{path});
  LoadedLog log;
  ASSERT_TRUE(ReadRecordingLog(path, log, true)) << LastFailure();
  EXPECT_EQ(log.Lines, lines);
  EXPECT_EQ(log.Skipped, 0);
  EXPECT_EQ(log.GoodBytes, size);
  EXPECT_EQ(log.Zikan, 0);
  ASSERT_EQ(log.Times.size(), static_cast<size_t>(SampleSlots));
  EXPECT_EQ(log.Temp[11999], 20.0f + 11999 % 7);
  EXPECT_EQ(log.Temp[SampleLimit], 20.0f + static_cast<float>((lines - 1) % 7));
  EXPECT_NEAR(log.Times[SampleLimit], start + static_cast<double>(lines - 1) / 864000.0, 1e-7);
  AdoptLoadedLog(log, path);
  UseVirtualClock(start + 3.0);
  LogSample(SampleLimit, 30.0f, 1001.0f);
  SyncRecordingLog();
  EXPECT_EQ(static_cast<int64_t>(std::filesystem::file_size(path)),
            size + static_cast<int64_t>(LogLine(NowDateTime(), SampleLimit, 0, 30.0f, 1001.0f).size()));
}

// What --open says of what is no file, or too large to be a CSV of a spreadsheet.
TEST_F(LogWriterTest, ReadingSaysWhatStandsThere) {
#ifdef _WIN32
  GTEST_SKIP() << "FIFOs and devices are the POSIX test's";
#else
  std::filesystem::create_directory("folder.csv");
  ASSERT_EQ(mkfifo("fifo.csv", 0644), 0);
  std::filesystem::create_symlink("/nowhere", "dangling.csv");
  { std::ofstream("foreign.csv") << "日時,経過(秒),温度(℃),気圧(hPa)\n"; }
  std::filesystem::resize_file("foreign.csv", ForeignLogLimit + 100);  // one overlong line
  Write("log.csv", Header + Lines(0, 2));
  std::filesystem::create_symlink(Dir / "log.csv", "link.csv");
  const struct {
    const char* Path;
    bool OfTheFolder;
    const char* Error;
  } cases[] = {
      {"missing.csv", false, "no such file"},
      {"folder.csv", false, "a folder, not a file"},
      {"fifo.csv", false, "a FIFO, not a file"},
      {"/dev/null", false, "a device, not a file"},
      {"dangling.csv", false, "a symbolic link to nothing"},
      {"foreign.csv", false, "larger than 64 MiB, more than a CSV not written by momiro may be"},
      {"link.csv", false, ""},
      {"link.csv", true, "a symbolic link there, not followed"},
  };
  for (const auto& c : cases) {
    LoadedLog log;
    const bool read = ReadRecordingLog(c.Path, log, c.OfTheFolder);
    EXPECT_EQ(read ? "" : LastFailure(), c.Error) << c.Path;
  }
#endif
}

}  // namespace
