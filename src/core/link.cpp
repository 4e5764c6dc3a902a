#include "core/link.h"

#include <algorithm>
#include <cstdint>
#include <string>

#include "core/numtext.h"
#include "core/ondo.h"
#include "platform/os/clock.h"
#include "platform/os/errors.h"
#include "platform/os/serial.h"

const char* const PortDialogTitle = "「もみろ」がつながっていません！";

std::string PortDialogPrompt(int port) {
  return std::string("  「もみろ」が接続してあるシリアルポート番号を入力して下さい。") +
         "現在のシリアルポート番号は" + NumberToText(static_cast<float>(port)) + "です。" + "\r" +
         "  または、「もみろ」の電源を確認して下さい。";
}

namespace {

// The commands whose replies did not come, remembered for the late bytes that may follow.
constexpr int MissedKept = 64;
// Clear-to-send before the opening and before a reading's command: waited for a second (the
// original port's "CS1000") in the loop, looked at this often.
constexpr int64_t ClearToSendWaitMs = 1000;
constexpr int64_t ClearToSendLookMs = 10;

struct Channel {
  int64_t NextCommandMs = 0;  // rests until then
};
// What start-up sets once: kept by a reset.
struct LinkSetup {
  PortPrompt AskForPort = nullptr;
};
struct LinkTiming {
  LinkSetup Setup;
  bool Busy = false;          // an exchange waits for its reply
  int Channel = 0;            // of the exchange under way
  int64_t SentMs = 0;
  int64_t DeadlineMs = 0;
  int64_t QuietUntilMs = 0;   // no command before then
  // The loop's last wait watched the port between the exchanges: it took what came before.
  bool LoopTakesStrayBytes = false;
  bool AwaitingClear = false;  // the command (or the opening) waits for clear-to-send
  bool Opening = false;        // OpenSensorLink's opening waits for clear-to-send
  bool Prompting = false;      // its port prompt is being answered
  struct {
    bool Busy = false;
    int Matched = 0;            // bytes of the reply that were right
    int64_t DeadlineMs = 0;     // for the next byte
    bool Guarded = false;       // started under the error guard
    bool DiscardsAfter = false;  // the opening's: sets NotConnected, drops what is left
    bool Identified = false;
  } Id;                         // the identification under way (StartIdentification)
  int64_t ClearUntilMs = 0, NextClearLookMs = 0;
  int Turn = 0;               // the channel whose turn it is after a quiet (0: either)
  int64_t FreeSinceMs = -1;   // when the line was first found free for the other channel
  // When the commands of replies that did not come went out, oldest first (a ring).
  int64_t MissedSentMs[MissedKept] = {};
  int MissedFirst = 0, MissedCount = 0;
  int64_t LatestLatenessMs = 0;  // of the latest late reply seen, from its command
  struct Channel Channels[3];
};
LinkTiming Link;

// The failures after which the user is asked for another port: the port is missing, not
// ready, or its clear-to-send line stayed down.
bool PortUnusable(int err) {
  return err == ErrDeviceTimeout || err == ErrBadFileName || err == ErrDeviceUnavailable;
}

// The prompt keeps the original's text; what is wrong goes to standard error, one line
// before each prompt.
void TellWhyThePortFailed(int port) {
  WriteErrorLine("momiro: COM" + std::to_string(port) + ": " + LastFailure());
}

// The opening's clear-to-send wait has ended (the loop's look): whether the line came up.
enum class OpeningClear { NotAsked, Came, StayedDown };

// Opens COM<Port> and tests it with the first zero byte, asking for another port number
// while it cannot be used, then sends the rest of the opening and starts the
// identification. Clear-to-send is awaited before the first byte as an exchange of the
// loop: false when the opening now waits for it (LookForOpening goes on), true when it went
// on to the identification.
bool OpenPortAskingForAnother(OpeningClear clear) {
  for (;;) {
    if (clear == OpeningClear::NotAsked) {
      State.LastError = 0;
      if (State.Port < 1) State.Port = 1;
      if (State.Port > 4) State.Port = 4;
      GuardedFailure(SerialOpen(State.Port));
      if (SerialIsOpen() && !SerialClearToSend()) {
        Link.Opening = true;
        Link.AwaitingClear = true;
        Link.ClearUntilMs = NowMs() + ClearToSendWaitMs;
        Link.NextClearLookMs = NowMs() + ClearToSendLookMs;
        return false;
      }
    }
    if (clear == OpeningClear::StayedDown)
      GuardedFailure(Fail(ErrDeviceTimeout, "clear-to-send stayed down for a second (is the box switched on and its cable in?)"));
    else
      // The first zero byte also tests the port; to a port that did not open it fails with 52.
      GuardedFailure(SerialSend(OpeningZero));
    clear = OpeningClear::NotAsked;
    if (PortUnusable(State.LastError)) {
      TellWhyThePortFailed(State.Port);
      if (Link.Setup.AskForPort) {
        // The prompt runs the loop while it is answered: the opening is looked at then by
        // nobody.
        Link.Prompting = true;
        struct Asked {
          ~Asked() { Link.Prompting = false; }
        } asked;
        const std::string answer = Link.Setup.AskForPort(PortDialogPrompt(State.Port), PortDialogTitle);
        if (!answer.empty()) State.Port = RoundToInt(TextToNumber(answer));
        continue;
      }
      // Nobody to ask: the box stays not connected.
    }
    for (int i = 1; i < OpeningZeros; ++i) GuardedFailure(SerialSend(OpeningZero));
    GuardedFailure(SerialSend(IdentifyCommand));
    Link.Opening = false;
    StartIdentification(true);
    return true;
  }
}

// The steps of the opening run under the error guard; the window closed while the prompt
// waited ends the program, without it.
bool GuardedOpening(OpeningClear clear) {
  InstallErrorGuard();
  try {
    const bool on = OpenPortAskingForAnother(clear);
    RemoveErrorGuard();
    return on;
  } catch (...) {
    RemoveErrorGuard();
    throw;
  }
}

}  // namespace

