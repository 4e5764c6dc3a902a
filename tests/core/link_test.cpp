// The sensor link on the simulated box: opening with the port prompt, identification, and
// the reading exchange. The prompt is answered by a scripted display backend that types an
// answer and presses OK, recording what the dialog showed each time.
#include <algorithm>
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/link.h"
#include "core/read_channel.h"
#include "core/error_guard.h"
#include "core/ondo.h"
#include "platform/os/clock.h"
#include "forms/forms.h"
#include "platform/os/errors.h"
#include "platform/os/serial.h"
#include "sim/simbox.h"

namespace {

struct PromptSeen {
  std::string Dialog;  // DialogDescription() while the prompt waited
  int Port;            // State.Port at that moment
  int LastError;       // State.LastError at that moment
};

// One answer to the prompt: something to do while it is open, then the text typed (a
// close request instead when Close is set).
struct PromptAnswer {
  std::string Typed;
  std::function<void()> Meanwhile;
  bool Close = false;
};

std::deque<PromptAnswer> Answers;
std::vector<PromptSeen> Seen;
std::deque<InputEvent> Pending;  // the events of the answer being given

InputEvent MouseOn(const char* window, const char* control) {
  InputEvent ev;
  if (!ClickOn(std::string(window) + "." + control, ev)) ADD_FAILURE() << "not on screen: " << control;
  return ev;
}

bool AnswerPrompt(InputEvent& ev, int64_t) {
  if (Pending.empty()) {
    if (Answers.empty()) {
      ADD_FAILURE() << "the prompt came more often than the test expected: " << DialogDescription();
      throw ProgramExit{99};
    }
    PromptAnswer a = Answers.front();
    Answers.pop_front();
    Seen.push_back({DialogDescription(), State.Port, State.LastError});
    if (a.Meanwhile) a.Meanwhile();
    if (a.Close) {
      ev = InputEvent{};
      ev.Type = InputEvent::CloseRequest;
      return true;
    }
    Pending.push_back(MouseOn("InputBox", "Text"));
    if (!a.Typed.empty()) {
      InputEvent typed;
      typed.Type = InputEvent::TextInput;
      typed.Text = a.Typed;
      Pending.push_back(typed);
    }
    Pending.push_back(MouseOn("InputBox", "OK"));
  }
  ev = Pending.front();
  Pending.pop_front();
  return true;
}

void AnswerTyping(std::string typed, std::function<void()> meanwhile = {}) {
  Answers.push_back({std::move(typed), std::move(meanwhile), false});
}
void AnswerByClosingTheWindow() { Answers.push_back({"", {}, true}); }

void Box(const char* command) {
  ASSERT_TRUE(SimBoxCommand(command)) << command << ": " << LastFailure();
}

class SensorLink : public ::testing::Test {
 protected:
  void SetUp() override {
    State = ProgramState{};
    State.Port = 1;
    ResetForms();
    DisplayBackend backend;
    backend.WaitEvent = AnswerPrompt;
    backend.Present = [] {};
    SetDisplayBackend(backend);
    SetPortPrompt([](std::string_view prompt, std::string_view title) { return InputBox(prompt, title); });
    UseVirtualClock(MakeDateTime(2026, 5, 5, 10, 37, 0));
    UseSimulatedBox();
    ResetSimBox();
    TakeWireLog();
    Answers.clear();
    Seen.clear();
    Pending.clear();
  }
  void TearDown() override {
    SerialClose();
    ResetSimBox();
    ResetForms();
    TakeWireLog();
    UseRealClock();
  }
  static std::string Prompt(int port) {
    return "「もみろ」がつながっていません！ | " + PortDialogPrompt(port);
  }
};

constexpr const char* GoodOpening = ">00 >00 >00 >FF <4D <4F <4D <49 <52 <4F";

// --- Identification ----------------------------------------------------------------------

TEST_F(SensorLink, GoodBoxIdentifiesAndNothingMoreCrossesTheLine) {
  OpenSensorLink();
  EXPECT_EQ(State.NotConnected, 0);
  EXPECT_EQ(State.Port, 1);
  EXPECT_TRUE(SerialIsOpen());
  EXPECT_FALSE(ErrorGuardInstalled());
  EXPECT_TRUE(Seen.empty()) << "no prompt";
  EXPECT_EQ(TakeWireLog(), GoodOpening);
  EXPECT_EQ(TakeWireLog(), "") << "nothing until the first reading";
  Box("temp 103");
  EXPECT_EQ(ReadChannel(1), 103);
  EXPECT_EQ(TakeWireLog(), ">F2 <67");
}

TEST_F(SensorLink, WrongIdentificationStopsAtTheFirstWrongByte) {
  Box("id bad");
  OpenSensorLink();
  EXPECT_EQ(State.NotConnected, -1);
  EXPECT_EQ(TakeWireLog(), ">00 >00 >00 >FF <4D <4F <58") << "three reply bytes read, no more";
  EXPECT_TRUE(SerialIsOpen());
  EXPECT_FALSE(ErrorGuardInstalled());
}

TEST_F(SensorLink, SilentBoxLeavesTheLinkNotConnected) {
  Box("id none");
  OpenSensorLink();
  EXPECT_EQ(State.NotConnected, -1);
  EXPECT_EQ(TakeWireLog(), ">00 >00 >00 >FF");
  EXPECT_TRUE(Seen.empty()) << "a port that opens is not prompted for, identified or not";
  EXPECT_EQ(State.LastError, ErrDeviceTimeout) << "the missing byte was recorded by the guard";
}

TEST_F(SensorLink, OnlyThisIdentificationCounts) {
  State.NotConnected = 0;
  Box("id none");
  OpenSensorLink();
  EXPECT_EQ(State.NotConnected, -1);
}

// --- Port number -------------------------------------------------------------------------

TEST_F(SensorLink, PortOutsideOneToFourIsClampedAndKept) {
  struct Row {
    int16_t Port;
    int16_t Opened;
  } rows[] = {{0, 1}, {-3, 1}, {-32768, 1}, {1, 1}, {2, 2}, {4, 4}, {5, 4}, {9, 4}, {32767, 4}};
  for (const Row& row : rows) {
    SCOPED_TRACE("Port " + std::to_string(row.Port));
    SetUp();
    State.Port = row.Port;
    Box(("port " + std::to_string(row.Opened)).c_str());
    OpenSensorLink();
    EXPECT_EQ(State.Port, row.Opened);
    EXPECT_EQ(State.NotConnected, 0);
    EXPECT_TRUE(Seen.empty());
  }
}

TEST_F(SensorLink, APortWithoutTheBoxAsksForAnotherNumber) {
  Box("port 2");
  AnswerTyping("2");
  OpenSensorLink();
  ASSERT_EQ(Seen.size(), 1u);
  EXPECT_EQ(Seen[0].Dialog, Prompt(1));
  EXPECT_EQ(Seen[0].LastError, ErrBadFileName);
  EXPECT_EQ(State.Port, 2);
  EXPECT_EQ(State.NotConnected, 0);
  EXPECT_EQ(State.LastError, 0);
  EXPECT_EQ(TakeWireLog(), GoodOpening) << "the failed attempt put nothing on the wire";
}

TEST_F(SensorLink, TheAnswerIsReadAsANumber) {
  struct Row {
    const char* Typed;
    int16_t Tried;
  } rows[] = {{"2", 2},    {"abc", 1}, {" 3", 3},  {"3x", 3},   {"2.5", 2},
              {"3.5", 4},  {"-7", 1},  {"1e9", 4}, {"４", 1}, {" ", 1}};
  for (const Row& row : rows) {
    SCOPED_TRACE(std::string("answer '") + row.Typed + "'");
    SetUp();
    State.Port = row.Tried == 3 ? 2 : 3;  // a port without the box
    Box(("port " + std::to_string(row.Tried)).c_str());
    AnswerTyping(row.Typed);
    OpenSensorLink();
    EXPECT_EQ(Seen.size(), 1u);
    EXPECT_EQ(State.Port, row.Tried);
    EXPECT_EQ(State.NotConnected, 0);
  }
}

TEST_F(SensorLink, AnEmptyAnswerTriesTheSamePortAgain) {
  Box("port 4");
  State.Port = 3;
  AnswerTyping("");
  AnswerTyping("");
  AnswerTyping("4");
  OpenSensorLink();
  ASSERT_EQ(Seen.size(), 3u);
  EXPECT_EQ(Seen[0].Dialog, Prompt(3));
  EXPECT_EQ(Seen[1].Dialog, Prompt(3));
  EXPECT_EQ(Seen[2].Port, 3);
  EXPECT_EQ(State.Port, 4);
  EXPECT_EQ(State.NotConnected, 0);
}

TEST_F(SensorLink, ClearToSendDownAsksUntilItComesUp) {
  Box("cts off");
  AnswerTyping("", [] {});
  AnswerTyping("", [] { Box("cts on"); });
  OpenSensorLink();
  ASSERT_EQ(Seen.size(), 2u);
  EXPECT_EQ(Seen[0].LastError, ErrDeviceTimeout);
  EXPECT_EQ(Seen[0].Dialog, Prompt(1));
  EXPECT_EQ(State.NotConnected, 0);
  EXPECT_EQ(TakeWireLog(), GoodOpening);
}

TEST_F(SensorLink, AnUnpluggedBoxIsFoundOnceItIsPluggedIn) {
  Box("unplug");
  AnswerTyping("", [] { Box("plug"); });
  OpenSensorLink();
  ASSERT_EQ(Seen.size(), 1u);
  EXPECT_EQ(Seen[0].LastError, ErrBadFileName);
  EXPECT_EQ(State.NotConnected, 0);
}

// A port that opens but refuses the first byte (68: busy, or not permitted: the device of
// another program, a missing dialout group) asks for another number like a missing one,
// after a line that says why.
int RefusingOpen(int) { return 0; }
int RefusingSend(uint8_t) { return Fail(ErrDeviceUnavailable, "/dev/ttyUSB0: permission denied"); }
int RefusingReceive(uint8_t&, int) { return ErrDeviceTimeout; }
void RefusingClose() {}
const SerialBackend RefusingPort = {RefusingOpen, RefusingSend, RefusingReceive, RefusingClose, nullptr, nullptr};

TEST_F(SensorLink, APortThatRefusesItsFirstByteAsksForAnotherNumber) {
  UseSerialBackend(RefusingPort);
  AnswerByClosingTheWindow();
  testing::internal::CaptureStderr();
  EXPECT_THROW(OpenSensorLink(), ProgramExit);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "momiro: COM1: /dev/ttyUSB0: permission denied\n");
  ASSERT_EQ(Seen.size(), 1u);
  EXPECT_EQ(Seen[0].Dialog, Prompt(1));
  EXPECT_EQ(Seen[0].LastError, ErrDeviceUnavailable);
}

