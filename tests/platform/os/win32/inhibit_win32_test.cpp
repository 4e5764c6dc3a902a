// Keeping Windows awake: the flags given to SetThreadExecutionState (through a stand-in that
// records them), one line when the call fails, and the real call under wine.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/os/errors.h"
#include "platform/os/inhibit.h"
#include "platform/os/win32/inhibit_win32.h"

namespace {

std::vector<EXECUTION_STATE> Calls;
EXECUTION_STATE Answer = ES_CONTINUOUS;  // what the stand-in returns; 0 is a failure

EXECUTION_STATE WINAPI Record(EXECUTION_STATE state) {
  Calls.push_back(state);
  return Answer;
}

class KeepAwakeWin32 : public ::testing::Test {
 protected:
  void SetUp() override {
    Calls.clear();
    Answer = ES_CONTINUOUS;
    SetExecutionStateFunction(Record);
    SetKeepAwakeDouble(nullptr);  // KeepAwake asks the (recorded) system from off
  }
  void TearDown() override {
    KeepAwake(false);
    SetExecutionStateFunction(nullptr);
  }
};

constexpr EXECUTION_STATE Awake = ES_CONTINUOUS | ES_SYSTEM_REQUIRED | ES_DISPLAY_REQUIRED;

TEST_F(KeepAwakeWin32, AsksForSystemAndDisplayAndClearsWithContinuousAlone) {
  KeepAwake(true);
  KeepAwake(true);  // in force already: not asked twice
  KeepAwake(false);
  KeepAwake(false);
  EXPECT_EQ(Calls, (std::vector<EXECUTION_STATE>{Awake, ES_CONTINUOUS}));
}

TEST_F(KeepAwakeWin32, AFailedCallIsOneLineForTheWholeRun) {
  Answer = 0;
  testing::internal::CaptureStderr();
  const bool first = KeepAwake(true);
  const std::string why = LastFailure();
  const bool again = KeepAwake(false) && KeepAwake(true);  // said already: nothing more to show
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(err, "momiro: the PC may sleep during the recording: SetThreadExecutionState failed\n");
  EXPECT_EQ(Calls.size(), 3u);
  EXPECT_FALSE(first);
  EXPECT_EQ(why, "SetThreadExecutionState failed");
  EXPECT_TRUE(again);
}

TEST_F(KeepAwakeWin32, TheSystemCallAnswers) {
  SetExecutionStateFunction(nullptr);
  EXPECT_TRUE(SystemKeepAwake(true)) << LastFailure();
  EXPECT_TRUE(SystemKeepAwake(false)) << LastFailure();
}

}  // namespace
