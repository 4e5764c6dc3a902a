// Timers on the virtual clock: order, restart, no bursts, no drift, and the loop around them.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "forms/test_backend.h"
#include "platform/os/exit.h"

using namespace formstest;

namespace {

struct Fired {
  std::string Name;
  int64_t At;
  bool operator==(const Fired&) const = default;
};
std::ostream& operator<<(std::ostream& os, const Fired& f) { return os << f.Name << "@" << f.At; }

std::vector<Fired> Fires;
int64_t Overrun = 0;  // ms the next handler "takes"

void Record(ControlId self) {
  Fires.push_back({ControlName(self), NowMs()});
  AdvanceVirtualClock(Overrun);
  Overrun = 0;
}

class TimerTest : public FormsTest {
 protected:
  void SetUp() override {
    FormsTest::SetUp();
    Fires.clear();
    Overrun = 0;
    CreateWindow(MainWindow);
    for (const char* name : {"Timer1", "Timer2", "Timer3", "Timer4"}) OnEvent(Timer(name), Event::Timer, Record);
  }
  ControlId Timer(const char* name) { return Ctl("Momiro", name); }
  void Start(const char* name, int32_t ms) {
    SetProperty(Timer(name), Prop::Interval, ms);
    SetProperty(Timer(name), Prop::Enabled, -1);
  }
};

TEST_F(TimerTest, IntervalZeroNeverFires) {
  QueueWait(10000);
  RunSteps();
  EXPECT_TRUE(Fires.empty());
  EXPECT_EQ(MsUntilNextTimer(), -1);
}

TEST_F(TimerTest, DisabledTimerNeverFires) {
  Start("Timer1", 100);
  SetProperty(Timer("Timer1"), Prop::Enabled, 0);
  QueueWait(1000);
  RunSteps();
  EXPECT_TRUE(Fires.empty());
}

TEST_F(TimerTest, FireInDueOrderTiesInCreationOrder) {
  // Created Timer1, Timer3, Timer4, Timer2.
  Start("Timer2", 200);
  Start("Timer4", 300);
  Start("Timer1", 200);
  QueueWait(600);
  RunSteps();
  const std::vector<Fired> expected{{"Momiro.Timer1", 200}, {"Momiro.Timer2", 200}, {"Momiro.Timer4", 300},
                                    {"Momiro.Timer1", 400}, {"Momiro.Timer2", 400}, {"Momiro.Timer1", 600},
                                    {"Momiro.Timer4", 600}, {"Momiro.Timer2", 600}};
  EXPECT_EQ(Fires, expected);
}

TEST_F(TimerTest, SettingIntervalOrEnabledRestartsTheCount) {
  Start("Timer1", 1000);
  Start("Timer3", 1000);
  QueueWait(700);
  QueueCall([] {
    SetProperty(Ctl("Momiro", "Timer1"), Prop::Interval, 1000);  // the same value restarts too
    SetProperty(Ctl("Momiro", "Timer3"), Prop::Enabled, -1);
  });
  QueueWait(2000);
  RunSteps();
  const std::vector<Fired> expected{{"Momiro.Timer1", 1700}, {"Momiro.Timer3", 1700}, {"Momiro.Timer1", 2700},
                                    {"Momiro.Timer3", 2700}};
  EXPECT_EQ(Fires, expected);
}

TEST_F(TimerTest, OverrunningHandlerSkipsTheMissedTicks) {
  Start("Timer1", 100);
  Overrun = 350;  // the first tick's handler runs until 450
  QueueWait(350);  // and the waits take the rest of the time until 700
  RunSteps();
  const std::vector<Fired> expected{{"Momiro.Timer1", 100}, {"Momiro.Timer1", 500}, {"Momiro.Timer1", 600},
                                    {"Momiro.Timer1", 700}};
  EXPECT_EQ(Fires, expected);
}

TEST_F(TimerTest, LateLoopSkipsTheMissedTicksWithoutLeavingTheGrid) {
  Start("Timer1", 100);
  QueueWait(50);
  QueueCall([] { AdvanceVirtualClock(330); });  // the loop was away until 380
  QueueWait(320);
  RunSteps();
  const std::vector<Fired> expected{{"Momiro.Timer1", 380}, {"Momiro.Timer1", 400}, {"Momiro.Timer1", 500},
                                    {"Momiro.Timer1", 600}, {"Momiro.Timer1", 700}};
  EXPECT_EQ(Fires, expected);
}

int64_t Oversleep = 0;
bool LateWait(InputEvent&, int64_t timeoutMs) {
  // A backend that wakes up a few ms late, every time.
  if (NowMs() >= 64 * 1000) throw StepsDone{};
  AdvanceVirtualClock(timeoutMs + Oversleep);
  return false;
}

TEST_F(TimerTest, NoDriftOverAThousandTicks) {
  DisplayBackend late;
  late.WaitEvent = LateWait;
  SetDisplayBackend(late);
  for (int64_t oversleep : {0, 3, 17}) {
    SCOPED_TRACE(oversleep);
    Fires.clear();
    Oversleep = oversleep;
    UseVirtualClock(MakeDateTime(2024, 4, 1, 9, 0, 0));
    Start("Timer1", 64);
    RunSteps();
    ASSERT_EQ(Fires.size(), 1000u);
    for (size_t k = 0; k < Fires.size(); ++k) {
      const int64_t grid = 64 * static_cast<int64_t>(k + 1);
      ASSERT_GE(Fires[k].At, grid) << k;
      ASSERT_LE(Fires[k].At, grid + oversleep) << k;
    }
  }
}

TEST_F(TimerTest, MsUntilNextTimerCountsFromNow) {
  EXPECT_EQ(MsUntilNextTimer(), -1);
  Start("Timer1", 300);
  Start("Timer4", 200);
  AdvanceVirtualClock(50);
  EXPECT_EQ(MsUntilNextTimer(), 150);
  AdvanceVirtualClock(500);
  EXPECT_EQ(MsUntilNextTimer(), 0);
}

TEST_F(TimerTest, HandlerThatSetsItsOwnIntervalStartsAFreshCount) {
  static int calls = 0;
  calls = 0;
  OnEvent(Timer("Timer2"), Event::Timer, [](ControlId self) {
    Record(self);
    if (++calls == 2) SetProperty(self, Prop::Interval, 250);
  });
  Start("Timer2", 100);
  QueueWait(800);
  RunSteps();
  const std::vector<Fired> expected{{"Momiro.Timer2", 100}, {"Momiro.Timer2", 200}, {"Momiro.Timer2", 450},
                                    {"Momiro.Timer2", 700}};
  EXPECT_EQ(Fires, expected);
}

TEST_F(TimerTest, TimersKeepFiringWhileAMessageBoxWaits) {
  Start("Timer1", 100);
  static int answer = 0;
  const ControlId button = Ctl("Momiro", "Start");
  OnEvent(button, Event::Click, [](ControlId) { answer = MessageBox("待って", MbOkOnly, ""); });
  ShowWindow("Momiro");
  QueueWait(50);
  QueueClick("Momiro", "Start");
  QueueWait(500);
  QueueClick("MsgBox", "OK");
  QueueWait(60);
  RunSteps();
  EXPECT_EQ(answer, AnswerOk);
  ASSERT_EQ(Fires.size(), 6u);
  EXPECT_EQ(Fires.back().At, 600);
}

TEST_F(TimerTest, TimerWhoseHandlerWaitsInADialogIsNotReentered) {
  // The tick at 100 opens a box that stays open until 1000; the timer resumes on its grid.
  static int depth = 0, deepest = 0;
  depth = deepest = 0;
  OnEvent(Timer("Timer3"), Event::Timer, [](ControlId self) {
    Record(self);
    ++depth;
    deepest = std::max(deepest, depth);
    if (Fires.size() == 1) MessageBox("x", MbOkOnly, "");
    --depth;
  });
  Start("Timer3", 100);
  QueueWait(1000);
  QueueKey(KeyEnter);
  QueueWait(250);
  RunSteps();
  EXPECT_EQ(deepest, 1);
  const std::vector<Fired> expected{{"Momiro.Timer3", 100}, {"Momiro.Timer3", 1100}, {"Momiro.Timer3", 1200}};
  EXPECT_EQ(Fires, expected);
}

TEST_F(TimerTest, TheLoopPresentsBeforeEveryWait) {
  Start("Timer1", 100);
  QueueWait(300);
  RunSteps();
  EXPECT_GE(Presents, 3);
}

}  // namespace

