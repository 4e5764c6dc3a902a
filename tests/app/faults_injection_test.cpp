// Serial faults at random moments of running recordings, on the virtual clock. The box goes
// silent, sends garbage, answers slowly (within and past the quarter second a reply byte is
// awaited), sends the bytes a line with flow control or an end-of-file character would
// swallow, drops its clear-to-send line, is unplugged and plugged back in; in between it
// answers as usual, and now and then a dialog is open while it misbehaves. Throughout, the
// timers keep their rates, no step hangs, every stored sample stays as it was, every byte is
// a reading, and a reading that does not come leaves the display as it was.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <csignal>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "core/link_watch.h"
#include "core/numtext.h"
#include "core/ondo.h"
#include "core/recording.h"
#include "ui/ticks.h"
#include "core/tables.h"
#include "ui/fixture.h"

namespace {

using uitest::UiTest;

constexpr int64_t Second = 1000;
constexpr int64_t Minute = 60 * Second;

// The link's rules for a line that misbehaves (core/link.cpp): a reply later than the wait
// is thrown away when it comes within this time of its command, ...
constexpr int64_t LateReplyGuardMs = 2 * ReplyWaitMs;
// ... a channel whose replies do not come rests up to a second between commands, and the
// line must be quiet after a fault: a second after a reply that did not come, and longer
// than a late byte seen since, counted from the oldest reply still owed (at most ten
// seconds before it), then the other channel's turn: the readings come again within this
// time after it ends.
constexpr int64_t RecoveryMs = ReplyWaitMs + 10 * 1000 + 1000 + 400 + 300;

// ---------------------------------------------------------------------------------------
// A step that does not end within this many seconds of real time ends the test program:
// a hang is reported as one, not as a test run that never finishes.
constexpr unsigned StepLimitSeconds = 20;

char HangNote[256];

extern "C" void OnHang(int) {
  static const char head[] = "faults: a step did not end in time: ";
  [[maybe_unused]] ssize_t n = write(2, head, sizeof head - 1);
  n = write(2, HangNote, strnlen(HangNote, sizeof HangNote));
  n = write(2, "\n", 1);
  _exit(3);
}

struct Watchdog {
  explicit Watchdog(const std::string& what) {
    std::snprintf(HangNote, sizeof HangNote, "%s", what.c_str());
    std::signal(SIGALRM, OnHang);
    alarm(StepLimitSeconds);
  }
  ~Watchdog() { alarm(0); }
};

// ---------------------------------------------------------------------------------------
// The faults.

// What a fault does to the readings while it lasts.
enum class Effect {
  Lost,     // no reading comes: reading, display and instrument stay as they were
  Garbled,  // a byte comes for every request, though not necessarily the box's reading
  Fixed,    // the readings are the bytes the fault names
  Arrives,  // the readings come, late but within the wait
  Refused,  // bytes come, but with more than the one a reading is: no reading is taken
};

enum class Kind { Silent, SlowPastWait, SlowWithinWait, Garbage, TrickyBytes, Unplugged, CtsDown };

struct KindRow {
  Kind K;
  const char* Name;
  Effect Does;
  bool RequestsLeave;  // an unplugged box or a clear-to-send line that is down refuses them
};
constexpr KindRow Kinds[] = {
    {Kind::Silent, "silent", Effect::Lost, true},
    {Kind::SlowPastWait, "slow past the wait", Effect::Lost, true},
    {Kind::SlowWithinWait, "slow within the wait", Effect::Arrives, true},
    {Kind::Garbage, "garbage", Effect::Refused, true},
    {Kind::TrickyBytes, "bytes 0 17 19 26 255", Effect::Fixed, true},
    {Kind::Unplugged, "unplugged", Effect::Lost, false},
    {Kind::CtsDown, "clear-to-send down", Effect::Lost, false},
};
static_assert(std::size(Kinds) == 7, "one row per Kind");

// The bytes a line with XON/XOFF or an end-of-file character would not pass, and the ends.
constexpr uint8_t Tricky[] = {0, 17, 19, 26, 255};
static_assert(std::size(Tricky) == 5);

// One fault, or two of different kinds at once.
struct Fault {
  std::string Name;
  Effect Does = Effect::Arrives;
  bool RequestsLeave = true;
  std::vector<std::string> On, Off;  // box commands; Off is applied in order
  int TempByte = -1, PressByte = -1;
  std::vector<Kind> Kinds;
  int64_t SlowMs = 0;
};

// The time one reading costs the program under the fault when the box's waits take time:
// an unplugged port fails at once, a clear-to-send line that is down holds each request a
// second, a reply that does not come is awaited a quarter second, a slow one as long as it
// is slow.
int64_t WaitPerReading(const Fault& f) {
  const auto has = [&](Kind k) { return std::find(f.Kinds.begin(), f.Kinds.end(), k) != f.Kinds.end(); };
  if (has(Kind::Unplugged)) return 0;
  if (has(Kind::CtsDown)) return 1000;
  if (has(Kind::Silent) || has(Kind::SlowPastWait)) return ReplyWaitMs;
  return f.SlowMs;
}

// The stronger effect wins: nothing coming beats bytes refused beats a wrong byte beats a
// named byte.
Effect Combined(Effect a, Effect b) {
  for (const Effect e : {Effect::Lost, Effect::Refused, Effect::Garbled, Effect::Fixed})
    if (a == e || b == e) return e;
  return Effect::Arrives;
}

void AddKind(Fault& f, const KindRow& row, std::mt19937& rng) {
  std::vector<std::string> on, off;
  switch (row.K) {
    case Kind::Silent:
      on = {"silent on"}, off = {"silent off"};
      break;
    case Kind::SlowPastWait:
      // Late by up to the quiet time the link keeps after a reply that did not come: such a
      // reply is thrown away, never read as the next one.
      f.SlowMs = std::uniform_int_distribution<int>(ReplyWaitMs + 1, LateReplyGuardMs)(rng);
      on = {"slow " + std::to_string(f.SlowMs)}, off = {"slow 0"};
      break;
    case Kind::SlowWithinWait:
      // The wait's own length, the case nearest to losing the byte, comes often.
      f.SlowMs = rng() % 3 == 0 ? ReplyWaitMs : std::uniform_int_distribution<int>(1, ReplyWaitMs)(rng);
      on = {"slow " + std::to_string(f.SlowMs)}, off = {"slow 0"};
      break;
    case Kind::Garbage:
      on = {"garbage on"}, off = {"garbage off"};
      break;
    case Kind::TrickyBytes:
      f.TempByte = Tricky[rng() % std::size(Tricky)];
      f.PressByte = Tricky[rng() % std::size(Tricky)];
      on = {"temp " + std::to_string(f.TempByte), "press " + std::to_string(f.PressByte)};
      off = {"scenario room"};
      break;
    case Kind::Unplugged:
      on = {"unplug"}, off = {"plug"};
      break;
    case Kind::CtsDown:
      on = {"cts off"}, off = {"cts on"};
      break;
  }
  f.Name += (f.Name.empty() ? "" : " + ") + std::string(row.Name) + " (" + on.front() + ")";
  f.Does = f.On.empty() ? row.Does : Combined(f.Does, row.Does);
  f.RequestsLeave = f.RequestsLeave && row.RequestsLeave;
  f.Kinds.push_back(row.K);
  f.On.insert(f.On.end(), on.begin(), on.end());
  f.Off.insert(f.Off.begin(), off.begin(), off.end());
}

bool BothSlow(Kind a, Kind b) {
  const auto slow = [](Kind k) { return k == Kind::SlowPastWait || k == Kind::SlowWithinWait; };
  return slow(a) && slow(b);
}

Fault RandomFault(std::mt19937& rng) {
  Fault f;
  const KindRow& first = Kinds[rng() % std::size(Kinds)];
  AddKind(f, first, rng);
  if (rng() % 4 == 0) {
    const KindRow& second = Kinds[rng() % std::size(Kinds)];
    if (second.K != first.K && !BothSlow(first.K, second.K)) AddKind(f, second, rng);
  }
  return f;
}

// A length of time from 1 ms to longest: half of them spread evenly, half crowded towards
// the short end, so faults shorter than one tick come as often as long ones.
int64_t RandomLength(std::mt19937& rng, int64_t longest) {
  if (rng() % 2 == 0) return std::uniform_int_distribution<int64_t>(1, longest)(rng);
  const double l = std::uniform_real_distribution<double>(0.0, std::log(static_cast<double>(longest)))(rng);
  return std::clamp<int64_t>(static_cast<int64_t>(std::exp(l)), 1, longest);
}

// ---------------------------------------------------------------------------------------
// The wire log of a stretch of time: every request with the replies read for it.

struct Exchange {
  uint8_t Asked;
  std::vector<uint8_t> Replies;
};

std::vector<Exchange> ParseWire(const std::string& log) {
  std::vector<Exchange> out;
  for (size_t i = 0; i + 2 < log.size() + 1; i += 4) {
    const uint8_t byte = static_cast<uint8_t>(std::stoi(log.substr(i + 1, 2), nullptr, 16));
    if (log[i] == '>') out.push_back({byte, {}});
    else if (out.empty()) ADD_FAILURE() << "a byte read before any request: " << log.substr(i, 3);
    else out.back().Replies.push_back(byte);
  }
  return out;
}

// Reading bytes the box's room gives (about 22 degC, about 1013 hPa), with room to spare.
struct ByteRange {
  int Low, High;
  bool Holds(int b) const { return b >= Low && b <= High; }
};
ByteRange RoomTempBytes() {
  return {NearestReading(BuiltinLiquidTempTable, 20.0), NearestReading(BuiltinLiquidTempTable, 24.0)};
}
ByteRange RoomPressBytes() {
  return {NearestReading(BuiltinPressTable1, 1010.0), NearestReading(BuiltinPressTable1, 1016.0)};
}

// ---------------------------------------------------------------------------------------

struct Rates {
  int64_t TempReadMs, PressReadMs, SampleMs;
};
constexpr Rates MinuteRates = {200, 300, 60 * Second};
constexpr Rates TenthRates = {64, 64, 100};

// What the program showed at the start of a stretch of time.
struct Snapshot {
  int64_t At = 0;
  int16_t TempReading = 0, PressReading = 0;
  std::string Text1, Text3;
  float Thermo = 0, Baro = 0;
  int Stored = 0;
};

// Answers the dialogs from the fixture's queue, except that an answer given after some
// time is given once that much time has passed on the clock, however it passed. When the
// box's waits take time the timers overrun and the loop never waits idle; counting only
// idle time, the dialog would never be answered.
int64_t AnswerDue = -1;

bool ClockedWait(InputEvent& ev, int64_t timeoutMs) {
  for (;;) {
    if (AnswerDue >= 0) {
      const int64_t left = AnswerDue - NowMs();
      if (left > 0) {
        AdvanceVirtualClock(timeoutMs < 0 ? left : std::min(left, timeoutMs));
        return false;
      }
      AnswerDue = -1;
    }
    uitest::Dialogs& d = uitest::D();
    if (d.Queue.empty() || d.Queue.front().Probe || d.Queue.front().WaitMs <= 0) break;
    AnswerDue = NowMs() + d.Queue.front().WaitMs;
    d.Queue.pop_front();
  }
  uitest::Dialogs& d = uitest::D();
  if (!d.Queue.empty() && d.Queue.front().Probe) {
    const auto probe = d.Queue.front().Probe;
    d.Queue.pop_front();
    probe();
    return ClockedWait(ev, timeoutMs);
  }
  return uitest::ScriptedWait(ev, timeoutMs);  // a click, or no answer left
}

class Faults : public UiTest {
 protected:
  // From now on the waits of the line take virtual time (see SetSimBoxTimedWaits).
  void TimeTheWaits() {
    timed_ = true;
    SetSimBoxTimedWaits(true);
    AnswerDue = -1;
    DisplayBackend backend;
    backend.WaitEvent = ClockedWait;
    backend.Present = uitest::Present;
    SetDisplayBackend(backend);
  }

