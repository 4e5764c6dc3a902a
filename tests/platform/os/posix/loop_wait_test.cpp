// The loop's one wait on the real clock (POSIX: a pipe stands for the port): its wake-up from another thread, its sources, an
// exchange left to it, and the step that never blocks.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "core/link.h"
#include "core/ondo.h"
#include "core/protocol.h"
#include "forms/test_backend.h"
#include "platform/os/serial.h"
#include "sim/simbox.h"
#include "platform/os/exit.h"
#include "platform/os/wait.h"

using namespace formstest;

namespace {

using Clock = std::chrono::steady_clock;

int64_t MsSince(Clock::time_point t) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - t).count();
}

std::atomic<int> Woken{0};
std::atomic<bool> CloseAsked{false};

// A window whose close request comes from another thread, which wakes the loop for it.
bool WindowWaitOr(InputEvent& event, int64_t timeoutMs, WaitOn* sources, int count) {
  if (!CloseAsked) WaitForSources(sources, count, timeoutMs);
  if (!CloseAsked) return false;
  event = InputEvent{};
  event.Type = InputEvent::CloseRequest;
  return true;
}
int Readable = 0;
int LookedAt = 0;
int Pipe[2] = {-1, -1};
int64_t Deadline = 0;
int64_t EndedAt = -1;

// The headless backend on the real clock, with a timer five seconds away: any wait that
// ends sooner was ended by what the test did.
class LoopTest : public ::testing::Test {
 protected:
  void SetUp() override {
    UseRealClock();
    SetGraphicsMode();
    ResetForms();
    UseHeadlessDisplay();
    CreateWindow(MainWindow);
    SetProperty(Ctl("Momiro", "Timer2"), Prop::Interval, 5000);
    SetProperty(Ctl("Momiro", "Timer2"), Prop::Enabled, -1);
    Woken = 0;
    Readable = LookedAt = 0;
    ASSERT_EQ(pipe(Pipe), 0);
    fcntl(Pipe[0], F_SETFL, O_NONBLOCK);
  }
  void TearDown() override {
    ResetForms();
    close(Pipe[0]);
    close(Pipe[1]);
  }
  // Runs the loop's steps until done() or five seconds; the ms it took.
  template <typename Done>
  static int64_t StepUntil(Done done) {
    const auto start = Clock::now();
    while (!done() && MsSince(start) < 5000) RunLoopStep();
    return MsSince(start);
  }
  static void Later(int ms, void (*what)()) {
    std::thread([ms, what] {
      std::this_thread::sleep_for(std::chrono::milliseconds(ms));
      what();
    }).detach();
  }
};

TEST_F(LoopTest, AnotherThreadWakesTheLoop) {
  OnLoopWake([] { ++Woken; });
  LoopWakeSource();  // made by the loop's first wait
  Later(30, WakeLoop);
  const int64_t ms = StepUntil([] { return Woken > 0; });
  EXPECT_EQ(Woken, 1);
  EXPECT_LT(ms, 1000) << "the wake-up did not end the wait";
}

TEST_F(LoopTest, ASourceThatBecomesReadableIsServed) {
  AddLoopSource({[] { return WaitOn{Pipe[0], nullptr, false}; }, [] {
                   char byte;
                   while (read(Pipe[0], &byte, 1) == 1) ++Readable;
                 }});
  Later(30, [] { [[maybe_unused]] auto n = write(Pipe[1], "xy", 2); });
  const int64_t ms = StepUntil([] { return Readable > 0; });
  EXPECT_EQ(Readable, 2);
  EXPECT_LT(ms, 1000);
}

// A reading whose reply never comes: the loop waits on its source until its deadline, and a
// close request during it is acted on at once.
TEST_F(LoopTest, ACloseRequestIsHandledAtOnceDuringAnExchange) {
  SetCloseHandler([] { throw ProgramExit{0}; });
  DisplayBackend backend = CurrentDisplayBackend();
  backend.WaitEventOr = WindowWaitOr;
  SetDisplayBackend(backend);
  CloseAsked = false;
  Deadline = NowMs() + 1000;
  AwaitExchange({[] { return WaitOn{Pipe[0], nullptr, false}; }, nullptr, [] { return Deadline; }, [] {
                   ++LookedAt;
                   return NowMs() >= Deadline;
                 }});
  Later(30, [] {
    CloseAsked = true;
    WakeLoop();
  });
  const auto start = Clock::now();
  try {
    StepUntil([] { return false; });
    ADD_FAILURE() << "the close request was not acted on";
  } catch (const ProgramExit&) {
  }
  EXPECT_LT(MsSince(start), 130) << "the close waited for the exchange";
  EXPECT_TRUE(ExchangeUnderWay());
}