void SetPortPrompt(PortPrompt prompt) { Link.Setup.AskForPort = prompt; }

void OpenSensorLink() {
  ResetLinkTiming();
  State.NotConnected = -1;
  GuardedOpening(OpeningClear::NotAsked);
}

bool OpeningUnderWay() { return Link.Opening || Link.Id.Busy; }

bool LookForOpening() {
  if (Link.Prompting) return false;
  if (Link.Opening) {
    const bool clear = SerialClearToSend();
    if (!clear && NowMs() < Link.ClearUntilMs) {
      Link.NextClearLookMs = NowMs() + ClearToSendLookMs;
      return false;
    }
    Link.AwaitingClear = false;
    if (!GuardedOpening(clear ? OpeningClear::Came : OpeningClear::StayedDown)) return false;
  }
  return LookForIdentification();
}

namespace {

bool EndIdentification(bool identified) {
  Link.Id.Busy = false;
  Link.Id.Identified = identified;
  if (Link.Id.DiscardsAfter) {
    State.NotConnected = identified ? 0 : -1;
    // What is left of a wrong identification is no late reply: it does not make the line
    // count as noisy for the first reading.
    SerialDiscardInput();
  }
  return true;
}

}  // namespace

bool StartIdentification(bool opening) {
  Link.Id.DiscardsAfter = opening;
  Link.Id.Busy = true;
  Link.Id.Matched = 0;
  Link.Id.Guarded = ErrorGuardInstalled();
  Link.Id.DeadlineMs = NowMs() + ReplyWaitMs;
  return LookForIdentification();
}

