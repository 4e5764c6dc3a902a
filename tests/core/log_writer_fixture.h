// The recording log's writer in an empty folder of its own, on the virtual clock at
// 2026-12-21 09:00 with one sample a minute, writing into kiroku/: the tests of the log's
// file (recording_log_test.cpp) and of its trust (log_trust_test.cpp).
#pragma once

#include <fstream>
#include <sstream>
#include <string>

#include "core/dir_fixture.h"
#include "core/ondo.h"
#include "core/recording_log.h"
#include "platform/os/appendfile.h"
#include "platform/os/clock.h"

namespace coretest {

inline const std::string LogFileHeader = "\xEF\xBB\xBF日時,経過(秒),温度(℃),気圧(hPa)\r\n";

class LogWriterTest : public EmptyDirTest {
 protected:
  explicit LogWriterTest(const char* name = "momiro_log_") : EmptyDirTest(name) {}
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
  static std::string Read(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
  }
  // One sample a minute, as the recording stores them.
  static void Minutes(int from, int to) {
    for (int i = from; i < to; ++i) {
      LogSample(i, 20.0f + i, 1000.0f + i);
      AdvanceVirtualClock(60000);
    }
  }
  // The log's lines of those samples.
  static std::string Lines(int from, int to, double start = MakeDateTime(2026, 12, 21, 9, 0, 0)) {
    std::string text;
    for (int i = from; i < to; ++i) text += LogLine(start + i / 1440.0, i, 1, 20.0f + i, 1000.0f + i);
    return text;
  }
};

}  // namespace coretest