  static void Box(const std::string& command) {
    if (!SimBoxCommand(command)) ADD_FAILURE() << "box " << command << ": " << LastFailure();
  }
  static void Apply(const std::vector<std::string>& commands) {
    for (const std::string& c : commands) Box(c);
  }
  static bool Sampling() { return Get("Momiro", "Timer2", Prop::Enabled) != 0; }

  // Samples 0..Stored()-1 are recorded: while sampling runs SampleCount is the next index,
  // during a pause it was stepped back onto the last stored one. At the limit the sample
  // at 12000 is the one replaced every tick, so it does not count.
  static int Stored() {
    const int n = static_cast<int>(State.SampleCount) + (SampleCountSteppedBack() ? 1 : 0);
    return std::min(n, SampleLimit);
  }

  // Lets ms of virtual time pass, delivering every timer event that falls due, with a
  // bound on the loop as well as on real time.
  static void Advance(int64_t ms, const std::string& what) {
    Watchdog dog(what);
    const int64_t end = NowMs() + ms;
    for (int64_t rounds = 0;; ++rounds) {
      ASSERT_LE(rounds, ms + 8) << "the event loop turns without time passing: " << what;
      const int64_t next = RunDueWork();
      // An exchange under way at the end is ended first, as a handler that waited ran on.
      if (next < 0 || (NowMs() + next > end && !ExchangeUnderWay())) {
        AdvanceVirtualClock(std::max<int64_t>(0, end - NowMs()));
        return;
      }
      AdvanceVirtualClock(next);
    }
  }