bool LookForIdentification() {
  if (!Link.Id.Busy) return true;
  const bool atOnce = SerialWaitsTakeNoTime();
  while (IdentificationText[Link.Id.Matched] != 0) {
    uint8_t byte = 0;
    const int err = SerialReceiveWithin(byte, atOnce ? ReplyWaitMs : 0);
    if (err == ErrDeviceTimeout && !atOnce && NowMs() < Link.Id.DeadlineMs) return false;
    if (err != 0) {
      if (Link.Id.Guarded) State.LastError = err;
      return EndIdentification(false);
    }
    if (byte != static_cast<uint8_t>(IdentificationText[Link.Id.Matched])) return EndIdentification(false);
    ++Link.Id.Matched;
    Link.Id.DeadlineMs = NowMs() + ReplyWaitMs;
  }
  return EndIdentification(true);
}

bool IdentificationUnderWay() { return Link.Id.Busy; }

bool IdentifiedBox() { return Link.Id.Identified; }

namespace {

// How the link keeps a line that misbehaves from passing bytes off as readings, and from
// costing the program its time:
// - before a command the line must have been quiet: a byte that comes then is the late
//   reply to an earlier command, or noise, and after one the line must stay quiet for
//   QuietAfterStrayMs before the next command goes out;
// - a reply that does not come within its wait may still come later, at any lateness, and
//   one byte cannot say which command it answers. So no command goes out until that reply
//   has come (as a byte outside any exchange) or LateReplyAwaitedMs have passed, and then
//   only once the line has stayed quiet, after the end of the wait and after every byte
//   that came since, for longer than the latest late reply seen, and at least
//   QuietAfterMissedMs. A late reply is then always seen as a stray byte, never read as the
//   answer to the next command, and a box that is always late gives no readings at all. A
//   late byte is counted from the oldest command whose reply did not come and is not yet
//   accounted for: replies come in the order of their commands;
// - a reply is one byte: one that comes with more is no reading;
// - a channel whose reading did not come rests until RestMs after its command, and is asked
//   at its timer's rate again once it answers; once the line has been quiet after it, the
//   other channel has the first turn, so with both silent they are asked in turn.
// A reply within its wait keeps the full rate: none of this is paid by a line that behaves.
constexpr int64_t QuietAfterStrayMs = ReplyWaitMs;
constexpr int64_t QuietAfterMissedMs = 1000;
// How long a reply that did not come is awaited before the line is asked again: a box up to
// this much late never has a reply read as another's. A byte later than this after every
// reply owed is taken for noise.
constexpr int64_t LateReplyAwaitedMs = 10000;
constexpr int64_t RestMs = 1000;
// How long the other channel's turn is kept for it after a quiet: longer than the slower
// reading timer (300 ms in minute mode).
constexpr int64_t TurnKeptMs = 400;
// Enough for a reply and what comes with it in one read: more than one byte is no reading.
constexpr int ReplyBufferBytes = 64;

void Rest(Channel& ch, int64_t sentMs) { ch.NextCommandMs = sentMs + RestMs; }

void KeepQuiet(int64_t ms) { Link.QuietUntilMs = std::max(Link.QuietUntilMs, NowMs() + ms); }

// The quiet a reply that did not come asks for: longer than any late reply seen.
int64_t QuietAfterMissed() { return std::max(QuietAfterMissedMs, Link.LatestLatenessMs + 1); }

void RememberMissed(int64_t sentMs) {
  if (Link.MissedCount == MissedKept) {
    Link.MissedFirst = (Link.MissedFirst + 1) % MissedKept;
    --Link.MissedCount;
  }
  Link.MissedSentMs[(Link.MissedFirst + Link.MissedCount) % MissedKept] = sentMs;
  ++Link.MissedCount;
}

// The oldest command still waiting for a late reply, or -1; those too long ago are dropped.
int64_t OldestMissed(int64_t now) {
  while (Link.MissedCount > 0 && now - Link.MissedSentMs[Link.MissedFirst] > LateReplyAwaitedMs) {
    Link.MissedFirst = (Link.MissedFirst + 1) % MissedKept;
    --Link.MissedCount;
  }
  return Link.MissedCount > 0 ? Link.MissedSentMs[Link.MissedFirst] : -1;
}

// count bytes came that no command of now asked for. After replies that did not come they
// may be those replies: each accounts for the oldest, its lateness is remembered, and the
// line must stay quiet for longer than it.
void SawStrayBytes(int count) {
  const int64_t now = NowMs();
  bool late = false;
  for (int i = 0; i < count; ++i) {
    const int64_t sent = OldestMissed(now);
    if (sent < 0) break;
    late = true;
    Link.LatestLatenessMs = std::max(Link.LatestLatenessMs, now - sent);
    Link.MissedFirst = (Link.MissedFirst + 1) % MissedKept;
    --Link.MissedCount;
  }
  KeepQuiet(late || OldestMissed(now) >= 0 ? QuietAfterMissed() : QuietAfterStrayMs);
}

// Ends the exchange under way with what came (got bytes; err when none).
int FinishReading(int err, const uint8_t* bytes, int got) {
  Link.Busy = false;
  Channel& ch = Link.Channels[Link.Channel];
  if (err != 0 || got == 0) {
    RememberMissed(Link.SentMs);
    // From the end of the wait; where the line's waits take no time on the clock that is
    // the command's time and the wait.
    Link.QuietUntilMs = std::max(Link.QuietUntilMs, Link.DeadlineMs + QuietAfterMissed());
    Link.Turn = 3 - Link.Channel;
    Link.FreeSinceMs = -1;
    Rest(ch, Link.SentMs);
    return -1;
  }
  if (got > 1) {
    if (got == ReplyBufferBytes) SerialDiscardInput();
    SawStrayBytes(got);
    Rest(ch, Link.SentMs);
    return -1;
  }
  ch.NextCommandMs = 0;
  // A line that answers in time again, after the quiet, owes no late replies any more.
  Link.MissedCount = 0;
  Link.LatestLatenessMs = 0;
  return bytes[0];
}

}  // namespace