TEST_F(LoopTest, AnExchangeEndsWhenItsSourceIsReadableOrItsTimeIsUp) {
  SetProperty(Ctl("Momiro", "Timer2"), Prop::Interval, 400);  // the step after the end is short
  Deadline = NowMs() + 3000;
  AwaitExchange({[] { return WaitOn{Pipe[0], nullptr, false}; }, nullptr, [] { return Deadline; }, [] {
                   ++LookedAt;
                   char byte;
                   return read(Pipe[0], &byte, 1) == 1 || NowMs() >= Deadline;
                 }});
  Later(40, [] { [[maybe_unused]] auto n = write(Pipe[1], "r", 1); });
  const int64_t ms = StepUntil([] { return !ExchangeUnderWay(); });
  EXPECT_LT(ms, 1000) << "the readable source did not end the wait";
  EXPECT_GE(LookedAt, 1);
  // Without a byte: at its deadline.
  Deadline = NowMs() + 120;
  EndedAt = -1;
  const int64_t began = NowMs();
  AwaitExchange({[] { return WaitOn{Pipe[0], nullptr, false}; }, nullptr, [] { return Deadline; }, [] {
                   char byte;
                   if (read(Pipe[0], &byte, 1) != 1 && NowMs() < Deadline) return false;
                   EndedAt = NowMs();
                   return true;
                 }});
  StepUntil([] { return !ExchangeUnderWay(); });
  EXPECT_GE(EndedAt - began, 120);
  EXPECT_LT(EndedAt - began, 200);
}

}  // namespace

// A port whose clear-to-send stays down: each reading's command waits for it a second, in the
// loop, and the window's input is answered within 100 ms throughout.
namespace {

std::atomic<int64_t> PostedAtMs{-1};  // a key is waiting since then (MonotonicMs)
int64_t SlowestAnswerMs = 0;
int Answers = 0, Sent = 0, Readings = 0, Missed = 0;

bool KeyWaitOr(InputEvent& event, int64_t timeoutMs, WaitOn* sources, int count) {
  if (PostedAtMs.load() < 0) WaitForSources(sources, count, timeoutMs);
  if (PostedAtMs.load() < 0) return false;
  event = InputEvent{};
  event.Type = InputEvent::KeyDown;
  event.KeyCode = KeyF12;
  return true;
}

// A key pressed every 20 ms from another thread while it lives, each waking the loop; the
// window's answers are counted and the slowest kept.
class Typist {
 public:
  Typist() {
    DisplayBackend backend = CurrentDisplayBackend();
    backend.WaitEventOr = KeyWaitOr;
    SetDisplayBackend(backend);
    PostedAtMs = -1;
    Answers = 0;
    SlowestAnswerMs = 0;
    SetCommandKeyHandler([](int) {
      const int64_t posted = PostedAtMs.exchange(-1);
      if (posted < 0) return;
      SlowestAnswerMs = std::max(SlowestAnswerMs, MonotonicMs() - posted);
      ++Answers;
    });
    Thread = std::thread([this] {
      while (Typing) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        int64_t none = -1;
        if (PostedAtMs.compare_exchange_strong(none, MonotonicMs())) WakeLoop();
      }
    });
  }
  ~Typist() { Stop(); }
  void Stop() {
    Typing = false;
    if (Thread.joinable()) Thread.join();
  }
  // Every key was answered within 100 ms, whatever the loop was waiting for.
  static void ExpectAnsweredThroughout(const char* during) {
    EXPECT_GT(Answers, 20);
    EXPECT_LT(SlowestAnswerMs, 100) << "a key waited for " << during;
  }

 private:
  std::atomic<bool> Typing{true};
  std::thread Thread;
};

const SerialBackend DownLine = {
    [](int) { return 0; },
    [](uint8_t) {
      ++Sent;
      return 0;
    },
    [](uint8_t&, int) { return ErrDeviceTimeout; },
    [] {},
    [](uint8_t*, int, int& got, int) {
      got = 0;
      return ErrDeviceTimeout;
    },
    [] { return SerialWaitable{Pipe[0], nullptr}; },
    nullptr,
    nullptr,
    [] { return false; },
};