// A handler that leaves an exchange with something outside (the sensor link's reply) to the
// loop: the other timers fire on their grid meanwhile, a timer whose handler waits too is
// held and fires once right after, input is delivered as it comes, and a close request ends
// the program inside it.
namespace serving {

int64_t ClickedAt = -1;
int64_t PollClickAt = -1, PollCloseAt = -1;  // when the backend's input comes

bool PollCloseByUser = false;  // the close request is the window's close button

bool Poll(InputEvent& event) {
  event = InputEvent{};
  if (PollCloseAt >= 0 && NowMs() >= PollCloseAt) {
    event.Type = InputEvent::CloseRequest;
    event.ByUser = PollCloseByUser;
    if (PollCloseByUser) PollCloseAt = -1;  // one press
    return true;
  }
  if (PollClickAt >= 0 && NowMs() >= PollClickAt) {
    PollClickAt = -1;
    int x = 0, y = 0;
    ControlCentre(Ctl("Momiro", "Start"), x, y);
    event.Type = InputEvent::MouseDown;
    event.X = x;
    event.Y = y;
    return true;
  }
  return false;
}

// A quarter second's exchange left to the loop, with no source to wait on: it ends at its
// deadline, and its handler returns at once.
int64_t WaitEnd = 0;
void WaitingHandler(ControlId self) {
  Record(self);
  WaitEnd = NowMs() + 250;
  AwaitExchange({nullptr, nullptr, [] { return WaitEnd; }, [] {
                   if (NowMs() < WaitEnd) return false;
                   Fires.push_back({"end of the wait", NowMs()});
                   return true;
                 }});
}

}  // namespace serving