  static void ClickBounded(const std::string& window, const std::string& control) {
    Watchdog dog("click " + window + "." + control);
    Click(window, control);
  }

  static float TempSampleOf(int16_t reading) {
    return static_cast<float>(TextToNumber(NumberToText(State.ActiveTempTable[reading & 255]))) * 100.0f;
  }
  static float PressSampleOf(int16_t reading) {
    return static_cast<float>(TextToNumber(NumberToText(State.ActivePressTable[reading & 255]))) * 10.0f;
  }
  static bool DisplayMatchesReadings() {
    return Text("Momiro", "Text1", Prop::Text) == NumberToText(State.ActiveTempTable[State.TempReading & 255]) &&
           Text("Momiro", "Text3", Prop::Text) == NumberToText(State.ActivePressTable[State.PressReading & 255]);
  }

  // n ticks of a timer of the given interval came in elapsed ms. With the box's waits taking
  // no time every tick comes on its grid. When they take time a handler may run over into
  // the stretch and a tick may come late by the waits of the handlers before it, but the
  // ticks missed are not made up in a burst.
  // The first tick may come up to recovery ms late (a channel resting after a fault).
  void ExpectTicks(int n, int64_t interval, int64_t elapsed, int64_t wait, int64_t recovery, const char* what) const {
    if (!timed_) {
      EXPECT_LT(n * interval, elapsed + interval) << n << " " << what << " in " << elapsed << " ms: a burst";
      EXPECT_GT(n * interval, elapsed - interval - recovery) << n << " " << what << " in " << elapsed << " ms";
      return;
    }
    EXPECT_LT(n * interval, elapsed + 2 * interval) << n << " " << what << " in " << elapsed << " ms: a burst";
    const int64_t slowest = interval + 4 * wait;
    EXPECT_GT(n * slowest, elapsed - 2 * slowest - recovery) << n << " " << what << " in " << elapsed << " ms: they stopped";
  }