TEST_F(SensorLink, ClosingTheWindowAtThePromptEndsTheProgram) {
  Box("port 3");
  AnswerByClosingTheWindow();
  EXPECT_THROW(OpenSensorLink(), ProgramExit);
  EXPECT_EQ(Seen.size(), 1u);
  EXPECT_FALSE(ErrorGuardInstalled());
}

TEST(PortDialog, TextsAreTheSystemsOwn) {
  EXPECT_STREQ(PortDialogTitle, "「もみろ」がつながっていません！");
  EXPECT_EQ(PortDialogPrompt(1),
            "  「もみろ」が接続してあるシリアルポート番号を入力して下さい。現在のシリアルポート番号は 1です。\r"
            "  または、「もみろ」の電源を確認して下さい。");
  EXPECT_NE(PortDialogPrompt(4).find("番号は 4です。\r"), std::string::npos);
}

// --- Readings ----------------------------------------------------------------------------

TEST_F(SensorLink, EveryByteIsAReadingFlowControlAndEndOfFileIncluded) {
  OpenSensorLink();
  for (const int b : {0, 17, 19, 26, 13, 10, 255}) {
    SCOPED_TRACE(b);
    Box(("temp " + std::to_string(b)).c_str());
    Box(("press " + std::to_string(b)).c_str());
    EXPECT_EQ(ReadChannel(1), b);
    EXPECT_EQ(ReadChannel(2), b);
  }
}