TEST_F(TimerTest, AHandlerThatWaitsLendsItsTime) {
  using namespace serving;
  DisplayBackend backend = CurrentDisplayBackend();
  backend.PollEvent = Poll;
  SetDisplayBackend(backend);
  ShowWindow("Momiro");
  PollCloseAt = -1;
  OnEvent(Ctl("Momiro", "Start"), Event::Click, [](ControlId) { Fires.push_back({"click", NowMs()}); });
  static bool once = false;
  once = false;
  OnEvent(Timer("Timer1"), Event::Timer, [](ControlId self) {  // Timer1 waits for its reply
    if (!once) {
      once = true;
      WaitingHandler(self);
    } else {
      Record(self);
    }
  });
  Start("Timer1", 1000);  // waits from 1000 to 1250
  Start("Timer4", 64);    // waits too: held meanwhile
  Start("Timer2", 100);   // the sampling timer
  PollClickAt = 1120;
  QueueWait(1300);
  RunSteps();
  std::vector<Fired> during;
  for (const Fired& f : Fires)
    if (f.At >= 1000 && f.At <= 1260) during.push_back(f);
  // Timer4 was due at 1024 and 1088 ... while Timer1 waited: it fires once, at the end. The
  // click is answered when it comes (the backend is looked at every 50 ms on this clock).
  const std::vector<Fired> expected{{"Momiro.Timer1", 1000},   {"Momiro.Timer2", 1000},
                                    {"Momiro.Timer2", 1100},   {"click", 1150},
                                    {"Momiro.Timer2", 1200},   {"end of the wait", 1250},
                                    {"Momiro.Timer4", 1250}};
  EXPECT_EQ(during, expected);
}