  // Starts a stretch: what is shown now, and a fresh wire log.
  static Snapshot Take() {
    TakeWireLog();
    Snapshot s;
    s.At = NowMs();
    s.TempReading = State.TempReading;
    s.PressReading = State.PressReading;
    s.Text1 = Text("Momiro", "Text1", Prop::Text);
    s.Text3 = Text("Momiro", "Text3", Prop::Text);
    s.Thermo = State.ThermoShownValue;
    s.Baro = State.BaroShownValue;
    s.Stored = Stored();
    return s;
  }

  // The stored samples against the copy kept of them: every one kept must be unchanged;
  // then the copy takes the samples stored since.
  void KeepSamples(const std::string& when) {
    const int stored = Stored();
    ASSERT_GE(stored, static_cast<int>(keptTemp_.size())) << "stored samples went missing " << when;
    for (size_t i = 0; i < keptTemp_.size(); ++i) {
      if (State.TempSamples[i] != keptTemp_[i] || State.PressSamples[i] != keptPress_[i]) {
        FAIL() << "sample " << i << " changed " << when << ": " << keptTemp_[i] << "/" << keptPress_[i]
               << " became " << State.TempSamples[i] << "/" << State.PressSamples[i];
      }
    }
    for (int i = static_cast<int>(keptTemp_.size()); i < stored; ++i) {
      keptTemp_.push_back(State.TempSamples[i]);
      keptPress_.push_back(State.PressSamples[i]);
    }
  }

