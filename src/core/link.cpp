#include "core/link.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>

#include "core/numtext.h"
#include "core/ondo.h"
#include "platform/os/clock.h"
#include "platform/os/serial.h"

const char* const PortDialogTitle = "「もみろ」がつながっていません！";

std::string PortDialogPrompt(int port) {
  return std::string("  「もみろ」が接続してあるシリアルポート番号を入力して下さい。") +
         "現在のシリアルポート番号は" + NumberToText(static_cast<float>(port)) + "です。" + "\r" +
         "  または、「もみろ」の電源を確認して下さい。";
}

namespace {

PortPrompt AskForPort = nullptr;

// The failures after which the user is asked for another port: the port is missing, not
// ready, or its clear-to-send line stayed down.
bool PortUnusable(int err) {
  return err == ErrDeviceTimeout || err == ErrBadFileName || err == ErrDeviceUnavailable;
}

// What the error number means where the driver gave no words of its own.
const char* ReasonOf(int err) {
  switch (err) {
    case ErrBadFileName: return "no such device";
    case ErrDeviceUnavailable: return "busy or not permitted";
    case ErrDeviceTimeout: return "clear-to-send stayed down for a second (is the box switched on?)";
    default: return "it cannot be used";
  }
}

// The prompt keeps the original's text; what is wrong goes to standard error, one line
// before each prompt.
void TellWhyThePortFailed(int port, int err) {
  std::string reason = SerialFailureReason();
  if (reason.empty()) reason = ReasonOf(err);
  std::fprintf(stderr, "momiro: COM%d: %s\n", port, reason.c_str());
}

void OpenPortAskingForAnother() {
  for (;;) {
    State.LastError = 0;
    if (State.Port < 1) State.Port = 1;
    if (State.Port > 4) State.Port = 4;
    GuardedFailure(SerialOpen(State.Port));
    // The first zero byte also tests the port; to a port that did not open it fails with 52.
    GuardedFailure(SerialSend(0x00));
    if (!PortUnusable(State.LastError)) return;
    TellWhyThePortFailed(State.Port, State.LastError);
    if (!AskForPort) return;  // nobody to ask: the box stays not connected
    const std::string answer = AskForPort(PortDialogPrompt(State.Port), PortDialogTitle);
    if (!answer.empty()) State.Port = RoundToInt(TextToNumber(answer));
  }
}

}  // namespace

bool BoxIdentified() {
  for (int i = 0; IdentificationText[i] != 0; ++i) {
    uint8_t byte = 0;
    if (GuardedFailure(SerialReceive(byte))) return false;
    if (byte != static_cast<uint8_t>(IdentificationText[i])) return false;
  }
  return true;
}

void SetPortPrompt(PortPrompt prompt) { AskForPort = prompt; }

void OpenSensorLink() {
  ResetLinkTiming();
  State.NotConnected = -1;
  InstallErrorGuard();
  try {
    OpenPortAskingForAnother();
  } catch (...) {
    // The window was closed while the prompt waited: the program ends, without the guard.
    RemoveErrorGuard();
    throw;
  }
  GuardedFailure(SerialSend(0x00));
  GuardedFailure(SerialSend(0x00));
  GuardedFailure(SerialSend(0xFF));
  if (BoxIdentified()) State.NotConnected = 0;
  // What is left of a wrong identification is no late reply: it does not make the line
  // count as noisy for the first reading.
  SerialDiscardInput();
  RemoveErrorGuard();
}