void ResetLinkTiming() {
  const LinkSetup setup = Link.Setup;
  Link = LinkTiming{};
  Link.Setup = setup;
}

// A line that keeps sending would wake a loop that watches it for every read. Once the line
// must stay quiet after noise, nothing it sends can let a command out sooner, so the loop
// stops watching: StartReading takes what came, at each reading's tick and before any
// command, and whatever it finds keeps the line quiet longer. A byte is then counted from
// the tick that found it rather than from when it came, which only lengthens the quiet.
// While replies are owed the loop watches: a late reply's lateness counts from its arrival.
bool LoopWatchesForStrayBytes() {
  const int64_t now = NowMs();
  Link.LoopTakesStrayBytes = now >= Link.QuietUntilMs || OldestMissed(now) >= 0;
  return Link.LoopTakesStrayBytes;
}

void TakeStrayBytes() {
  if (Link.Busy) return;
  if (const int dropped = SerialDiscardInput(); dropped > 0) SawStrayBytes(dropped);
}

namespace {

// Clear-to-send stayed down for its second: the whole port rests a second after it, so a
// box switched off costs the line every other second only.
void RestThePort() {
  for (Channel& c : Link.Channels) c.NextCommandMs = NowMs() + RestMs;
}

// The channel's command, once the line is clear to send.
int SendReadCommand() {
  const int64_t now = NowMs();
  if (const int err = SerialSend(ReadCommand(Link.Channel)); err != 0) {
    if (err == ErrDeviceTimeout) RestThePort();
    return -1;
  }
  Link.Busy = true;
  Link.SentMs = now;
  Link.DeadlineMs = NowMs() + ReplyWaitMs;
  // A port the loop cannot wait on (the simulated box) may have the reply at once; where its
  // waits take no time, a reply within its wait is there at once and one later is given up.
  if (const SerialWaitable port = SerialWaitSource(); port.Fd < 0 && port.Event == nullptr) {
    uint8_t bytes[ReplyBufferBytes];
    int got = 0;
    if (SerialWaitsTakeNoTime()) {
      const int err = SerialReceiveSome(bytes, ReplyBufferBytes, got, ReplyWaitMs);
      return FinishReading(err, bytes, got);
    }
    if (SerialReceiveSome(bytes, ReplyBufferBytes, got, 0) == 0 && got > 0) return FinishReading(0, bytes, got);
    Link.DeadlineMs = NowMs() + ReplyWaitMs;
  }
  return ReadingPending;
}

}  // namespace