  // Ends a stretch that began at s, during which fault f (none: the box answering as usual)
  // was in force, and checks what the stretch must have done.
  void Check(const Snapshot& s, const Fault* f, bool sampling, const std::string& label) {
    SCOPED_TRACE(label);
    const int64_t elapsed = NowMs() - s.At;
    const std::vector<Exchange> wire = ParseWire(TakeWireLog());
    const Effect does = f ? f->Does : Effect::Arrives;

    // The reading timers keep their rates; the requests leave unless the port refuses them.
    int tempAsks = 0, pressAsks = 0, wrong = 0;
    std::string firstWrong;
    std::vector<int16_t> tempSeen{s.TempReading}, pressSeen{s.PressReading};
    for (const Exchange& x : wire) {
      ASSERT_TRUE(x.Asked == 0xF2 || x.Asked == 0xF3) << "request " << int(x.Asked) << " while measuring";
      const bool temp = x.Asked == 0xF2;
      (temp ? tempAsks : pressAsks) += 1;
      std::string fault;
      if (does == Effect::Lost) {
        if (!x.Replies.empty()) fault = "a reading came through a fault that lets none come";
      } else if (does == Effect::Refused) {
        // Bytes are read, and refused together: the display check below sees to that.
      } else if (x.Replies.size() != 1) {
        fault = std::to_string(x.Replies.size()) + " bytes read for one request";
      } else {
        const uint8_t b = x.Replies.front();
        (temp ? tempSeen : pressSeen).push_back(b);
        if (!f && !(temp ? RoomTempBytes() : RoomPressBytes()).Holds(b)) fault = "not a reading of the room";
        if (does == Effect::Fixed && b != (temp ? f->TempByte : f->PressByte)) fault = "not the byte the box sent";
      }
      if (!fault.empty() && wrong++ == 0) firstWrong = fault + " (request " + std::to_string(x.Asked) + ")";
    }
    EXPECT_EQ(wrong, 0) << "first: " << firstWrong;
    const int64_t wait = f && timed_ ? WaitPerReading(*f) : 0;
    const bool noReadings = does == Effect::Lost || does == Effect::Refused;
    if (f && !f->RequestsLeave) {
      EXPECT_EQ(tempAsks + pressAsks, 0) << "requests left a port that refuses them";
    } else if (noReadings) {
      // A line that gives no readings is asked less and less often: it costs little.
      EXPECT_LE(tempAsks + pressAsks, 2 + elapsed / ReplyWaitMs)
          << tempAsks << " + " << pressAsks << " requests in " << elapsed << " ms";
      EXPECT_LT(tempAsks * rates_.TempReadMs, elapsed + 2 * rates_.TempReadMs) << "a burst";
      EXPECT_LT(pressAsks * rates_.PressReadMs, elapsed + 2 * rates_.PressReadMs) << "a burst";
    } else {
      // After a fault the channels may still rest, and the line must have been quiet.
      const int64_t recovery = std::max<int64_t>(0, recoverUntil_ - s.At);
      ExpectTicks(tempAsks, rates_.TempReadMs, elapsed, wait, recovery, "temperature requests");
      ExpectTicks(pressAsks, rates_.PressReadMs, elapsed, wait, recovery, "pressure requests");
    }
    if (f) recoverUntil_ = NowMs() + RecoveryMs;

    // The sampling timer keeps its rate while sampling runs, and stands during a dialog.
    // The link lends the waits for a reply to the other timers, so only a clear-to-send line
    // that is down (a send holds the program a second) makes samples late.
    const int stored = Stored();
    const bool ctsDown = f && std::find(f->Kinds.begin(), f->Kinds.end(), Kind::CtsDown) != f->Kinds.end();
    if (sampling && stored < SampleLimit) {
      const int n = stored - s.Stored;
      if (ctsDown) ExpectTicks(n, rates_.SampleMs, elapsed, wait, 0, "samples");
      else EXPECT_LT(std::abs(n * rates_.SampleMs - elapsed), 2 * rates_.SampleMs) << n << " samples in " << elapsed << " ms";
    } else if (!sampling) {
      EXPECT_EQ(stored, s.Stored) << "a sample was stored while sampling stood (dialog open or stopped)";
    }

    // A reading that does not come leaves the reading, the display and the instrument as
    // they were; a byte that comes is a reading, whatever its value.
    if (noReadings) {
      EXPECT_EQ(State.TempReading, s.TempReading);
      EXPECT_EQ(State.PressReading, s.PressReading);
      EXPECT_EQ(Text("Momiro", "Text1", Prop::Text), s.Text1);
      EXPECT_EQ(Text("Momiro", "Text3", Prop::Text), s.Text3);
      EXPECT_EQ(State.ThermoShownValue, s.Thermo);
      EXPECT_EQ(State.BaroShownValue, s.Baro);
    }
    if (does == Effect::Fixed) {
      if (tempAsks > 0) {
        EXPECT_EQ(State.TempReading, f->TempByte);
      }
      if (pressAsks > 0) {
        EXPECT_EQ(State.PressReading, f->PressByte);
      }
    }
    // A display shows its reading through the table of the moment it came; one that has not
    // come since the stretch began (the line may still owe a late reply for ten seconds
    // after a fault) shows what it showed then, whatever table was chosen meanwhile.
    const bool tempCame = tempSeen.size() > 1, pressCame = pressSeen.size() > 1;
    const bool tempKept = !tempCame && Text("Momiro", "Text1", Prop::Text) == s.Text1;
    const bool pressKept = !pressCame && Text("Momiro", "Text3", Prop::Text) == s.Text3;
    EXPECT_TRUE(DisplayMatchesReadings() || ((tempKept || Text("Momiro", "Text1", Prop::Text) ==
                                              NumberToText(State.ActiveTempTable[State.TempReading & 255])) &&
                                             (pressKept || Text("Momiro", "Text3", Prop::Text) ==
                                              NumberToText(State.ActivePressTable[State.PressReading & 255]))))
        << Text("Momiro", "Text1", Prop::Text) << " for reading " << State.TempReading << ", "
        << Text("Momiro", "Text3", Prop::Text) << " for " << State.PressReading;

    // Every sample stored in the stretch is a value the display showed in it.
    for (int i = s.Stored; i < stored; ++i) {
      const bool tempShown =
          std::any_of(tempSeen.begin(), tempSeen.end(), [&](int16_t r) { return TempSampleOf(r) == State.TempSamples[i]; }) ||
          static_cast<float>(TextToNumber(s.Text1)) * 100.0f == State.TempSamples[i];
      const bool pressShown =
          std::any_of(pressSeen.begin(), pressSeen.end(), [&](int16_t r) { return PressSampleOf(r) == State.PressSamples[i]; }) ||
          static_cast<float>(TextToNumber(s.Text3)) * 10.0f == State.PressSamples[i];
      EXPECT_TRUE(tempShown && pressShown) << "sample " << i << " " << State.TempSamples[i] << "/"
                                           << State.PressSamples[i] << " was never shown";
      if (!tempShown || !pressShown) break;
    }
    KeepSamples("by " + label);
  }

  // One stretch with the box as usual, one with a fault.
  void NormalStretch(int64_t longest, bool sampling, const std::string& label) {
    const Snapshot s = Take();
    Advance(RandomLength(rng_, longest), label);
    Check(s, nullptr, sampling, label + ", box as usual");
  }
  void FaultStretch(int64_t longest, bool sampling, const std::string& label) {
    const Fault f = RandomFault(rng_);
    for (const Kind k : f.Kinds) ++kindsSeen_[static_cast<size_t>(k)];
    const Snapshot s = Take();
    Apply(f.On);
    Advance(RandomLength(rng_, longest), label + ": " + f.Name);
    Check(s, &f, sampling, label + ": " + f.Name);
    Apply(f.Off);
    if (LinkLost()) Reconnect(sampling, label + ": plugged back in after " + f.Name);
  }

  // A box found gone is opened again within a second of its coming back, identified once
  // more, and read as before; sampling went on meanwhile with the values last shown.
  void Reconnect(bool sampling, const std::string& label) {
    SCOPED_TRACE(label);
    const Snapshot s = Take();
    for (int i = 0; i < 2 * ReopenEveryMs / 50 + 2 && LinkLost(); ++i) Advance(50, label);
    ASSERT_FALSE(LinkLost()) << "the port was not opened again";
    const std::string wire = TakeWireLog();
    EXPECT_EQ(wire.rfind(">00 >00 >00 >FF <4D <4F <4D <49 <52 <4F", 0), 0u) << wire.substr(0, 80);
    if (!sampling) {
      EXPECT_EQ(Stored(), s.Stored);
    }
    KeepSamples("by " + label);
  }