TEST_F(TimerTest, ACloseRequestEndsTheProgramInsideAWait) {
  using namespace serving;
  DisplayBackend backend = CurrentDisplayBackend();
  backend.PollEvent = Poll;
  SetDisplayBackend(backend);
  PollClickAt = -1;
  PollCloseAt = 130;
  OnEvent(Timer("Timer1"), Event::Timer, WaitingHandler);
  Start("Timer1", 100);
  QueueWait(1000);
  try {
    RunSteps();
    ADD_FAILURE() << "the close request did not end the program";
  } catch (const ProgramExit& e) {
    EXPECT_EQ(e.Status, 0);
  }
  EXPECT_LE(NowMs(), 130 + 50) << "the close request waited for the end of the wait";
  EXPECT_EQ(Fires.size(), 1u) << "the wait did not end";
  PollCloseAt = -1;
}

// The step that never blocks: it runs what is due and says when the next thing is.
namespace {

int Ticks = 0;
int64_t Deadline = 0;

class DueWorkTest : public FormsTest {};

TEST_F(DueWorkTest, RunsWhatIsDueAndSaysWhenTheNextThingIs) {
  CreateWindow(MainWindow);
  EXPECT_EQ(RunDueWork(), -1) << "nothing runs";
  Ticks = 0;
  OnEvent(Ctl("Momiro", "Timer2"), Event::Timer, [](ControlId) { ++Ticks; });
  SetProperty(Ctl("Momiro", "Timer2"), Prop::Interval, 100);
  SetProperty(Ctl("Momiro", "Timer2"), Prop::Enabled, -1);
  EXPECT_EQ(RunDueWork(), 100);
  AdvanceVirtualClock(60);
  EXPECT_EQ(RunDueWork(), 40);
  EXPECT_EQ(Ticks, 0);
  AdvanceVirtualClock(40);
  EXPECT_EQ(RunDueWork(), 100);
  EXPECT_EQ(Ticks, 1);
  // An exchange's time counts as well; its end comes before the timers due then.
  Deadline = NowMs() + 30;
  AwaitExchange({nullptr, nullptr, [] { return Deadline; }, [] { return NowMs() >= Deadline; }});
  EXPECT_EQ(RunDueWork(), 30);
  AdvanceVirtualClock(30);
  RunDueWork();
  EXPECT_FALSE(ExchangeUnderWay());
}

}  // namespace

// The close button's request may ask a question: no handler waits for the line any more (the
// loop completes the exchange), so it is answered as it comes, and the exchange goes on to
// its end. The signal's kind still ends the program at once (above).
TEST_F(TimerTest, TheCloseButtonDuringAnExchangeIsAnsweredAsItComes) {
  using namespace serving;
  DisplayBackend backend = CurrentDisplayBackend();
  backend.PollEvent = Poll;
  SetDisplayBackend(backend);
  PollClickAt = -1;
  PollCloseAt = 130;
  PollCloseByUser = true;
  SetCloseButtonHandler([] { Fires.push_back({"close button", NowMs()}); });
  OnEvent(Timer("Timer1"), Event::Timer, WaitingHandler);
  Start("Timer1", 100);
  QueueWait(400);
  RunSteps();
  PollCloseByUser = false;
  PollCloseAt = -1;
  SetCloseButtonHandler(nullptr);
  const std::vector<Fired> expected{{"Momiro.Timer1", 100}, {"close button", 150}, {"end of the wait", 350}};
  ASSERT_GE(Fires.size(), expected.size());
  EXPECT_EQ(std::vector<Fired>(Fires.begin(), Fires.begin() + 3), expected);
}
