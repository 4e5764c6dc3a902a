// Each failure a teacher can meet, made by the code that meets it where a test can make it,
// and the Japanese words the window shows for its reason.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#ifndef _WIN32
#include <fcntl.h>
#include <pty.h>
#include <sys/file.h>
#include <unistd.h>
#endif

#include "core/recording_log.h"
#include "platform/os/errors.h"
#include "platform/os/serial.h"
#include "sim/simbox.h"
#include "ui/words.h"

namespace {

struct Case {
  const char* What;
  std::string English;   // the reason as the program gives it
  const char* Japanese;  // what the window says
};

void ExpectWords(const Case& c) {
  EXPECT_EQ(FailureInJapanese(c.English), c.Japanese) << c.What << ": \"" << c.English << "\"";
}

// A folder of its own for the files a case needs.
struct Scratch {
  std::filesystem::path Dir = std::filesystem::temp_directory_path() /
                              ("momiro-words-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "-" +
                               std::to_string(reinterpret_cast<uintptr_t>(this)));
  Scratch() { std::filesystem::create_directories(Dir); }
  ~Scratch() {
    std::error_code ec;
    std::filesystem::remove_all(Dir, ec);
  }
  std::string File(const std::string& name, const std::string& text) {
    std::ofstream(Dir / name, std::ios::binary) << text;
    return (Dir / name).string();
  }
};

std::string OpenRecordingReason(const std::string& path) {
  LoadedLog log;
  return ReadRecordingLog(path, log) ? "" : LastFailure();
}

TEST(FailureWords, ARecordingThatCannotBeOpened) {
  Scratch s;
  const std::string missing = (s.Dir / "missing.csv").string();
  const Case cases[] = {
      {"no such file", OpenRecordingReason(missing), "ファイルがありません"},
      {"a folder", OpenRecordingReason(s.Dir.string()), "ファイルではありません（フォルダーです）"},
      {"not a recording", OpenRecordingReason(s.File("foreign.csv", "a,b\r\n1,2\r\n")),
       "記録のファイルではありません（1 行目が 日時,経過(秒),温度(℃),気圧(hPa) ではありません）"},
      {"empty", OpenRecordingReason(s.File("empty.csv", "")), "ファイルが空です"},
  };
  for (const Case& c : cases) ExpectWords(c);
}

// The system's own words for the errors of the log and the pictures, with the subject kept.
TEST(FailureWords, ALogOrPictureThatCannotBeWritten) {
  const Case cases[] = {
      {"folder not writable", std::string("kiroku: ") + std::strerror(EACCES), "kiroku: 許可がありません"},
      {"disk full", std::string("kiroku/a.csv: ") + std::strerror(ENOSPC), "kiroku/a.csv: ディスクがいっぱいです"},
      {"read-only disk", std::strerror(EROFS), "書き込めないディスクです"},
      {"folder link to nothing", "a symbolic link to a folder that does not exist", "リンクの先のフォルダーがありません"},
      {"no free name", "no free name", "空いている名前がありません"},
  };
  for (const Case& c : cases) ExpectWords(c);
}

TEST(FailureWords, ThePCMaySleep) {
  const Case cases[] = {
      // The system's words inside must not be taken for a file's.
      {"no system bus", std::string("no system bus (") + std::strerror(ENOENT) + ")",
       "システムに頼めません（システムバスがありません）"},
      {"logind silent", std::string("systemd-logind did not answer (") + std::strerror(ETIMEDOUT) + ")",
       "システムに頼めません（systemd-logind が答えません）"},
      {"Windows", "SetThreadExecutionState failed", "システムに頼めません"},
  };
  for (const Case& c : cases) ExpectWords(c);
}

TEST(FailureWords, TheCommandLineAndTheProgramsOwnFiles) {
  const Case cases[] = {
      {"unknown option", "unknown option '--bad' (see momiro --help)", "知らないオプションです（momiro --help を見て下さい）"},
      {"--com", "--com takes N=PATH with N from 1 to 4 (see momiro --help)", "--com は N=PATH（N は 1 から 4）です"},
      {"font", "cannot find the font unifont_jp.hex in . and /usr/share/unifont: install the Debian package unifont",
       "文字の形（フォント）がありません（momiro をすべて展開するか、unifont を入れて下さい）"},
      {"window", "cannot open a window: DISPLAY is not set (try --headless)", "ウィンドウを開けません"},
  };
  for (const Case& c : cases) ExpectWords(c);
}

TEST(FailureWords, AReasonWithoutWordsStaysAsItIs) {
  EXPECT_EQ(FailureInJapanese("something new went wrong"), "something new went wrong");
  EXPECT_EQ(FatalInJapanese("something new went wrong"), "");
}

#ifndef _WIN32
// The termios driver's reasons for a port that cannot be opened.
class PortFailure : public ::testing::Test {
 protected:
  void TearDown() override {
    SerialClose();
    UseSimulatedBox();
  }
  std::string ReasonOpening(const std::string& path) {
    UseSerialDevices({{1, path}});
    EXPECT_NE(SerialOpen(1), 0) << path;
    return LastFailure();
  }
};

TEST_F(PortFailure, MissingBusyOrNoPort) {
  int master = -1, slave = -1;
  char name[256] = {};
  ASSERT_EQ(openpty(&master, &slave, name, nullptr, nullptr), 0);
  // Another program holds the port (a second momiro).
  const int other = open(name, O_RDWR | O_NOCTTY);
  ASSERT_GE(other, 0);
  ASSERT_EQ(flock(other, LOCK_EX | LOCK_NB), 0);
  const Case cases[] = {
      {"missing", ReasonOpening("/dev/ttyUSB-momiro-none"),
       "/dev/ttyUSB-momiro-none: ポートがありません（USB の変換ケーブルが差してあるか確かめて下さい）"},
      {"busy", ReasonOpening(name), nullptr},
      {"no serial port", ReasonOpening("/dev/null"), "/dev/null: シリアルポートではありません"},
  };
  const std::string busy = std::string(name) + ": ほかのプログラムが使っています（そのプログラムを終わらせて下さい）";
  for (const Case& c : cases) {
    if (c.Japanese) ExpectWords(c);
    else EXPECT_EQ(FailureInJapanese(c.English), busy) << c.What << ": \"" << c.English << "\"";
  }
  close(other);
  close(slave);
  close(master);
}
#endif

}  // namespace
