// A log is written, cut and removed only as this program's own: a file another program
// wrote into meanwhile, a file of several names, a link, a temporary name met as something
// else; and a marker is taken only as a whole, sound record.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "core/log_writer_fixture.h"
#include "core/ondo.h"
#include "core/recording_log.h"
#include "platform/os/errors.h"
#include "platform/os/appendfile.h"
#include "platform/os/clock.h"
#include "platform/os/paths.h"

namespace {

namespace fs = std::filesystem;
const std::string& Header = coretest::LogFileHeader;

class LogTrust : public coretest::LogWriterTest {
 protected:
  LogTrust() : LogWriterTest("momiro_trust_") {}
  // An unended log of n samples with its marker, as a crash leaves it.
  static void Unended(const std::string& stem, int n) {
    fs::create_directories("kiroku");
    Write("kiroku/" + stem + ".csv", Header + Lines(0, n));
    Write("kiroku/." + stem + ".open", RecordedSettingsText(CurrentRecordedSettings()));
  }
};

// --- Cut back only by its own writer ------------------------------------------------------

// A recovered log the program could not take at once (a disk read-only at the question),
// written into by another program before it could: its lines stay, and the recording goes
// on in a new file with every sample.
TEST_F(LogTrust, ALogWrittenIntoMeanwhileIsNeverCutBack) {
  Unended("20261221-090000", 3);
  Write("kiroku/20261221-090000.csv", Read("kiroku/20261221-090000.csv") + "2026-12-21 09:03:00,18");  // torn
  LoadedLog log;
  ASSERT_TRUE(ReadRecordingLog("kiroku/20261221-090000.csv", log, true)) << LastFailure();
  SetFileFault("readonly");
  AdoptLoadedLog(log, "kiroku/20261221-090000.csv");
  SetFileFault("");
  const std::string others = Read("kiroku/20261221-090000.csv") + "0,22,1013\r\n2026-12-21 09:04:00,240,22,1013\r\n";
  Write("kiroku/20261221-090000.csv", others);
  UseVirtualClock(MakeDateTime(2026, 12, 21, 9, 3, 0));
  Minutes(3, 5);
  EXPECT_EQ(Read("kiroku/20261221-090000.csv"), others) << "another program's lines are never cut";
  EXPECT_EQ(RecordingLogPath(), "kiroku/20261221-090000-2.csv");
  EXPECT_EQ(Read(RecordingLogPath()), Header + Lines(0, 5));
}

// The same log not written into meanwhile is taken back, its torn tail cut.
TEST_F(LogTrust, ALogOfTheLengthReadIsTakenBackLater) {
  Unended("20261221-090000", 3);
  Write("kiroku/20261221-090000.csv", Read("kiroku/20261221-090000.csv") + "2026-12-21 09:03:00,18");
  LoadedLog log;
  ASSERT_TRUE(ReadRecordingLog("kiroku/20261221-090000.csv", log, true)) << LastFailure();
  SetFileFault("readonly");
  AdoptLoadedLog(log, "kiroku/20261221-090000.csv");
  SetFileFault("");
  UseVirtualClock(MakeDateTime(2026, 12, 21, 9, 3, 0));
  Minutes(3, 5);
  EXPECT_EQ(RecordingLogPath(), "kiroku/20261221-090000.csv");
  EXPECT_EQ(Read(RecordingLogPath()), Header + Lines(0, 5));
}

// A write that fails keeps the file open and locked: no other momiro in the folder takes it
// meanwhile, and what the failure left is cut off by the writer itself.
TEST_F(LogTrust, AFailedWriteKeepsTheFileItsOwn) {
  Minutes(0, 2);
  SetFileFault("full");
  Minutes(2, 3);
  EXPECT_FALSE(RecordingLogWrites());
  EXPECT_TRUE(FileInUse(RecordingLogPath()));
  EXPECT_TRUE(UnendedLogs().empty());
  SetFileFault("");
  Minutes(3, 4);
  EXPECT_TRUE(RecordingLogWrites()) << LastFailure();
  EXPECT_EQ(Read(RecordingLogPath()), Header + Lines(0, 4));
}

// The folder's stick pulled out and put back while writes fail: the name leads to a file of
// its own now, the same bytes; the lines owed go there, not into the file that went away.
TEST_F(LogTrust, AfterAFailureTheNameIsTakenAgainWhenItLeadsElsewhere) {
  Minutes(0, 2);
  const std::string log = RecordingLogPath();
  SetFileFault("full");
  Minutes(2, 3);
  const std::string bytes = Read(log);
  fs::rename(log, "kiroku/gone.csv");
  Write(log, bytes);
  SetFileFault("");
  Minutes(3, 4);
  EXPECT_TRUE(RecordingLogWrites()) << LastFailure();
  EXPECT_EQ(RecordingLogPath(), log);
  EXPECT_EQ(Read(log), Header + Lines(0, 4));
}

// --- Files of several names ---------------------------------------------------------------

// A backup made with cp -al shares the log's file with another folder: it is not offered,
// not written, not cut, and its marker is not removed.
TEST_F(LogTrust, AFileWithASecondNameIsNotThisProgramsOwn) {
  Unended("20261221-090000", 3);
  const std::string log = "kiroku/20261221-090000.csv";
  const std::string torn = Read(log) + "2026-12-21 09:03:00,18";
  Write(log, torn);
  fs::create_directory("elsewhere");
  fs::create_hard_link(log, "elsewhere/other-class.csv");
  EXPECT_EQ(KindAt(log), FileKind::HardLinked);
  EXPECT_TRUE(UnendedLogs().empty());
  AppendFile file;
  EXPECT_FALSE(OpenAppend(file, log, 0));
  EXPECT_EQ(LastFailure(), LinkedText);
  EXPECT_EQ(Read("elsewhere/other-class.csv"), torn);
  // A marker of several names stays too, also when its log is gone.
  Unended("20261221-100000", 1);
  fs::create_hard_link("kiroku/.20261221-100000.open", "elsewhere/marker");
  fs::remove("kiroku/20261221-100000.csv");
  EXPECT_FALSE(RemoveFile("kiroku/.20261221-100000.open"));
  EXPECT_EQ(LastFailure(), LinkedText);
  EXPECT_TRUE(UnendedLogs().empty());
  EXPECT_TRUE(fs::exists("kiroku/.20261221-100000.open"));
  EXPECT_TRUE(fs::exists("kiroku/.20261221-090000.open"));
}

// --- Links ----------------------------------------------------------------------------------

// A marker that is a link to a file outside the folder, whose log is gone: the link and its
// target stay (tested under wine too, by tests/app/log_folder.sh: wine shows such a link as
// its target).
TEST_F(LogTrust, ALinkAtAMarkerIsNeverRemovedNorItsTarget) {
#ifdef _WIN32
  GTEST_SKIP() << "links are made from Linux: tests/app/log_folder.sh";
#else
  fs::create_directory("kiroku");
  Write("outside.txt", "a teacher's file");
  fs::create_symlink(Dir / "outside.txt", "kiroku/.20261221-090000.open");
  EXPECT_TRUE(UnendedLogs().empty());
  EXPECT_FALSE(RemoveFile("kiroku/.20261221-090000.open"));
  EXPECT_EQ(LastFailure(), LinkText);
  EXPECT_EQ(KindAt("kiroku/.20261221-090000.open"), FileKind::Link);
  EXPECT_EQ(Read("outside.txt"), "a teacher's file");
#endif
}

// --- Temporary names ------------------------------------------------------------------------

// A folder at the marker's temporary name is passed by: the log and its marker are written
// under the next name; with every temporary name taken the failure names the file that
// failed, not the log.
TEST_F(LogTrust, ATemporaryNameTakenBySomethingElseIsPassedBy) {
  fs::create_directories("kiroku/.20261221-090000.open.tmp");
  Minutes(0, 2);
  EXPECT_TRUE(RecordingLogWrites()) << LastFailure();
  EXPECT_EQ(Read("kiroku/20261221-090000.csv"), Header + Lines(0, 2));
  RecordedSettings read;
  EXPECT_TRUE(ParseRecordedSettings(Read("kiroku/.20261221-090000.open"), read));
  EXPECT_TRUE(fs::is_directory("kiroku/.20261221-090000.open.tmp"));
  CloseRecordingLog();
  for (int n = 1; n <= TemporaryNames; ++n) fs::create_directories(TemporaryName("kiroku/.20261221-090200.open", n));
  Minutes(0, 1);
  EXPECT_FALSE(RecordingLogWrites());
  EXPECT_EQ(LastFailure(), NativePath(TemporaryName("kiroku/.20261221-090200.open", TemporaryNames)) + ": " + ExistsText);
}

// A temporary file a crash left beside a marker goes with the marker.
TEST_F(LogTrust, ALeftOverTemporaryGoesWithItsMarker) {
  Unended("20261221-090000", 2);
  Write("kiroku/.20261221-090000.open.tmp", "momiro-settings 1\ntemp_ta");
  EXPECT_TRUE(MarkLogSeen("kiroku/20261221-090000.csv")) << LastFailure();
  EXPECT_FALSE(fs::exists("kiroku/.20261221-090000.open"));
  EXPECT_FALSE(fs::exists("kiroku/.20261221-090000.open.tmp"));
}

// --- The marker's values ------------------------------------------------------------------

TEST_F(LogTrust, AMarkersValuesGoThroughTheSettingsWindowsRules) {
  State.Max = 40;
  State.Min = 0;
  State.Max2 = 1050;
  State.Min2 = 950;
  State.Kion = 0;
  State.Kiatu = 1;
  const std::string good = RecordedSettingsText(CurrentRecordedSettings());
  const auto with = [&](const std::string& key, const std::string& value) {
    const size_t at = good.find("\n" + key + "=") + 1;
    const size_t end = good.find('\n', at);
    return good.substr(0, at) + key + "=" + value + good.substr(end);
  };
  const auto without = [&](const std::string& key) {
    const size_t at = good.find("\n" + key + "=") + 1;
    return good.substr(0, at) + good.substr(good.find('\n', at) + 1);
  };
  // Torn: the record is not taken, and says so.
  for (const std::string& text :
       {with("max", "nan"), with("max", "inf"), with("min2", "-inf"), with("max", "1e39"), with("kion", "7"),
        with("zidou", "5"), with("zidou2", "0.5"), with("kiatu", "3"), with("zikan", "2"), with("max", "40x"),
        without("min") + "max=40\n", without("min"), good + "colour=5\n", std::string("momiro-settings 2\n") + good.substr(18),
        good.substr(0, good.size() - 5)}) {
    RecordedSettings s;
    EXPECT_FALSE(ParseRecordedSettings(text, s)) << text;
    EXPECT_TRUE(s.Torn) << text;
    EXPECT_FALSE(s.Present) << text;
  }
  RecordedSettings older;
  EXPECT_FALSE(ParseRecordedSettings("", older));
  EXPECT_FALSE(older.Torn) << "an empty marker is an older one, not a torn one";
  // Sound: limits clamped to the window's ranges and made a sound pair.
  const struct {
    std::string Text;
    float Max, Min, Max2, Min2;
  } sound[] = {
      {good, 40, 0, 1050, 950},
      {with("max", "3.4e38"), 120, 0, 1050, 950},
      {with("min", "-1000"), 40, -40, 1050, 950},
      {with("max", "10"), 10, 0, 1050, 950},         // 10 wide: as narrow as it may be
      {with("max", "5"), 10, 0, 1050, 950},          // widened
      {with("max", "-20"), 0, -20, 1050, 950},       // reversed: exchanged
      {with("max2", "950"), 40, 0, 1050, 950},       // equal: widened
      {with("min2", "1100"), 40, 0, 1150, 1050},     // reversed, then widened
      {with("max2", "100000"), 40, 0, 1200, 950},
  };
  for (const auto& c : sound) {
    RecordedSettings s;
    ASSERT_TRUE(ParseRecordedSettings(c.Text, s)) << c.Text;
    EXPECT_FALSE(s.Torn);
    EXPECT_EQ(s.Max, c.Max) << c.Text;
    EXPECT_EQ(s.Min, c.Min) << c.Text;
    EXPECT_EQ(s.Max2, c.Max2) << c.Text;
    EXPECT_EQ(s.Min2, c.Min2) << c.Text;
  }
}

// --- One interval a file --------------------------------------------------------------------

TEST_F(LogTrust, AChangedIntervalBeginsANewFileCountedFromItsFirstLine) {
  Minutes(0, 3);
  const std::string first = RecordingLogPath();
  State.Zikan = 0;
  for (int i = 3; i < 6; ++i) {
    LogSample(i, 20.0f, 1000.0f);
    AdvanceVirtualClock(100);
  }
  SyncRecordingLog();
  EXPECT_EQ(Read(first), Header + Lines(0, 3));
  EXPECT_FALSE(fs::exists(MarkerOf(first))) << "the first recording has ended";
  EXPECT_EQ(RecordingLogPath(), "kiroku/20261221-090300.csv");
  const double start = MakeDateTime(2026, 12, 21, 9, 3, 0);
  std::string tenths = Header;
  for (int i = 0; i < 3; ++i) tenths += LogLine(start + i * 0.1 / 86400, i, 0, 20.0f, 1000.0f);
  EXPECT_EQ(Read(RecordingLogPath()), tenths);
  RecordedSettings s;
  ASSERT_TRUE(ParseRecordedSettings(Read(MarkerOf(RecordingLogPath())), s));
  EXPECT_EQ(s.Zikan, 0);
}

// An opened recording (per-minute) continued after the interval was changed: the new file
// holds only the new interval's samples.
TEST_F(LogTrust, AnOpenedRecordingOfAnotherIntervalIsNotCopiedIntoTheNewFile) {
  LoadedLog log;
  ASSERT_TRUE(ParseRecordingLog(Header + Lines(0, 2), log)) << LastFailure();
  AdoptLoadedLog(log, "");
  State.Zikan = 0;
  LogSample(2, 22.0f, 1002.0f);
  SyncRecordingLog();
  EXPECT_EQ(Read(RecordingLogPath()), Header + LogLine(NowDateTime(), 0, 0, 22.0f, 1002.0f));
}

}  // namespace