namespace {

// How the link keeps a line that misbehaves from passing bytes off as readings, and from
// costing the program its time:
// - before a command the line must have been quiet: a byte that comes then is the late
//   reply to an earlier command, or noise, and after one the line must stay quiet for
//   QuietAfterStrayMs before the next command goes out;
// - a reply that does not come within its wait may still come later, so no command goes
//   out until QuietAfterTimeoutMs after the end of that wait: a box up to that much later
//   than the wait has its reply thrown away, never read as the answer to the next command;
// - a reply is one byte: one that comes with more is no reading;
// - a channel whose reading did not come rests until RestMs after its command, and is asked
//   at its timer's rate again once it answers. With both channels silent each is asked
//   once a second, in turn (the quiet time lets the other one in between).
constexpr int64_t QuietAfterStrayMs = ReplyWaitMs;
constexpr int64_t QuietAfterTimeoutMs = ReplyWaitMs;
constexpr int64_t RestMs = 1000;
// A second byte of a reply follows the first within two byte times at 9600 bits/s.
constexpr int ExtraByteWaitMs = 3;

struct Channel {
  int64_t NextCommandMs = 0;  // rests until then
};
struct LinkTiming {
  bool Busy = false;          // an exchange waits for its reply
  int64_t QuietUntilMs = 0;   // no command before then
  Channel Channels[3];
};
LinkTiming Link;
LinkWaitHooks Hooks;

struct BusyMark {
  BusyMark() { Link.Busy = true; }
  ~BusyMark() { Link.Busy = false; }  // also when a close request unwinds the wait
};

void Rest(Channel& ch, int64_t sentMs) { ch.NextCommandMs = sentMs + RestMs; }

void KeepQuiet(int64_t ms) { Link.QuietUntilMs = std::max(Link.QuietUntilMs, NowMs() + ms); }

// Waits for the reply byte, in slices, with the hooks served between them. When a slice
// took no time on the program's clock (a virtual clock that does not count the line's
// waits), the rest of the wait is waited at once, as without hooks.
int AwaitReply(uint8_t& byte) {
  // A reply that is already there (the simulated box's, at once) needs no slices.
  if (SerialReceiveWithin(byte, 0) == 0) return 0;
  const int64_t deadline = NowMs() + ReplyWaitMs;
  const bool hooked = Hooks.UntilNeeded && Hooks.Serve;
  for (;;) {
    const int64_t now = NowMs();
    const int64_t left = deadline - now;
    if (left <= 0) return ErrDeviceTimeout;
    // A timer due now is served first. A slice is at least 1 ms, so that a clock that does
    // not count the line's waits shows itself.
    if (hooked && Hooks.UntilNeeded() <= 0) Hooks.Serve();
    const int64_t slice = hooked ? std::clamp<int64_t>(Hooks.UntilNeeded(), 1, left) : left;
    const int err = SerialReceiveWithin(byte, static_cast<int>(slice));
    if (err != ErrDeviceTimeout) return err;
    if (NowMs() == now) return slice < left ? SerialReceiveWithin(byte, static_cast<int>(left)) : err;
    if (hooked) Hooks.Serve();
  }
}

}  // namespace

void SetLinkWaitHooks(const LinkWaitHooks& hooks) { Hooks = hooks; }

void ResetLinkTiming() { Link = LinkTiming{}; }

int ReadChannel(int channel) {
  // A timer served while another exchange waits finds the line taken.
  if (Link.Busy || channel < 1 || channel > 2) return -1;
  Channel& ch = Link.Channels[channel];
  if (SerialDiscardInput() > 0) KeepQuiet(QuietAfterStrayMs);
  const int64_t now = NowMs();
  if (now < Link.QuietUntilMs || now < ch.NextCommandMs) return -1;
  BusyMark busy;
  if (const int err = SerialSend(static_cast<uint8_t>(0xF1 + channel)); err != 0) {
    // Clear-to-send down held the command a second without lending the time: the whole
    // port rests a second after it, so the program gets every other second to itself.
    if (err == ErrDeviceTimeout)
      for (Channel& c : Link.Channels) c.NextCommandMs = NowMs() + RestMs;
    return -1;
  }
  uint8_t byte = 0;
  if (AwaitReply(byte) != 0) {
    Rest(ch, now);
    // From the command: where the line's waits take no time on the clock the wait ended
    // when it began.
    Link.QuietUntilMs = std::max(Link.QuietUntilMs, now + ReplyWaitMs + QuietAfterTimeoutMs);
    return -1;
  }
  uint8_t extra = 0;
  if (SerialReceiveWithin(extra, ExtraByteWaitMs) == 0) {
    SerialDiscardInput();
    KeepQuiet(QuietAfterStrayMs);
    Rest(ch, now);
    return -1;
  }
  ch.NextCommandMs = 0;
  return byte;
}