TEST_F(SensorLink, ChannelsAskForTemperatureAndPressure) {
  OpenSensorLink();
  TakeWireLog();
  Box("temp 100");
  Box("press 210");
  EXPECT_EQ(ReadChannel(1), 100);
  EXPECT_EQ(ReadChannel(2), 210);
  EXPECT_EQ(TakeWireLog(), ">F2 <64 >F3 <D2");
}

TEST_F(SensorLink, AMissingReadingIsMinusOne) {
  OpenSensorLink();
  Box("silent on");
  EXPECT_EQ(ReadChannel(1), -1);
  Box("silent off");
  Box("unplug");
  EXPECT_EQ(ReadChannel(2), -1);
  Box("plug");
  AdvanceVirtualClock(ReplyWaitMs + 10000);  // the late reply that did not come is no longer awaited
  EXPECT_GE(ReadChannel(2), 0);
  SerialClose();
  EXPECT_EQ(ReadChannel(1), -1);
}

// --- A line that misbehaves ----------------------------------------------------------------
// The box holds a temperature byte of 40 and a pressure byte of 200; the two reading timers
// of the tenth-second mode ask every 64 ms, with the line's waits taking virtual time.

// The loop's wait until `until`, as on a real clock: the simulated box says when its next
// byte comes. How often it woke for the port (at most 100: a loop woken without end).
int LoopWaitsUntil(int64_t until) {
  int woken = 0;
  while (NowMs() < until && woken < 100) {
    int64_t next = until;
    bool forThePort = false;
    if (LoopWatchesForStrayBytes()) {
      if (const int64_t due = SerialNextByteMs(); due >= 0 && due < until) {
        next = std::max(due, NowMs());
        forThePort = true;
      }
    }
    AdvanceVirtualClock(next - NowMs());
    if (forThePort) {
      TakeStrayBytes();
      ++woken;
    }
  }
  return woken;
}

