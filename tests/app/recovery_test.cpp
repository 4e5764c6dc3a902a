// At start-up: the recording named by --open shown once, or the newest unended log offered
// (older ones and unreadable ones closed without a question).
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "app/recovery.h"
#include "core/ondo.h"
#include "core/recording_log.h"
#include "platform/os/appendfile.h"
#include "platform/os/errors.h"
#include "platform/os/paths.h"
#include "platform/window/display.h"
#include "ui/fixture.h"

namespace {

using uitest::UiTest;
namespace fs = std::filesystem;

class Recovery : public UiTest {
 protected:
  // ConfigureRecordingLog sets state that lives outside the fixture object, so logging is switched
  // off and its folder put back here; otherwise the next test would begin with this test's folder.
  void TearDown() override {
    ConfigureRecordingLog(false, DefaultLogFolder);
    UiTest::TearDown();
  }
  // A per-minute log of n samples from the given minute of 5 May, with its marker when
  // unended.
  fs::path WriteLog(const std::string& stem, int minute, int n, bool unended) {
    fs::create_directories(dir_ / "kiroku");
    const fs::path path = dir_ / "kiroku" / (stem + ".csv");
    std::string text = LogHeader();
    // Samples are a minute apart and numbered from 0: minute 30 with n = 4 gives 09:30 to 09:33,
    // numbers 0 to 3.
    for (int i = 0; i < n; ++i)
      text += LogLine(MakeDateTime(2026, 5, 5, 9, minute + i, 0), i, 1, 21.5f, 1012.0f);
    std::ofstream(path, std::ios::binary) << text;
    // The temporary stream closes at the end of the statement, so the marker is complete on disk
    // before the test goes on.
    if (unended) std::ofstream(MarkerOf(path.generic_string()), std::ios::binary) << RecordedSettingsText(CurrentRecordedSettings());
    return path;
  }
  void BootWithLogs() {
    Boot();
    ConfigureRecordingLog(true, (dir_ / "kiroku").generic_string());
  }
  static bool Marked(const fs::path& log) { return fs::exists(MarkerOf(log.generic_string())); }
};

TEST_F(Recovery, TheQuestionNamesTheFileAndItsSamples) {
  EXPECT_EQ(RecoveryQuestion("kiroku/20260505-090000.csv", 12),
            "前回の記録が終わっていません。\r" + NativePath("kiroku/20260505-090000.csv") + " (12 件)\r読み込みますか？");
}

TEST_F(Recovery, AFileToOpenThatIsNoRecordingIsSaidAndNothingWaits) {
  std::ofstream(dir_ / "notes.csv") << "a,b\r\n1,2\r\n";
  EXPECT_FALSE(ReadRecordingToOpen((dir_ / "notes.csv").generic_string()));
  EXPECT_NE(LastFailure(), "");
  EXPECT_FALSE(ReadRecordingToOpen((dir_ / "missing.csv").generic_string()));
  EXPECT_NE(LastFailure(), "");
  EXPECT_FALSE(RecordingToOpenWaits());
}

TEST_F(Recovery, AFileToOpenIsShownOnceWithoutAQuestion) {
  const fs::path log = WriteLog("20260505-090000", 0, 5, true);
  ASSERT_TRUE(ReadRecordingToOpen(log.generic_string())) << LastFailure();
  EXPECT_TRUE(RecordingToOpenWaits());
  BootWithLogs();
  OpenOrOfferRecording();  // no answer queued: a question would fail the test
  EXPECT_EQ(State.SampleCount, 4);
  EXPECT_FALSE(RecordingToOpenWaits());
  EXPECT_TRUE(Marked(log)) << "an opened file is looked at, not taken over";
}

TEST_F(Recovery, TheNewestUnendedLogIsOfferedAndNoLeavesItUnofferedNextTime) {
  const fs::path older = WriteLog("20260505-090000", 0, 3, true);
  const fs::path newer = WriteLog("20260505-093000", 30, 4, true);
  BootWithLogs();
  // The answer is queued first because the question is put and answered inside the next call.
  AnswerWith("MsgBox.No");
  OpenOrOfferRecording();
  // An ASSERT, since the next line indexes the first dialog. The question, unlike SampleCount,
  // gives the full number of samples, here 4.
  ASSERT_EQ(DialogsSeen().size(), 1u);
  EXPECT_NE(DialogsSeen()[0].find("20260505-093000.csv (4 件)"), std::string::npos) << DialogsSeen()[0];
  EXPECT_FALSE(Marked(newer));
  EXPECT_FALSE(Marked(older)) << "the older one is closed, not asked about";
  EXPECT_TRUE(fs::exists(newer) && fs::exists(older)) << "the files themselves stay";
  EXPECT_EQ(State.SampleCount, 0);
  OpenOrOfferRecording();
  EXPECT_EQ(DialogsSeen().size(), 1u) << "asked once only";
}

TEST_F(Recovery, YesLoadsTheRecordingToGoOnInItsFile) {
  const fs::path log = WriteLog("20260505-090000", 0, 6, true);
  BootWithLogs();
  AnswerWith("MsgBox.Yes");
  OpenOrOfferRecording();
  // Six samples, numbered 0 to 5.
  EXPECT_EQ(State.SampleCount, 5);
  EXPECT_TRUE(Marked(log)) << "still the recording's own, to be continued";
}

TEST_F(Recovery, AnUnendedLogThatCannotBeReadIsClosedWithoutAQuestion) {
  fs::create_directories(dir_ / "kiroku");
  const fs::path torn = dir_ / "kiroku" / "20260505-090000.csv";
  std::ofstream(torn, std::ios::binary) << "not a log at all\r\n";
  // Writing an empty text still creates the file, and Marked looks only at whether the marker
  // exists.
  std::ofstream(MarkerOf(torn.generic_string()), std::ios::binary) << "";
  BootWithLogs();
  OpenOrOfferRecording();
  EXPECT_TRUE(DialogsSeen().empty());
  EXPECT_FALSE(Marked(torn));
}

// Of two programs started together in the folder, one recovers the log: it holds the log
// from before its question, and the other, finding it held, asks nothing and says so once.
TEST_F(Recovery, TheLogIsTakenBeforeTheQuestion) {
  const fs::path log = WriteLog("20260505-090000", 0, 6, true);
  BootWithLogs();
  bool heldWhileAsked = false;
  WhileOpen([&] { heldWhileAsked = FileInUse(log.generic_string()); });
  AnswerWith("MsgBox.Yes");
  OpenOrOfferRecording();
  EXPECT_TRUE(heldWhileAsked) << "another program could answer Yes meanwhile";
  EXPECT_TRUE(FileInUse(log.generic_string()));
}

TEST_F(Recovery, ALogAnotherProgramHoldsIsNotAskedAboutAndSaidOnce) {
  const fs::path log = WriteLog("20260505-090000", 0, 6, true);
  const std::string before = [&] {
    std::ifstream in(log, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }();
  AppendFile other;  // the other program, at its question or recording
  ASSERT_TRUE(OpenAppend(other, log.generic_string(), -1)) << LastFailure();
  BootWithLogs();
  testing::internal::CaptureStderr();
  OpenOrOfferRecording();  // no answer queued: a question would fail the test
  const std::string said = testing::internal::GetCapturedStderr();
  CloseFile(other);
  EXPECT_TRUE(DialogsSeen().empty());
  EXPECT_NE(WindowTitle().find("前回の記録はほかのプログラムが使っています"), std::string::npos) << WindowTitle();
  EXPECT_NE(said.find("in use by another program; not offered"), std::string::npos) << said;
  EXPECT_TRUE(Marked(log)) << "the other program's marker stays";
  EXPECT_EQ(State.SampleCount, 0);
}

// A torn marker is said once, on standard error and in the title; the recording is shown
// with the settings in force.
TEST_F(Recovery, ATornMarkerIsSaid) {
  const fs::path log = WriteLog("20260505-090000", 0, 6, true);
  std::ofstream(MarkerOf(log.generic_string()), std::ios::binary) << "momiro-settings 1\nmax=nan\n";
  BootWithLogs();
  AnswerWith("MsgBox.Yes");
  testing::internal::CaptureStderr();
  OpenOrOfferRecording();
  const std::string said = testing::internal::GetCapturedStderr();
  EXPECT_EQ(State.SampleCount, 5);
  EXPECT_NE(WindowTitle().find("記録の設定が壊れています"), std::string::npos) << WindowTitle();
  EXPECT_NE(said.find("a torn record of the settings"), std::string::npos) << said;
}

TEST_F(Recovery, NothingIsOfferedWithoutALog) {
  // The log is unended and readable, so only the switched-off logging below can keep the question
  // away.
  WriteLog("20260505-090000", 0, 3, true);
  Boot();
  ConfigureRecordingLog(false, (dir_ / "kiroku").generic_string());
  OpenOrOfferRecording();
  EXPECT_TRUE(DialogsSeen().empty());
}

}  // namespace