int StartReading(int channel) {
  if (Link.Busy || Link.Id.Busy || Link.Opening || channel < 1 || channel > 2) return -1;
  Channel& ch = Link.Channels[channel];
  if (!Link.LoopTakesStrayBytes)
    if (const int dropped = SerialDiscardInput(); dropped > 0) SawStrayBytes(dropped);
  const int64_t now = NowMs();
  if (now < Link.QuietUntilMs || now < ch.NextCommandMs) return -1;
  if (OldestMissed(now) >= 0) return -1;  // a late reply may still come
  if (Link.Turn != 0 && Link.Turn != channel) {
    if (Link.FreeSinceMs < 0) Link.FreeSinceMs = now;
    const Channel& other = Link.Channels[Link.Turn];
    if (now < Link.FreeSinceMs + TurnKeptMs && now >= other.NextCommandMs) return -1;
  }
  Link.Turn = 0;
  Link.FreeSinceMs = -1;
  Link.Channel = channel;
  if (!SerialClearToSend()) {
    // Clear-to-send is down: the command waits for it, at most a second, as an exchange of
    // the loop's (looked at every ClearToSendLookMs), so the program keeps its time.
    Link.Busy = true;
    Link.AwaitingClear = true;
    Link.ClearUntilMs = now + ClearToSendWaitMs;
    Link.NextClearLookMs = now + ClearToSendLookMs;
    return ReadingPending;
  }
  return SendReadCommand();
}

int64_t ReadingDeadlineMs() {
  if (Link.Prompting) return INT64_MAX / 2;
  if (Link.Id.Busy) return Link.Id.DeadlineMs;
  return Link.AwaitingClear ? Link.ClearUntilMs : Link.DeadlineMs;
}

int64_t ReadingReplyDueMs() {
  if (Link.Prompting) return -1;
  if (Link.Opening) return Link.NextClearLookMs;
  if (Link.Id.Busy) return SerialNextByteMs();
  if (!Link.Busy) return -1;
  return Link.AwaitingClear ? Link.NextClearLookMs : SerialNextByteMs();
}

// What has come is taken first: a reply there by the end of its wait is the reading.
int LookForReading() {
  if (!Link.Busy) return -1;
  if (Link.AwaitingClear) {
    const int64_t now = NowMs();
    if (SerialClearToSend()) {
      Link.AwaitingClear = false;
      Link.Busy = false;
      return SendReadCommand();
    }
    if (now < Link.ClearUntilMs) {
      Link.NextClearLookMs = now + ClearToSendLookMs;
      return ReadingPending;
    }
    Link.AwaitingClear = false;
    Link.Busy = false;
    RestThePort();
    return -1;
  }
  uint8_t bytes[ReplyBufferBytes];
  int got = 0;
  const int err = SerialReceiveSome(bytes, ReplyBufferBytes, got, 0);
  if (err != ErrDeviceTimeout) return FinishReading(err, bytes, got);
  if (NowMs() >= Link.DeadlineMs) return FinishReading(ErrDeviceTimeout, nullptr, 0);
  return ReadingPending;
}
bool ReadingUnderWay() { return Link.Busy; }