struct Asked {
  std::vector<int> Temp, Press;  // what ReadChannel gave, -1 included
  int TempSent = 0, PressSent = 0, BytesRead = 0;
  int Wakes = 0;  // the loop's, for the port, between the ticks
};

// The ticks of ms: between them the clock moves on to the next tick, or, throughTheLoop,
// the loop waits as it does on a real clock (LoopWaitsUntil).
Asked AskFor(int64_t ms, bool throughTheLoop = false) {
  Asked a;
  TakeWireLog();
  for (const int64_t end = NowMs() + ms; NowMs() < end;) {
    const int64_t tick = NowMs();
    a.Temp.push_back(ReadChannel(1));
    a.Press.push_back(ReadChannel(2));
    if (throughTheLoop) {
      a.Wakes += LoopWaitsUntil(tick + 64);
      if (a.Wakes >= 100) break;
    } else if (NowMs() < tick + 64) {
      AdvanceVirtualClock(tick + 64 - NowMs());
    }
  }
  const std::string wire = TakeWireLog();
  for (size_t i = 0; i + 2 < wire.size() + 1; i += 4) {
    if (wire.compare(i, 3, ">F2") == 0) ++a.TempSent;
    if (wire.compare(i, 3, ">F3") == 0) ++a.PressSent;
    if (wire[i] == '<') ++a.BytesRead;
  }
  return a;
}

int Count(const std::vector<int>& v, int value) { return static_cast<int>(std::count(v.begin(), v.end(), value)); }

// The link open on a box that holds 40 and 200.
class BoxOf40And200 : public SensorLink {
 protected:
  void SetUp() override {
    SensorLink::SetUp();
    OpenSensorLink();
    Box("temp 40");
    Box("press 200");
  }
};

class LineFaults : public BoxOf40And200 {
 protected:
  void SetUp() override {
    BoxOf40And200::SetUp();
    Box("timed on");
    TakeWireLog();
  }
};