  // The settings window holds the screen without holding the timers: the readings go on,
  // the sampling stands, and closing it either way gives every sample back.
  void FaultsInSettingsWindow(int64_t longest, const std::string& label) {
    const int stored = Stored();
    ClickBounded("Momiro", "Settei");
    ASSERT_NE(Get("Fsettei", "", Prop::Visible), 0);
    EXPECT_FALSE(Sampling());
    EXPECT_EQ(Stored(), stored) << "opening the settings window lost a sample";
    const int stretches = 1 + static_cast<int>(rng_() % 3);
    for (int i = 0; i < stretches; ++i) {
      FaultStretch(longest, false, label + ", settings window open");
      NormalStretch(longest, false, label + ", settings window open");
    }
    ClickBounded("Fsettei", rng_() % 2 ? "Owaru" : "FCancel");
    EXPECT_TRUE(Sampling());
    EXPECT_EQ(Stored(), stored) << "closing the settings window lost a sample";
    KeepSamples("by the settings window, " + label);
    ++dialogs_;
  }

  // A modal box runs the event loop inside its handler: the faults come and go while it
  // waits for its answer.
  void FaultsUnderMessageBox(const char* button, const char* answer, int64_t longest, const std::string& label) {
    const int stored = Stored();
    const std::string where = label + ", " + button + " box open";
    auto s = std::make_shared<Snapshot>();
    auto f = std::make_shared<Fault>(RandomFault(rng_));
    WhileOpen([=, this] {
      EXPECT_EQ(Stored(), stored) << "opening the box lost a sample";
      *s = Take();
      Apply(f->On);
    });
    AnswerAfter(RandomLength(rng_, longest));
    WhileOpen([=, this] {
      Check(*s, f.get(), false, where + ": " + f->Name);
      Apply(f->Off);
      *s = Take();
    });
    if (std::find(f->Kinds.begin(), f->Kinds.end(), Kind::Unplugged) != f->Kinds.end()) {
      // A box found gone is opened again within a second of its coming back.
      AnswerAfter(2 * ReopenEveryMs);
      WhileOpen([=, this] {
        EXPECT_FALSE(LinkLost()) << where << ": the port was not opened again";
        *s = Take();
      });
    }
    AnswerAfter(RandomLength(rng_, longest));
    WhileOpen([=, this] { Check(*s, nullptr, false, where + ", box as usual"); });
    AnswerWith(answer);
    ClickBounded("Momiro", button);
    EXPECT_TRUE(uitest::D().Queue.empty()) << "the box closed before its answers were used";
    EXPECT_TRUE(Sampling());
    EXPECT_EQ(Stored(), stored) << "closing the box lost a sample";
    KeepSamples("by the " + std::string(button) + " box, " + label);
    ++dialogs_;
  }

  // A stop and a start again, with the box misbehaving in between: the stop keeps every
  // sample, and the start goes on after the last one.
  void FaultsWhileStopped(int64_t longest, const std::string& label) {
    const int stored = Stored();
    ClickBounded("Momiro", "Start");
    EXPECT_FALSE(Sampling());
    EXPECT_EQ(Stored(), stored) << "the stop lost a sample";
    FaultStretch(longest, false, label + ", stopped");
    NormalStretch(longest, false, label + ", stopped");
    ClickBounded("Momiro", "Start");
    EXPECT_TRUE(Sampling());
    // The per-minute start takes the first sample of its minute at once, from the display.
    if (State.Zikan == 1) {
      ASSERT_EQ(Stored(), stored + 1) << "the start again lost or skipped a sample";
      EXPECT_EQ(State.TempSamples[stored], TempSampleOf(State.TempReading));
      EXPECT_EQ(State.PressSamples[stored], PressSampleOf(State.PressReading));
    } else {
      EXPECT_EQ(Stored(), stored) << "the start again lost a sample";
    }
    KeepSamples("by the start again, " + label);
    ++stops_;
  }

  // Starts a recording with the box answering, then runs faults and normal stretches in
  // turn, with a dialog now and then, and stops it at the end.
  void RunSchedule(const Rates& rates, int faults, int64_t longestFault, int64_t longestNormal) {
    rates_ = rates;
    if (timed_) TimeTheWaits();
    Advance(Second, "before the start");
    ASSERT_TRUE(DisplayMatchesReadings());
    ClickBounded("Momiro", "Start");
    ASSERT_TRUE(Sampling());
    KeepSamples("by the start");
    for (int i = 0; i < faults && !HasFailure(); ++i) {
      const std::string label = "fault " + std::to_string(i) + " at " + std::to_string(NowMs()) + " ms";
      NormalStretch(longestNormal, true, label + ", before");
      switch (rng_() % 20) {
        case 0:
          FaultsInSettingsWindow(longestFault, label);
          break;
        case 1:
          FaultsUnderMessageBox("Setumei", "MsgBox.OK", longestFault, label);
          break;
        case 2:
          FaultsUnderMessageBox("Owari", "MsgBox.No", longestFault, label);
          break;
        case 3:
          FaultsWhileStopped(longestFault, label);
          break;
        default:
          FaultStretch(longestFault, true, label);
          break;
      }
    }
    const int stored = Stored();
    ClickBounded("Momiro", "Start");
    EXPECT_FALSE(Sampling());
    EXPECT_EQ(Stored(), stored) << "the stop lost a sample";
    KeepSamples("by the stop");
    EXPECT_GT(dialogs_, 0) << "the schedule opened no dialog";
    EXPECT_GT(stops_, 0) << "the schedule never stopped the recording";
    for (const KindRow& row : Kinds) EXPECT_GT(kindsSeen_[static_cast<size_t>(row.K)], 0) << row.Name << " never came";
  }

