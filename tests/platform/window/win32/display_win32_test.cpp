// The waits of the Windows backends end for the serial port's read: the window's one
// MsgWaitForMultipleObjectsEx as it does for a message (skipped where no window can be
// opened), and the headless sleep.
#include <windows.h>

#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "platform/window/display.h"

namespace {

using Clock = std::chrono::steady_clock;

class Win32Window : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!UseWindowDisplay(1, false)) GTEST_SKIP() << LastFailure();
    Event = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    ASSERT_NE(Event, nullptr);
  }
  void TearDown() override {
    if (Event) CloseHandle(Event);
    CloseDisplay();
    UseHeadlessDisplay();
  }
  HANDLE Event = nullptr;
};

void ExpectTheWaitEndsForTheEventOnly(HANDLE port) {
  const DisplayBackend& backend = CurrentDisplayBackend();
  ASSERT_NE(backend.WaitEventOr, nullptr);
  InputEvent event;
  // Quiet port: the wait never says it is readable, however often the frames end it early.
  const auto start = Clock::now();
  for (auto spent = Clock::duration{}; spent < std::chrono::milliseconds(200); spent = Clock::now() - start) {
    WaitOn on{-1, port, false};
    backend.WaitEventOr(event, 200 - std::chrono::duration_cast<std::chrono::milliseconds>(spent).count(), on);
    EXPECT_FALSE(on.Readable);
  }
  // The read has ended: the wait of five seconds ends at once, with no input event.
  SetEvent(port);
  WaitOn on{-1, port, false};
  const auto woken = Clock::now();
  bool input = true;
  while (!on.Readable && Clock::now() - woken < std::chrono::seconds(5)) input = backend.WaitEventOr(event, 5000, on);
  EXPECT_TRUE(on.Readable);
  EXPECT_FALSE(input);
  EXPECT_LT(Clock::now() - woken, std::chrono::seconds(1));
}

TEST_F(Win32Window, TheOneWaitEndsWhenThePortsReadHasEnded) { ExpectTheWaitEndsForTheEventOnly(Event); }

TEST(HeadlessOnWindows, TheSleepEndsWhenThePortsReadHasEnded) {
  UseHeadlessDisplay();
  const HANDLE event = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  ExpectTheWaitEndsForTheEventOnly(event);
  CloseHandle(event);
}

}  // namespace
