// A reading's exchange with its whole wait, as the event loop completes it, for the tests of
// the link (which run no loop): the wait is the loop's one wait on the port's descriptor, or
// the time until the simulated box's reply is due.
#pragma once

#include <algorithm>
#include <cstdint>

#include "core/link.h"
#include "core/link_watch.h"
#include "platform/os/clock.h"
#include "platform/os/serial.h"
#include "platform/os/wait.h"

inline int AwaitReading(int (*look)(), int reading) {
  while (reading == ReadingPending) {
    int64_t until = ReadingDeadlineMs();
    if (const int64_t due = ReadingReplyDueMs(); due >= 0) until = std::min(until, due);
    const int64_t wait = std::max<int64_t>(0, until - NowMs());
    const SerialWaitable port = SerialWaitSource();
    WaitOn on{port.Fd, port.Event, false};
    if (!Waitable(on)) {
      if (UsingVirtualClock()) AdvanceVirtualClock(wait);
      else WaitForSources(nullptr, 0, wait);
    } else {
      const int64_t began = MonotonicMs();
      WaitForSources(&on, 1, wait);
      if (UsingVirtualClock()) AdvanceVirtualClock(MonotonicMs() - began);
    }
    reading = look();
  }
  return reading;
}

inline int ReadChannel(int channel) { return AwaitReading(LookForReading, StartReading(channel)); }
inline int ReadChannelKeepingLink(int channel) {
  return AwaitReading(LookForReadingKeepingLink, StartReadingKeepingLink(channel));
}
