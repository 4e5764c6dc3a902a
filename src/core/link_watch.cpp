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

struct LinkWatch {
  bool Lost = false;
  int64_t NextTryMs = 0;
  int Generation = 0;
};
LinkWatch Watch;

void LoseLink() {
  SerialClose();
  Watch.Lost = true;
  Watch.NextTryMs = NowMs() + ReopenEveryMs;
  ++Watch.Generation;
  WriteErrorLine("momiro: COM" + std::to_string(State.Port) + " is gone; trying it again every second");
}

// The opening sequence of the start-up once more, without the port prompt: three zero
// bytes, the identify command, the six bytes of the reply up to the first wrong one.
bool Reopen() {
  if (NowMs() < Watch.NextTryMs) return false;
  Watch.NextTryMs = NowMs() + ReopenEveryMs;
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
  Watch.Lost = false;
  ++Watch.Generation;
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
  if (Watch.Lost && !Reopen()) return -1;
  return Watched(StartReading(channel));
}

int LookForReadingKeepingLink(int64_t waitMs) { return Watched(LookForReading(waitMs)); }

void TakeStrayBytesKeepingLink() {
  if (Watch.Lost) return;
  TakeStrayBytes();
  if (SerialDeviceGone()) LoseLink();
}

int ReadChannelKeepingLink(int channel) {
  int reading = StartReadingKeepingLink(channel);
  while (reading == ReadingPending) reading = LookForReadingKeepingLink(ReplyWaitMs);
  return reading;
}

bool LinkLost() { return Watch.Lost; }
int LinkWatchGeneration() { return Watch.Generation; }
void ResetLinkWatch() { Watch = LinkWatch{.Generation = Watch.Generation + 1}; }
