// The waits of the Windows backends end for the serial port's read: the window's one
// MsgWaitForMultipleObjectsEx as it does for a message (skipped where no window can be
// opened), and the headless sleep; and both for the loop's wake-up set by another thread.
#include <windows.h>

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

#include "platform/os/wait.h"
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
    backend.WaitEventOr(event, 200 - std::chrono::duration_cast<std::chrono::milliseconds>(spent).count(), &on, 1);
    EXPECT_FALSE(on.Readable);
  }
  // The read has ended: the wait of five seconds ends at once, with no input event.
  SetEvent(port);
  WaitOn on{-1, port, false};
  const auto woken = Clock::now();
  bool input = true;
  while (!on.Readable && Clock::now() - woken < std::chrono::seconds(5)) input = backend.WaitEventOr(event, 5000, &on, 1);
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

void ExpectAnotherThreadToWakeTheWait() {
  const DisplayBackend& backend = CurrentDisplayBackend();
  ASSERT_NE(backend.WaitEventOr, nullptr);
  WaitOn wake = LoopWakeSource();
  ASSERT_NE(wake.Event, nullptr);
  std::thread waker([] {
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    WakeLoop();
  });
  const auto start = Clock::now();
  InputEvent event;
  while (!wake.Readable && Clock::now() - start < std::chrono::seconds(5)) backend.WaitEventOr(event, 5000, &wake, 1);
  waker.join();
  EXPECT_TRUE(wake.Readable);
  EXPECT_LT(Clock::now() - start, std::chrono::seconds(1));
  TakeLoopWake();
  WaitOn again = LoopWakeSource();
  EXPECT_FALSE(WaitForSources(&again, 1, 0)) << "the wake-up stayed set once taken";
}

TEST_F(Win32Window, AnotherThreadWakesTheWindowsWait) { ExpectAnotherThreadToWakeTheWait(); }

TEST(HeadlessOnWindows, AnotherThreadWakesTheSleep) {
  UseHeadlessDisplay();
  ExpectAnotherThreadToWakeTheWait();
}

}  // namespace
