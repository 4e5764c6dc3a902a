#include "platform/os/serial.h"

#include <algorithm>
#include <chrono>
#include <vector>

#include "platform/os/clock.h"

namespace {

struct Serial {
  const SerialBackend* Backend = &DeviceBackend;
  bool PortOpen = false;
  bool DeviceGone = false;  // a send or receive on the open port found no device
  // One entry per byte on the wire: the byte, and bit 8 set when it was received. The log
  // holds between 0 and 2 x WireLogLimit entries; TakeWireLog shows the newest WireLogLimit.
  std::vector<uint16_t> WireLog;
};
Serial S;
constexpr uint16_t ReceivedBit = 0x100;

// What the error number means where the backend gave no words of its own (the Windows port
// and the simulated box name none yet).
const char* ReasonOf(int err) {
  switch (err) {
    case ErrBadFileName: return "no such device";
    case ErrDeviceUnavailable: return "busy or not permitted";
    case ErrDeviceTimeout: return "clear-to-send stayed down for a second (is the box switched on?)";
    default: return "it cannot be used";
  }
}

// A failed open or send always leaves its reason (LastFailure), the backend's or ReasonOf's.
int Named(int err) {
  if (err != 0 && LastFailure().empty()) return Fail(err, ReasonOf(err));
  return err;
}

void LogByte(uint8_t byte, bool received) {
  if (S.WireLog.size() >= 2 * WireLogLimit)
    S.WireLog.erase(S.WireLog.begin(), S.WireLog.begin() + static_cast<std::ptrdiff_t>(WireLogLimit));
  S.WireLog.push_back(static_cast<uint16_t>(byte | (received ? ReceivedBit : 0)));
}

// On the virtual clock of a script run on the machine's port, the line's waits take the real
// time they took, as the simulated box's timed waits do: the link sees its waits pass (a
// slice of a reply's wait that took no time would make it wait the whole wait again), the
// program's handlers take the time they take live, and a script's wait counts it. Counted
// here once for every backend of the machine's port; another backend's waits are its own.
struct CountOnTheClock {
  static int64_t RealMs() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
  }
  bool Counts = S.Backend == &DeviceBackend && UsingVirtualClock();
  int64_t Start = Counts ? RealMs() : 0;
  ~CountOnTheClock() {
    if (Counts) AdvanceVirtualClock(RealMs() - Start);
  }
};

}  // namespace

void UseSerialBackend(const SerialBackend& backend) {
  SerialClose();
  S.Backend = &backend;
}

void UseSerialDevices(const std::map<int, std::string>& mapping) {
  UseSerialBackend(DeviceBackend);
  SetDeviceMapping(mapping);
}

int SerialOpen(int port) {
  // The system opens the port again after a failed first send; the old handle goes first.
  SerialClose();
  ClearFailure();
  const int err = Named(S.Backend->Open(port));
  S.PortOpen = err == 0;
  S.DeviceGone = false;
  return err;
}

int SerialSend(uint8_t byte) {
  if (!S.PortOpen) return ErrBadFileName;
  ClearFailure();
  CountOnTheClock counted;
  const int err = Named(S.Backend->Send(byte));
  if (err == 0) LogByte(byte, false);
  if (err == ErrBadFileName) S.DeviceGone = true;
  return err;
}

int SerialReceive(uint8_t& byte) { return SerialReceiveWithin(byte, ReplyWaitMs); }

int SerialReceiveWithin(uint8_t& byte, int waitMs) {
  if (!S.PortOpen) return ErrBadFileName;
  uint8_t got = 0;
  CountOnTheClock counted;
  const int err = S.Backend->Receive(got, waitMs < 0 ? 0 : waitMs);
  if (err == ErrBadFileName) S.DeviceGone = true;
  if (err != 0) return err;
  byte = got;
  LogByte(got, true);
  return 0;
}

int SerialReceiveSome(uint8_t* bytes, int cap, int& got, int waitMs) {
  got = 0;
  if (!S.PortOpen) return ErrBadFileName;
  if (cap <= 0) return 0;
  CountOnTheClock counted;
  int err = 0;
  if (S.Backend->ReceiveSome) {
    err = S.Backend->ReceiveSome(bytes, cap, got, waitMs < 0 ? 0 : waitMs);
  } else {
    err = S.Backend->Receive(bytes[0], waitMs < 0 ? 0 : waitMs);
    if (err == 0) got = 1;
    while (err == 0 && got < cap && S.Backend->Receive(bytes[got], 0) == 0) ++got;
  }
  if (err == ErrBadFileName) S.DeviceGone = true;
  if (got > 0) err = 0;
  for (int i = 0; i < std::min(got, 2); ++i) LogByte(bytes[i], true);
  return err;
}

SerialWaitable SerialWaitSource() {
  if (!S.PortOpen || !S.Backend->WaitSource) return {};
  return S.Backend->WaitSource();
}

bool SerialClearToSend() {
  if (!S.PortOpen || !S.Backend->ClearToSend) return true;
  return S.Backend->ClearToSend();
}

int64_t SerialNextByteMs() {
  if (!S.PortOpen || !S.Backend->NextByteMs) return -1;
  return S.Backend->NextByteMs();
}

bool SerialWaitsTakeNoTime() { return S.PortOpen && S.Backend->WaitsTakeNoTime && S.Backend->WaitsTakeNoTime(); }

int SerialDiscardInput() {
  if (!S.PortOpen) return 0;
  // Bounded, so a box that floods the line cannot hold the program here: what is left is
  // found by the next call. The bytes thrown away are not logged: the wire log shows what
  // the program sent and read.
  CountOnTheClock counted;
  if (S.Backend->ReceiveSome) {
    // One read of the machine's port for all of it; a port found gone is noted as by a
    // receive.
    uint8_t bytes[DiscardLimit];
    int got = 0;
    if (S.Backend->ReceiveSome(bytes, DiscardLimit, got, 0) == ErrBadFileName) S.DeviceGone = true;
    return got;
  }
  for (int i = 0; i < DiscardLimit; ++i) {
    uint8_t got = 0;
    if (S.Backend->Receive(got, 0) != 0) return i;
  }
  return DiscardLimit;
}

void SerialClose() {
  if (!S.PortOpen) return;
  S.Backend->Close();
  S.PortOpen = false;
}

bool SerialIsOpen() { return S.PortOpen; }

bool SerialDeviceGone() { return S.PortOpen && S.DeviceGone; }

std::string TakeWireLog() {
  static constexpr char Hex[] = "0123456789ABCDEF";
  const size_t first = S.WireLog.size() > WireLogLimit ? S.WireLog.size() - WireLogLimit : 0;
  std::string text;
  text.reserve((S.WireLog.size() - first) * 4);
  for (size_t i = first; i < S.WireLog.size(); ++i) {
    if (!text.empty()) text += ' ';
    const uint16_t entry = S.WireLog[i];
    text += (entry & ReceivedBit) ? '<' : '>';
    text += Hex[(entry >> 4) & 0xF];
    text += Hex[entry & 0xF];
  }
  S.WireLog.clear();
  return text;
}