// Whatever the box does, a reading is the byte of its own channel or none: a late reply, a
// reply with bytes around it, a stream of bytes never pass as a reading, and never as the
// other channel's. A line that gives no readings is asked at most once a second per channel.
TEST_F(LineFaults, NoReadingIsEverAnotherBytesAndAFaultyLineIsAskedLess) {
  const struct {
    const char* On;
    const char* Off;
    bool Readings;      // the readings come through the fault
    bool SendsNothing;  // not one command goes out
  } rows[] = {
      {"slow 60", "slow 0", true, false},          {"slow 250", "slow 0", true, false},
      {"slow 251", "slow 0", false, false},        {"slow 300", "slow 0", false, false},
      {"slow 500", "slow 0", false, false},        {"slow 1300", "slow 0", false, false},
      {"slow 2600", "slow 0", false, false},       {"slow 5000", "slow 0", false, false},
      {"silent on", "silent off", false, false},
      {"garbage on", "garbage off", false, false}, {"flood on", "flood off", false, true},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.On);
    ResetLinkTiming();  // each fault on a line that behaved before it
    Box(r.On);
    const Asked a = AskFor(10000);
    EXPECT_EQ(Count(a.Temp, 200) + Count(a.Press, 40), 0) << "a byte of the other channel";
    EXPECT_EQ(Count(a.Temp, -1) + Count(a.Temp, 40), static_cast<int>(a.Temp.size())) << "a byte that is no reading";
    EXPECT_EQ(Count(a.Press, -1) + Count(a.Press, 200), static_cast<int>(a.Press.size()));
    if (r.Readings) {
      EXPECT_GE(Count(a.Temp, 40), 15);  // a quarter second late, each
      EXPECT_GE(Count(a.Press, 200), 15);
    } else {
      EXPECT_EQ(Count(a.Temp, 40) + Count(a.Press, 200), 0);
      EXPECT_LE(a.TempSent, 11) << "asked more than once a second";
      EXPECT_LE(a.PressSent, 11);
    }
    if (r.SendsNothing) {
      EXPECT_EQ(a.TempSent + a.PressSent, 0);
    } else if (!r.Readings) {
      // In turn, each once its late reply has come or ten seconds have passed.
      EXPECT_GE(a.TempSent + a.PressSent, 1) << "a channel that does not answer is still asked";
    }
    Box(r.Off);
    // Once the box answers again, so do both channels, within twelve seconds (ten for a late
    // reply the line may still owe, a second of quiet, the other channel's turn).
    const Asked after = AskFor(12000);
    EXPECT_EQ(after.Temp.back(), 40);
    EXPECT_EQ(after.Press.back(), 200);
    AskFor(1000);  // what was still on its way is gone
  }
}

// Without the waits taking time: a reply 400 ms late comes while the line must stay quiet
// after it, and is thrown away, never read as the pressure.
TEST_F(SensorLink, ALateReplyIsNotTakenForTheNextReading) {
  OpenSensorLink();
  Box("temp 40");
  Box("press 200");
  Box("slow 400");
  EXPECT_EQ(ReadChannel(1), -1);
  Box("slow 0");
  AdvanceVirtualClock(400);  // the temperature byte arrives, too late
  EXPECT_EQ(ReadChannel(2), -1) << "the line was not quiet";
  AdvanceVirtualClock(ReplyWaitMs);
  EXPECT_EQ(ReadChannel(2), -1) << "the line stays quiet a second after a late byte";
  AdvanceVirtualClock(1000 - ReplyWaitMs);
  EXPECT_EQ(ReadChannel(2), 200);
  EXPECT_EQ(TakeWireLog().find("<28"), std::string::npos) << "the late byte was read";
}

TEST_F(SensorLink, AReplyWithMoreBytesIsNoReading) {
  OpenSensorLink();
  Box("temp 40");
  Box("press 200");
  Box("garbage on");
  EXPECT_EQ(ReadChannel(1), -1);
  Box("garbage off");
  AdvanceVirtualClock(ReplyWaitMs);
  EXPECT_EQ(ReadChannel(2), 200);
  EXPECT_EQ(ReadChannel(1), -1) << "the temperature rests a second after a reading that did not come";
  AdvanceVirtualClock(1000 - ReplyWaitMs);
  EXPECT_EQ(ReadChannel(1), 40);
}

// --- The loop's watch on the line between the exchanges ----------------------------------
// The event loop on a real clock waits on the port between the exchanges while the link asks
// it to, and takes stray bytes the moment they come (AskFor through the loop, above).

class LoopWatch : public BoxOf40And200 {};

