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

// The opening sequence of the start-up once more, without the port prompt: three zero
// bytes, the identify command, the six bytes of the reply up to the first wrong one.
bool Reopen() {
  if (NowMs() < L.NextTryMs) return false;
  L.NextTryMs = NowMs() + ReopenEveryMs;
  if (SerialOpen(State.Port) != 0) return false;
  bool sent = true;
  for (int i = 0; i < OpeningZeros; ++i) sent = sent && SerialSend(OpeningZero) == 0;
  sent = sent && SerialSend(IdentifyCommand) == 0;
  const bool identified = sent && BoxIdentified();
  if (!sent || SerialDeviceGone()) {
    SerialClose();
    return false;
  }
  State.NotConnected = identified ? 0 : -1;
  // Replies the gone device still owed can never come on the port opened again: the line
  // starts afresh, with no quiet kept for them.
  ResetLinkTiming();
  L.Lost = false;
  ++L.Generation;
  WriteErrorLine("momiro: COM" + std::to_string(State.Port) + " is back");
  return true;
}

}  // namespace

namespace {

int Watched(int reading) {
  if (reading == -1 && SerialDeviceGone()) LoseLink();
  return reading;
}

}  // namespace

int StartReadingKeepingLink(int channel) {
  if (L.Lost && !Reopen()) return -1;
  return Watched(StartReading(channel));
}

int LookForReadingKeepingLink() { return Watched(LookForReading()); }

void TakeStrayBytesKeepingLink() {
  if (L.Lost) return;
  TakeStrayBytes();
  if (SerialDeviceGone()) LoseLink();
}

bool LinkLost() { return L.Lost; }
int LinkWatchGeneration() { return L.Generation; }
void ResetLinkWatch() { L = Watch{.Generation = L.Generation + 1}; }
