#include "core/link_watch.h"

#include <cstdint>
#include <string>

#include "core/link.h"
#include "core/ondo.h"
#include "core/protocol.h"
#include "platform/os/clock.h"
#include "platform/os/errors.h"
#include "platform/os/serial.h"

namespace {

struct Watch {
  bool Lost = false;
  bool Identifying = false;  // the port opened again, its box's identification under way
  int Channel = 0;           // whose reading the identification holds
  int64_t NextTryMs = 0;
  int Generation = 0;
};
Watch L;

void LoseLink() {
  SerialClose();
  L.Lost = true;
  L.NextTryMs = NowMs() + ReopenEveryMs;
  ++L.Generation;
  WriteErrorLine("momiro: COM" + std::to_string(State.Port) + " is gone; trying it again every second");
}

// After the identification of a port opened again: the readings resume.
void Reopened() {
  State.NotConnected = IdentifiedBox() ? 0 : -1;
  // Replies the gone device still owed can never come on the port opened again: the line
  // starts afresh, with no quiet kept for them.
  ResetLinkTiming();
  L.Lost = false;
  L.Identifying = false;
  ++L.Generation;
  WriteErrorLine("momiro: COM" + std::to_string(State.Port) + " is back");
}

// The opening sequence of the start-up once more, without the port prompt: three zero
// bytes, the identify command, the six bytes of the reply up to the first wrong one (an
// exchange of the loop, as a reading is). True once the port is back.
bool Reopen() {
  if (NowMs() < L.NextTryMs) return false;
  L.NextTryMs = NowMs() + ReopenEveryMs;
  if (SerialOpen(State.Port) != 0) return false;
  // A line not clear to send is tried again a second later, as one whose send failed.
  if (!SerialClearToSend()) {
    SerialClose();
    return false;
  }
  bool sent = true;
  for (int i = 0; i < OpeningZeros; ++i) sent = sent && SerialSend(OpeningZero) == 0;
  sent = sent && SerialSend(IdentifyCommand) == 0;
  if (!sent || SerialDeviceGone()) {
    SerialClose();
    return false;
  }
  if (!StartIdentification()) {
    L.Identifying = true;
    return false;
  }
  if (SerialDeviceGone()) {
    SerialClose();
    return false;
  }
  Reopened();
  return true;
}

int Watched(int reading);

// The identification of a port opened again has ended: the reading of the tick that opened
// it follows, as it would have at once.
int IdentifiedAgain() {
  L.Identifying = false;
  if (SerialDeviceGone()) {
    SerialClose();
    return -1;
  }
  Reopened();
  return Watched(StartReading(L.Channel));
}

}  // namespace

namespace {

int Watched(int reading) {
  if (reading == -1 && SerialDeviceGone()) LoseLink();
  return reading;
}

}  // namespace

int StartReadingKeepingLink(int channel) {
  if (L.Identifying) return -1;
  L.Channel = channel;
  if (L.Lost && !Reopen()) return L.Identifying ? ReadingPending : -1;
  return Watched(StartReading(channel));
}

int LookForReadingKeepingLink() {
  if (L.Identifying) return LookForIdentification() ? IdentifiedAgain() : ReadingPending;
  return Watched(LookForReading());
}

void TakeStrayBytesKeepingLink() {
  if (L.Lost || L.Identifying) return;
  TakeStrayBytes();
  if (SerialDeviceGone()) LoseLink();
}

bool LinkLost() { return L.Lost; }
int LinkWatchGeneration() { return L.Generation; }
void ResetLinkWatch() { L = Watch{.Generation = L.Generation + 1}; }