// A line that starts sending without end wakes the loop once: from then on the line must stay
// quiet, the link looks at it at its ticks, and not one command goes out until it stops.
TEST_F(LoopWatch, ALineThatKeepsSendingWakesTheLoopOnceAndGetsNoCommand) {
  const Asked before = AskFor(200, true);
  ASSERT_EQ(before.Temp.back(), 40);
  ASSERT_EQ(before.Wakes, 0);
  Box("flood on");  // while the loop waits for the next tick
  EXPECT_EQ(LoopWaitsUntil(NowMs() + 64), 1);
  const Asked flooded = AskFor(10000, true);
  EXPECT_EQ(flooded.Wakes, 0);
  EXPECT_EQ(flooded.TempSent + flooded.PressSent, 0);
  EXPECT_EQ(Count(flooded.Temp, -1) + Count(flooded.Press, -1), 2 * static_cast<int>(flooded.Temp.size()));
  Box("flood off");
  // The quiet after the last byte a tick found, and the readings are back.
  const Asked after = AskFor(400, true);
  EXPECT_EQ(after.Temp.back(), 40);
  EXPECT_EQ(after.Press.back(), 200);
  EXPECT_EQ(after.Wakes, 0);
}

// Bytes that come while the loop does not watch the port are taken before the next command:
// a byte there when the quiet ends is never read as that command's reply.
TEST_F(LoopWatch, AByteThatCameWhileTheLoopLookedAwayIsTakenBeforeTheNextCommand) {
  Box("flood on");
  EXPECT_EQ(LoopWaitsUntil(NowMs() + 1), 1);
  Box("flood off");
  const int64_t noise = NowMs();
  // A byte nobody asked for, on its way: the temperature's, 200 ms from now.
  Box("slow 200");
  ASSERT_EQ(SerialSend(ReadCommand(1)), 0);
  // The pressure's reply comes 100 ms after its command: a read just after the command would
  // find the stray byte alone.
  Box("slow 100");
  EXPECT_EQ(LoopWaitsUntil(noise + ReplyWaitMs + 10), 0) << "the port was watched during the quiet";
  EXPECT_EQ(ReadChannel(2), -1) << "the byte that came breaks the quiet";
  AdvanceVirtualClock(ReplyWaitMs);
  EXPECT_EQ(ReadChannel(2), 200);
  EXPECT_EQ(TakeWireLog().find("<28"), std::string::npos) << "the stray byte was read";
}

// While a reply is owed the loop watches: a late reply is taken when it comes, and the quiet
// after it is counted from then, not from the next tick.
TEST_F(LoopWatch, ALateReplyIsTakenWhenItComes) {
  Box("slow 400");
  const int64_t sent = NowMs();
  EXPECT_EQ(ReadChannel(1), -1);
  Box("slow 0");
  EXPECT_EQ(LoopWaitsUntil(sent + 1399), 1);
  EXPECT_EQ(ReadChannel(2), -1) << "a second after the late byte has not passed";
  AdvanceVirtualClock(1);
  EXPECT_EQ(ReadChannel(2), 200);
  EXPECT_EQ(TakeWireLog().find("<28"), std::string::npos) << "the late byte was read";
}

// A reading is an exchange the caller completes: the command goes out, the link never
// waits on its own, and a reading asked for while it is under way is refused unsent.
TEST_F(SensorLink, AnExchangeUnderWayRefusesAnotherReadingAndEndsAtItsDeadline) {
  OpenSensorLink();
  Box("timed on");
  Box("silent on");
  TakeWireLog();
  const int64_t start = NowMs();
  ASSERT_EQ(StartReading(1), ReadingPending);
  EXPECT_TRUE(ReadingUnderWay());
  EXPECT_EQ(ReadingDeadlineMs(), start + ReplyWaitMs);
  EXPECT_EQ(StartReading(2), -1);
  AdvanceVirtualClock(40);
  EXPECT_EQ(LookForReading(), ReadingPending);
  EXPECT_EQ(ReadingReplyDueMs(), -1) << "a silent box has no reply on its way";
  int reading = ReadingPending;
  while (reading == ReadingPending) {
    AdvanceVirtualClock(std::min<int64_t>(40, ReadingDeadlineMs() - NowMs()));
    reading = LookForReading();
  }
  EXPECT_EQ(reading, -1);
  EXPECT_EQ(NowMs() - start, ReplyWaitMs);
  EXPECT_FALSE(ReadingUnderWay());
  EXPECT_EQ(TakeWireLog(), ">F2") << "nothing sent while the temperature waited";
}

}  // namespace