  std::mt19937 rng_{20260505};
  Rates rates_ = MinuteRates;
  bool timed_ = false;  // the box's waits take virtual time
  int64_t recoverUntil_ = 0;  // the channels may rest until then after a fault
  std::vector<float> keptTemp_, keptPress_;
  int dialogs_ = 0, stops_ = 0;
  std::array<int, std::size(Kinds)> kindsSeen_{};
};

// ---------------------------------------------------------------------------------------

TEST_F(Faults, PerMinuteRecordingKeepsRunningThroughHundredsOfFaults) {
  Boot();
  RunSchedule(MinuteRates, 400, 5 * Minute, 3 * Minute);
  EXPECT_GT(State.SampleCount, 300);
}

TEST_F(Faults, TenthSecondRecordingKeepsRunningThroughHundredsOfFaults) {
  Boot("Zikan=0\r\n");
  RunSchedule(TenthRates, 900, 3 * Second, 2 * Second);
  EXPECT_EQ(Stored(), SampleLimit) << "the faults go on past the 12000 limit";
}

// The same with the waits of the line taking time, as on a real port: a box that does not
// answer slows the ticks down but never stops them, and once it answers again the timers
// are back on their rates at once.
TEST_F(Faults, PerMinuteRecordingWithWaitsThatTakeTime) {
  Boot();
  rng_.seed(4242);
  TimeTheWaits();
  RunSchedule(MinuteRates, 300, 5 * Minute, 3 * Minute);
  EXPECT_GT(State.SampleCount, 200);
}

TEST_F(Faults, TenthSecondRecordingWithWaitsThatTakeTime) {
  Boot("Zikan=0\r\n");
  rng_.seed(4242);
  TimeTheWaits();
  RunSchedule(TenthRates, 400, 3 * Second, 2 * Second);
  EXPECT_GT(State.SampleCount, 2000);
}

// The line is raw: the bytes of XON, XOFF and end-of-file, and 0 and 255, are readings.
TEST_F(Faults, EveryByteIsAReadingWhileRecording) {
  Boot("Zikan=0\r\n");
  rates_ = TenthRates;
  ClickBounded("Momiro", "Start");
  for (const uint8_t b : Tricky) {
    SCOPED_TRACE("byte " + std::to_string(b));
    Box("temp " + std::to_string(b));
    Box("press " + std::to_string(255 - b));
    Advance(200, "tricky byte");  // past one reading tick of each channel
    EXPECT_EQ(State.TempReading, b);
    EXPECT_EQ(State.PressReading, 255 - b);
    EXPECT_EQ(Text("Momiro", "Text1", Prop::Text), NumberToText(State.ActiveTempTable[b]));
    EXPECT_EQ(Text("Momiro", "Text3", Prop::Text), NumberToText(State.ActivePressTable[255 - b]));
    Advance(100, "tricky byte sampled");
    const int last = Stored() - 1;
    EXPECT_EQ(State.TempSamples[last], TempSampleOf(b));
    EXPECT_EQ(State.PressSamples[last], PressSampleOf(static_cast<int16_t>(255 - b)));
  }
}

// A reading that does not come leaves the reading, the display and the
// instrument as they were, and the samples go on with what is shown; a reply within the
// wait, at its very end too, is a reading.
TEST_F(Faults, MissingReadingLeavesTheDisplayAsItWas) {
  const struct {
    const char* On;
    const char* Off;
    bool Lost;
  } rows[] = {
      {"silent on", "silent off", true}, {"slow 251", "slow 0", true}, {"slow 60000", "slow 0", true},
      {"unplug", "plug", true},          {"cts off", "cts on", true},  {"slow 250", "slow 0", false},
  };
  Boot("Zikan=0\r\n");
  rates_ = TenthRates;
  ClickBounded("Momiro", "Start");
  for (const auto& r : rows) {
    SCOPED_TRACE(r.On);
    Box("temp 26");
    Box("press 19");
    Advance(500, "readings before the fault");
    ASSERT_EQ(State.TempReading, 26);
    const Snapshot s = Take();
    Box(r.On);
    Box("temp 120");  // what the box would say, were it heard
    Box("press 200");
    Advance(1000, r.On);
    if (r.Lost) {
      EXPECT_EQ(State.TempReading, 26);
      EXPECT_EQ(State.PressReading, 19);
      EXPECT_EQ(Text("Momiro", "Text1", Prop::Text), s.Text1);
      EXPECT_EQ(Text("Momiro", "Text3", Prop::Text), s.Text3);
      EXPECT_EQ(State.ThermoShownValue, s.Thermo);
      EXPECT_EQ(State.BaroShownValue, s.Baro);
      ASSERT_GE(Stored() - s.Stored, 9);
      for (int i = s.Stored; i < Stored(); ++i) {
        EXPECT_EQ(State.TempSamples[i], TempSampleOf(26)) << "sample " << i;
        EXPECT_EQ(State.PressSamples[i], PressSampleOf(19)) << "sample " << i;
      }
    } else {
      EXPECT_EQ(State.TempReading, 120);
      EXPECT_EQ(State.PressReading, 200);
    }
    Box(r.Off);
    Advance(RecoveryMs, r.Off);
    EXPECT_EQ(State.TempReading, 120) << "readings come again once the fault is over";
    EXPECT_EQ(State.PressReading, 200);
    EXPECT_TRUE(DisplayMatchesReadings());
  }
}

// The readings go on under the explanation box and the settings window; the box coming and
// going meanwhile costs no sample, and the recording goes on where it stood.
TEST_F(Faults, UnpluggedWhileADialogIsOpen) {
  Boot("Zikan=0\r\n");
  rates_ = TenthRates;
  ClickBounded("Momiro", "Start");
  Advance(5 * Second, "recording");
  KeepSamples("before the dialogs");
  const int stored = Stored();
  WhileOpen([] {
    Box("unplug");
    Box("temp 17");
  });
  AnswerAfter(2 * Second);
  WhileOpen([] {
    EXPECT_NE(State.TempReading, 17);
    Box("plug");
  });
  AnswerAfter(Second);
  WhileOpen([] { EXPECT_EQ(State.TempReading, 17); });
  AnswerWith("MsgBox.OK");
  ClickBounded("Momiro", "Setumei");
  EXPECT_EQ(Stored(), stored);
  KeepSamples("by the explanation box");

  ClickBounded("Momiro", "Settei");
  Box("unplug");
  Box("temp 19");
  Advance(2 * Second, "settings window open, box unplugged");
  EXPECT_EQ(State.TempReading, 17);
  Box("plug");
  Advance(Second, "settings window open, box plugged in");
  EXPECT_EQ(State.TempReading, 19);
  EXPECT_EQ(Stored(), stored);
  ClickBounded("Fsettei", "FCancel");
  EXPECT_EQ(Stored(), stored);
  Advance(Second, "recording again");
  EXPECT_EQ(Stored(), stored + 10);
  EXPECT_EQ(State.TempSamples[stored], TempSampleOf(19));
  KeepSamples("after the dialogs");
}

// The box's waits on the virtual clock: none unless timed, and when timed, as long as on a
// real line.
TEST(TimedWaits, TakeVirtualTimeOnlyWhenTimed) {
  const struct {
    const char* Command;
    bool Timed;
    int SendError, ReceiveError;
    int64_t Ms;
  } rows[] = {
      {"silent off", true, 0, 0, 0},      {"silent on", false, 0, ErrDeviceTimeout, 0},
      {"silent on", true, 0, ErrDeviceTimeout, ReplyWaitMs},
      {"slow 120", false, 0, 0, 0},       {"slow 120", true, 0, 0, 120},
      {"slow 250", true, 0, 0, 250},      {"slow 251", true, 0, ErrDeviceTimeout, ReplyWaitMs},
      {"cts off", false, ErrDeviceTimeout, -1, 0}, {"cts off", true, ErrDeviceTimeout, -1, 1000},
      {"unplug", true, ErrBadFileName, -1, 0},
  };
  UseVirtualClock(MakeDateTime(2026, 5, 5, 10, 37, 0));
  UseSimulatedBox();
  for (const auto& r : rows) {
    SCOPED_TRACE(std::string(r.Command) + (r.Timed ? ", timed" : ", untimed"));
    ResetSimBox();
    ASSERT_EQ(SerialOpen(1), 0);
    ASSERT_TRUE(SimBoxCommand(r.Command)) << LastFailure();
    SetSimBoxTimedWaits(r.Timed);
    const int64_t start = NowMs();
    EXPECT_EQ(SerialSend(0xF2), r.SendError);
    uint8_t byte = 0;
    if (r.ReceiveError >= 0) {
      EXPECT_EQ(SerialReceive(byte), r.ReceiveError);
    }
    EXPECT_EQ(NowMs() - start, r.Ms);
  }
  // A fresh box waits untimed again.
  SetSimBoxTimedWaits(true);
  ResetSimBox();
  ASSERT_EQ(SerialOpen(1), 0);
  ASSERT_TRUE(SimBoxCommand("silent on")) << LastFailure();
  const int64_t start = NowMs();
  uint8_t byte = 0;
  EXPECT_EQ(SerialSend(0xF2), 0);
  EXPECT_EQ(SerialReceive(byte), ErrDeviceTimeout);
  EXPECT_EQ(NowMs() - start, 0);
  SerialClose();
}

}  // namespace