void ReadingTick(ControlId) {
  if (const int reading = StartReading(1); reading != ReadingPending) {
    ++(reading < 0 ? Missed : Readings);
    return;
  }
  AwaitExchange({[] { return WaitOn{Pipe[0], nullptr, false}; }, ReadingReplyDueMs, ReadingDeadlineMs, [] {
                   const int reading = LookForReading();
                   if (reading == ReadingPending) return false;
                   ++(reading < 0 ? Missed : Readings);
                   return true;
                 }});
}

TEST_F(LoopTest, TheWindowAnswersWhileClearToSendStaysDown) {
  UseSerialBackend(DownLine);
  ResetLinkTiming();
  ASSERT_EQ(SerialOpen(1), 0);
  Sent = Readings = Missed = 0;
  OnEvent(Ctl("Momiro", "Timer1"), Event::Timer, ReadingTick);
  SetProperty(Ctl("Momiro", "Timer1"), Prop::Interval, 100);
  SetProperty(Ctl("Momiro", "Timer1"), Prop::Enabled, -1);
  Typist typist;
  const int64_t waited = StepUntil([] { return Missed >= 1; });
  StepUntil([] { return Missed >= 2; });
  typist.Stop();
  SerialClose();
  UseSimulatedBox();
  EXPECT_GE(waited, 1000) << "the command did not wait its second for clear-to-send";
  EXPECT_LT(waited, 1200);
  EXPECT_EQ(Sent, 0) << "a command went out while clear-to-send was down";
  Typist::ExpectAnsweredThroughout("the clear-to-send wait");
}

}  // namespace

// A box that identifies itself slowly (a byte every 200 ms, within each byte's wait): the
// identification is an exchange of the loop, and the window's input is answered within
// 100 ms throughout.
namespace {

int PipeReceive(uint8_t& byte, int) { return read(Pipe[0], &byte, 1) == 1 ? 0 : ErrDeviceTimeout; }

const SerialBackend SlowBox = {
    [](int) { return 0; },
    [](uint8_t) { return 0; },
    PipeReceive,
    [] {},
    [](uint8_t* bytes, int cap, int& got, int) {
      const ssize_t n = read(Pipe[0], bytes, static_cast<size_t>(cap));
      got = n > 0 ? static_cast<int>(n) : 0;
      return got > 0 ? 0 : ErrDeviceTimeout;
    },
    [] { return SerialWaitable{Pipe[0], nullptr}; },
};

TEST_F(LoopTest, TheWindowAnswersWhileTheBoxIdentifiesSlowly) {
  UseSerialBackend(SlowBox);
  SetPortPrompt(nullptr);
  Typist typist;
  std::thread box([] {
    for (const char* c = IdentificationText; *c; ++c) {
      std::this_thread::sleep_for(std::chrono::milliseconds(200));
      [[maybe_unused]] auto n = write(Pipe[1], c, 1);
    }
  });
  OpenSensorLink();
  EXPECT_TRUE(IdentificationUnderWay()) << "the opening waited for the reply itself";
  AwaitExchange({[] { return WaitOn{Pipe[0], nullptr, false}; }, ReadingReplyDueMs, ReadingDeadlineMs,
                 LookForIdentification});
  const int64_t took = StepUntil([] { return !ExchangeUnderWay(); });
  box.join();
  typist.Stop();
  SerialClose();
  UseSimulatedBox();
  EXPECT_EQ(State.NotConnected, 0) << "the slow box did not identify itself";
  EXPECT_GE(took, 1000);
  Typist::ExpectAnsweredThroughout("the identification");
}

}  // namespace

// The opening on a port whose clear-to-send stays down: the second it is awaited before the
// first byte is the loop's, and the window's input is answered within 100 ms throughout.
namespace {

TEST_F(LoopTest, TheWindowAnswersWhileTheOpeningAwaitsClearToSend) {
  UseSerialBackend(DownLine);
  SetPortPrompt(nullptr);
  Sent = 0;
  Typist typist;
  OpenSensorLink();
  EXPECT_TRUE(OpeningUnderWay()) << "the opening waited for clear-to-send itself";
  EXPECT_EQ(Sent, 0);
  AwaitExchange({[] { return WaitOn{Pipe[0], nullptr, false}; }, ReadingReplyDueMs, ReadingDeadlineMs,
                 LookForOpening});
  const int64_t took = StepUntil([] { return !ExchangeUnderWay(); });
  typist.Stop();
  SerialClose();
  UseSimulatedBox();
  EXPECT_GE(took, 1000) << "clear-to-send was not awaited its second";
  EXPECT_EQ(State.LastError, ErrDeviceTimeout);
  EXPECT_EQ(State.NotConnected, -1);
  Typist::ExpectAnsweredThroughout("the opening");
}

}  // namespace
